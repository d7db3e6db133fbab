// The job as one read of the main window's flags, and the inputs of the job's decisions filled from
// it: what the command gate and the selectors of each command see is the same moment of the job.
#pragma once

#include <cstdint>

#include "job/JobEvent.h"
#include "job/logic/JobControl.h"
#include "job/logic/ManualOperation.h"
#include "job/logic/MdiLine.h"
#include "job/logic/Recut.h"

struct JobSnapshot {
    // ---- the link and the job's flags
    bool connected = false;
    bool running = false;      // a job, its plan or an MDI move runs (or is paused)
    bool planPending = false;  // Run's plan is being computed
    bool pausing = false;      // a pause was sent and is not confirmed yet
    bool paused = false;
    bool resuming = false;
    bool stopping = false;
    bool stopped = false;  // a stop, a flush or an alarm ended the last job
    bool resetting = false;
    bool reverseRunning = false;
    bool fromRev = false;
    bool mdiActive = false;
    bool cancelAsked = false;  // the cancel's question is open or due
    std::uint64_t jobGeneration = 0;
    JobEvent eventCode = JobEvent::None;
    bool boundaryNotCut = true;

    // ---- alarms
    bool eStopInput = false;
    bool eStopLatched = false;
    bool needsReset = false;
    bool limitX = false;
    bool limitY = false;
    bool limitZ = false;

    // ---- the recut, and its pierce sequence (phases 2 and 4: stand at B, light, dwell, feed), which
    // also serves a resume that lights the torch again at the pause point
    std::int32_t recutPhase = 0;
    std::uint64_t recutGeneration = 0;
    bool recutStepPosted = false;  // one of its steps waits as a deferred call
    bool recutStepHeld = false;    // one of its steps waits for a box to close
    double recutBX = 0;            // B, where the recut's reverse halted (a resume's: the pause point)
    double recutBY = 0;
    bool recutPierceInPlace = false;
    bool pierceForResume = false;    // the sequence is a resume's, not a recut's
    bool pierceAfterReturn = false;  // the resume's return move went out: B is reached once it ran
    bool recutReturning = false;     // the recut's return to P has not run to its end
    bool feedPastCutEnd = false;     // the feed is past the cut's M5 (resumeCutEnd)

    // ---- what else runs or is open
    bool programLoading = false;
    bool macroRun = false;           // an event script or an editor test run on the macro thread
    bool mcodeMacroRunning = false;  // the job's own M-code macro
    bool modalWaitOpen = false;      // a box, a dialog or another nested event loop of the console
    // A move waits for a status to show the torch off (HeldMoveStep): a program run's first move,
    // and one of a pause (a jog, a step, an MDI line, go to zero, a reverse, a resume).
    bool moveHeld = false;
    bool moveHeldInPause = false;
    bool fromLineStartDue = false;  // a run from a line paused before its start move: the resume makes it

    // ---- manual motion
    bool buttonJogHeld = false;    // a jog button's press runs a continuous jog
    bool remoteJogActive = false;  // a remote key holds a jog (or its step jog's key is held)
    bool stepJogInFlight = false;  // an idle step jog has not been seen done
    bool jogStopUnseen = false;    // a continuous jog's StopJog went out, no status has shown it stopped
    bool motionInStatus = false;   // the last status shows the machine moving
    bool motionUnseen = false;     // a move (a record, a step in a pause) went out after the last
                                   // status was asked

    // ---- the tool and the torch
    double toolX = 0;
    double toolY = 0;
    double toolZ = 0;
    double anchorX = 0;  // the pause point
    double anchorY = 0;
    double anchorZ = 0;
    bool allSentDone = false;  // the last status shows all the console sent run, the board drained
    bool torchOn = false;      // output 1 as commanded or last seen
    TorchView torch;
};

// ---- what the snapshot says in the words the decisions use
bool EStopBlocks(const JobSnapshot& s);  // e-stop input, latched e-stop, or a reset owed
bool AnyAlarm(const JobSnapshot& s);     // those or a limit input
bool RunningUnpaused(const JobSnapshot& s);
// A jog is held or still running, or a move of the pause waits for the torch to be seen off.
bool JogActive(const JobSnapshot& s);
// The recut of this job stands paused in one of its own steps: halted at B, its resume or pierce
// due, or its lit dwell.
bool RecutHoldsPause(const JobSnapshot& s);
// The tool stands at B (within 0.05 mm in XY; a resume's B is the pause point, in Z too).
bool ToolAtRecutPoint(const JobSnapshot& s);
// The last status shows the head standing: not moving, and for a resume's sequence with its return
// run to the end (the pierce's own check refuses a head that stands away from B).
bool StandsForPierce(const JobSnapshot& s);
// A resume's pierce sequence stands in the pause (returning, at the pause point, or lit there).
bool ResumePierceStands(const JobSnapshot& s);
// The sequence's lit dwell runs: phase 4 with its pierce step done.
bool PierceDwellRuns(const JobSnapshot& s);
// Output 1 is or may be on: as commanded, as the last status shows it, or an ON on its way.
bool TorchLit(const JobSnapshot& s);
// Paused, and no status asked after the last SetOut1 has shown output 1 off yet: it is or may be
// lit, or its OFF is on its way. A move of the pause waits until a status shows it off.
bool TorchOffUnseenInPause(const JobSnapshot& s);
// The tool stands more than 0.05 mm from the pause point in XY.
bool AwayFromPausePoint(const JobSnapshot& s);

// ---- the inputs of the job's decisions
RunButtonInputs RunButtonFrom(const JobSnapshot& s);
PauseInputs PauseFrom(const JobSnapshot& s);
CancelInputs CancelFrom(const JobSnapshot& s);
MdiGate MdiGateFrom(const JobSnapshot& s);
RecutGate RecutGateFrom(const JobSnapshot& s);
// A recut that holds the pause ends before the set: the set then sees a plain pause.
AxisSetInputs AxisSetFrom(const JobSnapshot& s, std::int32_t axis, bool allowInPause);
// The move held for the torch in the job `generation`: a move of a pause (`inPause`) or a program
// run's first move.
HeldMoveInputs HeldMoveFrom(const JobSnapshot& s, std::uint64_t generation, bool inPause);
RecutTickInputs RecutTickFrom(const JobSnapshot& s, std::int64_t nowMs);
