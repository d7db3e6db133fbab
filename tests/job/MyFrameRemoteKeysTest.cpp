// The remote's keys on the main window against the board simulator: Escape as the emergency stop
// (a job, a remote jog, a macro of either kind, a plan being computed, the console in the
// background: the board stopped, every output off, nothing sent afterwards); a continuous jog
// from a key, step jogs, the A keys; focus x source x bound x editing, and the release that must
// never be lost to a focused entry; learning a key and a device; the frame's key hook; the step
// mode keys; the trace keys; the notices; held keys freed again by a rebind, the window left,
// Escape and a disconnect; and the keys of a real keyboard through the reader.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <wx/defs.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/UiTexts.h"
#include "job/CncRemote.h"
#include "job/FrameEvents.h"
#include "job/logic/RemoteKeyCodes.h"
#include "tests/job/JobPrograms.h"
#include "tests/support/TestSupport.h"
#include "tests/window_support/FakeInputDevices.h"
#include "tests/window_support/FrameHarness.h"
#include "ui/Banner.h"
#include "ui/FlatButton.h"
#include "ui/RoundedChoice.h"

namespace remote_keys_test {
namespace {

using framehx::FrameHarness;
using framehx::HarnessOptions;
using jobprograms::CircleProgram;

const wxString kMainKeyboard = wxT("VID_046D&PID_C31C");
const wxString kRemote = wxT("VID_04D9&PID_1203");

// Windows virtual keys, as the reader's events carry them.
constexpr int kVkEscape = 0x1B;
constexpr int kVkPageUp = 0x21;
constexpr int kVkHome = 0x24;
constexpr int kVkLeft = 0x25;
constexpr int kVkUp = 0x26;
constexpr int kVkRight = 0x27;
constexpr int kVkInsert = 0x2D;
constexpr int kVkNum0 = 0x60;
constexpr int kVkNum5 = 0x65;
constexpr int kVkNumDecimal = 0x6E;
constexpr int kVkNumMultiply = 0x6A;
constexpr int kVkF1 = 0x70;
constexpr int kVkF3 = 0x72;
constexpr int kVkQ = 0x51;

// A board whose clock hardly moves: a step or a move sent stays on its way.
constexpr double kStillBoard = 1e-6;

HarnessOptions Options(double timeScale = 1.0, bool show = false, const std::string& extra = "") {
    HarnessOptions options;
    options.timeScale = timeScale;
    options.show = show;
    // The harness's file ends in its [Motion] group; A jogs on its own.
    options.extraSettings = "SafeZMm=5\nASlaveOf=0\n" + extra;
    return options;
}

class MyFrameRemoteKeys : public testing::Test {
protected:
    void Start(const HarnessOptions& options = Options(), bool connect = true) {
        h = std::make_unique<FrameHarness>(options);
        F().consoleInFront = [this] { return inFront; };
        F().remoteClockMs = [this] { return nowMs; };
        if (connect) {
            ASSERT_TRUE(h->ConnectSettled());
        }
    }
    void TearDown() override {
        if (h && h->FrameAlive() && F().session.connected.load()) h->ClickConnect();
    }
    MyFrame& F() { return h->Frame(); }

    void Key(wxEventType type, int code, const wxString& label) {
        wxCommandEvent event(type, 0);
        event.SetInt(code);
        event.SetString(label);
        F().GetEventHandler()->ProcessEvent(event);
        h->Pump();
    }
    void Down(int code, const wxString& label = kMainKeyboard) { Key(EVT_MANDO_KEY_DOWN, code, label); }
    void Up(int code, const wxString& label = kMainKeyboard) { Key(EVT_MANDO_KEY_UP, code, label); }
    void Tap(int code, const wxString& label = kMainKeyboard) {
        Down(code, label);
        Up(code, label);
    }

    std::vector<std::string> Commands(std::size_t mark, std::size_t count) {
        h->PumpUntil([&] { return h->CommandsSince(mark).size() >= count; });
        return h->CommandsSince(mark);
    }
    // What the board received since `mark` once a few statuses have ticked (nothing more is on its way).
    std::vector<std::string> Settled(std::size_t mark) {
        EXPECT_TRUE(h->WaitTicks(3));
        return h->CommandsSince(mark);
    }
    std::uint32_t BufferSize() {
        const std::lock_guard lock(F().session.segMutex);
        return static_cast<std::uint32_t>(F().session.segments.size());
    }
    void Load(const std::string& text) { ASSERT_TRUE(h->LoadProgram(text)); }
    void ClickRun() {
        wxCommandEvent click(wxEVT_BUTTON, 0);
        F().OnBtnRunClicked(click);
    }
    bool Focus(wxWindow* window) {
        window->SetFocus();
        return h->PumpUntil([&] { return wxWindow::FindFocus() == window; });
    }

    std::unique_ptr<FrameHarness> h;
    bool inFront = true;
    std::int64_t nowMs = 1000000;
};

// ---------------------------------------------------------------------------------------------
// Escape

struct EscapeCase {
    const char* name;
    enum class What { Cutting, RemoteJog, EventMacro, McodeMacro, Planning, Background } what;
};

class RemoteEscape : public MyFrameRemoteKeys, public testing::WithParamInterface<EscapeCase> {};

TEST_P(RemoteEscape, StopsTheBoardSwitchesEveryOutputOffAndSendsNothingAfterwards) {
    const EscapeCase& c = GetParam();
    using W = EscapeCase::What;
    Start();
    if (c.what == W::McodeMacro) {
        std::filesystem::create_directories(h->Dir() / "macros");
        testsupport::WriteFile(h->Dir() / "macros" / "M100.lua", "while true do end\n");
    }
    std::size_t mark = h->PacketMark();
    std::vector<std::string> expected = {"StopMotion", "SetOut1 out1=0", "SetOut2 out2=0", "SetOut3 out3=0"};
    switch (c.what) {
        case W::Cutting:
        case W::Background:
            Load(CircleProgram(2000, 600));
            mark = h->PacketMark();
            ClickRun();
            ASSERT_TRUE(h->PumpUntil([&] { return F().GetMachinePosition().y > 50.5; }));
            inFront = c.what != W::Background;
            break;
        case W::RemoteJog:
            Down(kVkRight);
            ASSERT_TRUE(F().remoteJogActive);
            ASSERT_EQ(Commands(mark, 1).size(), 1u);
            mark = h->PacketMark();
            expected.insert(expected.begin(), "StopJog");
            break;
        case W::EventMacro:
            F().LaunchMacroAsync("while true do end", wxT("t"));
            ASSERT_TRUE(F().macroThreadActive.load());
            break;
        case W::McodeMacro:
            Load("G0 X1\nM100\nG0 X2\n");
            mark = h->PacketMark();
            ClickRun();
            ASSERT_TRUE(h->PumpUntil([&] { return F().session.macroRunning.load(); }));
            break;
        case W::Planning:
            Load(CircleProgram(50000, 600));
            mark = h->PacketMark();
            ClickRun();
            break;
    }
    ASSERT_TRUE(c.what != W::Planning || F().planPending.load())
        << "the plan was done: the case tests nothing";
    const std::uint64_t generation = F().session.JobGeneration();
    wxCommandEvent escape(EVT_MANDO_KEY_DOWN, 0);
    escape.SetInt(kVkEscape);
    escape.SetString(kMainKeyboard);
    F().GetEventHandler()->ProcessEvent(escape);
    // At once, not at the next status: a macro is told to end, a plan being computed is dropped.
    EXPECT_TRUE(!F().macroEngine.IsBusy() || F().macroEngine.AbortRequested()) << c.name;
    EXPECT_NE(F().session.JobGeneration(), generation) << c.name;
    h->Pump();
    EXPECT_TRUE(F().needsReset.load());
    EXPECT_FALSE(F().session.feedEnable.load());
    EXPECT_FALSE(F().remoteJogActive);
    EXPECT_FALSE(F().btnPause->IsEnabled());
    EXPECT_FALSE(F().torchOn.load());
    EXPECT_FALSE(F().thcOutputOn);
    EXPECT_FALSE(F().out3On.load());
    EXPECT_EQ(BufferSize(), 0u);
    {
        const std::lock_guard lock(F().positionMutex);
        EXPECT_EQ(F().currentLine, 0);
    }

    // Every macro ends; a plan computed meanwhile is never installed; the job is over.
    ASSERT_TRUE(h->PumpUntil(
        [&] {
            return !F().macroThreadActive.load() && !F().session.macroRunning.load() &&
                   !F().planPending.load() && !F().session.isRunning.load();
        },
        std::chrono::seconds(60)));
    ASSERT_TRUE(h->WaitTicks(3));
    EXPECT_EQ(BufferSize(), 0u);
    std::vector<std::string> commands = h->CommandsSince(mark);
    commands.erase(commands.begin(), std::find(commands.begin(), commands.end(), expected.front()));
    // The next status sees the reset owed and stops the board once more, as for any alarm.
    expected.insert(expected.end(), {"StopMotion", "SetOut1 out1=0", "SetOut2 out2=0", "SetOut3 out3=0"});
    // The aborted M-code macro's own failure path switches the torch off once more, at its moment.
    if (c.what == W::McodeMacro)
        for (auto it = commands.begin(); it != commands.end(); ++it) {
            if (*it != "SetOut1 out1=0") continue;
            std::vector<std::string> without(commands.begin(), it);
            without.insert(without.end(), it + 1, commands.end());
            if (without == expected) {
                commands = without;
                break;
            }
        }
    EXPECT_EQ(commands, expected) << c.name;
    // Nothing of the job reached the board after the stop.
    const std::vector<boardsim::PacketRecord> packets = h->PacketsSince(mark);
    const auto stop = std::find_if(packets.begin(), packets.end(), [](const boardsim::PacketRecord& p) {
        return p.Is(PacketType::StopMotion);
    });
    ASSERT_NE(stop, packets.end());
    for (auto it = stop; it != packets.end(); ++it)
        EXPECT_FALSE(it->Is(PacketType::SegmentBatch) || it->Is(PacketType::LoadSegment)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(While, RemoteEscape,
                         testing::Values(EscapeCase{"Cutting", EscapeCase::What::Cutting},
                                         EscapeCase{"RemoteJog", EscapeCase::What::RemoteJog},
                                         EscapeCase{"EventMacro", EscapeCase::What::EventMacro},
                                         EscapeCase{"McodeMacro", EscapeCase::What::McodeMacro},
                                         EscapeCase{"Planning", EscapeCase::What::Planning},
                                         EscapeCase{"InTheBackground", EscapeCase::What::Background}),
                         [](const testing::TestParamInfo<EscapeCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(MyFrameRemoteKeys, AfterEscapeOnlyEscapeActsUntilTheReset) {
    Start();
    Down(kVkEscape);
    ASSERT_TRUE(F().needsReset.load());
    ASSERT_TRUE(h->WaitTicks(2));
    std::size_t mark = h->PacketMark();
    Tap(kVkRight);
    Tap(kVkF1, kRemote);
    EXPECT_TRUE(Settled(mark).empty());
    EXPECT_TRUE(h->messages.empty());

    ClickRun();  // the reset
    ASSERT_TRUE(h->PumpUntil([&] { return !F().needsReset.load() && !F().session.resetPend.load(); }));
    ASSERT_TRUE(h->WaitTicks(2));  // the reset's packet is in before the mark
    mark = h->PacketMark();
    Tap(kVkRight);
    const std::vector<std::string> commands = Commands(mark, 2);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].rfind("Jog axis=1 dir=1 steps=0", 0), 0u) << commands[0];
    EXPECT_EQ(commands[1], "StopJog");
}

TEST_F(MyFrameRemoteKeys, EscapeWithoutALinkDoesNothingAndOtherKeysIgnoreTheBackground) {
    Start(Options(), false);
    Down(kVkEscape);
    EXPECT_FALSE(F().needsReset.load());
    ASSERT_TRUE(h->ConnectSettled());
    inFront = false;
    const std::size_t mark = h->PacketMark();
    Tap(kVkRight);
    Tap(kVkRight, kRemote);
    Tap(0xFF25);
    EXPECT_TRUE(Settled(mark).empty());
}

// ---------------------------------------------------------------------------------------------
// Jogs

TEST_F(MyFrameRemoteKeys, AHeldKeyJogsOnceUntilItsReleaseAndOtherKeysWaitMeanwhile) {
    Start();
    const std::size_t mark = h->PacketMark();
    Down(kVkPageUp);
    Down(kVkPageUp);  // a repeat
    Tap(kVkRight);    // another jog key while the first is held
    Tap(kVkF1);       // a bound action
    Up(kVkPageUp);
    const std::vector<std::string> commands = Settled(mark);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].rfind("Jog axis=3 dir=1 steps=0", 0), 0u) << commands[0];
    EXPECT_EQ(commands[1], "StopJog");
    EXPECT_TRUE(F().manualMoveSinceRun);
}

struct StepCase {
    const char* name;
    int stepIndex;
    int vk;
    bool aSlaved;
    // The board's commands for a press and release.
    std::vector<std::string> prefixes;
};

class RemoteJogKinds : public MyFrameRemoteKeys, public testing::WithParamInterface<StepCase> {};

TEST_P(RemoteJogKinds, SendWhatTheStepModeAndTheAxisSay) {
    const StepCase& c = GetParam();
    Start(Options(kStillBoard, false, c.aSlaved ? "ASlaveOf=1\n" : ""));
    F().jogStepChoice->SetSelection(c.stepIndex);
    const std::size_t mark = h->PacketMark();
    Down(c.vk);
    EXPECT_EQ(F().remoteJogActive, !c.prefixes.empty()) << c.name;
    Up(c.vk);
    EXPECT_FALSE(F().remoteJogActive) << c.name;
    const std::vector<std::string> commands = Settled(mark);
    ASSERT_EQ(commands.size(), c.prefixes.size()) << c.name;
    for (std::size_t i = 0; i < commands.size(); ++i)
        EXPECT_EQ(commands[i].rfind(c.prefixes[i], 0), 0u) << c.name << ": " << commands[i];
}

INSTANTIATE_TEST_SUITE_P(
    Table, RemoteJogKinds,
    testing::Values(StepCase{"ContinuousX", 0, kVkRight, false, {"Jog axis=1 dir=1 steps=0", "StopJog"}},
                    // An idle step jog is one segment; its release sends nothing.
                    StepCase{"StepX10", 2, kVkRight, false, {"LoadSegment"}},
                    StepCase{
                        "AContinuousInStepMode", 3, kVkHome, false, {"Jog axis=4 dir=1 steps=0", "StopJog"}},
                    StepCase{"ASlavedDoesNothing", 0, kVkHome, true, {}}),
    [](const testing::TestParamInfo<StepCase>& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------------------------------------
// Focus

struct FocusCase {
    const char* name;
    enum class Control { MdiEntry, StepChoice } control;
    int vk;
    bool fromRemote;
    bool keepsFocus;
    const char* command;  // the prefix of the one command sent, or null for none
    bool fieldBanner = false;
};

class RemoteKeyFocus : public MyFrameRemoteKeys, public testing::WithParamInterface<FocusCase> {};

TEST_P(RemoteKeyFocus, AFocusedControlKeepsTheKeysItNeedsFromOtherKeyboards) {
    const FocusCase& c = GetParam();
    Start(Options(1.0, true));
    F().settings.learnedRemoteDevice = kRemote;
    F().settings.jogKeys.keyZeroX = WXK_F1;
    wxWindow* control = c.control == FocusCase::Control::MdiEntry ? static_cast<wxWindow*>(F().mdiEntry)
                                                                  : static_cast<wxWindow*>(F().jogStepChoice);
    ASSERT_TRUE(Focus(control));
    const int selection = F().jogStepChoice->GetSelection();
    const std::size_t mark = h->PacketMark();
    Down(c.vk, c.fromRemote ? kRemote : kMainKeyboard);
    EXPECT_EQ(wxWindow::FindFocus() == control, c.keepsFocus) << c.name;
    Up(c.vk, c.fromRemote ? kRemote : kMainKeyboard);
    const std::vector<std::string> commands = Settled(mark);
    if (c.command) {
        ASSERT_FALSE(commands.empty()) << c.name;
        EXPECT_EQ(commands[0].rfind(c.command, 0), 0u) << c.name << ": " << commands[0];
    } else {
        EXPECT_TRUE(commands.empty()) << c.name;
    }
    EXPECT_EQ(F().bannerText->GetLabel() == Tr(wxT("banner.mando_en_campo")), c.fieldBanner) << c.name;
    // The reader never steps the choice: only the choice's own key handling does.
    EXPECT_EQ(F().jogStepChoice->GetSelection(), selection) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RemoteKeyFocus,
    testing::Values(FocusCase{"LeftOnTheKeyboardEditsTheEntry", FocusCase::Control::MdiEntry, kVkLeft, false,
                              true, nullptr, true},
                    FocusCase{"LeftOnTheRemoteJogs", FocusCase::Control::MdiEntry, kVkLeft, true, false,
                              "Jog axis=1 dir=-1"},
                    FocusCase{"F1IsNoEditingKeyAndZeroesX", FocusCase::Control::MdiEntry, kVkF1, false, false,
                              "SetAxisPosition axis=1 position=0"},
                    FocusCase{"AnUnboundKeyStaysWithTheEntry", FocusCase::Control::MdiEntry, kVkQ, true, true,
                              nullptr},
                    FocusCase{"UpOnTheKeyboardStepsTheChoice", FocusCase::Control::StepChoice, kVkUp, false,
                              true, nullptr, true},
                    FocusCase{"UpOnTheRemoteJogs", FocusCase::Control::StepChoice, kVkUp, true, false,
                              "Jog axis=2 dir=1"},
                    FocusCase{"F1ZeroesXFromTheChoice", FocusCase::Control::StepChoice, kVkF1, false, false,
                              "SetAxisPosition axis=1 position=0"}),
    [](const testing::TestParamInfo<FocusCase>& param) { return std::string(param.param.name); });

TEST_F(MyFrameRemoteKeys, AJogsReleaseIsNeverLostToAnEntryThatTookTheFocus) {
    Start(Options(1.0, true));
    const std::size_t mark = h->PacketMark();
    Down(kVkRight);
    ASSERT_TRUE(F().remoteJogActive);
    ASSERT_TRUE(Focus(F().mdiEntry));
    Up(kVkRight);  // Right is an editing key typed on a keyboard that is not the remote
    EXPECT_FALSE(F().remoteJogActive);
    std::vector<std::string> commands = Commands(mark, 2);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[1], "StopJog");

    // A held action key's release gets through as well: the next press acts again.
    F().settings.jogKeys.keyRunPause = WXK_F3;
    ASSERT_TRUE(Focus(F().jogStepChoice));
    Down(kVkF3);
    ASSERT_TRUE(F().settings.jogKeys.runPauseHeld);
    ASSERT_TRUE(Focus(F().mdiEntry));
    Up(kVkF3);
    EXPECT_FALSE(F().settings.jogKeys.runPauseHeld);
}

// ---------------------------------------------------------------------------------------------
// Learning

TEST_F(MyFrameRemoteKeys, LearningStoresTheKeyAndTheRemoteAndSavesTheSettings) {
    Start();
    const JogKeyBindingList rows = F().JogKeyBindings();
    const auto row = std::find_if(rows.begin(), rows.end(), [](const JogKeyBinding& r) {
        return *r.captureButton != nullptr && r.heldFlag != nullptr;
    });
    ASSERT_NE(row, rows.end());
    FlatButton* button = *row->captureButton;
    h->Click(button);
    EXPECT_EQ(button->GetLabel(), wxT("..."));
    const std::size_t mark = h->PacketMark();
    Down(kVkF3, kRemote);
    EXPECT_EQ(*row->boundKey, WXK_F3);
    EXPECT_EQ(F().settings.learnedRemoteDevice, kRemote);
    EXPECT_EQ(F().captureTarget, nullptr);
    EXPECT_EQ(button->GetLabel(), button->GetName().empty() ? wxString(wxT("F3")) : button->GetName());
    EXPECT_EQ(F().remoteDeviceLabel->GetLabelText(), Tr(wxT("settings.remote_device")) + wxT(" ") + kRemote);
    const std::string saved = testsupport::ReadFile(h->Dir() / "settings.ini");
    EXPECT_NE(saved.find("RemoteDevice=" + kRemote.utf8_string()), std::string::npos);
    EXPECT_NE(saved.find(std::string(wxString(row->settingsKey).AfterLast('/').utf8_string()) + "=342"),
              std::string::npos);
    Up(kVkF3, kRemote);
    // A learned key runs no action.
    EXPECT_TRUE(Settled(mark).empty());

    // Its own character is kept from the window a moment, then keys go through again.
    EXPECT_FALSE(h->SendCharHook(F().mdiEntry, 'a'));
    nowMs += 300;
    EXPECT_TRUE(h->SendCharHook(F().mdiEntry, 'a'));

    // A pendant key is learned with the pendant's base; the learned remote stays the keypad's.
    h->Click(button);
    Down(0xFF25, wxT("VID_10CE&PID_EB93"));
    EXPECT_EQ(*row->boundKey, 0xE125);
    EXPECT_EQ(KeyDisplayName(0xE125), wxT("XHC 25"));
    EXPECT_EQ(F().settings.learnedRemoteDevice, wxT("VID_10CE&PID_EB93"));

    // Escape is the emergency stop, never a learned key.
    h->Click(button);
    Down(kVkEscape, kRemote);
    EXPECT_EQ(*row->boundKey, 0xE125);
    EXPECT_TRUE(F().needsReset.load());
}

// ---------------------------------------------------------------------------------------------
// The frame's key hook

TEST_F(MyFrameRemoteKeys, TheKeyHookKeepsBoundKeysFromTheWindowAndGivesTheFunctionKeysTheirOutputs) {
    Start(Options(1.0, true));
    // Nothing focused: bound keys and Space are the frame's.
    ASSERT_TRUE(Focus(F().btnRun));
    EXPECT_FALSE(h->SendCharHook(F().btnRun, WXK_RIGHT));
    EXPECT_FALSE(h->SendCharHook(F().btnRun, WXK_SPACE));
    EXPECT_TRUE(h->SendCharHook(F().btnRun, 'q'));
    // An entry keeps its editing keys, also through the notebook it sits in, and types Space.
    ASSERT_TRUE(Focus(F().mdiEntry));
    EXPECT_TRUE(h->SendCharHook(F().mdiEntry, WXK_LEFT));
    EXPECT_TRUE(h->SendCharHook(F().mdiEntry, WXK_RIGHT));
    EXPECT_TRUE(h->SendCharHook(F().mdiEntry, WXK_SPACE));
    // A choice keeps the keys it steps with, and opens with Space.
    ASSERT_TRUE(Focus(F().jogStepChoice));
    EXPECT_TRUE(h->SendCharHook(F().jogStepChoice, WXK_UP));
    EXPECT_TRUE(h->SendCharHook(F().jogStepChoice, WXK_SPACE));
    EXPECT_FALSE(h->SendCharHook(F().jogStepChoice, WXK_NUMPAD_ADD));

    // Unbound F5, F6 and F7 switch the outputs wherever the focus is.
    ASSERT_TRUE(Focus(F().mdiEntry));
    const std::size_t mark = h->PacketMark();
    EXPECT_FALSE(h->SendCharHook(F().mdiEntry, WXK_F5));
    EXPECT_FALSE(h->SendCharHook(F().mdiEntry, WXK_F6));
    EXPECT_FALSE(h->SendCharHook(F().mdiEntry, WXK_F7));
    EXPECT_EQ(Commands(mark, 3),
              (std::vector<std::string>{"SetOut1 out1=1", "SetOut2 out2=0", "SetOut3 out3=1"}));
    // A bound F5 is the binding's: the hook keeps it and switches nothing.
    F().settings.jogKeys.keyZeroY = WXK_F5;
    const std::size_t bound = h->PacketMark();
    EXPECT_TRUE(h->SendCharHook(F().mdiEntry, WXK_F5));
    EXPECT_TRUE(Settled(bound).empty());
}

// ---------------------------------------------------------------------------------------------
// Step mode, trace, notices

TEST_F(MyFrameRemoteKeys, StepModeKeysChooseTheStepOncePerPress) {
    Start();
    F().settings.jogKeys.keyStepCont = WXK_F9;
    F().settings.jogKeys.keyStepFine = WXK_F11;
    F().settings.jogKeys.keyStepCoarse = WXK_F12;
    RoundedChoice* choice = F().jogStepChoice;
    const int count = static_cast<int>(choice->GetCount());
    ASSERT_GE(count, 4);
    choice->SetSelection(0);
    for (int i = 1; i <= count; ++i) {
        Down(kVkNumMultiply);
        Down(kVkNumMultiply);  // held: acts once
        Up(kVkNumMultiply);
        EXPECT_EQ(choice->GetSelection(), i % count);
    }
    Tap(0x7A);  // F11
    EXPECT_EQ(choice->GetSelection(), 2);
    EXPECT_EQ(F().bannerText->GetLabel(), Tr(wxT("banner.jog_step_x10")));
    Tap(0x7B);  // F12
    EXPECT_EQ(choice->GetSelection(), 3);
    Tap(0x78);  // F9
    EXPECT_EQ(choice->GetSelection(), 0);
}

TEST_F(MyFrameRemoteKeys, TraceKeysAddRemoveAndClearPointsWhileTheTraceRecords) {
    Start();
    h->Click(F().btnTrace);
    ASSERT_TRUE(F().tracing);
    const std::size_t start = F().tracePoints.size();
    ASSERT_EQ(start, 1u);
    Down(kVkNum5);
    Down(kVkNum5);  // held: one point
    Up(kVkNum5);
    Tap(kVkNum5);
    EXPECT_EQ(F().tracePoints.size(), 3u);
    Tap(kVkInsert);
    EXPECT_EQ(F().tracePoints.size(), 2u);
    Tap(kVkNum0);
    Tap(kVkNum0);  // never the first point
    EXPECT_EQ(F().tracePoints.size(), 1u);
    Tap(kVkNum5);
    Tap(kVkNum5);
    Tap(kVkNumDecimal);
    EXPECT_EQ(F().tracePoints.size(), 1u);
    // Insert is go to zero again once the trace stops; no jog or step happened meanwhile.
    EXPECT_FALSE(F().remoteJogActive);
}

TEST_F(MyFrameRemoteKeys, ABoundKeyWithoutALinkSaysSoAtMostOnceIn1500Ms) {
    Start(Options(), false);
    Tap(kVkRight);
    Tap(kVkLeft);
    EXPECT_EQ(h->messages.size(), 1u);
    nowMs += 1500;
    Tap(kVkRight);
    EXPECT_EQ(h->messages.size(), 2u);
    Tap(kVkQ);  // unbound: no message
    EXPECT_EQ(h->messages.size(), 2u);
    EXPECT_TRUE(h->SawMessage(wxT("message.no_connection_generic")));
}

// ---------------------------------------------------------------------------------------------
// Held keys freed

struct FreedCase {
    const char* name;
    enum class By { Rebind, WindowLeft, Escape, Disconnect } by;
};

class HeldKeysFreed : public MyFrameRemoteKeys, public testing::WithParamInterface<FreedCase> {};

// F1 zeroes X once per press; its release is lost. The action must not stay blocked for good.
TEST_P(HeldKeysFreed, AHeldKeyWhoseReleaseWasLostActsAgain) {
    const FreedCase& c = GetParam();
    Start();
    F().settings.jogKeys.keyZeroX = WXK_F1;
    Down(kVkF1);
    ASSERT_TRUE(F().settings.jogKeys.zeroXHeld);
    switch (c.by) {
        case FreedCase::By::Rebind: {
            FlatButton* button = nullptr;
            for (FlatButton* b : F().captureButtons)
                if (b) button = b;
            ASSERT_NE(button, nullptr);
            h->Click(button);
            Down(kVkF3, kRemote);
            break;
        }
        case FreedCase::By::WindowLeft: {
            wxActivateEvent away(wxEVT_ACTIVATE, false, F().GetId());
            away.SetEventObject(&F());
            F().HandleWindowEvent(away);
            break;
        }
        case FreedCase::By::Escape:
            Down(kVkEscape);
            ClickRun();  // the reset
            ASSERT_TRUE(
                h->PumpUntil([&] { return !F().needsReset.load() && !F().session.resetPend.load(); }));
            break;
        case FreedCase::By::Disconnect:
            h->ClickConnect();
            ASSERT_TRUE(h->ConnectSettled());
            break;
    }
    EXPECT_FALSE(F().settings.jogKeys.zeroXHeld) << c.name;
    if (F().settings.jogKeys.keyZeroX != WXK_F1) return;  // the rebind took F1's row
    ASSERT_TRUE(h->WaitTicks(2));
    const std::size_t mark = h->PacketMark();
    Tap(kVkF1);
    EXPECT_EQ(Settled(mark), std::vector<std::string>{"SetAxisPosition axis=1 position=0"}) << c.name;
}

INSTANTIATE_TEST_SUITE_P(By, HeldKeysFreed,
                         testing::Values(FreedCase{"Rebind", FreedCase::By::Rebind},
                                         FreedCase{"WindowLeft", FreedCase::By::WindowLeft},
                                         FreedCase{"Escape", FreedCase::By::Escape},
                                         FreedCase{"Disconnect", FreedCase::By::Disconnect}),
                         [](const testing::TestParamInfo<FreedCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(MyFrameRemoteKeys, ADisconnectStopsAJogARemoteKeyHolds) {
    Start();
    const std::size_t mark = h->PacketMark();
    Down(kVkRight);
    ASSERT_TRUE(F().remoteJogActive);
    h->ClickConnect();
    const std::vector<std::string> commands = Commands(mark, 2);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[1], "StopJog");
    EXPECT_FALSE(F().remoteJogActive);
}

// ---------------------------------------------------------------------------------------------
// Through the reader

TEST(MyFrameRemoteReader, KeysOfARealKeyboardJogAndEscapeStopsFromTheBackground) {
    auto world = std::make_shared<fakeinput::FakeInputWorld>();
    fakeinput::FakeKeyboard keypad = world->AddKeyboard("/dev/input/event7", kRemote.utf8_string());
    HarnessOptions options = Options();
    options.inputDevices = world;
    FrameHarness h(options);
    bool inFront = true;
    h->consoleInFront = [&] { return inFront; };
    ASSERT_TRUE(h.ConnectSettled());

    std::size_t mark = h.PacketMark();
    keypad.Key(KEY_RIGHT, 1);
    keypad.Key(KEY_RIGHT, 2);
    keypad.Key(KEY_RIGHT, 0);
    std::vector<std::string> commands = h.CommandsFrom(mark, "StopJog", 1);
    ASSERT_FALSE(commands.empty());
    commands = h.CommandsSince(mark);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].rfind("Jog axis=1 dir=1 steps=0", 0), 0u) << commands[0];

    inFront = false;
    mark = h.PacketMark();
    keypad.Key(KEY_LEFT, 1);
    keypad.Key(KEY_LEFT, 0);
    keypad.Key(KEY_ESC, 1);
    keypad.Key(KEY_ESC, 0);
    commands = h.CommandsFrom(mark, "StopMotion", 4);
    commands.resize(std::min<std::size_t>(commands.size(), 4));
    EXPECT_EQ(commands,
              (std::vector<std::string>{"StopMotion", "SetOut1 out1=0", "SetOut2 out2=0", "SetOut3 out3=0"}));
    // The background Left jogged nothing.
    for (const std::string& command : h.CommandsSince(mark))
        EXPECT_NE(command.rfind("Jog", 0), 0u) << command;
    EXPECT_TRUE(h->needsReset.load());
    h.ClickConnect();
}

TEST(MyFrameRemoteReader, ChoosingThePendantAsTheRemoteLooksForItAgain) {
    auto world = std::make_shared<fakeinput::FakeInputWorld>();
    HarnessOptions options;
    options.inputDevices = world;
    FrameHarness h(options);
    ASSERT_EQ(h->cncRemote->OpenPendantCount(), 0u);
    // Plugged in without the hot-plug watch hearing of it.
    world->AddPendant("/dev/hidraw3", "VID_10CE&PID_EB93");
    h->remoteTypeChoice->PickPopupItem(RoundedChoice::kFirstMenuId + 1);
    h.Pump();
    EXPECT_EQ(h->cncRemote->OpenPendantCount(), 0u);
    h->remoteTypeChoice->PickPopupItem(RoundedChoice::kFirstMenuId + 0);
    h.Pump();
    EXPECT_EQ(h->cncRemote->OpenPendantCount(), 1u);
}

}  // namespace
}  // namespace remote_keys_test
