// Reading the settings into the main window's mirror, the controller configuration and the key
// bindings, with every value checked. Window-free: the window shows the result and warns.
#pragma once

#include "core/SettingsMirror.h"
#include "link/ControllerConfig.h"

class wxConfigBase;

// The checked double read: an absent key leaves `target` alone; a present value that is not a
// finite number (or, with `positiveRequired`, not above 0) puts `fallback` in `target` and clears
// `allValid`.
void ReadCheckedDouble(const wxConfigBase& settings, bool& allValid, const char* key, double& target,
                       bool positiveRequired, double fallback);

// The checks that follow the key load of the controller configuration: every float row finite
// and positive (or not negative where 0 is allowed), a port that is not 0, the THC Z minimum speed
// not above its maximum. Invalid values take the defaults' and make the result false. A pierce
// delay of 0 becomes 1 without counting as invalid.
bool ValidateControllerConfig(ControllerConfig& config);

// Every key the main window loads, in its order; absent keys keep what the outputs hold.
// Returns true when every value read was valid.
bool LoadSettingsFrom(const wxConfigBase& settings, SettingsMirror& mirror, ControllerConfig& config,
                      LanguageAndUnits& languageAndUnits);

// The same on "settings.ini" in the working folder (a missing file reads as empty). Writes nothing.
bool LoadSettingsFile(SettingsMirror& mirror, ControllerConfig& config, LanguageAndUnits& languageAndUnits);
