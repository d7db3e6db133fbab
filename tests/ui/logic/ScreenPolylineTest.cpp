// Polylines on their way to the screen: sub-pixel vertices dropped with the run's ends kept,
// segments outside the panel left out, far segments clipped with a dash pattern's phase kept.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ui/logic/ScreenPolyline.h"

namespace {

struct Recorder {
    struct Op {
        bool move;
        double x, y;
    };
    std::vector<Op> ops;
    void MoveTo(double x, double y) { ops.push_back({true, x, y}); }
    void LineTo(double x, double y) { ops.push_back({false, x, y}); }
    int Moves() const {
        int n = 0;
        for (const Op& op : ops) n += op.move;
        return n;
    }
};

// 1 px/mm, the origin at the top-left corner (y grows downwards on screen), a 100 x 100 panel.
const ScreenMap kMap{1, 0, 0};
const ScreenBox kGuard{-5, -5, 105, 105};

Recorder Draw(const std::vector<PreviewPoint>& world, double minStep, double dash = 0,
              const ScreenMap& map = kMap, double merge = 0) {
    Recorder sink;
    ScreenPolyline<Recorder> line(map, kGuard, minStep, merge, dash, sink);
    line.Start(world.front());
    for (std::size_t k = 1; k < world.size(); ++k) line.LineTo(world[k]);
    line.Finish();
    return sink;
}

TEST(ScreenPolyline, DropsSubPixelVerticesButKeepsTheEnds) {
    std::vector<PreviewPoint> world;
    for (int k = 0; k <= 100; ++k) world.push_back({10 + 0.05 * k, -10.0});  // 5 px in 0.05 px steps
    const Recorder sink = Draw(world, 0.5);
    ASSERT_GE(sink.ops.size(), 2u);
    EXPECT_TRUE(sink.ops.front().move);
    EXPECT_EQ(sink.Moves(), 1);
    EXPECT_NEAR(sink.ops.back().x, 15, 1e-9);  // the last vertex, exactly
    EXPECT_NEAR(sink.ops.back().y, 10, 1e-9);
    EXPECT_LE(sink.ops.size(), 12u);
    for (std::size_t k = 1; k + 1 < sink.ops.size(); ++k)  // drawn steps are at least half a pixel
        EXPECT_GE(std::fabs(sink.ops[k].x - sink.ops[k - 1].x), 0.5 - 1e-9);
    // All of a run inside one pixel still draws a dot: a move and a line.
    EXPECT_EQ(Draw({{50, -50}, {50.1, -50.1}, {50.2, -50}}, 0.5).ops.size(), 2u);
    EXPECT_EQ(Draw({{50, -50}, {50, -50}}, 0.5).ops.size(), 2u);
    // Steps of a pixel or more are all kept.
    EXPECT_EQ(Draw({{10, -10}, {11, -10}, {12, -10}, {13, -10}}, 0.5).ops.size(), 4u);
}

// Distance from p to the drawn polyline.
double DistanceToDrawn(const Recorder& sink, double x, double y) {
    double best = 1e300;
    for (std::size_t k = 1; k < sink.ops.size(); ++k) {
        if (sink.ops[k].move) continue;
        const PreviewPoint a{sink.ops[k - 1].x, sink.ops[k - 1].y};
        const PreviewPoint b{sink.ops[k].x, sink.ops[k].y};
        best = std::min(best, std::sqrt(SegmentDistanceSq({x, y}, a, b)));
    }
    return best;
}

TEST(ScreenPolyline, MergesWhatStaysNearTheLineButKeepsTurnsAndReversals) {
    std::vector<PreviewPoint> straight;
    for (int k = 0; k <= 80; ++k) straight.push_back({10.0 + k, -20 - 0.5 * k});
    EXPECT_EQ(Draw(straight, 0.5, 0, kMap, 0).ops.size(), 81u);
    const Recorder merged = Draw(straight, 0.5, 0, kMap, 0.2);
    ASSERT_EQ(merged.ops.size(), 2u);
    EXPECT_NEAR(merged.ops[1].x, 90, 1e-9);

    // A circle of radius 30 px in 600 vertices: far fewer, every vertex still within the merge
    // distance of what is drawn.
    std::vector<PreviewPoint> circle;
    for (int k = 0; k <= 600; ++k)
        circle.push_back({50 + 30 * std::cos(k * 2 * M_PI / 600), -50 - 30 * std::sin(k * 2 * M_PI / 600)});
    const Recorder round = Draw(circle, 0.5, 0, kMap, 0.2);
    EXPECT_LT(round.ops.size(), 80u);
    EXPECT_GT(round.ops.size(), 20u);
    for (const PreviewPoint& p : circle) EXPECT_LT(DistanceToDrawn(round, p.x, -p.y), 0.2 + 1e-9);

    // Forward 10 px and back 5 along the same line: the far end stays.
    const Recorder back = Draw({{10, -10}, {15, -10}, {20, -10}, {17, -10}, {15, -10}}, 0.5, 0, kMap, 0.2);
    bool reachesTheEnd = false;
    for (const Recorder::Op& op : back.ops) reachesTheEnd |= std::fabs(op.x - 20) < 1e-9;
    EXPECT_TRUE(reachesTheEnd);
    EXPECT_NEAR(back.ops.back().x, 15, 1e-9);
}

TEST(ScreenPolyline, LeavesOutWhatIsOutsideAndBreaksTheRunThere) {
    // In, out beyond the right edge and back in: two subpaths, the outside segment missing.
    const Recorder sink = Draw({{10, -10}, {50, -10}, {300, -10}, {300, -60}, {50, -60}, {10, -60}}, 0.5);
    EXPECT_EQ(sink.Moves(), 2);
    for (const Recorder::Op& op : sink.ops) EXPECT_FALSE(!op.move && op.x == 300 && op.y == 60);
    // Entirely outside: nothing at all.
    EXPECT_TRUE(Draw({{-50, 10}, {-60, 20}, {-70, 10}}, 0.5).ops.empty());
}

TEST(ScreenPolyline, ClipsFarSegmentsAndKeepsTheDashPhase) {
    // At 10,000 px/mm a 3-metre line reaches 3e7 px: beyond the rasteriser's range.
    const ScreenMap deep{10000, -1e7, 50};
    const Recorder solid = Draw({{0, 0}, {3000, 0}}, 0.5, 0, deep);
    ASSERT_EQ(solid.ops.size(), 2u);
    EXPECT_NEAR(solid.ops[0].x, kGuard.minX, 1e-6);
    EXPECT_NEAR(solid.ops[1].x, kGuard.maxX, 1e-6);

    const double period = 15;
    const Recorder dashed = Draw({{0, 0}, {3000, 0}}, 0.5, period, deep);
    ASSERT_EQ(dashed.ops.size(), 2u);
    const double start = dashed.ops[0].x;
    EXPECT_LE(start, kGuard.minX);
    EXPECT_GT(start, kGuard.minX - period);
    const double fromTheRealStart = start - (-1e7);
    EXPECT_NEAR(std::remainder(fromTheRealStart, period), 0, 1e-3);
    // Far and outside: nothing.
    EXPECT_TRUE(Draw({{0, 10}, {3000, 10}}, 0.5, 0, deep).ops.empty());
}

TEST(ScreenPolyline, ClipSegmentToBox) {
    double t0 = 0, t1 = 0;
    ASSERT_TRUE(ClipSegmentToBox({-100, 50}, {200, 50}, kGuard, t0, t1));
    EXPECT_NEAR(t0, 95.0 / 300, 1e-12);
    EXPECT_NEAR(t1, 205.0 / 300, 1e-12);
    ASSERT_TRUE(ClipSegmentToBox({10, 10}, {20, 20}, kGuard, t0, t1));
    EXPECT_EQ(t0, 0);
    EXPECT_EQ(t1, 1);
    EXPECT_FALSE(ClipSegmentToBox({-100, -100}, {-100, 200}, kGuard, t0, t1));
    EXPECT_FALSE(ClipSegmentToBox({-10, 120}, {120, 200}, kGuard, t0, t1));  // below the box
}

}  // namespace
