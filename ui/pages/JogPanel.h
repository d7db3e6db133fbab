// What the jog panel offers beside its builder: the speed buttons' pictures.
#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/string.h>

// The resource picture `name` in the accent colour, its transparency flattened onto
// `background`; an empty bitmap when the file is missing or unreadable (no message).
wxBitmap LoadTintedIcon(const wxString& name, const wxColour& background);
