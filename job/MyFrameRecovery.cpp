// Reverse along the cut path and recut after an arc fault (UI thread).
//
// Reverse checks the pause, flushes the board's queue, brings a tool jogged in the pause back to
// the pause point at safe height, clears the id map under segMutex and hands the backward
// streaming to the session's feed thread (revIdx down to floor). The recut plans its distances
// (job/logic/Recut), then steps once per status through the same Pause and Reverse paths as the
// operator; the command gate decides each of its steps, and what an operator's command does to a
// recut standing in its pause. segMutex and positionMutex are each held for one copy or lookup, never across
// a send.
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

#include "core/LogChannels.h"
#include "core/UiTexts.h"
#include "core/window/UiTextControls.h"
#include "job/MyFrame.h"
#include "job/logic/Recut.h"
#include "ui/Banner.h"
#include "ui/FlatButton.h"

namespace {

constexpr int kRecoveryFlushSettleMs = 40;

int FlagBit(bool value) {
    return value ? 1 : 0;
}

}  // namespace

void MyFrame::OnBtnReverseClicked(wxCommandEvent&) {
    const JobSnapshot s = TakeJobSnapshot();
    if (s.connected)
        PauseLog.WriteFormat(
            "PAUSE",
            "btnReverse click: isPaused=%d reverseRunning=%d pausePend=%d resumePend=%d stopPend=%d "
            "resetPend=%d boundarySeg=%u lastExecSeg=%u",
            FlagBit(s.paused), FlagBit(s.reverseRunning), FlagBit(s.pausing), FlagBit(s.resuming),
            FlagBit(s.stopping), FlagBit(s.resetting), session.boundarySeg, session.lastExecSeg.load());
    // An operator's reverse while the recut stands in its pause, or with the torch of the pause lit
    // away from its point: the torch goes off, and the reverse waits until a status shows it off.
    const auto again = [this] {
        wxCommandEvent click(wxEVT_BUTTON, 0);
        OnBtnReverseClicked(click);
    };
    if (AdmitMove({Command::Reverse}, s, again) != MoveGo::Go) return;

    const std::array<double, 3> anchor = session.resumePos;
    std::uint32_t boundaryIdx = 0;
    std::uint32_t startIdx = 0;
    {
        const std::lock_guard lock(session.segMutex);
        if (session.segments.empty()) {
            PauseLog.Write("PAUSE",
                           "  -> ABORTADO (reverse NO hace nada): buffer de control VACIO (sesion sin corte "
                           "cargado)");
            return;
        }
        if (!FindSegmentIndex(session.boundarySeg, boundaryIdx)) {
            PauseLog.WriteFormat("PAUSE",
                                 "  -> ABORTADO (reverse NO hace nada): boundary %u no esta en el buffer "
                                 "(bufSize=%zu)",
                                 session.boundarySeg, session.segments.size());
            return;
        }
        // After a reverse's pause the head may hold in the line below the boundary.
        startIdx = s.fromRev ? ReversePauseIndex(session.segments, boundaryIdx, anchor, GoesOn::Back)
                             : ReverseStartIndex(session.segments, boundaryIdx, anchor[0], anchor[1]);
    }
    const auto leave = [this] {
        if (recutPhase == 1) recutPhase = 0;
    };
    if (!ConfirmMovedInPause()) {
        PauseLog.Write("PAUSE", "  -> CANCELADO por el operario (aviso de DRO retocado)");
        leave();
        return;
    }
    // The question may have been open a while.
    if (AdmitMove({Command::Reverse}, TakeJobSnapshot(), again) != MoveGo::Go) {
        leave();
        return;
    }
    session.partialFirst.exchange(true);
    DiagLog.WriteFormat("REVERSE",
                        "btnReverse: boundarySeg=%u fromRev=%d -> boundaryIdx=%zu reverseStart=%zu",
                        session.boundarySeg, FlagBit(session.fromRev.load()),
                        static_cast<std::size_t>(boundaryIdx), static_cast<std::size_t>(startIdx));

    session.SendStopCommand(PacketType::FlushQueue);
    std::this_thread::sleep_for(std::chrono::milliseconds(kRecoveryFlushSettleMs));

    const MachinePosition cur = GetMachinePosition();
    const double dx = cur.x - anchor[0];
    const double dy = cur.y - anchor[1];
    // A reverse runs from the pause point: moved in X, Y or Z, the head goes back there first.
    if (DisplacedInXY(dx, dy) || std::fabs(cur.z - anchor[2]) > 0.05 || headOffPath) {
        PauseLog.WriteFormat("PAUSE",
                             "  -> jog detectado en Reverse: cur=(%.2f,%.2f) ancla=(%.2f,%.2f) "
                             "dxyz=(%.2f,%.2f,%.2f) -> safe-Z de vuelta al ancla",
                             cur.x, cur.y, anchor[0], anchor[1], dx, dy, cur.z - anchor[2]);
        DiagLog.WriteFormat("REVERSE",
                            "jog en pausa: safe-Z return cur=(%.2f,%.2f,%.2f) -> ancla=(%.2f,%.2f,%.2f)",
                            cur.x, cur.y, cur.z, anchor[0], anchor[1], anchor[2]);
        // A return that did not go out leaves the tool away from the path: no reverse from there.
        // The recut's reverse counts from P once the return has run.
        if (!MoveToPoint(cur.x, cur.y, cur.z, anchor[0], anchor[1], anchor[2],
                         recutPhase == 1 ? &recutReturnSeg : nullptr)) {
            session.partialFirst.exchange(false);
            leave();
            return;
        }
        manualMoveSinceRun = false;
        headOffPath = false;
    }
    {
        const std::lock_guard lock(session.segMutex);
        session.seqToIndex.clear();
        session.lastSentId = 0;
    }
    session.revIdx.exchange(startIdx);
    session.reverseAtStart.exchange(false);
    session.floor.exchange(recutPhase == 1 ? floorIdx : 0);
    session.SetPrevReverse(ReverseCarry{});
    session.fromRev.exchange(true);
    session.reverseRunning.exchange(true);
    session.isPaused.exchange(false);
    session.feedEnable.exchange(false);
    SetLabelFromKey(btnPause, wxT("button.pause"));
    if (bannerText) {
        bannerText->SetLabel(wxT("REVERSE"));
        bannerText->Refresh();
    }
    session.WakeFeeder();
}

bool MyFrame::CanRecut() {
    return RecutAllowed(RecutGateFrom(TakeJobSnapshot()));
}

void MyFrame::StartRecut(wxCommandEvent&) {
    if (!Admit({Command::Recut})) return;
    RecutParams params;
    params.torchTimeS = settings.torchTimeS;
    params.recutMarginMm = settings.recutMarginMm;
    params.defaultFeed = session.defaultFeed.load();
    params.accelX = controllerConfig.xMaxAccelMmS2;
    params.accelY = controllerConfig.yMaxAccelMmS2;
    params.eventCode = eventCode;
    // P is the pause point: a head moved in the pause goes back there first, and the reverse is
    // measured from there.
    params.x = session.resumePos[0];
    params.y = session.resumePos[1];
    RecutPlan plan;
    {
        const std::lock_guard lock(session.segMutex);
        std::uint32_t boundaryIdx = 0;
        if (!FindSegmentIndex(session.boundarySeg, boundaryIdx)) {
            DiagLog.Write("RECUT", "boundary no encontrado en el buffer -> Recut cancelado");
            return;
        }
        plan = PlanRecut(params, session.segments,
                         ReverseStartIndex(session.segments, boundaryIdx, params.x, params.y));
    }
    ArmRecutSequence(params.x, params.y);
    // The recut lights the torch itself, on its way back or at B: the resume it ends in never
    // pierces on the pause's account.
    cutLitAtPause = false;
    recut.fireDist = plan.fireDist;
    recut.dwellMs = plan.dwellMs;
    recutStartX = params.x;
    recutStartY = params.y;
    pierceEnSitio = plan.pierceInPlace;
    if (!plan.reverse) {
        floorIdx = 0;
        recut.reverseDist = 0;
        recutPhase = 2;
        DiagLog.WriteFormat("RECUT", "sin pista detras (%.2f mm) -> pierce EN EL SITIO (dwell=%.0f ms)",
                            plan.track, plan.dwellMs);
        return;
    }
    recut.reverseDist = plan.reverseDist;
    floorIdx = plan.floor;
    recutPhase = 1;
    DiagLog.WriteFormat("REVERSE",
                        "RECUT: inicio, N=%.1f mm (F=%.0f mm/min, T=%.0f ms; pista=%.1f mm, floorIdx=%zu, "
                        "pierceEnSitio=%d dwell=%.0f)",
                        plan.reverseDist, params.defaultFeed, PierceDwellMs(params.torchTimeS), plan.track,
                        static_cast<std::size_t>(floorIdx), FlagBit(pierceEnSitio), plan.dwellMs);
    wxCommandEvent click(wxEVT_BUTTON, 0);
    OnBtnReverseClicked(click);
}

void MyFrame::ArmRecutSequence(double x, double y) {
    recut = RecutTickState{};
    recut.lastX = x;
    recut.lastY = y;
    recutReturnSeg = 0;
    recutGeneration = session.JobGeneration();
    recutStepPosted = false;
    recutHeldStep.reset();
    resumePlan.reset();
    pierceForResume = false;
}

void MyFrame::TickRecut(const StatusReply&, bool, bool) {
    if (recutPhase == 0) {
        // A stop, an alarm, a lost link or a new run ended the sequence without it: a resume's
        // plan dies with it.
        resumePlan.reset();
        pierceForResume = false;
        return;
    }
    const char* tag = RecutLogTag();
    // A recut acts for its own job only: a disconnect, a link loss or any other end of that job
    // moved the job generation on.
    if (session.JobGeneration() != recutGeneration || !session.connected.load()) {
        recutPhase = 0;
        DiagLog.Write(tag, "el trabajo del Recut ya termino -> Recut abortado");
        return;
    }
    // A step taken outside the tick is still due, or its question is open.
    if (recutStepPosted) return;
    const JobSnapshot s = TakeJobSnapshot();
    // A step a box held back goes once the gate lets it (its own checks follow when it runs).
    if (recutHeldStep) {
        if (AskGate({RecutStepCommand(*recutHeldStep), recutGeneration}, s).refusal.later) return;
        const RecutAction held = *recutHeldStep;
        recutHeldStep.reset();
        PostRecutStep(held);
        return;
    }
    const GateVerdict verdict = AskGate({Command::RecutTick, recutGeneration}, s);
    if (verdict.answer == GateAnswer::Refuse) {
        if (verdict.refusal.later) return;
        // Only the lit dwell is refused for good: it cannot wait.
        recutPhase = 0;
        SetTorch(false);
        ShowRefusal(verdict.refusal);
        return;
    }
    const RecutTickResult r = StepRecut(RecutTickFrom(s, MonotonicMs()), recut, settings.recutMarginMm);
    recutPhase = r.phase;
    if (!r.log.empty()) DiagLog.Write(tag, r.log);
    if (!r.log2.empty()) DiagLog.Write(tag, r.log2);
    switch (r.action) {
        case RecutAction::TorchOn:
            SetTorch(true);
            break;
        case RecutAction::TorchOff:
            SetTorch(false);
            break;
        case RecutAction::Pause: {
            // Halts the reverse (asks nothing).
            wxCommandEvent click(wxEVT_BUTTON, 0);
            OnBtnPauseClicked(click);
            break;
        }
        case RecutAction::Resume:
        case RecutAction::PierceAtB:
        case RecutAction::ResumeLit:
            PostRecutStep(r.action);
            break;
        case RecutAction::None:
            break;
    }
}

void MyFrame::PostRecutStep(RecutAction action) {
    // A resume may ask first: no question opens inside the tick, whose status would be stale once
    // it closed.
    recutStepPosted = true;
    CallAfter([this, generation = recutGeneration, action] { RunRecutStep(generation, action); });
}

void MyFrame::RunRecutStep(std::uint64_t generation, RecutAction action) {
    // Ticks leave the recut alone until this step is over, its question included.
    struct StepDone {
        MyFrame& frame;
        std::uint64_t generation;
        ~StepDone() {
            if (generation == frame.recutGeneration) frame.recutStepPosted = false;
        }
    } done{*this, generation};
    const std::int32_t phase = action == RecutAction::Resume ? 3 : 4;
    const auto abandon = [&](const char* line) {
        const bool lit = action == RecutAction::ResumeLit && recutPhase == 4;
        DiagLog.Write(RecutLogTag(), line);
        if (recutPhase == phase) {
            recutPhase = 0;
            resumePlan.reset();
            pierceForResume = false;
        }
        if (lit) SetTorch(false);
    };
    // Whether the step may go now: a box held it back (the tick posts it again once the box is
    // closed), or the recut is gone (another path ended it and saw to the torch: silent), or its
    // job or B is (the recut ends here).
    const auto stands = [&] {
        const GateVerdict verdict = AskGate({RecutStepCommand(action), generation}, TakeJobSnapshot());
        if (verdict.answer != GateAnswer::Refuse) return true;
        if (verdict.refusal.later)
            recutHeldStep = action;
        else if (verdict.refusal.form == RefusalForm::Log)
            abandon(verdict.refusal.text);
        return false;
    };
    if (!stands()) return;
    switch (action) {
        case RecutAction::Resume: {
            wxCommandEvent click(wxEVT_BUTTON, 0);
            OnBtnPauseClicked(click);
            // Refused, declined or failed: the job stays paused at B, where nothing fires.
            if (recutPhase == 3 && session.isPaused.load() && !session.resumePend.load())
                abandon("Resuming: el resume no siguio -> Recut abortado");
            return;
        }
        case RecutAction::PierceAtB:
            // The resume the dwell ends in is decided (and begun) before the torch is lit: it must
            // not burn while a question waits, nor over a resume that will be refused. A resume's
            // own sequence decided it at its click.
            if (!resumePlan) {
                if (session.recordsSkipped.load()) {
                    WarnAndLog(Tr(wxT("log.resume_refused_skipped")));
                    abandon("PierceHold: el resume se negaria (registros saltados) -> Recut abortado");
                    return;
                }
                if (!ConfirmMovedInPause()) {
                    abandon(
                        "PierceHold: CANCELADO por el operario (aviso de DRO retocado) -> Recut abortado");
                    return;
                }
                if (!stands()) return;
                std::optional<ResumePlan> plan = PrepareResume();
                if (!plan) {
                    abandon("PierceHold: el resume no siguio -> Recut abortado");
                    return;
                }
                resumePlan = plan;
                // A flush before a return waits: the job may have changed meanwhile.
                if (!stands()) return;
            }
            SetTorch(true);
            recut.pierceStartMs = MonotonicMs();
            arcMonitor.ResetRunningState();
            if (pierceForResume)
                DiagLog.WriteFormat("RESUME", "parado en el ancla -> PIERCE: torch ON, espera %.0f ms",
                                    recut.dwellMs);
            else
                DiagLog.WriteFormat(
                    "RECUT", "pausa en B (retrocedidos %.1f mm) -> PIERCE EN SITIO: torch ON, espera %.0f ms",
                    recut.reversed, recut.dwellMs);
            return;
        case RecutAction::ResumeLit:
            recutPhase = 0;
            ResumeAfterPierce();
            return;
        default:
            return;
    }
}

void MyFrame::ResumeAfterPierce() {
    const std::optional<ResumePlan> plan = std::exchange(resumePlan, std::nullopt);
    const char* tag = RecutLogTag();
    EndRecut(false);
    // Refused now: the torch must not burn on a standing head. A pierce not lit yet (a Resume while
    // its step was due) leaves the resume to be decided now.
    if (!plan || session.recordsSkipped.load() || session.movedInPause.load()) {
        if (torchOn.load()) {
            SetTorch(false);
            DiagLog.Write(tag, "PierceHold: el resume pregunta o se niega -> torch OFF antes");
        }
        ResumeJob();
        return;
    }
    OpenFeed(*plan);
}
