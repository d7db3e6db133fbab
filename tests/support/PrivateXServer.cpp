#include "tests/support/PrivateXServer.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace testsupport {

namespace {

// Above the numbers desktops and other X servers take first (a client falls back to the socket
// file of its display number when the abstract socket is not there).
constexpr int kFirstDisplay = 200;
constexpr int kDisplayCount = 800;
// A number that a server of another kind holds in this namespace fails the start: the next one.
constexpr int kMaxStarts = 8;
// A server is ready in about a second, a few on a loaded machine.
constexpr std::chrono::seconds kStartBound{12};

// The end of what a server wrote to `fd` (its fatal error is last), on one line.
std::string LastWords(int fd) {
    if (fd < 0) return {};
    const off_t size = lseek(fd, 0, SEEK_END);
    if (size <= 0) return {};
    char text[400];
    const off_t from = std::max<off_t>(0, size - static_cast<off_t>(sizeof text));
    const ssize_t got = pread(fd, text, sizeof text, from);
    if (got <= 0) return {};
    std::string out(text, static_cast<std::size_t>(got));
    std::replace(out.begin(), out.end(), '\n', ' ');
    out.erase(0, out.find_first_not_of(' '));
    out.erase(out.find_last_not_of(' ') + 1);
    return out;
}

}  // namespace

PrivateXServer::PrivateXServer(const std::string& screen) {
    // The lowest free number: the lock files are as many as test processes ever ran at once.
    // A start that stalls is given up for the next number, within the bound of them all.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int starts = 0;
    for (int i = 0; i < kDisplayCount && starts < kMaxStarts && std::chrono::steady_clock::now() < deadline;
         ++i) {
        const int number = kFirstDisplay + i;
        const int lockFd = ReserveDisplayNumber(number);
        if (lockFd < 0) continue;
        ++starts;
        if (Start(number, lockFd, screen,
                  std::min(deadline, std::chrono::steady_clock::now() + kStartBound))) {
            lockFd_ = lockFd;
            return;
        }
        close(lockFd);
    }
    if (why_.empty()) why_ = "no display number could be reserved";
}

bool PrivateXServer::Start(int number, int lockFd, const std::string& screen,
                           std::chrono::steady_clock::time_point deadline) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        why_ = "no pipe for -displayfd";
        return false;
    }
    // The write end goes to the server as -displayfd: it writes the display number there when ready.
    // Only the abstract socket, which belongs to this network namespace: a server of another
    // namespace cannot replace it, as it replaces a socket file in the shared /tmp/.X11-unix. No
    // reset when the last client leaves: a reset while the toolkit connects leaves that waiting.
    const std::string writeFd = std::to_string(fds[1]);
    const std::string exe = ResolveOnPath("Xvfb");
    std::vector<std::string> args = {"Xvfb",       ":" + std::to_string(number),
                                     "-displayfd", writeFd,
                                     "-nolisten",  "tcp",
                                     "-nolisten",  "unix",
                                     "-noreset",   "-screen",
                                     "0",          screen};
    std::vector<char*> cargv;
    for (std::string& a : args) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    // What the server says, for the reason when it does not start.
    const int said = memfd_create("xvfb-stderr", MFD_CLOEXEC);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // A test process killed on its timeout takes its server along.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) dup2(devnull, STDOUT_FILENO);
        dup2(said >= 0 ? said : devnull, STDERR_FILENO);
        fcntl(fds[1], F_SETFD, 0);  // keep the write end across exec
        fcntl(lockFd, F_SETFD, 0);  // and the reservation, for as long as the server runs
        execve(exe.c_str(), cargv.data(), environ);
        _exit(127);
    }
    close(fds[1]);
    std::string written;
    bool ended = false;
    while (pid > 0 && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char c = 0;
        ended = read(fds[0], &c, 1) != 1;  // the server ended without a display
        if (ended || c == '\n') break;
        written += c;
    }
    close(fds[0]);
    const bool ready = written == std::to_string(number);
    if (!ready) {
        StopXServer(pid);
        why_ = "Xvfb :" + std::to_string(number) +
               (pid < 0 ? " could not be started"
                : ended ? " ended"
                        : " was not ready in time");
        if (const std::string tail = LastWords(said); !tail.empty()) why_ += ": " + tail;
    } else {
        pid_ = pid;
        display_ = ":" + written;
    }
    if (said >= 0) close(said);
    return ready;
}

PrivateXServer::~PrivateXServer() {
    StopXServer(pid_);
    if (lockFd_ >= 0) close(lockFd_);
}

int ReserveDisplayNumber(int number) {
    const std::string path = "/tmp/.zelka-X" + std::to_string(number) + ".lock";
    // Read-only is enough for flock, and opens a file another user made. The file stays: only
    // the lock on it reserves.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) fd = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void StopXServer(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    const timespec step{0, 20 * 1000 * 1000};
    for (int i = 0; i < 250; ++i) {  // 5 s
        if (waitpid(pid, &status, WNOHANG) != 0) return;
        nanosleep(&step, nullptr);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
}

std::string ResolveOnPath(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return name;
}

}  // namespace testsupport
