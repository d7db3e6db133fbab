/*
 * Sends real datagrams between UdpSocket objects bound to the loopback address, so both ends run
 * in one process. Sockets are opened, bound to port 0 so that the kernel picks a free port, and
 * then addressed through the number LocalPort returns. Receive reports Data, Nothing or Error and
 * fills in the length and the sender. Tests that expect a datagram go through a helper that waits
 * for it, while those expecting silence or an error call Receive directly.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <vector>

#include "platform/UdpSocket.h"

namespace {

// The address is held as a number with its first octet, 0x7F, in the top byte.
constexpr std::uint32_t kLoopback = 0x7F000001u;

// Waits (at most 3 s, in 50 ms slices) for one datagram.
UdpSocket::RecvResult ReceiveWithin(UdpSocket& s, std::uint8_t* buf, std::size_t cap, std::size_t& len,
                                    std::uint32_t& ip, std::uint16_t& port) {
    UdpSocket::RecvResult r = UdpSocket::RecvResult::Nothing;
    // Only Nothing keeps the loop going: Data or Error ends it at once, so a broken socket does
    // not cost the full wait. If all 60 slices pass, the caller gets Nothing.
    for (int i = 0; i < 60 && r == UdpSocket::RecvResult::Nothing; ++i)
        r = s.Receive(buf, cap, len, ip, port, 50);
    return r;
}

}  // namespace

TEST(UdpSocketLoopback, SendAndReceiveWithTheSender) {
    UdpSocket a, b;
    ASSERT_TRUE(a.Open());
    ASSERT_TRUE(b.Open());
    ASSERT_TRUE(a.Bind(kLoopback, 0));
    ASSERT_TRUE(b.Bind(kLoopback, 0));
    ASSERT_NE(a.LocalPort(), 0);
    ASSERT_NE(a.LocalPort(), b.LocalPort());

    std::array<std::uint8_t, 64> buf{};
    // Starts at a wrong value, so the 0 expected below shows that an empty receive resets it.
    std::size_t len = 99;
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    EXPECT_EQ(a.Receive(buf.data(), buf.size(), len, ip, port, 0), UdpSocket::RecvResult::Nothing);
    EXPECT_EQ(len, 0u);

    const std::vector<std::uint8_t> payload = {1, 2, 3, 4, 5};
    ASSERT_TRUE(b.SendTo(kLoopback, a.LocalPort(), payload.data(), payload.size()));
    ASSERT_EQ(ReceiveWithin(a, buf.data(), buf.size(), len, ip, port), UdpSocket::RecvResult::Data);
    EXPECT_EQ(len, payload.size());
    EXPECT_EQ(std::vector<std::uint8_t>(buf.begin(), buf.begin() + 5), payload);
    EXPECT_EQ(ip, kLoopback);
    EXPECT_EQ(port, b.LocalPort());

    // A datagram longer than the buffer is cut to it; an empty one arrives as length 0.
    const std::vector<std::uint8_t> big(200, 0xAB);
    // Of the 200 bytes, 64 fit. UDP keeps no remainder for a later call, so the next receive gets
    // the next datagram.
    ASSERT_TRUE(b.SendTo(kLoopback, a.LocalPort(), big.data(), big.size()));
    ASSERT_EQ(ReceiveWithin(a, buf.data(), buf.size(), len, ip, port), UdpSocket::RecvResult::Data);
    EXPECT_EQ(len, buf.size());
    // A null pointer is accepted with length 0. The receiver then sees Data with length 0, which
    // keeps an empty datagram distinct from Nothing.
    ASSERT_TRUE(b.SendTo(kLoopback, a.LocalPort(), nullptr, 0));
    ASSERT_EQ(ReceiveWithin(a, buf.data(), buf.size(), len, ip, port), UdpSocket::RecvResult::Data);
    EXPECT_EQ(len, 0u);
}

TEST(UdpSocketLoopback, UnboundSocketGetsAPortOnFirstSend) {
    UdpSocket server, client;
    ASSERT_TRUE(server.Open() && server.Bind(kLoopback, 0));
    ASSERT_TRUE(client.Open());
    // Opening alone assigns no port, so LocalPort gives 0 until the first send makes the kernel
    // choose one.
    EXPECT_EQ(client.LocalPort(), 0);
    const std::uint8_t byte = 7;
    ASSERT_TRUE(client.SendTo(kLoopback, server.LocalPort(), &byte, 1));
    EXPECT_NE(client.LocalPort(), 0);

    std::array<std::uint8_t, 8> buf{};
    std::size_t len = 0;
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    ASSERT_EQ(ReceiveWithin(server, buf.data(), buf.size(), len, ip, port), UdpSocket::RecvResult::Data);
    // The port the server sees is the one the client reports for itself, so replies can be sent to
    // it.
    EXPECT_EQ(port, client.LocalPort());
}

TEST(UdpSocketLoopback, ClosedAndFailingCalls) {
    UdpSocket s;
    std::array<std::uint8_t, 8> buf{};
    std::size_t len = 5;
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    const std::uint8_t byte = 1;
    EXPECT_FALSE(s.IsOpen());
    EXPECT_FALSE(s.Bind(kLoopback, 0));
    EXPECT_FALSE(s.SendTo(kLoopback, 9, &byte, 1));
    EXPECT_EQ(s.Receive(buf.data(), buf.size(), len, ip, port, 0), UdpSocket::RecvResult::Error);
    EXPECT_FALSE(s.EnableBroadcast());
    EXPECT_EQ(s.LocalPort(), 0);

    ASSERT_TRUE(s.Open());
    EXPECT_TRUE(s.IsOpen());
    EXPECT_TRUE(s.EnableBroadcast());  // only the option; nothing is sent
    ASSERT_TRUE(s.Bind(kLoopback, 0));
    // Larger than any UDP datagram: refused by the kernel, reported as a failed send.
    const std::vector<std::uint8_t> huge(70000, 0);
    // 70000 bytes cannot be described by UDP's 16-bit length field, which ends at 65535.
    EXPECT_FALSE(s.SendTo(kLoopback, 9, huge.data(), huge.size()));
    // A second socket cannot take a port already bound.
    UdpSocket other;
    ASSERT_TRUE(other.Open());
    // The first socket has to be still open here, since closing it would free the port.
    EXPECT_FALSE(other.Bind(kLoopback, s.LocalPort()));
    s.Close();
    EXPECT_FALSE(s.IsOpen());
    s.Close();  // twice is harmless
}

TEST(UdpSocketLoopback, TimedReceiveReturnsNothingWhenSilent) {
    UdpSocket s;
    ASSERT_TRUE(s.Open() && s.Bind(kLoopback, 0));
    std::array<std::uint8_t, 8> buf{};
    std::size_t len = 0;
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    // Called directly, because the helper would repeat on Nothing and stretch this 20 ms wait to 3
    // s.
    EXPECT_EQ(s.Receive(buf.data(), buf.size(), len, ip, port, 20), UdpSocket::RecvResult::Nothing);
}
