/*
 * Turns internal millimetres into display text and operator entries back into millimetres.
 * FormatLength, FormatLength0, UnitName and ParseLength read DisplayInches at every call, so a
 * text has to be parsed under the same setting that it was typed for. FormatStep does not look at
 * the flag.
 */
#include "core/DisplayUnits.h"

#include <charconv>
#include <cmath>
#include <string>

bool DisplayInches = false;

namespace {

constexpr double kMmPerInch = 25.4;

// A negative value that rounds to zero shows as "0.00", not "-0.00".
wxString WithoutNegativeZero(const wxString& text) {
    if (text.length() < 2 || text[0] != '-') return text;
    for (size_t i = 1; i < text.length(); ++i)
        if (text[i] != '0' && text[i] != '.') return text;
    return text.Mid(1);
}

}  // namespace

wxString FormatLength(int decimals, double mm) {
    if (decimals < 0) decimals = 0;
    if (decimals > 12) decimals = 12;
    // Two more decimals make up for the larger unit: 12.7 mm with one decimal shows as "0.500".
    if (DisplayInches) return WithoutNegativeZero(wxString::Format("%.*f", decimals + 2, mm / kMmPerInch));
    return WithoutNegativeZero(wxString::Format("%.*f", decimals, mm));
}

wxString FormatLength0(double mm) {
    return WithoutNegativeZero(wxString::Format("%.0f", DisplayInches ? mm / kMmPerInch : mm));
}

wxString UnitName() {
    return DisplayInches ? wxT("in") : wxT("mm");
}

bool ParseLength(const wxString& text, double& mm) {
    std::string ascii;
    ascii.reserve(text.length());
    for (const wxUniChar c : text) {
        if (!c.IsAscii()) return false;
        ascii += static_cast<char>(c.GetValue());
    }
    // As the toolkit's conversion: leading white space and a "+" are accepted.
    size_t pos = ascii.find_first_not_of(" \t\n\v\f\r");
    if (pos == std::string::npos) return false;
    // from_chars takes no plus sign, so it is skipped here; without the check below, "+-5" would
    // read as -5.
    if (ascii[pos] == '+') {
        ++pos;
        if (pos < ascii.size() && ascii[pos] == '-') return false;
    }
    const char* first = ascii.data() + pos;
    const char* last = ascii.data() + ascii.size();
    double value = 0.0;
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec != std::errc() || end != last || !std::isfinite(value)) return false;
    if (DisplayInches) value *= kMmPerInch;
    // The factor can push a huge finite entry to infinity, so the result is checked again before
    // mm is written.
    if (!std::isfinite(value)) return false;
    mm = value;
    return true;
}

// For example 3.95 gives "4.00", 3.25 stays "3.25" and 3.05 gives "3.00".
wxString FormatStep(double value) {
    const double t = std::trunc(value);
    if (value - t >= 0.9) return WithoutNegativeZero(wxString::Format("%.2f", t + 1.0));
    const double x = std::round(value * 100.0) / 100.0;
    const double c = std::trunc(x);
    const double d = std::trunc((x - c) * 10.0);
    return WithoutNegativeZero(wxString::Format("%.2f", d != 0.0 ? x : c));
}
