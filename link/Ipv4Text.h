// Dotted-decimal IPv4 text, with the address held as a 32-bit number whose top byte is the first
// octet (as in the configuration block). Decimal only: "010" is ten, never octal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// "%u.%u.%u.%u", top byte first.
std::string IpToText(std::uint32_t address);

// Four decimal numbers joined by points at the start of the text (blanks before a number are
// skipped, text after the fourth number is ignored); 0 when four numbers are not there or one
// of them is above 255.
std::uint32_t ParseIPv4(std::string_view text);

// The whole text is exactly four octets of one to three digits, each at most 255, joined by
// points: no blanks, no signs, leading zeros allowed.
bool IsValidIPv4(std::string_view text);
