#include "core/SettingsTransfer.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

#include "core/LogChannels.h"
#include "core/SettingsFile.h"
#include "core/SettingsSave.h"
#include "platform/WholeFileWrite.h"

namespace {

// A settings file that does not exist, cannot be read or lacks positive X and Y steps is not a
// complete configuration.
bool IsCompleteConfiguration(const wxString& path) {
    if (!wxFileName::FileExists(path)) return false;
    return HasPositiveXYSteps(*OpenSettingsFile(path));
}

// The whole file, or nullopt when it cannot be read.
std::optional<std::string> ReadWholeFile(const wxString& path) {
    std::ifstream in(path.utf8_string(), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(bytes).str();
}

// The permissions of the settings file, for the copies made of it.
std::optional<unsigned> SettingsFileMode() {
    std::error_code error;
    const auto status = std::filesystem::status(wxString(kSettingsFileName).utf8_string(), error);
    if (error) return std::nullopt;
    return static_cast<unsigned>(status.permissions()) & 07777u;
}

// Copies "settings.ini" whole to `path`, replacing a file there only once the copy is complete:
// the toolkit's copy removes its target before it writes, so one that fails part-way (a full
// disk) would destroy the last good backup or an earlier export.
bool CopySettingsFileTo(const wxString& path, std::optional<unsigned> mode) {
    const std::optional<std::string> bytes = ReadWholeFile(kSettingsFileName);
    return bytes && WriteFileWhole(path.utf8_string(), *bytes, mode);
}

// The backup keeps the permissions of the settings file.
void CopyToBackup() {
    CopySettingsFileTo(kSettingsBackupFileName, SettingsFileMode());  // a failed backup is not reported
}

}  // namespace

void BackupSettingsAtStartup() {
    if (!wxFileName::FileExists(kSettingsFileName)) return;
    if (IsCompleteConfiguration(kSettingsFileName)) {
        CopyToBackup();
        return;
    }
    WarnAndLog(
        wxT("settings.ini parece incompleto/corrupto al arrancar: NO se actualiza settings.ini.bak "
            "(se conserva la copia anterior)."));
}

void ExportSettings(bool saved, const ChooseConfigFile& choose, const ShowConfigNotice& notify) {
    // A failed save leaves an older file behind: exporting it would pass stale settings off as current.
    if (!saved || !wxFileName::FileExists(kSettingsFileName)) {
        notify(wxT("message.config_export_failed"), NoticeIcon::Error);
        return;
    }
    const std::optional<wxString> path = choose();
    if (!path) return;
    bool copied = true;
    // Copying a file onto itself would empty it; that file already holds the export.
    if (!wxFileName(*path).SameAs(wxFileName(kSettingsFileName))) {
        // A file already there keeps its own permissions; a new one gets those of the settings.
        copied = CopySettingsFileTo(*path, wxFileName::Exists(*path) ? std::nullopt : SettingsFileMode());
    }
    if (copied)
        notify(wxT("message.config_exported"), NoticeIcon::Information);
    else
        notify(wxT("message.config_export_failed"), NoticeIcon::Error);
}

bool ImportSettings(bool jobActive, const ChooseConfigFile& choose, const ShowConfigNotice& notify) {
    if (jobActive) {
        notify(wxT("message.config_import_busy"), NoticeIcon::Warning);
        return false;
    }
    const std::optional<wxString> path = choose();
    if (!path) return false;
    if (!IsCompleteConfiguration(*path)) {
        notify(wxT("message.config_import_invalid"), NoticeIcon::Error);
        return false;
    }
    // The chosen file goes to the temporary file first: it may be "settings.ini.bak" itself, which
    // the backup of the current settings is about to replace. Through the temporary file, a
    // partial copy never replaces the settings.
    bool imported;
    {
        wxLogNull quiet;
        const bool alreadyThere = wxFileName(*path).SameAs(wxFileName(kSettingsTempFileName));
        imported = alreadyThere || wxCopyFile(*path, kSettingsTempFileName, true);
        if (imported && wxFileName::FileExists(kSettingsFileName)) CopyToBackup();
        imported = imported && ReplaceSettingsFileWithTemp();
        if (!imported && wxFileName::FileExists(kSettingsTempFileName)) wxRemoveFile(kSettingsTempFileName);
    }
    if (!imported) {
        notify(wxT("message.config_import_failed"), NoticeIcon::Error);
        return false;
    }
    notify(wxT("message.config_imported_restart"), NoticeIcon::Information);
    return true;
}
