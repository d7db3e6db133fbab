/*
 * Derives the inputs of the job's decisions from one const JobSnapshot, and writes nothing back.
 * The predicates at the top combine flags into answers such as whether a recut holds the pause or
 * the torch may still be lit. The functions ending in From fill the selectors' structs, mostly by
 * copying flags under other names (pausing becomes pausePend), while AxisSetFrom and HeldMoveFrom
 * also apply those predicates. Results hold only for the moment the snapshot was taken.
 */
#include "job/logic/JobSnapshot.h"

#include <cmath>

namespace {

// The values go in by position, so their order must follow the members of AlarmInputs; all six are
// bool, so a swap here would still compile.
AlarmInputs AlarmFrom(const JobSnapshot& s) {
    return {s.eStopInput, s.eStopLatched, s.needsReset, s.limitX, s.limitY, s.limitZ};
}

}  // namespace

bool EStopBlocks(const JobSnapshot& s) {
    // The second argument says whether limit inputs count: false here, so a limit alone does not
    // block, and true in AnyAlarm.
    return ManualCommandBlocked(AlarmFrom(s), false);
}

bool AnyAlarm(const JobSnapshot& s) {
    return ManualCommandBlocked(AlarmFrom(s), true);
}

bool RunningUnpaused(const JobSnapshot& s) {
    return s.running && !s.paused;
}

bool JogActive(const JobSnapshot& s) {
    return s.buttonJogHeld || s.remoteJogActive || s.stepJogInFlight || s.moveHeldInPause;
}

bool RecutHoldsPause(const JobSnapshot& s) {
    // Phase 1 is the recut's own reverse, which starts from the pause; 3 runs once its resume went.
    // A phase left from another job is no recut of this one (its tick drops it).
    return s.recutPhase >= 2 && s.paused && s.recutGeneration == s.jobGeneration;
}

bool ToolAtRecutPoint(const JobSnapshot& s) {
    // Height matters only for a resume's pierce, where the torch has to light at the height of the
    // pause point; a recut is judged in XY alone.
    if (s.pierceForResume && std::fabs(s.toolZ - s.anchorZ) > kRecutAtPointMm) return false;
    return std::hypot(s.toolX - s.recutBX, s.toolY - s.recutBY) <= kRecutAtPointMm;
}

bool StandsForPierce(const JobSnapshot& s) {
    if (s.motionInStatus) return false;
    // A status between the return's pieces may show the head idle over the point at the safe
    // height: only one that shows all of it run counts.
    return !s.pierceForResume || !s.pierceAfterReturn || s.allSentDone;
}

bool ResumePierceStands(const JobSnapshot& s) {
    return s.pierceForResume && RecutHoldsPause(s);
}

// Phase 4 alone is not enough: while its step is still posted or held, the dwell has not begun.
bool PierceDwellRuns(const JobSnapshot& s) {
    return s.recutPhase == 4 && !s.recutStepPosted && !s.recutStepHeld;
}

// Wider than TorchMayBeLit once a status exists: with the output shown on and an OFF awaited this
// stays true, while TorchMayBeLit is already false. A missing status alone does not make it true;
// TorchOffUnseenInPause covers that through TorchSeenOff.
bool TorchLit(const JobSnapshot& s) {
    return s.torchOn || s.torch.statusOn || s.torch.awaited.value_or(false);
}

bool TorchOffUnseenInPause(const JobSnapshot& s) {
    return s.paused && (TorchLit(s) || !TorchSeenOff(s.torch));
}

bool AwayFromPausePoint(const JobSnapshot& s) {
    return DisplacedInXY(s.toolX - s.anchorX, s.toolY - s.anchorY);
}

RunButtonInputs RunButtonFrom(const JobSnapshot& s) {
    RunButtonInputs in;
    in.connected = s.connected;
    in.eStopInput = s.eStopInput;
    in.eStopLatched = s.eStopLatched;
    in.limitX = s.limitX;
    in.limitY = s.limitY;
    in.limitZ = s.limitZ;
    in.needsReset = s.needsReset;
    in.isRunning = s.running;
    in.isPaused = s.paused;
    in.reverseRunning = s.reverseRunning;
    return in;
}

PauseInputs PauseFrom(const JobSnapshot& s) {
    PauseInputs in;
    in.pausePend = s.pausing;
    in.resumePend = s.resuming;
    in.stopPend = s.stopping;
    in.isRunning = s.running;
    in.isPaused = s.paused;
    in.macroRunning = s.mcodeMacroRunning;
    in.reverseRunning = s.reverseRunning;
    return in;
}

CancelInputs CancelFrom(const JobSnapshot& s) {
    CancelInputs in;
    in.stopPend = s.stopping;
    in.pausePend = s.pausing;
    // While the question is open or due, another Cancel click ends in AntiSpam and does not ask
    // twice.
    in.cancelConfirmPend = s.cancelAsked;
    in.mdiActive = s.mdiActive;
    in.isRunning = s.running;
    in.isPaused = s.paused;
    return in;
}

MdiGate MdiGateFrom(const JobSnapshot& s) {
    MdiGate gate;
    gate.eStopInput = s.eStopInput;
    gate.eStopLatched = s.eStopLatched;
    gate.needsReset = s.needsReset;
    gate.limitX = s.limitX;
    gate.limitY = s.limitY;
    gate.limitZ = s.limitZ;
    gate.pausePend = s.pausing;
    gate.resumePend = s.resuming;
    gate.stopPend = s.stopping;
    gate.resetPend = s.resetting;
    gate.isRunning = s.running;
    gate.isPaused = s.paused;
    return gate;
}

RecutGate RecutGateFrom(const JobSnapshot& s) {
    RecutGate g;
    g.connected = s.connected;
    g.isPaused = s.paused;
    g.recutPhase = s.recutPhase;
    g.eventCode = s.eventCode;
    g.macroRunning = s.mcodeMacroRunning;
    g.boundaryNotCut = s.boundaryNotCut;
    g.fromRev = s.fromRev;
    g.reverseRunning = s.reverseRunning;
    g.pausePend = s.pausing;
    g.resumePend = s.resuming;
    g.stopPend = s.stopping;
    g.resetPend = s.resetting;
    return g;
}

AxisSetInputs AxisSetFrom(const JobSnapshot& s, std::int32_t axis, bool allowInPause) {
    AxisSetInputs in;
    // A plan being computed counts as running.
    in.running = s.running || s.planPending;
    in.isPaused = s.paused;
    in.pausePend = s.pausing;
    in.resumePend = s.resuming;
    in.stopPend = s.stopping;
    in.resetPend = s.resetting;
    in.reverseRunning = s.reverseRunning;
    in.macroRunning = s.mcodeMacroRunning;
    // Only a recut that holds the pause is hidden: phase 4, paused, in the same job becomes 0,
    // while phase 1 or a phase left from another job passes through unchanged.
    in.recutPhase = RecutHoldsPause(s) ? 0 : s.recutPhase;
    in.axis = axis;
    in.allowInPause = allowInPause;
    return in;
}

HeldMoveInputs HeldMoveFrom(const JobSnapshot& s, std::uint64_t generation, bool inPause) {
    HeldMoveInputs in;
    const bool pending = s.pausing || s.resuming || s.stopping || s.resetting;
    // The generation ties the move to the job it was held for: held in generation 5 with the job
    // now at 6, it is dropped whatever the torch shows. Since running stays true through a pause,
    // pausing a program run holds its first move and does not drop it.
    in.jobStands = s.jobGeneration == generation && s.connected && !s.stopped && !AnyAlarm(s) &&
                   (inPause ? s.paused : s.running);
    // A move of a pause never goes behind a box (the cancel's question among them).
    in.held = inPause ? pending || s.modalWaitOpen || s.cancelAsked : pending || s.paused;
    // Uses TorchSeenOff, not the negation of TorchMayBeLit, because an OFF merely on its way must
    // not release the move.
    in.torchSeenOff = TorchSeenOff(s.torch);
    return in;
}

RecutTickInputs RecutTickFrom(const JobSnapshot& s, std::int64_t nowMs) {
    RecutTickInputs in;
    in.phase = s.recutPhase;
    in.isRunning = s.running;
    in.isPaused = s.paused;
    in.pausePend = s.pausing;
    in.stopPend = s.stopping;
    in.resetPend = s.resetting;
    in.cancelConfirmPend = s.cancelAsked;
    in.reverseRunning = s.reverseRunning;
    in.pierceInPlace = s.recutPierceInPlace;
    in.pierceForResume = s.pierceForResume;
    in.returning = s.recutReturning;
    in.pastCutEnd = s.feedPastCutEnd;
    in.x = s.toolX;
    in.y = s.toolY;
    // The time comes from the caller, since the snapshot carries no clock.
    in.nowMs = nowMs;
    return in;
}
