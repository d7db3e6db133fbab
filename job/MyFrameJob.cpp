// The job state machine (UI thread, but the plan thread's body): the Run / Cancel / Reset button
// with the pre-run checklist and the safe-height rise (held, when a torch that may be lit goes off
// first, until a status shows it off), the Pause / Resume button with its branches and the two
// ways of resuming, the cancel question and the flush of a cancelled job, and the confirmation of
// pending commands from every status.
//
// A click sends its command, sets its pending flag and returns; PollPendingTransitions confirms it
// from a later status (the decision in StepPendingTransitions, the packets, anchor and banners
// here). The job flags are the session's atomics, which the feed thread reads; positionMutex and
// segMutex are each held for one copy or lookup, never together and never across a send. Every
// path that ends a job moves the session's job generation on before its packet: Run tags its plan
// with the generation that stood, and the plan thread, which touches only its own lists until
// then, installs the plan (and opens feeding) only while that generation still stands.

#include <chrono>
#include <cmath>
#include <thread>

#include "core/DisplayUnits.h"
#include "core/LogChannels.h"
#include "core/UiTexts.h"
#include "core/window/UiTextControls.h"
#include "job/AxisTriples.h"
#include "job/MyFrame.h"
#include "job/logic/JobControl.h"
#include "job/logic/PendingTransitions.h"
#include "link/WireFormat.h"
#include "ui/Banner.h"
#include "ui/BlinkRegistry.h"
#include "ui/FlatButton.h"
#include "ui/GcodeListBox.h"

namespace {

constexpr int kResetSettleMs = 50;
constexpr int kFlushSettleMs = 40;
constexpr int kReadyBannerMs = 2000;

int Bit(bool value) {
    return value ? 1 : 0;
}

void WaitMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A banner text of its own (not a key) in black.
void SetBannerText(BannerText* banner, const wxString& text) {
    if (!banner) return;
    banner->SetLabel(text);
    banner->SetForegroundColour(*wxBLACK);
    banner->Refresh();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Run, Cancel, Reset

void MyFrame::OnBtnRunClicked(wxCommandEvent&) {
    switch (SelectRunButtonAction(RunButtonFrom(TakeJobSnapshot()))) {
        case RunButtonAction::NoConnection:
            ShowMessageKey(this, wxT("message.run_no_connection"), wxT("caption.no_connection"),
                           wxOK | wxICON_WARNING);
            return;
        case RunButtonAction::ResetWithAlarm:
            ResetWithAlarm();
            return;
        case RunButtonAction::SoftReset:
            SoftReset();
            return;
        case RunButtonAction::Cancel:
            CancelJob();
            return;
        case RunButtonAction::Run:
            StartJob();
            return;
    }
}

void MyFrame::StartJob() {
    if (!Admit({Command::Run})) return;
    bool empty;
    bool threading;
    ChecklistInputs check;
    {
        const std::lock_guard lock(positionMutex);
        empty = gcodeBlocks.empty();
        threading = HasThreadingBlock(gcodeBlocks);
        check.x = machineX;
        check.y = machineY;
    }
    if (empty) {
        ShowMessageKey(this, wxT("message.run_no_gcode"), wxT("caption.no_program"), wxOK | wxICON_WARNING);
        return;
    }
    if (threading) {
        ShowMessageKey(this, wxT("message.threading_not_supported"), wxT("caption.unsupported_gcode"),
                       wxOK | wxICON_ERROR);
        return;
    }
    check.inches = DisplayInches;
    check.thcOutputOn = thcOutputOn;
    check.arcMonitorEnabled = settings.arcMonitorEnabled;
    check.m3TouchOff = settings.m3TouchOff;
    check.vdAlert = vdAlert;
    const std::vector<wxString> lines = PreRunChecklist(check);
    if (!lines.empty() && ShowMessageText(this, PreRunChecklistText(lines), Tr(wxT("caption.run_checklist")),
                                          wxOK | wxCANCEL | wxICON_WARNING | wxCENTRE) != wxOK)
        return;
    // The question may have been open a while: the link may be gone, an alarm may have come, the
    // head may have moved. The plan starts from where the tool stands now.
    const std::optional<JobSnapshot> now = Admit({Command::Run});
    if (!now) return;
    const Point3 start{now->toolX, now->toolY, now->toolZ};

    if (session.stop.load()) {
        if (!session.SendStopCommand(PacketType::ResetController)) {
            ShowMessageKey(this, wxT("message.reset_failed"), wxT("caption.reset_failed"),
                           wxOK | wxICON_ERROR);
            return;
        }
        WaitMs(kResetSettleMs);
    }
    {
        const std::lock_guard lock(positionMutex);
        currentLine = 0;
    }

    // Nothing of the last job may stream or be installed: its plan, its buffer, its pending
    // commands, its resume point. Feeding opens only once the new plan is in the buffer.
    const std::uint64_t generation = session.BumpJobGeneration();
    session.HaltFeeding();
    session.ClearProgram();
    ForgetStepJogTarget();
    session.stop.exchange(false);
    session.isPaused.exchange(false);
    ClearPendingCommands();
    for (std::atomic<bool>* flag :
         {&session.reverseRunning, &session.fromRev, &session.reverseAtStart, &session.movedInPause,
          &session.useResumePos, &session.partialFirst, &session.macroAbort})
        flag->exchange(false);
    eventCode = JobEvent::None;
    recutPhase = 0;
    if (btnPause) btnPause->Enable();
    SetLabelFromKey(bannerText, wxT("banner.running"));
    heldFirstMove = {};
    completionDue.reset();
    mdiActive = false;
    manualMoveSinceRun = false;
    programEndSeen = false;

    // A torch the last program left lit (or one no status has shown yet, or a torch command still
    // owing its effect) goes off first, and the rise waits for a status that shows it off: a step
    // of the status tick, not a wait here.
    const TorchView torch = TorchNow();
    if (TorchMayBeLit(torch) || torch.unconfirmed) {
        if (!session.client.SendSetOut1(false)) {
            LeaveJobIdle();
            WarnAndLog(Tr(wxT("log.command_send_abort")));
            return;
        }
        torchOn = false;
        ArcLog.Write("ARC", "Run -> torch OFF antes del primer movimiento");
        if (planThread.joinable()) planThread.join();
        programRunGeneration = generation;
        // From where the tool stands then: a move made while the job was held (a paused MDI line)
        // changes the height the rise starts from.
        HoldMoveForTorch(false, [this, generation] {
            const MachinePosition p = GetMachinePosition();
            BeginRun(generation, {p.x, p.y, p.z});
        });
        heldFirstMove.runsPlan = true;
        // The plan counts as pending from here: the job runs.
        planPending = true;
        session.isRunning.exchange(true);
        prevRunning = true;
        return;
    }
    BeginRun(generation, start);
}

void MyFrame::BeginRun(std::uint64_t generation, Point3 start) {
    const double safe = std::max(0.1, settings.safeZMm);
    bool risen = true;
    if (start.z < safe - 0.05) {
        MotionSegment rise;
        rise.x0 = rise.x1 = start.x;
        rise.y0 = rise.y1 = start.y;
        rise.z0 = start.z;
        rise.z1 = safe;
        rise.code = 0;
        rise.sourceIndex = -1;
        rise.kind = 1;
        rise.feed = RapidFeedForMove(0, 0, safe - start.z);
        risen = SendPlannedSegment(rise);
        // The program is planned from where the rise leaves the tool.
        start.z = safe;
    }
    if (!session.connected.load()) {
        LeaveJobIdle();
        ShowMessageKey(this, wxT("message.process_no_connection"), wxT("caption.no_connection"),
                       wxOK | wxICON_WARNING);
        return;
    }
    if (!risen) {
        // Cutting from below the safe height is not what was asked for.
        LeaveJobIdle();
        ShowMessageKey(this, wxT("message.send_z_movement_error"), wxT("caption.error"), wxOK | wxICON_ERROR);
        return;
    }

    programRunGeneration = generation;
    if (planThread.joinable()) planThread.join();
    planPending = true;
    session.isRunning.exchange(true);
    // Seen running by the display even when the job ends before the next status shows it running:
    // a short job's end is not lost.
    prevRunning = true;
    session.stop.exchange(false);
    programEventsGeneration = generation;
    planThread = std::thread([this, generation, start] { PlanJobThread(generation, start); });
}

void MyFrame::LeaveJobIdle() {
    session.HaltFeeding();
    // No plan runs for a job that did not start (a run from a line's has posted its move already).
    planPending = false;
    programRunGeneration.reset();
    session.isRunning.exchange(false);
    if (btnPause) {
        btnPause->Disable();
        SetLabelFromKey(btnPause, wxT("button.pause"));
    }
    SetLabelFromKey(bannerText, wxT("banner.idle"));
}

void MyFrame::PlanJobThread(std::uint64_t generation, Point3 start) {
    // A stop before the plan began leaves nothing to plan for.
    if (!session.closing.load() && session.JobGeneration() == generation) {
        std::int32_t arcEndOffBlock = -1;
        std::vector<MotionSegment> planned = PreprocessProgram(BuildMotionProgram(start, &arcEndOffBlock));
        if (arcEndOffBlock > 0) {
            PostPlanRefusal(generation, arcEndOffBlock);
        } else {
            PlanProgram(planned);
            if (!session.closing.load() && session.InstallJobProgram(std::move(planned), generation))
                session.WakeFeeder();
        }
    }
    planPending = false;
}

void MyFrame::PostPlanRefusal(std::uint64_t generation, std::int32_t arcEndOffBlock) {
    if (!session.closing.load())
        CallAfter([this, generation, arcEndOffBlock] { RefusePlannedJob(generation, arcEndOffBlock); });
}

void MyFrame::RefusePlannedJob(std::uint64_t generation, std::int32_t arcEndOffBlock) {
    // A stop or another run since ended this job its own way (a new run plans, and refuses, again).
    if (session.closing.load() || session.JobGeneration() != generation) return;
    // Nothing of the program was installed or sent (at most Run's rise): the job ends as a run
    // that did not start. What was still owed to it (a held first move, a run from a line's start
    // move, a completion) belongs to the generation left behind here.
    session.BumpJobGeneration();
    // A pause asked meanwhile holds the board: the reset releases it (and drops what is left of
    // the rise), as a run from a line does for a paused job.
    if (session.isPaused.load() || session.pausePend.load())
        session.SendStopCommand(PacketType::ResetController);
    ClearPendingCommands();
    session.isPaused.exchange(false);
    session.pausedByDrain.exchange(false);
    heldFirstMove = {};
    fromLineStartGeneration = 0;
    fromLineStartIndex.reset();
    LeaveJobIdle();
    // A run from a line of a paused job finds that job's records in the buffer: left there, the
    // unsent ones would count as a job still running. Emptied as a cancel empties it.
    session.ClearProgram();
    ShowMessageText(this, TrFormat(wxT("message.arc_end_off_circle"), arcEndOffBlock),
                    Tr(wxT("caption.error")), wxOK | wxICON_ERROR);
}

void MyFrame::CancelJob() {
    PauseLog.WriteFormat("PAUSE",
                         "btnRun(Cancel) click: stopPend=%d pausePend=%d cancelConfirmPend=%d isPaused=%d "
                         "isRunning=%d mdiActive=%d activeSeg=%u lastExecSeg=%u",
                         Bit(session.stopPend.load()), Bit(session.pausePend.load()), Bit(cancelConfirmPend),
                         Bit(session.isPaused.load()), Bit(session.isRunning.load()), Bit(mdiActive),
                         session.activeSeg.load(), session.lastExecSeg.load());
    switch (SelectCancelAction(CancelFrom(TakeJobSnapshot()))) {
        case CancelAction::AntiSpam:
            PauseLog.Write("PAUSE", "  -> BLOQUEADO por anti-spam (Cancel no hace nada)");
            return;
        case CancelAction::StopMdiMove:
            stopAfterPause = true;
            session.pausePend.exchange(true);
            session.HaltFeedingAndMacro();
            session.SendStopCommand(PacketType::PauseMotion);
            SetBannerText(bannerText, wxT(" Cancelando MDI (decel)... "));
            return;
        case CancelAction::AskNow:
            cancelConfirmPend = true;
            cancelResumesOnNo = false;
            CallAfter(&MyFrame::ConfirmCancelJob);
            return;
        case CancelAction::PauseThenAsk: {
            cancelConfirmPend = true;
            cancelResumesOnNo = true;
            wxCommandEvent pause(wxEVT_BUTTON, 0);
            OnBtnPauseClicked(pause);
            SetBannerText(bannerText, wxT(" Deteniendo para cancelar... "));
            return;
        }
    }
}

void MyFrame::ConfirmCancelJob() {
    if (session.closing.load()) return;
    // A lit dwell goes out before the question opens.
    Admit({Command::CancelQuestion});
    const bool resumeOnNo = cancelResumesOnNo;
    const int answer = ShowMessageKey(this, wxT("message.confirm_cancel_job"), wxT("caption.confirm_cancel"),
                                      wxYES_NO | wxICON_WARNING);
    // Only now: while the question is open the job must stay held (a pierce hold watches this).
    cancelConfirmPend = false;
    cancelResumesOnNo = false;
    // An alarm, a disconnect or another stop while the question was open ended the job already.
    if (!Admit({Command::CancelAnswer})) return;
    if (answer == wxYES) {
        FlushJob();
    } else if (resumeOnNo) {
        wxCommandEvent resume(wxEVT_BUTTON, 0);
        OnBtnPauseClicked(resume);
    }
}

void MyFrame::FlushJob() {
    session.BumpJobGeneration();
    session.HaltFeedingAndMacro();
    macroEngine.RequestAbort();
    for (std::atomic<bool>* flag : {&session.reverseRunning, &session.fromRev, &session.reverseAtStart})
        flag->exchange(false);
    recutPhase = 0;
    session.macroAbort.exchange(false);
    eventCode = JobEvent::None;
    session.client.SendSetOut1(false);
    // The lamp shows output 3 off from here: so must the board (the reset leaves outputs alone).
    session.client.SendSetOut3(false);
    ArcLog.Write("ARC", "FLUSH job -> torch OFF");
    torchOn = false;
    out3On = false;
    session.SendStopCommand(PacketType::ResetController);
    session.feedEnable.exchange(false);
    session.stop.exchange(true);
    session.isPaused.exchange(false);
    session.isRunning.exchange(false);
    ClearPendingCommands();
    session.ClearProgram();
    session.useResumePos.exchange(false);
    session.partialFirst.exchange(false);
    {
        const std::lock_guard lock(positionMutex);
        currentLine = 0;
    }
    if (gcodeList && gcodeList->GetItemCount() > 0) gcodeList->SetSelection(0);
    if (btnPause) {
        btnPause->Disable();
        SetLabelFromKey(btnPause, wxT("button.pause"));
    }
    SetLabelFromKey(bannerText, wxT("banner.cancelled_restart"));
}

void MyFrame::ResetWithAlarm() {
    // A reset that did not go out changes nothing.
    if (!session.SendStopCommand(PacketType::ResetController)) return;
    session.resetPend.exchange(true);
    needsReset = false;
    SetLabelFromKey(bannerText, wxT("banner.resetting"));
}

void MyFrame::SoftReset() {
    session.SendStopCommand(PacketType::ResetController);
    needsReset = false;
    session.stop.exchange(false);
    session.resetPend.exchange(false);
    ShowReadyAfterReset();
    if (btnPause) btnPause->Enable();
}

void MyFrame::ShowReadyAfterReset() {
    StopBlink(wxT("banner"), false);
    if (bannerPanel) {
        bannerPanel->SetBackgroundColour(wxColour(200, 200, 200));
        bannerPanel->Refresh();
    }
    if (bannerText) {
        SetLabelFromKey(bannerText, wxT("banner.ready_reset"));
        bannerText->SetForegroundColour(wxColour(0, 128, 0));
        bannerText->Refresh();
    }
    // Held for the timer's 2 s, as the other timed banners are.
    bannerHoldActive = true;
    if (bannerTimer) bannerTimer->StartOnce(kReadyBannerMs);
    SetLabelFromKey(btnPause, wxT("button.pause"));
}

void MyFrame::ClearPendingCommands() {
    for (std::atomic<bool>* flag : {&session.pausePend, &session.resumePend, &session.stopPend})
        flag->exchange(false);
    stopAfterPause = false;
    cancelConfirmPend = false;
    cancelResumesOnNo = false;
    drainSinceMs = 0;
    pauseWaitSinceMs = 0;
}

// ---------------------------------------------------------------------------------------------
// Pause and resume

void MyFrame::OnBtnPauseClicked(wxCommandEvent&) {
    const JobSnapshot s = TakeJobSnapshot();
    if (!s.connected) return;
    const PauseInputs in = PauseFrom(s);
    const PauseBranch branch = SelectPauseBranch(in);
    PauseLog.WriteFormat("PAUSE",
                         "btnPause click: pausePend=%d resumePend=%d stopPend=%d isPaused=%d isRunning=%d "
                         "reverseRunning=%d activeSeg=%u lastExecSeg=%u",
                         Bit(in.pausePend), Bit(in.resumePend), Bit(in.stopPend), Bit(in.isPaused),
                         Bit(in.isRunning), Bit(in.reverseRunning), session.activeSeg.load(),
                         session.lastExecSeg.load());
    switch (branch) {
        case PauseBranch::AntiSpam:
            PauseLog.Write("PAUSE", "  -> BLOQUEADO por anti-spam (ya hay un comando pendiente)");
            return;
        case PauseBranch::Macro:
            // Marked first: the macro's failure must not pause the job a second time, and the
            // macro thread, woken by the abort, must find the pause pending, or its abandoned move
            // wait sends a StopMotion that leaves the job unresumable.
            session.macroAbort.exchange(true);
            session.pausePend.exchange(true);
            session.HaltFeedingAndMacro();
            macroEngine.RequestAbort();
            session.client.SendSimpleCommand(PacketType::FlushQueue);
            eventCode = JobEvent::MacroAbortedByPause;
            DiagLog.Write("MACRO", "PAUSE con macro en curso -> abort de la macro + parada del palpado");
            PauseLog.Write("PAUSE", "  -> rama MACRO: abort de la macro en curso");
            SendPause();
            return;
        case PauseBranch::Reverse:
            session.HaltFeeding();
            DiagLog.Write("REVERSE", "btnPause durante reverse: PauseMotion (decel) -> espera boundary K");
            PauseLog.Write("PAUSE", "  -> rama REVERSE: pausePending=true, PauseMotion() enviado");
            SendPause();
            return;
        case PauseBranch::Resume:
            ResumeBranch(s);
            return;
        case PauseBranch::Forward:
            SendPause();
            PauseLog.Write("PAUSE", "  -> rama PAUSAR (forward): pausePending=true, PauseMotion() enviado");
            return;
        case PauseBranch::None:
            return;
    }
}

void MyFrame::ResumeBranch(const JobSnapshot& s) {
    if (AdmitMove({Command::Resume}, s, [this] { ResumeAgain(); }) != MoveGo::Go) return;
    // A resume during a recut's pierce dwell ends the dwell: it would otherwise pause the job
    // again, torch lit, when it runs out. The job goes on with the arc lit, as at the dwell's end.
    if (recutPhase == 4)
        ResumeAfterPierce();
    else
        ResumeJob();
}

void MyFrame::ResumeAgain() {
    // The Pause button's resume, only while it still is one.
    const JobSnapshot s = TakeJobSnapshot();
    if (s.connected && SelectPauseBranch(PauseFrom(s)) == PauseBranch::Resume) ResumeBranch(s);
}

void MyFrame::SendPause() {
    session.pausePend.exchange(true);
    session.HaltFeedingAndMacro();
    session.client.SendSimpleCommand(PacketType::PauseMotion);
    SetLabelFromKey(btnPause, wxT("button.pausing"));
    SetLabelFromKey(bannerText, wxT("banner.pausing"));
}

void MyFrame::ResumeJob() {
    PauseLog.Write("PAUSE", "  -> rama REANUDAR (isPaused=true)");
    // A run from a line paused before its start move: nothing of it ran, no boundary to go on from.
    if (fromLineStartGeneration != 0 && fromLineStartGeneration == session.JobGeneration()) {
        ResumeFromLineStart();
        return;
    }
    // The board cut across what it skipped: going on from the pause would leave that part uncut.
    if (session.recordsSkipped.load()) {
        WarnAndLog(Tr(wxT("log.resume_refused_skipped")));
        return;
    }
    if (!ConfirmMovedInPause()) {
        PauseLog.Write("PAUSE", "  -> CANCELADO por el operario (aviso de DRO retocado)");
        return;
    }
    // The question may have been open a while.
    if (AdmitMove({Command::Resume}, TakeJobSnapshot(), [this] { ResumeAgain(); }) != MoveGo::Go) return;
    const std::optional<ResumePlan> plan = PrepareResume();
    if (!plan) return;
    if (plan->decision.pierce)
        AwaitPierceAtPausePoint(*plan);
    else
        OpenFeed(*plan);
}

std::optional<ResumePlan> MyFrame::PrepareResume() {
    const bool macroEvent = eventCode == JobEvent::MacroFailed || eventCode == JobEvent::MacroAbortedByPause;
    const bool fromRev = session.fromRev.load();

    std::size_t bufSize;
    bool found;
    bool nothingFed;
    bool beforeBuffer;
    bool feedCutsLit;
    std::uint32_t boundaryIdx = 0;
    std::uint32_t feedIdx = 0;
    const std::uint32_t boundary = session.boundarySeg;
    const std::array<double, 3> anchor = session.resumePos;
    {
        const std::lock_guard lock(session.segMutex);
        bufSize = session.segments.size();
        found = FindSegmentIndex(boundary, boundaryIdx);
        nothingFed = session.nextIndex == 0;
        // Wire ids only grow: a boundary below the first record's id is the rise's or an older job's.
        const std::uint32_t firstId = session.segments.empty() ? 0 : session.segments.front().wireId;
        beforeBuffer = !found && !nothingFed && firstId != 0 && boundary < firstId;
        if (found) feedIdx = ResumeFeedIndex(session.segments, boundaryIdx, fromRev, anchor);
        feedCutsLit = ProgramCutsLitAt(session.segments, feedIdx);
    }
    const MachinePosition cur = GetMachinePosition();
    const double dx = cur.x - anchor[0];
    const double dy = cur.y - anchor[1];
    const double dz = cur.z - anchor[2];
    const bool displaced = DisplacedInXY(dx, dy) || headOffPath;
    const bool zMoved = ZOnlyJog(displaced, dz);
    // Cleared only once the feed opens: a resume that stops short still finds the board drained.
    const bool drained = session.pausedByDrain.load();

    ResumeInputs in;
    in.fromReverse = fromRev;
    in.boundaryFound = found;
    in.displaced = displaced;
    in.drained = drained;
    in.macroEvent = macroEvent;
    in.nothingFed = nothingFed;
    in.boundaryBeforeBuffer = beforeBuffer;
    in.litAtPause = cutLitAtPause;
    in.torchLit = TorchMayBeLit(TorchNow());
    in.feedCutsLit = feedCutsLit;
    in.zMoved = zMoved;
    const ResumeDecision d = SelectResume(in);
    if (zMoved && !d.returnToAnchor)
        DiagLog.WriteFormat(
            "RESUME", "jog de SOLO Z en pausa (dz=%.2f mm): se respeta la altura corregida, sin safe-Z", dz);
    PauseLog.WriteFormat("PAUSE",
                         "  -> REANUDAR estado: bufSize=%zu boundarySeg=%u foundBoundary=%d fromReverse=%d "
                         "jogDisplaced=%d pausedByDrain=%d needFlush=%d anchor=(%.2f,%.2f) cur=(%.2f,%.2f) "
                         "dxyz=(%.2f,%.2f,%.2f)",
                         bufSize, boundary, Bit(found), Bit(fromRev), Bit(displaced), Bit(drained),
                         static_cast<int>(d.mode), anchor[0], anchor[1], cur.x, cur.y, dx, dy, dz);
    // A return move that did not go out whole leaves the tool away from the pause point: the job
    // would go on from the wrong place, so it stays paused.
    const auto returnToAnchor = [&] {
        if (MoveToPoint(cur.x, cur.y, cur.z, anchor[0], anchor[1], anchor[2])) {
            manualMoveSinceRun = false;
            headOffPath = false;
            return true;
        }
        PauseLog.Write("PAUSE", "  -> ABORTADO: el regreso al ancla no se pudo enviar; sigue en pausa");
        return false;
    };

    switch (d.mode) {
        case ResumeMode::Abort:
            DiagLog.WriteFormat(
                "RESUME", "Resume ABORTADO: boundary %u no esta en el buffer (bufSize=%zu); no se hace nada",
                boundary, bufSize);
            PauseLog.WriteFormat("PAUSE",
                                 "  -> ABORTADO (resume NO hace nada): boundary %u no esta en el buffer "
                                 "(bufSize=%zu) y needFlush por fromReverse=%d/jogDisplaced=%d",
                                 boundary, bufSize, Bit(fromRev), Bit(displaced));
            return std::nullopt;
        case ResumeMode::Plain:
            if (d.returnToAnchor) {
                DiagLog.WriteFormat("RESUME", "macro-pause + jog -> safe-Z al ancla (dxyz=%.2f,%.2f,%.2f)",
                                    dx, dy, dz);
                if (!returnToAnchor()) return std::nullopt;
            }
            break;
        case ResumeMode::Flush:
            DiagLog.WriteFormat(fromRev ? "REVERSE" : "RESUME",
                                "resume-fwd: boundarySeg=%u boundaryIdx=%zu feedIdx=%zu jogDisplaced=%d "
                                "(dxyz=%.2f,%.2f,%.2f)",
                                boundary, static_cast<std::size_t>(boundaryIdx),
                                static_cast<std::size_t>(feedIdx), Bit(displaced), dx, dy, dz);
            // The held rest of the job goes before the return; without a return, just before the
            // feed opens.
            if (d.returnToAnchor) {
                FlushForResume();
                if (!returnToAnchor()) return std::nullopt;
            }
            break;
    }
    return ResumePlan{d, feedIdx, fromRev, d.mode == ResumeMode::Flush && d.returnToAnchor};
}

void MyFrame::FlushForResume() {
    session.SendStopCommand(PacketType::FlushQueue);
    // The board holds nothing of the job from here: a resume that stops short of the feed feeds it
    // again from its boundary.
    session.pausedByDrain.exchange(true);
    WaitMs(kFlushSettleMs);
}

void MyFrame::OpenFeed(const ResumePlan& plan) {
    eventCode = JobEvent::None;
    session.macroAbort.exchange(false);
    // The job goes on from where the head stands: what moved it in the pause is part of the job,
    // and its end is the program's.
    manualMoveSinceRun = false;
    {
        const std::lock_guard lock(session.segMutex);
        resumeCutEnd = CutEndIndex(session.segments, plan.decision.fromBufferStart ? 0 : plan.feedIndex);
    }
    switch (plan.decision.mode) {
        case ResumeMode::Abort:
            return;
        case ResumeMode::Plain:
            session.pausedByDrain.exchange(false);
            session.resumePend.exchange(true);
            session.feedEnable.exchange(true);
            session.client.SendResumeMotion();
            SetLabelFromKey(btnPause, wxT("button.pause"));
            SetLabelFromKey(bannerText, wxT("banner.resuming"));
            return;
        case ResumeMode::Flush:
            if (!plan.flushed) FlushForResume();
            session.pausedByDrain.exchange(false);
            session.SetFeedIndex(plan.decision.fromBufferStart ? 0 : plan.feedIndex);
            // Without a return the first record starts where the head stands: a height moved in
            // the pause is kept.
            if (!plan.decision.returnToAnchor) {
                const MachinePosition p = GetMachinePosition();
                session.resumePos = {p.x, p.y, p.z};
            }
            session.useResumePos.exchange(true);
            session.client.SendArmResumeAccel();
            session.fromRev.exchange(false);
            session.isPaused.exchange(false);
            session.feedEnable.exchange(true);
            SetLabelFromKey(btnPause, wxT("button.pause"));
            SetLabelFromKey(bannerText, wxT("banner.resuming"));
            session.WakeFeeder();
            return;
    }
}

void MyFrame::AwaitPierceAtPausePoint(const ResumePlan& plan) {
    const MachinePosition p = GetMachinePosition();
    const std::array<double, 3> anchor = session.resumePos;
    ArmRecutSequence(p.x, p.y);
    pierceForResume = true;
    resumePlan = plan;
    recut.bX = anchor[0];
    recut.bY = anchor[1];
    recut.dwellMs = PierceDwellMs(settings.torchTimeS);
    pierceEnSitio = true;
    recutPhase = 2;
    DiagLog.WriteFormat("RESUME",
                        "corte encendido en la pausa y antorcha apagada -> espera parado en el ancla "
                        "(%.2f,%.2f), pierce de %.0f ms, luego avance",
                        anchor[0], anchor[1], recut.dwellMs);
    SetLabelFromKey(bannerText, wxT("banner.resuming"));
}

// ---------------------------------------------------------------------------------------------
// Confirmation from the status tick

TorchView MyFrame::TorchNow() const {
    TorchView t;
    t.haveStatus = session.client.Bookkeeping().haveStatus;
    t.statusOn = session.client.CachedStatus().TorchOutputOn();
    t.awaited = session.client.AwaitedTorch();
    t.unconfirmed = session.client.TorchUnconfirmed();
    return t;
}

bool MyFrame::TakePausePoint(std::uint32_t lastExecSeg) {
    const std::uint64_t generation = session.JobGeneration();
    bool found;
    std::uint32_t index = 0;
    {
        const std::lock_guard lock(session.segMutex);
        found = FindSegmentIndex(lastExecSeg, index);
    }
    const PauseBoundary at = SelectPauseBoundary(pauseStand, generation, lastExecSeg, found);
    headOffPath = at == PauseBoundary::StandOffPath;
    const MachinePosition p = GetMachinePosition();
    if (at == PauseBoundary::Executed) {
        session.boundarySeg = lastExecSeg;
        session.resumePos = {p.x, p.y, p.z};
        pauseStand = PauseStand{true, generation, lastExecSeg, found, index, session.fromRev.load()};
        return false;
    }
    // The job stands where it stood: a reverse begun since, whose first record the head has
    // started, goes on as a reverse's pause does; a resume begun since goes on from the same
    // boundary as before. The moves seen so far still count for the next pause.
    const bool fromRev = pauseStand.fromRev || (at == PauseBoundary::StandOnPath && session.fromRev.load());
    session.fromRev.exchange(fromRev);
    pauseStand.fromRev = fromRev;
    session.boundarySeg = pauseStand.boundarySeg;
    // A reverse's record is known to the id map only until the next reverse or resume clears it.
    if (pauseStand.found) {
        const std::lock_guard lock(session.segMutex);
        if (pauseStand.index < session.segments.size())
            session.seqToIndex[pauseStand.boundarySeg] = pauseStand.index;
    }
    if (at == PauseBoundary::StandOnPath) session.resumePos = {p.x, p.y, p.z};
    PauseLog.WriteFormat("PAUSE",
                         "  -> lastExecSeg=%u no es un registro del trabajo: sigue en boundarySeg=%u "
                         "fromRev=%d%s",
                         lastExecSeg, pauseStand.boundarySeg, Bit(fromRev),
                         headOffPath ? " (cabezal fuera del camino: se vuelve al ancla)" : "");
    return true;
}

void MyFrame::PollPendingTransitions(const StatusReply& status, bool motionActive, bool, bool queueEmpty,
                                     bool motionPaused) {
    PendingState before;
    before.isRunning = session.isRunning.load();
    before.stop = session.stop.load();
    before.isPaused = session.isPaused.load();
    before.feedEnable = session.feedEnable.load();
    before.pausePend = session.pausePend.load();
    before.resumePend = session.resumePend.load();
    before.stopPend = session.stopPend.load();
    before.resetPend = session.resetPend.load();
    before.fromRev = session.fromRev.load();
    before.reverseAtStart = session.reverseAtStart.load();
    before.movedInPause = session.movedInPause.load();
    before.pausedByDrain = session.pausedByDrain.load();
    before.stopAfterPause = stopAfterPause;
    before.cancelConfirmPend = cancelConfirmPend;
    before.needsReset = needsReset;
    before.eStopInput = eStopInput;
    before.limitX = limitX;
    before.limitY = limitY;
    before.limitZ = limitZ;
    before.recutPhase = recutPhase;
    before.drainSinceMs = drainSinceMs;
    before.pauseWaitSinceMs = pauseWaitSinceMs;
    before.stillPendingLogMs = stillPendingLogMs;
    PendingStatus bits;
    bits.motionActive = motionActive;
    bits.queueEmpty = queueEmpty;
    bits.motionPaused = motionPaused;
    bits.alarmByte = status.lf;
    // Read after the flags above: records the feed thread sent before it raised reverseAtStart
    // count here.
    bits.afterLastMotion =
        SequenceDiff(status.header.sequenceId, session.client.Bookkeeping().lastMotionSeq) > 0;
    PendingState after = before;
    const PendingOutcome out = StepPendingTransitions(after, bits, MonotonicMs());

    // Only what the step changed is written (the feed thread writes some of these flags too), in
    // an order that never opens the feed gate on the way: feeding off first, then the flags that
    // close the gate, then those that open it, feeding on last.
    struct SessionFlag {
        bool PendingState::*field;
        std::atomic<bool>* flag;
    };
    const SessionFlag flags[] = {
        {&PendingState::isRunning, &session.isRunning},
        {&PendingState::stop, &session.stop},
        {&PendingState::isPaused, &session.isPaused},
        {&PendingState::pausePend, &session.pausePend},
        {&PendingState::resumePend, &session.resumePend},
        {&PendingState::stopPend, &session.stopPend},
        {&PendingState::resetPend, &session.resetPend},
        {&PendingState::fromRev, &session.fromRev},
        {&PendingState::reverseAtStart, &session.reverseAtStart},
        {&PendingState::movedInPause, &session.movedInPause},
        {&PendingState::pausedByDrain, &session.pausedByDrain},
    };
    if (before.feedEnable && !after.feedEnable) session.feedEnable.exchange(false);
    for (const SessionFlag& f : flags)
        if (!(before.*f.field) && after.*f.field) f.flag->exchange(true);
    for (const SessionFlag& f : flags)
        if (before.*f.field && !(after.*f.field)) f.flag->exchange(false);
    if (!before.feedEnable && after.feedEnable) session.feedEnable.exchange(true);
    stopAfterPause = after.stopAfterPause;
    cancelConfirmPend = after.cancelConfirmPend;
    recutPhase = after.recutPhase;
    drainSinceMs = after.drainSinceMs;
    pauseWaitSinceMs = after.pauseWaitSinceMs;
    stillPendingLogMs = after.stillPendingLogMs;

    if (out.stopConfirmed) SetBannerText(bannerText, Tr(wxT("banner.cancelled_restart")));
    if (out.pauseConfirmed) {
        PauseLog.WriteFormat("PAUSE",
                             "pausa CONFIRMADA (%s): motionPaused=%d activeSeg=%u lastExecSeg=%u qFill=%u "
                             "motionFlags=0x%02X",
                             out.pauseByDrain ? "por drenaje" : "motionPaused", Bit(motionPaused),
                             status.activeSeg, status.lastExecSeg, unsigned{status.qFill},
                             unsigned{status.mf});
    }
    if (out.pauseBecomesStop) {
        session.HaltFeedingAndMacro();
        session.SendStopCommand(PacketType::ResetController);
        session.lastSentId = 0;
    }
    if (out.pausedNow) {
        // A pause that ran nothing of the job since the last one inherits its lit cut, as one
        // that ends a reverse does.
        const bool stood = TakePausePoint(status.lastExecSeg);
        cutLitAtPause = CutLitAtPause(TorchMayBeLit(TorchNow()), before.fromRev || stood, cutLitAtPause);
        {
            const std::lock_guard lock(session.segMutex);
            std::uint32_t index = 0;
            const bool found = FindSegmentIndex(session.boundarySeg, index);
            boundaryNotCut = !found ||
                             std::fabs(session.segments[index].z1 - session.segments[index].z0) > 1e-6 ||
                             session.segments[index].code == 0;
        }
        DiagLog.WriteFormat("REVERSE", "pausa confirmada: lastExecSeg=%u activeSeg=%u fromRev=%d qFill=%u",
                            status.lastExecSeg, status.activeSeg, Bit(session.fromRev.load()),
                            unsigned{status.qFill});
        SetLabelFromKey(bannerText, wxT("banner.paused_resume"));
        SetLabelFromKey(btnPause, wxT("button.resume"));
        if (out.askCancel) CallAfter(&MyFrame::ConfirmCancelJob);
    }
    if (out.pauseNotConfirmed) SetLabelFromKey(bannerText, wxT("banner.pause_not_confirmed"));
    if (out.logStillPending) {
        PauseLog.WriteFormat("PAUSE",
                             "pausePending SIGUE pendiente: motionPaused=%d motionActive=%d queueEmpty=%d "
                             "activeSeg=%u lastExecSeg=%u qFill=%u motionFlags=0x%02X",
                             Bit(motionPaused), Bit(motionActive), Bit(queueEmpty), status.activeSeg,
                             status.lastExecSeg, unsigned{status.qFill}, unsigned{status.mf});
    }
    if (out.pausedAtStart) {
        TakePausePoint(status.lastExecSeg);
        cutLitAtPause = CutLitAtPause(TorchMayBeLit(TorchNow()), true, cutLitAtPause);
        DiagLog.WriteFormat("REVERSE", "reverse-at-start -> pausa-en-inicio: lastExecSeg=%u",
                            status.lastExecSeg);
        SetLabelFromKey(bannerText, wxT("banner.paused_resume"));
        SetLabelFromKey(btnPause, wxT("button.resume"));
    }
    if (out.resumeConfirmed) {
        SetLabelFromKey(bannerText, wxT("banner.running_short"));
        SetLabelFromKey(btnPause, wxT("button.pause"));
    }
    if (out.resetConfirmed) {
        if (btnRun) btnRun->Enable();
        ShowReadyAfterReset();
    }
}
