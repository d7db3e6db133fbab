#include <gtest/gtest.h>

#include "job/logic/AxisSetHold.h"

namespace {

TEST(AxisSetHold, KeepsTheSetValueUntilAStatusAskedAfterTheSet) {
    struct Case {
        const char* name;
        int axis;              // the axis set (1 to 3, or another that is not held)
        std::uint32_t mark;    // the first status id that answers after the set
        std::uint32_t status;  // the id of the status ticked next
        double position;       // X from that status
        bool unseenAfter;
    };
    const Case cases[] = {
        {"status asked before the set", 1, 100, 99, 100, true},
        {"the first status asked after it", 1, 100, 100, 7, false},
        {"a later one", 1, 100, 140, 7, false},
        {"before, across the wrap", 1, 2, 0xFFFFFFFFu, 100, true},
        {"after, across the wrap", 1, 0xFFFFFFFEu, 3, 7, false},
        {"another axis set leaves X alone", 2, 100, 99, 7, true},
        {"A is not held", 4, 100, 99, 7, false},
    };
    for (const Case& c : cases) {
        AxisSetHold hold;
        HoldAxisSet(hold, c.axis, 100, c.mark);
        EXPECT_EQ(HeldAxisPosition(hold, 0, 7, c.status), c.position) << c.name;
        EXPECT_EQ(AxisSetUnseen(hold), c.unseenAfter) << c.name;
    }
}

TEST(AxisSetHold, ASecondSetMovesTheMarkOn) {
    AxisSetHold hold;
    HoldAxisSet(hold, 3, 5, 10);
    HoldAxisSet(hold, 3, 8, 20);
    EXPECT_EQ(HeldAxisPosition(hold, 2, 0, 15), 8);
    EXPECT_TRUE(AxisSetUnseen(hold));
    EXPECT_EQ(HeldAxisPosition(hold, 2, 8.5, 20), 8.5);
    EXPECT_FALSE(AxisSetUnseen(hold));
}

}  // namespace
