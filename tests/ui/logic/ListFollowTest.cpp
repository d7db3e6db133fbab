/*
 * Checks when PageTopForRow asks for a new top row, which is then the wanted row itself, and when
 * it gives no value because the list can stay put.
 */
#include <gtest/gtest.h>

#include "ui/logic/ListFollow.h"

namespace {

// A list of 23 px rows, 333 px high: 14 rows shown whole, the 15th in part.
TEST(ListFollow, TheListTurnsThePageOnlyForALineNotShownWhole) {
    struct Case {
        const char* name;
        std::size_t row, firstShown;
        int viewHeight;
        std::optional<std::size_t> top;
    };
    // With row 100 on top, row 113 ends at 14 x 23 = 322 px, inside 333, while row 114 would end
    // at 345.
    const Case cases[] = {
        {"first row", 100, 100, 333, std::nullopt},
        {"last whole row", 113, 100, 333, std::nullopt},
        {"row shown in part", 114, 100, 333, 114},
        {"below the view", 400, 100, 333, 400},
        {"above the view", 99, 100, 333, 99},
        {"view lower than a row", 101, 100, 10, 101},
        {"view lower than a row, its row", 100, 100, 10, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PageTopForRow(c.row, c.firstShown, 23, c.viewHeight), c.top) << c.name;
    // A row height of 0 cannot be divided by, so the wanted row is expected as the top.
    EXPECT_EQ(PageTopForRow(5, 0, 0, 333), 5u) << "rows of no height";
}

}  // namespace
