// The manual operation's decisions: the jog button table, the step counts, the jog speed and its
// override bounds, typed axis positions (what may reach the board), the path of an axis position
// in the job, and the alarms that block a manual command.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "job/logic/ManualOperation.h"

// The ids run in pairs, one pair to an axis, with the even id as the positive direction: 116 is
// axis 1 forward, 117 axis 1 backward, 123 axis 4 backward.
TEST(JogButtonTarget, MapsTheEightFixedIdsAndNothingElse) {
    const int ids[] = {116, 117, 118, 119, 120, 121, 122, 123};
    const int axes[] = {1, 1, 2, 2, 3, 3, 4, 4};
    for (int k = 0; k < 8; ++k) {
        const std::optional<JogTarget> t = JogButtonTarget(ids[k]);
        // An assertion rather than an expectation, because the next lines dereference the
        // optional.
        ASSERT_TRUE(t) << ids[k];
        EXPECT_EQ(t->axis, axes[k]) << ids[k];
        EXPECT_EQ(t->direction, k % 2 == 0 ? 1 : -1) << ids[k];
    }
    // The direct neighbours of the range and zero must give no target, so another button's id
    // cannot start a jog.
    EXPECT_FALSE(JogButtonTarget(115));
    EXPECT_FALSE(JogButtonTarget(124));
    EXPECT_FALSE(JogButtonTarget(0));
}

// Index 0 is the continuous mode. Its count of 0 is also the answer for an index outside 0 to 3,
// so an unknown index never yields a step.
TEST(StepJogCount, IsMotorStepsPerPressAndNoneForContinuous) {
    const int expected[] = {0, 1, 10, 100};
    for (int index = 0; index < 4; ++index) EXPECT_EQ(StepJogCount(index), expected[index]) << index;
    EXPECT_EQ(StepJogCount(-1), 0);
    EXPECT_EQ(StepJogCount(4), 0);
}

// The override is a percentage of the axis maximum: 50 of 6000 gives 3000 mm/min. The result has a
// floor of 1, which is what a maximum of 0 returns.
TEST(JogSpeed, ScalesTheAxisMaximumAndNeverFallsBelowOne) {
    EXPECT_DOUBLE_EQ(JogAxisMaxSpeed(1, 6000, 3000, 600), 6000);
    EXPECT_DOUBLE_EQ(JogAxisMaxSpeed(2, 6000, 3000, 600), 3000);
    EXPECT_DOUBLE_EQ(JogAxisMaxSpeed(3, 6000, 3000, 600), 600);
    EXPECT_DOUBLE_EQ(JogAxisMaxSpeed(4, 6000, 3000, 600), 600);  // A: the lowest of the three
    EXPECT_DOUBLE_EQ(JogSpeedMmMin(6000, 50), 3000);
    EXPECT_DOUBLE_EQ(JogSpeedMmMin(6000, 10), 600);
    EXPECT_DOUBLE_EQ(JogSpeedMmMin(0, 100), 1.0);  // no maximum speed before the first connect
}

// The step is added first and the result then clamped, without rounding to a multiple of ten: 95
// goes down to 85, but up to 100 instead of 105, and 15 goes down to 10 instead of 5.
TEST(JogOverride, StepsByTenWithinTenAndHundred) {
    struct Case {
        std::int32_t from, up, down;
    };
    const Case cases[] = {{100, 100, 90}, {95, 100, 85}, {50, 60, 40},
                          {15, 25, 10},   {10, 20, 10},  {11, 21, 10}};
    for (const Case& c : cases) {
        EXPECT_EQ(JogOverrideUp(c.from), c.up) << c.from;
        EXPECT_EQ(JogOverrideDown(c.from), c.down) << c.from;
    }
}

// The range has to hold after the conversion to mm as well as before it: 2e37 fits a float, but
// times 25.4 it is about 5.1e38, above the float limit of about 3.4e38. Blanks around the number
// are accepted, while trailing letters refuse the whole text instead of giving its leading digits.
TEST(TypedAxisPosition, TakesFiniteDecimalsInTheDisplayUnitAndRefusesTheRest) {
    struct Case {
        const char* text;
        bool inches, angular;
        std::optional<float> expected;
    };
    const Case cases[] = {
        {"10", false, false, 10.0f},
        {" -2.5 ", false, false, -2.5f},
        {"10", true, false, 254.0f},  // inches to mm
        {"10", true, true, 10.0f},    // degrees stay degrees
        {"0", true, false, 0.0f},
        {"nan", false, false, std::nullopt},
        {"inf", false, false, std::nullopt},
        {"-inf", true, false, std::nullopt},
        {"1e39", false, false, std::nullopt},  // beyond a 32-bit float
        {"2e37", true, false, std::nullopt},   // a float in inches, beyond one in mm
        {"0x10", false, false, std::nullopt},
        {"abc", false, false, std::nullopt},
        {"", false, false, std::nullopt},
        {"12abc", false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<float> got = TypedAxisPosition(wxString::FromUTF8(c.text), c.inches, c.angular);
        // Stops on a mismatch, so that below a value in got implies one in expected and both can
        // be dereferenced.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
        if (got) {
            EXPECT_FLOAT_EQ(*got, *c.expected) << c.text;
        }
    }
}

TEST(SelectAxisSetPath, SendsAtOnceOnlyWithoutAJobAndRezeroesOnlyInACleanPause) {
    // The one state in which a rezero is allowed during a job. The refused cases start from a
    // fresh copy and spoil it, so a failure points at the condition that was changed.
    const auto paused = [] {
        AxisSetInputs in;
        in.running = true;
        in.isPaused = true;
        in.axis = 1;
        in.allowInPause = true;
        return in;
    };
    struct Case {
        const char* name;
        AxisSetInputs in;
        AxisSetPath expected;
    };
    std::vector<Case> cases;
    cases.push_back({"idle", AxisSetInputs{}, AxisSetPath::Direct});
    AxisSetInputs running;
    running.running = true;
    cases.push_back({"running unpaused", running, AxisSetPath::Refused});
    cases.push_back({"clean pause", paused(), AxisSetPath::Rezero});
    AxisSetInputs in = paused();
    in.axis = 3;
    cases.push_back({"Z in a pause", in, AxisSetPath::Rezero});
    // Takes a plain function pointer, so the lambdas passed in must not capture anything. The case
    // is always recorded as Refused.
    const auto add = [&](const char* name, void (*change)(AxisSetInputs&)) {
        AxisSetInputs c = paused();
        change(c);
        cases.push_back({name, c, AxisSetPath::Refused});
    };
    add("pause pending", [](AxisSetInputs& c) { c.pausePend = true; });
    // A pause that has been asked for but not reached is still a running job, so it is refused
    // too.
    add("pause pending, not yet paused", [](AxisSetInputs& c) {
        c.isPaused = false;
        c.pausePend = true;
    });
    add("resume pending", [](AxisSetInputs& c) { c.resumePend = true; });
    add("stop pending", [](AxisSetInputs& c) { c.stopPend = true; });
    add("reset pending", [](AxisSetInputs& c) { c.resetPend = true; });
    add("reversing", [](AxisSetInputs& c) { c.reverseRunning = true; });
    add("macro", [](AxisSetInputs& c) { c.macroRunning = true; });
    add("recut", [](AxisSetInputs& c) { c.recutPhase = 2; });
    add("axis A", [](AxisSetInputs& c) { c.axis = 4; });
    add("zero pill or remote key", [](AxisSetInputs& c) { c.allowInPause = false; });
    for (const Case& c : cases) EXPECT_EQ(SelectAxisSetPath(c.in), c.expected) << c.name;
}

// The bound itself is excluded: a difference of 0.04, as between 9.96 and 10, confirms the
// position, and 0.05 does not.
TEST(AxisPositionConfirmed, WithinFiveHundredthsOfAMillimetre) {
    EXPECT_TRUE(AxisPositionConfirmed(0.03, 0.0));
    EXPECT_TRUE(AxisPositionConfirmed(9.96, 10.0));
    EXPECT_FALSE(AxisPositionConfirmed(0.05, 0.0));
    EXPECT_FALSE(AxisPositionConfirmed(500.0, 0.0));
}

// The second argument decides whether the limit switches count. The first three alarms block with
// either value.
TEST(ManualCommandBlocked, EveryAlarmBlocksAndTheLimitsOnlyWhereAsked) {
    for (int bit = 0; bit < 6; ++bit) {
        AlarmInputs in;
        // The order matters: the limits must stay behind the first three entries, because the
        // expectation below tells them apart by bit < 3.
        bool* flags[] = {&in.eStopInput, &in.eStopLatched, &in.needsReset,
                         &in.limitX,     &in.limitY,       &in.limitZ};
        *flags[bit] = true;
        EXPECT_TRUE(ManualCommandBlocked(in, true)) << bit;
        EXPECT_EQ(ManualCommandBlocked(in, false), bit < 3) << bit;
    }
    EXPECT_FALSE(ManualCommandBlocked(AlarmInputs{}, true));
}
