// Run from a line against the board simulator: the refusals (no number, out of range, an alarm
// still owed a reset) move nothing; a run from a line of a paused job
// switches the torch off and resets the board before any segment, clears what the last job left,
// moves to the line's start and feeds from there; a pause before the start move went out resumes
// with that move.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/UiTexts.h"
#include "tests/support/TestSupport.h"
#include "tests/window_support/FrameHarness.h"

namespace {

using framehx::FrameHarness;

// Line 0 a rapid, 1 to 3 cuts, then a comment (no block of its own) and line 4, a cut.
const char* kRunProgram = "G0 X0 Y0 Z1\nG1 X40 F600\nG1 Y40\nG1 X0\n(a comment)\nG1 Y0\n";

class MyFrameRunFromLine : public testing::Test {
protected:
    MyFrameRunFromLine() : h(framehx::JobOptions(4)) {}
    void SetUp() override {
        ASSERT_TRUE(h.ConnectSettled());
        h->settings.arcMonitorEnabled = false;
        ASSERT_TRUE(h.LoadProgram(kRunProgram));
    }
    void TearDown() override {
        if (h.FrameAlive() && h->session.connected.load()) h.ClickConnect();
    }
    void RunFrom(const wxString& text) {
        h->lineEntry->ChangeValue(text);
        h.Click(h->btnRunFromLine);
    }
    FrameHarness h;
};

TEST_F(MyFrameRunFromLine, RefusalsShowTheirMessageAndMoveNothing) {
    struct Case {
        const char* name;
        const char* text;
        bool alarm;
        wxString message;
    };
    const Case cases[] = {
        {"no number", "abc", false, Tr(wxT("message.run_from_line_invalid_line"))},
        {"the block count", "5", false, TrFormat(wxT("message.run_from_line_out_of_range"), 5, 4)},
        {"negative", "-1", false, TrFormat(wxT("message.run_from_line_out_of_range"), -1, 4)},
        {"a reset still owed after an e-stop", "1", true, Tr(wxT("message.run_from_line_alarm"))},
    };
    for (const Case& c : cases) {
        h->needsReset = c.alarm;
        h.messages.clear();
        h.messageAnswers = {wxYES};  // the confirmation, where one comes
        const std::size_t mark = h.PacketMark();
        RunFrom(wxString::FromUTF8(c.text));
        h.WaitTicks(2);
        EXPECT_TRUE(h.SawMessageText(c.message))
            << c.name << ": "
            << (h.messages.empty() ? std::string("none") : h.messages.back().message.utf8_string());
        EXPECT_TRUE(h.SegmentRecordsSince(mark).empty()) << c.name;
        EXPECT_FALSE(h->session.isRunning.load()) << c.name;
    }
    h->needsReset = false;
}

// Only Z before the arc: the parser cannot check its end, the plan from the tool's position
// does, and the job ends before its start move.
TEST_F(MyFrameRunFromLine, AnArcWhoseEndMissesItsCircleFromTheToolEndsTheJobBeforeAnyMove) {
    ASSERT_TRUE(h.LoadProgram("G0 Z1\nG2 X10 Y0 I4 J0 F600\nG1 X20\n"));
    const std::size_t mark = h.PacketMark();
    h.messageAnswers = {wxYES};
    RunFrom(wxT("1"));
    ASSERT_TRUE(
        h.PumpUntil([&] { return h.SawMessageText(TrFormat(wxT("message.arc_end_off_circle"), 2)); }));
    ASSERT_TRUE(h.WaitTicks(3));
    EXPECT_TRUE(h.SegmentRecordsSince(mark).empty());
    EXPECT_FALSE(h->session.isRunning.load());
    EXPECT_FALSE(h->planPending.load());
    EXPECT_FALSE(h->session.feedEnable.load());
    EXPECT_EQ(h->fromLineStartGeneration, 0u);
    {
        const std::lock_guard lock(h->session.segMutex);
        EXPECT_TRUE(h->session.segments.empty());
    }
}

// Paused in a job whose buffer still holds records not sent yet, a run from a line that its plan
// refuses ends that job as a cancel does: the console stands idle with nothing of it left to run,
// Run offers Run and a jog moves. From (2, 0) the first arc's end is on its circle (centre
// (6, 0)); from where the job pauses, among the lines after it, it is not, and the parser cannot
// know the start.
TEST_F(MyFrameRunFromLine, ARefusedPlanLeavesNothingOfThePausedJobToRun) {
    h.TypeAndEnter(h->mdiEntry, wxT("G0 X2"));
    ASSERT_TRUE(
        h.PumpUntil([&] { return !h->session.isRunning.load() && h->GetMachinePosition().x > 1.99; }));
    std::string program = "G0 Z1\nG2 X10 Y0 I4 J0 F600\n";
    for (int k = 1; k <= 600; ++k) {
        char line[48];
        std::snprintf(line, sizeof line, "G1 X%d Y%.1f\n", 10 + k % 2, k * 0.1);
        program += line;
    }
    ASSERT_TRUE(h.LoadProgram(program));
    h.Click(h->btnRun);  // the checklist (X off zero) is answered OK
    ASSERT_TRUE(
        h.PumpUntil([&] { return h->GetMachinePosition().x > 9.9 && h->GetMachinePosition().y > 3; }));
    h.Click(h->btnPause);
    ASSERT_TRUE(h.PumpUntil([&] { return h->session.isPaused.load(); }));
    {
        const std::lock_guard lock(h->session.segMutex);
        ASSERT_LT(h->session.nextIndex, h->session.segments.size());
    }

    const std::size_t mark = h.PacketMark();
    h.messageAnswers = {wxYES};
    RunFrom(wxT("2"));
    ASSERT_TRUE(
        h.PumpUntil([&] { return h.SawMessageText(TrFormat(wxT("message.arc_end_off_circle"), 2)); }));
    ASSERT_TRUE(h.WaitTicks(4));
    EXPECT_FALSE(h->session.isRunning.load());
    EXPECT_FALSE(h->session.isPaused.load());
    {
        const std::lock_guard lock(h->session.segMutex);
        EXPECT_TRUE(h->session.segments.empty());
    }
    EXPECT_EQ(h->btnRun->GetLabel(), Tr(wxT("button.run")));
    EXPECT_FALSE(h->btnPause->IsEnabled());
    EXPECT_TRUE(h.SegmentRecordsSince(mark).empty());

    const double fromX = h.BoardPosition()[0];
    const std::size_t jog = h.PacketMark();
    h.MouseDown(h->jogButtons[0]);  // X+
    EXPECT_TRUE(h.PumpUntil([&] { return h.BoardPosition()[0] > fromX + 1; }));
    h.MouseUp(h->jogButtons[0]);
    ASSERT_FALSE(h.CommandsFrom(jog, "StopJog", 1).empty());
    const std::vector<std::string> commands = h.CommandsSince(jog);
    EXPECT_EQ(commands.front().rfind("Jog axis=1 dir=1", 0), 0u) << commands.front();
}

TEST_F(MyFrameRunFromLine, APausedJobIsEndedAndTheProgramFedFromTheLine) {
    h.Click(h->btnRun);
    ASSERT_TRUE(
        h.PumpUntil([&] { return h->GetMachinePosition().x > 5 && h->GetMachinePosition().z < 1.01; }));
    h.Click(h->btnPause);
    ASSERT_TRUE(h.PumpUntil([&] { return h->session.isPaused.load(); }));
    // What the last job may leave behind.
    h->eventCode = JobEvent::ArcLost;
    h->recutPhase = 4;
    h->cancelConfirmPend = true;
    h->stopAfterPause = true;
    h->session.macroAbort = true;

    const std::size_t mark = h.PacketMark();
    h.messageAnswers = {wxYES};
    RunFrom(wxT("3"));
    EXPECT_EQ(h->eventCode, JobEvent::None);
    EXPECT_EQ(h->recutPhase, 0);
    EXPECT_FALSE(h->cancelConfirmPend);
    EXPECT_FALSE(h->stopAfterPause);
    EXPECT_FALSE(h->session.macroAbort.load());
    EXPECT_FALSE(h->session.isPaused.load());
    EXPECT_TRUE(h->session.isRunning.load());

    ASSERT_TRUE(h.PumpUntil([&] { return h.Sim().Record().CountOf(PacketType::SegmentBatch, mark) > 0; }));
    const std::vector<std::string> commands = h.CommandsSince(mark);
    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ(commands[0], "SetOut1 out1=0");
    EXPECT_EQ(commands[1], "ResetController");
    // The move to line 3's start (40, 40) through the safe height, then line 3 itself.
    const std::vector<SegmentRecord> records = h.SegmentRecordsSince(mark);
    const auto first = std::find_if(records.begin(), records.end(), [](const SegmentRecord& r) {
        return std::fabs(r.x1) < 1e-3 && r.y1 > 39;
    });
    ASSERT_NE(first, records.end());
    EXPECT_NEAR(first->x0, 40, 1e-3);
    EXPECT_NEAR(first->y0, 40, 1e-3);
    ASSERT_NE(first, records.begin());
    EXPECT_NEAR((first - 1)->x1, 40, 1e-3);
    EXPECT_NEAR((first - 1)->y1, 40, 1e-3);
    EXPECT_TRUE(h.Sim().Record().NoStartPointMismatch());
}

// Paused while its plan is computed, the run from a line has made no start move, and nothing of
// it is on the board: the resume releases the board's hold with a reset, makes the start move and
// feeds from the line, on a board that sets no hold bit while idle and on one that does.
class MyFrameRunFromLinePaused : public MyFrameRunFromLine, public testing::WithParamInterface<bool> {};

TEST_P(MyFrameRunFromLinePaused, TheResumeMakesTheStartMoveAndFeedsFromTheLine) {
    const bool holdBit = GetParam();
    const auto force = [&](std::uint8_t mfSet) {
        boardsim::ForcedBits bits;
        bits.mfSet = mfSet;
        h.Sim().WithModel([&](boardsim::BoardModel& m) { m.SetForcedBits(bits); });
    };
    if (holdBit) force(kMfMotionPaused);
    const std::size_t mark = h.PacketMark();
    h->lineEntry->ChangeValue(wxT("3"));
    h.messageAnswers = {wxYES};
    wxCommandEvent click(wxEVT_BUTTON, 0);
    h->ProcessGcodeFromLine(click);
    ASSERT_TRUE(h->session.isRunning.load());
    // Before the plan's deferred start move can run.
    h->OnBtnPauseClicked(click);
    ASSERT_TRUE(h.PumpUntil([&] { return h->session.isPaused.load() && !h->planPending.load(); }));
    ASSERT_TRUE(h.WaitTicks(3));
    EXPECT_TRUE(h.SegmentRecordsSince(mark).empty());
    EXPECT_TRUE(h->session.isRunning.load());

    if (holdBit) force(0);  // a reset ends the board's hold
    const std::size_t resume = h.PacketMark();
    h->OnBtnPauseClicked(click);
    EXPECT_FALSE(h->session.isPaused.load());
    ASSERT_TRUE(h.PumpUntil([&] { return h.Sim().Record().CountOf(PacketType::SegmentBatch, resume) > 0; }));
    const std::vector<std::string> commands = h.CommandsSince(resume);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands[0], "ResetController");
    // The start move to line 3's start (40, 40) through the safe height, then line 3 from there.
    const std::vector<SegmentRecord> records = h.SegmentRecordsSince(resume);
    const auto first = std::find_if(records.begin(), records.end(), [](const SegmentRecord& r) {
        return std::fabs(r.x1) < 1e-3 && r.y1 > 39;
    });
    ASSERT_NE(first, records.end());
    ASSERT_NE(first, records.begin());
    EXPECT_NEAR((first - 1)->x1, 40, 1e-3);
    EXPECT_NEAR((first - 1)->y1, 40, 1e-3);
    EXPECT_NEAR(first->x0, 40, 1e-3);
    EXPECT_NEAR(first->y0, 40, 1e-3);
    EXPECT_TRUE(h.Sim().Record().NoStartPointMismatch());
}

INSTANTIATE_TEST_SUITE_P(Boards, MyFrameRunFromLinePaused, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) {
                             return std::string(p.param ? "HoldBitWhileIdle" : "NoHoldBitWhileIdle");
                         });

}  // namespace
