// The status display (UI thread): after every status the looks of the Run, Pause, Reverse and
// Recut buttons, the program-complete rule, the banner with its history, the output lamps, the
// LEDs, the read-outs, the current program line, the feed read-out's colour and the preview's
// repaint; the blink step; the banner's timed messages, wheel and double click.
//
// The decisions are the free functions of job/logic/StatusDisplay; this file gathers the state
// and applies the looks, each only when it changed. segMutex and positionMutex are each taken for
// one read or one clearing at a time, never together.
#include <wx/settings.h>
#include <wx/textctrl.h>

#include "core/DisplayUnits.h"
#include "core/LogChannels.h"
#include "core/UiTexts.h"
#include "core/window/UiTextControls.h"
#include "job/MyFrame.h"
#include "job/logic/PendingTransitions.h"
#include "ui/Banner.h"
#include "ui/BlinkRegistry.h"
#include "ui/FlatButton.h"
#include "ui/GcodeListBox.h"
#include "ui/LedIndicator.h"
#include "ui/RoundedEntry.h"
#include "ui/logic/PreviewView.h"

namespace {

constexpr int kProgramCompleteBannerMs = 3000;
constexpr std::int64_t kBannerMessageMs = 3000;
// Pixels either side of a crosshair line that its repaint covers (the line is 1.5 px, smoothed).
constexpr int kCrosshairMargin = 3;

const wxColour kBannerGrey(200, 200, 200);
const wxColour kBannerAlarmOrange(255, 70, 0);
const wxColour kRunningFill(222, 247, 229);
const wxColour kRunningText(22, 101, 52);
const wxColour kProbeGreen(34, 197, 94);
const wxColour kAlarmRed(220, 38, 38);
const wxColour kFeedAmber(255, 215, 80);
const wxColour kFeedGreen(120, 220, 120);

// Each true when it changed something (and so the control wants a repaint).
bool SetBackgroundIfChanged(wxWindow* window, const wxColour& colour) {
    if (!window || window->GetBackgroundColour() == colour) return false;
    window->SetBackgroundColour(colour);
    return true;
}

bool SetForegroundIfChanged(wxWindow* window, const wxColour& colour) {
    if (!window || window->GetForegroundColour() == colour) return false;
    window->SetForegroundColour(colour);
    return true;
}

bool SetTextIfDifferent(wxWindow* window, const wxString& text) {
    if (!window || window->GetLabel() == text) return false;
    window->SetLabel(text);
    return true;
}

// A button's look for its mode: the blink key is stopped first, then mode 2 blinks in the
// colour, mode 1 is filled with it and mode 0 takes the disabled fill.
void ApplyButtonMode(FlatButton* button, const wxString& blinkKey, std::int32_t mode, const wxColour& colour,
                     const wxColour& disabledFill) {
    button->Enable(mode != 0);
    StopBlink(blinkKey, false);
    if (mode == 2)
        StartBlink(blinkKey, button, colour, *wxWHITE, -1, false);
    else
        button->SetBackgroundColour(mode == 1 ? colour : disabledFill);
    button->Refresh();
}

double InDisplayUnit(double mm) {
    return DisplayInches ? mm / 25.4 : mm;
}

}  // namespace

void MyFrame::RefreshStatusUi() {
    JobView v;
    v.connected = session.connected.load();
    v.eStopInput = eStopInput;
    v.eStopLatched = eStopLatched;
    v.limitX = limitX;
    v.limitY = limitY;
    v.limitZ = limitZ;
    v.needsReset = needsReset;
    v.isRunning = session.isRunning.load();
    v.isPaused = session.isPaused.load();
    v.stop = session.stop.load();
    v.pausePend = session.pausePend.load();
    v.resumePend = session.resumePend.load();
    v.stopPend = session.stopPend.load();
    v.resetPend = session.resetPend.load();
    v.reverseRunning = session.reverseRunning.load();
    v.resumeRefused = session.recordsSkipped.load();
    const bool alarm = AnyAlarm(v);

    // 1. Run button.
    if (btnRun) {
        if (!v.isRunning) mdiActive = false;
        const std::int32_t mode = RunButtonMode(v);
        if (mode != appliedRunMode) {
            appliedRunMode = mode;
            StopBlink(wxT("btnRun"), false);
            SetLabelFromKey(btnRun, RunButtonLabelKey(mode));
            if (mode == 1)
                StartBlink(wxT("btnRun"), btnRun, ThemeRunGreen, *wxWHITE, -1, false);
            else
                btnRun->SetBackgroundColour(mode == 3   ? ThemeWarnAmber
                                            : mode == 2 ? ThemeAlertRed
                                                        : ThemeRunGreen);
            btnRun->Refresh();
        }
    }

    // 2. The end of a job: a program run that ran out switches the torch off (the stop paths do it
    // themselves, manual moves leave it as the operator set it); a completion falls due on the
    // fall and is shown once the torch has settled.
    if (prevRunning && !v.isRunning) {
        // A pause that reads as not running is no end.
        if (programRunGeneration && !v.isPaused && !v.pausePend) {
            if (*programRunGeneration == session.JobGeneration() && !v.stop && !alarm)
                SwitchTorchOffAtRunEnd();
            programRunGeneration.reset();
        }
        ProgramCompleteInputs pc;
        pc.prevRunning = prevRunning;
        pc.alarm = alarm;
        pc.isRunning = v.isRunning;
        pc.isPaused = v.isPaused;
        pc.stop = v.stop;
        pc.reverseRunning = v.reverseRunning;
        pc.fromRev = session.fromRev.load();
        pc.recutPhase = recutPhase;
        pc.programEndSeen = programEndSeen.load();
        pc.manualMoveSinceRun = manualMoveSinceRun;
        if (!manualMoveSinceRun) {
            {
                const std::lock_guard lock(session.segMutex);
                pc.lastSourceIndex = session.segments.empty() ? -1 : session.segments.back().sourceIndex;
            }
            const std::lock_guard lock(positionMutex);
            pc.currentLine = currentLine;
        }
        if (ProgramCompleteDue(pc)) completionDue = session.JobGeneration();
    }
    if (completionDue) {
        CompletionInputs ci;
        ci.jobStands = *completionDue == session.JobGeneration() && !v.stop && !alarm;
        ci.jobAgain = v.isRunning || v.isPaused || v.reverseRunning;
        const std::uint32_t lastSent = session.lastSentId.load();
        ci.allSentExecuted = lastSent == 0 || SequenceDiff(session.lastExecSeg.load(), lastSent) >= 0;
        // torchOn holds this status's output 1, unless a command changed it since, which the client
        // then still awaits.
        ci.torchSeenOff = !session.client.TorchUnconfirmed() && !torchOn.load();
        switch (StepCompletion(ci)) {
            case CompletionStep::Wait:
                break;
            case CompletionStep::Drop:
                // The end seen must not complete whatever moves next.
                completionDue.reset();
                programEndSeen.exchange(false);
                break;
            case CompletionStep::Show:
                completionDue.reset();
                ShowProgramComplete();
                break;
        }
    }

    // 3.
    prevRunning = v.isRunning;

    // 4. Banner: a held banner (program complete, ready after reset) stays until its timer, unless
    // an alarm takes over.
    if (bannerText && (!bannerHoldActive || alarm)) {
        bool alertShows = false;
        if (vdAlert && thcOutputOn) {
            alertShows = VdAlertShows(vdAlert, thcOutputOn, vdAlertAcked, alarm, v.stop, v.isPaused);
            if (alertShows) {
                StartBlink(wxT("vdalert"), bannerPanel, kBannerAlarmOrange, *wxWHITE, -1, false, kBannerGrey);
                StartBlink(wxT("vdalert"), bannerText, *wxWHITE, *wxBLACK, -1, true, *wxBLACK);
            } else {
                StopBlink(wxT("vdalert"), true);
            }
        } else {
            vdAlertAcked = false;
            StopBlink(wxT("vdalert"), true);
        }

        BannerInputs in;
        in.job = v;
        in.pauseNotConfirmed =
            v.pausePend && pauseWaitSinceMs != 0 && MonotonicMs() - pauseWaitSinceMs >= kPauseNotConfirmedMs;
        in.alertShows = alertShows;
        in.vdAlert = vdAlert;
        in.eventCode = eventCode;
        in.runFromLine = linkFaultLine;
        const BannerCase c = SelectBannerCase(in);
        const wxString text = BannerCaseText(c, in);
        if (linkFaultLook != BannerCaseIsLinkFault(c)) {
            linkFaultLook = !linkFaultLook;
            SetBackgroundIfChanged(bannerPanel, linkFaultLook ? ThemeAlertRed : kBannerGrey);
            bannerText->SetForegroundColour(linkFaultLook ? *wxWHITE : *wxBLACK);
            if (bannerPanel) bannerPanel->Refresh();
            bannerText->Refresh();
        }
        if (BannerCaseIsAlarm(c)) {
            if (c != BannerCase::Limit) bannerHoldActive = false;
            StartBlink(wxT("banner"), bannerPanel, kBannerAlarmOrange, *wxWHITE, 10, false, kBannerGrey);
            StartBlink(wxT("banner"), bannerText, *wxWHITE, *wxBLACK, 10, true, *wxBLACK);
            SetTextIfDifferent(bannerText, text);
        } else if (c == BannerCase::Running) {
            const bool newText = SetTextIfDifferent(bannerText, text);
            // Repainted only when its look changed: a repaint on every status redraws the banner
            // and the card under it twenty times a second for nothing.
            if (!alertShows) {
                if (SetBackgroundIfChanged(bannerPanel, kRunningFill)) bannerPanel->Refresh();
                if (SetForegroundIfChanged(bannerText, kRunningText) || newText) bannerText->Refresh();
            }
        } else if (c == BannerCase::Idle) {
            if (!alertShows) SetBackgroundIfChanged(bannerPanel, kBannerGrey);
            if (MonotonicMs() >= bannerMessageUntilMs && bannerText->GetLabel() != text) {
                bannerText->SetLabel(text);
                if (!alertShows) bannerText->SetForegroundColour(*wxBLACK);
                bannerText->Refresh();
            }
        } else if (c != BannerCase::Stopping) {
            if (bannerText->GetLabel() != text) {
                bannerText->SetLabel(text);
                bannerText->Refresh();
            }
        }
    }

    // 5. Banner history: an alarm returns the banner to its live text.
    if (bannerText) {
        if (alarm) bannerHistory.cursor = 0;
        NoteBannerText(bannerHistory, bannerText->GetLabel());
        bannerText->SetOverrideText(BannerOverrideText(bannerHistory));
    }

    // 6. Output lamps.
    if (btnTorch) btnTorch->SetBlinking(torchOn.load());
    if (btnThc) btnThc->SetBlinking(thcOutputOn);
    if (btnOut3) btnOut3->SetBlinking(out3On.load());
    if (btnArcMonitor) btnArcMonitor->SetBlinking(settings.arcMonitorEnabled);

    // 7. LEDs.
    if (ledProbe) ledProbe->SetState(probeInput.load(), kProbeGreen);
    if (ledLimits) ledLimits->SetState(limitX || limitY || limitZ, kAlarmRed);
    if (ledEStop) ledEStop->SetState(eStopInput || eStopLatched || needsReset, kAlarmRed);

    // 8. Read-outs.
    const MachinePosition p = GetMachinePosition();
    SetTextIfChanged(droEntryX, FormatStep(InDisplayUnit(p.x)));
    SetTextIfChanged(droEntryY, FormatStep(InDisplayUnit(p.y)));
    SetTextIfChanged(droEntryZ, FormatStep(InDisplayUnit(p.z)));
    switch (controllerConfig.aSlaveOf) {
        case 1:
            SetTextIfChanged(droEntryA, FormatStep(InDisplayUnit(p.x)));
            break;
        case 2:
            SetTextIfChanged(droEntryA, FormatStep(InDisplayUnit(p.y)));
            break;
        case 3:
            SetTextIfChanged(droEntryA, FormatStep(InDisplayUnit(p.z)));
            break;
        default:
            SetTextIfChanged(droEntryA, FormatStep(machineA));
            break;
    }

    // 9. The current program line while the job moves (after a link fault the entry keeps the
    // line to run from).
    if (v.isRunning && !v.isPaused && !IsLinkFault(eventCode)) {
        std::int32_t line = 0;
        {
            const std::lock_guard lock(positionMutex);
            line = currentLine;
        }
        SetTextIfChanged(lineEntry, wxString::Format(wxT("%d"), line));
        if (gcodeList && line >= 0 && static_cast<std::size_t>(line) < gcodeList->GetItemCount() &&
            gcodeList->GetSelection() != line)
            gcodeList->FollowRow(static_cast<std::size_t>(line));
    }

    // 10. to 12. Pause, Reverse and Recut buttons.
    if (btnPause) {
        SetLabelFromKey(btnPause, PauseButtonLabelKey(v));
        const std::int32_t mode = PauseButtonMode(v);
        if (mode != appliedPauseMode) {
            appliedPauseMode = mode;
            ApplyButtonMode(btnPause, wxT("btnPause"), mode, ThemePauseGold,
                            wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
        }
    }
    if (btnReverse) {
        const std::int32_t mode = ReverseButtonMode(v);
        if (mode != appliedReverseMode) {
            appliedReverseMode = mode;
            ApplyButtonMode(btnReverse, wxT("btnReverse"), mode, ThemeReverseBlue,
                            wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
        }
    }
    if (btnRecut) {
        // A resume's pierce runs the recut's sequence but is no recut.
        const std::int32_t mode = RecutButtonMode(CanRecut(), pierceForResume ? 0 : recutPhase);
        if (mode != appliedRecutMode) {
            appliedRecutMode = mode;
            ApplyButtonMode(btnRecut, wxT("btnRecut"), mode, ThemeRunGreen, ThemeToggleRing);
        }
    }

    // 13. Feed read-out colour by the executing segment's code.
    if (feedEntry && activeSegCode != appliedFeedSegCode) {
        appliedFeedSegCode = activeSegCode;
        const bool cutting = activeSegCode >= 1 && activeSegCode <= 3;
        feedEntry->SetBackgroundColour(activeSegCode == 0 ? kFeedAmber : cutting ? kFeedGreen : *wxWHITE);
        feedEntry->Refresh();
    }

    // 14. Preview: when the tool moved, the strips of the crosshair's old and new lines are
    // repainted (from the cached picture); the whole panel on every status cost a fifth of the tick.
    if (previewPanel && (p.x != lastToolX || p.y != lastToolY)) {
        const wxSize size = previewPanel->GetClientSize();
        const ScreenMap map = PreviewScreenMap(CurrentPreviewView(), size.y);
        for (const ScreenPoint at : {map.ToScreen(lastToolX, lastToolY), map.ToScreen(p.x, p.y)})
            for (const PixelRect& r : CrosshairStrips(at.x, at.y, size.x, size.y, kCrosshairMargin))
                previewPanel->RefreshRect(wxRect(r.x, r.y, r.width, r.height), false);
        lastToolX = p.x;
        lastToolY = p.y;
    }
}

void MyFrame::SwitchTorchOffAtRunEnd() {
    if (!TorchMayBeLit(TorchNow())) return;
    if (session.client.SendSetOut1(false)) torchOn = false;
    lastM5Ms = MonotonicMs();
    ArcLog.Write("ARC", "fin de programa con la antorcha encendida -> torch OFF");
}

void MyFrame::ShowProgramComplete() {
    programEndSeen.exchange(false);
    session.feedEnable.exchange(false);
    // The buffer, the id maps, the feed index and the last id, and the feed thread told.
    session.ClearProgram();
    {
        const std::lock_guard lock(positionMutex);
        currentLine = 0;
    }
    if (gcodeList && gcodeList->GetItemCount() > 0) gcodeList->SetSelection(0);
    if (bannerText && bannerPanel) {
        SetLabelFromKey(bannerText, wxT("banner.program_complete"));
        bannerText->SetForegroundColour(*wxWHITE);
        bannerPanel->SetBackgroundColour(ThemeRunGreen);
        bannerText->Refresh();
        bannerPanel->Refresh();
        bannerHoldActive = true;
        if (bannerTimer) bannerTimer->StartOnce(kProgramCompleteBannerMs);
    }
}

void MyFrame::ShowBannerMessage(const wxString& key) {
    if (!bannerText) return;
    SetLabelFromKey(bannerText, key);
    bannerText->SetForegroundColour(*wxBLACK);
    bannerText->Refresh();
    bannerMessageUntilMs = MonotonicMs() + kBannerMessageMs;
}

void MyFrame::TickBlinkers() {
    TickBlinkRegistry(session.closing.load(), blinkLastTickMs);
}

void MyFrame::OnBannerWheel(wxMouseEvent& event) {
    if (bannerHistory.entries.empty()) {
        event.Skip();
        return;
    }
    bannerHistory.cursor =
        StepBannerCursor(bannerHistory.cursor, event.GetWheelRotation(), bannerHistory.entries.size());
    if (bannerText) bannerText->SetOverrideText(BannerOverrideText(bannerHistory));
}

void MyFrame::OnBannerDoubleClick(wxMouseEvent& event) {
    event.Skip();
    if (AlarmPresent() || !vdAlert || vdAlertAcked) return;
    vdAlertAcked = true;
    StopBlink(wxT("vdalert"), true);
    if (bannerText) bannerText->Refresh();
    if (bannerPanel) bannerPanel->Refresh();
}
