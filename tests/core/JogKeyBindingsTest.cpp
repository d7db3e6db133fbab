#include <gtest/gtest.h>
#include <wx/string.h>

#include <set>
#include <string>

#include "core/JogKeyBindings.h"

namespace {

TEST(JogKeyBindings, TableIntegrity) {
    JogKeyFields keys;
    std::array<FlatButton*, kJogBindingCount> buttons{};
    const JogKeyBindingList list = MakeJogKeyBindings(keys, &buttons);

    std::set<std::wstring> settingsKeys;
    std::set<const void*> targets;
    std::set<const void*> heldFlags;
    std::set<const void*> buttonSlots;
    std::set<std::size_t> edgeRows;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const JogKeyBinding& b = list[i];
        SCOPED_TRACE(wxString(b.settingsKey).utf8_string());
        EXPECT_EQ(std::wstring(b.settingsKey).rfind(L"/Jogging/Key", 0), 0u);
        settingsKeys.insert(b.settingsKey);
        // Every target lies inside the window's fields.
        const auto* base = reinterpret_cast<const char*>(&keys);
        EXPECT_GE(reinterpret_cast<const char*>(b.boundKey), base);
        EXPECT_LT(reinterpret_cast<const char*>(b.boundKey), base + sizeof keys);
        targets.insert(b.boundKey);
        EXPECT_EQ(b.captureButton, &buttons[i]);
        buttonSlots.insert(b.captureButton);
        if (b.heldFlag) {
            heldFlags.insert(b.heldFlag);
            edgeRows.insert(i + 1);
        }
        EXPECT_EQ(b.pendantDefault, kJogBindingRows[i].pendantDefault);
        EXPECT_EQ(b.keyboardDefault, kJogBindingRows[i].keyboardDefault);
    }
    EXPECT_EQ(settingsKeys.size(), 26u);
    EXPECT_EQ(targets.size(), 26u);
    EXPECT_EQ(buttonSlots.size(), 26u);
    EXPECT_EQ(heldFlags.size(), 14u);
    // Once per press: step mode, go to zero, and run/pause through the direct step modes.
    const std::set<std::size_t> expectedEdge = {11, 12, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26};
    EXPECT_EQ(edgeRows, expectedEdge);

    // Writing through a binding reaches the field of its name.
    *list[11].boundKey = 1234;
    EXPECT_EQ(keys.keyGoToZero, 1234);
    *list[11].heldFlag = true;
    EXPECT_TRUE(keys.goToZeroHeld);
    *list[25].boundKey = 0xE11D;
    EXPECT_EQ(keys.keyStepCoarse, 0xE11D);
}

TEST(JogKeyBindings, StartValuesAndDefaults) {
    const JogKeyFields keys;
    struct Row {
        const wchar_t* key;
        std::int32_t start, pendant, keyboard;
    };
    // A few rows spelled out, including the shared keys the table deliberately allows.
    const Row rows[] = {
        {L"/Jogging/KeyXPlus", 316, 0x25, 316},  {L"/Jogging/KeyAPlus", 313, -1, 313},
        {L"/Jogging/KeyStepMode", 387, -1, 305}, {L"/Jogging/KeyGoToZero", 0, 0x0C, 322},
        {L"/Jogging/KeyTrace", 329, 0x16, 13},   {L"/Jogging/KeyTraceUndo", 0, 0x17, 322},
        {L"/Jogging/KeyTorch", 0, 0x10, 387},    {L"/Jogging/KeyRecut", 0, -1, 0},
        {L"/Jogging/KeyZeroZ", 0, 0x0B, 343},    {L"/Jogging/KeyStepCoarse", 0, 0x1D, 351},
    };
    for (const Row& r : rows) {
        bool found = false;
        for (const JogBindingRow& row : kJogBindingRows) {
            if (std::wstring(row.settingsKey) != r.key) continue;
            found = true;
            EXPECT_EQ(keys.*row.boundKey, r.start) << wxString(r.key);
            EXPECT_EQ(row.pendantDefault, r.pendant) << wxString(r.key);
            EXPECT_EQ(row.keyboardDefault, r.keyboard) << wxString(r.key);
        }
        EXPECT_TRUE(found) << wxString(r.key);
    }
    EXPECT_EQ(std::wstring(kJogBindingRows.front().settingsKey), L"/Jogging/KeyXPlus");
    EXPECT_EQ(std::wstring(kJogBindingRows.back().settingsKey), L"/Jogging/KeyStepCoarse");

    // Without capture buttons the rows still point at the keys.
    JogKeyFields other;
    const JogKeyBindingList list = MakeJogKeyBindings(other, nullptr);
    EXPECT_EQ(list[0].captureButton, nullptr);
    EXPECT_EQ(list[0].boundKey, &other.keyXPlus);
}

}  // namespace
