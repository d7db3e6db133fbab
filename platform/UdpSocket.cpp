/*
 * Sends and receives single IPv4 datagrams on a non-blocking socket, turning host-order addresses
 * into network order at the system calls. Open comes first: on a closed socket the other
 * operations fail without touching lastError. Failing system calls mostly go through Fail, which
 * keeps errno for LastError. Receive is the one call that waits, using poll before it reads.
 */
#include "platform/UdpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// The address 0x7F000001 becomes the bytes 7F 00 00 01, which is 127.0.0.1. The memset also clears
// the structure's padding.
sockaddr_in MakeAddress(std::uint32_t ip, std::uint16_t port) {
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(ip);
    return address;
}

// fprintf may itself change errno; callers read the failing call's code afterwards.
void ReportReceiveError(int code) {
    std::fprintf(stderr, "ControllerClient: UDP recv error %d\n", code);
    errno = code;
}

}  // namespace

UdpSocket::~UdpSocket() {
    Close();
}

// The source is left closed with -1, so only one object closes the descriptor; the error code is
// copied.
UdpSocket::UdpSocket(UdpSocket&& other) noexcept
    : fd(std::exchange(other.fd, -1)), lastError(other.lastError) {}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
    if (this != &other) {
        Close();
        fd = std::exchange(other.fd, -1);
        lastError = other.lastError;
    }
    return *this;
}

// Must directly follow the failing call, since a later one may change errno.
bool UdpSocket::Fail() {
    lastError = errno;
    return false;
}

bool UdpSocket::Open() {
    Close();
    fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Fail();
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        // Recorded before Close, whose own system call could overwrite the code.
        Fail();
        Close();
        return false;
    }
    return true;
}

bool UdpSocket::Bind(std::uint32_t ipHostOrder, std::uint16_t port) {
    if (fd < 0) return false;
    const sockaddr_in address = MakeAddress(ipHostOrder, port);
    // Fail returns false, so the right side only records the error and leaves the result false.
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 || Fail();
}

bool UdpSocket::SendTo(std::uint32_t ip, std::uint16_t port, const std::uint8_t* data, std::size_t len) {
    if (fd < 0 || (data == nullptr && len != 0)) return false;
    const sockaddr_in address = MakeAddress(ip, port);
    for (;;) {
        const ssize_t sent = ::sendto(fd, data, len, MSG_NOSIGNAL,
                                      reinterpret_cast<const sockaddr*>(&address), sizeof address);
        // A length of 0 sends an empty datagram and counts as success. A full send buffer is not
        // waited for: it ends in Fail like other errors.
        if (sent >= 0) return static_cast<std::size_t>(sent) == len;
        if (errno != EINTR) return Fail();
    }
}

UdpSocket::RecvResult UdpSocket::Receive(std::uint8_t* buf, std::size_t cap, std::size_t& len,
                                         std::uint32_t& fromIp, std::uint16_t& fromPort, int timeoutMs) {
    len = 0;
    if (fd < 0) return RecvResult::Error;
    // Without a time to wait, the poll is skipped and the non-blocking read below decides alone.
    if (timeoutMs > 0) {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        int remaining = timeoutMs;
        for (;;) {
            pollfd entry{fd, POLLIN, 0};
            const int ready = ::poll(&entry, 1, remaining);
            if (ready > 0) break;
            if (ready == 0) return RecvResult::Nothing;
            if (errno != EINTR) {
                lastError = errno;
                ReportReceiveError(errno);
                return RecvResult::Error;
            }
            // After an interruption only the rest is waited: with timeoutMs 100 and a signal after
            // 40 ms, about 60 remain.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return RecvResult::Nothing;
            remaining = static_cast<int>(left);
        }
    }
    // Readiness is no promise: the system may still drop the datagram, for instance on a bad
    // checksum. The read then finds nothing and the result is Nothing, possibly before the time is
    // up.
    for (;;) {
        sockaddr_in from;
        std::memset(&from, 0, sizeof from);
        socklen_t fromLength = sizeof from;
        // One call takes one datagram, and what exceeds `cap` is discarded. With a null buffer the
        // datagram is consumed and `len` is 0.
        const ssize_t got =
            ::recvfrom(fd, buf, buf != nullptr ? cap : 0, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        // 0 is a valid result here, an empty datagram, and is reported as Data.
        if (got >= 0) {
            len = static_cast<std::size_t>(got);
            const bool inet = from.sin_family == AF_INET;
            fromIp = inet ? ntohl(from.sin_addr.s_addr) : 0;
            fromPort = inet ? ntohs(from.sin_port) : 0;
            return RecvResult::Data;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return RecvResult::Nothing;
        lastError = errno;
        ReportReceiveError(errno);
        return RecvResult::Error;
    }
}

void UdpSocket::Close() {
    if (fd < 0) return;
    ::close(fd);
    fd = -1;
}

// The system refuses sends to a broadcast address without this option. It belongs to the socket,
// so it must be set again after each Open.
bool UdpSocket::EnableBroadcast() {
    if (fd < 0) return false;
    const int on = 1;
    return ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0 || Fail();
}

// After a Bind to port 0 this gives the port the system chose. A failure here is not recorded in
// lastError.
std::uint16_t UdpSocket::LocalPort() const {
    if (fd < 0) return 0;
    sockaddr_in local;
    std::memset(&local, 0, sizeof local);
    socklen_t length = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
    return local.sin_family == AF_INET ? ntohs(local.sin_port) : 0;
}
