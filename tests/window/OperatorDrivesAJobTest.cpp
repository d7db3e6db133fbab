// A short job driven against the board simulator from the window alone, as an operator does it:
// every step is a mouse click on the window's own controls (or typing into its entries), and
// each is checked by what reached the board and by what the window shows, the banner's colours
// on screenshots of the main tab idle, running and paused among it.
#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/msgdlg.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/UiTexts.h"
#include "job/AxisTriples.h"
#include "tests/support/TestSupport.h"
#include "tests/window_support/FrameHarness.h"
#include "tests/window_support/ScreenCapture.h"
#include "ui/Banner.h"
#include "ui/RoundedChoice.h"
#include "ui/Theme.h"

namespace {

using framehx::FrameHarness;
using framehx::HarnessOptions;

// The banner's fills: grey while idle, the pale green of a running job (a pause keeps it).
const wxColour kIdleBanner(200, 200, 200);
const wxColour kRunningBanner(222, 247, 229);

HarnessOptions Shown() {
    HarnessOptions options;
    options.show = true;
    options.extraSettings = "SafeZMm=5\n";
    return options;
}

class OperatorDrivesAJob : public testing::Test {
protected:
    OperatorDrivesAJob() : h(Shown()) {}
    void SetUp() override {
        MyFrame& f = h.Frame();
        f.Maximize(false);
        f.SetSize(wxSize(1400, 900));
        f.Move(0, 0);
        ASSERT_TRUE(
            h.PumpUntil([&] { return f.btnRun->IsShownOnScreen() && f.bannerPanel->GetSize().x > 0; }));
    }
    void TearDown() override {
        if (h.FrameAlive() && h->session.connected.load()) h.ClickConnect();
    }
    double BoardAxis(int axis) {
        return h.Sim().WithModel([axis](boardsim::BoardModel& m) { return m.Position()[axis]; });
    }
    // A screenshot of the main tab, kept for a look in the folder the test started in (the build
    // folder): the banner must show `banner` on at least half its pixels and, when given, the Run
    // button `run`.
    void Shoot(const char* name, const wxColour& banner, const wxColour* run = nullptr) {
        MyFrame& f = h.Frame();
        const wxString path =
            wxString::FromUTF8((startDir / (std::string("OperatorDrivesAJob_") + name + ".png")).string());
        std::vector<framehx::ScreenProbe> probes = {{"banner", f.bannerPanel, banner, 0.5}};
        if (run) probes.push_back({"Run button", f.btnRun, *run, 0.5});
        bool skipped = false;  // without import the clicks are still checked
        for (const std::string& b : framehx::ScreenShows(h, path, probes, 5, skipped))
            ADD_FAILURE() << name << ": " << b;
    }
    // Where the test was started (the build folder), before the harness moves into its own.
    const std::filesystem::path startDir = std::filesystem::current_path();
    FrameHarness h;
};

TEST_F(OperatorDrivesAJob, ConnectRunPauseResumeCancelJogZeroMdiDisconnect) {
    MyFrame& f = h.Frame();

    // Connect by its button.
    h.MouseClick(f.btnConnect);
    ASSERT_TRUE(h.PumpUntil([&] { return h->session.connected.load(); }));
    ASSERT_TRUE(h.Sim().WaitUntil(
        [](const boardsim::BoardModel& m) { return m.Record().CountOf(PacketType::FeedOverride) > 0; }));
    ASSERT_TRUE(h.WaitTicks(2));
    EXPECT_EQ(f.btnConnect->GetLabel(), Tr(wxT("button.disconnect_spaced")));

    // Open a small program through the open button and its dialog: a square at 600 mm/min, long
    // enough (16 s) to be streaming through the pauses below.
    testsupport::WriteFile(h.Dir() / "square.nc", "G0 X0 Y0\nG1 X40 F600\nG1 Y40\nG1 X0\nG1 Y0\n");
    h.fileAnswers.push_back(wxString::FromUTF8((h.Dir() / "square.nc").string()));
    h.MouseClick(f.btnLoadFile);
    ASSERT_TRUE(h.WaitProgramLoaded());
    ASSERT_EQ(f.gcodeList->GetItemCount(), 5u);
    EXPECT_EQ(f.fileNameLabel->GetLabel(), wxT("square.nc"));
    ASSERT_TRUE(h.WaitTicks(2));
    Shoot("idle", kIdleBanner, &ThemeRunGreen);

    // Run: the rise to the safe height, then the lines stream and the tool moves along X.
    std::size_t mark = h.PacketMark();
    h.MouseClick(f.btnRun);
    EXPECT_TRUE(h->session.isRunning.load());
    ASSERT_TRUE(h.PumpUntil([&] { return BoardAxis(0) > 1.0; }));
    ASSERT_TRUE(h.WaitTicks(1));
    EXPECT_GE(h.Sim().Record().CountOf(PacketType::SegmentBatch, mark) +
                  h.Sim().Record().CountOf(PacketType::LoadSegment, mark),
              2u);
    EXPECT_EQ(f.bannerText->GetLabel(), Tr(wxT("banner.running")));
    EXPECT_EQ(f.btnRun->GetLabel(), Tr(wxT("button.cancel")));
    EXPECT_TRUE(f.btnPause->IsEnabled());
    Shoot("running", kRunningBanner);

    // Pause: the board is told, the job holds, the banner says so and Pause became Resume.
    mark = h.PacketMark();
    h.MouseClick(f.btnPause);
    EXPECT_TRUE(h->session.pausePend.load() || h->session.isPaused.load());
    ASSERT_TRUE(h.PumpUntil([&] { return h->session.isPaused.load() && !h->session.pausePend.load(); }));
    ASSERT_TRUE(
        h.PumpUntil([&] { return f.bannerText->GetLabel() == Tr(wxT("banner.paused_jog_allowed")); }));
    EXPECT_EQ(h.CommandsFrom(mark, "PauseMotion", 1).front(), "PauseMotion");
    EXPECT_TRUE(h->session.isRunning.load());
    EXPECT_FALSE(h->session.feedEnable.load());
    EXPECT_EQ(f.btnPause->GetLabel(), Tr(wxT("button.resume")));
    EXPECT_EQ(f.btnRun->GetLabel(), Tr(wxT("button.cancel")));
    const double pausedX = BoardAxis(0);
    const double pausedY = BoardAxis(1);
    // Along the square, whichever side the pause landed on.
    const auto travelled = [&] {
        return std::fabs(BoardAxis(0) - pausedX) + std::fabs(BoardAxis(1) - pausedY);
    };
    ASSERT_TRUE(h.WaitTicks(3));
    EXPECT_NEAR(travelled(), 0.0, 1e-6);
    Shoot("paused", kRunningBanner, &ThemeAlertRed);

    // Resume: the board goes on from where it held.
    mark = h.PacketMark();
    h.MouseClick(f.btnPause);
    ASSERT_TRUE(h.PumpUntil([&] {
        return !h->session.isPaused.load() && !h->session.resumePend.load() && travelled() > 0.5;
    })) << "board at X "
        << BoardAxis(0) << " Y " << BoardAxis(1) << ", paused at X " << pausedX << " Y " << pausedY
        << "; paused " << h->session.isPaused.load() << ", resume pending " << h->session.resumePend.load()
        << ", running " << h->session.isRunning.load();
    EXPECT_EQ(h.CommandsFrom(mark, "ResumeMotion", 1).front(), "ResumeMotion");
    EXPECT_TRUE(h->session.isRunning.load());
    EXPECT_EQ(f.btnPause->GetLabel(), Tr(wxT("button.pause")));

    // Pause again, then the Run button (now Cancel) with its question answered yes: the flush.
    h.MouseClick(f.btnPause);
    ASSERT_TRUE(h.PumpUntil([&] { return h->session.isPaused.load() && !h->session.pausePend.load(); }));
    ASSERT_TRUE(h.PumpUntil([&] { return f.btnRun->GetLabel() == Tr(wxT("button.cancel")); }));
    h.messageAnswers = {wxYES};
    mark = h.PacketMark();
    h.MouseClick(f.btnRun);
    ASSERT_TRUE(h.PumpUntil([&] { return h.SawMessage(wxT("message.confirm_cancel_job")); }));
    ASSERT_TRUE(h.PumpUntil([&] { return !h->session.isRunning.load(); }));
    EXPECT_EQ(h.CommandsFrom(mark, "SetOut1 out1=0", 3),
              (std::vector<std::string>{"SetOut1 out1=0", "SetOut3 out3=0", "ResetController"}));
    EXPECT_FALSE(h->session.isPaused.load());
    EXPECT_TRUE(h->session.stop.load());
    ASSERT_TRUE(h.WaitTicks(3));
    EXPECT_EQ(h.Sim().Record().CountOf(PacketType::SegmentBatch, mark), 0u);
    EXPECT_EQ(f.btnRun->GetLabel(), Tr(wxT("button.run")));
    EXPECT_FALSE(f.btnPause->IsEnabled());

    // A continuous jog: X+ held, then let go.
    f.jogStepChoice->SetSelection(0);
    mark = h.PacketMark();
    h.MouseDown(f.jogButtons[0]);
    ASSERT_TRUE(h.PumpUntil([&] { return !h.CommandsSince(mark).empty(); }));
    h.MouseUp(f.jogButtons[0]);
    ASSERT_TRUE(h.PumpUntil([&] { return h.CommandsSince(mark).size() >= 2; }));
    std::vector<std::string> commands = h.CommandsSince(mark);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].rfind("Jog axis=1 dir=1 steps=0 speed=", 0), 0u) << commands[0];
    EXPECT_EQ(commands[1], "StopJog");
    ASSERT_TRUE(
        h.PumpUntil([&] { return !h.Sim().WithModel([](boardsim::BoardModel& m) { return m.Moving(); }); }));

    // A step jog of ten motor steps along Y+: one plain move, Y only.
    f.jogStepChoice->SetSelection(2);
    const double y0 = BoardAxis(1);
    mark = h.PacketMark();
    h.MouseClick(f.jogButtons[2]);
    const double step = 10.0 / axisStepsPerMm[1].load();
    ASSERT_TRUE(h.PumpUntil([&] { return std::fabs(BoardAxis(1) - (y0 + step)) < 1e-4; }));
    const std::vector<SegmentRecord> records = h.SegmentRecordsSince(mark);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(records[0].IsRapid());
    EXPECT_FLOAT_EQ(records[0].x1, records[0].x0);
    EXPECT_NEAR(records[0].y1 - records[0].y0, step, 1e-5);
    ASSERT_TRUE(h.WaitTicks(2));

    // The X pill zeroes X on the board and in the read-out.
    mark = h.PacketMark();
    // The pills are the toolkit's own buttons, which take no synthetic mouse event: the pointer is
    // moved and clicked on the display itself.
    {
        wxUIActionSimulator pointer;
        const wxRect pill(f.btnZeroX->GetScreenRect());
        pointer.MouseMove(pill.GetLeft() + pill.width / 2, pill.GetTop() + pill.height / 2);
        h.Pump();
        pointer.MouseClick();
    }
    ASSERT_TRUE(h.PumpUntil([&] { return !h.CommandsSince(mark).empty(); }));
    EXPECT_EQ(h.CommandsSince(mark), std::vector<std::string>{"SetAxisPosition axis=1 position=0"});
    ASSERT_TRUE(h.PumpUntil([&] { return std::fabs(f.GetMachinePosition().x) < 1e-6; }));

    // An MDI line typed and entered: the tool goes to X 5 and the line's job ends by itself.
    mark = h.PacketMark();
    h.TypeAndEnter(f.mdiEntry, wxT("G0 X5"));
    ASSERT_TRUE(
        h.PumpUntil([&] { return std::fabs(BoardAxis(0) - 5.0) < 1e-4 && !h->session.isRunning.load(); }));
    EXPECT_FALSE(h.SegmentRecordsSince(mark).empty());
    ASSERT_TRUE(h.PumpUntil([&] { return std::fabs(f.GetMachinePosition().x - 5.0) < 1e-4; }));

    // Disconnect by the same button.
    h.MouseClick(f.btnConnect);
    ASSERT_TRUE(h.PumpUntil([&] { return !h->session.connected.load(); }));
    EXPECT_EQ(f.btnConnect->GetLabel(), Tr(wxT("button.connect_spaced")));
    EXPECT_TRUE(h.Warnings().empty()) << h.Warnings().front().utf8_string();
}

// A batch lost on the way mid-contour: the board cuts across the hole, the job pauses with the
// torch off and the banner, on the alert red, names the fault and the line to run from; Resume is
// off, and Run from line (the entry already holds the line) finishes the job.
TEST_F(OperatorDrivesAJob, ABatchLostOnTheWayIsShownAndARunFromTheNamedLineGoesOn) {
    MyFrame& f = h.Frame();
    ASSERT_TRUE(h.ConnectSettled());
    std::string program = "G0 X0 Y0\n";
    for (int k = 1; k <= 300; ++k) program += "G1 X" + std::to_string(k) + (k == 1 ? " F3000\n" : "\n");
    testsupport::WriteFile(h.Dir() / "line.nc", program);
    ASSERT_TRUE(h.LoadFile(wxString::FromUTF8((h.Dir() / "line.nc").string())));
    ASSERT_TRUE(h.WaitTicks(2));
    h.Sim().AddFault(PacketType::SegmentBatch, boardsim::Fault{boardsim::FaultKind::Drop, 0, 1, 2});
    h.MouseClick(f.btnRun);
    ASSERT_TRUE(
        h.PumpUntil([&] { return h->eventCode == JobEvent::RecordsSkipped && h->session.isPaused.load(); }));
    ASSERT_TRUE(h.WaitTicks(2));
    const std::int32_t line = h->linkFaultLine;
    ASSERT_GE(line, 0);
    EXPECT_EQ(f.bannerText->GetLabel(), TrFormat(wxT("banner.records_skipped_line"), line));
    EXPECT_EQ(f.lineEntry->GetValue(), wxString::Format(wxT("%d"), line));
    EXPECT_FALSE(f.btnPause->IsEnabled());
    EXPECT_FALSE(h.Sim().Status().TorchOutputOn());
    Shoot("records_skipped", ThemeAlertRed, &ThemeAlertRed);

    h.messageAnswers.push_back(wxYES);
    h.MouseClick(f.btnRunFromLine);
    ASSERT_TRUE(h.PumpUntil([&] { return f.bannerText->GetLabel() == Tr(wxT("banner.program_complete")); },
                            std::chrono::seconds(30)));
    EXPECT_NEAR(BoardAxis(0), 300.0, 1e-3);
}

}  // namespace
