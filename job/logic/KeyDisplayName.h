// The name a bound key shows on its capture button and in the remote's log lines.
#pragma once

#include <wx/string.h>

#include <cstdint>

// Toolkit key codes by name ("Left", "F4", "Num +"), pendant keys as "XHC 25", printable
// characters as themselves, anything else as "Key 391".
wxString KeyDisplayName(std::int32_t code);
