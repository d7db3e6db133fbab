#include "core/SettingsFile.h"

#include <wx/convauto.h>
#include <wx/log.h>

#include "link/SettingsNumbers.h"

std::unique_ptr<wxFileConfig> OpenSettingsFile(const wxString& name) {
    const long style = wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_RELATIVE_PATH;
    std::unique_ptr<wxFileConfig> config;
    {
        // A file that cannot be read or decoded reads as empty; the caller decides what that means.
        wxLogNull quiet;
        config = std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString, name, wxEmptyString, style,
                                                wxConvAuto());
    }
    config->DisableAutoSave();
    config->SetExpandEnvVars(false);
    return config;
}

const wxChar* LanguageCode(int language) {
    if (language == 1) return wxT("es");
    if (language == 2) return wxT("fr");
    return wxT("en");
}

bool HasPositiveXYSteps(const wxConfigBase& settings) {
    const auto steps = [&](const char* key) {
        const std::optional<std::string> text = ReadSettingText(settings, key);
        const std::optional<double> value = text ? ParseSettingDouble(*text) : std::nullopt;
        return value.value_or(-1.0);
    };
    return steps("/Motion/XStepsPerMm") > 0 && steps("/Motion/YStepsPerMm") > 0;
}
