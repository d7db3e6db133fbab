// The settings files in the working folder and how a settings object is opened on them.
#pragma once

#include <wx/fileconf.h>
#include <wx/string.h>

#include <memory>
#include <string>
#include <vector>

inline const wxChar* const kSettingsFileName = wxT("settings.ini");
inline const wxChar* const kSettingsTempFileName = wxT("settings.ini.tmp");
inline const wxChar* const kSettingsBackupFileName = wxT("settings.ini.bak");

// A settings object on `name`: a full path as it is, a bare name in the working folder (never
// under the home folder). Never writes by itself: only an explicit Flush does. Values are taken
// literally (no environment-variable expansion).
std::unique_ptr<wxFileConfig> OpenSettingsFile(const wxString& name);

// One boolean flag of "settings.ini" in the working folder, read on its own ("/UI/LogsTab",
// "/UI/MacroEditor", "/Debug/PauseLog"); false when absent.
bool ReadSettingsFlag(const wxString& key);
// Writes one boolean flag straight into "settings.ini" (open, write, flush), keeping every other
// key; false on failure, which is not reported to the operator.
bool WriteSettingsFlag(const wxString& key, bool value);
// Whether the Logs page is shown: "/UI/LogsTab", false when absent.
bool ReadLogsTabEnabled();

// "/General/Language" text of a language number: "es" 1, "fr" 2, "en" for anything else.
const wxChar* LanguageCode(int language);

// True when "/Motion/XStepsPerMm" and "/Motion/YStepsPerMm" are both present, readable and above
// 0: the test that a file is a complete configuration.
bool HasPositiveXYSteps(const wxConfigBase& settings);

// Removes what an interrupted save, backup or import leaves beside the settings file: the
// toolkit's flush temporaries of "settings.ini.tmp" and the backup's copy, each its file name and
// six more letters or digits ("settings.ini.tmpAb12Cd", "settings.ini.bakXy98Zq"), regular files
// only. "settings.ini.tmp" and "settings.ini.bak" themselves, and any other name, stay. Only a
// process holding the instance lock may call it: they may be the files of a save in progress.
// Returns the names removed.
std::vector<std::string> RemoveStraySettingsTemporaries();
