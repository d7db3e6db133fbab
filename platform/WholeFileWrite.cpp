#include "platform/WholeFileWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <utility>

#include "platform/FileSync.h"

namespace {

WholeFileFaultHook faultHook;

bool Faulted(WholeFileStep step) {
    return faultHook && faultHook(step);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path names once its symbolic links are followed; the path itself when it does not
// exist (yet). Nullopt for a loop of links or a path that cannot be looked at.
std::optional<std::string> FollowLinks(std::string path) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT) return path;
            return std::nullopt;
        }
        if (!S_ISLNK(st.st_mode)) return path;
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return std::nullopt;
        target.resize(static_cast<std::size_t>(length));
        path = !target.empty() && target.front() == '/' ? target : FolderOf(path) + "/" + target;
    }
    return std::nullopt;
}

// A fresh file beside the target, named as the toolkit names its temporaries (the file's name and
// six letters or digits), so that what a write cut off by a crash leaves is known for what it is
// (the start-up removes those of the settings files). It no longer ends in the target's
// extension: the macro list does not show it. -1 when none could be made.
int CreateTemporary(const std::string& folder, const std::string& name, std::string& tempPath) {
    if (Faulted(WholeFileStep::Create)) return -1;
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix(6, '0');
        for (char& c : suffix) c = kLetters[random() % (sizeof kLetters - 1)];
        tempPath = folder + "/" + name + suffix;
        int fd;
        do {
            fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool WriteAll(int fd, std::string_view bytes) {
    if (Faulted(WholeFileStep::Write)) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The mode a plain create asking for `requested` would give: less the umask, read where reading
// it changes nothing (setting it to read it back would, for every thread). Less 077 where it
// cannot be read.
mode_t CreateMode(unsigned requested) {
    std::FILE* status = std::fopen("/proc/self/status", "re");
    unsigned mask = 077;
    if (!status) return static_cast<mode_t>(requested & ~mask & 07777);
    char line[256];
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
    std::fclose(status);
    return static_cast<mode_t>(requested & ~mask & 07777);
}

// replace: WriteFileWhole, else CreateFileWhole with `createMode`.
bool WriteWhole(const std::string& path, std::string_view bytes, std::optional<unsigned> mode, bool replace,
                unsigned createMode) {
    if (path.empty()) return false;
    struct stat old {};
    std::optional<std::string> target;
    bool exists = false;
    if (replace) {
        target = FollowLinks(path);
        if (!target) return false;
        exists = ::stat(target->c_str(), &old) == 0;
        if (exists && !S_ISREG(old.st_mode)) return false;  // a folder or a device is never replaced
        // A file the writer may not write stays as it is, as it would for a plain write: the
        // rename alone would replace it wherever the folder is writable.
        if (exists && ::faccessat(AT_FDCWD, target->c_str(), W_OK, AT_EACCESS) != 0) return false;
    } else {
        // Not even a link to nothing is written through: the name is taken.
        if (::lstat(path.c_str(), &old) == 0 || errno != ENOENT) return false;
        target = path;
    }

    const std::string folder = FolderOf(*target);
    std::string tempPath;
    const int fd = CreateTemporary(folder, NameOf(*target), tempPath);
    if (fd < 0) return false;
    if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        // Only root may give a file away: elsewhere the new file stays the writer's own.
    }
    const mode_t finalMode = mode     ? static_cast<mode_t>(*mode)
                             : exists ? (old.st_mode & 07777)
                                      : CreateMode(createMode);
    bool ok = WriteAll(fd, bytes);
    // After the owner (a change of owner drops the set-id bits), before the sync that makes it
    // last and the rename that shows it.
    ok = ok && ::fchmod(fd, finalMode) == 0;
    ok = ok && !Faulted(WholeFileStep::Sync) && ::fsync(fd) == 0;
    // The close reports what the writes could not (a lost network share).
    ok = (::close(fd) == 0) && ok;
    ok = ok && !Faulted(WholeFileStep::Rename) &&
         (replace ? RenameReplacing(tempPath, *target) : RenameNotReplacing(tempPath, *target));
    if (!ok) {
        ::unlink(tempPath.c_str());
        return false;
    }
    SyncFolderToDisk(folder);
    return true;
}

}  // namespace

bool WriteFileWhole(const std::string& path, std::string_view bytes, std::optional<unsigned> mode) {
    return WriteWhole(path, bytes, mode, true, 0666);
}

bool CreateFileWhole(const std::string& path, std::string_view bytes, unsigned mode) {
    return WriteWhole(path, bytes, std::nullopt, false, mode);
}

WholeFileFaultHook SetWholeFileFaultHook(WholeFileFaultHook hook) {
    return std::exchange(faultHook, std::move(hook));
}
