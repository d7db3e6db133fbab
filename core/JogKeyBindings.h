// The 26 remote actions and the keys bound to them: each row's settings key, its start value,
// its defaults for the pendant and for a keyboard remote, and whether it runs once per press.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class FlatButton;

// A pendant key is stored as this base plus the pendant's key byte.
inline constexpr std::int32_t kPendantKeyBase = 0xE100;
inline constexpr std::size_t kJogBindingCount = 26;

// The bound key codes (0 = unbound) with their start values, and the held flags of the rows
// whose action runs once per press.
struct JogKeyFields {
    std::int32_t keyXPlus = 316;      // Right
    std::int32_t keyXMinus = 314;     // Left
    std::int32_t keyYPlus = 315;      // Up
    std::int32_t keyYMinus = 317;     // Down
    std::int32_t keyZPlus = 366;      // Page Up
    std::int32_t keyZMinus = 367;     // Page Down
    std::int32_t keyAPlus = 313;      // Home
    std::int32_t keyAMinus = 312;     // End
    std::int32_t keySpeedUp = 388;    // numeric-pad add
    std::int32_t keySpeedDown = 390;  // numeric-pad subtract
    std::int32_t keyStepMode = 387;   // numeric-pad multiply
    std::int32_t keyGoToZero = 0;
    std::int32_t keyTrace = 329;  // numeric-pad 5
    std::int32_t keyTraceUndo = 0;
    std::int32_t keyRunPause = 0;
    std::int32_t keyStop = 0;
    std::int32_t keyTorch = 0;
    std::int32_t keyRecut = 0;
    std::int32_t keyFeedUp = 0;
    std::int32_t keyFeedDown = 0;
    std::int32_t keyZeroX = 0;
    std::int32_t keyZeroY = 0;
    std::int32_t keyZeroZ = 0;
    std::int32_t keyStepCont = 0;
    std::int32_t keyStepFine = 0;
    std::int32_t keyStepCoarse = 0;

    bool stepModeHeld = false;
    bool goToZeroHeld = false;
    bool runPauseHeld = false;
    bool stopHeld = false;
    bool torchHeld = false;
    bool recutHeld = false;
    bool feedUpHeld = false;
    bool feedDownHeld = false;
    bool zeroXHeld = false;
    bool zeroYHeld = false;
    bool zeroZHeld = false;
    bool stepContHeld = false;
    bool stepFineHeld = false;
    bool stepCoarseHeld = false;
};

// One row of the fixed table, independent of any window.
struct JogBindingRow {
    const wchar_t* settingsKey;
    std::int32_t JogKeyFields::*boundKey;
    bool JogKeyFields::*heldFlag;  // null: the action repeats while the key is held
    std::int32_t pendantDefault;   // pendant key byte; -1 = none
    std::int32_t keyboardDefault;  // toolkit key code; 0 = none
};
extern const std::array<JogBindingRow, kJogBindingCount> kJogBindingRows;

// One binding as the main window hands it out: pointers into its fields.
struct JogKeyBinding {
    const wchar_t* settingsKey;
    std::int32_t* boundKey;
    FlatButton** captureButton;  // the remotes page's capture button; *captureButton null until built
    bool* heldFlag;              // null for repeating actions
    std::int32_t pendantDefault;
    std::int32_t keyboardDefault;
};
using JogKeyBindingList = std::array<JogKeyBinding, kJogBindingCount>;

// The rows in table order, pointing at `keys` and (when given) at the 26 capture-button slots.
JogKeyBindingList MakeJogKeyBindings(JogKeyFields& keys,
                                     std::array<FlatButton*, kJogBindingCount>* captureButtons);
