#include "core/UiLanguage.h"

#include <wx/fileconf.h>
#include <wx/filename.h>

int UiLanguage = 0;

int ReadLanguageSetting() {
    if (!wxFileName::FileExists(wxT("settings.ini"))) return 0;
    wxFileConfig config(wxEmptyString, wxEmptyString, wxT("settings.ini"), wxEmptyString,
                        wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_RELATIVE_PATH);
    const wxString language = config.Read(wxT("/General/Language"), wxT("en"));
    if (language == wxT("es")) return 1;
    if (language == wxT("fr")) return 2;
    return 0;
}
