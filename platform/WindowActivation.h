// Bringing another program's top-level window to the front, for the single-instance hand-over.
#pragma once

#include <string>

// Finds the first top-level window whose title is exactly `titleUtf8`, restores it when it is
// minimised and raises and activates it. False when no such window was found (also when the
// desktop offers no way to look, as under Wayland).
bool ActivateWindowByTitle(const std::string& titleUtf8);
