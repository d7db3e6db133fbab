/*
 * Checks the text table that describes a planned program, mostly against literal expected text.
 * Segments come from ProgramBuilder, MotionPlanner fills in their speeds, and FormatPlanDump turns
 * them into rows that merge steady stretches. The same text has to come out through DumpPlan on a
 * stream and through the diagnostic log. That log is shared global state, so its test switches it
 * on just around one plan and off again before reading the file.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/LogChannels.h"
#include "motion/MotionPlanner.h"
#include "motion/PlanDump.h"
#include "tests/support/PlanPrograms.h"
#include "tests/support/TestSupport.h"

using plantest::ProgramBuilder;

namespace {

// Z values are picked for their printed form: 1e6 has to read 1e+06 and 123.4567 has to read
// 123.457, six significant digits.
PlannerConfig DumpLimits() {
    PlannerConfig c;
    c.vMaxX = c.vMaxY = 6000;
    c.vMaxZ = 1e6;
    c.accelX = c.accelY = 1000;
    c.accelZ = 123.4567;
    c.junctionDev = 0.05;
    c.jerk = 2500.5;
    return c;
}

// A rapid and three cuts along X, a right-angle turn, an M code, then two chords of one block
// and two more blocks at other feeds.
std::vector<MotionSegment> DumpProgram() {
    ProgramBuilder b;
    b.Line(100, 0, 0, 50, 0)
        .Line(200, 0, 0, 50)
        .Line(300, 0, 0, 50)
        .Line(400, 0, 0, 50)
        .Line(400, 100, 0, 50);
    b.Mcode(3).Line(500, 100, 0, 20).Line(600, 100, 0, 20).Line(700, 100, 0, 20).Line(800, 100, 0, 30);
    std::vector<MotionSegment> p = b.Take();
    // With equal source indices these two count as chords of one block. The idx column prints the
    // source index, so the cruise row that starts at element 7 is expected to read 6.
    p[7].sourceIndex = p[6].sourceIndex;
    return p;
}

TEST(PlanDump, GoldenText) {
    const PlannerConfig c = DumpLimits();
    // Speeds print in mm/min, so feed 50 reads 3000. Element 4 shows a 90 degree turn because the
    // angle looks past the M code to the next line, yet its end speed is 0 because the M code ends
    // the run.
    std::vector<MotionSegment> p = DumpProgram();
    MotionPlanner(c).Plan(p);
    // The corner: sqrt(1000 * 0.05 / (1 - sqrt(0.5))) = 13.0656 mm/s = 783.9 mm/min.
    const std::string expected =
        "[PLAN]  segs=10  scurve=0  jerk(mm/s3)=2500.5  vMax(mm/min) X=6000 Y=6000 Z=1e+06  accel(mm/s2) "
        "X=1000 Y=1000 Z=123.457\n"
        "# idx\tG\tturn_deg\tVs_mmmin\tVm_mmmin\tVe_mmmin\tnota\n"
        "0\t0\t0.0\t0.0\t3000.0\t3000.0\t<-slow\n"
        "1\t1\t-\t3000.0\t3000.0\t3000.0\tcruise x2\n"
        "3\t1\t90.0\t3000.0\t3000.0\t783.9\t<-slow\n"
        "4\t1\t90.0\t783.9\t3000.0\t0.0\t<-slow\n"
        "6\t1\t0.0\t0.0\t1200.0\t1200.0\t<-slow\n"
        "6\t1\t-\t1200.0\t1200.0\t1200.0\tcruise x2\n"
        "9\t1\t0.0\t1200.0\t1800.0\t0.0\t<-slow\n"
        "# motion segs=9  esquinas(>1deg)=2  segs con freno=5\n\n";
    EXPECT_EQ(FormatPlanDump(c, p), expected);

    // Written into a stream, the text is the same and the stream's own number format untouched.
    std::ostringstream out;
    // If this precision leaked into the dump, the jerk 2500.5 would print as 2.5e+03.
    out.precision(2);
    MotionPlanner(c).DumpPlan(p, out);
    EXPECT_EQ(out.str(), expected);
    out.str("");
    out << 3.14159;
    EXPECT_EQ(out.str(), "3.1");
}

TEST(PlanDump, NoLinesGivesHeaderAndEmptySummary) {
    ProgramBuilder b;
    // The header counts both segments, while the summary counts lines and so reads 0.
    b.Mcode(3).Dwell(1);
    PlannerConfig c = DumpLimits();
    c.sCurve = 1;
    const std::string text = FormatPlanDump(c, b.Take());
    EXPECT_NE(text.find("segs=2  scurve=1  "), std::string::npos);
    EXPECT_NE(text.find("\tnota\n# motion segs=0  esquinas(>1deg)=0  segs con freno=0\n\n"),
              std::string::npos);
}

// A long steady stretch is one row, and the walk goes on after it.
TEST(PlanDump, CruiseGroupIsOneRow) {
    ProgramBuilder b;
    // At 1000 mm/s2 a 1 mm line could reach sqrt(2000) = 44.7 mm/s, so feed 10 is reached within
    // the first line and braking fits in the last, leaving 998 between.
    for (int k = 1; k <= 1000; ++k) b.Line(k, 0, 0, 10);
    std::vector<MotionSegment> p = b.Take();
    MotionPlanner(DumpLimits()).Plan(p);
    const std::string text = FormatPlanDump(DumpLimits(), p);
    EXPECT_NE(text.find("\n0\t1\t0.0\t0.0\t600.0\t600.0\t<-slow\n1\t1\t-\t600.0\t600.0\t600.0\tcruise x998\n"
                        "999\t1\t0.0\t600.0\t600.0\t0.0\t<-slow\n# motion segs=1000  esquinas(>1deg)=0  "
                        "segs con freno=2\n\n"),
              std::string::npos)
        << text;
}

TEST(TurnAngleDeg, Cases) {
    ProgramBuilder b;
    b.Line(10, 0, 0, 1).Line(10, 10, 0, 1).Line(0, 0, 0, 1).Stay(1).Line(5, 0, 0, 1);
    const std::vector<MotionSegment> lines = b.Take();
    EXPECT_DOUBLE_EQ(TurnAngleDeg(lines, 0), 90);
    EXPECT_DOUBLE_EQ(TurnAngleDeg(lines, 1), 135);
    EXPECT_DOUBLE_EQ(TurnAngleDeg(lines, 2), 90) << "a line that goes nowhere has no direction";
    EXPECT_DOUBLE_EQ(TurnAngleDeg(lines, 4), 0) << "the last line";
    EXPECT_DOUBLE_EQ(TurnAngleDeg(lines, 9), 0);
}

class PlanIntoDiagLog : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    // Must stay below dir: its initializer reads dir.Path(), and members are built in order of
    // declaration and destroyed in reverse.
    testsupport::ScopedChdir chdir{dir.Path()};
    // Runs after a failed assertion too, so the log does not stay on for later tests.
    void TearDown() override { DiagLog.SetOption(false); }
};

TEST_F(PlanIntoDiagLog, WrittenOnlyWhileTheLogIsOn) {
    std::vector<MotionSegment> p = DumpProgram();
    MotionPlanner(DumpLimits()).Plan(p);
    EXPECT_FALSE(std::filesystem::exists("Zelka_DiagLog.txt"));

    DiagLog.SetOption(true);
    DiagLog.Write("FSM", "before");
    MotionPlanner(DumpLimits()).Plan(p);
    DiagLog.Write("FSM", "after");
    DiagLog.SetOption(false);
    EXPECT_EQ(testsupport::ReadFile("Zelka_DiagLog.txt"),
              "[FSM]\tbefore\n" + FormatPlanDump(DumpLimits(), p) + "[FSM]\tafter\n");
}

}  // namespace
