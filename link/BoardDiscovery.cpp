/*
 * Asks for a status from every adapter it can bind to, then listens on all those sockets in turn
 * and lists who answers. DiscoverOnLan drives it: for each adapter it binds a socket, has
 * DiscoveryTargets list the addresses and sends through SendTo, which counts into that socket's
 * DiscoverySendContext. The sockets stay open in `kept` because replies come back to the port the
 * request left from. The call holds its thread for the sending and the whole listening time.
 */
#include "link/BoardDiscovery.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "core/PrintfText.h"
#include "link/Ipv4Text.h"

namespace {

bool IsTransient(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == ENOBUFS;
}

}  // namespace

std::uint32_t SubnetBroadcast(const AdapterEntry& adapter) {
    return adapter.address | HostPart(adapter);
}

std::uint32_t HostPart(const AdapterEntry& adapter) {
    return ~adapter.mask;
}

bool HostSweepDone(const AdapterEntry& adapter) {
    const std::uint32_t hosts = HostPart(adapter);
    return hosts >= 2 && hosts <= 255;
}

std::vector<std::uint32_t> DiscoveryTargets(const AdapterEntry& adapter) {
    std::vector<std::uint32_t> targets{SubnetBroadcast(adapter), kLimitedBroadcast};
    if (!HostSweepDone(adapter)) return targets;
    const std::uint32_t network = adapter.address & adapter.mask;
    // Counting from 1 and stopping below the host part leaves out the network address and the
    // broadcast, which is already first in the list. A host part of 7 gives hosts 1 to 6; without
    // the adapter's own that makes 5 hosts and 2 broadcasts.
    for (std::uint32_t h = 1; h < HostPart(adapter); ++h) {
        const std::uint32_t host = network | h;
        if (host != adapter.address) targets.push_back(host);
    }
    return targets;
}

void SendTo(DiscoverySendContext& context, std::uint32_t address, std::uint16_t port,
            const ClientClock& clock) {
    for (int attempt = 1; attempt <= 3; ++attempt) {
        if (context.socket->SendTo(address, port, context.request, context.requestLength)) {
            ++context.sent;
            return;
        }
        context.lastError = context.socket->LastError();
        // The last try ends without a sleep, so one address costs at most two sleeps of 2 ms. A
        // failure counts once per address, not per try, and lastError keeps its value after a
        // later success, so it can be set while failed is 0.
        if (!IsTransient(context.lastError) || attempt == 3) break;
        clock.sleepMs(2);
    }
    ++context.failed;
}

std::vector<DiscoveredBoard> DiscoverOnLan(const std::vector<AdapterEntry>& adapters,
                                           const std::vector<std::uint16_t>& ports, std::string& report,
                                           const DiscoveryTiming& timing) {
    std::vector<DiscoveredBoard> boards;
    report.clear();
    const auto request = EncodeSimpleCommand(PacketType::RequestStatus, 1);

    std::vector<UdpSocket> kept;  // in adapter order
    for (const AdapterEntry& adapter : adapters) {
        report += PrintfText("[iface] %s  %s / %s\n", adapter.description.c_str(),
                             IpToText(adapter.address).c_str(), IpToText(adapter.mask).c_str());
        UdpSocket socket;
        if (!socket.Open()) {  // non-blocking from the start
            report += PrintfText("    socket() FALLO, WSA=%d\n", socket.LastError());
            continue;
        }
        // Not fatal: the host sweep sends to single addresses, which needs no broadcast right.
        if (!socket.EnableBroadcast())
            report += PrintfText("    SO_BROADCAST FALLO, WSA=%d\n", socket.LastError());
        if (!socket.Bind(adapter.address, 0)) {
            report += PrintfText("    bind() FALLO, WSA=%d -> tarjeta descartada\n", socket.LastError());
            continue;
        }

        DiscoverySendContext context{&socket, request.data(), request.size()};
        const std::vector<std::uint32_t> targets = DiscoveryTargets(adapter);
        for (std::uint16_t port : ports) {
            for (std::uint32_t target : targets) SendTo(context, target, port, timing.clock);
        }
        report += PrintfText("    enviados=%d  fallidos=%d  ultimoWSA=%d  (difusion %s, %s)\n", context.sent,
                             context.failed, context.lastError, IpToText(SubnetBroadcast(adapter)).c_str(),
                             "255.255.255.255");
        if (HostPart(adapter) > 255) {
            report += "    (subred mas ancha que /24: NO se hace barrido host a host)\n";
        }
        // Moved after the last SendTo, since context points at the local socket.
        kept.push_back(std::move(socket));
    }

    int received = 0;
    std::array<std::uint8_t, 1024> buffer{};
    // Taken after all the sends, so a long sweep does not shorten the listening.
    const std::int64_t end = timing.clock.nowMs() + timing.listenMs;
    for (;;) {
        for (UdpSocket& socket : kept) {
            for (int n = 0; n < kDiscoveryMaxPerRound; ++n) {
                std::size_t length = 0;
                std::uint32_t fromIp = 0;
                std::uint16_t fromPort = 0;
                if (socket.Receive(buffer.data(), buffer.size(), length, fromIp, fromPort, 0) !=
                    UdpSocket::RecvResult::Data) {
                    break;
                }
                PacketHeader header;
                if (!DecodeHeader(buffer.data(), length, header)) continue;
                ++received;
                report +=
                    PrintfText("[rx] de %s:%u  %d bytes  magic=0x%04X ver=%u tipo=%u\n",
                               IpToText(fromIp).c_str(), static_cast<unsigned>(fromPort),
                               static_cast<int>(length), static_cast<unsigned>(header.magic),
                               static_cast<unsigned>(header.version), static_cast<unsigned>(header.type));
                if (header.magic != kPacketMagic || header.version != kPacketVersion ||
                    header.type != TypeCode(PacketType::StatusReply)) {
                    continue;
                }
                const DiscoveredBoard board{fromIp, fromPort};
                // A board may answer both the broadcast and the request sent to its own address,
                // or through two adapters; equal address and port list it once.
                if (std::find(boards.begin(), boards.end(), board) == boards.end()) boards.push_back(board);
            }
        }
        // The end is tested after the round, so one round runs even with a listening time of 0.
        // With 900 ms and sleeps of 10 ms there are at most 90 rounds.
        timing.clock.sleepMs(kDiscoveryRoundSleepMs);
        if (timing.clock.nowMs() >= end) break;
    }

    report += PrintfText("[fin] tarjetas usadas=%d  paquetes recibidos=%d  controladoras=%d\n",
                         static_cast<int>(kept.size()), received, static_cast<int>(boards.size()));
    return boards;
}
