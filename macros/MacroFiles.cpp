/*
 * Finds macro files on disk through wxWidgets, reads their text and makes their folders. The M
 * code and event lookups both replace an empty folder by the default and then go through
 * FindMacroEntry, which lists the folder only when the exact path fails. Nothing is cached, so a
 * lookup sees the disk as it is at that moment.
 */
#include "macros/MacroFiles.h"

#include <wx/convauto.h>
#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>
#include <vector>

#include "macros/MacroFileNames.h"

namespace {

wxString FolderOrDefault(const wxString& folder) {
    return folder.empty() ? wxString(kDefaultMacroFolder) : folder;
}

// An empty folder would give "/M6.lua", a path at the root, so the lookups below pass theirs
// through FolderOrDefault first.
wxString Join(const wxString& folder, const wxString& name) {
    return folder.EndsWith(wxT("/")) ? folder + name : folder + wxT("/") + name;
}

bool IsKind(const wxString& path, bool wantFolder) {
    return wantFolder ? wxDirExists(path) : wxFileExists(path);
}

}  // namespace

std::optional<wxString> FindMacroEntry(const wxString& folder, const wxString& name, bool wantFolder) {
    const wxString exact = Join(folder, name);
    if (IsKind(exact, wantFolder)) return exact;
    wxDir dir;
    if (!wxDirExists(folder) || !dir.Open(folder)) return std::nullopt;
    std::vector<wxString> matches;
    wxString entry;
    for (bool more = dir.GetFirst(&entry, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN); more;
         more = dir.GetNext(&entry))
        if (entry.CmpNoCase(name) == 0 && IsKind(Join(folder, entry), wantFolder)) matches.push_back(entry);
    if (matches.empty()) return std::nullopt;
    // Directory order is arbitrary, so the smallest name is taken: of "m6.lua" and "M6.LUA" the
    // second wins, since 'M' sorts before 'm'.
    return Join(folder, *std::min_element(matches.begin(), matches.end()));
}

std::optional<wxString> McodeMacroPath(const wxString& folder, int code) {
    return FindMacroEntry(FolderOrDefault(folder), wxString::Format(wxT("M%d.lua"), code));
}

std::optional<wxString> EventScriptPath(const wxString& folder, const wxString& name) {
    const wxString base = FolderOrDefault(folder);
    const wxString file = name + wxT(".lua");
    if (const std::optional<wxString> events = FindMacroEntry(base, kEventScriptFolder, true))
        if (std::optional<wxString> path = FindMacroEntry(*events, file)) return path;
    return FindMacroEntry(base, file);
}

bool ReadMacroText(const wxString& path, std::string& utf8) {
    // A file that cannot be read is no macro, not an error for the operator.
    const wxLogNull quiet;
    wxFFile file;
    if (!file.Open(path, wxT("rb"))) return false;
    wxString text;
    if (!file.ReadAll(&text, wxConvAuto())) return false;
    // Written only after the file was opened and read, so on false the caller's string keeps its
    // old content.
    utf8 = text.utf8_string();
    return true;
}

bool EnsureMacroFolders(const wxString& folder) {
    const wxString base = FolderOrDefault(folder);
    bool ok = true;
    // Mkdir stands before "&& ok", so the second folder is still tried after the first one failed,
    // while ok stays false.
    for (const wxString& path : {base, Join(base, kEventScriptFolder)})
        if (!wxDirExists(path))
            ok = wxFileName::Mkdir(path, kMacroFolderPermissions, wxPATH_MKDIR_FULL) && ok;
    return ok;
}
