// LAN discovery over injected loopback-only adapters: the targets, the sends per port, the
// report lines, simulators found once each, replies that name no board. Nothing here ever uses
// this machine's real adapters; every adapter and target is 127.x (the suite runs in a network
// namespace with only loopback up).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link/BoardDiscovery.h"
#include "link/Ipv4Text.h"
#include "tools/boardsim/BoardSimulator.h"

namespace {

using boardsim::BoardSimulator;

constexpr std::uint32_t kHost1 = 0x7F000001u;  // 127.0.0.1, the injected adapter's address
constexpr std::uint32_t kMask24 = 0xFFFFFF00u;

bool IsLoopback(std::uint32_t address) {
    return (address >> 24) == 127;
}

// Listening time that moves only through the discovery's own sleeps, 10 ms per listening round.
// Before the first round ends it waits (bounded) until `ready` holds, i.e. every expected reply
// has left; each round also sleeps 1 ms of real time, so a reply still on its way through the
// loopback device has about 90 ms to land.
struct ListenClock {
    std::int64_t now = 0;
    int rounds = 0;
    std::function<bool()> ready;

    ClientClock Make() {
        return ClientClock{[this] { return now; },
                           [this](int ms) {
                               if (ms == kDiscoveryRoundSleepMs) {
                                   if (rounds++ == 0 && ready) {
                                       const auto bound =
                                           std::chrono::steady_clock::now() + std::chrono::seconds(5);
                                       while (!ready() && std::chrono::steady_clock::now() < bound) {
                                           std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                       }
                                   }
                                   std::this_thread::sleep_for(std::chrono::milliseconds(1));
                               }
                               now += ms;
                           }};
    }
};

// Refuses (fails the test) any adapter outside loopback before anything is sent.
std::vector<DiscoveredBoard> Discover(const std::vector<AdapterEntry>& adapters,
                                      const std::vector<std::uint16_t>& ports, std::string& report,
                                      ListenClock& clock) {
    for (const AdapterEntry& a : adapters) {
        if (!IsLoopback(a.address)) {
            ADD_FAILURE() << "a test adapter must be on loopback";
            return {};
        }
    }
    DiscoveryTiming timing;
    timing.clock = clock.Make();
    return DiscoverOnLan(adapters, ports, report, timing);
}

std::vector<DiscoveredBoard> Sorted(std::vector<DiscoveredBoard> boards) {
    std::sort(boards.begin(), boards.end(),
              [](const DiscoveredBoard& a, const DiscoveredBoard& b) { return a.address < b.address; });
    return boards;
}

std::vector<std::string> Lines(const std::string& report) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    for (std::size_t end; (end = report.find('\n', begin)) != std::string::npos; begin = end + 1) {
        lines.push_back(report.substr(begin, end - begin));
    }
    EXPECT_EQ(begin, report.size()) << "every line ends with a line feed";
    return lines;
}

TEST(DiscoveryTargets, SubnetSizesDecideTheSweep) {
    // The example subnet is only computed here, never sent to.
    const AdapterEntry lan{"eth0", ParseIPv4("192.168.1.20"), kMask24};
    const std::vector<std::uint32_t> targets = DiscoveryTargets(lan);
    ASSERT_EQ(targets.size(), 2u + 253u);
    EXPECT_EQ(targets[0], ParseIPv4("192.168.1.255"));
    EXPECT_EQ(targets[1], kLimitedBroadcast);
    std::vector<std::uint32_t> hosts;
    for (std::uint32_t h = 1; h <= 254; ++h) {
        if (h != 20) hosts.push_back(ParseIPv4("192.168.1.0") | h);
    }
    EXPECT_EQ(std::vector<std::uint32_t>(targets.begin() + 2, targets.end()), hosts);

    struct Case {
        const char* mask;
        std::size_t count;
        bool swept;
    };
    const Case cases[] = {
        {"255.255.0.0", 2, false},        {"255.255.254.0", 2, false},   {"255.255.255.128", 2 + 125, true},
        {"255.255.255.252", 2 + 1, true}, {"255.255.255.254", 2, false}, {"255.255.255.255", 2, false},
    };
    for (const Case& c : cases) {
        const AdapterEntry a{"x", ParseIPv4("10.1.2.1"), ParseIPv4(c.mask)};
        EXPECT_EQ(DiscoveryTargets(a).size(), c.count) << c.mask;
        EXPECT_EQ(HostSweepDone(a), c.swept) << c.mask;
    }
    // /32: the "broadcast" is the address itself, and no host count runs below zero.
    EXPECT_EQ(DiscoveryTargets(AdapterEntry{"x", kHost1, 0xFFFFFFFFu}),
              (std::vector<std::uint32_t>{kHost1, kLimitedBroadcast}));
}

class DiscoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        boardsim::SimulatorOptions options;
        options.manualClock = true;
        options.address = 0x7F000002u;
        first = std::make_unique<BoardSimulator>(options);
        ASSERT_TRUE(first->Start());
        port = first->Port();
        options.address = 0x7F000003u;
        options.port = port;  // both boards on one port, as on a real LAN
        second = std::make_unique<BoardSimulator>(options);
        ASSERT_TRUE(second->Start());
    }

    std::size_t RequestsSeen(BoardSimulator& sim) { return sim.Record().CountOf(PacketType::RequestStatus); }

    std::unique_ptr<BoardSimulator> first, second;
    std::uint16_t port = 0;
    ListenClock clock;
    std::string report = "old text";
};

TEST_F(DiscoveryTest, SlashTwentyFourOnTwoPortsFindsEachBoardOnce) {
    // A receiver on the subnet broadcast address shows the broadcast leaving once per port.
    UdpSocket broadcast;
    ASSERT_TRUE(broadcast.Open());
    ASSERT_TRUE(broadcast.Bind(0x7F0000FFu, port));

    // The configured port equal to the default one: every board is asked twice and answers twice.
    clock.ready = [&] { return first->RepliesSent() >= 2 && second->RepliesSent() >= 2; };
    const auto boards = Discover({{"lo-test", kHost1, kMask24}}, {port, port}, report, clock);
    // Two board threads answer independently: which comes first is theirs to decide.
    EXPECT_EQ(Sorted(boards), (std::vector<DiscoveredBoard>{{0x7F000002u, port}, {0x7F000003u, port}}));

    for (BoardSimulator* sim : {first.get(), second.get()}) {
        const auto requests = sim->Record().PacketsOfType(PacketType::RequestStatus);
        ASSERT_EQ(requests.size(), 2u);
        for (const auto& r : requests) {
            EXPECT_EQ(r.sequenceId, 1u);
            EXPECT_EQ(r.length, kHeaderSize);
            EXPECT_EQ(r.from.ip, kHost1);
        }
    }
    std::size_t broadcasts = 0;
    std::array<std::uint8_t, 64> buffer{};
    std::size_t length = 0;
    std::uint32_t fromIp = 0;
    std::uint16_t fromPort = 0;
    while (broadcast.Receive(buffer.data(), buffer.size(), length, fromIp, fromPort, 0) ==
           UdpSocket::RecvResult::Data) {
        ++broadcasts;
    }
    EXPECT_EQ(broadcasts, 2u);

    const std::string p = std::to_string(port);
    const std::string rx2 = "[rx] de 127.0.0.2:" + p + "  48 bytes  magic=0x5A4C ver=1 tipo=9";
    const std::string rx3 = "[rx] de 127.0.0.3:" + p + "  48 bytes  magic=0x5A4C ver=1 tipo=9";
    const std::vector<std::string> expected = {
        "[iface] lo-test  127.0.0.1 / 255.255.255.0",
        // 2 ports x (subnet broadcast + limited broadcast + 253 hosts)
        "    enviados=510  fallidos=0  ultimoWSA=0  (difusion 127.0.0.255, 255.255.255.255)",
        rx2,
        rx2,
        rx3,
        rx3,
        "[fin] tarjetas usadas=1  paquetes recibidos=4  controladoras=2",
    };
    std::vector<std::string> lines = Lines(report);
    // The replies of one board come in one after the other in the order they were sent, but the
    // two boards may interleave: compare the [rx] lines as a set.
    ASSERT_EQ(lines.size(), expected.size()) << report;
    std::sort(lines.begin() + 2, lines.begin() + 6);
    EXPECT_EQ(lines, expected) << report;
    // The listening time ran out on the discovery's own clock.
    EXPECT_GE(clock.now, kDiscoveryListenMs);
    EXPECT_LE(clock.now, kDiscoveryListenMs + kDiscoveryRoundSleepMs);
}

TEST_F(DiscoveryTest, SlashSixteenDoesNoHostSweepAndSaysSo) {
    const auto boards = Discover({{"lo-wide", kHost1, 0xFFFF0000u}}, {port, port}, report, clock);
    EXPECT_TRUE(boards.empty());
    EXPECT_EQ(Lines(report),
              (std::vector<std::string>{
                  "[iface] lo-wide  127.0.0.1 / 255.255.0.0",
                  "    enviados=4  fallidos=0  ultimoWSA=0  (difusion 127.0.255.255, 255.255.255.255)",
                  "    (subred mas ancha que /24: NO se hace barrido host a host)",
                  "[fin] tarjetas usadas=1  paquetes recibidos=0  controladoras=0",
              }));
    EXPECT_EQ(RequestsSeen(*first), 0u);
    EXPECT_EQ(RequestsSeen(*second), 0u);
}

TEST_F(DiscoveryTest, HostOnlyAdaptersSendTheTwoBroadcastsAndReturn) {
    for (const char* mask : {"255.255.255.255", "255.255.255.254"}) {
        ListenClock own;
        const auto boards = Discover({{"lo-host", kHost1, ParseIPv4(mask)}}, {port}, report, own);
        EXPECT_TRUE(boards.empty());
        const std::vector<std::string> lines = Lines(report);
        ASSERT_EQ(lines.size(), 3u) << report;
        EXPECT_EQ(lines[1].substr(0, 30), "    enviados=2  fallidos=0  ul") << mask;
        EXPECT_EQ(own.rounds, kDiscoveryListenMs / kDiscoveryRoundSleepMs);
    }
    EXPECT_EQ(RequestsSeen(*first), 0u);
}

TEST_F(DiscoveryTest, AVersionTwoReplyIsOnlyLogged) {
    second->WithModel([](boardsim::BoardModel& m) { m.SetReplyVersion(2); });
    clock.ready = [&] { return first->RepliesSent() >= 1 && second->RepliesSent() >= 1; };
    const auto boards = Discover({{"lo-test", kHost1, kMask24}}, {port}, report, clock);
    EXPECT_EQ(boards, (std::vector<DiscoveredBoard>{{0x7F000002u, port}}));
    EXPECT_NE(
        report.find("[rx] de 127.0.0.3:" + std::to_string(port) + "  48 bytes  magic=0x5A4C ver=2 tipo=9\n"),
        std::string::npos)
        << report;
    EXPECT_NE(report.find("[fin] tarjetas usadas=1  paquetes recibidos=2  controladoras=1\n"),
              std::string::npos);
}

TEST_F(DiscoveryTest, EachAdapterHasItsOwnSocket) {
    // Two loopback "adapters": a /30 (hosts .1 and .2, broadcast 127.0.0.3, so it reaches both
    // boards) and a /24 that reaches both again from another address.
    clock.ready = [&] { return first->RepliesSent() >= 2 && second->RepliesSent() >= 2; };
    const std::vector<AdapterEntry> adapters = {
        {"lo-a", kHost1, 0xFFFFFFFCu},
        {"lo-b", 0x7F000004u, kMask24},
    };
    const auto boards = Discover(adapters, {port}, report, clock);
    EXPECT_EQ(Sorted(boards), (std::vector<DiscoveredBoard>{{0x7F000002u, port}, {0x7F000003u, port}}));
    for (BoardSimulator* sim : {first.get(), second.get()}) {
        const auto requests = sim->Record().PacketsOfType(PacketType::RequestStatus);
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].from.ip, kHost1);
        EXPECT_EQ(requests[1].from.ip, 0x7F000004u);
        EXPECT_NE(requests[0].from.port, requests[1].from.port);
    }
    const std::vector<std::string> lines = Lines(report);
    ASSERT_EQ(lines.size(), 9u) << report;
    EXPECT_EQ(lines[0], "[iface] lo-a  127.0.0.1 / 255.255.255.252");
    EXPECT_EQ(lines[1], "    enviados=3  fallidos=0  ultimoWSA=0  (difusion 127.0.0.3, 255.255.255.255)");
    EXPECT_EQ(lines[2], "[iface] lo-b  127.0.0.4 / 255.255.255.0");
    EXPECT_EQ(lines[8], "[fin] tarjetas usadas=2  paquetes recibidos=4  controladoras=2");
}

// A device on a loopback address whose answers the test sends itself, at a moment it chooses.
struct ManualDevice {
    explicit ManualDevice(std::uint32_t address, std::uint16_t port) {
        ok = socket.Open() && socket.Bind(address, port);
    }
    // The request, once it is there; remembers where the answers go.
    bool HasRequest() {
        if (asker != 0) return true;
        std::array<std::uint8_t, 64> buffer{};
        std::size_t length = 0;
        return socket.Receive(buffer.data(), buffer.size(), length, asker, askerPort, 0) ==
               UdpSocket::RecvResult::Data;
    }
    void Send(const std::uint8_t* data, std::size_t length) { socket.SendTo(asker, askerPort, data, length); }
    void SendStatus() {
        StatusReply status;
        status.header = MakeHeader(PacketType::StatusReply, 1);
        const auto reply = EncodeStatusReply(status);
        Send(reply.data(), reply.size());
    }

    UdpSocket socket;
    bool ok = false;
    std::uint32_t asker = 0;
    std::uint16_t askerPort = 0;
};

TEST_F(DiscoveryTest, BoardsComeInFirstAnswerOrderEachOnce) {
    first->Stop();
    second->Stop();
    // .4 is asked before .5, but .5 answers first, twice.
    ManualDevice early(0x7F000004u, port), late(0x7F000005u, port);
    ASSERT_TRUE(early.ok && late.ok);
    clock.ready = [&] {
        if (!early.HasRequest() || !late.HasRequest()) return false;
        late.SendStatus();
        late.SendStatus();
        early.SendStatus();
        return true;
    };
    const auto boards = Discover({{"lo-test", kHost1, kMask24}}, {port}, report, clock);
    EXPECT_EQ(boards, (std::vector<DiscoveredBoard>{{0x7F000005u, port}, {0x7F000004u, port}}));
    EXPECT_NE(report.find("paquetes recibidos=3  controladoras=2\n"), std::string::npos) << report;
}

TEST_F(DiscoveryTest, ShortAndForeignDatagramsAreNotBoards) {
    first->Stop();
    second->Stop();
    ManualDevice device(0x7F000004u, port);
    ASSERT_TRUE(device.ok);
    clock.ready = [&] {
        if (!device.HasRequest()) return false;
        const std::uint8_t runt[5] = {0x4C, 0x5A, 1, 9, 0};
        const std::uint8_t foreign[8] = {0x12, 0x34, 1, 9, 1, 0, 0, 0};
        device.Send(runt, sizeof runt);
        device.Send(foreign, sizeof foreign);
        device.SendStatus();
        return true;
    };
    const auto boards = Discover({{"lo-test", kHost1, kMask24}}, {port}, report, clock);
    EXPECT_EQ(boards, (std::vector<DiscoveredBoard>{{0x7F000004u, port}}));
    const std::string from = "[rx] de 127.0.0.4:" + std::to_string(port);
    EXPECT_NE(report.find(from + "  8 bytes  magic=0x3412 ver=1 tipo=9\n"), std::string::npos) << report;
    EXPECT_NE(report.find(from + "  48 bytes  magic=0x5A4C ver=1 tipo=9\n"), std::string::npos) << report;
    EXPECT_EQ(report.find(" 5 bytes"), std::string::npos);
    EXPECT_NE(report.find("paquetes recibidos=2  controladoras=1\n"), std::string::npos) << report;
}

TEST(Discovery, NoAdapterMeansAnEmptyListAndAClosingLine) {
    ListenClock clock;
    std::string report;
    EXPECT_TRUE(Discover({}, {2055}, report, clock).empty());
    EXPECT_EQ(report, "[fin] tarjetas usadas=0  paquetes recibidos=0  controladoras=0\n");
}

}  // namespace
