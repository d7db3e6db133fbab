// What the main tab offers other pages: the feed text rescaling after a feed-override change.
#pragma once

#include <wx/string.h>

#include <optional>

class wxTextCtrl;

// A feed text ("1500 mm/min") rescaled from one override percent to another, as "%.0f" without
// its unit; nullopt when the text is no number. A percent below 1 counts as 1.
std::optional<wxString> RescaledSpeedText(const wxString& text, double oldPercent, double newPercent);
// Rewrites the entry's text so; nothing without an entry or when its text is no number.
void RescaleSpeedText(wxTextCtrl* entry, int oldPercent, int newPercent);
