#include "core/window/DialogSeams.h"

#include <wx/filedlg.h>

#include <utility>

namespace {

FileDialogHook& Hook() {
    static FileDialogHook hook;
    return hook;
}

}  // namespace

std::optional<wxString> ShowFileDialog(wxWindow* parent, const FileDialogRequest& request) {
    if (Hook()) return Hook()(request);
    wxFileDialog dialog(parent, request.title, request.defaultFolder, request.defaultFile, request.wildcard,
                        request.style, wxDefaultPosition, wxDefaultSize, request.name);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return dialog.GetPath();
}

FileDialogHook SetFileDialogHook(FileDialogHook hook) {
    return std::exchange(Hook(), std::move(hook));
}
