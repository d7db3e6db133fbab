// What the keys of the remote, the pendant and every keyboard do (UI thread: the reader's key
// events are deferred calls, the char hook a window event).
//
// A press goes through the remote's gates first (job/logic/RemoteKeyRules: Escape, the foreground
// rule, learning, the focused control, one remote jog at a time, the link, the alarms), then to
// the binding it runs (job/logic/RemoteKeyDispatch), which ends in the handlers of the jog panel,
// the run panel, the zeroing and the path trace. A release always reaches the remote jog and the
// held flags it owes, wherever the focus went meanwhile. The frame's char hook keeps bound keys
// from the toolkit, so a key never both acts through the reader and moves the focused control.
//
// Escape is the emergency stop from any keyboard, also in the background: the job generation
// moves on (a plan being computed is never installed), feeding and an M-code macro halt, any
// other macro is aborted, then the board is stopped and every output switched off. The job flags
// are the session's atomics; segMutex is taken inside the session's calls and positionMutex for
// the current line, one at a time.
#include <wx/choice.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>

#include <string>

#include "core/LogChannels.h"
#include "core/PrintfText.h"
#include "core/window/UiTextControls.h"
#include "job/MyFrame.h"
#include "job/logic/ManualOperation.h"
#include "job/logic/RemoteKeyCodes.h"
#include "job/logic/RemoteKeyDispatch.h"
#include "link/WireFormat.h"
#include "ui/FlatButton.h"
#include "ui/RoundedChoice.h"

namespace {

// A handler run as its button's click: a fresh event with the id of the button that stands for the
// action (-1 without one).
void RunAsClick(MyFrame& frame, void (MyFrame::*handler)(wxCommandEvent&), const wxWindow* button) {
    wxCommandEvent event(wxEVT_BUTTON, button ? button->GetId() : -1);
    (frame.*handler)(event);
}

// "VK=0x%02X wxk=0x%04X ('%s')": the start of the dispatch's log lines.
std::string KeyLogText(std::int32_t code, std::int32_t wxk) {
    return PrintfText("VK=0x%02X wxk=0x%04X ('%s')", static_cast<unsigned>(code), static_cast<unsigned>(wxk),
                      KeyDisplayName(wxk).utf8_string().c_str());
}

void LogMando(const std::string& line) {
    if (MandoLog.IsEnabled()) LogMandoLine(wxString::FromUTF8(line));
}

}  // namespace

FocusedControl MyFrame::FocusedControlNow() const {
    wxWindow* focus = wxWindow::FindFocus();
    if (!focus) return FocusedControl::None;
    if (dynamic_cast<wxTextEntry*>(focus) || dynamic_cast<wxStyledTextCtrl*>(focus))
        return FocusedControl::Text;
    if (dynamic_cast<wxChoice*>(focus) || dynamic_cast<RoundedChoice*>(focus)) return FocusedControl::Choice;
    return FocusedControl::None;
}

void MyFrame::ClearRemoteHeldKeys() {
    ClearHeldFlags(settings.jogKeys);
    lastTraceKey = 0;
}

void MyFrame::OnMandoKeyDown(wxCommandEvent& event) {
    if (session.closing.load()) return;
    const JobSnapshot s = TakeJobSnapshot();
    RemoteKeyDownInputs in;
    in.code = event.GetInt();
    in.label = event.GetString();
    in.learnedDevice = settings.learnedRemoteDevice;
    in.connected = s.connected;
    in.consoleInFront = consoleInFront && consoleInFront();
    in.modalOpen = s.modalWaitOpen;
    in.captureArmed = captureTarget != nullptr;
    in.focus = FocusedControlNow();
    in.traceRecording = tracing;
    in.remoteJogActive = s.remoteJogActive;
    in.alarm = EStopBlocks(s);
    in.nowMs = remoteClockMs();
    const RemoteKeyDownDecision decision = DecideRemoteKeyDown(in, settings.jogKeys, remoteNoticeStamps);
    switch (decision.step) {
        case RemoteKeyDownStep::Ignore:
            return;
        case RemoteKeyDownStep::EmergencyStop:
            RemoteEmergencyStop();
            return;
        case RemoteKeyDownStep::Learn:
            LearnCapturedKey(in.code, in.label);
            return;
        case RemoteKeyDownStep::FieldBanner:
            ShowBannerMessage(wxT("banner.mando_en_campo"));
            return;
        case RemoteKeyDownStep::NoConnectionMessage:
            ShowMessageKey(this, wxT("message.no_connection_generic"), wxT("caption.no_connection"),
                           wxOK | wxICON_WARNING);
            return;
        case RemoteKeyDownStep::Dispatch:
            break;
    }
    if (decision.takeFocus) SetFocus();
    const RemoteDispatch dispatch = DispatchRemoteKey(settings.jogKeys, lastTraceKey, tracing, decision.wxk);
    RunRemoteAction(dispatch, in.code, decision.wxk);
}

void MyFrame::RunRemoteAction(const RemoteDispatch& dispatch, std::int32_t code, std::int32_t wxk) {
    // The step choice's direct modes need as many items as the mode's index says.
    const auto selectStep = [this](int index) {
        if (!jogStepChoice || static_cast<int>(jogStepChoice->GetCount()) <= index) return;
        jogStepChoice->SetSelection(index);
        jogStepChoice->Refresh();
        UpdateJogModeBanner();
    };
    switch (dispatch.action) {
        case RemoteAction::None:
            return;
        case RemoteAction::Unbound:
            LogMando(KeyLogText(code, wxk) + " traducido OK pero SIN binding asignado que coincida");
            return;
        case RemoteAction::TraceAdd:
            AddTracePoint();
            return;
        case RemoteAction::TraceReset:
            ResetTrace();
            return;
        case RemoteAction::TraceUndo:
            RemoveLastTracePoint();
            return;
        case RemoteAction::SpeedUp:
            RunAsClick(*this, &MyFrame::OnJogSpeedUp, btnJogSpeedUp);
            return;
        case RemoteAction::SpeedDown:
            RunAsClick(*this, &MyFrame::OnJogSpeedDown, btnJogSpeedDown);
            return;
        case RemoteAction::StepModeNext:
            if (jogStepChoice && jogStepChoice->GetCount() > 0)
                selectStep((jogStepChoice->GetSelection() + 1) % static_cast<int>(jogStepChoice->GetCount()));
            return;
        case RemoteAction::GoToZero:
            RunAsClick(*this, &MyFrame::OnGoToZero, btnGoToZero);
            return;
        case RemoteAction::RunPause:
            if (JobRunningOrPaused()) {
                RunAsClick(*this, &MyFrame::OnBtnPauseClicked, btnPause);
            } else {
                RunAsClick(*this, &MyFrame::OnBtnRunClicked, btnRun);
            }
            return;
        case RemoteAction::Stop:
            // The Run button cancels a job (with its question); without one it would start a job.
            if (JobRunningOrPaused() || session.reverseRunning.load()) {
                RunAsClick(*this, &MyFrame::OnBtnRunClicked, btnRun);
            }
            return;
        case RemoteAction::Torch:
            RunAsClick(*this, &MyFrame::OnBtnTorch, btnTorch);
            return;
        case RemoteAction::Recut:
            RunAsClick(*this, &MyFrame::StartRecut, btnRecut);
            return;
        case RemoteAction::FeedUp:
            AdjustFeedOverride(5);
            return;
        case RemoteAction::FeedDown:
            AdjustFeedOverride(-5);
            return;
        case RemoteAction::ZeroX:
            SetAxisPositionUi(1, false, 0.0f);
            return;
        case RemoteAction::ZeroY:
            SetAxisPositionUi(2, false, 0.0f);
            return;
        case RemoteAction::ZeroZ:
            SetAxisPositionUi(3, false, 0.0f);
            return;
        case RemoteAction::StepCont:
            selectStep(0);
            return;
        case RemoteAction::StepFine:
            selectStep(2);
            return;
        case RemoteAction::StepCoarse:
            selectStep(3);
            return;
        case RemoteAction::Jog:
            StartRemoteJog(code, wxk, dispatch.axis, dispatch.direction);
            return;
    }
}

void MyFrame::StartRemoteJog(std::int32_t code, std::int32_t wxk, std::uint8_t axis, std::int8_t direction) {
    LogMando(KeyLogText(code, wxk) + PrintfText(" -> jog eje=%u dir=%+d", unsigned{axis}, int{direction}));
    const JobSnapshot s = TakeJobSnapshot();
    const RemoteJogKind kind =
        SelectRemoteJog(axis, JogStepIndex(), controllerConfig.aSlaveOf, s.running, s.paused);
    if (kind == RemoteJogKind::None) return;
    const MoveGo go = AdmitMove({Command::RemoteJog}, s, [this, kind, wxk, axis, direction] {
        RemoteJogAgain(kind, wxk, axis, direction);
    });
    if (go == MoveGo::Refused) return;
    // Held until the key's release, also while the jog waits for the torch, so no other key jogs
    // meanwhile; a step's release sends nothing.
    remoteJogIsStep = kind == RemoteJogKind::Steps;
    remoteJogActive = true;
    remoteJogKey = wxk;
    if (go == MoveGo::Go) MakeRemoteJog(kind, axis, direction);
}

void MyFrame::RemoteJogAgain(RemoteJogKind kind, std::int32_t wxk, std::uint8_t axis, std::int8_t direction) {
    // A continuous jog whose key was let go while it waited makes nothing (its release sent the
    // StopJog already); a step goes as pressed.
    if (kind == RemoteJogKind::Continuous && (!remoteJogActive || remoteJogKey != wxk)) return;
    if (AdmitMove({Command::RemoteJog}, TakeJobSnapshot(), [this, kind, wxk, axis, direction] {
            RemoteJogAgain(kind, wxk, axis, direction);
        }) == MoveGo::Go)
        MakeRemoteJog(kind, axis, direction);
}

void MyFrame::MakeRemoteJog(RemoteJogKind kind, std::uint8_t axis, std::int8_t direction) {
    if (kind == RemoteJogKind::Steps) {
        SendJogSteps(axis, direction);
        return;
    }
    const double speed = axis == kAxisA ? JogSpeedMmMin(controllerConfig.aMaxSpeedDegMin, jogOverridePct)
                                        : JogSpeedForAxis(axis);
    manualMoveSinceRun = true;
    ForgetStepJogTarget();
    session.client.SendJog(axis, direction, speed);
}

void MyFrame::OnMandoKeyUp(wxCommandEvent& event) {
    if (session.closing.load()) return;
    RemoteKeyUpInputs in;
    in.code = event.GetInt();
    in.label = event.GetString();
    in.learnedDevice = settings.learnedRemoteDevice;
    in.focus = FocusedControlNow();
    in.traceRecording = tracing;
    in.remoteJogActive = remoteJogActive;
    in.remoteJogKey = remoteJogKey;
    if (!RemoteKeyUpReachesBindings(in, settings.jogKeys)) return;
    const std::int32_t wxk = VkToWxk(in.code);
    ReleaseRemoteKey(settings.jogKeys, lastTraceKey, wxk);
    if (remoteJogActive && wxk == remoteJogKey) EndRemoteJog();
}

void MyFrame::EndRemoteJog() {
    if (!remoteJogActive) return;
    if (!remoteJogIsStep) session.client.SendSimpleCommand(PacketType::StopJog);
    remoteJogActive = false;
    remoteJogIsStep = false;
    remoteJogKey = 0;
}

void MyFrame::OnCharHook(wxKeyEvent& event) {
    CharHookInputs in;
    in.keyCode = event.GetKeyCode();
    in.rawWxk = KeyCodeAsVirtualKeyWxk(in.keyCode);
    in.captureArmed = captureTarget != nullptr;
    in.lastCaptureMs = lastCaptureMs;
    in.nowMs = remoteClockMs();
    in.focus = FocusedControlNow();
    in.traceRecording = tracing;
    in.remoteJogActive = remoteJogActive;
    in.remoteJogKey = remoteJogKey;
    switch (DecideCharHook(in, settings.jogKeys)) {
        case CharHookStep::Swallow:
            return;
        case CharHookStep::Pass:
            event.Skip();
            return;
        case CharHookStep::Torch:
            RunAsClick(*this, &MyFrame::OnBtnTorch, btnTorch);
            return;
        case CharHookStep::Thc:
            RunAsClick(*this, &MyFrame::OnBtnThc, btnThc);
            return;
        case CharHookStep::Out3:
            RunAsClick(*this, &MyFrame::OnBtnOut3, btnOut3);
            return;
        case CharHookStep::PauseResume:
            RunAsClick(*this, &MyFrame::OnBtnPauseClicked, btnPause);
            return;
    }
}

void MyFrame::LearnCapturedKey(std::int32_t code, const wxString& label) {
    const LearnedKey learned = LearnRemoteKey(code, label, settings.learnedRemoteDevice, captureCaption);
    if (!learned.lines.empty()) LogMando(learned.lines.front());
    *captureTarget = learned.wxk;
    if (captureTargetButton) {
        captureTargetButton->SetLabel(learned.buttonLabel);
        captureTargetButton->SetSubLabel(wxEmptyString);
        captureTargetButton->Refresh();
    }
    DisarmKeyLearning();
    if (learned.deviceLearned) {
        settings.learnedRemoteDevice = learned.device;
        UpdateRemoteDeviceLabel();
        LogMando(learned.lines.back());
    }
    // A rebind: a flag held by the key's old row would wait for a release that now means another.
    ClearRemoteHeldKeys();
    SaveSettings();
    lastCaptureMs = remoteClockMs();
}

void MyFrame::RemoteEmergencyStop() {
    // Nothing of the job may follow the stop: a plan being computed is never installed, feeding
    // halts (and an M-code macro about to start with it), and any running macro is aborted before
    // the outputs go off, so it cannot switch one back on.
    session.BumpJobGeneration();
    session.HaltFeedingAndMacro();
    macroEngine.RequestAbort();
    if (remoteJogActive) session.client.SendSimpleCommand(PacketType::StopJog);
    remoteJogActive = false;
    remoteJogIsStep = false;
    remoteJogKey = 0;
    session.SendStopCommand(PacketType::StopMotion);
    SwitchAllOutputsOff();
    ArcLog.Write("ARC", "eStop -> torch OFF (todas las salidas)");
    stepJogInFlight = false;
    ForgetStepJogTarget();
    needsReset = true;
    for (std::atomic<bool>* flag :
         {&session.feedEnable, &session.isRunning, &session.isPaused, &session.jobCancelled,
          &session.reverseRunning, &session.fromRev, &session.reverseAtStart})
        flag->exchange(false);
    ClearPendingCommands();
    recutPhase = 0;
    ClearRemoteHeldKeys();
    session.ClearProgram();
    {
        const std::lock_guard lock(positionMutex);
        currentLine = 0;
    }
    if (btnPause) btnPause->Disable();
}
