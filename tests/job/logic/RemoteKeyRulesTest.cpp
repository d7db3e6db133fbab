// What a remote key may do before the bindings, as tables: Escape from anywhere, the foreground
// rule and the modal waits, learning, focus x source x bound x editing (a choice like a text control for its
// keys), one remote jog, the connection and the alarms; the releases that must get through; the frame's key
// hook; the background log; learning; the unreadable-device notice.
#include <gtest/gtest.h>
#include <wx/defs.h>

#include <string>
#include <vector>

#include "job/logic/RemoteDeviceNotice.h"
#include "job/logic/RemoteKeyRules.h"

namespace {

// Checks the remote-key decisions as plain function calls: a test fills an input struct, adds
// bindings, and compares the answer, with no window or real keyboard involved. Presses, releases
// and the frame's key hook have separate tables, because one physical key can pass through all
// three. Time is passed in as a number, and whatever outlives a call (notice stamps, held flags,
// devices already told) belongs to the test. Presses and releases carry virtual-key codes while
// bindings hold wx codes, so the tables cover that mapping too: 0x25 has to match WXK_LEFT.
const wxString kMainKeyboard = wxT("VID_046D&PID_C31C");
// Serves as the learned device in the tables, so a press counts as the remote's when its label
// equals this string.
const wxString kRemote = wxT("VID_04D9&PID_1203");

// Builds a new copy on each call, so a test can set held flags or rebind a key without affecting
// the next row.
JogKeyFields RuleBindings() {
    JogKeyFields keys;       // start values: arrows jog X and Y, Num + and Num - the jog speed
    keys.keyZeroX = 340;     // F1
    // A pendant press arrives as 0xFF00 plus its byte, but the binding stores 0xE100 plus that
    // byte, so code 0xFF10 has to find this entry.
    keys.keyTorch = 0xE110;  // pendant key 0x10
    keys.keyRunPause = 392;  // Num /
    return keys;
}

using Step = RemoteKeyDownStep;
using Focus = FocusedControl;

// One press and the decision expected for it. The members after takeFocus have defaults, so a row
// needs to state just the conditions it changes.
struct DownCase {
    const char* name;
    std::int32_t code;
    wxString label;
    Focus focus;
    Step step;
    // Expected true when the press must pull the focus out of a text control or choice. It is
    // judged apart from the step: OneRemoteJogAtATime expects it together with Ignore.
    bool takeFocus;
    // Conditions other than "connected, in front, idle".
    bool connected = true;
    bool inFront = true;
    bool capture = false;
    bool jog = false;
    bool alarm = false;
    // Brings the trace keys into the bindings, which turns Insert from an unbound key into a bound
    // one.
    bool trace = false;
    bool modal = false;
};

class RemoteKeyDown : public testing::TestWithParam<DownCase> {};

// Runs one row through DecideRemoteKeyDown. The learned device is the same for the whole table, so
// the row's label alone decides whether the press came from the remote.
TEST_P(RemoteKeyDown, DecidesWhatThePressMayDo) {
    const DownCase& c = GetParam();
    RemoteKeyDownInputs in;
    in.code = c.code;
    in.label = c.label;
    in.learnedDevice = kRemote;
    in.connected = c.connected;
    in.consoleInFront = c.inFront;
    in.captureArmed = c.capture;
    in.focus = c.focus;
    in.traceRecording = c.trace;
    in.remoteJogActive = c.jog;
    in.alarm = c.alarm;
    in.modalOpen = c.modal;
    // A late time with fresh stamps keeps the 1500 ms notice limit out of these rows. A suppressed
    // notice would come back as Ignore and hide which rule was applied.
    in.nowMs = 100000;
    RemoteNoticeStamps stamps;
    const RemoteKeyDownDecision d = DecideRemoteKeyDown(in, RuleBindings(), stamps);
    EXPECT_EQ(d.step, c.step);
    EXPECT_EQ(d.takeFocus, c.takeFocus);
}

// Fills the six members that have no default and leaves the conditions at "connected, in front,
// idle".
DownCase Case(const char* name, std::int32_t code, const wxString& label, Focus focus, Step step,
              bool takeFocus) {
    return DownCase{name, code, label, focus, step, takeFocus};
}

// Takes the row by value, lets the lambda change that copy and returns it, so special conditions
// can be set inside the table expression.
template <typename F>
DownCase With(DownCase c, F change) {
    change(c);
    return c;
}

// Rows come in near pairs that differ in one input, which shows what that input decides. Left
// (0x25) in a text control gives FieldBanner from the main keyboard but Dispatch with takeFocus
// from the remote; Num + (0x6B) gives FieldBanner in a text control but Dispatch on a choice. The
// lambda at the end turns each row's name into the test name, so names must be unique and hold
// just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    FocusSourceBoundEditing, RemoteKeyDown,
    testing::Values(
        // Text control focused: bound editing keys stay with it unless they come from the remote.
        Case("TextLeftMainKeyboard", 0x25, kMainKeyboard, Focus::Text, Step::FieldBanner, false),
        Case("TextLeftRemote", 0x25, kRemote, Focus::Text, Step::Dispatch, true),
        Case("TextF1MainKeyboard", 0x70, kMainKeyboard, Focus::Text, Step::Dispatch, true),
        Case("TextUnboundLetter", 0x41, kRemote, Focus::Text, Step::Ignore, false),
        Case("TextPendantKey", 0xFF10, wxT("VID_10CE&PID_EB93"), Focus::Text, Step::Dispatch, true),
        Case("TextNumPlusMainKeyboard", 0x6B, kMainKeyboard, Focus::Text, Step::FieldBanner, false),
        // A focused choice keeps the keys it steps with, the same way.
        Case("ChoiceLeftMainKeyboard", 0x25, kMainKeyboard, Focus::Choice, Step::FieldBanner, false),
        Case("ChoiceLeftRemote", 0x25, kRemote, Focus::Choice, Step::Dispatch, true),
        Case("ChoiceF1MainKeyboard", 0x70, kMainKeyboard, Focus::Choice, Step::Dispatch, true),
        Case("ChoiceNumPlusMainKeyboard", 0x6B, kMainKeyboard, Focus::Choice, Step::Dispatch, true),
        Case("ChoiceUnboundLetter", 0x41, kMainKeyboard, Focus::Choice, Step::Ignore, false),
        // Nothing focused.
        Case("NoFocusLeft", 0x25, kMainKeyboard, Focus::None, Step::Dispatch, false),
        Case("NoFocusUnbound", 0x41, kMainKeyboard, Focus::None, Step::Dispatch, false),
        // Escape from any keyboard, whatever else holds.
        With(Case("EscapeEverywhere", 0x1B, kMainKeyboard, Focus::Text, Step::EmergencyStop, false),
             [](DownCase& c) {
                 // All these blocks are set at once, and text has the focus as well, so the row
                 // fails if any of these checks is moved ahead of Escape. The connection is left
                 // on, because the next row expects Ignore without it.
                 c.inFront = false;
                 c.capture = true;
                 c.jog = true;
                 c.alarm = true;
                 c.modal = true;
             }),
        With(Case("EscapeNotConnected", 0x1B, kRemote, Focus::None, Step::Ignore, false),
             [](DownCase& c) { c.connected = false; }),
        // The other keys only while the console is in front.
        With(Case("BackgroundRemoteKey", 0x25, kRemote, Focus::None, Step::Ignore, false),
             [](DownCase& c) { c.inFront = false; }),
        // Nor inside a modal wait, where they would act past the checks of what the wait holds up.
        With(Case("InAModalWait", 0x25, kRemote, Focus::None, Step::Ignore, false),
             [](DownCase& c) { c.modal = true; }),
        With(Case("LearningInAModalWait", 0x41, kMainKeyboard, Focus::None, Step::Ignore, false),
             [](DownCase& c) {
                 // Capture is armed as well, which pins the order: the modal check comes before
                 // learning, so no key can be assigned during the wait.
                 c.modal = true;
                 c.capture = true;
             }),
        With(Case("LearningBeforeTheFocus", 0x41, kMainKeyboard, Focus::Text, Step::Learn, false),
             [](DownCase& c) {
                 // Learning comes before both the focus rule and the connection check, so a key
                 // can be assigned with the cursor in a field and no machine connected.
                 c.capture = true;
                 c.connected = false;
             }),
        With(Case("OneRemoteJogAtATime", 0x70, kMainKeyboard, Focus::Text, Step::Ignore, true),
             [](DownCase& c) { c.jog = true; }),
        With(Case("BoundKeyNotConnected", 0x25, kMainKeyboard, Focus::None, Step::NoConnectionMessage, false),
             [](DownCase& c) { c.connected = false; }),
        With(Case("UnboundKeyNotConnectedIsLogged", 0x41, kMainKeyboard, Focus::None, Step::Dispatch, false),
             [](DownCase& c) { c.connected = false; }),
        With(Case("AlarmSilencesKeys", 0x25, kMainKeyboard, Focus::None, Step::Ignore, false),
             [](DownCase& c) { c.alarm = true; }),
        // Insert is bound only while the trace records (it removes the last point).
        Case("InsertWithoutTrace", 0x2D, kMainKeyboard, Focus::Text, Step::Ignore, false),
        With(Case("InsertWhileTracing", 0x2D, kMainKeyboard, Focus::Text, Step::FieldBanner, false),
             [](DownCase& c) { c.trace = true; })),
    [](const testing::TestParamInfo<DownCase>& param) { return std::string(param.param.name); });

// Plays presses on a timeline against one set of stamps. The limit runs from the last notice
// shown, not from the last press: the ignored press at 11499 does not delay the banner at 11500.
TEST(RemoteKeyDownNotices, EachShowsAtMostOncePer1500Ms) {
    RemoteNoticeStamps stamps;
    RemoteKeyDownInputs field;
    field.code = 0x25;
    field.label = kMainKeyboard;
    field.connected = true;
    field.consoleInFront = true;
    field.focus = Focus::Text;
    // Without focus the field rule does not apply, so the same key gets as far as the connection
    // check.
    RemoteKeyDownInputs offline = field;
    offline.connected = false;
    offline.focus = Focus::None;
    // The inputs are copied, so a time set here does not stick to them, while the stamps are
    // captured by reference and carry over from call to call.
    const auto step = [&](RemoteKeyDownInputs in, std::int64_t now) {
        in.nowMs = now;
        return DecideRemoteKeyDown(in, RuleBindings(), stamps).step;
    };
    EXPECT_EQ(step(field, 10000), Step::FieldBanner);
    EXPECT_EQ(step(offline, 10001), Step::NoConnectionMessage);  // a stamp of its own
    // 1499 ms after the banner at 10000 is still too early; exactly 1500 ms, at 11500, is enough.
    EXPECT_EQ(step(field, 11499), Step::Ignore);
    EXPECT_EQ(step(offline, 11000), Step::Ignore);
    EXPECT_EQ(step(field, 11500), Step::FieldBanner);
    // Counted from this notice's own showing at 10001, so 11501 is the first moment it may appear
    // again.
    EXPECT_EQ(step(offline, 11501), Step::NoConnectionMessage);
}

// One key release and whether it must be passed on to the bindings.
struct UpCase {
    const char* name;
    std::int32_t code;
    wxString label;
    Focus focus;
    bool jog;
    // A wx code, unlike code, which is a virtual-key code. The release counts as the jog's own
    // when code maps to this value.
    std::int32_t jogKey;
    // Goes into the bindings, not into the release inputs, because held flags are stored beside
    // the keys they belong to.
    bool runPauseHeld;
    bool reaches;
};

// The focus may move between press and release. A release withheld then would leave its action
// without an end, so a running jog or a held flag overrides the focus rule. The override covers
// that key alone: with a jog on WXK_LEFT, releasing 0x27 in a text control is still kept back,
// while 0x25 passes.
TEST(RemoteKeyUp, TheReleaseOfAJogOrHeldKeyAlwaysGetsThrough) {
    const UpCase cases[] = {
        {"NoFocus", 0x25, kMainKeyboard, Focus::None, false, 0, false, true},
        {"TextKeepsItsEditingKey", 0x25, kMainKeyboard, Focus::Text, false, 0, false, false},
        {"TextFocusedSinceTheJogStarted", 0x25, kMainKeyboard, Focus::Text, true, WXK_LEFT, false, true},
        {"ChoiceFocusedSinceTheJogStarted", 0x25, kMainKeyboard, Focus::Choice, true, WXK_LEFT, false, true},
        {"AnotherJogKeyIsStillKept", 0x27, kMainKeyboard, Focus::Text, true, WXK_LEFT, false, false},
        {"TextFocusedSinceAHeldPress", 0x6F, kMainKeyboard, Focus::Text, false, 0, true, true},
        {"TextNotEditingKey", 0x70, kMainKeyboard, Focus::Text, false, 0, false, true},
        {"TextUnbound", 0x41, kMainKeyboard, Focus::Text, false, 0, false, false},
        {"TextFromTheRemote", 0x25, kRemote, Focus::Text, false, 0, false, true},
        {"ChoiceKeepsItsKey", 0x25, kMainKeyboard, Focus::Choice, false, 0, false, false},
    };
    for (const UpCase& c : cases) {
        // Built anew for each row so that a held flag from one row cannot let the next row's
        // release through.
        JogKeyFields keys = RuleBindings();
        keys.runPauseHeld = c.runPauseHeld;
        RemoteKeyUpInputs in;
        in.code = c.code;
        in.label = c.label;
        in.learnedDevice = kRemote;
        in.focus = c.focus;
        in.remoteJogActive = c.jog;
        in.remoteJogKey = c.jogKey;
        EXPECT_EQ(RemoteKeyUpReachesBindings(in, keys), c.reaches) << c.name;
    }
}

// Covers the order of the hook's checks. A running jog's key is swallowed even in a text control,
// where the same key would otherwise pass. A bound key on a choice passes if the choice steps with
// it (WXK_LEFT) and is swallowed if not (WXK_F1).
TEST(RemoteCharHook, BoundKeysFixedKeysAndTheFocusedControl) {
    struct HookCase {
        const char* name;
        std::int32_t key;
        // A second wx code for the same press. Num Up itself is not bound, but its raw code WXK_UP
        // is, and that is enough to swallow it.
        std::int32_t raw;
        Focus focus;
        CharHookStep step;
        bool capture = false;
        // A press that was just learned also reaches the hook, and passing it on would type it
        // into the focused field. It is swallowed up to 249 ms after the capture and passes from
        // 250 ms.
        std::int64_t sinceCaptureMs = -1;  // -1: nothing learned
        bool jogOnThisKey = false;
    };
    using S = CharHookStep;
    const HookCase cases[] = {
        {"Armed", 'a', 0, Focus::Text, S::Swallow, true},
        {"JustLearned", 'a', 0, Focus::Text, S::Swallow, false, 249},
        {"LearnedAWhileAgo", 'a', 0, Focus::Text, S::Pass, false, 250},
        {"F5", WXK_F5, 0, Focus::Text, S::Torch},
        {"F6", WXK_F6, 0, Focus::Text, S::Thc},
        {"F7", WXK_F7, 0, Focus::None, S::Out3},
        {"SpaceNoFocus", WXK_SPACE, 0, Focus::None, S::PauseResume},
        {"SpaceInText", WXK_SPACE, 0, Focus::Text, S::Pass},
        {"SpaceOnAChoice", WXK_SPACE, 0, Focus::Choice, S::Pass},
        {"JogKeyHeld", WXK_LEFT, 0, Focus::Text, S::Swallow, false, -1, true},
        {"BoundNoFocus", WXK_LEFT, 0, Focus::None, S::Swallow},
        {"BoundInText", WXK_F1, 0, Focus::Text, S::Pass},
        {"BoundChoiceKeyOnAChoice", WXK_LEFT, 0, Focus::Choice, S::Pass},
        {"BoundOtherKeyOnAChoice", WXK_F1, 0, Focus::Choice, S::Swallow},
        {"BoundByItsVirtualKey", WXK_NUMPAD_UP, WXK_UP, Focus::None, S::Swallow},
        {"Unbound", 'a', 0, Focus::None, S::Pass},
    };
    for (const HookCase& c : cases) {
        CharHookInputs in;
        in.keyCode = c.key;
        in.rawWxk = c.raw;
        in.captureArmed = c.capture;
        in.nowMs = 50000;
        // With nothing learned the stamp is 0, which lies 50000 ms back here and so falls well
        // outside the 250 ms window.
        in.lastCaptureMs = c.sinceCaptureMs < 0 ? 0 : in.nowMs - c.sinceCaptureMs;
        in.focus = c.focus;
        in.remoteJogActive = c.jogOnThisKey;
        in.remoteJogKey = c.jogOnThisKey ? c.key : 0;
        EXPECT_EQ(DecideCharHook(in, RuleBindings()), c.step) << c.name;
    }
    // F5 bound to an action is an action key like any other.
    JogKeyFields keys = RuleBindings();
    // F5 alone gives Torch in the table above. Once bound it gives Swallow, so the bindings have
    // to be looked up before the fixed keys.
    keys.keyZeroY = WXK_F5;
    CharHookInputs bound;
    bound.keyCode = WXK_F5;
    EXPECT_EQ(DecideCharHook(bound, keys), CharHookStep::Swallow);
}

// Keeps what is typed into other programs out of the log. In the background a key needs a reason
// to be written: being Escape, having a pendant code, or coming from the learned device.
TEST(RemoteLog, OnlyEscapePendantAndLearnedKeysWhileInTheBackground) {
    struct LogCase {
        bool inFront;
        std::int32_t code;
        wxString label;
        // When no device has been learned this is empty, and an unlabelled key must not pass as
        // the remote's just because both strings are equal.
        wxString learned;
        bool logged;
    };
    const LogCase cases[] = {
        {true, 0x41, kMainKeyboard, kRemote, true},
        {false, 0x41, kMainKeyboard, kRemote, false},
        {false, 0x1B, kMainKeyboard, kRemote, true},
        {false, 0xFF25, wxT("VID_10CE&PID_EB93"), kRemote, true},
        {false, 0x41, kRemote, kRemote, true},
        {false, 0x41, wxString(), wxString(), false},
        {false, 0x10, kMainKeyboard, kRemote, false},
    };
    for (const LogCase& c : cases)
        EXPECT_EQ(MayLogRemoteKey(c.inFront, c.code, c.label, c.learned), c.logged)
            << c.code << " " << c.inFront;
}

// Learning a key can also learn its device, but just when the label is not empty and differs from
// the device already stored.
TEST(RemoteLearning, StoresTheKeyAndLearnsANewDevice) {
    const LearnedKey left = LearnRemoteKey(0x25, kRemote, wxString(), wxString());
    EXPECT_EQ(left.wxk, WXK_LEFT);
    EXPECT_EQ(left.buttonLabel, wxT("Left"));
    EXPECT_TRUE(left.deviceLearned);
    EXPECT_EQ(left.device, kRemote);
    // The log text is compared word for word, so rewording it means changing this test. 0x013A is
    // 314, the value of WXK_LEFT.
    EXPECT_EQ(left.lines, (std::vector<std::string>{"captura: VK=0x25 wxk=0x013A ('Left') ASIGNADO",
                                                    "mando APRENDIDO: aparato VID_04D9&PID_1203"}));
    // The device is already known, so the key is assigned and the second log line is left out.
    const LearnedKey again = LearnRemoteKey(0x70, kRemote, kRemote, wxString());
    EXPECT_FALSE(again.deviceLearned);
    EXPECT_EQ(again.lines.size(), 1u);
    const LearnedKey pendant = LearnRemoteKey(0xFF25, wxString(), kRemote, wxT("X+"));
    // The low byte is kept and the base changes: 0xFF25 becomes 0xE125, the form in which bindings
    // store pendant keys.
    EXPECT_EQ(pendant.wxk, 0xE125);
    EXPECT_EQ(pendant.buttonLabel, wxT("X+"));
    EXPECT_FALSE(pendant.deviceLearned);
    // With no name given, the label is built from the low byte in hexadecimal.
    EXPECT_EQ(LearnRemoteKey(0xFF25, wxString(), kRemote, wxString()).buttonLabel, wxT("XHC 25"));
}

// Uses the start values. The same four codes are tried with and without tracing, so an ordinary
// action that took one of them would fail the first check.
TEST(RemoteBindings, TraceKeysAreBoundOnlyWhileTracing) {
    JogKeyFields keys;
    for (const std::int32_t wxk : {329, 324, 322, 391}) {
        EXPECT_FALSE(IsBoundRemoteKey(keys, false, wxk)) << wxk;
        EXPECT_TRUE(IsBoundRemoteKey(keys, true, wxk)) << wxk;
    }
    // Code 0 is no key, so it must not count as bound even with the trace keys included.
    EXPECT_FALSE(IsBoundRemoteKey(keys, true, 0));
    EXPECT_TRUE(IsBoundRemoteKey(keys, false, 316));
    // The trace keys are read from the bindings, not from fixed codes, so a rebound key follows
    // the same tracing rule.
    keys.keyTraceUndo = 'U';
    EXPECT_TRUE(IsBoundRemoteKey(keys, true, 'U'));
    EXPECT_FALSE(IsBoundRemoteKey(keys, false, 'U'));
}

// A flag is found through the key its action is bound to: zeroXHeld answers for F1 because
// RuleBindings puts keyZeroX there. A bound key whose flag is not set, and code 0, both give
// false.
TEST(RemoteBindings, HeldFlagsAreFoundAndCleared) {
    JogKeyFields keys = RuleBindings();
    keys.zeroXHeld = true;
    keys.stepModeHeld = true;
    EXPECT_TRUE(HeldFlagSetFor(keys, WXK_F1));
    EXPECT_TRUE(HeldFlagSetFor(keys, 387));
    EXPECT_FALSE(HeldFlagSetFor(keys, WXK_LEFT));
    EXPECT_FALSE(HeldFlagSetFor(keys, 0));
    ClearHeldFlags(keys);
    // Walks the binding table so that a held flag added there later is checked as well. Rows
    // without a flag have a null member pointer and must be skipped before it is used.
    for (const JogBindingRow& row : kJogBindingRows) {
        if (row.heldFlag) {
            EXPECT_FALSE(keys.*row.heldFlag) << row.settingsKey;
        }
    }
}

// The told set is what makes a device count as new. It is filled by DevicesToTell and has to
// outlive the calls, or the same notice would come back each time.
TEST(RemoteDeviceNotice, EachDeviceIsToldOnce) {
    std::set<std::string> told;
    const UnreadableDevice keyboard{"/dev/input/event3", "AT Translated Set 2 keyboard", "Permission denied"};
    // Has no name, so the notice starts with the path instead of putting the path in brackets
    // after a name.
    const UnreadableDevice pendant{"/dev/hidraw0", "", "Permission denied"};
    const UnreadableDevice keypad{"/dev/input/event7", "USB Keypad", "Permission denied"};
    const auto first = DevicesToTell(told, {keyboard, pendant});
    EXPECT_EQ(UnreadableDevicesText(first), wxT("AT Translated Set 2 keyboard (/dev/input/event3: Permission "
                                                "denied); /dev/hidraw0: Permission denied"));
    EXPECT_TRUE(DevicesToTell(told, {keyboard, pendant}).empty());
    // Mixes a known device with a new one: the known one is dropped and the new one still gets
    // through.
    const auto later = DevicesToTell(told, {keyboard, keypad});
    // Stops the test on a wrong size, since the next line would read past the end of an empty
    // list.
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].path, keypad.path);
}

}  // namespace
