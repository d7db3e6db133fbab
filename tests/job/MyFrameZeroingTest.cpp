// Axis zeroing and the outputs against the board simulator: the idle zero, typed positions in
// either unit and the values refused before they reach the board, the refusal while a job runs,
// the rezero in a pause (confirmed or not by the board's counter, within its polls), the question
// before resuming after it, and every output toggle under every alarm.
#include <gtest/gtest.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/DisplayUnits.h"
#include "core/UiTexts.h"
#include "tests/job/PausedOverZero.h"
#include "tests/support/TestSupport.h"
#include "tests/window_support/FrameHarness.h"

namespace {

using framehx::FrameHarness;

class MyFrameZeroing : public testing::Test {
protected:
    void Start(bool connect = true) {
        h = std::make_unique<FrameHarness>(framehx::JobOptions());
        if (connect) {
            ASSERT_TRUE(h->ConnectSettled());
        }
    }
    void TearDown() override {
        if (h && h->FrameAlive() && (*h)->session.connected.load()) h->ClickConnect();
    }
    MyFrame& F() { return h->Frame(); }
    // What the board received since `mark` once two more statuses have ticked.
    std::vector<std::string> SettledCommands(std::size_t mark) {
        EXPECT_TRUE(h->WaitTicks(2));
        return h->CommandsSince(mark);
    }
    std::unique_ptr<FrameHarness> h;
};

TEST_F(MyFrameZeroing, TheIdleZeroSendsOneSetAxisPositionAndNothingElse) {
    Start();
    const std::size_t mark = h->PacketMark();
    h->Click(F().btnZeroX);
    EXPECT_EQ(SettledCommands(mark), std::vector<std::string>{"SetAxisPosition axis=1 position=0"});
    EXPECT_TRUE(h->messages.empty());
}

// Statuses that answer requests sent before the set still carry the old counter: the position
// keeps the set value on every tick until a status asked after the set shows it, whether the
// window or a macro (on its own thread) set it.
TEST_F(MyFrameZeroing, AnAxisSetIsNotUndoneByAStatusAlreadyOnItsWay) {
    for (const bool macro : {false, true}) {
        SCOPED_TRACE(macro ? "a macro's SetAxisZero" : "a typed read-out value");
        Start();
        // Every reply 120 ms late: two or three requests are always on their way.
        boardsim::Fault late;
        late.kind = boardsim::FaultKind::Delay;
        late.value = 120;
        h->Sim().AddFault(PacketType::RequestStatus, late);
        ASSERT_TRUE(h->WaitTicks(4));
        ASSERT_NEAR(F().GetMachinePosition().x, 0, 1e-9);
        if (macro) {
            std::thread([&] { static_cast<IMacroHost&>(F()).SetAxisPosition(1, 100.0); }).join();
        } else {
            h->TypeAndEnter(F().droEntryX, wxT("100"));
        }
        const std::uint64_t statuses = F().session.StatusesAccepted();
        double lowest = 1e9;
        ASSERT_TRUE(h->PumpUntil([&] {
            lowest = std::min(lowest, F().GetMachinePosition().x);
            return F().session.StatusesAccepted() > statuses + 6;
        }));
        EXPECT_NEAR(lowest, 100, 1e-6);
        EXPECT_FALSE(F().AxisSetUnseenNow());
        EXPECT_NEAR(F().GetMachinePosition().x, 100, 1e-6);
        TearDown();
        h.reset();
    }
}

TEST_F(MyFrameZeroing, TypedValuesInTheDisplayUnitAndWhatNeverReachesTheBoard) {
    Start();
    DisplayInches = true;
    F().controllerConfig.aSlaveOf = 0;  // an A axis of its own
    std::size_t mark = h->PacketMark();
    h->TypeAndEnter(F().droEntryX, wxT("10"));
    h->TypeAndEnter(F().droEntryA, wxT("10"));
    EXPECT_EQ(SettledCommands(mark), (std::vector<std::string>{"SetAxisPosition axis=1 position=254",
                                                               "SetAxisPosition axis=4 position=10"}));
    DisplayInches = false;
    mark = h->PacketMark();
    for (const wxChar* text : {wxT("nan"), wxT("inf"), wxT("-inf"), wxT("1e39"), wxT("abc")})
        h->TypeAndEnter(F().droEntryY, text);
    EXPECT_TRUE(SettledCommands(mark).empty());
    EXPECT_EQ(std::count(h->Warnings().begin(), h->Warnings().end(), Tr(wxT("log.invalid_value"))), 5);
    // A slaved A axis takes no position of its own.
    F().controllerConfig.aSlaveOf = 1;
    mark = h->PacketMark();
    h->TypeAndEnter(F().droEntryA, wxT("3"));
    EXPECT_TRUE(SettledCommands(mark).empty());
}

// A running job's queued records are absolute: zeroing under them would shift the rest of the cut.
TEST_F(MyFrameZeroing, AJobRunningUnpausedRefusesEveryZero) {
    Start();
    const std::size_t mark = h->PacketMark();
    F().session.isRunning = true;
    h->TypeAndEnter(F().droEntryX, wxT("5"));
    // The typing's pump may have handled a status of the idle board, which ends a job that has
    // nothing in flight: the job runs again for the pill.
    F().session.isRunning = true;
    wxCommandEvent pill(wxEVT_BUTTON, 2);
    F().OnBtnZeroAxis(pill);
    F().session.isRunning = false;
    EXPECT_TRUE(SettledCommands(mark).empty());
    ASSERT_EQ(h->messages.size(), 2u);
    for (const framehx::MessageBox& box : h->messages) {
        EXPECT_EQ(box.message, Tr(wxT("message.no_rezero_pausing")));
        EXPECT_EQ(box.caption, Tr(wxT("caption.axis_position")));
    }
}

struct RezeroCase {
    const char* name;
    double boardOffset;  // where the board's counter lands beyond the value asked for
    bool confirmed;
};

class MyFrameRezero : public MyFrameZeroing, public testing::WithParamInterface<RezeroCase> {};

TEST_P(MyFrameRezero, ShiftsTheAnchorByWhatTheBoardReadsOrLeavesItAlone) {
    const RezeroCase& c = GetParam();
    Start();
    pausedjob::PauseInThePlunge(*h);
    h->Sim().WithModel([&c](boardsim::BoardModel& m) { m.SetAxisPositionOffset(c.boardOffset); });
    std::vector<int> waits;
    F().manualWait = [&waits](int ms) {
        waits.push_back(ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    };

    // A zero pill never rezeroes in a pause.
    std::size_t mark = h->PacketMark();
    h->Click(F().btnZeroX);
    EXPECT_TRUE(h->SawMessage(wxT("message.no_rezero_pausing")));
    EXPECT_TRUE(SettledCommands(mark).empty());

    const std::array<double, 3> anchor = F().session.resumePos;
    const double old = F().GetMachinePosition().x;
    mark = h->PacketMark();
    h->TypeAndEnter(F().droEntryX, wxT("10"));
    const std::vector<std::string> commands = SettledCommands(mark);
    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ(commands[0], "SetOut1 out1=0");
    EXPECT_EQ(commands[1], "FlushQueue");
    EXPECT_EQ(commands[2], "SetAxisPosition axis=1 position=10");
    EXPECT_TRUE(F().session.isPaused.load());
    EXPECT_TRUE(F().session.pausedByDrain.load());
    EXPECT_FALSE(F().torchOn.load());
    ASSERT_FALSE(waits.empty());
    EXPECT_EQ(waits.front(), 40);
    EXPECT_LE(waits.size(), 26u);  // the settle, then at most 25 polls
    if (c.confirmed) {
        const double read = h->Sim().Status().stepsX / 80.0;
        ASSERT_NEAR(read, 10 + c.boardOffset, 0.0125);
        EXPECT_NEAR(F().session.resumePos[0], anchor[0] + (read - old), 1e-9);
        EXPECT_TRUE(F().session.movedInPause.load());
        EXPECT_FALSE(h->SawMessage(wxT("message.rezero_not_confirmed")));
    } else {
        EXPECT_EQ(waits.size(), 26u);
        EXPECT_EQ(F().session.resumePos, anchor);
        EXPECT_FALSE(F().session.movedInPause.load());
        EXPECT_TRUE(h->SawMessage(wxT("message.rezero_not_confirmed")));
    }
    EXPECT_EQ(F().session.resumePos[1], anchor[1]);
}

INSTANTIATE_TEST_SUITE_P(Board, MyFrameRezero,
                         testing::Values(RezeroCase{"ConfirmedThreeHundredthsOff", 0.03, true},
                                         RezeroCase{"NotConfirmed", 0.2, false}),
                         [](const testing::TestParamInfo<RezeroCase>& p) {
                             return std::string(p.param.name);
                         });

// After a rezero in the pause the resume asks first; the question names the return move only when
// the tool stands more than 0.05 mm from the pause point in XY.
TEST_F(MyFrameZeroing, TheQuestionBeforeResumingAfterARezero) {
    Start(false);
    EXPECT_TRUE(F().ConfirmMovedInPause());  // nothing moved: no question
    EXPECT_TRUE(h->messages.empty());
    F().session.movedInPause = true;
    struct Case {
        double offset;
        const char* key;
        int answer;
    };
    for (const Case& c : {Case{0.04, "message.rezero_confirm_here", wxNO},
                          Case{0.06, "message.rezero_confirm_move", wxYES}}) {
        F().session.resumePos = {c.offset, 0, 0};
        h->messages.clear();
        h->messageAnswers = {c.answer};
        EXPECT_EQ(F().ConfirmMovedInPause(), c.answer == wxYES) << c.key;
        ASSERT_EQ(h->messages.size(), 1u);
        const wxString expected =
            c.offset < 0.05 ? TrFormat(wxString::FromUTF8(c.key), c.offset, 0.0, wxString(wxT("mm")))
                            : TrFormat(wxString::FromUTF8(c.key), 5.0, wxString(wxT("mm")), c.offset, 0.0,
                                       wxString(wxT("mm")), c.offset, wxString(wxT("mm")));
        EXPECT_EQ(h->messages[0].message, expected) << c.key;
        EXPECT_EQ(h->messages[0].caption, Tr(wxT("caption.rezero_confirm")));
        EXPECT_EQ(F().session.movedInPause.load(), c.answer != wxYES);
    }
}

// Each output toggles only without an alarm, and only its commanded state changes.
TEST_F(MyFrameZeroing, TheOutputTogglesUnderEveryAlarm) {
    Start(false);
    h->Click(F().btnTorch);
    EXPECT_TRUE(h->SawMessage(wxT("message.no_connection_generic")));
    ASSERT_TRUE(h->ConnectSettled());
    struct Output {
        void (MyFrame::*handler)(wxCommandEvent&);
        FlatButton* MyFrame::*button;
        const char* command;
        std::function<bool(MyFrame&)> state;
    };
    const Output outputs[] = {
        {&MyFrame::OnBtnTorch, &MyFrame::btnTorch,
         "SetOut1 out1=", [](MyFrame& f) { return f.torchOn.load(); }},
        {&MyFrame::OnBtnThc, &MyFrame::btnThc, "SetOut2 out2=", [](MyFrame& f) { return f.thcOutputOn; }},
        {&MyFrame::OnBtnOut3, &MyFrame::btnOut3, "SetOut3 out3=", [](MyFrame& f) { return f.out3On.load(); }},
    };
    const std::function<void(MyFrame&, bool)> alarms[] = {
        [](MyFrame& f, bool on) { f.eStopInput = on; }, [](MyFrame& f, bool on) { f.eStopLatched = on; },
        [](MyFrame& f, bool on) { f.needsReset = on; }, [](MyFrame& f, bool on) { f.limitX = on; },
        [](MyFrame& f, bool on) { f.limitY = on; },     [](MyFrame& f, bool on) { f.limitZ = on; }};
    for (const Output& out : outputs) {
        const bool before = out.state(F());
        for (const auto& alarm : alarms) {
            const std::size_t mark = h->PacketMark();
            alarm(F(), true);
            wxCommandEvent click(wxEVT_BUTTON, 0);
            (F().*out.handler)(click);
            alarm(F(), false);  // before a status could see it and stop the machine
            EXPECT_TRUE(SettledCommands(mark).empty()) << out.command;
            EXPECT_EQ(out.state(F()), before) << out.command;
        }
        const std::size_t mark = h->PacketMark();
        h->Click(F().*out.button);
        EXPECT_EQ(SettledCommands(mark),
                  std::vector<std::string>{out.command + std::to_string(before ? 0 : 1)});
        EXPECT_EQ(out.state(F()), !before) << out.command;
    }
}

}  // namespace
