// Macros and the job against the board simulator: the program events follow a program run, not
// the manual moves that run as a job (a jog, go to zero, an MDI line, an idle macro's move); while
// an event script or a test run is active the operator's motion is refused, from the buttons and
// the remote's keys alike, until the editor's stop or Escape ends the run.
#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/textctrl.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "core/UiTexts.h"
#include "job/FrameEvents.h"
#include "job/logic/JobControl.h"
#include "tests/support/TestSupport.h"
#include "tests/window_support/FrameHarness.h"
#include "ui/Banner.h"
#include "ui/RoundedChoice.h"

namespace {

using framehx::FrameHarness;

class MyFrameMacroJob : public testing::Test {
protected:
    MyFrameMacroJob() : h(framehx::JobOptions(4)) {}
    void SetUp() override {
        log = new wxTextCtrl(&h.Frame(), wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                             wxTE_MULTILINE | wxTE_READONLY);
        h->macroLog = log;
        h->settings.arcMonitorEnabled = false;
    }
    void TearDown() override {
        h->macroEngine.RequestAbort();
        h.PumpUntil([&] { return !h->MacroRunActive(); });
        if (h.FrameAlive() && h->session.connected.load()) h.ClickConnect();
    }
    void PutMacro(const std::string& relative, const std::string& text) {
        std::filesystem::create_directories((h.Dir() / "macros" / relative).parent_path());
        testsupport::WriteFile(h.Dir() / "macros" / relative, text);
    }
    std::string Log() const { return log->GetValue().utf8_string(); }
    std::size_t LogCount(const std::string& text) const {
        const std::string all = Log();
        std::size_t count = 0;
        for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++count;
        return count;
    }
    // The machine idle, the job flag down and no macro left running, seen by a few more ticks.
    bool Settled() {
        const bool idle = h.PumpUntil([&] {
            return !h->session.isRunning.load() && !h->MacroRunActive() &&
                   !h.Sim().WithModel([](boardsim::BoardModel& m) { return m.Moving(); });
        });
        return idle && h.WaitTicks(3) && h.PumpUntil([&] { return !h->MacroRunActive(); });
    }
    FrameHarness h;
    wxTextCtrl* log = nullptr;
};

TEST_F(MyFrameMacroJob, ProgramEventsFollowAProgramRunAndNoManualMove) {
    PutMacro("events/onProgramStart.lua", "Message('start')");
    PutMacro("events/onProgramEnd.lua", "Message('end')");
    ASSERT_TRUE(h.ConnectSettled());
    ASSERT_TRUE(h.LoadProgram("G1 X2 F600\n"));

    struct Manual {
        const char* name;
        std::function<void()> move;
    };
    const Manual moves[] = {
        {"continuous jog",
         [&] {
             h.MouseDown(h->jogButtons[0]);
             h.WaitTicks(4);
             h.MouseUp(h->jogButtons[0]);
         }},
        {"go to zero", [&] { h.Click(h->btnGoToZero); }},
        {"MDI line", [&] { h.TypeAndEnter(h->mdiEntry, wxT("G0 X3")); }},
        {"idle macro move", [&] { h->LaunchMacroAsync("MoveTo({x = 1})", wxT("Probar")); }},
    };
    for (const Manual& m : moves) {
        const std::uint64_t statuses = h->session.StatusesAccepted();
        m.move();
        ASSERT_TRUE(Settled()) << m.name;
        EXPECT_GT(h->session.StatusesAccepted(), statuses + 3) << m.name;
        EXPECT_EQ(LogCount("onProgram"), 0u) << m.name << ": " << Log();
    }
    EXPECT_EQ(LogCount("[Probar OK]"), 1u) << Log();

    h.Click(h->btnRun);
    ASSERT_TRUE(h.PumpUntil([&] { return LogCount("[onProgramEnd OK]") == 1; })) << Log();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(LogCount("[onProgramStart OK]"), 1u) << Log();
    EXPECT_EQ(LogCount("[onProgramEnd OK]"), 1u) << Log();
    EXPECT_EQ(LogCount("onProgram"), 2u) << Log();
}

// A program run over before the first status the window handles: the status tick is held from
// before the run until the board has run it all, so no tick ever shows it running. Its start still
// fires at that first status, and its end once the start script has run, each once, for Run and
// run from a line.
TEST_F(MyFrameMacroJob, ARunOverBeforeItsFirstStatusStillStartsAndEnds) {
    PutMacro("events/onProgramStart.lua", "Sleep(300) Message('start')");
    PutMacro("events/onProgramEnd.lua", "Message('end')");
    ASSERT_TRUE(h.ConnectSettled());
    ASSERT_TRUE(h.LoadProgram("G0 X1\nG1 X2 F600\n"));

    struct Way {
        const char* name;
        std::function<void()> run;
    };
    const Way ways[] = {
        {"Run", [&] { h.Click(h->btnRun); }},
        {"run from a line",
         [&] {
             h->lineEntry->ChangeValue(wxT("1"));
             h.messageAnswers = {wxYES};
             h.Click(h->btnRunFromLine);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // The last run's torch-off seen by a status: a first move held for one would wait for a
        // tick.
        ASSERT_TRUE(h.PumpUntil([&] {
            const TorchView torch = h->TorchNow();
            return !TorchMayBeLit(torch) && !torch.unconfirmed;
        }));
        log->Clear();
        // Held: the flag that says a status notification waits is raised while none waits, so
        // the poll thread queues none; the window's other events still run.
        while (h->statusNotifyQueued.exchange(true)) h.Pump();
        way.run();
        ASSERT_TRUE(h->session.isRunning.load());
        ASSERT_FALSE(h->heldFirstMove.armed);
        // The whole job sent, every record taken by the board, and the board at rest.
        ASSERT_TRUE(h.PumpUntil([&] {
            bool allSent = false;
            {
                const std::lock_guard lock(h->session.segMutex);
                allSent = !h->session.segments.empty() && h->session.nextIndex == h->session.segments.size();
            }
            const StatusReply s = h->session.client.CachedStatus();
            return allSent && !h->planPending.load() && h->session.RecordsInFlight() == 0 &&
                   !s.MotionActive() && s.QueueEmpty();
        }));
        ASSERT_NEAR(h->session.client.CachedStatus().stepsX, 2 * 80, 1);
        // Let go: the first tick, as the waiting notification makes it, shows the run over.
        wxCommandEvent status(EVT_CONTROLLER_NOTIFY, 0);
        status.SetInt(StatusReceived);
        h->OnControllerNotify(status);
        EXPECT_FALSE(h->session.isRunning.load()) << "the first status shows the run over";
        // The end falls due at the next ticks, while the start script still sleeps.
        h.PumpUntil([&] { return LogCount("[onProgramEnd") > 0; }, std::chrono::seconds(5));
        ASSERT_TRUE(Settled());
        EXPECT_EQ(LogCount("[onProgramStart OK]"), 1u) << Log();
        EXPECT_EQ(LogCount("[onProgramEnd OK]"), 1u) << Log();
        EXPECT_EQ(LogCount("onProgram"), 2u) << Log();
        EXPECT_LT(Log().find("[onProgramStart OK]"), Log().find("[onProgramEnd OK]")) << Log();
    }
}

// Run, Pause, then a run from line 1 (Yes) ends the first run while the second begins: the first
// run's end script, slow, still holds the engine when the second run's start falls due. The start
// waits for it instead of being skipped: each run's start and end run once, in order.
TEST_F(MyFrameMacroJob, ARunsStartWaitsBehindTheLastRunsSlowEndScript) {
    PutMacro("events/onProgramStart.lua", "Message('start')");
    PutMacro("events/onProgramEnd.lua", "Sleep(800) Message('end')");
    ASSERT_TRUE(h.ConnectSettled());
    ASSERT_TRUE(h.LoadProgram("G1 X20 F600\nG1 X40\n"));
    h.Click(h->btnRun);
    ASSERT_TRUE(h.PumpUntil([&] {
        return LogCount("[onProgramStart OK]") == 1 && h->GetMachinePosition().x > 2;
    })) << Log();
    wxCommandEvent pause(wxEVT_BUTTON, 0);
    h->OnBtnPauseClicked(pause);
    ASSERT_TRUE(h.PumpUntil([&] { return h->session.isPaused.load(); }));
    ASSERT_TRUE(h.WaitTicks(2));
    h->lineEntry->ChangeValue(wxT("1"));
    h.messageAnswers = {wxYES};
    h.Click(h->btnRunFromLine);
    ASSERT_TRUE(h.PumpUntil([&] { return LogCount("[onProgramEnd OK]") == 2; }, std::chrono::seconds(8)))
        << Log();
    ASSERT_TRUE(Settled());
    const std::string text = Log();
    EXPECT_EQ(LogCount("[onProgramStart OK]"), 2u) << text;
    EXPECT_EQ(LogCount("[onProgramEnd OK]"), 2u) << text;
    EXPECT_EQ(LogCount("saltado"), 0u) << text;
    const std::size_t start1 = text.find("[onProgramStart OK]");
    const std::size_t end1 = text.find("[onProgramEnd OK]");
    const std::size_t start2 = text.find("[onProgramStart OK]", start1 + 1);
    const std::size_t end2 = text.find("[onProgramEnd OK]", end1 + 1);
    EXPECT_LT(start1, end1) << text;
    EXPECT_LT(end1, start2) << text;
    EXPECT_LT(start2, end2) << text;
}

// The reader's key events, as the remote keys tests send them: Right (X+) and Escape.
constexpr int kVkRight = 0x27;
constexpr int kVkEscape = 0x1B;
const wxString kKeyboard = wxT("VID_046D&PID_C31C");

void Key(FrameHarness& h, wxEventType type, int code) {
    wxCommandEvent event(type, 0);
    event.SetInt(code);
    event.SetString(kKeyboard);
    h->GetEventHandler()->ProcessEvent(event);
    h.Pump();
}

bool IsMotion(const std::string& command) {
    for (const char* prefix : {"LoadSegment", "SegmentBatch", "Jog", "ResetController", "FlushQueue"})
        if (command.rfind(prefix, 0) == 0) return true;
    return false;
}

TEST_F(MyFrameMacroJob, AMacroRunRefusesTheOperatorsMotionUntilItIsEnded) {
    h->consoleInFront = [] { return true; };
    ASSERT_TRUE(h.ConnectSettled());
    ASSERT_TRUE(h.LoadProgram("G1 X2 F600\n"));
    const wxString refusal = Tr(wxT("message.macro_run_blocks_motion"));
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "ended by Escape" : "ended by the editor's stop");
        h->LaunchMacroAsync("while true do Sleep(10) end", wxT("Probar"));
        ASSERT_TRUE(h->MacroRunActive());
        const std::size_t mark = h.PacketMark();
        struct Operation {
            const char* name;
            std::function<void()> act;
            bool banner;  // a key that repeats: the refusal is a banner message
        };
        const Operation operations[] = {
            {"Run", [&] { h.Click(h->btnRun); }, false},
            {"run from a line",
             [&] {
                 h->lineEntry->ChangeValue(wxT("0"));
                 h.Click(h->btnRunFromLine);
             },
             false},
            {"MDI", [&] { h.TypeAndEnter(h->mdiEntry, wxT("G0 X3")); }, false},
            {"go to zero", [&] { h.Click(h->btnGoToZero); }, false},
            {"jog button",
             [&] {
                 h.MouseDown(h->jogButtons[0]);
                 h.MouseUp(h->jogButtons[0]);
             },
             false},
            {"step jog button",
             [&] {
                 h->jogStepChoice->SetSelection(2);
                 h.MouseDown(h->jogButtons[0]);
                 h.MouseUp(h->jogButtons[0]);
                 h->jogStepChoice->SetSelection(0);
             },
             false},
            {"remote jog key",
             [&] {
                 h->bannerText->SetLabel(wxEmptyString);
                 // Out of the MDI entry, which keeps the focus after its line, as a click would.
                 h->jogButtons[0]->SetFocus();
                 h.Pump();
                 Key(h, EVT_MANDO_KEY_DOWN, kVkRight);
                 Key(h, EVT_MANDO_KEY_UP, kVkRight);
             },
             true},
        };
        for (const Operation& op : operations) {
            h.messages.clear();
            op.act();
            if (op.banner)
                EXPECT_EQ(h->bannerText->GetLabel(), refusal) << op.name;
            else
                EXPECT_TRUE(h.SawMessage(wxT("message.macro_run_blocks_motion"))) << op.name;
            EXPECT_FALSE(h->session.isRunning.load()) << op.name;
        }
        ASSERT_TRUE(h.WaitTicks(3));
        for (const std::string& c : h.CommandsSince(mark)) EXPECT_FALSE(IsMotion(c)) << c;

        if (escape) {
            Key(h, EVT_MANDO_KEY_DOWN, kVkEscape);
            Key(h, EVT_MANDO_KEY_UP, kVkEscape);
        } else {
            wxCommandEvent stop(wxEVT_BUTTON, 0);
            h->OnMacroStop(stop);
        }
        ASSERT_TRUE(h.PumpUntil([&] { return !h->MacroRunActive(); }));
        if (escape) h.Click(h->btnRun);  // the reset Escape owes
        const std::size_t after = h.PacketMark();
        Key(h, EVT_MANDO_KEY_DOWN, kVkRight);
        Key(h, EVT_MANDO_KEY_UP, kVkRight);
        // The reset's packet may land after the mark: only the jog's own count.
        const auto jogCommands = [&] {
            std::vector<std::string> out;
            for (const std::string& command : h.CommandsSince(after))
                if (command.rfind("Jog", 0) == 0 || command == "StopJog") out.push_back(command);
            return out;
        };
        h.PumpUntil([&] { return jogCommands().size() >= 2; });
        const std::vector<std::string> jog = jogCommands();
        ASSERT_GE(jog.size(), 2u);
        EXPECT_EQ(jog[0].rfind("Jog axis=1", 0), 0u) << jog[0];
        EXPECT_EQ(jog[1], "StopJog");
    }
}

}  // namespace
