// A first run's "settings.ini": the keys it lacks, filled in with the values the load uses when a
// key is missing, so the console starts from a complete file (the start-up backup refuses an
// incomplete one). Window-free; used by the seed tool that scripts/run calls.
#pragma once

#include <wx/string.h>

#include <utility>
#include <vector>

// Every key the save writes, each with the value a load of a file that lacks it ends up with:
// the defaults are the load's own (a default mirror and configuration, loaded from nothing), not
// a second copy of them. Paths are absolute ("/Motion/XStepsPerMm"), in the save's order.
std::vector<std::pair<wxString, wxString>> DefaultSettingsEntries();

// Adds to "settings.ini" in the working folder every key of DefaultSettingsEntries it lacks; a
// key already there keeps its value, whatever it is, and so do keys the save does not know. The
// file is written through "settings.ini.tmp" as the save writes it, and not at all when nothing
// is missing. `added` (when given) receives the number of keys added. False when the write failed
// ("settings.ini" is then as it was).
bool SeedMissingSettings(int* added = nullptr);
