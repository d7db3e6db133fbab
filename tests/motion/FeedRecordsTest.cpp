// Forward fallback speeds, the reverse speed cap and the reverse look-ahead, and the in-flight
// ledger behind the feeder's free slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>
#include <string>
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

// A status requested at `ms` that reported `qFill`.
void Status(InFlightLedger& ledger, std::uint32_t seq, std::int64_t ms, int qFill) {
    ledger.OnStatusRequested(seq, ms);
    ledger.OnStatus(seq, qFill);
}

TEST(InFlightLedgerTest, BatchesCountUntilAStatusAskedAfterThem) {
    InFlightLedger ledger;
    EXPECT_EQ(ledger.FreeSlots(), 0);  // no status yet
    Status(ledger, 10, 0, 0);
    EXPECT_EQ(ledger.FreeSlots(), 255);
    ledger.OnBatchSent(11, 16, 100);
    ledger.OnBatchSent(12, 16, 100);
    EXPECT_EQ(ledger.FreeSlots(), 223);
    Status(ledger, 13, 300, 20);  // asked a hold after both: their records are in the fill
    EXPECT_EQ(ledger.InFlight(), 0);
    EXPECT_EQ(ledger.FreeSlots(), 235);
    ledger.OnBatchSent(15, 10, 500);
    Status(ledger, 14, 490, 5);  // asked before the batch
    EXPECT_EQ(ledger.FreeSlots(), 240);
    ledger.OnStatus(12, 0);  // older than the last: ignored
    EXPECT_EQ(ledger.FreeSlots(), 240);
    // Sent just before the request of the status already taken: it may have reached the board
    // after that request.
    ledger.OnBatchSent(13, 4, 480);
    EXPECT_EQ(ledger.InFlight(), 14);
    Status(ledger, 16, 700, 300);
    EXPECT_EQ(ledger.InFlight(), 0);
    EXPECT_EQ(ledger.FreeSlots(), 0);
}

TEST(InFlightLedgerTest, FenceWaitsForANewerStatusAndIdsWrap) {
    InFlightLedger ledger;
    Status(ledger, 0xFFFFFFF0u, 0, 0);
    ledger.OnBatchSent(0xFFFFFFFEu, 8, 100);
    ledger.RequireStatusAfter(0x00000002u, 100);
    Status(ledger, 0x00000001u, 300, 8);
    EXPECT_EQ(ledger.InFlight(), 0);
    EXPECT_EQ(ledger.FreeSlots(), 0);
    Status(ledger, 0x00000003u, 400, 8);
    EXPECT_EQ(ledger.FreeSlots(), 247);
    ledger.Reset();
    EXPECT_FALSE(ledger.HaveStatus());
}

// A batch of 16 (segment ids 101 to 116) sent at 0 ms under sequence id 11 (the board held 0
// records before), then what the console learnt about it.
struct WindowStep {
    enum Kind { Request, Reply, Fence } kind;
    std::uint32_t seq;
    std::int64_t value;  // Request, Fence: when it was sent (ms); Reply: the queue fill reported
    // Reply: the board's counts reported
    std::uint32_t activeSeg = 0;
    std::uint32_t lastExecSeg = 0;
};
struct WindowCase {
    const char* name;
    std::vector<WindowStep> steps;
    int inFlight;
    int freeSlots;
};

class InFlightWindowTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(InFlightWindowTest, ABatchStaysInFlightUntilAStatusAskedAWindowAfterIt) {
    const WindowCase& c = GetParam();
    InFlightLedger ledger;
    Status(ledger, 10, -100, 0);
    ledger.OnBatchSent(11, 16, 0, 101);
    for (const WindowStep& step : c.steps) {
        switch (step.kind) {
            case WindowStep::Request:
                ledger.OnStatusRequested(step.seq, step.value);
                break;
            case WindowStep::Reply:
                ledger.OnStatus(step.seq, static_cast<int>(step.value), step.activeSeg, step.lastExecSeg);
                break;
            case WindowStep::Fence:
                ledger.RequireStatusAfter(step.seq, step.value);
                break;
        }
    }
    EXPECT_EQ(ledger.InFlight(), c.inFlight);
    EXPECT_EQ(ledger.FreeSlots(), c.freeSlots);
}

constexpr auto kRequest = WindowStep::Request;
constexpr auto kReply = WindowStep::Reply;
constexpr auto kFence = WindowStep::Fence;
constexpr std::int64_t kHold = kHeldDatagramMs;

INSTANTIATE_TEST_SUITE_P(
    Cases, InFlightWindowTest,
    ::testing::Values(
        WindowCase{"AskedAWindowLater", {{kRequest, 12, kHold}, {kReply, 12, 16}}, 0, 239},
        // The request may have overtaken the batch: its fill may leave the batch out (here it
        // does), so the batch still counts, even if that counts it twice.
        WindowCase{"AskedJustInsideTheWindow", {{kRequest, 12, kHold - 1}, {kReply, 12, 0}}, 16, 239},
        WindowCase{"AskedJustInsideTheWindowAndHeld", {{kRequest, 12, kHold - 1}, {kReply, 12, 16}}, 16, 223},
        // A batch the link holds back 100 ms, asked after at 50 and 100 ms: still on its way.
        WindowCase{"ABatchHeldBackOnTheWay",
                   {{kRequest, 12, 50}, {kReply, 12, 0}, {kRequest, 13, 100}, {kReply, 13, 0}},
                   16,
                   239},
        // A status that shows the board on one of the batch's records shows the batch arrived
        // (whole): the rest of it is in the fill.
        WindowCase{"SeenExecutingItsFirstRecord", {{kRequest, 12, 50}, {kReply, 12, 15, 101, 0}}, 0, 240},
        WindowCase{"SeenDoneWithItsLastRecord", {{kRequest, 12, 50}, {kReply, 12, 0, 0, 116}}, 0, 255},
        WindowCase{"SeenReachedWithoutAKnownRequest", {{kReply, 12, 15, 101, 100}}, 0, 240},
        // Counts below the batch (an earlier batch, or the board's counts from before the
        // connection) and counts above every id sent show nothing of it.
        WindowCase{"SeenBelowIt", {{kRequest, 12, 50}, {kReply, 12, 0, 100, 99}}, 16, 239},
        WindowCase{"CountsAboveEveryIdSent", {{kRequest, 12, 50}, {kReply, 12, 0, 4000, 3999}}, 16, 239},
        WindowCase{"AskedBeforeTheBatch", {{kRequest, 12, 100}, {kReply, 10, 0}}, 16, 239},
        // The reply to a request the ledger never saw (nor its time) proves nothing.
        WindowCase{"RequestUnknown", {{kReply, 12, 16}}, 16, 223},
        WindowCase{"ALaterRequestTakesItOut",
                   {{kRequest, 12, 10}, {kReply, 12, 0}, {kRequest, 13, kHold + 20}, {kReply, 13, 16}},
                   0,
                   239},
        // Replies may come in any order: a late one to an early request is ignored.
        WindowCase{"ReplyToAnEarlyRequestLate",
                   {{kRequest, 12, 10}, {kRequest, 13, kHold + 20}, {kReply, 13, 16}, {kReply, 12, 0}},
                   0,
                   239},
        WindowCase{
            "FenceInsideTheWindow", {{kFence, 11, 0}, {kRequest, 12, kHold - 1}, {kReply, 12, 16}}, 16, 0},
        WindowCase{"FenceAWindowLater", {{kFence, 11, 0}, {kRequest, 12, kHold}, {kReply, 12, 16}}, 0, 239}),
    [](const ::testing::TestParamInfo<WindowCase>& param) { return std::string(param.param.name); });

// The feeder and a board on a link that delays datagrams towards the board, millisecond by
// millisecond: the poll asks every 50 ms and its request is never delayed; the feeder sends a
// batch of up to 16 every 20 ms while the ledger shows free slots; each batch is late by `lateMs`
// and a seeded 0 to `jitterMs` ms more, batches keeping their order. A board that runs a little more than a
// batch per poll keeps its queue nearly full and gets two batches a poll, the second of which a
// request can overtake.
struct StreamCase {
    const char* name;
    std::int64_t windowMs;
    std::int64_t lateMs;
    std::int64_t jitterMs;
    int recordsPerPoll;  // the board's pace
    bool drops;          // some records arrive at a full queue
};

class InFlightStreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(InFlightStreamTest, TheQueueNeitherOverflowsNorRunsDry) {
    const StreamCase& c = GetParam();
    constexpr int kRecords = 6000;
    InFlightLedger ledger(c.windowMs);
    std::mt19937 jitter(27);
    struct InFlight {
        std::int64_t arrivesMs;
        std::uint32_t firstId;
        int records;
    };
    std::vector<InFlight> link;
    std::deque<std::uint32_t> queue;  // segment ids, the one executing first
    std::uint32_t seq = 1, nextId = 1, lastExec = 0;
    int sent = 0, executed = 0, dropped = 0, pace = 0;
    std::int64_t lastArrival = 0, nextSend = 0, idleWhileSending = 0;
    for (std::int64_t t = 0; executed + dropped < kRecords && t < 100000; ++t) {
        for (auto it = link.begin(); it != link.end() && it->arrivesMs <= t; it = link.erase(it)) {
            for (int k = 0; k < it->records; ++k) {
                if (static_cast<int>(queue.size()) < kBoardQueueSlots)
                    queue.push_back(it->firstId + static_cast<std::uint32_t>(k));
                else
                    ++dropped;
            }
        }
        for (pace += c.recordsPerPoll; pace >= 50; pace -= 50) {
            if (!queue.empty()) {
                lastExec = queue.front();
                queue.pop_front();
                ++executed;
            } else if (sent < kRecords && t > 200) {
                ++idleWhileSending;
            }
        }
        if (t % 50 == 0) {
            ledger.OnStatusRequested(seq, t);
            ledger.OnStatus(seq++, static_cast<int>(queue.size()), queue.empty() ? 0 : queue.front(),
                            lastExec);
        }
        const int n = std::min({ledger.FreeSlots(), 16, kRecords - sent});
        if (t >= nextSend && n > 0) {
            ledger.OnBatchSent(seq++, n, t, nextId);
            const auto late =
                c.lateMs + static_cast<std::int64_t>(jitter() % static_cast<unsigned>(c.jitterMs + 1));
            lastArrival = std::max(lastArrival, t + late);
            link.push_back(InFlight{lastArrival, nextId, n});
            sent += n;
            nextId += static_cast<std::uint32_t>(n);
            nextSend = t + 20;
        }
    }
    EXPECT_EQ(sent, kRecords);
    EXPECT_EQ(dropped > 0, c.drops) << dropped << " records dropped";
    // The window never starves the board: it never waits for records still to be sent.
    EXPECT_EQ(idleWhileSending, 0);
}

INSTANTIATE_TEST_SUITE_P(Links, InFlightStreamTest,
                         ::testing::Values(StreamCase{"Sound", kHold, 0, 0, 20, false},
                                           StreamCase{"SoundFastBoard", kHold, 0, 0, 36, false},
                                           StreamCase{"Jitter40SlowBoard", kHold, 0, 40, 10, false},
                                           StreamCase{"Jitter40", kHold, 0, 40, 20, false},
                                           StreamCase{"Jitter40FastBoard", kHold, 0, 40, 36, false},
                                           StreamCase{"Late100", kHold, 100, 0, 20, false},
                                           StreamCase{"Late100FastBoard", kHold, 100, 0, 36, false},
                                           StreamCase{"Late50To120", kHold, 50, 70, 20, false},
                                           // What the window mends: a request that overtook a
                                           // batch took it out of flight.
                                           StreamCase{"Jitter40WithoutWindow", 0, 0, 40, 20, true},
                                           StreamCase{"Late100InAShortWindow", 40, 100, 0, 20, true}),
                         [](const ::testing::TestParamInfo<StreamCase>& param) {
                             return std::string(param.param.name);
                         });
