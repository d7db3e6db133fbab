// Commands planned from the head's position while the head moves, against the board simulator:
// Run, run from a line, an MDI line and go to zero given at the press of a jog key (before any
// status shows the jog), during a step chain, or just after a key tap or an idle go to zero that
// no status has shown yet; Resume and Reverse during a paused key jog and
// just after a paused go to zero; an axes Apply during a key jog. Each is refused with its box and
// sends nothing, and what goes once the head stands starts where it stands. Run plans from where
// the tool stands when its checklist closes. A jog press refused during a job, and its release,
// leave the job alone and warn of nothing; a real jog's lost StopJog is still sent again.
#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/UiTexts.h"
#include "job/FrameEvents.h"
#include "tests/window_support/FrameHarness.h"
#include "ui/RoundedChoice.h"
#include "ui/RoundedEntry.h"

namespace moving_head_test {
namespace {

using framehx::FrameHarness;
using std::chrono::milliseconds;

// A rapid to (20, 20, 1), then three cuts: paused on the first one the head stands away from zero.
const char* kProgram = "G0 X20 Y20 Z1\nG1 X60 F600\nG1 Y60\nG1 X20\n";
constexpr int kVkRight = 0x27;  // the remote's X+ by default
const wxChar* const kKeyboard = wxT("VID_046D&PID_C31C");
// A board whose clock hardly moves: a step sent stays on its way.
constexpr double kStillBoard = 1e-6;

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// A packet that moves the head or sets a paused job going again (the jog's own aside).
bool MovesOrResumes(const std::string& command) {
    for (const char* prefix : {"LoadSegment", "SegmentBatch", "FlushQueue", "ResumeMotion", "ArmResumeAccel",
                               "SetConfig", "ResetController"})
        if (StartsWith(command, prefix)) return true;
    return false;
}

std::size_t CountOf(const std::vector<std::string>& commands, const char* command) {
    return static_cast<std::size_t>(std::count(commands.begin(), commands.end(), command));
}

class MyFrameMovingHead : public testing::Test {
protected:
    void Start(double timeScale = 4) {
        scale = timeScale;
        h = std::make_unique<FrameHarness>(framehx::JobOptions(timeScale));
        ASSERT_TRUE(h->ConnectSettled());
        F().settings.arcMonitorEnabled = false;  // no arc on the simulator
        F().consoleInFront = [] { return true; };
        ASSERT_TRUE(h->LoadProgram(kProgram));
    }
    void TearDown() override {
        if (!h) return;
        h->onMessage = nullptr;
        if (h->FrameAlive() && F().session.connected.load()) h->ClickConnect();
    }
    MyFrame& F() { return h->Frame(); }
    void Click(void (MyFrame::*handler)(wxCommandEvent&)) { h->CallHandler(handler); }
    // A key of the remote keyboard, as its reader delivers it (not pumped: no status is handled).
    void RemoteKey(wxEventType type, int code = kVkRight) { h->RemoteKey(type, code, kKeyboard); }
    bool BoardMoving() { return h->BoardMoving(); }
    std::array<double, 4> BoardPosition() { return h->BoardPosition(); }
    // From here statuses come late: none asked after what the test sends next can reach the
    // window before the test's next step (the simulator answers with its state at the request).
    void HoldStatuses() {
        const auto simulatedMs = static_cast<std::int64_t>(100 * scale);  // 100 ms on the wall clock
        h->Sim().AddFault(PacketType::RequestStatus,
                          boardsim::Fault{boardsim::FaultKind::Delay, simulatedMs});
    }
    // The board at rest and a few statuses that show it so.
    void Stand() {
        ASSERT_TRUE(h->PumpUntil([&] { return !BoardMoving(); }));
        ASSERT_TRUE(h->WaitTicks(3));
    }
    std::size_t HeadMovingBoxes() const {
        std::size_t n = 0;
        for (const framehx::MessageBox& box : h->messages)
            if (box.message == Tr(wxT("message.head_moving")) && box.caption == Tr(wxT("caption.jogging")))
                ++n;
        return n;
    }
    // Paused on the first cut, the head standing at the pause point.
    void PauseOnTheFirstCut() {
        Click(&MyFrame::OnBtnRunClicked);
        ASSERT_TRUE(h->PumpUntil([&] {
            const MachinePosition p = F().GetMachinePosition();
            return p.x > 28 && p.z < 1.01;
        }));
        Click(&MyFrame::OnBtnPauseClicked);
        ASSERT_TRUE(h->PumpUntil([&] { return F().session.isPaused.load(); }));
        ASSERT_NO_FATAL_FAILURE(Stand());
        pausedAt = BoardPosition();
        h->messages.clear();
    }
    // Resume and Reverse asked now are refused with the moving head's box and send nothing.
    void ExpectResumeAndReverseRefused(const char* when) {
        const std::size_t mark = h->PacketMark();
        const std::size_t boxes = HeadMovingBoxes();
        Click(&MyFrame::OnBtnPauseClicked);
        Click(&MyFrame::OnBtnReverseClicked);
        EXPECT_EQ(HeadMovingBoxes(), boxes + 2) << when;
        EXPECT_TRUE(F().session.isPaused.load()) << when;
        EXPECT_FALSE(F().session.reverseRunning.load()) << when;
        const std::vector<std::string> commands = h->CommandsSince(mark);
        EXPECT_TRUE(std::none_of(commands.begin(), commands.end(), MovesOrResumes))
            << when << ": " << testing::PrintToString(commands);
    }
    // Resumed once the head stands: the return starts where it stands, and the job goes on along
    // its cut from the pause point.
    void ExpectResumeFromWhereTheHeadStands() {
        ASSERT_NO_FATAL_FAILURE(Stand());
        h->messages.clear();
        Click(&MyFrame::OnBtnPauseClicked);
        EXPECT_EQ(HeadMovingBoxes(), 0u);
        EXPECT_TRUE(h->PumpUntil(
            [&] {
                const std::array<double, 4> p = BoardPosition();
                return p[0] > pausedAt[0] + 1 && std::fabs(p[1] - pausedAt[1]) < 0.01 &&
                       std::fabs(p[2] - pausedAt[2]) < 0.01;
            },
            milliseconds(5000)))
            << "the job did not go on along its cut";
        EXPECT_FALSE(F().session.isPaused.load());
        EXPECT_TRUE(h->Sim().Record().NoStartPointMismatch()) << "a move started where the head was not";
    }

    std::unique_ptr<FrameHarness> h;
    double scale = 1;
    std::array<double, 4> pausedAt{};
};

// ---- Run, run from a line, an MDI line and go to zero, given while a jog key has just been
// pressed or tapped (before a status shows the jog) or while an idle step chain is on its way,
// sent records from the point the head was leaving.

struct IdleCommandCase {
    const char* name;
    enum class Jog { KeyPressed, StepChain, KeyTapped } jog;
    enum class What { Run, RunFromLine, Mdi, GoToZero } what;
};

void PrintTo(const IdleCommandCase& c, std::ostream* os) {
    *os << c.name;
}

class MovingHeadIdleCommand : public MyFrameMovingHead,
                              public testing::WithParamInterface<IdleCommandCase> {};

TEST_P(MovingHeadIdleCommand, IsRefusedWithItsBoxAndSendsNothing) {
    using Jog = IdleCommandCase::Jog;
    using What = IdleCommandCase::What;
    const IdleCommandCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start(c.jog == Jog::StepChain ? kStillBoard : 4));
    F().mdiEntry->ChangeValue(wxT("G0 X10"));
    F().lineEntry->ChangeValue(wxT("1"));
    h->messages.clear();
    const std::size_t mark = h->PacketMark();
    if (c.jog == Jog::StepChain) {
        F().jogStepChoice->SetSelection(3);
        RemoteKey(EVT_MANDO_KEY_DOWN);
        RemoteKey(EVT_MANDO_KEY_UP);
        ASSERT_TRUE(F().stepJogInFlight);
        ASSERT_TRUE(h->WaitTicks(3));  // statuses since: the job flag stays down during a chain
        ASSERT_TRUE(F().stepJogInFlight);
        ASSERT_FALSE(F().session.isRunning.load());
    } else if (c.jog == Jog::KeyTapped) {
        // Pressed and released before any status can show the jog: the head may still run.
        HoldStatuses();
        RemoteKey(EVT_MANDO_KEY_DOWN);
        RemoteKey(EVT_MANDO_KEY_UP);
        ASSERT_FALSE(F().remoteJogActive);
        ASSERT_FALSE(F().session.isRunning.load());
    } else {
        RemoteKey(EVT_MANDO_KEY_DOWN);
        ASSERT_TRUE(F().remoteJogActive);
    }
    h->messageAnswers = {wxYES};  // a run from a line's question, were it asked
    switch (c.what) {
        case What::Run:
            Click(&MyFrame::OnBtnRunClicked);
            break;
        case What::RunFromLine:
            Click(&MyFrame::ProcessGcodeFromLine);
            break;
        case What::Mdi:
            Click(&MyFrame::ExecuteMdiLine);
            break;
        case What::GoToZero:
            Click(&MyFrame::OnGoToZero);
            break;
    }
    EXPECT_EQ(HeadMovingBoxes(), 1u);
    EXPECT_EQ(h->messages.size(), 1u) << "another box (a checklist, a question) was shown";
    EXPECT_FALSE(F().planPending.load());
    if (c.jog == Jog::KeyPressed) {
        RemoteKey(EVT_MANDO_KEY_UP);
        ASSERT_NO_FATAL_FAILURE(Stand());
    } else if (c.jog == Jog::KeyTapped) {
        h->Sim().ClearFaults();
        ASSERT_NO_FATAL_FAILURE(Stand());
    } else {
        ASSERT_TRUE(h->WaitTicks(3));
    }
    const std::vector<std::string> commands = h->CommandsSince(mark);
    ASSERT_FALSE(commands.empty());
    // The jog and its end, nothing planned from the head.
    EXPECT_TRUE(StartsWith(commands.front(), c.jog == Jog::StepChain ? "LoadSegment" : "Jog axis=1"))
        << commands.front();
    EXPECT_EQ(commands.size(), c.jog == Jog::StepChain ? 1u : 2u) << testing::PrintToString(commands);
    EXPECT_TRUE(h->Sim().Record().NoStartPointMismatch());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, MovingHeadIdleCommand,
    testing::Values(
        IdleCommandCase{"RunAtAKeyPress", IdleCommandCase::Jog::KeyPressed, IdleCommandCase::What::Run},
        IdleCommandCase{"RunFromALineAtAKeyPress", IdleCommandCase::Jog::KeyPressed,
                        IdleCommandCase::What::RunFromLine},
        IdleCommandCase{"MdiAtAKeyPress", IdleCommandCase::Jog::KeyPressed, IdleCommandCase::What::Mdi},
        IdleCommandCase{"GoToZeroAtAKeyPress", IdleCommandCase::Jog::KeyPressed,
                        IdleCommandCase::What::GoToZero},
        IdleCommandCase{"RunInAStepChain", IdleCommandCase::Jog::StepChain, IdleCommandCase::What::Run},
        IdleCommandCase{"RunFromALineInAStepChain", IdleCommandCase::Jog::StepChain,
                        IdleCommandCase::What::RunFromLine},
        IdleCommandCase{"MdiInAStepChain", IdleCommandCase::Jog::StepChain, IdleCommandCase::What::Mdi},
        IdleCommandCase{"GoToZeroInAStepChain", IdleCommandCase::Jog::StepChain,
                        IdleCommandCase::What::GoToZero},
        IdleCommandCase{"RunJustAfterAKeyTap", IdleCommandCase::Jog::KeyTapped, IdleCommandCase::What::Run},
        IdleCommandCase{"MdiJustAfterAKeyTap", IdleCommandCase::Jog::KeyTapped, IdleCommandCase::What::Mdi},
        IdleCommandCase{"GoToZeroJustAfterAKeyTap", IdleCommandCase::Jog::KeyTapped,
                        IdleCommandCase::What::GoToZero}),
    [](const testing::TestParamInfo<IdleCommandCase>& param) { return std::string(param.param.name); });

// ---- Idle, an MDI line and Run given just after a go to zero, before a status can show it, planned
// from where the head was leaving.

TEST_F(MyFrameMovingHead, WhatFollowsAnIdleGoToZeroWaitsForAStatusOfIt) {
    ASSERT_NO_FATAL_FAILURE(Start(1));
    F().mdiEntry->ChangeValue(wxT("G0 X10"));
    F().SetAxisPositionUi(1, false, 30);  // away from zero, so the go to zero has a way to go
    ASSERT_TRUE(h->WaitTicks(3));
    h->messages.clear();
    HoldStatuses();
    Click(&MyFrame::OnGoToZero);
    const std::size_t mark = h->PacketMark();
    Click(&MyFrame::ExecuteMdiLine);
    Click(&MyFrame::OnBtnRunClicked);
    EXPECT_EQ(HeadMovingBoxes(), 2u);
    EXPECT_FALSE(F().planPending.load());
    h->Sim().ClearFaults();
    ASSERT_NO_FATAL_FAILURE(Stand());
    const std::vector<std::string> commands = h->CommandsSince(mark);
    EXPECT_TRUE(std::none_of(commands.begin(), commands.end(), MovesOrResumes))
        << testing::PrintToString(commands);
    EXPECT_TRUE(h->Sim().Record().NoStartPointMismatch());
}

// ---- In a pause, Resume and Reverse planned their return from a stale point while a key jog ran
// (at its press, while it moves, just after its release) and just after a paused go to zero.

TEST_F(MyFrameMovingHead, ResumeAndReverseWaitForAPausedKeyJogToStand) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(PauseOnTheFirstCut());
    // A tap: pressed and released before any status can show the jog.
    HoldStatuses();
    RemoteKey(EVT_MANDO_KEY_DOWN);
    RemoteKey(EVT_MANDO_KEY_UP);
    ExpectResumeAndReverseRefused("a tap");
    h->Sim().ClearFaults();
    ASSERT_NO_FATAL_FAILURE(Stand());

    RemoteKey(EVT_MANDO_KEY_DOWN);
    ExpectResumeAndReverseRefused("at the key's press");
    ASSERT_TRUE(h->PumpUntil([&] { return BoardMoving() && BoardPosition()[0] > pausedAt[0] + 3; }));
    ASSERT_TRUE(h->WaitTicks(2));
    ExpectResumeAndReverseRefused("while the jog moves");
    RemoteKey(EVT_MANDO_KEY_UP);
    ExpectResumeAndReverseRefused("just after the key's release");
    ExpectResumeFromWhereTheHeadStands();
}

TEST_F(MyFrameMovingHead, ResumeAndReverseWaitForAPausedGoToZeroToStand) {
    ASSERT_NO_FATAL_FAILURE(Start(1));  // a move long enough for statuses to show it
    ASSERT_NO_FATAL_FAILURE(PauseOnTheFirstCut());
    HoldStatuses();
    Click(&MyFrame::OnGoToZero);
    ExpectResumeAndReverseRefused("before a status can show the move");
    h->Sim().ClearFaults();
    ASSERT_TRUE(h->PumpUntil([&] { return F().session.client.CachedStatus().MotionActive(); }));
    ExpectResumeAndReverseRefused("while a status shows it moving");
    ASSERT_TRUE(h->PumpUntil([&] {
        const std::array<double, 4> p = BoardPosition();
        return !BoardMoving() && std::hypot(std::hypot(p[0], p[1]), p[2]) < 1e-3;
    }));
    ExpectResumeFromWhereTheHeadStands();
}

// ---- Run read its start before its checklist and planned from it after the box closed.

TEST_F(MyFrameMovingHead, RunPlansFromWhereTheToolStandsWhenItsChecklistCloses) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_FALSE(F().settings.arcMonitorEnabled);  // the checklist has a line to show
    const wxString checklist = Tr(wxT("caption.run_checklist"));
    int checklists = 0;
    h->onMessage = [&](const framehx::MessageBox& box) {
        if (box.caption != checklist) return;
        ++checklists;
        // Meanwhile the head moves 5 mm along X (the board driven directly) and comes to rest.
        F().session.client.SendJog(1, 1, 3000);
        ASSERT_TRUE(h->PumpUntil([&] { return BoardPosition()[0] > 5; }));
        F().session.client.SendSimpleCommand(PacketType::StopJog);
        ASSERT_NO_FATAL_FAILURE(Stand());
    };
    const std::size_t mark = h->PacketMark();
    Click(&MyFrame::OnBtnRunClicked);
    h->onMessage = nullptr;
    ASSERT_EQ(checklists, 1);
    const double x = BoardPosition()[0];
    ASSERT_TRUE(h->PumpUntil([&] { return !h->SegmentRecordsSince(mark).empty(); }));
    const std::vector<SegmentRecord> records = h->SegmentRecordsSince(mark);
    EXPECT_NEAR(records.front().x0, x, 0.02) << "the first move leaves from where the tool stood before";
    // The rise done and the program's first rapid on its way.
    EXPECT_TRUE(h->PumpUntil([&] { return BoardPosition()[1] > 1; }));
    EXPECT_TRUE(h->Sim().Record().NoStartPointMismatch()) << "a move started where the head was not";
}

// ---- An axes Apply during a key jog sent the board a new steps-per-mm while the head moved.

TEST_F(MyFrameMovingHead, AnAxesApplyWaitsForAKeyJogToStand) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const ControllerConfig before = F().controllerConfig;
    F().axisChoice->SetSelection(0);
    F().stepsPerMmEntry->SetTextAndUpdate(wxT("160"));
    h->messages.clear();
    const std::size_t mark = h->PacketMark();
    RemoteKey(EVT_MANDO_KEY_DOWN);
    EXPECT_FALSE(F().ApplySettingsGroup(998, true, false)) << "at the key's press";
    ASSERT_TRUE(h->PumpUntil([&] { return BoardMoving() && BoardPosition()[0] > 2; }));
    ASSERT_TRUE(h->WaitTicks(2));
    EXPECT_FALSE(F().ApplySettingsGroup(998, true, false)) << "while the jog moves";
    EXPECT_EQ(HeadMovingBoxes(), 2u);
    // Released, the job flag the jog's statuses raised refuses it until a status shows it stopped.
    RemoteKey(EVT_MANDO_KEY_UP);
    EXPECT_FALSE(F().ApplySettingsGroup(998, true, false)) << "just after the key's release";
    EXPECT_EQ(F().controllerConfig, before);
    ASSERT_NO_FATAL_FAILURE(Stand());
    const std::vector<std::string> commands = h->CommandsSince(mark);
    EXPECT_EQ(CountOf(commands, "SetConfig"), 0u) << testing::PrintToString(commands);
    EXPECT_EQ(h->Sim().WithModel([](boardsim::BoardModel& m) { return m.CurrentConfig().xStepsPerMm; }),
              80.0f);

    // Standing, it goes.
    const std::size_t stood = h->PacketMark();
    EXPECT_TRUE(F().ApplySettingsGroup(998, true, false));
    EXPECT_TRUE(h->PumpUntil([&] { return CountOf(h->CommandsSince(stood), "SetConfig") == 1; }));
}

// ---- A jog press refused during a job sent a StopJog at its release, which the command watch took
// for a jog that does not stop: three more StopJogs and a warning of a fault that is not there.

TEST_F(MyFrameMovingHead, AJogPressRefusedDuringAJobLeavesItAloneAndWarnsOfNothing) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(h->LoadProgram("G1 X200 F600\n"));  // one long cut: nothing left to stream
    Click(&MyFrame::OnBtnRunClicked);
    ASSERT_TRUE(h->PumpUntil([&] { return F().session.isRunning.load() && BoardPosition()[0] > 2; }));
    ASSERT_TRUE(h->WaitTicks(2));
    const std::size_t warnings = h->Warnings().size();
    const std::size_t mark = h->PacketMark();
    h->MouseDown(F().jogButtons[0]);
    h->MouseUp(F().jogButtons[0]);
    // Past every re-send the watch would have made (two statuses each).
    ASSERT_TRUE(h->WaitTicks(4 * (1 + 3)));
    const std::vector<std::string> commands = h->CommandsSince(mark);
    EXPECT_EQ(commands, std::vector<std::string>{"StopJog"});
    EXPECT_EQ(h->Warnings().size(), warnings) << testing::PrintToString(h->Warnings());
    EXPECT_TRUE(F().session.isRunning.load());
    EXPECT_FALSE(F().session.isPaused.load());
    EXPECT_FALSE(F().session.stop.load());
    EXPECT_TRUE(BoardMoving()) << "the job stopped";
}

TEST_F(MyFrameMovingHead, ARealJogsLostStopJogIsStillSentAgain) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::size_t mark = h->PacketMark();
    h->MouseDown(F().jogButtons[0]);
    ASSERT_TRUE(h->PumpUntil([&] { return BoardMoving(); }));
    h->Sim().AddFault(PacketType::StopJog, boardsim::Fault{boardsim::FaultKind::Drop, 0, 1});
    h->MouseUp(F().jogButtons[0]);
    ASSERT_TRUE(h->PumpUntil([&] { return !BoardMoving(); }));
    ASSERT_TRUE(h->WaitTicks(3));
    EXPECT_EQ(CountOf(h->CommandsSince(mark), "StopJog"), 2u)
        << testing::PrintToString(h->CommandsSince(mark));
    EXPECT_FALSE(F().session.client.JogStopUnconfirmed());
}

}  // namespace
}  // namespace moving_head_test
