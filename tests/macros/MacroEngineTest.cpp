/*
 * These tests feed whole Lua scripts to a MacroEngine and judge it by two things: the bool that
 * Run returns and the text it adds to the output string, where printed lines and error texts both
 * end up. Tables of scripts mostly share one engine, so a run must not depend on what an earlier
 * one did; a separate test checks that. Tests of the host API attach a FakeMacroHost, whose
 * recorded calls show whether a script really acted. Abort tests depend on order: a generation
 * read before RequestAbort keeps a run from starting, one read afterwards does not.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <lua.hpp>
#include <string>
#include <vector>

#include "macros/LuaBinding.h"
#include "macros/MacroEngine.h"
#include "macros/MacroSandbox.h"
#include "tests/macros/FakeMacroHost.h"

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Bytecode for "return 1", as string.dump would give it.
std::string BinaryChunk() {
    // A plain Lua state outside the engine does the compiling, so the sandbox has no part in
    // making the bytes. The chunk is loaded but not called, because lua_dump needs the function on
    // top of the stack.
    lua_State* L = luaL_newstate();
    EXPECT_EQ(luaL_loadstring(L, "return 1"), LUA_OK);
    std::string bytes;
    lua_dump(
        L,
        [](lua_State*, const void* p, size_t size, void* ud) {
            // Bytecode holds zero bytes, so the piece is appended by its size and not as a C
            // string. lua_dump may call the writer many times, and a result of 0 tells it to go
            // on.
            static_cast<std::string*>(ud)->append(static_cast<const char*>(p), size);
            return 0;
        },
        &bytes, 0);
    lua_close(L);
    return bytes;
}

// Holds one run's outcome. The output carries the script's own text and, after a failure, the
// error text as well, which is why failing checks print it.
struct RunResult {
    bool ok;
    std::string output;
};

// Each call starts from an empty output, so tests can compare the whole text. Tests of how Run
// treats text already in the string call the engine directly.
RunResult RunMacro(MacroEngine& engine, const std::string& code) {
    RunResult r;
    r.ok = engine.Run(code, r.output);
    return r;
}

// The type of every path, one "path=type" line each, as the sandbox shows it to a script.
std::string TypesOf(MacroEngine& engine, const std::vector<std::string>& paths) {
    // Builds the items of a Lua table, such as 'io','math.pow', with a last comma that Lua
    // accepts. Paths go in unescaped, so they must not contain a quote.
    std::string list;
    for (const auto& p : paths) list += "'" + p + "',";
    // The path is split at its dots and followed from _G: "math.pow" goes to math and then to pow.
    // If a step before the last is not a table the lookup gives nil, so a path below a removed
    // library reads as nil instead of raising an error.
    const RunResult r = RunMacro(engine,
                                 "local function lookup(path)\n"
                                 "  local v = _G\n"
                                 "  for part in path:gmatch('[^.]+') do\n"
                                 "    if type(v) ~= 'table' then return nil end\n"
                                 "    v = v[part]\n"
                                 "  end\n"
                                 "  return v\n"
                                 "end\n"
                                 "for _, p in ipairs({" +
                                     list + "}) do Message(p .. '=' .. type(lookup(p))) end");
    // A failed script does not end the test here. Its error text is returned and then also fails
    // the caller's comparison.
    EXPECT_TRUE(r.ok) << r.output;
    return r.output;
}

// Writes the same lines as the script in TypesOf, in the same order, so one string comparison
// covers a whole list and a mismatch shows which name differs.
std::string Expected(const std::vector<std::string>& paths, const std::string& type) {
    std::string text;
    for (const auto& p : paths) text += p + "=" + type + "\n";
    return text;
}

TEST(MacroSandbox, RemovedNamesAreNilAndKeptLibrariesPresent) {
    MacroEngine engine;
    const std::vector<std::string> removed = {"dofile", "loadfile", "load", "loadstring", "require",
                                              "collectgarbage", "io", "os", "debug", "coroutine", "package",
                                              // 5.3 compatibility functions the library carries.
                                              "math.atan2", "math.cosh", "math.sinh", "math.tanh", "math.pow",
                                              "math.frexp", "math.ldexp", "math.log10"};
    EXPECT_EQ(TypesOf(engine, removed), Expected(removed, "nil"));

    // A sample of what scripts may rely on. It includes functions the sandbox restricts, such as
    // setmetatable and rawset, which must still appear as ordinary functions.
    const std::vector<std::string> functions = {
        "print",          "Message",      "pcall",      "xpcall",     "error",     "assert",
        "setmetatable",   "getmetatable", "tostring",   "tonumber",   "type",      "pairs",
        "ipairs",         "next",         "select",     "rawget",     "rawset",    "string.format",
        "string.rep",     "table.concat", "table.sort", "math.floor", "math.sqrt", "math.atan",
        "math.tointeger", "utf8.char"};
    EXPECT_EQ(TypesOf(engine, functions), Expected(functions, "function"));
    const std::vector<std::string> tables = {"string", "table", "math", "utf8", "_G"};
    EXPECT_EQ(TypesOf(engine, tables), Expected(tables, "table"));
}

TEST(MacroSandbox, RemovedFunctionsFailWithLuasNilValueError) {
    MacroEngine engine;
    // Lua words these errors in two ways: calling a missing global is "attempt to call a nil
    // value", while io.open fails earlier, with "attempt to index a nil value", because io itself
    // is nil. Only the common part is compared.
    for (const char* code :
         {"dofile('x.lua')", "load('return 1')", "require('os')", "collectgarbage()", "io.open('x')",
          "os.exit()", "debug.sethook()", "coroutine.create(print)", "math.pow(2, 3)"}) {
        const RunResult r = RunMacro(engine, code);
        EXPECT_FALSE(r.ok) << code;
        EXPECT_THAT(r.output, HasSubstr("a nil value")) << code;
    }
}

TEST(MacroSandbox, BinaryChunksAreRefused) {
    MacroEngine engine;
    const std::string binary = BinaryChunk();
    // Running and syntax checking are separate ways into the compiler, so the refusal is tested on
    // both.
    const RunResult r = RunMacro(engine, binary);
    EXPECT_FALSE(r.ok);
    EXPECT_THAT(r.output, HasSubstr("attempt to load a binary chunk"));
    std::string error = "old";
    EXPECT_FALSE(engine.CheckSyntax(binary, error));
    EXPECT_THAT(error, HasSubstr("attempt to load a binary chunk"));
}

TEST(MacroSandbox, FinalizersAreRefused) {
    MacroEngine engine;
    RunResult r = RunMacro(engine, "setmetatable({}, {__gc = function() end})");
    EXPECT_FALSE(r.ok);
    EXPECT_THAT(r.output, HasSubstr("setmetatable: __gc no está permitido en macros"));

    // Lua marks an object for finalization only when the metatable is set: "__gc" added later is inert.
    r = RunMacro(engine,
                 "local mt = {}\n"
                 "local keep = setmetatable({}, mt)\n"
                 "mt.__gc = function() Message('finalized') end\n");
    EXPECT_TRUE(r.ok) << r.output;
    // The empty output shows that the late finalizer had not run by the time Run returned. Its
    // Message would have left a line.
    EXPECT_EQ(r.output, "");

    // The ordinary cases still work, the protection of a metatable too.
    r = RunMacro(engine,
                 "local t = setmetatable({}, {__index = function() return 5 end})\n"
                 "Message(t.anything)\n"
                 "Message(getmetatable(setmetatable(t, nil)))\n"
                 "local p = setmetatable({}, {__metatable = 'locked'})\n"
                 "Message(select(2, pcall(setmetatable, p, {})))\n");
    EXPECT_TRUE(r.ok) << r.output;
    // The 5 comes from the __index function. The empty line after it is Message given nil, since
    // the metatable had just been removed.
    EXPECT_THAT(r.output, StartsWith("5\n\n"));
    EXPECT_THAT(r.output, HasSubstr("cannot change a protected metatable"));
}

// Weak keys make the collector converge ephemeron chains in one C phase out of the watchdog's reach
// (see the abort battery): no table that is a metatable may hold "__mode", however it is written.
TEST(MacroSandbox, WeakTablesAreRefused) {
    // The common end of the refusals. The cases put the name of the called function in front of
    // it; a plain assignment has no such name, so there the text stands alone.
    const std::string weak = "__mode (tablas débiles) no está permitido en macros";
    const std::string own =
        "setmetatable: una tabla usada como metatabla no puede tener metatabla propia en macros";
    struct Case {
        const char* code;
        std::string error;
    };
    // The ways to write "__mode" differ on purpose: in the constructor, by assignment, with a key
    // joined at run time and through rawset. A check of the source text or of setmetatable alone
    // would miss some of them. The last three cases try to give a metatable its own metatable, the
    // last by making a table its own metatable, and they fail at setmetatable before any later
    // assignment.
    const Case cases[] = {
        {"setmetatable({}, {__mode = 'k'})", "setmetatable: " + weak},
        {"setmetatable({}, {__mode = 'v'})", "setmetatable: " + weak},
        // Lua reads "__mode" at every collection: written after setmetatable, it counts too.
        {"local mt = {} local t = setmetatable({}, mt) mt.__mode = 'k'", weak},
        {"local mt = {} local t = setmetatable({}, mt) mt['__' .. 'mode'] = 'k'", weak},
        {"local mt = {} local t = setmetatable({}, mt) rawset(mt, '__mode', 'k')", "rawset: " + weak},
        // The seal that keeps "__mode" out cannot be replaced.
        {"local mt = {} local t = setmetatable({}, mt) setmetatable(mt, {}) mt.__mode = 'k'", own},
        {"setmetatable({}, setmetatable({}, {}))", own},
        {"local t = {} setmetatable(t, t) t.__mode = 'k'", own},
    };
    MacroEngine engine;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const RunResult r = RunMacro(engine, c.code);
        EXPECT_FALSE(r.ok);
        // A traceback follows the error, so only the first line is compared. It must end with the
        // position and the message; the line is 1 because every script here is a single line.
        EXPECT_THAT(r.output.substr(0, r.output.find('\n')), ::testing::EndsWith("]:1: " + c.error));
    }
    // Metatables still work as before: fields added later, getmetatable, removal, rawset.
    const RunResult r = RunMacro(engine,
                                 "local C = {} C.__index = C\n"
                                 "local o = setmetatable({}, C)\n"
                                 "function C.area() return 12 end\n"
                                 "rawset(C, 'name', 'rect') C.name = C.name .. '!'\n"
                                 "print(o.area(), o.name, getmetatable(o) == C, getmetatable(C))\n"
                                 "print(getmetatable(setmetatable(C, nil)), setmetatable({}, C) ~= nil)\n"
                                 "local w = {} w.__mode = 'k' print(w.__mode, rawget(w, '__mode'))\n");
    EXPECT_TRUE(r.ok) << r.output;
    EXPECT_EQ(r.output, "12\trect!\ttrue\tnil\nnil\ttrue\nk\tk\n");
}

// The range-bounded table functions still do what the library does, its errors included, and take
// a "__len" exactly once per call, with reads and writes landing on the table itself.
TEST(MacroSandbox, OrdinaryTableUseStillWorks) {
    struct Case {
        const char* code;
        const char* output;
    };
    // The two "__len" cases can be followed by hand. In the first, six table calls each ask for
    // the length once, so n is 6; the length is always 0, so 'b' overwrites 'a' at index 1 and the
    // remove leaves it there. In the second the length is 2: 9 goes to index 3, concat joins only
    // 1,2, and remove(t, 1) returns 1 and moves the 2 down, leaving the 4 untouched. The moves of
    // 100000 elements overlap their source by all but one place, so copying upwards from the start
    // would spread the first value.
    const Case cases[] = {
        {"local t = {1, 2, 3} table.insert(t, 4) table.insert(t, 1, 0) print(table.concat(t, ','))",
         "0,1,2,3,4\n"},
        {"local t = {1, 2, 3} print(table.remove(t), table.remove(t, 1), #t, t[1])", "3\t1\t1\t2\n"},
        {"print(table.concat(table.move({1, 2, 3}, 1, 3, 2), ','))", "1,1,2,3\n"},
        {"print(table.concat(table.move({1, 2}, 1, 2, 1, {9, 9, 9}), ','))", "1,2,9\n"},
        {"print(table.concat({1, 2, 3, 4}, '-', 2, 3), table.concat({}), table.concat({1}, ',', 1, 0))",
         "2-3\t\t\n"},
        {"print(table.unpack({1, 2, 3})) print(table.unpack({1, 2, 3}, 2)) print(table.unpack({1, 2, 3}, 2, "
         "3))",
         "1\t2\t3\n2\t3\n2\t3\n"},
        {"local t = {3, 1, 2} table.sort(t) print(table.concat(t, ' ')) table.sort(t, function(a, b) return "
         "a > b "
         "end) print(table.concat(t, ' '))",
         "1 2 3\n3 2 1\n"},
        {"local t = {} for i = 1, 100000 do t[i] = i end table.move(t, 1, #t, 2) print(#t, t[100001])",
         "100001\t100000\n"},
        {"local t = setmetatable({}, {__index = {}}) for i = 1, 100000 do t[i] = i end table.move(t, 1, #t, "
         "2) "
         "print(#t, t[100001], select('#', table.unpack(t, 1, 100000)))",
         "100001\t100000\t100000\n"},
        {"local n = 0 local t = setmetatable({}, {__len = function() n = n + 1 return 0 end}) "
         "table.insert(t, 'a') "
         "table.insert(t, 1, 'b') table.remove(t) table.concat(t) table.unpack(t) table.sort(t) print(n, "
         "t[1], "
         "t[2])",
         "6\tb\tnil\n"},
        {"local t = setmetatable({1, 2, 3, 4}, {__len = function() return 2 end}) table.insert(t, 9) "
         "print(table.concat(t, ','), t[3], table.remove(t, 1), rawget(t, 1), t[4])",
         "1,2\t9\t1\t2\t4\n"},
        {"print(pcall(table.insert, {}, 5, 1)) print(pcall(table.insert, {}, 1, 2, 3)) "
         "print(pcall(table.concat, {{}})) print(pcall(table.remove, {}, 3)) print(pcall(table.insert, nil, "
         "1))",
         "false\tbad argument #2 to 'table.insert' (position out of bounds)\n"
         "false\twrong number of arguments to 'insert'\n"
         "false\tinvalid value (table) at index 1 in table for 'concat'\n"
         "false\tbad argument #1 to 'table.remove' (position out of bounds)\n"  // sic: the library's own
         "false\tbad argument #1 to 'table.insert' (table expected, got nil)\n"},
    };
    MacroEngine engine;
    for (const auto& c : cases) {
        const RunResult r = RunMacro(engine, c.code);
        EXPECT_TRUE(r.ok) << c.code << "\n" << r.output;
        EXPECT_EQ(r.output, c.output) << c.code;
    }
}

TEST(MacroSandbox, PcallAndXpcallBehaveAsLuasWithoutAnAbort) {
    MacroEngine engine;
    // An error level of 0 adds no position, so the texts come back bare. The arguments after
    // xpcall's handler go to the function, which turns 21 into 42. The last line counts the
    // results: a function that returns nothing leaves only pcall's true.
    const RunResult r =
        RunMacro(engine,
                 "print(pcall(function(a, b) return a + b, 'x' end, 2, 3))\n"
                 "print(pcall(error, 'e', 0))\n"
                 "print(xpcall(function(a) return a * 2 end, print, 21))\n"
                 "print(xpcall(function() error('deep', 0) end, function(m) return 'h:' .. m end))\n"
                 "print(select('#', pcall(function() end)))\n");
    EXPECT_TRUE(r.ok) << r.output;
    EXPECT_EQ(r.output, "true\t5\tx\nfalse\te\ntrue\t42\nfalse\th:deep\n1\n");
}

// The expected output is only what the script adds; the test puts the earlier text in front of it.
struct OutputCase {
    const char* code;
    const char* output;
};

TEST(MacroOutput, PrintAndMessageFormatting) {
    // Message writes strings and numbers and gives an empty line for other values, while print
    // converts everything through tostring. Floats keep their ".0", so 4.0 and 42 look different.
    // The doubled backslashes leave the byte escapes for Lua to decode.
    const OutputCase cases[] = {
        {"print()", "\n"},
        {"print(1, nil, true)", "1\tnil\ttrue\n"},
        {"print('a', 2.5, -0.0)", "a\t2.5\t-0.0\n"},
        {"Message(42)", "42\n"},
        {"Message(4.0)", "4.0\n"},
        {"Message('text with spaces')", "text with spaces\n"},
        {"Message('\\xc3\\xb1')", "\xc3\xb1\n"},
        {"Message({})", "\n"},
        {"Message(true)", "\n"},
        {"Message()", "\n"},
        // A conversion that raises gives no text; its separator stays.
        {"print(1, setmetatable({}, {__tostring = function() error('no') end}), 3)", "1\t\t3\n"},
        // print looks up the global tostring at every call.
        {"tostring = function(v) return '<' .. type(v) .. '>' end print(1, 'a')", "<number>\t<string>\n"},
        {"tostring = nil print(1, 2)", "\t\n"},
        {"Message('a') print('b') Message('c')", "a\nb\nc\n"},
    };
    MacroEngine engine;
    for (const auto& c : cases) {
        // The text already there must survive, because Run appends to the caller's string instead
        // of replacing it.
        std::string output = "before\n";
        EXPECT_TRUE(engine.Run(c.code, output)) << c.code << "\n" << output;
        EXPECT_EQ(output, std::string("before\n") + c.output) << c.code;
    }
}

TEST(MacroOutput, EndlessPrintingStopsAtTheOutputLimit) {
    MacroEngine engine;
    std::string output = "earlier text\n";
    // Each print adds 1000 bytes, 999 letters and a newline, so the limit is reached after about a
    // thousand turns of a loop that has no other end.
    EXPECT_FALSE(engine.Run("local line = string.rep('z', 999) while true do print(line) end", output));
    EXPECT_EQ(output.rfind("earlier text\nzzz", 0), 0u);
    EXPECT_NE(output.find("\nsalida del macro demasiado larga (límite 1048576 bytes)\n"), std::string::npos);
    // The bound adds up the parts: 13 bytes of "earlier text" with its newline, the printed text,
    // the error text, and 4 for "..." and a newline.
    EXPECT_LE(output.size(), 13 + kMacroOutputLimitBytes + kMacroErrorTextLimitBytes + 4);
}

TEST(MacroOutput, OnePrintOfManyLargeValuesStopsAtTheOutputLimit) {
    MacroEngine engine;
    std::string output;
    // The table holds 200 references to one string, so the script needs only some 4 MB while the
    // single print would make 800 MB of text. The limit therefore has to act inside one print call
    // and not just between calls.
    EXPECT_FALSE(
        engine.Run("local s = string.rep('q', 4000000) local t = {} for i = 1, 200 do t[i] = s end "
                   "print(table.unpack(t))",
                   output));
    // The error stands at the very start, so nothing of the print that broke the limit was kept.
    EXPECT_EQ(output.rfind("salida del macro demasiado larga (límite 1048576 bytes)\n", 0), 0u);
    EXPECT_LT(output.size(), kMacroErrorTextLimitBytes);
}

TEST(MacroOutput, AHugeErrorTextIsCut) {
    MacroEngine engine;
    std::string output;
    EXPECT_FALSE(engine.Run("error(string.rep('e', 1000000))", output));
    // The cut applies to the whole error text, position included. The 4 extra bytes are "..." and
    // the newline.
    EXPECT_EQ(output.size(), kMacroErrorTextLimitBytes + 4);
    EXPECT_THAT(output, ::testing::EndsWith("eee...\n"));

    // Three-byte characters: the limit falls inside one, which is left out whole.
    output.clear();
    // Level 0 keeps the position out of the text, so the output holds nothing but the repeated
    // character and can be compared exactly.
    EXPECT_FALSE(engine.Run("error(string.rep('\\u{20AC}', 100000), 0)", output));
    std::string euros;
    // The division rounds down to whole characters: a limit of 10 bytes would leave 3 of them, 9
    // bytes.
    for (std::size_t i = 0; i < kMacroErrorTextLimitBytes / 3; ++i) euros += "\xE2\x82\xAC";
    EXPECT_EQ(output, euros + "...\n");
}

TEST(MacroRun, ResultsAndErrorTexts) {
    MacroEngine engine;
    RunResult r = RunMacro(engine, "");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.output, "");

    // Lua shows only the first line of a chunk's name, followed by dots, while the number after it
    // is the line of the error, here 2.
    r = RunMacro(engine, "local x = 1\nerror('boom')");
    EXPECT_FALSE(r.ok);
    EXPECT_THAT(r.output, StartsWith("[string \"local x = 1...\"]:2: boom\nstack traceback:\n"));
    EXPECT_THAT(r.output, ::testing::EndsWith("\n"));

    // A table without __tostring has no text of its own, so a fixed text takes its place and the
    // traceback still follows.
    r = RunMacro(engine, "error({})");
    EXPECT_FALSE(r.ok);
    EXPECT_THAT(r.output, StartsWith(std::string(kUnknownErrorHandlerText) + "\nstack traceback:\n"));

    // A compile error: the compiler's message only, no traceback.
    r = RunMacro(engine, "x = = 1");
    EXPECT_FALSE(r.ok);
    EXPECT_THAT(r.output, StartsWith("[string \"x = = 1\"]:1:"));
    EXPECT_THAT(r.output, Not(HasSubstr("traceback")));
}

TEST(MacroRun, NothingSurvivesFromOneRunToTheNext) {
    MacroEngine engine;
    // One value goes into the globals and one into a library table. Clearing the globals alone
    // would let the second reach the next run.
    EXPECT_TRUE(RunMacro(engine, "leftover = 1 string.extra = 2").ok);
    const RunResult r = RunMacro(engine, "Message(tostring(leftover)) Message(tostring(string.extra))");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.output, "nil\nnil\n");
}

TEST(MacroRun, WithoutAHostTheApiIsNotRegistered) {
    MacroEngine engine;
    const RunResult r =
        RunMacro(engine, "Message(type(MoveTo)) Message(type(GetPos)) Message(type(Message))");
    EXPECT_EQ(r.output, "nil\nnil\nfunction\n");
    FakeMacroHost host;
    // The host counts from the next run on, so the same engine gains the API without being built
    // again.
    engine.SetHost(&host);
    EXPECT_EQ(RunMacro(engine, "Message(type(MoveTo)) Message(type(WaitForResume))").output,
              "function\nfunction\n");
}

TEST(MacroRun, GrowingMemoryFailsCleanly) {
    MacroEngine engine;
    // Memory runs out in four ways: a doubling string, a growing table, one huge request, and many
    // small strings kept alive. Each must end as an ordinary Lua error and leave the engine free
    // for the next run.
    for (const char* code : {"local s = 'x' while true do s = s .. s end",
                             "local t = {} for i = 1, 1e9 do t[i] = i end", "local s = string.rep('x', 1e9)",
                             "local t = {} while true do t[#t + 1] = string.rep('y', 1000) .. #t end"}) {
        const RunResult r = RunMacro(engine, code);
        EXPECT_FALSE(r.ok) << code;
        EXPECT_THAT(r.output, HasSubstr("not enough memory")) << code;
        EXPECT_FALSE(engine.IsBusy());
    }
    const RunResult after = RunMacro(engine, "Message(#string.rep('a', 1000))");
    EXPECT_TRUE(after.ok);
    EXPECT_EQ(after.output, "1000\n");
}

TEST(MacroRun, AnAbortWhileIdleIsForgotten) {
    MacroEngine engine;
    engine.RequestAbort();
    // Far more than the watchdog's count of instructions.
    const RunResult r = RunMacro(engine, "local n = 0 for i = 1, 100000 do n = n + i end Message(n)");
    EXPECT_TRUE(r.ok) << r.output;
    EXPECT_EQ(r.output, "5000050000\n");
    EXPECT_FALSE(engine.AbortRequested());
}

TEST(MacroRun, AnAbortSinceTheCallersStartKeepsTheMacroFromStarting) {
    FakeMacroHost host;
    MacroEngine engine;
    engine.SetHost(&host);
    // Read before the abort, so the run can tell that a request came in after its caller began.
    const std::uint64_t generation = engine.AbortGeneration();
    engine.RequestAbort();  // the cancel lands before the run begins
    std::string output;
    EXPECT_FALSE(engine.Run("SetTorch(true)", output, generation));
    EXPECT_EQ(output, "macro abortado\n");
    EXPECT_TRUE(host.calls.empty());
    // The refused run leaves the request standing, unlike the run without a generation in the test
    // above.
    EXPECT_TRUE(engine.AbortRequested());
    EXPECT_FALSE(engine.IsBusy());

    // A generation taken after the abort runs normally.
    output.clear();
    EXPECT_TRUE(engine.Run("SetTorch(true)", output, engine.AbortGeneration())) << output;
    EXPECT_EQ(host.torchSets, std::vector<bool>{true});
}

TEST(MacroChunkNameRule, FirstBytesWithEllipsisWhenLonger) {
    EXPECT_EQ(MacroChunkName(""), "");
    // A name of exactly the limit stays whole. One byte more is cut and gets the dots on top of
    // the limit, so the result can be three bytes longer than the limit.
    const std::string exact(kMacroChunkNameBytes, 'a');
    EXPECT_EQ(MacroChunkName(exact), exact);
    EXPECT_EQ(MacroChunkName(exact + "b"), exact + "...");
}

TEST(MacroCheckSyntax, CompilesWithoutRunning) {
    FakeMacroHost host;
    MacroEngine engine;
    engine.SetHost(&host);
    std::string error = "untouched";
    // Run for real, this script would fail on its first call, and the rest would switch the torch
    // and loop forever. Passing shows that it was only compiled, and the error string is left
    // alone on success.
    EXPECT_TRUE(engine.CheckSyntax("undefinedFunction() SetTorch(true) while true do end", error));
    EXPECT_EQ(error, "untouched");
    EXPECT_TRUE(host.calls.empty());

    EXPECT_FALSE(engine.CheckSyntax("if x then\n  y()\n", error));
    EXPECT_THAT(error, HasSubstr("]:3:"));
    EXPECT_THAT(error, HasSubstr("'end' expected"));
    EXPECT_NE(error.back(), '\n');

    // The run's flags are not touched.
    engine.RequestAbort();
    EXPECT_FALSE(engine.CheckSyntax("x = = 1", error));
    EXPECT_THAT(error, StartsWith("[string \"x = = 1\"]:1:"));
    EXPECT_TRUE(engine.AbortRequested());
    EXPECT_FALSE(engine.IsBusy());
}

TEST(LuaBindingNumbers, RoundingAndRange) {
    // Halves go away from zero on both sides, and values beyond 64 bits stop at the nearest end of
    // the range instead of overflowing.
    EXPECT_EQ(RoundToInteger(2.5), 3);
    EXPECT_EQ(RoundToInteger(-2.5), -3);
    EXPECT_EQ(RoundToInteger(2.4999), 2);
    EXPECT_EQ(RoundToInteger(1e300), INT64_MAX);
    EXPECT_EQ(RoundToInteger(-1e300), INT64_MIN);
    EXPECT_EQ(ClampToInt(INT64_C(1) << 40), INT32_MAX);
    EXPECT_EQ(ClampToInt(-(INT64_C(1) << 40)), INT32_MIN);
    EXPECT_EQ(ClampToInt(-7), -7);
    EXPECT_TRUE(IsMacroFinite(3.4e38));
    EXPECT_FALSE(IsMacroFinite(3.5e38));  // infinite once sent as a 32-bit float
    EXPECT_FALSE(IsMacroFinite(HUGE_VAL));
    EXPECT_FALSE(IsMacroFinite(-HUGE_VAL));
    EXPECT_FALSE(IsMacroFinite(std::nan("")));
}

}  // namespace

namespace {

// What the caller marks at the admission is marked exactly while the run holds the engine: a run
// refused because another holds it, or one an abort kept from starting, is told nothing.
TEST(MacroRunNotice, OnlyARunThatHoldsTheEngineIsToldAndItsReleaseComesBeforeTheEngineIsFree) {
    FakeMacroHost host;
    MacroEngine engine;
    engine.SetHost(&host);
    std::vector<std::string> events;
    MacroRunNotice notice;
    // Each callback notes whether the engine is busy at that moment. "admitted busy" means the
    // engine was already taken, and "released busy" that it was not yet given up, so no other run
    // can slip in between.
    notice.admitted = [&] { events.push_back(engine.IsBusy() ? "admitted busy" : "admitted free"); };
    notice.released = [&] { events.push_back(engine.IsBusy() ? "released busy" : "released free"); };
    // Host calls go into the same list as the notices, which makes their order visible.
    host.onCall = [&](const std::string& call) { events.push_back(call); };

    // Here told is the full list of expected events in order; an empty one means that neither
    // notice was given and the host was not called.
    struct Case {
        const char* name;
        const char* code;
        bool abortFirst;
        bool ok;
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {"a run", "IsConnected()", false, true, {"admitted busy", "IsConnected", "released busy"}},
        {"a failing run",
         "IsConnected() error('x')",
         false,
         false,
         {"admitted busy", "IsConnected", "released busy"}},
        {"an abort before the start", "IsConnected()", true, false, {}},
    };
    for (const Case& c : cases) {
        events.clear();
        // Taken before the possible abort, so that the request counts against this run.
        const std::uint64_t generation = engine.AbortGeneration();
        if (c.abortFirst) engine.RequestAbort();
        std::string output;
        EXPECT_EQ(engine.Run(c.code, output, generation, notice), c.ok) << c.name << output;
        EXPECT_EQ(events, c.told) << c.name;
    }

    // Refused while a run holds the engine (its host call starts the second run).
    events.clear();
    // Starts as true so that the false expected below can only come from the nested Run having
    // been reached and refused.
    bool inner = true;
    std::string innerOutput;
    // The second run starts from inside the first one's host call, on the same engine. It passes a
    // fresh generation, so only the busy engine can be the reason for its refusal.
    host.onCall = [&](const std::string& call) {
        events.push_back(call);
        if (call == "IsPaused")
            inner = engine.Run("IsConnected()", innerOutput, engine.AbortGeneration(), notice);
    };
    std::string output;
    EXPECT_TRUE(engine.Run("IsPaused()", output));
    EXPECT_FALSE(inner);
    EXPECT_EQ(innerOutput, kMacroAlreadyRunningText);
    // The outer run was given no notice, so any notice in the list would come from the refused
    // run, and an "IsConnected" would mean its script had run.
    EXPECT_EQ(events, std::vector<std::string>{"IsPaused"});
}

}  // namespace
