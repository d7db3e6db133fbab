// The macro host's decisions, free of the window: when a macro may act on the machine, when a
// motion wait it gave up on must stop the board, the cutting values it reads, the operator
// notice's answer shared between the macro's thread and the UI thread, and the edges of the state
// that start the event scripts.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

struct SettingsMirror;

struct MacroReadyInputs {
    bool connected = false;
    bool isRunning = false;
    bool macroRunning = false;  // the job's own M-code macro holds the engine
    bool eStop = false;
    bool eStopLatched = false;
    bool limitX = false;
    bool limitY = false;
    bool limitZ = false;
    bool needsReset = false;
    bool resetPend = false;
    bool stop = false;
};

// Connected, no alarm, no reset owed or under way, no stop in force, and no job running unless
// the caller is that job's M-code macro.
bool MacroMayAct(const MacroReadyInputs& in);

// A move or probe whose wait ended by an abort or a time-out is stopped on the board, unless a
// pause holds the board (the job must stay resumable) or the link is gone. A board stopped already
// (an alarm, a stop, a reset) takes the extra stop as a no-op; the job's running flag is no guide,
// since the macro's own move makes the status tick count the machine as running.
bool MacroWaitStopDue(bool connected, bool isPaused, bool pausePend);

// "GetCutParam"'s value by index: 1 "/Torch/OffDelayS", 2 "/Torch/PierceHeightMm",
// 3 "/Torch/OffsetMm", 4 "/Torch/TimeS", 5 "/Safety/M3TouchOff" as 1 or 0, any other 0. Safe on
// the macro's thread while the UI thread changes the settings.
double CutParamValue(const SettingsMirror& settings, int index);

// The operator notice's answer: -1 pending, 0 cancelled, 1 continue. Each notice has its own id,
// so the late answer of a notice whose macro was aborted cannot become the next notice's answer.
class MacroPromptAnswer {
public:
    // The macro's thread: a new notice, its answer pending; returns its id.
    std::uint64_t Begin();
    // The UI thread: stores the answer only while `id` is the latest notice.
    void Answer(std::uint64_t id, int result);
    int Result() const;
    std::uint64_t Current() const { return state.load() >> kIdShift; }

private:
    // The id and the answer in one word, so an answer is checked against the id and stored in one
    // step: the id above the low byte, the answer + 1 in it.
    static constexpr int kIdShift = 8;
    std::atomic<std::uint64_t> state{1};  // no notice yet: id 0, answer 0
};

// What the event detector saw at the previous accepted status.
struct ScriptEdgeState {
    bool prevConnected = false;
    bool prevScriptProbe = false;
    // The program run whose "onProgramStart" fired, by its job generation (0: none), whether its
    // "onProgramEnd" is still owed, and whether it has stood (run, its generation standing) at
    // every status since its start.
    std::uint64_t startedRun = 0;
    bool endOwed = false;
    bool runStands = false;
};

// What one accepted status shows the event detector, its running rule applied.
struct ScriptEdgeInputs {
    bool connected = false;
    bool running = false;  // the job flag
    bool probe = false;
    // The job generation of the last program run begun (Run or run from a line; a manual move is
    // none), 0 for none, and the session's job generation now.
    std::uint64_t programRun = 0;
    std::uint64_t jobGeneration = 0;
    // A macro holds the engine (an event script, a test run): a script launched now is skipped.
    bool macroBusy = false;
};

// The event scripts due at this status, in their order ("onConnect", "onProgramStart",
// "onProgramEnd", "onProbeTrip"); the state moves on to this status.
//
// The program events are keyed to the run's job generation, not to the running flag alone, so every
// program run starts once and ends once however short it is. The first status after a run began
// (the engine free) fires its start, however the run stands by then: one over, or stopped, before
// any status showed it running still starts. Its end falls due at the first later status once the
// run has failed to stand (to run in a generation that still stands; every stop path moves it on)
// at any status since its start, so a run over before its start was seen ends at the next status. A
// due start or end waits while a macro holds the engine (the start script of a short run, the last
// run's end script), where its script would be skipped; a macro's move meanwhile does not take a
// due end back. So each run's start and end run once, in order. Running again in the run's
// generation (a resume, a manual move) starts nothing. A disconnect starts the state afresh
// (ScriptEdgeState{}), so the next connect is an edge again and a job the link loss ended leaves no
// end behind.
std::vector<const char*> StepScriptEdges(ScriptEdgeState& state, const ScriptEdgeInputs& in);
