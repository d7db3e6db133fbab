// The motion session against the board simulator on loopback: batching, free-slot accounting,
// the dwell and M-code barrier, stop paths, reverse feeding and the poll's miss count.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <stdexcept>
#include <thread>

#include "SessionRig.h"
#include "core/LogChannels.h"
#include "motion/MotionPlanner.h"
#include "tests/support/TestSupport.h"

using boardsim::BoardModel;
using boardsim::Fault;
using boardsim::FaultKind;
using boardsim::PacketRecord;

namespace {

void WaitFor(const std::function<bool()>& done, std::chrono::milliseconds bound = kRigBound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!done() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int CountOf(const std::vector<int>& values, int value) {
    return static_cast<int>(std::count(values.begin(), values.end(), value));
}

}  // namespace

TEST(MotionStateNameTest, NamesAndUnknown) {
    const char* names[] = {"Parado",        "Corriendo", "Pausando",   "Pausado",  "Reanudando",
                           "Retrocediendo", "Parando",   "Reseteando", "Abortado", "INCOHERENTE"};
    for (int v = 0; v < 10; ++v) EXPECT_STREQ(MotionStateName(v), names[v]);
    EXPECT_STREQ(MotionStateName(-1), "?");
    EXPECT_STREQ(MotionStateName(10), "?");
    EXPECT_STREQ(MotionStateName(MotionState::Retrocediendo), "Retrocediendo");
}

TEST(MotionSessionTest, ConstructionState) {
    MotionSession s;
    EXPECT_TRUE(s.feedEnable);
    EXPECT_FALSE(s.isRunning || s.stop || s.connected || s.reverseRunning || s.pollRun || s.feedRun);
    EXPECT_EQ(s.defaultFeed.load(), 10.0);
    EXPECT_EQ(s.feedFactor.load(), 1.0);
    EXPECT_EQ(s.freeSlots.load(), 0);
    EXPECT_FALSE(s.client.IsOpen());
    // Stop without Start joins nothing and returns.
    s.Stop();
}

TEST(MotionSessionTest, StartStopRestart) {
    SessionRig rig;
    rig.Start();
    EXPECT_TRUE(rig.session.pollRun && rig.session.feedRun);
    rig.session.Stop();
    EXPECT_FALSE(rig.session.pollRun || rig.session.feedRun);
    rig.session.Start();  // a later connect starts both again
    rig.PollAndFeed();
    rig.session.Stop();
}

// ---------------------------------------------------------------------------------------------
// Batching and free slots

TEST(MotionSessionTest, FortyLinesWith255FreeGoOutAs16_16_8) {
    SessionRig rig;
    rig.session.InstallProgram(Chords(40, 1.0, 20));
    rig.Start();
    rig.PollAndFeed();  // no status yet: nothing sent
    EXPECT_TRUE(rig.BatchSizes().empty());
    rig.PollAndFeed();  // qFill 0
    ASSERT_TRUE(rig.WaitForRecords(40));
    EXPECT_EQ(rig.BatchSizes(), (std::vector<int>{16, 16, 8}));
    {
        std::lock_guard<std::mutex> lock(rig.session.segMutex);
        EXPECT_EQ(rig.session.nextIndex, 40u);
        EXPECT_EQ(rig.session.seqToIndex.size(), 40u);
        EXPECT_EQ(rig.session.lastSentId.load(), rig.session.segments.back().wireId);
        EXPECT_EQ(rig.session.seqToIndex.at(rig.session.segments[17].wireId), 17u);
    }
    const auto records = rig.ReceivedRecords();
    ASSERT_EQ(records.size(), 40u);
    EXPECT_FLOAT_EQ(records[5].x0, 5.0f);
    EXPECT_FLOAT_EQ(records[5].x1, 6.0f);
    EXPECT_FALSE(records[5].IsRapid());
}

TEST(MotionSessionTest, TwentyFreeSendsSixteenAndFourThenWaitsForSlots) {
    SessionRig rig;
    rig.session.InstallProgram(Chords(40, 1.0, 20));
    rig.Start();
    rig.PreloadQueue(236);  // one runs, 235 wait
    rig.PollAndFeed();
    rig.PollAndFeed();  // qFill 235: 20 free
    ASSERT_TRUE(rig.WaitForRecords(20));
    EXPECT_EQ(rig.BatchSizes(), (std::vector<int>{16, 4}));
    EXPECT_EQ(rig.session.RecordsInFlight(), 20);
    // Statuses that do not show slots freed send nothing more, whether they were asked for
    // before or after the batches arrived; the batches leave the count with a status asked a
    // hold after them (a poll every 50 ms of the session's clock).
    for (int k = 0; k < 5; ++k) rig.PollAndFeed();
    EXPECT_EQ(rig.BatchSizes(), (std::vector<int>{16, 4}));
    EXPECT_EQ(rig.session.RecordsInFlight(), 0);
    // The board runs the preloaded records and 20 of ours (1 mm at 20 mm/s: 50 ms each).
    rig.sim.AdvanceTime(1000 + 20);
    rig.PollAndFeed();
    rig.PollAndFeed();
    ASSERT_TRUE(rig.WaitForRecords(40));
    EXPECT_EQ(rig.BatchSizes(), (std::vector<int>{16, 4, 16, 4}));
    EXPECT_EQ(rig.sim.WithModel([](BoardModel& m) { return m.DroppedCount(); }), 0u);
}

// The running rule counts records in flight: a job's last records leave the count with the first
// status that shows the board ran them, not a hold after they went out.
TEST(MotionSessionTest, RecordsSeenRunLeaveFlightWithoutWaitingTheHold) {
    SessionRig rig;
    rig.session.InstallProgram(Chords(3, 1.0, 20));
    rig.Start();
    rig.PollAndFeed();
    rig.PollAndFeed();
    ASSERT_TRUE(rig.WaitForRecords(3));
    EXPECT_EQ(rig.session.RecordsInFlight(), 3);
    rig.sim.AdvanceTime(3 * 50 + 20);  // 1 mm at 20 mm/s: 50 ms each
    // A poll reads the reply to the request of the one before.
    rig.PollAndFeed();
    rig.PollAndFeed();
    EXPECT_EQ(rig.session.lastExecSeg.load(), rig.session.lastSentId.load());
    EXPECT_EQ(rig.session.RecordsInFlight(), 0);
    EXPECT_EQ(rig.sim.WithModel([](BoardModel& m) { return m.DroppedCount(); }), 0u);
}

// Segments the UI thread sends itself (a direct move) take queue slots the last status did not
// know about: the feeder's budget counts them as it counts its own batches.
TEST(MotionSessionTest, ASingleSegmentTakesASlotAsABatchRecordDoes) {
    SessionRig rig;
    rig.session.InstallProgram(Chords(40, 1.0, 20, 5));
    rig.session.feedEnable = false;
    rig.Start();
    rig.PreloadQueue(236);  // one runs, 235 wait
    rig.PollAndFeed();
    rig.PollAndFeed();  // qFill 235: 20 free
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(rig.session.SendSingleSegment(0, nullptr, k, 0, 0, k + 1, 0, 0, 0, 0, 20));
    EXPECT_EQ(rig.session.RecordsInFlight(), 3);
    rig.session.feedEnable = true;
    rig.session.WakeFeeder();  // a pass on the old status
    ASSERT_TRUE(rig.sim.WaitUntil([](const BoardModel& m) {
        std::size_t ours = 0;
        for (const boardsim::PacketRecord& p : m.Record().PacketsOfType(PacketType::SegmentBatch))
            if (p.from.port != 0xFFFF) ours += p.segments.size();
        return ours >= 17;
    }));
    rig.session.Stop();
    EXPECT_EQ(rig.BatchSizes(), (std::vector<int>{16, 1}));
    EXPECT_EQ(rig.sim.WithModel([](BoardModel& m) { return m.DroppedCount(); }), 0u);
    EXPECT_EQ(rig.sim.Record().CountOf(PacketType::LoadSegment), 3u);
}

// The ids of a connection are taken above what its first status shows of an earlier run of the
// console: a single segment sent right after the connect waits for that status.
TEST(MotionSessionTest, ASingleSegmentWaitsForTheConnectionsFirstStatus) {
    SessionRig rig;
    rig.session.feedEnable = false;
    rig.EarlierConsoleRan(40);
    rig.Start();
    std::uint32_t id = 0;
    std::atomic<bool> sent{false};
    std::thread sender([&] { sent = rig.session.SendSingleSegment(0, &id, 4, 0, 0, 5, 0, 0, 0, 0, 20); });
    rig.Poll();
    rig.Poll();  // reads the reply to the first
    sender.join();
    EXPECT_TRUE(sent.load());
    EXPECT_EQ(id, 41u);
    const auto moves = rig.sim.Record().PacketsOfType(PacketType::LoadSegment);
    ASSERT_EQ(moves.size(), 41u);  // the earlier run's 40 and this one
    EXPECT_EQ(moves.back().segments.at(0).segmentId, 41u);
    // Without a status (the link gone), nothing goes out.
    rig.session.client.Close();
    ASSERT_TRUE(rig.session.client.Open("127.0.0.1", rig.sim.Port()));
    rig.session.connected = false;
    EXPECT_FALSE(rig.session.SendSingleSegment(0, &id, 5, 0, 0, 6, 0, 0, 0, 0, 20));
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(rig.sim.Record().CountOf(PacketType::LoadSegment), 41u);
}

TEST(MotionSessionTest, UnplannedLinesTakeTheirFallbackSpeeds) {
    SessionRig rig;
    rig.session.defaultFeed = 300.0;  // mm/min
    MotionSegment cut = Line(0, 0, 10, 0);
    cut.feed = cut.vStart = cut.vEnd = 0;
    MotionSegment rapid = Rapid(10, 0, 10, 30);
    rig.session.InstallProgram({cut, rapid, cut});
    rig.Start();
    rig.PollAndFeed();
    rig.PollAndFeed();
    ASSERT_TRUE(rig.WaitForRecords(3));
    const auto r = rig.ReceivedRecords();
    for (int k : {0, 2}) {
        EXPECT_FLOAT_EQ(r[k].vStart, 5.0f);
        EXPECT_FLOAT_EQ(r[k].vEnd, 5.0f);
        EXPECT_FLOAT_EQ(r[k].feed, 5.0f);
    }
    // Y alone at 6000 mm/min.
    EXPECT_FLOAT_EQ(r[1].feed, 100.0f);
    EXPECT_TRUE(r[1].IsRapid());
}

TEST(MotionSessionTest, ResumeStartsTheFirstRecordAtThePausePoint) {
    SessionRig rig;
    // The resumed line, a barrier, and a line that must start at its own start again.
    rig.session.InstallProgram({Line(0, 0, 10, 0, 20, -1), Mcode(150, 10, 0), Line(10, 0, 20, 0, 20, -1)});
    rig.session.resumePos = {4.0, 0.5, -0.5};
    rig.session.useResumePos = true;
    rig.Start();
    rig.PollAndFeed();
    rig.PollAndFeed();
    ASSERT_TRUE(rig.WaitForRecords(1));
    EXPECT_FALSE(rig.session.useResumePos);
    rig.sim.AdvanceTime(1000);
    for (int k = 0; k < 3; ++k) rig.PollAndFeed();
    ASSERT_TRUE(rig.WaitForRecords(2));
    const auto r = rig.ReceivedRecords();
    EXPECT_FLOAT_EQ(r[0].x0, 4.0f);
    EXPECT_FLOAT_EQ(r[0].y0, 0.5f);
    EXPECT_FLOAT_EQ(r[0].z1, -0.5f);  // a level line stays at the paused height
    EXPECT_FLOAT_EQ(r[1].x0, 10.0f);
    EXPECT_FLOAT_EQ(r[1].z0, -1.0f);
}

// Board consumption rates from 50 to 800 records a second: the queue never overflows and
// nothing is dropped, also once it is full and every status only tops it up.
class FreeSlotPropertyTest : public ::testing::TestWithParam<int> {};

TEST_P(FreeSlotPropertyTest, NeverMoreInFlightThanFree) {
    const int rate = GetParam();
    RigOptions options;
    options.manualBoardClock = false;
    options.steppedPoll = false;
    SessionRig rig(options);
    const double feed = 40.0;  // mm/s
    const std::size_t n = rate >= 800 ? 500 : 4000;
    rig.session.InstallProgram(Chords(n, feed / rate, feed));
    // What the board runs while the batches it allowed count as in flight (a hold, and a poll or
    // two for the status that takes them out) keeps the queue this far below full.
    const std::size_t nearlyFull =
        static_cast<std::size_t>(255 - rate * (kHeldDatagramMs + 2 * MotionSession::kPollPeriodMs) / 1000.0);
    rig.Start();
    // Until the queue has been full for a few polls (or, at the highest rate, the program is out).
    // The record is scanned once, as it grows.
    struct Scan {
        std::size_t packets = 0, records = 0, requests = 0, requestsWhenFull = 0;
    };
    const auto scan = std::make_shared<Scan>();
    rig.sim.WaitUntil(
        [&, scan](const BoardModel& m) {
            const auto& packets = m.Record().Packets();
            for (; scan->packets < packets.size(); ++scan->packets) {
                const PacketRecord& p = packets[scan->packets];
                scan->records += p.segments.size();
                if (p.Is(PacketType::RequestStatus)) ++scan->requests;
            }
            if (scan->records >= n) return true;
            if (scan->requestsWhenFull == 0 && m.Record().HighestQueueDepth() >= nearlyFull) {
                scan->requestsWhenFull = scan->requests;
            }
            return scan->requestsWhenFull != 0 && scan->requests >= scan->requestsWhenFull + 8;
        },
        std::chrono::seconds(6));
    rig.session.Stop();
    const auto record = rig.sim.Record();
    EXPECT_EQ(rig.sim.WithModel([](BoardModel& m) { return m.DroppedCount(); }), 0u) << rate;
    EXPECT_TRUE(record.QueueDepthWithin(255)) << record.HighestQueueDepth();
    EXPECT_TRUE(record.WireIdsStrictlyRising());
    for (const PacketRecord& p : record.PacketsOfType(PacketType::SegmentBatch)) {
        EXPECT_LE(p.segments.size(), kMaxBatchRecords);
    }
    if (rate < 800) {
        EXPECT_GE(record.HighestQueueDepth(), nearlyFull) << "the queue never filled";
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, FreeSlotPropertyTest, ::testing::Values(50, 120, 200, 400, 800));

// ---------------------------------------------------------------------------------------------
// The barrier before dwells and M codes

struct BarrierCase {
    const char* name;
    MotionSegment item;
    std::set<int> macros;
    std::set<int> failing;
    bool abortFlag;
    std::vector<std::string> calls;  // host calls once the barrier passed
    bool passes;                     // the line after the item goes out
    bool torchOff;                   // SetOut1 off sent
};

class BarrierTest : public ::testing::TestWithParam<BarrierCase> {};

TEST_P(BarrierTest, NothingPassesBeforeTheBoardIsSeenDrained) {
    const BarrierCase& c = GetParam();
    SessionRig rig;
    rig.host.macros = c.macros;
    rig.host.failing = c.failing;
    rig.session.macroAbort = c.abortFlag;
    rig.session.InstallProgram({Line(0, 0, 1, 0, 20), c.item, Line(1, 0, 2, 0, 20)});
    rig.Start();
    rig.PollAndFeed();
    rig.PollAndFeed();  // the first line goes out
    ASSERT_TRUE(rig.WaitForRecords(1));
    // Statuses asked before the batch, and after it while the board still runs it.
    rig.PollAndFeed();
    rig.PollAndFeed();
    rig.sim.AdvanceTime(100);  // the line is done
    rig.PollAndFeed();         // still the reply to a request sent before that
    EXPECT_TRUE(rig.host.Calls().empty());
    EXPECT_TRUE(rig.DwellSlices().empty());
    EXPECT_EQ(rig.ReceivedRecords().size(), 1u);
    rig.PollAndFeed();  // a status asked after the batch shows the board drained
    EXPECT_EQ(rig.host.Calls(), c.calls);
    if (c.item.isDwell) {
        const auto slices = rig.DwellSlices();
        EXPECT_EQ(slices.size(), 125u);
        EXPECT_EQ(std::accumulate(slices.begin(), slices.end(), 0), 2500);
        EXPECT_EQ(*std::max_element(slices.begin(), slices.end()), 20);
    }
    // A macro may have sent moves of its own: no slot counts as free before a status asked a
    // hold after it.
    for (int k = 0; k < 6; ++k) rig.PollAndFeed();
    if (c.passes) {
        EXPECT_TRUE(rig.WaitForRecords(2));
        std::lock_guard<std::mutex> lock(rig.session.segMutex);
        EXPECT_EQ(rig.session.nextIndex, 3u);
    } else {
        EXPECT_EQ(rig.ReceivedRecords().size(), 1u);
        EXPECT_FALSE(rig.session.feedEnable);
        std::lock_guard<std::mutex> lock(rig.session.segMutex);
        EXPECT_EQ(rig.session.nextIndex, 1u);  // the M record stays next in line
    }
    const auto outs = rig.sim.Record().PacketsOfType(PacketType::SetOut1);
    EXPECT_EQ(!outs.empty(), c.torchOff);
    if (!outs.empty()) {
        EXPECT_EQ(outs.back().fields, "out1=0");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Items, BarrierTest,
    ::testing::Values(
        BarrierCase{"G4P2_5", Dwell(2.5, 1, 0), {}, {}, false, {}, true, false},
        BarrierCase{"M3WithMacro", Mcode(3, 1, 0), {3}, {}, false, {"macro 3"}, true, false},
        BarrierCase{"M3WithoutMacro", Mcode(3, 1, 0), {}, {}, false, {"macro 3", "mcode 3"}, true, false},
        BarrierCase{"M150WithoutMacro", Mcode(150, 1, 0), {}, {}, false, {"macro 150"}, true, false},
        BarrierCase{"M5Builtin", Mcode(5, 1, 0), {}, {}, false, {"macro 5", "mcode 5"}, true, false},
        BarrierCase{"M30Builtin", Mcode(30, 1, 0), {}, {}, false, {"mcode 30"}, true, false},
        BarrierCase{
            "FailingMacro", Mcode(120, 1, 0), {120}, {120}, false, {"macro 120", "fallida 120"}, false, true},
        BarrierCase{"FailingMacroAborted", Mcode(120, 1, 0), {120}, {120}, true, {"macro 120"}, false, true}),
    [](const ::testing::TestParamInfo<BarrierCase>& param) { return std::string(param.param.name); });

TEST(MotionSessionTest, ExceptionInAPassGoesToTheCrashLogAndStops) {
    testsupport::TempDir dir;
    testsupport::ScopedChdir here(dir.Path());
    SessionRig rig;
    auto calls = std::make_shared<std::atomic<int>>(0);
    rig.host.axisMaxFails = [calls] {
        if (calls->fetch_add(1) == 0) throw std::runtime_error("sin limites");
        throw 42;
    };
    rig.session.InstallProgram({Rapid(0, 0, 0, 10)});
    rig.Start();
    rig.PollAndFeed();
    rig.PollAndFeed();
    EXPECT_TRUE(rig.session.stop);
    EXPECT_TRUE(rig.session.feedRun);  // the thread goes on
    rig.session.stop = false;
    rig.session.feedEnable = true;  // the stop halted feeding too
    rig.PollAndFeed();
    EXPECT_TRUE(rig.session.stop);
    rig.session.Stop();
    const std::string log = testsupport::ReadFile(dir / "feed_crash.txt");
    EXPECT_NE(log.find("[CRASH]\tFeedThread exception: sin limites\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[CRASH]\tFeedThread unknown exception\n"), std::string::npos) << log;
    EXPECT_TRUE(rig.ReceivedRecords().empty());
}

TEST(MotionSessionTest, FailedBuiltinMcodeStopsTheJob) {
    SessionRig rig;
    rig.host.mcodeResult = false;
    rig.session.InstallProgram({Mcode(3, 0, 0), Line(0, 0, 1, 0)});
    rig.Start();
    rig.PollAndFeed();
    rig.PollAndFeed();
    EXPECT_EQ(rig.host.Calls(), (std::vector<std::string>{"macro 3", "mcode 3", "send abort"}));
    EXPECT_TRUE(rig.session.stop);
    EXPECT_FALSE(rig.session.feedEnable);
    rig.PollAndFeed();
    EXPECT_TRUE(rig.ReceivedRecords().empty());
}

// What ends a dwell within a slice (set on the feed thread during the dwell), and what lets
// feeding go on afterwards.
struct DwellInterruptCase {
    const char* name;
    double seconds;
    void (*interrupt)(MotionSession&);
    void (*release)(MotionSession&);
};

class DwellInterruptTest : public ::testing::TestWithParam<DwellInterruptCase> {};

TEST_P(DwellInterruptTest, EndsTheDwellAndDropsTheRest) {
    const DwellInterruptCase& c = GetParam();
    SessionRig rig;
    rig.onDwellSlice = [&](int) {
        if (rig.DwellSlices().size() == 10) c.interrupt(rig.session);
    };
    rig.session.InstallProgram({Dwell(c.seconds, 0, 0), Line(0, 0, 1, 0)});
    rig.Start();
    rig.PollAndFeed();
    rig.PollAndFeed();
    EXPECT_EQ(rig.DwellSlices().size(), 10u);
    rig.PollAndFeed();
    EXPECT_TRUE(rig.ReceivedRecords().empty());
    // The rest of the dwell is dropped: once feeding may go on, the line follows.
    c.release(rig.session);
    rig.PollAndFeed();
    rig.PollAndFeed();
    EXPECT_TRUE(rig.WaitForRecords(1));
    EXPECT_EQ(rig.DwellSlices().size(), 10u);
}

INSTANTIATE_TEST_SUITE_P(
    Interrupts, DwellInterruptTest,
    ::testing::Values(DwellInterruptCase{"Pause", 2.5, [](MotionSession& s) { s.pausePend = true; },
                                         [](MotionSession& s) { s.pausePend = false; }},
                      DwellInterruptCase{"StopPending", 2.5, [](MotionSession& s) { s.stopPend = true; },
                                         [](MotionSession& s) { s.stopPend = false; }},
                      DwellInterruptCase{"ResetPending", 2.5, [](MotionSession& s) { s.resetPend = true; },
                                         [](MotionSession& s) { s.resetPend = false; }},
                      DwellInterruptCase{"Closing", 2.5, [](MotionSession& s) { s.closing = true; },
                                         [](MotionSession& s) { s.closing = false; }},
                      DwellInterruptCase{"Stop", 2.5, [](MotionSession& s) { s.stop = true; },
                                         [](MotionSession& s) { s.stop = false; }},
                      DwellInterruptCase{"FeedingCleared", 2.5,
                                         [](MotionSession& s) { s.feedEnable = false; },
                                         [](MotionSession& s) { s.feedEnable = true; }},
                      DwellInterruptCase{"HaltFeeding", 2.5, [](MotionSession& s) { s.HaltFeeding(); },
                                         [](MotionSession& s) { s.feedEnable = true; }},
                      // Longer than a count of milliseconds holds: it still waits until it is interrupted.
                      DwellInterruptCase{"PauseInAHugeDwell", 1e20,
                                         [](MotionSession& s) { s.pausePend = true; },
                                         [](MotionSession& s) { s.pausePend = false; }}),
    [](const ::testing::TestParamInfo<DwellInterruptCase>& param) { return std::string(param.param.name); });

TEST(MotionSessionTest, AbortBeforeTheMacroStartsIsPassedOn) {
    SessionRig rig;
    rig.host.macros = {101};
    rig.session.InstallProgram({Mcode(101, 0, 0)});
    rig.host.generation = 7;
    // An abort (the operator's Pause, a flush) lands after the feed thread decided to run it.
    rig.host.duringMacro = [&](int) { rig.host.generation = 8; };
    rig.Start();
    rig.PollAndFeed();
    rig.PollAndFeed();
    EXPECT_EQ(rig.host.Calls(), (std::vector<std::string>{"macro 101", "fallida 101"}));
}

// A stop that lands exactly between the feed thread's last check and the macro's start: the stop
// path moves the epoch first and then asks for the abort, and the generation the feed thread took
// before its check keeps the macro from reaching the machine. Nothing is held across the macro.
TEST(MotionSessionTest, StopBetweenTheLastCheckAndTheMacroKeepsItFromStarting) {
    SessionRig rig;
    rig.host.macros = {3};  // M3.lua: lights the torch
    rig.session.InstallProgram({Mcode(3, 0, 0), Line(0, 0, 1, 0)});
    rig.beforeMacro = [&](int) { rig.session.HaltFeedingAndMacro(); };
    rig.Start();
    rig.PollAndFeed();
    rig.PollAndFeed();
    EXPECT_EQ(rig.host.macrosStarted.load(), 0);
    EXPECT_EQ(rig.host.Calls(), (std::vector<std::string>{"abort macro", "macro 3", "fallida 3"}));
    EXPECT_FALSE(rig.session.feedEnable);
    EXPECT_TRUE(rig.ReceivedRecords().empty());
}

// Stop (disconnect, connection loss, close) from the UI thread while the feed thread is at that
// same point: the abort is requested before the join, and the macro does not start.
TEST(MotionSessionTest, StopAtTheMacroStartAbortsItBeforeTheJoin) {
    SessionRig rig;
    rig.host.macros = {120};
    rig.session.InstallProgram({Mcode(120, 0, 0)});
    std::atomic<bool> atSeam{false};
    rig.beforeMacro = [&](int) {
        atSeam = true;
        // Holds the feed thread here until Stop has asked for the abort (bounded).
        WaitFor([&] { return rig.host.abortRequests.load() > 0; });
    };
    rig.Start();
    for (int i = 0; i < 20 && !atSeam; ++i) {
        rig.Poll();
        WaitFor([&] { return atSeam.load(); }, std::chrono::milliseconds(200));
    }
    ASSERT_TRUE(atSeam.load());
    rig.session.Stop();
    EXPECT_EQ(rig.host.abortRequests.load(), 1);
    EXPECT_EQ(rig.host.macrosStarted.load(), 0);
}

// A macro waiting for the operator (WaitForResume has no time-out) or for a move (up to 120 s)
// cannot hold Stop: the abort reaches it before the join.
TEST(MotionSessionTest, StopEndsAMacroThatWaitsBeforeTheJoin) {
    SessionRig rig;
    rig.host.macros = {121};
    rig.session.InstallProgram({Mcode(121, 0, 0)});
    std::atomic<bool> waiting{false};
    rig.host.duringMacro = [&](int) {
        // As the engine's waits: until the abort generation moves (bounded, so a fault fails
        // the time check below instead of hanging the suite).
        const std::uint64_t started = rig.host.generation.load();
        waiting = true;
        WaitFor([&] { return rig.host.generation.load() != started; });
    };
    rig.Start();
    for (int i = 0; i < 20 && !waiting; ++i) {
        rig.Poll();
        WaitFor([&] { return waiting.load(); }, std::chrono::milliseconds(200));
    }
    ASSERT_TRUE(waiting.load());
    const auto before = std::chrono::steady_clock::now();
    rig.session.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, kRigBound / 2);
    EXPECT_EQ(rig.host.abortRequests.load(), 1);
    EXPECT_EQ(rig.host.macrosStarted.load(), 1);
}

// A stop path with no macro in sight does not abort anything (event scripts and the editor's runs
// go on).
TEST(MotionSessionTest, HaltFeedingAndMacroWithoutAMacroAbortsNothing) {
    SessionRig rig;
    rig.session.InstallProgram({Line(0, 0, 1, 0)});
    rig.Start();
    rig.session.HaltFeedingAndMacro();
    rig.session.Stop();
    EXPECT_EQ(rig.host.abortRequests.load(), 0);
    EXPECT_FALSE(rig.session.feedEnable);
}

// ---------------------------------------------------------------------------------------------
// Stop paths: no batch reaches the board after the stop's packet

enum class StopPath { Pause, Alarm, Escape, NewLoad };

class StopInjectionTest : public ::testing::TestWithParam<StopPath> {};

TEST_P(StopInjectionTest, NoBatchAfterTheStopPacket) {
    std::mt19937 random(1234 + static_cast<int>(GetParam()));
    for (int round = 0; round < 4; ++round) {
        RigOptions options;
        options.manualBoardClock = false;
        options.steppedPoll = false;
        SessionRig rig(options);
        rig.session.InstallProgram(Chords(3000, 0.05, 20));  // 400 records a second
        rig.Start();
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<>(60, 300)(random)));
        PacketType packet = PacketType::StopMotion;
        switch (GetParam()) {
            case StopPath::Pause:
                rig.session.pausePend = true;
                packet = PacketType::PauseMotion;
                rig.session.SendStopCommand(packet);
                break;
            case StopPath::Alarm:
                rig.session.SendStopCommand(packet);
                rig.session.stop = true;
                break;
            case StopPath::Escape:
                rig.session.SendStopCommand(packet);
                rig.session.ClearProgram();
                break;
            case StopPath::NewLoad:
                packet = PacketType::FlushQueue;
                rig.session.SendStopCommand(packet);
                rig.session.InstallProgram(Chords(100, 0.05, 20, 50.0));
                rig.session.feedEnable = true;
                break;
        }
        const std::uint64_t seen = rig.session.StatusesAccepted();
        WaitFor([&] { return rig.session.StatusesFed() >= seen + 3; });
        rig.session.Stop();
        const auto packets = rig.sim.Record().Packets();
        const auto stopAt =
            std::find_if(packets.begin(), packets.end(), [&](const PacketRecord& p) { return p.Is(packet); });
        ASSERT_NE(stopAt, packets.end());
        for (auto it = stopAt; it != packets.end(); ++it) {
            if (!it->Is(PacketType::SegmentBatch)) continue;
            // Only the new program may follow a new load.
            ASSERT_EQ(GetParam(), StopPath::NewLoad) << "round " << round;
            for (const SegmentRecord& r : it->segments) ASSERT_FLOAT_EQ(r.y0, 50.0f) << "round " << round;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, StopInjectionTest,
                         ::testing::Values(StopPath::Pause, StopPath::Alarm, StopPath::Escape,
                                           StopPath::NewLoad));

TEST(MotionSessionTest, FailedSendClearsFeedingAndStops) {
    SessionRig rig;
    MotionSegment bad = Line(0, 0, 1, 0);
    bad.x1 = std::numeric_limits<double>::infinity();
    rig.session.InstallProgram({Line(0, 0, 1, 0), bad, Line(1, 0, 2, 0)});
    rig.Start();
    rig.PollAndFeed();
    rig.PollAndFeed();
    EXPECT_EQ(rig.host.Calls(), (std::vector<std::string>{"send abort"}));
    EXPECT_TRUE(rig.session.stop);
    EXPECT_FALSE(rig.session.feedEnable);
    EXPECT_TRUE(rig.ReceivedRecords().empty());
    std::lock_guard<std::mutex> lock(rig.session.segMutex);
    EXPECT_EQ(rig.session.nextIndex, 0u);  // nothing counts as sent
}

// A stop the feed thread raises stops the board and switches the torch off itself, once, and
// keeps a plan computed for the job it ended out of the buffer.
TEST(MotionSessionTest, AStopRaisedByTheFeedThreadStopsTheBoardAndTheTorchOnce) {
    struct Case {
        const char* name;
        void (*arrange)(SessionRig&);
    };
    const Case cases[] = {
        {"failed batch",
         [](SessionRig& rig) {
             MotionSegment bad = Line(0, 0, 1, 0);
             bad.x1 = std::numeric_limits<double>::infinity();
             rig.session.InstallProgram({Line(0, 0, 1, 0), bad, Line(1, 0, 2, 0)});
         }},
        {"failed built-in M code",
         [](SessionRig& rig) {
             rig.host.mcodeResult = false;
             rig.session.InstallProgram({Mcode(5, 0, 0), Line(0, 0, 1, 0)});
         }},
        {"exception",
         [](SessionRig& rig) {
             rig.host.axisMaxFails = [] { throw std::runtime_error("sin limites"); };
             rig.session.InstallProgram({Rapid(0, 0, 0, 10)});
         }},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        testsupport::ScopedChdir here(dir.Path());
        SessionRig rig;
        c.arrange(rig);
        const std::uint64_t generation = rig.session.JobGeneration();
        rig.Start();
        for (int k = 0; k < 4; ++k) rig.PollAndFeed();
        EXPECT_TRUE(rig.session.stop) << c.name;
        EXPECT_FALSE(rig.session.feedEnable) << c.name;
        EXPECT_NE(rig.session.JobGeneration(), generation) << c.name;
        EXPECT_FALSE(rig.session.InstallJobProgram({Line(5, 5, 6, 5)}, generation)) << c.name;
        ASSERT_TRUE(rig.sim.WaitUntil([](const boardsim::BoardModel& m) {
            return m.Record().CountOf(PacketType::StopMotion) > 0;
        })) << c.name;
        rig.session.Stop();
        const boardsim::BoardRecord record = rig.sim.Record();
        EXPECT_EQ(record.CountOf(PacketType::StopMotion), 1u) << c.name;
        const std::vector<boardsim::PacketRecord> outputs = record.PacketsOfType(PacketType::SetOut1);
        ASSERT_FALSE(outputs.empty()) << c.name;
        EXPECT_EQ(outputs.back().fields, "out1=0") << c.name;
        // Nothing after the stop.
        const auto packets = record.Packets();
        const auto stopAt = std::find_if(packets.begin(), packets.end(), [](const boardsim::PacketRecord& p) {
            return p.Is(PacketType::StopMotion);
        });
        for (auto it = stopAt; it != packets.end(); ++it)
            EXPECT_FALSE(it->Is(PacketType::SegmentBatch)) << c.name;
    }
}

// What ends a pass between two of its batches: a stop path's packet, or a job flag alone (an
// alarm, for one, sets `stop`).
struct InPassStopCase {
    const char* name;
    void (*interrupt)(MotionSession&);
};

class InPassStopTest : public ::testing::TestWithParam<InPassStopCase> {};

TEST_P(InPassStopTest, StopBetweenTwoBatchesOfAPassEndsThePass) {
    SessionRig rig;
    rig.session.InstallProgram(Chords(40, 1.0, 20));
    // The stop comes while the pass waits in the client's pause after its first batch.
    bool fired = false;
    rig.onPace = [&] {
        if (fired) return;
        fired = true;
        GetParam().interrupt(rig.session);
    };
    rig.Start();
    rig.PollAndFeed();
    rig.PollAndFeed();
    rig.PollAndFeed();
    EXPECT_EQ(rig.BatchSizes(), (std::vector<int>{16}));
    const auto packets = rig.sim.Record().Packets();
    EXPECT_TRUE(packets.back().Is(PacketType::RequestStatus) || packets.back().Is(PacketType::StopMotion));
    std::lock_guard<std::mutex> lock(rig.session.segMutex);
    EXPECT_EQ(rig.session.nextIndex, 16u);
}

INSTANTIATE_TEST_SUITE_P(
    Stops, InPassStopTest,
    ::testing::Values(InPassStopCase{"StopCommand",
                                     [](MotionSession& s) {
                                         s.SendStopCommand(PacketType::StopMotion);
                                         s.stop = true;
                                     }},
                      InPassStopCase{"StopAlone", [](MotionSession& s) { s.stop = true; }},
                      InPassStopCase{"PausePending", [](MotionSession& s) { s.pausePend = true; }},
                      InPassStopCase{"FeedingCleared", [](MotionSession& s) { s.feedEnable = false; }}),
    [](const ::testing::TestParamInfo<InPassStopCase>& param) { return std::string(param.param.name); });

TEST(MotionSessionTest, ReplacedBufferDuringAPassIsNotMapped) {
    SessionRig rig;
    rig.session.InstallProgram(Chords(40, 1.0, 20));
    // A new load while the pass waits in the client's pause after its first batch.
    bool replaced = false;
    rig.onPace = [&] {
        if (replaced) return;
        replaced = true;
        rig.session.HaltFeeding();
        rig.session.client.SendSimpleCommand(PacketType::FlushQueue);
        rig.session.InstallProgram(Chords(5, 1.0, 20, 9.0));
    };
    rig.Start();
    rig.PollAndFeed();
    rig.PollAndFeed();
    EXPECT_EQ(rig.BatchSizes(), (std::vector<int>{16}));
    {
        std::lock_guard<std::mutex> lock(rig.session.segMutex);
        EXPECT_EQ(rig.session.nextIndex, 0u);
        EXPECT_TRUE(rig.session.seqToIndex.empty());
        EXPECT_EQ(rig.session.lastSentId.load(), 0u);
        for (const MotionSegment& s : rig.session.segments) EXPECT_EQ(s.wireId, 0u);
    }
    rig.session.feedEnable = true;
    rig.PollAndFeed();
    rig.PollAndFeed();
    ASSERT_TRUE(rig.WaitForRecords(21));
    const auto r = rig.ReceivedRecords();
    ASSERT_EQ(r.size(), 21u);
    for (std::size_t k = 16; k < r.size(); ++k) EXPECT_FLOAT_EQ(r[k].y0, 9.0f);
}

// The ids of records sent before a dwell or M code leave the id map there, not the index of sent
// segments; a new buffer takes its own.
TEST(MotionSessionTest, SentSegmentsAreFoundByIdUntilTheBufferIsReplaced) {
    SessionRig rig;
    std::vector<MotionSegment> program = Chords(3, 1.0, 20);
    program.push_back(Mcode(150, 3, 0));
    for (const MotionSegment& s : Chords(3, 1.0, 20, 5.0)) program.push_back(s);
    rig.session.InstallProgram(program);
    rig.Start();
    for (int k = 0; k < 20 && rig.ReceivedRecords().size() < 6; ++k) {
        rig.PollAndFeed();
        rig.sim.AdvanceTime(100);  // the board runs what it got
    }
    ASSERT_EQ(rig.ReceivedRecords().size(), 6u);
    std::vector<std::uint32_t> ids;
    {
        std::lock_guard<std::mutex> lock(rig.session.segMutex);
        for (const MotionSegment& s : rig.session.segments) ids.push_back(s.wireId);
        for (std::uint32_t k = 0; k < ids.size(); ++k) {
            std::uint32_t index = 99;
            if (k == 3) {
                EXPECT_EQ(ids[k], 0u);  // the M record is never sent
                continue;
            }
            EXPECT_EQ(rig.session.seqToIndex.count(ids[k]), k < 3 ? 0u : 1u) << k;
            EXPECT_TRUE(rig.session.FindSentSegment(ids[k], index)) << k;
            EXPECT_EQ(index, k);
        }
        std::uint32_t index = 99;
        EXPECT_FALSE(rig.session.FindSentSegment(0, index));
        EXPECT_FALSE(rig.session.FindSentSegment(ids.back() + 1, index));
        EXPECT_EQ(index, 99u);
    }
    rig.session.InstallProgram(Chords(7, 1.0, 20));
    std::lock_guard<std::mutex> lock(rig.session.segMutex);
    std::uint32_t index = 99;
    for (const std::uint32_t id : ids) EXPECT_FALSE(rig.session.FindSentSegment(id, index)) << id;
}

// ---------------------------------------------------------------------------------------------
// Reverse

TEST(MotionSessionTest, ReverseFromFiveToFloorThree) {
    SessionRig rig;
    rig.session.defaultFeed = 6000;  // 100 mm/s
    // Collinear lines along X; the last one reversed (index 3) is short, so the machine must
    // brake on the way to it.
    rig.session.InstallProgram({Line(0, 0, 10, 0), Line(10, 0, 20, 0), Line(20, 0, 30, 0),
                                Line(30, 0, 30.5, 0), Line(30.5, 0, 60, 0), Line(60, 0, 90, 0),
                                Line(90, 0, 100, 0)});
    rig.session.revIdx = 5;
    rig.session.floor = 3;
    rig.session.feedEnable = false;
    rig.session.reverseRunning = true;
    rig.Start();
    rig.PollAndFeed();
    rig.PollAndFeed();
    ASSERT_TRUE(rig.WaitForRecords(3));
    const auto r = rig.ReceivedRecords();
    ASSERT_EQ(r.size(), 3u);
    const float from[3] = {90, 60, 30.5f}, to[3] = {60, 30.5f, 30};
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(r[k].x0, from[k]);
        EXPECT_FLOAT_EQ(r[k].x1, to[k]);
        const double d = std::fabs(r[k].x1 - r[k].x0);
        const double a = DirectionAccelLimit(rig.host.limits, -1, 0, 0);
        const double v0 = r[k].vStart, v1 = r[k].vEnd;
        EXPECT_LE(std::fabs(v0 * v0 - v1 * v1), 2 * a * d * (1 + 1e-5) + 1e-6) << k;
        EXPECT_LE(r[k].feed, 100.0f + 1e-3f);
    }
    EXPECT_FLOAT_EQ(r[0].vStart, 0.0f);
    EXPECT_FLOAT_EQ(r[2].vEnd, 0.0f);
    EXPECT_GT(r[1].vEnd, 0.0f);  // runs through the collinear junction
    EXPECT_TRUE(rig.session.reverseAtStart);
    EXPECT_FALSE(rig.session.reverseRunning);
}

// The Part's REVERSE lines, written through LogReverse while DiagLog is on, each cut to 255 bytes.
TEST(MotionSessionTest, ReverseFeedingLogsThroughLogReverse) {
    testsupport::TempDir dir;
    testsupport::ScopedChdir here(dir.Path());
    DiagLog.SetOption(true);
    {
        SessionRig rig;
        rig.session.InstallProgram({Line(0, 0, 10, 0), Line(10, 0, 20, 0), Line(20, 0, 30, 0)});
        rig.session.revIdx = 2;
        rig.session.floor = 1;
        rig.session.feedEnable = false;
        rig.session.reverseRunning = true;
        rig.Start();
        rig.PollAndFeed();
        rig.PollAndFeed();
        ASSERT_TRUE(rig.WaitForRecords(2));
    }
    LogReverse("%s", std::string(300, 'x').c_str());
    DiagLog.SetOption(false);
    const std::string log = testsupport::ReadFile(dir / "Zelka_DiagLog.txt");
    EXPECT_NE(log.find("[REVERSE]\tFeedReverse: free=255 revIdx=2 bufSize=3 partialFirst=0\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("[REVERSE]\tFeedReverse: idx=0 < floor=1 -> suelo del Recut (at-start)\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("[REVERSE]\t" + std::string(255, 'x') + "\n"), std::string::npos);
    EXPECT_EQ(log.find(std::string(256, 'x')), std::string::npos);
}

// The UI thread writes the reverse fields again while a pass runs (the disconnect path before its
// join, a new reverse start): no data race (ThreadSanitizer), and the feed thread does not undo
// the index it was given.
TEST(MotionSessionTest, ReverseFieldsWrittenDuringAPass) {
    RigOptions options;
    options.manualBoardClock = false;
    options.steppedPoll = false;
    SessionRig rig(options);
    rig.session.defaultFeed = 60000;
    rig.session.InstallProgram(Chords(4000, 0.05, 20));
    rig.session.revIdx = 3999;
    rig.session.feedEnable = false;
    rig.session.reverseRunning = true;
    rig.Start();
    ASSERT_TRUE(rig.WaitForRecords(40));
    for (int round = 0; round < 200; ++round) {
        const ReverseCarry carry = rig.session.PrevReverse();
        EXPECT_TRUE(std::isfinite(carry.endSpeed));
        rig.session.SetPrevReverse(ReverseCarry{});
        rig.session.floor = static_cast<std::uint32_t>(round);
        rig.session.revIdx = rig.session.revIdx.load();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // The disconnect path: the index it wrote before the join is not replaced by one below an
    // index a pass had read earlier (at most a pass that read 7 moves it on from there).
    rig.session.revIdx = 7;
    rig.session.Stop();
    EXPECT_LE(rig.session.revIdx.load(), 7u);
}

TEST(MotionSessionTest, ReverseFailedBatchIsReported) {
    SessionRig rig;
    MotionSegment bad = Line(0, 0, 1, 0);
    bad.x0 = std::numeric_limits<double>::quiet_NaN();
    rig.session.InstallProgram({bad});
    rig.session.revIdx = 0;
    rig.session.reverseRunning = true;
    rig.Start();
    rig.PollAndFeed();
    rig.PollAndFeed();
    EXPECT_EQ(rig.host.Calls(), (std::vector<std::string>{"reverse failed"}));
    EXPECT_FALSE(rig.session.reverseRunning);
    EXPECT_FALSE(rig.session.reverseAtStart);
}

TEST(MotionSessionTest, ReverseIndexBeyondTheBufferAborts) {
    SessionRig rig;
    rig.session.InstallProgram({Line(0, 0, 1, 0)});
    rig.session.revIdx = 4;
    rig.session.reverseRunning = true;
    rig.Start();
    rig.PollAndFeed();
    rig.PollAndFeed();
    EXPECT_FALSE(rig.session.reverseRunning);
    EXPECT_FALSE(rig.session.reverseAtStart);
    EXPECT_TRUE(rig.ReceivedRecords().empty());
}

// ---------------------------------------------------------------------------------------------
// Poll misses

TEST(MotionSessionTest, NineMissesThenAStatusGiveNoConnectionLoss) {
    SessionRig rig;
    rig.Start();
    rig.Poll();
    rig.Poll();  // a status
    ASSERT_EQ(CountOf(rig.Notes(), 100), 1);
    rig.sim.AddFault(PacketType::RequestStatus, Fault{FaultKind::Drop, 0, 9});
    for (int k = 0; k < 10; ++k) rig.Poll();
    EXPECT_EQ(rig.session.pollMisses.load(), 9);
    rig.Poll();
    EXPECT_EQ(rig.session.pollMisses.load(), 0);
    EXPECT_EQ(CountOf(rig.Notes(), 101), 0);
}

TEST(MotionSessionTest, TwentyMissesGiveTwoConnectionLosses) {
    SessionRig rig;
    rig.Start();
    rig.Poll();
    rig.Poll();
    rig.sim.AddFault(PacketType::RequestStatus, Fault{FaultKind::Drop, 0, 20});
    for (int k = 0; k < 21; ++k) rig.Poll();
    EXPECT_EQ(CountOf(rig.Notes(), 101), 2);
    EXPECT_EQ(rig.session.pollMisses.load(), 0);
    rig.Poll();
    EXPECT_EQ(CountOf(rig.Notes(), 101), 2);
    EXPECT_GE(CountOf(rig.Notes(), 100), 2);
}

TEST(MotionSessionTest, PollIdlesWhileDisconnectedOrClosing) {
    SessionRig rig;
    rig.Start();
    rig.session.connected = false;
    rig.Poll();
    rig.session.connected = true;
    rig.session.closing = true;
    rig.Poll();
    EXPECT_EQ(rig.sim.Record().CountOf(PacketType::RequestStatus), 0u);
    EXPECT_EQ(rig.session.pollMisses.load(), 0);
}
