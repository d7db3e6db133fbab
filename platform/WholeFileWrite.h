// Writing a file whole or not at all: the bytes go to a temporary file beside the target, which is
// flushed to the disk and only then renamed over the target, so a full disk or any other write
// error leaves the previous file as it was. Until the bytes are in, only the writer may open the
// temporary (0600): a handle taken then would read what a private file is given; it gets the
// target's mode before the rename.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Writes `bytes` as the whole content of `path`. A symbolic link is followed to the file it names,
// which is the one replaced. An existing file keeps its permissions (and, where allowed, its owner
// and group) unless `mode` is given; a new one gets `mode`, or 0666 less the umask. A target that
// exists but is not a regular file (a folder, a device), or that the writer may not write, is
// refused. False on any failure, with the target untouched and no temporary file left behind.
bool WriteFileWhole(const std::string& path, std::string_view bytes,
                    std::optional<unsigned> mode = std::nullopt);
// Makes the new file `path` with `bytes` as its whole content, as WriteFileWhole writes it, with
// `mode` less the umask (as a plain create gives). False, with nothing changed, when something (a
// file, a folder, a link) is at `path` already, also when it appeared while the bytes were written.
bool CreateFileWhole(const std::string& path, std::string_view bytes, unsigned mode = 0666);

// The steps of a write, for tests that make one of them fail.
enum class WholeFileStep { Create, Write, Sync, Rename };
// Asked before each step; true makes the step fail as if the system had refused it. An empty hook
// lets every step run. Set only while no write runs; returns the previous hook.
using WholeFileFaultHook = std::function<bool(WholeFileStep)>;
WholeFileFaultHook SetWholeFileFaultHook(WholeFileFaultHook hook);
