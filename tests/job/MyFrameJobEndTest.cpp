// The torch and the end of a program run against the board simulator: the torch goes off before a
// run's first move and at its end (a manual move's end leaves it), the motion after a program's torch command
// waits until the board shows it taken effect, and every way a program ends shows "Program complete" once the
// torch is off, with nothing of the job left behind.
#include <gtest/gtest.h>
#include <wx/msgdlg.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/UiTexts.h"
#include "tests/window_support/FrameHarness.h"
#include "ui/Banner.h"
#include "ui/FlatButton.h"
#include "ui/RoundedEntry.h"

namespace {

using boardsim::Disposition;
using boardsim::PacketRecord;
using framehx::FrameHarness;

bool BoardOutput(FrameHarness& h, int index) {
    return h.Sim().WithModel([index](boardsim::BoardModel& m) { return m.Output(index); });
}

bool CarriesMotion(const PacketRecord& p) {
    return p.Is(PacketType::SegmentBatch) || p.Is(PacketType::LoadSegment);
}

// The segment packets the board got after the first SetOut1 lost on the way and before the next
// one reached it (whose decoded state goes to `effect`); -1 when either is missing. A lost packet
// is not decoded.
int MotionBetweenLossAndEffect(const std::vector<PacketRecord>& packets, std::string& effect) {
    std::size_t k = 0;
    while (k < packets.size() &&
           !(packets[k].Is(PacketType::SetOut1) && packets[k].disposition == Disposition::DroppedByFault))
        ++k;
    if (k == packets.size()) return -1;
    int motion = 0;
    for (++k; k < packets.size(); ++k) {
        const PacketRecord& p = packets[k];
        if (p.Is(PacketType::SetOut1) && p.disposition == Disposition::Handled) {
            effect = p.fields;
            return motion;
        }
        if (CarriesMotion(p)) ++motion;
    }
    return -1;
}

class TorchJob : public testing::Test {
protected:
    TorchJob() : h(framehx::JobOptions(10.0)) {}
    void SetUp() override { ASSERT_TRUE(h.ConnectSettled()); }
    void TearDown() override {
        if (h.FrameAlive() && h->session.connected.load()) h.ClickConnect();
    }
    void ClickRun() {
        wxCommandEvent click(wxEVT_BUTTON, 0);
        h->OnBtnRunClicked(click);
    }
    bool Complete() { return h->bannerText->GetLabel() == Tr(wxT("banner.program_complete")); }
    // Loaded, and the load's torch-off seen by a status (Run would otherwise send one of its own).
    void Load(const char* program) {
        ASSERT_TRUE(h.LoadProgram(program));
        ASSERT_TRUE(h.PumpUntil([&] { return !h->session.client.TorchUnconfirmed(); }));
    }
    // The output switched by its button, and a status that shows it.
    void SwitchOn(FlatButton* button, int index) {
        h.Click(button);
        ASSERT_TRUE(h.Sim().WaitUntil([index](const boardsim::BoardModel& m) { return m.Output(index); }));
        ASSERT_TRUE(h.WaitTicks(3));
    }
    FrameHarness h;
};

// ---- the end of a job

struct EndingCase {
    const char* name;
    const char* program;
    bool m30;  // output 3, switched on by hand, goes off with the program
    // The window is busy from Run until the board has run the whole job: no status shows it running.
    bool windowBusy = false;
};

class MyFrameJobEnd : public TorchJob, public testing::WithParamInterface<EndingCase> {};

TEST_P(MyFrameJobEnd, CompleteShowsOnceTheTorchIsOffAndNothingOfTheJobIsLeft) {
    const EndingCase& c = GetParam();
    Load(c.program);
    SwitchOn(h->btnOut3, 3);
    ClickRun();
    if (c.windowBusy) {
        // Not pumped: the threads go on, the window sees nothing until the client holds a status
        // of the board at rest at the end.
        const auto until = std::chrono::steady_clock::now() + framehx::kBound;
        const auto atRest = [&] {
            const StatusReply s = h->session.client.CachedStatus();
            return s.stepsX >= 30 * 80 - 1 && !s.MotionActive() && s.QueueEmpty();
        };
        while (!atRest() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(atRest());
    }
    bool torchOffWhenShown = false;
    ASSERT_TRUE(h.PumpUntil([&] {
        if (!Complete()) return false;
        torchOffWhenShown = !BoardOutput(h, 1);
        return true;
    })) << "no \"Program complete\"";
    EXPECT_TRUE(torchOffWhenShown);
    ASSERT_TRUE(h.WaitTicks(3));
    EXPECT_FALSE(BoardOutput(h, 1));
    EXPECT_FALSE(h->torchOn.load());
    EXPECT_FALSE(h->session.isRunning.load());
    EXPECT_FALSE(h->programEndSeen.load());
    {
        const std::lock_guard lock(h->session.segMutex);
        EXPECT_TRUE(h->session.segments.empty());
        EXPECT_EQ(h->session.nextIndex, 0u);
    }
    EXPECT_EQ(BoardOutput(h, 3), !c.m30);
    EXPECT_EQ(h->out3On.load(), !c.m30);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, MyFrameJobEnd,
    testing::Values(EndingCase{"NoMcode", "G0 X10 Y10 Z1\nG1 X20 F3000\nG1 X30\n", false},
                    EndingCase{"OverBeforeAStatusTicked", "G0 X10 Y10 Z1\nG1 X20 F3000\nG1 X30\n", false,
                               true},
                    EndingCase{"M2", "G0 X10 Y10 Z1\nG1 X20 F3000\nM2\n", false},
                    EndingCase{"M30", "G0 X10 Y10 Z1\nG1 X20 F3000\nM30\n", true},
                    EndingCase{"M5ThenM30", "G0 X10 Y10 Z1\nM3\nG1 X20 F3000\nM5\nM30\n", true},
                    // A file cut short in a cut: the torch is still lit when the moves run out.
                    EndingCase{"M3CutShort", "G0 X10 Y10 Z1\nM3\nG1 X20 F3000\nG1 X30\n", false}),
    [](const testing::TestParamInfo<EndingCase>& param) { return std::string(param.param.name); });

// A manual move is no program run: its end leaves the torch as the operator set it.
TEST_F(TorchJob, AManualMoveLeavesTheTorchAsTheOperatorSetIt) {
    SwitchOn(h->btnTorch, 1);
    h.TypeAndEnter(h->mdiEntry, wxT("G0 X10"));
    ASSERT_TRUE(h->session.isRunning.load());
    ASSERT_TRUE(h.PumpUntil([&] { return !h->session.isRunning.load(); }));
    ASSERT_TRUE(h.WaitTicks(3));
    EXPECT_TRUE(BoardOutput(h, 1));
    EXPECT_TRUE(h->torchOn.load());
}

// ---- the motion after a program's torch command

struct TorchCommandCase {
    const char* name;
    int lost;  // which of the program's SetOut1 is lost once (0: M3's ON, 1: M5's OFF)
    const char* fields;
};

class MyFrameTorchCommand : public TorchJob, public testing::WithParamInterface<TorchCommandCase> {};

TEST_P(MyFrameTorchCommand, NoMotionFollowsBeforeTheBoardShowsTheTorchSwitched) {
    const TorchCommandCase& c = GetParam();
    Load("G0 X5 Y5 Z1\nM3\nG1 X15 F3000\nG1 Y15\nM5\nG0 X30 Y30\n");
    h.Sim().AddFault(PacketType::SetOut1, boardsim::Fault{boardsim::FaultKind::Drop, 0, 1, c.lost});
    const std::size_t mark = h.PacketMark();
    ClickRun();
    ASSERT_TRUE(h.PumpUntil([&] { return Complete(); })) << "no \"Program complete\"";
    std::string effect;
    EXPECT_EQ(MotionBetweenLossAndEffect(h.PacketsSince(mark), effect), 0);
    EXPECT_EQ(effect, c.fields);
    EXPECT_FALSE(BoardOutput(h, 1));
    EXPECT_TRUE(h.Sim().Record().NoStartPointMismatch());
}

INSTANTIATE_TEST_SUITE_P(Losses, MyFrameTorchCommand,
                         testing::Values(TorchCommandCase{"OnLostOnce", 0, "out1=1"},
                                         TorchCommandCase{"OffLostOnce", 1, "out1=0"}),
                         [](const testing::TestParamInfo<TorchCommandCase>& param) {
                             return std::string(param.param.name);
                         });

// ---- the torch before a program run's first move

struct FirstMoveCase {
    const char* name;
    bool fromLine;
};

class MyFrameTorchBeforeRun : public TorchJob, public testing::WithParamInterface<FirstMoveCase> {};

// The torch left lit (by hand here: a program's end now switches it off itself), and Run's first
// torch-off lost on the way: the rise (or the start move) waits for a status that shows it off.
TEST_P(MyFrameTorchBeforeRun, TheTorchGoesOffAndIsSeenOffBeforeTheFirstMove) {
    const FirstMoveCase& c = GetParam();
    Load("G0 X10 Y10 Z1\nG1 X20 F3000\nG1 X30\n");
    SwitchOn(h->btnTorch, 1);
    h.Sim().AddFault(PacketType::SetOut1, boardsim::Fault{boardsim::FaultKind::Drop, 0, 1});
    const std::size_t mark = h.PacketMark();
    if (c.fromLine) {
        h->lineEntry->ChangeValue(wxT("1"));
        h.messageAnswers = {wxYES};
        h.Click(h->btnRunFromLine);
    } else {
        ClickRun();
    }
    EXPECT_TRUE(h->session.isRunning.load());
    ASSERT_TRUE(h.PumpUntil([&] {
        for (const PacketRecord& p : h.PacketsSince(mark))
            if (CarriesMotion(p)) return true;
        return false;
    }));
    // The first command is the torch-off the link lost; nothing moves before the one repeated.
    const std::vector<std::string> commands = h.CommandsSince(mark);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), "SetOut1");
    std::string effect;
    EXPECT_EQ(MotionBetweenLossAndEffect(h.PacketsSince(mark), effect), 0);
    EXPECT_EQ(effect, "out1=0");
    ASSERT_TRUE(h.PumpUntil([&] { return Complete(); }));
    EXPECT_FALSE(BoardOutput(h, 1));
}

INSTANTIATE_TEST_SUITE_P(Starts, MyFrameTorchBeforeRun,
                         testing::Values(FirstMoveCase{"Run", false}, FirstMoveCase{"RunFromLine", true}),
                         [](const testing::TestParamInfo<FirstMoveCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
