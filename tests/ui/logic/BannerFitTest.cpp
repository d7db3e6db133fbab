/*
 * Fits banner texts into spaces of given size with a made-up font whose widths can be worked out
 * by hand. The expected results fix the order of choice: one line at a size from 12 down to 8,
 * then two lines split at a space, again from 12 down, and size 8 when nothing fits.
 */
#include <gtest/gtest.h>

#include "ui/logic/BannerFit.h"

namespace {

// A font whose every character is `pointSize` pixels wide and whose lines are 2 x `pointSize`
// pixels high.
TextExtent Fixed(const wxString& text, int pointSize) {
    return {static_cast<int>(text.length()) * pointSize, 2 * pointSize};
}

TEST(BannerFit, TheLargestSizeAtWhichTheTextFitsOnOneLineOrTwo) {
    struct Case {
        const char* name;
        const char* text;
        // A width equal to the limit still fits: at 140 px the 14 characters of "EMERGENCY STOP"
        // need 154 at size 11 and exactly 140 at size 10.
        int width;
        int height;
        // Width is that of the wider line and height that of a single line: two lines at size 12
        // expect 168 and 24, not 48.
        BannerFit fit;
    };
    // "Running program" would also fit 160 x 48 as two lines at size 12, but one line at size 10
    // is expected: a single line wins over larger text.
    const Case cases[] = {
        {"fits as it is", "Idle", 200, 48, {12, {"Idle"}, 48, 24}},
        {"fits one line at a smaller size", "Running program", 160, 48, {10, {"Running program"}, 150, 20}},
        {"two lines at the banner's size",
         "EMERGENCY STOP - press Reset",
         180,
         48,
         {12, {"EMERGENCY STOP", "- press Reset"}, 168, 24}},
        {"two lines at a smaller size",
         "EMERGENCY STOP - press Reset",
         140,
         48,
         {10, {"EMERGENCY STOP", "- press Reset"}, 140, 20}},
        {"too low for two lines: one smaller line",
         "Link lost now",
         120,
         30,
         {9, {"Link lost now"}, 117, 18}},
        {"nothing fits: two lines at the floor",
         "A very long warning about the limits",
         100,
         48,
         {8, {"A very long warning", "about the limits"}, 152, 16}},
        {"nothing fits and no space: one line at the floor",
         "Aaaaaaaaaaaaaaaaaaaaaaaaa",
         100,
         48,
         {8, {"Aaaaaaaaaaaaaaaaaaaaaaaaa"}, 200, 16}},
        {"doubled spaces are not kept at the split",
         "Warning:  limits  off",
         120,
         48,
         {10, {"Warning:", "limits  off"}, 110, 20}},
        {"space not known yet",
         "Link to the controller lost",
         0,
         0,
         {12, {"Link to the controller lost"}, 324, 24}},
        {"empty", "", 200, 48, {12, {}, 0, 24}},
    };
    for (const Case& c : cases) {
        const BannerFit fit = FitBannerText(wxString::FromUTF8(c.text), c.width, c.height, 12, Fixed);
        EXPECT_EQ(fit, c.fit) << c.name << ": " << fit.pointSize << " pt, " << fit.lines.size() << " lines, "
                              << fit.width << " wide";
    }
}

}  // namespace
