// The key-binding labels of the settings tab's Remotes page (UI thread): the capture buttons,
// which the remotes page creates, and the learned remote's name.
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
    remoteDeviceLabel->SetLabel(Tr(wxT("settings.remote_device")) + wxT(" ") + device);
    if (remoteDeviceLabel->GetParent()) remoteDeviceLabel->GetParent()->Layout();
}
