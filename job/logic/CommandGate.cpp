#include "job/logic/CommandGate.h"

#include <initializer_list>

namespace {

using C = Command;

// The commands a row applies to.
class Commands {
public:
    constexpr Commands(std::initializer_list<Command> commands) {
        for (const Command c : commands) bits_ |= std::uint32_t{1} << static_cast<int>(c);
    }
    constexpr bool Has(Command c) const { return (bits_ & (std::uint32_t{1} << static_cast<int>(c))) != 0; }

private:
    std::uint32_t bits_ = 0;
};
static_assert(kCommandCount <= 32);

using When = bool (*)(const CommandRequest&, const JobSnapshot&);

// One cell: for these commands, when this holds, this answer. Rows are tried in order and the
// first that holds answers; a condition reads only the fields it cares about.
struct GateRow {
    const char* cell;
    Commands commands;
    When when;
    GateAnswer answer;
    Refusal refusal;
};

constexpr long kWarn = wxOK | wxICON_WARNING;
constexpr long kError = wxOK | wxICON_ERROR;

constexpr Refusal Silent() {
    return {};
}
constexpr Refusal Later() {
    Refusal r;
    r.later = true;
    return r;
}
constexpr Refusal Box(const wxChar* key, const wxChar* caption, long style = kWarn) {
    Refusal r;
    r.form = RefusalForm::Box;
    r.key = key;
    r.caption = caption;
    r.style = style;
    return r;
}
constexpr Refusal Banner(const wxChar* key) {
    Refusal r;
    r.form = RefusalForm::Banner;
    r.key = key;
    return r;
}
constexpr Refusal LogLine(RefusalLog log, const char* tag, const char* text) {
    Refusal r;
    r.form = RefusalForm::Log;
    r.log = log;
    r.tag = tag;
    r.text = text;
    return r;
}
constexpr Refusal PauseLine(const char* text) {
    return LogLine(RefusalLog::Pause, "PAUSE", text);
}
constexpr Refusal RecutLine(const char* text) {
    return LogLine(RefusalLog::Diag, "RECUT", text);
}

constexpr Refusal kMacroBox = Box(wxT("message.macro_run_blocks_motion"), wxT("caption.macro_running"));
constexpr Refusal kLoadingBox = Box(wxT("message.program_loading"), wxT("caption.file_in_use"));
constexpr Refusal kHeadMovesBox = Box(wxT("message.head_moving"), wxT("caption.jogging"));

bool Pending(const JobSnapshot& s) {
    return s.pausing || s.resuming || s.stopping || s.resetting;
}

// The phase a deferred recut step was posted in.
std::int32_t StepPhase(Command c) {
    return c == Command::RecutResume ? 3 : 4;
}

// The recut the step was posted for is still the one under way, in the step's phase.
bool RecutStepOwned(const CommandRequest& r, const JobSnapshot& s) {
    return r.generation == s.recutGeneration && s.recutPhase == StepPhase(r.command);
}

// The job the recut step was posted for, paused at B with nothing pending.
bool RecutJobStands(const CommandRequest& r, const JobSnapshot& s) {
    return s.jobGeneration == r.generation && s.connected && s.paused && !Pending(s) && !s.cancelAsked &&
           !s.reverseRunning;
}

HeldMoveStep HeldMoveNow(const CommandRequest& r, const JobSnapshot& s) {
    return StepHeldMove(HeldMoveFrom(s, r.generation, r.allowInPause));
}

// clang-format off
constexpr GateRow kRows[] = {
    // ---- a program being read: what it replaces must not run
    {"program loading", {C::Run, C::RunFromLine},
     [](const CommandRequest&, const JobSnapshot& s) { return s.programLoading; },
     GateAnswer::Refuse, kLoadingBox},

    // ---- no link
    {"no link", {C::Run, C::MdiLine},
     [](const CommandRequest&, const JobSnapshot& s) { return !s.connected; },
     GateAnswer::Refuse, Box(wxT("message.process_no_connection"), wxT("caption.no_connection"))},
    {"no link", {C::RunFromLine},
     [](const CommandRequest&, const JobSnapshot& s) { return !s.connected; },
     GateAnswer::Refuse, Box(wxT("message.controller_not_connected"), wxT("caption.error"), kError)},
    {"no link", {C::GoToZero},
     [](const CommandRequest&, const JobSnapshot& s) { return !s.connected; },
     GateAnswer::Refuse, Box(wxT("message.controller_not_connected"), wxT("caption.no_connection"))},
    {"no link", {C::ButtonJog},
     [](const CommandRequest&, const JobSnapshot& s) { return !s.connected; },
     GateAnswer::Refuse, Box(wxT("message.no_connection_generic"), wxT("caption.jogging"))},
    {"no link", {C::AxisSet, C::TorchOn, C::TorchOff, C::OtherOutput},
     [](const CommandRequest&, const JobSnapshot& s) { return !s.connected; },
     GateAnswer::Refuse, Box(wxT("message.no_connection_generic"), wxT("caption.no_connection"))},
    {"no link", {C::RemoteJog, C::Reverse, C::Resume, C::CancelAnswer, C::FromLineStartMove},
     [](const CommandRequest&, const JobSnapshot& s) { return !s.connected; },
     GateAnswer::Refuse, Silent()},

    // ---- alarms: an axis must be able to leave its limit switch, so a jog minds only the e-stop
    {"alarm", {C::Run, C::GoToZero, C::TorchOn, C::TorchOff, C::OtherOutput},
     [](const CommandRequest&, const JobSnapshot& s) { return AnyAlarm(s); },
     GateAnswer::Refuse, Silent()},
    {"alarm", {C::RunFromLine},
     [](const CommandRequest&, const JobSnapshot& s) { return AnyAlarm(s); },
     GateAnswer::Refuse, Box(wxT("message.run_from_line_alarm"), wxT("caption.error"))},
    // ---- a jog holds or runs (a jog button or key held, a step chain on its way, a move of a pause
    // waiting for the torch to be seen off): what is planned
    // now would start from a point the head is leaving, also before the status that makes the job
    // count as running. A pause's return to its point is planned from the head too: there a move
    // that may still run counts as well (the last status shows motion, or it cannot show yet a
    // move sent or a jog released after it was asked).
    {"head moves", {C::Run, C::RunFromLine, C::MdiLine, C::GoToZero, C::SettingsApply},
     [](const CommandRequest&, const JobSnapshot& s) { return JogActive(s); },
     GateAnswer::Refuse, kHeadMovesBox},
    {"head moves", {C::Resume, C::Reverse},
     [](const CommandRequest&, const JobSnapshot& s) {
         return s.paused && (JogActive(s) || s.jogStopUnseen || s.motionInStatus || s.motionUnseen);
     },
     GateAnswer::Refuse, kHeadMovesBox},

    {"alarm, pending or running", {C::MdiLine},
     [](const CommandRequest&, const JobSnapshot& s) { return MdiLineRefused(MdiGateFrom(s)); },
     GateAnswer::Refuse, Box(wxT("message.edit_program_running"), wxT("caption.program_running"))},
    {"job runs", {C::ButtonJog, C::RemoteJog},
     [](const CommandRequest&, const JobSnapshot& s) { return RunningUnpaused(s); },
     GateAnswer::Refuse, Silent()},
    {"e-stop", {C::ButtonJog, C::RemoteJog},
     [](const CommandRequest&, const JobSnapshot& s) { return EStopBlocks(s); },
     GateAnswer::Refuse, Silent()},
    // One move of a pause at a time waits for the torch: a second jog would start with the first.
    {"move held", {C::ButtonJog, C::RemoteJog},
     [](const CommandRequest&, const JobSnapshot& s) { return s.moveHeldInPause; },
     GateAnswer::Refuse, Silent()},

    // ---- the job's own state
    {"job runs", {C::Run},
     [](const CommandRequest&, const JobSnapshot& s) { return s.running || s.paused || s.reverseRunning; },
     GateAnswer::Refuse, Silent()},
    {"job runs", {C::RunFromLine},
     [](const CommandRequest&, const JobSnapshot& s) { return RunningUnpaused(s) || s.reverseRunning; },
     GateAnswer::Refuse, Box(wxT("message.run_from_line_stop_first"), wxT("caption.error"))},
    {"job runs", {C::GoToZero},
     [](const CommandRequest&, const JobSnapshot& s) { return RunningUnpaused(s); },
     GateAnswer::Refuse, Box(wxT("message.goto_zero_stop_or_pause"), wxT("caption.program_running"))},
    {"no set now", {C::AxisSet},
     [](const CommandRequest& r, const JobSnapshot& s) {
         return SelectAxisSetPath(AxisSetFrom(s, r.axis, r.allowInPause)) == AxisSetPath::Refused;
     },
     GateAnswer::Refuse, Box(wxT("message.no_rezero_pausing"), wxT("caption.axis_position"))},
    {"not paused", {C::Reverse},
     [](const CommandRequest&, const JobSnapshot& s) { return !s.paused; },
     GateAnswer::Refuse, PauseLine("  -> ABORTADO: no esta en pausa")},
    {"reverse runs", {C::Reverse},
     [](const CommandRequest&, const JobSnapshot& s) { return s.reverseRunning; },
     GateAnswer::Refuse, PauseLine("  -> ABORTADO: reverse ya en curso")},
    {"pending", {C::Reverse},
     [](const CommandRequest&, const JobSnapshot& s) { return Pending(s); },
     GateAnswer::Refuse, PauseLine("  -> ABORTADO: hay un comando pendiente")},
    {"pending", {C::Resume},
     [](const CommandRequest&, const JobSnapshot& s) { return s.pausing || s.resuming || s.stopping; },
     GateAnswer::Refuse, PauseLine("  -> BLOQUEADO por anti-spam (ya hay un comando pendiente)")},
    {"not paused", {C::Resume},
     [](const CommandRequest&, const JobSnapshot& s) { return !s.paused; },
     GateAnswer::Refuse, Silent()},
    // A new configuration (steps per mm, input polarity) under a moving machine moves it other
    // than planned.
    {"job runs", {C::SettingsApply},
     [](const CommandRequest&, const JobSnapshot& s) { return s.running || s.paused; },
     GateAnswer::Refuse, Box(wxT("message.settings_apply_busy"), wxT("caption.program_running"))},
    {"head moves", {C::SettingsApply},
     [](const CommandRequest&, const JobSnapshot& s) { return s.motionInStatus || s.jogStopUnseen; },
     GateAnswer::Refuse, kHeadMovesBox},
    {"job gone", {C::CancelAnswer},
     [](const CommandRequest&, const JobSnapshot& s) { return !s.paused || s.stopped; },
     GateAnswer::Refuse, Silent()},

    // ---- a macro on the macro thread moves the machine itself: the operator's motion would cut
    // into its moves, and a job's M-code macros would fail on the busy engine
    {"macro runs", {C::Run, C::RunFromLine, C::MdiLine, C::ButtonJog, C::GoToZero},
     [](const CommandRequest&, const JobSnapshot& s) { return s.macroRun; },
     GateAnswer::Refuse, kMacroBox},
    {"macro runs", {C::RemoteJog},  // a held key repeats: a banner, not a box per repeat
     [](const CommandRequest&, const JobSnapshot& s) { return s.macroRun; },
     GateAnswer::Refuse, Banner(wxT("message.macro_run_blocks_motion"))},

    // ---- a move sent or a jog released since the last status was asked may still run, and no
    // status has shown it yet (nor, idle, counted the job as running): nothing is planned from
    // the head until one has.
    {"head may move", {C::Run, C::RunFromLine, C::MdiLine, C::GoToZero},
     [](const CommandRequest&, const JobSnapshot& s) { return s.jogStopUnseen || s.motionUnseen; },
     GateAnswer::Refuse, kHeadMovesBox},

    // ---- Recut: only after an event interrupted a cut, and never over a moving head, whose
    // travel it would count as its reverse
    {"no recut now", {C::Recut},
     [](const CommandRequest&, const JobSnapshot& s) { return !RecutAllowed(RecutGateFrom(s)); },
     GateAnswer::Refuse, Silent()},
    {"program loading", {C::Recut},
     [](const CommandRequest&, const JobSnapshot& s) { return s.programLoading; },
     GateAnswer::Refuse, kLoadingBox},
    {"head moves", {C::Recut},
     [](const CommandRequest&, const JobSnapshot& s) { return JogActive(s) || s.motionInStatus || s.motionUnseen; },
     GateAnswer::Refuse, RecutLine("Recut rechazado: un jog en marcha o el ultimo estado muestra movimiento")},

    // ---- the recut standing in its pause (halted at B, its pierce due, the lit dwell): a manual
    // move, a run from a line, a set axis or the torch switched off end it first, the torch off,
    // and then do what the pause allows. Resume goes on lit; the torch's ON keeps the recut.
    {"recut in its pause",
     {C::MdiLine, C::ButtonJog, C::RemoteJog, C::GoToZero, C::AxisSet, C::RunFromLine, C::Reverse, C::TorchOff},
     [](const CommandRequest&, const JobSnapshot& s) { return RecutHoldsPause(s); },
     GateAnswer::GoAfterRecut, Silent()},

    // ---- a resume that lights the torch again at the pause point runs the recut's pierce
    // sequence: a second Resume waits for it, but in the lit dwell ends the dwell and cuts on, as
    // in the recut's. The cancel's question never opens over a lit dwell.
    {"resume under way", {C::Resume},
     [](const CommandRequest&, const JobSnapshot& s) { return ResumePierceStands(s) && !PierceDwellRuns(s); },
     GateAnswer::Refuse, PauseLine("  -> BLOQUEADO: el resume ya esta en curso (vuelta al ancla o pierce)")},
    {"lit dwell", {C::CancelQuestion},
     [](const CommandRequest&, const JobSnapshot& s) { return RecutHoldsPause(s) && s.recutPhase == 4; },
     GateAnswer::GoAfterRecut, Silent()},

    // ---- a pause holds the cut's torch lit at the pause point: nothing moves the head with it lit.
    // A manual move or a reverse switches it off first and waits until a status shows it off, and
    // so does the return of a resume (the resume lights it again only where the program cuts lit).
    {"lit in a pause", {C::MdiLine, C::ButtonJog, C::RemoteJog, C::GoToZero},
     [](const CommandRequest&, const JobSnapshot& s) { return TorchOffUnseenInPause(s); },
     GateAnswer::GoTorchOff, Silent()},
    // A reverse does not stop where the program lit the torch.
    {"lit in a pause", {C::Reverse},
     [](const CommandRequest&, const JobSnapshot& s) { return TorchOffUnseenInPause(s) && !RecutHoldsPause(s); },
     GateAnswer::GoTorchOff, Silent()},
    {"lit away from the pause point", {C::Resume},
     [](const CommandRequest&, const JobSnapshot& s) {
         return TorchOffUnseenInPause(s) && AwayFromPausePoint(s) && !RecutHoldsPause(s);
     },
     GateAnswer::GoTorchOff, Silent()},
    // Nothing of that run was cut: its start move goes from wherever the head stands.
    {"lit before a start move", {C::Resume},
     [](const CommandRequest&, const JobSnapshot& s) { return TorchOffUnseenInPause(s) && s.fromLineStartDue; },
     GateAnswer::GoTorchOff, Silent()},

    // ---- the recut's deferred steps
    {"recut ended elsewhere", {C::RecutResume, C::RecutPierce, C::RecutResumeLit},
     [](const CommandRequest& r, const JobSnapshot& s) { return !RecutStepOwned(r, s); },
     GateAnswer::Refuse, Silent()},
    {"recut's job changed", {C::RecutResume, C::RecutPierce, C::RecutResumeLit},
     [](const CommandRequest& r, const JobSnapshot& s) { return !RecutJobStands(r, s); },
     GateAnswer::Refuse, RecutLine("paso del Recut: el trabajo cambio entretanto -> Recut abortado (torch OFF)")},
    // Never a pierce nor a resume behind a box: an unlit step waits for it to close, a lit dwell
    // cannot wait.
    {"box open", {C::RecutResume, C::RecutPierce},
     [](const CommandRequest&, const JobSnapshot& s) { return s.modalWaitOpen; },
     GateAnswer::Refuse, Later()},
    {"box open", {C::RecutResumeLit},
     [](const CommandRequest&, const JobSnapshot& s) { return s.modalWaitOpen; },
     GateAnswer::Refuse,
     RecutLine("PierceHold: una ventana abierta al final del dwell -> torch OFF, Recut terminado")},
    {"away from B", {C::RecutPierce, C::RecutResumeLit},
     [](const CommandRequest&, const JobSnapshot& s) { return !ToolAtRecutPoint(s) || JogActive(s); },
     GateAnswer::Refuse,
     RecutLine("PierceHold: la herramienta no esta en B (o un jog en marcha) -> torch OFF, Recut terminado")},
    {"box open", {C::RecutTick},
     [](const CommandRequest&, const JobSnapshot& s) { return s.recutPhase == 2 && s.modalWaitOpen; },
     GateAnswer::Refuse, Later()},
    {"box open", {C::RecutTick},
     [](const CommandRequest&, const JobSnapshot& s) {
         return s.recutPhase == 4 && !s.recutStepPosted && !s.recutStepHeld && s.modalWaitOpen;
     },
     GateAnswer::Refuse, RecutLine("PierceHold: una ventana abierta en el dwell -> torch OFF, Recut terminado")},
    // The recut's own reverse waits for the torch to be seen off: the pause it stands in is no
    // floor reached.
    {"reverse held", {C::RecutTick},
     [](const CommandRequest&, const JobSnapshot& s) { return s.recutPhase == 1 && s.moveHeldInPause; },
     GateAnswer::Refuse, Later()},
    // B counts as reached once a status shows the head standing (a resume's with its return run to
    // the end), never from the job's flags alone.
    {"not standing at B", {C::RecutTick},
     [](const CommandRequest&, const JobSnapshot& s) {
         return s.recutPhase == 2 && s.paused && !s.pausing && !s.reverseRunning && !StandsForPierce(s);
     },
     GateAnswer::Refuse, Later()},

    // ---- a move held until a status shows the torch off, and the start moves of a program run
    {"job gone", {C::ReleaseHeldMove},
     [](const CommandRequest& r, const JobSnapshot& s) { return HeldMoveNow(r, s) == HeldMoveStep::Drop; },
     GateAnswer::Refuse, Silent()},
    {"job held", {C::ReleaseHeldMove},
     [](const CommandRequest& r, const JobSnapshot& s) { return HeldMoveNow(r, s) == HeldMoveStep::Wait; },
     GateAnswer::Refuse, Later()},
    // After a pause the resume makes the move.
    {"job gone or held", {C::FromLineStartMove},
     [](const CommandRequest& r, const JobSnapshot& s) {
         return s.jobGeneration != r.generation || AnyAlarm(s) || s.stopped || s.paused || s.pausing ||
                !s.running;
     },
     GateAnswer::Refuse, Silent()},
};
// clang-format on

}  // namespace

GateVerdict AskGate(const CommandRequest& request, const JobSnapshot& s) {
    for (const GateRow& row : kRows) {
        if (!row.commands.Has(request.command) || !row.when(request, s)) continue;
        return {row.answer, row.refusal, row.cell};
    }
    return {};
}

Command RecutStepCommand(RecutAction action) {
    switch (action) {
        case RecutAction::Resume:
            return Command::RecutResume;
        case RecutAction::PierceAtB:
            return Command::RecutPierce;
        default:
            return Command::RecutResumeLit;
    }
}
