// The adapter filter over a built list, and the real reader only for what it must leave out.
// Nothing here sends anything.
#include <gtest/gtest.h>

#include "platform/NetworkAdapters.h"

TEST(NetworkAdapters, OnlyUpNonLoopbackIpv4WithAddressAndMask) {
    const std::vector<InterfaceAddress> interfaces = {
        {"lo", true, true, true, 0x7F000001u, 0xFF000000u},      // loopback
        {"eth0", true, true, false, 0xC0A80114u, 0xFFFFFF00u},   // kept
        {"eth0", false, true, false, 0, 0},                      // its IPv6 address
        {"eth1", true, false, false, 0x0A000001u, 0xFF000000u},  // down
        {"wlan0", true, true, false, 0, 0xFFFFFF00u},            // no address
        {"tun0", true, true, false, 0x0A080001u, 0},             // no mask
        {"eth0", true, true, false, 0xC0A80215u, 0xFFFF0000u},   // a second address of eth0: kept
    };
    const std::vector<AdapterEntry> expected = {
        {"eth0", 0xC0A80114u, 0xFFFFFF00u},
        {"eth0", 0xC0A80215u, 0xFFFF0000u},
    };
    EXPECT_EQ(AdaptersFromInterfaces(interfaces), expected);
    EXPECT_TRUE(AdaptersFromInterfaces({}).empty());
}

TEST(NetworkAdapters, RealListHoldsNoLoopbackAndNoEmptyEntry) {
    for (const AdapterEntry& a : ListAdapters()) {
        EXPECT_NE(a.address >> 24, 127u) << a.description;
        EXPECT_NE(a.address, 0u);
        EXPECT_NE(a.mask, 0u);
        EXPECT_FALSE(a.description.empty());
    }
}
