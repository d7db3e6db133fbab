// A pen's coverage mask: a stroke covers its width (anti-aliased over one pixel at the edges),
// runs of one point are dots, dashes follow the pattern with round caps, overlapping strokes
// take the larger coverage, and nothing is drawn outside the panel.
#include <gtest/gtest.h>

#include <cmath>

#include "ui/logic/CoverageMask.h"

namespace {

double ColumnSum(const CoverageMask& mask, int x) {
    double sum = 0;
    for (int y = 0; y < mask.Height(); ++y) sum += mask.At(x, y) / 255.0;
    return sum;
}

TEST(CoverageMask, AStrokeCoversItsWidth) {
    CoverageMask mask(60, 20, 2.2);
    mask.MoveTo(10, 10.5);
    mask.LineTo(50, 10.5);
    EXPECT_EQ(mask.At(30, 10), 255);
    EXPECT_NEAR(mask.At(30, 11), 0.6 * 255, 1);  // 1 px off the middle of a 2.2 px line
    EXPECT_NEAR(mask.At(30, 9), 0.6 * 255, 1);
    EXPECT_EQ(mask.At(30, 12), 0);
    EXPECT_NEAR(ColumnSum(mask, 30), 2.2, 0.01);  // the area, exactly for a line along an axis
    EXPECT_EQ(mask.At(5, 10), 0);                 // beyond the round cap
    EXPECT_GT(mask.At(9, 10), 0);                 // the cap
    EXPECT_EQ(mask.FirstRow(), 9);
    EXPECT_EQ(mask.LastRow(), 11);
    // Between pixel rows: half on each.
    CoverageMask between(60, 20, 1.0);
    between.MoveTo(10, 10);
    between.LineTo(50, 10);
    EXPECT_NEAR(between.At(30, 9), 128, 1);
    EXPECT_NEAR(between.At(30, 10), 128, 1);
}

TEST(CoverageMask, ARunOfOnePointIsADot) {
    CoverageMask mask(20, 20, 2.2);
    mask.MoveTo(10.5, 10.5);
    mask.LineTo(10.5, 10.5);
    EXPECT_EQ(mask.At(10, 10), 255);
    double area = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) area += mask.At(x, y) / 255.0;
    EXPECT_NEAR(area, std::acos(-1.0) * 1.1 * 1.1, 0.8);
    // A move alone draws nothing.
    CoverageMask moved(20, 20, 2.2);
    moved.MoveTo(10, 10);
    EXPECT_EQ(moved.LastRow(), -1);
}

TEST(CoverageMask, DashesOfNineOnAndSixOffWithRoundEnds) {
    CoverageMask mask(80, 10, 1.3, DashPattern{9, 15});
    mask.MoveTo(0.5, 5.5);
    mask.LineTo(70.5, 5.5);
    // Pixel x sits at x along the run.
    EXPECT_EQ(mask.At(4, 5), 255);   // in the first dash
    EXPECT_EQ(mask.At(12, 5), 0);    // in the middle of the first gap
    EXPECT_GT(mask.At(9, 5), 0);     // the first dash's round end
    EXPECT_EQ(mask.At(19, 5), 255);  // the second dash
    EXPECT_EQ(mask.At(27, 5), 0);
    EXPECT_EQ(mask.At(64, 5), 255);  // the fifth dash, cut short by the run's end at 70
    EXPECT_EQ(mask.At(72, 5), 0);
    // The pattern goes on across the vertices of a run.
    CoverageMask bent(80, 40, 1.3, DashPattern{9, 15});
    bent.MoveTo(0.5, 5.5);
    bent.LineTo(10.5, 5.5);  // 10 px: the first dash, 1 px of its gap
    bent.LineTo(10.5, 35.5);
    EXPECT_EQ(bent.At(10, 8), 0);     // 12.5 px along: the gap
    EXPECT_EQ(bent.At(10, 15), 255);  // 20 px along: the second dash
}

TEST(CoverageMask, OverlapsTakeTheLargerCoverageAndTheEdgesClip) {
    CoverageMask mask(40, 40, 2.2);
    mask.MoveTo(5, 20.5);
    mask.LineTo(35, 20.5);
    mask.MoveTo(20.5, 5);
    mask.LineTo(20.5, 35);
    EXPECT_EQ(mask.At(20, 20), 255);
    EXPECT_NEAR(mask.At(20, 21), 255, 0);  // on the vertical line
    EXPECT_NEAR(mask.At(25, 21), 0.6 * 255, 1);
    // Far outside on all sides, and through a corner.
    CoverageMask edge(40, 40, 2.2);
    edge.MoveTo(-100, -100);
    edge.LineTo(-50, 300);
    edge.MoveTo(-10.5, -10.5);
    edge.LineTo(10.5, 10.5);
    EXPECT_EQ(edge.At(0, 0), 255);
    EXPECT_EQ(edge.At(5, 5), 255);
    EXPECT_EQ(edge.At(39, 39), 0);
}

// A mask cleared for the next picture draws exactly as a new one: no coverage left, the rows and
// the work counted from nothing.
TEST(CoverageMask, AClearedMaskDrawsAsANewOne) {
    CoverageMask reused(80, 40, 1.3, DashPattern{9, 15});
    reused.MoveTo(0.5, 5.5);
    reused.LineTo(70.5, 38.5);
    reused.MoveTo(3.5, 30.5);
    reused.LineTo(15.5, 30.5);  // 12 px into the pattern: in a gap
    reused.Clear();
    EXPECT_EQ(reused.LastRow(), -1);
    EXPECT_EQ(reused.PixelsVisited(), 0u);
    reused.MoveTo(2.5, 1.5);
    reused.LineTo(40.5, 20.5);
    reused.MoveTo(10.5, 12.5);
    reused.LineTo(60.5, 12.5);

    CoverageMask fresh(80, 40, 1.3, DashPattern{9, 15});
    fresh.MoveTo(2.5, 1.5);
    fresh.LineTo(40.5, 20.5);
    fresh.MoveTo(10.5, 12.5);
    fresh.LineTo(60.5, 12.5);
    EXPECT_EQ(reused.FirstRow(), fresh.FirstRow());
    EXPECT_EQ(reused.LastRow(), fresh.LastRow());
    EXPECT_EQ(reused.PixelsVisited(), fresh.PixelsVisited());
    int differing = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x) differing += reused.At(x, y) != fresh.At(x, y);
    EXPECT_EQ(differing, 0);
}

}  // namespace
