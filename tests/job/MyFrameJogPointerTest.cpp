// The jog buttons under the operator's own pointer: real button events from the X server (XTEST)
// on the frame shown without a window manager, against the board simulator. Every held jog ends
// with one StopJog by the next status at the latest and leaves no mouse capture behind: presses
// and releases on all eight buttons one after another (each ended by the release itself), a
// release with the pointer outside the window, and a release the console never receives.
#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/utils.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/window_support/FrameHarness.h"
#include "tests/window_support/XTestInput.h"

namespace {

using framehx::FrameHarness;
using framehx::HarnessOptions;
using framehx::ReleaseSwallower;
using framehx::XTestInput;

struct PointerCase {
    const char* name;
    int button;  // index into jogButtons (ids 116 to 123)
    enum class Release { OnTheButton, OutsideTheWindow, NeverArrives } release = Release::OnTheButton;
};

TEST(MyFrameJogRealPointer, EveryHeldJogEndsWithOneStopJogAndNoCaptureLeft) {
    XTestInput pointer;
    if (!pointer.Ok()) GTEST_SKIP() << pointer.Why();
    HarnessOptions options;
    options.show = true;
    options.extraSettings = "ASlaveOf=0\n";  // the A buttons jog A
    // The pointer state the dead-man check reads. For a release on the button it reads "down"
    // until the row is checked: the check then cannot end the jog, its StopJog must come from the
    // release itself.
    bool stateReadsDown = false;
    FrameHarness h(options);
    MyFrame& f = h.Frame();
    f.leftButtonDown = [&] { return stateReadsDown || wxGetMouseState().LeftIsDown(); };
    ASSERT_TRUE(h.PumpUntil([&] {
        return std::all_of(f.jogButtons.begin(), f.jogButtons.end(),
                           [](wxBitmapButton* b) { return b && b->IsShownOnScreen(); });
    }));
    // The frame keeps the focus while the pointer leaves it, as under a click-to-focus window
    // manager: a release outside the window is then the release's own path.
    pointer.MoveTo(&f);
    pointer.FocusWindowUnderPointer();
    ASSERT_TRUE(h.PumpUntil([&] { return f.IsActive(); }));
    ASSERT_TRUE(h.ConnectSettled());

    using R = PointerCase::Release;
    const PointerCase cases[] = {
        {"X+", 0},
        {"X-", 1},
        {"Y+", 2},
        {"Y-", 3},
        {"Z+", 4},
        {"Z-", 5},
        {"A+", 6},
        {"A-", 7},
        {"X+ released outside the window", 0, R::OutsideTheWindow},
        {"Y- whose release never arrives", 3, R::NeverArrives},
        {"X+ after them", 0},
    };
    const wxRect frameRect = f.GetScreenRect();
    for (const PointerCase& c : cases) {
        SCOPED_TRACE(c.name);
        wxBitmapButton* button = f.jogButtons[static_cast<std::size_t>(c.button)];
        // While the board still shows the last jog's motion a press does nothing (a job runs).
        ASSERT_TRUE(h.PumpUntil([&] { return !f.session.isRunning.load(); }));
        const std::size_t mark = h.PacketMark();
        stateReadsDown = c.release == R::OnTheButton;
        pointer.MoveTo(button);
        pointer.Press();
        ASSERT_TRUE(h.PumpUntil([&] { return !h.CommandsSince(mark).empty(); }));
        {
            std::unique_ptr<ReleaseSwallower> swallow;
            if (c.release == R::NeverArrives) swallow = std::make_unique<ReleaseSwallower>();
            if (c.release == R::OutsideTheWindow)
                pointer.MoveTo(frameRect.GetBottomRight() + wxPoint(200, 150));
            pointer.Release();
            // The release's own handling, or at the latest the next status.
            ASSERT_TRUE(h.WaitTicks(2));
        }
        EXPECT_EQ(f.heldJogButton, 0);
        EXPECT_EQ(wxWindow::GetCapture(), nullptr);
        const std::vector<std::string> commands = h.CommandsFrom(mark, "StopJog", 1);
        const std::vector<std::string> all = h.CommandsSince(mark);
        ASSERT_EQ(all.size(), 2u) << testing::PrintToString(all);
        EXPECT_EQ(all[0].rfind("Jog axis=" + std::to_string(c.button / 2 + 1) +
                                   (c.button % 2 == 0 ? " dir=1 " : " dir=-1 ") + "steps=0 ",
                               0),
                  0u)
            << all[0];
        EXPECT_EQ(all[1], "StopJog");
        EXPECT_FALSE(commands.empty());
        // A jog whose release was lost ends at the next status, before the next row.
        stateReadsDown = false;
    }
    EXPECT_TRUE(h.Warnings().empty());
    h.ClickConnect();
}

}  // namespace
