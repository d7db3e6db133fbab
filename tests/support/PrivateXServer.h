// An Xvfb of a test process's own: test processes that run at the same time cannot see, cover or
// be mistaken for each other's windows.
#pragma once

#include <sys/types.h>

#include <string>

namespace testsupport {

class PrivateXServer {
public:
    // Starts `Xvfb -displayfd` (from PATH) with one screen of `screen` (WxHxDepth) and waits,
    // bounded, until it accepts connections. The server ends with the test process even when that
    // is killed (parent-death signal).
    explicit PrivateXServer(const std::string& screen = "1280x1024x24");
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;
    // ":N", or empty when the server did not start.
    const std::string& Display() const { return display_; }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// Ends the server (SIGTERM, after a bounded wait SIGKILL) and reaps it. Async-signal-safe, for
// the paths that end a test process from a signal handler.
void StopXServer(pid_t pid);

// The path execve needs for a program name: found on PATH, or the name itself.
std::string ResolveOnPath(const std::string& name);

}  // namespace testsupport
