#include "core/SettingsTransfer.h"

#include <wx/ffile.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <filesystem>
#include <system_error>

#include "core/LogChannels.h"
#include "core/SettingsFile.h"
#include "core/SettingsSave.h"
#include "platform/FileSync.h"

namespace {

// A settings file that does not exist, cannot be read or lacks positive X and Y steps is not a
// complete configuration.
bool IsCompleteConfiguration(const wxString& path) {
    if (!wxFileName::FileExists(path)) return false;
    return HasPositiveXYSteps(*OpenSettingsFile(path));
}

// The backup is the last known good copy. The toolkit's copy removes its target before it
// writes, so a copy that fails part-way (a full disk) would destroy it: the copy goes to a
// temporary file beside it and is renamed over it only when complete.
void CopyToBackup() {
    wxLogNull quiet;  // a failed backup copy is not reported
    wxFFile in(kSettingsFileName, wxT("rb"));
    if (!in.IsOpened()) return;
    wxFile out;
    const wxString temp = wxFileName::CreateTempFileName(wxString(wxT("./")) + kSettingsBackupFileName, &out);
    if (temp.empty()) return;
    bool copied = true;
    char buffer[8192];
    while (copied) {
        const size_t got = in.Read(buffer, sizeof buffer);
        if (got > 0 && out.Write(buffer, got) != got) copied = false;
        if (got < sizeof buffer) break;
    }
    copied = copied && !in.Error() && out.Close();
    const std::string tempPath = temp.utf8_string();
    // The temporary file starts private; the backup keeps the permissions of the settings file.
    std::error_code error;
    const auto settingsStatus = std::filesystem::status(wxString(kSettingsFileName).utf8_string(), error);
    if (!error) std::filesystem::permissions(tempPath, settingsStatus.permissions(), error);
    copied = copied && SyncFileToDisk(tempPath) &&
             RenameReplacing(tempPath, wxString(kSettingsBackupFileName).utf8_string());
    if (!copied) wxRemoveFile(temp);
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
        wxLogNull quiet;
        copied = wxCopyFile(kSettingsFileName, *path, true);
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
