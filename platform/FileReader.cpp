#include "platform/FileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

bool IsNonRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

bool FileReader::Open(const std::string& path, FileKinds kinds) {
    fd_.Reset();
    size_.reset();
    const bool regularOnly = kinds == FileKinds::RegularOnly;
    // Opening a device can act on it (a serial line's modem lines): look at the name first.
    if (regularOnly && IsNonRegularFile(path)) return false;
    // Without waiting for a pipe's writer; the look at what was opened then decides.
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (regularOnly ? O_NONBLOCK : 0);
    int fd;
    do {
        fd = ::open(path.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    UniqueFd file(fd);
    struct stat st {};
    if (!file.IsOpen() || ::fstat(file.Get(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    const bool regular = S_ISREG(st.st_mode);
    if (regularOnly && !regular) return false;
    if (regularOnly) {
        // Reads of a regular file wait as usual.
        const int status = ::fcntl(file.Get(), F_GETFL);
        if (status < 0 || ::fcntl(file.Get(), F_SETFL, status & ~O_NONBLOCK) != 0) return false;
    }
    if (regular) size_ = static_cast<std::uintmax_t>(st.st_size);
    fd_ = std::move(file);
    return true;
}

std::optional<std::size_t> FileReader::Read(char* data, std::size_t size) {
    if (!fd_.IsOpen()) return std::nullopt;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd_.Get(), data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool FileReader::Rewind() {
    return fd_.IsOpen() && size_ && ::lseek(fd_.Get(), 0, SEEK_SET) == 0;
}
