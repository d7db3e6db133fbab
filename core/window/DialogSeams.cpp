/*
 * Shows file, choice, message, text-entry, progress and notice dialogs, each answered by a hook
 * when one is installed. The Show functions share one path: open a ModalWaitScope, try the hook,
 * otherwise run a toolkit dialog that lives on the stack. Each hook is kept in a function-local
 * static, which its Set function swaps for the new one. Progress differs because it outlives the
 * call that opens it: the returned object carries both the dialog and its wait, and Close gives up
 * both.
 */
#include "core/window/DialogSeams.h"

#include <wx/choicdlg.h>
#include <wx/filedlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/textdlg.h>

#include <utility>

#include "core/window/ModalWait.h"

namespace {

FileDialogHook& FileHook() {
    static FileDialogHook hook;
    return hook;
}

SingleChoiceHook& ChoiceHook() {
    static SingleChoiceHook hook;
    return hook;
}

MessageDialogHook& MessageHook() {
    static MessageDialogHook hook;
    return hook;
}

TextEntryHook& EntryHook() {
    static TextEntryHook hook;
    return hook;
}

ProgressDialogHook& ProgressHook() {
    static ProgressDialogHook hook;
    return hook;
}

class ToolkitProgressDialog : public ProgressDialogSeam {
public:
    ToolkitProgressDialog(wxWindow* parent, const ProgressDialogRequest& request)
        : dialog_(
              new wxProgressDialog(request.title, request.message, request.maximum, parent, request.style)) {}
    // Inside a destructor the virtual call resolves to this class's own Close, which does nothing
    // more if the dialog was closed before.
    ~ToolkitProgressDialog() override { Close(); }
    bool Update(int value, const wxString& message) override {
        // After Close this gives the same false as a cancel, so a loop that stops on false ends
        // either way.
        return dialog_ ? dialog_->Update(value, message) : false;
    }
    void Close() override {
        // A toolkit window is taken down with Destroy, not delete; clearing the pointer afterwards
        // makes a second Close harmless.
        if (dialog_) dialog_->Destroy();
        dialog_ = nullptr;
    }

private:
    wxProgressDialog* dialog_;
};

// A progress dialog counts as a modal wait from its opening to its close.
class ProgressWhileOpen : public ProgressDialogSeam {
public:
    ProgressWhileOpen(std::unique_ptr<ProgressDialogSeam> dialog, std::unique_ptr<ModalWaitScope> wait)
        : dialog_(std::move(dialog)), wait_(std::move(wait)) {}
    ~ProgressWhileOpen() override { Close(); }
    bool Update(int value, const wxString& message) override {
        return dialog_ ? dialog_->Update(value, message) : false;
    }
    void Close() override {
        // The dialog goes first and the wait last, so the count still covers the dialog while it
        // closes. Both pointers are then null, and a repeated Close changes nothing.
        if (dialog_) dialog_->Close();
        dialog_.reset();
        wait_.reset();
    }

private:
    std::unique_ptr<ProgressDialogSeam> dialog_;
    std::unique_ptr<ModalWaitScope> wait_;
};

ClosableNoticeHook& NoticeHook() {
    static ClosableNoticeHook hook;
    return hook;
}

}  // namespace

std::optional<wxString> ShowFileDialog(wxWindow* parent, const FileDialogRequest& request) {
    const ModalWaitScope modal;
    // The scope is already open here, so ModalWaitOpen() is true while a hook runs, just as it is
    // under the real dialog.
    if (FileHook()) return FileHook()(request);
    wxFileDialog dialog(parent, request.title, request.defaultFolder, request.defaultFile, request.wildcard,
                        request.style, wxDefaultPosition, wxDefaultSize, request.name);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return dialog.GetPath();
}

FileDialogHook SetFileDialogHook(FileDialogHook hook) {
    return std::exchange(FileHook(), std::move(hook));
}

std::optional<int> ShowSingleChoice(wxWindow* parent, const SingleChoiceRequest& request) {
    const ModalWaitScope modal;
    if (ChoiceHook()) return ChoiceHook()(request);
    wxArrayString items;
    for (const wxString& item : request.items) items.Add(item);
    wxSingleChoiceDialog dialog(parent, request.message, request.caption, items);
    dialog.SetSize(wxSize(200, 150));
    dialog.Centre();
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    // The items were added in request order, so the selection is also the index into
    // request.items.
    return dialog.GetSelection();
}

SingleChoiceHook SetSingleChoiceHook(SingleChoiceHook hook) {
    return std::exchange(ChoiceHook(), std::move(hook));
}

int ShowMessageDialog(wxWindow* parent, const MessageDialogRequest& request) {
    const ModalWaitScope modal;
    if (MessageHook()) return MessageHook()(request);
    wxMessageDialog dialog(parent, request.message, request.caption, request.style);
    // One label of its own is enough for the call, and empty ones go along with it; with all of
    // them empty the call is skipped.
    if (!request.yesLabel.empty() || !request.noLabel.empty() || !request.cancelLabel.empty())
        dialog.SetYesNoCancelLabels(request.yesLabel, request.noLabel, request.cancelLabel);
    return dialog.ShowModal();
}

MessageDialogHook SetMessageDialogHook(MessageDialogHook hook) {
    return std::exchange(MessageHook(), std::move(hook));
}

std::optional<wxString> ShowTextEntry(wxWindow* parent, const TextEntryRequest& request) {
    const ModalWaitScope modal;
    if (EntryHook()) return EntryHook()(request);
    wxTextEntryDialog dialog(parent, request.message, request.caption, request.defaultValue);
    dialog.Centre();
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return dialog.GetValue();
}

TextEntryHook SetTextEntryHook(TextEntryHook hook) {
    return std::exchange(EntryHook(), std::move(hook));
}

std::unique_ptr<ProgressDialogSeam> OpenProgressDialog(wxWindow* parent,
                                                       const ProgressDialogRequest& request) {
    // On the heap, unlike the other dialogs' scopes, because the wait must last beyond this
    // function. If opening the dialog throws, the pointer still ends the wait.
    auto wait = std::make_unique<ModalWaitScope>();
    std::unique_ptr<ProgressDialogSeam> dialog =
        ProgressHook() ? ProgressHook()(request) : std::make_unique<ToolkitProgressDialog>(parent, request);
    // The wrapper goes around a hook's dialog as well, so a test's dialog counts as a modal wait
    // too. Should the hook return null, Update gives false and Close only ends the wait.
    return std::make_unique<ProgressWhileOpen>(std::move(dialog), std::move(wait));
}

ProgressDialogHook SetProgressDialogHook(ProgressDialogHook hook) {
    return std::exchange(ProgressHook(), std::move(hook));
}

int ShowClosableNotice(wxWindow* parent, const NoticeRequest& request, NoticeCloser& closer) {
    const ModalWaitScope modal;
    // The hook receives the closer untouched and has to set close itself if the notice is to be
    // ended from outside.
    if (NoticeHook()) return NoticeHook()(request, closer);
    wxGenericMessageDialog dialog(parent, request.message, request.caption, wxOK | wxCANCEL | wxICON_WARNING);
    dialog.SetOKCancelLabels(request.okLabel, request.cancelLabel);
    closer.close = [&dialog] {
        // EndModal is valid only while the modal loop runs, so a second Close after the first has
        // ended it does nothing.
        if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
    };
    const int answer = dialog.ShowModal();
    // The function holds a reference to the local dialog, so it must be gone before this function
    // returns; a later Close then finds it empty.
    closer.close = nullptr;
    return answer == wxID_OK ? wxID_OK : wxID_CANCEL;
}

ClosableNoticeHook SetClosableNoticeHook(ClosableNoticeHook hook) {
    return std::exchange(NoticeHook(), std::move(hook));
}
