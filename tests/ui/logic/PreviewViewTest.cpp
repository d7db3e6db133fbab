// The preview's view maths: the grid table, zooms that keep their anchor, the zoom range, the
// resets and the centring on the tool, and where an older picture lands in a new view.
#include <gtest/gtest.h>

#include <cmath>

#include "ui/logic/PreviewView.h"

namespace {

struct GridCase {
    double zoom;
    double stepMm;
};

class PreviewGrid : public testing::TestWithParam<GridCase> {};

TEST_P(PreviewGrid, StepIsAbout28PixelsInOneTwoFive) {
    EXPECT_NEAR(PreviewGridStep(GetParam().zoom), GetParam().stepMm, 1e-12 * GetParam().stepMm);
}

INSTANTIATE_TEST_SUITE_P(Zooms, PreviewGrid,
                         testing::Values(GridCase{2, 10}, GridCase{0.05, 500}, GridCase{100, 0.2},
                                         GridCase{2.8, 10}, GridCase{1, 20}, GridCase{0.5, 50},
                                         GridCase{kPreviewMinZoom, 20000}, GridCase{kPreviewMaxZoom, 0.002},
                                         // just above 1.5, 3.5 and 7.5: the larger step
                                         GridCase{28 / 1.6, 2}, GridCase{28 / 3.6, 5},
                                         GridCase{28 / 7.6, 10}));

TEST(PreviewGridLines, PassThroughTheOriginAndCoverThePanel) {
    const std::vector<double> lines = PreviewGridLines(45, 20, 100);
    EXPECT_EQ(lines, (std::vector<double>{5, 25, 45, 65, 85}));
    EXPECT_EQ(PreviewGridLines(-45, 20, 40), (std::vector<double>{15, 35}));
    EXPECT_EQ(PreviewGridLines(0, 20, 40), (std::vector<double>{0, 20, 40}));
    EXPECT_TRUE(PreviewGridLines(10, 1.5, 100).empty());  // denser than 2 px: no grid
    // A far pan keeps the phase and the count.
    const std::vector<double> far = PreviewGridLines(1e12 + 7, 20, 100);
    ASSERT_EQ(far.size(), 5u);
    EXPECT_NEAR(far[0], 7, 1e-3);
}

// The world point under the mouse before and after a zoom.
void ExpectAnchorKept(const PreviewView& before, const PreviewView& after, int height, double mx, double my) {
    const ScreenMap a = PreviewScreenMap(before, height);
    const ScreenMap b = PreviewScreenMap(after, height);
    const ScreenPoint s = b.ToScreen(a.WorldX(mx), a.WorldY(my));
    EXPECT_NEAR(s.x, mx, 1e-6);
    EXPECT_NEAR(s.y, my, 1e-6);
}

TEST(PreviewZoom, PanelWheelKeepsTheWorldPointUnderTheMouse) {
    const int height = 704;
    const PreviewView start{2.0, 300, -40};
    for (int rotation : {120, -120}) {
        for (const auto& [mx, my] : {std::pair{10.0, 10.0}, {600.0, 352.0}, {123.0, 690.0}}) {
            const PreviewView next = ZoomAboutPoint(start, height, mx, my, PanelWheelFactor(rotation));
            EXPECT_DOUBLE_EQ(next.zoom, rotation > 0 ? 2.5 : 1.6);
            ExpectAnchorKept(start, next, height, mx, my);
        }
    }
    // A notch at the top edge of the panel: the anchor stays, where it used to jump by
    // (H/2)(1 - k) = 88 px.
    const PreviewView top = ZoomAboutPoint({2.0, 0, 0}, height, 0, 0, 1.25);
    ExpectAnchorKept({2.0, 0, 0}, top, height, 0, 0);
}

TEST(PreviewZoom, WheelFactors) {
    EXPECT_DOUBLE_EQ(PanelWheelFactor(120), 1.25);
    EXPECT_DOUBLE_EQ(PanelWheelFactor(1), 1.25);
    EXPECT_DOUBLE_EQ(PanelWheelFactor(0), 0.8);
    EXPECT_DOUBLE_EQ(PanelWheelFactor(-120), 0.8);
    EXPECT_DOUBLE_EQ(FrameWheelFactor(120), 1.1);
    EXPECT_DOUBLE_EQ(FrameWheelFactor(0), 0.9);
    EXPECT_DOUBLE_EQ(FrameWheelFactor(-120), 0.9);
}

TEST(PreviewZoom, StaysInTheRangeAPersonUsesAndKeepsTheAnchorAtItsEnds) {
    PreviewView view{2.0, 100, 50};
    for (int notch = 0; notch < 400; ++notch) view = ZoomAboutPoint(view, 600, 321, 123, 0.8);
    EXPECT_DOUBLE_EQ(view.zoom, kPreviewMinZoom);
    const PreviewView still = ZoomAboutPoint(view, 600, 321, 123, 0.8);
    EXPECT_EQ(still.zoom, view.zoom);
    EXPECT_EQ(still.panX, view.panX);
    EXPECT_EQ(still.panY, view.panY);
    for (int notch = 0; notch < 400; ++notch) view = ZoomAboutPoint(view, 600, 321, 123, 1.25);
    EXPECT_DOUBLE_EQ(view.zoom, kPreviewMaxZoom);
    EXPECT_TRUE(std::isfinite(view.panX) && std::isfinite(view.panY));

    // The frame's wheel keeps the origin and the same range.
    PreviewView frame{2.0, 100, 50};
    for (int notch = 0; notch < 400; ++notch) frame = ZoomAboutOrigin(frame, FrameWheelFactor(1));
    EXPECT_DOUBLE_EQ(frame.zoom, kPreviewMaxZoom);
    EXPECT_EQ(frame.panX, 100);
    EXPECT_EQ(frame.panY, 50);
    EXPECT_DOUBLE_EQ(ZoomAboutOrigin({2.0, 0, 0}, 0.9).zoom, 1.8);
}

TEST(PreviewView, ResetsAndCentring) {
    const PreviewView reset = ResetView(2.0, 801);
    EXPECT_EQ(reset.zoom, 2.0);
    EXPECT_EQ(reset.panX, 400.5);
    EXPECT_EQ(reset.panY, 0);
    // The tool lands in the middle of the panel.
    const PreviewView centred = CenterViewOn({4.0, 17, -3}, 800, 125.5, -40);
    const ScreenPoint tool = PreviewScreenMap(centred, 500).ToScreen(125.5, -40);
    EXPECT_EQ(centred.zoom, 4.0);
    EXPECT_DOUBLE_EQ(tool.x, 400);
    EXPECT_DOUBLE_EQ(tool.y, 250);
}

TEST(PreviewView, AnOlderPictureLandsWhereTheNewViewPutsItsWorld) {
    PreviewCacheKeys drawn;
    drawn.width = 800;
    drawn.height = 500;
    drawn.zoom = 2;
    drawn.panX = 100;
    drawn.panY = 20;
    const PreviewView now{3, 150, -10};
    const PicturePlacement at = PlacePicture(drawn, now, 500);
    // A world point: where the old picture had it, moved by the placement, is where it is now.
    const ScreenPoint old = PreviewScreenMap({2, 100, 20}, 500).ToScreen(33, -7);
    const ScreenPoint fresh = PreviewScreenMap(now, 500).ToScreen(33, -7);
    EXPECT_DOUBLE_EQ(at.scale, 1.5);
    EXPECT_NEAR(at.x + at.scale * old.x, fresh.x, 1e-9);
    EXPECT_NEAR(at.y + at.scale * old.y, fresh.y, 1e-9);
    // A pan only: a plain shift.
    const PicturePlacement shift = PlacePicture(drawn, {2, 130, 25}, 500);
    EXPECT_DOUBLE_EQ(shift.scale, 1);
    EXPECT_DOUBLE_EQ(shift.x, 30);
    EXPECT_DOUBLE_EQ(shift.y, 5);
}

}  // namespace
