// The remote reader under the real event loop, with fake devices behind its device layer (pipes of
// evdev records, SOCK_SEQPACKET pairs of HID reports): the events the top window receives and in
// which order, NumLock, lost records, unplugged and hot-plugged devices, the notice about devices
// that cannot be opened, the window's own keys while no keyboard can be read, the background log, the pendant
// registration lines, and the main window reading the remote from its construction to its destruction.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <wx/app.h>
#include <wx/frame.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/LogChannels.h"
#include "core/UiTexts.h"
#include "job/CncRemote.h"
#include "job/FrameEvents.h"
#include "tests/support/TestSupport.h"
#include "tests/window_support/FakeInputDevices.h"
#include "tests/window_support/FrameHarness.h"

namespace {

using fakeinput::FakeInputWorld;
using fakeinput::FakeKeyboard;
using fakeinput::FakePendant;

struct Seen {
    bool down;
    int code;
    wxString label;

    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << (s.down ? "down " : "up ") << std::hex << s.code << std::dec << " "
               << s.label.utf8_string();
}

std::vector<wxString> g_lines;
void CollectLine(const wxString& line) {
    g_lines.push_back(line);
}

bool LoggedContaining(const std::string& part) {
    for (const wxString& line : g_lines)
        if (line.utf8_string().find(part) != std::string::npos) return true;
    return false;
}

const std::string kMain = "VID_046D&PID_C31C";
const std::string kKeypad = "VID_04D9&PID_1203";
const std::string kXhc = "VID_10CE&PID_EB93";

void Pump() {
    for (int i = 0; i < 3; ++i) {
        wxTheApp->Yield(true);
        wxTheApp->ProcessPendingEvents();
    }
}

bool PumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + framehx::kBound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return done();
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class RemoteReader : public testing::Test {
protected:
    void SetUp() override {
        previousTop_ = wxTheApp->GetTopWindow();
        top_ = new wxFrame(nullptr, wxID_ANY, wxT("remote test"));
        wxTheApp->SetTopWindow(top_);
        top_->Bind(EVT_MANDO_KEY_DOWN, [this](wxCommandEvent& e) {
            seen.push_back({true, e.GetInt(), e.GetString()});
        });
        top_->Bind(EVT_MANDO_KEY_UP, [this](wxCommandEvent& e) {
            seen.push_back({false, e.GetInt(), e.GetString()});
        });
        previousSink_ = remoteLogSink;
        remoteLogSink = &CollectLine;
        g_lines.clear();
    }

    void TearDown() override {
        reader.reset();
        Pump();
        remoteLogSink = previousSink_;
        wxTheApp->SetTopWindow(previousTop_);
        top_->Destroy();
        Pump();
    }

    void Start(bool keyboards = true, bool pendants = true) {
        RemoteReaderContext context;
        context.consoleInFront = [this] { return inFront; };
        context.learnedDevice = [this] { return learned; };
        context.windowKeyDown = [this](std::int32_t keyCode) { return windowKeyDown(keyCode); };
        reader = std::make_unique<CncRemote>(world->MakeLayer(), context);
        if (keyboards) reader->RegisterKeyboards();
        if (pendants) RegisterXhcPendant(*reader);
    }

    // Pumps until `count` events have arrived (and a little more, so a surplus would show).
    std::vector<Seen> Events(std::size_t count) {
        EXPECT_TRUE(PumpUntil([&] { return seen.size() >= count; })) << "only " << seen.size() << " events";
        Pump();
        return seen;
    }

    Seen Down(int code, const std::string& label) { return {true, code, wxString::FromUTF8(label)}; }
    Seen Up(int code, const std::string& label) { return {false, code, wxString::FromUTF8(label)}; }

    std::shared_ptr<FakeInputWorld> world = std::make_shared<FakeInputWorld>();
    std::unique_ptr<CncRemote> reader;
    std::vector<Seen> seen;
    bool inFront = true;
    wxString learned;
    std::function<bool(std::int32_t)> windowKeyDown = [](std::int32_t) { return true; };

private:
    wxWindow* previousTop_ = nullptr;
    wxFrame* top_ = nullptr;
    RemoteLogSink previousSink_ = nullptr;
};

TEST_F(RemoteReader, KeysOfTwoKeyboardsReachTheTopWindowOneActiveKeyAtATime) {
    FakeKeyboard main = world->AddKeyboard("/dev/input/event3", kMain);
    FakeKeyboard keypad = world->AddKeyboard("/dev/input/event7", kKeypad);
    Start();
    EXPECT_EQ(reader->OpenKeyboardCount(), 2u);
    keypad.Key(KEY_RIGHT, 1);
    keypad.Key(KEY_RIGHT, 2);  // the kernel's auto-repeat
    keypad.Key(KEY_RIGHT, 2);
    ASSERT_EQ(Events(1).size(), 1u);
    main.Key(KEY_LEFT, 1);  // another key while Right is held: lost
    main.Key(KEY_ESC, 1);   // Escape always
    main.Key(KEY_ESC, 0);
    main.Key(KEY_LEFT, 0);
    ASSERT_EQ(Events(2).size(), 2u);
    keypad.Key(KEY_RIGHT, 0);
    // Ctrl+Up arrives as Up.
    keypad.Key(KEY_LEFTCTRL, 1);
    keypad.Key(KEY_UP, 1);
    keypad.Key(KEY_UP, 0);
    keypad.Key(KEY_LEFTCTRL, 0);
    EXPECT_EQ(Events(5), (std::vector<Seen>{Down(0x27, kKeypad), Down(0x1B, kMain), Up(0x27, kKeypad),
                                            Down(0x26, kKeypad), Up(0x26, kKeypad)}));
    EXPECT_EQ(reader->teclaActiva, 0);
    EXPECT_TRUE(LoggedContaining("RAW aparato nuevo: " + kKeypad));
    EXPECT_TRUE(LoggedContaining("TRAGADA (OTRA tecla ya activa -- PERDIDA: teclaActiva=0x27)"));
}

TEST_F(RemoteReader, KeypadFollowsNumLockAndAReleaseNamesItsPress) {
    FakeKeyboard keypad = world->AddKeyboard("/dev/input/event7", kKeypad);
    keypad.State().numLock = false;
    Start();
    keypad.Key(KEY_KP8, 1);
    ASSERT_EQ(Events(1).size(), 1u);
    keypad.State().numLock = true;  // NumLock changes while the key is held
    keypad.Key(KEY_KP8, 0);
    keypad.Key(KEY_KP8, 1);
    keypad.Key(KEY_KP8, 0);
    EXPECT_EQ(Events(4), (std::vector<Seen>{Down(0x26, kKeypad), Up(0x26, kKeypad), Down(0x68, kKeypad),
                                            Up(0x68, kKeypad)}));
}

TEST_F(RemoteReader, AKeyboardWithoutNumLockLedKeepsTheKeypadOnItsDigits) {
    FakeKeyboard keypad = world->AddKeyboard("/dev/input/event7", kKeypad);
    Start();
    keypad.Key(KEY_KP4, 1);
    keypad.Key(KEY_KP4, 0);
    EXPECT_EQ(Events(2), (std::vector<Seen>{Down(0x64, kKeypad), Up(0x64, kKeypad)}));
}

TEST_F(RemoteReader, LostRecordsAreResynchronisedFromTheKeyState) {
    struct Case {
        const char* name;
        std::set<std::uint16_t> downAfterDrop;
        bool stateKnown;
        std::vector<Seen> after;  // what the drop adds to "Right pressed"
    };
    const Case cases[] = {
        {"ReleasedDuringTheDrop", {}, true, {Up(0x27, kKeypad)}},
        {"StillHeld", {KEY_RIGHT}, true, {}},
        {"EscapePressedDuringTheDrop", {KEY_RIGHT, KEY_ESC}, true, {Down(0x1B, kKeypad)}},
        {"OtherKeyPressedDuringTheDropStartsNothing", {KEY_LEFT}, true, {Up(0x27, kKeypad)}},
        {"StateUnknown", {KEY_RIGHT}, false, {Up(0x27, kKeypad)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reader.reset();
        world = std::make_shared<FakeInputWorld>();
        seen.clear();
        FakeKeyboard keypad = world->AddKeyboard("/dev/input/event7", kKeypad);
        Start();
        keypad.Key(KEY_RIGHT, 1);
        ASSERT_EQ(Events(1).size(), 1u);
        keypad.State().keysDown = c.downAfterDrop;
        keypad.State().keysKnown = c.stateKnown;
        // The kernel drops records: what follows up to the next SYN_REPORT is incomplete.
        keypad.Records({{kEvSyn, kSynDropped, 0}, {kEvKey, KEY_RIGHT, 0}, {kEvSyn, kSynReport, 0}});
        std::vector<Seen> expected = {Down(0x27, kKeypad)};
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        // A marker key afterwards shows everything of the drop has arrived.
        keypad.Key(KEY_F24, 1);
        keypad.Key(KEY_F24, 0);
        const std::vector<Seen> got = Events(expected.size());
        EXPECT_TRUE(LoggedContaining("RAW SYN_DROPPED en " + kKeypad));
        std::vector<Seen> withoutMarker;
        for (const Seen& s : got)
            if (s.code != 0x87) withoutMarker.push_back(s);
        EXPECT_EQ(withoutMarker, expected);
        // The other key held since the drop never presses or releases anything.
        if (c.downAfterDrop.count(KEY_LEFT)) {
            seen.clear();
            keypad.Key(KEY_LEFT, 0);
            keypad.Key(KEY_F24, 1);
            EXPECT_EQ(Events(1), std::vector<Seen>{Down(0x87, kKeypad)});
        }
    }
}

TEST_F(RemoteReader, AnUnpluggedKeyboardReleasesTheKeyItHeld) {
    FakeKeyboard main = world->AddKeyboard("/dev/input/event3", kMain);
    FakeKeyboard keypad = world->AddKeyboard("/dev/input/event7", kKeypad);
    Start();
    keypad.Key(KEY_PAGEUP, 1);
    ASSERT_EQ(Events(1).size(), 1u);
    main.Unplug();  // holds nothing: no event
    ASSERT_TRUE(PumpUntil([&] { return reader->OpenKeyboardCount() == 1; }));
    keypad.Unplug();
    ASSERT_TRUE(PumpUntil([&] { return reader->OpenKeyboardCount() == 0; }));
    EXPECT_EQ(Events(2), (std::vector<Seen>{Down(0x21, kKeypad), Up(0x21, kKeypad)}));
    EXPECT_EQ(reader->teclaActiva, 0);
    EXPECT_TRUE(LoggedContaining("RAW aparato desconectado: " + kKeypad +
                                 " -> se sintetiza el up de teclaActiva=0x21"));
    // The loop keeps running: a keyboard plugged in afterwards works.
    FakeKeyboard again = world->AddKeyboard("/dev/input/event8", kKeypad);
    world->Hotplug({true, false, true});
    ASSERT_TRUE(PumpUntil([&] { return reader->OpenKeyboardCount() == 1; }));
    again.Key(KEY_LEFT, 1);
    EXPECT_EQ(Events(3).back(), Down(0x25, kKeypad));
}

TEST_F(RemoteReader, PendantReportsBecomePressesAndReleases) {
    FakePendant pendant = world->AddPendant("/dev/hidraw0", kXhc);
    Start();
    EXPECT_EQ(reader->OpenPendantCount(), 1u);
    for (const std::uint8_t key : {0x00, 0x25, 0x25, 0x26, 0x00}) pendant.Report({0x04, key, 0x00, 0x00});
    pendant.Report({0x04});  // with its report-id byte two bytes: too short for a key
    pendant.Report({0x04, 0x33, 0x00});
    EXPECT_EQ(Events(5), (std::vector<Seen>{Down(0xFF25, kXhc), Up(0xFF25, kXhc), Down(0xFF26, kXhc),
                                            Up(0xFF26, kXhc), Down(0xFF33, kXhc)}));
    EXPECT_TRUE(LoggedContaining("XHC HID report len=5 : 00 04 25 00 00 "));
    EXPECT_TRUE(LoggedContaining("XHC HID report len=2 : 00 04 "));
    pendant.Unplug();
    EXPECT_EQ(Events(6).back(), Up(0xFF33, kXhc));
    EXPECT_EQ(reader->lastPendantCode, 0);
}

TEST_F(RemoteReader, HotPluggedDevicesAreOpenedAndLogged) {
    Start();
    EXPECT_TRUE(LoggedContaining(
        "XHC pendant NO encontrado (familia VID=0x10CE). Enchufa el dongle ANTES de abrir la app."));
    FakeKeyboard keypad = world->AddKeyboard("/dev/input/event9", kKeypad);
    FakePendant pendant = world->AddPendant("/dev/hidraw2", kXhc, 0xEB70);
    world->Hotplug({true, true, false});
    ASSERT_TRUE(
        PumpUntil([&] { return reader->OpenKeyboardCount() == 1 && reader->OpenPendantCount() == 1; }));
    EXPECT_TRUE(LoggedContaining(
        "XHC pendant DETECTADO VID=0x10CE PID=0xEB70 usagePage=0xFF00 usage=0x0001 -> registrado "
        "(mueve el volante para volcar bytes)"));
    keypad.Key(KEY_HOME, 1);
    Events(1);
    pendant.Report({0x04, 0x16});
    EXPECT_EQ(Events(2), (std::vector<Seen>{Down(0x24, kKeypad), Down(0xFF16, kXhc)}));
}

TEST_F(RemoteReader, PendantRegistrationLogsWhatItFound) {
    world->pendantListReadable = false;
    Start(false, true);
    EXPECT_TRUE(LoggedContaining("XHC: no se pudo enumerar dispositivos Raw Input (o lista vacia)"));
    g_lines.clear();
    world->pendantListReadable = true;
    world->AddUnreadable(InputDeviceKind::Pendant, "/dev/hidraw4", "KTURT.LTD", EACCES);
    FakePendant pendant = world->AddPendant("/dev/hidraw0", kXhc);
    testsupport::WarningCapture warnings;
    RegisterXhcPendant(*reader);
    EXPECT_TRUE(
        LoggedContaining("XHC pendant DETECTADO VID=0x10CE PID=0xEB93 usagePage=0xFF00 usage=0x0001"));
    EXPECT_TRUE(LoggedContaining(
        "XHC pendant hallado pero RegisterRawInputDevices fallo (usagePage=0xFF00 usage=0x0001)"));
    EXPECT_FALSE(LoggedContaining("NO encontrado"));
    wxLog::FlushActive();
    EXPECT_EQ(warnings.warnings.size(), 1u);
}

TEST_F(RemoteReader, UnreadableDevicesAreToldOncePerDevice) {
    LoadUiTexts();
    testsupport::WarningCapture warnings;
    world->AddUnreadable(InputDeviceKind::Keyboard, "/dev/input/event3", "AT Translated Set 2 keyboard",
                         EACCES);
    Start();
    const auto hotplug = [&](const HotplugChange& change) {
        const int reads = world->HotplugReads();
        world->Hotplug(change);
        ASSERT_TRUE(PumpUntil([&] { return world->HotplugReads() > reads; }));
        wxLog::FlushActive();
    };
    wxLog::FlushActive();
    ASSERT_EQ(warnings.warnings.size(), 1u);
    EXPECT_TRUE(warnings.warnings[0].Contains(
        wxT("AT Translated Set 2 keyboard (/dev/input/event3: Permission denied)")))
        << warnings.warnings[0].utf8_string();
    EXPECT_TRUE(warnings.warnings[0].Contains(wxT("Escape"))) << warnings.warnings[0].utf8_string();
    // A new device whose node is still being set up is not told yet; once it settled it is, alone.
    world->AddUnreadable(InputDeviceKind::Keyboard, "/dev/input/event11", "USB Keypad", EACCES);
    hotplug({true, false, false});
    EXPECT_EQ(warnings.warnings.size(), 1u);
    hotplug({true, false, true});
    ASSERT_EQ(warnings.warnings.size(), 2u);
    EXPECT_TRUE(warnings.warnings[1].Contains(wxT("USB Keypad (/dev/input/event11: Permission denied)")));
    EXPECT_FALSE(warnings.warnings[1].Contains(wxT("event3")));
    // Devices that keep failing are never told again.
    hotplug({true, true, true});
    EXPECT_EQ(warnings.warnings.size(), 2u);
    UiTexts.clear();
}

// While no keyboard can be read, the keys of the console's window stand for them, filtered as a
// keyboard (one active key, repeats swallowed, a lost release repaired when the toolkit says the
// key is up) and released when the window loses the focus; once a keyboard can be read only the
// window's Escape still passes, and a key it pressed is still released.
TEST_F(RemoteReader, TheWindowsKeysStandForTheKeyboardsWhileNoneCanBeRead) {
    Start();
    reader->WindowKey(WXK_RIGHT, true);
    reader->WindowKey(WXK_RIGHT, true);
    reader->WindowKey(WXK_LEFT, true);
    reader->WindowKey(WXK_LEFT, false);
    reader->WindowKey(WXK_RIGHT, false);
    reader->WindowKey(WXK_NUMPAD_UP, true);
    reader->WindowFocusLost();
    reader->WindowKey(WXK_NUMPAD_UP, false);
    reader->WindowKey(WXK_SPACE, true);
    windowKeyDown = [](std::int32_t keyCode) { return keyCode != WXK_SPACE; };  // its release went elsewhere
    reader->WindowKey(WXK_PAGEUP, true);
    FakeKeyboard keypad = world->AddKeyboard("/dev/input/event7", kKeypad);
    const int reads = world->HotplugReads();
    world->Hotplug({true, false, true});
    ASSERT_TRUE(PumpUntil([&] { return world->HotplugReads() > reads; }));
    reader->WindowKey(WXK_LEFT, true);
    reader->WindowKey(WXK_PAGEUP, false);
    reader->WindowKey(WXK_ESCAPE, true);
    EXPECT_EQ(Events(9),
              (std::vector<Seen>{Down(0x27, ""), Up(0x27, ""), Down(0x26, ""), Up(0x26, ""), Down(0x20, ""),
                                 Up(0x20, ""), Down(0x21, ""), Up(0x21, ""), Down(0x1B, "")}));
}

TEST_F(RemoteReader, WhileInTheBackgroundOnlyEscapePendantAndLearnedKeysAreLogged) {
    FakeKeyboard main = world->AddKeyboard("/dev/input/event3", kMain);
    FakeKeyboard keypad = world->AddKeyboard("/dev/input/event7", kKeypad);
    FakePendant pendant = world->AddPendant("/dev/hidraw0", kXhc);
    inFront = false;
    learned = wxString::FromUTF8(kKeypad);
    Start();
    // Devices are read in no particular order among themselves: each waits for the one before.
    main.Key(KEY_LEFTSHIFT, 1);
    main.Key(KEY_P, 1);  // typed into another program
    main.Key(KEY_P, 0);
    main.Key(KEY_LEFTSHIFT, 0);
    main.Key(KEY_ESC, 1);
    Events(3);
    keypad.Key(KEY_A, 1);
    keypad.Key(KEY_A, 0);
    Events(5);
    pendant.Report({0x04, 0x25});
    // Every key still reaches the window, which applies its own rule.
    EXPECT_EQ(Events(6), (std::vector<Seen>{Down(0x50, kMain), Up(0x50, kMain), Down(0x1B, kMain),
                                            Down(0x41, kKeypad), Up(0x41, kKeypad), Down(0xFF25, kXhc)}));
    EXPECT_FALSE(LoggedContaining("VK=0x50"));
    EXPECT_FALSE(LoggedContaining("VK=0x10"));
    EXPECT_TRUE(LoggedContaining("VK=0x1B"));
    EXPECT_TRUE(LoggedContaining("VK=0x41"));
    EXPECT_TRUE(LoggedContaining("XHC HID report"));
    inFront = true;
    main.Key(KEY_P, 1);
    Events(7);
    EXPECT_TRUE(LoggedContaining("VK=0x50"));
}

TEST(MainWindowRemote, ReadsTheRemoteFromConstructionToDestruction) {
    auto world = std::make_shared<FakeInputWorld>();
    FakeKeyboard keypad = world->AddKeyboard("/dev/input/event7", kKeypad);
    FakeKeyboard main = world->AddKeyboard("/dev/input/event3", kMain);
    FakePendant pendant = world->AddPendant("/dev/hidraw0", kXhc);
    framehx::HarnessOptions options;
    options.simulator = false;
    options.inputDevices = world;
    {
        framehx::FrameHarness h(options);
        ASSERT_TRUE(h->cncRemote);
        EXPECT_EQ(remoteLogSink, &LogMandoLine);
        EXPECT_EQ(h->cncRemote->OpenKeyboardCount(), 2u);
        EXPECT_EQ(h->cncRemote->OpenPendantCount(), 1u);
        wxWindow* previousTop = wxTheApp->GetTopWindow();
        wxTheApp->SetTopWindow(&h.Frame());
        std::vector<Seen> seen;
        h->Bind(EVT_MANDO_KEY_DOWN, [&](wxCommandEvent& e) {
            seen.push_back({true, e.GetInt(), e.GetString()});
        });
        // The window is not in front (nothing is under Xvfb): only the learned remote's keys and
        // Escape reach the remote log.
        MandoLog.SetOption(true);
        h->settings.learnedRemoteDevice = wxString::FromUTF8(kKeypad);
        // Devices are read in no particular order among themselves: each waits for the one before.
        main.Key(KEY_Q, 1);
        main.Key(KEY_Q, 0);
        EXPECT_TRUE(h.PumpUntil([&] { return seen.size() >= 1; }));
        keypad.Key(KEY_ESC, 1);
        keypad.Key(KEY_W, 1);
        EXPECT_TRUE(h.PumpUntil([&] { return seen.size() >= 3; }));
        pendant.Report({0x04, 0x25});
        EXPECT_TRUE(h.PumpUntil([&] { return seen.size() >= 4; }));
        MandoLog.SetOption(false);
        wxTheApp->SetTopWindow(previousTop);
        EXPECT_EQ(seen, (std::vector<Seen>{{true, 0x51, wxString::FromUTF8(kMain)},
                                           {true, 0x1B, wxString::FromUTF8(kKeypad)},
                                           {true, 0x57, wxString::FromUTF8(kKeypad)},
                                           {true, 0xFF25, wxString::FromUTF8(kXhc)}}));
        const std::string log = testsupport::ReadFile(h.Dir() / "Zelka_MandoLog.txt");
        EXPECT_EQ(log.find("VK=0x51"), std::string::npos) << log;
        EXPECT_NE(log.find("[MANDO]"), std::string::npos) << log;
        EXPECT_NE(log.find("VK=0x1B"), std::string::npos) << log;
        EXPECT_NE(log.find("VK=0x57"), std::string::npos) << log;
    }
    EXPECT_TRUE(keypad.ReaderClosed());
    EXPECT_TRUE(main.ReaderClosed());
    EXPECT_TRUE(pendant.ReaderClosed());
}

}  // namespace
