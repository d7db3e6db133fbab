// The firmware update command (UI thread). The transfer runs on this thread on a socket of its own
// while the status-poll thread goes on with the client's; the progress dialog is modal for the
// application, and its updates let the queued status ticks run (they coalesce, see
// QueueControllerNotify). Steps: link up, machine quiet, file, confirmation, transfer, result.
// After a success the board restarts and the status poll reports the lost link by itself.
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>

#include "core/LogChannels.h"
#include "core/UiTexts.h"
#include "core/window/DialogSeams.h"
#include "core/window/UiTextControls.h"
#include "job/MyFrame.h"
#include "job/logic/FirmwareUpdateGate.h"
#include "ui/Banner.h"

namespace {

// The transfer's progress into the dialog; false once the operator cancelled.
bool ForwardFirmwareProgress(ProgressDialogSeam& dialog, int percent, const std::string& text) {
    return dialog.Update(percent, wxString::FromUTF8(text));
}

}  // namespace

wxString MyFrame::FirmwareUpdateRefusal() const {
    if (!session.connected.load()) return wxT("message.no_connection_generic");
    FirmwareGateState state;
    state.isRunning = session.isRunning.load();
    state.isPaused = session.isPaused.load();
    state.pausePend = session.pausePend.load();
    state.eStopInput = eStopInput;
    state.eStopLatched = eStopLatched;
    state.limitX = limitX;
    state.limitY = limitY;
    state.limitZ = limitZ;
    state.needsReset = needsReset;
    state.torchOn = torchOn.load();
    state.planPending = planPending.load();
    state.macroRunning = MacroRunActive() || session.macroRunning.load();
    state.jogActive = stepJogInFlight || remoteJogActive || mdiActive;
    state.boardMoving = session.client.CachedStatus().MotionActive();
    return FirmwareUpdateBusy(state) ? wxT("message.ota_machine_busy") : wxString();
}

void MyFrame::OnBtnUpdateFirmware(wxCommandEvent&) {
    const wxString refusal = FirmwareUpdateRefusal();
    if (refusal == wxT("message.no_connection_generic")) {
        ShowMessageKey(this, refusal, wxT("caption.no_connection"), wxOK | wxICON_WARNING);
        return;
    }
    if (!refusal.empty()) {
        ShowMessageKey(this, refusal, wxT("caption.update_firmware"), wxOK | wxICON_WARNING);
        return;
    }

    FileDialogRequest request;
    request.title = Tr(wxT("caption.update_firmware"));
    request.wildcard = wxT("Imagen de firmware (*.bin)|*.bin");
    request.style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    const std::optional<wxString> path = ShowFileDialog(this, request);
    if (!path) return;
    if (ShowMessageText(this, TrFormat(wxT("message.ota_confirm"), *path), Tr(wxT("caption.update_firmware")),
                        wxYES_NO | wxICON_QUESTION) != wxYES)
        return;

    ProgressDialogRequest progressRequest;
    progressRequest.title = Tr(wxT("caption.update_firmware"));
    progressRequest.message = Tr(wxT("message.ota_sending"));
    progressRequest.maximum = 100;
    progressRequest.style = wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_ELAPSED_TIME | wxPD_AUTO_HIDE;
    std::unique_ptr<ProgressDialogSeam> dialog = OpenProgressDialog(this, progressRequest);

    // UTF-8, not the narrow character set: under the C locale a path that is not ASCII would
    // not convert, and the file could not be opened.
    const wxScopedCharBuffer utf8 = path->utf8_str();
    std::string errorText;
    const bool ok = session.client.UpdateFirmware(
        std::string(utf8.data(), utf8.length()),
        [&dialog](int percent, const std::string& text) {
            return ForwardFirmwareProgress(*dialog, percent, text);
        },
        errorText);
    dialog->Update(100, wxString());

    if (!ok) {
        DiagLog.WriteFormat("OTA", "actualizacion FALLIDA: %s", errorText.c_str());
        ShowMessageText(this, TrFormat(wxT("message.ota_failed"), wxString::FromUTF8(errorText)),
                        Tr(wxT("caption.update_firmware")), wxOK | wxICON_ERROR);
    } else {
        DiagLog.Write("OTA", "imagen aceptada y verificada por el controlador; reiniciando");
        // A timed message: the status display's idle banner would replace it at the next status.
        ShowBannerMessage(wxT("banner.ota_rebooting"));
        ShowMessageText(this, Tr(wxT("message.ota_ok")), Tr(wxT("caption.update_firmware")),
                        wxOK | wxICON_INFORMATION);
    }
    dialog->Close();
}
