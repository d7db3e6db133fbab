/*
 * Feeds hand-made samples to ArcMonitor and checks the trip that each Step returns and the state
 * it leaves behind. Time is only the nowMs of a sample, so limits can be tested to the millisecond
 * without waiting. The monitor keeps its timers, its arming and the last step counters between
 * calls, so the order of the samples is part of each case. A table covers the time and voltage
 * limits, a fixture with an established arc covers collisions and resets, and the rest covers
 * extreme times, the self test's report and the partial reset.
 */
#include <gtest/gtest.h>

#include <limits>
#include <tuple>
#include <vector>

#include "motion/ArcMonitor.h"

namespace {

// Well above zero, because lastM5Ms uses 0 for no torch-off command. A relative M5 time of 0 thus
// becomes a real timestamp, and the step back of 5000 ms stays positive.
constexpr std::int64_t kStart = 1000000;

// One sample, its time relative to the first sample after the (optional) healthy start.
struct Tick {
    std::int64_t atMs = 0;
    // Equal to vSet, so a tick is a healthy arc unless a helper changes something.
    float varc = 118.0f;
    bool torchOn = true;
    bool fresh = true;
    std::int64_t m5AtMs = -1;  // relative time of the last torch-off command; -1 none
    float vSet = 118.0f;
};

Tick Volts(std::int64_t at, float v) {
    Tick t;
    t.atMs = at;
    t.varc = v;
    return t;
}
// The voltage stays at a healthy 118, so only the missing fresh reading can cause a trip.
Tick Mute(std::int64_t at, bool torchOn = true) {
    Tick t;
    t.atMs = at;
    t.fresh = false;
    t.torchOn = torchOn;
    return t;
}
// m5At is on the same relative scale as at and may lie after it, which one case uses for a command
// in the future.
Tick AfterM5(std::int64_t at, float v, std::int64_t m5At) {
    Tick t = Volts(at, v);
    t.m5AtMs = m5At;
    return t;
}
Tick TorchOff(std::int64_t at, float v) {
    Tick t = Volts(at, v);
    t.torchOn = false;
    return t;
}

// In the case that uses this, 5 V trips at 300 ms but not at 299. With a limit of 250 ms the
// over-voltage timer must therefore have started at the second tick, at 50, and not at the first.
Tick ZeroSetPoint(Tick t) {
    t.vSet = 0.0f;
    return t;
}

struct BoundaryCase {
    // Also used as the gtest parameter name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    bool healthyStart;
    std::vector<Tick> ticks;
    std::uint32_t lastTrip;  // expected at the last tick; every earlier tick must not trip
};
// Test names say which case failed; the raw bytes would not.
void PrintTo(const BoundaryCase& c, std::ostream* os) {
    *os << c.name;
}

class ArcMonitorBoundary : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(ArcMonitorBoundary, TripsExactlyAtItsLimit) {
    const BoundaryCase& c = GetParam();
    ArcMonitor monitor;
    monitor.Reset();
    std::int64_t base = kStart;
    std::int32_t x = 0;
    // Moves base and x forward by reference, so the table's time 0 comes after the healthy start.
    // Without it the arc has not been established yet, which is what the no-fire cases need.
    if (c.healthyStart) FeedHealthyTicks(monitor, base, x);
    for (size_t i = 0; i < c.ticks.size(); ++i) {
        const Tick& t = c.ticks[i];
        ArcSample s;
        s.nowMs = base + t.atMs;
        s.torchOn = t.torchOn;
        s.vdFresh = t.fresh;
        s.varc = t.varc;
        s.vSet = t.vSet;
        s.maxVarcPct = 170.0f;
        // Any negative relative time becomes 0, the monitor's value for no command; the others are
        // shifted by base like nowMs.
        s.lastM5Ms = t.m5AtMs < 0 ? 0 : base + t.m5AtMs;
        s.xSteps = x += 10;
        const std::uint32_t trip = monitor.Step(s).trip;
        // A case fails if any tick before the last one trips, so a trip that comes too early is
        // not hidden by the right code at the end.
        if (i + 1 < c.ticks.size())
            EXPECT_EQ(trip, 0u) << "tick " << i;
        else
            EXPECT_EQ(trip, c.lastTrip) << "last tick";
    }
}

// Half of the 118 V set point is 59, so 58 trips as a lost arc and 59 does not. The over-voltage
// limit is 170 % of it, 200.6 V, which 250 exceeds. After the short spike the timer starts again
// at 250, so 499 is only 249 ms in. After an M5 at 0 the quiet window ends at 300 and the
// over-voltage timer starts there: 549 is still quiet and 550 trips. The clock's step back must
// not move the no-fire timer, or 1499 would trip already.
INSTANTIATE_TEST_SUITE_P(
    Table, ArcMonitorBoundary,
    ::testing::Values(
        BoundaryCase{"overVolt249", true, {Volts(0, 250), Volts(249, 250)}, 0},
        BoundaryCase{"overVolt250", true, {Volts(0, 250), Volts(250, 250)}, onArcNoTransfer},
        BoundaryCase{"shortSpikeThenHealthyRestartsTheTimer",
                     true,
                     {Volts(0, 250), Volts(200, 118), Volts(250, 250), Volts(499, 250)},
                     0},
        BoundaryCase{"noFire1499", false, {Volts(0, 0), Volts(1499, 0)}, 0},
        BoundaryCase{"noFire1500", false, {Volts(0, 0), Volts(1500, 0)}, onArcNoFire},
        BoundaryCase{"sensorLost299", true, {Mute(0), Mute(299)}, 0},
        BoundaryCase{"sensorLost300", true, {Mute(0), Mute(300)}, onSensorLost},
        BoundaryCase{"sensorTimerRunsWhileTorchOff",
                     false,
                     {Mute(0, false), Mute(400, false), Mute(450)},
                     onSensorLost},
        BoundaryCase{"arcLostAtOnceWithoutM5", true, {Volts(0, 20)}, onArcLost},
        BoundaryCase{"arcCollapsedBelowHalf", true, {Volts(0, 58)}, onArcLost},
        BoundaryCase{"arcAtHalfIsHealthy", true, {Volts(0, 59)}, 0},
        BoundaryCase{"arcLost299AfterM5", true, {AfterM5(299, 20, 0)}, 0},
        BoundaryCase{"arcLost300AfterM5", true, {AfterM5(300, 20, 0)}, onArcLost},
        BoundaryCase{"arcLostKeptQuietThenTripsOutsideWindow",
                     true,
                     {AfterM5(0, 20, 0), AfterM5(250, 20, 0), AfterM5(300, 20, 0)},
                     onArcLost},
        BoundaryCase{
            "torchOffWithoutM5IsNoArcLoss", true, {TorchOff(0, 0), TorchOff(400, 0), TorchOff(2000, 0)}, 0},
        BoundaryCase{"torchOffCollapsedArcWithoutM5", true, {TorchOff(0, 20)}, 0},
        BoundaryCase{"overVoltInsideM5WindowNeverTrips",
                     true,
                     {AfterM5(0, 250, 0), AfterM5(150, 250, 0), AfterM5(299, 250, 0), AfterM5(300, 250, 0),
                      AfterM5(549, 250, 0)},
                     0},
        BoundaryCase{"overVoltTimerStartsWhenM5WindowEnds",
                     true,
                     {AfterM5(0, 250, 0), AfterM5(299, 250, 0), AfterM5(300, 250, 0), AfterM5(550, 250, 0)},
                     onArcNoTransfer},
        BoundaryCase{"clockGoingBackNeverTrips",
                     false,
                     {Volts(0, 0), Volts(-5000, 0), Volts(1499, 0), Volts(1500, 0)},
                     onArcNoFire},
        BoundaryCase{"m5InTheFutureCountsAsQuiet", true, {AfterM5(0, 20, 10000)}, 0},
        BoundaryCase{"zeroSetPointSustainedArcTripsOverVoltage",
                     false,
                     {ZeroSetPoint(Volts(0, 5)), ZeroSetPoint(Volts(50, 5)), ZeroSetPoint(Volts(299, 5)),
                      ZeroSetPoint(Volts(300, 5))},
                     onArcNoTransfer}),
    [](const auto& p) { return std::string(p.param.name); });

// A healthy cutting sample in which the caller varies only time, X, Z and the probe, so a trip can
// be traced to movement and contact.
ArcSample Cutting(std::int64_t now, std::int32_t x, std::int32_t z, bool probe) {
    ArcSample s;
    s.nowMs = now;
    s.torchOn = true;
    s.vdFresh = true;
    s.varc = 118.0f;
    s.vSet = 118.0f;
    s.maxVarcPct = 170.0f;
    s.probeInput = probe;
    s.xSteps = x;
    s.zSteps = z;
    return s;
}

// A monitor after the self test's healthy start: arc established, collision armed.
class HealthyCut : public ::testing::Test {
protected:
    ArcMonitor m;
    std::int64_t now = kStart;
    std::int32_t x = 0;
    void SetUp() override {
        m.Reset();
        FeedHealthyTicks(m, now, x);
    }
};

// Contact while X moves trips once, then stays quiet until a sample shows the probe released.
// Contact while only Z moves is taken as a touch-off: it gives no trip and takes the arming away.
TEST_F(HealthyCut, CollisionReportedOncePerArmingAndZOnlyContactDisarms) {
    EXPECT_TRUE(m.collisionArmed);
    EXPECT_EQ(m.Step(Cutting(now += 50, x += 10, 0, true)).trip, onCollision);
    EXPECT_EQ(m.Step(Cutting(now += 50, x += 10, 0, true)).trip, 0u) << "must see the probe released first";
    EXPECT_EQ(m.Step(Cutting(now += 50, x += 10, 0, false)).trip, 0u);
    EXPECT_TRUE(m.collisionArmed);
    // Touch-off: Z alone moves with contact while the arc is healthy.
    const ArcStepResult touch = m.Step(Cutting(now += 50, x, -50, true));
    EXPECT_TRUE(touch.healthyTick);
    EXPECT_EQ(touch.trip, 0u);
    EXPECT_FALSE(m.collisionArmed);
    // Z-only without contact changes nothing.
    EXPECT_EQ(m.Step(Cutting(now += 50, x, -100, false)).trip, 0u);
    // Unlike the earlier release, in which X moved too, a release with only Z moving does not arm
    // the collision again.
    EXPECT_FALSE(m.collisionArmed);
}

// A step reports one trip. 20 V is below half of the set point, so the lost arc takes the place of
// the collision, and the arming is still there for a later sample.
TEST_F(HealthyCut, AnotherTripOnTheSameSampleWinsAndDoesNotDisarm) {
    ArcSample s = Cutting(now, x += 10, 0, true);
    s.varc = 20.0f;  // arc lost and probe contact together
    EXPECT_EQ(m.Step(s).trip, onArcLost);
    EXPECT_TRUE(m.collisionArmed);
    EXPECT_EQ(m.lastXSteps, x) << "the counters are stored even when a trip was decided";
}

TEST_F(HealthyCut, TorchOffResetsTheArcOnlyAndResetClearsEverything) {
    EXPECT_TRUE(m.arcEstablished);
    EXPECT_TRUE(m.arcReached70);
    // These two checks fix how far the healthy start moves the clock and X, on which the other
    // tests build.
    EXPECT_EQ(now, kStart + 300);
    EXPECT_EQ(x, 60);
    ArcSample mute = Cutting(now, x, 0, false);
    mute.torchOn = false;
    mute.vdFresh = false;
    EXPECT_EQ(m.Step(mute).trip, 0u);
    // The sensor timer starts even with the torch off, though no trip is reported until the torch
    // is on.
    EXPECT_EQ(m.sensorLostSinceMs, now);
    ArcSample off = Cutting(now += 50, x, 0, false);
    off.torchOn = false;
    off.varc = 0.0f;
    EXPECT_EQ(m.Step(off).trip, 0u);
    EXPECT_FALSE(m.arcEstablished);
    EXPECT_FALSE(m.arcReached70);
    EXPECT_TRUE(m.collisionArmed) << "an arc reset leaves the collision arming alone";
    m.Reset();
    EXPECT_FALSE(m.collisionArmed);
    // A full Reset clears the counters as well, unlike ResetRunningState, which keeps them.
    EXPECT_EQ(m.lastXSteps, 0);
}

// The time between the two samples is 2^64 - 2 ms, more than a signed 64-bit number holds, and
// signed overflow is undefined in C++. The step must still treat the limit as passed. The last
// part does the same with an M5 near the minimum and a clock of 5.
TEST(ArcMonitorState, ExtremeTimestampsNeitherOverflowNorTrip) {
    ArcMonitor m;
    m.Reset();
    ArcSample s = Cutting(std::numeric_limits<std::int64_t>::min() + 1, 0, 0, false);
    s.varc = 0.0f;
    EXPECT_EQ(m.Step(s).trip, 0u);  // no-fire timer starts near the minimum
    s.nowMs = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(m.Step(s).trip, onArcNoFire) << "an elapsed time too large to hold still counts as elapsed";
    s.nowMs = 5;
    s.lastM5Ms = std::numeric_limits<std::int64_t>::min() + 1;
    m.Reset();
    EXPECT_EQ(m.Step(s).trip, 0u);
}

TEST(ArcMonitorSelfTest, PassesWithTheExactReport) {
    // Text already in the report must survive, so the self test may only append to it.
    std::string report = "kept\n";
    EXPECT_TRUE(RunArcMonitorSelfTest(report));
    EXPECT_EQ(report,
              "kept\n"
              "OK    corte sano (sin trip, healthy)\n"
              "OK    no-fire (grace 1.5 s) - trip=2 a t=1500 ms\n"
              "OK    arco perdido (colapso, sin delay)\n"
              "OK    M5 reciente (apagado normal, sin trip)\n"
              "OK    OCV: pico breve no, sostenido si\n"
              "OK    VD muda = sensor caido (no culpa al arco)\n"
              "OK    colision (probe activo cortando)\n"
              "OK    solo-Z desarma; rearme y trip posterior\n"
              "OK    traverse antorcha OFF (sin trip)\n");
}

TEST(ArcMonitorSelfTest, ReportLineFormatAndFailureClearsThePassFlag) {
    std::string report;
    bool all = true;
    // An empty detail also drops the " - " in front of it, as the first expected line shows.
    ReportSelfTestCase(report, all, "uno", true, "");
    EXPECT_TRUE(all);
    ReportSelfTestCase(report, all, "dos", false, "detalle");
    ReportSelfTestCase(report, all, "tres", true, "x");
    EXPECT_FALSE(all) << "a later pass does not restore the flag";
    EXPECT_EQ(report, "OK    uno\nFALLO dos - detalle\nOK    tres - x\n");
}

}  // namespace

namespace {

// What the status tick clears while the monitor is not active: everything but the previous
// sample's step counters, so a new job starts with no arc and no false Z-only move.
TEST(ArcMonitorReset, TheRunningStateGoesTheStepCountersStay) {
    ArcMonitor monitor;
    monitor.arcEstablished = monitor.arcReached70 = monitor.collisionArmed = true;
    // Every timer gets a value that is not its cleared one, so a timer left out of the reset shows
    // up.
    monitor.noFireSinceMs = monitor.arcLostSinceMs = monitor.overVoltSinceMs = monitor.sensorLostSinceMs = 5;
    monitor.lastXSteps = 1;
    monitor.lastYSteps = 2;
    monitor.lastZSteps = 3;
    monitor.ResetRunningState();
    // A newly built monitor serves as the cleared state, with only the three counters carried
    // over.
    ArcMonitor expected;
    expected.lastXSteps = 1;
    expected.lastYSteps = 2;
    expected.lastZSteps = 3;
    // Lists the ten fields by hand, so a field added to the monitor is not compared until it is
    // added on both sides.
    EXPECT_EQ(
        std::tie(monitor.arcEstablished, monitor.arcReached70, monitor.collisionArmed, monitor.noFireSinceMs,
                 monitor.arcLostSinceMs, monitor.overVoltSinceMs, monitor.sensorLostSinceMs,
                 monitor.lastXSteps, monitor.lastYSteps, monitor.lastZSteps),
        std::tie(expected.arcEstablished, expected.arcReached70, expected.collisionArmed,
                 expected.noFireSinceMs, expected.arcLostSinceMs, expected.overVoltSinceMs,
                 expected.sensorLostSinceMs, expected.lastXSteps, expected.lastYSteps, expected.lastZSteps));
}

}  // namespace
