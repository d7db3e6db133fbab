// An Xvfb of a test process's own: test processes that run at the same time cannot see, cover or
// be mistaken for each other's windows, whichever network namespace each runs in.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace testsupport {

class PrivateXServer {
public:
    // Starts Xvfb (from PATH) with one screen of `screen` (WxHxDepth) on a display number this
    // process reserved, and waits, bounded, until it accepts connections. The server listens only
    // on the abstract socket of the process's network namespace (no socket file, no TCP) and
    // never resets. It ends with the test process even when that is killed (parent-death signal).
    explicit PrivateXServer(const std::string& screen = "1280x1024x24");
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;
    // ":N", or empty when the server did not start.
    const std::string& Display() const { return display_; }
    pid_t Pid() const { return pid_; }
    // Why the server did not start (the last try's), or empty.
    const std::string& Why() const { return why_; }

private:
    // Starts the server on `number`, which `lockFd` reserves; true once it is ready (before
    // `deadline`).
    bool Start(int number, int lockFd, const std::string& screen,
               std::chrono::steady_clock::time_point deadline);

    pid_t pid_ = -1;
    int lockFd_ = -1;
    std::string display_;
    std::string why_;
};

// Reserves display number `number` for this process and the servers it starts: an exclusive
// flock on "/tmp/.zelka-X<N>.lock", shared by every network namespace of the machine. The
// descriptor holds the reservation (-1: another process holds it); the kernel ends it with the
// last process that holds the descriptor, so a killed test leaves no stale reservation behind.
int ReserveDisplayNumber(int number);

// Ends the server (SIGTERM, after a bounded wait SIGKILL) and reaps it. Async-signal-safe, for
// the paths that end a test process from a signal handler.
void StopXServer(pid_t pid);

// The path execve needs for a program name: found on PATH, or the name itself.
std::string ResolveOnPath(const std::string& name);

}  // namespace testsupport
