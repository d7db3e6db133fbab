// Numbers the operator types into the settings pages. The toolkit's own conversions (and strtod)
// take "inf", "nan" and hex, which must never reach a move or the board: these read decimal
// numbers only and give finite values only.
#pragma once

#include <wx/string.h>

#include <optional>

// The whole text (blanks around it allowed) as a finite decimal number.
std::optional<double> ParseEntryNumber(const wxString& text);

// The decimal number the text begins with (after blanks, with an optional sign), whatever follows
// it, as a C conversion reads "12abc" as 12; nothing when the text does not begin with a finite
// decimal number ("abc", "inf", "nan", a number out of range). "0x10" reads as 0.
std::optional<double> LeadingEntryNumber(const wxString& text);

// The value as a 32-bit float of the configuration block: nothing when it is not finite or lies
// beyond the float range (it would become infinite).
std::optional<float> ToConfigFloat(double value);
