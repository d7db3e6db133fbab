// Macros and the job against the board simulator: the program events follow a program run, not
// the manual moves that run as a job (a jog, go to zero, an MDI line, an idle macro's move).
#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/TestSupport.h"
#include "tests/window_support/FrameHarness.h"

namespace {

using framehx::FrameHarness;

framehx::HarnessOptions Options() {
    framehx::HarnessOptions options;
    options.timeScale = 4;
    options.extraSettings = "SafeZMm=5\n";
    return options;
}

class MyFrameMacroJob : public testing::Test {
protected:
    MyFrameMacroJob() : h(Options()) {}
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

}  // namespace
