// One cutting-parameter row of the jog panel ("-", entry, "+"): how its entry's text reads, how
// a value shows, and one step of its buttons. The THC set point reaches the board, the offset and
// the pierce time the job and the macros: a text reads only as a finite decimal number that
// stays finite as a 32-bit float.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <optional>

struct CutParamRow {
    std::function<double()> getter;
    std::function<void(double)> setter;
    std::function<void()> afterSet;  // may be empty
    double step = 0;
    double min = 0;
    double max = 0;
    // -1: a plain number shown with `format`; 0 or more: a length in mm, shown in the display
    // unit with these decimals (two more in inch mode).
    std::int32_t decimals = -1;
    const char* format = "%.1f";

    bool IsLength() const { return decimals >= 0; }
};

// The entry's text as a value (mm for a length row, read in the display unit), or nullopt.
std::optional<double> ParseCutParamText(const CutParamRow& row, const wxString& text);
// The value as the row shows it.
wxString FormatCutParamValue(const CutParamRow& row, double value);
// The value one step up (delta +1) or down (-1) from the entry's text, or from the getter's value
// when the text does not read; held to the row's min and max.
double SteppedCutParamValue(const CutParamRow& row, const wxString& text, double delta);
