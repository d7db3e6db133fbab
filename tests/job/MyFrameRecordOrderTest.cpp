// Jobs against a board that counts no holes and no repeats in the segment ids: a batch lost, one
// doubled and one overtaken by the next each stop the job as skipped records do (paused, the torch
// off, the line to run from), never "complete"; a sound job, one whose statuses are lost, late,
// doubled or reordered, and one paused, reversed and resumed run to their end and raise nothing.
// A run from the line named after such a stop finishes the job, though the board's own counts of
// the damage come in late, during that run.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/UiTexts.h"
#include "tests/job/JobPrograms.h"
#include "tests/window_support/FrameHarness.h"
#include "ui/Banner.h"

namespace {

using framehx::FrameHarness;
using jobprograms::CircleProgram;

class MyFrameRecordOrder : public testing::Test {
protected:
    explicit MyFrameRecordOrder(double timeScale = 1.0) : h(framehx::JobOptions(timeScale)) {}
    void SetUp() override {
        ASSERT_TRUE(h.ConnectSettled());
        h->settings.arcMonitorEnabled = false;  // no arc on the simulator
        h.Sim().WithModel([](boardsim::BoardModel& m) { m.SetCountsHolesAndRepeats(false); });
    }
    void TearDown() override {
        if (h.FrameAlive() && h->session.connected.load()) h.ClickConnect();
    }
    void Load(const std::string& text) {
        ASSERT_TRUE(h.LoadProgram(text));
        ASSERT_TRUE(h.PumpUntil([&] { return !h->session.client.TorchUnconfirmed(); }));
    }
    void Click(void (MyFrame::*handler)(wxCommandEvent&)) {
        wxCommandEvent click(wxEVT_BUTTON, 0);
        (h.Frame().*handler)(click);
    }
    bool Warned(const char* key) {
        for (const wxString& w : h.Warnings())
            if (w.StartsWith(Tr(key).BeforeFirst('%'))) return true;
        return false;
    }
    // Runs on to the end of the job: the banner says so and nothing was reported on the way.
    void ExpectTheJobCompletes() {
        ASSERT_TRUE(
            h.PumpUntil([&] { return h->bannerText->GetLabel() == Tr(wxT("banner.program_complete")); },
                        std::chrono::seconds(60)));
        EXPECT_EQ(h->eventCode, JobEvent::None);
        EXPECT_FALSE(h->session.recordsSkipped.load());
        EXPECT_FALSE(Warned("log.records_skipped"));
        EXPECT_FALSE(Warned("log.records_skipped_line"));
        EXPECT_FALSE(Warned("log.records_lost"));
        EXPECT_TRUE(h.Sim().Record().NoStartPointMismatch());
    }
    FrameHarness h;
};

struct OrderFaultCase {
    const char* name;
    boardsim::Fault fault;  // on the segment batches
};

void PrintTo(const OrderFaultCase& c, std::ostream* out) {
    *out << c.name;
}

class MyFrameRecordOrderFault : public MyFrameRecordOrder,
                                public testing::WithParamInterface<OrderFaultCase> {};

// A circle of 400 chords at 600 mm/min, about one chord a status; the third batch goes wrong.
TEST_P(MyFrameRecordOrderFault, StopsTheJobAsSkippedRecordsDo) {
    Load(CircleProgram(400, 600));
    h.Sim().AddFault(PacketType::SegmentBatch, GetParam().fault);
    Click(&MyFrame::OnBtnRunClicked);
    ASSERT_TRUE(
        h.PumpUntil([&] { return h->eventCode == JobEvent::RecordsSkipped && h->session.isPaused.load(); },
                    std::chrono::seconds(30)));
    ASSERT_TRUE(h.WaitTicks(3));
    EXPECT_TRUE(h->session.recordsSkipped.load());
    EXPECT_FALSE(h.Sim().Status().TorchOutputOn());
    EXPECT_FALSE(h.Sim().Status().MotionActive());
    const std::int32_t line = h->linkFaultLine;
    EXPECT_GE(line, 0);
    EXPECT_LE(line, 32);  // at the latest the first block of the third batch
    EXPECT_TRUE(Warned("log.records_skipped_line"));
    EXPECT_NE(h->bannerText->GetLabel(), Tr(wxT("banner.program_complete")));
    // The board counted nothing: the statuses told.
    const DiagReply diag = h.Sim().WithModel([](boardsim::BoardModel& m) { return m.CurrentDiag(); });
    EXPECT_EQ(diag.skippedCount, 0u);
    EXPECT_EQ(diag.repeatedCount, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, MyFrameRecordOrderFault,
    testing::Values(
        OrderFaultCase{"BatchLost", boardsim::Fault{boardsim::FaultKind::Drop, 0, 1, 2}},
        OrderFaultCase{"BatchDoubled", boardsim::Fault{boardsim::FaultKind::DuplicateIn, 0, 1, 2}},
        // Held past the next batch's send (20 ms later).
        OrderFaultCase{"BatchOvertakenByTheNext", boardsim::Fault{boardsim::FaultKind::DelayIn, 60, 1, 2}}),
    [](const testing::TestParamInfo<OrderFaultCase>& param) { return std::string(param.param.name); });

class MyFrameRecordOrderSound : public MyFrameRecordOrder {
protected:
    MyFrameRecordOrderSound() : MyFrameRecordOrder(10.0) {}
};

TEST_F(MyFrameRecordOrderSound, ASoundJobRunsToItsEnd) {
    Load(CircleProgram(600, 3000));
    Click(&MyFrame::OnBtnRunClicked);
    ExpectTheJobCompletes();
}

TEST_F(MyFrameRecordOrderSound, StatusesLostLateDoubledOrReorderedRaiseNothing) {
    Load(CircleProgram(600, 3000));
    h.Sim().AddFault(PacketType::RequestStatus, boardsim::Fault{boardsim::FaultKind::Drop, 0, 5, 10});
    h.Sim().AddFault(PacketType::RequestStatus, boardsim::Fault{boardsim::FaultKind::Delay, 300, 20, 40});
    h.Sim().AddFault(PacketType::RequestStatus, boardsim::Fault{boardsim::FaultKind::Duplicate, 0, -1});
    h.Sim().AddFault(PacketType::RequestStatus, boardsim::Fault{boardsim::FaultKind::Reorder, 0, -1});
    Click(&MyFrame::OnBtnRunClicked);
    ExpectTheJobCompletes();
}

class MyFrameRecordOrderRecovery : public MyFrameRecordOrder {
protected:
    MyFrameRecordOrderRecovery() : MyFrameRecordOrder(4.0) {}
};

// A rapid to (0, 0, 1), then three long cuts: X 0-40, Y 0-40, X 40-0. Paused inside the second,
// reversed back to the start, resumed from there: what the board held is flushed each time, and
// the ids go on from there.
TEST_F(MyFrameRecordOrderRecovery, APausedReversedAndResumedJobRaisesNothing) {
    Load("G0 X0 Y0 Z1\nG1 X40 F600\nG1 Y40\nG1 X0\n");
    Click(&MyFrame::OnBtnRunClicked);
    ASSERT_TRUE(h.PumpUntil([&] {
        const MachinePosition p = h->GetMachinePosition();
        return p.y > 4 && p.z < 1.01;
    }));
    Click(&MyFrame::OnBtnPauseClicked);
    ASSERT_TRUE(h.PumpUntil([&] { return h->session.isPaused.load(); }));
    ASSERT_TRUE(h.WaitTicks(2));
    Click(&MyFrame::OnBtnReverseClicked);
    ASSERT_TRUE(h->session.reverseRunning.load());
    ASSERT_TRUE(h.PumpUntil([&] { return h->session.isPaused.load() && !h->session.reverseRunning.load(); }));
    ASSERT_TRUE(h.WaitTicks(2));
    Click(&MyFrame::OnBtnPauseClicked);  // the resume branch
    ExpectTheJobCompletes();
}

// A board that counts, its diagnostics replies late: its count of the lost batch comes in only
// once the run from the named line is under way, and is not taken for a hole of that run.
class MyFrameRecordOrderFromLine : public MyFrameRecordOrder {
protected:
    MyFrameRecordOrderFromLine() : MyFrameRecordOrder(10.0) {}
};

TEST_F(MyFrameRecordOrderFromLine, FinishesThoughTheBoardsCountsOfTheDamageComeLate) {
    h.Sim().WithModel([](boardsim::BoardModel& m) { m.SetCountsHolesAndRepeats(true); });
    Load(CircleProgram(400, 600));
    h.Sim().AddFault(PacketType::SegmentBatch, boardsim::Fault{boardsim::FaultKind::Drop, 0, 1, 2});
    h.Sim().AddFault(PacketType::DiagRequest, boardsim::Fault{boardsim::FaultKind::Delay, 1500, -1});
    Click(&MyFrame::OnBtnRunClicked);
    ASSERT_TRUE(
        h.PumpUntil([&] { return h->eventCode == JobEvent::RecordsSkipped && h->session.isPaused.load(); },
                    std::chrono::seconds(30)));
    const std::int32_t line = h->linkFaultLine;
    ASSERT_GE(line, 0);
    // The entry holds the line already; the operator confirms.
    h.messageAnswers.push_back(wxYES);
    const std::size_t mark = h.PacketMark();
    Click(&MyFrame::ProcessGcodeFromLine);
    ASSERT_TRUE(h.PumpUntil([&] { return h->bannerText->GetLabel() == Tr(wxT("banner.program_complete")); },
                            std::chrono::seconds(60)));
    EXPECT_EQ(h->eventCode, JobEvent::None);
    EXPECT_FALSE(h->session.recordsSkipped.load());
    EXPECT_GE(h.SegmentRecordsSince(mark).size(), static_cast<std::size_t>(400 - line));
    const DiagReply diag = h.Sim().WithModel([](boardsim::BoardModel& m) { return m.CurrentDiag(); });
    EXPECT_GT(diag.skippedCount, 0u) << "the board counted the lost batch";
}

}  // namespace
