/*
 * Holds the fixed table of remote actions and ties it to one set of key fields. The table names
 * fields by member pointer, so it needs no object; MakeJogKeyBindings applies those pointers to a
 * given JogKeyFields and yields plain pointers that read and change it directly.
 */
#include "core/JogKeyBindings.h"

namespace {
using F = JogKeyFields;
// Marks a missing pendant default only; it has to be tested before kPendantKeyBase is added, as
// the sum would be 0xE0FF. A missing keyboard default is 0.
constexpr std::int32_t kNone = -1;
}  // namespace

// The position of a row is also the index of its capture-button slot, so moving a row moves its
// button. kJogBindingCount must match the number of rows: with too few, the rest would silently be
// filled with null pointers.
const std::array<JogBindingRow, kJogBindingCount> kJogBindingRows = {{
    {L"/Jogging/KeyXPlus", &F::keyXPlus, nullptr, 0x25, 316},
    {L"/Jogging/KeyXMinus", &F::keyXMinus, nullptr, 0x26, 314},
    {L"/Jogging/KeyYPlus", &F::keyYPlus, nullptr, 0x2F, 315},
    {L"/Jogging/KeyYMinus", &F::keyYMinus, nullptr, 0x30, 317},
    {L"/Jogging/KeyZPlus", &F::keyZPlus, nullptr, 0x33, 366},
    {L"/Jogging/KeyZMinus", &F::keyZMinus, nullptr, 0x32, 367},
    {L"/Jogging/KeyAPlus", &F::keyAPlus, nullptr, kNone, 313},
    {L"/Jogging/KeyAMinus", &F::keyAMinus, nullptr, kNone, 312},
    {L"/Jogging/KeySpeedUp", &F::keySpeedUp, nullptr, kNone, 388},
    {L"/Jogging/KeySpeedDown", &F::keySpeedDown, nullptr, kNone, 390},
    {L"/Jogging/KeyStepMode", &F::keyStepMode, &F::stepModeHeld, kNone, 305},
    {L"/Jogging/KeyGoToZero", &F::keyGoToZero, &F::goToZeroHeld, 0x0C, 322},
    {L"/Jogging/KeyTrace", &F::keyTrace, nullptr, 0x16, 13},
    {L"/Jogging/KeyTraceUndo", &F::keyTraceUndo, nullptr, 0x17, 322},
    {L"/Jogging/KeyRunPause", &F::keyRunPause, &F::runPauseHeld, 0x02, 392},
    {L"/Jogging/KeyStop", &F::keyStop, &F::stopHeld, 0x01, 127},
    {L"/Jogging/KeyTorch", &F::keyTorch, &F::torchHeld, 0x10, 387},
    {L"/Jogging/KeyRecut", &F::keyRecut, &F::recutHeld, kNone, 0},
    {L"/Jogging/KeyFeedUp", &F::keyFeedUp, &F::feedUpHeld, kNone, 0},
    {L"/Jogging/KeyFeedDown", &F::keyFeedDown, &F::feedDownHeld, kNone, 0},
    {L"/Jogging/KeyZeroX", &F::keyZeroX, &F::zeroXHeld, 0x09, 340},
    {L"/Jogging/KeyZeroY", &F::keyZeroY, &F::zeroYHeld, 0x0A, 341},
    {L"/Jogging/KeyZeroZ", &F::keyZeroZ, &F::zeroZHeld, 0x0B, 343},
    {L"/Jogging/KeyStepCont", &F::keyStepCont, &F::stepContHeld, 0x1A, 348},
    {L"/Jogging/KeyStepFine", &F::keyStepFine, &F::stepFineHeld, 0x1B, 350},
    {L"/Jogging/KeyStepCoarse", &F::keyStepCoarse, &F::stepCoarseHeld, 0x1D, 351},
}};

// The list owns nothing: keys and the button array must outlive it. Without captureButtons the
// captureButton pointer itself is null, so callers test it before looking at the slot. A null
// heldFlag in the row is passed on as null, since applying a null member pointer is undefined.
JogKeyBindingList MakeJogKeyBindings(JogKeyFields& keys,
                                     std::array<FlatButton*, kJogBindingCount>* captureButtons) {
    JogKeyBindingList list{};
    for (std::size_t i = 0; i < kJogBindingCount; ++i) {
        const JogBindingRow& row = kJogBindingRows[i];
        list[i] = {row.settingsKey,
                   &(keys.*row.boundKey),
                   captureButtons ? &(*captureButtons)[i] : nullptr,
                   row.heldFlag ? &(keys.*row.heldFlag) : nullptr,
                   row.pendantDefault,
                   row.keyboardDefault};
    }
    return list;
}
