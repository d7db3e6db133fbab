#include "ui/logic/ProgramLoad.h"

#include <algorithm>
#include <utility>

std::optional<double> FirstPositiveFeed(const std::vector<GcodeBlock>& blocks) {
    const auto first = std::find_if(blocks.begin(), blocks.end(),
                                    [](const GcodeBlock& b) { return b.f.present && b.f.value > 0; });
    if (first == blocks.end()) return std::nullopt;
    return first->f.value;
}

std::optional<LoadedProgram> LoadProgramFile(const std::string& path, const std::atomic<bool>& stop) {
    LoadedProgram loaded;
    loaded.blocks = loaded.parser.ParseFile(path, FileKinds::RegularOnly);
    if (stop.load()) return std::nullopt;
    {
        // Both only read the blocks: the drawing list, the longer, is built beside the rest.
        const std::jthread drawing([&loaded] { loaded.paths = BuildPreviewPaths(loaded.blocks); });
        loaded.rows = std::make_shared<const ProgramRows>(loaded.blocks);
        loaded.firstFeed = FirstPositiveFeed(loaded.blocks);
    }
    if (stop.load()) return std::nullopt;
    return loaded;
}

ProgramLoadWorker::ProgramLoadWorker(std::string path, std::function<void()> ready,
                                     std::chrono::milliseconds closeWait, Load load)
    : shared_(std::make_shared<Shared>(std::move(ready))),
      closeWait_(closeWait),
      thread_([shared = shared_, file = std::move(path), load = std::move(load)] {
          std::optional<LoadedProgram> loaded = load(file, shared->stop);
          // A result nobody takes any more is freed after the lock, on this thread.
          const std::lock_guard lock(shared->mutex);
          if (loaded && !shared->stop.load()) {
              shared->result = std::move(loaded);
              if (shared->ready) shared->ready();
          }
          shared->done = true;
          shared->ended.notify_all();
      }) {}

ProgramLoadWorker::~ProgramLoadWorker() {
    if (!thread_.joinable()) return;  // taken
    std::unique_lock lock(shared_->mutex);
    shared_->stop = true;
    // Whatever the callback reaches (the window) may go once this returns: it never runs again.
    shared_->ready = nullptr;
    const bool ended = shared_->ended.wait_for(lock, closeWait_, [this] { return shared_->done; });
    lock.unlock();
    if (ended) {
        thread_.join();
    } else {
        // The one thread not joined: a read that does not end (a share that stopped answering)
        // must not hold the close. The thread owns its share of Shared and, stopped, touches
        // nothing else; it ends when the read does, or with the process.
        thread_.detach();
    }
}

std::optional<LoadedProgram> ProgramLoadWorker::Take() {
    if (thread_.joinable()) thread_.join();
    const std::lock_guard lock(shared_->mutex);
    return std::exchange(shared_->result, std::nullopt);
}
