// The run strip's feed entry: how its text follows the feed override and what Enter takes from
// it. The entry shows a feed in the display unit ("%.0f"); the console writes it (the loaded
// program's feed, the status, an override change) and the operator types into it. Only a number
// the operator typed becomes the base feed: a text the console wrote, rescaled or not, changes
// nothing on Enter, so the override never compounds into the base.
#pragma once

#include <wx/string.h>

#include <optional>

// A feed text ("1500 mm/min") rescaled from one override percent to another, as "%.0f" without
// its unit; nullopt when the text is no number. A percent below 1 counts as 1.
std::optional<wxString> RescaledSpeedText(const wxString& text, double oldPercent, double newPercent);

// What the console last wrote into the feed entry, and whether the operator has typed since.
struct FeedEntryMemory {
    wxString text;       // the console's last text
    double value = 0;    // the unrounded value behind it, in the display unit
    bool typed = false;  // the operator changed the text since the console wrote it
    // A number the operator typed and an override change then rescaled before Enter: Enter takes
    // it as typed (display unit).
    std::optional<double> typedNumber;
};

// The console shows `displayValue` (display unit): the text it writes, remembered.
wxString RememberFeedText(FeedEntryMemory& memory, double displayValue);

// The operator changed the entry's text.
void NoteFeedTyped(FeedEntryMemory& memory);

// The entry's next text after an override change, or nullopt when the text is no number. The
// console's own text is rescaled from the unrounded value behind it, so that any number of
// changes that come back to a percent come back to its text; a typed text is read as it stands.
std::optional<wxString> RescaleFeedText(const wxString& text, FeedEntryMemory& memory, double oldPercent,
                                        double newPercent);

// Enter in the entry: the base feed in mm/min the operator asks for, or nullopt when nothing
// changes (nothing typed since the console wrote the text, no number, 0 or less, or no finite
// 32-bit value). The text is read up to its first blank; `inches` multiplies it by 25.4. A taken
// number is remembered as the entry's text, so a second Enter or an override change treats it as
// the console's.
std::optional<double> EnteredBaseFeed(const wxString& text, FeedEntryMemory& memory, bool inches);
