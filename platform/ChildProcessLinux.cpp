/*
 * Start spawns a program and records its pid, Poll asks without blocking whether it has ended and
 * keeps the exit code, and the destructor hands a child not yet reaped to a detached thread. A pid
 * without a stored code means the child still has to be waited for. The editor lookup shares no
 * state with the class; it yields an argument vector in the form Start takes.
 */
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

#include "platform/ChildProcess.h"

extern char** environ;

ChildProcess::~ChildProcess() {
    if (pid_ <= 0 || exitCode_) return;
    // Nobody waits for it any more: a detached reaper keeps it from staying a zombie.
    const int pid = pid_;
    // The thread captures the copied pid, not the object, which may be gone before the child ends.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

bool ChildProcess::Start(const std::vector<std::string>& argv, std::string& error) {
    error.clear();
    if (argv.empty() || argv[0].empty()) {
        error = "no program";
        return false;
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // The spawn call finds the end of the arguments by this null pointer. The others point into
    // argv's strings, which outlive the call.
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    // posix_spawnp returns the error number itself, so rc is read here and not errno.
    if (rc != 0) {
        error = std::strerror(rc);
        return false;
    }
    pid_ = pid;
    exitCode_.reset();
    return true;
}

std::optional<int> ChildProcess::Poll() {
    // A reaped pid can be given to another process, so a known code is returned without waiting
    // again.
    if (exitCode_ || pid_ <= 0) return exitCode_;
    int status = 0;
    pid_t rc;
    do {
        rc = waitpid(pid_, &status, WNOHANG);
    } while (rc < 0 && errno == EINTR);
    if (rc == 0) return std::nullopt;
    if (rc < 0) {
        exitCode_ = 127;  // lost to another waiter: count it as ended
    } else if (WIFEXITED(status)) {
        exitCode_ = WEXITSTATUS(status);
    } else {
        // A child ended by SIGKILL (9) gives 137.
        exitCode_ = 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    }
    return exitCode_;
}

namespace {

std::vector<std::string> SplitAtBlanks(const char* text) {
    std::vector<std::string> words;
    std::istringstream in(text ? text : "");
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    // Folders usually carry the execute bit too, so access alone would accept them.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

bool ProgramOnPath(const std::string& program) {
    if (program.empty()) return false;
    if (program.find('/') != std::string::npos) return IsExecutableFile(program);
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && IsExecutableFile(dir + "/" + program)) return true;
    return false;
}

std::vector<std::string> ExternalEditorCommand(const char* visual, const char* editor,
                                               const std::function<bool(const std::string&)>& onPath) {
    for (const char* chosen : {visual, editor}) {
        std::vector<std::string> words = SplitAtBlanks(chosen);
        // A variable that is unset or holds only blanks yields no words, and the next choice is
        // tried.
        if (!words.empty()) return words;
    }
    // Editors that would hand the file to a window already open get the flag that makes them wait.
    static const std::vector<std::vector<std::string>> kGraphicalEditors = {
        {"gnome-text-editor", "--standalone"},
        {"gedit", "--wait"},
        {"kate", "--block"},
        {"xed", "--wait"},
        {"pluma"},
        {"mousepad", "--disable-server"},
        {"leafpad"},
        {"xterm", "-e", "vi"},
    };
    for (const auto& candidate : kGraphicalEditors)
        if (onPath(candidate[0])) return candidate;
    return {};
}
