/*
 * Checks the comparison of two plans of one program, one without and one with the jerk passes.
 * PlanTestPass plans the lines of a program, ComparePlanTestPasses measures both results and
 * counts the speeds that the jerk plan raised, and PlanTestReport and PlanTestCsv turn that
 * outcome into text. RunPlanTestOnProgram goes the whole way and writes the two files. The metrics
 * are first tested on speeds set by hand, so those numbers do not depend on the planner.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "motion/PlanTest.h"
#include "tests/support/PlanPrograms.h"
#include "tests/support/TestSupport.h"

using plantest::ProgramBuilder;

namespace {

// The speed limits are in mm/min, so 6000 allows 100 mm/s. With 100 mm/s2 on each axis, a line
// along one axis has exactly 100 as its limit.
PlannerConfig Limits100(double jerk) {
    PlannerConfig c;
    c.vMaxX = c.vMaxY = c.vMaxZ = 6000;
    c.accelX = c.accelY = c.accelZ = 100;
    c.junctionDev = 0.05;
    c.jerk = jerk;
    return c;
}

// Builds a line as if a planner had already filled it in. Nothing checks vs and ve against the
// feed or the neighbours, which lets a test plant a fault on purpose.
MotionSegment PlannedLine(double x0, double y0, double x1, double y1, double feed, double vs, double ve) {
    MotionSegment s;
    s.x0 = x0;
    s.y0 = y0;
    s.x1 = x1;
    s.y1 = y1;
    s.length = std::hypot(x1 - x0, y1 - y0);
    s.feed = feed;
    s.vStart = vs;
    s.vEnd = ve;
    s.kind = 1;
    s.code = 1;
    return s;
}

// Speeds set by hand, one fault of each kind, the metrics worked out on paper.
TEST(PlanTestMetrics, SmallProgramByHand) {
    const std::vector<MotionSegment> lines = {
        PlannedLine(0, 0, 10, 0, 10, 0, 10),    // a = 5, T = 2
        PlannedLine(10, 0, 20, 0, 10, 10, 10),  // a = 0, T = 1; jerk 5 / 1.5
        PlannedLine(20, 0, 20, 5, 8, 9, 0),     // starts at 9 after 10 (not continuous), above its feed 8;
                                                // a = -8.1, T = 10/9; jerk 8.1 / ((1 + 10/9) / 2)
        PlannedLine(20, 5, 20, 6, 100, 0, 0),   // does not move: breaks the jerk chain
        PlannedLine(20, 6, 20, 7, 100, 0, 20),  // a = 200 over the limit 100, T = 0.1; no jerk estimate
    };
    // With J = 5 the jerk threshold is 6.25. The first change of acceleration gives 5 / 1.5 = 3.33
    // and stays under it, the second gives 8.1 / 1.056 = 7.67 and is counted. The line that does
    // not move adds no time.
    const PlanMetrics m = PlanTestMetrics(lines, Limits100(5));
    EXPECT_DOUBLE_EQ(m.maxA, 200);
    EXPECT_DOUBLE_EQ(m.maxJerk, 8.1 / ((1 + 10.0 / 9) / 2));
    EXPECT_DOUBLE_EQ(m.totalTime, 2 + 1 + 10.0 / 9 + 0.1);
    EXPECT_EQ(m.violAccel, 1);
    EXPECT_EQ(m.violVm, 1);
    EXPECT_EQ(m.violCont, 1);
    EXPECT_EQ(m.jerkOver, 1) << "7.67 is over 1.25 * 5, 3.33 is not";
}

TEST(PlanTestMetrics, ToleranceOfOnePercentOnTheLimit) {
    // Over 1 mm from rest the acceleration is ve * ve / 2, so these two end speeds give 100.99 and
    // 101.01 mm/s2, just either side of 101.
    const std::vector<MotionSegment> within = {PlannedLine(0, 0, 1, 0, 100, 0, std::sqrt(2 * 100 * 1.0099))};
    const std::vector<MotionSegment> over = {PlannedLine(0, 0, 1, 0, 100, 0, std::sqrt(2 * 100 * 1.0101))};
    EXPECT_EQ(PlanTestMetrics(within, Limits100(5)).violAccel, 0);
    EXPECT_EQ(PlanTestMetrics(over, Limits100(5)).violAccel, 1);
}

// Two blocks along X from rest to rest. Plain: up to the feed 10 and down again. With J = 2 the
// jerk pass brakes the middle to sqrt(80) and the first sweep lowers it to sqrt(400 / sqrt(80)).
std::vector<MotionSegment> TwoBlocks() {
    ProgramBuilder b;
    b.Line(10, 0, 0, 10).Line(20, 0, 0, 10);
    return b.Take();
}

TEST(PlanTestReport, GoldenTextAndTable) {
    const PlannerConfig limits = Limits100(2);
    // Without the jerk passes each block takes 2 * 10 / 10 = 2 s at 5 mm/s2, and the flip from +5
    // to -5 over 2 s is a jerk of 5. With them the middle speed is 6.6874, so a block takes 2.9907
    // s at 2.236 mm/s2 and the jerk is 4.472 / 2.9907 = 1.495. The ratio is 3.3437 and the time
    // grows from 4 to 5.9814 s.
    const std::optional<PlanTestOutcome> outcome = ComparePlanTestPasses(
        PlanTestPass(TwoBlocks(), limits, false), PlanTestPass(TwoBlocks(), limits, true), limits);
    ASSERT_TRUE(outcome.has_value());
    // The plain plan has one jerk above 1.25 J and the outcome still passes, so that count in the
    // plain plan is no reason to fail.
    EXPECT_TRUE(outcome->pass);
    // The path holds bytes outside ASCII, which have to reach the report unchanged.
    EXPECT_EQ(
        PlanTestReport(*outcome, limits, "/tmp/corte_\xc3\xb1.nc"),
        "PLANTEST  /tmp/corte_\xc3\xb1.nc\n"
        "segs motion=2  J=2 mm/s3  accel(mm/s2) X=100 Y=100 Z=100\n\n"
        "OFF  maxA=5 mm/s2  maxJerk=5 mm/s3  T=4 s  violAccel=0  violVm=0  violCont=0  jerk>1.25J=1\n"
        "ON   maxA=2.23607 mm/s2  maxJerk=1.49535 mm/s3  T=5.9814 s  violAccel=0  violVm=0  violCont=0  "
        "jerk>1.25J=0\n"
        "\nnodos SUBIDOS por ON (debe ser 0): 0"
        "\nreduccion maxJerk: x3.3437"
        "\ncoste de tiempo: +49.5349 %"
        "\n\nRESULTADO: PASS\n");
    // cumS and cumT run on from row to row: the second row ends at 20 mm, and at 4 s or 5.9814 s.
    EXPECT_EQ(PlanTestCsv(*outcome),
              "idx,L_mm,cumS_mm,Vm,Vs_off,Ve_off,a_off,cumT_off,Vs_on,Ve_on,a_on,cumT_on\n"
              "0,10,10,10,0,10,5,2,0,6.6874,2.23607,2.9907\n"
              "1,10,20,10,10,0,-5,4,6.6874,0,-2.23607,5.9814\n");
}

TEST(PlanTestReport, RaisedSpeedFailsAndNoJerkReadsX0) {
    const PlannerConfig limits = Limits100(2);
    std::vector<MotionSegment> off = PlanTestPass(TwoBlocks(), limits, false);
    std::vector<MotionSegment> on = off;
    // The copy in on was taken before this loop, so it keeps the middle speed of 10 while off has
    // 0 everywhere.
    for (MotionSegment& s : off) s.vStart = s.vEnd = 0;  // a plain plan that never moves
    const std::optional<PlanTestOutcome> outcome = ComparePlanTestPasses(off, on, limits);
    ASSERT_TRUE(outcome.has_value());
    // One node is raised, but its speed is stored twice, as the end of the first line and the
    // start of the second, and the count is 2.
    EXPECT_EQ(outcome->raised, 2);
    EXPECT_FALSE(outcome->pass);
    // The plain plan has neither jerk nor time, so the ratio reads x0 and the cost reads +0 %,
    // although the other plan takes 4 s.
    const std::string report = PlanTestReport(*outcome, limits, "p.nc");
    EXPECT_NE(
        report.find("\nnodos SUBIDOS por ON (debe ser 0): 2\nreduccion maxJerk: x0\ncoste de tiempo: +0 %"),
        std::string::npos)
        << report;
    EXPECT_NE(report.find("RESULTADO: FAIL\n"), std::string::npos);

    // A raise of 1e-6 or less is not counted.
    on = off;
    // Both copies of the node change together, so the lines stay continuous.
    on[0].vEnd = on[1].vStart = 1e-6;
    EXPECT_EQ(ComparePlanTestPasses(off, on, limits)->raised, 0);
}

TEST(PlanTestReport, ViolationFails) {
    const PlannerConfig limits = Limits100(2);
    std::vector<MotionSegment> on = PlanTestPass(TwoBlocks(), limits, true);
    std::vector<MotionSegment> off = on;
    // The line before ends at 6.6874, so the speed jumps at the node.
    off[1].vStart = 5;  // not continuous with the line before
    // Equal plans leave nothing raised, so the failure has to come from the break in continuity.
    on = off;
    const std::optional<PlanTestOutcome> outcome = ComparePlanTestPasses(off, on, limits);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->offMetrics.violCont, 1);
    EXPECT_FALSE(outcome->pass);
}

TEST(ComparePlanTestPasses, EmptyOrMismatchedPlansAreRefused) {
    const PlannerConfig limits = Limits100(2);
    const std::vector<MotionSegment> two = PlanTestPass(TwoBlocks(), limits, false);
    EXPECT_FALSE(ComparePlanTestPasses({}, {}, limits).has_value());
    // Two lines against one cannot be paired up, so there is no outcome at all.
    EXPECT_FALSE(ComparePlanTestPasses(two, {two[0]}, limits).has_value());
}

// Both passes plan the same prepared program: neither sees what the other left behind.
TEST(PlanTestPass, PassesStartFromTheSameProgram) {
    ProgramBuilder b;
    // M codes and dwells stand between the lines, so four of the seven segments should be left in
    // each pass.
    b.Line(10, 0, 0, 30, 0)
        .Mcode(3)
        .Line(10, 10, 0, 5)
        .Line(0, 10, 0, 12)
        .Dwell(0.2)
        .Line(0, 0, 0, 8)
        .Mcode(5);
    const std::vector<MotionSegment> program = b.Take();
    const std::vector<MotionSegment> off = PlanTestPass(program, Limits100(2), false);
    const std::vector<MotionSegment> on = PlanTestPass(program, Limits100(2), true);
    ASSERT_EQ(off.size(), 4u) << "only the lines";
    ASSERT_EQ(on.size(), 4u);
    for (std::size_t k = 0; k < off.size(); ++k) {
        // Only the speeds may differ between the passes; feed, source index and length belong to
        // the program and have to match exactly.
        EXPECT_EQ(off[k].feed, on[k].feed) << k;
        EXPECT_EQ(off[k].sourceIndex, on[k].sourceIndex) << k;
        EXPECT_EQ(off[k].length, on[k].length) << k;
    }
    EXPECT_EQ(program[0].vEnd, 0.0) << "the prepared program itself stays unplanned";
}

class PlanTestFiles : public ::testing::Test {
protected:
    testsupport::TempDir dir;
};

TEST_F(PlanTestFiles, RapidsOnlyProgramWritesBothFilesAndPasses) {
    ProgramBuilder b;
    // A feed of 1000 mm/s is far above the 100 that the axes allow, so the test passes only if the
    // feeds are capped before speeds are judged against them.
    b.Line(50, 0, 0, 1000, 0).Line(50, 40, 0, 1000, 0).Line(0, 0, 0, 1000, 0);
    const std::vector<MotionSegment> program = b.Take();
    const PlannerConfig limits = Limits100(1000);
    const std::string base = (dir / "out").string();
    EXPECT_TRUE(RunPlanTestOnProgram(program, limits, "rapids.nc", base));
    const std::optional<PlanTestOutcome> outcome = ComparePlanTestPasses(
        PlanTestPass(program, limits, false), PlanTestPass(program, limits, true), limits);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(testsupport::ReadFile(base + ".csv"), PlanTestCsv(*outcome));
    EXPECT_EQ(testsupport::ReadFile(base + ".txt"), PlanTestReport(*outcome, limits, "rapids.nc"));
}

TEST_F(PlanTestFiles, FailuresWriteNothingOrStopAtTheFileThatDoesNotOpen) {
    const PlannerConfig limits = Limits100(2);
    ProgramBuilder onlyMcodes;
    onlyMcodes.Mcode(3).Mcode(5);
    // Without a line there is nothing to compare, and the run has to give up before it creates a
    // file.
    EXPECT_FALSE(RunPlanTestOnProgram(onlyMcodes.Take(), limits, "m.nc", (dir / "empty").string()));
    EXPECT_FALSE(std::filesystem::exists(dir / "empty.csv"));
    EXPECT_FALSE(std::filesystem::exists(dir / "empty.txt"));

    // TwoBlocks passes with these same limits in the golden test, so false here comes from the
    // folder that does not exist, not from the plans.
    EXPECT_FALSE(RunPlanTestOnProgram(TwoBlocks(), limits, "p.nc", (dir / "missing" / "out").string()));

    std::filesystem::create_directory(dir / "busy.txt");  // the report cannot be opened as a file
    EXPECT_FALSE(RunPlanTestOnProgram(TwoBlocks(), limits, "p.nc", (dir / "busy").string()));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "busy.csv")) << "the table written first stays";
}

}  // namespace
