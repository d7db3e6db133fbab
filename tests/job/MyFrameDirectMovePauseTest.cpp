// A pause confirmed while the board's last executed record is a move the console sent itself (the
// return to the pause point before a reverse or a resume, a paused MDI line, a paused go to zero),
// not one of the job's records, on the board simulator: the job takes the boundary it stands at,
// and the resume after it (or another reverse) goes on from there and finishes the cut, with every
// record starting where the head stands.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "core/LogChannels.h"
#include "tests/support/TestSupport.h"
#include "tests/window_support/FrameHarness.h"

namespace direct_move_pause_test {
namespace {

using framehx::FrameHarness;

// A rapid to (0, 0, 1), then long cuts: X 0-40, Y 0-30 and 30-60 on one line, X 40-0. Every cut
// is long enough for the board to hold a pause inside it rather than finish it first.
const char* kProgram = "G0 X0 Y0 Z1\nG1 X40 F600\nG1 Y30\nG1 Y60\nG1 X0\n";
constexpr double kCutZ = 1;
constexpr double kEndY = 60;
// The first pause, on the second Y cut with more than the board's finishing distance behind and
// ahead of it.
constexpr double kPausedPastY = 45;
// A reverse from there paused on the first Y cut, its record of the second Y cut done, far enough
// into it for the rest of that cut (what a resume goes on with first) to hold a pause.
constexpr double kReversedBelowY = 15;
constexpr int kXPlus = 0;  // jogButtons index (id 116)

struct Case {
    const char* name;
    // How the head leaves the pause point in the pause.
    enum class Away { JogButton, Mdi, GoToZero } away;
    // How the job leaves the pause: a reverse or a resume, each after its return to the point.
    enum class Leave { Reverse, Resume } leave;
    // Where the second pause comes: in the job's first record after the return, or on the return.
    enum class Where { FirstRecord, Return } where;
    // A reverse paused before the first pause (the boundary is a reverse's record).
    bool reversedBefore = false;
    // After the second pause, another reverse (paused again on its way) before the resume.
    bool reverseAgain = false;
    // In the second pause the head moves away again before the resume.
    bool awayAgain = false;
};

using Away = Case::Away;
using Leave = Case::Leave;
using Where = Case::Where;

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class DirectMovePause : public testing::TestWithParam<Case> {
protected:
    DirectMovePause() : h(framehx::JobOptions(4)) {}
    void SetUp() override {
        ASSERT_TRUE(h.ConnectSettled());
        h->settings.arcMonitorEnabled = false;  // no arc on the simulator: the monitor stays out
        ASSERT_TRUE(h.LoadProgram(kProgram));
        ASSERT_TRUE(h.PumpUntil([&] { return !h->session.client.TorchUnconfirmed(); }));
        PauseLog.SetOption(true);
    }
    void TearDown() override {
        // What the job did, for a case that failed.
        if (HasFailure()) std::cout << PauseLogText();
        if (h.FrameAlive() && h->session.connected.load()) h.ClickConnect();
    }
    // The pause log so far (the channel closed, so written out).
    std::string PauseLogText() {
        PauseLog.SetOption(false);
        return testsupport::ReadFile(h.Dir() / "Zelka_PauseLog.txt");
    }
    bool Paused() {
        return h.PumpUntil([&] {
            return h->session.isPaused.load() && !h->session.reverseRunning.load() &&
                   !h->session.pausePend.load();
        });
    }
    void Pause() {
        h.CallHandler(&MyFrame::OnBtnPauseClicked);
        ASSERT_TRUE(h->session.pausePend.load());
        ASSERT_TRUE(Paused());
        ASSERT_TRUE(h.WaitTicks(2));
    }
    // The head moves away from the pause point, and stands.
    void MoveAway(Case::Away how) {
        const std::array<double, 4> from = h.BoardPosition();
        switch (how) {
            case Case::Away::JogButton:
                h.MouseDown(h->jogButtons[kXPlus]);
                h.PumpUntil([&] { return h.BoardPosition()[0] > from[0] + 3; });
                h.MouseUp(h->jogButtons[kXPlus]);
                break;
            case Case::Away::Mdi:
                h.TypeAndEnter(h->mdiEntry, wxT("G0 X60 Y10"));
                break;
            case Case::Away::GoToZero:
                h.Click(h->btnGoToZero);
                break;
        }
        ASSERT_TRUE(h.PumpUntil([&] {
            const std::array<double, 4> p = h.BoardPosition();
            return !h.BoardMoving() && std::hypot(p[0] - from[0], p[1] - from[1]) > 2;
        }));
        ASSERT_TRUE(h.WaitTicks(2));
        ASSERT_TRUE(h->session.isPaused.load());
    }
    // The id of the last record the console sent on its own (a LoadSegment) since `mark`.
    std::uint32_t LastDirectId(std::size_t mark) {
        std::uint32_t id = 0;
        for (const boardsim::PacketRecord& p : h.PacketsSince(mark))
            if (p.Is(PacketType::LoadSegment) && !p.segments.empty()) id = p.segments.back().segmentId;
        return id;
    }
    FrameHarness h;
};

TEST_P(DirectMovePause, TheResumeGoesOnFromWhereTheJobStandsAndFinishesTheCut) {
    const Case& c = GetParam();
    h.CallHandler(&MyFrame::OnBtnRunClicked);
    ASSERT_TRUE(h.PumpUntil([&] {
        const std::array<double, 4> p = h.BoardPosition();
        return p[1] > kPausedPastY && p[2] < kCutZ + 0.01;
    }));
    ASSERT_NO_FATAL_FAILURE(Pause());
    if (c.reversedBefore) {
        h.CallHandler(&MyFrame::OnBtnReverseClicked);
        ASSERT_TRUE(h.PumpUntil([&] { return h.BoardPosition()[1] < kReversedBelowY; }));
        ASSERT_NO_FATAL_FAILURE(Pause());
    }
    const std::array<double, 3> point = h->session.resumePos;
    const std::uint32_t boundary = h->session.boundarySeg;
    ASSERT_NEAR(point[0], 40, 1e-3);

    ASSERT_NO_FATAL_FAILURE(MoveAway(c.away));
    const std::size_t mark = h.PacketMark();
    h.CallHandler(c.leave == Case::Leave::Reverse ? &MyFrame::OnBtnReverseClicked
                                                  : &MyFrame::OnBtnPauseClicked);
    ASSERT_FALSE(h->session.isPaused.load()) << "the job did not leave the pause";
    if (c.where == Case::Where::Return) {
        // At the safe height on the way back.
        ASSERT_TRUE(h.PumpUntil([&] {
            const std::array<double, 4> p = h.BoardPosition();
            return p[2] > kCutZ + 2 && std::hypot(p[0] - point[0], p[1] - point[1]) > 1 && h.BoardMoving();
        }));
    } else {
        // Back at the pause point and a little way into the job's first record from there (along
        // the Y cut, down for the reverse, up for the resume).
        const double sign = c.leave == Case::Leave::Reverse ? -1 : 1;
        ASSERT_TRUE(h.PumpUntil([&] {
            const std::array<double, 4> p = h.BoardPosition();
            return std::fabs(p[0] - 40) < 1e-3 && std::fabs(p[2] - point[2]) < 1e-3 &&
                   sign * (p[1] - point[1]) > 0.5 && h.BoardMoving();
        }));
    }
    const std::uint32_t lastDirect = LastDirectId(mark);
    ASSERT_NO_FATAL_FAILURE(Pause());
    const std::uint32_t executed = h.Sim().Status().lastExecSeg;
    if (c.where == Case::Where::FirstRecord) {
        ASSERT_EQ(executed, lastDirect)
            << "the board finished the job's first record: the case tests nothing";
    } else {
        ASSERT_NE(executed, lastDirect) << "the return was over: the case tests nothing";
    }
    EXPECT_EQ(h->session.boundarySeg, boundary) << "the job stands at the boundary it left";
    // On the reverse's way back the job stands as a reverse's pause does; on a return, as before it.
    EXPECT_EQ(h->session.fromRev.load(),
              c.reversedBefore || (c.leave == Leave::Reverse && c.where == Where::FirstRecord));
    EXPECT_FALSE(h->boundaryNotCut) << "the boundary is the cut it left";

    if (c.awayAgain) {
        ASSERT_NO_FATAL_FAILURE(MoveAway(c.away));
    }
    if (c.reverseAgain) {
        const double from = h.BoardPosition()[1];
        h.CallHandler(&MyFrame::OnBtnReverseClicked);
        ASSERT_TRUE(h->session.reverseRunning.load()) << "the second reverse did nothing";
        ASSERT_TRUE(h.PumpUntil([&] { return h.BoardPosition()[1] < from - 3; }));
        ASSERT_NO_FATAL_FAILURE(Pause());
        EXPECT_NEAR(h.BoardPosition()[0], 40, 1e-3) << "the second reverse left the Y cut";
    }

    h.CallHandler(&MyFrame::OnBtnPauseClicked);
    EXPECT_FALSE(h->session.isPaused.load() && !h->session.resumePend.load()) << "the resume did nothing";
    ASSERT_TRUE(h.PumpUntil([&] { return !h->session.isRunning.load() && !h->session.isPaused.load(); }))
        << "the job did not run to its end";
    const std::array<double, 4> end = h.BoardPosition();
    EXPECT_NEAR(end[0], 0, 1e-3);
    EXPECT_NEAR(end[1], kEndY, 1e-3);
    EXPECT_TRUE(h.Sim().Record().NoStartPointMismatch());
    EXPECT_EQ(PauseLogText().find("no esta en el buffer"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Pauses, DirectMovePause,
    testing::Values(
        // Paused while the reverse's first record runs, right after its return.
        Case{"JogReversePausedInItsFirstRecord", Away::JogButton, Leave::Reverse, Where::FirstRecord},
        // ... and another reverse from there goes on back along the same cut.
        Case{"JogReversePausedInItsFirstRecordThenReverseAgain", Away::JogButton, Leave::Reverse,
             Where::FirstRecord, false, true},
        // ... and the head jogged away again before the resume.
        Case{"JogReversePausedInItsFirstRecordThenJogAgain", Away::JogButton, Leave::Reverse,
             Where::FirstRecord, false, false, true},
        // Paused on the reverse's return: nothing of the reverse ran.
        Case{"MdiReversePausedOnItsReturn", Away::Mdi, Leave::Reverse, Where::Return},
        // A resume's return, then its first record, and an MDI line in that pause.
        Case{"MdiResumePausedInItsFirstRecordThenMdiAgain", Away::Mdi, Leave::Resume, Where::FirstRecord,
             false, false, true},
        Case{"GoToZeroResumePausedOnItsReturn", Away::GoToZero, Leave::Resume, Where::Return},
        // The first pause was a reverse's, and so is the boundary.
        Case{"ReverseMdiResumePausedInItsFirstRecordThenMdiAgain", Away::Mdi, Leave::Resume,
             Where::FirstRecord, true, false, true}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace direct_move_pause_test
