// The toolpath preview on the main window: what draws the picture anew and what only repaints
// it, the picture drawn in slices with queued events running between them, the mouse (wheel
// zoom about the cursor, right-button pan, the resets, picking a line) and the centring on the
// tool after an arc-monitor trip.
#include <glib.h>
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tests/support/TestSupport.h"
#include "tests/window_support/FrameHarness.h"
#include "ui/GcodeListBox.h"
#include "ui/preview/PreviewRender.h"

namespace {

using framehx::FrameHarness;

const wxSize kSize(400, 300);

class PreviewOnTheFrame : public testing::Test {
protected:
    void SetUp() override {
        h->previewPanel->SetSize(kSize);
        h->firstPreviewPaint = true;
        h->SetPreviewView({2, 100, 0});
    }
    void Load(const std::string& text) {
        testsupport::WriteFile(h.Dir() / "part.nc", text);
        ASSERT_TRUE(h.LoadFile(wxString::FromUTF8((h.Dir() / "part.nc").string())));
        h->previewPanel->SetSize(kSize);  // whatever the load's layout did
    }
    void Paint() {
        wxMemoryDC dc(target);
        h->PaintPreview(dc);
    }
    void Mouse(wxEventType type, int x, int y, int rotation = 0, bool rightDown = false) {
        wxMouseEvent event(type);
        event.m_x = x;
        event.m_y = y;
        event.m_rightDown = rightDown;
        event.m_wheelRotation = rotation;
        event.m_wheelDelta = 120;
        event.SetEventObject(h->previewPanel);
        h->previewPanel->HandleWindowEvent(event);
    }
    void SetTool(double x, double y) {
        const std::lock_guard lock(h->positionMutex);
        h->machineX = x;
        h->machineY = y;
    }
    ScreenMap Map() const { return PreviewScreenMap(h_->CurrentPreviewView(), kSize.y); }

    FrameHarness h;
    MyFrame* h_ = &h.Frame();
    wxBitmap target{kSize.x, kSize.y, 24};
};

TEST_F(PreviewOnTheFrame, OnlyAChangedViewDrawsThePictureAnew) {
    Load("G0 X10 Y10\nG1 X60 Y10 F1000\nG1 X60 Y40\n");
    Paint();
    // The first picture of a panel size makes its masks in slices of their own.
    ASSERT_TRUE(h.PumpUntil([&] { return !h->previewJob; }));
    ASSERT_EQ(h->previewRenderCount, 1u);
    ASSERT_TRUE(h->previewCacheValid);
    // Repaints for the status tick, the tool moving, the same view again: the cached picture.
    Paint();
    SetTool(30, 20);
    Paint();
    EXPECT_EQ(h->previewRenderCount, 1u);

    // A right-button drag shifts the picture; the release draws it anew, once.
    Mouse(wxEVT_RIGHT_DOWN, 200, 150);
    EXPECT_TRUE(h->previewPanning);
    for (int step = 1; step <= 5; ++step) {
        Mouse(wxEVT_MOTION, 200 + 10 * step, 150 - 4 * step, 0, true);
        Paint();
    }
    EXPECT_EQ(h->previewRenderCount, 1u);
    EXPECT_EQ(h->panOffsetX, 50);
    EXPECT_EQ(h->panOffsetY, -20);
    EXPECT_DOUBLE_EQ(h->previewPanX, 150);
    EXPECT_DOUBLE_EQ(h->previewPanY, -20);
    Mouse(wxEVT_RIGHT_UP, 250, 130);
    EXPECT_FALSE(h->previewPanning);
    EXPECT_EQ(h->panOffsetX, 0);
    EXPECT_EQ(h->panOffsetY, 0);
    Paint();
    EXPECT_EQ(h->previewRenderCount, 2u);

    // What does change the picture: the selection, the trace, the program.
    h->selectedLine = 1;
    Paint();
    EXPECT_EQ(h->previewRenderCount, 3u);
    h->tracePoints = {{0, 0}, {5, 5}};
    h->AddTracePoint();
    Paint();
    EXPECT_EQ(h->previewRenderCount, 4u);
    // An undo followed by an add leaves as many points, but other ones: drawn anew.
    h->RemoveLastTracePoint();
    SetTool(50, 5);
    h->AddTracePoint();
    Paint();
    EXPECT_EQ(h->previewRenderCount, 5u);
    Load("G0 X1 Y1\n");
    Paint();
    EXPECT_EQ(h->previewRenderCount, 6u);
    EXPECT_EQ(h->previewPaths.entries.size(), 1u);
}

TEST_F(PreviewOnTheFrame, ABigPictureIsDrawnInSlicesWithQueuedEventsBetween) {
    std::string program = "G0 X0 Y0\nG1 F1000\n";
    for (int k = 0; k < 3000; ++k)
        program += "X" + std::to_string(k % 150) + " Y" + std::to_string(k % 97) + "\n";
    Load(program);
    h->previewSliceWork = 2000;
    Paint();
    ASSERT_TRUE(h->previewJob) << "drawn in one slice";
    EXPECT_EQ(h->previewRenderCount, 1u);
    // An event queued now (as the status poll queues a tick) runs before the picture is done.
    bool jobAliveAtTick = false;
    h->CallAfter([&] { jobAliveAtTick = static_cast<bool>(h->previewJob); });
    ASSERT_TRUE(h.PumpUntil([&] { return !h->previewJob; }));
    EXPECT_TRUE(jobAliveAtTick);
    EXPECT_TRUE(h->previewCacheValid);
    EXPECT_EQ(h->previewRenderCount, 1u);
    // Until then a paint showed the last picture; now the new one, with no drawing again.
    Paint();
    EXPECT_EQ(h->previewRenderCount, 1u);

    // The view changes while a picture is being drawn: that one is dropped, the next paint
    // draws the new view's.
    h->SetPreviewView({3, 100, 0});
    Paint();
    ASSERT_TRUE(h->previewJob);
    h->SetPreviewView({4, 100, 0});
    ASSERT_TRUE(h.PumpUntil([&] { return !h->previewJob; }));
    EXPECT_FALSE(h->previewCacheKeys.zoom == 3 && h->previewCacheValid);
    Paint();
    ASSERT_TRUE(h.PumpUntil([&] { return !h->previewJob; }));
    EXPECT_EQ(h->previewCacheKeys.zoom, 4);
}

// The release of a pan went elsewhere (a dialog opened mid-drag): the first motion without the
// right button ends the pan, so the picture is drawn again, a program loaded since included.
TEST_F(PreviewOnTheFrame, AMotionWithoutTheRightButtonEndsAPanWhoseReleaseWasLost) {
    Load("G0 X10 Y10\nG1 X60 Y10 F1000\n");
    Paint();
    Mouse(wxEVT_RIGHT_DOWN, 200, 150);
    Mouse(wxEVT_MOTION, 210, 150, 0, true);
    ASSERT_TRUE(h->previewPanning);
    Mouse(wxEVT_MOTION, 230, 160);
    EXPECT_FALSE(h->previewPanning);
    EXPECT_EQ(h->panOffsetX, 0);
    EXPECT_DOUBLE_EQ(h->previewPanX, 110);  // only the step with the button held
    Mouse(wxEVT_MOTION, 260, 170);
    EXPECT_DOUBLE_EQ(h->previewPanX, 110);

    Load("G1 X20 Y20 F1000\nG1 X40 Y20\n");
    Paint();
    ASSERT_TRUE(h.PumpUntil([&] { return !h->previewJob; }));
    EXPECT_TRUE(h->previewCacheValid);
    EXPECT_EQ(h->previewCacheKeys.programRevision, h->programRevision);
}

// The slices of a picture go on from the event loop's idle time, so a timer that falls due
// meanwhile runs before the picture is complete (not after a chain of slices).
TEST_F(PreviewOnTheFrame, ATimerDueWhileAPictureIsDrawnRunsBetweenItsSlices) {
    std::string program = "G0 X0 Y0\nG1 F1000\n";
    for (int k = 0; k < 3000; ++k)
        program += "X" + std::to_string(k % 150) + " Y" + std::to_string(k % 97) + "\n";
    Load(program);
    h->previewSliceWork = 500;
    Paint();
    ASSERT_TRUE(h->previewJob);
    struct Seen {
        MyFrame* frame;
        bool ran = false;
        bool pictureUnfinished = false;
    } seen{&h.Frame()};
    // Queued behind the picture's next step, as a status tick would be: a timer due at once.
    h->CallAfter([&seen] {
        g_timeout_add(
            0,
            [](gpointer data) -> gboolean {
                auto* s = static_cast<Seen*>(data);
                s->ran = true;
                s->pictureUnfinished = static_cast<bool>(s->frame->previewJob);
                return G_SOURCE_REMOVE;
            },
            &seen);
    });
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    for (int pass = 0; pass < 100000 && (h->previewJob || !seen.ran); ++pass) loop.Dispatch();
    EXPECT_TRUE(seen.ran);
    EXPECT_TRUE(seen.pictureUnfinished);
    EXPECT_FALSE(h->previewJob);
    EXPECT_TRUE(h->previewCacheValid);
}

// A slice draws about the work it is given, the blend of the masks into the picture included
// (one pass over every row of the panel), and where the slices fall changes no pixel, within a
// run of cuts too (a circle of short chords, whose vertices the run thins out).
TEST_F(PreviewOnTheFrame, ASliceKeepsToItsWorkAndSlicingChangesNoPixel) {
    std::string program = "G0 X10 Y10\nG1 X60 Y10 F1000\nG2 X60 Y40 I0 J15\nG0 X5 Y5\nG0 X30 Y-20\n";
    for (int k = 1; k <= 720; ++k) {
        const double a = k * std::acos(-1.0) / 360;
        program +=
            "G1 X" + std::to_string(30 * std::cos(a)) + " Y" + std::to_string(-20 + 30 * std::sin(a)) + "\n";
    }
    Load(program);
    PreviewScene scene;
    scene.paths = &h->previewPaths;
    scene.view = h->CurrentPreviewView();
    scene.size = kSize;
    scene.background = h->previewBackground;
    const auto draw = [&scene](std::size_t work, int& slices) {
        PreviewRenderJob job(scene);
        for (slices = 1; !job.RunSlice(work); ++slices) {
        }
        return job.TakeBitmap().ConvertToImage();
    };
    int whole = 0;
    const wxImage once = draw(std::size_t{1} << 40, whole);
    EXPECT_EQ(whole, 1);
    ASSERT_TRUE(once.IsOk());
    constexpr int kRowsPerSlice = 10;
    for (const std::size_t work : {static_cast<std::size_t>(kSize.x) * 3 * kRowsPerSlice, std::size_t{40}}) {
        int sliced = 0;
        const wxImage inSlices = draw(work, sliced);
        EXPECT_GE(sliced, kSize.y / kRowsPerSlice);
        ASSERT_TRUE(inSlices.IsOk());
        EXPECT_EQ(0, std::memcmp(once.GetData(), inSlices.GetData(),
                                 static_cast<std::size_t>(kSize.x) * kSize.y * 3))
            << "in slices of " << work;
    }
}

// Pictures of one size are drawn on the memory of those before them: each is the same as one
// drawn afresh, after a picture given up half-way (its masks and bitmap half drawn) as well.
TEST_F(PreviewOnTheFrame, APictureOnReusedMemoryIsTheSameAsOneDrawnAfresh) {
    Load("G0 X10 Y10\nG1 X60 Y10 F1000\nG2 X60 Y40 I0 J15\nG0 X5 Y5\nG1 X-20 Y-30\n");
    const auto same = [](const wxImage& a, const wxImage& b) {
        return a.IsOk() && b.IsOk() && a.GetSize() == b.GetSize() &&
               std::memcmp(a.GetData(), b.GetData(),
                           static_cast<std::size_t>(a.GetWidth()) * a.GetHeight() * 3) == 0;
    };
    const struct {
        PreviewView view;
        std::int32_t selected;
        bool giveUpFirst;
    } pictures[] = {{{2, 100, 0}, -1, false},
                    {{5, 20, 60}, -1, false},
                    {{1.5, 250, 90}, 1, true},
                    {{2, 100, 0}, -1, false}};
    for (const auto& [view, selected, giveUpFirst] : pictures) {
        if (giveUpFirst) {
            h->SetPreviewView({3, 150, -40});
            h->previewSliceWork = 2000;
            Paint();
            for (int slice = 0; slice < 8 && h->previewJob; ++slice) h->previewJob->RunSlice(2000);
            ASSERT_TRUE(h->previewJob);
            h->previewSliceWork = kPreviewSliceWork;
        }
        h->SetPreviewView(view);
        h->selectedLine = selected;
        Paint();
        ASSERT_TRUE(h.PumpUntil([&] { return !h->previewJob; }));
        wxBitmap fresh;
        h->RenderPreview(fresh, kSize);
        EXPECT_TRUE(same(h->previewBitmap.ConvertToImage(), fresh.ConvertToImage()))
            << "zoom " << view.zoom << ", pan " << view.panX << ", " << view.panY;
    }
}

TEST_F(PreviewOnTheFrame, TheWheelZoomsAboutTheCursorAndStaysInItsRange) {
    for (const auto& [x, y, rotation] : {std::tuple{20, 20, 120}, {380, 280, -120}, {200, 0, 120}}) {
        const ScreenMap before = Map();
        const double wx = before.WorldX(x);
        const double wy = before.WorldY(y);
        Mouse(wxEVT_MOUSEWHEEL, x, y, rotation);
        const ScreenPoint after = Map().ToScreen(wx, wy);
        EXPECT_NEAR(after.x, x, 1e-9);
        EXPECT_NEAR(after.y, y, 1e-9);
    }
    EXPECT_DOUBLE_EQ(h->previewZoom, 2 * 1.25 * 0.8 * 1.25);
    for (int notch = 0; notch < 200; ++notch) Mouse(wxEVT_MOUSEWHEEL, 10, 10, 120);
    EXPECT_DOUBLE_EQ(h->previewZoom, kPreviewMaxZoom);
    for (int notch = 0; notch < 400; ++notch) Mouse(wxEVT_MOUSEWHEEL, 10, 10, -120);
    EXPECT_DOUBLE_EQ(h->previewZoom, kPreviewMinZoom);

    // The frame's wheel keeps the world origin where it is.
    h->SetPreviewView({2, 100, 30});
    wxMouseEvent frameWheel(wxEVT_MOUSEWHEEL);
    frameWheel.m_wheelRotation = 120;
    frameWheel.SetEventObject(&h.Frame());
    h->HandleWindowEvent(frameWheel);
    EXPECT_DOUBLE_EQ(h->previewZoom, 2.2);
    EXPECT_DOUBLE_EQ(h->previewPanX, 100);
    EXPECT_DOUBLE_EQ(h->previewPanY, 30);
    frameWheel.m_wheelRotation = -120;
    for (int notch = 0; notch < 400; ++notch) h->HandleWindowEvent(frameWheel);
    EXPECT_DOUBLE_EQ(h->previewZoom, kPreviewMinZoom);
}

TEST_F(PreviewOnTheFrame, TheRedrawButtonAndTheRightDoubleClickReset) {
    h->SetPreviewView({7, -30, 44});
    h.Click(h->btnRedraw);
    EXPECT_EQ(h->previewZoom, 2);
    EXPECT_EQ(h->previewPanX, kSize.x / 2.0);
    EXPECT_EQ(h->previewPanY, 0);
    h->SetPreviewView({7, -30, 44});
    Mouse(wxEVT_RIGHT_DCLICK, 5, 5);
    EXPECT_EQ(h->previewZoom, 1);
    EXPECT_EQ(h->previewPanX, kSize.x / 2.0);
    EXPECT_EQ(h->previewPanY, 0);
    // The first paint with a width puts the origin in the middle, once.
    h->firstPreviewPaint = false;
    h->SetPreviewView({2, 0, 0});
    Paint();
    EXPECT_EQ(h->previewPanX, kSize.x / 2.0);
    h->previewPanX = 10;
    Paint();
    EXPECT_EQ(h->previewPanX, 10);
}

TEST_F(PreviewOnTheFrame, AClickPicksTheLineOfTheNearestPath) {
    std::string program;
    for (int k = 0; k < 60; ++k)
        program += "G1 X" + std::to_string(k) + " Y" + std::to_string(k % 2 ? 30 : 0) + " F900\n";
    // Rows 60 and 61: a rapid from (59, 30) and a full circle around (80, 0).
    program += "G0 X100 Y0\nG2 X100 Y0 I-20 J0\n";
    Load(program);
    const ScreenMap map = Map();
    const ScreenPoint onCircle = map.ToScreen(60, 0);  // the circle's far side
    Mouse(wxEVT_LEFT_DOWN, static_cast<int>(onCircle.x), static_cast<int>(onCircle.y) - 5);
    EXPECT_EQ(h->selectedLine, 61);
    EXPECT_EQ(h->gcodeList->GetSelection(), 61);
    EXPECT_EQ(h->lineEntry->GetValue(), wxT("61"));
    // 7 px right of the circle's right end, where the rapid ends too: nothing selected, the
    // list's selection cleared as well.
    const ScreenPoint rightEnd = map.ToScreen(100, 0);
    Mouse(wxEVT_LEFT_DOWN, static_cast<int>(rightEnd.x) + 7, static_cast<int>(rightEnd.y));
    EXPECT_EQ(h->selectedLine, -1);
    EXPECT_EQ(h->gcodeList->GetSelection(), wxNOT_FOUND);
    const ScreenPoint onRapid = map.ToScreen(79.5, 15);  // the rapid's middle
    Mouse(wxEVT_LEFT_DOWN, static_cast<int>(onRapid.x), static_cast<int>(onRapid.y) + 4);
    EXPECT_EQ(h->selectedLine, 60);
}

TEST_F(PreviewOnTheFrame, AfterATripTheToolIsInTheMiddle) {
    SetTool(812.5, -33.25);
    h->CenterPreviewOnTool();
    const ScreenPoint tool = Map().ToScreen(812.5, -33.25);
    EXPECT_DOUBLE_EQ(tool.x, kSize.x / 2.0);
    EXPECT_DOUBLE_EQ(tool.y, kSize.y / 2.0);
    EXPECT_EQ(h->previewZoom, 2);
    // Without a size there is nothing to centre on.
    h->previewPanel->SetSize(0, 0);
    SetTool(1, 1);
    h->CenterPreviewOnTool();
    EXPECT_DOUBLE_EQ(Map().ToScreen(812.5, -33.25).x, kSize.x / 2.0);
}

}  // namespace
