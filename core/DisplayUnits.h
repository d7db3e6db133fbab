// Lengths are millimetres everywhere inside the console; the display unit (mm or inch) only
// changes how they are shown and read.
#pragma once

#include <wx/string.h>

// True for inch display. Set once at start-up from "/General/Units".
extern bool DisplayInches;

// "%.*f" of mm, or of mm / 25.4 with two more decimals in inch mode.
wxString FormatLength(int decimals, double mm);
// "%.0f" of mm, or of mm / 25.4 in inch mode.
wxString FormatLength0(double mm);
// "in" or "mm".
wxString UnitName();
// An operator's entry in the display unit to mm. False (mm untouched) unless the whole text is a
// finite decimal number with a point; inch entries are multiplied by 25.4.
bool ParseLength(const wxString& text, double& mm);
// An axis read-out value (already in the display unit): two decimals, a value whose fraction is
// 0.9 or more shows the next integer, and a first decimal of 0 shows the integer part.
wxString FormatStep(double value);
