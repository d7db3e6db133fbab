// Aborting a running macro from another thread: every way a script might try to outlive an abort,
// two threads racing for the engine, and engines that do not share their abort state.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "macros/MacroEngine.h"
#include "macros/MacroSandbox.h"
#include "tests/macros/FakeMacroHost.h"

using ::testing::EndsWith;
using ::testing::HasSubstr;

namespace {

using Clock = std::chrono::steady_clock;
// An abort that does not reach the script leaves it running for ever; one that does ends it
// within 1000 instructions or one bounded call. The deadline tells the two apart with room for a
// sanitizer build on a loaded machine: it is no measure of speed.
constexpr auto kAbortDeadline = std::chrono::seconds(10);
// Only for waits on a macro that must start; never a measure of speed.
constexpr auto kStartDeadline = std::chrono::seconds(30);

// A macro that ignores its abort never returns and its thread cannot be joined: end the process
// with the reason instead of hanging the suite.
template <typename Pred>
void WaitOrDie(Pred pred, Clock::duration limit, const std::string& what) {
    const auto deadline = Clock::now() + limit;
    while (!pred()) {
        if (Clock::now() > deadline) {
            std::fprintf(stderr, "FATAL: %s\n", what.c_str());
            std::fflush(stderr);
            std::_Exit(1);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

class AsyncRun {
public:
    AsyncRun(MacroEngine& engine, const std::string& code)
        : worker([this, &engine, code] {
              ok = engine.Run(code, output);
              done.store(true);
          }) {}
    ~AsyncRun() { worker.join(); }
    AsyncRun(const AsyncRun&) = delete;
    AsyncRun& operator=(const AsyncRun&) = delete;

    void FinishWithin(Clock::duration limit, const std::string& what) {
        WaitOrDie([this] { return done.load(); }, limit, what + " did not end within the deadline");
    }

    bool ok = false;
    std::string output;
    std::atomic<bool> done{false};

private:
    std::thread worker;  // last: starts once the results above exist
};

// A host whose "IsConnected" tells the test that the macro is under way.
class StartSignalHost : public FakeMacroHost {
public:
    StartSignalHost() {
        promptResult = -1;  // the operator never answers
        onCall = [this](const std::string& name) {
            if (name == "IsConnected") started.store(true);
        };
    }
    std::atomic<bool> started{false};
};

// A script prefix: "chain" is a table whose holes are looked up (and written) through 1999 more
// tables, so each element of a range costs 2000 lookups.
constexpr char kLongIndexChain[] =
    "local chain = {} do local cur = chain for i = 1, 1999 do local nx = {} setmetatable(cur, {__index = nx, "
    "__newindex = nx}) cur = nx end end ";

struct EscapeCase {
    const char* name;
    const char* code;
    const char* expected;
};

TEST(MacroAbort, EveryEscapeEndsWithinTheDeadline) {
    const EscapeCase cases[] = {
        {"plain loop", "while true do end", kWatchdogAbortText},
        {"pcall swallowing the watchdog", "while true do pcall(function() while true do end end) end",
         kWatchdogAbortText},
        {"xpcall swallowing the watchdog",
         "while true do xpcall(function() while true do end end, function(m) return m end) end",
         kWatchdogAbortText},
        {"xpcall handler that loops",
         "while true do xpcall(function() error('x') end, function() while true do end end) end",
         kWatchdogAbortText},
        {"xpcall handler with its own pcall loop",
         "xpcall(function() error('x') end, function() while true do pcall(function() while true do end end) "
         "end "
         "end)",
         kWatchdogAbortText},
        {"finalizer that loops",
         "pcall(setmetatable, {}, {__gc = function() while true do end end}) while true do local t = {} end",
         kWatchdogAbortText},
        {"print's tostring that loops",
         "local o = setmetatable({}, {__tostring = function() while true do end end}) while true do print(o) "
         "end",
         kWatchdogAbortText},
        {"print's tostring that fails",
         "local o = setmetatable({}, {__tostring = function() error('again') end}) while true do print(o) "
         "end",
         kWatchdogAbortText},
        {"to-be-closed variable that loops",
         "while true do local x <close> = setmetatable({}, {__close = function() while true do end end}) end",
         kWatchdogAbortText},
        // Each "__close" declares another to-be-closed value before it loops, so every abort error
        // unwinding through it leaves one more to close.
        {"to-be-closed chain of tables",
         "local o o = setmetatable({}, {__close = function() local y <close> = o while true do end end}) "
         "local x <close> = o while true do end",
         kWatchdogAbortText},
        {"to-be-closed chain of strings",
         "getmetatable('').__close = function() local y <close> = 's' while true do end end "
         "local x <close> = 's' while true do end",
         kWatchdogAbortText},
        {"gsub callback", "string.gsub(string.rep('a', 100), 'a', function() while true do end end)",
         kWatchdogAbortText},
        {"sort comparator",
         "local t = {} for i = 1, 100 do t[i] = i end while true do table.sort(t, function() while true do "
         "end "
         "end) end",
         kWatchdogAbortText},
        {"endless tail call", "local function f() return f() end f()", kWatchdogAbortText},
        // Each call runs long in C, where the count hook cannot look: the abort is checked per call.
        {"sort in a loop",
         "local t = {string.byte(string.rep('\\5\\3\\7\\1\\6\\2\\4', 30000), 1, -1)} while true do "
         "table.sort(t) end",
         kWatchdogAbortText},
        {"pattern search in a loop", "local s = string.rep('a', 5000) while true do s:find('.-b') end",
         kWatchdogAbortText},
        // A range within the bound is one bounded call; the abort is checked before the next.
        {"moves up to the range bound in a loop", "while true do table.move({}, 1, 4194304, 2) end",
         kWatchdogAbortText},
        {"moves through a long chain up to the range bound in a loop",
         "local chain = {} do local cur = chain for i = 1, 1999 do local nx = {} "
         "setmetatable(cur, {__index = nx}) cur = nx end end "
         "while true do table.move(chain, 1, 1000, 2, {}) end",
         kWatchdogAbortText},
        {"insert and remove on a huge length in a loop",
         "local t = setmetatable({}, {__len = function() return 1e15 end}) while true do table.insert(t, 0) "
         "table.remove(t) end",
         kWatchdogAbortText},
        {"unpack of a huge length in a loop",
         "local t = setmetatable({}, {__len = function() return 1e15 end}) "
         "while true do pcall(table.unpack, t) end",
         kWatchdogAbortText},
        {"pcall around Sleep", "while true do pcall(Sleep, 10) end", kMacroAbortText},
        {"pcall around WaitForResume", "while true do pcall(WaitForResume, 'x') end", kMacroAbortText},
        // A pattern call cannot be interrupted: a refused one fails at once, and an allowed one, however
        // slow, is followed by the abort check of the next.
        {"pcall around a refused pattern",
         "local s = string.rep('a', 200000) while true do pcall(string.find, s, '.-.-.-.-.-b') end",
         kWatchdogAbortText},
        {"slow allowed find", "local s = string.rep('a', 300) while true do s:find('.-.-b') end",
         kWatchdogAbortText},
        {"slow allowed gmatch",
         "local s = string.rep('a', 300) while true do for x in s:gmatch('.-.-b') do end end",
         kWatchdogAbortText},
        {"slow allowed gsub in pcall",
         "local s = string.rep('(', 5000) while true do pcall(string.gsub, s, '%b()', '') end",
         kWatchdogAbortText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartSignalHost host;
        MacroEngine engine;
        engine.SetHost(&host);
        engine.SetSleep([](int) { std::this_thread::yield(); });
        AsyncRun run(engine, std::string("IsConnected() ") + c.code);
        WaitOrDie([&] { return host.started.load() || run.done.load(); }, kStartDeadline,
                  std::string(c.name) + ": the macro did not start");
        // Let the script settle into its loop; correctness does not depend on it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_FALSE(run.done.load()) << run.output;
        engine.RequestAbort();
        run.FinishWithin(kAbortDeadline, c.name);
        EXPECT_FALSE(run.ok);
        EXPECT_THAT(run.output, HasSubstr(c.expected));
        EXPECT_FALSE(engine.IsBusy());
        // The request stays set after the run, until the next one starts.
        EXPECT_TRUE(engine.AbortRequested());
    }
}

// C calls that run long without one instruction of the script: a repetition that costs nothing per
// step, callbacks that are C functions themselves, the collector converging weak-key chains. Each
// script calls IsConnected() right before the costly part, so the abort lands inside it; whatever
// the call did after the abort, the run ends as aborted. The bound is a wall-clock wait with room
// for a sanitizer build on a loaded machine (a run the abort does not reach takes far longer: for
// ever for the repetitions, 26 s a collection for the 80 000-link chain, 2-3 s and then success for
// the sort).
struct LatencyCase {
    const char* name;
    std::string code;
    Clock::duration bound;
    const char* expected;
};

// `links` weak-key tables, each holding one link of a chain of keys in an order shuffled against
// the order the collector lists the tables in, so that each pass of its convergence finds few links.
// "__mode" is written after setmetatable: Lua would read it at the next collection.
std::string EphemeronChain(int links) {
    const std::string n = std::to_string(links);
    return "local mt = {} local keep = {setmetatable({}, mt)} pcall(function() mt.__mode = 'k' end) "
           "for i = 2, " +
           n +
           " do keep[i] = setmetatable({}, mt) end "
           "local order = {} for i = 1, " +
           n +
           " do order[i] = i end local seed = 12345 "
           "for i = " +
           n +
           ", 2, -1 do seed = (seed * 1103515245 + 12345) % 2147483648 "
           "local j = seed % i + 1 order[i], order[j] = order[j], order[i] end "
           "local k = {} local root = k for i = 1, " +
           n +
           " do local nk = {} keep[order[i]][k] = nk k = nk end "
           "IsConnected() while true do local x = {} end";
}

TEST(MacroAbort, LongCCallsEndWithinTheBoundAsAborted) {
    const LatencyCase cases[] = {
        {"rep of an empty string", "IsConnected() while true do string.rep('', math.maxinteger) end",
         kAbortDeadline, kWatchdogAbortText},
        {"rep with an empty separator", "IsConnected() while true do ('').rep('', math.maxinteger, '') end",
         kAbortDeadline, kWatchdogAbortText},
        {"sort with a C comparator",
         "local t = {} for i = 1, 2^21 do t[i] = (i * 40503) % 2^21 end IsConnected() table.sort(t, "
         "math.ult) "
         "print('sorted')",
         kAbortDeadline, kWatchdogAbortText},
        {"gsub calling a C function",
         "local s = string.rep('a', 10 * 2^20) IsConnected() s:gsub('', tonumber) print('replaced')",
         kAbortDeadline, kWatchdogAbortText},
        {"weak-key chain of 1000 links", EphemeronChain(1000), kAbortDeadline, kWatchdogAbortText},
        {"weak-key chain of 20000 links", EphemeronChain(20000), kAbortDeadline, kWatchdogAbortText},
        {"weak-key chain of 80000 links", EphemeronChain(80000), kAbortDeadline, kWatchdogAbortText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartSignalHost host;
        MacroEngine engine;
        engine.SetHost(&host);
        AsyncRun run(engine, c.code);
        WaitOrDie([&] { return host.started.load() || run.done.load(); }, kStartDeadline,
                  std::string(c.name) + ": the macro did not reach its costly part");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_FALSE(run.done.load()) << run.output;
        const auto aborted = Clock::now();
        engine.RequestAbort();
        run.FinishWithin(c.bound, c.name);
        const auto latency = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - aborted);
        std::printf("%s: ended %lld ms after the abort\n", c.name, static_cast<long long>(latency.count()));
        EXPECT_FALSE(run.ok) << run.output;
        EXPECT_THAT(run.output, HasSubstr(c.expected));
        EXPECT_THAT(run.output, ::testing::Not(HasSubstr("sorted")));
        EXPECT_THAT(run.output, ::testing::Not(HasSubstr("replaced")));
    }
}

// A table function whose range has more elements than the memory cap could hold loops inside one C
// call, out of the abort's reach: it is refused before it starts.
TEST(MacroAbort, HugeTableRangesAreRefused) {
    const char* const hugeLength = "local t = setmetatable({}, {__len = function() return 1e15 end}) ";
    const EscapeCase cases[] = {
        {"move", "table.move({}, 1, 1e15, 2)", "table.move: rango demasiado grande"},
        {"move just past the bound", "table.move({}, 1, 4194305, 2)", "table.move: rango demasiado grande"},
        {"move from the lowest index", "table.move({}, math.mininteger, -1, 1)",
         "table.move: rango demasiado grande"},
        {"insert", "table.insert(t, 1, 0)", "table.insert: rango demasiado grande"},
        {"remove", "table.remove(t, 1)", "table.remove: rango demasiado grande"},
        {"concat", "table.concat(t)", "table.concat: rango demasiado grande"},
        {"move through a long chain", "table.move(chain, 1, 10000, 2, {})",
         "table.move: rango demasiado grande"},
        {"move into a long chain", "table.move({}, 1, 10000, 2, setmetatable({}, {__newindex = chain}))",
         "table.move: rango demasiado grande"},
        {"unpack through a long chain", "table.unpack(chain, 1, 10000)",
         "table.unpack: rango demasiado grande"},
        {"concat of an explicit range", "table.concat(setmetatable({}, {__index = rawlen}), '', 1, 1e15)",
         "table.concat: rango demasiado grande"},
        // The library itself takes up to 2^31 - 1 elements; these read 0 and write nowhere.
        {"sort",
         "table.sort(setmetatable({}, {__len = function() return 2^31 - 2 end, __index = rawlen, "
         "__newindex = rawequal}))",
         "table.sort: rango demasiado grande"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MacroEngine engine;
        AsyncRun run(engine, std::string(hugeLength) + kLongIndexChain + c.code);
        run.FinishWithin(kStartDeadline, std::string(c.name) + " (not refused)");
        EXPECT_FALSE(run.ok);
        // The error line: the script's position, then the text.
        EXPECT_THAT(run.output.substr(0, run.output.find('\n')), EndsWith(std::string("]:1: ") + c.expected));
        EXPECT_THAT(run.output, HasSubstr("\nstack traceback:\n"));
    }
    // The length is taken once: a "__len" answering 1 to the check and 1e15 after cannot reach the loop.
    MacroEngine engine;
    AsyncRun run(
        engine,
        "local n = 0 local g = setmetatable({}, {__len = function() n = n + 1 return n == 1 and 1 or 1e15 "
        "end}) table.insert(g, 1, 0) print(n, rawget(g, 1), rawget(g, 2))");
    run.FinishWithin(kStartDeadline, "the length that grows (taken twice)");
    EXPECT_TRUE(run.ok) << run.output;
    EXPECT_EQ(run.output, "1\t0\tnil\n");
}

// The matcher runs inside one C call, out of the watchdog's reach: these must be refused before
// they start, without any abort. The refusal text proves it; the deadline only keeps an unguarded
// run (a minute or far longer each) from holding the suite, with room for building the subjects
// under a sanitizer on a loaded machine.
TEST(MacroAbort, CostlyPatternsAreRefusedAtOnce) {
    constexpr auto kRefusalDeadline = std::chrono::seconds(30);
    const char* const cases[] = {
        "string.find(string.rep('a', 200000), '.-.-.-.-.-b')",
        "local s = string.rep('a', 200000) s:find('.-.-.-.-.-b')",
        "string.match(string.rep('a', 200000), '(.*)(.*)(.*)b')",
        "string.gsub(string.rep('a', 200000), '.-.-.-x', '')",
        "for x in string.rep('a', 200000):gmatch('.+.+.+.+b') do end",
        "string.find(string.rep('(', 200000), '%b()')",
        "string.match(string.rep('a', 40), '^' .. string.rep('a?', 40) .. string.rep('a', 40) .. '$')",
        "string.find(string.rep('a', 2000000), string.rep('a', 100000) .. 'b', 1, true)",
        "string.find(string.rep('ab', 100000), '(.-)%1%1%1x')",
    };
    for (const char* code : cases) {
        SCOPED_TRACE(code);
        MacroEngine engine;
        AsyncRun run(engine, code);
        run.FinishWithin(kRefusalDeadline, std::string("refusing ") + code);
        EXPECT_FALSE(run.ok);
        EXPECT_THAT(run.output,
                    HasSubstr(std::string(":1: ") + kPatternTooCostlyText + "\nstack traceback:"));
    }
}

TEST(MacroAbort, TwoThreadsRacingRunOneWinsAndTheAbortStopsIt) {
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        MacroEngine engine;
        AsyncRun a(engine, "while true do end");
        AsyncRun b(engine, "while true do end");
        // The loser returns at once; the winner loops until the abort.
        WaitOrDie([&] { return a.done.load() || b.done.load(); }, kStartDeadline, "no run returned");
        ASSERT_TRUE(engine.IsBusy());
        AsyncRun& loser = a.done.load() ? a : b;
        AsyncRun& winner = a.done.load() ? b : a;
        EXPECT_FALSE(loser.ok);
        EXPECT_EQ(loser.output, kMacroAlreadyRunningText);
        engine.RequestAbort();
        winner.FinishWithin(kAbortDeadline, "the winning run");
        EXPECT_FALSE(winner.ok);
        // The watchdog's text, or the plain abort when it landed before the script began.
        EXPECT_THAT(winner.output, HasSubstr(kMacroAbortText));
        EXPECT_FALSE(engine.IsBusy());
    }
}

TEST(MacroAbort, EnginesKeepTheirAbortStateApart) {
    MacroEngine first, second;
    StartSignalHost firstHost, secondHost;
    first.SetHost(&firstHost);
    second.SetHost(&secondHost);
    AsyncRun one(first, "IsConnected() while true do end");
    WaitOrDie([&] { return firstHost.started.load(); }, kStartDeadline, "first macro did not start");
    AsyncRun two(second, "IsConnected() while true do end");
    WaitOrDie([&] { return secondHost.started.load(); }, kStartDeadline, "second macro did not start");

    first.RequestAbort();
    one.FinishWithin(kAbortDeadline, "the first engine's run");
    EXPECT_THAT(one.output, HasSubstr(kWatchdogAbortText));
    EXPECT_FALSE(two.done.load());
    EXPECT_TRUE(second.IsBusy());

    second.RequestAbort();
    two.FinishWithin(kAbortDeadline, "the second engine's run");
    EXPECT_THAT(two.output, HasSubstr(kWatchdogAbortText));
}

TEST(MacroAbort, SyntaxCheckWhileAMacroRuns) {
    MacroEngine engine;
    StartSignalHost host;
    engine.SetHost(&host);
    AsyncRun run(engine, "IsConnected() while true do end");
    WaitOrDie([&] { return host.started.load(); }, kStartDeadline, "macro did not start");
    std::string error;
    EXPECT_TRUE(engine.CheckSyntax("Message('fine')", error));
    EXPECT_FALSE(engine.CheckSyntax("if x then", error));
    EXPECT_FALSE(engine.AbortRequested());
    engine.RequestAbort();
    run.FinishWithin(kAbortDeadline, "the running macro");
    EXPECT_THAT(run.output, HasSubstr(kWatchdogAbortText));
}

}  // namespace
