// The start-up backup of "settings.ini" and the operator's export and import of the settings.
// Window-free: the file choice and the message boxes come in as functions.
#pragma once

#include <wx/string.h>

#include <functional>
#include <optional>

// When "settings.ini" holds positive X and Y steps per mm, copies it over "settings.ini.bak";
// otherwise keeps the old backup and warns.
void BackupSettingsAtStartup();

enum class NoticeIcon { Information, Warning, Error };
// Shows the message of a UI text key (caption "caption.config_backup") with an OK button.
using ShowConfigNotice = std::function<void(const wxString& messageKey, NoticeIcon icon)>;
// Asks the operator for a file; nullopt when cancelled.
using ChooseConfigFile = std::function<std::optional<wxString>()>;

// Export after a save whose result is `saved`: a failed save or a missing "settings.ini" is
// reported as a failed export; otherwise the chosen file receives a copy of "settings.ini".
void ExportSettings(bool saved, const ChooseConfigFile& choose, const ShowConfigNotice& notify);

// Import of a chosen configuration file, refused while `jobActive`. A good file (positive X and
// Y steps per mm) is copied to "settings.ini.tmp", the current "settings.ini" to
// "settings.ini.bak", and the copy renamed over "settings.ini". Returns true when "settings.ini"
// now holds the imported file.
bool ImportSettings(bool jobActive, const ChooseConfigFile& choose, const ShowConfigNotice& notify);
