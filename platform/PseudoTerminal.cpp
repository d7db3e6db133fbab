/*
 * Creates a pseudo-terminal pair and moves bytes through its controlling side. Open works on local
 * descriptors and stores them only once both sides are open, so the members hold a complete pair
 * or -1. The controlling side is non-blocking: Write and Read try the call first and wait with
 * poll only when it would block.
 */
#include "platform/PseudoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

PseudoTerminal::~PseudoTerminal() {
    Close();
}

bool PseudoTerminal::Open() {
    Close();
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return false;
    char name[128] = {};
    // The device side can be opened only after grantpt and unlockpt, so these come first.
    // ptsname_r fills our own buffer instead of one shared by the process.
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
        ::close(master);
        return false;
    }
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        ::close(master);
        return false;
    }
    // Raw: no echo of the question back to the asker, no line buffering, no CR/LF translation.
    termios mode{};
    if (::tcgetattr(slave, &mode) == 0) {
        ::cfmakeraw(&mode);
        ::cfsetispeed(&mode, B115200);
        ::cfsetospeed(&mode, B115200);
        ::tcsetattr(slave, TCSANOW, &mode);
    }
    // The current flags are read first so that adding O_NONBLOCK keeps the others.
    const int flags = ::fcntl(master, F_GETFL);
    ::fcntl(master, F_SETFL, flags | O_NONBLOCK);
    master_ = master;
    slave_ = slave;
    slavePath_ = name;
    return true;
}

void PseudoTerminal::Close() {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
    slave_ = master_ = -1;
    slavePath_.clear();
}

bool PseudoTerminal::Write(const std::uint8_t* data, std::size_t len) {
    if (master_ < 0) return false;
    std::size_t done = 0;
    while (done < len) {
        const ssize_t n = ::write(master_, data + done, len - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A full buffer is waited on in slices of 100 ms. A slice that runs out is no failure, so
        // the call lasts until the client reads or an error comes.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd waiter{master_, POLLOUT, 0};
            if (::poll(&waiter, 1, 100) < 0 && errno != EINTR) return false;
            continue;
        }
        return false;
    }
    return true;
}

PseudoTerminal::ReadResult PseudoTerminal::Read(std::uint8_t* buf, std::size_t cap, std::size_t& len,
                                                int timeoutMs) {
    len = 0;
    if (master_ < 0 || buf == nullptr) return ReadResult::Error;
    using Clock = std::chrono::steady_clock;
    // Fixed once, so interruptions cannot stretch the wait: with timeoutMs 50 and a signal after
    // 20 ms, the next poll gets about 30. A negative time counts as 0.
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
        const ssize_t n = ::read(master_, buf, cap);
        if (n > 0) {
            len = static_cast<std::size_t>(n);
            return ReadResult::Data;
        }
        if (n < 0 && errno == EINTR) continue;
        // EIO cannot happen while our own device-side descriptor is open; anything else but
        // "nothing yet" is an error.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return ReadResult::Error;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // Checked after the read, so a call with timeoutMs 0 still collects bytes that are already
        // there.
        if (timeoutMs <= 0 || left <= 0) return ReadResult::Nothing;
        pollfd waiter{master_, POLLIN, 0};
        const int ready = ::poll(&waiter, 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR) return ReadResult::Error;
        if (ready == 0) return ReadResult::Nothing;
    }
}
