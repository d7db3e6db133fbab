// Texts from the UI text table onto controls and message boxes.
#pragma once

#include <wx/string.h>

#include <functional>

class wxWindow;
class wxTextCtrl;

// Sets Tr(key) as the control's label, with a repaint, only when the label differs.
void SetLabelFromKey(wxWindow* control, const wxString& key);
// The same with Tr(key) formatted with the two numbers.
void SetLabelIfChanged(wxWindow* control, const wxString& key, unsigned first, unsigned second);

// Sets the entry's value (repainted at once) when it differs, never while the entry has the
// keyboard focus: the operator may be typing in it.
void SetTextIfChanged(wxTextCtrl* control, const wxString& text);

// The toolkit's message box with Tr(messageKey) and Tr(captionKey); returns the button pressed
// (wxYES, wxNO, wxOK, wxCANCEL).
int ShowMessageKey(wxWindow* parent, const wxString& messageKey, const wxString& captionKey, long style);
// The same box for a text already formatted (and a caption already looked up); same hook.
int ShowMessageText(wxWindow* parent, const wxString& message, const wxString& caption, long style);

// Tests replace the message box: the hook gets message, caption, style and parent and returns
// the answer. An empty hook restores the toolkit's box. Returns the previous hook.
using MessageBoxHook = std::function<int(const wxString&, const wxString&, long, wxWindow*)>;
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);
