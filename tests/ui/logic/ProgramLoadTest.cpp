// Opening a program on a worker of its own: the result is the file's parse with the list's rows,
// the drawing list and the first feed; a file that cannot be read (or is no regular file) ends
// like one that does not parse; a worker dropped while it works stops and is joined, or, when its
// read does not end, is waited for no longer than its bound. Built under the thread sanitizer
// too: the hand-over from the worker to the taker is what it checks.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/UniqueFd.h"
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

// Only a regular file is read: a folder, a pipe, a device or a socket is unreadable at once
// (a pipe's writer or a device could keep the read waiting for ever).
TEST(ProgramLoad, AFileThatCannotBeReadOrParsedGivesNoBlocksAndItsProblems) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.Path() / "g91.nc", "G0 X1\nG91\nG1 X2 F100\n");
    std::filesystem::create_directory(dir.Path() / "folder.nc");
    const testsupport::PipeWithWriter pipe(dir.Path() / "pipe.nc", "G0 X1\n");
    const UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (dir.Path() / "socket.nc").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    for (const std::string path :
         {dir.Path() / "missing.nc", dir.Path() / "g91.nc", dir.Path() / "folder.nc", dir.Path() / "pipe.nc",
          std::filesystem::path("/dev/null"), std::filesystem::path(socketPath)}) {
        SCOPED_TRACE(path);
        Ready ready;
        ProgramLoadWorker worker(path, ready.Callback());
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
        // A wait no parse outlasts, even under a sanitizer: the drop joins.
        ProgramLoadWorker worker((dir.Path() / "big.nc").string(), [&] { ++readyCalls; },
                                 std::chrono::minutes(5));
    }
    // Whether a worker got done before it was dropped depends on the machine; that it was joined
    // and touched nothing afterwards is what the sanitizers see.
    EXPECT_LE(readyCalls.load(), 3);
}

// A read that does not end (a share that stopped answering) holds the drop for its bound only;
// the thread left behind then touches nothing of its caller's and never says it is ready.
TEST(ProgramLoad, AReadThatDoesNotEndHoldsTheDropForItsBoundOnly) {
    struct Held {
        std::mutex mutex;
        std::condition_variable changed;
        bool reading = false;
        bool released = false;
        bool endedByItself = false;
    };
    const auto held = std::make_shared<Held>();
    // Set when the worker's thread has let go of everything it was given.
    struct Gone {
        std::promise<void> promise;
        ~Gone() { promise.set_value(); }
    };
    auto gone = std::make_shared<Gone>();
    std::future<void> threadDone = gone->promise.get_future();
    ProgramLoadWorker::Load load = [held, gone = std::move(gone)](const std::string&,
                                                                  const std::atomic<bool>&) {
        std::unique_lock lock(held->mutex);
        held->reading = true;
        held->changed.notify_all();
        // A bound of its own, so that a drop that waits for the read fails here instead of hanging.
        held->endedByItself =
            !held->changed.wait_for(lock, std::chrono::seconds(10), [&] { return held->released; });
        return std::optional<LoadedProgram>(LoadedProgram{});
    };
    std::atomic<int> readyCalls{0};
    {
        ProgramLoadWorker worker(
            "share/part.nc", [&] { ++readyCalls; }, std::chrono::milliseconds(10), load);
        load = nullptr;
        std::unique_lock lock(held->mutex);
        held->changed.wait(lock, [&] { return held->reading; });
    }
    {
        const std::lock_guard lock(held->mutex);
        EXPECT_FALSE(held->endedByItself) << "the drop waited for the read to end";
        held->released = true;
        held->changed.notify_all();
    }
    threadDone.wait();
    EXPECT_EQ(readyCalls.load(), 0);
}

}  // namespace
