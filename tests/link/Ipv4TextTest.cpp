/*
 * Checks the conversion between a 32-bit address, first octet in the top byte, and its dotted
 * text. Parsing is lenient about blanks before numbers and text after them, while the validity
 * check demands exactly four plain octets and nothing else.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "link/Ipv4Text.h"

namespace {

TEST(Ipv4Text, IpToTextTopByteFirst) {
    EXPECT_EQ(IpToText(0x0A000001u), "10.0.0.1");
    EXPECT_EQ(IpToText(0xC0A801B1u), "192.168.1.177");
    EXPECT_EQ(IpToText(0), "0.0.0.0");
    EXPECT_EQ(IpToText(0xFFFFFFFFu), "255.255.255.255");
}

TEST(Ipv4Text, ParseTable) {
    const struct {
        const char* text;
        std::uint32_t address;
    } cases[] = {
        {"10.0.0.1", 0x0A000001u},
        {"192.168.1.177", 0xC0A801B1u},
        {"010.001.1.1", 0x0A010101u},      // decimal, not octal
        {"08.09.1.1", 0x08090101u},        // not octal either
        {"127.0.0.1 extra", 0x7F000001u},  // text after the fourth number is ignored
        {"1.2.3.4.5", 0x01020304u},
        {" 1. 2.3.4", 0x01020304u},  // blanks before a number, as "%u" skips them
        {"255.255.255.255", 0xFFFFFFFFu},
        {"0.0.0.0", 0u},
        {"1.2.3", 0u},
        {"", 0u},
        {"1.2.3.", 0u},
        {"1..2.3", 0u},
        {"1 .2.3.4", 0u},
        {"a.b.c.d", 0u},
        {"-1.2.3.4", 0u},
        {"+1.2.3.4", 0u},
        {"256.1.1.1", 0u},  // would spill into the next octet
        {"1.2.3.4294967297", 0u},
        {"0x7f.0.0.1", 0u},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseIPv4(c.text), c.address) << '"' << c.text << '"';
}

TEST(Ipv4Text, ValidTable) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"10.0.0.1", true},        {"010.1.1.1", true},       {"0.0.0.0", true},
        {"255.255.255.255", true}, {"199.200.249.250", true}, {"001.002.003.004", true},
        {"256.1.1.1", false},      {"1.1.1.260", false},      {"300.1.1.1", false},
        {"1.1.1", false},          {"1.1.1.1.1", false},      {"1.1.1.1 ", false},
        {" 1.1.1.1", false},       {"1.1.1.", false},         {".1.1.1", false},
        {"1..1.1", false},         {"0001.1.1.1", false},     {"1.1.1.1a", false},
        {"-1.1.1.1", false},       {"+1.1.1.1", false},       {"", false},
        {"a.b.c.d", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidIPv4(c.text), c.valid) << '"' << c.text << '"';
}

}  // namespace
