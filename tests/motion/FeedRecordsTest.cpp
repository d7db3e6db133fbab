// Forward fallback speeds, the reverse speed cap and the reverse look-ahead, and the in-flight
// ledger behind the feeder's free slots.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "motion/FeedRecords.h"
#include "motion/InFlightLedger.h"

namespace {

MotionSegment LineSeg(double x0, double y0, double x1, double y1, int code = 1) {
    MotionSegment s;
    s.x0 = x0;
    s.y0 = y0;
    s.x1 = x1;
    s.y1 = y1;
    s.kind = 1;
    s.code = code;
    return s;
}

const PlannerConfig kLimits{12000, 6000, 3000, 800, 400, 200, 0.05, 0, 0};

ReverseLine Rev(double fx, double fy, double tx, double ty, bool rapid = false) {
    return ReverseLine{{fx, fy, 0}, {tx, ty, 0}, rapid};
}

}  // namespace

TEST(ForwardRecordTest, FallbackSpeeds) {
    const AxisMaxSpeeds axes{6000, 3000, 600};
    struct Case {
        const char* what;
        MotionSegment s;
        ForwardFeedState feed;
        double expected;
    };
    MotionSegment withFeed = LineSeg(0, 0, 10, 0);
    withFeed.feed = 7;
    ForwardFeedState modal;
    modal.defaultFeed = 300;
    ForwardFeedState tiny;
    tiny.defaultFeed = 0.25;
    ForwardFeedState mode1;
    mode1.feedMode = 1;
    mode1.cutFeed = 120;
    mode1.feedFactor = 0.5;
    ForwardFeedState mode1Negative = mode1;
    mode1Negative.cutFeed = -5;
    const Case cases[] = {
        {"rapid along X", LineSeg(0, 0, 10, 0, 0), modal, 100},
        {"rapid along Y", LineSeg(0, 0, 0, 10, 0), modal, 50},
        {"rapid of no length", LineSeg(0, 0, 0, 0, 0), modal, 1.0 / 60},
        {"own feed", withFeed, modal, 7},
        {"modal feed", LineSeg(0, 0, 10, 0), modal, 5},
        {"modal feed below 1 mm/min", LineSeg(0, 0, 10, 0), tiny, 1.0 / 60},
        {"feed mode", LineSeg(0, 0, 10, 0), mode1, 1},
        {"feed mode, no cut feed", LineSeg(0, 0, 10, 0), mode1Negative, 1.0 / 60},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ForwardFallbackSpeed(c.s, axes, c.feed), c.expected, 1e-12) << c.what;
}

TEST(ForwardRecordTest, PlannedSpeedsAreKeptAndResumeMovesTheStart) {
    MotionSegment s = LineSeg(1, 2, 3, 4);
    s.z0 = s.z1 = -2;
    s.vStart = 0;
    s.vEnd = 3;
    s.feed = 0;
    SegmentRecord r = BuildForwardRecord(s, 99, nullptr);
    EXPECT_EQ(r.vStart, 0.0f);
    EXPECT_EQ(r.vEnd, 3.0f);
    EXPECT_EQ(r.feed, 0.0f);
    EXPECT_EQ(r.flags, 0);
    EXPECT_EQ(r.segmentId, 0u);

    const std::array<double, 3> paused{1.5, 2.5, -1};
    r = BuildForwardRecord(s, 99, &paused);
    EXPECT_EQ(r.x0, 1.5f);
    EXPECT_EQ(r.z0, -1.0f);
    EXPECT_EQ(r.z1, -1.0f);  // level: stays where the tool was
    s.z1 = 5;
    r = BuildForwardRecord(s, 99, &paused);
    EXPECT_EQ(r.z1, 5.0f);  // a Z move keeps its end
    EXPECT_EQ(BuildForwardRecord(LineSeg(0, 0, 1, 0, 0), 4, nullptr).flags, kSegmentFlagRapid);
}

TEST(ReverseSpeedTest, CapByAxisShare) {
    EXPECT_DOUBLE_EQ(ReverseSpeedCap(kLimits, 1e9, {1, 0, 0}), 200);
    EXPECT_DOUBLE_EQ(ReverseSpeedCap(kLimits, 1e9, {0, -1, 0}), 100);
    EXPECT_DOUBLE_EQ(ReverseSpeedCap(kLimits, 30, {0, 0, 1}), 30);
    EXPECT_NEAR(ReverseSpeedCap(kLimits, 1e9, {std::sqrt(0.5), std::sqrt(0.5), 0}), 100 * std::sqrt(2.0),
                1e-9);
}

TEST(ReverseSpeedTest, CornersStopAndCollinearLinesRunThrough) {
    ReverseCarry carry;
    const double revFeed = 50;
    // Long line, then a collinear one, then a right angle.
    const std::vector<ReverseLine> ahead = {Rev(100, 0, 50, 0), Rev(50, 0, 50, 50)};
    ReverseSpeeds a = PlanReverseRecord(Rev(200, 0, 100, 0), ahead, kLimits, revFeed, carry);
    EXPECT_EQ(a.vStart, 0);
    EXPECT_DOUBLE_EQ(a.vEnd, revFeed);
    ReverseSpeeds b = PlanReverseRecord(ahead[0], {ahead.begin() + 1, ahead.end()}, kLimits, revFeed, carry);
    EXPECT_DOUBLE_EQ(b.vStart, revFeed);
    EXPECT_EQ(b.vEnd, 0);  // the corner ahead
    ReverseSpeeds c = PlanReverseRecord(ahead[1], {}, kLimits, revFeed, carry);
    EXPECT_EQ(c.vStart, 0);
    EXPECT_EQ(c.vEnd, 0);  // the end of the reverse
    // A line of no length keeps the speed it came with (at least 1/60).
    ReverseCarry none;
    EXPECT_DOUBLE_EQ(PlanReverseRecord(Rev(1, 1, 1, 1), {}, kLimits, revFeed, none).feed, 1.0 / 60);
}

// Chains of collinear reversed lines with random lengths (short ones among them) and random
// caps: every record can brake within itself, and consecutive records meet at one speed.
TEST(ReverseSpeedTest, EveryRecordBrakesWithinItsLength) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> length(0.01, 20);
    for (int round = 0; round < 200; ++round) {
        std::vector<ReverseLine> lines;
        double x = 0, y = 0;
        const double angle = std::uniform_real_distribution<double>(0, 6.28)(random);
        const int n = std::uniform_int_distribution<>(2, 40)(random);
        for (int k = 0; k < n; ++k) {
            const double turn = angle + std::uniform_real_distribution<double>(-0.1, 0.1)(random);
            const double d = length(random);
            const double nx = x + d * std::cos(turn), ny = y + d * std::sin(turn);
            lines.push_back(Rev(x, y, nx, ny, random() % 5 == 0));
            x = nx;
            y = ny;
        }
        ReverseCarry carry;
        double previousEnd = 0;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const ReverseLine& l = lines[k];
            const ReverseSpeeds v = PlanReverseRecord(
                l, {lines.begin() + static_cast<long>(k) + 1, lines.end()}, kLimits, 80, carry);
            const double dx = l.to[0] - l.from[0], dy = l.to[1] - l.from[1];
            const double d = std::hypot(dx, dy);
            const double a = DirectionAccelLimit(kLimits, dx / d, dy / d, 0);
            EXPECT_LE(std::fabs(v.vStart * v.vStart - v.vEnd * v.vEnd), 2 * a * d * (1 + 1e-9) + 1e-9)
                << round << " " << k;
            EXPECT_LE(v.vStart, previousEnd + 1e-9);
            EXPECT_GE(v.feed, std::max(v.vStart, v.vEnd) - 1e-9);
            previousEnd = v.vEnd;
        }
        EXPECT_EQ(previousEnd, 0.0);  // the last record ends at rest
    }
}

TEST(InFlightLedgerTest, BatchesCountUntilAStatusAskedAfterThem) {
    InFlightLedger ledger;
    EXPECT_EQ(ledger.FreeSlots(), 0);  // no status yet
    ledger.OnStatus(10, 0);
    EXPECT_EQ(ledger.FreeSlots(), 255);
    ledger.OnBatchSent(11, 16);
    ledger.OnBatchSent(12, 16);
    EXPECT_EQ(ledger.FreeSlots(), 223);
    ledger.OnStatus(13, 20);  // asked after both: their records are in the fill
    EXPECT_EQ(ledger.InFlight(), 0);
    EXPECT_EQ(ledger.FreeSlots(), 235);
    ledger.OnBatchSent(15, 10);
    ledger.OnStatus(14, 5);  // asked before the batch
    EXPECT_EQ(ledger.FreeSlots(), 240);
    ledger.OnStatus(12, 0);  // older than the last: ignored
    EXPECT_EQ(ledger.FreeSlots(), 240);
    ledger.OnBatchSent(13, 4);  // a status newer than this batch already came
    EXPECT_EQ(ledger.InFlight(), 10);
    ledger.OnStatus(16, 300);
    EXPECT_EQ(ledger.FreeSlots(), 0);
}

TEST(InFlightLedgerTest, FenceWaitsForANewerStatusAndIdsWrap) {
    InFlightLedger ledger;
    ledger.OnStatus(0xFFFFFFF0u, 0);
    ledger.OnBatchSent(0xFFFFFFFEu, 8);
    ledger.RequireStatusAfter(0x00000002u);
    ledger.OnStatus(0x00000001u, 8);
    EXPECT_EQ(ledger.InFlight(), 0);
    EXPECT_EQ(ledger.FreeSlots(), 0);
    ledger.OnStatus(0x00000003u, 8);
    EXPECT_EQ(ledger.FreeSlots(), 247);
    ledger.Reset();
    EXPECT_FALSE(ledger.HaveStatus());
}
