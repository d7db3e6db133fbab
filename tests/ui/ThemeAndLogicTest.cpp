// The pure rules behind the widgets: colour tones, slider mapping, choice stepping, program row
// columns, tab sizes and highlights, the outline and glyph points.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/ColoredTabArt.h"
#include "ui/FlatSlider.h"
#include "ui/GcodeListBox.h"
#include "ui/IconGlyphs.h"
#include "ui/PendantOutline.h"
#include "ui/RoundedChoice.h"
#include "ui/TabColorTag.h"
#include "ui/Theme.h"

namespace {

// Plain ints let the tables write expected colours in braces; alpha is left out here and checked
// by ExpectRgb.
struct Rgb {
    int r, g, b;
};

// Compares channel by channel so a failure names the channel that is off. It also demands alpha
// 255, so every function tested through it has to return an opaque colour.
void ExpectRgb(const wxColour& c, Rgb want) {
    EXPECT_EQ(c.Red(), want.r);
    EXPECT_EQ(c.Green(), want.g);
    EXPECT_EQ(c.Blue(), want.b);
    EXPECT_EQ(c.Alpha(), 255);
}

TEST(ScaleColour, TruncatesAndClamps) {
    struct Case {
        Rgb in;
        double factor;
        Rgb out;
    } cases[] = {
        {{200, 100, 0}, 1.08, {216, 108, 0}},
        {{250, 250, 250}, 1.08, {255, 255, 255}},  // clamped high
        {{62, 110, 158}, 0.9, {55, 99, 142}},      // the pressed tone of the accent blue
        {{62, 110, 158}, 1.08, {66, 118, 170}},    // its hover tone
        {{10, 20, 30}, -1.0, {0, 0, 0}},           // clamped low
        {{150, 158, 168}, 0.32, {48, 50, 53}},     // truncation, not rounding (48.0, 50.56, 53.76)
        {{255, 255, 255}, std::numeric_limits<double>::quiet_NaN(), {0, 0, 0}},
        {{255, 1, 0}, std::numeric_limits<double>::infinity(), {255, 255, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        ExpectRgb(ScaleColour(wxColour(c.in.r, c.in.g, c.in.b), c.factor), c.out);
    }
}

// Even a factor of 1.0 does not hand the input back unchanged: the alpha of 40 comes out as 255.
TEST(ScaleColour, DropsTheSourceAlpha) {
    EXPECT_EQ(ScaleColour(wxColour(100, 100, 100, 40), 1.0).Alpha(), 255);
}

// What is truncated is the step added to the first colour, not the sum. From 200 to 0 at 0.333 the
// step is -66.6, cut to -66, which gives 134; truncating the sum 133.4 would give 133.
TEST(MixColours, TruncatesTheStepAndClamps) {
    struct Case {
        Rgb a, b;
        double t;
        Rgb out;
    } cases[] = {
        {{255, 0, 0}, {255, 255, 255}, 0.5, {255, 127, 127}},
        {{10, 20, 30}, {200, 100, 0}, 0.0, {10, 20, 30}},
        {{10, 20, 30}, {200, 100, 0}, 1.0, {200, 100, 0}},
        {{200, 100, 0}, {0, 0, 255}, 0.5, {100, 50, 127}},  // negative differences truncate toward zero
        {{200, 100, 0}, {0, 0, 255}, 0.333, {134, 67, 84}},
        {{0, 128, 255}, {255, 128, 0}, 2.0, {255, 128, 0}},  // outside 0..1: clamped, never wrapped
        {{0, 128, 255}, {255, 128, 0}, -1.0, {0, 128, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        ExpectRgb(MixColours(wxColour(c.a.r, c.a.g, c.a.b), wxColour(c.b.r, c.b.g, c.b.b), c.t), c.out);
    }
}

// A luminance below the threshold gives white text, one above it the dark tone. The rows use two
// thresholds, 0.62 and 0.5, and none lies exactly on its threshold, so the result for a tie is not
// fixed here.
TEST(TextColourForFill, FollowsLuminanceThreshold) {
    ExpectRgb(TextColourForFill(wxColour(62, 110, 158), 0.62), {255, 255, 255});  // L about 0.40
    ExpectRgb(TextColourForFill(wxColour(245, 158, 11), 0.62), {31, 42, 55});     // L about 0.66
    ExpectRgb(TextColourForFill(wxColour(15, 23, 42), 0.5), {255, 255, 255});
    ExpectRgb(TextColourForFill(wxColour(255, 255, 255), 0.5), {31, 42, 55});
}

TEST(ThemeColours, KeepTheirValuesAndRolesApart) {
    ExpectRgb(ThemePageBackground, {214, 220, 228});
    ExpectRgb(ThemeAccentBlue, {62, 110, 158});
    ExpectRgb(ThemeIndicatorOrange, {255, 140, 0});
    // Same value, separate constants.
    EXPECT_EQ(ThemeAccentBlue, ThemeReverseBlue);
    // Compares addresses, not colours: it fails if one name becomes a mere reference to the other,
    // after which they could no longer be changed separately.
    EXPECT_NE(&ThemeAccentBlue, &ThemeToggleRing);
}

// Steps are counted from the minimum, not from zero: with step 7, 97 lies 87 above 10, 87 / 7 =
// 12.4 rounds to 12, and 10 + 84 = 94. The last row needs the clamp to come before the
// subtraction, because -2147483647 - 10 does not fit in 32 bits.
TEST(SliderMapping, SnapValueClampsAndRoundsToSteps) {
    struct Case {
        int v, step, out;
    } cases[] = {
        {5, 1, 10},           {150, 1, 100}, {55, 1, 55},  {55, 0, 55},  // step 1 or less only clamps
        {14, 5, 15},          {12, 5, 10},   {99, 5, 100}, {97, 7, 94},
        {98, 7, 100},  // 98 rounds to 101, clamped again to the maximum
        {-2147483647, 5, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v << " step " << c.step);
        EXPECT_EQ(SnapSliderValue(c.v, 10, 100, c.step), c.out);
    }
}

// A width of 180 leaves a track of 178 px starting at x = 1, so x = 90 is 89 / 178, exactly half
// way, and 10 + 45 = 55. Positions beyond either end give the end value.
TEST(SliderMapping, PointerPositionMapsOnTheTrack) {
    struct Case {
        int x, value;
    } cases[] = {{1, 10}, {179, 100}, {90, 55}, {-50, 10}, {400, 100}};
    for (const Case& c : cases) {
        // Starts outside 10..100, so a call that returned true without writing the value would
        // show.
        std::int32_t v = -1;
        ASSERT_TRUE(SliderValueAtX(c.x, 180, 10, 100, v));
        EXPECT_EQ(v, c.value) << "x = " << c.x;
    }
    std::int32_t untouched = 42;
    // A width of 2 leaves no track to divide by: the function returns false and must not write to
    // its output.
    EXPECT_FALSE(SliderValueAtX(10, 2, 10, 100, untouched));
    EXPECT_EQ(untouched, 42);
}

// Without a selection (-1) both directions go to item 0. At the ends the index stays put instead
// of wrapping, so a result equal to the old selection means that nothing changed.
TEST(ChoiceKeys, UpAndDownStepWithinTheItems) {
    struct Case {
        int selection, count;
        bool down;
        int out;
    } cases[] = {{-1, 3, true, 0}, {-1, 3, false, 0}, {0, 3, true, 1},
                 {2, 3, true, 2},  {0, 3, false, 0},  {2, 3, false, 1}};
    for (const Case& c : cases) EXPECT_EQ(SteppedChoiceSelection(c.selection, c.count, c.down), c.out);
}

// The blanks and tabs between the columns are dropped, but those at the end of the text stay, as
// in "M3 ". A line that begins with a blank has an empty number column.
TEST(GcodeRow, SplitsAtTheFirstBlankOrTab) {
    struct Case {
        const char* line;
        const char* number;
        const char* text;
    } cases[] = {
        {"N10 G0 X0", "N10", "G0 X0"},
        {"N20\tG1 X5", "N20", "G1 X5"},
        {"N30 \t  M3 ", "N30", "M3 "},
        {"N40", "N40", ""},     // no blank: all in the number column
        {"N50   ", "N50", ""},  // only blanks after the cut
        {" G0", "", "G0"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const GcodeRowColumns columns = SplitGcodeRow(c.line);
        EXPECT_EQ(columns.number, c.number) << c.line;
        EXPECT_EQ(columns.text, c.text) << c.line;
    }
}

// The width is the base art's plus 20. A negative base height keeps the art's own height and
// ignores the caption, 30 + 10 = 40; from 0 upwards the height is built anew, 12 + 17 + 10 = 39,
// so 0 is a real height and not a marker.
TEST(TabArt, SizeFromTheBaseArt) {
    struct Case {
        wxSize base;
        int baseHeight, captionHeight, extra;
        wxSize out;
    } cases[] = {
        {{80, 30}, 12, 17, 0, {100, 29}},   // main and settings notebooks
        {{80, 30}, -1, 17, 10, {100, 40}},  // program notebook: base height kept, 10 below the caption
        {{80, 30}, -1, 17, 0, {100, 30}},  {{80, 30}, 0, 17, 0, {100, 17}}, {{80, 30}, 12, 17, 10, {100, 39}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TabSizeFromBase(c.base, c.baseHeight, c.captionHeight, c.extra), c.out);
}

// A tag counts only when its colour differs from the notebook background, where a highlight in the
// same colour could not be seen. Without a tag, or with such a one, the default highlight is used.
TEST(TabArt, HighlightComesFromADifferingTag) {
    const wxColour defaultHighlight(225, 236, 254);
    const TabColorTag white(ThemeWhite);
    const TabColorTag green(ThemeRunGreen);
    EXPECT_EQ(ChooseTabHighlight(nullptr, ThemeSectionFill), defaultHighlight);
    EXPECT_EQ(ChooseTabHighlight(&white, ThemeWhite), defaultHighlight);  // same as the background
    EXPECT_EQ(ChooseTabHighlight(&white, ThemeSectionFill), ThemeWhite);
    EXPECT_EQ(ChooseTabHighlight(&green, ThemeWhite), ThemeRunGreen);
}

// Points are stored as fractions of the area left after 2 px on each side: 0.0345 * 100 + 2 =
// 5.45.
TEST(PendantOutline, PointsScaleIntoTheInsetArea) {
    const auto pendant = PendantOutlinePoints(0, 104, 204);  // inner size 100 x 200
    ASSERT_EQ(pendant.size(), 12u);
    EXPECT_NEAR(pendant[0].m_x, 0.0345 * 100 + 2, 1e-9);
    EXPECT_NEAR(pendant[0].m_y, 2, 1e-9);
    EXPECT_NEAR(pendant[4].m_x, 0.1125 * 100 + 2, 1e-9);
    EXPECT_NEAR(pendant[4].m_y, 0.9321 * 200 + 2, 1e-9);
    EXPECT_NEAR(pendant[11].m_x, 0.9655 * 100 + 2, 1e-9);
    const auto remote = PendantOutlinePoints(2, 104, 204);
    ASSERT_EQ(remote.size(), 8u);
    EXPECT_NEAR(remote[5].m_x, 0.7057 * 100 + 2, 1e-9);
    EXPECT_NEAR(remote[5].m_y, 0.5567 * 200 + 2, 1e-9);
    EXPECT_NEAR(remote[7].m_x, 2, 1e-9);
    EXPECT_NEAR(remote[7].m_y, 202, 1e-9);
    // Shape 1 and the unknown shape 7 both give an empty list, so a caller has to handle a shape
    // without points.
    EXPECT_TRUE(PendantOutlinePoints(1, 104, 204).empty());
    EXPECT_TRUE(PendantOutlinePoints(7, 104, 204).empty());
}

// The glyph is centred on cx across and on y = 22 down, so the up arrow's tip at 10 becomes 34 for
// the down arrow. The order of the points is part of what is checked. Kinds without an arrow,
// known or not, give no points.
TEST(IconGlyph, ArrowsByKind) {
    const double cx = 33;
    const auto up = IconGlyphPoints(kIconArrowUp, cx);
    ASSERT_EQ(up.size(), 3u);
    EXPECT_EQ(up[0], wxPoint2DDouble(33, 10));
    EXPECT_EQ(up[1], wxPoint2DDouble(21, 31));
    EXPECT_EQ(IconGlyphPoints(kIconArrowDown, cx)[0], wxPoint2DDouble(33, 34));
    EXPECT_EQ(IconGlyphPoints(kIconArrowLeft, cx)[0], wxPoint2DDouble(21, 22));
    EXPECT_EQ(IconGlyphPoints(kIconArrowRight, cx)[2], wxPoint2DDouble(24, 34));
    EXPECT_TRUE(IconGlyphPoints(kIconNone, cx).empty());
    EXPECT_TRUE(IconGlyphPoints(9, cx).empty());
}

}  // namespace
