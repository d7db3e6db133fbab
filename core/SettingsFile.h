// The settings files in the working folder and how a settings object is opened on them.
#pragma once

#include <wx/fileconf.h>
#include <wx/string.h>

#include <memory>

inline const wxChar* const kSettingsFileName = wxT("settings.ini");
inline const wxChar* const kSettingsTempFileName = wxT("settings.ini.tmp");
inline const wxChar* const kSettingsBackupFileName = wxT("settings.ini.bak");

// A settings object on `name` relative to the working folder (or on a full path with
// `relativeToWorkingFolder` false). Never writes by itself: only an explicit Flush does.
// Values are taken literally (no environment-variable expansion).
std::unique_ptr<wxFileConfig> OpenSettingsFile(const wxString& name, bool relativeToWorkingFolder = true);

// The X and Y steps per mm of a settings object, -1 for an absent or unreadable value: the test
// that a file is a complete configuration.
bool HasPositiveXYSteps(const wxConfigBase& settings);
