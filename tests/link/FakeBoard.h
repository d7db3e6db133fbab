// A small stand-in for the board on loopback: a socket on 127.0.0.1 (ephemeral port) read by a
// thread that records every datagram and may answer through a responder. Tests also send chosen
// replies themselves, from this socket or from foreign ones.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/UdpSocket.h"

inline constexpr std::uint32_t kLoopback = 0x7F000001u;
inline constexpr std::uint32_t kLoopback2 = 0x7F000002u;

struct BoardDatagram {
    std::vector<std::uint8_t> bytes;
    std::uint32_t fromIp = 0;
    std::uint16_t fromPort = 0;
    std::uint8_t Type() const { return bytes.size() > 3 ? bytes[3] : 0; }
    std::uint32_t Sequence() const;
};

class FakeBoard {
public:
    // Runs on the board thread for each datagram; may call Reply / SendFrom.
    using Responder = std::function<void(FakeBoard&, const BoardDatagram&)>;

    explicit FakeBoard(Responder responder = nullptr);
    ~FakeBoard();
    FakeBoard(const FakeBoard&) = delete;
    FakeBoard& operator=(const FakeBoard&) = delete;

    std::uint16_t Port() const { return port; }
    // Waits (at most 5 s) until `count` datagrams arrived.
    bool WaitForCount(std::size_t count);
    std::vector<BoardDatagram> Received();

    // From the board's socket to the source of `to`, or to the last client seen.
    bool Reply(const BoardDatagram& to, const std::vector<std::uint8_t>& bytes);
    bool SendToClient(const std::vector<std::uint8_t>& bytes);
    // From another socket (another loopback address, or another port on the board's address).
    bool SendFrom(UdpSocket& other, const std::vector<std::uint8_t>& bytes);

private:
    void Run();

    Responder responder;
    UdpSocket socket;
    std::uint16_t port = 0;
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<BoardDatagram> received;
    std::uint32_t clientIp = 0;
    std::uint16_t clientPort = 0;
    std::atomic<bool> running{true};
    std::thread thread;
};

// A socket bound to `ip` on an ephemeral port.
bool OpenForeignSocket(UdpSocket& socket, std::uint32_t ip);

template <std::size_t N>
std::vector<std::uint8_t> ByteVector(const std::array<std::uint8_t, N>& a) {
    return std::vector<std::uint8_t>(a.begin(), a.end());
}
