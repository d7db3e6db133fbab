#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <thread>

#include "core/UiTexts.h"
#include "motion/ArcGeometry.h"
#include "motion/GcodeParser.h"
#include "tests/support/TestSupport.h"

namespace {

std::string Num(float v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v));
    return buffer;
}

// A block as text: its present fields in a fixed order, "-" when nothing is present.
std::string Describe(const GcodeBlock& b) {
    std::string s;
    const auto addInt = [&s](const char* name, const OptInt& v) {
        if (v.present) s += std::string(" ") + name + std::to_string(v.value);
    };
    const auto addFloat = [&s](const char* name, const OptFloat& v) {
        if (v.present) s += std::string(" ") + name + Num(v.value);
    };
    addInt("N", b.lineNo);
    addInt("G", b.command);
    addInt("FM", b.feedMode);
    addInt("T", b.tool);
    for (std::int32_t m : b.mCodes) s += " M" + std::to_string(m);
    addFloat("X", b.x);
    addFloat("Y", b.y);
    addFloat("Z", b.z);
    addFloat("F", b.f);
    addFloat("I", b.i);
    addFloat("J", b.j);
    addFloat("P", b.p);
    addFloat("S", b.s);
    addFloat("R", b.r);
    return s.empty() ? "-" : s.substr(1);
}

std::string DescribeAll(const std::vector<GcodeBlock>& blocks) {
    std::string s;
    for (const GcodeBlock& b : blocks) s += (s.empty() ? "" : " | ") + Describe(b);
    return s;
}

struct ParseCase {
    const char* program;
    const char* expected;  // every block, " | " between them
};

// Test names show the program on one line, shortened.
std::string OneLine(const std::string& program) {
    std::string s;
    for (char c : program.substr(0, 60)) s += c == '\n' ? std::string("\\n") : std::string(1, c);
    return s;
}

void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << OneLine(c.program);
}

class GcodeParserCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(GcodeParserCases, YieldsTheBlocks) {
    GcodeParser parser;
    parser.consoleOut = nullptr;
    const auto blocks = parser.ParseString(GetParam().program);
    EXPECT_EQ(DescribeAll(blocks), GetParam().expected) << "program: " << GetParam().program;
    EXPECT_FALSE(parser.HasRejectingProblem());
}

INSTANTIATE_TEST_SUITE_P(
    Words, GcodeParserCases,
    ::testing::Values(ParseCase{"G1 X10 (move ; to ten) Y5 ; rest", "G1 X10 Y5"},
                      ParseCase{"G01X10Y-2.5", "G1 X10 Y-2.5"}, ParseCase{"g1 x10 y2 f300", "G1 X10 Y2 F300"},
                      ParseCase{"G1 X1 (a (nested) comment Y9) Y2", "G1 X1 Y2"},
                      ParseCase{"G1 X1 (unclosed Y2", "G1 X1"}, ParseCase{"G1 X1 ) Y2", "G1 X1 Y2"},
                      ParseCase{"G1 X1 (a)) Y2", "G1 X1 Y2"}, ParseCase{"G1 X1e3 Y1.5E2", "G1 X1 Y1.5"},
                      ParseCase{"G1 X1 A5 B6", "G1 X1"}, ParseCase{"G1 X.5 Y5. Z+3", "G1 X0.5 Y5 Z3"},
                      ParseCase{"G1 X 3 Y\t-.5", "G1 X3 Y-0.5"}, ParseCase{"G1 X. Y- Z2", "G1 Z2"},
                      ParseCase{"G1 X1 X2 Y3", "G1 X2 Y3"}, ParseCase{"Q1 D2 H3 K4 L5 O6 G0 X1", "G0 X1"},
                      ParseCase{"N10 T2.9 M3 M8 G0 X1", "N10 G0 T2 M3 M8 X1"},
                      ParseCase{"N-3.7 M3.9", "N-3 M3"}, ParseCase{"%", "-"},
                      ParseCase{"(only a comment)\n  \t\r\n\nG1 X1", "G1 X1"},
                      ParseCase{"G1 X1\r\nG1 Y2\r\n", "G1 X1 | G1 X1 Y2"}));

INSTANTIATE_TEST_SUITE_P(
    Modal, GcodeParserCases,
    ::testing::Values(
        // Fill-in and the command of axis-only and non-motion lines.
        ParseCase{"G0 X1 Y2 Z3 F100\nG1 X4\nY5\nG90\nM3\nG17 X7",
                  "G0 X1 Y2 Z3 F100 | G1 X4 Y2 Z3 F100 | G1 X4 Y5 Z3 F100 | G90 X4 Y5 Z3 F100 | "
                  "M3 X4 Y5 Z3 F100 | G1 X7 Y5 Z3 F100"},
        ParseCase{"G4 G1 X1", "G4 X1"}, ParseCase{"G1 G0 X1", "G0 X1"}, ParseCase{"G94 X1", "FM94 X1"},
        ParseCase{"G94", "G94 FM94"}, ParseCase{"G95 G1 X1", "G1 FM95 X1"}, ParseCase{"G4 P0.5", "G4 P0.5"},
        ParseCase{"G-1 F5", "G-1 F5"}, ParseCase{"G1.5 X1", "G1 X1"},
        ParseCase{"G91.5 F5", "G91 F5"},  // not integral, so not the rejected G91
        // A code without meaning here is kept while it writes no end point.
        ParseCase{"G0 X1\nG43 H1\nG98", "G0 X1 | G43 X1 | G98 X1"},
        ParseCase{"G0 X10\nG0 G53 X0\nG1 Y1", "G0 X10 | G53 X0 | G1 X10 Y1"},
        ParseCase{"G2 X10 Y0 I5 J0\nX5", "G2 X10 Y0 I5 J0 | G2 X5 Y0"}, ParseCase{"G2 X10 I5", "G2 X10 I5"},
        ParseCase{"G1 X10 I5", "G1 X10"}, ParseCase{"G1 X1 S1000 P2 R3", "G1 X1 P2 S1000 R3"},
        // An R arc starts where the last move ended; a G53 line moves nothing and writes nothing.
        ParseCase{"X1 Y1\nG1 X2\nG2 X12 Y1 R5", "X1 Y1 | G1 X2 Y1 | G2 X12 Y1 I5 J0"},
        ParseCase{"G0 X0 Y0\nG53 X5\nG2 X10 Y0 R5", "G0 X0 Y0 | G53 X5 Y0 | G2 X10 Y0 I5 J0"}));

INSTANTIATE_TEST_SUITE_P(
    Units, GcodeParserCases,
    ::testing::Values(ParseCase{"G20 G1 X1", "G1 X25.4"}, ParseCase{"G1 X1 G20", "G1 X25.4"},
                      ParseCase{"G20 G1 X1 Y2 Z-1 F10 P2 S3", "G1 X25.4 Y50.8 Z-25.4 F254 P2 S3"},
                      ParseCase{"G20 G2 X1 I0.5 R2", "G2 X25.4 I12.7 R50.8"},
                      ParseCase{"G20\nG1 X1\nG21\nG1 X1", "G20 | G1 X25.4 | G21 X25.4 | G1 X1"},
                      ParseCase{"G1 X1 G20 G21", "G1 X1"},
                      // Not a unit word when not integral.
                      ParseCase{"G20.5 X1", "X1"}, ParseCase{"G20.5\nG1 X1", "G20 | G1 X1"}));

TEST(GcodeParser, KeepsTheRawLineWithCommentsAndDropsOneCarriageReturn) {
    GcodeParser parser;
    const auto blocks = parser.ParseString("G1 X10 (move ; to ten) Y5 ; rest\r\nG1 X2\r\r\n(skip)\nM5");
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].rawLine, "G1 X10 (move ; to ten) Y5 ; rest");
    EXPECT_EQ(blocks[1].rawLine, "G1 X2\r");
    EXPECT_EQ(blocks[2].rawLine, "M5");
}

// Blocks share the program's text: copies keep it alive after the parse and the list are gone,
// on any thread, and read the same bytes.
TEST(GcodeParser, RawLinesOutliveTheParseAndTheList) {
    std::vector<GcodeBlock> copies;
    GcodeBlock assigned;
    {
        std::string program = "G0 X1 (a)\n\nG1 Y2 ; b\r\nM5";
        GcodeParser parser;
        auto blocks = parser.ParseString(program);
        program.assign(program.size(), '#');  // the parse kept its own copy
        ASSERT_EQ(blocks.size(), 3u);
        copies = blocks;
        assigned = blocks[1];
        GcodeBlock moved = std::move(blocks[2]);
        EXPECT_TRUE(blocks[2].rawLine.empty());
        EXPECT_EQ(moved.rawLine, "M5");
    }
    std::thread reader([&copies] {
        const std::vector<GcodeBlock> mine = copies;
        EXPECT_EQ(mine[0].rawLine.str(), "G0 X1 (a)");
    });
    reader.join();
    EXPECT_EQ(copies[1].rawLine, "G1 Y2 ; b");
    EXPECT_EQ(assigned.rawLine.view(), "G1 Y2 ; b");
    EXPECT_EQ(copies[2].rawLine.size(), 2u);
    copies.clear();
    EXPECT_EQ(assigned.rawLine, "G1 Y2 ; b");
    assigned.rawLine = "G4 P1";  // a block made by hand
    EXPECT_EQ(assigned.rawLine, "G4 P1");
    EXPECT_EQ(GcodeBlock{}.rawLine, "");
}

TEST(GcodeText, ChunksEndAtALineFeed) {
    struct Case {
        const char* text;
        std::size_t start, maxBytes, end;
    };
    const Case cases[] = {
        {"G0\nG1\nG2", 0, 100, 8},  // the rest fits
        {"G0\nG1\nG2", 0, 7, 6},    // up to the last line feed within the bound
        {"G0\nG1\nG2", 3, 3, 6},   {"G0\nG1\nG2", 6, 2, 8},
        {"G0 X1 Y2\nG1", 0, 4, 4},  // no line feed: that line is too long anyway
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GcodeTextChunkEnd(c.text, c.start, c.maxBytes), c.end) << c.text << " from " << c.start;
    }
}

TEST(GcodeParser, StartsInInchesForTheMdiEntry) {
    GcodeParser inch;
    inch.startInInches = true;
    EXPECT_EQ(DescribeAll(inch.ParseString("G1 X1 F2")), "G1 X25.4 F50.8");
    EXPECT_FALSE(inch.usedInches);  // only a G20 counts as an inch program

    GcodeParser back;
    back.startInInches = true;
    EXPECT_EQ(DescribeAll(back.ParseString("G21 G1 X1")), "G1 X1");
}

TEST(GcodeParser, RemembersThatTheProgramUsedInches) {
    GcodeParser parser;
    parser.ParseString("G1 X1\nG20\nG21\nG1 X2");
    EXPECT_TRUE(parser.usedInches);
    EXPECT_FALSE(parser.inches);
}

TEST(GcodeParser, WritesAAndBWordsToTheConsole) {
    GcodeParser parser;
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    parser.consoleOut = out;
    EXPECT_EQ(DescribeAll(parser.ParseString("G1 X1 a5 B6")), "G1 X1");
    std::rewind(out);
    char text[128] = {};
    const std::size_t n = std::fread(text, 1, sizeof text - 1, out);
    std::fclose(out);
    EXPECT_EQ(std::string(text, n), "Unsupported command: A\nUnsupported command: B\n");
}

TEST(McodeList, KeepsOrderAcrossInlineAndHeapStorage) {
    McodeList list{3, 8};
    McodeList copy = list;
    list.push_back(5);
    list.push_back(30);
    EXPECT_EQ(std::vector<std::int32_t>(list.begin(), list.end()), (std::vector<std::int32_t>{3, 8, 5, 30}));
    EXPECT_EQ(copy.size(), 2u);
    McodeList heapCopy = list;
    McodeList moved = std::move(list);
    EXPECT_TRUE(moved == heapCopy);
    EXPECT_TRUE(list.empty());  // NOLINT(bugprone-use-after-move): a moved-from list is empty
    copy = moved;
    EXPECT_TRUE(copy == moved);
    moved = McodeList{7};
    EXPECT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0], 7);
}

// --- problems ------------------------------------------------------------------------------

struct ProblemCase {
    std::string program;
    GcodeProblemKind kind;
    std::vector<std::int32_t> numbers;
};

std::string ShowProblems(const GcodeParser& parser) {
    std::string s;
    for (const GcodeProblem& p : parser.Problems()) {
        s += p.key;
        for (std::int32_t n : p.numbers) s += " " + std::to_string(n);
        s += "; ";
    }
    return s;
}

void PrintTo(const ProblemCase& c, std::ostream* out) {
    *out << OneLine(c.program);
}

class GcodeParserProblems : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(GcodeParserProblems, RejectTheProgramAndSayWhy) {
    GcodeParser parser;
    parser.consoleOut = nullptr;
    EXPECT_TRUE(parser.ParseString(GetParam().program).empty());
    const auto problems = parser.Problems();
    ASSERT_EQ(problems.size(), 1u) << ShowProblems(parser);
    EXPECT_EQ(problems[0].kind, GetParam().kind);
    EXPECT_EQ(problems[0].numbers, GetParam().numbers);
    EXPECT_TRUE(problems[0].rejectsProgram);
    EXPECT_FALSE(problems[0].text.empty());
    bool reported = false;
    EXPECT_TRUE(parser.ReportProblems([&reported](const GcodeProblem&) { reported = true; }));
    EXPECT_TRUE(reported);
}

const std::string kLongLine(kMaxGcodeLineBytes + 1, ' ');

INSTANTIATE_TEST_SUITE_P(
    Unsupported, GcodeParserProblems,
    ::testing::Values(
        ProblemCase{"G1 X1\nG91\nG1 X2", GcodeProblemKind::Unsupported, {91, 2, 1}},
        ProblemCase{"G1 X1\nG55\nG41 X2\n(c)\nG59", GcodeProblemKind::Unsupported, {55, 2, 3}},
        ProblemCase{"G42 G56", GcodeProblemKind::Unsupported, {56, 1, 1}},
        ProblemCase{"G92 X0 Y0", GcodeProblemKind::Unsupported, {92, 1, 1}},
        ProblemCase{"G10 L2 P1 X5", GcodeProblemKind::Unsupported, {10, 1, 1}},
        ProblemCase{"G52 X5", GcodeProblemKind::Unsupported, {52, 1, 1}},
        ProblemCase{"G0 X1\nG28 Z0", GcodeProblemKind::Unsupported, {28, 2, 1}},
        ProblemCase{"G30", GcodeProblemKind::Unsupported, {30, 1, 1}},
        ProblemCase{"G92.1", GcodeProblemKind::Unsupported, {92, 1, 1}},
        ProblemCase{"G28.1 X0", GcodeProblemKind::Unsupported, {28, 1, 1}},
        // Probing: the tool stops at the contact, not at the axis words.
        ProblemCase{"G0 X1\nG38.2 Z-10 F100\nG0 X5", GcodeProblemKind::Unsupported, {38, 2, 1}},
        ProblemCase{"G38.3 X5", GcodeProblemKind::Unsupported, {38, 1, 1}},
        // Canned cycles: Z is the hole bottom, and the cycle repeats on later lines;
        // refused even where the line itself writes no end point.
        ProblemCase{"G81 R2 Z-5 F100\nX10 Y10\nG80", GcodeProblemKind::Unsupported, {81, 1, 1}},
        ProblemCase{"G0 X0\nG83 X1 Y1 Z-3 Q1 R1\nG89 X2", GcodeProblemKind::Unsupported, {83, 2, 2}},
        ProblemCase{"G73 X1 Z-1 R1\nG74 Z-1\nG76 Z-1", GcodeProblemKind::Unsupported, {73, 1, 3}},
        ProblemCase{"G82.5 R1 P0.5", GcodeProblemKind::Unsupported, {82, 1, 1}},
        ProblemCase{"G84", GcodeProblemKind::Unsupported, {84, 1, 1}},
        // Any other code that makes no move but writes X, Y or Z.
        ProblemCase{"G33 Z-5 K1", GcodeProblemKind::Unsupported, {33, 1, 1}},
        ProblemCase{"G5 X1 Y1 I1 J1 P1 Q1", GcodeProblemKind::Unsupported, {5, 1, 1}},
        ProblemCase{"G0 G43 H1 Z10", GcodeProblemKind::Unsupported, {43, 1, 1}},
        ProblemCase{"Y2 G-1", GcodeProblemKind::Unsupported, {-1, 1, 1}},
        ProblemCase{"G91.5 X1", GcodeProblemKind::Unsupported, {91, 1, 1}},
        ProblemCase{"G1 X1\ng38.2 x2", GcodeProblemKind::Unsupported, {38, 2, 1}},
        // Arc centres absolute: every I and J would be read as an offset.
        ProblemCase{"G0 X0 Y0\nG90.1\nG2 X10 Y0 I5 J0", GcodeProblemKind::Unsupported, {90, 2, 1}},
        // Arcs in the XZ and YZ planes would be cut in XY.
        ProblemCase{"G18\nG2 X10 Z0 I5 K0", GcodeProblemKind::Unsupported, {18, 1, 1}},
        ProblemCase{"G0 X0 Y0\nG19 G3 Y1 Z1 J1 K0", GcodeProblemKind::Unsupported, {19, 2, 1}}));

INSTANTIATE_TEST_SUITE_P(
    Arcs, GcodeParserProblems,
    ::testing::Values(ProblemCase{"G0 X0 Y0\nG2 X10 Y0 R4", GcodeProblemKind::ArcError, {2, 1}},
                      ProblemCase{"G0 X0 Y0\nG3 X0 Y0 R5\nG2 X1 R0", GcodeProblemKind::ArcError, {2, 2}},
                      // Before any X and Y word the start is not known to the parser.
                      ProblemCase{"G2 X10 Y0 R5", GcodeProblemKind::ArcError, {1, 1}},
                      ProblemCase{"G0 X0\nG2 X10 Y0 R5", GcodeProblemKind::ArcError, {2, 1}},
                      // Nor after X and Y on a line that did not move: the tool is not there.
                      ProblemCase{"X1 Y1\nG2 X11 Y1 R5", GcodeProblemKind::ArcError, {2, 1}},
                      ProblemCase{"G0 X0 Y0\nG4 P1 X5\nG2 X10 Y0 R2.5", GcodeProblemKind::ArcError, {3, 1}},
                      // Far too many chords: a mistyped centre.
                      ProblemCase{"G0 X0 Y0\nG2 X0 Y0 I100000 J0", GcodeProblemKind::ArcError, {2, 1}},
                      ProblemCase{"G3 X1 I0 J90000", GcodeProblemKind::ArcError, {1, 1}},
                      ProblemCase{"G0 X0 Y0\nG3 X1 Y0 R-1000000", GcodeProblemKind::ArcError, {2, 1}},
                      // An R arc whose end is its start but for float rounding has no centre.
                      ProblemCase{"G21\nG0 X22.86 Y0\nG20\nG2 X0.9 R0.5", GcodeProblemKind::ArcError, {4, 1}},
                      // The end off the circle through the start: the last chord would jump to it.
                      ProblemCase{"G0 X0 Y0\nG2 X10 Y0 I4 J0", GcodeProblemKind::ArcEndOffCircle, {2, 1}},
                      ProblemCase{"G0 X0 Y0\nG2 X10 Y0 I4 J0\nG1 X0\nG3 X8 Y1.0 I4 J0 R4",
                                  GcodeProblemKind::ArcEndOffCircle,
                                  {2, 2}},
                      ProblemCase{"G0 X0 Y0\nG3 X8.101 I4", GcodeProblemKind::ArcEndOffCircle, {2, 1}},
                      ProblemCase{"G0 X0 Y0\nG2 X200.11 I100", GcodeProblemKind::ArcEndOffCircle, {2, 1}},
                      ProblemCase{
                          "G20\nG0 X0 Y0\nG2 X0.3937 I0.2 J0", GcodeProblemKind::ArcEndOffCircle, {3, 1}}));

// Ends off their circle by no more than CAM rounding: within 0.1 % of the radius, at least 0.1 mm
// and at most 2 mm. An arc that starts where the tool stands has no circle the parser could hold
// it to.
TEST(GcodeParser, AcceptsArcEndsOffTheirCircleByRounding) {
    for (const char* program :
         {"G0 X0 Y0\nG3 X8.0099 I4", "G0 X0 Y0\nG3 X7.991 I4", "G0 X0 Y0\nG2 X10.004 Y0 I5 J0.003",
          "G0 X0 Y0\nG2 X200.09 I100", "G0 X0 Y0\nG2 Y-199.91 J-100", "G0 X1 Y1\nG3 X1.0001 Y1 I-3",
          "G0 X0 Y0\nG2 X10 Y0 I0 J0",
          // The start unknown here: the first move, Y never written, X written by a dwell.
          "G2 X10 Y0 I4 J0", "G0 X0\nG2 X10 Y0 I4 J0", "G0 X0 Y0\nG4 P1 X2\nG2 X10 Y0 I4 J0"}) {
        GcodeParser parser;
        parser.consoleOut = nullptr;
        EXPECT_FALSE(parser.ParseString(program).empty()) << program;
        EXPECT_EQ(ShowProblems(parser), "") << program;
    }
}

// Beyond the margin: just over its 0.1 mm floor, over 0.1 % of a middle radius, and just over its
// 2 mm cap where 0.1 % of the radius (3 mm) would let the jump through.
INSTANTIATE_TEST_SUITE_P(
    ArcEndMargin, GcodeParserProblems,
    ::testing::Values(ProblemCase{"G0 X0 Y0\nG3 X1.11 I0.5", GcodeProblemKind::ArcEndOffCircle, {2, 1}},
                      ProblemCase{"G0 X0 Y0\nG2 X1000.55 I500", GcodeProblemKind::ArcEndOffCircle, {2, 1}},
                      ProblemCase{"G0 X0 Y0\nG2 X6002.01 I3000", GcodeProblemKind::ArcEndOffCircle, {2, 1}},
                      ProblemCase{
                          "G20\nG0 X0 Y0\nG2 X236.301 I118.11", GcodeProblemKind::ArcEndOffCircle, {3, 1}}));

// The rounding of CAM output: the worst an arc written with 2 decimals in mm (0.028 mm) or 3 in
// inches (0.072 mm) can miss its circle, then arcs of every size on a 6 x 2 m table written as a
// post-processor writes them, I and J rounded from the exact start or from the written one.
TEST(GcodeParser, LoadsEveryArcThatOnlyCamRoundingPutOffItsCircle) {
    for (const char* program :
         {"G21\nG0 X0 Y0\nG3 X14.16 Y14.16 I7.07 J7.07", "G20\nG0 X0 Y0\nG3 X0.560 Y0.560 I0.279 J0.279",
          "G0 X0 Y0\nG2 X1000.45 I500", "G0 X0 Y0\nG2 X6001.99 I3000"}) {
        GcodeParser parser;
        parser.consoleOut = nullptr;
        EXPECT_FALSE(parser.ParseString(program).empty()) << program;
        EXPECT_EQ(ShowProblems(parser), "") << program;
    }

    std::mt19937 random(58);
    const auto uniform = [&random](double low, double high) {
        return low + (high - low) * static_cast<double>(random()) / 4294967296.0;
    };
    struct Style {
        const char* units;
        double unitMm;
        int decimals;
    };
    for (const Style style : {Style{"G21", 1.0, 2}, Style{"G20", 25.4, 3}}) {
        const double step = std::pow(10.0, -style.decimals);
        const auto written = [&](double mm) { return std::round(mm / style.unitMm / step) * step; };
        int refused = 0;
        std::string first;
        for (int k = 0; k < 400; ++k) {
            const double r = 0.5 * std::pow(10000.0, uniform(0, 1));  // 0.5 mm to 5 m
            const double cx = uniform(0, 6000), cy = uniform(0, 2000);
            const double a0 = uniform(0, 2 * std::numbers::pi);
            const double a1 = a0 + uniform(0.1, 2 * std::numbers::pi - 0.1);
            const double sx = cx + r * std::cos(a0), sy = cy + r * std::sin(a0);
            const double ex = cx + r * std::cos(a1), ey = cy + r * std::sin(a1);
            // I and J from the exact start, or from the start as written.
            const double fromX = k % 2 == 0 ? sx : written(sx) * style.unitMm;
            const double fromY = k % 2 == 0 ? sy : written(sy) * style.unitMm;
            char program[200];
            std::snprintf(program, sizeof program, "%s G90\nG0 X%.*f Y%.*f\nG3 X%.*f Y%.*f I%.*f J%.*f F1000",
                          style.units, style.decimals, written(sx), style.decimals, written(sy),
                          style.decimals, written(ex), style.decimals, written(ey), style.decimals,
                          written(cx - fromX), style.decimals, written(cy - fromY));
            GcodeParser parser;
            parser.consoleOut = nullptr;
            if (parser.ParseString(program).empty() && refused++ == 0)
                first = std::string(program) + ": " + ShowProblems(parser);
        }
        EXPECT_EQ(refused, 0) << style.units << ", the first: " << first;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Input, GcodeParserProblems,
    ::testing::Values(
        ProblemCase{"G1 X1\n" + kLongLine + "\nG1 X2",
                    GcodeProblemKind::LineTooLong,
                    {2, static_cast<std::int32_t>(kMaxGcodeLineBytes)}},
        ProblemCase{"G1 X" + std::string(1000000, '1'),
                    GcodeProblemKind::LineTooLong,
                    {1, static_cast<std::int32_t>(kMaxGcodeLineBytes)}},
        ProblemCase{"G1 X1\n(c)\nG1 X1" + std::string(39, '0'), GcodeProblemKind::NumberOutOfRange, {3}},
        ProblemCase{"G1 X0." + std::string(45, '0') + "1", GcodeProblemKind::NumberOutOfRange, {1}},
        ProblemCase{"M99999999999", GcodeProblemKind::NumberOutOfRange, {1}},
        ProblemCase{"G1 N-3000000000", GcodeProblemKind::NumberOutOfRange, {1}},
        ProblemCase{"G20\nG1 X2" + std::string(38, '0'), GcodeProblemKind::NumberOutOfRange, {2}},
        ProblemCase{"A1" + std::string(39, '0'), GcodeProblemKind::NumberOutOfRange, {1}}));

TEST(GcodeParser, AcceptsALineAtTheLengthBound) {
    GcodeParser parser;
    std::string line = "G1 X1 ";
    line.resize(kMaxGcodeLineBytes, ' ');
    EXPECT_EQ(parser.ParseString(line + "\r\n").size(), 1u);
    EXPECT_FALSE(parser.HasRejectingProblem());
}

// One line handed in directly: the bound counts the line without its one '\r'.
TEST(GcodeParser, OneLineAtAndBeyondTheLengthBound) {
    const std::string atBound = "G1 X1" + std::string(kMaxGcodeLineBytes - 5, ' ');
    struct Case {
        std::string line;
        bool accepted;
    };
    const Case cases[] = {
        {atBound, true},          {atBound + "\r", true},
        {atBound + " ", false},   {atBound + "\r\r", false},
        {atBound + " \r", false}, {atBound + std::string(100000, ' ') + "\r", false},
    };
    for (const Case& c : cases) {
        GcodeParser parser;
        std::vector<GcodeBlock> blocks;
        EXPECT_EQ(parser.ParseLine(c.line, blocks), c.accepted) << c.line.size();
        EXPECT_EQ(blocks.size(), c.accepted ? 1u : 0u);
        EXPECT_EQ(parser.lineTooLongAt, c.accepted ? 0 : 1);
        if (c.accepted) {
            EXPECT_EQ(blocks[0].rawLine, atBound);
        }
    }
}

TEST(GcodeParser, StopsAtANumberOutOfRangeAndKeepsEarlierProblems) {
    GcodeParser parser;
    std::FILE* out = std::tmpfile();
    parser.consoleOut = out;
    EXPECT_TRUE(parser.ParseString("G91\nG1 X1" + std::string(39, '0') + "\nG55").empty());
    EXPECT_EQ(ShowProblems(parser), "log.gcode_number_out_of_range 2; log.g_unsupported 91 1 1; ");
    std::rewind(out);
    char text[64] = {};
    const std::size_t n = std::fread(text, 1, sizeof text - 1, out);
    std::fclose(out);
    EXPECT_EQ(std::string(text, n), "stof argument out of range\n");
}

TEST(GcodeParser, ReportsAMachineCoordinateRetractButKeepsTheProgram) {
    GcodeParser parser;
    const auto blocks = parser.ParseString("G0 X1 Y1 Z5\nG53 G0 Z0\nG53\nG1 X2\nG53 X0 Y0");
    EXPECT_EQ(DescribeAll(blocks), "G0 X1 Y1 Z5 | G53 X1 Y1 Z0 | G53 X1 Y1 Z5 | G1 X2 Y1 Z5 | G53 X0 Y0 Z5");
    EXPECT_EQ(ShowProblems(parser), "log.g53_move_ignored 2 2; ");
    std::vector<GcodeProblem> seen;
    EXPECT_FALSE(parser.ReportProblems([&seen](const GcodeProblem& p) { seen.push_back(p); }));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].rejectsProgram);
    EXPECT_EQ(seen[0].text, "G53 machine-coordinate move not executed at block 2 (2 in all)");
}

// G17 and G91.1 are the plane and the arc-centre mode the parser works in: accepted, alone or with
// a move on the same line.
TEST(GcodeParser, AcceptsTheXYPlaneAndIncrementalArcCentres) {
    GcodeParser parser;
    const auto blocks = parser.ParseString("G0 X0 Y0\nG17 G90 G91.1\nG2 X10 Y0 I5 J0\nG91.1 G3 X0 Y0 I-5 J0");
    EXPECT_EQ(ShowProblems(parser), "");
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[2].command.value, 2);
    EXPECT_EQ(blocks[3].command.value, 3);
    EXPECT_FLOAT_EQ(blocks[3].i.value, -5.0f);
}

// Text the word pattern cannot read is still ignored, but the operator is told which blocks held
// it; the program loads. Comments, blanks, a lone "%" and the skipped letters with their numbers
// are not such text.
struct IgnoredTextCase {
    const char* program;
    const char* problems;
};

TEST(GcodeParser, ReportsTextItCannotRead) {
    const IgnoredTextCase cases[] = {
        // A circle written with variables and expressions: only "G2" and the bare words are read.
        {"#1 = 10\nG0 X[#1] Y0\nG2 X[-#1] Y0 I[-#1] J0\nG2 X[#1] Y0 I[#1] J0",
         "log.gcode_text_ignored 1 4; "},
        {"G0 X0 Y0\nG1 X1 Y2 E5\nG1 X2", "log.gcode_text_ignored 2 1; "},
        {"G1 X", "log.gcode_text_ignored 1 1; "},
        {"G1 X1e3", "log.gcode_text_ignored 1 1; "},
        {"N10 G1 X1*57", "log.gcode_text_ignored 1 1; "},
        {"IF [#1 GT 2] GOTO 5", "log.gcode_text_ignored 1 1; "},
        {"% program", "log.gcode_text_ignored 1 1; "},
        {"%\n(comment only)\n; comment\n\n   \t\nG1 X1 (move) Y2 ; rest\n  %  \r\n", ""},
        {"O1000\nN10 G1 X1 D1 H2 K3 L4 Q5.5 o7\ng1 x1 d 2 h-1 q.5\nG01X10Y-2.5", ""},
        {"\xEF\xBB\xBFG0 X1 Y1", ""},
        {"G0 X1\n\xEF\xBB\xBFG1 X2", "log.gcode_text_ignored 2 1; "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(OneLine(c.program));
        GcodeParser parser;
        parser.consoleOut = nullptr;
        const auto blocks = parser.ParseString(c.program);
        EXPECT_EQ(ShowProblems(parser), c.problems);
        EXPECT_FALSE(parser.HasRejectingProblem());
        EXPECT_FALSE(blocks.empty());
    }
    GcodeParser parser;
    parser.ParseString("G1 X1 E5");
    std::vector<GcodeProblem> seen;
    EXPECT_FALSE(parser.ReportProblems([&seen](const GcodeProblem& p) { seen.push_back(p); }));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, GcodeProblemKind::TextIgnored);
    EXPECT_FALSE(seen[0].rejectsProgram);
}

// Without a callback the report shows the UI texts of the loaded language, not built-in English.
TEST(GcodeParser, ReportWithoutACallbackUsesTheUiTexts) {
    const UiTextTable saved = UiTexts;
    const std::string resources = std::string(ZELKA_SOURCE_DIR) + "/resources/";
    ASSERT_TRUE(LoadUiTextsFrom(wxString::FromUTF8(resources + "ui_en.ini"),
                                wxString::FromUTF8(resources + "ui_es.ini"))
                    .empty());
    std::vector<wxString> warnings;
    {
        testsupport::WarningCapture capture;
        GcodeParser parser;
        parser.consoleOut = nullptr;
        parser.ParseString("G0 X0 Y0\nG2 X10 Y0 R4\nG41 X1\nG1 X1 E5");
        EXPECT_TRUE(parser.ReportProblems());
        warnings = capture.warnings;
    }
    UiTexts = saved;
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_EQ(
        warnings[0].utf8_string(),
        "Arco no válido en el bloque 2 (1 en total): radio demasiado pequeño para el punto final, punto "
        "inicial desconocido o arco demasiado grande; el programa no se cargó");
    EXPECT_EQ(warnings[1].utf8_string(),
              "Código G41 no admitido en el bloque 3 (1 en total); el programa no se cargó");
    EXPECT_EQ(warnings[2].utf8_string(),
              "Texto que no es una palabra G-code ignorado en el bloque 4 (1 en total): revise el programa "
              "antes de "
              "cortar");
}

TEST(GcodeParser, ProblemTextsCarryTheirNumbers) {
    GcodeParser parser;
    parser.ParseString("G1 X0 Y0\nG91\nG90 G2 X50 Y0 R1");
    const auto problems = parser.Problems();
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].key, "log.arc_r_invalid");
    EXPECT_NE(problems[0].text.find("block 3 (1 in all)"), std::string::npos) << problems[0].text;
    EXPECT_EQ(problems[1].text, "Unsupported code G91 at block 2 (1 in all); the program was not loaded");
}

// In incremental distance mode (after G91, until G90) the words are increments: no arc check
// reads them as ends and centres, and the operator is told of the G91 alone.
TEST(GcodeParser, JudgesNoArcWhileTheDistanceModeIsIncremental) {
    struct Case {
        const char* program;
        const char* problems;
    };
    const Case cases[] = {
        {"G0 X0 Y0\nG91\nG2 X10 Y0 I4 J0", "log.g_unsupported 91 2 1; "},   // the end on its circle
        {"G91 G0 X10 Y10\nG2 X10 Y0 R4", "log.g_unsupported 91 1 1; "},     // the R resolution
        {"G0 X0 Y0\nG91\nG3 X0 Y0 I100000", "log.g_unsupported 91 2 1; "},  // the size bound
        {"G0 X5 Y5\nG91 G3 X-10 Y0 I-5 F100\nG2 X3 Y4 R2", "log.g_unsupported 91 2 1; "},
        // G90 ends the mode, on its own line or on the arc's.
        {"G0 X0 Y0\nG91\nG90\nG2 X10 Y0 I4 J0", "log.arc_end_off_circle 4 1; log.g_unsupported 91 2 1; "},
        {"G0 X0 Y0\nG91\nG90 G2 X10 Y0 R4", "log.arc_r_invalid 3 1; log.g_unsupported 91 2 1; "},
        {"G0 X0 Y0\nG2 X10 Y0 I4 J0\nG91", "log.arc_end_off_circle 2 1; log.g_unsupported 91 3 1; "},
        // G91.1 is the arc-centre mode the parser works in, not incremental distances.
        {"G0 X0 Y0\nG91.1\nG2 X10 Y0 I4 J0", "log.arc_end_off_circle 3 1; "},
    };
    for (const Case& c : cases) {
        GcodeParser parser;
        parser.consoleOut = nullptr;
        EXPECT_TRUE(parser.ParseString(c.program).empty()) << c.program;
        EXPECT_EQ(ShowProblems(parser), c.problems) << c.program;
    }
}

TEST(GcodeParser, ReadsAFileWithAUtf8NameAndWindowsLineEnds) {
    testsupport::TempDir dir;
    const std::string path = (dir.Path() / "").string() + "pieza_\xC3\xB1.nc";
    testsupport::WriteFile(std::filesystem::path(std::u8string(path.begin(), path.end())),
                           "G0 X1 Y2\r\n(c)\r\nG1 X3 F600\r\nM5");
    GcodeParser parser;
    const auto blocks = parser.ParseFile(path);
    EXPECT_EQ(DescribeAll(blocks), "G0 X1 Y2 | G1 X3 Y2 F600 | M5 X3 Y2 F600");
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[1].rawLine, "G1 X3 F600");
    EXPECT_EQ(blocks[2].rawLine, "M5");
    EXPECT_TRUE(parser.Problems().empty());
}

// An empty file is an empty program, and a file whose size is not known beforehand (a pipe,
// a device) is read to its end.
TEST(GcodeParser, ReadsEmptyFilesAndFilesOfUnknownSize) {
    testsupport::TempDir dir;
    const std::string empty = (dir.Path() / "empty.nc").string();
    testsupport::WriteFile(empty, "");
    GcodeParser parser;
    EXPECT_TRUE(parser.ParseFile(empty).empty());
    EXPECT_TRUE(parser.Problems().empty());

    const std::string fifo = (dir.Path() / "pipe.nc").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&fifo] {
        std::FILE* out = std::fopen(fifo.c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::fputs("G0 X1\nG1 Y2\n", out);
        std::fclose(out);
    });
    GcodeParser fromPipe;
    const auto blocks = fromPipe.ParseFile(fifo);
    writer.join();
    EXPECT_EQ(DescribeAll(blocks), "G0 X1 | G1 X1 Y2");
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].rawLine, "G1 Y2");
}

TEST(GcodeParser, ReportsAFileThatCannotBeRead) {
    testsupport::TempDir dir;
    for (const std::string& path : {(dir.Path() / "missing.nc").string(), dir.Path().string()}) {
        GcodeParser parser;
        std::FILE* out = std::tmpfile();
        parser.consoleOut = out;
        EXPECT_TRUE(parser.ParseFile(path).empty());
        const auto problems = parser.Problems();
        ASSERT_EQ(problems.size(), 1u) << path;
        EXPECT_EQ(problems[0].kind, GcodeProblemKind::FileUnreadable);
        EXPECT_EQ(problems[0].path, path);
        EXPECT_EQ(problems[0].text, "Cannot read the G-code file: " + path);
        EXPECT_TRUE(parser.HasRejectingProblem());
        std::rewind(out);
        char text[512] = {};
        const std::size_t n = std::fread(text, 1, sizeof text - 1, out);
        std::fclose(out);
        EXPECT_EQ(std::string(text, n), "Failed to open file: " + path + "\n");
    }
}

// --- R arcs --------------------------------------------------------------------------------

struct RadiusCase {
    int code;
    double sx, sy, ex, ey, r;
};

void PrintTo(const RadiusCase& c, std::ostream* out) {
    *out << "G" << c.code << " " << c.sx << "," << c.sy << " to " << c.ex << "," << c.ey << " R" << c.r;
}

class GcodeParserRadiusArcs : public ::testing::TestWithParam<RadiusCase> {};

std::string Text(double v) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.9g", v);
    return buffer;
}

TEST_P(GcodeParserRadiusArcs, PutTheCentreAtTheRadiusOnTheRightSide) {
    const RadiusCase c = GetParam();
    GcodeParser parser;
    const auto blocks =
        parser.ParseString("G0 X" + Text(c.sx) + " Y" + Text(c.sy) + "\nG" + std::to_string(c.code) + " X" +
                           Text(c.ex) + " Y" + Text(c.ey) + " R" + Text(c.r));
    ASSERT_EQ(blocks.size(), 2u) << ShowProblems(parser);
    const GcodeBlock& arc = blocks[1];
    ASSERT_TRUE(arc.i.present && arc.j.present);
    EXPECT_FALSE(arc.r.present);
    const double sx = static_cast<float>(c.sx), sy = static_cast<float>(c.sy);
    const double ex = static_cast<float>(c.ex), ey = static_cast<float>(c.ey);
    const double cx = sx + arc.i.value, cy = sy + arc.j.value;
    const double tolerance = 1e-5 * std::max(1.0, std::fabs(c.r));
    EXPECT_NEAR(std::hypot(sx - cx, sy - cy), std::fabs(c.r), tolerance);
    EXPECT_NEAR(std::hypot(ex - cx, ey - cy), std::fabs(c.r),
                std::max(tolerance, std::hypot(ex - sx, ey - sy) * 1e-4));
    // A positive R takes the short way (at most half a turn), a negative R the long way.
    const double sweep = std::fabs(ArcSweepAngle(c.code == 2, sx, sy, ex, ey, arc.i.value, arc.j.value));
    if (c.r > 0) {
        EXPECT_LE(sweep, std::numbers::pi + 1e-3);
    } else {
        EXPECT_GE(sweep, std::numbers::pi - 1e-3);
    }
}

INSTANTIATE_TEST_SUITE_P(Geometry, GcodeParserRadiusArcs,
                         ::testing::Values(RadiusCase{2, 0, 0, 10, 0, 5}, RadiusCase{3, 0, 0, 10, 0, 5},
                                           RadiusCase{2, 0, 0, 10, 0, 8}, RadiusCase{3, 0, 0, 10, 0, 8},
                                           RadiusCase{2, 0, 0, 10, 0, -8}, RadiusCase{3, 0, 0, 10, 0, -8},
                                           RadiusCase{2, 5, -3, -2, 7, 20}, RadiusCase{3, 5, -3, -2, 7, -20},
                                           RadiusCase{3, 100, 200, 100, 210, 5.0005}));

TEST(GcodeParser, NegativeRadiusPutsTheCentreOnTheOtherSide) {
    GcodeParser shortWay, longWay;
    const auto a = shortWay.ParseString("G0 X0 Y0\nG2 X10 Y0 R8");
    const auto b = longWay.ParseString("G0 X0 Y0\nG2 X10 Y0 R-8");
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_FLOAT_EQ(a[1].i.value, 5);
    EXPECT_FLOAT_EQ(b[1].i.value, 5);
    // Clockwise from (0,0) to (10,0) the short way goes over the top: centre below the chord.
    EXPECT_LT(a[1].j.value, 0);
    EXPECT_GT(b[1].j.value, 0);
    EXPECT_FLOAT_EQ(a[1].j.value, -b[1].j.value);
}

TEST(GcodeParser, ResolvesAChordUpToTheToleranceBeyondTheDiameter) {
    const double r = 10;
    // The longest float chord the tolerance admits, then one clearly beyond it.
    auto inside = static_cast<float>(2 * r * 1.0001);
    if (static_cast<double>(inside) > 2 * r * 1.0001) inside = std::nextafter(inside, 0.0f);
    GcodeParser ok;
    const auto blocks = ok.ParseString("G0 X0 Y0\nG3 X" + Text(inside) + " Y0 R10");
    ASSERT_EQ(blocks.size(), 2u) << ShowProblems(ok);
    EXPECT_NEAR(blocks[1].i.value, inside / 2, 1e-6);  // a half circle about the chord's middle
    EXPECT_NEAR(blocks[1].j.value, 0, 1e-6);

    GcodeParser bad;
    EXPECT_TRUE(bad.ParseString("G0 X0 Y0\nG3 X" + Text(2 * r * 1.0002) + " Y0 R10").empty());
    EXPECT_EQ(ShowProblems(bad), "log.arc_r_invalid 2 1; ");
}

TEST(GcodeParser, AcceptsLargeButRealArcs) {
    GcodeParser parser;
    EXPECT_EQ(parser.ParseString("G0 X0 Y0\nG2 X0 Y0 I3000 J0\nG3 X1 I0 J20000").size(), 3u);
    EXPECT_FALSE(parser.HasRejectingProblem()) << ShowProblems(parser);
}

}  // namespace
