// Choosing a remote type puts that remote's default keys into the bindings.
#pragma once

#include <cstdint>

#include "core/JogKeyBindings.h"

// Type 0 (XHC pendant): every row with a pendant default gets 0xE100 | that key byte. Types 1
// (generic keyboard) and 2 (CNC remote): every row with a keyboard default gets it. Rows without
// a default, and every row for any other type, keep their key.
void ApplyRemoteTypeKeys(std::int32_t remoteType, const JogKeyBindingList& rows);
