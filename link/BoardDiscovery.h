// LAN discovery of the board: a status request from every adapter address to its subnet
// broadcast, to 255.255.255.255 and, on subnets of at most 255 hosts, to every other host, on each
// given port; every status reply heard within the listening time names a board.
//
// The adapters are always given by the caller: only the board discovery dialog passes the real
// ones (ListAdapters); tests pass loopback-only lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/ControllerClient.h"
#include "platform/NetworkAdapters.h"
#include "platform/UdpSocket.h"

struct DiscoveredBoard {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    bool operator==(const DiscoveredBoard&) const = default;
};

inline constexpr std::uint32_t kLimitedBroadcast = 0xFFFFFFFFu;
inline constexpr int kDiscoveryListenMs = 900;
inline constexpr int kDiscoveryRoundSleepMs = 10;
// Datagrams read from one socket in one listening round at most, so a flood cannot hold a round.
inline constexpr int kDiscoveryMaxPerRound = 256;

struct DiscoveryTiming {
    ClientClock clock = SystemClientClock();
    int listenMs = kDiscoveryListenMs;
};

// The subnet broadcast of an adapter: its address with every host bit set.
std::uint32_t SubnetBroadcast(const AdapterEntry& adapter);
// The host part of an adapter's subnet (the inverted mask).
std::uint32_t HostPart(const AdapterEntry& adapter);
// True when the subnet is swept host by host: a host part of 2 to 255 (wider subnets are not, and
// /31 and /32 have no host to sweep).
bool HostSweepDone(const AdapterEntry& adapter);
// Where the request goes from one adapter for one port, in order: the subnet broadcast,
// 255.255.255.255, then every host of a small subnet except the adapter's own address.
std::vector<std::uint32_t> DiscoveryTargets(const AdapterEntry& adapter);

// One discovery socket with its request and counters.
struct DiscoverySendContext {
    UdpSocket* socket = nullptr;
    const std::uint8_t* request = nullptr;
    std::size_t requestLength = 0;
    int sent = 0;
    int failed = 0;
    int lastError = 0;
};
// One request to address:port: up to three tries, sleeping 2 ms after "would block" or "no buffer
// space"; counted as sent or failed.
void SendTo(DiscoverySendContext& context, std::uint32_t address, std::uint16_t port,
            const ClientClock& clock);

// The discovery over the given adapters. `report` is cleared, then gets the discovery's lines.
std::vector<DiscoveredBoard> DiscoverOnLan(const std::vector<AdapterEntry>& adapters,
                                           const std::vector<std::uint16_t>& ports, std::string& report,
                                           const DiscoveryTiming& timing = {});
