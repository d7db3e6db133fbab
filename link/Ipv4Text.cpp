/*
 * Converts between dotted IPv4 text and a 32-bit address. ParseIPv4 is the lenient reader, which
 * accepts blanks and trailing text, while IsValidIPv4 is the strict check of a whole string and
 * yields no address.
 */
#include "link/Ipv4Text.h"

#include <cstdio>

std::string IpToText(std::uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", (address >> 24) & 0xFFu, (address >> 16) & 0xFFu,
                  (address >> 8) & 0xFFu, address & 0xFFu);
    return text;
}

namespace {

bool IsDigit(char ch) {
    return ch >= '0' && ch <= '9';
}
bool IsSpace(char ch) {
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

}  // namespace

std::uint32_t ParseIPv4(std::string_view text) {
    // A number above 255 would spill into the next octet and name another host: refused.
    std::uint32_t address = 0;
    std::size_t i = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (i >= text.size() || text[i] != '.') return 0;
            ++i;
        }
        while (i < text.size() && IsSpace(text[i])) ++i;
        if (i >= text.size() || !IsDigit(text[i])) return 0;
        unsigned value = 0;
        while (i < text.size() && IsDigit(text[i])) {
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
            // Checked after each digit, so a long run of digits cannot overflow value.
            if (value > 255) return 0;
            ++i;
        }
        address = (address << 8) | value;
    }
    return address;
}

bool IsValidIPv4(std::string_view text) {
    std::size_t i = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (i >= text.size() || text[i] != '.') return false;
            ++i;
        }
        unsigned value = 0;
        std::size_t digits = 0;
        // Stops at three digits; a fourth then fails the test for a point or the end of the text.
        while (i < text.size() && IsDigit(text[i]) && digits < 3) {
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
            ++digits;
            ++i;
        }
        if (digits == 0 || value > 255) return false;
    }
    return i == text.size();
}
