// The status tick against the board simulator: what it takes over from the statuses, the alarm
// stop (once per alarm, every output, whatever stopped the job before), the arc trip, the
// link-lost report, the running rule with a pending plan and a step jog, and the segment lookup
// through the index of sent ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/LogChannels.h"
#include "job/AxisTriples.h"
#include "tests/support/TestSupport.h"
#include "tests/window_support/FrameHarness.h"

namespace {

using framehx::FrameHarness;

class MyFrameStatusTick : public testing::Test {
protected:
    void SetUp() override {
        h.ClickConnect();
        ASSERT_TRUE(h->session.connected.load());
        ASSERT_TRUE(h.Sim().WaitUntil(
            [](const boardsim::BoardModel& m) { return m.Record().CountOf(PacketType::FeedOverride) > 0; }));
        // The connect edge's own packet (output 2 as commanded) is out before a test's mark.
        ASSERT_TRUE(h.WaitTicks(2));
    }
    void TearDown() override {
        DiagLog.SetOption(false);
        if (h->session.connected.load()) h.ClickConnect();
    }
    // Lets `count` more statuses reach the tick.
    void Ticks(int count) {
        const std::uint64_t start = h->session.StatusesAccepted();
        ASSERT_TRUE(h.PumpUntil([&] { return h->session.StatusesAccepted() >= start + count; }));
        h.Pump();
    }
    // What the board received since `mark`, once at least `count` commands are there.
    std::vector<std::string> Commands(std::size_t mark, std::size_t count) {
        h.PumpUntil([&] { return h.CommandsSince(mark).size() >= count; });
        return h.CommandsSince(mark);
    }
    void Force(const boardsim::ForcedBits& bits) {
        h.Sim().WithModel([&](boardsim::BoardModel& m) { m.SetForcedBits(bits); });
    }
    std::string DiagLogText() {
        DiagLog.SetOption(false);
        return testsupport::ReadFile(h.Dir() / "Zelka_DiagLog.txt");
    }
    FrameHarness h;
};

std::vector<MotionSegment> Lines(int count, double fromX = 0) {
    std::vector<MotionSegment> program;
    for (int i = 0; i < count; ++i) {
        MotionSegment s;
        s.kind = 1;
        s.code = 1;
        s.x0 = fromX + i * 0.5;
        s.x1 = fromX + (i + 1) * 0.5;
        s.length = 0.5;
        s.feed = s.vStart = s.vEnd = 50;
        s.sourceIndex = i;
        program.push_back(s);
    }
    return program;
}

std::size_t Count(const std::vector<std::string>& commands, const std::string& name) {
    return static_cast<std::size_t>(std::count(commands.begin(), commands.end(), name));
}

TEST_F(MyFrameStatusTick, PositionsFollowTheStepCountersExceptOnAnUnscaledAxis) {
    {
        const std::lock_guard lock(h->positionMutex);
        h->machineY = 7;
    }
    axisStepsPerMm[1] = 0.0f;
    h->session.client.SendSetAxisPosition(kAxisX, 12.5);
    h->session.client.SendSetAxisPosition(kAxisY, 3);
    Ticks(3);
    const MachinePosition p = h->GetMachinePosition();
    EXPECT_DOUBLE_EQ(p.x, 12.5);
    EXPECT_DOUBLE_EQ(p.y, 7);  // no scale: keeps what it showed
    // A, slaved to X, reports X's counter, read in degrees with A's own scale.
    EXPECT_NEAR(h->machineA, 12.5 * 80 / h->controllerConfig.aStepsPerDeg, 1e-9);
    CopyAxisTriples(h->controllerConfig);
}

struct AlarmCase {
    const char* name;
    bool jobRunning;  // a job streams segments when the e-stop comes
    bool stopBefore;  // the job was already stopped for another reason
};

class MyFrameAlarmStop : public MyFrameStatusTick, public testing::WithParamInterface<AlarmCase> {};

TEST_P(MyFrameAlarmStop, EveryNewAlarmStopsTheBoardAndEveryOutputOnce) {
    const AlarmCase& c = GetParam();
    if (c.jobRunning) {
        h->session.InstallProgram(Lines(2000));
        h->session.isRunning = true;
        h->session.feedEnable = true;
        h->session.WakeFeeder();
        ASSERT_TRUE(h.PumpUntil([&] { return h.Sim().Record().CountOf(PacketType::SegmentBatch) > 0; }));
    }
    if (c.stopBefore) h->session.stop = true;
    h->session.reverseRunning = c.jobRunning;
    const std::size_t mark = h.PacketMark();
    h.Sim().WithModel([](boardsim::BoardModel& m) { m.SetInput(boardsim::SimInput::EStop, true); });
    Ticks(8);

    const std::vector<std::string> stop = {"StopMotion", "SetOut1 out1=0", "SetOut2 out2=0",
                                           "SetOut3 out3=0"};
    std::vector<std::string> commands = Commands(mark, 4);
    // Batches may have left before the stop, none after it.
    const auto first = std::find(commands.begin(), commands.end(), "StopMotion");
    ASSERT_NE(first, commands.end());
    EXPECT_EQ(std::vector<std::string>(first, commands.end()), stop);
    EXPECT_TRUE(h->eStopInput);
    EXPECT_TRUE(h->session.stop.load());
    EXPECT_FALSE(h->session.isRunning.load());
    EXPECT_FALSE(h->session.reverseRunning.load());
    EXPECT_FALSE(h->session.feedEnable.load());
    EXPECT_FALSE(h->thcOutputOn);
    {
        const std::lock_guard lock(h->session.segMutex);
        EXPECT_TRUE(h->session.segments.empty());
    }

    // Released (the latch stays), then pressed again: a new alarm, a new stop, once.
    h.Sim().WithModel([](boardsim::BoardModel& m) { m.SetInput(boardsim::SimInput::EStop, false); });
    Ticks(3);
    const std::size_t again = h.PacketMark();
    EXPECT_TRUE(h.CommandsSince(again).empty());
    h.Sim().WithModel([](boardsim::BoardModel& m) { m.SetInput(boardsim::SimInput::EStop, true); });
    Ticks(6);
    EXPECT_EQ(Commands(again, 4), stop);
}

INSTANTIATE_TEST_SUITE_P(Jobs, MyFrameAlarmStop,
                         testing::Values(AlarmCase{"Idle", false, false}, AlarmCase{"Running", true, false},
                                         AlarmCase{"AlreadyStopped", true, true}),
                         [](const testing::TestParamInfo<AlarmCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(MyFrameStatusTick, AnArcTripSwitchesTheTorchOffAndRecordsTheEvent) {
    // A running job with the torch on whose arc-voltage readings stop coming.
    h->planPending = true;
    h->session.isRunning = true;
    boardsim::ForcedBits bits;
    bits.ioSet = kIoTorchOn;
    bits.thcClear = kThcVoltageFresh;
    const std::size_t mark = h.PacketMark();
    Force(bits);
    ASSERT_TRUE(h.PumpUntil([&] { return h->eventCode == JobEvent::SensorLost; }));
    EXPECT_GE(Count(Commands(mark, 1), "SetOut1 out1=0"), 1u);
    EXPECT_FALSE(h->session.stop.load());
    h->planPending = false;
}

TEST_F(MyFrameStatusTick, LinkLostIsReportedOncePerEpisode) {
    DiagLog.SetOption(true);
    h->planPending = true;
    h->session.isRunning = true;
    boardsim::ForcedBits bits;
    bits.lfSet = LF_LINK_LOST;
    Force(bits);
    Ticks(6);
    EXPECT_EQ(h->eventCode, JobEvent::LinkLost);
    h->eventCode = JobEvent::ArcLost;
    Force({});
    Ticks(2);
    Force(bits);
    Ticks(3);
    EXPECT_EQ(h->eventCode, JobEvent::ArcLost);  // an event already recorded stays
    h->planPending = false;
    const std::string log = DiagLogText();
    std::size_t lines = 0;
    for (std::size_t at = 0;
         (at = log.find("[LINK]\tel firmware reporta LF_LINK_LOST", at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_EQ(lines, 2u) << log;
}

TEST_F(MyFrameStatusTick, APendingPlanCountsAsRunning) {
    DiagLog.SetOption(true);
    Ticks(2);
    EXPECT_FALSE(h->session.isRunning.load());
    h->planPending = true;
    Ticks(2);
    EXPECT_TRUE(h->session.isRunning.load());
    h->planPending = false;
    Ticks(2);
    EXPECT_FALSE(h->session.isRunning.load());
    const std::string log = DiagLogText();
    const auto on = log.find("[FSM]\tParado -> Corriendo");
    ASSERT_NE(on, std::string::npos) << log;
    EXPECT_NE(log.find("[FSM]\tCorriendo -> Parado", on), std::string::npos) << log;
}

TEST_F(MyFrameStatusTick, OnlyAStatusRequestedAfterTheStepJogEndsIt) {
    h->session.isRunning = true;
    h->stepJogInFlight = true;
    // The jog's packet "goes out" far in the future: every status is older, the flag holds.
    h->stepJogSeq = h->session.client.TakeSequenceIds(0) + 100000;
    Ticks(4);
    EXPECT_TRUE(h->stepJogInFlight);
    EXPECT_TRUE(h->session.isRunning.load());
    h->stepJogSeq = h->session.client.TakeSequenceIds(0);
    Ticks(3);
    EXPECT_FALSE(h->stepJogInFlight);
    EXPECT_FALSE(h->session.isRunning.load());
}

TEST_F(MyFrameStatusTick, SegmentsSentBeforeABarrierAreFoundWithoutTheIdMap) {
    std::vector<MotionSegment> program = Lines(5);
    MotionSegment m;
    m.isMcode = 1;
    m.code = 150;  // no macro file: passed over, but the id map starts afresh
    m.sourceIndex = 5;
    program.push_back(m);
    for (const MotionSegment& s : Lines(5, 2.5)) program.push_back(s);
    h->session.InstallProgram(program);
    h->session.feedEnable = true;
    h->session.WakeFeeder();
    ASSERT_TRUE(h.PumpUntil([&] {
        const std::lock_guard lock(h->session.segMutex);
        return h->session.nextIndex == h->session.segments.size();
    }));
    const std::lock_guard lock(h->session.segMutex);
    const std::vector<MotionSegment>& segments = h->session.segments;
    ASSERT_NE(segments[0].wireId, 0u);
    EXPECT_EQ(h->session.seqToIndex.count(segments[0].wireId), 0u);
    for (std::uint32_t k = 0; k < segments.size(); ++k) {
        if (segments[k].wireId == 0) continue;
        std::uint32_t index = 999;
        EXPECT_TRUE(h->FindSegmentIndex(segments[k].wireId, index)) << k;
        EXPECT_EQ(index, k);
    }
    std::uint32_t index = 999;
    EXPECT_FALSE(h->FindSegmentIndex(0, index));
    EXPECT_FALSE(h->FindSegmentIndex(segments.back().wireId + 1000, index));
    EXPECT_EQ(index, 999u);
}

}  // namespace
