// Opening a program on a worker of its own: the result is the file's parse with the list's rows,
// the drawing list and the first feed; a file that cannot be read ends like one that does not
// parse; a worker dropped while it works stops and is joined. Built under the thread sanitizer
// too: the hand-over from the worker to the taker is what it checks.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "ui/logic/ProgramLoad.h"

namespace {

// Waits for the worker's ready call as the UI thread does (it is told, then takes).
class Ready {
public:
    std::function<void()> Callback() {
        return [this] {
            const std::lock_guard lock(mutex_);
            ++calls_;
            changed_.notify_all();
        };
    }
    void Wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return calls_ > 0; });
    }
    int Calls() {
        const std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int calls_ = 0;
};

TEST(ProgramLoad, GivesTheParseWithItsRowsDrawingListAndFirstFeed) {
    testsupport::TempDir dir;
    const std::string text = "G0 X5 Y5\nG1 X10 F0\nG1 X20 F1500\nG2 X20 Y5 I0 J-7.5\nG1 X0 F300\n";
    testsupport::WriteFile(dir.Path() / "part.nc", text);
    Ready ready;
    ProgramLoadWorker worker((dir.Path() / "part.nc").string(), ready.Callback());
    ready.Wait();
    std::optional<LoadedProgram> loaded = worker.Take();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(ready.Calls(), 1);

    GcodeParser parser;
    parser.consoleOut = nullptr;
    const std::vector<GcodeBlock> expected = parser.ParseString(text);
    ASSERT_EQ(loaded->blocks.size(), expected.size());
    ASSERT_TRUE(loaded->rows);
    ASSERT_EQ(loaded->rows->size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(loaded->blocks[k].rawLine.view(), expected[k].rawLine.view());
        EXPECT_EQ((*loaded->rows)[k], expected[k].rawLine.view());
    }
    const PreviewPaths drawn = BuildPreviewPaths(expected);
    EXPECT_TRUE(loaded->paths.built);
    EXPECT_EQ(loaded->paths.vertices, drawn.vertices);
    EXPECT_EQ(loaded->paths.entries, drawn.entries);
    EXPECT_EQ(loaded->firstFeed, 1500.0);
    EXPECT_FALSE(loaded->parser.HasRejectingProblem());
    EXPECT_FALSE(worker.Take()) << "the result is given once";
}

TEST(ProgramLoad, AFileThatCannotBeReadOrParsedGivesNoBlocksAndItsProblems) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.Path() / "g91.nc", "G0 X1\nG91\nG1 X2 F100\n");
    for (const std::string name : {"missing.nc", "g91.nc"}) {
        SCOPED_TRACE(name);
        Ready ready;
        ProgramLoadWorker worker((dir.Path() / name).string(), ready.Callback());
        ready.Wait();
        std::optional<LoadedProgram> loaded = worker.Take();
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(loaded->blocks.empty());
        EXPECT_TRUE(loaded->rows && loaded->rows->empty());
        EXPECT_TRUE(loaded->paths.built && loaded->paths.Empty());
        EXPECT_FALSE(loaded->firstFeed);
        EXPECT_TRUE(loaded->parser.HasRejectingProblem());
    }
}

TEST(ProgramLoad, AWorkerDroppedWhileItWorksStopsAndIsJoined) {
    testsupport::TempDir dir;
    std::string text;
    for (int k = 0; k < 200000; ++k)
        text += "G1 X" + std::to_string(k % 1000) + " Y" + std::to_string(k % 7) + "\n";
    testsupport::WriteFile(dir.Path() / "big.nc", text);
    std::atomic<int> readyCalls{0};
    for (int round = 0; round < 3; ++round) {
        ProgramLoadWorker worker((dir.Path() / "big.nc").string(), [&] { ++readyCalls; });
    }
    // Whether a worker got done before it was dropped depends on the machine; that it was joined
    // and touched nothing afterwards is what the sanitizers see.
    EXPECT_LE(readyCalls.load(), 3);
}

}  // namespace
