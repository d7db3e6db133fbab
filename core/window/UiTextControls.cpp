/*
 * Puts looked-up texts on controls and in message boxes, touching a control only when its text
 * changes. Both label functions end in SetLabelText, and both message functions in
 * ShowMessageText, where the hook is tried.
 */
#include "core/window/UiTextControls.h"

#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include <utility>

#include "core/UiTexts.h"
#include "core/window/ModalWait.h"

namespace {

MessageBoxHook& MessageBoxHookSlot() {
    static MessageBoxHook hook;
    return hook;
}

void SetLabelText(wxWindow* control, const wxString& text) {
    // Repeated calls with the same text stop here, so they cause no repaint.
    if (!control || control->GetLabel() == text) return;
    control->SetLabel(text);
    control->Refresh(true);
}

}  // namespace

void SetLabelFromKey(wxWindow* control, const wxString& key) {
    if (!control) return;
    SetLabelText(control, Tr(key));
}

void SetLabelIfChanged(wxWindow* control, const wxString& key, unsigned first, unsigned second) {
    if (!control) return;
    SetLabelText(control, TrFormat(key, first, second));
}

void SetTextIfChanged(wxTextCtrl* control, const wxString& text) {
    // A text skipped because of the focus is not kept; the entry catches up at the next call after
    // the focus has left.
    if (!control || wxWindow::FindFocus() == control) return;
    if (control->GetValue() == text) return;
    // ChangeValue sends no text event, unlike SetValue, so handlers do not take the update for
    // typing.
    control->ChangeValue(text);
    // Painted with everything else once the tick is done: painting now would repaint every
    // region waiting in the frame (the cards, the banner) once per read-out.
    control->Refresh();
}

int ShowMessageKey(wxWindow* parent, const wxString& messageKey, const wxString& captionKey, long style) {
    return ShowMessageText(parent, Tr(messageKey), Tr(captionKey), style);
}

int ShowMessageText(wxWindow* parent, const wxString& message, const wxString& caption, long style) {
    // Opened before the hook is tried, so a replaced box counts as a modal wait too.
    const ModalWaitScope modal;
    if (MessageBoxHookSlot()) return MessageBoxHookSlot()(message, caption, style, parent);
    return wxMessageBox(message, caption, style, parent);
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
    return std::exchange(MessageBoxHookSlot(), std::move(hook));
}
