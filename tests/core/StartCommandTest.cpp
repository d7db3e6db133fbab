/*
 * Checks the start command parser against a table of argument lists. Each row passes through one
 * parameterised test, which compares the resulting mode and all three strings with the row.
 * Together the rows pin the rule that a mode word counts only when spelled exactly, placed right
 * after the program name and followed by the arguments it needs; anything else is a normal start.
 * A new case needs just a new row.
 */
#include <gtest/gtest.h>

#include "core/StartCommand.h"

namespace {

// args starts with the program name, as argv does. name becomes part of the test name, so it must
// be unique and hold only letters, digits and underscores.
struct ParseCase {
    const char* name;
    std::vector<std::string> args;
    StartMode mode;
    std::string dumpFile, gcodeFile, outputBase;
};
// Test names say which case failed; the raw bytes would not.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class StartCommandParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(StartCommandParse, RecognisesOnlyExactModesWithTheirArguments) {
    const ParseCase& c = GetParam();
    const StartCommand command = ParseStartCommand(c.args);
    // The strings are compared for Normal rows too, so a rejected command must leave nothing
    // behind: "--plantest a.nc" lacks its second argument and must not report "a.nc" as gcodeFile.
    EXPECT_EQ(command.mode, c.mode);
    EXPECT_EQ(command.dumpFile, c.dumpFile);
    EXPECT_EQ(command.gcodeFile, c.gcodeFile);
    EXPECT_EQ(command.outputBase, c.outputBase);
}

// Extra arguments are ignored while missing ones cancel the mode. The emptyList row has not even a
// program name, so the parser must check the size before it reads an element.
INSTANTIATE_TEST_SUITE_P(
    Table, StartCommandParse,
    ::testing::Values(
        ParseCase{"noArguments", {"zelka"}, StartMode::Normal, "", "", ""},
        ParseCase{"emptyList", {}, StartMode::Normal, "", "", ""},
        ParseCase{"dumpWithFile", {"zelka", "--dumpui", "tree.txt"}, StartMode::DumpUi, "tree.txt", "", ""},
        ParseCase{
            "dumpExtraIgnored", {"zelka", "--dumpui", "t.txt", "x"}, StartMode::DumpUi, "t.txt", "", ""},
        ParseCase{"dumpWithoutFileStartsNormally", {"zelka", "--dumpui"}, StartMode::Normal, "", "", ""},
        ParseCase{"dumpUpperCase", {"zelka", "--DUMPUI", "t.txt"}, StartMode::Normal, "", "", ""},
        ParseCase{"dumpUtf8FileName",
                  {"zelka", "--dumpui", "salida \xC3\xB1.txt"},
                  StartMode::DumpUi,
                  "salida \xC3\xB1.txt",
                  "",
                  ""},
        ParseCase{"selfTest", {"zelka", "--selftest-arcmon"}, StartMode::ArcMonitorSelfTest, "", "", ""},
        ParseCase{"selfTestExtraIgnored",
                  {"zelka", "--selftest-arcmon", "x"},
                  StartMode::ArcMonitorSelfTest,
                  "",
                  "",
                  ""},
        ParseCase{"selfTestCase", {"zelka", "--Selftest-arcmon"}, StartMode::Normal, "", "", ""},
        ParseCase{"selfTestPrefixOnly", {"zelka", "--selftest"}, StartMode::Normal, "", "", ""},
        ParseCase{"planTest", {"zelka", "--plantest", "a.nc", "out"}, StartMode::PlanTest, "", "a.nc", "out"},
        ParseCase{
            "planTestOneFileStartsNormally", {"zelka", "--plantest", "a.nc"}, StartMode::Normal, "", "", ""},
        ParseCase{"planTestAlone", {"zelka", "--plantest"}, StartMode::Normal, "", "", ""},
        ParseCase{"modeNotFirst", {"zelka", "x", "--selftest-arcmon"}, StartMode::Normal, "", "", ""},
        ParseCase{"trailingSpace", {"zelka", "--selftest-arcmon "}, StartMode::Normal, "", "", ""},
        ParseCase{"unknown", {"zelka", "--help"}, StartMode::Normal, "", "", ""}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
