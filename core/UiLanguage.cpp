#include "core/UiLanguage.h"

#include <wx/filename.h>

#include "core/SettingsFile.h"

int UiLanguage = 0;

int ReadLanguageSetting() {
    if (!wxFileName::FileExists(kSettingsFileName)) return 0;
    // Opened as every settings access is: a damaged line reads as absent without a toolkit error box.
    const std::unique_ptr<wxFileConfig> config = OpenSettingsFile(kSettingsFileName);
    const wxString language = config->Read(wxT("/General/Language"), wxT("en"));
    if (language == wxT("es")) return 1;
    if (language == wxT("fr")) return 2;
    return 0;
}
