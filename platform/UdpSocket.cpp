#include "platform/UdpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <utility>

namespace {

sockaddr_in MakeAddress(std::uint32_t ip, std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(ip);
    return address;
}

}  // namespace

UdpSocket::~UdpSocket() {
    Close();
}

UdpSocket::UdpSocket(UdpSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), lastError_(other.lastError_) {}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        lastError_ = other.lastError_;
    }
    return *this;
}

bool UdpSocket::Open() {
    Close();
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        lastError_ = errno;
        return false;
    }
    fd_ = fd;
    lastError_ = 0;
    return true;
}

bool UdpSocket::Bind(std::uint32_t ipHostOrder, std::uint16_t port) {
    if (fd_ < 0) return false;
    const sockaddr_in address = MakeAddress(ipHostOrder, port);
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        lastError_ = errno;
        return false;
    }
    return true;
}

bool UdpSocket::EnableBroadcast() {
    if (fd_ < 0) return false;
    const int on = 1;
    if (::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        lastError_ = errno;
        return false;
    }
    return true;
}

bool UdpSocket::SendTo(std::uint32_t ip, std::uint16_t port, const std::uint8_t* data, std::size_t len) {
    if (fd_ < 0 || (data == nullptr && len > 0)) return false;
    const sockaddr_in address = MakeAddress(ip, port);
    for (;;) {
        const ssize_t sent = ::sendto(fd_, data, len, MSG_NOSIGNAL,
                                      reinterpret_cast<const sockaddr*>(&address), sizeof address);
        if (sent >= 0) return static_cast<std::size_t>(sent) == len;
        if (errno == EINTR) continue;
        lastError_ = errno;
        return false;
    }
}

UdpSocket::RecvResult UdpSocket::Receive(std::uint8_t* buf, std::size_t cap, std::size_t& len,
                                         std::uint32_t& fromIp, std::uint16_t& fromPort, int timeoutMs) {
    len = 0;
    if (fd_ < 0 || buf == nullptr) return RecvResult::Error;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t got = ::recvfrom(fd_, buf, cap, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got >= 0) {
            len = static_cast<std::size_t>(got);
            fromIp = ntohl(from.sin_addr.s_addr);
            fromPort = ntohs(from.sin_port);
            return RecvResult::Data;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            lastError_ = errno;
            return RecvResult::Error;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (timeoutMs <= 0 || left <= 0) return RecvResult::Nothing;
        pollfd waiter{fd_, POLLIN, 0};
        const int ready = ::poll(&waiter, 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR) {
            lastError_ = errno;
            return RecvResult::Error;
        }
        if (ready == 0) return RecvResult::Nothing;
        // Readable (or interrupted): try the receive again.
    }
}

void UdpSocket::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

std::uint16_t UdpSocket::LocalPort() const {
    if (fd_ < 0) return 0;
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    return ntohs(address.sin_port);
}
