// A small non-blocking IPv4 UDP socket. Addresses are u32 with the first octet in the top byte,
// ports u16 in host order. Waits use poll; an interrupted call is retried.
#pragma once

#include <cstddef>
#include <cstdint>

class UdpSocket {
public:
    enum class RecvResult { Data, Nothing, Error };

    UdpSocket() = default;
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    UdpSocket(UdpSocket&& other) noexcept;
    UdpSocket& operator=(UdpSocket&& other) noexcept;

    // Creates the socket in non-blocking mode; closes a socket held before.
    bool Open();
    bool Bind(std::uint32_t ipHostOrder, std::uint16_t port);
    bool EnableBroadcast();
    // True only when the whole datagram went out.
    bool SendTo(std::uint32_t ip, std::uint16_t port, const std::uint8_t* data, std::size_t len);
    // Waits up to timeoutMs (0: do not wait) for one datagram. A datagram longer than `cap` is
    // cut to `cap` bytes.
    RecvResult Receive(std::uint8_t* buf, std::size_t cap, std::size_t& len, std::uint32_t& fromIp,
                       std::uint16_t& fromPort, int timeoutMs);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    // The bound port (0 when closed or not bound yet).
    std::uint16_t LocalPort() const;
    // The OS error code of the last failed call (0 when none).
    int LastError() const { return lastError_; }

private:
    int fd_ = -1;
    int lastError_ = 0;
};
