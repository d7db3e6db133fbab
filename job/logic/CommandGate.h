// The one decision for every command that moves the machine or switches the torch, free of the
// window: an operator's command (from a button, a key of the keyboard, the remote or the pendant,
// or an MDI line) or a deferred step of the job (the recut's steps, a move held for the torch,
// the start move of a run from a line, the cancel's answer), taken against one snapshot of the
// job. The answer is to go ahead, to go ahead once a recut standing in its pause has ended with
// the torch off, to go ahead once a status shows the torch of a pause off, or to refuse in the
// refusal's own form. A settings Apply that reconfigures the board asks too: a new
// configuration under a moving head moves it other than planned.
//
// The gate decides whether a command may act; how it acts (which branch of the Pause button, the
// rezero or a direct set, a paused or an idle MDI line) stays with the selectors each command
// calls on the same snapshot. Releases, Escape, Stop, Cancel, Pause and Disconnect never ask: they
// act at once. The macro API keeps its own rule on the macro thread.
#pragma once

#include <wx/string.h>

#include <cstdint>

#include "job/logic/JobSnapshot.h"

enum class Command : std::uint8_t {
    // ---- the operator's
    Run,          // Run's start, and again after its checklist
    RunFromLine,  // at the click, and again after its question
    MdiLine,
    ButtonJog,  // a jog button's press: a continuous jog or a step
    RemoteJog,  // a jog key of the keyboard, the remote or the pendant
    GoToZero,
    AxisSet,  // a zero pill, an axis read-out, a zero key (`axis`, `allowInPause`)
    TorchOn,  // the torch button's (or its key's) toggle, by the state it asks for
    TorchOff,
    OtherOutput,  // output 2 (THC) or 3: refused as the torch is, it leaves a recut alone
    Recut,
    Reverse,         // the operator's (the recut's own reverse starts from the pause it is given)
    Resume,          // the Pause button's resume branch, and again after the resume's question
    CancelAnswer,    // the cancel's question was answered: Yes flushes the job, No may resume it
    CancelQuestion,  // the cancel's question is about to open: a lit dwell goes out first
    // a settings group's Apply that sends the board a new configuration
    SettingsApply,
    // ---- deferred steps (`generation`: the job, or the recut, they were posted for)
    RecutResume,      // the recut's resume at B, to fire on the way
    RecutPierce,      // the pierce in place: the torch on at B, the dwell starts
    RecutResumeLit,   // the dwell is over: the resume with the arc lit
    RecutTick,        // the recut's step of a status
    ReleaseHeldMove,  // a move held until a status showed the torch off (a program run's first
                      // move, or a move of a pause)
    FromLineStartMove,
};
inline constexpr int kCommandCount = static_cast<int>(Command::FromLineStartMove) + 1;

struct CommandRequest {
    Command command = Command::Run;
    std::uint64_t generation = 0;
    std::int32_t axis = 0;
    bool allowInPause = false;  // AxisSet: a set in the pause; ReleaseHeldMove: a move of a pause
};

enum class GateAnswer {
    Go,
    GoAfterRecut,  // the recut standing in its pause ends first, the torch switched off (a move
                   // then waits until a status shows it off)
    GoTorchOff,    // SetOut1 off goes out first, and the move waits until a status shows it off: a
                   // pause's lit torch never travels with the head
    Refuse,
};

enum class RefusalForm {
    Silent,
    Box,     // a message box: `key`, `caption`, `style`
    Banner,  // a timed banner message (for keys that repeat): `key`
    Log,     // a line `text` under `tag` to the pause log or the diagnostic log
};
enum class RefusalLog { Pause, Diag };

struct Refusal {
    RefusalForm form = RefusalForm::Silent;
    const wxChar* key = nullptr;
    const wxChar* caption = nullptr;
    long style = 0;
    RefusalLog log = RefusalLog::Pause;
    const char* tag = nullptr;
    const char* text = nullptr;
    // Deferred steps only: refused for now, the step stays due (else the step is dropped).
    bool later = false;
};

struct GateVerdict {
    GateAnswer answer = GateAnswer::Go;
    Refusal refusal;
    const char* cell = "go";  // the row that answered; "go" when none did
};

GateVerdict AskGate(const CommandRequest& request, const JobSnapshot& s);

// The deferred step a recut action is taken as (Resume, PierceAtB or ResumeLit).
Command RecutStepCommand(RecutAction action);
