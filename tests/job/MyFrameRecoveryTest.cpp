// Reverse and recut against the board simulator: a reverse from a pause held in the middle of a
// segment runs back along the path from where the tool stands down to the start and ends paused;
// a tool jogged in the pause first returns to the pause point; a recut pierces in place and goes
// on; an operator's action during the pierce dwell ends it (the torch never left lit in a pause
// or a reverse).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/LogChannels.h"
#include "tests/support/TestSupport.h"
#include "tests/window_support/FrameHarness.h"
#include "ui/Banner.h"

namespace {

using framehx::FrameHarness;

// A rapid to (0, 0, 1), then three long cuts: X 0-40, Y 0-40, X 40-0.
const char* kProgram = "G0 X0 Y0 Z1\nG1 X40 F600\nG1 Y40\nG1 X0\n";

framehx::HarnessOptions Options() {
    framehx::HarnessOptions options;
    options.timeScale = 4;
    options.extraSettings = "SafeZMm=5\n";
    return options;
}

class MyFrameRecovery : public testing::Test {
protected:
    MyFrameRecovery() : h(Options()) {}
    void SetUp() override {
        ASSERT_TRUE(h.ConnectSettled());
        h->settings.arcMonitorEnabled = false;  // no arc on the simulator: the monitor stays out
        ASSERT_TRUE(h.LoadProgram(kProgram));
    }
    void TearDown() override {
        if (h.FrameAlive() && h->session.connected.load()) h.ClickConnect();
    }
    void Click(void (MyFrame::*handler)(wxCommandEvent&)) {
        wxCommandEvent click(wxEVT_BUTTON, 0);
        (h.Frame().*handler)(click);
    }
    // Run, then pause on the second cut (Y 0-40) well inside it.
    void PauseOnTheSecondCut() {
        Click(&MyFrame::OnBtnRunClicked);
        ASSERT_TRUE(h.PumpUntil([&] {
            const MachinePosition p = h->GetMachinePosition();
            return p.y > 8 && p.z < 1.01;
        }));
        Click(&MyFrame::OnBtnPauseClicked);
        ASSERT_TRUE(h.PumpUntil([&] { return h->session.isPaused.load(); }));
        h.WaitTicks(2);
    }
    bool PausedAgain() {
        return h.PumpUntil([&] { return h->session.isPaused.load() && !h->session.reverseRunning.load(); });
    }
    FrameHarness h;
};

TEST_F(MyFrameRecovery, AReverseFromTheMiddleOfASegmentRunsBackAlongThePathToTheStartAndEndsPaused) {
    PauseOnTheSecondCut();
    const std::array<double, 3> p = h->session.resumePos;
    ASSERT_NEAR(p[0], 40, 0.05);
    ASSERT_GT(p[1], 1);  // held inside the segment, past its start
    const std::size_t mark = h.PacketMark();
    Click(&MyFrame::OnBtnReverseClicked);
    EXPECT_TRUE(h->session.reverseRunning.load());
    EXPECT_EQ(h->bannerText->GetLabel(), wxString(wxT("REVERSE")));
    ASSERT_TRUE(PausedAgain());

    const std::vector<SegmentRecord> records = h.SegmentRecordsSince(mark);
    ASSERT_GE(records.size(), 2u);
    // From where the tool stands, back down the Y cut to its start (not across to X 0).
    EXPECT_NEAR(records[0].x0, p[0], 1e-3);
    EXPECT_NEAR(records[0].y0, p[1], 1e-3);
    EXPECT_NEAR(records[0].x1, 40, 1e-3);
    EXPECT_NEAR(records[0].y1, 0, 1e-3);
    EXPECT_NEAR(records[1].x1, 0, 1e-3);
    EXPECT_TRUE(h.Sim().Record().NoStartPointMismatch());
    const MachinePosition at = h->GetMachinePosition();
    EXPECT_NEAR(at.x, 0, 0.05);
    EXPECT_NEAR(at.y, 0, 0.05);
}

TEST_F(MyFrameRecovery, AToolJoggedInThePauseReturnsToThePausePointBeforeItReverses) {
    PauseOnTheSecondCut();
    const std::array<double, 3> p = h->session.resumePos;
    // A move in the pause goes out after the held queue was flushed, as an MDI line does.
    h->session.SendStopCommand(PacketType::FlushQueue);
    h.WaitTicks(2);
    ASSERT_TRUE(h->MoveToPoint(p[0], p[1], p[2], p[0] + 10, p[1] + 5, p[2]));
    ASSERT_TRUE(h.PumpUntil([&] { return std::fabs(h->GetMachinePosition().x - (p[0] + 10)) < 0.01; }));
    h.WaitTicks(2);
    h->manualMoveSinceRun = true;

    const std::size_t mark = h.PacketMark();
    Click(&MyFrame::OnBtnReverseClicked);
    EXPECT_FALSE(h->manualMoveSinceRun);
    ASSERT_TRUE(PausedAgain());
    const std::vector<std::string> commands = h.CommandsSince(mark);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands[0], "FlushQueue");
    // The return's pieces (LoadSegment) end at the pause point; the reverse starts there.
    const std::vector<SegmentRecord> records = h.SegmentRecordsSince(mark);
    const auto back = std::find_if(records.begin(), records.end(), [&](const SegmentRecord& r) {
        return std::fabs(r.x1 - p[0]) < 1e-3 && std::fabs(r.y1 - p[1]) < 1e-3 &&
               std::fabs(r.z1 - p[2]) < 1e-3;
    });
    ASSERT_NE(back, records.end());
    ASSERT_NE(back + 1, records.end());
    EXPECT_NEAR((back + 1)->x0, p[0], 1e-3);
    EXPECT_NEAR((back + 1)->y0, p[1], 1e-3);
    EXPECT_NEAR((back + 1)->y1, 0, 1e-3);
}

class MyFrameRecut : public MyFrameRecovery {
protected:
    // A pause for an arc that did not fire on the Y cut: the recut pierces in place.
    void ArcPause(double pierceMs) {
        h->settings.torchTimeS = pierceMs;
        PauseOnTheSecondCut();
        h->eventCode = JobEvent::ArcNoFire;
        h->boundaryNotCut = false;
        ASSERT_TRUE(h->CanRecut());
    }
    bool InDwell() {
        return h.PumpUntil([&] { return h->recutPhase == 4; });
    }
};

TEST_F(MyFrameRecut, PiercesInPlaceAtBAndGoesOnWithTheArcLit) {
    ArcPause(150);
    const std::size_t mark = h.PacketMark();
    Click(&MyFrame::StartRecut);
    EXPECT_EQ(h->recutPhase, 1);
    ASSERT_TRUE(InDwell());
    EXPECT_TRUE(h->session.isPaused.load());
    EXPECT_TRUE(h->torchOn.load());
    ASSERT_TRUE(h.PumpUntil([&] { return h->recutPhase == 0 && !h->session.isPaused.load(); }));
    ASSERT_TRUE(h.PumpUntil([&] { return h.Sim().Record().CountOf(PacketType::SegmentBatch, mark) > 1; }));
    const std::vector<std::string> commands = h.CommandsSince(mark);
    EXPECT_NE(std::find(commands.begin(), commands.end(), "SetOut1 out1=1"), commands.end());
    EXPECT_TRUE(h->session.isRunning.load());
}

struct DwellCase {
    const char* name;
    void (MyFrame::*handler)(wxCommandEvent&);
    bool torchAfter;  // a resume goes on cutting with the arc; a reverse never runs lit
};

class MyFrameRecutDwell : public MyFrameRecut, public testing::WithParamInterface<DwellCase> {};

TEST_P(MyFrameRecutDwell, AnOperatorsActionDuringTheDwellEndsIt) {
    const DwellCase& c = GetParam();
    ArcPause(60000);
    Click(&MyFrame::StartRecut);
    ASSERT_TRUE(InDwell());
    const std::size_t mark = h.PacketMark();
    Click(c.handler);
    EXPECT_EQ(h->recutPhase, 0);
    EXPECT_EQ(h->torchOn.load(), c.torchAfter);
    h.WaitTicks(5);
    const std::vector<std::string> commands = h.CommandsSince(mark);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "PauseMotion"), 0);
    if (!c.torchAfter) {
        ASSERT_FALSE(commands.empty());
        EXPECT_EQ(commands[0], "SetOut1 out1=0");
        EXPECT_TRUE(h->session.reverseRunning.load() || h->session.isPaused.load());
    } else {
        EXPECT_FALSE(h->session.isPaused.load());
    }
}

INSTANTIATE_TEST_SUITE_P(Actions, MyFrameRecutDwell,
                         testing::Values(DwellCase{"resume", &MyFrame::OnBtnPauseClicked, true},
                                         DwellCase{"reverse", &MyFrame::OnBtnReverseClicked, false}),
                         [](const testing::TestParamInfo<DwellCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
