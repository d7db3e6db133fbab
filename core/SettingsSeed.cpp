/*
 * Works out the default settings by loading an empty configuration and writing the result to a
 * second one in memory, then adds the entries the settings file lacks. SeedMissingSettings
 * compares paths first and writes only when something is missing. The change is made on a
 * temporary copy, which replaces the settings file as the last step.
 */
#include "core/SettingsSeed.h"

#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/sstream.h>

#include <memory>

#include "core/SettingsFile.h"
#include "core/SettingsLoad.h"
#include "core/SettingsSave.h"

namespace {

// Depth first, a group's own entries before its subgroups. The root is the empty string, so paths
// start with a single slash: "/Motion", not "//Motion".
void CollectEntries(wxConfigBase& config, const wxString& group,
                    std::vector<std::pair<wxString, wxString>>& out) {
    config.SetPath(group.empty() ? wxString(wxT("/")) : group);
    wxString name;
    long index = 0;
    for (bool more = config.GetFirstEntry(name, index); more; more = config.GetNextEntry(name, index)) {
        out.emplace_back(group + wxT("/") + name, config.Read(name, wxString()));
    }
    // The names are gathered before descending, since each recursive call moves the current path
    // that GetNextGroup enumerates.
    std::vector<wxString> groups;
    for (bool more = config.GetFirstGroup(name, index); more; more = config.GetNextGroup(name, index)) {
        groups.push_back(name);
    }
    for (const wxString& g : groups) CollectEntries(config, group + wxT("/") + g, out);
    config.SetPath(group.empty() ? wxString(wxT("/")) : group);
}

}  // namespace

std::vector<std::pair<wxString, wxString>> DefaultSettingsEntries() {
    // The main window's starting values, through the load of an empty file (which applies the
    // load's own checks), then written as the save writes them.
    SettingsMirror mirror;
    ControllerConfig config = DefaultControllerConfig();
    LanguageAndUnits languageAndUnits;
    wxStringInputStream nothing(wxEmptyString);
    wxFileConfig empty(nothing);
    LoadSettingsFrom(empty, mirror, config, languageAndUnits);

    wxStringInputStream start(wxEmptyString);
    wxFileConfig written(start);
    // Otherwise Read in CollectEntries would expand a "$NAME" inside a value.
    written.SetExpandEnvVars(false);
    WriteSettingsKeys(written, SettingsSnapshot{mirror, config, languageAndUnits});
    std::vector<std::pair<wxString, wxString>> entries;
    CollectEntries(written, wxEmptyString, entries);
    return entries;
}

bool SeedMissingSettings(int* added) {
    if (added != nullptr) *added = 0;
    std::vector<std::pair<wxString, wxString>> missing;
    {
        const std::unique_ptr<wxFileConfig> present = OpenSettingsFile(kSettingsFileName);
        for (auto& entry : DefaultSettingsEntries()) {
            if (!present->HasEntry(entry.first)) missing.push_back(std::move(entry));
        }
    }
    if (missing.empty()) return true;
    const auto write = [&] {
        wxLogNull quiet;
        // The copy carries over what the file already holds. With no settings file, a leftover
        // temporary file must go, or its old entries would be merged in.
        if (wxFileExists(kSettingsFileName)) {
            if (!wxCopyFile(kSettingsFileName, kSettingsTempFileName, true)) return false;
        } else if (wxFileExists(kSettingsTempFileName)) {
            if (!wxRemoveFile(kSettingsTempFileName)) return false;
        }
        {
            const std::unique_ptr<wxFileConfig> settings = OpenSettingsFile(kSettingsTempFileName);
            for (const auto& [path, value] : missing) settings->Write(path, value);
            // Flushed explicitly, because a failure in the destructor could not be returned.
            if (!settings->Flush()) return false;
        }
        return ReplaceSettingsFileWithTemp();
    };
    if (!write()) return false;
    if (added != nullptr) *added = static_cast<int>(missing.size());
    return true;
}
