// The statuses judged for records run out of order, twice or not at all, by a board that counts
// none of it: each rule as a sequence of sends, stop commands and statuses, and the sequences a
// sound board and link give, which must raise nothing.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "motion/RecordOrderWatch.h"

namespace {

// One thing that happened, in order. Times are ms on the session's clock; a status's time is when
// its request went out (-1: not known).
struct Step {
    enum class Kind { Sent, Taken, Cleared, Status, Idle };
    Kind kind = Kind::Status;
    std::uint32_t first = 0;  // Sent: the first id; Taken: the last id taken
    std::uint32_t count = 0;
    std::int64_t ms = 0;
    std::uint32_t active = 0;
    std::uint32_t exec = 0;
    std::uint16_t qFill = 0;
    bool moving = false;
    bool alarm = false;
};

Step Sent(std::uint32_t first, std::uint32_t count, std::int64_t ms) {
    return Step{Step::Kind::Sent, first, count, ms};
}
// Ids up to `last` taken for sends that failed.
Step Taken(std::uint32_t last) {
    return Step{Step::Kind::Taken, last};
}
// A stop, reset or flush: what was sent before may never run.
Step Cleared() {
    return Step{Step::Kind::Cleared};
}
Step Moving(std::int64_t ms, std::uint32_t active, std::uint32_t exec, std::uint16_t qFill) {
    return Step{Step::Kind::Status, 0, 0, ms, active, exec, qFill, true};
}
Step Still(std::int64_t ms, std::uint32_t active, std::uint32_t exec, std::uint16_t qFill) {
    return Step{Step::Kind::Status, 0, 0, ms, active, exec, qFill, false};
}
Step InAlarm(std::int64_t ms, std::uint32_t active, std::uint32_t exec) {
    Step s = Still(ms, active, exec, 0);
    s.alarm = true;
    return s;
}
// A status outside a job.
Step Idle(std::int64_t ms, std::uint32_t active, std::uint32_t exec, std::uint16_t qFill,
          bool moving = false) {
    Step s{Step::Kind::Idle, 0, 0, ms, active, exec, qFill, moving};
    return s;
}

struct OrderCase {
    const char* name;
    std::vector<Step> steps;
    OrderFault fault;  // the first fault told
    int atStatus;      // by the n-th status (from 1); 0 with no fault
    std::uint32_t soundUpTo;
};

void PrintTo(const OrderCase& c, std::ostream* out) {
    *out << c.name;
}

class RecordOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(RecordOrderTest, EachStatusIsJudgedByWhatWasSent) {
    const OrderCase& c = GetParam();
    RecordOrderWatch watch;
    std::uint32_t sequence = 100;
    OrderLink link;
    int statuses = 0;
    int toldAt = 0;
    OrderVerdict told;
    for (const Step& step : c.steps) {
        switch (step.kind) {
            case Step::Kind::Sent:
                watch.OnSent(step.first, step.count, step.ms);
                link.lastIdTaken = step.first + step.count - 1;
                break;
            case Step::Kind::Taken:
                link.lastIdTaken = step.first;
                break;
            case Step::Kind::Cleared:
                link.clearSeq = ++sequence;
                link.clearedUpTo = link.lastIdTaken;
                break;
            case Step::Kind::Status:
            case Step::Kind::Idle: {
                ++statuses;
                OrderStatus s;
                s.sequenceId = ++sequence;
                s.requestKnown = step.ms >= 0;
                s.requestedMs = step.ms;
                s.moving = step.moving;
                s.alarm = step.alarm;
                s.activeSeg = step.active;
                s.lastExecSeg = step.exec;
                s.qFill = step.qFill;
                const OrderVerdict v = watch.OnStatus(s, link, step.kind == Step::Kind::Status);
                if (toldAt == 0 && v.fault != OrderFault::None) {
                    toldAt = statuses;
                    told = v;
                }
                break;
            }
        }
    }
    EXPECT_EQ(OrderFaultName(told.fault), std::string(OrderFaultName(c.fault)));
    EXPECT_EQ(toldAt, c.atStatus);
    if (c.fault != OrderFault::None) {
        EXPECT_EQ(told.soundUpTo, c.soundUpTo);
    }
}

// Batches of 16 unless said; ids 17-32 are the batch that goes wrong. Statuses every 50 ms; the
// board runs its queue in arrival order.
INSTANTIATE_TEST_SUITE_P(
    Faults, RecordOrderTest,
    ::testing::Values(
        // The second batch arrived twice: running its copy, the board moves on 18 after 32.
        OrderCase{"ABatchRunTwiceMovesOnAnEarlierRecord",
                  {Sent(1, 16, 0), Sent(17, 16, 20), Moving(50, 5, 4, 27), Moving(100, 18, 32, 14)},
                  OrderFault::EarlierRecordRuns,
                  2,
                  16},
        // The last executed id falls back below that of a status a hold earlier.
        OrderCase{"TheLastExecutedGoesBack",
                  {Sent(1, 16, 0), Sent(17, 16, 0), Sent(33, 16, 0), Moving(50, 21, 20, 27),
                   Moving(100, 26, 25, 22), Moving(150, 31, 30, 17), Moving(200, 33, 32, 15),
                   Moving(250, 19, 18, 14)},
                  OrderFault::ExecutedWentBack,
                  5,
                  16},
        // 17-32 never arrived: the board executes 33 with 16 the last one done.
        OrderCase{"ExecutingPastRecordsThatNeverRanIsAHole",
                  {Sent(1, 16, 0), Sent(17, 16, 0), Sent(33, 16, 0), Moving(50, 10, 9, 22),
                   Moving(100, 33, 16, 15)},
                  OrderFault::Hole,
                  2,
                  16},
        // A console restarted over a board that still reports the earlier process's 40 as its
        // last executed: ids taken from 1 again read as records run out of order, which is why a
        // connection's ids go on above the counts of its first status.
        OrderCase{"IdsFromOneAgainBelowAnEarlierRunsCounts",
                  {Sent(1, 16, 0), Sent(17, 16, 0), Sent(33, 16, 0), Moving(50, 1, 40, 47)},
                  OrderFault::EarlierRecordRuns,
                  1,
                  0},
        // The same restart with the ids going on at 41: 57-72 never arrived, and the board
        // executes 73 with 56 the last one done.
        OrderCase{"ExecutingPastALostBatchOverAnEarlierRunsCounts",
                  {Sent(41, 16, 0), Sent(57, 16, 0), Sent(73, 16, 0), Moving(50, 41, 40, 31),
                   Moving(100, 73, 56, 15)},
                  OrderFault::Hole,
                  2,
                  56},
        // 17-32 never arrived, and more went out after them: three statuses in a row hold fewer
        // than were sent long enough ago, before the board gets to the gap.
        OrderCase{"TooFewWaitingWithRecordsSentAfterThem",
                  {Sent(1, 16, 0), Sent(17, 16, 0), Sent(33, 16, 0), Moving(250, 5, 4, 27),
                   Moving(300, 6, 5, 26), Sent(49, 4, 340), Moving(350, 7, 6, 29)},
                  OrderFault::RecordsMissing,
                  3,
                  4},
        // The same with nothing sent after: a lost tail for all the counts tell, until the board
        // is seen past the gap (the jump itself fell between two statuses).
        OrderCase{"TooFewWaitingUntilTheBoardWentPastTheGap",
                  {Sent(1, 16, 0), Sent(17, 16, 0), Sent(33, 16, 0), Moving(250, 5, 4, 27),
                   Moving(300, 6, 5, 26), Moving(350, 7, 6, 25), Moving(400, 35, 34, 13)},
                  OrderFault::RecordsMissing,
                  4,
                  4},
        // A copy of 17-32 waits in the queue: more waiting than ids above the last executed.
        OrderCase{"TooManyWaitingAfterABatchArrivedTwice",
                  {Sent(1, 16, 0), Sent(17, 16, 20), Moving(250, 2, 1, 30), Moving(300, 3, 2, 45),
                   Moving(350, 4, 3, 44), Moving(400, 5, 4, 43)},
                  OrderFault::RecordsExtra,
                  4,
                  1},
        // 17-32 came late, behind 33-48; the board ran 33-48 (the jump unseen), 17-32 still wait.
        // The damage is placed no later than a hold before the last status in line.
        OrderCase{
            "TooManyWaitingAfterALateBatchWasOvertaken",
            {Sent(1, 16, 0), Sent(17, 16, 0), Sent(33, 16, 0), Moving(250, 5, 4, 43), Moving(300, 6, 5, 42),
             Moving(400, 35, 34, 29), Moving(450, 36, 35, 28), Moving(500, 37, 36, 27)},
            OrderFault::RecordsExtra,
            5,
            5}),
    [](const ::testing::TestParamInfo<OrderCase>& param) { return std::string(param.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Sound, RecordOrderTest,
    ::testing::Values(
        // A later request overtook an earlier one: its reply shows the board as it was before.
        OrderCase{"AStatusThatShowsTheBoardEarlierThanTheLast",
                  {Sent(1, 16, 0), Sent(17, 16, 0), Moving(50, 31, 30, 2), Moving(100, 26, 25, 7),
                   Moving(150, 32, 31, 1)},
                  OrderFault::None,
                  0,
                  0},
        // A batch held on the way for less than a hold is not missing.
        OrderCase{"ABatchStillOnTheWay",
                  {Sent(1, 16, 0), Sent(17, 16, 0), Moving(50, 2, 1, 14), Moving(100, 4, 3, 12),
                   Moving(150, 6, 5, 10), Moving(200, 9, 8, 24), Moving(250, 11, 10, 22)},
                  OrderFault::None,
                  0,
                  0},
        // A flush dropped 5-16 (5 was running); what goes out after it runs at once.
        OrderCase{"RecordsAFlushDropped",
                  {Sent(1, 16, 0), Moving(250, 5, 4, 11), Cleared(), Sent(17, 16, 260),
                   Moving(300, 17, 4, 15), Moving(350, 19, 18, 13), Moving(400, 21, 20, 11),
                   Moving(450, 23, 22, 9), Moving(500, 25, 24, 7)},
                  OrderFault::None,
                  0,
                  0},
        // A reset sets the board's counts back; the ids go on rising.
        OrderCase{"AResetSetsTheBoardsCountsBack",
                  {Sent(1, 32, 0), Moving(250, 31, 30, 1), Cleared(), Still(300, 0, 0, 0), Sent(33, 16, 310),
                   Moving(350, 34, 33, 14), Moving(400, 36, 35, 12), Moving(550, 40, 39, 8)},
                  OrderFault::None,
                  0,
                  0},
        // Ids taken for a send that failed never reach the board.
        OrderCase{"IdsOfASendThatFailed",
                  {Sent(1, 16, 0), Taken(32), Sent(33, 16, 0), Moving(250, 16, 15, 17),
                   Moving(300, 33, 16, 15), Moving(350, 35, 34, 13), Moving(400, 37, 36, 11)},
                  OrderFault::None,
                  0,
                  0},
        // An MDI line lost before the job is not the job's hole.
        OrderCase{"ARecordLostBeforeTheJob",
                  {Sent(1, 1, 0), Idle(50, 0, 0, 0), Sent(2, 16, 60), Moving(100, 2, 0, 15),
                   Moving(150, 4, 3, 13), Moving(300, 7, 6, 10), Moving(350, 8, 7, 9), Moving(400, 9, 8, 8)},
                  OrderFault::None,
                  0,
                  0},
        // A board restarted between jobs reports 0 done; the job's ids follow the earlier ones.
        OrderCase{"ABoardRestartedBetweenJobs",
                  {Sent(1, 5, 0), Idle(50, 5, 5, 0), Idle(100, 0, 0, 0), Sent(6, 16, 120),
                   Moving(150, 6, 0, 15), Moving(400, 9, 8, 13)},
                  OrderFault::None,
                  0,
                  0},
        // A board that remembers the ids of an earlier run of the console.
        OrderCase{"ABoardThatRemembersAnEarlierRun",
                  {Sent(1, 16, 0), Moving(50, 1, 5000, 15), Moving(100, 3, 2, 13), Moving(300, 8, 7, 8),
                   Moving(350, 9, 8, 7)},
                  OrderFault::None,
                  0,
                  0},
        // A console restarted over a board that still reports the earlier process's 40: the
        // connection's ids go on at 41.
        OrderCase{"AConsoleRestartedOverTheBoardsCounts",
                  {Sent(41, 16, 0), Sent(57, 16, 0), Moving(50, 41, 40, 31), Moving(100, 43, 42, 29),
                   Moving(250, 48, 47, 24), Moving(300, 50, 49, 22)},
                  OrderFault::None,
                  0,
                  0},
        // A board that counts the record it executes as waiting, and one that holds one ready
        // outside its queue.
        OrderCase{"ABoardThatCountsTheRecordItExecutes",
                  {Sent(1, 16, 0), Sent(17, 16, 0), Moving(250, 5, 4, 28), Moving(300, 6, 5, 27),
                   Moving(350, 7, 6, 26), Moving(400, 8, 7, 25)},
                  OrderFault::None,
                  0,
                  0},
        OrderCase{"ABoardThatHoldsOneRecordReady",
                  {Sent(1, 16, 0), Sent(17, 16, 0), Moving(250, 5, 4, 26), Moving(300, 6, 5, 25),
                   Moving(350, 7, 6, 24), Moving(400, 8, 7, 23)},
                  OrderFault::None,
                  0,
                  0},
        // An alarm: the board drops its queue itself; the job's stop follows.
        OrderCase{"AnAlarmDropsTheQueue",
                  {Sent(1, 16, 0), Sent(17, 16, 0), Moving(250, 5, 4, 27), InAlarm(300, 5, 4),
                   InAlarm(350, 5, 4), InAlarm(400, 5, 4), InAlarm(450, 5, 4)},
                  OrderFault::None,
                  0,
                  0},
        // A jog in the pause moves on the last record; an idle board may report no record.
        OrderCase{"AJogInThePause",
                  {Sent(1, 16, 0), Still(250, 16, 16, 0), Moving(300, 16, 16, 0), Moving(350, 16, 16, 0),
                   Still(400, 0, 16, 0)},
                  OrderFault::None,
                  0,
                  0},
        // Outside a job nothing is judged.
        OrderCase{"OutsideAJob",
                  {Sent(1, 16, 0), Sent(17, 16, 20), Idle(50, 5, 4, 27, true), Idle(100, 18, 32, 30, true),
                   Idle(150, 19, 18, 30, true), Idle(200, 19, 18, 30, true)},
                  OrderFault::None,
                  0,
                  0},
        // Statuses whose request time is unknown are not counted against the hold.
        OrderCase{"StatusesOfUnknownRequests",
                  {Sent(1, 16, 0), Sent(17, 16, 0), Moving(-1, 3, 2, 14), Moving(-1, 5, 4, 12),
                   Moving(-1, 7, 6, 10), Moving(-1, 9, 8, 8)},
                  OrderFault::None,
                  0,
                  0}),
    [](const ::testing::TestParamInfo<OrderCase>& param) { return std::string(param.param.name); });

TEST(SentSegmentsTest, KeepsTheRangesInIdOrderWithTheirTimes) {
    SentSegments sent;
    EXPECT_EQ(sent.NewestId(), 0u);
    sent.Add(1, 16, 0);
    sent.Add(33, 4, 50);
    sent.Add(17, 16, 40);  // a send that raced another thread's
    EXPECT_TRUE(sent.Holds(1));
    EXPECT_TRUE(sent.Holds(20));
    EXPECT_TRUE(sent.Holds(36));
    EXPECT_FALSE(sent.Holds(0));
    EXPECT_FALSE(sent.Holds(37));
    EXPECT_EQ(sent.DatagramStart(25), 17u);
    EXPECT_EQ(sent.DatagramStart(99), 99u);
    EXPECT_TRUE(sent.AnyBetween(16, 18));
    EXPECT_FALSE(sent.AnyBetween(16, 17));
    EXPECT_FALSE(sent.AnyBetween(36, 40));
    EXPECT_EQ(sent.CountAbove(10, 40), 22u);  // 11-32, not 33-36 sent later
    EXPECT_EQ(sent.CountAbove(10, 100), 26u);
    EXPECT_EQ(sent.CountAbove(36, 100), 0u);
    EXPECT_EQ(sent.NewestBy(45, 0), 32u);
    EXPECT_EQ(sent.NewestBy(-1, 7), 7u);
    EXPECT_EQ(sent.NewestId(), 36u);
    EXPECT_EQ(sent.NewestMs(), 50);
}

TEST(SentSegmentsTest, IdsCompareAcrossTheWrapAndTheOldestGoesWhenFull) {
    SentSegments sent;
    sent.Add(0xFFFFFFF8u, 16, 0);  // ...FFF8 to 7
    sent.Add(8, 4, 10);
    EXPECT_TRUE(sent.Holds(0xFFFFFFFFu));
    EXPECT_TRUE(sent.Holds(3));
    EXPECT_EQ(sent.DatagramStart(2), 0xFFFFFFF8u);
    EXPECT_EQ(sent.CountAbove(0xFFFFFFFEu, 100), 13u);
    EXPECT_TRUE(sent.AnyBetween(0xFFFFFFF0u, 0xFFFFFFFAu));

    SentSegments full;
    for (std::uint32_t k = 0; k < SentSegments::kCapacity + 1; ++k) full.Add(1 + k, 1, k);
    EXPECT_FALSE(full.Holds(1));
    EXPECT_TRUE(full.Holds(2));
    EXPECT_EQ(full.NewestId(), SentSegments::kCapacity + 1);
}

}  // namespace
