// The MDI line's decisions on lines parsed as the window parses them: normalising, when a line is
// refused, what its first block asks for, the feed word and the segment a move becomes.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "job/logic/MdiLine.h"
#include "motion/GcodeParser.h"

namespace {

// Returns only the first block of the line. An EXPECT does not leave the function, so an empty
// result has to be caught before front() is called, and an empty block is returned instead.
GcodeBlock Parse(const std::string& line, bool inches = false) {
    GcodeParser parser;
    // Has to be set before parsing, since the words are scaled while the line is read.
    parser.startInInches = inches;
    std::vector<GcodeBlock> blocks = parser.ParseString(line);
    EXPECT_TRUE(parser.Problems().empty()) << line;
    EXPECT_FALSE(blocks.empty()) << line;
    return blocks.empty() ? GcodeBlock{} : blocks.front();
}

// Blanks and tabs go from both ends only; the space between words stays. A line of nothing but
// blanks becomes empty.
TEST(MdiLine, TrimmedAndUpperCase) {
    EXPECT_EQ(NormaliseMdiLine(wxT("  g0 x10 \t")), wxT("G0 X10"));
    EXPECT_EQ(NormaliseMdiLine(wxT("   ")), wxT(""));
    EXPECT_EQ(NormaliseMdiLine(wxT("m3")), wxT("M3"));
}

// A running job refuses a line unless it is paused, but a pause does not lift an alarm or a
// pending command: limit Z and a pending resume still refuse with isPaused set.
TEST(MdiLine, AlarmsPendingCommandsAndARunningJobRefuse) {
    struct Case {
        const char* name;
        // A pointer to member lets each row name the one flag it raises on an otherwise clear
        // gate.
        bool MdiGate::*flag;
        bool alsoPaused;
        bool refused;
    };
    const Case cases[] = {
        {"e-stop", &MdiGate::eStopInput, false, true},
        {"latched", &MdiGate::eStopLatched, false, true},
        {"remote e-stop", &MdiGate::needsReset, false, true},
        {"limit X", &MdiGate::limitX, false, true},
        {"limit Z", &MdiGate::limitZ, true, true},
        {"pause pending", &MdiGate::pausePend, true, true},
        {"resume pending", &MdiGate::resumePend, true, true},
        {"stop pending", &MdiGate::stopPend, false, true},
        {"reset pending", &MdiGate::resetPend, false, true},
        {"running", &MdiGate::isRunning, false, true},
        {"running, paused", &MdiGate::isRunning, true, false},
        {"paused", &MdiGate::isPaused, true, false},
    };
    EXPECT_FALSE(MdiLineRefused(MdiGate{}));
    for (const Case& c : cases) {
        MdiGate gate;
        gate.*c.flag = true;
        gate.isPaused = gate.isPaused || c.alsoPaused;
        EXPECT_EQ(MdiLineRefused(gate), c.refused) << c.name;
    }
    // A paused job counts as a paused MDI only while no pause is pending; raising pausePend alone
    // turns the answer around.
    MdiGate paused;
    paused.isPaused = paused.isRunning = true;
    EXPECT_TRUE(PausedMdi(paused));
    paused.pausePend = true;
    EXPECT_FALSE(PausedMdi(paused));
}

// The verdict depends on the block and on whether the job is paused. A bare X10 is refused because
// no earlier G0 or G1 is carried over. M3 or M5 wins over another M code beside it, so M3 M8
// switches the torch on while M8 alone is refused. In a pause moves still pass, but M3 does not.
TEST(MdiLine, WhatTheFirstBlockAsksFor) {
    struct Case {
        const char* line;
        bool paused;
        MdiKind kind;
        const char* key;  // for a refusal
        bool information;
    };
    const Case cases[] = {
        {"G0 X10", false, MdiKind::Move, nullptr, false},
        {"G1 Z-2 F300", true, MdiKind::Move, nullptr, false},
        {"G0 X5", true, MdiKind::Move, nullptr, false},
        {"X10", false, MdiKind::Refused, "message.mdi_only_g0_g1", false},
        {"G2 X10 Y0 I5", false, MdiKind::Refused, "message.mdi_only_g0_g1", false},
        {"G4 P1", false, MdiKind::Refused, "message.mdi_only_g0_g1", false},
        {"G1 F600", false, MdiKind::Refused, "message.mdi_needs_axis", false},
        {"M3", false, MdiKind::TorchOn, nullptr, false},
        {"M5", false, MdiKind::TorchOff, nullptr, false},
        {"M3 M8", false, MdiKind::TorchOn, nullptr, false},
        {"G1 M5", false, MdiKind::TorchOff, nullptr, false},  // a move code without an axis is ignored
        {"M3", true, MdiKind::Refused, "message.mdi_no_mcode_paused", false},
        {"M8", false, MdiKind::Refused, "message.mdi_only_m3_m5", false},
        {"M3 M5", false, MdiKind::Refused, "message.mdi_m3_and_m5", false},
        {"M3 G0 X5", false, MdiKind::Refused, "message.mdi_mcode_alone", true},
    };
    for (const Case& c : cases) {
        const MdiVerdict v = JudgeMdiBlock(Parse(c.line), c.paused);
        EXPECT_EQ(v.kind, c.kind) << c.line;
        EXPECT_EQ(v.information, c.information) << c.line;
        // Accepted rows carry no key, and their messageKey is left unchecked.
        if (c.key != nullptr) {
            ASSERT_NE(v.messageKey, nullptr) << c.line;
            EXPECT_STREQ(v.messageKey, c.key) << c.line;
        }
    }
}

TEST(MdiLine, TheFeedWordAboveZeroSetsTheModalFeed) {
    EXPECT_TRUE(MdiSetsFeed(Parse("G1 X10 F600")));
    EXPECT_FALSE(MdiSetsFeed(Parse("G1 X10")));
    EXPECT_FALSE(MdiSetsFeed(Parse("G1 X10 F0")));
    // The value is put in by hand after parsing. Infinity passes a test for above zero, so it
    // needs a check of its own, while NaN fails any such comparison.
    GcodeBlock infinite = Parse("G1 X1");
    infinite.f = {std::numeric_limits<float>::infinity(), true};
    EXPECT_FALSE(MdiSetsFeed(infinite));
    GcodeBlock notANumber = Parse("G1 X1");
    notANumber.f = {std::numeric_limits<float>::quiet_NaN(), true};
    EXPECT_FALSE(MdiSetsFeed(notANumber));
}

// Axes missing from the line keep the value of the start point, here Y 2 and Z 3. The speed goes
// in as mm/min and is stored as mm/s, so 600 becomes 10.
TEST(MdiLine, TheMoveKeepsAbsentAxesAndTakesItsSpeed) {
    const AxisMaxSpeeds speeds{6000, 3000, 600};
    const Point3 at{1, 2, 3};

    MotionSegment cut = BuildMdiSegment(Parse("G1 X10"), at, 600, speeds);
    EXPECT_EQ(cut.code, 1);
    EXPECT_EQ(cut.kind, 1);
    EXPECT_EQ(cut.sourceIndex, -1);
    EXPECT_DOUBLE_EQ(cut.x0, 1);
    EXPECT_DOUBLE_EQ(cut.x1, 10);
    EXPECT_DOUBLE_EQ(cut.y1, 2);
    EXPECT_DOUBLE_EQ(cut.z1, 3);
    EXPECT_DOUBLE_EQ(cut.feed, 10.0);  // 600 mm/min
    EXPECT_DOUBLE_EQ(cut.vStart, 0);
    EXPECT_DOUBLE_EQ(cut.length, 0);
    EXPECT_EQ(cut.wireId, 0u);
    // A feed below 1 mm/min is raised to 1, which is 1/60 mm/s.
    EXPECT_DOUBLE_EQ(BuildMdiSegment(Parse("G1 X10"), at, 0.5, speeds).feed, 1.0 / 60);

    // A rapid runs as fast as its slowest axis allows: 100 mm of X and Y at 6000 and 3000 mm/min.
    const MotionSegment rapid = BuildMdiSegment(Parse("G0 X100 Y100"), {0, 0, 0}, 600, speeds);
    EXPECT_EQ(rapid.code, 0);
    // The path is 141.42 mm long. Y needs 100 / 3000 min, or 2 s, and X only 1 s, so the move
    // takes 2 s and runs at 70.71 mm/s along the path.
    EXPECT_NEAR(rapid.feed, 70.71, 0.01);

    // Inch display: the parser scales the words.
    const MotionSegment inch = BuildMdiSegment(Parse("G1 X1", true), {0, 0, 0}, 600, speeds);
    // A tolerance is used because the inch value has been through a conversion and need not be
    // exactly 25.4.
    EXPECT_NEAR(inch.x1, 25.4, 1e-5);

    // The start is X1 Y2 Z3 and the absent Z stays at 3, so the end equals the start. A move of
    // 0.001 mm already counts as going somewhere.
    EXPECT_TRUE(MdiMoveGoesNowhere(BuildMdiSegment(Parse("G0 X1 Y2"), at, 600, speeds)));
    EXPECT_FALSE(MdiMoveGoesNowhere(BuildMdiSegment(Parse("G0 X1.001"), at, 600, speeds)));
}

}  // namespace
