// The job state machine against the board simulator: a whole job run to its end with every record
// executed in order; Pause, the plain and the flush resume, Cancel with its question and the
// flush; the anti-spam refusals; the run path's checks; an alarm during a cancel and while the
// plan is computed; a stop at random moments never followed by a segment batch; and the session
// host's slots.
#include <gtest/gtest.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/LogChannels.h"
#include "core/UiTexts.h"
#include "job/logic/MdiLine.h"
#include "job/logic/StatusDisplay.h"
#include "tests/job/JobPrograms.h"
#include "tests/support/TestSupport.h"
#include "tests/window_support/FrameHarness.h"
#include "ui/Banner.h"
#include "ui/FlatButton.h"
#include "ui/GcodeListBox.h"
#include "ui/Theme.h"

namespace {

using framehx::FrameHarness;
using jobprograms::CircleProgram;

// No segment batch reached the board after the first packet of `type` since `mark`.
void ExpectNoBatchAfter(FrameHarness& h, std::size_t mark, PacketType type, const std::string& what) {
    const std::vector<boardsim::PacketRecord> packets = h.PacketsSince(mark);
    const auto stop = std::find_if(packets.begin(), packets.end(),
                                   [type](const boardsim::PacketRecord& p) { return p.Is(type); });
    ASSERT_NE(stop, packets.end()) << what;
    for (auto it = stop; it != packets.end(); ++it) EXPECT_FALSE(it->Is(PacketType::SegmentBatch)) << what;
}

class MyFrameJob : public testing::Test {
protected:
    explicit MyFrameJob(double timeScale = 1.0) : h(framehx::JobOptions(timeScale)) {}
    void SetUp() override { Connect(); }
    void TearDown() override {
        PauseLog.SetOption(false);
        if (h.FrameAlive() && h->session.connected.load()) h.ClickConnect();
    }
    void Connect() { ASSERT_TRUE(h.ConnectSettled()); }
    // Loaded, and the load's torch-off seen by a status (Run would otherwise send one of its own).
    void Load(const std::string& text) {
        ASSERT_TRUE(h.LoadProgram(text));
        ASSERT_TRUE(h.PumpUntil([&] { return !h->session.client.TorchUnconfirmed(); }));
    }
    void ClickRun() {
        wxCommandEvent click(wxEVT_BUTTON, 0);
        h->OnBtnRunClicked(click);
    }
    void ClickPause() {
        wxCommandEvent click(wxEVT_BUTTON, 0);
        h->OnBtnPauseClicked(click);
    }
    // Run, then wait until the tool is down at the cutting height and the board executes the job's
    // records.
    void RunUntilCutting() {
        ClickRun();
        ASSERT_TRUE(h->session.isRunning.load());
        ASSERT_TRUE(h.PumpUntil(
            [&] { return h->GetMachinePosition().z < 1.01 && h->GetMachinePosition().y > 50.5; }));
        ASSERT_TRUE(h.WaitTicks(1));
    }
    void PauseAndWait() {
        ClickPause();
        ASSERT_TRUE(h->session.pausePend.load());
        ASSERT_TRUE(h.PumpUntil([&] { return h->session.isPaused.load(); }));
        h.Pump();
    }
    // What the board received since `mark`, once at least `count` commands are there (a packet
    // takes a moment to arrive).
    std::vector<std::string> Commands(std::size_t mark, std::size_t count) {
        h.PumpUntil([&] { return h.CommandsSince(mark).size() >= count; });
        return h.CommandsSince(mark);
    }
    std::vector<std::string> CommandsFrom(std::size_t mark, const std::string& first, std::size_t count) {
        return h.CommandsFrom(mark, first, count);
    }
    // Waits until the board has executed the job's last record; the job's lines. They are copied
    // once every record went out (the ids are final then), since the completed job empties the
    // buffer, which may come within the same pump as the status that shows the last record done.
    std::vector<MotionSegment> WaitForTheWholeJob() {
        std::vector<MotionSegment> lines;
        std::uint32_t lastId = 0;
        const bool done = h.PumpUntil(
            [&] {
                if (h->planPending.load()) return false;
                {
                    const std::lock_guard lock(h->session.segMutex);
                    const std::vector<MotionSegment>& buffer = h->session.segments;
                    if (!buffer.empty() && h->session.nextIndex == buffer.size()) {
                        lines.clear();
                        for (const MotionSegment& s : buffer)
                            if (s.kind == 1) lines.push_back(s);
                        lastId = buffer.back().wireId;
                    }
                }
                return lastId != 0 && h->session.lastExecSeg.load() == lastId;
            },
            std::chrono::seconds(60));
        EXPECT_TRUE(done) << "the job did not run to its end";
        return done ? lines : std::vector<MotionSegment>{};
    }
    std::uint32_t BufferSize() {
        const std::lock_guard lock(h->session.segMutex);
        return static_cast<std::uint32_t>(h->session.segments.size());
    }
    std::string PauseLogText() {
        PauseLog.SetOption(false);
        return testsupport::ReadFile(h.Dir() / "Zelka_PauseLog.txt");
    }
    FrameHarness h;
};

class MyFrameWholeJob : public MyFrameJob {
protected:
    MyFrameWholeJob() : MyFrameJob(10.0) {}
};

TEST_F(MyFrameWholeJob, RunsToItsEndWithEveryRecordExecutedInOrder) {
    const int points = 2500;
    Load(CircleProgram(points, 3000));
    // What an earlier job may leave: its unsent buffer, a stop, and the resume point of a flush
    // resume that met the end of its buffer. None of it may reach this job.
    std::vector<MotionSegment> old(50);
    for (std::size_t k = 0; k < old.size(); ++k) {
        old[k].kind = old[k].code = 1;
        old[k].x0 = k;
        old[k].x1 = k + 1.0;
        old[k].y0 = old[k].y1 = -30;
        old[k].feed = 20;
    }
    h->session.feedEnable = false;
    h->session.InstallProgram(old);
    h->session.stop = true;
    h->session.resumePos = {77, 77, 0};
    h->session.useResumePos = true;
    h->session.partialFirst = true;
    h->cancelConfirmPend = true;
    h->stopAfterPause = true;

    const std::size_t mark = h.PacketMark();
    ClickRun();
    EXPECT_TRUE(h->session.isRunning.load());
    EXPECT_FALSE(h->cancelConfirmPend);
    EXPECT_FALSE(h->stopAfterPause);
    // The planned lines are copied while the job runs: the completed program empties the buffer.
    const std::vector<MotionSegment> lines = WaitForTheWholeJob();
    ASSERT_FALSE(lines.empty());
    ASSERT_TRUE(h.WaitTicks(3));
    EXPECT_FALSE(h->session.isRunning.load());
    EXPECT_EQ(h->bannerText->GetLabel(), Tr(wxT("banner.program_complete")));

    // The reset for the old stop first, then the rise to the safe height, then the program.
    const std::vector<std::string> commands = h.CommandsSince(mark);
    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ(commands[0], "ResetController");
    EXPECT_EQ(commands[1].rfind("LoadSegment", 0), 0u) << commands[1];
    const std::vector<SegmentRecord> received = h.SegmentRecordsSince(mark);
    ASSERT_FALSE(received.empty());
    EXPECT_TRUE(received[0].IsRapid());
    EXPECT_FLOAT_EQ(received[0].z0, 0.0f);
    EXPECT_FLOAT_EQ(received[0].z1, 5.0f);

    const boardsim::BoardRecord record = h.Sim().Record();
    EXPECT_TRUE(record.WireIdsStrictlyRising());
    EXPECT_TRUE(record.NoStartPointMismatch())
        << record.Mismatches().size() << " mismatches, first id " << record.Mismatches().front().segmentId;
    EXPECT_TRUE(record.QueueDepthWithin(255)) << record.HighestQueueDepth();
    EXPECT_EQ(h.Sim().WithModel([](boardsim::BoardModel& m) { return m.DroppedCount(); }), 0u);

    // Exactly the planned lines, in their order, each with the id it was sent under.
    ASSERT_EQ(received.size(), lines.size() + 1);
    EXPECT_GE(lines.size(), static_cast<std::size_t>(points));
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const SegmentRecord& r = received[k + 1];
        ASSERT_EQ(r.segmentId, lines[k].wireId) << k;
        ASSERT_FLOAT_EQ(r.x1, static_cast<float>(lines[k].x1)) << k;
        ASSERT_FLOAT_EQ(r.y1, static_cast<float>(lines[k].y1)) << k;
        ASSERT_NE(r.y0, -30.0f) << k;
    }
    const std::array<double, 4> at = h.Sim().WithModel([](boardsim::BoardModel& m) { return m.Position(); });
    EXPECT_NEAR(at[0], lines.back().x1, 1e-3);
    EXPECT_NEAR(at[1], lines.back().y1, 1e-3);
    EXPECT_NEAR(at[2], 1.0, 1e-3);
}

// What the window shows after a link fault: the banner names the fault and the line to run from,
// the line entry and the program list hold that line, and only Cancel (or Run from line) is on.
struct LinkFaultCase {
    const char* name;
    std::string program;
    PacketType type;  // the datagram lost
    boardsim::Fault fault;
    JobEvent event;
    std::int32_t line;  // the block to run from; -1: none offered
    bool paused;        // paused (the path cut wrong), else stopped
    const char* warningKey;
    const char* command;  // the command named by the warning
    std::size_t batches;  // segment batches the console sent (0: not checked)
};

class MyFrameLinkFault : public MyFrameJob, public testing::WithParamInterface<LinkFaultCase> {
protected:
    MyFrameLinkFault() : MyFrameJob(10.0) {}
};

// A square's four cuts between M3 and M5: blocks 2 to 5, the rapid away block 7.
const char* const kSquare = "G0 X0 Y0\nM3\nG1 X10 F600\nG1 Y10\nG1 X0\nG1 Y0\nM5\nG0 X20\n";

TEST_P(MyFrameLinkFault, TheBannerNamesTheFaultAndTheLineToRunFrom) {
    const LinkFaultCase& c = GetParam();
    Load(c.program);
    h.Sim().AddFault(c.type, c.fault);
    ClickRun();
    const auto warned = [&] {
        for (const wxString& w : h.Warnings())
            if (w.StartsWith(Tr(c.warningKey).BeforeFirst('%'))) return true;
        return false;
    };
    ASSERT_TRUE(h.PumpUntil(
        [&] { return warned() && (c.paused ? h->session.isPaused.load() : !h->session.isRunning.load()); }));
    ASSERT_TRUE(h.WaitTicks(2));
    EXPECT_EQ(h->eventCode, c.event);
    EXPECT_EQ(h->linkFaultLine, c.line);
    EXPECT_EQ(h->session.stop.load(), !c.paused);
    std::vector<wxString> expected;
    if (c.event == JobEvent::RecordsLost) {
        const MotionSession::LostLineRange lost = h->session.LostLines();
        EXPECT_EQ(lost.first, c.line);
        expected.push_back(TrFormat(wxT("log.records_lost"), lost.first, lost.last, lost.first));
    } else if (c.event == JobEvent::RecordsSkipped) {
        expected.push_back(TrFormat(wxT("log.records_skipped_line"), c.line));
    } else {
        expected.push_back(TrFormat(wxT("log.command_failed_stopped"), wxString(c.command)));
    }
    for (const wxString& text : expected)
        EXPECT_NE(std::find(h.Warnings().begin(), h.Warnings().end(), text), h.Warnings().end()) << text;

    BannerInputs in;
    in.eventCode = c.event;
    in.runFromLine = c.line;
    EXPECT_EQ(h->bannerText->GetLabel(), BannerCaseText(BannerCase::LinkFault, in));
    EXPECT_EQ(h->bannerPanel->GetBackgroundColour(), ThemeAlertRed);
    if (c.line >= 0) {
        EXPECT_EQ(h->lineEntry->GetValue(), wxString::Format(wxT("%d"), c.line));
        EXPECT_EQ(h->gcodeList->GetSelection(), c.line);
    }
    // Paused: Cancel on red, no Resume, Reverse or Recut. Stopped: Run.
    EXPECT_EQ(h->appliedRunMode, c.paused ? 2 : 0);
    EXPECT_FALSE(h->btnPause->IsEnabled());
    EXPECT_FALSE(h->btnReverse->IsEnabled());
    EXPECT_FALSE(h->btnRecut->IsEnabled());
    EXPECT_NE(h->bannerText->GetLabel(), Tr(wxT("banner.program_complete")));
    if (c.batches != 0) {
        EXPECT_EQ(h.Sim().Record().CountOf(PacketType::SegmentBatch), c.batches);
    }
    // The torch is off unless its off command was what never arrived.
    EXPECT_EQ(h.Sim().Status().TorchOutputOn(), c.event == JobEvent::CommandFailed);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, MyFrameLinkFault,
    testing::Values(
        // The cuts before M5 lost: the barrier would wait for good with the torch lit.
        LinkFaultCase{"CutsBeforeM5Lost", kSquare, PacketType::SegmentBatch,
                      boardsim::Fault{boardsim::FaultKind::Drop, 0, 1, 0}, JobEvent::RecordsLost, 2, false,
                      "log.records_lost", "", 1},
        // The rapid after the last M5 lost: no barrier follows, and the job is no success.
        LinkFaultCase{"LastRapidLost", kSquare, PacketType::SegmentBatch,
                      boardsim::Fault{boardsim::FaultKind::Drop, 0, 1, 1}, JobEvent::RecordsLost, 7, false,
                      "log.records_lost", "", 2},
        // The torch never goes off at M5: the job stops, the operator must look.
        LinkFaultCase{"TorchOffNeverArrives", kSquare, PacketType::SetOut1,
                      boardsim::Fault{boardsim::FaultKind::Drop, 0, -1, 1}, JobEvent::CommandFailed, -1,
                      false, "log.command_failed_stopped", "SetOut1", 0},
        // A batch lost mid-contour: the board cuts across the hole.
        LinkFaultCase{"BatchMidContourLost", CircleProgram(400, 600), PacketType::SegmentBatch,
                      boardsim::Fault{boardsim::FaultKind::Drop, 0, 1, 2}, JobEvent::RecordsSkipped, 0, true,
                      "log.records_skipped_line", "", 0}),
    [](const testing::TestParamInfo<LinkFaultCase>& param) { return std::string(param.param.name); });

// A batch lost mid-contour: a plain resume is refused, since it would leave the hole uncut; a run
// from the line the banner names cuts it again and finishes the job.
TEST_F(MyFrameWholeJob, AfterAHoleOnlyARunFromTheNamedLineGoesOn) {
    Load(CircleProgram(400, 600));
    h.Sim().AddFault(PacketType::SegmentBatch, boardsim::Fault{boardsim::FaultKind::Drop, 0, 1, 2});
    ClickRun();
    ASSERT_TRUE(
        h.PumpUntil([&] { return h->eventCode == JobEvent::RecordsSkipped && h->session.isPaused.load(); }));
    EXPECT_FALSE(h.Sim().Status().TorchOutputOn());
    std::size_t mark = h.PacketMark();
    ClickPause();  // the resume branch, as the remote's key still reaches it
    EXPECT_NE(std::find(h.Warnings().begin(), h.Warnings().end(), Tr(wxT("log.resume_refused_skipped"))),
              h.Warnings().end());
    EXPECT_TRUE(h->session.isPaused.load());
    ASSERT_TRUE(h.WaitTicks(2));
    EXPECT_EQ(h.Sim().Record().CountOf(PacketType::ResumeMotion, mark), 0u);
    EXPECT_EQ(h.Sim().Record().CountOf(PacketType::SegmentBatch, mark), 0u);

    // Run from line: the entry already holds the line; the operator confirms.
    const std::int32_t line = h->linkFaultLine;
    ASSERT_GE(line, 0);
    mark = h.PacketMark();
    h.messageAnswers.push_back(wxYES);
    wxCommandEvent click(wxEVT_BUTTON, 0);
    h->ProcessGcodeFromLine(click);
    ASSERT_TRUE(h.PumpUntil(
        [&] {
            const std::lock_guard lock(h->session.segMutex);
            return h->bannerText->GetLabel() == Tr(wxT("banner.program_complete"));
        },
        std::chrono::seconds(60)));
    EXPECT_EQ(h->eventCode, JobEvent::None);
    EXPECT_FALSE(h->session.recordsSkipped.load());
    EXPECT_NE(h->bannerPanel->GetBackgroundColour(), ThemeAlertRed);
    // Every line from the named one on was cut again.
    const std::vector<SegmentRecord> sent = h.SegmentRecordsSince(mark);
    EXPECT_GE(sent.size(), static_cast<std::size_t>(400 - line));
}

// A Pause right after Run, while the plan is still being computed: the board holds nothing, so
// the pause is confirmed by the drain, and there is no boundary in the buffer yet. The resume
// must still run the whole job (it used to do nothing, for ever).
TEST_F(MyFrameWholeJob, APauseBeforeTheFirstRecordResumesTheWholeJob) {
    Load(CircleProgram(2500, 3000));
    // At the safe height already, so no rise keeps the board busy.
    h.TypeAndEnter(h->mdiEntry, wxT("G0 Z5"));
    ASSERT_TRUE(h.PumpUntil([&] { return !h->session.isRunning.load(); }));
    ASSERT_NEAR(h->GetMachinePosition().z, 5.0, 0.01);
    ASSERT_TRUE(h.WaitTicks(2));

    const std::size_t mark = h.PacketMark();
    ClickRun();
    ClickPause();
    ASSERT_TRUE(h.PumpUntil([&] { return h->session.isPaused.load() && !h->planPending.load(); }));
    h.Pump();
    ClickPause();
    const std::vector<MotionSegment> lines = WaitForTheWholeJob();
    ASSERT_FALSE(lines.empty());
    // Records that went out before the pause (and that the board never ran) may have been flushed
    // and sent again: the last of those received are the whole job, in order.
    const std::vector<SegmentRecord> received = h.SegmentRecordsSince(mark);
    ASSERT_GE(received.size(), lines.size());
    const std::size_t first = received.size() - lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_NEAR(received[first + i].x1, lines[i].x1, 1e-3) << i;
        ASSERT_NEAR(received[first + i].y1, lines[i].y1, 1e-3) << i;
    }
    EXPECT_TRUE(h.Sim().Record().NoStartPointMismatch());
}

// Paused while the first record after the rise runs, the board's last executed record is the
// rise: the boundary is older than the buffer. A go to zero in the pause flushes the held rest;
// the resume returns to the pause point and feeds the whole job again (it used to do nothing).
TEST_F(MyFrameWholeJob, APauseInTheFirstRecordThenAGoToZeroResumesTheWholeJob) {
    Load("G1 X100 F600\nG1 X100 Y10\n");
    ClickRun();
    ASSERT_TRUE(h.PumpUntil([&] { return h->GetMachinePosition().x > 5; }));
    PauseAndWait();
    std::uint32_t index = 0;
    {
        const std::lock_guard lock(h->session.segMutex);
        ASSERT_FALSE(h->FindSegmentIndex(h->session.boundarySeg, index))
            << "the board finished the first record: the case tests nothing";
    }
    const double pausedX = h->GetMachinePosition().x;
    h.Click(h->btnGoToZero);
    ASSERT_TRUE(h.Sim().WaitUntil(
        [](const boardsim::BoardModel& m) { return !m.Moving() && std::fabs(m.Position()[0]) < 1e-6; }));
    ASSERT_TRUE(h.WaitTicks(3));

    ClickPause();  // the resume
    ASSERT_FALSE(WaitForTheWholeJob().empty());
    ASSERT_TRUE(h.PumpUntil([&] { return !h->session.isRunning.load(); }));
    const MachinePosition end = h->GetMachinePosition();
    EXPECT_NEAR(end.x, 100, 1e-3);
    EXPECT_NEAR(end.y, 10, 1e-3);
    EXPECT_GT(pausedX, 5);
    EXPECT_TRUE(h.Sim().Record().NoStartPointMismatch());
}

// A board held on the last record it was given reports no motion and an empty queue: the job is
// paused there, not over, so no macro may act on the stopped head; after the resume it runs to
// its end. A program's last move and an idle MDI line alike.
TEST_F(MyFrameJob, AJobPausedOnTheLastRecordItWasGivenStaysRunning) {
    struct Case {
        const char* name;
        bool mdi;
        double endX;
    };
    for (const Case& c : {Case{"program", false, 60}, Case{"MDI line", true, 0}}) {
        if (c.mdi) {
            h.TypeAndEnter(h->mdiEntry, wxT("G1 X0 F600"));
        } else {
            Load("G1 X60 F600\n");
            ClickRun();
        }
        ASSERT_TRUE(h.PumpUntil([&] { return std::fabs(h->GetMachinePosition().x - 30) < 25; })) << c.name;
        PauseAndWait();
        for (int tick = 0; tick < 5; ++tick) {
            ASSERT_TRUE(h.WaitTicks(1));
            EXPECT_TRUE(h->session.isRunning.load()) << c.name << " tick " << tick;
            EXPECT_FALSE(h->IsReady()) << c.name << " tick " << tick;
        }
        ClickPause();
        ASSERT_TRUE(h.PumpUntil([&] { return !h->session.isRunning.load(); })) << c.name;
        EXPECT_NEAR(h->GetMachinePosition().x, c.endX, 0.02) << c.name;
        if (!c.mdi) {
            EXPECT_EQ(h->bannerText->GetLabel(), Tr(wxT("banner.program_complete")));
        }
    }
}

TEST_F(MyFrameJob, PauseHoldsASecondPauseSendsNothingAndAPlainResumeGoesOn) {
    PauseLog.SetOption(true);
    Load(CircleProgram(2000, 600));
    RunUntilCutting();

    std::size_t mark = h.PacketMark();
    ClickPause();
    ClickPause();  // before the board confirms: refused
    EXPECT_EQ(CommandsFrom(mark, "PauseMotion", 1), std::vector<std::string>{"PauseMotion"});
    ASSERT_TRUE(h.PumpUntil([&] { return h->session.isPaused.load(); }));
    EXPECT_FALSE(h->session.pausePend.load());
    EXPECT_FALSE(h->session.feedEnable.load());
    EXPECT_FALSE(h->session.pausedByDrain.load());  // the board held
    EXPECT_EQ(h->session.boundarySeg, h->session.lastExecSeg.load());
    const MachinePosition p = h->GetMachinePosition();
    EXPECT_DOUBLE_EQ(h->session.resumePos[0], p.x);
    EXPECT_DOUBLE_EQ(h->session.resumePos[1], p.y);
    ExpectNoBatchAfter(h, mark, PacketType::PauseMotion, "pause");

    mark = h.PacketMark();
    ClickPause();
    EXPECT_EQ(Commands(mark, 1), std::vector<std::string>{"ResumeMotion"});
    EXPECT_TRUE(h->session.resumePend.load());
    ASSERT_TRUE(h.PumpUntil([&] { return !h->session.resumePend.load(); }));
    EXPECT_FALSE(h->session.isPaused.load());
    EXPECT_TRUE(h->session.feedEnable.load());
    ASSERT_TRUE(h.PumpUntil([&] { return h.Sim().Record().CountOf(PacketType::SegmentBatch, mark) > 0; }));
    EXPECT_TRUE(h.Sim().Record().NoStartPointMismatch());

    const std::string log = PauseLogText();
    EXPECT_NE(log.find("  -> rama PAUSAR (forward): pausePending=true, PauseMotion() enviado"),
              std::string::npos);
    EXPECT_NE(log.find("  -> BLOQUEADO por anti-spam (ya hay un comando pendiente)"), std::string::npos);
    EXPECT_NE(log.find("pausa CONFIRMADA (motionPaused)"), std::string::npos);
    EXPECT_NE(log.find("  -> REANUDAR estado: "), std::string::npos);
}

struct PausedMdiCase {
    const char* name;
    const char* line;
    double x, z;               // where the line leaves the tool (x 0: X untouched)
    std::size_t returnPieces;  // the direct move back to the pause point
};

class MyFramePausedMdi : public MyFrameJob, public testing::WithParamInterface<PausedMdiCase> {};

// The line flushes the board's queue, so the resume must feed the job again from its boundary
// whether or not the tool is back where it paused: after a Z-only move too, which is no
// displacement and would otherwise resume the emptied queue.
TEST_P(MyFramePausedMdi, FlushesMovesKeepsThePauseAndTheResumeFeedsOnFromThePausePoint) {
    const PausedMdiCase& c = GetParam();
    Load(CircleProgram(2000, 600));
    RunUntilCutting();
    PauseAndWait();
    const std::array<double, 3> anchor = h->session.resumePos;
    std::uint32_t boundaryIndex = 0;
    {
        const std::lock_guard lock(h->session.segMutex);
        ASSERT_TRUE(h->FindSegmentIndex(h->session.boundarySeg, boundaryIndex));
    }

    std::size_t mark = h.PacketMark();
    h.TypeAndEnter(h->mdiEntry, wxString::FromUTF8(c.line));
    std::vector<std::string> commands = Commands(mark, 2);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0], "FlushQueue");
    EXPECT_EQ(commands[1].rfind("LoadSegment", 0), 0u);
    EXPECT_TRUE(h->session.isPaused.load());
    EXPECT_TRUE(h->session.pausedByDrain.load());
    EXPECT_TRUE(h->manualMoveSinceRun);
    EXPECT_EQ(h->mdiHistory->GetString(0), NormaliseMdiLine(wxString::FromUTF8(c.line)));
    ASSERT_TRUE(h.Sim().WaitUntil([&c](const boardsim::BoardModel& m) {
        return !m.Moving() && std::fabs(m.Position()[2] - c.z) < 1e-6 &&
               (c.x == 0 || std::fabs(m.Position()[0] - c.x) < 1e-6);
    }));
    ASSERT_TRUE(h.WaitTicks(3));

    mark = h.PacketMark();
    ClickPause();
    commands = Commands(mark, c.returnPieces + 2);
    // The job's batches follow at once.
    commands.erase(std::remove(commands.begin(), commands.end(), "SegmentBatch"), commands.end());
    ASSERT_EQ(commands.size(), c.returnPieces + 2) << commands.size();
    EXPECT_EQ(commands.front(), "FlushQueue");
    EXPECT_EQ(commands.back(), "ArmResumeAccel");
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "ResumeMotion"), 0);
    EXPECT_FALSE(h->session.isPaused.load());

    // The return move through the safe height, then the job on from the pause point along the
    // segment the board held on: the one after the boundary, never back over what was cut.
    ASSERT_TRUE(h.PumpUntil([&] { return h.Sim().Record().CountOf(PacketType::SegmentBatch, mark) > 0; }));
    const std::vector<SegmentRecord> received = h.SegmentRecordsSince(mark);
    ASSERT_GT(received.size(), c.returnPieces);
    if (c.returnPieces == 3) {
        EXPECT_FALSE(h->manualMoveSinceRun);
        EXPECT_FLOAT_EQ(received[0].z1, 5.0f);
        EXPECT_FLOAT_EQ(received[1].x1, static_cast<float>(anchor[0]));
        EXPECT_FLOAT_EQ(received[1].y1, static_cast<float>(anchor[1]));
        EXPECT_FLOAT_EQ(received[2].z1, static_cast<float>(anchor[2]));
    }
    const SegmentRecord& first = received[c.returnPieces];
    ASSERT_TRUE(h.WaitTicks(2));
    MotionSegment held;
    {
        const std::lock_guard lock(h->session.segMutex);
        ASSERT_LT(boundaryIndex + 1, h->session.segments.size());
        held = h->session.segments[boundaryIndex + 1];
    }
    EXPECT_EQ(first.segmentId, held.wireId);
    EXPECT_FLOAT_EQ(first.x0, static_cast<float>(anchor[0]));
    EXPECT_FLOAT_EQ(first.y0, static_cast<float>(anchor[1]));
    EXPECT_FLOAT_EQ(first.x1, static_cast<float>(held.x1));
    EXPECT_FLOAT_EQ(first.y1, static_cast<float>(held.y1));
    if (c.returnPieces == 3) {
        ASSERT_TRUE(h.WaitTicks(4));
        EXPECT_TRUE(h.Sim().Record().NoStartPointMismatch());
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, MyFramePausedMdi,
                         testing::Values(PausedMdiCase{"AwayInXY", "g0 x20 y20", 20, 1, 3},
                                         PausedMdiCase{"OnlyZ", "G0 Z3", 0, 3, 0}),
                         [](const testing::TestParamInfo<PausedMdiCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(MyFrameJob, CancelWhileRunningPausesThenAsksWithTheQuestionHoldingTheJob) {
    Load(CircleProgram(2000, 600));
    RunUntilCutting();
    bool pendingWhileAsked = false;
    bool pausedWhileAsked = false;
    h.onMessage = [&](const framehx::MessageBox& box) {
        if (box.message != Tr(wxT("message.confirm_cancel_job"))) return;
        pendingWhileAsked = h->cancelConfirmPend;
        pausedWhileAsked = h->session.isPaused.load();
    };
    h.messageAnswers = {wxYES};
    const std::size_t mark = h.PacketMark();
    ClickRun();  // Cancel
    EXPECT_TRUE(h->cancelConfirmPend);
    ClickRun();  // refused while the cancel waits
    EXPECT_EQ(CommandsFrom(mark, "PauseMotion", 1), std::vector<std::string>{"PauseMotion"});
    ASSERT_TRUE(h.PumpUntil([&] { return h.SawMessage(wxT("message.confirm_cancel_job")); }));
    h.Pump();
    EXPECT_TRUE(pendingWhileAsked);
    EXPECT_TRUE(pausedWhileAsked);
    EXPECT_FALSE(h->cancelConfirmPend);

    // Yes: the flush.
    const std::vector<std::string> commands = CommandsFrom(mark, "PauseMotion", 4);
    const std::vector<std::string> flushed = {"PauseMotion", "SetOut1 out1=0", "SetOut3 out3=0",
                                              "ResetController"};
    EXPECT_EQ(commands, flushed);
    EXPECT_TRUE(h->session.stop.load());
    EXPECT_FALSE(h->session.isRunning.load());
    EXPECT_FALSE(h->session.isPaused.load());
    EXPECT_FALSE(h->session.feedEnable.load());
    EXPECT_EQ(BufferSize(), 0u);
    ASSERT_TRUE(h.WaitTicks(4));
    ExpectNoBatchAfter(h, mark, PacketType::PauseMotion, "cancel");
}

struct NoCase {
    const char* name;
    bool pausedFirst;  // the job was paused before the cancel
    bool resumes;
};

class MyFrameCancelNo : public MyFrameJob, public testing::WithParamInterface<NoCase> {};

TEST_P(MyFrameCancelNo, ANoResumesOnlyAJobTheCancelPaused) {
    const NoCase& c = GetParam();
    Load(CircleProgram(2000, 600));
    RunUntilCutting();
    if (c.pausedFirst) PauseAndWait();
    h.messageAnswers = {wxNO};
    const std::size_t mark = h.PacketMark();
    ClickRun();
    ASSERT_TRUE(h.PumpUntil([&] { return h.SawMessage(wxT("message.confirm_cancel_job")); }));
    h.Pump();
    EXPECT_FALSE(h->cancelConfirmPend);
    if (c.resumes) {
        ASSERT_TRUE(
            h.PumpUntil([&] { return !h->session.isPaused.load() && !h->session.resumePend.load(); }));
    } else {
        ASSERT_TRUE(h.WaitTicks(3));
        EXPECT_TRUE(h->session.isPaused.load());
        EXPECT_EQ(h.Sim().Record().CountOf(PacketType::SegmentBatch, mark), 0u);
    }
    const std::vector<std::string> commands = h.CommandsSince(mark);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "ResumeMotion"), c.resumes ? 1 : 0);
    EXPECT_FALSE(h->session.stop.load());
}

INSTANTIATE_TEST_SUITE_P(Answers, MyFrameCancelNo,
                         testing::Values(NoCase{"WhileRunning", false, true},
                                         NoCase{"WhilePaused", true, false}),
                         [](const testing::TestParamInfo<NoCase>& param) {
                             return std::string(param.param.name);
                         });

struct CancelCut {
    const char* name;
    bool alarm;  // an e-stop; else a disconnect
};

class MyFrameCancelCut : public MyFrameJob, public testing::WithParamInterface<CancelCut> {};

// A stop that ends the job while its cancel waits for the pause takes the cancel with it: the next
// job pauses normally, with no question and no refusal.
TEST_P(MyFrameCancelCut, LeavesNothingPendingForTheNextJob) {
    const CancelCut& c = GetParam();
    Load(CircleProgram(2000, 600));
    RunUntilCutting();
    ClickRun();  // Cancel: a pause with the question waiting on it
    ASSERT_TRUE(h->cancelConfirmPend);
    if (c.alarm) {
        h.Sim().WithModel([](boardsim::BoardModel& m) { m.SetInput(boardsim::SimInput::EStop, true); });
        ASSERT_TRUE(h.PumpUntil([&] { return h->session.stop.load(); }));
    } else {
        h.ClickConnect();
        ASSERT_FALSE(h->session.connected.load());
    }
    EXPECT_FALSE(h->cancelConfirmPend);
    EXPECT_FALSE(h->stopAfterPause);
    EXPECT_FALSE(h->session.pausePend.load());

    if (c.alarm) {
        // Released, reset (the latch stays until then).
        h.Sim().WithModel([](boardsim::BoardModel& m) { m.SetInput(boardsim::SimInput::EStop, false); });
        ASSERT_TRUE(h.WaitTicks(3));
        ClickRun();
        EXPECT_TRUE(h->session.resetPend.load());
        ASSERT_TRUE(h.PumpUntil([&] { return !h->session.resetPend.load(); }));
        EXPECT_FALSE(h->session.stop.load());
    } else {
        Connect();
    }
    RunUntilCutting();
    const std::size_t mark = h.PacketMark();
    PauseAndWait();
    EXPECT_EQ(CommandsFrom(mark, "PauseMotion", 1), std::vector<std::string>{"PauseMotion"});
    ASSERT_TRUE(h.WaitTicks(3));
    EXPECT_FALSE(h.SawMessage(wxT("message.confirm_cancel_job")));
    EXPECT_TRUE(h->session.isPaused.load());
}

INSTANTIATE_TEST_SUITE_P(Stops, MyFrameCancelCut,
                         testing::Values(CancelCut{"Alarm", true}, CancelCut{"Disconnect", false}),
                         [](const testing::TestParamInfo<CancelCut>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(MyFrameJob, AnAlarmWhilePlanningKeepsThatPlanOutEvenAfterTheReset) {
    // Long enough to plan that the alarm comes first.
    Load(CircleProgram(250000, 600));
    const std::size_t mark = h.PacketMark();
    ClickRun();
    ASSERT_TRUE(h->planPending.load());
    {
        // The plan waits for the limits while the alarm is dealt with (building a program this long
        // takes the plan thread far longer than the return from Run).
        const std::lock_guard holdPlan(h->plannerLimitsMutex);
        h.Sim().WithModel([](boardsim::BoardModel& m) { m.SetInput(boardsim::SimInput::EStop, true); });
        ASSERT_TRUE(h.PumpUntil([&] { return h->session.stop.load(); }));
        ASSERT_TRUE(h->planPending.load()) << "the plan was done before the alarm: the case tests nothing";
    }
    ASSERT_TRUE(h.PumpUntil([&] { return !h->planPending.load(); }, std::chrono::seconds(60)));
    EXPECT_EQ(BufferSize(), 0u);

    h.Sim().WithModel([](boardsim::BoardModel& m) { m.SetInput(boardsim::SimInput::EStop, false); });
    ASSERT_TRUE(h.WaitTicks(3));
    ClickRun();  // Reset
    ASSERT_TRUE(h.PumpUntil([&] { return !h->session.resetPend.load(); }));
    EXPECT_TRUE(h->session.feedEnable.load());
    ASSERT_TRUE(h.WaitTicks(6));
    EXPECT_EQ(h.Sim().Record().CountOf(PacketType::SegmentBatch, mark), 0u);
    EXPECT_FALSE(h->session.isRunning.load());
}

TEST_F(MyFrameJob, RunRefusesWhatItCannotStartAndLeavesTheJobIdle) {
    ClickRun();
    EXPECT_TRUE(h.SawMessage(wxT("message.run_no_gcode")));
    // The parser refuses threading cycles, so only blocks set here carry one.
    {
        GcodeBlock thread;
        thread.command = {33, true};
        const std::lock_guard lock(h->positionMutex);
        h->gcodeBlocks.assign(2, GcodeBlock{});
        h->gcodeBlocks.push_back(thread);
    }
    ClickRun();
    EXPECT_TRUE(h.SawMessage(wxT("message.threading_not_supported")));

    // The checklist: X off zero; Cancel starts nothing.
    Load(CircleProgram(100, 600));
    h.TypeAndEnter(h->mdiEntry, wxT("G0 X5"));
    ASSERT_TRUE(
        h.PumpUntil([&] { return !h->session.isRunning.load() && h->GetMachinePosition().x > 4.99; }));
    h.messageAnswers = {wxCANCEL};
    std::size_t mark = h.PacketMark();
    ClickRun();
    ASSERT_FALSE(h.messages.empty());
    EXPECT_EQ(h.messages.back().caption, Tr(wxT("caption.run_checklist")));
    EXPECT_NE(h.messages.back().message.Find(Tr(wxT("warn.prerun_header"))), wxNOT_FOUND);
    EXPECT_FALSE(h->session.isRunning.load());
    EXPECT_TRUE(h.CommandsSince(mark).empty());

    // A rise that cannot be sent (from a height no record can carry; no status comes in between):
    // the message, and nothing runs.
    h.messageAnswers = {wxOK};
    {
        const std::lock_guard lock(h->positionMutex);
        h->machineZ = -1e39;
    }
    ClickRun();
    EXPECT_TRUE(h.SawMessage(wxT("message.send_z_movement_error")));
    EXPECT_FALSE(h->session.isRunning.load());
    EXPECT_FALSE(h->planPending.load());
    EXPECT_FALSE(h->session.feedEnable.load());

    // The link gone: no status since, so the torch goes off first, and that cannot be sent.
    h.messageAnswers = {wxOK};
    h->session.client.Close();
    const std::size_t warnings = h.Warnings().size();
    ClickRun();
    ASSERT_GT(h.Warnings().size(), warnings);
    EXPECT_EQ(h.Warnings().back(), Tr(wxT("log.command_send_abort")));
    EXPECT_FALSE(h->session.isRunning.load());
    EXPECT_FALSE(h->planPending.load());
    EXPECT_FALSE(h->session.feedEnable.load());

    // Not connected at all.
    h.ClickConnect();
    ClickRun();
    EXPECT_TRUE(h.SawMessage(wxT("message.run_no_connection")));
}

// A program whose first move is an arc gives the parser no start to check its end against: it
// loads. Run plans it from where the tool stands, and an end that misses the arc's circle from
// there ends the job before anything of the program reaches the board (Run's rise may go out: it
// cuts nothing). From where the end is on its circle the same program runs.
TEST_F(MyFrameJob, RunRefusesAFirstArcWhoseEndMissesItsCircleFromTheTool) {
    const wxString refusal = TrFormat(wxT("message.arc_end_off_circle"), 1);
    Load("G2 X10 Y0 I4 J0 F600\n");
    {
        const std::lock_guard lock(h->positionMutex);
        ASSERT_EQ(h->gcodeBlocks.size(), 1u);
    }
    ASSERT_NEAR(h->GetMachinePosition().x, 0, 1e-3);
    ASSERT_NEAR(h->GetMachinePosition().y, 0, 1e-3);
    const auto expectRefused = [&](std::size_t mark, const char* what) {
        ASSERT_TRUE(h.PumpUntil([&] { return h.SawMessageText(refusal); })) << what;
        EXPECT_EQ(h.messages.back().caption, Tr(wxT("caption.error"))) << what;
        ASSERT_TRUE(h.PumpUntil([&] { return !h->session.isRunning.load(); })) << what;
        ASSERT_TRUE(h.WaitTicks(4));
        EXPECT_FALSE(h->session.isRunning.load()) << what;
        EXPECT_FALSE(h->session.isPaused.load()) << what;
        EXPECT_FALSE(h->session.pausePend.load()) << what;
        EXPECT_FALSE(h->planPending.load()) << what;
        EXPECT_FALSE(h->session.feedEnable.load()) << what;
        EXPECT_EQ(BufferSize(), 0u) << what;
        EXPECT_FALSE(h->btnPause->IsEnabled()) << what;
        EXPECT_NE(h->bannerText->GetLabel(), Tr(wxT("banner.program_complete"))) << what;
        EXPECT_EQ(h.Sim().Record().CountOf(PacketType::SegmentBatch, mark), 0u) << what;
        // At most the rise: nothing moved in XY.
        for (const SegmentRecord& r : h.SegmentRecordsSince(mark)) {
            EXPECT_EQ(r.x0, r.x1) << what;
            EXPECT_EQ(r.y0, r.y1) << what;
        }
        EXPECT_NEAR(h->GetMachinePosition().x, 0, 1e-3) << what;
        EXPECT_NEAR(h->GetMachinePosition().y, 0, 1e-3) << what;
        EXPECT_FALSE(h->torchOn.load()) << what;
        EXPECT_FALSE(h.Sim().WithModel([](boardsim::BoardModel& m) { return m.Output(1); })) << what;
    };

    std::size_t mark = h.PacketMark();
    ClickRun();
    expectRefused(mark, "Run from (0, 0)");

    // Paused during the rise, while the plan is computed (the refusal comes as a deferred call):
    // the job still ends, and the board's hold is released. A high safe height: the rise is still
    // under way when the pause arrives.
    h.TypeAndEnter(h->mdiEntry, wxT("G0 Z0"));
    ASSERT_TRUE(
        h.PumpUntil([&] { return !h->session.isRunning.load() && h->GetMachinePosition().z < 0.01; }));
    h->settings.safeZMm = 100;
    h.messages.clear();
    mark = h.PacketMark();
    ClickRun();
    ASSERT_TRUE(h->session.isRunning.load());
    ClickPause();
    ASSERT_TRUE(h->session.pausePend.load());
    expectRefused(mark, "paused while planning");
    const std::vector<std::string> commands = h.CommandsSince(mark);
    const auto pause = std::find(commands.begin(), commands.end(), "PauseMotion");
    ASSERT_NE(pause, commands.end());
    EXPECT_NE(std::find(pause, commands.end(), "ResetController"), commands.end());
    EXPECT_FALSE(h.Sim().WithModel([](boardsim::BoardModel& m) { return m.Held(); }));
    h->settings.safeZMm = 5;
    h.TypeAndEnter(h->mdiEntry, wxT("G0 X2"));
    ASSERT_TRUE(
        h.PumpUntil([&] { return !h->session.isRunning.load() && h->GetMachinePosition().x > 1.99; }));

    // From (2, 0) the centre is (6, 0) and the end on its circle: the half circle is cut, chord by
    // chord, to the end as written.
    ClickRun();  // the checklist (X off zero) is answered OK
    const std::vector<MotionSegment> lines = WaitForTheWholeJob();
    ASSERT_FALSE(lines.empty());
    EXPECT_NEAR(lines.back().x1, 10, 1e-6);
    EXPECT_NEAR(lines.back().y1, 0, 1e-6);
    for (const MotionSegment& s : lines) EXPECT_LT(std::hypot(s.x1 - s.x0, s.y1 - s.y0), 0.25);
}

// A stop at a random moment of a job: no segment batch follows its packet.
enum class StopKind { Pause, Cancel, Alarm, Disconnect };
struct RandomStop {
    const char* name;
    StopKind kind;
    unsigned seed;
};

class MyFrameRandomStop : public MyFrameJob, public testing::WithParamInterface<RandomStop> {};

TEST_P(MyFrameRandomStop, NoSegmentBatchFollowsTheStop) {
    const RandomStop& c = GetParam();
    std::mt19937 random(c.seed);
    const int delayMs = std::uniform_int_distribution<int>(0, 600)(random);
    Load(CircleProgram(3000, 1200));
    const std::size_t mark = h.PacketMark();
    ClickRun();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs);
    h.PumpUntil([&] { return std::chrono::steady_clock::now() >= until; });
    PacketType stopPacket = PacketType::StopMotion;
    switch (c.kind) {
        case StopKind::Pause:
            stopPacket = PacketType::PauseMotion;
            ClickPause();
            break;
        case StopKind::Cancel:
            stopPacket = PacketType::PauseMotion;
            h.messageAnswers = {wxYES};
            ClickRun();
            break;
        case StopKind::Alarm:
            h.Sim().WithModel([](boardsim::BoardModel& m) { m.SetInput(boardsim::SimInput::EStop, true); });
            ASSERT_TRUE(h.PumpUntil([&] { return h->session.stop.load(); }));
            break;
        case StopKind::Disconnect:
            h.ClickConnect();
            break;
    }
    if (c.kind == StopKind::Cancel) {
        ASSERT_TRUE(h.PumpUntil([&] { return h.SawMessage(wxT("message.confirm_cancel_job")); }));
    }
    h.PumpUntil([&] { return !h->planPending.load(); }, std::chrono::seconds(30));
    const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    h.PumpUntil([&] { return std::chrono::steady_clock::now() >= settle; });
    ExpectNoBatchAfter(h, mark, stopPacket,
                       std::string(c.name) + " after " + std::to_string(delayMs) + " ms");
    EXPECT_TRUE(h.Sim().Record().WireIdsStrictlyRising());
}

INSTANTIATE_TEST_SUITE_P(
    Moments, MyFrameRandomStop,
    testing::Values(RandomStop{"Pause1", StopKind::Pause, 1}, RandomStop{"Pause2", StopKind::Pause, 2},
                    RandomStop{"Cancel1", StopKind::Cancel, 3}, RandomStop{"Cancel2", StopKind::Cancel, 4},
                    RandomStop{"Alarm1", StopKind::Alarm, 5}, RandomStop{"Alarm2", StopKind::Alarm, 6},
                    RandomStop{"Disconnect1", StopKind::Disconnect, 7},
                    RandomStop{"Disconnect2", StopKind::Disconnect, 8}),
    [](const testing::TestParamInfo<RandomStop>& param) { return std::string(param.param.name); });

TEST_F(MyFrameJob, AFailedMacroPausesTheRunningJobOnceAsTheOperatorsPauseWould) {
    Load(CircleProgram(2000, 600));
    RunUntilCutting();
    std::size_t mark = h.PacketMark();
    h->MacroFallida(120);
    h.Pump();
    EXPECT_EQ(h->eventCode, JobEvent::MacroFailed);
    EXPECT_TRUE(h->session.pausePend.load());
    EXPECT_EQ(CommandsFrom(mark, "PauseMotion", 1), std::vector<std::string>{"PauseMotion"});
    ASSERT_TRUE(h.PumpUntil([&] { return h->session.isPaused.load(); }));

    // Already paused: no event, no second pause.
    h->eventCode = JobEvent::None;
    mark = h.PacketMark();
    h->MacroFallida(120);
    h.Pump();
    EXPECT_EQ(h->eventCode, JobEvent::None);
    EXPECT_TRUE(h.CommandsSince(mark).empty());
}

TEST(MyFrameSessionHost, BuiltInMcodesAndTheirFailedSends) {
    FrameHarness h;  // not connected: every send fails
    h->torchOn = true;
    h->out3On = true;
    h->lastM5Ms = 0;
    EXPECT_FALSE(h->HandleProgramMcode(30));
    EXPECT_TRUE(h->programEndSeen.load());
    EXPECT_TRUE(h->torchOn.load());  // the torch-off did not go out
    EXPECT_FALSE(h->out3On.load());
    EXPECT_NE(h->lastM5Ms.load(), 0);
    const std::vector<wxString>& warnings = h.Warnings();
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.back(), TrFormat(wxT("log.mcode_send_error"), 30));

    const std::size_t before = h.Warnings().size();
    h->programEndSeen = false;
    EXPECT_TRUE(h->HandleProgramMcode(7));
    EXPECT_TRUE(h->HandleProgramMcode(2));
    EXPECT_TRUE(h->programEndSeen.load());
    EXPECT_EQ(h.Warnings().size(), before);
    EXPECT_DOUBLE_EQ(h->GetCutFeed(), 0.0);
    h->OnReverseBatchFailed();
    EXPECT_EQ(h.Warnings().back(), wxT("Reverse: SendSegmentBatch fallo"));
}

}  // namespace
