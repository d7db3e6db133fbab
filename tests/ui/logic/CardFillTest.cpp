#include <gtest/gtest.h>

#include "ui/logic/CardFill.h"

namespace {

// A 200 x 100 card with 10 px corners and a 1 px outline. Whether the pixels it accepts really show
// only the fill is checked against the card's own painting (WidgetRender).
TEST(CardFill, OnlyTheCardsInsideAwayFromItsOutlineAndCornersIsFillAlone) {
    struct Case {
        const char* name;
        int x, y, width, height;
        bool fill;
    };
    const Case cases[] = {
        {"the middle", 20, 20, 160, 60, true},
        {"a row along the left edge, clear of it", 2, 40, 196, 23, true},
        {"touching the outline's edge pixel", 1, 40, 50, 23, false},
        {"reaching the right edge", 150, 40, 50, 10, false},
        {"reaching the bottom", 40, 90, 20, 10, false},
        {"a corner's square, inside its arc", 5, 5, 20, 20, true},
        {"a corner's square, on its arc", 3, 3, 20, 20, false},
        {"the bottom right corner, on its arc", 180, 80, 17, 17, false},
        {"the bottom right corner, inside its arc", 180, 80, 15, 15, true},
        {"the whole card", 0, 0, 200, 100, false},
        {"empty", 50, 50, 0, 10, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LiesInCardFill(c.x, c.y, c.width, c.height, 200, 100, 10, 1), c.fill) << c.name;
    EXPECT_FALSE(LiesInCardFill(4, 4, 10, 10, 200, 100, 10, 3)) << "a thick outline reaches further in";
    EXPECT_TRUE(LiesInCardFill(8, 8, 10, 10, 200, 100, 10, 3));
    EXPECT_TRUE(LiesInCardFill(2, 2, 10, 10, 200, 100, 0.5, 1)) << "corners too small to cut in";
}

}  // namespace
