/*
 * Hashes texts of several lengths with ComputeMd5, turns each digest into lower-case hex and
 * compares it with the known value, then checks that a null input is refused.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/Md5.h"

namespace {

std::string Hex(const Md5Digest& d) {
    std::string out;
    // Two hex digits plus the terminating null; %02x keeps a leading zero, so byte 0x0A becomes
    // "0a".
    char two[3];
    for (std::uint8_t b : d) {
        std::snprintf(two, sizeof two, "%02x", b);
        out += two;
    }
    return out;
}

TEST(Md5Test, Rfc1321Vectors) {
    const std::pair<std::string, const char*> vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, expected] : vectors) {
        Md5Digest digest{};
        ASSERT_TRUE(ComputeMd5(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), digest));
        EXPECT_EQ(Hex(digest), expected) << '"' << text << '"';
    }
    Md5Digest digest{};
    // Null is refused when the length is 3, while the empty text above passes a real pointer with
    // length 0 and succeeds.
    EXPECT_FALSE(ComputeMd5(nullptr, 3, digest));
}

}  // namespace
