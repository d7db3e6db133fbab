// The motion session behind a lossy link: datagrams lost, duplicated or left unanswered on the way
// to and from the board simulator, each chosen by its packet number.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "SessionRig.h"

using boardsim::BoardModel;
using boardsim::Fault;
using boardsim::FaultKind;

namespace {

// A rapid to (5, 5), M3, a 10 mm square of 40 lines, M5 and a rapid back: the records go out as
// the batches of ids 1 / 2-17 / 18-33 / 34-41 / 42. More squares follow one another along X, each
// with its rapid, M3 and M5. Each segment's source block is its index; the lines are cut at
// `feed` mm/s.
std::vector<MotionSegment> SquareJob(int squares = 1, double feed = 20) {
    std::vector<MotionSegment> job;
    double x = 0, y = 0;
    for (int n = 0; n < squares; ++n) {
        const double left = 5 + 20.0 * n;
        job.push_back(Rapid(x, y, left, 5));
        job.push_back(Mcode(3, left, 5));
        const double corners[5][2] = {{left, 5}, {left + 10, 5}, {left + 10, 15}, {left, 15}, {left, 5}};
        for (int side = 0; side < 4; ++side) {
            const double* a = corners[side];
            const double* b = corners[side + 1];
            for (int k = 0; k < 10; ++k) {
                job.push_back(Line(a[0] + (b[0] - a[0]) * k / 10.0, a[1] + (b[1] - a[1]) * k / 10.0,
                                   a[0] + (b[0] - a[0]) * (k + 1) / 10.0,
                                   a[1] + (b[1] - a[1]) * (k + 1) / 10.0, feed));
            }
        }
        job.push_back(Mcode(5, left, 5));
        x = left;
        y = 5;
    }
    job.push_back(Rapid(x, y, 0, 0));
    for (std::size_t k = 0; k < job.size(); ++k) job[k].sourceIndex = static_cast<std::int32_t>(k);
    return job;
}

int Count(const std::vector<int>& values, int value) {
    return static_cast<int>(std::count(values.begin(), values.end(), value));
}

bool Called(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

struct LossCase {
    const char* name;
    PacketType type;  // the packet the fault hits
    Fault fault;
    bool lost;  // the session reports lost records and stops the job
    std::int32_t firstLost, lastLost;
    std::size_t records;  // records the board received in the end
};

class LostRecordsTest : public ::testing::TestWithParam<LossCase> {};

TEST_P(LostRecordsTest, TheBarrierTellsLostRecordsFromRecordsStillRunning) {
    const LossCase& c = GetParam();
    SessionRig rig;
    rig.sim.AddFault(c.type, c.fault);
    rig.session.InstallProgram(SquareJob());
    rig.Start();
    // Far more cycles than the job needs (2 s of cutting at 250 ms a cycle).
    for (int k = 0; k < 40; ++k) {
        rig.PollAndFeed();
        rig.sim.AdvanceTime(250);
    }
    const auto calls = rig.host.Calls();
    EXPECT_EQ(rig.ReceivedRecords().size(), c.records);
    EXPECT_EQ(Count(rig.Notes(), MotionSession::kNotifyRecordsLost), c.lost ? 1 : 0);
    EXPECT_EQ(rig.session.stop.load(), c.lost);
    EXPECT_EQ(Called(calls, "mcode 5"), !c.lost);
    const auto record = rig.sim.Record();
    const auto stops = record.PacketsOfType(PacketType::StopMotion);
    const auto outs = record.PacketsOfType(PacketType::SetOut1);
    if (c.lost) {
        EXPECT_FALSE(rig.session.feedEnable.load());
        ASSERT_EQ(stops.size(), 1u);
        ASSERT_EQ(outs.size(), 1u);
        EXPECT_EQ(outs.back().fields, "out1=0");
        const auto lines = rig.session.LostLines();
        EXPECT_EQ(lines.first, c.firstLost);
        EXPECT_EQ(lines.last, c.lastLost);
    } else {
        EXPECT_TRUE(stops.empty());
        EXPECT_TRUE(outs.empty());
        std::lock_guard<std::mutex> lock(rig.session.segMutex);
        EXPECT_EQ(rig.session.nextIndex, rig.session.segments.size());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LostRecordsTest,
    ::testing::Values(
        LossCase{"NoFault", PacketType::SegmentBatch, Fault{FaultKind::Drop, 0, 0}, false, -1, -1, 42},
        // The batch before M5 (ids 34-41): without the watch the barrier waits for good, torch lit.
        LossCase{"BatchBeforeM5", PacketType::SegmentBatch, Fault{FaultKind::Drop, 0, 1, 3}, true, 34, 41,
                 33},
        LossCase{"BatchBeforeM3", PacketType::SegmentBatch, Fault{FaultKind::Drop, 0, 1, 0}, true, 0, 0, 0},
        // Statuses lost, or answered twice, while the board drains: no false alarm.
        LossCase{"StatusRequestsLost", PacketType::RequestStatus, Fault{FaultKind::Drop, 0, 6, 4}, false, -1,
                 -1, 42},
        LossCase{"StatusesDuplicated", PacketType::RequestStatus, Fault{FaultKind::Duplicate, 0, -1}, false,
                 -1, -1, 42}),
    [](const ::testing::TestParamInfo<LossCase>& param) { return std::string(param.param.name); });

// After ten unanswered polls the loss is raised; when the board answers again, not one more
// record goes out until feeding is enabled again.
TEST(LinkLossTest, NoRecordAfterTheLossUntilFeedingIsEnabled) {
    SessionRig rig;
    rig.session.InstallProgram(Chords(600, 0.5, 20));
    rig.Start();
    for (int k = 0; k < 3; ++k) rig.PollAndFeed();
    ASSERT_TRUE(rig.WaitForRecords(255));
    rig.sim.AddFault(PacketType::RequestStatus, Fault{FaultKind::Drop, 0, 10});
    // The first of these still reads the reply to the request before the fault.
    for (int k = 0; k < 11; ++k) rig.Poll();
    ASSERT_EQ(Count(rig.Notes(), MotionSession::kNotifyConnectionLost), 1);
    const std::size_t before = rig.ReceivedRecords().size();
    for (int k = 0; k < 6; ++k) {
        rig.sim.AdvanceTime(500);
        rig.PollAndFeed();
    }
    EXPECT_EQ(rig.ReceivedRecords().size(), before);
    rig.session.feedEnable = true;  // the operator's Resume
    rig.PollAndFeed();
    EXPECT_TRUE(rig.WaitForRecords(before + 1));
}

}  // namespace

namespace {

// A record long enough to keep the board moving while its clock stands still.
void SendLongMove(ControllerClient& client) {
    std::array<SegmentRecord, 2> records{};
    for (SegmentRecord& r : records) {
        r.x1 = 100;
        r.feed = r.vStart = r.vEnd = 10;
    }
    records[1].x0 = 100;
    records[1].x1 = 0;
    ASSERT_TRUE(client.SendSegmentBatch(records.data(), records.size()));
}

enum class Board { Idle, Moving, Jogging, Held, TorchOn };

struct CommandCase {
    const char* name;
    Board board;
    bool sessionPaused;
    PacketType lost;  // the command (a SetOut1 with the state `on`), and how many of it are lost
    bool on;
    int lostCount;
    std::size_t sent;  // that command's packets in all, re-sends included
    int failedNotes;   // never took effect
    bool jobStopped;
    bool (*settled)(const StatusReply&);  // what the board shows in the end
};

bool NotMoving(const StatusReply& s) {
    return !s.MotionActive();
}
bool Held(const StatusReply& s) {
    return s.MotionPaused();
}
bool Moving(const StatusReply& s) {
    return s.MotionActive() && !s.MotionPaused();
}
bool TorchIsOff(const StatusReply& s) {
    return !s.TorchOutputOn();
}
bool TorchOn(const StatusReply& s) {
    return s.TorchOutputOn();
}
bool EmptyAndFree(const StatusReply& s) {
    return s.QueueEmpty() && s.qFill == 0 && !s.MotionPaused();
}

class LostCommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(LostCommandTest, ALostCommandIsSentAgainUntilTheStatusShowsIt) {
    const CommandCase& c = GetParam();
    SessionRig rig;
    rig.Start();
    rig.Poll();
    ControllerClient& client = rig.session.client;
    if (c.board == Board::Moving || c.board == Board::Held) SendLongMove(client);
    if (c.board == Board::Jogging) client.SendJog(1, 1, 600);
    if (c.board == Board::TorchOn) client.SendSetOut1(true);
    rig.sim.AdvanceTime(10);
    if (c.board == Board::Held) client.SendSimpleCommand(PacketType::PauseMotion);
    rig.Poll();
    rig.Poll();
    rig.session.isPaused = c.sessionPaused;
    const PacketType wire = c.lost;
    const std::size_t mark = rig.sim.Record().Mark();
    rig.sim.AddFault(wire, Fault{FaultKind::Drop, 0, c.lostCount});
    if (c.lost == PacketType::SetOut1) {
        client.SendSetOut1(c.on);
    } else {
        client.SendSimpleCommand(c.lost);
    }
    // Enough polls for every re-send a stop may take.
    for (int k = 0; k < (CommandWatch::kResends + 1) * (CommandWatch::kSettleStatuses + 2); ++k) rig.Poll();
    const auto record = rig.sim.Record();
    EXPECT_EQ(record.CountOf(wire, mark), c.sent);
    EXPECT_EQ(Count(rig.Notes(), MotionSession::kNotifyCommandFailed), c.failedNotes);
    EXPECT_EQ(rig.session.TakeFailedCommands() != 0, c.failedNotes > 0);
    EXPECT_EQ(rig.session.stop.load(), c.jobStopped);
    if (c.jobStopped) {
        EXPECT_GE(record.CountOf(PacketType::StopMotion, mark), 1u);
    } else {
        EXPECT_TRUE(c.settled(rig.sim.Status()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, LostCommandTest,
    ::testing::Values(
        CommandCase{"StopLostOnce", Board::Moving, false, PacketType::StopMotion, false, 1, 2, 0, false,
                    NotMoving},
        CommandCase{"StopNeverArrives", Board::Moving, false, PacketType::StopMotion, false, -1, 4, 1, false,
                    Moving},
        CommandCase{"PauseLostTwice", Board::Moving, false, PacketType::PauseMotion, false, 2, 3, 0, false,
                    Held},
        CommandCase{"StopJogLostOnce", Board::Jogging, false, PacketType::StopJog, false, 1, 2, 0, false,
                    NotMoving},
        // A release with no jog of its own while a job moves the board (a press refused during the
        // job): nothing to watch, no re-send, no warning, the job goes on.
        CommandCase{"StopJogWithoutAJog", Board::Moving, false, PacketType::StopJog, false, 0, 1, 0, false,
                    Moving},
        CommandCase{"ResumeLostOnce", Board::Held, false, PacketType::ResumeMotion, false, 1, 2, 0, false,
                    Moving},
        CommandCase{"FlushLostOnce", Board::Held, false, PacketType::FlushQueue, false, 1, 2, 0, false,
                    EmptyAndFree},
        CommandCase{"FlushNeverArrives", Board::Held, false, PacketType::FlushQueue, false, -1, 4, 1, true,
                    Held},
        CommandCase{"TorchOffLostOnce", Board::TorchOn, false, PacketType::SetOut1, false, 1, 2, 0, false,
                    TorchIsOff},
        // The job's stop sends an OFF of its own, watched afresh: bounded twice over.
        CommandCase{"TorchOffNeverArrives", Board::TorchOn, false, PacketType::SetOut1, false, -1, 8, 2, true,
                    TorchOn},
        CommandCase{"TorchOnLostOnce", Board::Idle, false, PacketType::SetOut1, true, 1, 2, 0, false,
                    TorchOn},
        // Under a pause the board may have switched the torch off itself: an ON is never repeated.
        CommandCase{"TorchOnLostInPause", Board::Idle, true, PacketType::SetOut1, true, 1, 1, 0, false,
                    TorchIsOff}),
    [](const ::testing::TestParamInfo<CommandCase>& param) { return std::string(param.param.name); });

// Records sent behind a flush the board never got would run after what it still holds.
TEST(LostCommandTest, NoRecordFollowsAFlushBeforeAStatusShowsIt) {
    SessionRig rig;
    rig.session.feedEnable = false;
    rig.session.InstallProgram(Chords(4, 1, 20));
    rig.Start();
    rig.Poll();
    SendLongMove(rig.session.client);
    rig.sim.AdvanceTime(10);
    rig.session.client.SendSimpleCommand(PacketType::PauseMotion);
    rig.Poll();
    rig.Poll();
    rig.sim.AddFault(PacketType::FlushQueue, Fault{FaultKind::Drop, 0, 1});
    rig.session.client.SendSimpleCommand(PacketType::FlushQueue);
    rig.session.feedEnable = true;
    rig.session.WakeFeeder();
    for (int k = 0; k < 8; ++k) rig.PollAndFeed();
    ASSERT_TRUE(rig.WaitForRecords(6));
    const auto packets = rig.sim.Record().Packets();
    std::size_t handledFlush = packets.size();
    std::size_t firstBatch = packets.size();
    for (std::size_t k = 0; k < packets.size(); ++k) {
        const auto& p = packets[k];
        if (p.Is(PacketType::FlushQueue) && p.disposition == boardsim::Disposition::Handled)
            handledFlush = std::min(handledFlush, k);
        if (p.Is(PacketType::SegmentBatch) && p.segments.size() == 4) firstBatch = std::min(firstBatch, k);
    }
    ASSERT_LT(handledFlush, packets.size());
    EXPECT_LT(handledFlush, firstBatch);
}

}  // namespace

namespace {

struct HoleCase {
    const char* name;
    PacketType type;
    Fault fault;
    bool paused;  // the session paused the job and switched the torch off
};

class RecordsSkippedTest : public ::testing::TestWithParam<HoleCase> {};

// A batch lost mid-contour: the board cuts straight from where it is to the next record it got.
// Its hole count rises, and the job pauses within about a second (statuses come every 50 ms).
TEST_P(RecordsSkippedTest, AHoleInTheIdsPausesTheJobWithTheTorchOff) {
    const HoleCase& c = GetParam();
    SessionRig rig;
    rig.sim.AddFault(c.type, c.fault);
    rig.session.InstallProgram(SquareJob());
    rig.session.isRunning = true;
    rig.Start();
    int polls = 0;
    for (; polls < 60 && Count(rig.Notes(), MotionSession::kNotifyRecordsSkipped) == 0; ++polls) {
        rig.PollAndFeed();
        rig.sim.AdvanceTime(MotionSession::kPollPeriodMs);
    }
    EXPECT_EQ(Count(rig.Notes(), MotionSession::kNotifyRecordsSkipped), c.paused ? 1 : 0);
    EXPECT_EQ(rig.session.pausePend.load(), c.paused);
    const auto record = rig.sim.Record();
    EXPECT_EQ(record.CountOf(PacketType::PauseMotion), c.paused ? 1u : 0u);
    if (c.paused) {
        // The loss came with the second batch, a few polls in.
        EXPECT_LE(polls, 4 + MotionSession::kDiagEveryPolls + 2);
        const auto outs = record.PacketsOfType(PacketType::SetOut1);
        ASSERT_FALSE(outs.empty());
        EXPECT_EQ(outs.back().fields, "out1=0");
        EXPECT_FALSE(Called(rig.host.Calls(), "mcode 5"));
    } else {
        EXPECT_TRUE(Called(rig.host.Calls(), "mcode 5"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RecordsSkippedTest,
    ::testing::Values(
        HoleCase{"NoFault", PacketType::SegmentBatch, Fault{FaultKind::Drop, 0, 0}, false},
        HoleCase{"BatchMidContour", PacketType::SegmentBatch, Fault{FaultKind::Drop, 0, 1, 1}, true},
        HoleCase{"StatusesDuplicated", PacketType::RequestStatus, Fault{FaultKind::Duplicate, 0, -1}, false},
        HoleCase{"DiagRepliesLost", PacketType::DiagRequest, Fault{FaultKind::Drop, 0, -1}, false}),
    [](const ::testing::TestParamInfo<HoleCase>& param) { return std::string(param.param.name); });

// The board counted a hole while the console was away (another run on it, between two
// connections of this one). The new connection's baseline is its own first reply, whatever the
// counts were before: a job whose baseline reply was lost is not told of that hole.
TEST(RecordsSkippedTest, CountsFromBeforeTheConnectionAreNoDamageOfItsJob) {
    SessionRig rig;
    rig.session.isRunning = true;
    rig.Start();
    for (int k = 0; k < 4; ++k) rig.PollAndFeed();  // the first job's baseline: nothing counted
    rig.session.connected = false;
    rig.session.Stop();
    rig.session.client.Close();
    rig.sim.WithModel([](BoardModel& m) {
        for (std::uint32_t id : {1u, 6u}) {  // 2 to 5 never came: a hole of 4
            SegmentRecord r;
            r.segmentId = id;
            r.feed = 10;
            const auto packet = EncodeLoadSegment(id, r);
            m.Receive(packet.data(), packet.size(), boardsim::Endpoint{0x7F000001u, 0xFFFE});
        }
        m.Advance(10);
    });
    rig.sim.AddFault(PacketType::DiagRequest, Fault{FaultKind::Drop, 0, 1});
    rig.session.InstallProgram(SquareJob());
    rig.Start();
    for (int k = 0; k < 60 && !Called(rig.host.Calls(), "mcode 5"); ++k) {
        rig.PollAndFeed();
        rig.sim.AdvanceTime(MotionSession::kPollPeriodMs);
    }
    EXPECT_EQ(rig.sim.WithModel([](BoardModel& m) { return m.CurrentDiag().skippedCount; }), 4u);
    EXPECT_EQ(Count(rig.Notes(), MotionSession::kNotifyRecordsSkipped), 0);
    EXPECT_TRUE(Called(rig.host.Calls(), "mcode 5"));
}

}  // namespace

namespace {

// The poll every 50 ms of the board's time, as the poll thread runs it, also while a feeding pass
// paces its batches: the pass's pause after each batch moves time on 20 ms (polling on the way),
// and between passes the test does.
class PollEvery50Ms {
public:
    explicit PollEvery50Ms(SessionRig& r) : rig(r) {
        rig.onPace = [this] {
            // Only the feeder's (the poll thread paces its own output commands), after a batch: it
            // reaches the link at the time it was sent, the next one 20 ms later.
            if (rig.OnPollThread()) return;
            const std::uint32_t batch = rig.session.client.Bookkeeping().lastMotionSeq;
            if (batch == lastBatch) return;
            lastBatch = batch;
            for (int i = 0; i < 5000 && rig.sim.LastSequenceRead(PacketType::SegmentBatch) != batch; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            MoveOn(ControllerClient::kPaceMs);
        };
    }
    // Once no pass is left to run: on to the next poll. The pass that poll's status starts may
    // move time on by itself, so the poll comes last.
    void Next() {
        for (int i = 0; i < 30000 && rig.session.StatusesFed() < rig.session.StatusesAccepted(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        rig.AdvanceTime(static_cast<std::uint32_t>(nextPoll - rig.sim.NowMs()));
        rig.Poll();
        nextPoll += MotionSession::kPollPeriodMs;
    }

private:
    // Inside a pass, on the feed thread.
    void MoveOn(std::uint32_t ms) {
        const std::uint64_t end = rig.sim.NowMs() + ms;
        while (nextPoll <= end) {
            rig.AdvanceTime(static_cast<std::uint32_t>(nextPoll - rig.sim.NowMs()));
            rig.Poll();
            nextPoll += MotionSession::kPollPeriodMs;
        }
        rig.AdvanceTime(static_cast<std::uint32_t>(end - rig.sim.NowMs()));
    }

    SessionRig& rig;
    std::atomic<std::uint64_t> nextPoll{0};
    std::uint32_t lastBatch = 0;  // feed thread only
};

struct JitterCase {
    const char* name;
    std::uint32_t jitterMs;  // each datagram towards the board late by 0 to this, a type keeping its order
    std::int64_t batchesLateMs;  // every batch late by this too
    bool overtakes;              // a status request reaches the board before a batch sent ahead of it
};

class ReorderedBatchTest : public ::testing::TestWithParam<JitterCase> {};

// A long job of short chords at real machine speed (0.5 mm at 100 mm/s: 10 records a poll), so
// the board's queue fills up; the poll goes on while the feeder paces a long pass of batches: a
// status request can overtake a batch on its way. It costs no drop, and a sound link still
// streams at full rate.
TEST_P(ReorderedBatchTest, ARequestThatOvertakesABatchCostsNoDrop) {
    const JitterCase& c = GetParam();
    RigOptions options;
    options.instantPace = true;
    options.sessionClockFollowsBoard = true;
    SessionRig rig(options);
    PollEvery50Ms polls(rig);
    constexpr std::size_t kRecords = 1200;
    constexpr double kFeed = 100;  // mm/s
    boardsim::RandomLink link;
    link.seed = 27;
    link.toBoard.delayMs = c.jitterMs;
    rig.sim.SetRandomLink(link);
    if (c.batchesLateMs > 0)
        rig.sim.AddFault(PacketType::SegmentBatch, Fault{FaultKind::DelayIn, c.batchesLateMs});
    rig.session.InstallProgram(Chords(kRecords, 0.5, kFeed));
    rig.session.isRunning = true;  // the skip and drop watch is on
    rig.Start();
    const auto done = [&] { return rig.sim.Status().lastExecSeg == kRecords; };
    const auto reported = [&] {
        const std::vector<int> notes = rig.Notes();
        return static_cast<int>(notes.size()) > Count(notes, MotionSession::kNotifyStatus);
    };
    for (int k = 0; k < 1000 && !done() && !reported(); ++k) polls.Next();
    EXPECT_FALSE(reported()) << "a lossy-link report on a link that loses nothing";
    ASSERT_TRUE(done());
    const auto record = rig.sim.Record();
    EXPECT_EQ(rig.sim.WithModel([](BoardModel& m) { return m.DroppedCount(); }), 0u);
    EXPECT_TRUE(record.WireIdsStrictlyRising());
    // The board never waited for the feeder: the job took the time its chords take, and a poll
    // (the first records go out after the second status).
    const auto batches = record.PacketsOfType(PacketType::SegmentBatch);
    const double cutMs = static_cast<double>(kRecords) * 0.5 / kFeed * 1000.0;
    EXPECT_LE(static_cast<double>(rig.sim.NowMs() - batches.front().timeMs),
              cutMs + 2 * MotionSession::kPollPeriodMs);
    // The case happened: a request handled before a batch sent ahead of it.
    int overtaken = 0;
    std::uint32_t newestRequest = 0;
    for (const boardsim::PacketRecord& p : record.Packets()) {
        if (p.Is(PacketType::RequestStatus)) newestRequest = std::max(newestRequest, p.sequenceId);
        if (p.Is(PacketType::SegmentBatch) && p.sequenceId < newestRequest) ++overtaken;
    }
    EXPECT_EQ(overtaken > 0, c.overtakes) << overtaken;
}

INSTANTIATE_TEST_SUITE_P(
    Links, ReorderedBatchTest,
    ::testing::Values(JitterCase{"Sound", 0, 0, false}, JitterCase{"BatchesLate35", 0, 35, true},
                      JitterCase{"BatchesLate100", 0, 100, true}, JitterCase{"Jitter40", 40, 0, true}),
    [](const ::testing::TestParamInfo<JitterCase>& param) { return std::string(param.param.name); });

}  // namespace

namespace {

enum class Outcome {
    Completes,  // every record ran, M5 came and the feeder is at the end
    Stopped,    // the session stopped the job
    Pausing,    // the session paused the job
    Halted,     // feeding stopped after the link loss; the window disconnects
};

const char* OutcomeName(Outcome o) {
    switch (o) {
        case Outcome::Completes:
            return "completes";
        case Outcome::Stopped:
            return "stopped";
        case Outcome::Pausing:
            return "pausing";
        case Outcome::Halted:
            return "halted";
    }
    return "?";
}

Outcome OutcomeOf(SessionRig& rig) {
    if (rig.session.stop.load()) return Outcome::Stopped;
    if (rig.session.pausePend.load()) return Outcome::Pausing;
    std::lock_guard<std::mutex> lock(rig.session.segMutex);
    const bool atEnd = rig.session.nextIndex == rig.session.segments.size();
    if (atEnd && Called(rig.host.Calls(), "mcode 5") &&
        rig.sim.Status().lastExecSeg == rig.session.segments.back().wireId)
        return Outcome::Completes;
    return Outcome::Halted;
}

// The lossy-link reports among the notifications, in order ("102 103").
std::string Reports(const std::vector<int>& notes) {
    std::string out;
    for (int n : notes) {
        if (n == MotionSession::kNotifyStatus) continue;
        if (!out.empty()) out += ' ';
        out += std::to_string(n);
    }
    return out;
}

// The segment packets the board got after the first SetOut1 lost on the way and before the next
// one reached it (to the end of the record when none did).
int MotionAfterLostTorchCommand(const boardsim::BoardRecord& record) {
    const std::vector<boardsim::PacketRecord>& packets = record.Packets();
    std::size_t k = 0;
    while (k < packets.size() && !(packets[k].Is(PacketType::SetOut1) &&
                                   packets[k].disposition == boardsim::Disposition::DroppedByFault))
        ++k;
    int motion = 0;
    for (++k; k < packets.size(); ++k) {
        const boardsim::PacketRecord& p = packets[k];
        if (p.Is(PacketType::SetOut1) && p.disposition == boardsim::Disposition::Handled) break;
        if (p.Is(PacketType::SegmentBatch) || p.Is(PacketType::LoadSegment)) ++motion;
    }
    return motion;
}

// A status every 50 ms of the board's time, each datagram reaching the link when it was sent,
// until the job has ended or been stopped, paused or halted, and then 1.5 s for every re-send to
// settle (at most `polls` in all).
void RunJob(SessionRig& rig, int polls) {
    int settle = -1;
    for (int k = 0; k < polls && settle != 0; ++k) {
        rig.PollAndFeed();
        rig.AwaitBoardRead();
        rig.sim.AdvanceTime(MotionSession::kPollPeriodMs);
        if (settle > 0) {
            --settle;
        } else if (settle < 0 && (OutcomeOf(rig) != Outcome::Halted || !rig.session.feedEnable.load())) {
            settle = 30;
        }
    }
}

struct JobFaultCase {
    const char* name;
    PacketType type;  // the datagram the fault hits
    Fault fault;
    const char* reports;
    Outcome outcome;
    std::int32_t fromLine;  // the source block the operator is told to run from; -1 none
    std::size_t sent;       // datagrams of that type the console sent, re-sends included (0: not checked)
};

// The square job (a rapid, M3, a 10 mm square of 40 lines, M5, a rapid) end to end on a link that
// loses, doubles or delays one kind of datagram: the session feeds it while the host switches the
// torch on M3 and M5 through the client, a status every 50 ms of the board's time. Each loss is
// noticed and told; the torch ends off. `boardCounts`: the board counts the holes and repeats in
// the ids it gets.
void RunFaultCase(const JobFaultCase& c, bool boardCounts) {
    RigOptions options;
    options.readDiagnostics = true;
    options.instantPace = true;
    SessionRig rig(options);
    rig.sim.WithModel([&](BoardModel& m) { m.SetCountsHolesAndRepeats(boardCounts); });
    rig.host.torch = &rig.session.client;
    rig.session.InstallProgram(SquareJob());
    rig.session.isRunning = true;  // as the window's status tick keeps it during the job
    rig.Start();
    // After the connect's exchange, before the first poll.
    rig.sim.AddFault(c.type, c.fault);
    RunJob(rig, 120);
    const Outcome outcome = OutcomeOf(rig);
    EXPECT_EQ(outcome, c.outcome) << OutcomeName(outcome);
    const std::string reports = Reports(rig.Notes());
    EXPECT_EQ(reports, c.reports);
    const bool lost = reports.find("102") != std::string::npos;
    const bool skipped = reports.find("104") != std::string::npos;
    EXPECT_EQ(lost      ? rig.session.LostLines().first
              : skipped ? rig.session.DamagedFromLine()
                        : -1,
              c.fromLine);
    const auto record = rig.sim.Record();
    if (c.sent != 0) {
        std::size_t sent = 0;
        for (const boardsim::PacketRecord& p : record.PacketsOfType(c.type)) {
            if (p.disposition != boardsim::Disposition::Rejected) ++sent;
        }
        // A duplicate on the way in is one datagram sent.
        if (c.fault.kind == FaultKind::DuplicateIn) sent -= static_cast<std::size_t>(c.fault.count);
        EXPECT_EQ(sent, c.sent);
    }
    // The motion after M3 or M5 waits for a status that shows the torch switched.
    EXPECT_EQ(MotionAfterLostTorchCommand(record), 0);
    // A torch that never went off was told; after a link loss the window's disconnect stops it.
    if (c.outcome != Outcome::Halted) {
        EXPECT_TRUE(!rig.sim.Status().TorchOutputOn() || reports.find("103") != std::string::npos);
        EXPECT_FALSE(rig.sim.Status().MotionActive());
    }
}

void PrintTo(const JobFaultCase& c, std::ostream* out) {
    *out << c.name;
}

class JobFaultTest : public ::testing::TestWithParam<JobFaultCase> {};

TEST_P(JobFaultTest, EachLossIsNoticedAndTheTorchEndsOff) {
    RunFaultCase(GetParam(), true);
}

// Batches: 1 / 2-17 / 18-33 / 34-41 / 42 (skip n lets the first n of the type pass).
// Rows that hold whether the board counts holes and repeats or not.
const JobFaultCase kEitherBoard[] = {
    JobFaultCase{"SoundLink", PacketType::SegmentBatch, Fault{FaultKind::Drop, 0, 0}, "", Outcome::Completes,
                 -1, 5},
    // The barrier before M5 would wait for good, the torch lit.
    JobFaultCase{"BatchBeforeM5Lost", PacketType::SegmentBatch, Fault{FaultKind::Drop, 0, 1, 3}, "102",
                 Outcome::Stopped, 34, 4},
    // No barrier follows the last batch: the end of the program watches for it.
    JobFaultCase{"LastBatchLost", PacketType::SegmentBatch, Fault{FaultKind::Drop, 0, 1, 4}, "102",
                 Outcome::Stopped, 43, 5},
    // The board cuts straight across to the next record it got, or runs records twice.
    JobFaultCase{"BatchMidContourLost", PacketType::SegmentBatch, Fault{FaultKind::Drop, 0, 1, 1}, "104",
                 Outcome::Pausing, 0, 0},
    JobFaultCase{"BatchMidContourDoubled", PacketType::SegmentBatch, Fault{FaultKind::DuplicateIn, 0, 1, 1},
                 "104", Outcome::Pausing, 0, 0},
    JobFaultCase{"BatchOvertakenByTheNext", PacketType::SegmentBatch, Fault{FaultKind::DelayIn, 30, 1, 1},
                 "104", Outcome::Pausing, 0, 0},
    // Every batch held back on the way, within the hold: late, not lost (from 160 ms on, three
    // statuses asked after a batch come before it, the board drained).
    JobFaultCase{"BatchesLate120", PacketType::SegmentBatch, Fault{FaultKind::DelayIn, 120, -1}, "",
                 Outcome::Completes, -1, 5},
    JobFaultCase{"BatchesLate160", PacketType::SegmentBatch, Fault{FaultKind::DelayIn, 160, -1}, "",
                 Outcome::Completes, -1, 5},
    JobFaultCase{"BatchesLate180", PacketType::SegmentBatch, Fault{FaultKind::DelayIn, 180, -1}, "",
                 Outcome::Completes, -1, 5},
    // Statuses lost, late or twice cost nothing.
    JobFaultCase{"StatusRequestsLost", PacketType::RequestStatus, Fault{FaultKind::Drop, 0, 9, 5}, "",
                 Outcome::Completes, -1, 0},
    JobFaultCase{"StatusRequestsLate", PacketType::RequestStatus, Fault{FaultKind::DelayIn, 40, -1}, "",
                 Outcome::Completes, -1, 0},
    JobFaultCase{"StatusRepliesLate", PacketType::RequestStatus, Fault{FaultKind::Delay, 30, -1}, "",
                 Outcome::Completes, -1, 0},
    JobFaultCase{"StatusesDoubled", PacketType::RequestStatus, Fault{FaultKind::Duplicate, 0, -1}, "",
                 Outcome::Completes, -1, 0},
};

std::string JobFaultCaseName(const ::testing::TestParamInfo<JobFaultCase>& param) {
    return param.param.name;
}

template <std::size_t N>
std::vector<JobFaultCase> EitherBoardAnd(const JobFaultCase (&more)[N]) {
    std::vector<JobFaultCase> rows(std::begin(kEitherBoard), std::end(kEitherBoard));
    rows.insert(rows.end(), std::begin(more), std::end(more));
    return rows;
}

const JobFaultCase kCountingBoard[] = {
    // The torch follows: the command goes again.
    JobFaultCase{"TorchOnLost", PacketType::SetOut1, Fault{FaultKind::Drop, 0, 1, 0}, "", Outcome::Completes,
                 -1, 3},
    JobFaultCase{"TorchOffLost", PacketType::SetOut1, Fault{FaultKind::Drop, 0, 1, 1}, "", Outcome::Completes,
                 -1, 3},
    JobFaultCase{"TorchOnDoubled", PacketType::SetOut1, Fault{FaultKind::DuplicateIn, 0, 1, 0}, "",
                 Outcome::Completes, -1, 2},
    // The job's own stop sends an OFF of its own, watched afresh.
    JobFaultCase{"TorchOffNeverArrives", PacketType::SetOut1, Fault{FaultKind::Drop, 0, -1, 1}, "103 103",
                 Outcome::Stopped, -1, 0},
    JobFaultCase{"DiagnosticsLost", PacketType::DiagRequest, Fault{FaultKind::Drop, 0, -1}, "",
                 Outcome::Completes, -1, 0},
    // Nothing more is fed after the loss is raised, though the board answers again.
    JobFaultCase{"BoardSilentForTenPolls", PacketType::RequestStatus, Fault{FaultKind::Drop, 0, 12, 5}, "101",
                 Outcome::Halted, -1, 0},
};

INSTANTIATE_TEST_SUITE_P(Faults, JobFaultTest, ::testing::ValuesIn(EitherBoardAnd(kCountingBoard)),
                         JobFaultCaseName);

// The same with a board that counts no holes and no repeats: its statuses alone tell records run
// out of order, twice or not at all; a sound link, and faults on the statuses alone, raise nothing.
class UncountedJobFaultTest : public ::testing::TestWithParam<JobFaultCase> {};

TEST_P(UncountedJobFaultTest, EachLossIsNoticedAndTheTorchEndsOff) {
    RunFaultCase(GetParam(), false);
}

const JobFaultCase kUncountedBoard[] = {
    JobFaultCase{"StatusRepliesReordered", PacketType::RequestStatus, Fault{FaultKind::Reorder, 0, -1}, "",
                 Outcome::Completes, -1, 0},
};

INSTANTIATE_TEST_SUITE_P(Faults, UncountedJobFaultTest, ::testing::ValuesIn(EitherBoardAnd(kUncountedBoard)),
                         JobFaultCaseName);

struct RestartCase {
    const char* name;
    std::uint32_t earlierMoves;  // ids 1 to this ran on the board before the console started
    bool boardCounts;            // the board counts the holes and repeats in the ids it gets
    bool batchLost;              // the fourth batch of the run is lost on the way
};

void PrintTo(const RestartCase& c, std::ostream* out) {
    *out << c.name;
}

class RestartedConsoleTest : public ::testing::TestWithParam<RestartCase> {};

// A console started anew (after a crash, say) over a board that kept the counts of an earlier
// run through its reset: the board reports the earlier run's last id as executing and executed
// until it finishes a record of the new one. The new console connects and runs from a line
// (buffer index 600 of 1000 chords), its start move first and the feed streaming while it runs.
// Its ids go on above the board's counts: none of the board's old counts is taken for damage of
// this run, and a batch lost in it is still told.
TEST_P(RestartedConsoleTest, TheBoardsEarlierCountsAreNoDamageOfTheNewRun) {
    const RestartCase& c = GetParam();
    RigOptions options;
    options.readDiagnostics = true;
    options.instantPace = true;
    SessionRig rig(options);
    rig.sim.WithModel([&](BoardModel& m) { m.SetCountsHolesAndRepeats(c.boardCounts); });
    rig.EarlierConsoleRan(c.earlierMoves);
    rig.Start();
    rig.session.client.SendSimpleCommand(PacketType::ResetController);  // as the connect does
    for (int k = 0; k < 3; ++k) rig.PollAndFeed();

    std::vector<MotionSegment> program = Chords(1000, 0.25, 50);
    for (std::size_t k = 0; k < program.size(); ++k) program[k].sourceIndex = static_cast<std::int32_t>(k);
    const MotionSegment first = program[600];
    rig.session.feedEnable = false;
    ASSERT_TRUE(rig.session.InstallJobProgramFrom(std::move(program), rig.session.JobGeneration(), 600));
    rig.session.isRunning = true;
    if (c.batchLost) rig.sim.AddFault(PacketType::SegmentBatch, Fault{FaultKind::Drop, 0, 1, 3});
    const double x = rig.sim.WithModel([](BoardModel& m) { return m.Position()[0]; });
    ASSERT_TRUE(
        rig.session.SendSingleSegment(kSegmentFlagRapid, nullptr, x, 0, 0, first.x0, first.y0, 0, 0, 0, 150));
    rig.session.feedEnable = true;
    rig.session.WakeFeeder();
    const auto ended = [&] {
        std::lock_guard<std::mutex> lock(rig.session.segMutex);
        const std::uint32_t last = rig.session.segments.back().wireId;
        return (last != 0 && rig.sim.Status().lastExecSeg == last) || !Reports(rig.Notes()).empty();
    };
    for (int k = 0; k < 200 && !ended(); ++k) {
        rig.PollAndFeed();
        rig.AwaitBoardRead();
        rig.sim.AdvanceTime(MotionSession::kPollPeriodMs);
    }
    const auto record = rig.sim.Record();
    const auto starts = record.PacketsOfType(PacketType::LoadSegment);
    ASSERT_FALSE(starts.empty());
    ASSERT_EQ(starts.back().segments.size(), 1u);
    EXPECT_EQ(starts.back().segments[0].segmentId, c.earlierMoves + 1) << "the start move's id";
    EXPECT_EQ(Reports(rig.Notes()), c.batchLost ? "104" : "");
    if (c.batchLost) {
        EXPECT_TRUE(rig.session.pausePend.load());
        // The lost batch held buffer indices 648 to 663.
        EXPECT_GE(rig.session.DamagedFromLine(), 600);
        EXPECT_LE(rig.session.DamagedFromLine(), 648);
    } else {
        std::lock_guard<std::mutex> lock(rig.session.segMutex);
        EXPECT_EQ(rig.session.nextIndex, rig.session.segments.size());
        EXPECT_EQ(rig.sim.Status().lastExecSeg, rig.session.segments.back().wireId);
        EXPECT_TRUE(record.NoStartPointMismatch());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RestartedConsoleTest,
    ::testing::Values(RestartCase{"Over10", 10, true, false}, RestartCase{"Over40", 40, true, false},
                      RestartCase{"Over200", 200, true, false},
                      RestartCase{"Over40OnABoardThatCountsNothing", 40, false, false},
                      RestartCase{"Over10BatchLost", 10, true, true},
                      RestartCase{"Over40BatchLost", 40, true, true},
                      RestartCase{"Over200BatchLost", 200, true, true},
                      RestartCase{"Over40BatchLostOnABoardThatCountsNothing", 40, false, true}),
    [](const ::testing::TestParamInfo<RestartCase>& param) { return std::string(param.param.name); });

struct DeepQueueCase {
    const char* name;
    FaultKind fault;
    std::int64_t value;
    // The board never cut across what went wrong: it was stopped before the records ran.
    bool stoppedBeforeTheDamage;
};

void PrintTo(const DeepQueueCase& c, std::ostream* out) {
    *out << c.name;
}

class DeepQueueTest : public ::testing::TestWithParam<DeepQueueCase> {};

// 600 chords of 0.5 mm at 10 mm/s (one a poll): the board's queue is full when the fifth batch
// (ids 65-80) goes wrong on the way, some three seconds before the board gets to it. A board
// that counts nothing: the queue fill tells a lost or doubled batch long before; a batch overtaken
// by the next shows only when the board jumps.
TEST_P(DeepQueueTest, ABatchThatWentWrongIsToldFromTheQueueFill) {
    const DeepQueueCase& c = GetParam();
    RigOptions options;
    options.readDiagnostics = true;
    options.instantPace = true;
    SessionRig rig(options);
    rig.sim.WithModel([](BoardModel& m) {
        m.SetCountsHolesAndRepeats(false);
        m.SetQueueCapacity(400);  // room for a doubled batch: nothing is dropped at a full queue
    });
    rig.session.InstallProgram(Chords(600, 0.5, 10));
    for (std::size_t k = 0; k < rig.session.segments.size(); ++k)
        rig.session.segments[k].sourceIndex = static_cast<std::int32_t>(k);
    rig.session.isRunning = true;
    rig.Start();
    rig.sim.AddFault(PacketType::SegmentBatch, Fault{c.fault, c.value, 1, 4});
    for (int k = 0; k < 160 && Count(rig.Notes(), MotionSession::kNotifyRecordsSkipped) == 0; ++k) {
        rig.PollAndFeed();
        rig.AwaitBoardRead();
        rig.sim.AdvanceTime(MotionSession::kPollPeriodMs);
    }
    EXPECT_EQ(Reports(rig.Notes()), "104");
    EXPECT_TRUE(rig.session.pausePend.load());
    const std::int32_t line = rig.session.DamagedFromLine();
    EXPECT_GE(line, 0);
    EXPECT_LE(line, 64);  // the first record of the batch that went wrong
    EXPECT_EQ(rig.sim.Record().NoStartPointMismatch(), c.stoppedBeforeTheDamage);
    EXPECT_LT(rig.sim.Status().lastExecSeg, c.stoppedBeforeTheDamage ? 65u : 100u);
    EXPECT_EQ(rig.sim.WithModel([](BoardModel& m) { return m.DroppedCount(); }), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DeepQueueTest,
    ::testing::Values(DeepQueueCase{"Lost", FaultKind::Drop, 0, true},
                      DeepQueueCase{"Doubled", FaultKind::DuplicateIn, 0, true},
                      DeepQueueCase{"OvertakenByTheNext", FaultKind::DelayIn, 30, false}),
    [](const ::testing::TestParamInfo<DeepQueueCase>& param) { return std::string(param.param.name); });

}  // namespace

namespace {

// Three squares on a link that loses, doubles, reorders and delays datagrams both ways, and falls
// silent now and then, all by its seed. Whatever happens: the console never sends a segment twice
// or out of order, every record that did not reach the board once and in order is noticed, and a
// job that is not told to have failed ran whole and left the torch off; one that ran whole is
// never told of a hole. `boardCounts`: the board counts the holes and repeats in the ids it gets.
void RunOnARandomLink(std::uint64_t seed, bool boardCounts) {
    RigOptions options;
    options.readDiagnostics = true;
    options.instantPace = true;
    SessionRig rig(options);
    rig.sim.WithModel([&](BoardModel& m) { m.SetCountsHolesAndRepeats(boardCounts); });
    rig.host.torch = &rig.session.client;
    boardsim::RandomLink link;
    link.seed = seed;
    link.toBoard = boardsim::LinkFaults{0.02, 0.02, 0.02, 30, 20, 0.002, 300};
    link.toConsole = boardsim::LinkFaults{0.05, 0.05, 0.05, 30, 30, 0.002, 300};
    rig.session.InstallProgram(SquareJob(3, 60));
    rig.session.isRunning = true;
    rig.Start();
    rig.sim.SetRandomLink(link);
    RunJob(rig, 400);
    const boardsim::BoardRecord record = rig.sim.Record();
    const std::string reports = Reports(rig.Notes());

    // What the console sent, in its own order: each record once, ids rising (a datagram the link
    // doubled is one sent).
    const std::vector<boardsim::PacketRecord> batches = record.PacketsOfType(PacketType::SegmentBatch);
    std::map<std::uint32_t, const boardsim::PacketRecord*> sent;
    for (const boardsim::PacketRecord& p : batches) {
        if (p.disposition == boardsim::Disposition::Handled) sent.emplace(p.sequenceId, &p);
    }
    std::uint32_t previous = 0;
    for (const auto& [seq, p] : sent) {
        for (const SegmentRecord& r : p->segments) {
            EXPECT_GT(r.segmentId, previous) << "batch " << seq;
            previous = r.segmentId;
        }
    }
    // What reached the board: every record the console sent, once and in order, or the console
    // says why not.
    std::vector<std::uint32_t> arrived;
    for (const boardsim::PacketRecord& p : batches) {
        if (p.disposition != boardsim::Disposition::Handled) continue;
        for (const SegmentRecord& r : p.segments) arrived.push_back(r.segmentId);
    }
    std::vector<std::uint32_t> once;
    {
        std::lock_guard<std::mutex> lock(rig.session.segMutex);
        for (const MotionSegment& s : rig.session.segments) {
            if (s.wireId != 0) once.push_back(s.wireId);
        }
    }
    const bool sound =
        arrived == once && rig.sim.WithModel([](BoardModel& m) { return m.DroppedCount(); }) == 0;
    const bool told = !reports.empty();
    EXPECT_TRUE(sound || told) << "records lost, doubled or reordered unnoticed";
    if (sound) {
        EXPECT_EQ(reports.find("104"), std::string::npos) << "a hole told where none was: " << reports;
    }
    if (!told) {
        EXPECT_EQ(OutcomeOf(rig), Outcome::Completes);
        EXPECT_TRUE(record.NoStartPointMismatch());
    }
    // The torch is off unless the console said a command did not take effect, or the link was
    // lost (the window's disconnect then stops the machine).
    EXPECT_TRUE(!rig.sim.Status().TorchOutputOn() || reports.find("103") != std::string::npos ||
                reports.find("101") != std::string::npos)
        << reports;
    // The run did meet the link's faults.
    const boardsim::LinkTally in = rig.sim.TallyToBoard();
    const boardsim::LinkTally out = rig.sim.TallyToConsole();
    EXPECT_GT(in.lost + in.duplicated + in.reordered + out.lost + out.duplicated + out.reordered, 0u);
}

class RandomLinkTest : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(RandomLinkTest, TheConsoleKeepsItsWord) {
    RunOnARandomLink(GetParam(), true);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomLinkTest, ::testing::Range<std::uint64_t>(1, 13));

class UncountedRandomLinkTest : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(UncountedRandomLinkTest, TheConsoleKeepsItsWord) {
    RunOnARandomLink(GetParam(), false);
}

INSTANTIATE_TEST_SUITE_P(Seeds, UncountedRandomLinkTest, ::testing::Range<std::uint64_t>(1, 25));

class StatusFaultsTest : public ::testing::TestWithParam<std::uint64_t> {};

// Only the board's replies lost, doubled, reordered and late, and a board that counts nothing:
// the job runs to its end and nothing is reported.
TEST_P(StatusFaultsTest, RaiseNothing) {
    RigOptions options;
    options.readDiagnostics = true;
    options.instantPace = true;
    SessionRig rig(options);
    rig.sim.WithModel([](BoardModel& m) { m.SetCountsHolesAndRepeats(false); });
    rig.host.torch = &rig.session.client;
    boardsim::RandomLink link;
    link.seed = GetParam();
    link.toConsole = boardsim::LinkFaults{0.1, 0.1, 0.1, 40, 40, 0, 300};
    rig.session.InstallProgram(SquareJob(3, 60));
    rig.session.isRunning = true;
    rig.Start();
    rig.sim.SetRandomLink(link);
    RunJob(rig, 400);
    EXPECT_EQ(Reports(rig.Notes()), "");
    EXPECT_EQ(OutcomeOf(rig), Outcome::Completes);
    const boardsim::LinkTally out = rig.sim.TallyToConsole();
    EXPECT_GT(out.lost + out.duplicated + out.reordered, 0u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, StatusFaultsTest, ::testing::Range<std::uint64_t>(1, 9));
}  // namespace
