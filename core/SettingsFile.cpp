/*
 * Works on the settings files through short-lived wxFileConfig objects. A flag read or write opens
 * settings.ini afresh, so it works on what is on disk and not on values another object still holds
 * unflushed. HasPositiveXYSteps instead tests a settings object its caller has opened. The
 * clean-up at the end goes by file names and types and opens no settings.
 */
#include "core/SettingsFile.h"

#include <wx/convauto.h>
#include <wx/log.h>

#include <filesystem>
#include <system_error>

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
    // Without this the destructor would flush pending changes, and a save abandoned halfway would
    // still reach the file.
    config->DisableAutoSave();
    config->SetExpandEnvVars(false);
    return config;
}

bool ReadSettingsFlag(const wxString& key) {
    const std::unique_ptr<wxFileConfig> file = OpenSettingsFile(kSettingsFileName);
    bool value = false;
    file->Read(key, &value, false);
    return value;
}

bool WriteSettingsFlag(const wxString& key, bool value) {
    // The toolkit would show a failed write in a message box; these writes report nothing.
    wxLogNull quiet;
    const std::unique_ptr<wxFileConfig> file = OpenSettingsFile(kSettingsFileName);
    // A key that cannot be set skips the flush, so the file stays as it was.
    return file->Write(key, value) && file->Flush();
}

bool ReadLogsTabEnabled() {
    return ReadSettingsFlag(wxT("/UI/LogsTab"));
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
        // Missing and unreadable values become -1, which fails the same "above 0" test as a stored
        // 0.
        return value.value_or(-1.0);
    };
    return steps("/Motion/XStepsPerMm") > 0 && steps("/Motion/YStepsPerMm") > 0;
}

namespace {

// The toolkit's temporary name: the file's name and the six letters or digits mkstemp puts in.
bool IsTemporaryOf(const std::string& name, const std::string& base) {
    // For "settings.ini.tmp" (16 characters) only names of 22 pass, which rules out the base file
    // itself.
    if (name.size() != base.size() + 6 || name.compare(0, base.size(), base) != 0) return false;
    for (std::size_t k = base.size(); k < name.size(); ++k) {
        const char c = name[k];
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum) return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> RemoveStraySettingsTemporaries() {
    namespace fs = std::filesystem;
    const std::string temp = wxString(kSettingsTempFileName).utf8_string();
    const std::string backup = wxString(kSettingsBackupFileName).utf8_string();
    std::vector<std::string> removed;
    std::error_code error;
    // The error_code forms end the loop on a folder error instead of throwing; names removed so
    // far are still returned.
    for (fs::directory_iterator it(".", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!IsTemporaryOf(name, temp) && !IsTemporaryOf(name, backup)) continue;
        std::error_code kind;
        // symlink_status does not follow links, so a link to a regular file is left alone.
        if (!fs::is_regular_file(it->symlink_status(kind)) || kind) continue;
        std::error_code gone;
        if (fs::remove(it->path(), gone) && !gone) removed.push_back(name);
    }
    return removed;
}
