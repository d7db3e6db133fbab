// The status tick's decisions as tables: what a status says, the read-out guards, the latches, the
// alarm stop's trigger, the running rule, the job state with its priority and the arc-trip map.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "job/logic/StatusDerivation.h"

namespace {

// Each row sets a single bit in one of the four status bytes and names the flag it must raise. All
// the flags of the table are checked for each row, so a bit that also raised a second one would
// fail.
TEST(StatusDecode, EveryBitLandsInItsFlag) {
    struct Case {
        std::uint8_t mf, io, lf, thc;
        bool StatusFlags::*flag;
    };
    const Case cases[] = {
        {0x01, 0, 0, 0, &StatusFlags::motionActive},  {0x02, 0, 0, 0, &StatusFlags::busy},
        {0x04, 0, 0, 0, &StatusFlags::queueEmpty},    {0x08, 0, 0, 0, &StatusFlags::motionPaused},
        {0, 0x01, 0, 0, &StatusFlags::torchOn},       {0, 0x02, 0, 0, &StatusFlags::probeInput},
        {0, 0, 0x01, 0, &StatusFlags::eStop},         {0, 0, 0x02, 0, &StatusFlags::limitX},
        {0, 0, 0x04, 0, &StatusFlags::limitY},        {0, 0, 0x08, 0, &StatusFlags::limitZ},
        {0, 0, 0x10, 0, &StatusFlags::eStopLatched},  {0, 0, 0x20, 0, &StatusFlags::linkLost},
        {0, 0, 0, 0x01, &StatusFlags::thcCorrecting}, {0, 0, 0, 0x02, &StatusFlags::arcOk},
        {0, 0, 0, 0x04, &StatusFlags::voltageFresh},
    };
    // The list is built from the table itself, so a new row joins the check of all the others.
    // List and table share their order, which is what lets j == k pick the expected flag.
    const std::vector<bool StatusFlags::*> all = [&] {
        std::vector<bool StatusFlags::*> v;
        for (const Case& c : cases) v.push_back(c.flag);
        return v;
    }();
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        StatusReply status;
        status.mf = cases[k].mf;
        status.io = cases[k].io;
        status.lf = cases[k].lf;
        status.thcFlags = cases[k].thc;
        const StatusFlags f = DecodeStatusFlags(status);
        for (std::size_t j = 0; j < all.size(); ++j)
            EXPECT_EQ(f.*all[j], j == k) << "case " << k << " flag " << j;
    }
    // Bits the tick does not read (mf 4-7, io 2-7, lf 6-7, thc 3-7) set nothing.
    StatusReply noise;
    noise.mf = 0xF0;
    noise.io = 0xFC;
    noise.lf = 0xC0;
    noise.thcFlags = 0xF8;
    const StatusFlags f = DecodeStatusFlags(noise);
    for (auto flag : all) EXPECT_FALSE(f.*flag);
}

// Position is steps over scale: 800 / 80 = 10 mm and -160 / 80 = -2 mm. With a scale that is not
// above zero, NaN included, the previous position, 5.0, comes back.
TEST(StatusReadouts, AxisScalesOfZeroOrLessKeepThePreviousValue) {
    struct Case {
        std::int32_t steps;
        float scale;
        double previous, expected;
    };
    // Zero steps is a true position, not a missing one. The last row shows that even a tiny scale
    // above zero divides; its expectation widens 1e-30f to double because the float is not exactly
    // 1e-30.
    const Case cases[] = {
        {800, 80.0f, 5.0, 10.0},
        {-160, 80.0f, 5.0, -2.0},
        {800, 0.0f, 5.0, 5.0},
        {800, -80.0f, 5.0, 5.0},
        {800, std::nanf(""), 5.0, 5.0},
        {0, 80.0f, 5.0, 0.0},
        {1, 1e-30f, 7.0, 1.0 / static_cast<double>(1e-30f)},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(AxisPositionMm(c.steps, c.scale, c.previous), c.expected)
            << c.steps << " " << c.scale;
    // A: a scale of 1e-6 or less shows the raw step count.
    EXPECT_DOUBLE_EQ(APositionDeg(1800, 10.0f), 180.0);
    // Unlike AxisPositionMm, this function takes no previous value to fall back on. The limit
    // itself counts as too small, and so does a negative scale.
    EXPECT_DOUBLE_EQ(APositionDeg(1800, 0.0f), 1800.0);
    EXPECT_DOUBLE_EQ(APositionDeg(1800, 1e-6f), 1800.0);
    EXPECT_DOUBLE_EQ(APositionDeg(-7, -3.0f), -7.0);
}

TEST(StatusLatches, NoReadingsAlertAfterASecondWhileWatched) {
    // since is the caller's memory between ticks: the time at which readings went missing, or 0
    // while nothing is being timed. NoReadingsAlert updates it in place.
    std::int64_t since = 0;
    struct LatchStep {
        bool watched, fresh;
        std::int64_t now;
        bool alert;
        std::int64_t since;
    };
    // The rows are one timeline and must stay in order. Missing readings start the clock at 1000;
    // at 1999 only 999 ms have passed, at 2000 the full 1000 ms raise the alert. A fresh reading
    // or an end of watching sets since to 0, so the next gap is timed anew: from 4100 the alert
    // comes at 5100.
    const LatchStep steps[] = {
        {true, false, 1000, false, 1000}, {true, false, 1999, false, 1000}, {true, false, 2000, true, 1000},
        {true, true, 2050, false, 0},     {true, false, 2100, false, 2100}, {false, false, 4000, false, 0},
        {true, false, 4100, false, 4100}, {true, false, 5100, true, 4100},
    };
    for (const LatchStep& s : steps) {
        EXPECT_EQ(NoReadingsAlert(s.watched, s.fresh, s.now, since), s.alert) << s.now;
        EXPECT_EQ(since, s.since) << s.now;
    }
}

TEST(StatusLatches, LinkLostReportsOncePerEpisode) {
    // seen carries the previous bit across calls. A report comes on the change from clear to set,
    // repeats stay quiet, and one clear status re-arms it, so the second and the sixth call
    // report.
    bool seen = false;
    const bool bits[] = {false, true, true, true, false, true};
    const bool reports[] = {false, true, false, false, false, true};
    for (std::size_t k = 0; k < std::size(bits); ++k)
        EXPECT_EQ(LinkLostBegins(bits[k], seen), reports[k]) << k;
    // The job event only for a running or paused job without one.
    EXPECT_EQ(EventAfterLinkLoss(JobEvent::None, true, false), JobEvent::LinkLost);
    EXPECT_EQ(EventAfterLinkLoss(JobEvent::None, false, true), JobEvent::LinkLost);
    EXPECT_EQ(EventAfterLinkLoss(JobEvent::None, false, false), JobEvent::None);
    // The job already has an event that says why it was interrupted, and a later link loss does
    // not replace it.
    EXPECT_EQ(EventAfterLinkLoss(JobEvent::ArcLost, true, false), JobEvent::ArcLost);
}

TEST(StatusLatches, DroppedChordsLogOnlyWhenTheCounterRises) {
    // last is overwritten on every call, on a fall as well. After 5 drops to 1, a step to 2
    // therefore counts as a rise, measured from 1. The step from 255 to 0 counts as a fall and
    // logs nothing.
    std::uint8_t last = 0;
    const std::uint8_t counters[] = {0, 3, 3, 5, 1, 1, 2, 255, 0};
    const bool logs[] = {false, true, false, true, false, false, true, true, false};
    for (std::size_t k = 0; k < std::size(counters); ++k) {
        EXPECT_EQ(DroppedChordsRose(counters[k], last), logs[k]) << k;
        EXPECT_EQ(last, counters[k]);
    }
}

TEST(AlarmStop, ActsOnEveryNewAlarmAndOnAnyWhileNoStopIsInForce) {
    EXPECT_EQ(AlarmBits(true, false, false, false, false, false), kAlarmEStop);
    EXPECT_EQ(AlarmBits(false, true, true, true, true, true),
              kAlarmEStopLatched | kAlarmLimitX | kAlarmLimitY | kAlarmLimitZ | kAlarmNeedsReset);
    struct Case {
        std::uint8_t alarms, previous;
        bool stop, due;
    };
    // A stop is due when a bit is set that previous did not have, or when any bit is set and no
    // stop is in force. With X before and X plus Z now, Z is the new bit, so it acts although a
    // stop is in force. Without an alarm nothing is due, even with stop clear.
    const Case cases[] = {
        {0, 0, false, false},
        {0, kAlarmEStop, true, false},
        {kAlarmEStop, 0, false, true},
        // Repeated alarm statuses: the first stop set `stop`, the rest do nothing.
        {kAlarmEStop, kAlarmEStop, true, false},
        // A stop in force for another reason (flush, confirmed stop, feed-thread stop): a new
        // e-stop still acts.
        {kAlarmEStop, 0, true, true},
        {kAlarmEStop | kAlarmEStopLatched, kAlarmEStopLatched, true, true},
        {kAlarmLimitX | kAlarmLimitZ, kAlarmLimitX, true, true},
        // The e-stop released, its latch remains: nothing new.
        {kAlarmEStopLatched, kAlarmEStop | kAlarmEStopLatched, true, false},
        // A reset cleared `stop` with a limit still active: stopped again.
        {kAlarmLimitY, kAlarmLimitY, false, true},
    };
    // The int{} makes the stream print the alarm bits as numbers; a uint8_t would print as a
    // character.
    for (const Case& c : cases)
        EXPECT_EQ(AlarmStopDue(c.alarms, c.previous, c.stop), c.due)
            << int{c.alarms} << " after " << int{c.previous} << " stop " << c.stop;
}

// An empty result means that the rule says neither running nor idle; a stop, a step jog and a
// pause give it. It must be told apart from false, so the comparisons are between optionals.
TEST(RunningRule, PendingStopPlanAndStepJog) {
    struct Case {
        const char* name;
        RunningInputs in;
        std::optional<bool> running;
    };
    // The helper fills the first seven fields by position, so their order in RunningInputs matters
    // here. The remaining ones keep their defaults and are set by name further down.
    const auto in = [](bool stop, bool jog, bool active, bool empty, bool stopPend, bool unsent, bool plan) {
        return RunningInputs{stop, jog, active, empty, stopPend, unsent, plan};
    };
    // Motion, a queue that is left, unsent segments or a plan in progress each make the job run. A
    // pending stop takes the queue out of that count but not real motion, hence false in one row
    // and true in the next.
    const Case cases[] = {
        {"idle", in(false, false, false, true, false, false, false), false},
        {"moving", in(false, false, true, true, false, false, false), true},
        {"queue left", in(false, false, false, false, false, false, false), true},
        {"pending stop, queue left", in(false, false, false, false, true, false, false), false},
        {"pending stop, still moving", in(false, false, true, false, true, false, false), true},
        {"segments to feed", in(false, false, false, true, false, true, false), true},
        {"plan being computed", in(false, false, false, true, false, false, true), true},
        {"stop holds", in(true, false, true, false, false, true, true), std::nullopt},
        {"step jog holds", in(false, true, true, false, false, false, false), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(RunningRule(c.in), c.running) << c.name;
    // A status older than the last batch: its records are still on their way.
    RunningInputs late = in(false, false, false, true, false, false, false);
    late.recordsInFlight = true;
    EXPECT_EQ(RunningRule(late), std::optional<bool>(true));
    // The pending stop outweighs records in flight, just as it outweighs a queue that is left.
    late.stopPend = true;
    EXPECT_EQ(RunningRule(late), std::optional<bool>(false));
    // Held on the last record it was given, the board reports no motion and an empty queue.
    RunningInputs held = in(false, false, false, true, false, false, false);
    held.paused = true;
    EXPECT_EQ(RunningRule(held), std::nullopt);
    held.paused = false;
    held.pausePend = true;
    EXPECT_EQ(RunningRule(held), std::nullopt);
    // A reverse just begun: the status may answer a request from before its first batch, the board
    // idle after the flush; and once its last record went out it runs until its end is confirmed.
    RunningInputs reversing = in(false, false, false, true, false, false, false);
    reversing.reversing = true;
    EXPECT_EQ(RunningRule(reversing), std::optional<bool>(true));
    reversing.paused = true;
    EXPECT_EQ(RunningRule(reversing), std::nullopt);
}

// The plan thread installs the program, then clears planPending: wherever that lands between the
// tick's two reads, the job reads as running.
TEST(RunningRule, APlanInstalledBetweenTheReadsStillRuns) {
    // 0 installs before both reads, 1 between them and 2 after both. The middle case depends on
    // the order: reading unsent first would see false, then find the pending flag already cleared,
    // and the job would look idle. Reading the pending flag first sees true.
    for (int installAfter = 0; installAfter <= 2; ++installAfter) {
        bool pending = true;
        bool unsent = false;
        int reads = 0;
        const auto read = [&](const bool& value) {
            // The value is taken before the counter is checked, so the install lands right after
            // this read and cannot change what it returns.
            const bool seen = value;
            if (++reads == installAfter) {
                unsent = true;
                pending = false;
            }
            return seen;
        };
        if (installAfter == 0) {
            unsent = true;
            pending = false;
        }
        RunningInputs in;
        ReadJobBuild(
            in, [&] { return read(pending); }, [&] { return read(unsent); });
        EXPECT_EQ(RunningRule(in), std::optional<bool>(true)) << "install after read " << installAfter;
    }
}

TEST(RunningRule, OnlyAStatusRequestedAfterTheJogEndsIt) {
    struct Case {
        bool inFlight, active, empty;
        std::uint32_t statusSeq, jogSeq;
        bool finished;
    };
    // A jog ends only when it was in flight, the board reports no motion and an empty queue, and
    // the status number is past the jog's; the same number is not enough. In the last row 3 -
    // 0xFFFFFFFE is 5 in 32-bit unsigned arithmetic, so the status counts as newer although its
    // number is smaller.
    const Case cases[] = {
        {true, false, true, 101, 100, true},       {true, false, true, 100, 100, false},
        {true, false, true, 99, 100, false},       {true, true, true, 101, 100, false},
        {true, false, false, 101, 100, false},     {false, false, true, 101, 100, false},
        {true, false, true, 3, 0xFFFFFFFEu, true},  // across the wrap
    };
    for (const Case& c : cases)
        EXPECT_EQ(StepJogFinished(c.inFlight, c.active, c.empty, c.statusSeq, c.jogSeq), c.finished)
            << c.statusSeq << " vs " << c.jogSeq;
}

TEST(JobState, PriorityAndIncoherentCombinations) {
    struct Case {
        JobFlags flags;
        MotionState state;
        std::uint16_t bits;
    };
    // The arguments follow the bit order, from run as 0x01 to reverse as 0x80. Run, paused and
    // reverse, for example, give 0x01 + 0x04 + 0x80 = 0x85.
    const auto f = [](bool run, bool stop, bool paused, bool pausePend, bool resumePend, bool stopPend,
                      bool resetPend, bool reverse) {
        return JobFlags{run, stop, paused, pausePend, resumePend, stopPend, resetPend, reverse};
    };
    // A pending reset beats a pending stop, which beats a reverse, which beats a pause. Paused
    // with a pending pause, or a pending pause with a pending resume, contradict each other and
    // give Incoherente, the latter even with a reset pending.
    const Case cases[] = {
        {f(0, 0, 0, 0, 0, 0, 0, 0), MotionState::Parado, 0x00},
        {f(1, 0, 0, 0, 0, 0, 0, 0), MotionState::Corriendo, 0x01},
        {f(1, 1, 0, 0, 0, 0, 0, 0), MotionState::Abortado, 0x03},
        {f(1, 0, 1, 0, 0, 0, 0, 0), MotionState::Pausado, 0x05},
        {f(1, 0, 0, 1, 0, 0, 0, 0), MotionState::Pausando, 0x09},
        {f(1, 0, 1, 0, 1, 0, 0, 0), MotionState::Reanudando, 0x15},
        {f(1, 0, 1, 0, 0, 0, 0, 1), MotionState::Retrocediendo, 0x85},
        {f(1, 0, 0, 0, 0, 1, 0, 1), MotionState::Parando, 0xA1},
        {f(0, 1, 0, 0, 0, 1, 1, 1), MotionState::Reseteando, 0xE2},
        {f(1, 0, 1, 1, 0, 0, 0, 0), MotionState::Incoherente, 0x0D},
        {f(1, 0, 0, 1, 1, 0, 1, 0), MotionState::Incoherente, 0x59},
        {f(0, 0, 0, 0, 0, 0, 0, 1), MotionState::Retrocediendo, 0x80},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DeriveMotionState(c.flags), c.state) << int{c.bits};
        EXPECT_EQ(JobFlagBits(c.flags), c.bits);
    }
    EXPECT_STREQ(MotionStateName(MotionState::Incoherente), "INCOHERENTE");
    EXPECT_STREQ(MotionStateName(MotionState::Reseteando), "Reseteando");
}

TEST(ArcTrips, EachTripHasItsEventAndScript) {
    struct Case {
        std::uint32_t trip;
        JobEvent event;
        const char* script;
    };
    // 0 and 6 lie just outside the trips 1 to 5 and give no event and a null script name, so a
    // caller has to check the name before using it.
    const Case cases[] = {
        {0, JobEvent::None, nullptr},
        {1, JobEvent::ArcLost, "onArcLost"},
        {2, JobEvent::ArcNoFire, "onArcNoFire"},
        {3, JobEvent::ArcNoTransfer, "onArcNoTransfer"},
        {4, JobEvent::Collision, "onCollision"},
        {5, JobEvent::SensorLost, "onSensorLost"},
        {6, JobEvent::None, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TripEvent(c.trip), c.event) << c.trip;
        if (c.script)
            EXPECT_STREQ(TripScriptName(c.trip), c.script);
        else
            EXPECT_EQ(TripScriptName(c.trip), nullptr);
    }
    // Event and trip numbers differ: trip 5 is event 8, so a cast of the trip cannot stand in for
    // TripEvent.
    EXPECT_EQ(static_cast<int>(TripEvent(5)), 8);
    // The first two arguments must be true and the last three false. Each line below changes one
    // of them from this passing set.
    EXPECT_TRUE(ArcMonitorActive(true, true, false, false, false));
    EXPECT_FALSE(ArcMonitorActive(false, true, false, false, false));
    EXPECT_FALSE(ArcMonitorActive(true, false, false, false, false));
    EXPECT_FALSE(ArcMonitorActive(true, true, true, false, false));
    EXPECT_FALSE(ArcMonitorActive(true, true, false, true, false));
    EXPECT_FALSE(ArcMonitorActive(true, true, false, false, true));
}

TEST(StatusReadouts, FeedShownAndAntiDiveMark) {
    // Running rapid: the lower positive axis maximum; a cut or idle as their rules say.
    EXPECT_DOUBLE_EQ(FeedDisplayValue(true, 0, 12000, 9000, 500, 800), 9000);
    // An axis maximum of zero or less is left out instead of winning as the lower one; with none
    // left the value is 500, the same as outside a rapid.
    EXPECT_DOUBLE_EQ(FeedDisplayValue(true, 0, 0, 9000, 500, 800), 9000);
    EXPECT_DOUBLE_EQ(FeedDisplayValue(true, 0, 12000, -1, 500, 800), 12000);
    EXPECT_DOUBLE_EQ(FeedDisplayValue(true, 0, 0, 0, 500, 800), 500);
    EXPECT_DOUBLE_EQ(FeedDisplayValue(true, 1, 12000, 9000, 500, 800), 500);
    EXPECT_DOUBLE_EQ(FeedDisplayValue(true, -1, 12000, 9000, 500, 800), 500);
    EXPECT_DOUBLE_EQ(FeedDisplayValue(false, 0, 12000, 9000, 500, 800), 800);

    // 25 x 60 = 1500 per minute, and 80 percent of that is 1200.
    EXPECT_DOUBLE_EQ(CommandedFeedMmMin(true, 25.0, 80), 1200.0);
    EXPECT_DOUBLE_EQ(CommandedFeedMmMin(false, 25.0, 80), 0.0);
    EXPECT_DOUBLE_EQ(CommandedFeedMmMin(true, 0.0, 80), 0.0);
    // With a commanded feed below 1 the mark is 255. Otherwise the threshold is 80 percent of the
    // command: 1000 x 0.8 = 800, so 799 gives 1 and exactly 800 gives 0.
    EXPECT_EQ(AntiDiveMark(0.0, 80, 100), 255);
    EXPECT_EQ(AntiDiveMark(0.99, 80, 0), 255);
    EXPECT_EQ(AntiDiveMark(1000.0, 80, 799), 1);
    EXPECT_EQ(AntiDiveMark(1000.0, 80, 800), 0);
}

TEST(Underrun, OncePerEpisodeReArmedAboveOneQueued) {
    // logged is the caller's memory of the current episode. The first starved call reports and
    // sets it, and the second stays quiet because of it.
    bool logged = false;
    UnderrunInputs starved{true, false, false, false, true, 0, 10, 100};
    EXPECT_TRUE(UnderrunBegins(starved, logged));
    EXPECT_FALSE(UnderrunBegins(starved, logged));
    UnderrunInputs one = starved;
    one.qFill = 1;  // not starved, but one queued is not enough to re-arm
    EXPECT_FALSE(UnderrunBegins(one, logged));
    EXPECT_FALSE(UnderrunBegins(starved, logged));
    UnderrunInputs two = starved;
    two.qFill = 2;
    EXPECT_FALSE(UnderrunBegins(two, logged));
    // Two queued records cleared the flag without a report of their own, so the next starved call
    // reports a new episode.
    EXPECT_FALSE(logged);
    EXPECT_TRUE(UnderrunBegins(starved, logged));
    // Everything fed: nothing to blame on the console.
    logged = false;
    UnderrunInputs fed = starved;
    fed.nextIndex = 100;
    EXPECT_FALSE(UnderrunBegins(fed, logged));
    // Paused: not an underrun, and a full queue re-arms.
    UnderrunInputs paused = two;
    paused.paused = true;
    // The flag is set by hand so that its clearing can be seen: the pause blocks the report but
    // not the re-arming.
    logged = true;
    EXPECT_FALSE(UnderrunBegins(paused, logged));
    EXPECT_FALSE(logged);
}

}  // namespace
