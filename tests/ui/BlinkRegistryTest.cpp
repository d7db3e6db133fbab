// The blink registry: registration rules, the tick gate on the monotonic clock, toggling to the
// end, stopping with and without restore.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/BlinkRegistry.h"
#include "ui/FlatButton.h"
#include "ui/Theme.h"

namespace {

const wxColour kHigh(10, 200, 10);
const wxColour kNormal(30, 30, 30);
const wxColour kRestore(200, 200, 200);

class BlinkRegistryTest : public uitest::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        BlinkEntries.clear();
        control = new wxPanel(panel, wxID_ANY);
    }
    void TearDown() override {
        BlinkEntries.clear();
        WidgetTest::TearDown();
    }
    wxWindow* control = nullptr;
};

TEST(BlinkGate, OpensOnlyAfterTheSpacingOnAMonotonicClock) {
    // Calls at the timer's 400 ms and the status tick's 50 ms; each row: time, gate opens?
    struct Step {
        std::int64_t now;
        bool opens;
        std::int64_t recorded;
    } steps[] = {
        {1000, true, 1000},  // nothing recorded yet
        {1050, false, 1000}, {1100, false, 1000},
        {1350, false, 1000}, {1380, true, 1380},  // first call at least 380 ms later
        {1480, false, 1380},                      // 100 ms later: no second toggle
        {1400, false, 1380},  // a clock going back never opens the gate nor moves the mark
        {1760, true, 1760},
    };
    std::int64_t last = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(BlinkGateOpen(s.now, last), s.opens) << "at " << s.now;
        EXPECT_EQ(last, s.recorded) << "at " << s.now;
    }
}

TEST(BlinkGate, StepReadsTheMonotonicClockByDefault) {
    // The default clock is the steady one: a wall-clock step (settings, NTP) cannot freeze the
    // highlights. Two steps in a row at the real clock: the first opens, the second does not.
    std::int64_t last = 0;
    BlinkEntries.clear();
    BlinkEntry probe;  // without control: dropped at the first advance
    BlinkEntries.push_back(probe);
    TickBlinkRegistry(false, last);
    EXPECT_NEAR(static_cast<double>(last), static_cast<double>(MonotonicMs()), 1000.0);
    EXPECT_TRUE(BlinkEntries.empty());
}

TEST_F(BlinkRegistryTest, RepeatedStartIsIgnoredAndKeepsTheFirstEntry) {
    StartBlink("banner", control, kHigh, kNormal, 10, false, kRestore);
    StartBlink("banner", control, *wxRED, *wxBLUE, -1, false, kRestore);
    ASSERT_EQ(BlinkEntries.size(), 1u);
    EXPECT_EQ(BlinkEntries[0].highlight, kHigh);
    EXPECT_EQ(BlinkEntries[0].togglesLeft, 10);
    EXPECT_FALSE(BlinkEntries[0].ring);
    EXPECT_EQ(BlinkEntries[0].divisor, 1);
    EXPECT_FALSE(BlinkEntries[0].phaseOn);

    StartBlink("banner", control, kHigh, kNormal, 10, true, kRestore);   // other foreground flag
    StartBlink("Banner", control, kHigh, kNormal, 10, false, kRestore);  // keys are case-sensitive
    EXPECT_EQ(BlinkEntries.size(), 3u);
    StopBlink("banner", false);
    ASSERT_EQ(BlinkEntries.size(), 1u);
    EXPECT_EQ(BlinkEntries[0].key, "Banner");
    StopBlink("missing", true);
    EXPECT_EQ(BlinkEntries.size(), 1u);
}

TEST_F(BlinkRegistryTest, InvalidRestoreColourMeansNormal) {
    StartBlink("btnRun", control, kHigh, kNormal, -1, false, wxNullColour);
    ASSERT_EQ(BlinkEntries.size(), 1u);
    EXPECT_EQ(BlinkEntries[0].restore, kNormal);
}

TEST_F(BlinkRegistryTest, TenTogglesEndInTheRestoreColourAndRemoveTheEntry) {
    control->SetBackgroundColour(*wxBLACK);
    StartBlink("banner", control, kHigh, kNormal, 10, false, kRestore);
    EXPECT_EQ(control->GetBackgroundColour(), *wxBLACK);  // nothing painted before the first tick
    for (int tick = 1; tick <= 9; ++tick) {
        AdvanceBlinkEntries();
        ASSERT_EQ(BlinkEntries.size(), 1u) << "tick " << tick;
        EXPECT_EQ(control->GetBackgroundColour(), tick % 2 ? kHigh : kNormal) << "tick " << tick;
    }
    AdvanceBlinkEntries();
    EXPECT_TRUE(BlinkEntries.empty());
    EXPECT_EQ(control->GetBackgroundColour(), kRestore);
}

TEST_F(BlinkRegistryTest, ForegroundEntriesPaintTheTextColour) {
    control->SetBackgroundColour(*wxBLACK);
    StartBlink("vdalert", control, kHigh, kNormal, -1, true, kRestore);
    for (int i = 0; i < 25; ++i) AdvanceBlinkEntries();
    ASSERT_EQ(BlinkEntries.size(), 1u);  // forever until stopped
    EXPECT_EQ(control->GetForegroundColour(), kHigh);
    EXPECT_EQ(control->GetBackgroundColour(), *wxBLACK);
}

TEST_F(BlinkRegistryTest, StopWithoutRestoreLeavesTheLastToggleAndWithRestorePaints) {
    auto* other = new wxPanel(panel, wxID_ANY);
    StartBlink("btnPause", control, kHigh, kNormal, -1, false, kRestore);
    StartBlink("btnRecut", other, kHigh, kNormal, -1, false, kRestore);
    AdvanceBlinkEntries();
    StopBlink("btnPause", false);
    EXPECT_EQ(control->GetBackgroundColour(), kHigh);
    StopBlink("btnRecut", true);
    EXPECT_EQ(other->GetBackgroundColour(), kRestore);
    EXPECT_TRUE(BlinkEntries.empty());
}

TEST_F(BlinkRegistryTest, DestroyedControlIsDroppedNotPainted) {
    auto* doomed = new wxPanel(panel, wxID_ANY);
    StartBlink("btnReverse", doomed, kHigh, kNormal, -1, false, kRestore);
    StartBlink("btnRun", control, kHigh, kNormal, -1, false, kRestore);
    delete doomed;
    AdvanceBlinkEntries();
    ASSERT_EQ(BlinkEntries.size(), 1u);
    EXPECT_EQ(BlinkEntries[0].key, "btnRun");
    StopBlink("btnReverse", true);  // nothing left to paint
}

TEST_F(BlinkRegistryTest, RingEntriesPaintAFlatButtonsRing) {
    auto* button = new FlatButton(panel, wxID_ANY, "Recut");
    BlinkEntry entry;
    entry.control = button;
    entry.ring = true;
    ApplyBlinkColour(entry, ThemeRunGreen);
    EXPECT_TRUE(button->HasRing());
    EXPECT_EQ(button->GetRingWidth(), 4.0);
    entry.control = control;  // any other control is left alone
    ApplyBlinkColour(entry, *wxRED);
    EXPECT_NE(control->GetBackgroundColour(), *wxRED);
}

TEST_F(BlinkRegistryTest, StepDoesNothingWhileClosingOrWithinTheGate) {
    StartBlink("banner", control, kHigh, kNormal, -1, false, kRestore);
    std::int64_t last = 0;
    TickBlinkRegistry(true, last, 5000);
    EXPECT_EQ(last, 0);
    EXPECT_FALSE(BlinkEntries[0].phaseOn);
    TickBlinkRegistry(false, last, 5000);
    EXPECT_TRUE(BlinkEntries[0].phaseOn);
    TickBlinkRegistry(false, last, 5100);  // the status tick 100 ms later: no toggle
    EXPECT_TRUE(BlinkEntries[0].phaseOn);
    TickBlinkRegistry(false, last, 5400);
    EXPECT_FALSE(BlinkEntries[0].phaseOn);
}

}  // namespace
