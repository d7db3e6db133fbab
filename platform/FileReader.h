// Reading a file through the descriptor it was opened as: what was looked at is what is read, so a
// file swapped for another after the look is not read in its place. Only a regular file has a
// known end: a pipe with no writer, a device or a stalled socket can keep a read waiting forever,
// and opening a pipe already waits for a writer, so a reader that wants a regular file alone
// looks without waiting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/UniqueFd.h"

// What a reader accepts besides a regular file. A folder is never read.
enum class FileKinds {
    Any,          // a pipe or a device too, read to its end
    RegularOnly,  // nothing else; anything else is refused without waiting on it
};

// True when `path` (UTF-8) names something that exists but is no regular file (a folder, a pipe,
// a device, a socket), links followed. Looks without opening it.
bool IsNonRegularFile(const std::string& path);

class FileReader {
public:
    // Opens `path` (UTF-8) for reading. False when it does not open, is a folder, or is not of
    // `kinds`.
    bool Open(const std::string& path, FileKinds kinds);
    // The size of an open regular file when it was opened; nullopt for the other kinds.
    std::optional<std::uintmax_t> RegularSize() const { return size_; }
    // Reads until `size` bytes are in `data` or the file ends: the count read (less than `size`
    // only at the end), nullopt on a read error.
    std::optional<std::size_t> Read(char* data, std::size_t size);
    // Back to the start of a regular file; false for the other kinds.
    bool Rewind();

private:
    UniqueFd fd_;
    std::optional<std::uintmax_t> size_;
};
