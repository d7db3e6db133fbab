// The motion session behind a lossy link: datagrams lost, duplicated or left unanswered on the way
// to and from the board simulator, each chosen by its packet number.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SessionRig.h"

using boardsim::Fault;
using boardsim::FaultKind;

namespace {

// A rapid to (5, 5), M3, a 10 mm square of 40 lines, M5 and a rapid back: the records go out as
// the batches of ids 1 / 2-17 / 18-33 / 34-41 / 42. Each segment's source block is its index.
std::vector<MotionSegment> SquareJob() {
    std::vector<MotionSegment> job{Rapid(0, 0, 5, 5), Mcode(3, 5, 5)};
    const double corners[5][2] = {{5, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 5}};
    for (int side = 0; side < 4; ++side) {
        const double* a = corners[side];
        const double* b = corners[side + 1];
        for (int k = 0; k < 10; ++k) {
            job.push_back(Line(a[0] + (b[0] - a[0]) * k / 10.0, a[1] + (b[1] - a[1]) * k / 10.0,
                               a[0] + (b[0] - a[0]) * (k + 1) / 10.0, a[1] + (b[1] - a[1]) * (k + 1) / 10.0,
                               20));
        }
    }
    job.push_back(Mcode(5, 5, 5));
    job.push_back(Rapid(5, 5, 0, 0));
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
