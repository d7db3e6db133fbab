// The guard on string.find, match, gmatch and gsub: ordinary parsing keeps working, Lua's own errors
// keep their form, the class test agrees with Lua's, and an abort stops the next pattern call. The
// costly patterns themselves are in the abort battery, which has a deadline.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "macros/LuaBinding.h"
#include "macros/MacroEngine.h"
#include "macros/MacroSandbox.h"
#include "macros/PatternCost.h"
#include "tests/macros/FakeMacroHost.h"

using ::testing::HasSubstr;

namespace {

// A script and the whole text it must print. Lua's print puts a tab between values and a newline
// at the end, and both belong to the expected text.
struct OrdinaryCase {
    const char* code;
    const char* output;
};

TEST(PatternGuard, OrdinaryPatternsStillWork) {
    // Several results can be checked by hand. In 'THE (quick) fox' the bracket is character 5, so
    // the word found from there spans 6 to 10. The indented line has 4 + 5 + 3 + 18 * 6 = 120
    // characters, and its value is 108 less the trimmed last space, 107. gsub also returns its
    // number of replacements, hence the extra column in its rows.
    const OrdinaryCase cases[] = {
        {"print(string.match('X10 Y20', 'X(%-?%d+) Y(%-?%d+)'))", "10\t20\n"},
        {"print(('G1 X10.5 Y-20 F300'):match('^G(%d+)%s+X([%-%d%.]+)%s+Y([%-%d%.]+)%s+F(%d+)'))",
         "1\t10.5\t-20\t300\n"},
        {"for l, v in ('G0 X1.5 Y-2 Z3'):gmatch('(%a)([%-%d%.]+)') do t = (t or '') .. l .. '=' .. v .. ';' "
         "end "
         "print(t)",
         "G=0;X=1.5;Y=-2;Z=3;\n"},
        {"print(('  texto con espacios  '):match('^%s*(.-)%s*$'))", "texto con espacios\n"},
        {"print(string.gsub('G01 X1 (comentario) Y2', '%b()', ''))", "G01 X1  Y2\t1\n"},
        {"print(string.find('N10 G1 X5', 'G1', 1, true))", "5\t6\n"},
        {"print(string.find('a+b', '+', 1, true))", "2\t2\n"},
        {"print(('THE (quick) fox'):find('%f[%a]%a+', 5))", "6\t10\n"},
        {"print(tonumber(('  -12.75e1 '):match('^%s*(%S+)%s*$')))", "-127.5\n"},
        {"print(string.gsub('a,b,,c', ',', ';'))", "a;b;;c\t3\n"},
        {"print(('key = value'):match('^(%w+)%s*=%s*(.-)$'))", "key\tvalue\n"},
        {"print(('abcabc'):find('(b)(c)%1'))", "nil\n"},
        {"print(string.match(string.rep('x', 100000), '^x*$') ~= nil)", "true\n"},
        {"local n = 0 for w in string.rep('ab ', 20000):gmatch('%a+') do n = n + 1 end print(n)", "20000\n"},
        {"print((string.rep('a', 1000) .. 'b'):find('a-b'))", "1\t1001\n"},
        // "key = value" parsing: a 120-character line with indentation, and 8 kB split at '='.
        {"local line = '    clave = ' .. string.rep('valor ', 18) "
         "local k, v = line:match('^%s*(.-)%s*=%s*(.-)%s*$') print(#line, k, #v)",
         "120\tclave\t107\n"},
        {"local s = string.rep('k', 4095) .. '=' .. string.rep('v', 4096) local a, b = "
         "s:match('^(.*)=(.*)$') "
         "print(#s, #a, #b)",
         "8192\t4095\t4096\n"},
        {"local s = '#' .. string.rep(' ', 300) .. 'x' print(s:find('^#%s*(.-)%s*$', 1))", "1\t302\tx\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // A new engine for each script, so the global t that the gmatch script adds to starts out
        // as nil.
        MacroEngine engine;
        std::string output;
        EXPECT_TRUE(engine.Run(c.code, output)) << output;
        EXPECT_EQ(output, c.output);
    }
}

TEST(PatternGuard, LuasOwnErrorsStillNameTheFunctionAndLine) {
    MacroEngine engine;
    std::string output;
    EXPECT_FALSE(engine.Run("\nstring.find(nil, 'x')", output));
    EXPECT_THAT(output, HasSubstr(":2: bad argument #1 to 'find' (string expected, got nil)"));
    // Emptied so that the second check can see only the text of the second run.
    output.clear();
    EXPECT_FALSE(engine.Run("('x'):gsub('[a', '')", output));
    EXPECT_THAT(output, HasSubstr(":1: malformed pattern (missing ']')"));
}

TEST(PatternGuard, AnAbortStopsTheNextPatternCall) {
    for (const char* call : {"string.find('abc', 'b')", "('abc'):match('b')", "string.gmatch('abc', 'b')",
                             "string.gsub('abc', 'b', 'c')", "string.find('abc', 'b', 1, true)"}) {
        SCOPED_TRACE(call);
        FakeMacroHost host;
        MacroEngine engine;
        engine.SetHost(&host);
        // The abort is asked for from inside the host call that opens the script, so it already
        // stands when the pattern call begins. This needs no second thread and no timing.
        host.onCall = [&](const std::string& name) {
            if (name == "IsConnected") engine.RequestAbort();
        };
        std::string output;
        // pcall does not catch while the abort stands, so the run ends with the watchdog's text.
        EXPECT_FALSE(
            engine.Run(std::string("IsConnected() pcall(function() return ") + call + " end)", output));
        EXPECT_THAT(output, HasSubstr(kWatchdogAbortText));
    }
}

// Lua's own matcher decides, one byte at a time, against the guard's copy of its class test.
TEST(PatternCostRule, ClassTestAgreesWithLuas) {
    LuaState state(kMacroMemoryLimitBytes);
    lua_State* L = state.get();
    // Leaves the string table on top of the stack. The loop relies on that: each round pushes find
    // and two arguments, lua_call replaces the three with one result, and the pop brings the table
    // back to the top for the next lua_getfield.
    luaL_requiref(L, LUA_STRLIBNAME, luaopen_string, 1);
    // The bracket items cover the odd corners of Lua's sets: a ']' directly after '[' or '[^' is a
    // literal, a '-' at either end of a set is a literal, and '[z-a]' is an empty range that
    // matches nothing.
    const std::string items[] = {".",    "%a",   "%A",    "%c",      "%d",     "%D",   "%g",  "%l",
                                 "%p",   "%s",   "%S",    "%u",      "%w",     "%x",   "%X",  "%%",
                                 "%.",   "x",    "[a-f]", "[^a-f]",  "[%d.-]", "[%-]", "[]]", "[^]]",
                                 "[a-]", "[-a]", "[%a_]", "[^%s%d]", "[z-a]",  "[^^]"};
    for (const auto& item : items) {
        for (int c = 0; c < 256; ++c) {
            lua_getfield(L, -1, "find");
            const char ch = static_cast<char>(c);
            // The length is passed because byte 0 is one of the subjects and would otherwise end
            // the string early.
            lua_pushlstring(L, &ch, 1);
            // With a subject of one byte and both anchors, find returns nil exactly when the item
            // does not match that byte.
            lua_pushstring(L, ("^" + item + "$").c_str());
            lua_call(L, 2, 1);
            const bool lua = !lua_isnil(L, -1);
            lua_pop(L, 1);
            // An ASSERT ends the test at the first difference, where an EXPECT could report up to
            // 256 bytes for each item.
            ASSERT_EQ(PatternClassMatches(static_cast<unsigned char>(c), item), lua) << item << " byte " << c;
        }
    }
}

// The subject is only a pointer, so the string behind it must outlive the table. refused means
// that the cost bound is above kPatternCostBudget.
struct CostCase {
    const char* subject;
    const char* pattern;
    PatternCall call;
    bool plain;
    bool refused;
};

TEST(PatternCostRule, RefusesOnlyWhatCanRunLong) {
    const std::string line = "G1 X123.456 Y-78.9 Z0.5 F1500 S3000 ; a comment of some length here";
    // Long enough to separate linear from quadratic work. For '.-b' on 200000 letters without a
    // 'b', every start scans to the end, about 200000 * 200000 / 2 = 20 thousand million steps;
    // anchored, one start costs about 200000.
    const std::string longText(200000, 'a');
    const std::string carets(200000, '^');
    std::string words;
    while (words.size() < 200000) words += "word 12.5 ";
    std::string keyValue = "    clave   =   ";
    while (keyValue.size() < 120) keyValue += "valor   ";
    const std::string split = std::string(4095, 'k') + "=" + std::string(4096, 'v');
    // The count is a bound and not a measurement: '%b()' is refused on a text that holds no
    // bracket at all. The call matters too, since '^' anchors in gsub but not in gmatch. With
    // plain set the pattern is literal text, so even '.-.-.-.-.-b' passes.
    const CostCase cases[] = {
        {"X10 Y20", "X(%d+)%s*Y(%d+)", PatternCall::Match, false, false},
        {line.c_str(), "^%s*(.-)%s*$", PatternCall::Match, false, false},
        {line.c_str(), "(%a)%s*([%-%d%.]+)", PatternCall::Gmatch, false, false},
        {line.c_str(), "^G(%d+)%s+X([%-%d%.]+)%s+Y([%-%d%.]+)%s+Z([%-%d%.]+)%s+F(%d+)", PatternCall::Match,
         false, false},
        {line.c_str(), "(.-);(.*)", PatternCall::Find, false, false},
        {line.c_str(), "[^;]+", PatternCall::Gsub, false, false},
        {longText.c_str(), "a", PatternCall::Gsub, false, false},
        {longText.c_str(), "^a*$", PatternCall::Match, false, false},
        {longText.c_str(), ".-b", PatternCall::Find, false, true},
        {longText.c_str(), "^.-b", PatternCall::Find, false, false},
        // '^' anchors nothing in gmatch: it is a literal, and every start is tried.
        {longText.c_str(), "^.-b", PatternCall::Gmatch, false, false},
        {carets.c_str(), "^.-b", PatternCall::Gmatch, false, true},
        {longText.c_str(), ".-.-.-.-.-b", PatternCall::Find, true, false},
        {longText.c_str(), "%b()", PatternCall::Gsub, false, true},
        {longText.c_str(), "^%b()", PatternCall::Gsub, false, false},
        {words.c_str(), "%f[%w]%w+", PatternCall::Gmatch, false, false},
        {words.c_str(), "(%d+)%.(%d+)", PatternCall::Gsub, false, false},
        {"", ".-.-.-.-.-.-b", PatternCall::Find, false, false},
        // Linear in practice although the runs multiplied say otherwise: the literal '=' fixes where
        // the halves meet.
        {keyValue.c_str(), "^%s*(.-)%s*=%s*(.-)%s*$", PatternCall::Match, false, false},
        {split.c_str(), "^(.*)=(.*)$", PatternCall::Match, false, false},
        // Unanchored, the same '(.*)' is tried from every start: quadratic.
        {split.c_str(), "(.*)=(.*)$", PatternCall::Match, false, true},
        {longText.c_str(), "^(.*)(.*)(.*)b", PatternCall::Match, false, true},
        // Where Lua would stop at a malformed item, so does the count.
        {longText.c_str(), "a[", PatternCall::Find, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " on " + std::to_string(std::string_view(c.subject).size()) +
                     " bytes");
        // Only the side of the budget is compared, so the way the bound is computed may change as
        // long as these verdicts hold.
        EXPECT_EQ(PatternCostBound(c.subject, c.pattern, c.call, c.plain) > kPatternCostBudget, c.refused);
    }
}

}  // namespace
