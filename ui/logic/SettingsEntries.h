// The length entries of the settings pages: what a typed text commits. Every keystroke whose
// text reads is taken; anything else leaves the setting as it was.
#pragma once

#include <wx/string.h>

#include <optional>

enum class LengthRange {
    Positive,     // above 0 (safe Z, junction deviation, jerk)
    NonNegative,  // 0 or more (recut margin)
    Any,          // any finite value (pierce height, which may lie below the work)
};

// The text as a length in the display unit, in mm, when it is a finite decimal number in range.
std::optional<double> ReadLengthEntry(const wxString& text, LengthRange range);
