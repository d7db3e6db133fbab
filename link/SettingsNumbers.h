// Numbers and texts as the settings file holds them. The toolkit's own numeric reads accept
// "inf", "nan" and hex and read longs in 64 bits, so every settings value goes through these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class wxConfigBase;

// Decimal number with a point, the whole text (blanks around it allowed); refuses inf, nan and hex.
std::optional<double> ParseSettingDouble(std::string_view text);
// Decimal integer, the whole text (blanks around it allowed), with an optional sign.
std::optional<long long> ParseSettingInteger(std::string_view text);
// The same, refusing what does not fit a 32-bit signed field (instead of narrowing it).
std::optional<std::int32_t> ParseSettingInt32(std::string_view text);

// The text of a present key (UTF-8); nullopt when absent.
std::optional<std::string> ReadSettingText(const wxConfigBase& settings, const char* key);
