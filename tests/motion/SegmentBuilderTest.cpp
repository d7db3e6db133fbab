#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "motion/GcodeParser.h"
#include "motion/SegmentBuilder.h"

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
const AxisMaxSpeeds kSpeeds{6000, 6000, 600};

std::vector<GcodeBlock> Parse(const std::string& program) {
    GcodeParser parser;
    parser.consoleOut = nullptr;
    auto blocks = parser.ParseString(program);
    EXPECT_FALSE(parser.HasRejectingProblem()) << program;
    return blocks;
}

SegmentBuildResult Build(const std::string& program, MotionFeedState state = {}, double x = 0, double y = 0,
                         double z = 0) {
    return BuildSegments(Parse(program), x, y, z, state, 0, kSpeeds);
}

// A segment list as text: "M3@x,y" for M records, "D1.5" for dwells, "G1>x,y,z" for moves.
std::string ShowSegments(const std::vector<MotionSegment>& segments) {
    std::string s;
    char buffer[96];
    for (const MotionSegment& m : segments) {
        if (m.isMcode) {
            std::snprintf(buffer, sizeof buffer, "M%d@%g,%g", m.code, m.x1, m.y1);
        } else if (m.isDwell) {
            std::snprintf(buffer, sizeof buffer, "D%g", m.dwellSeconds);
        } else {
            std::snprintf(buffer, sizeof buffer, "G%d>%g,%g,%g%s", m.code, m.x1, m.y1, m.z1,
                          m.stopHere ? "!" : "");
        }
        s += (s.empty() ? "" : " ") + std::string(buffer);
    }
    return s;
}

TEST(AxisLimitedSpeed, TakesAsLongAsTheSlowestAxis) {
    struct Case {
        AxisMaxSpeeds speeds;
        double dx, dy, dz, expected;
    };
    const Case cases[] = {
        {{6000, 6000, 600}, 10, 0, 0, 100},  // 6000 mm/min along X
        {{6000, 6000, 600}, 3, 4, 0, 125},   // Y needs 4/6000 min for a 5 mm move
        {{6000, 6000, 600}, 0, 0, -10, 10},  // Z's 600 mm/min
        {{6000, 3000, 600}, 10, 10, 0, std::sqrt(200.0) / (10.0 / 3000) / 60},
        {{6000, 0, 600}, 3, 4, 0, 5 / (3.0 / 6000) / 60},  // an axis without a maximum is ignored
        {{0, 0, 0}, 3, 4, 0, 0},
        {{6000, 6000, 600}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(AxisLimitedSpeed(c.speeds, c.dx, c.dy, c.dz), c.expected, 1e-9) << c.dx << "," << c.dy;
    }
}

TEST(ArcSweepAngle, FollowsTheDirection) {
    EXPECT_NEAR(ArcSweepAngle(false, 10, 0, 0, 10, -10, 0), std::numbers::pi / 2, 1e-12);
    EXPECT_NEAR(ArcSweepAngle(true, 10, 0, 0, 10, -10, 0), -1.5 * std::numbers::pi, 1e-12);
    EXPECT_DOUBLE_EQ(ArcSweepAngle(true, 10, 0, 10, 0, -10, 0), -kTwoPi);
    EXPECT_DOUBLE_EQ(ArcSweepAngle(false, 10, 0, 10, 0, -10, 0), kTwoPi);
    EXPECT_EQ(ArcSweepAngle(false, 10, 0, 0, 10, 0, 0), 0);
}

// An end a few float steps from the start is that start stored by another road; an end a
// motor step away (or just beyond those few float steps) is a real short arc.
TEST(ArcSweepAngle, TellsAFullCircleFromAShortArc) {
    struct Case {
        float at;       // both coordinates of the start
        double offset;  // the end's Y offset from the start, mm
        bool fullCircle;
    };
    const auto floatSteps = [](float at, double n) {
        return n * static_cast<double>(std::nextafter(at, INFINITY) - at);
    };
    const Case cases[] = {
        {22.86f, floatSteps(22.86f, 3), true},
        {22.86f, floatSteps(22.86f, 5), false},
        {2999.99f, floatSteps(2999.99f, 3), true},
        {2999.99f, floatSteps(2999.99f, 5), false},
        {2999.99f, 0.001, false},  // one step of a 1000 steps/mm axis
        {0, 0.9e-6, true},
        {0, 2e-6, false},
        {-1234.5f, floatSteps(-1234.5f, 2), true},
    };
    for (const Case& c : cases) {
        const double x = c.at, y = c.at, endY = y + c.offset;
        const double shortWay = std::atan2(c.offset, 5.0);  // around (x - 5, y)
        const double ccw = ArcSweepAngle(false, x, y, x, endY, -5, 0);
        const double cw = ArcSweepAngle(true, x, y, x, endY, -5, 0);
        if (c.fullCircle) {
            EXPECT_EQ(ccw, kTwoPi) << c.at << " + " << c.offset;
            EXPECT_EQ(cw, -kTwoPi) << c.at << " + " << c.offset;
        } else {
            EXPECT_NEAR(ccw, shortWay, 1e-3 * shortWay) << c.at << " + " << c.offset;
            EXPECT_NEAR(cw, shortWay - kTwoPi, 1e-9) << c.at << " + " << c.offset;
        }
    }
}

std::size_t ChordsOf(const SegmentBuildResult& built, std::int32_t block) {
    std::size_t n = 0;
    for (const MotionSegment& s : PreprocessProgram(built.segments)) n += s.sourceIndex == block ? 1 : 0;
    return n;
}

// A circle's end and start reach the builder as floats rounded on different roads; the circle
// must still be cut whole, in at least ceil(2 pi / 0.05) chords.
TEST(BuildSegments, CutsAFullCircleWhicheverRoadItsEndTook) {
    // Written in mm, closed in inches: 22.860000610 and 22.859998703 mm.
    const auto inches = Build("G21 G90\nG0 X22.86\nG20\nG2 X0.9 J0.5 F10");
    ASSERT_EQ(inches.segments.size(), 2u);
    EXPECT_EQ(inches.segments[1].sweep, kTwoPi);
    EXPECT_GE(ChordsOf(inches, 3), 126u);

    // Every point of a 0.05 in grid up to 3 m, the start in mm and the end in inches.
    for (int k = 1; k * 1.27 <= 3000; ++k) {
        char program[160];
        std::snprintf(program, sizeof program, "G21\nG0 X%.2f Y%.2f\nG20\nG3 X%.2f Y%.2f I0.5", k * 1.27,
                      k * 1.27, k * 0.05, k * 0.05);
        const auto built = Build(program);
        ASSERT_EQ(built.segments.size(), 2u) << program;
        EXPECT_EQ(built.segments[1].sweep, kTwoPi) << program;
    }

    // The first move a circle from where the tool stands (a double), its end the written or left
    // out axes (floats).
    for (int k = 0; k < 40; ++k) {
        const double x = 13.0417 + 71.3309 * k, y = 2987.6543 - 73.1129 * k;
        char written[96];
        std::snprintf(written, sizeof written, "G2 X%.4f Y%.4f I5 F100", x, y);
        for (const char* program : {"G2 I5 F100", "G3 I5 F100", "G2 J5 F100", "G3 J5 F100", "G3 I-5 J5 F100",
                                    static_cast<const char*>(written)}) {
            const auto built = Build(program, {}, x, y);
            ASSERT_EQ(built.segments.size(), 1u) << program << " from " << x << ", " << y;
            EXPECT_EQ(built.segments[0].sweep, kTwoPi) << program << " from " << x << ", " << y;
            EXPECT_GE(ChordsOf(built, 0), 126u) << program << " from " << x << ", " << y;
        }
    }
}

// An arc whose end is written a step or a few from its start is that short arc, however far out on
// the table: beyond 256 mm (4 decimals) or 2 m (3 decimals) float storage puts its ends within a
// few float steps of each other, and they are no full circle for that. Length, chords and the
// parser's size bound all go by the sweep the written values give.
TEST(BuildSegments, CutsATinyArcAsTheShortArcItIsAnywhereOnTheTable) {
    struct Case {
        const char* program;
        double sweep;  // the written values' sweep, rad
    };
    const Case cases[] = {
        {"G21 G90\nG0 X3000.000 Y100.000\nG2 X3000.001 Y100.000 I0 J-50.000 F1000", 2e-5},
        {"G21 G90\nG0 X1000.000 Y100.000\nG2 X1000.001 Y100.000 I0 J-50.000 F1000", 2e-5},
        {"G21 G90\nG0 X2000.000 Y100.000\nG2 X2000.001 Y100.000 I0 J-50.000 F1000", 2e-5},
        {"G0 X387.9733 Y543.5429\nG2 X387.9734 Y543.5430 I6.9832 J-4.7711 F1000", 1.6e-5},
        // A radius whose full turn would be more chords than an arc may have.
        {"G21 G90\nG0 X3000 Y100\nG2 X3000.001 Y100 I0 J-80000 F1000", 1.25e-8},
    };
    for (const Case& c : cases) {
        const auto built = Build(c.program);
        ASSERT_EQ(built.segments.size(), 2u) << c.program;
        const MotionSegment& arc = built.segments[1];
        EXPECT_NEAR(arc.sweep, c.sweep, 0.3 * c.sweep) << c.program;
        EXPECT_LT(arc.length, 0.002) << c.program;
        EXPECT_LE(ChordsOf(built, arc.sourceIndex), 2u) << c.program;
    }
}

// One output step from the start, on each axis, written ahead of the start in the arc's direction
// (a tiny arc) or behind it (just short of a full turn), in mm with 3 and 4 decimals and in inches
// with 4, at coordinates up to 6 m: each is cut the way its written values sweep.
TEST(BuildSegments, CutsAnEndOneOutputStepFromTheStartTheWayItWasWritten) {
    struct Style {
        const char* units;
        double unitMm;
        int decimals;
    };
    for (const Style style : {Style{"G21", 1.0, 3}, Style{"G21", 1.0, 4}, Style{"G20", 25.4, 4}}) {
        const double step = std::pow(10.0, -style.decimals);
        const auto written = [&](double mm) { return std::round(mm / style.unitMm / step) * step; };
        for (int k = 0; k < 41; ++k) {
            const double x = written(5999.9 - 146.3 * k), y = written(12.7 + 48.7 * k);
            const double angle = 0.37 + 0.61 * k;  // of the start about the centre
            const double i = written(-20 * std::cos(angle)), j = written(-20 * std::sin(angle));
            for (const int code : {2, 3}) {
                // The tangent at the start in the arc's direction, one step on each axis.
                const double sense = code == 2 ? 1 : -1;
                const double tx = sense * (j > 0 ? -1 : 1), ty = sense * (i > 0 ? 1 : -1);
                for (const bool ahead : {true, false}) {
                    const double d = ahead ? step : -step;
                    char program[200];
                    std::snprintf(program, sizeof program,
                                  "%s G90\nG0 X%.*f Y%.*f\nG%d X%.*f Y%.*f I%.*f J%.*f F1000", style.units,
                                  style.decimals, x, style.decimals, y, code, style.decimals, x + d * tx,
                                  style.decimals, y + d * ty, style.decimals, i, style.decimals, j);
                    const auto built = Build(program);
                    if (ahead && built.segments.size() == 1) continue;  // floats hold its ends as one
                    ASSERT_EQ(built.segments.size(), 2u) << program;
                    const MotionSegment& arc = built.segments[1];
                    if (ahead) {
                        EXPECT_LT(arc.sweep, 1e-3) << program;
                        EXPECT_LE(ChordsOf(built, arc.sourceIndex), 2u) << program;
                    } else {
                        EXPECT_GT(arc.sweep, kTwoPi - 1e-3) << program;
                        EXPECT_GE(ChordsOf(built, arc.sourceIndex), 126u) << program;
                    }
                }
            }
        }
    }
}

// An arc whose end is off its circle by CAM rounding (here 0.004 mm) is cut as written: chords on
// the circle through the start, the last one meeting the end.
TEST(BuildSegments, CutsAnArcOffByRoundingAsWritten) {
    const auto built = Build("G0 X0 Y0\nG2 X10.004 Y0 I5 J0.003 F600");  // the G0 goes nowhere
    ASSERT_EQ(built.segments.size(), 1u);
    EXPECT_NEAR(built.segments[0].sweep, std::numbers::pi, 2e-3);
    const auto lines = PreprocessProgram(built.segments);
    ASSERT_EQ(ChordsOf(built, 1), 63u);
    EXPECT_EQ(lines.back().x1, static_cast<double>(10.004f));
    EXPECT_EQ(lines.back().y1, 0);
    EXPECT_LT(std::hypot(lines.back().x1 - lines.back().x0, lines.back().y1 - lines.back().y0), 0.3);
}

// Arcs whose start the parser cannot know (it loads them all): the build holds the end to the
// circle through the start it really gives the arc, the tool's position where the program is silent.
TEST(BuildSegments, ReportsTheFirstArcWhoseEndMissesItsCircleFromTheStartItGets) {
    struct Case {
        const char* program;
        double toolX, toolY;
        std::int32_t block;  // the first arc off its circle, -1 when none
    };
    const Case cases[] = {
        // The program's first move, from where the tool stands.
        {"G2 X10 Y0 I4 J0 F600", 0, 0, 1},   // centre (4, 0): the end is 6 mm from it
        {"G2 X10 Y0 I4 J0 F600", 2, 0, -1},  // centre (6, 0): on its circle from there
        {"G2 X10 Y0 I5 J0", 0, 0, -1},
        {"G2 I5 F100", 3.14159, 7.2, -1},     // a full circle from a position no float holds
        {"G0 Z5\nG2 X10 Y0 I4 J0", 0, 0, 2},  // Z alone says nothing of the start
        {"G2 X10 Y0 F600", 0, 0, -1},         // no centre: a straight move
        // Only X written before: Y is the tool's.
        {"G0 X2\nG2 X10 Y0 I4 J0", 0, 0, -1},
        {"G0 X2\nG2 X10 Y0 I4 J0", 0, 1, 2},  // 4.12 mm from the centre (2, 1) + (4, 0)
        {"G0 X0\nG2 X10 Y0 I4 J0", 5, 0, 2},
        // X written on a line that did not move: the tool is still at (0, 0).
        {"G0 X0 Y0\nG4 P1 X2\nG2 X10 Y0 I4 J0", 0, 0, 3},
        {"G0 X0 Y0\nG4 P1 X2\nG2 X10 Y0 I5 J0", 0, 0, -1},
        // Two such arcs: the first is named.
        {"G0 Z1\nG2 X10 I4\nG2 X20 I4", 0, 0, 2},
    };
    for (const Case& c : cases) {
        const auto built = Build(c.program, {}, c.toolX, c.toolY);
        EXPECT_EQ(built.firstArcEndOffBlock, c.block)
            << c.program << " from (" << c.toolX << ", " << c.toolY << ")";
        // The build itself still gives every motion: the caller decides.
        EXPECT_FALSE(built.segments.empty()) << c.program;
    }
}

TEST(BuildSegments, StartsWithTheConsoleFeedAndCarriesTheLastF) {
    const auto first = Build("G1 X10\nG0 X0");
    ASSERT_EQ(first.segments.size(), 2u);
    EXPECT_DOUBLE_EQ(first.segments[0].feed, 10.0 / 60);
    EXPECT_DOUBLE_EQ(first.defaultFeed, 10.0);

    const auto withF = Build("G1 X10 F1200\nG1 X20 F600\nG1 X5");
    EXPECT_DOUBLE_EQ(withF.segments[0].feed, 20);
    EXPECT_DOUBLE_EQ(withF.segments[2].feed, 10);
    EXPECT_DOUBLE_EQ(withF.defaultFeed, 600);

    MotionFeedState carried;
    carried.defaultFeed = withF.defaultFeed;
    const auto second = Build("G1 X10", carried);
    EXPECT_DOUBLE_EQ(second.segments[0].feed, 10);
}

TEST(BuildSegments, TakesTheFirstFeedOfTheProgramWhenTheStateHasNone) {
    MotionFeedState none;
    none.defaultFeed = 0;
    const auto result = Build("G1 X1\nG1 X2 F900\nG1 X3 F300", none);
    ASSERT_EQ(result.segments.size(), 3u);
    EXPECT_DOUBLE_EQ(result.segments[0].feed, 15);
    EXPECT_DOUBLE_EQ(result.defaultFeed, 300);
    none.defaultFeed = -5;
    EXPECT_DOUBLE_EQ(Build("G1 X1", none).segments[0].feed, 0);  // no F anywhere: never negative
}

TEST(BuildSegments, RapidsRunAtTheAxisLimitedSpeed) {
    const auto result = Build("G0 X3 Y4");
    ASSERT_EQ(result.segments.size(), 1u);
    EXPECT_DOUBLE_EQ(result.segments[0].feed, 125);
    EXPECT_DOUBLE_EQ(result.segments[0].length, 5);
    EXPECT_EQ(result.segments[0].kind, 1);
    EXPECT_EQ(result.segments[0].sourceIndex, 0);
}

TEST(BuildSegments, PlacesMcodeRecordsAroundTheMove) {
    struct Case {
        const char* program;
        const char* expected;
    };
    const Case cases[] = {
        {"G1 X10 M3", "M3@0,0 G1>10,0,0"},
        {"G1 X10 M5", "G1>10,0,0 M5@10,0"},
        {"M3 M8 M5 M7 M30 G1 X10 M6 M4", "M3@0,0 M8@0,0 M7@0,0 M6@0,0 M4@0,0 G1>10,0,0 M5@10,0 M30@10,0"},
        {"G1 X0 M3 M5", "M3@0,0 M5@0,0"},  // no move, its M codes still count
        {"G0 X5\nG4 P1.5 M3\nM5", "G0>5,0,0 M3@5,0 D1.5 M5@5,0"},
        {"G4 P-1\nG4", "D0 D0"},
        {"G17 X3\nG90\nG53 G0 Z-10\nM2", "G1>3,0,0 M2@3,0"},  // G17 X3 moves modally; G53 does not move
    };
    for (const Case& c : cases) {
        MotionFeedState state;
        const std::string program = std::string("G1 F600\n") + c.program;  // a modal G1 for G17 X3
        EXPECT_EQ(ShowSegments(Build(program, state).segments), c.expected) << c.program;
    }
}

TEST(BuildSegments, RecordsCarryTheirBlockAndKind) {
    const auto result = Build("G0 X1\nG4 P2\nM3");
    ASSERT_EQ(result.segments.size(), 3u);
    const MotionSegment& dwell = result.segments[1];
    EXPECT_EQ(dwell.code, 4);
    EXPECT_EQ(dwell.kind, 0);
    EXPECT_EQ(dwell.isDwell, 1);
    EXPECT_EQ(dwell.sourceIndex, 1);
    EXPECT_EQ(dwell.length, 0);
    const MotionSegment& m = result.segments[2];
    EXPECT_EQ(m.code, 3);
    EXPECT_EQ(m.kind, 0);
    EXPECT_EQ(m.isMcode, 1);
    EXPECT_EQ(m.sourceIndex, 2);
    EXPECT_EQ(m.x0, 1);
    EXPECT_EQ(m.x1, 1);
}

TEST(BuildSegments, AbsentAxesKeepTheToolPositionAtFloatPrecision) {
    const auto result = Build("G1 X5", {}, 0, 0.1, 2.3);
    ASSERT_EQ(result.segments.size(), 1u);
    EXPECT_EQ(result.segments[0].y0, 0.1);
    EXPECT_EQ(result.segments[0].y1, static_cast<double>(0.1f));
    EXPECT_EQ(result.segments[0].z1, static_cast<double>(2.3f));
}

TEST(BuildSegments, ReportsTheFirstG95AndPlansAsG94) {
    MotionFeedState perRev;
    perRev.feedMode = 1;
    const auto result = Build("G94\nG1 X1 F100\nG95 G1 X2\nG95\nG1 X3", perRev);
    EXPECT_EQ(result.firstG95Block, 3);
    EXPECT_EQ(result.feedMode, 0);
    ASSERT_EQ(result.segments.size(), 3u);
    EXPECT_DOUBLE_EQ(result.segments[2].feed, 100.0 / 60);
    EXPECT_EQ(Build("G1 X1").firstG95Block, -1);
}

TEST(BuildSegments, ArcsHaveTheirSweepAndLength) {
    const auto result = Build("G0 X10 Y0\nG3 X0 Y10 I-10 J0 Z5\nG2 X0 Y10 I0 J-10\nG2 X5 Y5");
    ASSERT_EQ(result.segments.size(), 4u);
    const MotionSegment& quarter = result.segments[1];
    EXPECT_EQ(quarter.kind, 2);
    EXPECT_NEAR(quarter.sweep, std::numbers::pi / 2, 1e-6);
    EXPECT_NEAR(quarter.radius, 10, 1e-9);
    EXPECT_NEAR(quarter.length, 5 * std::numbers::pi, 1e-5);  // the helix's Z does not add
    EXPECT_NEAR(result.segments[2].sweep, kTwoPi, 1e-12);     // end = start: a full circle
    const MotionSegment& noCentre = result.segments[3];       // G2 without I/J
    EXPECT_EQ(noCentre.radius, 0);
    EXPECT_NEAR(noCentre.length, std::hypot(5.0, 5.0), 1e-9);
}

// --- the shape pass ------------------------------------------------------------------------

MotionSegment RapidOrCut(int code, double x0, double y0, double z0, double x1, double y1, double z1) {
    MotionSegment s;
    s.kind = 1;
    s.code = code;
    s.x0 = x0;
    s.y0 = y0;
    s.z0 = z0;
    s.x1 = x1;
    s.y1 = y1;
    s.z1 = z1;
    return s;
}

TEST(PreprocessSegments, SplitsRapidsThatChangeXyAndZ) {
    struct Case {
        MotionSegment in;
        const char* expected;
    };
    const Case cases[] = {
        {RapidOrCut(0, 0, 0, 5, 10, 0, -1), "G0>10,0,5 G0>10,0,-1!"},  // down: across first
        {RapidOrCut(0, 0, 0, -1, 10, 0, 5), "G0>0,0,5 G0>10,0,5!"},    // up: Z first
        {RapidOrCut(0, 0, 0, 0, 10, 0, 0), "G0>10,0,0"},
        {RapidOrCut(0, 0, 0, 0, 0, 0, 5), "G0>0,0,5"},
        {RapidOrCut(1, 0, 0, 5, 10, 0, -1), "G1>10,0,-1"},  // cuts are never split
        {RapidOrCut(0, 0, 0, 0, 0, 0, 1e-10), ""},          // too short to keep
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShowSegments(PreprocessSegments({c.in})), c.expected) << c.expected;
    }
    MotionSegment stopped = RapidOrCut(0, 0, 0, 5, 10, 0, -1);
    stopped.stopHere = 1;
    const auto pieces = PreprocessSegments({stopped});
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].stopHere, 1);
    EXPECT_DOUBLE_EQ(pieces[0].length, 10);
    EXPECT_DOUBLE_EQ(pieces[1].length, 6);
}

TEST(PreprocessSegments, KeepsRecordsAndDropsWhatIsNeitherMoveNorRecord) {
    const auto built = Build("M3\nG4 P1\nG1 X1\nM5");
    MotionSegment stray;  // kind 0 without a record flag
    auto segments = built.segments;
    segments.push_back(stray);
    EXPECT_EQ(ShowSegments(PreprocessProgram(segments)), "M3@0,0 D1 G1>1,0,0 M5@1,0");
}

MotionSegment Arc(int code, double x0, double y0, double x1, double y1, double i, double j, double z0 = 0,
                  double z1 = 0) {
    MotionSegment s = RapidOrCut(code, x0, y0, z0, x1, y1, z1);
    s.kind = 2;
    s.i = i;
    s.j = j;
    s.radius = std::hypot(i, j);
    s.feed = 25;
    s.sourceIndex = 7;
    return s;
}

// Every chord point on the circle, the last one exactly the end, each turn in the arc's sense.
void ExpectChordsFollowTheArc(const MotionSegment& arc, const std::vector<MotionSegment>& chords) {
    const double cx = arc.x0 + arc.i, cy = arc.y0 + arc.j;
    ASSERT_FALSE(chords.empty());
    EXPECT_EQ(chords.front().x0, arc.x0);
    EXPECT_EQ(chords.front().y0, arc.y0);
    EXPECT_EQ(chords.back().x1, arc.x1);
    EXPECT_EQ(chords.back().y1, arc.y1);
    EXPECT_EQ(chords.back().z1, arc.z1);
    for (std::size_t k = 0; k < chords.size(); ++k) {
        const MotionSegment& c = chords[k];
        EXPECT_NEAR(std::hypot(c.x1 - cx, c.y1 - cy), arc.radius, 1e-9 * arc.radius);
        const double cross = (c.x0 - cx) * (c.y1 - cy) - (c.y0 - cy) * (c.x1 - cx);
        EXPECT_EQ(cross > 0, arc.code == 3) << "chord " << k;
        EXPECT_EQ(c.kind, 1);
        EXPECT_EQ(c.code, 1);
        EXPECT_EQ(c.feed, arc.feed);
        EXPECT_EQ(c.sourceIndex, arc.sourceIndex);
        EXPECT_EQ(c.radius, 0);
        EXPECT_NEAR(c.length,
                    std::sqrt((c.x1 - c.x0) * (c.x1 - c.x0) + (c.y1 - c.y0) * (c.y1 - c.y0) +
                              (c.z1 - c.z0) * (c.z1 - c.z0)),
                    1e-12);
        if (k > 0) {
            EXPECT_EQ(c.x0, chords[k - 1].x1);
            EXPECT_EQ(c.y0, chords[k - 1].y1);
        }
    }
}

TEST(ArcToChords, SplitsBothByAngleAndByLength) {
    struct Case {
        MotionSegment arc;
        std::size_t chords;
    };
    const Case cases[] = {
        {Arc(3, 10, 0, 10, 0, -10, 0), 126},  // a small full circle: 0.05 rad at most
        {Arc(2, 10, 0, 10, 0, -10, 0), 126},
        {Arc(3, 100, 0, 100 * std::cos(1.0), 100 * std::sin(1.0), -100, 0), 20},  // 5 mm at most
        {Arc(2, 0, 1, 1, 0, 0, -1), 32},                                          // a quarter turn
        {Arc(3, 0.1, 0, 0, 0.1, -0.1, 0), 32},
        {Arc(3, 0, 0, 0.0001, 0, 0.00005, 0), 63},  // half a turn, tiny
    };
    for (const Case& c : cases) {
        std::vector<MotionSegment> chords;
        ArcToChords(c.arc, chords);
        EXPECT_EQ(chords.size(), c.chords);
        ExpectChordsFollowTheArc(c.arc, chords);
    }
}

TEST(ArcToChords, ClimbsAHelixEvenly) {
    const MotionSegment arc = Arc(3, 10, 0, 10, 0, -10, 0, 0, 6.3);
    std::vector<MotionSegment> chords;
    ArcToChords(arc, chords);
    ASSERT_EQ(chords.size(), 126u);
    for (std::size_t k = 0; k + 1 < chords.size(); ++k) {
        EXPECT_NEAR(chords[k].z1, 6.3 * static_cast<double>(k + 1) / 126, 1e-12);
    }
    EXPECT_EQ(chords.back().z1, 6.3);
}

TEST(ArcToChords, BuildsAnArcWithoutRadiusAsAStraightCut) {
    MotionSegment arc = Arc(2, 0, 0, 3, 4, 0, 0);
    arc.vStart = 5;
    arc.vEnd = 6;
    std::vector<MotionSegment> out;
    ArcToChords(arc, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, 1);
    EXPECT_EQ(out[0].code, 1);
    EXPECT_EQ(out[0].vStart, 0);
    EXPECT_EQ(out[0].vEnd, 0);
    EXPECT_DOUBLE_EQ(out[0].length, 5);
    out.clear();
    ArcToChords(Arc(2, 1, 1, 1, 1, 0, 0), out);
    EXPECT_TRUE(out.empty());
}

TEST(ArcToChords, NeverExceedsTheChordBound) {
    // The parser rejects such a centre; a list made elsewhere is still held to the bound.
    const MotionSegment arc = Arc(3, 1e6, 0, 1e6, 0, -1e6, 0);
    std::vector<MotionSegment> chords;
    ArcToChords(arc, chords);
    EXPECT_EQ(chords.size(), kMaxArcChords);
    EXPECT_EQ(chords.back().x1, arc.x1);
    EXPECT_EQ(ArcChordCount(kTwoPi, 1e300), kMaxArcChords + 1);
    EXPECT_EQ(ArcChordCount(INFINITY, 1), kMaxArcChords + 1);
    EXPECT_EQ(ArcChordCount(0, 1), 2u);
}

TEST(PreprocessProgram, TurnsAParsedProgramIntoLinesAndRecords) {
    const auto built = Build("G0 X10 Y0 Z5\nM3\nG1 Z-1 F600\nG3 X-10 Y0 I-10 J0\nM5\nG0 X0 Y0 Z10");
    const auto lines = PreprocessProgram(built.segments);
    // Both rapids climb, so each is split Z first, then across; the half circle becomes 63 chords.
    std::size_t chords = 0;
    for (const MotionSegment& s : lines) chords += s.sourceIndex == 3 ? 1 : 0;
    EXPECT_EQ(chords, 63u);
    EXPECT_EQ(ShowSegments({lines.begin(), lines.begin() + 4}), "G0>0,0,5 G0>10,0,5! M3@10,0 G1>10,0,-1");
    EXPECT_EQ(ShowSegments({lines.end() - 3, lines.end()}), "M5@-10,0 G0>-10,0,10 G0>0,0,10!");
    for (const MotionSegment& s : lines) EXPECT_TRUE(s.isMcode || s.isDwell || s.kind == 1);
}

// --- direct moves --------------------------------------------------------------------------

TEST(BuildDirectMove, LiftsTravelsAndDescends) {
    struct Case {
        double sx, sy, sz, tx, ty, tz, safe;
        const char* expected;
    };
    const Case cases[] = {
        {0, 0, 0, 100, 50, 0, 10, "G0>0,0,10 G0>100,50,10 G0>100,50,0"},
        {0, 0, 2, 0, 0, -1, 10, "G0>0,0,10 G0>0,0,-1"},            // Z only: no XY piece
        {0, 0, 20, 5, 5, 0, 10, "G0>5,5,20 G0>5,5,0"},             // already above the safe height
        {0, 0, 0, 5, 0, 30, 10, "G0>0,0,30 G0>5,0,30"},            // the target is the highest point
        {0, 0, 0, 5, 0, 0, -3, "G0>0,0,0.1 G0>5,0,0.1 G0>5,0,0"},  // at least 0.1 mm up
        {0, 0, 10, 0.005, 0, 10, 10, ""},                          // shorter than 0.01 mm: nothing
    };
    for (const Case& c : cases) {
        const auto pieces = BuildDirectMove(c.sx, c.sy, c.sz, c.tx, c.ty, c.tz, c.safe, kSpeeds);
        EXPECT_EQ(ShowSegments(pieces), c.expected);
        for (const MotionSegment& p : pieces) {
            EXPECT_EQ(p.code, 0);
            EXPECT_EQ(p.kind, 1);
            EXPECT_EQ(p.sourceIndex, -1);
            EXPECT_EQ(p.length, 0);
            EXPECT_DOUBLE_EQ(p.feed, AxisLimitedSpeed(kSpeeds, p.x1 - p.x0, p.y1 - p.y0, p.z1 - p.z0));
        }
    }
}

}  // namespace
