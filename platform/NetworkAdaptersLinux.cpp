#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include "platform/NetworkAdapters.h"

std::vector<AdapterEntry> AdaptersFromInterfaces(const std::vector<InterfaceAddress>& interfaces) {
    std::vector<AdapterEntry> adapters;
    for (const InterfaceAddress& item : interfaces) {
        if (!item.ipv4 || !item.up || item.loopback) continue;
        if (item.address == 0 || item.mask == 0) continue;
        adapters.push_back(AdapterEntry{item.name, item.address, item.mask});
    }
    return adapters;
}

std::vector<AdapterEntry> ListAdapters() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return {};
    std::vector<InterfaceAddress> interfaces;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        InterfaceAddress item;
        item.name = entry->ifa_name != nullptr ? entry->ifa_name : "";
        item.up = (entry->ifa_flags & IFF_UP) != 0;
        item.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        item.ipv4 = entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET;
        if (item.ipv4) {
            item.address = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
            if (entry->ifa_netmask != nullptr && entry->ifa_netmask->sa_family == AF_INET) {
                item.mask = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr);
            }
        }
        interfaces.push_back(std::move(item));
    }
    ::freeifaddrs(list);
    return AdaptersFromInterfaces(interfaces);
}
