#include "core/window/DialogSeams.h"

#include <wx/choicdlg.h>
#include <wx/filedlg.h>

#include <utility>

namespace {

FileDialogHook& Hook() {
    static FileDialogHook hook;
    return hook;
}

SingleChoiceHook& ChoiceHook() {
    static SingleChoiceHook hook;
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

std::optional<int> ShowSingleChoice(wxWindow* parent, const SingleChoiceRequest& request) {
    if (ChoiceHook()) return ChoiceHook()(request);
    wxArrayString items;
    for (const wxString& item : request.items) items.Add(item);
    wxSingleChoiceDialog dialog(parent, request.message, request.caption, items);
    dialog.SetSize(wxSize(200, 150));
    dialog.Centre();
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return dialog.GetSelection();
}

SingleChoiceHook SetSingleChoiceHook(SingleChoiceHook hook) {
    return std::exchange(ChoiceHook(), std::move(hook));
}
