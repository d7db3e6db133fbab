// The command gate on the main window (UI thread): the one snapshot of the job a decision is taken
// on, the gate's answer acted on (a refusal shown in its form, a recut standing in its pause ended
// with the torch off before the command goes), and the end of a recut for an operator's command.
//
// A handler takes one snapshot, asks the gate (job/logic/CommandGate) and picks how to act with
// the selectors on the same snapshot; it asks again, on a fresh snapshot, after every wait inside
// it (a question, a checklist, a settle or a confirmation poll), as the job may have changed
// meanwhile.
#include <wx/utils.h>

#include "core/LogChannels.h"
#include "core/window/ModalWait.h"
#include "core/window/UiTextControls.h"
#include "job/MyFrame.h"

JobSnapshot MyFrame::TakeJobSnapshot() {
    // UI thread: the frame's own fields are read as they stand; each of the session's and the
    // frame's atomics, which the feed, poll and macro threads write, is read once here, so every
    // rule of one decision sees the same value. The status is one copy under the client's status
    // lock, the tool position one copy under positionMutex; no two locks are held together.
    JobSnapshot s;
    s.connected = session.connected.load();
    s.running = session.isRunning.load();
    s.planPending = planPending.load();
    s.pausing = session.pausePend.load();
    s.paused = session.isPaused.load();
    s.resuming = session.resumePend.load();
    s.stopping = session.stopPend.load();
    s.stopped = session.stop.load();
    s.resetting = session.resetPend.load();
    s.reverseRunning = session.reverseRunning.load();
    s.fromRev = session.fromRev.load();
    s.mdiActive = mdiActive;
    s.cancelAsked = cancelConfirmPend;
    s.jobGeneration = session.JobGeneration();
    s.eventCode = eventCode;
    s.boundaryNotCut = boundaryNotCut;

    s.eStopInput = eStopInput;
    s.eStopLatched = eStopLatched;
    s.needsReset = needsReset.load();
    s.limitX = limitX;
    s.limitY = limitY;
    s.limitZ = limitZ;

    s.recutPhase = recutPhase;
    s.recutGeneration = recutGeneration;
    s.recutStepPosted = recutStepPosted;
    s.recutStepHeld = recutHeldStep.has_value();
    s.recutBX = recut.bX;
    s.recutBY = recut.bY;
    s.recutPierceInPlace = pierceEnSitio;
    s.pierceForResume = recutPhase != 0 && pierceForResume;
    s.pierceAfterReturn = s.pierceForResume && resumePlan && resumePlan->decision.returnToAnchor;
    s.recutReturning = recutReturnSeg != 0 && SequenceDiff(session.lastExecSeg.load(), recutReturnSeg) < 0;
    {
        const std::lock_guard lock(session.segMutex);
        s.feedPastCutEnd = session.nextIndex > resumeCutEnd;
    }

    s.programLoading = ProgramLoadRunning();
    s.macroRun = macroThreadActive.load();
    s.mcodeMacroRunning = session.macroRunning.load();
    s.modalWaitOpen = ModalWaitOpen();
    s.moveHeld = heldFirstMove.armed;
    s.moveHeldInPause = heldPauseMove.armed;
    s.fromLineStartDue = fromLineStartGeneration != 0 && fromLineStartGeneration == session.JobGeneration();

    s.buttonJogHeld = heldJogButton != 0;
    s.remoteJogActive = remoteJogActive;
    s.stepJogInFlight = stepJogInFlight;
    s.jogStopUnseen = session.client.JogStopUnconfirmed();

    const StatusReply status = session.client.CachedStatus();
    s.motionInStatus = status.MotionActive();
    s.torchOn = torchOn.load();
    const StatusBookkeeping book = session.client.Bookkeeping();
    const auto unseen = [&](std::uint32_t seq) {
        return seq != 0 && SequenceDiff(book.lastStatusSeq, seq) <= 0;
    };
    s.motionUnseen = unseen(book.lastRecordSeq) || unseen(pausedStepSeq);
    s.torch.haveStatus = book.haveStatus;
    s.torch.statusOn = status.TorchOutputOn();
    s.torch.awaited = session.client.AwaitedTorch();
    s.torch.unconfirmed = session.client.TorchUnconfirmed();
    s.allSentDone = session.client.AllSentDone();

    const MachinePosition p = GetMachinePosition();
    s.toolX = p.x;
    s.toolY = p.y;
    s.toolZ = p.z;
    s.anchorX = session.resumePos[0];
    s.anchorY = session.resumePos[1];
    s.anchorZ = session.resumePos[2];
    return s;
}

bool MyFrame::Admit(const CommandRequest& request, const JobSnapshot& s) {
    const GateVerdict verdict = AskGate(request, s);
    if (verdict.answer != GateAnswer::Refuse) return TakeGo(verdict.answer);
    ShowRefusal(verdict.refusal);
    return false;
}

bool MyFrame::TakeGo(GateAnswer answer) {
    switch (answer) {
        case GateAnswer::Go:
            return true;
        case GateAnswer::GoAfterRecut:
            EndRecut(true);
            return true;
        case GateAnswer::GoTorchOff:
            // Only a move is told to wait for the torch, and a move goes through TakeMoveGo.
        case GateAnswer::Refuse:
            return false;
    }
    return false;
}

MyFrame::MoveGo MyFrame::TakeMoveGo(GateAnswer answer, std::function<void()> again) {
    switch (answer) {
        case GateAnswer::Go:
            return MoveGo::Go;
        case GateAnswer::GoAfterRecut:
            // Its end switched the torch off: the move goes once a status shows it off.
            EndRecut(true);
            break;
        case GateAnswer::GoTorchOff:
            if (!TorchOffBeforeMove()) return MoveGo::Refused;
            break;
        case GateAnswer::Refuse:
            return MoveGo::Refused;
    }
    HoldMoveForTorch(true, std::move(again));
    return MoveGo::Held;
}

MyFrame::MoveGo MyFrame::AdmitMove(const CommandRequest& request, const JobSnapshot& s,
                                   std::function<void()> again) {
    const GateVerdict verdict = AskGate(request, s);
    if (verdict.answer == GateAnswer::Refuse) {
        ShowRefusal(verdict.refusal);
        return MoveGo::Refused;
    }
    return TakeMoveGo(verdict.answer, std::move(again));
}

bool MyFrame::TorchOffBeforeMove() {
    // An OFF already on its way is repeated by the command watch, not here.
    if (!torchOn.load() && !TorchMayBeLit(TorchNow())) return true;
    // Sent before the command's first packet, which waits until a status shows it taken: the
    // head never leaves the pause point lit. Without it the command does not go.
    if (!session.client.SendSetOut1(false)) {
        ArcLog.Write("ARC", "pausa con la antorcha encendida: el torch OFF no salio -> no se mueve");
        return false;
    }
    torchOn = false;
    lastM5Ms = MonotonicMs();
    ArcLog.Write("ARC", "movimiento en la pausa -> torch OFF antes de mover");
    return true;
}

void MyFrame::HoldMoveForTorch(bool inPause, std::function<void()> go) {
    HeldMove& hold = HeldMoveOf(inPause);
    hold = HeldMove{};
    hold.armed = true;
    hold.generation = session.JobGeneration();
    hold.go = std::move(go);
    if (inPause) PauseLog.Write("PAUSE", "  -> movimiento retenido hasta que un estado muestre el torch OFF");
}

namespace {

void DropHeldMove(MyFrame& frame, bool inPause) {
    MyFrame::HeldMove& hold = frame.HeldMoveOf(inPause);
    // Run's plan never started: nothing else would clear its pending flag (a run from a line's
    // plan thread clears its own).
    if (hold.runsPlan) frame.planPending = false;
    if (inPause) PauseLog.Write("PAUSE", "  -> movimiento retenido descartado: la pausa termino");
    hold = {};
}

}  // namespace

void MyFrame::TickHeldMoves() {
    TickHeldMove(false);
    TickHeldMove(true);
}

void MyFrame::TickHeldMove(bool inPause) {
    HeldMove& hold = HeldMoveOf(inPause);
    if (!hold.armed || hold.released) return;
    const GateVerdict verdict =
        AskGate({Command::ReleaseHeldMove, hold.generation, 0, inPause}, TakeJobSnapshot());
    if (verdict.answer == GateAnswer::Refuse) {
        if (!verdict.refusal.later) DropHeldMove(*this, inPause);
        return;
    }
    // A run from a line whose plan is not in yet makes its start move when the plan posts it.
    if (!hold.go) {
        hold = {};
        return;
    }
    // The move may show a message: never from inside the tick.
    hold.released = true;
    CallAfter([this, inPause] { ReleaseHeldMove(inPause); });
}

void MyFrame::ReleaseHeldMove(bool inPause) {
    HeldMove& hold = HeldMoveOf(inPause);
    if (session.closing.load() || !hold.armed || !hold.released) return;
    hold.released = false;
    const GateVerdict verdict =
        AskGate({Command::ReleaseHeldMove, hold.generation, 0, inPause}, TakeJobSnapshot());
    if (verdict.answer == GateAnswer::Refuse) {
        // Held again meanwhile (a pause, a box): the tick releases it again.
        if (!verdict.refusal.later) DropHeldMove(*this, inPause);
        return;
    }
    const std::function<void()> go = std::move(hold.go);
    hold = {};
    if (go) go();
}

std::optional<JobSnapshot> MyFrame::Admit(const CommandRequest& request) {
    JobSnapshot s = TakeJobSnapshot();
    if (!Admit(request, s)) return std::nullopt;
    return s;
}

void MyFrame::ShowRefusal(const Refusal& refusal) {
    switch (refusal.form) {
        case RefusalForm::Silent:
            return;
        case RefusalForm::Box: {
            const wxBusyCursorSuspender arrow;  // a program being read shows the busy cursor
            ShowMessageKey(this, refusal.key, refusal.caption, refusal.style);
            return;
        }
        case RefusalForm::Banner:
            ShowBannerMessage(refusal.key);
            return;
        case RefusalForm::Log:
            (refusal.log == RefusalLog::Pause ? PauseLog : DiagLog).Write(refusal.tag, refusal.text);
            return;
    }
}

void MyFrame::EndRecut(bool torchOff) {
    if (recutPhase == 0) return;
    const std::int32_t phase = recutPhase;
    const bool forResume = pierceForResume;
    recutPhase = 0;
    recutHeldStep.reset();
    // A resume's sequence ends with it: the next resume decides again (and pierces again).
    resumePlan.reset();
    pierceForResume = false;
    if (torchOff) SetTorch(false);
    const char* what = forResume ? "pierce del resume" : "Recut";
    if (phase == 4)
        DiagLog.WriteFormat(forResume ? "RESUME" : "RECUT",
                            "PierceHold: accion del operario -> %s terminado%s", what,
                            torchOff ? " (torch OFF)" : ", avanzar con arco");
    else
        DiagLog.WriteFormat(forResume ? "RESUME" : "RECUT",
                            "fase %d: accion del operario en la pausa -> %s terminado (torch OFF)",
                            static_cast<int>(phase), what);
}

const char* MyFrame::RecutLogTag() const {
    return pierceForResume ? "RESUME" : "RECUT";
}
