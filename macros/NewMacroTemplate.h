// The text a new macro file starts with: its name and a reminder of the API, the event line for an
// event script, and for the torch codes M3, M4 and M5 the switch the console makes when no macro
// file exists, so that creating one changes nothing until it is edited.
#pragma once

#include <string>

#include "macros/MacroFileNames.h"

std::string NewMacroTemplate(const NewMacroName& name);
