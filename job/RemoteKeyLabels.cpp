// The key-binding labels of the settings tab's Remotes page (UI thread): the capture buttons,
// which the remotes page creates and whose click arms key learning (captureTarget,
// captureTargetButton, captureCaption), and the learned remote's name.
#include "job/RemoteKeyLabels.h"

#include <wx/stattext.h>

#include "core/UiTexts.h"
#include "job/MyFrame.h"
#include "job/logic/RemoteKeyCodes.h"
#include "ui/FlatButton.h"

void UpdateCaptureKeyLabel(const JogKeyBinding& row) {
    FlatButton* button = row.captureButton ? *row.captureButton : nullptr;
    if (!button) return;
    const wxString caption = button->GetName();
    button->SetLabel(caption.empty() ? KeyDisplayName(*row.boundKey) : caption);
    button->SetSubLabel(wxEmptyString);
    button->Refresh();
}

void MyFrame::UpdateRemoteDeviceLabel() {
    if (!remoteDeviceLabel) return;
    const wxString device = settings.learnedRemoteDevice.empty() ? Tr(wxT("settings.remote_device_none"))
                                                                 : settings.learnedRemoteDevice;
    // As text: the '&' of a device label ("VID_04D9&PID_1203") is no mnemonic.
    remoteDeviceLabel->SetLabelText(Tr(wxT("settings.remote_device")) + wxT(" ") + device);
    if (remoteDeviceLabel->GetParent()) remoteDeviceLabel->GetParent()->Layout();
}

FlatButton* MyFrame::MakeCaptureKeyBtn(wxWindow* parent, FlatButton*& captureButton, std::int32_t& boundKey,
                                       const wxColour& colour, const wxString& caption) {
    auto* button = new FlatButton(parent, wxID_ANY, caption.empty() ? KeyDisplayName(boundKey) : caption);
    button->SetName(caption);
    button->SetBackgroundColour(colour);
    button->SetMinSize(wxSize(52, 28));
    std::int32_t* key = &boundKey;
    button->Bind(wxEVT_BUTTON, [this, key, button, caption](wxCommandEvent&) {
        OnCaptureKeyBtnClicked(key, button, caption);
    });
    captureButton = button;
    return button;
}

void MyFrame::OnCaptureKeyBtnClicked(std::int32_t* boundKey, FlatButton* button, const wxString& caption) {
    // Re-targeting: the button armed before must not keep showing "..." while nothing waits on it.
    if (captureTargetButton && captureTargetButton != button && captureTarget) {
        captureTargetButton->SetLabel(captureCaption.empty() ? KeyDisplayName(*captureTarget)
                                                             : captureCaption);
        captureTargetButton->SetSubLabel(wxEmptyString);
        captureTargetButton->Refresh();
    }
    captureTarget = boundKey;
    captureTargetButton = button;
    captureCaption = caption;
    button->SetLabel(wxT("..."));
    button->SetSubLabel(wxEmptyString);
    button->Refresh();
}

void MyFrame::DisarmKeyLearning() {
    captureTarget = nullptr;
    captureTargetButton = nullptr;
    captureCaption.clear();
}
