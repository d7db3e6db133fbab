// The 26 key bindings, written out here row by row (settings key, the field it binds, start value,
// pendant and keyboard defaults, once per press or repeating) and compared with the rows the
// window hands out.
#include <gtest/gtest.h>
#include <wx/string.h>

#include <array>
#include <cstdint>
#include <string>

#include "core/JogKeyBindings.h"

namespace {

// Fields are named by pointers to members, so a row describes the binding without belonging to one
// JogKeyFields object; the test applies them to the object it made.
struct ExpectedRow {
    const wchar_t* settingsKey;
    std::int32_t JogKeyFields::*boundKey;
    bool JogKeyFields::*heldFlag;  // null: repeats while held
    std::int32_t start;
    std::int32_t pendant;   // -1: none
    std::int32_t keyboard;  // 0: none
};

using F = JogKeyFields;
constexpr bool F::*kRepeats = nullptr;

// Rows are compared by index, so their order is part of what is checked. The start value and the
// keyboard default are separate things: KeyTrace starts at 329 but defaults to 13. Keyboard
// defaults need not be unique, as KeyGoToZero and KeyTraceUndo share 322.
const ExpectedRow kExpected[] = {
    {L"/Jogging/KeyXPlus", &F::keyXPlus, kRepeats, 316, 0x25, 316},
    {L"/Jogging/KeyXMinus", &F::keyXMinus, kRepeats, 314, 0x26, 314},
    {L"/Jogging/KeyYPlus", &F::keyYPlus, kRepeats, 315, 0x2F, 315},
    {L"/Jogging/KeyYMinus", &F::keyYMinus, kRepeats, 317, 0x30, 317},
    {L"/Jogging/KeyZPlus", &F::keyZPlus, kRepeats, 366, 0x33, 366},
    {L"/Jogging/KeyZMinus", &F::keyZMinus, kRepeats, 367, 0x32, 367},
    {L"/Jogging/KeyAPlus", &F::keyAPlus, kRepeats, 313, -1, 313},
    {L"/Jogging/KeyAMinus", &F::keyAMinus, kRepeats, 312, -1, 312},
    {L"/Jogging/KeySpeedUp", &F::keySpeedUp, kRepeats, 388, -1, 388},
    {L"/Jogging/KeySpeedDown", &F::keySpeedDown, kRepeats, 390, -1, 390},
    {L"/Jogging/KeyStepMode", &F::keyStepMode, &F::stepModeHeld, 387, -1, 305},
    {L"/Jogging/KeyGoToZero", &F::keyGoToZero, &F::goToZeroHeld, 0, 0x0C, 322},
    {L"/Jogging/KeyTrace", &F::keyTrace, kRepeats, 329, 0x16, 13},
    {L"/Jogging/KeyTraceUndo", &F::keyTraceUndo, kRepeats, 0, 0x17, 322},
    {L"/Jogging/KeyRunPause", &F::keyRunPause, &F::runPauseHeld, 0, 0x02, 392},
    {L"/Jogging/KeyStop", &F::keyStop, &F::stopHeld, 0, 0x01, 127},
    {L"/Jogging/KeyTorch", &F::keyTorch, &F::torchHeld, 0, 0x10, 387},
    {L"/Jogging/KeyRecut", &F::keyRecut, &F::recutHeld, 0, -1, 0},
    {L"/Jogging/KeyFeedUp", &F::keyFeedUp, &F::feedUpHeld, 0, -1, 0},
    {L"/Jogging/KeyFeedDown", &F::keyFeedDown, &F::feedDownHeld, 0, -1, 0},
    {L"/Jogging/KeyZeroX", &F::keyZeroX, &F::zeroXHeld, 0, 0x09, 340},
    {L"/Jogging/KeyZeroY", &F::keyZeroY, &F::zeroYHeld, 0, 0x0A, 341},
    {L"/Jogging/KeyZeroZ", &F::keyZeroZ, &F::zeroZHeld, 0, 0x0B, 343},
    {L"/Jogging/KeyStepCont", &F::keyStepCont, &F::stepContHeld, 0, 0x1A, 348},
    {L"/Jogging/KeyStepFine", &F::keyStepFine, &F::stepFineHeld, 0, 0x1B, 350},
    {L"/Jogging/KeyStepCoarse", &F::keyStepCoarse, &F::stepCoarseHeld, 0, 0x1D, 351},
};
// Stops the build when a binding is added or removed without its row here, and keeps the loop
// below within the table.
static_assert(std::size(kExpected) == kJogBindingCount);

TEST(JogKeyBindings, TheTwentySixRowsInTheirOrder) {
    JogKeyFields keys;
    std::array<FlatButton*, kJogBindingCount> buttons{};
    const JogKeyBindingList list = MakeJogKeyBindings(keys, &buttons);
    for (std::size_t i = 0; i < kJogBindingCount; ++i) {
        const ExpectedRow& e = kExpected[i];
        const JogKeyBinding& b = list[i];
        SCOPED_TRACE(wxString(e.settingsKey).utf8_string());
        EXPECT_EQ(std::wstring(b.settingsKey), e.settingsKey);
        // Addresses are compared as well as values, because many fields start at 0 and a row bound
        // to the wrong one of them would pass a check of values alone.
        EXPECT_EQ(b.boundKey, &(keys.*e.boundKey));
        // The test assigns nothing to the keys, so this is the value a fresh set of bindings
        // starts with.
        EXPECT_EQ(*b.boundKey, e.start);
        // A null pointer to member must not be applied to an object, so repeating rows are told
        // apart first and expect a plain null.
        EXPECT_EQ(b.heldFlag, e.heldFlag ? &(keys.*e.heldFlag) : nullptr);
        EXPECT_EQ(b.pendantDefault, e.pendant);
        EXPECT_EQ(b.keyboardDefault, e.keyboard);
        // The row holds the address of slot i, not the button in it; the slots are all null here.
        // The array therefore has to live as long as the rows are used.
        EXPECT_EQ(b.captureButton, &buttons[i]);
    }
    // Without capture buttons the rows still point at the keys.
    JogKeyFields other;
    const JogKeyBindingList bare = MakeJogKeyBindings(other, nullptr);
    EXPECT_EQ(bare[0].captureButton, nullptr);
    EXPECT_EQ(bare[0].boundKey, &other.keyXPlus);
}

}  // namespace
