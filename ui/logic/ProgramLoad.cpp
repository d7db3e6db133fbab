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
    loaded.blocks = loaded.parser.ParseFile(path);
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

ProgramLoadWorker::ProgramLoadWorker(std::string path, std::function<void()> ready)
    : ready_(std::move(ready)), thread_([this, file = std::move(path)] {
          result_ = LoadProgramFile(file, stop_);
          if (result_ && !stop_.load() && ready_) ready_();
      }) {}

ProgramLoadWorker::~ProgramLoadWorker() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

std::optional<LoadedProgram> ProgramLoadWorker::Take() {
    if (thread_.joinable()) thread_.join();
    return std::exchange(result_, std::nullopt);
}
