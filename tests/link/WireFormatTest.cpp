/*
 * Pins the packet formats byte by byte and then checks the rules for ordering sequence numbers.
 * Most tests encode a command with known values, compare the result with a byte list written out
 * by hand, then decode the bytes again; the status, probe, acknowledgement and diagnostic replies
 * go the other way, from bytes to fields and back. The hand-written lists matter because an
 * encoder and decoder that shared the same wrong offset would still pass a plain round trip.
 * Short, null or out-of-range input must be refused with false or a length of 0. The tests share
 * constant sample data and no mutable state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "link/WireBytes.h"
#include "link/WireFormat.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Encoders return fixed arrays whose size differs per packet. Turning them into one vector type
// lets a test compare them with a literal list, and a wrong packet length then fails the
// comparison too.
template <std::size_t N>
Bytes ToBytes(const std::array<std::uint8_t, N>& a) {
    return Bytes(a.begin(), a.end());
}

// The record of the golden LoadSegment: start (1, -2, 0.5), end (10, 0, -1.5), a rapid.
SegmentRecord SampleRecord() {
    SegmentRecord r;
    // Four different bytes, so a wrong byte order shows: the id must appear as D4 C3 B2 A1.
    r.segmentId = 0xA1B2C3D4;
    // These coordinates and the speeds below are exact in binary floating point, so both the
    // golden bytes and the equality check after decoding hold without a tolerance.
    r.x0 = 1.0f;
    r.y0 = -2.0f;
    r.z0 = 0.5f;
    r.x1 = 10.0f;
    r.y1 = 0.0f;
    r.z1 = -1.5f;
    r.vStart = 25.0f;
    r.vEnd = 0.25f;
    r.feed = 100.0f;
    r.flags = kSegmentFlagRapid;
    return r;
}

// 60 bytes in all: an 8-byte header and a 52-byte record. The batch test reuses everything from
// offset 8 as its expected record, so a change to this layout moves both tests.
const Bytes kGoldenLoadSegment = {
    0x4C, 0x5A, 0x01, 0x01, 0x04, 0x03, 0x02, 0x01,                          // header, seq 0x01020304
    0xD4, 0xC3, 0xB2, 0xA1,                                                  // segmentId
    0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x3F,  // start 1, -2, 0.5
    0x00, 0x00, 0x20, 0x41, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0xBF,  // end 10, 0, -1.5
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                          // two zero words
    0x00, 0x00, 0xC8, 0x41, 0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0xC8, 0x42,  // 25, 0.25, 100
    0x01, 0x00, 0x00, 0x00};                                                 // flags, zero

TEST(WireBytes, LittleEndianPrimitives) {
    std::uint8_t b[8] = {};
    wire::PutU16(b, 0x1234);
    EXPECT_EQ(b[0], 0x34);
    EXPECT_EQ(b[1], 0x12);
    // The buffer is reused, so each check looks at just the bytes the last call wrote: four here,
    // eight for the double. In two's complement -2 is 0xFFFFFFFE, low byte first.
    wire::PutI32(b, -2);
    EXPECT_EQ(Bytes(b, b + 4), (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(wire::GetI32(b), -2);
    // -12.5 is 0xC029000000000000 as a double, so the six low bytes are zero and the sign sits in
    // the last byte.
    wire::PutF64(b, -12.5);
    EXPECT_EQ(Bytes(b, b + 8), (Bytes{0, 0, 0, 0, 0, 0, 0x29, 0xC0}));
    EXPECT_EQ(wire::GetF64(b), -12.5);
    wire::PutF32(b, 118.5f);
    EXPECT_EQ(Bytes(b, b + 4), (Bytes{0x00, 0x00, 0xED, 0x42}));
    EXPECT_EQ(wire::GetF32(b), 118.5f);
    EXPECT_EQ(wire::GetI8(Bytes{0xFF}.data()), -1);
}

// The code is written out beside the enumerator instead of being cast from it, so renumbering the
// enum breaks the test rather than silently changing the wire format.
struct SimpleCase {
    PacketType type;
    std::uint8_t code;
};

TEST(WireFormat, HeaderOnlyPacketsCarryTheirCode) {
    const SimpleCase cases[] = {
        {PacketType::PauseMotion, 2},     {PacketType::ResumeMotion, 3},  {PacketType::StopMotion, 4},
        {PacketType::ResetController, 5}, {PacketType::RequestStatus, 6}, {PacketType::StopJog, 8},
        {PacketType::GetConfig, 13},      {PacketType::SaveConfig, 15},   {PacketType::HardwareReset, 22},
        {PacketType::ArmResumeAccel, 23}, {PacketType::FlushQueue, 27},   {PacketType::FwFinish, 30},
        {PacketType::FwAbort, 31},        {PacketType::DiagRequest, 38},
    };
    for (const SimpleCase& c : cases) {
        const auto bytes = EncodeSimpleCommand(c.type, 0x12345678);
        // The code is streamed as an int because a uint8_t would print as a character. The
        // sequence number fills bytes 4 to 7, low byte first, and ends the packet.
        EXPECT_EQ(ToBytes(bytes), (Bytes{0x4C, 0x5A, 0x01, c.code, 0x78, 0x56, 0x34, 0x12})) << int(c.code);
        EXPECT_EQ(ConsolePacketLength(bytes.data(), bytes.size()), 8u) << int(c.code);
    }
}

TEST(WireFormat, LoadSegmentGoldenPutsStartPointFirst) {
    const auto bytes = EncodeLoadSegment(0x01020304, SampleRecord());
    EXPECT_EQ(ToBytes(bytes), kGoldenLoadSegment);

    SegmentRecord back;
    ASSERT_TRUE(DecodeLoadSegment(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back, SampleRecord());
    EXPECT_TRUE(back.IsRapid());
    // One byte short of the 60 must be refused, even though the header itself is complete.
    EXPECT_FALSE(DecodeLoadSegment(bytes.data(), bytes.size() - 1, back));
}

TEST(WireFormat, SegmentBatchSizesAndLayout) {
    std::vector<SegmentRecord> records(20, SampleRecord());
    // Distinct ids let the comparison after decoding catch records that were swapped or repeated.
    for (std::size_t i = 0; i < records.size(); ++i)
        records[i].segmentId = 100 + static_cast<std::uint32_t>(i);
    SegmentBatchBuffer buffer;
    // A non-zero fill exposes bytes the encoder fails to write: the three zeros after the count at
    // offset 8 must come from the encoder, not from a buffer that happened to be clear.
    buffer.fill(0xEE);

    // The length is 12 bytes in front plus 52 per record: 12 + 52 = 64 for one, and 12 + 16 * 52 =
    // 844 for the full sixteen.
    ASSERT_EQ(EncodeSegmentBatch(9, records.data(), 1, buffer), 64u);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 12),
              (Bytes{0x4C, 0x5A, 0x01, 0x11, 0x09, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}));
    // A record in a batch has the same 52 bytes as the body of a single LoadSegment. Just the id
    // differs here: 100 is 0x64 followed by three zeros.
    Bytes expectedRecord(kGoldenLoadSegment.begin() + 8, kGoldenLoadSegment.end());
    expectedRecord[0] = 100;
    expectedRecord[1] = expectedRecord[2] = expectedRecord[3] = 0;
    EXPECT_EQ(Bytes(buffer.begin() + 12, buffer.begin() + 64), expectedRecord);
    EXPECT_EQ(ConsolePacketLength(buffer.data(), 64), 64u);

    ASSERT_EQ(EncodeSegmentBatch(10, records.data(), 16, buffer), 844u);
    EXPECT_EQ(buffer[8], 16);
    // Twenty records: the batch takes the first sixteen only.
    ASSERT_EQ(EncodeSegmentBatch(11, records.data(), 20, buffer), 844u);
    EXPECT_EQ(buffer[8], 16);
    SegmentBatch batch;
    ASSERT_TRUE(DecodeSegmentBatch(buffer.data(), 844, batch));
    ASSERT_EQ(batch.count, 16);
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(batch.records[i], records[i]);

    // Nothing to send and a null array both give length 0, which a caller must take as no packet.
    EXPECT_EQ(EncodeSegmentBatch(12, records.data(), 0, buffer), 0u);
    EXPECT_EQ(EncodeSegmentBatch(12, nullptr, 3, buffer), 0u);
}

TEST(WireFormat, SegmentBatchDecoderRefusesBadCounts) {
    std::vector<SegmentRecord> records(3, SampleRecord());
    SegmentBatchBuffer buffer{};
    const std::size_t size = EncodeSegmentBatch(1, records.data(), 3, buffer);
    SegmentBatch batch;
    EXPECT_TRUE(DecodeSegmentBatch(buffer.data(), size, batch));
    // Three records need 12 + 3 * 52 = 168 bytes. With 167 the count still says three, so the
    // decoder has to check it against the length it was given.
    EXPECT_FALSE(DecodeSegmentBatch(buffer.data(), size - 1, batch)) << "short of its third record";
    // Byte 8 is the record count. Zero is refused by the decoder and by the length function alike,
    // although the rest of the packet is intact.
    buffer[8] = 0;
    EXPECT_FALSE(DecodeSegmentBatch(buffer.data(), size, batch));
    EXPECT_EQ(ConsolePacketLength(buffer.data(), size), 0u);
    // 17 is one above the limit of sixteen. The whole buffer is passed this time instead of the
    // three-record length.
    buffer[8] = 17;
    EXPECT_FALSE(DecodeSegmentBatch(buffer.data(), buffer.size(), batch));
    EXPECT_EQ(ConsolePacketLength(buffer.data(), buffer.size()), 0u);
}

TEST(WireFormat, JogGoldenAndDirectionByte) {
    // The step count 0x0102 lands at offset 10 as 02 01, and the speed is a double starting at
    // offset 12, which is not a multiple of eight. 2.5 is 0x4004000000000000, hence the closing 04
    // 40.
    JogCommand jog{2, -1, 0x0102, 2.5};
    EXPECT_EQ(ToBytes(EncodeJog(7, jog)),
              (Bytes{0x4C, 0x5A, 0x01, 0x07, 0x07, 0x00, 0x00, 0x00, 0x02, 0xFF,
                     0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x40}));
    // The encoder reduces the direction to its sign: a negative value becomes 0xFF, while zero and
    // positive values become 0x01. Zero therefore moves forward and does not mean standing still.
    const struct {
        std::int8_t given;
        std::uint8_t sent;
    } directions[] = {{-1, 0xFF}, {-128, 0xFF}, {-5, 0xFF}, {0, 0x01}, {1, 0x01}, {127, 0x01}};
    for (const auto& d : directions) {
        jog.direction = d.given;
        EXPECT_EQ(EncodeJog(1, jog)[9], d.sent) << int(d.given);
    }
    JogCommand back;
    // The reduction loses the size of the direction: -3 goes in and -1 comes back, so a decoded
    // jog need not equal the one that was encoded.
    const auto bytes = EncodeJog(1, JogCommand{4, -3, 0, 120.0});
    ASSERT_TRUE(DecodeJog(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back.axis, 4);
    EXPECT_EQ(back.direction, -1);
    EXPECT_EQ(back.stepCount, 0);
    EXPECT_EQ(back.speed, 120.0);
    EXPECT_FALSE(DecodeJog(bytes.data(), 19, back));
}

TEST(WireFormat, SetAxisPositionGolden) {
    // The axis takes byte 8, three zero bytes follow, and the position is a double at offset 12,
    // as for the speed of a jog.
    const auto bytes = EncodeSetAxisPosition(9, SetAxisPositionCommand{3, -12.5});
    EXPECT_EQ(ToBytes(bytes), (Bytes{0x4C, 0x5A, 0x01, 0x0A, 0x09, 0x00, 0x00, 0x00, 0x03, 0x00,
                                     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x29, 0xC0}));
    SetAxisPositionCommand back;
    ASSERT_TRUE(DecodeSetAxisPosition(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back.axis, 3);
    EXPECT_EQ(back.position, -12.5);
}

TEST(WireFormat, OutputsAndFeedOverrideGolden) {
    const struct {
        PacketType type;
        bool on;
        Bytes expected;
    } outputs[] = {
        {PacketType::SetOut1, true, {0x4C, 0x5A, 0x01, 0x0B, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}},
        {PacketType::SetOut1,
         false,
         {0x4C, 0x5A, 0x01, 0x0B, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {PacketType::SetOut2, true, {0x4C, 0x5A, 0x01, 0x0C, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}},
        {PacketType::SetOut3, true, {0x4C, 0x5A, 0x01, 0x12, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}},
    };
    for (const auto& o : outputs) {
        const auto bytes = EncodeSetOut(o.type, 2, o.on);
        EXPECT_EQ(ToBytes(bytes), o.expected);
        // Starts at a value that is neither 0 nor 1, so a decoder that returned true without
        // writing the state would be noticed.
        std::uint8_t state = 7;
        ASSERT_TRUE(DecodeSetOut(bytes.data(), bytes.size(), state));
        EXPECT_EQ(state, o.on ? 1 : 0);
    }
    // This packet is 10 bytes long: the 16-bit percentage follows the header with no padding after
    // it. 150 is 0x96, so the high byte is zero.
    const auto feed = EncodeFeedOverride(0x0A0B0C0D, 150);
    EXPECT_EQ(ToBytes(feed), (Bytes{0x4C, 0x5A, 0x01, 0x10, 0x0D, 0x0C, 0x0B, 0x0A, 0x96, 0x00}));
    std::uint16_t percent = 0;
    ASSERT_TRUE(DecodeFeedOverride(feed.data(), feed.size(), percent));
    EXPECT_EQ(percent, 150);
    EXPECT_FALSE(DecodeFeedOverride(feed.data(), 9, percent));
}

TEST(WireFormat, ProbeMoveGolden) {
    // The largest sequence number is encoded like any other. Two zero bytes after axis and
    // direction put the two floats at offsets 12 and 16; 50.0 is 0x42480000, sent as 00 00 48 42.
    const auto bytes = EncodeProbeMove(0xFFFFFFFF, ProbeMoveCommand{3, -1, 2.0f, 50.0f});
    EXPECT_EQ(ToBytes(bytes), (Bytes{0x4C, 0x5A, 0x01, 0x19, 0xFF, 0xFF, 0xFF, 0xFF, 0x03, 0xFF,
                                     0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x48, 0x42}));
    ProbeMoveCommand back;
    ASSERT_TRUE(DecodeProbeMove(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back.direction, -1);
    EXPECT_EQ(back.maxTravel, 50.0f);
}

TEST(WireFormat, FirmwarePacketsGolden) {
    FwBeginCommand begin;
    begin.imageSize = 0x00012345;
    // Counting bytes show that the digest is copied in order and not reversed like the
    // little-endian integers around it. It occupies offsets 12 to 27, and four zeros bring the
    // packet to 32 bytes.
    for (std::uint8_t i = 0; i < 16; ++i) begin.md5[i] = i;
    const auto bytes = EncodeFwBegin(5, begin);
    EXPECT_EQ(ToBytes(bytes), (Bytes{0x4C, 0x5A, 0x01, 0x1C, 0x05, 0x00, 0x00, 0x00, 0x45, 0x23, 0x01,
                                     0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09,
                                     0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x00, 0x00, 0x00, 0x00}));
    FwBeginCommand beginBack;
    ASSERT_TRUE(DecodeFwBegin(bytes.data(), bytes.size(), beginBack));
    EXPECT_EQ(beginBack.md5, begin.md5);

    // The last, short block is not padded.
    const Bytes image = {0xDE, 0xAD, 0xBE, 0xEF, 0x42};
    FwBlockBuffer block;
    // 16 bytes come before the data (header, offset, length), so five data bytes make 21. The
    // length field holds 5, which is why the decoder below refuses 20 bytes.
    ASSERT_EQ(EncodeFwBlock(6, 0x00010203, image.data(), image.size(), block), 21u);
    EXPECT_EQ(Bytes(block.begin(), block.begin() + 21),
              (Bytes{0x4C, 0x5A, 0x01, 0x1D, 0x06, 0x00, 0x00, 0x00, 0x03, 0x02, 0x01,
                     0x00, 0x05, 0x00, 0x00, 0x00, 0xDE, 0xAD, 0xBE, 0xEF, 0x42}));
    EXPECT_EQ(ConsolePacketLength(block.data(), 21), 21u);
    FwBlockView view;
    ASSERT_TRUE(DecodeFwBlock(block.data(), 21, view));
    EXPECT_EQ(view.offset, 0x00010203u);
    EXPECT_EQ(Bytes(view.bytes, view.bytes + view.length), image);
    EXPECT_FALSE(DecodeFwBlock(block.data(), 20, view));

    const Bytes full(960, 0x11);
    // 960 data bytes is the largest block, giving 976. One more is refused with 0 and not cut
    // down, unlike a segment batch, which drops the records past its limit; an empty block is
    // refused as well.
    EXPECT_EQ(EncodeFwBlock(7, 0, full.data(), 960, block), 976u);
    const Bytes tooLong(961, 0x11);
    EXPECT_EQ(EncodeFwBlock(7, 0, tooLong.data(), 961, block), 0u);
    EXPECT_EQ(EncodeFwBlock(7, 0, full.data(), 0, block), 0u);
}

// ---------------------------------------------------------------------------------------------
// Replies

const Bytes kGoldenStatus = {0x4C, 0x5A, 0x01, 0x09, 0x01, 0x00, 0x00, 0x80,  // seq 0x80000001
                             0xC0, 0x1D, 0xFE, 0xFF,                          // stepsX -123456
                             0x07, 0x00, 0x00, 0x00,                          // stepsY 7
                             0xFF, 0xFF, 0xFF, 0xFF,                          // stepsZ -1
                             0x00, 0x00, 0x00, 0x80,                          // stepsA INT32_MIN
                             0x05, 0x03, 0x21, 0xFA,                          // mf, io, lf, droppedChords
                             0x2C, 0x01,                                      // qFill 300
                             0xEF, 0xBE, 0xAD, 0xDE,   // activeSeg at the unaligned offset 30
                             0x04, 0x03, 0x02, 0x01,   // lastExecSeg at 34
                             0xE1, 0x10,               // feed 4321
                             0x00, 0x00, 0xED, 0x42,   // Varc 118.5
                             0x06, 0xAA, 0xBB, 0xCC};  // thcFlags, three bytes not read

TEST(WireFormat, StatusReplyGoldenDecode) {
    StatusReply s;
    // The fields follow one another without alignment gaps, so the 32-bit activeSeg starts at
    // offset 30. The sample values include negative steps and INT32_MIN to catch a lost sign.
    ASSERT_TRUE(DecodeStatusReply(kGoldenStatus.data(), kGoldenStatus.size(), s));
    EXPECT_EQ(s.header, (PacketHeader{kPacketMagic, 1, 9, 0x80000001u}));
    EXPECT_EQ(s.stepsX, -123456);
    EXPECT_EQ(s.stepsY, 7);
    EXPECT_EQ(s.stepsZ, -1);
    EXPECT_EQ(s.stepsA, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(s.droppedChords, 250);
    EXPECT_EQ(s.qFill, 300);
    EXPECT_EQ(s.activeSeg, 0xDEADBEEFu);
    EXPECT_EQ(s.lastExecSeg, 0x01020304u);
    EXPECT_EQ(s.feed, 4321);
    EXPECT_EQ(s.Varc, 118.5f);
    EXPECT_EQ(s.thcFlags, 0x06);

    // mf 0x05: moving with an empty queue; io 0x03; lf 0x21: e-stop and link lost; thc 0x06.
    EXPECT_TRUE(s.MotionActive());
    EXPECT_FALSE(s.MotionBusyBit());
    EXPECT_TRUE(s.QueueEmpty());
    EXPECT_FALSE(s.MotionPaused());
    // Bit 2 of mf reports an empty queue, but bit 0 is set too: the last motion is still going on,
    // so an empty queue alone does not mean the board is done.
    EXPECT_FALSE(s.BoardDrained());
    EXPECT_TRUE(s.TorchOutputOn());
    EXPECT_TRUE(s.ProbeInputActive());
    EXPECT_TRUE(s.EStopActive());
    EXPECT_FALSE(s.LimitXActive() || s.LimitYActive() || s.LimitZActive() || s.EStopLatched());
    EXPECT_TRUE(s.LinkLost());
    EXPECT_FALSE(s.ThcCorrecting());
    EXPECT_TRUE(s.ArcOk());
    EXPECT_TRUE(s.ArcVoltageFresh());
    EXPECT_EQ(s.FreeSlots(), 0) << "a fill above 255 leaves no free slot";

    // Re-encoding gives the same bytes, with the unread tail as zero.
    Bytes expected = kGoldenStatus;
    // Offsets 45 to 47 held AA BB CC. The decoder does not keep them, so the encoder has nothing
    // to restore.
    expected[45] = expected[46] = expected[47] = 0;
    EXPECT_EQ(ToBytes(EncodeStatusReply(s)), expected);

    // A longer datagram decodes from its first 48 bytes; a shorter one is refused.
    Bytes longer = kGoldenStatus;
    longer.resize(60, 0x99);
    StatusReply fromLonger;
    ASSERT_TRUE(DecodeStatusReply(longer.data(), longer.size(), fromLonger));
    EXPECT_EQ(fromLonger, s);
    StatusReply untouched;
    EXPECT_FALSE(DecodeStatusReply(kGoldenStatus.data(), 47, untouched));
    EXPECT_EQ(untouched, StatusReply{}) << "a refused decode leaves the record alone";
    EXPECT_FALSE(DecodeStatusReply(nullptr, 48, untouched));
}

TEST(WireFormat, StatusBitsOfTheDrainedTest) {
    StatusReply s;
    // Drained needs bit 2 set and bits 0 and 1 clear; the other bits do not count. So 0x0C and
    // 0xF4 pass, 0x06 fails on bit 1, and 0x00 fails because the queue is not reported empty.
    const struct {
        std::uint8_t mf;
        bool drained;
    } cases[] = {{0x04, true},  {0x0C, true},  {0xF4, true},  {0x00, false},
                 {0x05, false}, {0x06, false}, {0x07, false}, {0x02, false}};
    for (const auto& c : cases) {
        s.mf = c.mf;
        EXPECT_EQ(s.BoardDrained(), c.drained) << int(c.mf);
    }
    // Free slots are 255 minus the fill, so 200 leaves 55. Together with the fill of 300 above,
    // this fixes the result at zero from 255 upwards, with no wrap to a large number.
    s.qFill = 0;
    EXPECT_EQ(s.FreeSlots(), 255);
    s.qFill = 200;
    EXPECT_EQ(s.FreeSlots(), 55);
    s.qFill = 255;
    EXPECT_EQ(s.FreeSlots(), 0);
}

TEST(WireFormat, ProbeReplyFwAckDiagReplyGolden) {
    // 24 bytes: the result at offset 8, three zeros, then three signed step counts from offset 12.
    // -100 is 0xFFFFFF9C, so a decoder that lost the sign would fail.
    const Bytes probe = {0x4C, 0x5A, 0x01, 0x1A, 0x2A, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                         0x9C, 0xFF, 0xFF, 0xFF, 0xC8, 0x00, 0x00, 0x00, 0xD4, 0xFE, 0xFF, 0xFF};
    ProbeReply p;
    ASSERT_TRUE(DecodeProbeReply(probe.data(), probe.size(), p));
    EXPECT_EQ(p.header.sequenceId, 42u);
    EXPECT_EQ(p.result, 1);
    EXPECT_EQ(p.stepsX, -100);
    EXPECT_EQ(p.stepsY, 200);
    EXPECT_EQ(p.stepsZ, -300);
    EXPECT_EQ(ToBytes(EncodeProbeReply(p)), probe);
    EXPECT_FALSE(DecodeProbeReply(probe.data(), 23, p));

    const Bytes ack = {0x4C, 0x5A, 0x01, 0x20, 0x4D, 0x00, 0x00, 0x00,
                       0x02, 0x09, 0x00, 0x00, 0xEF, 0xCD, 0xAB, 0x00};
    FwAck a;
    ASSERT_TRUE(DecodeFwAck(ack.data(), ack.size(), a));
    EXPECT_EQ(a.header.sequenceId, 77u);
    EXPECT_EQ(a.status, 2);
    EXPECT_EQ(a.reason, 9);
    EXPECT_EQ(a.offset, 0x00ABCDEFu);
    EXPECT_EQ(ToBytes(EncodeFwAck(a)), ack);
    EXPECT_FALSE(DecodeFwAck(ack.data(), 15, a));

    // 46 bytes. The single byte pinBits at offset 38 pushes the two 16-bit counters after it to
    // odd offsets, so they have to be put together from bytes and cannot be read through a struct
    // laid over the buffer.
    const Bytes diag = {0x4C, 0x5A, 0x01, 0x27, 0x03, 0x00, 0x00, 0x00, 0x80, 0xEE, 0x36, 0x00,
                        0x40, 0xE2, 0x01, 0x00, 0xD2, 0x1E, 0x00, 0x00, 0x04, 0x02, 0x07, 0x01,
                        0x0B, 0x00, 0x00, 0x00, 0x16, 0x00, 0x00, 0x00, 0xFE, 0x00, 0x00, 0x00,
                        0x00, 0x00, 0xA5, 0x34, 0x12, 0xFE, 0xFF, 0x00, 0x00, 0x00};
    DiagReply d;
    ASSERT_TRUE(DecodeDiagReply(diag.data(), diag.size(), d));
    EXPECT_EQ(d.uptimeMs, 3600000u);
    EXPECT_EQ(d.heapA, 123456u);
    EXPECT_EQ(d.heapB, 7890u);
    EXPECT_EQ(d.resetReason, 4);
    EXPECT_EQ(d.fwMajor, 2);
    EXPECT_EQ(d.fwMinor, 7);
    EXPECT_EQ(d.fwPatch, 1);
    EXPECT_EQ(d.rejectedCount, 11u);
    EXPECT_EQ(d.droppedCount, 22u);
    EXPECT_EQ(d.queueMax, 254);
    EXPECT_EQ(d.pinBits, 0xA5);
    EXPECT_EQ(d.repeatedCount, 0x1234) << "u16 at the odd offset 39";
    EXPECT_EQ(d.skippedCount, 0xFFFE) << "u16 at the odd offset 41";
    EXPECT_EQ(ToBytes(EncodeDiagReply(d)), diag);
    EXPECT_FALSE(DecodeDiagReply(diag.data(), 45, d));
}

TEST(WireFormat, HeaderDecodeRefusesShortInput) {
    PacketHeader h;
    EXPECT_TRUE(DecodeHeader(kGoldenStatus.data(), 8, h));
    EXPECT_EQ(h.magic, kPacketMagic);
    EXPECT_FALSE(DecodeHeader(kGoldenStatus.data(), 7, h));
    EXPECT_FALSE(DecodeHeader(nullptr, 8, h));
    // The header decoder accepts this packet, since it asks for no more than eight bytes. The
    // length function also looks at the type and answers 0 for a type the console does not send.
    EXPECT_EQ(ConsolePacketLength(kGoldenStatus.data(), kGoldenStatus.size()), 0u)
        << "a status reply is not a console packet";
}

// ---------------------------------------------------------------------------------------------
// Sequence order

TEST(SequenceOrder, SignedDifferenceAcrossTheWrap) {
    // The order comes from candidate minus reference in 32 bits, read as signed: positive means
    // newer. For 5 against 0xFFFFFFF0 the difference is 21, so 5 is newer although it is the
    // smaller number. A plain comparison would go wrong once the counter wraps.
    const struct {
        std::uint32_t candidate, reference;
        bool newer;
    } cases[] = {
        {2, 1, true},
        {1, 1, false},
        {1, 2, false},
        {0, 0xFFFFFFFF, true},  // wrapped past 2^32
        {5, 0xFFFFFFF0, true},
        {0xFFFFFFFF, 0, false},
        {0x7FFFFFFF, 0, true},   // largest forward step
        {0x80000000, 0, false},  // half the circle away counts as older
        {0x80000000, 0x7FFFFFFF, true},
        {0x00000001, 0x80000002, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SequenceIsNewer(c.candidate, c.reference), c.newer) << c.candidate << " vs " << c.reference;
    }
    EXPECT_EQ(SequenceDiff(0, 0xFFFFFFFF), 1);
    EXPECT_EQ(SequenceDiff(0xFFFFFFFF, 0), -1);
}

TEST(SequenceOrder, WindowUpToTheLastRequest) {
    // After 0xFFFFFFFE, requests up to 2 (wrapped): 0xFFFFFFFF, 0, 1, 2 fit.
    const std::uint32_t last = 0xFFFFFFFE, sent = 2;
    EXPECT_FALSE(SequenceInWindow(0xFFFFFFFE, last, sent)) << "a duplicate";
    EXPECT_FALSE(SequenceInWindow(0xFFFFFFFD, last, sent)) << "older";
    EXPECT_TRUE(SequenceInWindow(0xFFFFFFFF, last, sent));
    EXPECT_TRUE(SequenceInWindow(0, last, sent));
    EXPECT_TRUE(SequenceInWindow(2, last, sent));
    // The window excludes its lower end and includes its upper end: a number must be newer than
    // the last one accepted and not newer than the last one sent.
    EXPECT_FALSE(SequenceInWindow(3, last, sent)) << "answers a request never sent";
    // Its distance from the last number is 0x40000002, still positive, so it counts as newer. It
    // is the upper bound that keeps it out.
    EXPECT_FALSE(SequenceInWindow(0x40000000, last, sent)) << "a forged far-future id";
}

}  // namespace
