/*
 * GoogleTest checks of the motion planner, which assigns start and end speeds to a list of
 * segments. Test programs come from a builder or a seeded generator, go through Planned as a copy,
 * and are then judged in one of three ways: against general rules every plan must hold, against a
 * reference model bit for bit, or against speeds worked out by hand. The helpers at the top turn
 * the segment fields into those rules. A run is a stretch of consecutive lines; dwells and M codes
 * separate runs, and the tool is at rest at both ends of one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "motion/MotionPlanner.h"
#include "motion/PlanTest.h"
#include "tests/motion/PlannerReference.h"
#include "tests/support/PlanPrograms.h"

using plantest::ProgramBuilder;
using plantest::Shape;

namespace {

// Axis maxima are per minute while segment feeds are per second, so 60000 here compares with a
// feed of 1000. The S-curve switch keeps its default; tests that want jerk limiting set it
// themselves.
PlannerConfig Limits(double accel = 1000, double junctionDev = 0.05) {
    PlannerConfig c;
    c.vMaxX = c.vMaxY = c.vMaxZ = 60000;  // 1000 mm/s: out of the way unless a test wants it
    c.accelX = c.accelY = c.accelZ = accel;
    c.junctionDev = junctionDev;
    c.jerk = 5000;
    return c;
}

// Takes the program by value because Plan writes into the segments. The caller's program stays
// unplanned and can be planned again under another configuration.
std::vector<MotionSegment> Planned(const PlannerConfig& c, std::vector<MotionSegment> segments) {
    MotionPlanner(c).Plan(segments);
    return segments;
}

bool IsLine(const MotionSegment& s) {
    return s.kind == 1 && !s.isMcode;
}

double Accel(const PlannerConfig& c, const MotionSegment& s) {
    const plantest::Vec u = plantest::RefUnit(s);
    return DirectionAccelLimit(c, u.x, u.y, u.z);
}

// Furthest speed reachable over segment s from speed v (0 for a segment that does not move).
double Reach(const PlannerConfig& c, const MotionSegment& s, double v) {
    // Returning 0 here makes a motionless segment force both of its junctions to rest in
    // ExpectMaximal.
    if (s.length <= 1e-12) return 0;
    // From v² = v0² + 2as. The relation is symmetric, so the same call gives the highest entry
    // speed from which a segment can still brake to v.
    return std::sqrt(2 * Accel(c, s) * s.length + v * v);
}

// What every plan must hold, S-curve or not.
void ExpectSoundPlan(const PlannerConfig& c, const std::vector<MotionSegment>& p, const std::string& what) {
    for (std::size_t k = 0; k < p.size(); ++k) {
        const MotionSegment& s = p[k];
        if (!IsLine(s)) continue;
        SCOPED_TRACE(what + " segment " + std::to_string(k));
        // Any record that is not a line ends a run, as do the two ends of the program.
        const bool runStart = k == 0 || !IsLine(p[k - 1]);
        const bool runEnd = k + 1 == p.size() || !IsLine(p[k + 1]);
        if (runStart || s.stopHere) {
            EXPECT_EQ(s.vStart, 0.0);
        }
        if (runEnd) {
            EXPECT_EQ(s.vEnd, 0.0);
        } else {
            // Both fields describe the same junction, so they must match exactly, without
            // tolerance.
            EXPECT_EQ(s.vEnd, p[k + 1].vStart) << "speeds continuous";
        }
        // Stops this function at the first NaN or infinity, before the range checks and the
        // division below use the values.
        ASSERT_TRUE(std::isfinite(s.vStart) && std::isfinite(s.vEnd));
        EXPECT_GE(s.vStart, 0.0);
        EXPECT_GE(s.vEnd, 0.0);
        EXPECT_LE(s.vStart, s.feed * (1 + 1e-12));
        EXPECT_LE(s.vEnd, s.feed * (1 + 1e-12));
        // Must come before the acceleration check, which divides by the length.
        if (s.length <= 1e-12) {
            EXPECT_EQ(s.feed, 0.0);
            EXPECT_EQ(s.vStart, 0.0);
            EXPECT_EQ(s.vEnd, 0.0);
            continue;
        }
        // Constant acceleration implied by the two end speeds: 0 to 20 mm/s over 10 mm gives 400 /
        // 20 = 20 mm/s². Braking comes out negative, hence the fabs below.
        const double a = (s.vEnd * s.vEnd - s.vStart * s.vStart) / (2 * s.length);
        EXPECT_LE(std::fabs(a), Accel(c, s) * (1 + 1e-9) + 1e-9) << "acceleration within the limit";
    }
}

// The plain plan is as fast as the limits allow: every junction speed equals its tightest bound.
void ExpectMaximal(const PlannerConfig& c, const std::vector<MotionSegment>& p) {
    const MotionPlanner planner(c);
    for (std::size_t k = 1; k < p.size(); ++k) {
        if (!IsLine(p[k]) || !IsLine(p[k - 1])) continue;
        const MotionSegment& a = p[k - 1];
        const MotionSegment& b = p[k];
        const double corner = b.stopHere ? 0.0 : planner.JunctionSpeed(a, b);
        // The last two terms are speeding up through a from its start and braking through b to its
        // end. Falling short of the smallest bound means the plan wastes time; exceeding it breaks
        // a limit. The neighbours' planned speeds serve as inputs, so this tests that the plan is
        // consistent with itself at each junction.
        const double bound = std::min({corner, a.feed, b.feed, Reach(c, a, a.vStart), Reach(c, b, b.vEnd)});
        EXPECT_NEAR(b.vStart, bound, 1e-9 * (1 + bound)) << "junction " << k;
    }
}

struct RandomCase {
    Shape shape;
    std::uint32_t seed;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RandomCase. Without it, failures would show the parameter as raw bytes.
void PrintTo(const RandomCase& c, std::ostream* out) {
    *out << plantest::ShapeName(c.shape) << " seed " << c.seed;
}

// Limits under which the speeds are mostly acceleration-bound, with a slow, soft Z in space.
PlannerConfig RandomProgramLimits(Shape shape) {
    PlannerConfig c = Limits(200, 0.02);
    // 200 mm/s for X and 150 mm/s for Y below.
    c.vMaxX = 12000;
    c.vMaxY = 9000;
    c.accelY = 150;
    c.jerk = 1000;
    if (shape == Shape::Spatial) {
        c.vMaxZ = 600;
        // A hundredth of X's acceleration, so even a slight climb can make Z the binding axis.
        c.accelZ = 2;
    }
    return c;
}

class RandomPrograms : public ::testing::TestWithParam<RandomCase> {
protected:
    PlannerConfig Config() const { return RandomProgramLimits(GetParam().shape); }
};

TEST_P(RandomPrograms, PlansHoldTheLimitsAndTheJerkPlanIsNeverFaster) {
    const PlannerConfig plain = Config();
    PlannerConfig smooth = plain;
    smooth.sCurve = 1;
    const std::vector<MotionSegment> program =
        plantest::RandomProgram(GetParam().shape, GetParam().seed, 400);
    const std::vector<MotionSegment> off = Planned(plain, program);
    const std::vector<MotionSegment> on = Planned(smooth, program);

    ExpectSoundPlan(plain, off, "off");
    ExpectSoundPlan(smooth, on, "on");
    ExpectMaximal(plain, off);
    // The loop indexes both plans by k, so the sizes have to agree first.
    ASSERT_EQ(off.size(), on.size());
    for (std::size_t k = 0; k < off.size(); ++k) {
        // No tolerance: jerk limiting may lower a junction speed or leave it, but not raise it
        // even by rounding.
        EXPECT_LE(on[k].vStart, off[k].vStart) << k;
        EXPECT_LE(on[k].vEnd, off[k].vEnd) << k;
    }
    // The plan test judges these plans the same way.
    const std::optional<PlanTestOutcome> outcome =
        ComparePlanTestPasses(PlannedLines(off), PlannedLines(on), plain);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->onMetrics.violAccel, 0);
    EXPECT_TRUE(outcome->pass);
}

// The planner fuses passes and visits only the junctions a sweep can still change; the
// step-by-step model must come out the same, bit for bit.
TEST_P(RandomPrograms, MatchesTheStepByStepModel) {
    for (std::uint8_t sCurve : {0, 1}) {
        PlannerConfig c = Config();
        c.sCurve = sCurve;
        // Holds the raw program at first. Planned copies it, and only then does RefPlan overwrite
        // it in place; swapping those two steps would feed the planner an already planned program.
        std::vector<MotionSegment> expected = plantest::RandomProgram(GetParam().shape, GetParam().seed, 400);
        const std::vector<MotionSegment> actual = Planned(c, expected);
        plantest::RefPlan(c, expected);
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t k = 0; k < actual.size(); ++k) {
            // Exact comparison of doubles, so reordering arithmetic in the planner can fail this
            // even when the result is equally good. The cast keeps the uint8_t from printing as a
            // character.
            ASSERT_EQ(actual[k].vStart, expected[k].vStart) << "sCurve " << int(sCurve) << " segment " << k;
            ASSERT_EQ(actual[k].vEnd, expected[k].vEnd) << "sCurve " << int(sCurve) << " segment " << k;
            ASSERT_EQ(actual[k].feed, expected[k].feed) << k;
            ASSERT_EQ(actual[k].length, expected[k].length) << k;
        }
    }
}

// Four shapes with six seeds give 24 cases, and each runs through both parameterised tests.
std::vector<RandomCase> AllRandomCases() {
    std::vector<RandomCase> cases;
    for (Shape shape : {Shape::Polyline, Shape::RoundedRectangles, Shape::ZigZag, Shape::Spatial}) {
        for (std::uint32_t seed = 1; seed <= 6; ++seed) cases.push_back({shape, seed});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Seeded, RandomPrograms, ::testing::ValuesIn(AllRandomCases()),
                         [](const ::testing::TestParamInfo<RandomCase>& param) {
                             // GoogleTest needs unique names made of letters, digits and
                             // underscores; the pair of shape and seed makes them unique.
                             return std::string(plantest::ShapeName(param.param.shape)) + "_" +
                                    std::to_string(param.param.seed);
                         });

// The smoothing sweep once lowered a corner so far that a segment beside it had to brake
// harder than its direction allows: by 8 % on this rounded rectangle, by 90 % on this helical
// one with a soft Z.
TEST(SmoothingSweep, NeverLowersACornerBelowWhatItsNeighboursCanBrakeTo) {
    // These seeds lie outside the 1 to 6 used by the parameterised suite, so that suite does not
    // cover them.
    const RandomCase cases[] = {{Shape::RoundedRectangles, 82}, {Shape::Spatial, 20}};
    for (const RandomCase& t : cases) {
        SCOPED_TRACE(plantest::ShapeName(t.shape));
        PlannerConfig c = RandomProgramLimits(t.shape);
        c.sCurve = 1;
        const std::vector<MotionSegment> p = Planned(c, plantest::RandomProgram(t.shape, t.seed, 1));
        ExpectSoundPlan(c, p, "on");
        EXPECT_EQ(PlanTestMetrics(PlannedLines(p), c).violAccel, 0);
    }
}

TEST(DirectionAccelLimit, TightestAxisAlongTheDirection) {
    PlannerConfig c;
    c.accelX = 1000;
    c.accelY = 500;
    c.accelZ = 50;
    EXPECT_DOUBLE_EQ(DirectionAccelLimit(c, 1, 0, 0), 1000);
    EXPECT_DOUBLE_EQ(DirectionAccelLimit(c, 0, -1, 0), 500);
    // Each axis allows its own limit divided by its share of the direction: X gives 1666.7 and Y
    // gives 625, so Y binds although X has the larger limit.
    EXPECT_DOUBLE_EQ(DirectionAccelLimit(c, 0.6, 0.8, 0), std::min(1000 / 0.6, 500 / 0.8));
    EXPECT_DOUBLE_EQ(DirectionAccelLimit(c, 0.96, 0, 0.28), 50 / 0.28);
    EXPECT_DOUBLE_EQ(DirectionAccelLimit(c, 1, 1e-10, -1e-10), 1000)
        << "components of 1e-9 or less impose nothing";
    // With no moving axis nothing bounds the result, so callers have to deal with a motionless
    // segment themselves, as Reach does.
    EXPECT_EQ(DirectionAccelLimit(c, 0, 0, 0), std::numeric_limits<double>::infinity());
}

TEST(JunctionSpeed, RightAngleOfTwoBlocksFollowsTheCornerFormula) {
    ProgramBuilder b;
    b.Line(10, 0, 0, 100).Line(10, 10, 0, 100);
    const std::vector<MotionSegment> s = b.Take();
    // sqrt(50 / 0.29289) = 13.066. The literal in the next check pins the number independently of
    // this expression.
    const double expected = std::sqrt(1000 * 0.05 / (1 - std::sqrt(0.5)));
    EXPECT_NEAR(MotionPlanner(Limits(1000, 0.05)).JunctionSpeed(s[0], s[1]), 13.07, 0.005);
    EXPECT_DOUBLE_EQ(MotionPlanner(Limits(1000, 0.05)).JunctionSpeed(s[0], s[1]), expected);
}

TEST(JunctionSpeed, Cases) {
    struct Case {
        const char* name;
        double bx, by;  // end of the second line, which starts at (10, 0)
        // Becomes an equal sourceIndex below. Chords cut from one block skip the corner formula,
        // so the right angle passes at 60 instead of 13.07.
        bool sameBlock;
        double feedA, feedB;
        double junctionDev;
        double expected;
    };
    // The divisor grows with the turn: 0 for a straight line, where the feeds take over, 0.29289
    // for a right angle and 1 for a reversal. With the deviation floored at 0.001, the right angle
    // gives sqrt(1 / 0.29289) = 1.85.
    const double rightAngle = 1 - std::sqrt(0.5);
    const Case cases[] = {
        {"corner capped by the lower feed", 10, 10, false, 100, 8, 0.05, 8},
        {"same block turns at full feed", 10, 10, true, 100, 60, 0.05, 60},
        {"collinear blocks take the lower feed", 20, 0, false, 30, 70, 0.05, 30},
        {"reversal brakes to sqrt(a*dev)", 0, 0, false, 100, 100, 0.05, std::sqrt(1000 * 0.05)},
        {"no deviation counts as 0.001", 10, 10, false, 100, 100, 0, std::sqrt(1000 * 0.001 / rightAngle)},
        {"tiny deviation counts as 0.001", 10, 10, false, 100, 100, 0.0005,
         std::sqrt(1000 * 0.001 / rightAngle)},
        {"second line goes nowhere", 10, 0, false, 100, 100, 0.05, 0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        MotionSegment a, b;
        a.x1 = 10;
        a.feed = t.feedA;
        a.sourceIndex = 0;
        b.x0 = 10;
        b.x1 = t.bx;
        b.y1 = t.by;
        b.feed = t.feedB;
        b.sourceIndex = t.sameBlock ? 0 : 1;
        EXPECT_DOUBLE_EQ(MotionPlanner(Limits(1000, t.junctionDev)).JunctionSpeed(a, b), t.expected);
    }
}

TEST(JunctionSpeed, UsesTheSofterOfTheTwoDirections) {
    PlannerConfig c = Limits(1000, 0.05);
    // Y's limit of 100 replaces X's 1000 in the formula, which lowers the corner from 13.07 to
    // about 4.13.
    c.accelY = 100;
    ProgramBuilder b;
    b.Line(10, 0, 0, 100).Line(10, 10, 0, 100);
    const std::vector<MotionSegment> s = b.Take();
    EXPECT_DOUBLE_EQ(MotionPlanner(c).JunctionSpeed(s[0], s[1]),
                     std::sqrt(100 * 0.05 / (1 - std::sqrt(0.5))));
}

// Twenty collinear 1 mm blocks from rest to rest: v(s) = min(feed, sqrt(2as), sqrt(2a(L - s))).
TEST(PlanRun, CollinearChainIsTheClosedFormTrapezoid) {
    ProgramBuilder b;
    for (int k = 1; k <= 20; ++k) b.Line(k, 0, 0, 50);
    const std::vector<MotionSegment> p = Planned(Limits(1000), b.Take());
    for (int k = 0; k < 20; ++k) {
        // Segment k starts k mm into the move. Reaching 50 takes 2500 / 2000 = 1.25 mm, so the
        // speeds run 0, 44.72, 50, stay at 50, and drop to 44.72 at k = 19.
        const double s = k;
        const double expected = std::min({50.0, std::sqrt(2000 * s), std::sqrt(2000 * (20 - s))});
        EXPECT_NEAR(p[k].vStart, expected, 1e-9) << k;
    }
    EXPECT_EQ(p[19].vEnd, 0.0);
}

TEST(PlanRun, SingleSegmentStartsAndEndsAtRest) {
    ProgramBuilder b;
    b.Line(100, 0, 0, 50);
    const std::vector<MotionSegment> p = Planned(Limits(), b.Take());
    EXPECT_EQ(p[0].vStart, 0.0);
    EXPECT_EQ(p[0].vEnd, 0.0);
    EXPECT_DOUBLE_EQ(p[0].length, 100);
    EXPECT_DOUBLE_EQ(p[0].feed, 50);
}

TEST(PlanRun, FeedIsCappedByEachAxisMaximum) {
    PlannerConfig c = Limits();
    c.vMaxX = 600;  // 10 mm/s
    c.vMaxY = 1200;
    c.vMaxZ = 120;  // 2 mm/s
    ProgramBuilder b;
    // M codes occupy records of their own, so the lines sit at indices 0, 2 and 4, and each forms
    // a separate run.
    b.Line(10, 10, 0, 100).Mcode(3).Line(10, 10, 5, 100).Mcode(5).Line(20, 10, 5, 4);
    const std::vector<MotionSegment> p = Planned(c, b.Take());
    // X allows 10 / 0.7071 = 14.14 along the path and Y 28.28, both below the programmed 100.
    EXPECT_DOUBLE_EQ(p[0].feed, 10 / std::sqrt(0.5)) << "diagonal: X binds, stretched by 1/|ux|";
    EXPECT_DOUBLE_EQ(p[2].feed, 2);
    EXPECT_DOUBLE_EQ(p[4].feed, 4) << "a feed under the cap stays";
}

TEST(PlanRun, StopsDwellsAndMcodesBringTheToolToRest) {
    ProgramBuilder b;
    b.Line(10, 0, 0, 20).Line(20, 0, 0, 20).Dwell(0.5).Line(30, 0, 0, 20).Line(40, 0, 0, 20);
    // StopNext adds no record; it marks the line that follows, which is index 7. Braking from 20
    // takes 0.2 mm, so the 10 mm lines leave ample room and any zero below comes from a stop.
    b.Mcode(5).Line(50, 0, 0, 20).StopNext().Line(60, 0, 0, 20).Line(70, 0, 0, 20);
    const std::vector<MotionSegment> p = Planned(Limits(), b.Take());
    ASSERT_EQ(p.size(), 9u);
    EXPECT_DOUBLE_EQ(p[0].vEnd, 20) << "collinear blocks flow through";
    EXPECT_EQ(p[1].vEnd, 0.0) << "before the dwell";
    EXPECT_EQ(p[3].vStart, 0.0) << "after the dwell";
    EXPECT_EQ(p[4].vEnd, 0.0) << "before the M code";
    EXPECT_EQ(p[6].vStart, 0.0) << "after the M code";
    EXPECT_EQ(p[6].vEnd, 0.0) << "into the stop";
    EXPECT_EQ(p[7].vStart, 0.0);
    EXPECT_DOUBLE_EQ(p[7].vEnd, 20);
    EXPECT_EQ(p[2].vStart, 0.0) << "dwell not planned";
    EXPECT_EQ(p[5].vEnd, 0.0) << "M record not planned";
}

TEST(PlanRun, ZeroLengthLineStopsBothOfItsJunctions) {
    ProgramBuilder b;
    // The second line ends where it starts. Its feed drops to 0, which caps the junctions on both
    // sides, although the neighbours are collinear and would otherwise flow at 20.
    b.Line(10, 0, 0, 20).Line(10, 0, 0, 20).Line(20, 0, 0, 20);
    const std::vector<MotionSegment> p = Planned(Limits(), b.Take());
    EXPECT_EQ(p[1].feed, 0.0);
    EXPECT_EQ(p[0].vEnd, 0.0);
    EXPECT_EQ(p[2].vStart, 0.0);
}

TEST(PlanRun, ChordsOfOneArcKeepTheArcFeed) {
    ProgramBuilder b;
    b.At(10, 0).Arc(0, 0, 3.141592653589793, 60, 25);  // 60 chords of a half circle, radius 10
    const std::vector<MotionSegment> p = Planned(Limits(1000, 0.01), b.Take());
    // A chord is about 0.52 mm long and reaching 25 takes at most 0.31 mm, so the feed is already
    // there at the second chord. The first chord is skipped because it starts from rest.
    for (std::size_t k = 1; k + 1 < p.size(); ++k) EXPECT_DOUBLE_EQ(p[k].vStart, 25) << k;
}

// The forward pass accelerates each segment by its own direction's limit: after a quick X move
// a long soft-Z climb must speed up at Z's pace, not at X's.
TEST(PlanRun, ForwardPassUsesEachSegmentsOwnLimit) {
    PlannerConfig c = Limits(1000, 0.05);
    c.accelZ = 10;
    ProgramBuilder b;
    // The last climb is 100 mm long, so braking would allow about 44.7 at its start and does not
    // bind. Z's pace gives about 14.2 there; X's would hit the feed of 50.
    b.Line(1, 0, 0, 50).Line(1, 0, 10, 50).Line(1, 0, 110, 50);
    const std::vector<MotionSegment> p = Planned(c, b.Take());
    const double corner = std::sqrt(10 * 0.05 / (1 - std::sqrt(0.5)));  // the softer direction, Z
    EXPECT_DOUBLE_EQ(p[1].vStart, corner);
    EXPECT_DOUBLE_EQ(p[2].vStart, std::sqrt(2 * 10 * 10 + corner * corner));
}

TEST(PlanRun, PlansOnlyTheGivenRange) {
    ProgramBuilder b;
    b.Line(10, 0, 0, 20).Line(20, 0, 0, 20).Line(30, 0, 0, 20).Line(40, 0, 0, 20);
    std::vector<MotionSegment> p = b.Take();
    // The range is half open: segments 1 and 2 are planned as a run of their own, at rest at both
    // ends even though the lines around them are collinear.
    MotionPlanner(Limits()).PlanRun(p, 1, 3);
    EXPECT_EQ(p[0].vEnd, 0.0) << "outside the range: untouched";
    EXPECT_EQ(p[1].vStart, 0.0);
    EXPECT_DOUBLE_EQ(p[1].vEnd, 20);
    EXPECT_EQ(p[2].vEnd, 0.0);
    EXPECT_EQ(p[3].vStart, 0.0);
}

TEST(Plan, JerkBelowOnePlansAsOne) {
    ProgramBuilder b;
    b.Line(10, 0, 0, 20).Line(10, 10, 0, 20).Line(0, 10, 0, 20).Line(5, 2, 0, 20);
    const std::vector<MotionSegment> program = b.Take();
    PlannerConfig half = Limits(), one = Limits();
    half.sCurve = one.sCurve = 1;
    half.jerk = 0.5;
    one.jerk = 1.0;
    // Both plans start from the same unplanned program, and since 0.5 is raised to 1 the results
    // must agree exactly.
    const std::vector<MotionSegment> a = Planned(half, program), c = Planned(one, program);
    for (std::size_t k = 0; k < a.size(); ++k) {
        EXPECT_EQ(a[k].vStart, c[k].vStart) << k;
        EXPECT_EQ(a[k].vEnd, c[k].vEnd) << k;
    }
}

// A jerk-limited plan of one corner, worked through by hand: the backward jerk pass limits the
// braking of the last segment, the first sweep lowers the corner, the second changes nothing.
TEST(Plan, JerkLimitedCornerByHand) {
    PlannerConfig c = Limits(100);
    c.sCurve = 1;
    c.jerk = 2;
    ProgramBuilder b;
    // The lines are collinear, so the plain plan would cross the junction at the full feed of 10.
    // Everything below that comes from the jerk passes.
    b.Line(10, 0, 0, 10).Line(20, 0, 0, 10);
    const std::vector<MotionSegment> p = Planned(c, b.Take());
    // Jerk pass: a_lim = min(100, 2 * 2, sqrt(2 * 2 * 10)) = 4, so v = sqrt(4 * 2 * 10).
    // Sweep: budget = 2 * 0.5 * (2 * 10 / v) * 2 = 40 / v; a1 - a2 = v² / 10 must equal it.
    const double v = std::sqrt(10 * 40 / std::sqrt(80.0));
    // The jerk pass leaves 8.944, making the budget 40 / 8.944 = 4.472. Speeding up to v and
    // braking from it over 10 mm each gives v² / 20 on either side, hence v² = 44.72. The literal
    // below guards against a slip in this expression.
    EXPECT_NEAR(p[0].vEnd, v, 1e-12);
    EXPECT_NEAR(p[0].vEnd, 6.687403, 1e-6);
}

}  // namespace
