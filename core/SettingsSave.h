// Writing the whole settings state back to "settings.ini" through "settings.ini.tmp", so a
// failure never leaves a half-written settings file. Window-free.
#pragma once

#include "core/SettingsMirror.h"
#include "link/ControllerConfig.h"

class wxConfigBase;

struct SettingsSnapshot {
    const SettingsMirror& mirror;
    const ControllerConfig& config;
    LanguageAndUnits languageAndUnits;  // the unit to write (a pending choice already applied)
};

// Removes the older versions' groups and keys and writes every key in its order. Keys it does not
// name stay as they are.
void WriteSettingsKeys(wxConfigBase& settings, const SettingsSnapshot& snapshot);

// The full save in the working folder: copy "settings.ini" to "settings.ini.tmp" (or start empty),
// write, flush and sync it, then rename it over "settings.ini". On a failure: one WarnAndLog with
// "log.ini_write_failed", false, and "settings.ini" keeps its previous content.
bool SaveSettingsFile(const SettingsSnapshot& snapshot);

// Syncs "settings.ini.tmp" and renames it over "settings.ini" (then syncs the folder).
bool ReplaceSettingsFileWithTemp();
