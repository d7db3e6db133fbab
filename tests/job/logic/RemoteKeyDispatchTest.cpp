// What a press that reached the bindings runs, as tables: the dispatch order (trace keys while the
// trace records, the speed keys, the step mode, go to zero, the action rows, the jog rows), keys
// two rows share, once-per-press rows and their release, the jog kind by step mode and job, and
// the keypad keys the toolkit names apart.
#include <gtest/gtest.h>
#include <wx/defs.h>

#include <vector>

#include "job/logic/RemoteKeyCodes.h"
#include "job/logic/RemoteKeyDispatch.h"

namespace {

using A = RemoteAction;

// The start values with the keyboard defaults that share keys (Insert: go to zero and trace undo;
// Num *: step mode and torch) and a few action rows bound.
JogKeyFields Bindings() {
    // Rows not set here keep the values the type starts with. The arrow, Home, Page Down and
    // keypad plus and minus cases below depend on those, so changing a start value can break them.
    JogKeyFields keys;
    keys.keyGoToZero = WXK_INSERT;
    keys.keyTraceUndo = WXK_INSERT;
    keys.keyTorch = WXK_NUMPAD_MULTIPLY;
    keys.keyRunPause = WXK_NUMPAD_DIVIDE;
    keys.keyZeroX = WXK_F1;
    keys.keyStepFine = WXK_F11;
    // A pendant code, in the 0xE100 range that VkToWxk gives, so one row also covers a key that is
    // not on the keyboard.
    keys.keyFeedDown = 0xE120;
    return keys;
}

struct DispatchCase {
    const char* name;
    std::int32_t wxk;
    bool trace;
    A action;
    // Cases that are no jog leave axis and direction at 0, and the test compares them too, so a
    // dispatch that filled them in for another action would fail.
    std::uint8_t axis = 0;
    std::int8_t direction = 0;
};

class RemoteDispatchOrder : public testing::TestWithParam<DispatchCase> {};

TEST_P(RemoteDispatchOrder, RunsTheFirstBindingInTableOrder) {
    const DispatchCase& c = GetParam();
    // Each case gets its own bindings because a dispatch marks the row it ran as held; shared
    // bindings would make a later case on the same key return None.
    JogKeyFields keys = Bindings();
    std::int32_t lastTraceKey = 0;
    const RemoteDispatch d = DispatchRemoteKey(keys, lastTraceKey, c.trace, c.wxk);
    EXPECT_EQ(d.action, c.action);
    EXPECT_EQ(d.axis, c.axis);
    EXPECT_EQ(d.direction, c.direction);
}

// Which action a shared key runs depends on the order of the checks. Insert is bound to go to zero
// and to trace undo: with the trace on the trace keys come first and it undoes, otherwise it goes
// to zero. The last argument names each test after its case, so those names must be unique and
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, RemoteDispatchOrder,
    testing::Values(DispatchCase{"RightJogsXPlus", WXK_RIGHT, false, A::Jog, 1, 1},
                    DispatchCase{"LeftJogsXMinus", WXK_LEFT, false, A::Jog, 1, -1},
                    DispatchCase{"PageDownJogsZMinus", WXK_PAGEDOWN, false, A::Jog, 3, -1},
                    DispatchCase{"HomeJogsAPlus", WXK_HOME, false, A::Jog, 4, 1},
                    DispatchCase{"NumPlusRaisesJogSpeed", WXK_NUMPAD_ADD, false, A::SpeedUp},
                    DispatchCase{"NumMinusLowersJogSpeed", WXK_NUMPAD_SUBTRACT, false, A::SpeedDown},
                    // Step mode comes before the torch row that shares Num *.
                    DispatchCase{"SharedNumStarIsTheStepMode", WXK_NUMPAD_MULTIPLY, false, A::StepModeNext},
                    DispatchCase{"InsertGoesToZeroWithoutATrace", WXK_INSERT, false, A::GoToZero},
                    DispatchCase{"InsertUndoesATracePoint", WXK_INSERT, true, A::TraceUndo},
                    DispatchCase{"Num5AddsATracePoint", WXK_NUMPAD5, true, A::TraceAdd},
                    DispatchCase{"Num0UndoesATracePoint", WXK_NUMPAD0, true, A::TraceUndo},
                    DispatchCase{"NumPointClearsTheTrace", WXK_NUMPAD_DECIMAL, true, A::TraceReset},
                    DispatchCase{"Num5WithoutATraceIsUnbound", WXK_NUMPAD5, false, A::Unbound},
                    DispatchCase{"TraceKeysLeaveTheJogKeysAlone", WXK_RIGHT, true, A::Jog, 1, 1},
                    DispatchCase{"NumSlashRunsOrPauses", WXK_NUMPAD_DIVIDE, false, A::RunPause},
                    DispatchCase{"F1ZeroesX", WXK_F1, false, A::ZeroX},
                    DispatchCase{"F11ChoosesTheFineStep", WXK_F11, false, A::StepFine},
                    DispatchCase{"APendantKeyLowersTheFeed", 0xE120, false, A::FeedDown},
                    DispatchCase{"AnUnboundKeyOnlyLogs", 'Q', false, A::Unbound}),
    [](const testing::TestParamInfo<DispatchCase>& param) { return std::string(param.param.name); });

// Two rows are left at 0 and the key is 0 as well. A plain comparison would match go to zero, so
// rows at 0 have to be skipped.
TEST(RemoteDispatch, AnUnboundRowNeverTakesAKey) {
    JogKeyFields keys;
    keys.keyGoToZero = 0;
    keys.keyRecut = 0;
    std::int32_t lastTraceKey = 0;
    // No key code is 0, but a row left at 0 must not match anything else either.
    EXPECT_EQ(DispatchRemoteKey(keys, lastTraceKey, false, 0).action, A::None);
    // Unbound and None are different answers: a real key that no row has gives Unbound, while None
    // means there is nothing to run, as for key 0 or a key still held.
    EXPECT_EQ(DispatchRemoteKey(keys, lastTraceKey, false, WXK_F3).action, A::Unbound);
}

TEST(RemoteDispatch, OncePerPressRowsActAgainOnlyAfterTheirRelease) {
    // The four keys stand for different stages of the order: an action row, go to zero, the step
    // mode and a zero row. Num * also shows that the torch row sharing it does not step in while
    // the step mode is held.
    for (const std::int32_t key : {WXK_NUMPAD_DIVIDE, WXK_INSERT, WXK_NUMPAD_MULTIPLY, WXK_F1}) {
        JogKeyFields keys = Bindings();
        std::int32_t lastTraceKey = 0;
        const A first = DispatchRemoteKey(keys, lastTraceKey, false, key).action;
        // Without this check a key that never acts would pass the test, since None would equal
        // None after the release.
        EXPECT_NE(first, A::None) << key;
        EXPECT_EQ(DispatchRemoteKey(keys, lastTraceKey, false, key).action, A::None) << key;
        ReleaseRemoteKey(keys, lastTraceKey, key);
        EXPECT_EQ(DispatchRemoteKey(keys, lastTraceKey, false, key).action, first) << key;
    }
}

// Presses follow one another with no release between them, as a held key repeats. Speed and jog
// rows must act each time, so they must not get a held flag like the rows above.
TEST(RemoteDispatch, RepeatingRowsActOnEveryPress) {
    JogKeyFields keys = Bindings();
    std::int32_t lastTraceKey = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(DispatchRemoteKey(keys, lastTraceKey, false, WXK_NUMPAD_ADD).action, A::SpeedUp);
        EXPECT_EQ(DispatchRemoteKey(keys, lastTraceKey, false, WXK_UP).action, A::Jog);
    }
}

// The trace keys share one remembered key instead of a held flag for each row. Num 5 pressed twice
// acts once; Insert then replaces it in lastTraceKey, so Num 5 acts again without having been
// released.
TEST(RemoteDispatch, AHeldTraceKeyActsOncePerPress) {
    JogKeyFields keys = Bindings();
    std::int32_t lastTraceKey = 0;
    EXPECT_EQ(DispatchRemoteKey(keys, lastTraceKey, true, WXK_NUMPAD5).action, A::TraceAdd);
    EXPECT_EQ(DispatchRemoteKey(keys, lastTraceKey, true, WXK_NUMPAD5).action, A::None);
    // Another trace key in between takes over; the first acts again afterwards.
    EXPECT_EQ(DispatchRemoteKey(keys, lastTraceKey, true, WXK_INSERT).action, A::TraceUndo);
    EXPECT_EQ(DispatchRemoteKey(keys, lastTraceKey, true, WXK_NUMPAD5).action, A::TraceAdd);
    ReleaseRemoteKey(keys, lastTraceKey, WXK_NUMPAD5);
    EXPECT_EQ(lastTraceKey, 0);
    EXPECT_EQ(DispatchRemoteKey(keys, lastTraceKey, true, WXK_NUMPAD5).action, A::TraceAdd);
}

// A dispatch of F1 would stop at ZeroX, but a release has to go through all the rows. If it
// stopped at the first match, recutHeld would stay set, and recut would ignore its key once the
// two rows no longer shared it.
TEST(RemoteDispatch, AReleaseClearsEveryRowBoundToItsKey) {
    JogKeyFields keys = Bindings();
    keys.keyRecut = WXK_F1;  // shares F1 with ZeroX, which is first
    keys.zeroXHeld = true;
    keys.recutHeld = true;
    keys.torchHeld = true;
    std::int32_t lastTraceKey = WXK_NUMPAD5;
    ReleaseRemoteKey(keys, lastTraceKey, WXK_F1);
    EXPECT_FALSE(keys.zeroXHeld);
    EXPECT_FALSE(keys.recutHeld);
    EXPECT_TRUE(keys.torchHeld);
    // The remembered trace key is another key, still down, so releasing F1 must leave it alone;
    // otherwise its next repeat would act as a new press.
    EXPECT_EQ(lastTraceKey, WXK_NUMPAD5);
}

struct JogCase {
    const char* name;
    std::uint8_t axis;
    int step;
    // 0 means that A follows no other axis.
    std::int32_t aSlaveOf;
    bool running;
    bool paused;
    RemoteJogKind kind;
};

class RemoteJogKindTable : public testing::TestWithParam<JogCase> {};

TEST_P(RemoteJogKindTable, PicksTheJogOfTheStepModeAndTheJob) {
    const JogCase& c = GetParam();
    // A running job blocks the jog unless it is paused. Axis 4 goes its own way: it jogs
    // continuously even with step 3 chosen, and not at all when slaved. On the other axes a step
    // choice of 1 or 2 gives steps, while 0 or an unknown one such as 7 falls back to continuous.
    EXPECT_EQ(SelectRemoteJog(c.axis, c.step, c.aSlaveOf, c.running, c.paused), c.kind);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RemoteJogKindTable,
    testing::Values(JogCase{"ContinuousIdle", 1, 0, 0, false, false, RemoteJogKind::Continuous},
                    JogCase{"StepX10", 2, 2, 0, false, false, RemoteJogKind::Steps},
                    JogCase{"StepWhilePaused", 3, 1, 0, true, true, RemoteJogKind::Steps},
                    JogCase{"NothingWhileAJobRuns", 1, 0, 0, true, false, RemoteJogKind::None},
                    JogCase{"AContinuousEvenInStepMode", 4, 3, 0, false, false, RemoteJogKind::Continuous},
                    JogCase{"ANothingWhenSlaved", 4, 0, 1, false, false, RemoteJogKind::None},
                    JogCase{"ChoiceOutsideTheModesIsContinuous", 2, 7, 0, false, false,
                            RemoteJogKind::Continuous}),
    [](const testing::TestParamInfo<JogCase>& param) { return std::string(param.param.name); });

// A result of 0 means the key needs no translation and keeps its own code, not that it is unknown:
// Num 5, the plain Left and 'A' all give 0.
TEST(RemoteKeyCodes, KeypadKeysTheToolkitNamesApartMapToTheRemotesCodes) {
    struct Case {
        std::int32_t keyCode;
        std::int32_t wxk;
    };
    // The vector type is spelled out because a bare braced list of braced pairs has no type the
    // loop could deduce.
    for (const Case& c : std::vector<Case>{{WXK_NUMPAD_END, WXK_END},
                                           {WXK_NUMPAD_PAGEUP, WXK_PAGEUP},
                                           {WXK_NUMPAD_LEFT, WXK_LEFT},
                                           {WXK_NUMPAD_INSERT, WXK_INSERT},
                                           {WXK_NUMPAD_DELETE, WXK_DELETE},
                                           {WXK_NUMPAD_BEGIN, WXK_CLEAR},
                                           {WXK_NUMPAD_ENTER, WXK_RETURN},
                                           {WXK_NUMPAD5, 0},
                                           {WXK_LEFT, 0},
                                           {'A', 0}})
        EXPECT_EQ(KeyCodeAsVirtualKeyWxk(c.keyCode), c.wxk) << c.keyCode;
    // The remote's own code for the same key agrees: keypad End with NumLock off is End.
    EXPECT_EQ(VkToWxk(0x23), KeyCodeAsVirtualKeyWxk(WXK_NUMPAD_END));
    // Keypad 5 with NumLock off has to be Clear by both routes, or one binding would answer to the
    // remote and not to the window.
    EXPECT_EQ(VkToWxk(0x0C), KeyCodeAsVirtualKeyWxk(WXK_NUMPAD_BEGIN));
}

}  // namespace
