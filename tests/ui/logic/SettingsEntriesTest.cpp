// What the settings pages commit from a typed text: the length entries by their range, the THC
// step buttons, and the keys a remote type brings.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/TestSupport.h"
#include "ui/logic/RemoteTypeKeys.h"
#include "ui/logic/SettingsEntries.h"
#include "ui/logic/ThcStep.h"

namespace {

using InchDisplay = testsupport::ScopedInchDisplay;

TEST(SettingsEntries, LengthsByRangeAndUnit) {
    struct Case {
        bool inches;
        const char* text;
        LengthRange range;
        std::optional<double> mm;
    };
    // No value means the entry is refused. With inches on, 2 becomes 2 * 25.4 = 50.8 mm, while
    // 1e308 is finite as typed but overflows once multiplied, so finiteness has to hold for the
    // millimetres too.
    const Case cases[] = {
        {false, "1.", LengthRange::Positive, 1.0},
        {false, "1.5", LengthRange::Positive, 1.5},
        {false, "0", LengthRange::Positive, std::nullopt},
        {false, "-2", LengthRange::Positive, std::nullopt},
        {false, "inf", LengthRange::Positive, std::nullopt},
        {false, "nan", LengthRange::Any, std::nullopt},
        {false, "0x10", LengthRange::Any, std::nullopt},
        {false, "", LengthRange::Any, std::nullopt},
        {false, "-", LengthRange::Any, std::nullopt},
        {false, "-7", LengthRange::Any, -7.0},
        {false, "0", LengthRange::NonNegative, 0.0},
        {false, "-0.1", LengthRange::NonNegative, std::nullopt},
        {true, "2", LengthRange::Positive, 50.8},
        {true, "1e308", LengthRange::Positive, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.inches ? "in: " : "mm: ") + c.text);
        const InchDisplay unit(c.inches);
        const std::optional<double> mm = ReadLengthEntry(wxString::FromUTF8(c.text), c.range);
        // Stops here on a mismatch, so that both optionals are known to hold a value before they
        // are dereferenced.
        ASSERT_EQ(mm.has_value(), c.mm.has_value());
        if (mm) {
            EXPECT_DOUBLE_EQ(*mm, *c.mm);
        }
    }
}

TEST(SettingsEntries, ThcStepsHeldInRangeMinimumFirst) {
    // Steps of 5 without decimals, held between 120 and 300.
    const ThcStepRule varc{5, 0, 120, 300, false};
    // Steps of 0.05 with three decimals, held between 0 and 5. The last flag makes the text follow
    // the display unit.
    const ThcStepRule gain{0.05, 3, 0, 5, true};
    struct Case {
        bool inches;
        const char* text;
        const ThcStepRule* rule;
        int direction;
        const char* result;
    };
    // The step comes first, then the limits: 298 + 5 = 303 is held at 300. Unreadable text counts
    // as 0, so abc gives 5, raised to 120, or 0.050 for the other rule. Trailing letters are
    // tolerated only without the flag: 150abc steps to 155, but 1.5x counts as 0. In inches,
    // 0.01181 is about 0.3 mm; adding 0.05 mm gives 0.35 mm, written back as 0.01378 with five
    // decimals.
    const Case cases[] = {
        {false, "298", &varc, +1, "300"},        {false, "300", &varc, +1, "300"},
        {false, "100", &varc, -1, "120"},        {false, "abc", &varc, +1, "120"},
        {false, "150abc", &varc, +1, "155"},     {false, "inf", &varc, +1, "120"},
        {false, "0x200", &varc, +1, "120"},      {false, "0.300", &gain, +1, "0.350"},
        {false, "0.000", &gain, -1, "0.000"},    {false, "4.990", &gain, +1, "5.000"},
        {false, "abc", &gain, +1, "0.050"},      {false, "1.5x", &gain, +1, "0.050"},
        {true, "0.01181", &gain, +1, "0.01378"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.direction > 0 ? " +" : " -"));
        const InchDisplay unit(c.inches);
        EXPECT_EQ(SteppedThcText(wxString::FromUTF8(c.text), *c.rule, c.direction), c.result);
    }
}

TEST(SettingsEntries, RemoteTypeBringsItsDefaultKeys) {
    JogKeyFields keys;
    keys.keyRecut = 77;  // no default for any type: kept
    // The rows refer to the fields of keys, so applying a type through them changes keys itself,
    // which must outlive them.
    const JogKeyBindingList rows = MakeJogKeyBindings(keys, nullptr);

    ApplyRemoteTypeKeys(0, rows);
    EXPECT_EQ(keys.keyXPlus, 0xE125);
    EXPECT_EQ(keys.keyStop, 0xE101);
    EXPECT_EQ(keys.keyStepCoarse, 0xE11D);
    EXPECT_EQ(keys.keyAPlus, 313) << "no pendant key: kept";
    EXPECT_EQ(keys.keySpeedUp, 388);
    EXPECT_EQ(keys.keyRecut, 77);

    // Both types bring the same keyboard keys. Going back to type 0 at the end of each pass puts
    // the pendant's codes back, so type 2 has to set keyXPlus to 316 itself and can't pass on what
    // type 1 left.
    for (const int type : {1, 2}) {
        SCOPED_TRACE(type);
        ApplyRemoteTypeKeys(type, rows);
        EXPECT_EQ(keys.keyXPlus, 316);
        EXPECT_EQ(keys.keyStop, 127);
        EXPECT_EQ(keys.keyStepMode, 305);
        EXPECT_EQ(keys.keyTorch, 387);
        EXPECT_EQ(keys.keyZeroZ, 343);
        EXPECT_EQ(keys.keyRecut, 77) << "no keyboard key: kept";
        EXPECT_EQ(keys.keyFeedUp, 0);
        ApplyRemoteTypeKeys(0, rows);
    }

    // A copy by value, which the rows don't reach. Unlike RemoteLayout, which gives other types
    // the pendant's picture, the keys have no fallback type.
    const JogKeyFields before = keys;
    ApplyRemoteTypeKeys(3, rows);
    EXPECT_EQ(keys.keyXPlus, before.keyXPlus) << "an unknown type changes nothing";
    EXPECT_EQ(keys.keyStop, before.keyStop);
}

}  // namespace
