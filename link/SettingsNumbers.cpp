/*
 * Turns settings text into numbers strictly: the whole text must be one value, or the result is
 * nullopt. The number parsers share NumberText for trimming and then use from_chars, which ignores
 * the locale, so the decimal mark is a point everywhere.
 */
#include "link/SettingsNumbers.h"

#include <wx/confbase.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Blanks around the value are dropped, and one leading '+' (which from_chars does not take).
std::string_view NumberText(std::string_view text) {
    const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // The plus stays when another sign follows, so "+-5" is refused instead of being read as -5.
    if (text.size() >= 2 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    return text;
}

}  // namespace

std::optional<double> ParseSettingDouble(std::string_view text) {
    text = NumberText(text);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test refuses leftovers: "0x10" parses as 0 and stops at the x. The isfinite test
    // catches "inf" and "nan", which from_chars accepts.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<long long> ParseSettingInteger(std::string_view text) {
    text = NumberText(text);
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::int32_t> ParseSettingInt32(std::string_view text) {
    const std::optional<long long> value = ParseSettingInteger(text);
    // Checked in 64 bits before the cast, so 3000000000 is refused and does not wrap to a negative
    // number.
    if (!value || *value < std::numeric_limits<std::int32_t>::min() ||
        *value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

std::optional<std::string> ReadSettingText(const wxConfigBase& settings, const char* key) {
    wxString value;
    if (!settings.Read(wxString::FromUTF8(key), &value)) return std::nullopt;
    return value.utf8_string();
}
