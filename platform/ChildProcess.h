// Starting another program from an argument vector (never through a shell) and waiting for it
// without blocking: the caller polls, so its event loop keeps running meanwhile.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();  // a child still running is left to run; it is reaped when it ends
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] (looked up on PATH) with the arguments. False, with errno's text in `error`,
    // when it could not be started (not found, not executable, no process).
    bool Start(const std::vector<std::string>& argv, std::string& error);
    // The exit code once the child has ended (128 + signal when a signal ended it); nullopt while
    // it runs. After an end it keeps answering the same code.
    std::optional<int> Poll();

private:
    int pid_ = -1;
    std::optional<int> exitCode_;
};

// The editor command for a file: $VISUAL, else $EDITOR (each split at blanks into program and
// arguments), else the first graphical editor `onPath` finds, with the flag that makes it wait
// until its window is closed. Empty when there is none. The file's path goes after it.
std::vector<std::string> ExternalEditorCommand(const char* visual, const char* editor,
                                               const std::function<bool(const std::string&)>& onPath);
// True when `program` names an executable file on PATH (or is such a path itself).
bool ProgramOnPath(const std::string& program);
