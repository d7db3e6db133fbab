/*
 * Drives a serial device through a non-blocking descriptor, with all waiting done by poll against
 * steady-clock deadlines. Open claims the device before changing its settings and stores the
 * descriptor last, so fd_ is either -1 or a claimed port. Write and Read repeat short transfers
 * until they are complete or their time is used up. Listing the ports only looks at folder entries
 * and opens no device.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/SerialPort.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// Rounds down to whole milliseconds and stops at 0, because poll takes a negative time as waiting
// for ever.
int MsUntil(SteadyClock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` on `fd` up to `ms`; > 0 ready, 0 time-out, < 0 failure.
int WaitFor(int fd, short events, int ms) {
    // An interrupted poll resumes with the rest of the time: 100 ms with a signal after 30 leaves
    // about 70.
    const SteadyClock::time_point deadline = SteadyClock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, MsUntil(deadline));
        if (ready >= 0) return ready;
        if (errno != EINTR) return -1;
    }
}

// Leaves the descriptor as it is when it has no terminal settings to read; Open succeeds all the
// same.
void ApplyRawMode(int fd) {
    termios mode{};
    if (::tcgetattr(fd, &mode) != 0) return;
    ::cfmakeraw(&mode);  // binary, no parity check, no XON/XOFF, 8 data bits
    ::cfsetispeed(&mode, B115200);
    ::cfsetospeed(&mode, B115200);
    // CSIZE covers several bits, so the whole field is cleared here before CS8 is set below.
    // Clearing HUPCL keeps the last close from dropping the modem lines.
    mode.c_cflag &= ~(PARENB | CSTOPB | CSIZE | CRTSCTS | HUPCL);
    mode.c_cflag |= CS8 | CREAD | CLOCAL;
    mode.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    // With both at 0 a read returns at once, and 0 bytes can simply mean that none are waiting.
    // Read therefore does not take 0 as an error.
    mode.c_cc[VMIN] = 0;
    mode.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &mode);
    // Many boards reset when DTR or RTS is raised; a pseudo-terminal has no modem lines.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIC, &lines);
}

}  // namespace

SerialPort::~SerialPort() {
    Close();
}

bool SerialPort::Open(const std::string& path) {
    Close();
    // O_NONBLOCK also keeps the open itself from waiting for a carrier signal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    if (::ioctl(fd, TIOCEXCL) != 0) {
        ::close(fd);
        return false;
    }
    ApplyRawMode(fd);
    fd_ = fd;
    return true;
}

void SerialPort::Close() {
    if (fd_ < 0) return;
    // Leave the device free for the next program (the flag outlives our descriptor).
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
}

bool SerialPort::Write(const std::uint8_t* data, std::size_t len) {
    if (fd_ < 0 || (data == nullptr && len > 0)) return false;
    std::size_t done = 0;
    // Counts the waits of the whole call and is not reset by progress: ten waits of 100 ms make
    // the limit of about a second, and the next full buffer fails the call. Some bytes may have
    // gone out by then.
    int waits = 0;
    while (done < len) {
        const ssize_t n = ::write(fd_, data + done, len - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && ++waits <= 10) {
            if (WaitFor(fd_, POLLOUT, 100) < 0) return false;
            continue;
        }
        return false;
    }
    return true;
}

SerialPort::ReadResult SerialPort::Read(std::uint8_t* buf, std::size_t cap, std::size_t& len, int totalMs,
                                        int gapMs) {
    len = 0;
    if (fd_ < 0 || buf == nullptr || cap == 0) return ReadResult::Error;
    // A negative total counts as 0, which still allows reading what has already arrived.
    const SteadyClock::time_point deadline =
        SteadyClock::now() + std::chrono::milliseconds(std::max(totalMs, 0));
    while (len < cap) {
        const ssize_t n = ::read(fd_, buf + len, cap - len);
        if (n > 0) {
            len += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Bytes collected before a failure are handed over as Data instead of being lost with it.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return len > 0 ? ReadResult::Data : ReadResult::Error;
        // Nothing waiting (or end of input): wait for more within the total, and after a first
        // byte within the gap too.
        int wait = MsUntil(deadline);
        // With totalMs 200 and gapMs 20, the first byte may take 200 ms. If it comes at 150 the
        // next wait is min(50, 20) = 20; at 190 it is min(10, 20) = 10, so the total still holds.
        if (len > 0) wait = std::min(wait, std::max(gapMs, 0));
        if (wait <= 0) break;
        const int ready = WaitFor(fd_, POLLIN, wait);
        if (ready < 0) return len > 0 ? ReadResult::Data : ReadResult::Error;
        if (ready == 0) break;
    }
    return len > 0 ? ReadResult::Data : ReadResult::Nothing;
}

void SerialPort::DiscardBuffers() {
    if (fd_ >= 0) ::tcflush(fd_, TCIOFLUSH);
}

std::vector<std::string> ListUsbSerialPorts(const std::string& classTtyRoot) {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator it(classTtyRoot, error);
    // A folder that cannot be opened gives an empty list, and an error on the way ends the walk
    // with the names found so far.
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::filesystem::path& path = it->path();
        const std::string name = path.filename().string();
        if (name.rfind("ttyUSB", 0) != 0 && name.rfind("ttyACM", 0) != 0) continue;
        // A USB serial device has its "device" link; a leftover class entry does not.
        std::error_code missing;
        if (!std::filesystem::exists(path / "device", missing)) continue;
        names.push_back(name);
    }
    // Text order puts "ttyUSB10" before "ttyUSB2".
    std::sort(names.begin(), names.end());
    return names;
}

std::string SerialDevicePath(const std::string& portName) {
    return portName.find('/') != std::string::npos ? portName : "/dev/" + portName;
}
