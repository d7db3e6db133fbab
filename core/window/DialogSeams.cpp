#include "core/window/DialogSeams.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include <utility>

namespace {

FileDialogHook& Hook() {
    static FileDialogHook hook;
    return hook;
}

MessageDialogHook& MessageHook() {
    static MessageDialogHook hook;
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

int ShowMessageDialog(wxWindow* parent, const MessageDialogRequest& request) {
    if (MessageHook()) return MessageHook()(request);
    wxMessageDialog dialog(parent, request.message, request.caption, request.style);
    if (!request.yesLabel.empty() || !request.noLabel.empty() || !request.cancelLabel.empty())
        dialog.SetYesNoCancelLabels(request.yesLabel, request.noLabel, request.cancelLabel);
    return dialog.ShowModal();
}

MessageDialogHook SetMessageDialogHook(MessageDialogHook hook) {
    return std::exchange(MessageHook(), std::move(hook));
}
