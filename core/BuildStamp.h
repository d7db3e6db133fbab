// When this program was built, as the log header names it.
#pragma once

#include <string>

// "Zelka build " + the build date + " " + the build time (one translation unit's, so every
// caller shows the same stamp).
std::string BuildHeaderText();
