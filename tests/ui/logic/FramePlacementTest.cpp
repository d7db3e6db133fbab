#include <gtest/gtest.h>

#include "ui/logic/FramePlacement.h"

namespace {

// The 1280 x 800 window asked at (200, 40), its layout's smallest size 1025 x 687, on the screens
// operators have, the area a desktop panel leaves, and a second screen to the right.
TEST(FramePlacement, MovesTheWindowInAndShrinksItToTheAreaNoSmallerThanItsLayout) {
    struct Case {
        const char* name;
        ScreenRect area;
        ScreenRect placed;
    };
    const Case cases[] = {
        {"fits as asked", {0, 0, 1920, 1080}, {200, 40, 1280, 800}},
        {"screen as wide as the window", {0, 0, 1280, 800}, {0, 0, 1280, 800}},
        {"1366 x 768, taller than the screen", {0, 0, 1366, 768}, {86, 0, 1280, 768}},
        {"1280 x 800 with a panel on top", {0, 27, 1280, 773}, {0, 27, 1280, 773}},
        {"a panel on top", {0, 27, 1366, 741}, {86, 27, 1280, 741}},
        {"smaller than the layout", {0, 0, 1024, 600}, {0, 0, 1025, 687}},
        {"second screen to the right", {1920, 0, 1280, 1024}, {1920, 40, 1280, 800}},
        {"no area known", {0, 0, 0, 0}, {200, 40, 1280, 800}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceInArea({200, 40, 1280, 800}, c.area, {1025, 687}), c.placed) << c.name;
}

}  // namespace
