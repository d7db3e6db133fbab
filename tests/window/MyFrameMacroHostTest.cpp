// The main window as the macros' host, against the board simulator: the readiness with every
// alarm, the probe's packet, sequence and reply (a wrong-sequence reply ignored, a reply taken
// once, steps per mm 0), MoveTo end to end, a wait given up stopping the board, the operator
// notice (answered, closed by an abort, not shown while closing), M-code macros during a job
// (paused mid-move, failing, stopped by an alarm), the event scripts (onConnect and onProbeTrip at
// connect, a reconnect, an event script during a job).
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "core/UiTexts.h"
#include "core/window/DialogSeams.h"
#include "job/AxisTriples.h"
#include "tests/support/TestSupport.h"
#include "tests/window_support/FrameHarness.h"

namespace {

using framehx::FrameHarness;

// A notice answer that keeps the notice open until the window closes it.
constexpr int kNoticeStaysOpen = -1;

class MyFrameMacroHost : public testing::Test {
protected:
    MyFrameMacroHost() : h(framehx::JobOptions()) {}
    void SetUp() override {
        previousNoticeHook =
            SetClosableNoticeHook([this](const NoticeRequest& request, NoticeCloser& closer) -> int {
                notices.push_back(request);
                if (onNotice) onNotice();
                int answer = noticeAnswers.empty() ? kNoticeStaysOpen : noticeAnswers.front();
                if (!noticeAnswers.empty()) noticeAnswers.pop_front();
                if (answer != kNoticeStaysOpen) return answer;
                // Open as a modal dialog is: a nested loop that runs the window's deferred calls.
                wxGUIEventLoop loop;
                closer.close = [&loop] { loop.ScheduleExit(wxID_CANCEL); };
                wxTimer bound;
                bound.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.ScheduleExit(wxID_ABORT); });
                bound.StartOnce(20000);
                answer = loop.Run();
                closer.close = nullptr;
                EXPECT_EQ(answer, wxID_CANCEL) << "the notice was never closed";
                return wxID_CANCEL;
            });
        log = new wxTextCtrl(&h.Frame(), wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                             wxTE_MULTILINE | wxTE_READONLY);
        h->macroLog = log;
    }
    void TearDown() override {
        SetClosableNoticeHook(previousNoticeHook);
        if (h.FrameAlive() && h->session.connected.load()) h.ClickConnect();
    }
    void Connect() {
        h.ClickConnect();
        ASSERT_TRUE(h->session.connected.load());
        ASSERT_TRUE(h.WaitTicks(2));
    }
    void PutMacro(const std::string& relative, const std::string& text) {
        std::filesystem::create_directories((h.Dir() / "macros" / relative).parent_path());
        testsupport::WriteFile(h.Dir() / "macros" / relative, text);
    }
    std::string Log() const { return log->GetValue().utf8_string(); }
    bool LogHas(const std::string& text) const { return Log().find(text) != std::string::npos; }
    bool WaitLog(const std::string& text) {
        return h.PumpUntil([&] { return LogHas(text); });
    }
    void Load(const std::string& program) { ASSERT_TRUE(h.LoadProgram(program)); }
    void ClickRun() {
        wxCommandEvent click(wxEVT_BUTTON, 0);
        h->OnBtnRunClicked(click);
    }
    void ClickPause() {
        wxCommandEvent click(wxEVT_BUTTON, 0);
        h->OnBtnPauseClicked(click);
    }
    // Runs until the job's M-code macro has its move under way on the board.
    void RunUntilMacroMoves() {
        ClickRun();
        ASSERT_TRUE(h.PumpUntil([&] {
            return h->session.macroRunning.load() && h.Sim().WithModel([](boardsim::BoardModel& m) {
                return m.Moving() && m.Position()[1] > 1.0;
            });
        }));
    }
    bool SawFailureWarning(const wxString& label) {
        const std::vector<wxString>& warnings = h.Warnings();
        return std::find(warnings.begin(), warnings.end(), TrFormat(wxT("message.macro_failed"), label)) !=
               warnings.end();
    }
    // What a macro sends that acts on the machine (the session's own torch-off after a failed
    // macro is not among them).
    std::vector<std::string> MacroPackets(std::size_t mark) {
        std::vector<std::string> out;
        for (const std::string& c : h.CommandsSince(mark))
            if (c.rfind("LoadSegment", 0) == 0 || c == "SetOut1 out1=1" || c.rfind("ProbeMove", 0) == 0 ||
                c.rfind("SetAxisPosition", 0) == 0)
                out.push_back(c);
        return out;
    }

    FrameHarness h;
    wxTextCtrl* log = nullptr;
    std::deque<int> noticeAnswers;
    std::vector<NoticeRequest> notices;
    std::function<void()> onNotice;
    ClosableNoticeHook previousNoticeHook;
};

TEST_F(MyFrameMacroHost, IsReadyHoldsOnlyWhileNoAlarmStopOrForeignJobStands) {
    EXPECT_FALSE(h->IsReady()) << "not connected";
    Connect();
    EXPECT_TRUE(h->IsReady());
    struct Case {
        const char* name;
        std::atomic<bool>* flag;
        bool macroRunningToo;
        bool ready;
    };
    const Case cases[] = {
        {"stop", &h->session.stop, false, false},
        {"reset pending", &h->session.resetPend, false, false},
        {"reset owed", &h->needsReset, false, false},
        {"a job runs", &h->session.isRunning, false, false},
        {"the job's own macro", &h->session.isRunning, true, true},
    };
    for (const Case& c : cases) {
        *c.flag = true;
        h->session.macroRunning = c.macroRunningToo;
        EXPECT_EQ(h->IsReady(), c.ready) << c.name;
        *c.flag = false;
        h->session.macroRunning = false;
    }
    // The board's alarms count from the status that reports them, also once the stop they caused
    // is out of the way.
    for (const boardsim::SimInput input : {boardsim::SimInput::EStop, boardsim::SimInput::LimitX,
                                           boardsim::SimInput::LimitY, boardsim::SimInput::LimitZ}) {
        h.Sim().WithModel([input](boardsim::BoardModel& m) { m.SetInput(input, true); });
        ASSERT_TRUE(h.PumpUntil([&] { return h->session.stop.load(); }));
        h->session.stop = false;
        EXPECT_FALSE(h->IsReady()) << static_cast<int>(input);
        h.Sim().WithModel([input](boardsim::BoardModel& m) { m.SetInput(input, false); });
        // The released e-stop stays latched on the board until a reset.
        h->session.client.SendSimpleCommand(PacketType::ResetController);
        ASSERT_TRUE(h.PumpUntil([&] { return h->session.client.CachedStatus().lf == 0; }));
        h->session.stop = false;
        EXPECT_TRUE(h->IsReady()) << static_cast<int>(input);
    }
}

TEST_F(MyFrameMacroHost, ProbeSendsItsPacketAndTakesOnlyItsOwnReplyOnce) {
    Connect();
    h.Sim().WithModel([](boardsim::BoardModel& m) {
        m.SetProbeTrigger(boardsim::PositionCondition{kAxisZ, true, -2.0});
    });
    const std::size_t mark = h.PacketMark();
    ASSERT_TRUE(h->StartProbe(3, -1, 5.0, 10.0));
    const std::uint32_t sequence = h->session.client.ProbeSeq();
    double x = 9, y = 9, z = 9;
    int result = -1;
    ASSERT_TRUE(h.PumpUntil([&] { return (result = h->GetProbeResult(x, y, z)) >= 0; }));
    EXPECT_EQ(result, boardsim::kProbeTripped);
    const std::array<double, 4> at = h.Sim().WithModel([](boardsim::BoardModel& m) { return m.Position(); });
    EXPECT_NEAR(z, at[2], 0.05);
    EXPECT_NEAR(z, -2.0, 0.1);
    EXPECT_NEAR(x, at[0], 1e-9);
    // Taken once.
    EXPECT_EQ(h->GetProbeResult(x, y, z), -1);
    std::vector<boardsim::PacketRecord> probes;
    for (const boardsim::PacketRecord& p : h.PacketsSince(mark))
        if (p.Is(PacketType::ProbeMove)) probes.push_back(p);
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0].length, 20u);
    EXPECT_EQ(probes[0].sequenceId, sequence);
    EXPECT_EQ(probes[0].fields, "axis=3 dir=-1 feed=5 travel=10");

    // A reply that echoes another id is not this probe's; a steps per mm of 0 gives 0.
    h.Sim().WithModel([](boardsim::BoardModel& m) { m.SetProbeTrigger(std::nullopt); });
    h.Sim().AddFault(PacketType::ProbeMove, {boardsim::FaultKind::WrongSequence, 1, 1});
    const std::size_t second = h.PacketMark();
    ASSERT_TRUE(h->StartProbe(3, 1, 20.0, 1.0));
    ASSERT_TRUE(
        h.PumpUntil([&] { return h.Sim().RepliesSent() > 0 && h->session.client.ProbeSeq() != sequence; }));
    ASSERT_TRUE(h.Sim().WaitUntil([](const boardsim::BoardModel& m) { return !m.Moving(); }));
    ASSERT_TRUE(h.WaitTicks(3));
    EXPECT_EQ(h->GetProbeResult(x, y, z), -1);
    EXPECT_EQ(h.CommandsSince(second).size(), 1u);

    const float zScale = axisStepsPerMm[2].load();
    axisStepsPerMm[2] = 0;
    ASSERT_TRUE(h->StartProbe(3, 1, 20.0, 1.0));
    ASSERT_TRUE(h.PumpUntil([&] { return (result = h->GetProbeResult(x, y, z)) >= 0; }));
    axisStepsPerMm[2] = zScale;
    EXPECT_EQ(result, boardsim::kProbeTravelUsedUp);
    EXPECT_EQ(z, 0.0);

    // What does not fit the wire's float never goes out.
    const std::size_t third = h.PacketMark();
    EXPECT_FALSE(h->StartProbe(3, -1, 1e300, 10.0));
    EXPECT_FALSE(h->StartProbe(3, -1, 5.0, -1e300));
    h.WaitTicks(1);
    EXPECT_TRUE(MacroPackets(third).empty());
}

TEST_F(MyFrameMacroHost, MoveToSendsOneRestToRestSegmentAndEndsWhenTheBoardExecutedIt) {
    Connect();
    const std::size_t mark = h.PacketMark();
    // Each move ends where GetPos then shows the tool, and the next one starts there.
    h->LaunchMacroAsync(
        "MoveTo({x = 3, y = 4, feed = 600}) local x, y = GetPos() print(x, y) "
        "for i = 1, 6 do MoveTo({x = 3 + i, feed = 1200}) x = GetPos() "
        "if math.abs(x - 3 - i) > 1e-6 then error('at ' .. x) end end",
        wxT("t"));
    ASSERT_TRUE(h.PumpUntil([&] { return LogHas("[t OK]\n") || LogHas("[t ERROR]\n"); }));
    ASSERT_TRUE(LogHas("[t OK]\n")) << Log();
    EXPECT_TRUE(h.Sim().Record().Mismatches().empty());
    std::vector<SegmentRecord> sent;
    for (const boardsim::PacketRecord& p : h.PacketsSince(mark))
        if (p.Is(PacketType::LoadSegment)) sent.insert(sent.end(), p.segments.begin(), p.segments.end());
    ASSERT_EQ(sent.size(), 7u);
    EXPECT_EQ(sent[0].flags, 0);
    EXPECT_FLOAT_EQ(sent[0].x1, 3.0f);
    EXPECT_FLOAT_EQ(sent[0].y1, 4.0f);
    EXPECT_FLOAT_EQ(sent[0].vStart, 0.0f);
    EXPECT_FLOAT_EQ(sent[0].vEnd, 0.0f);
    EXPECT_FLOAT_EQ(sent[0].feed, 10.0f);
    EXPECT_EQ(h.Sim().Status().lastExecSeg, sent.back().segmentId);
    // Done only once the board executed it: the tool stood at the target.
    EXPECT_TRUE(LogHas("3.0\t4.0\n")) << Log();
    const std::vector<std::string> commands = h.CommandsSince(mark);
    EXPECT_EQ(std::find(commands.begin(), commands.end(), "StopMotion"), commands.end());
}

TEST_F(MyFrameMacroHost, AMoveWhoseWaitIsAbortedIsStoppedOnTheBoard) {
    Connect();
    h->LaunchMacroAsync("MoveTo({x = 30, feed = 120})", wxT("t"));
    ASSERT_TRUE(h.PumpUntil([&] { return h.Sim().Status().stepsX > 80; }));
    const std::size_t mark = h.PacketMark();
    h->macroEngine.RequestAbort();
    ASSERT_TRUE(WaitLog("[t ERROR]\n")) << Log();
    const std::vector<std::string> after = h.CommandsSince(mark);
    EXPECT_NE(std::find(after.begin(), after.end(), "StopMotion"), after.end());
    ASSERT_TRUE(h.Sim().WaitUntil([](const boardsim::BoardModel& m) { return !m.Moving(); }));
    EXPECT_LT(h.Sim().WithModel([](boardsim::BoardModel& m) { return m.Position()[0]; }), 29.0);
}

// An abort between the launch and the run's start (the close joins the macro thread right after
// its abort) keeps the script from starting at all.
TEST_F(MyFrameMacroHost, AnAsynchronousRunDoesNotStartAfterAnAbortSinceItsLaunch) {
    const std::uint64_t launched = h->macroEngine.AbortGeneration();
    h->macroEngine.RequestAbort();
    h->RunMacroThread("Message('ran')", wxT("t"), launched);
    ASSERT_TRUE(WaitLog("[t ERROR]\n")) << Log();
    EXPECT_FALSE(LogHas("ran")) << Log();
}

TEST_F(MyFrameMacroHost, TheNoticeIsAnsweredClosedByAnAbortAndNotShownWhileClosing) {
    noticeAnswers = {wxID_OK, wxID_CANCEL};
    h->LaunchMacroAsync("print(WaitForResume('go on?')) print(WaitForResume())", wxT("t"));
    ASSERT_TRUE(WaitLog("[t OK]\n")) << Log();
    EXPECT_TRUE(LogHas("true\nfalse\n")) << Log();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].message, wxT("go on?"));
    EXPECT_EQ(notices[0].caption, Tr(wxT("caption.macro_notice")));
    EXPECT_EQ(notices[0].okLabel, Tr(wxT("button.macro_continue")));
    EXPECT_EQ(notices[0].cancelLabel, Tr(wxT("button.macro_cancel")));
    EXPECT_EQ(notices[1].message, wxString::FromUTF8("Cambia la herramienta y pulsa Continuar."));

    // An abort while the notice shows closes it as cancelled and ends the macro as aborted; the
    // next notice is not answered by it.
    notices.clear();
    onNotice = [this] { h->macroEngine.RequestAbort(); };
    h->LaunchMacroAsync("WaitForResume('held')", wxT("a"));
    ASSERT_TRUE(WaitLog("[a ERROR]\n")) << Log();
    EXPECT_TRUE(LogHas("macro abortado")) << Log();
    EXPECT_EQ(notices.size(), 1u);
    h.Pump();
    onNotice = nullptr;
    h->MacroPromptStart("next");
    EXPECT_EQ(h->MacroPromptResult(), -1);
    h->session.closing = true;
    h.Pump();
    h->session.closing = false;
    EXPECT_EQ(h->MacroPromptResult(), 0);
    EXPECT_EQ(notices.size(), 1u) << "shown while closing";
}

TEST_F(MyFrameMacroHost, AnMcodeMacroPausedMidMoveIsStoppedByTheOperatorNotFailed) {
    PutMacro("M100.lua", "MoveTo({x = 2, y = 30, feed = 300}) Message('after')");
    Connect();
    Load("G1 X2 F600\nM100\nG1 X4\n");
    RunUntilMacroMoves();
    const std::size_t mark = h.PacketMark();
    ClickPause();
    ASSERT_TRUE(h.PumpUntil([&] { return h->session.isPaused.load() && !h->session.macroRunning.load(); }));
    ASSERT_TRUE(WaitLog("[M100 detenida por el operario]\n")) << Log();
    EXPECT_FALSE(LogHas("after")) << Log();
    EXPECT_EQ(h->eventCode, JobEvent::MacroAbortedByPause);
    h.WaitTicks(3);
    EXPECT_FALSE(SawFailureWarning(wxT("M100")));
    // The pause holds the board: no stop that would make the job unresumable, and nothing of the
    // macro after its abort.
    const std::vector<std::string> after = h.CommandsSince(mark);
    EXPECT_EQ(std::find(after.begin(), after.end(), "StopMotion"), after.end());
    EXPECT_TRUE(MacroPackets(mark).empty());
    EXPECT_TRUE(h->session.isPaused.load());
}

TEST_F(MyFrameMacroHost, AFailingMcodeMacroPausesTheJobAndWarns) {
    PutMacro("M101.lua", "Message('trying') error('boom')");
    Connect();
    Load("G1 X2 F600\nM101\nG1 X4\n");
    ClickRun();
    ASSERT_TRUE(h.PumpUntil([&] { return h->session.isPaused.load(); }));
    EXPECT_EQ(h->eventCode, JobEvent::MacroFailed);
    ASSERT_TRUE(WaitLog("[M101 ERROR]\n")) << Log();
    EXPECT_TRUE(LogHas("trying\n")) << Log();
    EXPECT_TRUE(SawFailureWarning(wxT("M101")));
}

TEST_F(MyFrameMacroHost, AnAlarmDuringAnMcodeMacroLeavesNoPacketOfItAfterwards) {
    PutMacro("M100.lua", "for i = 1, 40 do MoveTo({x = 2, y = i, feed = 300}) SetTorch(true) end");
    Connect();
    Load("G1 X2 F600\nM100\nG1 X4\n");
    RunUntilMacroMoves();
    h.Sim().WithModel([](boardsim::BoardModel& m) { m.SetInput(boardsim::SimInput::EStop, true); });
    ASSERT_TRUE(h.PumpUntil([&] { return h->session.stop.load(); }));
    const std::size_t mark = h.PacketMark();
    ASSERT_TRUE(h.PumpUntil([&] { return !h->session.macroRunning.load(); }));
    ASSERT_TRUE(WaitLog("[M100 ERROR]\n")) << Log();
    h.WaitTicks(3);
    EXPECT_TRUE(MacroPackets(mark).empty());
    EXPECT_FALSE(h.Sim().WithModel([](boardsim::BoardModel& m) { return m.Output(1); }));
}

TEST_F(MyFrameMacroHost, EventScriptsAtConnectReconnectAndDuringAJob) {
    PutMacro("events/onConnect.lua", "Sleep(300) Message('connected')");
    PutMacro("events/onProbeTrip.lua", "Message('probe')");
    // The macro folder's own copy does not run while events has one.
    PutMacro("onConnect.lua", "Message('wrong one')");
    h.Sim().WithModel([](boardsim::BoardModel& m) { m.SetInput(boardsim::SimInput::Probe, true); });
    Connect();
    ASSERT_TRUE(WaitLog("[onConnect OK]\n")) << Log();
    EXPECT_TRUE(LogHas("[onProbeTrip] saltado: hay un macro en curso\n")) << Log();
    EXPECT_FALSE(LogHas("wrong one")) << Log();
    EXPECT_FALSE(LogHas("probe\n")) << Log();

    // A reconnect fires onConnect again; the probe held over it trips again.
    h.ClickConnect();
    ASSERT_FALSE(h->session.connected.load());
    log->Clear();
    h.Sim().WithModel([](boardsim::BoardModel& m) { m.SetInput(boardsim::SimInput::Probe, false); });
    Connect();
    ASSERT_TRUE(WaitLog("[onConnect OK]\n")) << Log();
    EXPECT_FALSE(LogHas("onProgramEnd")) << Log();

    // An event script during a job cannot act on the machine.
    PutMacro("events/onProgramStart.lua", "SetTorch(true)");
    Load("G1 X2 F600\n");
    const std::size_t mark = h.PacketMark();
    ClickRun();
    ASSERT_TRUE(WaitLog("[onProgramStart ERROR]\n")) << Log();
    EXPECT_TRUE(LogHas("machine not ready")) << Log();
    for (const std::string& c : h.CommandsSince(mark)) EXPECT_NE(c, "SetOut1 out1=1");
}

// The notice itself, not its test hook: a close asked for by a deferred call ends the real dialog
// from within its modal loop.
TEST(ClosableNotice, ADeferredCloseEndsTheRealDialogAsCancelled) {
    FrameHarness h;
    NoticeCloser closer;
    bool closeAsked = false;
    bool fallbackFired = false;
    h->CallAfter([&] {
        closeAsked = true;
        closer.Close();
    });
    // Only against a hang: a dialog that the close did not end is ended here.
    wxTimer fallback;
    fallback.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        fallbackFired = true;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<wxDialog*>(w); dialog && dialog->IsModal())
                dialog->EndModal(wxID_OK);
    });
    fallback.StartOnce(15000);
    NoticeRequest request;
    request.message = wxT("notice");
    request.caption = wxT("caption");
    request.okLabel = wxT("go on");
    request.cancelLabel = wxT("stop");
    const ClosableNoticeHook previous = SetClosableNoticeHook(nullptr);
    const int answer = ShowClosableNotice(&h.Frame(), request, closer);
    SetClosableNoticeHook(previous);
    EXPECT_TRUE(closeAsked);
    EXPECT_FALSE(fallbackFired);
    EXPECT_EQ(answer, wxID_CANCEL);
    EXPECT_FALSE(closer.close) << "the closer outlived its notice";
}

}  // namespace
