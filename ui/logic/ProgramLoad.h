// Opening a G-code file away from the UI thread: the parse, the program list's rows and the
// preview's drawing list, computed on a thread of the load's own from its own copy of the path
// (the drawing list on a second thread beside the rows, both reading the parsed blocks). The
// threads touch nothing but the worker's result (no window, no lock of the window); the UI thread
// takes the result once the worker has said it is ready, and installs it. Window-free.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "motion/GcodeBlock.h"
#include "motion/GcodeParser.h"
#include "ui/logic/PreviewPaths.h"
#include "ui/logic/ProgramRows.h"

// What a load computed: the blocks (empty when the file had problems or did not open), the
// parser with its problems and unit flags, the list's rows and the drawing list of the blocks,
// and the feed of the first block with a positive F.
struct LoadedProgram {
    GcodeParser parser;
    std::vector<GcodeBlock> blocks;
    std::shared_ptr<const ProgramRows> rows;
    PreviewPaths paths;
    std::optional<double> firstFeed;
};

// The first positive F of the program (mm/min), if any.
std::optional<double> FirstPositiveFeed(const std::vector<GcodeBlock>& blocks);

// The whole load of the regular file at `path` (UTF-8), starting in millimetres (a pipe, a device,
// a socket or a folder is unreadable); nullopt when `stop` was set before it was complete.
std::optional<LoadedProgram> LoadProgramFile(const std::string& path, const std::atomic<bool>& stop);

// One load on its own thread. `ready` runs on that thread once the result is complete (it tells the
// UI thread to take it), and not at all when the load was stopped first; it must return promptly.
// The destructor stops the load and joins the thread, waiting at most `closeWait` for a read that
// does not end (a share that stopped answering): such a thread is left to end by itself, touching
// nothing but the load's own state (never `ready`'s).
class ProgramLoadWorker {
public:
    using Load =
        std::function<std::optional<LoadedProgram>(const std::string& path, const std::atomic<bool>& stop)>;
    static constexpr std::chrono::milliseconds kCloseWait{2000};

    ProgramLoadWorker(std::string path, std::function<void()> ready,
                      std::chrono::milliseconds closeWait = kCloseWait, Load load = LoadProgramFile);
    ~ProgramLoadWorker();
    ProgramLoadWorker(const ProgramLoadWorker&) = delete;
    ProgramLoadWorker& operator=(const ProgramLoadWorker&) = delete;

    // Joins the thread and gives its result away: nullopt when the load was stopped. After
    // `ready` ran, the join waits only for the thread's return.
    std::optional<LoadedProgram> Take();

private:
    // Owned by the worker and its thread together, so a thread left behind by the destructor
    // never reaches freed memory.
    struct Shared {
        explicit Shared(std::function<void()> callback) : ready(std::move(callback)) {}
        std::atomic<bool> stop{false};
        std::mutex mutex;  // guards the rest; held while `ready` runs
        std::condition_variable ended;
        bool done = false;  // the thread has only its return left
        std::function<void()> ready;
        std::optional<LoadedProgram> result;
    };

    std::shared_ptr<Shared> shared_;
    std::chrono::milliseconds closeWait_;
    std::thread thread_;  // last: it starts once everything it uses exists
};
