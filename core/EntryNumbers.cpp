/*
 * Reads typed numbers and narrows them for the configuration block. Both readers work on the UTF-8
 * form of the text and report a refused entry as an empty optional, which callers must test before
 * use.
 */
#include "core/EntryNumbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "link/SettingsNumbers.h"

std::optional<double> ParseEntryNumber(const wxString& text) {
    return ParseSettingDouble(text.utf8_string());
}

std::optional<double> LeadingEntryNumber(const wxString& text) {
    const std::string narrow = text.utf8_string();
    std::size_t pos = narrow.find_first_not_of(" \t\n\v\f\r");
    if (pos == std::string::npos) return std::nullopt;
    // from_chars takes a minus but not a plus; a second sign is no number.
    if (narrow[pos] == '+') {
        ++pos;
        if (pos < narrow.size() && (narrow[pos] == '-' || narrow[pos] == '+')) return std::nullopt;
    }
    const char* first = narrow.data() + pos;
    const char* last = narrow.data() + narrow.size();
    double value = 0;
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    // The end may lie before the end of the text, so " +7.5mm" gives 7.5; from_chars itself
    // accepts "inf", which only the finite test stops.
    if (ec != std::errc() || end == first || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<float> ToConfigFloat(double value) {
    // Compared as a double before the cast, because converting an out-of-range value such as 1e39
    // is undefined.
    if (!std::isfinite(value) || std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max()))
        return std::nullopt;
    return static_cast<float>(value);
}
