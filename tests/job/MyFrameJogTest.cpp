// Jog, step jog and go to zero against the board simulator: a continuous jog stopped on its
// release whatever happened while it was held (a mode change, a lost capture, the window left, a
// disconnect, the release taken to another window) and by the dead-man check only where the
// pointer state saw the press; nothing sent or reported for a release without a link; quick
// steps that chain from the last target on a slow board, and a chain that ends at a position
// command; the paused step as a raw Jog packet; go to zero paused (flushed, the job kept) and the
// jog override.
#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/UiTexts.h"
#include "job/AxisTriples.h"
#include "tests/job/PausedOverZero.h"
#include "tests/support/TestSupport.h"
#include "tests/window_support/FrameHarness.h"
#include "ui/Banner.h"
#include "ui/RoundedChoice.h"

namespace {

using framehx::FrameHarness;

constexpr int kXPlus = 0;  // index into jogButtons (id 116)

// A board whose clock hardly moves: a simulated millisecond takes over 15 wall minutes, so a step
// sent stays on its way (and a zeroed axis stays at zero) however slowly a loaded machine runs the
// test. At a faster scale the step can end, or the zeroed axis move on toward the old target,
// before the window sees the status the test waits for.
constexpr double kStillBoard = 1e-6;

void Mouse(FrameHarness& h, wxWindow* button, wxEventType type) {
    wxMouseEvent event(type);
    event.SetEventObject(button);
    event.SetId(button->GetId());
    event.m_leftDown = type == wxEVT_LEFT_DOWN;
    button->HandleWindowEvent(event);
    h.Pump();
}

class MyFrameJog : public testing::Test {
protected:
    void Start(double timeScale = 1.0, bool connect = true) {
        h = std::make_unique<FrameHarness>(framehx::JobOptions(timeScale));
        if (connect) {
            ASSERT_TRUE(h->ConnectSettled());
        }
    }
    void TearDown() override {
        if (h && h->FrameAlive() && (*h)->session.connected.load()) h->ClickConnect();
    }
    MyFrame& F() { return h->Frame(); }
    wxWindow* Button(int index) { return F().jogButtons[static_cast<std::size_t>(index)]; }
    void Press(int index) { Mouse(*h, Button(index), wxEVT_LEFT_DOWN); }
    void Release(int index) { Mouse(*h, Button(index), wxEVT_LEFT_UP); }
    void StepMode(int index) { F().jogStepChoice->SetSelection(index); }
    std::vector<std::string> Commands(std::size_t mark, std::size_t count) {
        h->PumpUntil([&] { return h->CommandsSince(mark).size() >= count; });
        return h->CommandsSince(mark);
    }
    std::vector<SegmentRecord> Records(std::size_t mark, std::size_t count) {
        std::vector<SegmentRecord> out;
        h->PumpUntil([&] {
            out.clear();
            for (const boardsim::PacketRecord& p : h->PacketsSince(mark))
                if (p.Is(PacketType::LoadSegment) || p.Is(PacketType::SegmentBatch))
                    out.insert(out.end(), p.segments.begin(), p.segments.end());
            return out.size() >= count;
        });
        return out;
    }
    std::unique_ptr<FrameHarness> h;
};

struct HeldJogCase {
    const char* name;
    // What happens between the press and the release (the release is left out when the
    // interruption already stopped the jog).
    enum class While {
        Nothing,
        ModeToStep,
        CaptureLost,
        Deactivated,
        Disconnected,
        ReleasedElsewhere
    } between;
};

class MyFrameJogHeld : public MyFrameJog, public testing::WithParamInterface<HeldJogCase> {};

// The press starts a continuous jog of X+; whatever happens while it is held, a StopJog follows.
TEST_P(MyFrameJogHeld, AContinuousJogIsStoppedWhateverHappensWhileHeld) {
    Start();
    const HeldJogCase& c = GetParam();
    const std::size_t mark = h->PacketMark();
    Press(kXPlus);
    switch (c.between) {
        case HeldJogCase::While::Nothing:
            Release(kXPlus);
            break;
        case HeldJogCase::While::ModeToStep:
            StepMode(2);
            Release(kXPlus);
            break;
        case HeldJogCase::While::CaptureLost: {
            wxMouseCaptureLostEvent lost(Button(kXPlus)->GetId());
            lost.SetEventObject(Button(kXPlus));
            Button(kXPlus)->HandleWindowEvent(lost);
            h->Pump();
            break;
        }
        case HeldJogCase::While::Deactivated: {
            wxActivateEvent away(wxEVT_ACTIVATE, false, F().GetId());
            away.SetEventObject(&F());
            F().HandleWindowEvent(away);
            h->Pump();
            break;
        }
        case HeldJogCase::While::Disconnected:
            h->ClickConnect();
            break;
        case HeldJogCase::While::ReleasedElsewhere:
            // A grab took the release to another window of the console.
            Mouse(*h, F().btnRun, wxEVT_LEFT_UP);
            break;
    }
    const std::vector<std::string> commands = Commands(mark, 2);
    ASSERT_GE(commands.size(), 2u) << c.name;
    EXPECT_EQ(commands[0].rfind("Jog axis=1 dir=1 steps=0 speed=", 0), 0u) << commands[0];
    EXPECT_EQ(commands[1], "StopJog") << c.name;
    EXPECT_EQ(F().heldJogButton, 0);
    EXPECT_TRUE(h->Warnings().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Interruptions, MyFrameJogHeld,
    testing::Values(HeldJogCase{"Release", HeldJogCase::While::Nothing},
                    HeldJogCase{"ModeSwitchedToStep", HeldJogCase::While::ModeToStep},
                    HeldJogCase{"CaptureLost", HeldJogCase::While::CaptureLost},
                    HeldJogCase{"WindowLeft", HeldJogCase::While::Deactivated},
                    HeldJogCase{"Disconnected", HeldJogCase::While::Disconnected},
                    HeldJogCase{"ReleasedOnAnotherWindow", HeldJogCase::While::ReleasedElsewhere}),
    [](const testing::TestParamInfo<HeldJogCase>& p) { return std::string(p.param.name); });

// The status tick's dead-man check ends a jog whose button the pointer state shows up, but only
// when that state showed the press: a touch it cannot see is held until its release.
TEST_F(MyFrameJog, TheDeadManCheckEndsOnlyAJogThePointerStateSawPressed) {
    Start();
    bool pointerDown = false;
    F().leftButtonDown = [&] { return pointerDown; };
    for (const bool seen : {true, false}) {
        SCOPED_TRACE(seen ? "seen by the pointer state" : "a touch the pointer state cannot see");
        ASSERT_TRUE(h->PumpUntil([&] { return !F().session.isRunning.load(); }));
        const std::size_t mark = h->PacketMark();
        pointerDown = seen;
        Press(kXPlus);
        pointerDown = false;
        ASSERT_TRUE(h->WaitTicks(2));
        EXPECT_EQ(F().heldJogButton == 0, seen);
        if (!seen) Release(kXPlus);
        const std::vector<std::string> commands = Commands(mark, 2);
        ASSERT_EQ(commands.size(), 2u) << testing::PrintToString(commands);
        EXPECT_EQ(commands[1], "StopJog");
    }
}

TEST_F(MyFrameJog, AReleaseWithoutALinkSendsAndReportsNothingAndAPressAsksToConnect) {
    Start(1.0, false);
    const std::size_t mark = h->PacketMark();
    Release(kXPlus);
    EXPECT_TRUE(h->Warnings().empty());
    Press(kXPlus);
    EXPECT_TRUE(h->SawMessage(wxT("message.no_connection_generic")));
    Release(kXPlus);
    EXPECT_TRUE(h->Warnings().empty());
    EXPECT_TRUE(h->CommandsSince(mark).empty());
}

TEST_F(MyFrameJog, TheSpeedFollowsTheOverrideAndTheAButtonsStayOutOfStepMode) {
    Start();
    for (int k = 0; k < 3; ++k) {
        wxCommandEvent down(wxEVT_BUTTON, 0);
        F().OnJogSpeedDown(down);
    }
    EXPECT_EQ(F().jogOverridePct, 70);
    EXPECT_EQ(F().jogPctEntry->GetValue(), wxT("70%"));
    EXPECT_EQ(F().jogOverrideSlider->GetValue(), 70);
    EXPECT_NEAR(F().JogSpeedForAxis(1), axisMaxSpeedMmMin[0].load() * 0.7, 1e-6);

    std::size_t mark = h->PacketMark();
    Press(kXPlus);
    Release(kXPlus);
    std::vector<std::string> commands = Commands(mark, 2);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0], "Jog axis=1 dir=1 steps=0 speed=" +
                               wxString::Format("%g", axisMaxSpeedMmMin[0].load() * 0.7 / 60).utf8_string());

    StepMode(1);
    mark = h->PacketMark();
    Press(6);  // A+
    Release(6);
    ASSERT_TRUE(h->WaitTicks(2));
    EXPECT_TRUE(h->CommandsSince(mark).empty());
}

// Three x1 presses in a row on a board that has not moved yet: each segment starts where the last
// one ends, one motor step further, as a plain (not rapid) move.
TEST_F(MyFrameJog, QuickStepsChainFromTheLastTargetOnASlowBoard) {
    Start(kStillBoard);
    StepMode(1);
    const std::size_t mark = h->PacketMark();
    for (int k = 0; k < 3; ++k) {
        Press(kXPlus);
        Release(kXPlus);
    }
    const std::vector<SegmentRecord> records = Records(mark, 3);
    ASSERT_EQ(records.size(), 3u);
    const double step = 1.0 / axisStepsPerMm[0].load();
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(records[k].x1, (k + 1) * step, 1e-6) << k;
        EXPECT_NEAR(records[k].x0, k * step, 1e-6) << k;
        EXPECT_FALSE(records[k].IsRapid()) << k;
    }
    EXPECT_TRUE(F().stepJogInFlight);
    EXPECT_TRUE(F().manualMoveSinceRun);
    EXPECT_EQ(h->CommandsSince(mark).size(), 3u)
        << testing::PrintToString(h->CommandsSince(mark));  // no StopJog for a step
}

// X set to 500, a step on its way, X zeroed: a step before any status shows the zero sends
// nothing, and the next starts at the zeroed position, not at the old target 500 mm away.
TEST_F(MyFrameJog, APositionCommandEndsTheStepChain) {
    Start(kStillBoard);
    h->TypeAndEnter(F().droEntryX, wxT("500"));
    ASSERT_TRUE(h->PumpUntil(
        [&] { return std::fabs(F().GetMachinePosition().x - 500) < 1e-6 && !F().AxisSetUnseenNow(); }));
    StepMode(1);
    const std::size_t first = h->PacketMark();
    Press(kXPlus);
    ASSERT_TRUE(F().stepJogInFlight);
    // Its record is in before the mark below: the simulator records on its own thread.
    ASSERT_EQ(Records(first, 1).size(), 1u);
    // Zeroed, and a step at once, before any status shows the new position: nothing is sent.
    std::size_t mark = h->PacketMark();
    wxCommandEvent pill(wxEVT_BUTTON, 1);
    F().OnBtnZeroAxis(pill);
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetEventObject(Button(kXPlus));
    F().OnJogButtonDown(down);
    ASSERT_TRUE(h->WaitTicks(2));
    EXPECT_EQ(h->CommandsSince(mark), std::vector<std::string>{"SetAxisPosition axis=1 position=0"});
    // Until a status asked after the zero comes in, a step still sends nothing: one asked just
    // before it can already show X at zero.
    ASSERT_TRUE(
        h->PumpUntil([&] { return !F().AxisSetUnseenNow() && std::fabs(F().GetMachinePosition().x) < 0.1; }));
    ASSERT_TRUE(F().stepJogInFlight);
    mark = h->PacketMark();
    Press(kXPlus);
    const std::vector<SegmentRecord> records = Records(mark, 1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_LT(std::fabs(records[0].x0), 0.1);
    EXPECT_NEAR(records[0].x1 - records[0].x0, 1.0 / axisStepsPerMm[0].load(), 1e-6);
}

TEST_F(MyFrameJog, APausedStepIsAJogPacketWithItsStepCount) {
    Start();
    pausedjob::PauseInThePlunge(*h);
    StepMode(2);
    const bool inFlight = F().stepJogInFlight;
    const std::size_t mark = h->PacketMark();
    Press(kXPlus);
    Release(kXPlus);
    ASSERT_TRUE(h->PumpUntil([&] { return !h->PacketsSince(mark).empty(); }));
    const std::vector<boardsim::PacketRecord> packets = h->PacketsSince(mark);
    const auto jog = std::find_if(packets.begin(), packets.end(),
                                  [](const boardsim::PacketRecord& p) { return p.Is(PacketType::Jog); });
    ASSERT_NE(jog, packets.end());
    EXPECT_EQ(jog->length, 20u);
    EXPECT_EQ(jog->fields.rfind("axis=1 dir=1 steps=10 ", 0), 0u) << jog->fields;
    EXPECT_EQ(F().stepJogInFlight, inFlight);
    EXPECT_TRUE(F().session.isPaused.load());
}

// Go to zero in a pause over the work zero: the queue flushed first, the job kept paused, and
// the resume feeds the job again from its pause point (a plain resume would release an empty queue).
TEST_F(MyFrameJog, APausedGoToZeroFlushesKeepsTheJobAndTheResumeLosesNothing) {
    Start();
    pausedjob::PauseInThePlunge(*h);
    std::uint32_t boundaryIndex = 0;
    {
        const std::lock_guard lock(F().session.segMutex);
        ASSERT_TRUE(F().FindSegmentIndex(F().session.boundarySeg, boundaryIndex));
    }
    std::size_t mark = h->PacketMark();
    h->Click(F().btnGoToZero);
    std::vector<std::string> commands = Commands(mark, 2);
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[0], "FlushQueue");
    EXPECT_EQ(commands[1].rfind("LoadSegment", 0), 0u);
    EXPECT_TRUE(F().session.isPaused.load());
    EXPECT_TRUE(F().session.pausedByDrain.load());
    EXPECT_TRUE(F().manualMoveSinceRun);
    ASSERT_TRUE(h->Sim().WaitUntil(
        [](const boardsim::BoardModel& m) { return !m.Moving() && std::fabs(m.Position()[2]) < 1e-6; }));
    ASSERT_TRUE(h->WaitTicks(3));

    mark = h->PacketMark();
    wxCommandEvent click(wxEVT_BUTTON, 0);
    F().OnBtnPauseClicked(click);
    ASSERT_TRUE(h->PumpUntil([&] { return h->Sim().Record().CountOf(PacketType::SegmentBatch, mark) > 0; }));
    commands = h->CommandsSince(mark);
    EXPECT_EQ(commands.front(), "FlushQueue");
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "ResumeMotion"), 0);
    EXPECT_NE(std::find(commands.begin(), commands.end(), "ArmResumeAccel"), commands.end());
    const std::vector<SegmentRecord> received = Records(mark, 1);
    ASSERT_FALSE(received.empty());
    ASSERT_TRUE(h->WaitTicks(2));
    std::uint32_t heldId = 0;
    {
        const std::lock_guard lock(F().session.segMutex);
        ASSERT_LT(boundaryIndex + 1, F().session.segments.size());
        heldId = F().session.segments[boundaryIndex + 1].wireId;
    }
    EXPECT_EQ(received.front().segmentId, heldId);
}

TEST_F(MyFrameJog, GoToZeroRefusesWithoutALinkInAnAlarmAndDuringAJob) {
    Start(1.0, false);
    h->Click(F().btnGoToZero);
    EXPECT_TRUE(h->SawMessage(wxT("message.controller_not_connected")));
    ASSERT_TRUE(h->ConnectSettled());
    const std::size_t mark = h->PacketMark();
    F().limitY = true;  // go to zero, unlike a jog, does not start from a limit
    h->Click(F().btnGoToZero);
    F().limitY = false;
    F().session.isRunning = true;
    h->Click(F().btnGoToZero);
    F().session.isRunning = false;
    EXPECT_TRUE(h->SawMessage(wxT("message.goto_zero_stop_or_pause")));
    EXPECT_TRUE(h->CommandsSince(mark).empty());
}

TEST_F(MyFrameJog, TheModeBannerNamesTheStepMode) {
    Start(1.0, false);
    const wxChar* keys[] = {wxT("banner.jog_cont"), wxT("banner.jog_step_x1"), wxT("banner.jog_step_x10"),
                            wxT("banner.jog_step_x100")};
    for (int index = 3; index >= 0; --index) {
        StepMode(index);
        F().UpdateJogModeBanner();
        EXPECT_EQ(F().bannerText->GetLabel(), Tr(keys[index])) << index;
    }
}

TEST(RapidFeedForMove, RunsAsFastAsTheMostLimitedAxisAllows) {
    struct Case {
        float x, y, z;
        double dx, dy, dz, expected;
    };
    const Case cases[] = {
        {6000, 6000, 600, 0, 0, 0, 0},
        {6000, 6000, 600, 100, 0, 0, 100},
        {6000, 3000, 600, 100, 100, 0, std::sqrt(2.0) * 100 / (100.0 / 3000) / 60},  // about 70.7
        {0, 0, 0, 100, 0, 0, 0},
    };
    const std::array<float, 3> saved{axisMaxSpeedMmMin[0], axisMaxSpeedMmMin[1], axisMaxSpeedMmMin[2]};
    for (const Case& c : cases) {
        axisMaxSpeedMmMin[0] = c.x;
        axisMaxSpeedMmMin[1] = c.y;
        axisMaxSpeedMmMin[2] = c.z;
        EXPECT_NEAR(RapidFeedForMove(c.dx, c.dy, c.dz), c.expected, 1e-9) << c.dx << "," << c.dy;
    }
    for (std::size_t k = 0; k < 3; ++k) axisMaxSpeedMmMin[k] = saved[k];
}

// A macro's move or position set (from the macro's thread) ends the step chain as the window's own
// commands do: the next step starts from the reported position, not from a stale target.
TEST_F(MyFrameJog, AMacrosMoveOrPositionSetEndsTheStepChain) {
    for (const bool positionSet : {true, false}) {
        SCOPED_TRACE(positionSet ? "SetAxisPosition" : "SendMove");
        Start(0.001);
        StepMode(1);
        Press(kXPlus);
        ASSERT_TRUE(F().stepJogTargetValid.load());
        std::thread macro([&] {
            IMacroHost& host = F();
            if (positionSet)
                host.SetAxisPosition(1, 0.0);
            else
                EXPECT_NE(host.SendMove(0, 0, 0, 0, 0, 1, 10), 0u);
        });
        macro.join();
        EXPECT_FALSE(F().stepJogTargetValid.load());
        TearDown();
        h.reset();
    }
}

}  // namespace
