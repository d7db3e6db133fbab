// The confirmation of pending commands stepped over a flag set with a fake clock: the drain and
// not-confirmed timers at their limits, the pause that turns into a stop, the cancel question,
// the still-pending line, the reverse at start, the resume and reset confirmations, and a stop
// that holds everything.
#include <gtest/gtest.h>

#include "job/logic/PendingTransitions.h"

namespace {

// The braces fill the status by position, so swapping its members would silently change all three
// of these helpers. afterLastMotion is not among the four values and keeps its default. That
// default has to be true, because a reverse at its start pauses on this status and does not once
// the test below sets the member to false.
PendingStatus Idle() {
    return PendingStatus{false, true, false, 0};
}

PendingStatus Moving() {
    return PendingStatus{true, false, false, 0};
}

// The queue is not empty here, so a pause confirmed by this status can come from the hold alone
// and never from the drain.
PendingStatus Held() {
    return PendingStatus{false, false, true, 0};
}

// Only the running and pending flags are set, so each test adds just the flags it is about.
PendingState PausePending() {
    PendingState s;
    s.isRunning = true;
    s.pausePend = true;
    // The last still-pending line long ago: the tests below look at the others.
    s.stillPendingLogMs = -1'000'000;
    return s;
}

// The first idle step starts the timer at 10'000. At 10'799 only 799 ms have passed and the pause
// stays pending; at 10'800 it is exactly 800 and confirms, so the limit itself counts.
TEST(PendingTransitions, DrainConfirmsAPauseAt800MsNotAt799) {
    PendingState s = PausePending();
    EXPECT_FALSE(StepPendingTransitions(s, Idle(), 10'000).pauseConfirmed);
    // The field keeps the time the drain began, not the time elapsed; the confirmation puts it
    // back to 0.
    EXPECT_EQ(s.drainSinceMs, 10'000);
    EXPECT_FALSE(StepPendingTransitions(s, Idle(), 10'799).pauseConfirmed);
    EXPECT_TRUE(s.pausePend);
    const PendingOutcome out = StepPendingTransitions(s, Idle(), 10'800);
    EXPECT_TRUE(out.pauseConfirmed);
    EXPECT_TRUE(out.pauseByDrain);
    EXPECT_TRUE(out.pausedNow);
    EXPECT_FALSE(s.pausePend);
    EXPECT_TRUE(s.isPaused);
    EXPECT_TRUE(s.pausedByDrain);
    EXPECT_FALSE(s.feedEnable);
    EXPECT_EQ(s.drainSinceMs, 0);
}

// Idle time before a motion must not count. The idle step at 600 starts afresh, so 1'399 is 799 ms
// in and 1'400 is 800. Counted from the first idle step at 0, the pause would already have
// confirmed at 1'399.
TEST(PendingTransitions, MotionRestartsTheDrainTimer) {
    PendingState s = PausePending();
    StepPendingTransitions(s, Idle(), 0);
    StepPendingTransitions(s, Moving(), 500);
    EXPECT_EQ(s.drainSinceMs, 0);
    StepPendingTransitions(s, Idle(), 600);
    EXPECT_FALSE(StepPendingTransitions(s, Idle(), 1'399).pauseConfirmed);
    EXPECT_TRUE(StepPendingTransitions(s, Idle(), 1'400).pauseConfirmed);
}

TEST(PendingTransitions, TheBoardsHoldConfirmsAtOnceAndTakesThePausePoint) {
    PendingState s = PausePending();
    // These three are set to leftovers on purpose, so the checks below prove that the confirmation
    // clears them. A pausedByDrain kept from an earlier pause would misreport this one, which the
    // hold confirmed.
    s.reverseAtStart = true;
    s.movedInPause = true;
    s.pausedByDrain = true;
    const PendingOutcome out = StepPendingTransitions(s, Held(), 5);
    EXPECT_TRUE(out.pausedNow);
    EXPECT_FALSE(out.pauseByDrain);
    EXPECT_FALSE(out.askCancel);
    EXPECT_TRUE(s.isPaused);
    EXPECT_FALSE(s.pausedByDrain);
    EXPECT_FALSE(s.reverseAtStart);
    EXPECT_FALSE(s.movedInPause);
    // A paused job still counts as running; a confirmed stop is what ends that.
    EXPECT_TRUE(s.isRunning);
}

TEST(PendingTransitions, ACancelWaitingOnThePauseIsAskedThenButStaysPending) {
    PendingState s = PausePending();
    // The test above takes the same hold without this flag and gets no question, so the flag alone
    // makes the difference.
    s.cancelConfirmPend = true;
    const PendingOutcome out = StepPendingTransitions(s, Held(), 5);
    EXPECT_TRUE(out.askCancel);
    // Cleared only by the answer.
    EXPECT_TRUE(s.cancelConfirmPend);
}

// The hold confirms the pause, but the job goes on to a pending stop instead of standing paused.
// That stop needs a confirmation of its own: motion at 10 does not give it, and the first idle
// status at 20 does at once, without the 800 ms a drained pause waits.
TEST(PendingTransitions, TheMdiCancelsPauseTurnsIntoAStopConfirmedWhenIdle) {
    PendingState s = PausePending();
    s.stopAfterPause = true;
    s.feedEnable = true;
    PendingOutcome out = StepPendingTransitions(s, Held(), 5);
    EXPECT_TRUE(out.pauseConfirmed);
    EXPECT_TRUE(out.pauseBecomesStop);
    EXPECT_FALSE(out.pausedNow);
    EXPECT_FALSE(s.stopAfterPause);
    EXPECT_FALSE(s.pausePend);
    EXPECT_TRUE(s.stopPend);
    EXPECT_FALSE(s.isPaused);
    EXPECT_FALSE(s.feedEnable);

    // The same state is carried on, so these steps act on the stopPend that the pause left behind.
    out = StepPendingTransitions(s, Moving(), 10);
    EXPECT_FALSE(out.stopConfirmed);
    out = StepPendingTransitions(s, Idle(), 20);
    EXPECT_TRUE(out.stopConfirmed);
    EXPECT_FALSE(s.stopPend);
    EXPECT_TRUE(s.stop);
    EXPECT_FALSE(s.isRunning);
}

// The wait begins with the first moving step at 1'000: 2'499 is 1'499 ms in and stays quiet, 2'500
// reaches the limit. The outcome is then given again on each later step, so a caller must expect
// it repeatedly.
TEST(PendingTransitions, APauseNotConfirmedWithin1500MsOfMotionIsShownEveryTickAfter) {
    PendingState s = PausePending();
    EXPECT_FALSE(StepPendingTransitions(s, Moving(), 1'000).pauseNotConfirmed);
    EXPECT_FALSE(StepPendingTransitions(s, Moving(), 2'499).pauseNotConfirmed);
    EXPECT_TRUE(StepPendingTransitions(s, Moving(), 2'500).pauseNotConfirmed);
    EXPECT_TRUE(StepPendingTransitions(s, Moving(), 2'550).pauseNotConfirmed);
    EXPECT_TRUE(s.pausePend);  // nothing re-sent, still waiting
    // Only motion keeps the wait going. This status has none, and it resets the wait although the
    // queue is not empty and the board does not hold.
    StepPendingTransitions(s, PendingStatus{false, false, false, 0}, 2'600);
    EXPECT_EQ(s.pauseWaitSinceMs, 0);
}

TEST(PendingTransitions, TheStillPendingLineComesAtMostOncePerSecond) {
    PendingState s = PausePending();
    // Replaces the helper's distant past, so the first line falls due exactly 1'000 ms after 0.
    // The next is then counted from 1'000: 999 ms is too early, 1'000 is enough.
    s.stillPendingLogMs = 0;
    EXPECT_TRUE(StepPendingTransitions(s, Moving(), 1'000).logStillPending);
    EXPECT_FALSE(StepPendingTransitions(s, Moving(), 1'999).logStillPending);
    EXPECT_TRUE(StepPendingTransitions(s, Moving(), 2'000).logStillPending);
    PendingState none;
    EXPECT_FALSE(StepPendingTransitions(none, Moving(), 90'000).logStillPending);
}

// No pause is pending here; reverseAtStart alone asks for the stand. One idle status is enough,
// with no drain time to wait out.
TEST(PendingTransitions, AReverseAtItsStartPausesThereOnceIdle) {
    PendingState s;
    s.isRunning = true;
    s.reverseAtStart = true;
    s.feedEnable = true;
    EXPECT_FALSE(StepPendingTransitions(s, Moving(), 0).pausedAtStart);
    const PendingOutcome out = StepPendingTransitions(s, Idle(), 50);
    EXPECT_TRUE(out.pausedAtStart);
    EXPECT_FALSE(s.reverseAtStart);
    EXPECT_TRUE(s.fromRev);
    EXPECT_TRUE(s.isPaused);
    EXPECT_FALSE(s.feedEnable);
}

// Such a status may show the board idle only because the last records had not reached it yet. The
// flag has to survive it, or the later status could no longer pause the job.
TEST(PendingTransitions, AnIdleStatusAskedBeforeTheReversesLastRecordsDoesNotPauseIt) {
    PendingState s;
    s.isRunning = true;
    s.reverseAtStart = true;
    PendingStatus before = Idle();
    before.afterLastMotion = false;
    EXPECT_FALSE(StepPendingTransitions(s, before, 0).pausedAtStart);
    EXPECT_TRUE(s.reverseAtStart);
    EXPECT_FALSE(s.isPaused);
    EXPECT_TRUE(StepPendingTransitions(s, Idle(), 50).pausedAtStart);
}

TEST(PendingTransitions, AResumeIsConfirmedWhenTheBoardNoLongerHolds) {
    PendingState s;
    s.isRunning = s.isPaused = s.resumePend = true;
    EXPECT_FALSE(StepPendingTransitions(s, Held(), 0).resumeConfirmed);
    const PendingOutcome out = StepPendingTransitions(s, Moving(), 50);
    EXPECT_TRUE(out.resumeConfirmed);
    EXPECT_FALSE(s.resumePend);
    EXPECT_FALSE(s.isPaused);
    EXPECT_TRUE(s.feedEnable);
}

TEST(PendingTransitions, AResetWaitsForEveryAlarmToClearAndTheBoardToBeIdle) {
    struct Case {
        const char* name;
        // Some conditions live in the state and others in the status, so each setter gets both.
        // The lambdas capture nothing, which lets them convert to this plain function pointer.
        void (*set)(PendingState&, PendingStatus&);
    };
    // Each case spoils one condition of a state and status that would otherwise reset, so each is
    // shown to block on its own.
    const Case blocking[] = {
        {"e-stop input", [](PendingState& s, PendingStatus&) { s.eStopInput = true; }},
        {"limit Y", [](PendingState& s, PendingStatus&) { s.limitY = true; }},
        {"remote e-stop", [](PendingState& s, PendingStatus&) { s.needsReset = true; }},
        {"alarm byte", [](PendingState&, PendingStatus& st) { st.alarmByte = 0x10; }},
        {"moving", [](PendingState&, PendingStatus& st) { st.motionActive = true; }},
        {"queue", [](PendingState&, PendingStatus& st) { st.queueEmpty = false; }},
    };
    const auto resetting = [] {
        PendingState s;
        s.resetPend = s.stop = true;
        s.pausePend = s.stopPend = true;  // left from the job the alarm stopped
        s.stopAfterPause = s.cancelConfirmPend = true;
        return s;
    };
    for (const Case& c : blocking) {
        PendingState s = resetting();
        PendingStatus st = Idle();
        c.set(s, st);
        EXPECT_FALSE(StepPendingTransitions(s, st, 0).resetConfirmed) << c.name;
        EXPECT_TRUE(s.resetPend) << c.name;
    }
    // With nothing blocking, the first step resets and also drops the old job's requests. Left
    // set, a pausePend could be confirmed against the next job.
    PendingState s = resetting();
    const PendingOutcome out = StepPendingTransitions(s, Idle(), 0);
    EXPECT_TRUE(out.resetConfirmed);
    EXPECT_FALSE(s.resetPend);
    EXPECT_FALSE(s.stop);
    EXPECT_TRUE(s.feedEnable);
    EXPECT_FALSE(s.pausePend);
    EXPECT_FALSE(s.stopPend);
    EXPECT_FALSE(s.stopAfterPause);
    EXPECT_FALSE(s.cancelConfirmPend);
}

// The stop acts as a lasting condition, not as an event: no request is pending, yet the step
// clears the flags, and stop itself stays set until a reset is confirmed.
TEST(PendingTransitions, AStopHoldsTheJobDownOnEveryTick) {
    PendingState s;
    s.stop = s.isRunning = s.isPaused = s.feedEnable = true;
    s.recutPhase = 3;
    StepPendingTransitions(s, Moving(), 0);
    EXPECT_FALSE(s.isRunning);
    EXPECT_FALSE(s.isPaused);
    EXPECT_FALSE(s.feedEnable);
    EXPECT_EQ(s.recutPhase, 0);
    EXPECT_TRUE(s.stop);
}

}  // namespace
