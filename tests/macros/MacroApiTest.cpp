// The macro API through a recording host: the arguments each call hands on (defaults, rounding,
// direction rules), the readiness and abort checks that come first, the exact error values and
// the waits, with an instant sleep that records each interval.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "macros/MacroApi.h"
#include "macros/MacroEngine.h"
#include "macros/MacroSandbox.h"
#include "tests/macros/FakeMacroHost.h"

using ::testing::ElementsAre;
using ::testing::StartsWith;

namespace {

// Fixture that runs Lua snippets through a real MacroEngine against a recording host. A test sets
// the host's fields, runs a snippet, then compares the printed text, the recorded host calls and
// the recorded sleeps. GoogleTest builds a new fixture for each TEST_F, so host settings and hooks
// last only within one test.
class MacroApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.SetHost(&host);
        // The interval is recorded before the hook runs, so the count a hook sees includes the
        // current sleep: 1 during the first. No real time passes. The hook is how a test changes
        // the host or requests an abort between two polls.
        engine.SetSleep([this](int ms) {
            sleeps.push_back(ms);
            if (onSleep) onSleep(static_cast<int>(sleeps.size()));
        });
    }

    // Clears what the checks read after one run: text, call names and sleeps. The host's argument
    // lists (moves, probes, torchSets, axisSets, prompts) and the hooks stay, so a test that
    // reuses them must clear or replace them itself.
    bool Run(const std::string& code) {
        output.clear();
        host.calls.clear();
        sleeps.clear();
        return engine.Run(code, output);
    }
    // The error value a call raises, caught by pcall; args is what pcall gets: "MoveTo, {x = 1}".
    std::string ErrorOf(const std::string& args) {
        // The snippet catches the error itself, so the run succeeds and Message prints the bare
        // error value with no traceback. The Lua assert makes the run fail if the call raised
        // nothing.
        EXPECT_TRUE(Run("local ok, e = pcall(" + args + ") assert(not ok) Message(e)")) << output;
        // Message ends its text with a newline, which is cut off here. The empty check keeps
        // size() - 1 from wrapping round.
        return output.empty() ? output : output.substr(0, output.size() - 1);
    }
    // Abort as soon as the macro makes the named host call.
    void AbortOnCall(const std::string& name) {
        // The name is captured by value because the hook outlives this function's argument. The
        // hook stays installed over later runs until the test replaces it.
        host.onCall = [this, name](const std::string& call) {
            if (call == name) engine.RequestAbort();
        };
    }
    // rfind with position 0 is a prefix test, so this holds only when the abort was raised as a
    // Lua error with a traceback and the macro printed nothing before it.
    bool Aborted() const { return output.rfind(std::string(kMacroAbortText) + "\nstack traceback:", 0) == 0; }

    // Declared before the engine, so it is destroyed after the engine that was given its address.
    FakeMacroHost host;
    MacroEngine engine;
    std::string output;
    std::vector<int> sleeps;
    std::function<void(int)> onSleep;  // called with the count of sleeps so far
};

TEST_F(MacroApiTest, QueriesReturnTheHostsState) {
    ASSERT_TRUE(Run("local x, y, z = GetPos() print(x, y, z)"));
    // The "-2.0" matters: the coordinates reach Lua as floats, since an integer would print as
    // "-2".
    EXPECT_EQ(output, "1.5\t-2.0\t3.25\n");
    host.connected = true;
    host.running = false;
    host.paused = true;
    host.torchOn = false;
    host.probe = true;
    ASSERT_TRUE(Run("print(IsConnected(), IsRunning(), IsPaused(), IsTorchOn(), Probe())"));
    EXPECT_EQ(output, "true\tfalse\ttrue\tfalse\ttrue\n");
    // One host call for each query, in argument order, and no IsReady among them: queries work
    // whatever the readiness.
    EXPECT_THAT(host.calls, ElementsAre("IsConnected", "IsRunning", "IsPaused", "IsTorchOn", "Probe"));
}

TEST_F(MacroApiTest, ErrorsCarryExactlyTheirTextAndLuasOwnPassThrough) {
    host.ready = false;
    EXPECT_FALSE(Run("SetTorch(true)"));
    // Uncaught, the text is followed by a traceback. Through pcall, below, the value is the text
    // alone, without the "chunk:line:" prefix that Lua's error() puts before a string.
    EXPECT_THAT(output, StartsWith(std::string(kMachineNotReadyText) + "\nstack traceback:\n"));
    EXPECT_EQ(ErrorOf("SetTorch, true"), kMachineNotReadyText);

    // An error a script raises inside a call (here from a field's __index) is not converted.
    host.ready = true;
    // The table is empty, so MoveTo's first field lookup goes to __index, which raises a table.
    // pcall must hand back that same kind of value with its code field readable, not a string made
    // from it.
    ASSERT_TRUE(
        Run("local ok, e = pcall(MoveTo, setmetatable({}, {__index = function() error({code = 5}) end}))\n"
            "Message(type(e)) Message(e.code)"));
    EXPECT_EQ(output, "table\n5\n");
    // The fields are read before anything is sent, so an error while reading them leaves the
    // machine still.
    EXPECT_TRUE(host.moves.empty());
}

struct SleepCase {
    const char* call;
    std::vector<int> sleeps;
};

// A sleep is cut into slices of at most 10 ms: 25 gives 10, 10 and 5. Halves round away from zero,
// so 2.5 gives 3. Numeric strings count as numbers, while a missing argument, a table or a
// negative total gives no sleep.
TEST_F(MacroApiTest, SleepSteps) {
    const SleepCase cases[] = {
        {"Sleep(-5)", {}},   {"Sleep(0)", {}},           {"Sleep()", {}},
        {"Sleep({})", {}},   {"Sleep(25)", {10, 10, 5}}, {"Sleep(2.5)", {3}},
        {"Sleep(-2.5)", {}}, {"Sleep('20')", {10, 10}},  {"Sleep(10)", {10}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Run(c.call)) << c.call << output;
        EXPECT_EQ(sleeps, c.sleeps) << c.call;
    }
}

TEST_F(MacroApiTest, SleepAndTheAbort) {
    // IsPaused serves as the trigger here: the abort request arrives while the macro is inside
    // that host call, so the flag is already set when the next API call starts.
    AbortOnCall("IsPaused");
    // A total of 0 does not look at the flag; the run still ends as aborted.
    EXPECT_FALSE(Run("IsPaused() Sleep(0) Message('after')"));
    // With no wait to interrupt, Message still runs, and the engine adds its abort line at the
    // end, without a traceback.
    EXPECT_EQ(output, "after\nmacro abortado (watchdog)\n");
    EXPECT_FALSE(Run("IsPaused() Sleep(10)"));
    EXPECT_TRUE(Aborted()) << output;
    // The flag is tested before the first slice, so no time is slept at all.
    EXPECT_TRUE(sleeps.empty());

    host.onCall = nullptr;
    onSleep = [this](int count) {
        if (count == 1) engine.RequestAbort();
    };
    EXPECT_FALSE(Run("Sleep(25)"));
    EXPECT_TRUE(Aborted()) << output;
    // The abort comes during the first slice, and the remaining 15 ms are dropped. That one slice
    // was slept at all shows that the request from the previous run does not carry over into this
    // one.
    EXPECT_THAT(sleeps, ElementsAre(10));
}

// Each numeric argument is tested for NaN and infinity before defaults or clamps apply. A NaN
// feed, for example, would otherwise fail a "greater than 0" test and quietly become the default.
// 1e39 is finite as a double but above the largest float, about 3.4e38, and MoveTo refuses it as
// well.
TEST_F(MacroApiTest, NonFiniteNumbersAreRefused) {
    const std::pair<const char*, const char*> cases[] = {
        {"MoveTo, {x = 0/0}", "MoveTo: x debe ser un número finito"},
        {"MoveTo, {y = math.huge}", "MoveTo: y debe ser un número finito"},
        {"MoveTo, {z = -math.huge}", "MoveTo: z debe ser un número finito"},
        {"MoveTo, {x = 1e39}", "MoveTo: x debe ser un número finito"},
        {"MoveTo, {feed = 1/0}", "MoveTo: feed debe ser un número finito"},
        {"MoveTo, {feed = 0/0}", "MoveTo: feed debe ser un número finito"},
        {"ProbeMove, {feed = 0/0}", "ProbeMove: feed debe ser un número finito"},
        {"ProbeMove, {maxtravel = math.huge}", "ProbeMove: maxtravel debe ser un número finito"},
        {"ProbeMove, {maxtravel = 0/0}", "ProbeMove: maxtravel debe ser un número finito"},
        {"ProbeMove, {axis = 0/0}", "ProbeMove: axis debe ser un número finito"},
        {"ProbeMove, {dir = -math.huge}", "ProbeMove: dir debe ser un número finito"},
        {"SetAxisZero, 1, 0/0", "SetAxisZero: value debe ser un número finito"},
        {"SetAxisZero, math.huge", "SetAxisZero: axis debe ser un número finito"},
        {"Sleep, math.huge", "Sleep: ms debe ser un número finito"},
        {"Sleep, 0/0", "Sleep: ms debe ser un número finito"},
        {"WaitProbe, 0/0", "WaitProbe: timeout debe ser un número finito"},
        {"GetCutParam, 0/0", "GetCutParam: n debe ser un número finito"},
        {"Len, 0/0", "Len: mm debe ser un número finito"},
        {"Len, 1, math.huge", "Len: decimals debe ser un número finito"},
    };
    for (const auto& [args, error] : cases) EXPECT_EQ(ErrorOf(args), error) << args;
    // Run does not clear these lists, so being empty here covers the whole loop.
    EXPECT_TRUE(host.moves.empty());
    EXPECT_TRUE(host.probes.empty());
    EXPECT_TRUE(host.axisSets.empty());
    EXPECT_TRUE(sleeps.empty());
}

TEST_F(MacroApiTest, SetTorchTakesTheTruthValue) {
    ASSERT_TRUE(Run("SetTorch(true) SetTorch(false) SetTorch(nil) SetTorch() SetTorch(0) SetTorch('')"));
    // Lua's truth rule applies: only nil and false are false, so 0 and the empty string turn the
    // torch on. A missing argument counts as nil and turns it off.
    EXPECT_THAT(host.torchSets, ElementsAre(true, false, false, false, true, true));
    host.torchSets.clear();
    host.ready = false;
    EXPECT_EQ(ErrorOf("SetTorch, true"), kMachineNotReadyText);
    // The readiness test is the only host call made; the error is raised before the torch is
    // touched.
    EXPECT_THAT(host.calls, ElementsAre("IsReady"));
    EXPECT_TRUE(host.torchSets.empty());
}

// One call and the target and speed the host should receive for it. The speed is in mm/s, though
// scripts give feed per minute.
struct MoveCase {
    const char* call;
    double to[3];
    double feedMmS;
};

TEST_F(MacroApiTest, MoveToDefaultsAndFields) {
    // The position the host reports. An axis missing from the table, or given as a string, keeps
    // this value as its target.
    const double x = 1.5, y = -2.0, z = 3.25;
    // Feed is divided by 60: 600 becomes 10, and the default of 1000 becomes about 16.67. Zero,
    // negative and string feeds fall back to the default. Fields take real numbers only, unlike
    // the argument of Sleep, where '20' is accepted.
    const MoveCase cases[] = {
        {"MoveTo()", {x, y, z}, 1000.0 / 60},
        {"MoveTo({})", {x, y, z}, 1000.0 / 60},
        {"MoveTo(5)", {x, y, z}, 1000.0 / 60},
        {"MoveTo({x = 10})", {10, y, z}, 1000.0 / 60},
        {"MoveTo({x = 10, y = -1, z = 0.5, feed = 600})", {10, -1, 0.5}, 10},
        {"MoveTo({x = '10', feed = '600'})", {x, y, z}, 1000.0 / 60},
        {"MoveTo({feed = 0})", {x, y, z}, 1000.0 / 60},
        {"MoveTo({feed = -5})", {x, y, z}, 1000.0 / 60},
    };
    for (const auto& c : cases) {
        host.moves.clear();
        ASSERT_TRUE(Run(c.call)) << c.call << output;
        ASSERT_EQ(host.moves.size(), 1u) << c.call;
        const auto& m = host.moves[0];
        EXPECT_THAT(m.from, ElementsAre(x, y, z)) << c.call;
        EXPECT_THAT(m.to, ElementsAre(c.to[0], c.to[1], c.to[2])) << c.call;
        EXPECT_DOUBLE_EQ(m.feedMmS, c.feedMmS) << c.call;
        // Done at once: the completed id already reached the sent one.
        EXPECT_THAT(host.calls, ElementsAre("IsReady", "GetPos", "SendMove", "CompletedSeq")) << c.call;
        EXPECT_TRUE(sleeps.empty());
    }
}

TEST_F(MacroApiTest, MoveToFailures) {
    host.ready = false;
    EXPECT_EQ(ErrorOf("MoveTo, {x = 1}"), kMachineNotReadyText);
    EXPECT_THAT(host.calls, ElementsAre("IsReady"));
    host.ready = true;
    // A send result of 0 means the move did not go out, so the error is raised at once with no
    // wait.
    host.sendResult = 0;
    EXPECT_EQ(ErrorOf("MoveTo, {x = 1}"), "MoveTo: no se pudo enviar el movimiento");
    EXPECT_TRUE(sleeps.empty());
}

TEST_F(MacroApiTest, MoveToWaits) {
    // Completes after three polls.
    host.sendResult = 20;
    // The move has id 20 and the board reports 19 done. MoveTo polls, sleeps 5 ms and polls again
    // until the completed id is at least the sent one, which happens after the third sleep.
    host.completed = 19;
    onSleep = [this](int count) {
        if (count == 3) host.completed = 20;
    };
    EXPECT_TRUE(Run("MoveTo({x = 1})")) << output;
    EXPECT_THAT(sleeps, ElementsAre(5, 5, 5));

    // The comparison is unsigned.
    onSleep = nullptr;
    host.sendResult = 10;
    // Read as signed, this value would be -1, below 10, and MoveTo would keep waiting. Read as
    // unsigned it is far above 10, so the first poll ends the wait.
    host.completed = 0xFFFFFFFFu;
    EXPECT_TRUE(Run("MoveTo({x = 1})")) << output;
    EXPECT_TRUE(sleeps.empty());

    // Abort caught within one poll.
    host.completed = 0;
    onSleep = [this](int count) {
        if (count == 1) engine.RequestAbort();
    };
    EXPECT_FALSE(Run("MoveTo({x = 1})"));
    EXPECT_TRUE(Aborted()) << output;
    EXPECT_THAT(sleeps, ElementsAre(5));

    // The time-out counts nominal polls: 120000 ms of 5 ms each.
    onSleep = nullptr;
    EXPECT_EQ(ErrorOf("MoveTo, {x = 1}"), "MoveTo: timeout esperando al firmware");
    // 120000 / 5 gives 24000 sleeps. The instant sleep makes this quick, as the limit is counted
    // in polls and not by a clock.
    EXPECT_EQ(sleeps.size(), static_cast<std::size_t>(kMacroFirmwareTimeoutMs / kMacroMotionPollMs));
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 5), static_cast<long>(sleeps.size()));
}

// One call and the probe request expected from it, again with the speed in mm/s.
struct ProbeCase {
    const char* call;
    int axis;
    int direction;
    double feedMmS;
    double travel;
};

TEST_F(MacroApiTest, ProbeMoveDefaultsAndRules) {
    // Defaults are axis 3, direction -1, feed 100 per minute and travel 50. A numeric dir of 0 or
    // more gives +1. A negative maxtravel becomes 0 instead of the default. The axis is rounded,
    // so 1.4 gives 1 and 2.5 gives 3. Strings are ignored, so axis '2' still probes axis 3.
    const ProbeCase cases[] = {
        {"ProbeMove()", 3, -1, 100.0 / 60, 50},
        {"ProbeMove({})", 3, -1, 100.0 / 60, 50},
        {"ProbeMove({dir = 0})", 3, 1, 100.0 / 60, 50},
        {"ProbeMove({dir = 1})", 3, 1, 100.0 / 60, 50},
        {"ProbeMove({dir = -1})", 3, -1, 100.0 / 60, 50},
        {"ProbeMove({dir = 'up'})", 3, -1, 100.0 / 60, 50},
        {"ProbeMove({maxtravel = -5})", 3, -1, 100.0 / 60, 0},
        {"ProbeMove({maxtravel = 12.5})", 3, -1, 100.0 / 60, 12.5},
        {"ProbeMove({axis = 2.5})", 3, -1, 100.0 / 60, 50},
        {"ProbeMove({axis = 1.4})", 1, -1, 100.0 / 60, 50},
        {"ProbeMove({axis = '2'})", 3, -1, 100.0 / 60, 50},
        {"ProbeMove({axis = 2, feed = 0})", 2, -1, 100.0 / 60, 50},
        {"ProbeMove({feed = 600})", 3, -1, 10, 50},
    };
    for (const auto& c : cases) {
        host.probes.clear();
        ASSERT_TRUE(Run(c.call)) << c.call << output;
        ASSERT_EQ(host.probes.size(), 1u) << c.call;
        const auto& p = host.probes[0];
        EXPECT_EQ(p.axis, c.axis) << c.call;
        EXPECT_EQ(p.direction, c.direction) << c.call;
        EXPECT_DOUBLE_EQ(p.feedMmS, c.feedMmS) << c.call;
        EXPECT_DOUBLE_EQ(p.maxTravelMm, c.travel) << c.call;
    }
}

TEST_F(MacroApiTest, ProbeMoveResultTable) {
    // Only result 1 counts as a hit. The codes 0 and 2 end the probe without one, yet the call
    // returns its table normally and raises no error, so a script has to look at r.hit.
    const std::pair<int, const char*> cases[] = {
        {1, "1\ttrue\t4.0\t5.0\t6.0\n"}, {0, "0\tfalse\t4.0\t5.0\t6.0\n"}, {2, "2\tfalse\t4.0\t5.0\t6.0\n"}};
    for (const auto& [code, text] : cases) {
        host.probeResult = code;
        ASSERT_TRUE(
            Run("local r = ProbeMove({}) print(r.result, r.hit, r.x, r.y, r.z) "
                "assert(math.type(r.result) == 'integer')"))
            << output;
        EXPECT_EQ(output, text);
    }
}

TEST_F(MacroApiTest, ProbeMoveChecksReadinessFirstThenTheAxis) {
    host.ready = false;
    // Both faults are present here, and the readiness error wins.
    EXPECT_EQ(ErrorOf("ProbeMove, {axis = 4}"), kMachineNotReadyText);
    host.ready = true;
    EXPECT_EQ(ErrorOf("ProbeMove, {axis = 4}"), "ProbeMove: axis debe ser 1, 2 o 3");
    EXPECT_EQ(ErrorOf("ProbeMove, {axis = 0}"), "ProbeMove: axis debe ser 1, 2 o 3");
    // 2^40 does not fit a 32-bit integer and must get the same range error as 4 or 0.
    EXPECT_EQ(ErrorOf("ProbeMove, {axis = 2^40}"), "ProbeMove: axis debe ser 1, 2 o 3");
    EXPECT_TRUE(host.probes.empty());
    host.startProbeResult = false;
    EXPECT_EQ(ErrorOf("ProbeMove, {}"), "ProbeMove: no se pudo iniciar el palpado");
    EXPECT_TRUE(sleeps.empty());
}

TEST_F(MacroApiTest, ProbeMoveWaits) {
    // A result of -1 means the probe is still running; any of 0, 1 or 2 ends the wait.
    host.probeResult = -1;
    onSleep = [this](int count) {
        if (count == 2) host.probeResult = 1;
    };
    EXPECT_TRUE(Run("ProbeMove({})")) << output;
    EXPECT_THAT(sleeps, ElementsAre(5, 5));

    host.probeResult = -1;
    onSleep = [this](int count) {
        if (count == 1) engine.RequestAbort();
    };
    EXPECT_FALSE(Run("ProbeMove({})"));
    EXPECT_TRUE(Aborted()) << output;
    EXPECT_THAT(sleeps, ElementsAre(5));

    onSleep = nullptr;
    EXPECT_EQ(ErrorOf("ProbeMove, {}"), "ProbeMove: timeout esperando al firmware");
    EXPECT_EQ(sleeps.size(), static_cast<std::size_t>(kMacroFirmwareTimeoutMs / kMacroMotionPollMs));
}

// A wait given up leaves nothing moving: the board is told to stop before the error goes up, and
// only then; a move that finished or never went out needs no stop.
TEST_F(MacroApiTest, AMoveOrProbeWaitGivenUpStopsTheBoardFirst) {
    // How the wait ends. Abort and TimeOut start from the same unfinished host state and differ
    // only in whether the sleep hook requests an abort.
    enum class End { Done, Abort, TimeOut, NotSent };
    struct Case {
        const char* name;
        const char* code;
        End end;
        bool stops;
    };
    const Case cases[] = {
        {"move done", "MoveTo({x = 1})", End::Done, false},
        {"move aborted", "MoveTo({x = 1})", End::Abort, true},
        {"move timed out", "MoveTo({x = 1})", End::TimeOut, true},
        {"move not sent", "MoveTo({x = 1})", End::NotSent, false},
        {"probe done", "ProbeMove({})", End::Done, false},
        {"probe aborted", "ProbeMove({})", End::Abort, true},
        {"probe timed out", "ProbeMove({})", End::TimeOut, true},
        {"probe not sent", "ProbeMove({})", End::NotSent, false},
        // A script that catches the time-out goes on with the board already stopped.
        {"caught time-out", "pcall(MoveTo, {x = 1}) Message('on')", End::TimeOut, true},
    };
    for (const Case& c : cases) {
        // A send result of 0 or a refused start stands for "not sent". Otherwise the move has id
        // 20, and a completed id of 19 or a probe result of -1 keeps the wait going.
        host.sendResult = c.end == End::NotSent ? 0 : 20;
        host.startProbeResult = c.end != End::NotSent;
        host.completed = c.end == End::Done ? 20 : 19;
        host.probeResult = c.end == End::Done ? 1 : -1;
        // c is captured by reference, which holds because the hook is used only by the Run in this
        // same iteration and replaced in the next.
        onSleep = [this, &c](int count) {
            if (c.end == End::Abort && count == 2) engine.RequestAbort();
        };
        // The return value differs between the cases, as the caught time-out succeeds and the
        // uncaught one fails, so only the host calls are compared.
        Run(c.code);
        const auto stop = std::find(host.calls.begin(), host.calls.end(), "StopMacroMotion");
        EXPECT_EQ(stop != host.calls.end(), c.stops) << c.name;
        if (stop == host.calls.end()) continue;
        EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "StopMacroMotion"), 1) << c.name;
        // Nothing polls the board after the stop.
        EXPECT_EQ(std::find(stop, host.calls.end(), "CompletedSeq"), host.calls.end()) << c.name;
        EXPECT_EQ(std::find(stop, host.calls.end(), "GetProbeResult"), host.calls.end()) << c.name;
    }
}

TEST_F(MacroApiTest, WaitProbe) {
    // Even with the machine not ready and disconnected, a probe input that is already on returns
    // true before any sleep.
    host.ready = false;  // no readiness test: it only watches the input
    host.connected = false;
    host.probe = true;
    EXPECT_TRUE(Run("Message(tostring(WaitProbe()))"));
    EXPECT_EQ(output, "true\n");
    EXPECT_TRUE(sleeps.empty());

    host.probe = false;
    // Expected polls of 5 ms each, rounded up: 12 needs 3 and 10 needs 2. Zero or a negative
    // time-out looks at the input once and returns false. A missing or non-numeric argument takes
    // the default. Running out of time is a plain false, not an error.
    const std::pair<const char*, std::size_t> timeouts[] = {
        {"WaitProbe(0)", 0},
        {"WaitProbe(-3)", 0},
        {"WaitProbe(12)", 3},
        {"WaitProbe(10)", 2},
        {"WaitProbe()", kWaitProbeDefaultTimeoutMs / 5},
        {"WaitProbe('abc')", kWaitProbeDefaultTimeoutMs / 5}};
    for (const auto& [call, polls] : timeouts) {
        EXPECT_TRUE(Run(std::string("Message(tostring(") + call + "))")) << call << output;
        EXPECT_EQ(output, "false\n") << call;
        EXPECT_EQ(sleeps.size(), polls) << call;
    }
    EXPECT_THAT(host.calls, ::testing::Not(::testing::Contains("IsReady")));

    onSleep = [this](int count) {
        if (count == 2) host.probe = true;
    };
    EXPECT_TRUE(Run("Message(tostring(WaitProbe(1000)))"));
    EXPECT_EQ(output, "true\n");
    EXPECT_THAT(sleeps, ElementsAre(5, 5));

    host.probe = false;
    onSleep = [this](int count) {
        if (count == 1) engine.RequestAbort();
    };
    EXPECT_FALSE(Run("WaitProbe(1000)"));
    EXPECT_TRUE(Aborted()) << output;
    EXPECT_THAT(sleeps, ElementsAre(5));
}

TEST_F(MacroApiTest, GetCutParamAndLen) {
    ASSERT_TRUE(
        Run("print(GetCutParam(1), GetCutParam(2.5), GetCutParam('abc'), GetCutParam(0), GetCutParam(6), "
            "GetCutParam(2^40), GetCutParam('4'))"))
        << output;
    // The index is rounded (2.5 gives 3), a non-numeric string becomes 0, and 2^40 is clamped to
    // INT32_MAX. No index range is enforced here: 0 goes on to the host like the rest.
    EXPECT_THAT(host.cutParams, ElementsAre(1, 3, 0, 0, 6, INT32_MAX, 4));
    // The match stops after five values, before the result for the clamped index.
    EXPECT_THAT(output, StartsWith("1.5\t4.5\t0.0\t0.0\t9.0\t"));

    ASSERT_TRUE(Run("Message(Len(12.5)) Len(12.5, 3) Len(12.5, '3') Len('7') Len(1, 2.5) Len(1, 1e9)"))
        << output;
    EXPECT_EQ(output, "12.5 mm\n");
    // The length accepts a numeric string, so '7' gives 7.0, but decimals must be a real number,
    // so '3' falls back to the default of 1. Decimals are rounded, 2.5 giving 3, and 1e9 is capped
    // at 20.
    EXPECT_THAT(host.lengths, ElementsAre(std::pair(12.5, 1), std::pair(12.5, 3), std::pair(12.5, 1),
                                          std::pair(7.0, 1), std::pair(1.0, 3), std::pair(1.0, 20)));
}

TEST_F(MacroApiTest, SetAxisZero) {
    ASSERT_TRUE(
        Run("SetAxisZero(1) SetAxisZero(2, 5.5) SetAxisZero(2.5, 1) SetAxisZero(1, '5') SetAxisZero('3')"))
        << output;
    // The axis may be a numeric string and is rounded, so 2.5 gives 3. The value must be a real
    // number: '5' is ignored and 0.0 is used, as when it is left out.
    EXPECT_THAT(host.axisSets, ElementsAre(std::pair(1, 0.0), std::pair(2, 5.5), std::pair(3, 1.0),
                                           std::pair(1, 0.0), std::pair(3, 0.0)));
    host.axisSets.clear();
    for (const char* args : {"SetAxisZero, 0", "SetAxisZero, 4", "SetAxisZero, 'x'", "SetAxisZero"})
        EXPECT_EQ(ErrorOf(args), "SetAxisZero: axis debe ser 1, 2 o 3") << args;
    host.ready = false;
    EXPECT_EQ(ErrorOf("SetAxisZero, 4"), kMachineNotReadyText);
    EXPECT_TRUE(host.axisSets.empty());
}

TEST_F(MacroApiTest, WaitForResume) {
    host.ready = false;  // the notice may show while disconnected
    host.connected = false;
    // Only a string replaces the default text; the number 5 is not turned into one.
    const std::pair<const char*, const char*> texts[] = {
        {"WaitForResume()", kWaitForResumeDefaultText},
        {"WaitForResume(5)", kWaitForResumeDefaultText},
        {"WaitForResume('Cambia la boquilla')", "Cambia la boquilla"}};
    for (const auto& [call, text] : texts) {
        host.prompts.clear();
        ASSERT_TRUE(Run(std::string("Message(tostring(") + call + "))")) << output;
        EXPECT_EQ(output, "true\n");
        EXPECT_THAT(host.prompts, ElementsAre(text));
    }
    // A prompt result of 0 returns false to the script, 1 returns true, and -1 means no answer yet
    // and is polled again every 20 ms.
    host.promptResult = 0;
    ASSERT_TRUE(Run("Message(tostring(WaitForResume()))"));
    EXPECT_EQ(output, "false\n");

    host.promptResult = -1;
    onSleep = [this](int count) {
        if (count == 2) host.promptResult = 1;
    };
    ASSERT_TRUE(Run("Message(tostring(WaitForResume()))"));
    EXPECT_EQ(output, "true\n");
    EXPECT_THAT(sleeps, ElementsAre(20, 20));

    host.promptResult = -1;
    onSleep = [this](int count) {
        if (count == 1) engine.RequestAbort();
    };
    EXPECT_FALSE(Run("WaitForResume()"));
    EXPECT_TRUE(Aborted()) << output;
    EXPECT_THAT(sleeps, ElementsAre(20));
    // After the sleep in which the abort arrives, the prompt is polled once more, then cancelled
    // before the error goes up, so no notice is left open. There is no IsReady call either.
    EXPECT_THAT(host.calls, ElementsAre("MacroPromptStart", "MacroPromptResult", "MacroPromptResult",
                                        "MacroPromptCancel"));
}

// The abort flag is tested ahead of readiness: IsPaused, which sets the flag, stays the only host
// call, with no IsReady after it. Switching the torch off is refused just like switching it on, so
// a script cannot rely on its own SetTorch(false) once an abort is requested.
TEST_F(MacroApiTest, NothingActsOnTheMachineAfterAnAbortRequest) {
    for (const char* call :
         {"SetTorch(true)", "SetTorch(false)", "MoveTo({x = 1})", "ProbeMove({})", "SetAxisZero(1)"}) {
        AbortOnCall("IsPaused");
        EXPECT_FALSE(Run(std::string("IsPaused() ") + call)) << call;
        EXPECT_TRUE(Aborted()) << call << output;
        EXPECT_THAT(host.calls, ElementsAre("IsPaused")) << call;
    }
    EXPECT_TRUE(host.torchSets.empty());
    EXPECT_TRUE(host.moves.empty());
    EXPECT_TRUE(host.probes.empty());
    EXPECT_TRUE(host.axisSets.empty());
}

}  // namespace
