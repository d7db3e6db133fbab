// The macro host's decisions: when a macro may act (every alarm, reset and stop, a job with and
// without its own M-code macro), when a wait given up stops the board, the cutting values read
// while the UI thread writes them, the notice's answer by id, and the event edges over status
// sequences (probe active at connect, reconnect, link loss, a program run by its job generation:
// one over or stopped before its first status, manual moves, a stop path, the next run, an end
// kept while a macro runs).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/SettingsMirror.h"
#include "macros/MacroHostRules.h"

namespace {

// The state every row of the truth table starts from. A row changes only the inputs it names, so a
// wrong result points at those inputs.
MacroReadyInputs Idle() {
    MacroReadyInputs in;
    in.connected = true;
    return in;
}

// A running job blocks a macro unless macroRunning is set as well. The alarms, an owed or pending
// reset and a stop block on their own, and the two combined rows show that macroRunning lifts the
// job's block but not that of the e-stop or the stop.
TEST(MacroHostRules, MayActTruthTable) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; a row whose
        // lambda captured a variable would not compile here.
        void (*change)(MacroReadyInputs&);
        bool ready;
    };
    const Case cases[] = {
        {"idle and connected", [](MacroReadyInputs&) {}, true},
        {"not connected", [](MacroReadyInputs& in) { in.connected = false; }, false},
        {"a job runs (event script)", [](MacroReadyInputs& in) { in.isRunning = true; }, false},
        {"the job's M-code macro", [](MacroReadyInputs& in) { in.isRunning = in.macroRunning = true; }, true},
        {"e-stop", [](MacroReadyInputs& in) { in.eStop = true; }, false},
        {"e-stop latched", [](MacroReadyInputs& in) { in.eStopLatched = true; }, false},
        {"limit X", [](MacroReadyInputs& in) { in.limitX = true; }, false},
        {"limit Y", [](MacroReadyInputs& in) { in.limitY = true; }, false},
        {"limit Z", [](MacroReadyInputs& in) { in.limitZ = true; }, false},
        {"reset owed", [](MacroReadyInputs& in) { in.needsReset = true; }, false},
        {"reset under way", [](MacroReadyInputs& in) { in.resetPend = true; }, false},
        {"stop in force", [](MacroReadyInputs& in) { in.stop = true; }, false},
        // The job's own macro does not pass an alarm either (an alarm's onProgramEnd, say).
        {"M-code macro, e-stop",
         [](MacroReadyInputs& in) { in.isRunning = in.macroRunning = in.eStop = true; }, false},
        {"M-code macro, stop", [](MacroReadyInputs& in) { in.isRunning = in.macroRunning = in.stop = true; },
         false},
        {"M-code macro flag, no job", [](MacroReadyInputs& in) { in.macroRunning = true; }, true},
    };
    for (const Case& c : cases) {
        MacroReadyInputs in = Idle();
        c.change(in);
        EXPECT_EQ(MacroMayAct(in), c.ready) << c.name;
    }
}

// The stop is due only with the link up and neither pause flag set. The row "pause pending" has
// connected true and isPaused false, yet expects no stop: a pause that is only asked for counts as
// much as one already reached.
TEST(MacroHostRules, AWaitGivenUpStopsTheBoardUnlessAPauseHoldsItOrTheLinkIsGone) {
    struct Case {
        const char* name;
        bool connected;
        bool isPaused;
        bool pausePend;
        bool stops;
    };
    const Case cases[] = {
        {"connected", true, false, false, true},
        {"pause pending", true, false, true, false},
        {"paused", true, true, false, false},
        {"link lost", false, false, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MacroWaitStopDue(c.connected, c.isPaused, c.pausePend), c.stops) << c.name;
}

// Pins the index that a macro passes to the setting it reads: 1 to 4 give the four numeric values
// and 5 gives the touch-off flag as 0 or 1. Reordering the indexes would hand a macro a different
// value without any error, so each index is checked against a distinct number.
TEST(MacroHostRules, CutParametersByIndex) {
    SettingsMirror settings;
    settings.torchOffDelayS = 0.5;
    settings.pierceHeightMm = 3.8;
    settings.torchOffsetMm = 1.5;
    settings.torchTimeS = 600;
    settings.m3TouchOff = false;
    // Index 5 gives 0 here because m3TouchOff is false. The indexes 0, 6, -1 and 99 name no
    // setting and also give 0, so a caller cannot tell a bad index from a value of zero.
    const std::pair<int, double> cases[] = {{1, 0.5}, {2, 3.8}, {3, 1.5}, {4, 600}, {5, 0},
                                            {0, 0},   {6, 0},   {-1, 0},  {99, 0}};
    for (const auto& [index, value] : cases) EXPECT_EQ(CutParamValue(settings, index), value) << index;
    settings.m3TouchOff = true;
    EXPECT_EQ(CutParamValue(settings, 5), 1.0);
}

// A macro reads the values on its own thread while the operator changes them on the settings page:
// every read gives one of the values written (the thread sanitizer build checks the sharing).
TEST(MacroHostRules, CutParametersReadWhileTheUiThreadWritesThem) {
    SettingsMirror settings;
    // All four start at 1.0, one of the two values the writer uses, so a read that comes before
    // the first write is already an expected one.
    settings.torchOffDelayS = settings.pierceHeightMm = settings.torchOffsetMm = settings.torchTimeS = 1.0;
    std::atomic<bool> done{false};
    std::thread ui([&] {
        for (int i = 0; i < 2000; ++i) {
            const bool odd = (i % 2) != 0;
            settings.torchOffDelayS = odd ? 1.0 : 2.0;
            settings.pierceHeightMm = odd ? 1.0 : 2.0;
            settings.torchOffsetMm = odd ? 1.0 : 2.0;
            settings.torchTimeS = odd ? 1.0 : 2.0;
            settings.m3TouchOff = odd;
        }
        done = true;
    });
    // Misses are counted in the loop and checked once after the join, so a failure gives one
    // message rather than one for each read.
    int unexpected = 0;
    // The body runs before done is looked at, so the five values are read at least once even if
    // the writer has finished by then.
    do {
        for (int index = 1; index <= 5; ++index) {
            const double value = CutParamValue(settings, index);
            // Index 5 comes from a bool and can only be 0 or 1, while the others alternate between
            // 1 and 2. Any other number would be a mix of two writes or a value from the wrong
            // field.
            const bool known = index == 5 ? (value == 0.0 || value == 1.0) : (value == 1.0 || value == 2.0);
            if (!known) ++unexpected;
        }
    } while (!done.load());
    // The thread has to be joined before ui goes out of scope, since destroying a joinable
    // std::thread ends the program.
    ui.join();
    EXPECT_EQ(unexpected, 0);
}

// Begin returns a new id and puts the result back to -1, which means no answer yet. Answer takes
// effect only when its id is the current one, so an answer to an earlier notice cannot be read as
// the reply to the one on screen.
TEST(MacroHostRules, EachNoticeTakesOnlyItsOwnAnswer) {
    MacroPromptAnswer answer;
    const std::uint64_t first = answer.Begin();
    EXPECT_EQ(answer.Result(), -1);
    answer.Answer(first, 1);
    EXPECT_EQ(answer.Result(), 1);

    // An aborted notice's late answer (cancelled by the close) lands after the next one began.
    const std::uint64_t aborted = answer.Begin();
    const std::uint64_t next = answer.Begin();
    EXPECT_NE(aborted, next);
    answer.Answer(aborted, 0);
    EXPECT_EQ(answer.Result(), -1);
    answer.Answer(next, 1);
    EXPECT_EQ(answer.Result(), 1);
    // The same late answer comes again once the current notice has its reply: the stored 1 must
    // not turn into 0.
    answer.Answer(aborted, 0);
    EXPECT_EQ(answer.Result(), 1);
    EXPECT_EQ(answer.Current(), next);
}

// One status as the detector sees it, with the script names it must give in return. A program run
// counts as under way while programRun equals jobGeneration; a row with 1 and 2 stands for a run
// that was stopped, because the generation has moved on past it.
struct StatusStep {
    bool connected;
    bool running;
    bool probe;
    std::uint64_t programRun;  // the job generation of the last program run begun, 0 for none
    std::uint64_t jobGeneration;
    std::vector<std::string> due;
    // The defaults let most rows end at the due names. A row that sets macroBusy has to write out
    // disconnectBefore as well, as in "none, false, true".
    bool disconnectBefore = false;  // the disconnect starts the detector afresh
    bool macroBusy = false;         // a macro holds the engine
};

// Turns the pointers into strings, so that the comparison with the expected names looks at the
// text and not at addresses.
std::vector<std::string> Names(const std::vector<const char*>& names) {
    return {names.begin(), names.end()};
}

// Replays each sequence one status at a time through StepScriptEdges, whose only memory is the
// state passed in. The expected names are compared as ordered lists, so onConnect must come before
// onProgramStart or onProbeTrip when one status gives both.
TEST(MacroHostRules, ScriptEdgesOverStatusSequences) {
    struct Sequence {
        const char* name;
        std::vector<StatusStep> steps;
    };
    const std::vector<std::string> none;
    const std::vector<std::string> start{"onProgramStart"};
    const std::vector<std::string> end{"onProgramEnd"};
    // In "a start due while the last run's end script runs waits for it", programRun goes from 1
    // to 2 at the second status, which gives only the end of run 1. The next two statuses are busy
    // and give nothing, the fifth gives the start of run 2, and the sixth, no longer running,
    // gives its end. A start and an end never share a status in these rows.
    const Sequence sequences[] = {
        {"a job from connect to its end",
         {{true, false, false, 0, 0, {"onConnect"}},
          {true, false, false, 0, 0, none},
          {true, true, false, 1, 1, start},
          {true, true, true, 1, 1, {"onProbeTrip"}},
          {true, true, true, 1, 1, none},
          {true, false, false, 1, 1, end},
          {true, false, false, 1, 1, none}}},
        {"probe active at connect",
         {{true, false, true, 0, 0, {"onConnect", "onProbeTrip"}}, {true, false, true, 0, 0, none}}},
        {"reconnect fires onConnect again",
         {{true, false, false, 0, 0, {"onConnect"}},
          {true, false, false, 0, 0, none},
          {true, false, false, 0, 1, {"onConnect"}, true}}},
        {"a job the link loss ended leaves no end behind",
         {{true, false, false, 0, 0, {"onConnect"}},
          {true, true, false, 1, 1, start},
          {true, false, false, 0, 2, {"onConnect"}, true},
          {true, false, false, 0, 2, none}}},
        {"a probe held over a reconnect trips again",
         {{true, false, true, 0, 0, {"onConnect", "onProbeTrip"}},
          {true, false, true, 0, 1, {"onConnect", "onProbeTrip"}, true}}},
        {"start and end in consecutive statuses",
         {{true, true, false, 1, 1, {"onConnect", "onProgramStart"}}, {true, false, false, 1, 1, end}}},
        {"a manual move is no program run",
         {{true, false, false, 0, 3, {"onConnect"}},
          {true, true, false, 0, 3, none},
          {true, false, false, 0, 3, none}}},
        {"a run over before its first status starts there and ends at the next",
         {{true, false, false, 0, 0, {"onConnect"}},
          {true, false, false, 1, 1, start},
          {true, false, false, 1, 1, end},
          {true, false, false, 1, 1, none}}},
        {"a manual move begun right after such a run is no part of it",
         {{true, false, false, 1, 1, {"onConnect", "onProgramStart"}},
          {true, true, false, 1, 1, end},
          {true, true, false, 1, 1, none},
          {true, false, false, 1, 1, none}}},
        {"a run stopped before its first status starts and ends",
         {{true, false, false, 0, 0, {"onConnect"}},
          {true, false, false, 1, 2, start},
          {true, false, false, 1, 2, end}}},
        {"a stop path ends the run while the flag still shows running",
         {{true, true, false, 1, 1, {"onConnect", "onProgramStart"}},
          {true, true, false, 1, 2, end},
          {true, true, false, 1, 2, none}}},
        {"running again in the run's generation (a resume, a manual move) starts nothing",
         {{true, true, false, 1, 1, {"onConnect", "onProgramStart"}},
          {true, false, false, 1, 1, end},
          {true, true, false, 1, 1, none},
          {true, false, false, 1, 1, none}}},
        {"the end waits while the start script of a short run still runs",
         {{true, false, false, 1, 1, {"onConnect", "onProgramStart"}},
          {true, false, false, 1, 1, none, false, true},
          {true, false, false, 1, 1, none, false, true},
          {true, false, false, 1, 1, end},
          {true, false, false, 1, 1, none}}},
        {"a due end is kept while a macro runs, though its move shows running",
         {{true, true, false, 1, 1, {"onConnect", "onProgramStart"}},
          {true, false, false, 1, 1, none, false, true},
          {true, true, false, 1, 1, none, false, true},
          {true, true, false, 1, 1, end},
          {true, false, false, 1, 1, none}}},
        {"a start due while the last run's end script runs waits for it",
         {{true, true, false, 1, 1, {"onConnect", "onProgramStart"}},
          {true, true, false, 2, 2, end},
          {true, true, false, 2, 2, none, false, true},
          {true, true, false, 2, 2, none, false, true},
          {true, true, false, 2, 2, start},
          {true, false, false, 2, 2, end},
          {true, false, false, 2, 2, none}}},
        {"a run begun before a status showed the last one's end: that end, then its start",
         {{true, true, false, 1, 1, {"onConnect", "onProgramStart"}},
          {true, true, false, 2, 2, end},
          {true, true, false, 2, 2, start},
          {true, false, false, 2, 2, end}}},
    };
    for (const Sequence& s : sequences) {
        // Fresh for each sequence, so no row depends on the ones before it.
        ScriptEdgeState state;
        for (std::size_t k = 0; k < s.steps.size(); ++k) {
            const StatusStep& step = s.steps[k];
            // No row has connected false; a lost link shows only as this new state. It makes the
            // next connected status count as a new connection and forgets an open run, which is
            // why no onProgramEnd follows the reconnect.
            if (step.disconnectBefore) state = ScriptEdgeState{};
            ScriptEdgeInputs in;
            in.connected = step.connected;
            in.running = step.running;
            in.probe = step.probe;
            in.programRun = step.programRun;
            in.jobGeneration = step.jobGeneration;
            in.macroBusy = step.macroBusy;
            EXPECT_EQ(Names(StepScriptEdges(state, in)), step.due) << s.name << ", status " << k;
        }
    }
}

}  // namespace
