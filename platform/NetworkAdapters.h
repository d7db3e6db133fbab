// The IPv4 addresses of this machine's network adapters, as LAN discovery and the connectivity
// subnet check see them. Addresses and masks are in host order (the first octet in the top byte).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AdapterEntry {
    std::string description;  // the interface name, such as "eth0"
    std::uint32_t address = 0;
    std::uint32_t mask = 0;

    bool operator==(const AdapterEntry&) const = default;
};

// One address of one interface as the system lists it, before the adapter filter.
struct InterfaceAddress {
    std::string name;
    bool ipv4 = false;
    bool up = false;
    bool loopback = false;
    std::uint32_t address = 0;
    std::uint32_t mask = 0;
};

// In list order: IPv4 addresses of interfaces that are up and not loopback, with a non-zero address
// and mask.
std::vector<AdapterEntry> AdaptersFromInterfaces(const std::vector<InterfaceAddress>& interfaces);

// The real adapters (getifaddrs); empty when the list cannot be read.
std::vector<AdapterEntry> ListAdapters();
