// Connecting to the board and disconnecting from it, and the controller notifications (UI thread).
//
// The connect runs its exchanges on the client's socket while the session's threads are stopped:
// open, the configuration exchange (read, merge, send, read back, reset), one retry after a LAN
// discovery when the board does not answer, then on success in this order: the settings save, the
// diagnostics, the warnings for disabled inputs, `connected`, the button, the log header, the
// banner, the status-poll thread then the feed thread, the feed override. `connecting` keeps a
// second click (possible while a dialog shows) out.
//
// The disconnect stops a job while the link is still up (without one, only what still moves or is
// switched on), aborts a macro the feed thread may be running (it may wait for the operator on
// this very thread, which the join below would never let happen), clears the job flags and empties
// the buffer (under segMutex), joins the feed thread, the status-poll thread and the plan thread,
// closes the socket last and puts the controls into their idle look.
#include <wx/checkbox.h>
#include <wx/settings.h>

#include "core/BuildStamp.h"
#include "core/DisplayUnits.h"
#include "core/LogChannels.h"
#include "core/UiTexts.h"
#include "core/window/UiTextControls.h"
#include "job/AxisTriples.h"
#include "job/FrameEvents.h"
#include "job/MyFrame.h"
#include "job/logic/ConnectConfig.h"
#include "link/Ipv4Text.h"
#include "ui/Banner.h"
#include "ui/BlinkRegistry.h"
#include "ui/FlatButton.h"
#include "ui/RoundedChoice.h"
#include "ui/RoundedEntry.h"
#include "ui/Theme.h"

namespace {

void SetButtonLook(FlatButton* button, const wxString& label, const wxColour& background) {
    if (!button) return;
    button->SetLabel(label);
    button->SetBackgroundColour(background);
    button->Refresh();
}

void SetEntryText(RoundedEntry* entry, const wxString& text) {
    if (entry) entry->SetLabel(text);
}

}  // namespace

void MyFrame::OnBtnConnect(wxCommandEvent&) {
    if (session.connecting.load()) return;
    if (session.connected.load()) {
        Disconnect();
        return;
    }
    session.connecting = true;
    if (btnConnect) btnConnect->SetLabel(Tr(wxT("button.connecting")));
    SetLabelFromKey(bannerText, wxT("banner.connecting"));

    const auto failed = [this] {
        session.connected = false;
        session.connecting = false;
        if (btnConnect) btnConnect->SetLabel(Tr(wxT("button.connect_spaced")));
        if (bannerText) bannerText->SetLabel(wxEmptyString);
    };
    const auto open = [this] {
        return session.client.Open(IpToText(controllerConfig.ipAddress), controllerConfig.port);
    };
    const auto syncOrClose = [this] {
        const ConfigSync result = SyncControllerConfig();
        if (result != ConfigSync::Synced) session.client.Close();
        return result;
    };

    ConfigSync sync = ConfigSync::NoAnswer;
    // No board answers at an unset address: the discovery below finds one, as for a silent board.
    if (!BoardAddressUnset(controllerConfig)) {
        if (!open()) {
            ShowMessageKey(this, wxT("message.network_init_failed"), wxT("caption.network_error"),
                           wxOK | wxICON_ERROR);
            failed();
            return;
        }
        sync = syncOrClose();
    }
    if (sync == ConfigSync::NoAnswer) {
        if (!DiscoverLanUi()) {
            failed();
            return;
        }
        SetLabelFromKey(bannerText, wxT("banner.connecting"));
        if (open()) sync = syncOrClose();
        if (sync == ConfigSync::NoAnswer) {
            ShowMessageKey(this, wxT("message.controller_not_found"), wxT("caption.controller_not_found"),
                           wxOK | wxICON_WARNING);
            failed();
            return;
        }
    }
    if (sync == ConfigSync::NotConfirmed) {
        ShowMessageKey(this, wxT("message.config_not_confirmed"), wxT("caption.communication_error"),
                       wxOK | wxICON_WARNING);
        failed();
        return;
    }

    SaveSettings();
    RequestDiagnostics();
    if (controllerConfig.eStopEnabled == 0) WarnAndLog(Tr(wxT("banner.safety_estop_disabled")));
    if (controllerConfig.xLimitEnabled == 0) WarnAndLog(Tr(wxT("banner.safety_limits_disabled")));
    session.connected = true;
    session.connecting = false;
    SetButtonLook(btnConnect, Tr(wxT("button.disconnect_spaced")), ThemeRunGreen);
    SetLogSessionHeader(ConnectedLogHeader(BuildHeaderText(), controllerConfig.ipAddress,
                                           controllerConfig.fwMajor, controllerConfig.fwMinor));
    SetLabelIfChanged(bannerText, wxT("banner.connected_firmware"), controllerConfig.fwMajor,
                      controllerConfig.fwMinor);
    StopBlink(wxT("banner"), true);
    session.Start();
    session.client.SendFeedOverride(static_cast<std::uint16_t>(feedOverridePct));
}

MyFrame::ConfigSync MyFrame::SyncControllerConfig() {
    ControllerConfig reply{};
    if (!session.client.Connect(reply)) return ConfigSync::NoAnswer;
    if (BoardAddressUnset(controllerConfig)) RefreshIpPortDisplay(reply.ipAddress, reply.port);
    TakeBoardBytes(controllerConfig, reply);
    SetEntryText(serialNumberEntry, SerialNumberText(reply));
    SetEntryText(firmwareVersionEntry, FirmwareVersionText(reply));
    if (ConfigDiffers(controllerConfig, reply))
        session.client.WriteConfig(controllerConfig);
    else
        session.client.SendSetConfig(controllerConfig);

    // A lost SetConfig would leave the board stepping with its own scaling while the console
    // computes with this one: what the board reports now must be what it was sent.
    ControllerConfig stored{};
    std::size_t carried = 0;
    if (!session.client.Connect(stored, &carried)) {
        DiagLog.Write("CONN", "CONNECT FALLO: la placa no respondio al releer la configuracion enviada");
        return ConfigSync::NotConfirmed;
    }
    // A short reply is accepted with the rest left zero: only the bytes it carried can confirm.
    if (ConfigDiffers(controllerConfig, stored, carried)) {
        DiagLog.Write("CONN", "CONNECT FALLO: la configuracion releida no coincide con la enviada");
        return ConfigSync::NotConfirmed;
    }

    session.client.SendSimpleCommand(PacketType::ResetController);
    CopyAxisTriples(controllerConfig);
    PublishPlannerLimits();
    ShowConfigOnSettingsPage();
    return ConfigSync::Synced;
}

void MyFrame::ShowConfigOnSettingsPage() {
    const ControllerConfig& c = controllerConfig;
    RefreshIpPortDisplay(c.ipAddress, c.port);
    if (axisChoice) {
        axisChoice->SetSelection(axisChoice->GetCount() > 0 ? 0 : -1);
        axisChoice->Refresh();
    }
    const double unit = DisplayInches ? 25.4 : 1.0;
    SetEntryText(stepsPerMmEntry, wxString::Format(wxT("%.3f"), c.xStepsPerMm * unit));
    SetEntryText(maxSpeedEntry, wxString::Format(wxT("%.1f"), c.xMaxSpeedMmMin / unit));
    SetEntryText(maxAccelEntry, wxString::Format(wxT("%.1f"), c.xMaxAccelMmS2 / unit));
    if (inputChoice) {
        std::int32_t selection = inputChoice->GetSelection();
        if (selection < 0) {
            if (inputChoice->GetCount() > 0) inputChoice->SetSelection(0);
            inputChoice->Refresh();
            selection = 0;
        }
        std::uint8_t enabled = 0;
        std::uint8_t inverted = 0;
        switch (selection) {
            case 0:
                enabled = c.xLimitEnabled;
                inverted = c.xLimitInverted;
                break;
            case 1:
                enabled = c.probeEnabled;
                inverted = c.probeInverted;
                break;
            case 2:
                enabled = c.eStopEnabled;
                inverted = c.eStopInverted;
                break;
            case 3:
                enabled = c.arcOkEnabled;
                inverted = c.arcOkInverted;
                break;
            default:
                break;
        }
        if (inputEnabledCheck) inputEnabledCheck->SetValue(enabled != 0);
        if (inputInvertedCheck) inputInvertedCheck->SetValue(inverted != 0);
    }
    SetEntryText(junctionDevEntry, FormatLength(3, settings.junctionDeviationMm));
}

void MyFrame::Disconnect() {
    // While the link is still up: a jog held when it goes would run to a limit.
    const bool jogStopped = heldJogButton != 0 || (remoteJogActive && !remoteJogIsStep);
    StopHeldJog();
    EndRemoteJog();
    ClearRemoteHeldKeys();
    ForgetStepJogTarget();
    const bool jobActive =
        JobBusy() || session.resetPend.load() || session.reverseRunning.load() || planPending.load();
    // A plan still being computed is never installed; feeding next, so nothing follows the stop;
    // the machine is stopped while the link is up.
    session.BumpJobGeneration();
    session.HaltFeeding();
    if (jobActive)
        StopMachineAndOutputs();
    else
        StopIdleMachine(jogStopped);
    macroEngine.RequestAbort();

    for (std::atomic<bool>* flag :
         {&session.feedEnable, &session.resetPend, &session.jobCancelled, &session.isRunning,
          &session.isPaused, &session.stop, &session.reverseRunning, &session.connecting, &session.connected,
          &session.fromRev, &session.reverseAtStart})
        flag->exchange(false);
    ClearPendingCommands();
    ResetScriptEvents();
    // The recut belonged to the job that ends here.
    recutPhase = 0;
    recutStepPosted = false;
    session.revIdx = 0;
    torchOn = false;
    probeInput = false;

    session.ClearProgram();
    session.Stop();
    if (planThread.joinable()) planThread.join();
    planPending = false;
    session.client.Close();

    StopBlink(wxT("btnRun"), false);
    StopBlink(wxT("btnPause"), false);
    StopBlink(wxT("banner"), false);
    // The looks overwritten below are no longer the applied ones: the next status applies its own,
    // so a button always shows what a click does (a standing alarm makes Run a reset).
    appliedRunMode = -1;
    appliedPauseMode = -1;
    for (FlatButton* button : {btnTorch, btnThc, btnOut3})
        if (button && button->IsBlinking()) button->SetBlinking(false);
    SetButtonLook(btnRun, Tr(wxT("button.run")), ThemeRunGreen);
    if (btnTorch) {
        btnTorch->SetBackgroundColour(ThemeToggleRing);
        btnTorch->Refresh();
    }
    if (bannerPanel) {
        bannerPanel->SetBackgroundColour(wxColour(200, 200, 200));
        bannerPanel->Refresh();
    }
    SetButtonLook(btnConnect, Tr(wxT("button.connect_spaced")), ThemeAccentBlue);
    if (btnPause) {
        btnPause->Disable();
        SetButtonLook(btnPause, Tr(wxT("button.pause")), wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    }
    if (bannerText) {
        bannerText->SetLabel(wxEmptyString);
        bannerText->Refresh();
    }
}

void MyFrame::StopIdleMachine(bool jogStopped) {
    if (!session.connected.load()) return;
    // What the console sent or the last status shows may still move: a step jog, a move sent since
    // the last status, a macro's move (a held jog's motion is its StopJog's to end). Before the
    // first status of the link there is no last status.
    const StatusReply status = session.client.CachedStatus();
    const bool haveStatus = session.client.Bookkeeping().haveStatus;
    const bool statusMoving = haveStatus && !jogStopped && (status.MotionActive() || !status.QueueEmpty());
    if (stepJogInFlight || session.RecordsInFlight() > 0 || statusMoving)
        session.SendStopCommand(PacketType::StopMotion);
    // Before the outputs, so a macro cannot switch one back on after them.
    macroEngine.RequestAbort();
    if ((torchOn.load() || (haveStatus && status.TorchOutputOn())) && session.client.SendSetOut1(false))
        torchOn = false;
    if (out3On.load() && session.client.SendSetOut3(false)) out3On = false;
}

void MyFrame::OnControllerNotify(wxCommandEvent& event) {
    switch (event.GetInt()) {
        case StatusReceived:
            statusNotifyQueued = false;
            OnStatusReply();
            break;
        case ConnectionLost:
            // A loss queued before the link was taken down is old news.
            if (!session.connected.load()) break;
            Disconnect();
            ShowMessageKey(this, wxT("message.controller_connection_lost"),
                           wxT("caption.communication_error"), wxOK | wxICON_WARNING);
            break;
        case RecordsLost:
            if (session.connected.load()) OnRecordsLost();
            break;
        case CommandFailed:
            if (session.connected.load()) OnCommandsFailed();
            break;
        case RecordsSkipped:
            if (session.connected.load()) OnRecordsSkipped();
            break;
        default:
            break;
    }
}
