// Running the real console executable from tests: child processes that are always killed and
// reaped, an X server of the test's own, and a few X11 observations of the console's windows.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/PrivateXServer.h"

struct _XDisplay;

namespace apptest {

// A child process with its own working folder and environment; stdout and stderr go to a file.
// The destructor kills it (SIGKILL) when it still runs and always reaps it.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
                 const std::vector<std::string>& env, const std::filesystem::path& outputFile);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    // Waits at most `timeout` for the end; the exit code, or nullopt when it still runs or was
    // ended by a signal (killedBySignal tells which).
    std::optional<int> WaitExit(std::chrono::milliseconds timeout);
    bool Running();
    bool KilledBySignal() const { return signalled_; }
    void Kill();

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    bool signalled_ = false;
    int exitCode_ = -1;
    bool Reap(bool block);
};

// An Xvfb of the test's own: windows of other tests (which may carry the same title) cannot be
// mistaken for the console's under test.
using testsupport::PrivateXServer;

// The current environment with HOME and DISPLAY replaced, and the desktop services a bare test
// display does not have switched off.
std::vector<std::string> ConsoleEnvironment(const std::filesystem::path& home, const std::string& display);

// An X11 connection for looking at the console's windows.
class XProbe {
public:
    explicit XProbe(const std::string& display);
    ~XProbe();
    XProbe(const XProbe&) = delete;
    XProbe& operator=(const XProbe&) = delete;
    bool Connected() const { return display_ != nullptr; }

    // The first mapped top-level window whose _NET_WM_NAME is exactly `title`; 0 when none.
    unsigned long FindMappedTopLevel(const std::string& title);
    // Polls for it until `timeout` or until `owner` ends; 0 when it never appeared.
    unsigned long WaitForTopLevel(const std::string& title, ChildProcess& owner,
                                  std::chrono::milliseconds timeout);
    // Mapped top-level windows, bottom to top.
    std::vector<unsigned long> StackingOrder();
    // A plain window of our own, mapped on top of everything.
    unsigned long CreateWindowOnTop();
    // Whether `upper` is stacked above `lower`.
    bool IsAbove(unsigned long upper, unsigned long lower);

private:
    ::_XDisplay* display_ = nullptr;
};

// Reads the executable under test from ZELKA_EXE; empty when unset.
std::string ConsoleExecutable();

}  // namespace apptest
