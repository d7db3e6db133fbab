// The jog panel's decisions: the width of the jog faces for a slider width, and the cutting
// rows' reading, showing and stepping (in mm and in inches).
#include <gtest/gtest.h>

#include <optional>

#include "tests/support/TestSupport.h"
#include "ui/logic/CutParamRow.h"
#include "ui/logic/JogGlyphWidth.h"

namespace {

using InchDisplay = testsupport::ScopedInchDisplay;

// From 214 to 400 the slider gains 186 px and the faces 62, a third of it; 700 is held at 200 and
// 100 at 66. No value means the faces stay as they are.
TEST(JogGlyphWidth, FollowsTheSliderBetween66And200) {
    struct Case {
        int slider;
        int current;
        std::optional<int> width;
    };
    // At 400 with faces already 128 wide there is nothing to redraw; a slider without a width
    // has not been laid out yet.
    const Case cases[] = {
        {214, 0, 66},           {400, 66, 128},           {700, 66, 200},
        {100, 128, 66},         {400, 128, std::nullopt}, {0, 66, std::nullopt},
        {-5, 66, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slider);
        EXPECT_EQ(JogGlyphWidthFor(c.slider, c.current), c.width);
    }
}

// The getter captures its number by value, so it stays valid after this function returns. The
// setter drops what it gets, so a case cannot change the stored value.
CutParamRow PlainRow(double stored, double step, double min, double max, const char* format) {
    CutParamRow row;
    row.getter = [stored] { return stored; };
    row.setter = [](double) {};
    row.step = step;
    row.min = min;
    row.max = max;
    row.format = format;
    return row;
}

// Sets decimals on top of what PlainRow fills in. The inch cases below all use rows made here.
CutParamRow OffsetRow(double storedMm) {
    CutParamRow row = PlainRow(storedMm, 0.1, 0, 100, "%.1f");
    row.decimals = 1;
    return row;
}

TEST(CutParamRows, TextsReadAsFiniteDecimalNumbersOnly) {
    struct Case {
        const char* text;
        bool length;
        bool inches;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"110.5", false, false, 110.5},
        {"250000", false, false, 250000.0},  // typed values are not held to the step range
        {"-3", false, false, -3.0},
        {"1", true, true, 25.4},
        {"12.5", true, false, 12.5},
        {"abc", false, false, std::nullopt},
        {"", true, false, std::nullopt},
        {"inf", false, false, std::nullopt},
        {"nan", true, false, std::nullopt},
        {"0x10", false, false, std::nullopt},
        {"0x10", true, false, std::nullopt},
        {"1e39", false, false, std::nullopt},  // finite as a double, infinite as a float
        {"1e38", true, true, std::nullopt},    // 2.5e39 mm after the conversion
        {"1e38", true, false, 1e38},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const InchDisplay display(c.inches);
        // The stored 10 and 110 are not among the expected values, so a result can only have come
        // from the text.
        const CutParamRow row = c.length ? OffsetRow(10) : PlainRow(110, 0.2, 0, 300, "%.1f");
        EXPECT_EQ(ParseCutParamText(row, wxString::FromUTF8(c.text)), c.value);
    }
}

TEST(CutParamRows, StepsStartFromTheTextAndStayInRange) {
    struct Case {
        const char* name;
        CutParamRow row;
        bool inches;
        const char* text;
        // Counted in steps, not in units: +1 on a step of 100 takes 500 to 600, and -1 on a step
        // of 0.2 takes 0.1 to -0.1, which is clamped to 0.
        double delta;
        double value;
        const char* shown;
    };
    const Case cases[] = {
        {"THC 0.1 minus clamps to 0", PlainRow(0.1, 0.2, 0, 300, "%.1f"), false, "0.1", -1, 0.0, "0.0"},
        {"THC plus", PlainRow(110, 0.2, 0, 300, "%.1f"), false, "110.0", +1, 110.2, "110.2"},
        {"pierce to its maximum", PlainRow(99950, 100, 0, 100000, "%.0f"), false, "99950", +1, 100000,
         "100000"},
        {"unreadable text starts from the stored value", PlainRow(500, 100, 0, 100000, "%.0f"), false, "abc",
         +1, 600, "600"},
        {"offset in mm", OffsetRow(10), false, "10.0", +1, 10.1, "10.1"},
        {"offset in inches", OffsetRow(10), true, "0.394", +1, 0.394 * 25.4 + 0.1, "0.398"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the calls below, which take no unit of their own. The step stays in mm even
        // in inches: 0.394 in is 10.0076 mm, plus 0.1 is 10.1076 mm, shown as 0.398.
        const InchDisplay display(c.inches);
        const double value = SteppedCutParamValue(c.row, wxString::FromUTF8(c.text), c.delta);
        EXPECT_NEAR(value, c.value, 1e-9);
        EXPECT_EQ(FormatCutParamValue(c.row, value), wxString::FromUTF8(c.shown));
    }
    // 10 mm is 0.3937 in, shown with three decimals despite the row's "%.1f". Read back, the
    // rounded 0.394 gives 10.0076 mm, which is why the stepped inch case above does not start from
    // exactly 10.
    const InchDisplay inches(true);
    EXPECT_EQ(FormatCutParamValue(OffsetRow(10), 10), wxT("0.394"));
}

}  // namespace
