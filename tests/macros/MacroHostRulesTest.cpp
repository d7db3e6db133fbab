// The macro host's decisions: when a macro may act (every alarm, reset and stop, a job with and
// without its own M-code macro), when a wait given up stops the board, the cutting values read
// while the UI thread writes them, the notice's answer by id, and the event edges over status
// sequences (probe active at connect, reconnect, link loss).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/SettingsMirror.h"
#include "macros/MacroHostRules.h"

namespace {

MacroReadyInputs Idle() {
    MacroReadyInputs in;
    in.connected = true;
    return in;
}

TEST(MacroHostRules, MayActTruthTable) {
    struct Case {
        const char* name;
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

TEST(MacroHostRules, CutParametersByIndex) {
    SettingsMirror settings;
    settings.torchOffDelayS = 0.5;
    settings.pierceHeightMm = 3.8;
    settings.torchOffsetMm = 1.5;
    settings.torchTimeS = 600;
    settings.m3TouchOff = false;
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
    int unexpected = 0;
    do {
        for (int index = 1; index <= 5; ++index) {
            const double value = CutParamValue(settings, index);
            const bool known = index == 5 ? (value == 0.0 || value == 1.0) : (value == 1.0 || value == 2.0);
            if (!known) ++unexpected;
        }
    } while (!done.load());
    ui.join();
    EXPECT_EQ(unexpected, 0);
}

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
    answer.Answer(aborted, 0);
    EXPECT_EQ(answer.Result(), 1);
    EXPECT_EQ(answer.Current(), next);
}

struct StatusStep {
    bool connected;
    bool running;
    bool probe;
    std::vector<std::string> due;
    bool disconnectBefore = false;  // the disconnect starts the detector afresh
};

std::vector<std::string> Names(const std::vector<const char*>& names) {
    return {names.begin(), names.end()};
}

TEST(MacroHostRules, ScriptEdgesOverStatusSequences) {
    struct Sequence {
        const char* name;
        std::vector<StatusStep> steps;
    };
    const Sequence sequences[] = {
        {"a job from connect to its end",
         {{true, false, false, {"onConnect"}},
          {true, false, false, {}},
          {true, true, false, {"onProgramStart"}},
          {true, true, true, {"onProbeTrip"}},
          {true, true, true, {}},
          {true, false, false, {"onProgramEnd"}}}},
        {"probe active at connect",
         {{true, false, true, {"onConnect", "onProbeTrip"}}, {true, false, true, {}}}},
        {"reconnect fires onConnect again",
         {{true, false, false, {"onConnect"}},
          {true, false, false, {}},
          {true, false, false, {"onConnect"}, true}}},
        {"a job the link loss ended leaves no end behind",
         {{true, false, false, {"onConnect"}},
          {true, true, false, {"onProgramStart"}},
          {true, false, false, {"onConnect"}, true}}},
        {"a probe held over a reconnect trips again",
         {{true, false, true, {"onConnect", "onProbeTrip"}},
          {true, false, true, {"onConnect", "onProbeTrip"}, true}}},
        {"start and end in consecutive statuses",
         {{true, true, false, {"onConnect", "onProgramStart"}}, {true, false, false, {"onProgramEnd"}}}},
    };
    for (const Sequence& s : sequences) {
        ScriptEdgeState state;
        for (std::size_t k = 0; k < s.steps.size(); ++k) {
            const StatusStep& step = s.steps[k];
            if (step.disconnectBefore) state = ScriptEdgeState{};
            EXPECT_EQ(Names(StepScriptEdges(state, step.connected, step.running, step.probe)), step.due)
                << s.name << ", status " << k;
        }
    }
}

}  // namespace
