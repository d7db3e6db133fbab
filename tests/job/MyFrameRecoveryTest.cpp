// Reverse and recut against the board simulator: a reverse from a pause held in the middle of a
// segment runs back along the path from where the tool stands down to the start and ends paused;
// a tool jogged in the pause first returns to the pause point; a recut pierces in place and goes
// on; an operator's action during the pierce dwell ends it (the torch never left lit in a pause
// or a reverse); the resume's checks (its question, its refusal) come before the pierce's torch,
// and a resume refused after the dwell leaves no torch lit; a recut fires on the way back before
// P; and whatever ends the job ends its recut.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/LogChannels.h"
#include "core/UiTexts.h"
#include "job/FrameEvents.h"
#include "tests/support/TestSupport.h"
#include "tests/window_support/FrameHarness.h"
#include "ui/Banner.h"

namespace {

using framehx::FrameHarness;

// A rapid to (0, 0, 1), then three long cuts: X 0-40, Y 0-40, X 40-0.
const char* kProgram = "G0 X0 Y0 Z1\nG1 X40 F600\nG1 Y40\nG1 X0\n";

class MyFrameRecovery : public testing::Test {
protected:
    MyFrameRecovery() : h(framehx::JobOptions(4)) {}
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

// From its click to its pause at the start a reverse is a running job, also while a status that
// answers a request from before its first batch shows the board idle after the reverse's flush (a
// Pause then did nothing, and the console counted as idle).
TEST_F(MyFrameRecovery, AReverseRunsUntilItPausesAtItsStart) {
    PauseOnTheSecondCut();
    Click(&MyFrame::OnBtnReverseClicked);
    bool idle = false;
    ASSERT_TRUE(h.PumpUntil([&] {
        if (!h->session.isRunning.load() && !h->session.isPaused.load()) idle = true;
        return h->session.isPaused.load() && !h->session.reverseRunning.load();
    }));
    EXPECT_FALSE(idle) << "the job counted as ended during the reverse";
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

// A reverse paused past a corner: back down the Y cut and into the X cut before it. The board
// completed the Y cut's reversed record and holds inside the X cut's, so what goes on from there
// runs along the X cut: the resume forward to the corner and up the Y cut (it cut straight across
// to the Y cut's end), another reverse back towards X 0 (it first ran forward to the corner).
class MyFrameReversePastACorner : public MyFrameRecovery,
                                  public testing::WithParamInterface<void (MyFrame::*)(wxCommandEvent&)> {};

TEST_P(MyFrameReversePastACorner, GoesOnAlongTheSegmentTheHeadStandsOn) {
    PauseOnTheSecondCut();
    Click(&MyFrame::OnBtnReverseClicked);
    ASSERT_TRUE(h.PumpUntil([&] { return h.BoardPosition()[0] < 30 && h.BoardMoving(); }));
    Click(&MyFrame::OnBtnPauseClicked);
    ASSERT_TRUE(PausedAgain());
    h.WaitTicks(2);
    const std::array<double, 4> at = h.BoardPosition();
    ASSERT_GT(at[0], 1);  // held inside the X cut, short of its start
    ASSERT_NEAR(at[1], 0, 1e-3);

    const std::size_t mark = h.PacketMark();
    const bool forward = GetParam() == &MyFrame::OnBtnPauseClicked;
    Click(GetParam());
    ASSERT_TRUE(h.PumpUntil([&] { return h.SegmentRecordsSince(mark).size() >= 2; }));
    const std::vector<SegmentRecord> records = h.SegmentRecordsSince(mark);
    EXPECT_NEAR(records[0].x0, at[0], 0.02);  // the console's pause point, in whole steps
    EXPECT_NEAR(records[0].y0, 0, 1e-3);
    EXPECT_NEAR(records[0].x1, forward ? 40 : 0, 1e-3) << "the first move left the X cut";
    EXPECT_NEAR(records[0].y1, 0, 1e-3) << "the first move left the X cut";
    if (forward) {
        EXPECT_NEAR(records[1].x1, 40, 1e-3);
        EXPECT_NEAR(records[1].y1, 40, 1e-3);
    }
    EXPECT_TRUE(h.Sim().Record().NoStartPointMismatch());
}

INSTANTIATE_TEST_SUITE_P(Then, MyFrameReversePastACorner,
                         testing::Values(&MyFrame::OnBtnPauseClicked, &MyFrame::OnBtnReverseClicked),
                         [](const testing::TestParamInfo<void (MyFrame::*)(wxCommandEvent&)>& param) {
                             return std::string(param.param == &MyFrame::OnBtnPauseClicked ? "Resume"
                                                                                           : "Reverse");
                         });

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
    // The dwell runs once the torch is lit at B, outside the status tick.
    bool InDwell() {
        return h.PumpUntil([&] { return h->recutPhase == 4 && !h->recutStepPosted; });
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
        // Once a status showed the torch off: back along the path, and paused again.
        EXPECT_TRUE(PausedAgain());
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

// A pierce in place whose resume would ask or refuse: the question comes, and the refusal is
// known, before the torch is lit; a resume refused after the dwell switches the torch off first.
// The pause holds on a slow cut right after a short one behind a rapid: no track to reverse, so
// the recut pierces where it paused, and a rezero in the pause still stands at B.
struct PierceCheckCase {
    const char* name;
    enum class What { MovedAnsweredNo, MovedAnsweredYes, RecordsSkippedAtB, RefusedAfterTheDwell } what;
};

class MyFrameRecutPierceChecks : public MyFrameRecut, public testing::WithParamInterface<PierceCheckCase> {};

TEST_P(MyFrameRecutPierceChecks, TheTorchIsNeverLitOverAQuestionOrARefusal) {
    using What = PierceCheckCase::What;
    const PierceCheckCase& c = GetParam();
    const bool moved = c.what == What::MovedAnsweredNo || c.what == What::MovedAnsweredYes;
    h->settings.torchTimeS = c.what == What::RefusedAfterTheDwell ? 1000 : 300;  // dwell T / 2
    ASSERT_TRUE(h.LoadProgram("G0 X0 Y0 Z1\nG1 X0.1 F600\nG1 X0.2 F1\n"));
    Click(&MyFrame::OnBtnRunClicked);
    ASSERT_TRUE(h.PumpUntil([&] { return h->GetMachinePosition().x > 0.12; }));
    Click(&MyFrame::OnBtnPauseClicked);
    ASSERT_TRUE(h.PumpUntil([&] { return h->session.isPaused.load(); }));
    h->eventCode = JobEvent::ArcLost;
    ASSERT_FALSE(h->boundaryNotCut);
    if (moved) {
        h.TypeAndEnter(h->droEntryZ, wxT("1"));
        ASSERT_TRUE(h->session.movedInPause.load());
    }
    // What a lossy link leaves: the board skipped records, so the resume will refuse.
    if (c.what == What::RecordsSkippedAtB) h->session.recordsSkipped = true;
    ASSERT_TRUE(h->CanRecut());
    const std::size_t mark = h.PacketMark();
    Click(&MyFrame::StartRecut);
    ASSERT_EQ(h->recutPhase, 2);
    ASSERT_TRUE(h->pierceEnSitio);

    h.messageAnswers = {c.what == What::MovedAnsweredYes ? wxYES : wxNO};
    int asked = 0;
    h.onMessage = [&](const framehx::MessageBox&) {
        ++asked;
        EXPECT_EQ(h->statusTickDepth, 0) << c.name << ": asked inside the status tick";
        EXPECT_FALSE(h->torchOn.load()) << c.name;
        EXPECT_FALSE(h.Sim().WithModel([](boardsim::BoardModel& m) { return m.Output(1); })) << c.name;
        // A modal question keeps the window's events running, status ticks among them.
        EXPECT_TRUE(h.WaitTicks(3));
    };
    if (c.what == What::RefusedAfterTheDwell) {
        ASSERT_TRUE(InDwell());
        ASSERT_TRUE(h->torchOn.load());
        h->session.recordsSkipped = true;
    }
    ASSERT_TRUE(h.PumpUntil([&] { return h->recutPhase == 0 && !h->recutStepPosted; })) << c.name;
    ASSERT_TRUE(h.WaitTicks(3));
    const std::vector<std::string> commands = h.CommandsSince(mark);
    const auto lit = std::find(commands.begin(), commands.end(), "SetOut1 out1=1");
    EXPECT_EQ(asked, moved ? 1 : 0);
    if (c.what == What::MovedAnsweredYes) {
        // Lit once answered, and the job goes on with the arc.
        EXPECT_NE(lit, commands.end());
        ASSERT_TRUE(h.PumpUntil([&] { return !h->session.isPaused.load(); }));
        EXPECT_TRUE(h->session.isRunning.load());
        return;
    }
    if (c.what == What::RefusedAfterTheDwell) {
        ASSERT_NE(lit, commands.end());
        EXPECT_NE(std::find(lit, commands.end(), "SetOut1 out1=0"), commands.end());
    } else {
        EXPECT_EQ(lit, commands.end());
    }
    if (c.what != What::MovedAnsweredNo) {
        const std::vector<wxString>& warnings = h.Warnings();
        EXPECT_NE(std::find(warnings.begin(), warnings.end(), Tr(wxT("log.resume_refused_skipped"))),
                  warnings.end());
    }
    EXPECT_TRUE(h->session.isPaused.load());
    EXPECT_FALSE(h->torchOn.load());
    EXPECT_FALSE(h.Sim().WithModel([](boardsim::BoardModel& m) { return m.Output(1); }));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MyFrameRecutPierceChecks,
    testing::Values(PierceCheckCase{"MovedInThePauseAnsweredNo", PierceCheckCase::What::MovedAnsweredNo},
                    PierceCheckCase{"MovedInThePauseAnsweredYes", PierceCheckCase::What::MovedAnsweredYes},
                    PierceCheckCase{"RecordsSkippedAtB", PierceCheckCase::What::RecordsSkippedAtB},
                    PierceCheckCase{"RefusedAfterTheDwell", PierceCheckCase::What::RefusedAfterTheDwell}),
    [](const testing::TestParamInfo<PierceCheckCase>& param) { return std::string(param.param.name); });

// A recut after a lost arc on the Y cut: it reverses behind P, halts at B, resumes and fires on the
// way back.
class MyFrameRecutApproach : public MyFrameRecovery {
protected:
    // `accel` (mm/s^2, 0: the configured one) sets the recut's reverse distance: a low one makes
    // the way back to the firing point long.
    void RecutAfterArcLoss(float accel = 0) {
        PauseOnTheSecondCut();
        h->eventCode = JobEvent::ArcLost;
        h->boundaryNotCut = false;
        if (accel > 0) h->controllerConfig.xMaxAccelMmS2 = h->controllerConfig.yMaxAccelMmS2 = accel;
        ASSERT_TRUE(h->CanRecut());
        Click(&MyFrame::StartRecut);
        ASSERT_EQ(h->recutPhase, 1);
        ASSERT_FALSE(h->pierceEnSitio);
    }
};

TEST_F(MyFrameRecutApproach, FiresOnTheWayBeforePAtTheFireDistance) {
    // A fire distance well above what the fast board covers between two statuses.
    h->settings.recutMarginMm = 10;
    RecutAfterArcLoss();
    const double py = h->recutStartY;
    const double fireDist = h->recut.fireDist;
    ASSERT_TRUE(h.PumpUntil([&] { return h->recutPhase == 3; }));
    EXPECT_FALSE(h->torchOn.load());
    const std::size_t mark = h.PacketMark();
    // The recut ends with the tick that fires (a status may still show the torch off after it).
    double remainingAtFire = -1;
    ASSERT_TRUE(h.PumpUntil([&] {
        remainingAtFire = py - h->GetMachinePosition().y;
        return h->recutPhase != 3;
    }));
    EXPECT_EQ(h->recutPhase, 0);
    ASSERT_TRUE(h.PumpUntil([&] { return h->torchOn.load(); }));
    // Forward along the Y cut, short of P by at most the fire distance.
    EXPECT_GT(remainingAtFire, 0);
    EXPECT_LE(remainingAtFire, fireDist + 0.05);
    EXPECT_FALSE(h->session.isPaused.load());
    EXPECT_TRUE(h->session.isRunning.load());
    const std::vector<std::string> commands = h.CommandsSince(mark);
    EXPECT_NE(std::find(commands.begin(), commands.end(), "SetOut1 out1=1"), commands.end());
}

// Whatever ends the job during the recut's way back ends the recut: it never lights the torch
// afterwards, not over a manual move after a reconnect either.
struct RecutEndCase {
    const char* name;
    enum class How { Disconnect, LinkLost, Alarm, Escape, Cancel } how;
};

class MyFrameRecutEnded : public MyFrameRecutApproach, public testing::WithParamInterface<RecutEndCase> {};

TEST_P(MyFrameRecutEnded, NoTorchAfterTheJobIsGone) {
    using How = RecutEndCase::How;
    const RecutEndCase& c = GetParam();
    RecutAfterArcLoss(1);
    ASSERT_TRUE(h.PumpUntil([&] { return h->recutPhase == 3; }));
    ASSERT_TRUE(h.WaitTicks(1));
    ASSERT_EQ(h->recutPhase, 3) << "the way back is long enough to act on";
    const std::size_t mark = h.PacketMark();
    switch (c.how) {
        case How::Disconnect:
            h.ClickConnect();
            break;
        case How::LinkLost:
            h->QueueControllerNotify(ConnectionLost);
            h.Pump();
            break;
        case How::Alarm:
            h.Sim().WithModel([](boardsim::BoardModel& m) { m.SetInput(boardsim::SimInput::EStop, true); });
            ASSERT_TRUE(h.PumpUntil([&] { return h->session.stop.load(); }));
            break;
        case How::Escape: {
            wxCommandEvent key(EVT_MANDO_KEY_DOWN, 0);
            key.SetInt(0x1B);
            h->GetEventHandler()->ProcessEvent(key);
            h.Pump();
            break;
        }
        case How::Cancel:
            h.messageAnswers = {wxYES};
            Click(&MyFrame::OnBtnRunClicked);
            ASSERT_TRUE(h.PumpUntil([&] { return h->session.stop.load(); }));
            break;
    }
    EXPECT_EQ(h->recutPhase, 0) << c.name;
    if (!h->session.connected.load()) {
        ASSERT_TRUE(h.ConnectSettled());
        // A manual move long enough to have reached the firing point.
        h.TypeAndEnter(h->mdiEntry, wxT("G0 X100"));
        ASSERT_TRUE(h.PumpUntil([&] { return std::fabs(h->GetMachinePosition().x - 100) < 0.05; }));
    }
    ASSERT_TRUE(h.WaitTicks(3));
    EXPECT_EQ(h->recutPhase, 0) << c.name;
    const std::vector<std::string> commands = h.CommandsSince(mark);
    EXPECT_EQ(std::find(commands.begin(), commands.end(), "SetOut1 out1=1"), commands.end()) << c.name;
    if (c.how == How::Alarm)
        h.Sim().WithModel([](boardsim::BoardModel& m) { m.SetInput(boardsim::SimInput::EStop, false); });
}

INSTANTIATE_TEST_SUITE_P(Paths, MyFrameRecutEnded,
                         testing::Values(RecutEndCase{"Disconnect", RecutEndCase::How::Disconnect},
                                         RecutEndCase{"LinkLost", RecutEndCase::How::LinkLost},
                                         RecutEndCase{"Alarm", RecutEndCase::How::Alarm},
                                         RecutEndCase{"Escape", RecutEndCase::How::Escape},
                                         RecutEndCase{"Cancel", RecutEndCase::How::Cancel}),
                         [](const testing::TestParamInfo<RecutEndCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
