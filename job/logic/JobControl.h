// The job buttons' decisions, free of the window: what the Run button does in the current state,
// which branch a Pause click takes, what a Cancel does, how a resume returns to the job, the
// pre-run checklist, the torch around a program run (off before its first move and at its end),
// and the banner of an interrupted job.
#pragma once

#include <wx/string.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "job/JobEvent.h"
#include "motion/GcodeBlock.h"
#include "motion/MotionSegment.h"

// ---- the Run / Cancel / Reset button
enum class RunButtonAction {
    NoConnection,    // refused with a message
    ResetWithAlarm,  // an alarm input is present: reset and wait for the board
    SoftReset,       // only the remote's e-stop is left to clear
    Cancel,          // a job runs, is paused or reverses
    Run,
};
struct RunButtonInputs {
    bool connected = false;
    bool eStopInput = false;
    bool eStopLatched = false;
    bool limitX = false;
    bool limitY = false;
    bool limitZ = false;
    bool needsReset = false;
    bool isRunning = false;
    bool isPaused = false;
    bool reverseRunning = false;
};
RunButtonAction SelectRunButtonAction(const RunButtonInputs& in);

// Threading cycles (G32, G33, G76) cannot be cut; true when the program holds one.
bool HasThreadingBlock(const std::vector<GcodeBlock>& blocks);

// ---- the pre-run checklist
struct ChecklistInputs {
    double x = 0;  // tool position, mm
    double y = 0;
    bool inches = false;  // display unit
    bool thcOutputOn = true;
    bool arcMonitorEnabled = true;
    bool m3TouchOff = true;
    bool vdAlert = false;
};
// Axis off zero by more than this (mm) is listed.
inline constexpr double kChecklistZeroToleranceMm = 0.1;
// The translated lines, in order (X, Y, THC, arc monitor, touch-off, arc voltage); empty: no dialog.
std::vector<wxString> PreRunChecklist(const ChecklistInputs& in);
// The dialog text: header, each line behind "\n  - ", footer.
wxString PreRunChecklistText(const std::vector<wxString>& lines);

// ---- the Pause / Resume button
enum class PauseBranch {
    AntiSpam,  // a pause, resume or stop is pending: only the log line
    Macro,     // an M-code macro runs: abort it, flush, then pause
    Reverse,   // reverse feeding runs: stop it, then pause
    Resume,    // paused: resume
    Forward,   // running: pause
    None,
};
struct PauseInputs {
    bool pausePend = false;
    bool resumePend = false;
    bool stopPend = false;
    bool isRunning = false;
    bool isPaused = false;
    bool macroRunning = false;
    bool reverseRunning = false;
};
PauseBranch SelectPauseBranch(const PauseInputs& in);

// ---- resume
enum class ResumeMode {
    Plain = 0,  // ResumeMotion: the board's held queue goes on
    Flush = 1,  // the queue is flushed and fed again from the pause boundary
    Abort = 2,  // the boundary is gone from the buffer: nothing is done
};
struct ResumeInputs {
    bool fromReverse = false;
    bool boundaryFound = false;
    bool displaced = false;   // moved away from the pause point in XY, or off the path
    bool drained = false;     // the pause was confirmed by the queue draining
    bool macroEvent = false;  // the job paused for a failed or aborted M-code macro
    bool nothingFed = false;  // none of the buffer went out yet (paused while the plan was computed)
    // Records went out, but the board's last executed one is older than all of them (paused right
    // after Run, before it executed the first).
    bool boundaryBeforeBuffer = false;
    // The cut was lit as the pause was confirmed (CutLitAtPause), and output 1 may be on now
    // (TorchMayBeLit).
    bool litAtPause = false;
    bool torchLit = false;
    // The feed opens on a cut the program cuts lit (ProgramCutsLitAt): only there does the
    // resume light the torch itself.
    bool feedCutsLit = false;
    bool zMoved = false;  // moved in Z alone by more than 0.05 mm (ZOnlyJog)
};
struct ResumeDecision {
    ResumeMode mode = ResumeMode::Plain;
    bool returnToAnchor = false;   // a direct move back to the pause point first
    bool fromBufferStart = false;  // a flush resume feeds the whole buffer again
    // The cut was lit at the pause, the torch is off now, and the feed opens on a cut the program
    // cuts lit: once the head stands at the pause point (a height moved in the pause is returned
    // too) the torch goes on there and the pierce time is dwelt before the feed opens.
    bool pierce = false;
};
ResumeDecision SelectResume(const ResumeInputs& in);
// A resume decided once, at its click (or at the recut's B), and carried through its deferred
// stages (the return to the pause point, the standstill there, the pierce) to the feed.
struct ResumePlan {
    ResumeDecision decision;
    std::uint32_t feedIndex = 0;  // where a flush resume feeds again from (ResumeFeedIndex)
    bool fromReverse = false;
    bool flushed = false;  // the board's queue was flushed already, before the return
};
// The records from `from` on open on a cutting move (not a rapid) of a stretch the program cuts
// lit: the last torch M-code before `from` is an M3 or M4, and no M3, M4, M5 or program end comes
// before that move. Where the feed opens before the program's M3, the M3 lights the torch; where
// only its M5 is left, nothing is cut.
bool ProgramCutsLitAt(const std::vector<MotionSegment>& segments, std::uint32_t from);
// The first M5, M2 or M30 record from `from` on (the buffer's size: none): where the cut a feed
// goes on with from there ends.
std::uint32_t CutEndIndex(const std::vector<MotionSegment>& segments, std::uint32_t from);
// Whether the cut counts as lit at the pause just confirmed: output 1 may be on, or the pause ends
// a reverse that started from a lit pause (the feed starts again where the reverse stopped).
bool CutLitAtPause(bool torchMayBeLit, bool endsReverse, bool litBefore);
// The pierce time of "/Torch/TimeS", read as milliseconds: 0 for a negative or non-finite value.
double PierceDwellMs(double torchTimeS);
// Where a flush resume feeds again, from the pause point `at`. The boundary is the last
// segment the board executed completely, so a forward job goes on with the one after it
// (resending the boundary would run back from the pause point to its end and cut that stretch
// twice); after a reverse, with the line the head stands on (ReversePauseIndex): the boundary
// itself when the head holds at its start, the line below it when the reverse had gone on into it.
std::uint32_t ResumeFeedIndex(const std::vector<MotionSegment>& segments, std::uint32_t boundaryIndex,
                              bool fromReverse, const std::array<double, 3>& at);
// The tool is away from the pause point when it moved more than 0.05 mm in XY.
bool DisplacedInXY(double dx, double dy);
// Only Z moved (by more than 0.05 mm): the corrected height is kept, no return move.
bool ZOnlyJog(bool displaced, double dz);

// ---- Cancel
enum class CancelAction {
    AntiSpam,      // a stop, pause or cancel is pending: only the log line
    StopMdiMove,   // an MDI move runs: pause it and turn the pause into a stop, no dialog
    AskNow,        // already paused: ask at once
    PauseThenAsk,  // pause first, ask once the pause is confirmed
};
struct CancelInputs {
    bool stopPend = false;
    bool pausePend = false;
    bool cancelConfirmPend = false;
    bool mdiActive = false;
    bool isRunning = false;
    bool isPaused = false;
};
CancelAction SelectCancelAction(const CancelInputs& in);

// ---- the torch around a program run
struct TorchView {
    bool haveStatus = false;      // a status came since the connect
    bool statusOn = false;        // the last status shows output 1 on
    std::optional<bool> awaited;  // the state of a SetOut1 still awaited
    bool unconfirmed = false;     // a SetOut1 awaits its effect (or its re-sends gave up)
};
// Output 1 may be on: no status yet, an ON awaited, or the last status shows it on with no OFF on
// its way. A program run then switches it off before its first move and at its end.
bool TorchMayBeLit(const TorchView& t);
// The board shows output 1 off and no SetOut1 still owes its effect.
bool TorchSeenOff(const TorchView& t);

// A move held until a status asked after the torch's OFF shows output 1 off (a program run's first
// move, or a move of a pause whose torch is or may be lit), at each status.
enum class HeldMoveStep {
    Wait,  // not yet, or the job is held (for a program run's first move: paused, pausing, resuming,
           // a stop or reset pending; for a move of a pause: a command pending or a box open)
    Go,    // the torch is off: the move may go
    Drop,  // the job is gone: a stop, an alarm, a disconnect, another job or (for a move of a
           // pause) the end of that pause came first
};
struct HeldMoveInputs {
    bool jobStands = false;  // its job generation still stands, connected, no stop, no alarm
    bool held = false;
    bool torchSeenOff = false;
};
HeldMoveStep StepHeldMove(const HeldMoveInputs& in);

// ---- the interrupted job's banner
// The banner text key of why the job was interrupted; empty when the event has no banner of its
// own (none, a macro aborted by Pause, an unknown value).
wxString EventBannerKey(JobEvent event);
