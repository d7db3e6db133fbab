// What the main tab offers other pages: the feed text rescaling after a feed-override change.
#pragma once

class wxWindow;
struct FeedEntryMemory;

// Rewrites the entry's feed text (GetLabel / SetLabel) from one override percent to another,
// as "%.0f" without its unit: the console's own text from the unrounded value behind it, a typed
// text as it stands. Nothing without an entry or when its text is no number.
void RescaleSpeedText(wxWindow* entry, FeedEntryMemory& memory, int oldPercent, int newPercent);
