#include "platform/FileSync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

bool SyncPath(const std::string& path, int flags) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

}  // namespace

bool SyncFileToDisk(const std::string& path) {
    return SyncPath(path, O_RDONLY);
}

bool SyncFolderToDisk(const std::string& path) {
    return SyncPath(path.empty() ? std::string(".") : path, O_RDONLY | O_DIRECTORY);
}

bool RenameReplacing(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}
