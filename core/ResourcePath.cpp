/*
 * Builds a list of candidate paths and returns the first that exists, so their order decides which
 * copy wins when several are present.
 */
#include "core/ResourcePath.h"

#include <wx/filename.h>

#include "platform/ExecutableFolder.h"

namespace {

// Takes the folder by value, so AppendDir leaves the caller's exe or parent unchanged for the next
// candidate.
wxString InFolder(wxFileName dir, const wxString& sub, const wxString& name) {
    dir.AppendDir(sub);
    return dir.GetPathWithSep() + name;
}

}  // namespace

wxString FindResourcePathFrom(const wxString& exeDir, const wxString& name) {
    if (name.empty()) return wxString();
    const wxFileName exe = wxFileName::DirName(exeDir);
    wxFileName parent = exe;
    parent.AppendDir(wxT(".."));
    const wxString candidates[] = {
        InFolder(exe, wxT("Resources"), name),
        InFolder(exe, wxT("resources"), name),
        InFolder(parent, wxT("Resources"), name),
        InFolder(parent, wxT("resources"), name),
        wxT("Resources/") + name,
        wxT("resources/") + name,
        name,
    };
    // FileExists is false for a directory, so a folder of that name is passed over.
    for (const wxString& path : candidates)
        if (wxFileName::FileExists(path)) return path;
    return wxString();
}

wxString FindResourcePath(const wxString& name) {
    return FindResourcePathFrom(wxString::FromUTF8(ExecutableFolder()), name);
}
