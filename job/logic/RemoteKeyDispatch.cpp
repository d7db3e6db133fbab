/*
 * Turns a key press, given as a toolkit code, into one action for the caller to run; it moves
 * nothing itself, but changes the held flags in JogKeyFields and the caller's lastTraceKey. A
 * press goes through DispatchRemoteKey, and SelectRemoteJog settles the kind of a jog. The release
 * has to come to ReleaseRemoteKey, since a flag set by the press blocks that action until it is
 * cleared. The tables hold pointers to members instead of key codes, so a rebind takes effect on
 * the next press.
 */
#include "job/logic/RemoteKeyDispatch.h"

#include <wx/defs.h>

#include <array>

#include "job/logic/ManualOperation.h"

namespace {

// The action rows in table order, each with its bound key and held flag.
struct ActionRow {
    std::int32_t JogKeyFields::*boundKey;
    bool JogKeyFields::*heldFlag;
    RemoteAction action;
};
// Searched from the top, so when two actions share a key the upper one runs.
constexpr std::array<ActionRow, 12> kActionRows{{
    {&JogKeyFields::keyRunPause, &JogKeyFields::runPauseHeld, RemoteAction::RunPause},
    {&JogKeyFields::keyStop, &JogKeyFields::stopHeld, RemoteAction::Stop},
    {&JogKeyFields::keyTorch, &JogKeyFields::torchHeld, RemoteAction::Torch},
    {&JogKeyFields::keyRecut, &JogKeyFields::recutHeld, RemoteAction::Recut},
    {&JogKeyFields::keyFeedUp, &JogKeyFields::feedUpHeld, RemoteAction::FeedUp},
    {&JogKeyFields::keyFeedDown, &JogKeyFields::feedDownHeld, RemoteAction::FeedDown},
    {&JogKeyFields::keyZeroX, &JogKeyFields::zeroXHeld, RemoteAction::ZeroX},
    {&JogKeyFields::keyZeroY, &JogKeyFields::zeroYHeld, RemoteAction::ZeroY},
    {&JogKeyFields::keyZeroZ, &JogKeyFields::zeroZHeld, RemoteAction::ZeroZ},
    {&JogKeyFields::keyStepCont, &JogKeyFields::stepContHeld, RemoteAction::StepCont},
    {&JogKeyFields::keyStepFine, &JogKeyFields::stepFineHeld, RemoteAction::StepFine},
    {&JogKeyFields::keyStepCoarse, &JogKeyFields::stepCoarseHeld, RemoteAction::StepCoarse},
}};

// Jog rows carry no held flag; while remoteJogActive is set, DecideRemoteKeyDown already ignores
// further presses.
struct JogRow {
    std::int32_t JogKeyFields::*boundKey;
    std::uint8_t axis;
    std::int8_t direction;
};
constexpr std::array<JogRow, 8> kJogRows{{
    {&JogKeyFields::keyXPlus, 1, 1},
    {&JogKeyFields::keyXMinus, 1, -1},
    {&JogKeyFields::keyYPlus, 2, 1},
    {&JogKeyFields::keyYMinus, 2, -1},
    {&JogKeyFields::keyZPlus, 3, 1},
    {&JogKeyFields::keyZMinus, 3, -1},
    {&JogKeyFields::keyAPlus, 4, 1},
    {&JogKeyFields::keyAMinus, 4, -1},
}};

// Once per press: the first press sets the flag and acts, a press while it is set does nothing.
RemoteAction OncePerPress(bool& held, RemoteAction action) {
    if (held) return RemoteAction::None;
    held = true;
    return action;
}

// Keypad 0 gives WXK_NUMPAD0 with NumLock on and WXK_INSERT with it off, so both count.
// IsBoundRemoteKey repeats this test and has to change along with it.
bool IsTraceKey(const JogKeyFields& keys, std::int32_t wxk) {
    return wxk == keys.keyTrace || (keys.keyTraceUndo != 0 && wxk == keys.keyTraceUndo) ||
           wxk == WXK_NUMPAD0 || wxk == WXK_INSERT || wxk == WXK_NUMPAD_DECIMAL;
}

}  // namespace

RemoteDispatch DispatchRemoteKey(JogKeyFields& keys, std::int32_t& lastTraceKey, bool traceRecording,
                                 std::int32_t wxk) {
    RemoteDispatch d;
    if (wxk == 0) return d;
    // Tested first, so while recording a key that is also bound to a jog runs its trace action
    // instead.
    if (traceRecording && IsTraceKey(keys, wxk)) {
        // A held key repeats its press; d is still None here, so the repeats do nothing.
        if (wxk == lastTraceKey) return d;
        lastTraceKey = wxk;
        // The bound trace key goes first: with keyTrace set to the keypad's decimal point, that
        // key adds and does not reset. What is left over, the undo binding, Num 0 and Insert,
        // undoes.
        if (wxk == keys.keyTrace)
            d.action = RemoteAction::TraceAdd;
        else if (wxk == WXK_NUMPAD_DECIMAL)
            d.action = RemoteAction::TraceReset;
        else
            d.action = RemoteAction::TraceUndo;
        return d;
    }
    // The speed keys have no held flag, so a repeated press returns the action again.
    if (wxk == keys.keySpeedUp) {
        d.action = RemoteAction::SpeedUp;
        return d;
    }
    if (wxk == keys.keySpeedDown) {
        d.action = RemoteAction::SpeedDown;
        return d;
    }
    if (wxk == keys.keyStepMode) {
        d.action = OncePerPress(keys.stepModeHeld, RemoteAction::StepModeNext);
        return d;
    }
    if (wxk == keys.keyGoToZero) {
        d.action = OncePerPress(keys.goToZeroHeld, RemoteAction::GoToZero);
        return d;
    }
    for (const ActionRow& row : kActionRows) {
        if (keys.*row.boundKey != wxk) continue;
        d.action = OncePerPress(keys.*row.heldFlag, row.action);
        return d;
    }
    for (const JogRow& row : kJogRows) {
        if (keys.*row.boundKey != wxk) continue;
        d.action = RemoteAction::Jog;
        d.axis = row.axis;
        d.direction = row.direction;
        return d;
    }
    d.action = RemoteAction::Unbound;
    return d;
}

// A paused job allows jogging: running and paused, with axis 1 and a StepJogCount of 0, gives
// Continuous. Axis 4 is settled before the step choice is looked at.
RemoteJogKind SelectRemoteJog(std::uint8_t axis, int stepChoiceIndex, std::int32_t aSlaveOf, bool running,
                              bool paused) {
    if (running && !paused) return RemoteJogKind::None;
    if (axis == 4) return aSlaveOf != 0 ? RemoteJogKind::None : RemoteJogKind::Continuous;
    return StepJogCount(stepChoiceIndex) > 0 ? RemoteJogKind::Steps : RemoteJogKind::Continuous;
}

// Looks the key up in the bindings as they are now, so a key rebound while held no longer finds
// its old row; ClearHeldFlags is there for that case. Rows without a flag have a null heldFlag,
// which must be tested before it is dereferenced.
void ReleaseRemoteKey(JogKeyFields& keys, std::int32_t& lastTraceKey, std::int32_t wxk) {
    if (wxk == 0) return;
    for (const JogBindingRow& row : kJogBindingRows)
        if (row.heldFlag && keys.*row.boundKey == wxk) keys.*row.heldFlag = false;
    if (wxk == lastTraceKey) lastTraceKey = 0;
}
