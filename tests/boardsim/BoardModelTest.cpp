// The simulated board's machine model, driven directly (no socket): queue, hold, flush, counters,
// configuration, rejected datagrams, firmware, alarms, probing, jogging, arc.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/Md5.h"
#include "tests/boardsim/BoardSimTestSupport.h"
#include "tools/boardsim/BoardModel.h"

using namespace boardsim;
using boardsim::test::ModelDriver;
using boardsim::test::Segment;

namespace {

// A chain of unit moves along X starting at `fromX`, ids from `firstId`.
std::vector<SegmentRecord> Chain(std::uint32_t firstId, std::size_t n, float fromX = 0, float length = 1,
                                 float feed = 10) {
    std::vector<SegmentRecord> out;
    for (std::size_t i = 0; i < n; ++i) {
        // Each start is the end of the move before: Chain(40, 2, 1.0f) gives 1 to 2 and 2 to 3.
        // With the default length and feed a move takes 100 ms, which the times in the tests below
        // are built on.
        const float x0 = fromX + length * static_cast<float>(i);
        out.push_back(Segment(firstId + static_cast<std::uint32_t>(i), x0, 0, x0 + length, 0, feed));
    }
    return out;
}

// Each test gets a fresh board. `model` must stay declared before `board`, which is constructed
// from it.
class BoardModelTest : public ::testing::Test {
protected:
    BoardModel model;
    ModelDriver board{model};

    // Takes all waiting replies and keeps those answering `type`; the others are lost, so a test
    // that needs two types must not call this twice.
    std::vector<OutgoingReply> RepliesTo(PacketType type) {
        std::vector<OutgoingReply> out;
        for (const OutgoingReply& r : model.TakeReplies()) {
            if (r.answers == type) out.push_back(r);
        }
        return out;
    }
};

// `queued` leaves out the segment being executed, and `dropped` is `sent` minus `queued`.
struct CapacityCase {
    std::size_t capacity;
    std::size_t sent;
    std::size_t queued;
    std::uint32_t dropped;
};

TEST_F(BoardModelTest, QueueCapacityAndDrops) {
    const CapacityCase cases[] = {
        {255, 255, 255, 0},
        {255, 260, 255, 5},
        {4, 6, 4, 2},
        {1, 300, 1, 299},
    };
    for (const CapacityCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "capacity " << c.capacity << ", sent " << c.sent);
        BoardModel m;
        ModelDriver d(m);
        // One long move keeps the machine busy, so everything after it waits in the queue.
        d.Load(Segment(1, 0, 0, 1000, 0));
        // Set after the long move has left for execution, so the whole capacity is free for the
        // batch.
        m.SetQueueCapacity(c.capacity);
        // Starts at X = 1000, where the long move ends.
        d.Batch(Chain(2, c.sent, 1000));
        const StatusReply s = d.Poll();
        EXPECT_EQ(s.qFill, c.queued);
        // In the last case 299 drops show as 299 - 256 = 43 here, while the diagnostic reply below
        // carries the full count.
        EXPECT_EQ(s.droppedChords, static_cast<std::uint8_t>(c.dropped));  // u8, wraps
        EXPECT_EQ(d.Diag().droppedCount, c.dropped);
        EXPECT_EQ(m.Record().HighestQueueDepth(), c.queued);
        EXPECT_TRUE(m.Record().QueueDepthWithin(c.capacity));
        // The long move is still running, so no record of the batch has left the queue and the
        // counts above are exact.
        EXPECT_EQ(s.activeSeg, 1u);
    }
}

TEST_F(BoardModelTest, PauseFinishesTheShortSegmentThenHoldsTheQueue) {
    board.Batch(Chain(10, 3));  // three 1 mm moves at 10 mm/s: 100 ms each
    // Halfway through segment 10, which has 50 ms left; the 60 ms advanced after the pause carry
    // it past its end.
    model.Advance(50);
    board.Simple(PacketType::PauseMotion);
    StatusReply s = board.Poll();
    EXPECT_TRUE(s.MotionActive());  // decelerating to the end of segment 10
    EXPECT_FALSE(s.MotionPaused());
    model.Advance(60);
    s = board.Poll();
    EXPECT_TRUE(s.MotionPaused());
    EXPECT_FALSE(s.MotionActive());
    EXPECT_EQ(s.lastExecSeg, 10u);
    // Segments 11 and 12 wait. However long the hold lasts, they must not start.
    EXPECT_EQ(s.qFill, 2u);

    model.Advance(5000);
    s = board.Poll();
    EXPECT_EQ(s.qFill, 2u);
    // Segment 10 ended at X = 1 mm, and the default scale is 272 steps per mm.
    EXPECT_EQ(s.stepsX, 272);

    // While held: outputs, axis positions and jogs still work, and the queue stays.
    board.Send(EncodeSetOut(PacketType::SetOut2, board.NextSeq(), true));
    // 1600 steps are 1 mm on Z; at 20 mm/s that takes 50 ms, well within the 100 ms allowed. The
    // opposite jog then brings the counter back to 0.
    board.Send(EncodeJog(board.NextSeq(), JogCommand{kAxisZ, 1, 1600, 20.0}));
    model.Advance(100);
    EXPECT_EQ(board.Poll().stepsZ, 1600);
    board.Send(EncodeJog(board.NextSeq(), JogCommand{kAxisZ, -1, 1600, 20.0}));
    model.Advance(100);
    board.SetAxis(kAxisA, 12.5);
    s = board.Poll();
    EXPECT_EQ(s.stepsZ, 0);
    EXPECT_EQ(s.qFill, 2u);
    EXPECT_TRUE(s.MotionPaused());
    EXPECT_TRUE(model.Output(2));
    // Read from the position rather than from stepsA, because A's counter follows X in the default
    // configuration.
    EXPECT_DOUBLE_EQ(model.Position()[3], 12.5);

    board.Simple(PacketType::ResumeMotion);
    // The two remaining moves need 200 ms.
    model.Advance(300);
    s = board.Poll();
    EXPECT_TRUE(s.BoardDrained());
    EXPECT_EQ(s.qFill, 0u);
    EXPECT_EQ(s.lastExecSeg, 12u);
    EXPECT_EQ(s.activeSeg, 12u);  // keeps the last id after draining
    // Segment 11 starts at X = 1, exactly where the hold left the axis.
    EXPECT_TRUE(model.Record().NoStartPointMismatch());
}

// Unlike a short segment, a long one is not finished first: the machine stops partway and the rest
// is run after the resume.
TEST_F(BoardModelTest, PauseOnALongSegmentHoldsOnIt) {
    board.Load(Segment(1, 0, 0, 100, 0));  // 10 s
    model.Advance(100);
    board.Simple(PacketType::PauseMotion);
    // No time passes between this poll and the next, so this is the resting position to compare
    // with after two seconds.
    const std::int32_t heldAt = board.Poll().stepsX;
    EXPECT_TRUE(board.Poll().MotionPaused());
    model.Advance(2000);
    EXPECT_EQ(board.Poll().stepsX, heldAt);
    board.Simple(PacketType::ResumeMotion);
    // About 9.9 s of the move remain. The end at 100 mm x 272 = 27200 steps shows that nothing was
    // lost by the hold.
    model.Advance(10000);
    EXPECT_EQ(board.Poll().lastExecSeg, 1u);
    EXPECT_EQ(board.Poll().stepsX, 27200);
}

// A pause with nothing to pause must not be remembered, or the segment loaded next would never
// run.
TEST_F(BoardModelTest, PauseWhileIdleHoldsNothing) {
    board.Simple(PacketType::PauseMotion);
    board.Load(Segment(1, 0, 0, 1, 0));
    model.Advance(200);
    const StatusReply s = board.Poll();
    EXPECT_FALSE(s.MotionPaused());
    EXPECT_EQ(s.lastExecSeg, 1u);
}

TEST_F(BoardModelTest, FlushEmptiesTheQueueAndLeavesTheHold) {
    board.Batch(Chain(20, 4));
    // The pause comes during segment 20, which still runs to X = 1; segments 21 to 23 are what the
    // flush removes.
    model.Advance(50);
    board.Simple(PacketType::PauseMotion);
    model.Advance(100);
    ASSERT_TRUE(board.Poll().MotionPaused());
    board.Simple(PacketType::FlushQueue);
    StatusReply s = board.Poll();
    EXPECT_EQ(s.qFill, 0u);
    EXPECT_TRUE(s.QueueEmpty());
    EXPECT_FALSE(s.MotionPaused());
    // Records after a flush run at once, without ResumeMotion, from where the machine stands.
    board.Batch(Chain(40, 2, 1.0f));
    // The two new moves take 200 ms. They start at X = 1, where segment 20 ended, so the mismatch
    // check at the end holds.
    model.Advance(250);
    s = board.Poll();
    EXPECT_EQ(s.lastExecSeg, 41u);
    EXPECT_TRUE(s.BoardDrained());
    EXPECT_TRUE(model.Record().NoStartPointMismatch());
}

TEST_F(BoardModelTest, StopDropsTheQueueAndKeepsTheLastCompletedId) {
    board.Batch(Chain(1, 5));
    // Segment 1 ended at 100 ms and segment 2 is half done, so the stop cuts it: 2 stays the
    // active id but never becomes the last executed one.
    model.Advance(150);
    board.Simple(PacketType::StopMotion);
    const StatusReply s = board.Poll();
    EXPECT_EQ(s.qFill, 0u);
    EXPECT_FALSE(s.MotionActive());
    EXPECT_EQ(s.lastExecSeg, 1u);
    EXPECT_EQ(s.activeSeg, 2u);
}

TEST_F(BoardModelTest, StepCountersFollowTheConfiguration) {
    struct Case {
        std::uint8_t axis;
        double position;
        // A pointer to member, so that one loop can read a different counter of the reply for each
        // row.
        std::int32_t StatusReply::*counter;
        std::int32_t expected;
    };
    // Expected values are position times steps per mm, rounded to nearest: -2.5 x 272 = -680, and
    // -0.001 x 1600 = -1.6 becomes -2, where truncation would give -1.
    const Case defaults[] = {
        {kAxisX, 10.0, &StatusReply::stepsX, 2720},    {kAxisX, -2.5, &StatusReply::stepsX, -680},
        {kAxisY, 1.0, &StatusReply::stepsY, 353},      {kAxisZ, -0.001, &StatusReply::stepsZ, -2},
        {kAxisZ, 100.0, &StatusReply::stepsZ, 160000},
    };
    for (const Case& c : defaults) {
        board.SetAxis(c.axis, c.position);
        EXPECT_EQ(board.Poll().*c.counter, c.expected) << "axis " << int{c.axis} << " at " << c.position;
    }

    // A follows X while slaved (the default), and runs on its own otherwise.
    board.SetAxis(kAxisX, 10.0);
    // Setting A to 90 does not show in its counter while it is slaved: stepsA repeats X's 10 x 272
    // = 2720.
    board.SetAxis(kAxisA, 90.0);
    EXPECT_EQ(board.Poll().stepsA, 2720);
    ControllerConfig config = DefaultControllerConfig();
    config.aSlaveOf = 0;
    config.xStepsPerMm = 100;
    board.Config(config);
    StatusReply s = board.Poll();
    EXPECT_EQ(s.stepsA, 1600);  // round(90 x 17.778)
    EXPECT_EQ(s.stepsX, 1000);  // the same 10 mm at the new scale

    // Motion: a move to X = 20 ends on round(20 x 100).
    board.SetAxis(kAxisZ, 0);
    // The start (10, 1) is where the SetAxis calls above left X and Y; changing those rows means
    // changing this segment too.
    board.Load(Segment(7, 10, 1, 20, 1));
    // 10 mm take one second at the driver's default feed, plus a margin.
    model.Advance(1100);
    EXPECT_EQ(board.Poll().stepsX, 2000);
    EXPECT_TRUE(model.Record().NoStartPointMismatch());
}

TEST_F(BoardModelTest, GetConfigReplyVariants) {
    struct Case {
        GetConfigMode mode;
        std::size_t expectedLength;  // 0: no reply
    };
    // Late counts as no reply here because nothing is sent at once. It must stay the last row: the
    // checks after the loop wait for its answer.
    const Case cases[] = {{GetConfigMode::Full, 126},
                          {GetConfigMode::Short, 60},
                          {GetConfigMode::HeaderOnly, 8},
                          {GetConfigMode::Silent, 0},
                          {GetConfigMode::Late, 0}};
    for (const Case& c : cases) {
        GetConfigBehaviour behaviour;
        behaviour.mode = c.mode;
        behaviour.lateMs = 600;
        model.SetGetConfigBehaviour(behaviour);
        // NextSeq tells the number the next packet will carry, so it is read just before sending
        // and compared with the reply's header.
        const std::uint32_t seq = board.NextSeq();
        board.Simple(PacketType::GetConfig);
        const std::vector<OutgoingReply> replies = RepliesTo(PacketType::GetConfig);
        ASSERT_EQ(replies.size(), c.expectedLength == 0 ? 0u : 1u);
        if (replies.empty()) continue;
        const OutgoingReply& r = replies[0];
        EXPECT_EQ(r.length, c.expectedLength);
        EXPECT_EQ(r.to, board.Console());
        PacketHeader header;
        ASSERT_TRUE(DecodeHeader(r.bytes.data(), r.length, header));
        EXPECT_EQ(header, MakeHeader(PacketType::GetConfig, seq));
    }
    // The late reply leaves after its delay.
    model.Advance(599);
    // One millisecond short of the 600 ms delay nothing may have left; the next millisecond
    // releases the reply.
    EXPECT_TRUE(RepliesTo(PacketType::GetConfig).empty());
    model.Advance(1);
    const std::vector<OutgoingReply> late = RepliesTo(PacketType::GetConfig);
    ASSERT_EQ(late.size(), 1u);
    ControllerConfig reported;
    // The configuration follows the 8-byte header.
    ASSERT_TRUE(DecodeControllerConfig(late[0].bytes.data() + 8, late[0].length - 8, reported));
    // Its own address and port, its firmware version and serial number in the board bytes.
    EXPECT_EQ(reported.ipAddress, 0x7F000001u);
    EXPECT_EQ(reported.port, 2055);
    EXPECT_EQ(reported.fwMajor, 1);
    EXPECT_EQ(reported.fwMinor, 4);
    EXPECT_EQ(reported.fwPatch, 2);
    EXPECT_EQ(reported.serialLow, 0x5A4C0001u);
    EXPECT_EQ(reported.serialHigh, 0u);
    EXPECT_EQ(reported.xStepsPerMm, 272.0f);
}

TEST_F(BoardModelTest, SetConfigKeepsTheBoardBytesAndSaveIsRecordedApart) {
    ControllerConfig config = DefaultControllerConfig();
    config.xStepsPerMm = 100;
    // Version and serial number belong to the board. These values differ from its own on purpose,
    // to show that a console cannot overwrite them.
    config.fwMajor = 9;
    config.serialLow = 1234;
    board.Config(config);
    EXPECT_EQ(model.CurrentConfig().xStepsPerMm, 100.0f);
    EXPECT_EQ(model.CurrentConfig().fwMajor, 1);
    EXPECT_EQ(model.CurrentConfig().serialLow, 0x5A4C0001u);
    // SetConfig changes only the configuration in use; the stored copy keeps the old scale until
    // SaveConfig.
    EXPECT_EQ(model.StoredConfig().xStepsPerMm, 272.0f);
    EXPECT_EQ(model.SetConfigCount(), 1u);
    EXPECT_EQ(model.SaveConfigCount(), 0u);
    board.Simple(PacketType::SaveConfig);
    EXPECT_EQ(model.StoredConfig().xStepsPerMm, 100.0f);
    EXPECT_EQ(model.SaveConfigCount(), 1u);
}

TEST_F(BoardModelTest, RejectedDatagramsAreIgnoredAndCounted) {
    // Takes the encoded datagram by value, so the good original can be reused for several bad
    // variants.
    auto withByte = [](auto bytes, std::size_t at, std::uint8_t value) {
        bytes[at] = value;
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    };
    // Cuts the datagram or pads it with zeros, leaving the remaining bytes as they were.
    auto resized = [](auto bytes, std::size_t length) {
        std::vector<std::uint8_t> v(bytes.begin(), bytes.end());
        v.resize(length, 0);
        return v;
    };
    const auto status = EncodeSimpleCommand(PacketType::RequestStatus, 5);
    const auto torchOn = EncodeSetOut(PacketType::SetOut1, 6, true);
    SegmentBatchBuffer batch{};
    const std::vector<SegmentRecord> two = Chain(1, 2);
    EncodeSegmentBatch(7, two.data(), 2, batch);
    // Has the right size for 17 records and a valid header and count field (the first 12 bytes),
    // then gets 17 as its count. Only the number of records is wrong, so the size check cannot be
    // what rejects it.
    std::vector<std::uint8_t> badBatch17(SegmentBatchSize(17), 0);
    std::copy(batch.begin(), batch.begin() + 12, badBatch17.begin());
    badBatch17[8] = 17;
    // Several rows derive from commands that would switch the torch on or queue moves, so one
    // wrongly accepted would show in the status checked at the end.
    const std::vector<std::vector<std::uint8_t>> bad = {
        withByte(status, 1, 0x5B),            // magic
        withByte(status, 2, 2),               // version 2
        withByte(torchOn, 2, 0),              // version 0 of a command that would act
        resized(status, 9),                   // one byte too long
        resized(status, 7),                   // shorter than a header
        withByte(status, 3, 99),              // unknown type
        resized(withByte(status, 3, 9), 48),  // a board-to-console type
        resized(torchOn, 11),                 // SetOut1 one byte short
        resized(withByte(batch, 8, 0), 12),   // batch of zero records
        badBatch17,                           // batch of 17 records
        resized(batch, SegmentBatchSize(1)),  // count 2, one record long
    };
    for (const std::vector<std::uint8_t>& datagram : bad) {
        board.Send(datagram.data(), datagram.size());
        EXPECT_TRUE(model.TakeReplies().empty());
        // The record keeps rejected datagrams too, marked as such, so a test can tell a refused
        // packet from one that never arrived.
        EXPECT_EQ(model.Record().Packets().back().disposition, Disposition::Rejected);
    }
    const DiagReply diag = board.Diag();
    // Each bad datagram counts once, and the good requests sent by the driver do not add to it.
    EXPECT_EQ(diag.rejectedCount, bad.size());
    const StatusReply s = board.Poll();
    EXPECT_FALSE(s.TorchOutputOn());
    EXPECT_EQ(s.qFill, 0u);
    EXPECT_EQ(s.activeSeg, 0u);
}

// No time passes between the commands and the poll: the status must already show all of them, in
// the order they were sent.
TEST_F(BoardModelTest, StatusReflectsEveryEarlierPacket) {
    board.Send(EncodeSetOut(PacketType::SetOut1, board.NextSeq(), true));
    board.SetAxis(kAxisX, 1.0);
    board.Send(EncodeFeedOverride(board.NextSeq(), 50));
    // Starts at X = 1, where SetAxis just put the axis. The first record goes straight into
    // execution, so only the second is counted as queued.
    board.Batch({Segment(3, 1, 0, 2, 0), Segment(4, 2, 0, 3, 0)});
    const std::uint32_t seq = board.NextSeq();
    const StatusReply s = board.Poll();
    EXPECT_EQ(s.header, MakeHeader(PacketType::StatusReply, seq));
    EXPECT_TRUE(s.TorchOutputOn());
    EXPECT_EQ(s.stepsX, 272);
    EXPECT_EQ(s.activeSeg, 3u);
    EXPECT_EQ(s.qFill, 1u);
    EXPECT_TRUE(s.MotionActive());
    EXPECT_TRUE(s.MotionBusyBit());
    EXPECT_FALSE(s.QueueEmpty());
    // Half the feed: 1 mm at 5 mm/s takes 200 ms.
    model.Advance(150);
    // At full feed the move would have ended after 100 ms, so not being done at 150 ms proves the
    // override reached it. The next poll, at 210 ms, is past the 200 ms needed.
    EXPECT_EQ(board.Poll().lastExecSeg, 0u);
    model.Advance(60);
    EXPECT_EQ(board.Poll().lastExecSeg, 3u);
}

TEST_F(BoardModelTest, SegmentIdDiagnosticsAndHelpers) {
    board.Batch({Segment(0xFFFFFFFEu, 0, 0, 1, 0), Segment(0xFFFFFFFFu, 1, 0, 2, 0), Segment(0, 2, 0, 3, 0),
                 Segment(5, 3, 0, 4, 0)});  // across the wrap, then a hole of four
    // Neither the step from 0xFFFFFFFF to 0 nor the hole counts as falling; only the repeated id
    // below breaks the rule.
    EXPECT_TRUE(model.Record().WireIdsStrictlyRising());
    board.Load(Segment(5, 4, 0, 5, 0));  // repeated
    EXPECT_FALSE(model.Record().WireIdsStrictlyRising());
    const DiagReply diag = board.Diag();
    // Ids 1 to 4 are missing between 0 and 5.
    EXPECT_EQ(diag.skippedCount, 4u);
    EXPECT_EQ(diag.repeatedCount, 1u);

    // Taken before the load so that PacketsSince sees that one packet and none of the earlier
    // ones.
    const std::size_t mark = model.Record().Mark();
    board.Load(Segment(6, 9, 0, 10, 0));  // starts 4 mm away from where the queue ends
    // Lets the five queued 1 mm moves finish, so that segment 6 is reached. The machine then
    // stands at X = 5 while the record says 9, hence the distance of 4.
    model.Advance(2000);
    EXPECT_EQ(model.Record().PacketsSince(mark).size(), 1u);
    ASSERT_EQ(model.Record().Mismatches().size(), 1u);
    EXPECT_EQ(model.Record().Mismatches()[0].segmentId, 6u);
    EXPECT_NEAR(model.Record().Mismatches()[0].distance, 4.0, 1e-9);
}

// A board that counts no holes and no repeats still runs what it gets as it gets it: the
// records after a hole, then a repeated one again.
TEST_F(BoardModelTest, ABoardThatCountsNoHolesOrRepeatsRunsThemAll) {
    model.SetCountsHolesAndRepeats(false);
    // The positions run on without a gap, 0 to 2, 2 to 4 and 4 to 5, so the ids are the only
    // irregular thing about these records.
    board.Batch(Chain(1, 2));
    board.Batch(Chain(7, 2, 2));         // a hole of four
    board.Load(Segment(8, 4, 0, 5, 0));  // repeated
    // Five records were sent and none was refused.
    EXPECT_EQ(model.QueueDepth(), 4u);   // the first is running
    model.Advance(5000);
    EXPECT_EQ(board.Poll().lastExecSeg, 8u);
    const DiagReply diag = board.Diag();
    EXPECT_EQ(diag.skippedCount, 0u);
    EXPECT_EQ(diag.repeatedCount, 0u);
    // Counting again: the first record it then looks at is where it starts from.
    model.SetCountsHolesAndRepeats(true);
    board.Load(Segment(9, 5, 0, 6, 0));
    board.Load(Segment(11, 6, 0, 7, 0));
    // Only id 10 is missing between 9 and 11.
    EXPECT_EQ(board.Diag().skippedCount, 1u);
}

// ---------------------------------------------------------------------------------------------
// Firmware

class FirmwareTest : public BoardModelTest {
protected:
    // 5000 bytes is above the smallest accepted size and not a multiple of 960, so the transfer
    // ends with a short block.
    std::vector<std::uint8_t> image = std::vector<std::uint8_t>(5000);
    Md5Digest digest{};

    void SetUp() override {
        // The pattern makes blocks differ: byte 0 is 3 and byte 960 is 67. Blocks stored in the
        // wrong place would therefore change the digest.
        for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 3);
        ASSERT_TRUE(ComputeMd5(image.data(), image.size(), digest));
    }
    FwAck Exchange(const std::uint8_t* data, std::size_t length) {
        // Drops replies left from earlier packets, so the single one expected below can only
        // answer this datagram.
        model.TakeReplies();
        board.Send(data, length);
        FwAck ack;
        const std::vector<OutgoingReply> replies = model.TakeReplies();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function
        // that returns a value. Without a reply the caller gets a default FwAck.
        EXPECT_EQ(replies.size(), 1u);
        if (!replies.empty()) {
            EXPECT_TRUE(DecodeFwAck(replies[0].bytes.data(), replies[0].length, ack));
        }
        return ack;
    }
    FwAck Begin(std::uint32_t seq, std::uint32_t size, const Md5Digest& md5) {
        const auto bytes = EncodeFwBegin(seq, FwBeginCommand{size, md5});
        return Exchange(bytes.data(), bytes.size());
    }
    FwAck Block(std::uint32_t seq, std::uint32_t offset) {
        FwBlockBuffer buffer{};
        // `offset` must lie inside the image, or the unsigned subtraction wraps. The last block,
        // at 4800, gets the remaining 200 bytes.
        const std::size_t n = std::min<std::size_t>(960, image.size() - offset);
        const std::size_t length = EncodeFwBlock(seq, offset, image.data() + offset, n, buffer);
        return Exchange(buffer.data(), length);
    }
    FwAck Simple(std::uint32_t seq, PacketType type) {
        const auto bytes = EncodeSimpleCommand(type, seq);
        return Exchange(bytes.data(), bytes.size());
    }
    // Announces and sends the whole image; returns the next free sequence number.
    std::uint32_t SendImage(std::uint32_t seq, const Md5Digest& md5) {
        // Every datagram uses up one number: starting from 1001, the begin takes 1001, the six
        // blocks 1002 to 1007, and 1008 is returned.
        EXPECT_EQ(Begin(seq++, static_cast<std::uint32_t>(image.size()), md5).status, kFwOk);
        for (std::uint32_t offset = 0; offset < image.size(); offset += 960) {
            EXPECT_EQ(Block(seq++, offset).status, kFwOk);
        }
        return seq;
    }
};

TEST_F(FirmwareTest, VerifiedImageRestartsTheBoardWithTheNewVersion) {
    std::uint32_t seq = SendImage(1001, digest);
    EXPECT_EQ(model.Firmware().BlocksStored(), 6u);  // five of 960 and one of 200
    // Must be set before FwFinish, which starts the restart that brings this version in.
    model.SetNextFirmwareVersion(2, 0, 1);
    const FwAck done = Simple(seq++, PacketType::FwFinish);
    EXPECT_EQ(done.status, kFwInstalled);
    // `seq` was already advanced after the finish was sent, so the number to be echoed is one
    // less.
    EXPECT_EQ(done.header.sequenceId, seq - 1);

    // Silent for at least a second.
    model.Advance(1000);
    board.Simple(PacketType::RequestStatus);
    board.Simple(PacketType::DiagRequest);
    // Requests that arrive during the restart are lost, not answered later.
    EXPECT_TRUE(model.TakeReplies().empty());
    model.Advance(200);
    ASSERT_FALSE(model.Restarting());
    const DiagReply diag = board.Diag();
    // Uptime starts again with the restart. The expected 0 depends on the 1000 + 200 ms advanced
    // above; a longer wait would no longer read 0.
    EXPECT_EQ(diag.uptimeMs, 0u);
    EXPECT_EQ(diag.resetReason, kResetSoftware);
    EXPECT_EQ(diag.fwMajor, 2);
    EXPECT_EQ(diag.fwMinor, 0);
    EXPECT_EQ(diag.fwPatch, 1);
    // The new version must show in the configuration reply as well as in the diagnostic one.
    EXPECT_EQ(model.ReportedConfig().fwMajor, 2);
}

TEST_F(FirmwareTest, DigestMismatchKeepsTheOldImage) {
    Md5Digest wrong = digest;
    // Flipping all bits of one byte guarantees a different digest. The begin and the blocks are
    // still accepted; the mismatch only comes out at FwFinish.
    wrong[0] ^= 0xFF;
    const std::uint32_t seq = SendImage(2001, wrong);
    EXPECT_EQ(Simple(seq, PacketType::FwFinish).status, kFwBadDigest);
    EXPECT_FALSE(model.Restarting());
    // Still answering at once, with patch number 2 below, means that the old firmware kept
    // running.
    EXPECT_EQ(board.Poll().header.type, TypeCode(PacketType::StatusReply));
    EXPECT_EQ(board.Diag().fwPatch, 2);
}

TEST_F(FirmwareTest, BlocksOutOfOrderResendsAndAbort) {
    EXPECT_EQ(Begin(10, static_cast<std::uint32_t>(image.size()), digest).status, kFwOk);
    EXPECT_EQ(Block(11, 0).status, kFwOk);
    const FwAck wrongOffset = Block(12, 1920);
    EXPECT_EQ(wrongOffset.status, kFwWrongOffset);
    // A refusal names the offset the board expects, 960 here, so a sender knows where to go on.
    // The rejected block does not move it.
    EXPECT_EQ(wrongOffset.offset, 960u);
    // A resend of an acknowledged block gets the same acknowledgement and stores nothing twice.
    const FwAck again = Block(11, 0);
    EXPECT_EQ(again.status, kFwOk);
    EXPECT_EQ(again.header.sequenceId, 11u);
    EXPECT_EQ(model.Firmware().BlocksStored(), 1u);
    EXPECT_EQ(model.Firmware().ExpectedOffset(), 960u);
    // Only 960 of the 5000 announced bytes have arrived. The refusal leaves the transfer open, so
    // the abort that follows still has something to end.
    EXPECT_EQ(Simple(13, PacketType::FwFinish).status, kFwIncomplete);
    EXPECT_EQ(Simple(14, PacketType::FwAbort).status, kFwOk);
    EXPECT_FALSE(model.Firmware().Active());
    // 960 was the right next offset before the abort, so the refusal is due to the closed transfer
    // and not to the offset.
    EXPECT_EQ(Block(15, 960).status, kFwRefused);  // no transfer open any more
}

TEST_F(FirmwareTest, BeginRefusals) {
    struct Case {
        const char* name;
        std::uint32_t size;
        std::uint8_t reason;  // 0: accepted
    };
    // Both limits are tested on either side: the smallest and largest accepted sizes, each next to
    // the first refused one. The two accepted begins also show that an open transfer does not
    // block a new begin.
    const Case sizes[] = {{"4095 bytes", 4095, kFwReasonSize},
                          {"4096 bytes", 4096, 0},
                          {"3342336 bytes", 3342336, 0},
                          {"3342337 bytes", 3342337, kFwReasonSize}};
    std::uint32_t seq = 100;
    for (const Case& c : sizes) {
        const FwAck ack = Begin(seq++, c.size, digest);
        EXPECT_EQ(ack.status, c.reason == 0 ? kFwOk : kFwRefused) << c.name;
        EXPECT_EQ(ack.reason, c.reason) << c.name;
    }
    model.InjectFwBeginRefusal(kFwReasonPartition);
    EXPECT_EQ(Begin(seq++, 5000, digest).reason, kFwReasonPartition);
    EXPECT_EQ(Begin(seq++, 5000, digest).reason, 0);  // injected once

    // From here each refusal has its own cause, and the earlier ones are removed first, so the
    // reason returned is not hidden by another.
    board.Send(EncodeSetOut(PacketType::SetOut1, 1, true));
    EXPECT_EQ(Begin(seq++, 5000, digest).reason, kFwReasonTorchOn);
    board.Send(EncodeSetOut(PacketType::SetOut1, 2, false));
    board.Batch(Chain(1, 3));
    EXPECT_EQ(Begin(seq++, 5000, digest).reason, kFwReasonMoving);
    board.Simple(PacketType::PauseMotion);
    // The pause lets segment 1 finish. The machine then stands still with two segments waiting,
    // which changes the reason from moving to queue not empty.
    model.Advance(200);
    ASSERT_TRUE(model.Held());
    EXPECT_EQ(Begin(seq++, 5000, digest).reason, kFwReasonQueueNotEmpty);
    // Empties the queue, so that the alarm is the only cause left.
    board.Simple(PacketType::StopMotion);
    model.SetInput(SimInput::EStop, true);
    EXPECT_EQ(Begin(seq++, 5000, digest).reason, kFwReasonAlarm);
    // Status requests are answered throughout.
    EXPECT_TRUE(board.Poll().EStopActive());
}

// ---------------------------------------------------------------------------------------------
// Inputs, alarms, probing, jogging, arc

TEST_F(BoardModelTest, EStopStopsLatchesAndNeedsAReleaseAndReset) {
    board.Batch(Chain(1, 5));
    model.Advance(50);
    // Acts at once: the poll that follows sees the stop without any time advanced.
    model.SetInput(SimInput::EStop, true);
    StatusReply s = board.Poll();
    EXPECT_FALSE(s.MotionActive());
    EXPECT_EQ(s.qFill, 0u);
    EXPECT_TRUE(s.EStopActive());
    EXPECT_TRUE(s.EStopLatched());
    // Refused records have a counter of their own, so queue drops keep meaning that the queue was
    // full.
    board.Batch(Chain(6, 2));  // refused while in alarm, not counted as queue drops
    EXPECT_EQ(model.RefusedInAlarmCount(), 2u);
    EXPECT_EQ(board.Poll().droppedChords, 0u);

    board.Simple(PacketType::ResetController);
    EXPECT_TRUE(board.Poll().EStopLatched());  // the input is still pressed
    model.SetInput(SimInput::EStop, false);
    // Releasing the input is not enough either: the latch needs a reset after the release, in that
    // order.
    EXPECT_TRUE(board.Poll().EStopLatched());
    board.Simple(PacketType::HardwareReset);
    s = board.Poll();
    EXPECT_EQ(s.lf, 0u);
    // Starts at the place where the emergency stop left X, since segment 1 was cut partway.
    board.Load(Segment(8, static_cast<float>(model.Position()[0]), 0, 1, 0));
    EXPECT_EQ(board.Poll().activeSeg, 8u);
}

TEST_F(BoardModelTest, DisabledInputsAreNeverReported) {
    ControllerConfig config = DefaultControllerConfig();
    config.eStopEnabled = 0;
    config.xLimitEnabled = config.yLimitEnabled = config.zLimitEnabled = 0;
    config.probeEnabled = 0;
    board.Config(config);
    model.SetInput(SimInput::EStop, true);
    model.SetInput(SimInput::LimitX, true);
    model.SetInput(SimInput::Probe, true);
    // A move is loaded with the inputs active to show that they neither raise an alarm nor block
    // motion.
    board.Load(Segment(1, 0, 0, 1, 0));
    const StatusReply s = board.Poll();
    EXPECT_EQ(s.lf, 0u);
    EXPECT_FALSE(s.ProbeInputActive());
    EXPECT_TRUE(s.MotionActive());
}

TEST_F(BoardModelTest, LimitAtAPositionStopsTheJobButJogsStillMove) {
    // The flag is false for an axis rising to the position, as here; the probe test passes true
    // for one coming down to it.
    model.ScheduleInputAtPosition(SimInput::LimitX, true, PositionCondition{kAxisX, false, 5.0});
    board.Batch({Segment(1, 0, 0, 10, 0), Segment(2, 10, 0, 20, 0)});
    // Long enough for both moves to reach X = 20 if the limit did not stop them.
    model.Advance(2000);
    StatusReply s = board.Poll();
    EXPECT_TRUE(s.LimitXActive());
    EXPECT_EQ(s.qFill, 0u);
    EXPECT_FALSE(s.MotionActive());
    // At 10 mm/s the axis covers 0.01 mm in a millisecond, so the tolerance allows about one
    // millisecond of overrun.
    EXPECT_NEAR(model.Position()[0], 5.0, 0.011);
    // 272 steps are 1 mm, away from the switch. The limit input is still active, so this shows
    // that an operator can drive off it.
    board.Send(EncodeJog(board.NextSeq(), JogCommand{kAxisX, -1, 272, 10.0}));
    model.Advance(200);
    EXPECT_NEAR(model.Position()[0], 4.0, 0.011);
}

TEST_F(BoardModelTest, TimedInputEvent) {
    model.ScheduleInputAt(SimInput::LimitZ, true, 100);
    // Checked one millisecond before the event and exactly on it.
    model.Advance(99);
    EXPECT_FALSE(board.Poll().LimitZActive());
    model.Advance(1);
    EXPECT_TRUE(board.Poll().LimitZActive());
}

TEST_F(BoardModelTest, ProbeResults) {
    struct Case {
        const char* name;
        bool trigger;
        bool disabled;
        std::uint8_t result;
        std::int32_t stepsZ;  // expected within 0.01 mm (16 steps)
    };
    // At 1600 steps per mm the surface at -5 mm gives -8000, and the full travel of 20 mm without
    // contact gives -32000. A disabled probe must not move at all.
    const Case cases[] = {{"surface at -5", true, false, kProbeTripped, -8000},
                          {"no surface", false, false, kProbeTravelUsedUp, -32000},
                          {"probe disabled", true, true, kProbeRefusedDisabled, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A board per case, so that neither a trigger nor a position carries over to the next one.
        BoardModel m;
        ModelDriver d(m);
        if (c.trigger) m.SetProbeTrigger(PositionCondition{kAxisZ, true, -5.0});
        if (c.disabled) {
            ControllerConfig config = DefaultControllerConfig();
            config.probeEnabled = 0;
            d.Config(config);
        }
        const std::uint32_t seq = d.NextSeq();
        d.Send(EncodeProbeMove(seq, ProbeMoveCommand{kAxisZ, -1, 10.0f, 20.0f}));
        // The longest case needs 2 s: 20 mm at 10 mm/s.
        m.Advance(3000);
        std::vector<OutgoingReply> replies;
        for (const OutgoingReply& r : m.TakeReplies()) {
            if (r.answers == PacketType::ProbeMove) replies.push_back(r);
        }
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].to, d.Console());
        ProbeReply reply;
        ASSERT_TRUE(DecodeProbeReply(replies[0].bytes.data(), replies[0].length, reply));
        // The reply carries the number of the ProbeMove that started it, although it leaves only
        // when the probing ends.
        EXPECT_EQ(reply.header, MakeHeader(PacketType::ProbeReply, seq));
        EXPECT_EQ(reply.result, c.result);
        EXPECT_NEAR(reply.stepsZ, c.stepsZ, 16);
        EXPECT_FALSE(d.Poll().MotionActive());
    }
}

TEST_F(BoardModelTest, ProbeRefusedWhileBusyAndAbortedByFlush) {
    board.Load(Segment(1, 0, 0, 10, 0));
    board.Send(EncodeProbeMove(board.NextSeq(), ProbeMoveCommand{kAxisZ, -1, 10.0f, 20.0f}));
    std::vector<OutgoingReply> replies = RepliesTo(PacketType::ProbeMove);
    ASSERT_EQ(replies.size(), 1u);
    // Byte 8 is the first after the header and holds the result.
    EXPECT_EQ(replies[0].bytes[8], kProbeRefusedBusy);

    board.Simple(PacketType::StopMotion);
    // A probe refused during a jog leaves the jog running.
    board.Send(EncodeJog(board.NextSeq(), JogCommand{kAxisY, 1, 0, 10.0}));
    board.Send(EncodeProbeMove(board.NextSeq(), ProbeMoveCommand{kAxisZ, -1, 10.0f, 20.0f}));
    replies = RepliesTo(PacketType::ProbeMove);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].bytes[8], kProbeRefusedBusy);
    // A refusal must not touch the motion that caused it.
    EXPECT_TRUE(board.Poll().MotionActive());
    board.Simple(PacketType::StopJog);

    board.Send(EncodeProbeMove(board.NextSeq(), ProbeMoveCommand{kAxisZ, -1, 10.0f, 20.0f}));
    // 1 mm of the 20 mm travel: the probe is under way and has not answered yet.
    model.Advance(100);
    EXPECT_TRUE(board.Poll().MotionActive());
    board.Simple(PacketType::FlushQueue);
    // The flush ends the probing, but the reply it triggers still answers the ProbeMove, so a
    // console waiting for a result gets one.
    replies = RepliesTo(PacketType::ProbeMove);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].bytes[8], kProbeAborted);
    EXPECT_FALSE(board.Poll().MotionActive());
}

TEST_F(BoardModelTest, JogsContinuousAndByStepCount) {
    // A step count of 0 means run until StopJog.
    board.Send(EncodeJog(board.NextSeq(), JogCommand{kAxisX, 1, 0, 10.0}));
    model.Advance(1000);
    StatusReply s = board.Poll();
    EXPECT_TRUE(s.MotionActive());
    // One second at 10 mm/s is 10 mm, or 2720 steps. The tolerance of 3 steps is about what X
    // covers in a millisecond.
    EXPECT_NEAR(s.stepsX, 2720, 3);
    board.Simple(PacketType::StopJog);
    const std::int32_t stopped = board.Poll().stepsX;
    model.Advance(500);
    s = board.Poll();
    EXPECT_FALSE(s.MotionActive());
    EXPECT_EQ(s.stepsX, stopped);
    board.SetAxis(kAxisY, 0);
    board.Send(EncodeJog(board.NextSeq(), JogCommand{kAxisY, -1, 353, 5.0}));  // exactly 1 mm
    // The move needs only 200 ms; the extra time shows that a counted jog ends by itself on the
    // exact step.
    model.Advance(1000);
    EXPECT_EQ(board.Poll().stepsY, -353);
}

TEST_F(BoardModelTest, ArcFollowsTheTorchAfterThePierceDelay) {
    StatusReply s = board.Poll();
    // With the torch off the voltage is a fresh reading of zero, which is different from having no
    // reading.
    EXPECT_TRUE(s.ArcVoltageFresh());
    EXPECT_FALSE(s.ArcOk());
    EXPECT_EQ(s.Varc, 0.0f);
    board.Send(EncodeSetOut(PacketType::SetOut1, board.NextSeq(), true));
    // The arc counts as established 300 ms after the torch output goes on, not a millisecond
    // earlier.
    model.Advance(299);
    EXPECT_FALSE(board.Poll().ArcOk());
    model.Advance(1);
    s = board.Poll();
    EXPECT_TRUE(s.ArcOk());
    EXPECT_NEAR(s.Varc, 110.0f, 1.0f);

    model.SetInput(SimInput::OverVoltage, true);
    EXPECT_GT(board.Poll().Varc, 150.0f);
    model.SetInput(SimInput::OverVoltage, false);
    model.SetInput(SimInput::ArcLost, true);
    s = board.Poll();
    EXPECT_FALSE(s.ArcOk());
    EXPECT_EQ(s.Varc, 0.0f);
    model.SetInput(SimInput::ArcLost, false);
    model.SetInput(SimInput::SensorLost, true);
    s = board.Poll();
    // A lost sensor also reads 0 V, as a lost arc does; only the freshness flag tells the two
    // apart.
    EXPECT_FALSE(s.ArcVoltageFresh());
    EXPECT_EQ(s.Varc, 0.0f);
    model.SetInput(SimInput::SensorLost, false);
    board.Send(EncodeSetOut(PacketType::SetOut1, board.NextSeq(), false));
    EXPECT_EQ(board.Poll().Varc, 0.0f);

    model.SetArcNeverFires(true);
    board.Send(EncodeSetOut(PacketType::SetOut1, board.NextSeq(), true));
    // Far beyond the 300 ms after which the arc would normally be reported.
    model.Advance(2000);
    EXPECT_FALSE(board.Poll().ArcOk());
}

TEST_F(BoardModelTest, LinkWatchdogStopsAndSetsLinkLostUntilReset) {
    model.SetLinkWatchdogMs(100);
    board.Load(Segment(1, 0, 0, 100, 0));
    // No datagram arrives during this time, so the 100 ms watchdog runs out while the long move is
    // still going.
    model.Advance(102);
    model.TakeReplies();
    StatusReply s = board.Poll();
    // The poll is itself a new datagram, yet it does not clear the flag; that takes the reset
    // below.
    EXPECT_TRUE(s.LinkLost());
    EXPECT_FALSE(s.MotionActive());
    board.Simple(PacketType::ResetController);
    EXPECT_FALSE(board.Poll().LinkLost());
}

TEST_F(BoardModelTest, ForcedBitsAndReplyVersion) {
    ForcedBits forced;
    // The board is idle, so the busy bit can come only from the forced value. It also makes
    // BoardDrained false, until the empty ForcedBits below removes it.
    forced.mfSet = kMfBusy;
    model.SetForcedBits(forced);
    EXPECT_TRUE(board.Poll().MotionBusyBit());
    EXPECT_FALSE(board.Poll().BoardDrained());
    model.SetForcedBits({});
    EXPECT_TRUE(board.Poll().BoardDrained());
    model.SetReplyVersion(2);
    EXPECT_EQ(board.Poll().header.version, 2);
}

}  // namespace
