// The "-" and "+" buttons of the THC tab: the entry's value moved by one step and held in range.
// Nothing is stored: the value takes effect through the tab's Apply.
#pragma once

#include <wx/string.h>

struct ThcStepRule {
    double step = 0;
    int decimals = 0;
    double minimum = 0;
    double maximum = 0;
    bool length = false;  // a length: shown in the display unit, stepped and held in mm
};

// The entry's next text. A length reads only as a whole number (anything else counts as 0);
// another value reads its leading number, as a C conversion does ("150abc" is 150, "abc" is 0).
// The minimum is applied before the maximum.
wxString SteppedThcText(const wxString& text, const ThcStepRule& rule, int direction);
