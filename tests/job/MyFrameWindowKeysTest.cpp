// The keys of the console's own window when the remote reader can read no keyboard (a desktop user
// who may not open the input devices): real key events from the X server on the frame shown
// without a window manager, against the board simulator. Escape stops a job, a jog and a macro as
// the reader's Escape does; a bound key acts once however long it is held and its jog ends at its
// release or when the window is left; an armed learning button learns the window's key; with a
// readable keyboard a key acts once; and the console says what is lost. Then the remote's presses
// inside the console's modal waits: only Escape acts, releases still end what they started.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <wx/bmpbuttn.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/UiTexts.h"
#include "core/window/DialogSeams.h"
#include "core/window/UiTextControls.h"
#include "job/CncRemote.h"
#include "job/FrameEvents.h"
#include "tests/job/JobPrograms.h"
#include "tests/support/TestSupport.h"
#include "tests/window_support/FakeInputDevices.h"
#include "tests/window_support/FrameHarness.h"
#include "tests/window_support/XTestInput.h"
#include "ui/FlatButton.h"

namespace window_keys_test {
namespace {

using framehx::FrameHarness;
using framehx::HarnessOptions;
using framehx::XTestInput;

const std::vector<std::string> kStopped = {"StopMotion", "SetOut1 out1=0", "SetOut2 out2=0",
                                           "SetOut3 out3=0"};

HarnessOptions Options(std::shared_ptr<fakeinput::FakeInputWorld> world) {
    HarnessOptions options;
    options.show = true;
    options.extraSettings = "SafeZMm=5\nASlaveOf=0\n";
    options.inputDevices = std::move(world);
    return options;
}

// The first commands since `mark` that begin with `first`, once `count` of them are there.
std::vector<std::string> Leading(FrameHarness& h, std::size_t mark, const std::string& first,
                                 std::size_t count) {
    std::vector<std::string> commands = h.CommandsFrom(mark, first, count);
    commands.resize(std::min(commands.size(), count));
    return commands;
}

bool IsJog(const std::string& command) {
    return command.rfind("Jog ", 0) == 0;
}

class MyFrameWindowKeys : public testing::Test {
protected:
    // The frame shown with the keyboard focus on a jog button (no text control claims a key).
    void Start(
        std::shared_ptr<fakeinput::FakeInputWorld> world = std::make_shared<fakeinput::FakeInputWorld>()) {
        if (!keys.Ok()) GTEST_SKIP() << keys.Why();
        h = std::make_unique<FrameHarness>(Options(std::move(world)));
        wxBitmapButton* neutral = F().jogButtons[0];
        ASSERT_TRUE(h->PumpUntil([&] { return neutral->IsShownOnScreen(); }));
        // Without a window manager the keyboard follows the pointer.
        keys.MoveTo(&F());
        neutral->SetFocus();
        ASSERT_TRUE(h->PumpUntil([&] { return wxWindow::FindFocus() == neutral; }));
        ASSERT_TRUE(h->ConnectSettled());
    }
    void TearDown() override {
        if (h && h->FrameAlive() && F().session.connected.load()) h->ClickConnect();
    }
    MyFrame& F() { return h->Frame(); }

    // A key pressed or released on the X server, then the loop pumped until the window has handled
    // it (the remote's key handling runs as a deferred call).
    void Down(const char* keysym) {
        keys.KeyDown(keysym);
        Settle();
    }
    void Up(const char* keysym) {
        keys.KeyUp(keysym);
        Settle();
    }
    void Settle() {
        bool ran = false;
        wxTheApp->CallAfter([&] { wxTheApp->CallAfter([&] { ran = true; }); });
        h->PumpUntil([&] { return ran; });
        h->Pump();
    }
    std::vector<std::string> Settled(std::size_t mark) {
        EXPECT_TRUE(h->WaitTicks(3));
        return h->CommandsSince(mark);
    }

    XTestInput keys;
    std::unique_ptr<FrameHarness> h;
};

struct EscapeCase {
    const char* name;
    enum class What { Cutting, KeyJog, Macro } what;
};

class WindowEscape : public MyFrameWindowKeys, public testing::WithParamInterface<EscapeCase> {};

TEST_P(WindowEscape, StopsAsTheReadersEscapeDoes) {
    const EscapeCase& c = GetParam();
    Start();
    if (HasFatalFailure() || IsSkipped()) return;
    std::size_t mark = h->PacketMark();
    std::vector<std::string> expected = kStopped;
    switch (c.what) {
        case EscapeCase::What::Cutting: {
            ASSERT_TRUE(h->LoadProgram(jobprograms::CircleProgram(2000, 600)));
            mark = h->PacketMark();
            wxCommandEvent run(wxEVT_BUTTON, 0);
            F().OnBtnRunClicked(run);
            ASSERT_TRUE(h->PumpUntil([&] { return F().GetMachinePosition().y > 50.5; }));
            break;
        }
        case EscapeCase::What::KeyJog:
            Down("Right");
            ASSERT_TRUE(F().remoteJogActive);
            ASSERT_TRUE(h->PumpUntil([&] { return h->CommandsSince(mark).size() == 1; }));
            mark = h->PacketMark();
            expected.insert(expected.begin(), "StopJog");
            break;
        case EscapeCase::What::Macro:
            F().LaunchMacroAsync("while true do end", wxT("t"));
            ASSERT_TRUE(F().macroThreadActive.load());
            break;
    }
    Down("Escape");
    Up("Escape");
    EXPECT_TRUE(F().needsReset.load());
    EXPECT_FALSE(F().session.isRunning.load());
    EXPECT_FALSE(F().remoteJogActive);
    EXPECT_TRUE(!F().macroEngine.IsBusy() || F().macroEngine.AbortRequested());
    EXPECT_EQ(Leading(*h, mark, expected.front(), expected.size()), expected);
    ASSERT_TRUE(h->PumpUntil([&] { return !F().macroThreadActive.load() && !F().session.isRunning.load(); }));
}

INSTANTIATE_TEST_SUITE_P(While, WindowEscape,
                         testing::Values(EscapeCase{"Cutting", EscapeCase::What::Cutting},
                                         EscapeCase{"KeyJog", EscapeCase::What::KeyJog},
                                         EscapeCase{"Macro", EscapeCase::What::Macro}),
                         [](const testing::TestParamInfo<EscapeCase>& p) {
                             return std::string(p.param.name);
                         });

// Held keys act once: a jog key's repeated press sends one Jog and its release the StopJog; a
// speed key's repeat steps once; a jog held when the window is left stops.
TEST_F(MyFrameWindowKeys, ABoundKeyActsOncePerPressAndItsJogEndsAtTheReleaseOrTheWindowLeft) {
    Start();
    if (HasFatalFailure() || IsSkipped()) return;
    std::size_t mark = h->PacketMark();
    Down("Prior");  // Page Up: Z+
    Down("Prior");  // as the keyboard's auto-repeat presses it again
    Up("Prior");
    std::vector<std::string> commands = Settled(mark);
    ASSERT_EQ(commands.size(), 2u) << testing::PrintToString(commands);
    EXPECT_EQ(commands[0].rfind("Jog axis=3 dir=1 steps=0", 0), 0u) << commands[0];
    EXPECT_EQ(commands[1], "StopJog");
    EXPECT_FALSE(F().remoteJogActive);

    Down("KP_Subtract");
    Down("KP_Subtract");
    Up("KP_Subtract");
    EXPECT_EQ(F().jogOverridePct, 90);

    mark = h->PacketMark();
    Down("Left");
    ASSERT_TRUE(F().remoteJogActive);
    wxActivateEvent away(wxEVT_ACTIVATE, false, F().GetId());
    away.SetEventObject(&F());
    F().HandleWindowEvent(away);
    Settle();
    EXPECT_FALSE(F().remoteJogActive);
    Up("Left");
    commands = Settled(mark);
    ASSERT_EQ(commands.size(), 2u) << testing::PrintToString(commands);
    EXPECT_EQ(commands[0].rfind("Jog axis=1 dir=-1 steps=0", 0), 0u) << commands[0];
    EXPECT_EQ(commands[1], "StopJog");
}

// A learning button armed while no keyboard can be read learns the key typed in the window and
// then leaves the window's keys alone.
TEST_F(MyFrameWindowKeys, AnArmedLearningButtonLearnsTheWindowsKey) {
    Start();
    if (HasFatalFailure() || IsSkipped()) return;
    std::int64_t nowMs = 1000000;
    F().remoteClockMs = [&] { return nowMs; };
    const JogKeyBindingList rows = F().JogKeyBindings();
    const auto row = std::find_if(rows.begin(), rows.end(), [](const JogKeyBinding& r) {
        return *r.captureButton != nullptr && r.heldFlag != nullptr;
    });
    ASSERT_NE(row, rows.end());
    h->Click(*row->captureButton);
    ASSERT_NE(F().captureTarget, nullptr);
    Down("F3");
    Up("F3");
    EXPECT_EQ(*row->boundKey, WXK_F3);
    EXPECT_EQ(F().captureTarget, nullptr);
    EXPECT_TRUE(F().settings.learnedRemoteDevice.empty());
    nowMs += 300;
    EXPECT_TRUE(h->SendCharHook(F().mdiEntry, 'a'));
}

// With a keyboard the reader reads, the same key reaches the console twice, from the device and
// from the window, in either order: it acts once. Escape typed in the window stops even then.
TEST_F(MyFrameWindowKeys, WithAReadableKeyboardAKeyActsOnce) {
    auto world = std::make_shared<fakeinput::FakeInputWorld>();
    fakeinput::FakeKeyboard keyboard = world->AddKeyboard("/dev/input/event3", "VID_046D&PID_C31C");
    Start(world);
    if (HasFatalFailure() || IsSkipped()) return;
    F().consoleInFront = [] { return true; };
    std::size_t mark = h->PacketMark();
    keyboard.Key(KEY_RIGHT, 1);
    keyboard.Key(KEY_RIGHT, 0);
    ASSERT_FALSE(h->CommandsFrom(mark, "StopJog", 1).empty());
    Down("Right");
    Up("Right");
    keyboard.Key(KEY_KPMINUS, 1);
    keyboard.Key(KEY_KPMINUS, 0);
    ASSERT_TRUE(h->PumpUntil([&] { return F().jogOverridePct == 90; }));
    Down("KP_Subtract");
    Up("KP_Subtract");
    EXPECT_EQ(F().jogOverridePct, 90);
    const std::vector<std::string> commands = Settled(mark);
    EXPECT_EQ(std::count_if(commands.begin(), commands.end(), IsJog), 1) << testing::PrintToString(commands);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "StopJog"), 1) << testing::PrintToString(commands);

    mark = h->PacketMark();
    Down("Escape");
    Up("Escape");
    EXPECT_EQ(Leading(*h, mark, "StopMotion", kStopped.size()), kStopped);
}

TEST(MyFrameWindowKeysNotice, SaysWhatIsLostWithoutAnyKeyboard) {
    HarnessOptions options;
    options.simulator = false;
    options.inputDevices = std::make_shared<fakeinput::FakeInputWorld>();
    FrameHarness h(options);
    const std::vector<wxString>& warnings = h.Warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], Tr(wxT("log.remote_no_keyboard")));
}

// ---------------------------------------------------------------------------------------------
// Remote keys inside a modal wait

constexpr int kVkRight = 0x27;
constexpr int kVkUp = 0x26;
constexpr int kVkF5 = 0x74;
constexpr int kVkEscape = 0x1B;
const wxString kKeypad = wxT("VID_04D9&PID_1203");

struct ModalCase {
    const char* name;
    enum class Wait { MessageBox, Progress, Editor } wait;
};

class RemoteKeysInAModalWait : public testing::TestWithParam<ModalCase> {};

// A jog key held from before the wait: inside it the held key's release still stops its jog, a
// jog key and the torch key then do nothing, and Escape still stops the board.
TEST_P(RemoteKeysInAModalWait, OnlyEscapeActsAndReleasesStillEnd) {
    const ModalCase& c = GetParam();
    HarnessOptions options;
    options.extraSettings = "SafeZMm=5\nASlaveOf=0\n";
    FrameHarness h(options);
    h->consoleInFront = [] { return true; };
    h->settings.jogKeys.keyTorch = WXK_F5;
    ASSERT_TRUE(h.ConnectSettled());
    ASSERT_TRUE(h.LoadProgram("G0 X1\n"));  // the editor's program
    ASSERT_TRUE(h.WaitTicks(3));            // the load's stop and reset are in before the mark
    const auto key = [&](wxEventType type, int code) {
        wxCommandEvent event(type, 0);
        event.SetInt(code);
        event.SetString(kKeypad);
        h->GetEventHandler()->ProcessEvent(event);
    };
    const std::size_t mark = h.PacketMark();
    key(EVT_MANDO_KEY_DOWN, kVkRight);
    ASSERT_TRUE(h->remoteJogActive);
    bool inside = false;
    const auto insideTheWait = [&] {
        inside = true;
        key(EVT_MANDO_KEY_UP, kVkRight);
        key(EVT_MANDO_KEY_DOWN, kVkUp);
        key(EVT_MANDO_KEY_UP, kVkUp);
        key(EVT_MANDO_KEY_DOWN, kVkF5);
        key(EVT_MANDO_KEY_UP, kVkF5);
        key(EVT_MANDO_KEY_DOWN, kVkEscape);
    };
    switch (c.wait) {
        case ModalCase::Wait::MessageBox:
            h.onMessage = [&](const framehx::MessageBox&) { insideTheWait(); };
            ShowMessageKey(&h.Frame(), wxT("message.no_connection_generic"), wxT("caption.jogging"), wxOK);
            break;
        case ModalCase::Wait::Progress: {
            ProgressDialogRequest request;
            std::unique_ptr<ProgressDialogSeam> progress = OpenProgressDialog(&h.Frame(), request);
            progress->Update(1, wxString());
            insideTheWait();
            progress->Close();
            break;
        }
        case ModalCase::Wait::Editor: {
            // An editor that ends once the keys were sent: the keys' deferred calls run in its wait.
            const std::filesystem::path go = h.Dir() / "go";
            const std::filesystem::path script = h.Dir() / "editor.sh";
            testsupport::WriteFile(script,
                                   "#!/bin/sh\nwhile [ ! -e '" + go.string() + "' ]; do sleep 0.02; done\n");
            std::filesystem::permissions(script, std::filesystem::perms::owner_all);
            const std::string previous = std::getenv("VISUAL") ? std::getenv("VISUAL") : "";
            setenv("VISUAL", script.c_str(), 1);
            wxTheApp->CallAfter([&] {
                insideTheWait();
                testsupport::WriteFile(go, "");
            });
            h.Click(h->btnEditFile);
            if (previous.empty())
                unsetenv("VISUAL");
            else
                setenv("VISUAL", previous.c_str(), 1);
            break;
        }
    }
    ASSERT_TRUE(inside);
    h.CommandsFrom(mark, "StopMotion", 4);
    std::vector<std::string> all = h.CommandsSince(mark);
    all.resize(std::min<std::size_t>(all.size(), 6));
    ASSERT_EQ(all.size(), 6u) << testing::PrintToString(h.CommandsSince(mark));
    EXPECT_EQ(all[0].rfind("Jog axis=1 dir=1 steps=0", 0), 0u) << all[0];
    EXPECT_EQ(std::vector<std::string>(all.begin() + 1, all.end()),
              (std::vector<std::string>{"StopJog", "StopMotion", "SetOut1 out1=0", "SetOut2 out2=0",
                                        "SetOut3 out3=0"}));
    EXPECT_FALSE(h->remoteJogActive);
    EXPECT_FALSE(h->settings.jogKeys.torchHeld);
    h.ClickConnect();
}

INSTANTIATE_TEST_SUITE_P(Waits, RemoteKeysInAModalWait,
                         testing::Values(ModalCase{"MessageBox", ModalCase::Wait::MessageBox},
                                         ModalCase{"FirmwareProgress", ModalCase::Wait::Progress},
                                         ModalCase{"EditorWait", ModalCase::Wait::Editor}),
                         [](const testing::TestParamInfo<ModalCase>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
}  // namespace window_keys_test
