// The preview's drawing list (what each kind of block draws and where the next one starts), the
// line picking near a drawn path, and the rapid arrows.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "motion/GcodeParser.h"
#include "ui/logic/PreviewPaths.h"

namespace {

std::vector<GcodeBlock> Parse(const std::string& text) {
    GcodeParser parser;
    parser.consoleOut = nullptr;
    std::vector<GcodeBlock> blocks = parser.ParseString(text);
    EXPECT_FALSE(parser.HasRejectingProblem()) << text;
    return blocks;
}

// The vertices of one entry.
std::vector<PreviewPoint> EntryPoints(const PreviewPaths& paths, std::size_t entry) {
    const PreviewPathEntry& e = paths.entries.at(entry);
    return {paths.vertices.begin() + e.first, paths.vertices.begin() + e.last + 1};
}

void ExpectNear(PreviewPoint p, double x, double y) {
    EXPECT_NEAR(p.x, x, 1e-4);
    EXPECT_NEAR(p.y, y, 1e-4);
}

TEST(PreviewPaths, LinesShareTheirVerticesAndKeepTheirPens) {
    const PreviewPaths paths = BuildPreviewPaths(Parse("G0 X10 Y0\nG1 X10 Y10\nG1 X10 Y10\nG0 X0 Y0\n"));
    ASSERT_EQ(paths.entries.size(), 4u);
    EXPECT_EQ(paths.vertices.size(), 5u);  // origin, three ends and the zero-length move's end
    EXPECT_EQ(paths.entries[0].pen, PreviewPen::Rapid);
    EXPECT_EQ(paths.entries[1].pen, PreviewPen::Cut);
    EXPECT_EQ(paths.entries[3].pen, PreviewPen::Rapid);
    EXPECT_EQ(paths.entries[1].first, paths.entries[0].last);
    ExpectNear(EntryPoints(paths, 0).front(), 0, 0);
    const std::vector<PreviewPoint> still = EntryPoints(paths, 2);  // drawn although it does not move
    ASSERT_EQ(still.size(), 2u);
    ExpectNear(still[0], 10, 10);
    ExpectNear(still[1], 10, 10);
    for (std::size_t k = 0; k < paths.entries.size(); ++k) EXPECT_EQ(paths.entries[k].block, k);
    EXPECT_EQ(paths.ChordCount(), 4u);
    EXPECT_TRUE(paths.built);
}

struct ArcCase {
    const char* name;
    std::string program;  // the arc is the second block, from (10, 0) around (0, 0)
    std::size_t chords;
    double midX, midY;  // a point the arc passes through
};

class PreviewArcs : public testing::TestWithParam<ArcCase> {};

TEST_P(PreviewArcs, ChordsOfAtMostAFiftiethOfARadianOnTheCircle) {
    const ArcCase& c = GetParam();
    const PreviewPaths paths = BuildPreviewPaths(Parse("G0 X10 Y0\n" + c.program));
    ASSERT_EQ(paths.entries.size(), 2u);
    const std::vector<PreviewPoint> arc = EntryPoints(paths, 1);
    EXPECT_EQ(arc.size() - 1, c.chords);
    EXPECT_EQ(paths.entries[1].pen, PreviewPen::Cut);
    ExpectNear(arc.front(), 10, 0);
    bool passes = false;
    for (const PreviewPoint& p : arc) {
        EXPECT_NEAR(std::hypot(p.x, p.y), 10, 1e-4);
        if (std::hypot(p.x - c.midX, p.y - c.midY) < 0.26) passes = true;
    }
    EXPECT_TRUE(passes) << "no vertex near (" << c.midX << ", " << c.midY << ")";
}

const double kDiag = 10 / std::numbers::sqrt2;

INSTANTIATE_TEST_SUITE_P(Arcs, PreviewArcs,
                         testing::Values(ArcCase{"G3Quarter", "G3 X0 Y10 I-10 J0\n", 32, kDiag, kDiag},
                                         ArcCase{"G2ThreeQuarters", "G2 X0 Y10 I-10 J0\n", 95, kDiag, -kDiag},
                                         ArcCase{"G2FullCircle", "G2 X10 Y0 I-10 J0\n", 126, -10, 0},
                                         ArcCase{"G3FullCircle", "G3 X10 Y0 I-10 J0\n", 126, 0, 10},
                                         // A sweep of a few hundredths still gets two chords.
                                         ArcCase{"Tiny", "G3 X9.998 Y0.2 I-10 J0\n", 2, 9.9995, 0.1},
                                         // An R arc resolved to its centre.
                                         ArcCase{"Radius", "G3 X0 Y10 R10\n", 32, kDiag, kDiag}),
                         [](const testing::TestParamInfo<ArcCase>& param) {
                             return std::string(param.param.name);
                         });

// An arc written a step from its start far out on the table is drawn as the short arc it cuts,
// though float storage holds its ends within a few steps of each other; a full circle stays one.
TEST(PreviewPaths, DrawsATinyArcFarOutAsTheShortArcItCuts) {
    const struct {
        const char* program;
        std::size_t chords;
    } cases[] = {
        {"G0 X3000.000 Y100.000\nG2 X3000.001 Y100.000 I0 J-50.000\n", 2},
        {"G0 X387.9733 Y543.5429\nG2 X387.9734 Y543.5430 I6.9832 J-4.7711\n", 2},
        {"G0 X3000.000 Y100.000\nG2 X3000.000 Y100.000 I0 J-50.000\n", 126},
    };
    for (const auto& c : cases) {
        const PreviewPaths paths = BuildPreviewPaths(Parse(c.program));
        ASSERT_EQ(paths.entries.size(), 2u) << c.program;
        EXPECT_EQ(EntryPoints(paths, 1).size() - 1, c.chords) << c.program;
    }
}

TEST(PreviewPaths, AnArcWithoutCentreIsDrawnStraightAndTheNextPathStartsAtItsEnd) {
    const PreviewPaths paths = BuildPreviewPaths(Parse("G0 X10 Y0\nG2 X-10 Y0\nG1 X-10 Y20\n"));
    ASSERT_EQ(paths.entries.size(), 3u);
    const std::vector<PreviewPoint> straight = EntryPoints(paths, 1);
    ASSERT_EQ(straight.size(), 2u);
    ExpectNear(straight[1], -10, 0);
    EXPECT_EQ(paths.entries[1].pen, PreviewPen::Cut);
    ExpectNear(EntryPoints(paths, 2).front(), -10, 0);
}

TEST(PreviewPaths, OtherCommandsOnlyMoveThePosition) {
    // G53 with X and Y moves the drawing position although the machine ignores it.
    const PreviewPaths jump = BuildPreviewPaths(Parse("G1 X5 Y5 F500\nG53 X40 Y40\nG1 X50 Y40\n"));
    ASSERT_EQ(jump.entries.size(), 2u);
    EXPECT_EQ(jump.entries[1].block, 2u);
    ExpectNear(EntryPoints(jump, 1).front(), 40, 40);
    EXPECT_EQ(jump.vertices.size(), 4u);  // the jump leaves a vertex of its own
    // A dwell draws nothing and the next path goes on from the same vertex.
    const PreviewPaths dwell = BuildPreviewPaths(Parse("G1 X5 Y5 F500\nG4 P1\nG1 X6\n"));
    ASSERT_EQ(dwell.entries.size(), 2u);
    EXPECT_EQ(dwell.entries[1].first, dwell.entries[0].last);
}

TEST(PreviewPaths, AProgramOfLinesKeepsUnderFortyBytesAChord) {
    std::string program;
    for (int k = 0; k < 20000; ++k)
        program += "G1 X" + std::to_string(k % 97) + " Y" + std::to_string(k % 89) + "\n";
    const PreviewPaths paths = BuildPreviewPaths(Parse(program));
    EXPECT_EQ(paths.ChordCount(), 20000u);
    EXPECT_LE(static_cast<double>(paths.MemoryBytes()) / paths.ChordCount(), 40.0);
}

struct PickCase {
    const char* name;
    std::string program;
    double x, y;  // the click, mm
    std::int32_t block;
};

class PreviewPick : public testing::TestWithParam<PickCase> {};

// At 2 px/mm a click picks within 6 px, 3 mm.
TEST_P(PreviewPick, NearestPathWithinSixPixels) {
    const PickCase& c = GetParam();
    const double zoom = 2.0;
    const PreviewPaths paths = BuildPreviewPaths(Parse(c.program));
    EXPECT_EQ(NearestPreviewBlock(paths, {c.x, c.y}, 6 / zoom), c.block);
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, PreviewPick,
    testing::Values(PickCase{"LineAt5px", "G1 X100 F500\n", 50, 2.5, 0},
                    PickCase{"LineAt7px", "G1 X100 F500\n", 50, 3.5, -1},
                    PickCase{"PastTheEndAt5px", "G1 X100 F500\n", 102.5, 0, 0},
                    PickCase{"G3UpperHalf", "G0 X10\nG3 X-10 Y0 I-10 J0\n", 0, 11, 1},
                    PickCase{"G3NotTheLowerHalf", "G0 X10\nG3 X-10 Y0 I-10 J0\n", 0, -10, -1},
                    PickCase{"G2LowerHalf", "G0 X10\nG2 X-10 Y0 I-10 J0\n", 0, -9, 1},
                    PickCase{"G2NotTheUpperHalf", "G0 X10\nG2 X-10 Y0 I-10 J0\n", 0, 10, -1},
                    PickCase{"FullCircle", "G0 X10\nG2 X10 Y0 I-10 J0\n", -10, 0.5, 1},
                    PickCase{"NoCentreIsAStraightCut", "G0 X10\nG2 X-10 Y0\nG1 X-10 Y20\n", -5, 1, 1},
                    PickCase{"AfterNoCentreFromItsEnd", "G0 X10\nG2 X-10 Y0\nG1 X-10 Y20\n", -10, 10, 2},
                    PickCase{"NearerWins", "G1 X100 F500\nG1 X100 Y2\n", 100, 1.5, 1},
                    PickCase{"TheEarlierOnATie", "G1 X100 F500\nG1 X0\n", 50, 1, 0},
                    PickCase{"EmptyProgram", "", 0, 0, -1}),
    [](const testing::TestParamInfo<PickCase>& param) { return std::string(param.param.name); });

TEST(PreviewPick, SegmentDistance) {
    EXPECT_DOUBLE_EQ(SegmentDistanceSq({5, 3}, {0, 0}, {10, 0}), 9);
    EXPECT_DOUBLE_EQ(SegmentDistanceSq({-3, 4}, {0, 0}, {10, 0}), 25);  // before the start
    EXPECT_DOUBLE_EQ(SegmentDistanceSq({13, 4}, {0, 0}, {10, 0}), 25);  // past the end
    EXPECT_DOUBLE_EQ(SegmentDistanceSq({3, 4}, {0, 0}, {0, 0}), 25);    // a point
}

TEST(PreviewPaths, FindsTheEntryOfABlock) {
    const PreviewPaths paths = BuildPreviewPaths(Parse("G1 X1 F500\nG4 P1\nG1 X2\n"));
    ASSERT_NE(FindPreviewEntry(paths, 2), nullptr);
    EXPECT_EQ(FindPreviewEntry(paths, 2)->block, 2u);
    EXPECT_EQ(FindPreviewEntry(paths, 1), nullptr);
    EXPECT_EQ(FindPreviewEntry(paths, -1), nullptr);
    EXPECT_EQ(FindPreviewEntry(paths, 7), nullptr);
}

TEST(PreviewArrow, FromTwentyPixelsOnInTheMiddleAlongTheMove) {
    ArrowTriangle arrow;
    const ScreenMap at2{2, 100, 300};
    EXPECT_FALSE(RapidArrow(at2, {0, 0}, {9.99, 0}, arrow));  // 19.98 px
    EXPECT_FALSE(RapidArrow(at2, {5, 5}, {5, 5}, arrow));
    ASSERT_TRUE(RapidArrow({2.003, 100, 300}, {0, 0}, {9.99, 0}, arrow));  // zoomed in to 20 px
    ASSERT_TRUE(RapidArrow(at2, {0, 0}, {0, 20}, arrow));                  // upwards on screen
    EXPECT_NEAR(arrow.tip.x, 100, 1e-9);
    EXPECT_NEAR(arrow.tip.y, 300 - 20 - 4.5, 1e-9);
    EXPECT_NEAR(arrow.left.y, 300 - 20 + 4.5, 1e-9);
    EXPECT_NEAR(arrow.right.y, 300 - 20 + 4.5, 1e-9);
    EXPECT_NEAR(std::fabs(arrow.left.x - arrow.right.x), 6.5, 1e-9);
}

}  // namespace
