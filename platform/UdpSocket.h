// A non-blocking IPv4 UDP socket. Addresses and ports are given in host order (the first octet in
// the top byte), as the configuration block holds them.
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

    // Creates the socket in non-blocking mode (an open socket is closed first). False on failure,
    // and the socket is then closed.
    bool Open();
    bool Bind(std::uint32_t ipHostOrder, std::uint16_t port);
    // One datagram; true only when all `len` bytes went out.
    bool SendTo(std::uint32_t ip, std::uint16_t port, const std::uint8_t* data, std::size_t len);
    // Waits up to `timeoutMs` (0: no wait) for one datagram and reads at most `cap` bytes of it.
    // Nothing: no datagram within the time. Error: the wait or the read failed (reported on
    // stderr; errno still holds the failing call's code when this returns).
    RecvResult Receive(std::uint8_t* buf, std::size_t cap, std::size_t& len, std::uint32_t& fromIp,
                       std::uint16_t& fromPort, int timeoutMs);
    void Close();
    bool IsOpen() const { return fd >= 0; }
    bool EnableBroadcast();
    // The bound local port, 0 while closed or not yet bound.
    std::uint16_t LocalPort() const;
    // The OS error code of the last call that failed (0 when none has).
    int LastError() const { return lastError; }

private:
    bool Fail();  // records errno and returns false

    int fd = -1;
    int lastError = 0;
};
