// The window's file choices and its message dialogs with buttons of their own behind seams, so
// tests answer them without a modal dialog.
#pragma once

#include <wx/string.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class wxWindow;

struct FileDialogRequest {
    wxString title;
    wxString defaultFolder;
    wxString defaultFile;
    wxString wildcard;
    long style = 0;  // the toolkit's file dialog style (open or save, must exist, overwrite prompt)
    wxString name;   // window name of the dialog
};

// The toolkit's file dialog; the chosen path, or nullopt when cancelled.
std::optional<wxString> ShowFileDialog(wxWindow* parent, const FileDialogRequest& request);

// Tests answer instead: the hook gets the request and returns the path or nullopt. An empty hook
// restores the toolkit's dialog. Returns the previous hook.
using FileDialogHook = std::function<std::optional<wxString>(const FileDialogRequest&)>;
FileDialogHook SetFileDialogHook(FileDialogHook hook);

struct SingleChoiceRequest {
    wxString message;
    wxString caption;
    std::vector<wxString> items;
};

// The toolkit's single-choice dialog (centred, 200 by 150); the chosen index, or nullopt when
// cancelled.
std::optional<int> ShowSingleChoice(wxWindow* parent, const SingleChoiceRequest& request);

// Tests answer instead: the hook gets the request and returns the index or nullopt. An empty hook
// restores the toolkit's dialog. Returns the previous hook.
using SingleChoiceHook = std::function<std::optional<int>(const SingleChoiceRequest&)>;
SingleChoiceHook SetSingleChoiceHook(SingleChoiceHook hook);

struct MessageDialogRequest {
    wxString message;
    wxString caption;
    long style = 0;  // the toolkit's message dialog style (buttons and icon)
    // Labels of the Yes, No and Cancel buttons; empty: the toolkit's own.
    wxString yesLabel;
    wxString noLabel;
    wxString cancelLabel;
};

// The toolkit's message dialog; the button chosen as wxID_YES, wxID_NO, wxID_OK or wxID_CANCEL
// (also when the dialog was closed).
int ShowMessageDialog(wxWindow* parent, const MessageDialogRequest& request);

// Tests answer instead; an empty hook restores the toolkit's dialog. Returns the previous hook.
using MessageDialogHook = std::function<int(const MessageDialogRequest&)>;
MessageDialogHook SetMessageDialogHook(MessageDialogHook hook);

struct TextEntryRequest {
    wxString message;
    wxString caption;
    wxString defaultValue;
};

// The toolkit's text-entry dialog, centred on the parent; the text, or nullopt when cancelled.
std::optional<wxString> ShowTextEntry(wxWindow* parent, const TextEntryRequest& request);

// Tests answer instead; an empty hook restores the toolkit's dialog. Returns the previous hook.
using TextEntryHook = std::function<std::optional<wxString>(const TextEntryRequest&)>;
TextEntryHook SetTextEntryHook(TextEntryHook hook);

struct ProgressDialogRequest {
    wxString title;
    wxString message;
    int maximum = 100;
    long style = 0;  // the toolkit's progress dialog style (modality, cancel button, elapsed time)
};

// A progress dialog that is open; closing it (or destroying the object) takes it away.
class ProgressDialogSeam {
public:
    virtual ~ProgressDialogSeam() = default;
    // The new value and, when not empty, the new message; false once the operator cancelled.
    virtual bool Update(int value, const wxString& message) = 0;
    virtual void Close() = 0;
};

// The toolkit's progress dialog, shown at once.
std::unique_ptr<ProgressDialogSeam> OpenProgressDialog(wxWindow* parent,
                                                       const ProgressDialogRequest& request);

// Tests give a dialog of their own; an empty hook restores the toolkit's. Returns the previous hook.
using ProgressDialogHook = std::function<std::unique_ptr<ProgressDialogSeam>(const ProgressDialogRequest&)>;
ProgressDialogHook SetProgressDialogHook(ProgressDialogHook hook);

// A notice with OK and Cancel that the UI thread may end while it shows (a deferred call asked for
// by another thread): the generic dialog, since a native one on GTK does not end from outside.
struct NoticeRequest {
    wxString message;
    wxString caption;
    wxString okLabel;
    wxString cancelLabel;
};

// Lets code on the UI thread end the notice that shows as cancelled; nothing when none shows.
class NoticeCloser {
public:
    void Close() {
        if (close) close();
    }
    // Set by whoever shows the notice, for as long as it shows.
    std::function<void()> close;
};

// Shows the notice modally (warning icon); wxID_OK, or wxID_CANCEL for Cancel, Escape, a close
// and an end through `closer`.
int ShowClosableNotice(wxWindow* parent, const NoticeRequest& request, NoticeCloser& closer);

// Tests answer instead (running the event loop themselves while the notice is to stay open); an
// empty hook restores the dialog. Returns the previous hook.
using ClosableNoticeHook = std::function<int(const NoticeRequest&, NoticeCloser&)>;
ClosableNoticeHook SetClosableNoticeHook(ClosableNoticeHook hook);
