// The UDP socket on loopback: closed use, bind, nothing waiting, sender address, truncation, moves.
#include <gtest/gtest.h>

#include <array>
#include <utility>

#include "platform/UdpSocket.h"

namespace {

constexpr std::uint32_t kLoopbackIp = 0x7F000001u;

TEST(UdpSocketTest, ClosedSocketRefusesEverything) {
    UdpSocket socket;
    std::array<std::uint8_t, 8> buffer{};
    // Starts at 1 so that the 0 expected below proves a failed Receive still sets it.
    std::size_t length = 1;
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    EXPECT_FALSE(socket.IsOpen());
    EXPECT_FALSE(socket.Bind(kLoopbackIp, 0));
    EXPECT_FALSE(socket.EnableBroadcast());
    EXPECT_FALSE(socket.SendTo(kLoopbackIp, 9, buffer.data(), buffer.size()));
    EXPECT_EQ(socket.Receive(buffer.data(), buffer.size(), length, ip, port, 0),
              UdpSocket::RecvResult::Error);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(socket.LocalPort(), 0);
}

TEST(UdpSocketTest, SendReceiveOnLoopback) {
    UdpSocket a, b;
    // Port 0 lets the system pick a free port, which LocalPort then reports, so no fixed number
    // can clash.
    ASSERT_TRUE(a.Open() && a.Bind(kLoopbackIp, 0));
    ASSERT_TRUE(b.Open() && b.Bind(kLoopbackIp, 0));
    EXPECT_NE(a.LocalPort(), 0);
    EXPECT_TRUE(a.EnableBroadcast());

    std::array<std::uint8_t, 16> buffer{};
    std::size_t length = 0;
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    // Nothing has been sent yet: an open socket with an empty queue gives Nothing, not the Error
    // of a closed one.
    EXPECT_EQ(b.Receive(buffer.data(), buffer.size(), length, ip, port, 0), UdpSocket::RecvResult::Nothing);

    const std::array<std::uint8_t, 10> payload{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_TRUE(a.SendTo(kLoopbackIp, b.LocalPort(), payload.data(), payload.size()));
    ASSERT_EQ(b.Receive(buffer.data(), buffer.size(), length, ip, port, 5000), UdpSocket::RecvResult::Data);
    EXPECT_EQ(length, payload.size());
    EXPECT_EQ(ip, kLoopbackIp);
    EXPECT_EQ(port, a.LocalPort());
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), buffer.begin()));

    // A datagram longer than the buffer is cut to it.
    ASSERT_TRUE(a.SendTo(kLoopbackIp, b.LocalPort(), payload.data(), payload.size()));
    // Only 4 of the array's 16 bytes are offered, so the 10-byte datagram gives length 4. Its
    // other 6 bytes are dropped, not kept for the next call, which finds Nothing.
    ASSERT_EQ(b.Receive(buffer.data(), 4, length, ip, port, 5000), UdpSocket::RecvResult::Data);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(b.Receive(buffer.data(), buffer.size(), length, ip, port, 0), UdpSocket::RecvResult::Nothing);
}

TEST(UdpSocketTest, PortInUseAndMoves) {
    UdpSocket a, b;
    ASSERT_TRUE(a.Open() && a.Bind(kLoopbackIp, 0));
    ASSERT_TRUE(b.Open());
    EXPECT_FALSE(b.Bind(kLoopbackIp, a.LocalPort()));
    EXPECT_NE(b.LastError(), 0);

    // Read before the move, since a no longer holds the socket afterwards.
    const std::uint16_t port = a.LocalPort();
    UdpSocket moved(std::move(a));
    EXPECT_FALSE(
        a.IsOpen());  // NOLINT(bugprone-use-after-move): the moved-from state is part of the contract
    EXPECT_EQ(moved.LocalPort(), port);
    // b is still open from its failed Bind, so this assigns over a live socket.
    b = std::move(moved);
    EXPECT_EQ(b.LocalPort(), port);
    // b is now the last owner; a descriptor still held elsewhere would keep the port taken and
    // fail the Bind below.
    b.Close();
    EXPECT_FALSE(b.IsOpen());
    // The port is free again once its socket closed.
    UdpSocket c;
    EXPECT_TRUE(c.Open() && c.Bind(kLoopbackIp, port));
}

}  // namespace
