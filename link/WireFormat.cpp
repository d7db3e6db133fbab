/*
 * Turns commands for the board and its replies into datagram bytes and back, with fields at fixed
 * byte offsets. Commands with a fixed-size payload begin in Start, which writes a fresh header,
 * while the reply encoders send the header already held in the record. The segment batch and the
 * firmware block vary in size, so they fill a caller's buffer and return the length to send.
 * Decoders test the length before they write, so a refused datagram leaves the output as it was.
 * An encoder and its decoder state the same offsets separately, so a layout change must be made in
 * both. No state is kept between calls.
 */
#include "link/WireFormat.h"

#include <algorithm>
#include <cstring>

#include "link/WireBytes.h"

using namespace wire;

namespace {

// Every outgoing datagram starts zeroed, so reserved bytes go out as 0.
template <std::size_t N>
std::array<std::uint8_t, N> Start(PacketType type, std::uint32_t sequenceId) {
    std::array<std::uint8_t, N> out{};
    // The fixed-extent span covers only the first 8 bytes, so N must be at least kHeaderSize. The
    // public EncodeHeader is used because it is declared in the header, whereas PutHeader is
    // defined further down.
    EncodeHeader(std::span<std::uint8_t, kHeaderSize>(out.data(), kHeaderSize), MakeHeader(type, sequenceId));
    return out;
}

// Writes exactly 8 bytes and takes the fields as they are, with no check of magic, version or
// type. The sequence id sits at offset 4.
void PutHeader(std::uint8_t* out, const PacketHeader& header) {
    PutU16(out, header.magic);
    PutU8(out + 2, header.version);
    PutU8(out + 3, header.type);
    PutU32(out + 4, header.sequenceId);
}

PacketHeader GetHeader(const std::uint8_t* data) {
    return PacketHeader{GetU16(data), GetU8(data + 2), GetU8(data + 3), GetU32(data + 4)};
}

// Fills all 52 bytes of the record, whatever the destination held before. The start point takes
// offsets 4 to 15, the end point 16 to 27, the speeds 36 to 47 and the flags 48.
void PutRecord(std::uint8_t* p, const SegmentRecord& r) {
    PutU32(p + 0, r.segmentId);
    PutF32(p + 4, r.x0);
    PutF32(p + 8, r.y0);
    PutF32(p + 12, r.z0);
    PutF32(p + 16, r.x1);
    PutF32(p + 20, r.y1);
    PutF32(p + 24, r.z1);
    // Offsets 28 to 35, and 50 to 51 below, carry no field. They are zeroed here because a record
    // may land in memory that Start has not cleared, such as a batch buffer being reused.
    PutU32(p + 28, 0);
    PutU32(p + 32, 0);
    PutF32(p + 36, r.vStart);
    PutF32(p + 40, r.vEnd);
    PutF32(p + 44, r.feed);
    PutU16(p + 48, r.flags);
    PutU16(p + 50, 0);
}

// The caller must have 52 readable bytes at p. Offsets 28 to 35 and 50 to 51 are skipped, so
// values there are lost and become 0 if the record is encoded again.
SegmentRecord GetRecord(const std::uint8_t* p) {
    SegmentRecord r;
    r.segmentId = GetU32(p + 0);
    r.x0 = GetF32(p + 4);
    r.y0 = GetF32(p + 8);
    r.z0 = GetF32(p + 12);
    r.x1 = GetF32(p + 16);
    r.y1 = GetF32(p + 20);
    r.z1 = GetF32(p + 24);
    r.vStart = GetF32(p + 36);
    r.vEnd = GetF32(p + 40);
    r.feed = GetF32(p + 44);
    r.flags = GetU16(p + 48);
    return r;
}

}  // namespace

void EncodeHeader(std::span<std::uint8_t, kHeaderSize> out, const PacketHeader& header) {
    PutHeader(out.data(), header);
}

bool DecodeHeader(const std::uint8_t* data, std::size_t length, PacketHeader& out) {
    if (data == nullptr || length < kHeaderSize) return false;
    out = GetHeader(data);
    return true;
}

// Judges by the type byte alone; magic and version are not looked at. The result can be larger
// than `length`, so the caller has to compare the two to detect a truncated or overlong datagram.
std::size_t ConsolePacketLength(const std::uint8_t* data, std::size_t length) {
    if (data == nullptr || length < kHeaderSize) return 0;
    // The enum has a fixed underlying type, so casting any byte value is well defined and an
    // unlisted code reaches the default case.
    switch (static_cast<PacketType>(data[3])) {
        case PacketType::LoadSegment:
            return kLoadSegmentSize;
        case PacketType::PauseMotion:
        case PacketType::ResumeMotion:
        case PacketType::StopMotion:
        case PacketType::ResetController:
        case PacketType::RequestStatus:
        case PacketType::StopJog:
        case PacketType::GetConfig:
        case PacketType::SaveConfig:
        case PacketType::HardwareReset:
        case PacketType::ArmResumeAccel:
        case PacketType::FlushQueue:
        case PacketType::FwFinish:
        case PacketType::FwAbort:
        case PacketType::DiagRequest:
            return kHeaderSize;
        case PacketType::Jog:
            return kJogSize;
        case PacketType::SetAxisPosition:
            return kSetAxisPositionSize;
        case PacketType::SetOut1:
        case PacketType::SetOut2:
        case PacketType::SetOut3:
            return kSetOutSize;
        case PacketType::SetConfig:
            return kSetConfigSize;
        case PacketType::FeedOverride:
            return kFeedOverrideSize;
        case PacketType::SegmentBatch: {
            // The whole 12-byte head must be present before the count is read. A count of 3 gives
            // 12 + 52 * 3 = 168; a count of 0 or 17 gives 0.
            if (length < kSegmentBatchHeadSize) return 0;
            const std::size_t n = data[8];
            return (n >= 1 && n <= kMaxBatchRecords) ? SegmentBatchSize(n) : 0;
        }
        case PacketType::ProbeMove:
            return kProbeMoveSize;
        case PacketType::FwBegin:
            return kFwBeginSize;
        case PacketType::FwBlock: {
            // The 16-bit payload length at offset 12 is read only once the 16-byte head is there.
            // A payload of 100 bytes gives 116, and the largest, 960, gives 976.
            if (length < kFwBlockHeadSize) return 0;
            const std::size_t n = GetU16(data + 12);
            return (n >= 1 && n <= kFwMaxBlockBytes) ? kFwBlockHeadSize + n : 0;
        }
        default:
            return 0;  // board-to-console types and unknown codes
    }
}

std::array<std::uint8_t, kHeaderSize> EncodeSimpleCommand(std::uint8_t type, std::uint32_t sequenceId) {
    std::array<std::uint8_t, kHeaderSize> out{};
    // The header is built by hand because MakeHeader takes a PacketType, while this function
    // accepts a raw code and passes it through unchecked.
    PutHeader(out.data(), PacketHeader{kPacketMagic, kPacketVersion, type, sequenceId});
    return out;
}

void EncodeSegmentRecord(std::span<std::uint8_t, kSegmentRecordSize> out, const SegmentRecord& record) {
    PutRecord(out.data(), record);
}

bool DecodeSegmentRecord(const std::uint8_t* data, std::size_t length, SegmentRecord& out) {
    if (data == nullptr || length < kSegmentRecordSize) return false;
    out = GetRecord(data);
    return true;
}

std::array<std::uint8_t, kLoadSegmentSize> EncodeLoadSegment(std::uint32_t sequenceId,
                                                             const SegmentRecord& record) {
    auto out = Start<kLoadSegmentSize>(PacketType::LoadSegment, sequenceId);
    // The record starts right after the header, and 8 + 52 fills the 60-byte datagram exactly.
    PutRecord(out.data() + kHeaderSize, record);
    return out;
}

bool DecodeLoadSegment(const std::uint8_t* data, std::size_t length, SegmentRecord& out) {
    if (data == nullptr || length < kLoadSegmentSize) return false;
    out = GetRecord(data + kHeaderSize);
    return true;
}

std::size_t EncodeSegmentBatch(std::uint32_t sequenceId, const SegmentRecord* records, std::size_t count,
                               SegmentBatchBuffer& out) {
    if (records == nullptr || count == 0) return 0;
    // Surplus records are dropped without an error, so the caller must send the rest itself. With
    // count 20, 16 records go out, the result is 844, and (844 - 12) / 52 tells how many were
    // taken.
    const std::size_t n = std::min(count, kMaxBatchRecords);
    const std::size_t size = SegmentBatchSize(n);
    // Only the head is cleared, which leaves offsets 9 to 11 at 0. Bytes past the returned length
    // keep whatever the buffer held, so only that many bytes may be sent.
    std::memset(out.data(), 0, kSegmentBatchHeadSize);
    PutHeader(out.data(), MakeHeader(PacketType::SegmentBatch, sequenceId));
    PutU8(out.data() + 8, static_cast<std::uint8_t>(n));
    for (std::size_t i = 0; i < n; ++i)
        PutRecord(out.data() + kSegmentBatchHeadSize + i * kSegmentRecordSize, records[i]);
    return size;
}

bool DecodeSegmentBatch(const std::uint8_t* data, std::size_t length, SegmentBatch& out) {
    if (data == nullptr || length < kSegmentBatchHeadSize) return false;
    const std::size_t n = GetU8(data + 8);
    // The count is bounded before it is used, which keeps the loop inside the 16-element array.
    // Bytes beyond the last counted record are accepted and ignored.
    if (n < 1 || n > kMaxBatchRecords || length < SegmentBatchSize(n)) return false;
    out.count = static_cast<std::uint8_t>(n);
    // Only the first n entries are overwritten. When `out` is reused, later entries still hold
    // earlier records, so readers must stop at `count`.
    for (std::size_t i = 0; i < n; ++i)
        out.records[i] = GetRecord(data + kSegmentBatchHeadSize + i * kSegmentRecordSize);
    return true;
}

std::array<std::uint8_t, kJogSize> EncodeJog(std::uint32_t sequenceId, const JogCommand& jog) {
    auto out = Start<kJogSize>(PacketType::Jog, sequenceId);
    PutU8(out.data() + 8, jog.axis);
    // A direction of 0 goes out as +1, so it cannot be used to mean no movement.
    PutI8(out.data() + 9, jog.direction < 0 ? std::int8_t{-1} : std::int8_t{1});
    PutU16(out.data() + 10, jog.stepCount);
    PutF64(out.data() + 12, jog.speed);
    return out;
}

bool DecodeJog(const std::uint8_t* data, std::size_t length, JogCommand& out) {
    if (data == nullptr || length < kJogSize) return false;
    out.axis = GetU8(data + 8);
    // Any signed value may arrive here, including 0 or -5, so the receiver must interpret the sign
    // itself.
    out.direction = GetI8(data + 9);
    out.stepCount = GetU16(data + 10);
    out.speed = GetF64(data + 12);
    return true;
}

std::array<std::uint8_t, kSetAxisPositionSize> EncodeSetAxisPosition(std::uint32_t sequenceId,
                                                                     const SetAxisPositionCommand& command) {
    // Offsets 9 to 11, between the axis and the 8-byte position, are not written below and stay 0
    // from Start.
    auto out = Start<kSetAxisPositionSize>(PacketType::SetAxisPosition, sequenceId);
    PutU8(out.data() + 8, command.axis);
    PutF64(out.data() + 12, command.position);
    return out;
}

bool DecodeSetAxisPosition(const std::uint8_t* data, std::size_t length, SetAxisPositionCommand& out) {
    if (data == nullptr || length < kSetAxisPositionSize) return false;
    out.axis = GetU8(data + 8);
    out.position = GetF64(data + 12);
    return true;
}

// The type is written to the header unchecked and is the only thing that tells the three outputs
// apart.
std::array<std::uint8_t, kSetOutSize> EncodeSetOut(PacketType type, std::uint32_t sequenceId, bool on) {
    auto out = Start<kSetOutSize>(type, sequenceId);
    PutU8(out.data() + 8, on ? 1 : 0);
    return out;
}

bool DecodeSetOut(const std::uint8_t* data, std::size_t length, std::uint8_t& stateOut) {
    if (data == nullptr || length < kSetOutSize) return false;
    // The raw byte is returned, so a value other than 0 or 1 reaches the caller. Which output it
    // belongs to has to be read from the header.
    stateOut = GetU8(data + 8);
    return true;
}

std::array<std::uint8_t, kFeedOverrideSize> EncodeFeedOverride(std::uint32_t sequenceId,
                                                               std::uint16_t percent) {
    auto out = Start<kFeedOverrideSize>(PacketType::FeedOverride, sequenceId);
    // The percentage is sent without clamping: 120 becomes the bytes 0x78 0x00.
    PutU16(out.data() + 8, percent);
    return out;
}

bool DecodeFeedOverride(const std::uint8_t* data, std::size_t length, std::uint16_t& percentOut) {
    if (data == nullptr || length < kFeedOverrideSize) return false;
    percentOut = GetU16(data + 8);
    return true;
}

std::array<std::uint8_t, kProbeMoveSize> EncodeProbeMove(std::uint32_t sequenceId,
                                                         const ProbeMoveCommand& probe) {
    auto out = Start<kProbeMoveSize>(PacketType::ProbeMove, sequenceId);
    PutU8(out.data() + 8, probe.axis);
    // Unlike EncodeJog, this does not normalise the direction, so a 0 or a value other than 1 and
    // -1 goes out unchanged.
    PutI8(out.data() + 9, probe.direction);
    PutF32(out.data() + 12, probe.feed);
    PutF32(out.data() + 16, probe.maxTravel);
    return out;
}

bool DecodeProbeMove(const std::uint8_t* data, std::size_t length, ProbeMoveCommand& out) {
    if (data == nullptr || length < kProbeMoveSize) return false;
    out.axis = GetU8(data + 8);
    out.direction = GetI8(data + 9);
    out.feed = GetF32(data + 12);
    out.maxTravel = GetF32(data + 16);
    return true;
}

std::array<std::uint8_t, kFwBeginSize> EncodeFwBegin(std::uint32_t sequenceId, const FwBeginCommand& begin) {
    auto out = Start<kFwBeginSize>(PacketType::FwBegin, sequenceId);
    PutU32(out.data() + 8, begin.imageSize);
    // The digest takes offsets 12 to 27; the last four bytes of the 32-byte datagram stay 0.
    std::copy(begin.md5.begin(), begin.md5.end(), out.begin() + 12);
    return out;
}

bool DecodeFwBegin(const std::uint8_t* data, std::size_t length, FwBeginCommand& out) {
    if (data == nullptr || length < kFwBeginSize) return false;
    out.imageSize = GetU32(data + 8);
    std::copy(data + 12, data + 28, out.md5.begin());
    return true;
}

std::size_t EncodeFwBlock(std::uint32_t sequenceId, std::uint32_t offset, const std::uint8_t* bytes,
                          std::size_t n, FwBlockBuffer& out) {
    // An oversized block is refused, not cut short as a batch is, so the caller must split the
    // image into pieces of at most 960 bytes. The check also makes the 16-bit cast of n lossless.
    if (bytes == nullptr || n < 1 || n > kFwMaxBlockBytes) return 0;
    std::memset(out.data(), 0, kFwBlockHeadSize);
    PutHeader(out.data(), MakeHeader(PacketType::FwBlock, sequenceId));
    PutU32(out.data() + 8, offset);
    PutU16(out.data() + 12, static_cast<std::uint16_t>(n));
    // `bytes` must not overlap `out`, as memcpy requires. Only the head was cleared, so bytes
    // after 16 + n are left over from earlier use.
    std::memcpy(out.data() + kFwBlockHeadSize, bytes, n);
    return kFwBlockHeadSize + n;
}

bool DecodeFwBlock(const std::uint8_t* data, std::size_t length, FwBlockView& out) {
    if (data == nullptr || length < kFwBlockHeadSize) return false;
    const std::uint16_t n = GetU16(data + 12);
    // The declared length is checked against the bytes received: a block claiming 100 bytes needs
    // at least 116. Anything after that is ignored.
    if (n < 1 || n > kFwMaxBlockBytes || length < kFwBlockHeadSize + n) return false;
    out.offset = GetU32(data + 8);
    out.length = n;
    // The payload is not copied, so the view is valid only as long as the datagram buffer exists
    // and is not overwritten.
    out.bytes = data + kFwBlockHeadSize;
    return true;
}

std::array<std::uint8_t, kStatusReplySize> EncodeStatusReply(const StatusReply& s) {
    std::array<std::uint8_t, kStatusReplySize> out{};
    std::uint8_t* p = out.data();
    // The header comes from the record, and a default one is all zero, so the caller must fill it
    // before encoding.
    PutHeader(p, s.header);
    PutI32(p + 8, s.stepsX);
    PutI32(p + 12, s.stepsY);
    PutI32(p + 16, s.stepsZ);
    PutI32(p + 20, s.stepsA);
    PutU8(p + 24, s.mf);
    PutU8(p + 25, s.io);
    PutU8(p + 26, s.lf);
    PutU8(p + 27, s.droppedChords);
    PutU16(p + 28, s.qFill);
    // Offsets 30 and 34 are not multiples of 4. The byte-wise helpers make this work, whereas a
    // plain struct would be padded differently.
    PutU32(p + 30, s.activeSeg);
    PutU32(p + 34, s.lastExecSeg);
    PutU16(p + 38, s.feed);
    PutF32(p + 40, s.Varc);
    PutU8(p + 44, s.thcFlags);
    return out;
}

bool DecodeStatusReply(const std::uint8_t* p, std::size_t length, StatusReply& out) {
    if (p == nullptr || length < kStatusReplySize) return false;
    out.header = GetHeader(p);
    out.stepsX = GetI32(p + 8);
    out.stepsY = GetI32(p + 12);
    out.stepsZ = GetI32(p + 16);
    out.stepsA = GetI32(p + 20);
    out.mf = GetU8(p + 24);
    out.io = GetU8(p + 25);
    out.lf = GetU8(p + 26);
    out.droppedChords = GetU8(p + 27);
    out.qFill = GetU16(p + 28);
    out.activeSeg = GetU32(p + 30);
    out.lastExecSeg = GetU32(p + 34);
    out.feed = GetU16(p + 38);
    out.Varc = GetF32(p + 40);
    // The last field ends at offset 44, yet the full 48 bytes are required; offsets 45 to 47 are
    // not read.
    out.thcFlags = GetU8(p + 44);
    return true;
}

std::array<std::uint8_t, kProbeReplySize> EncodeProbeReply(const ProbeReply& r) {
    std::array<std::uint8_t, kProbeReplySize> out{};
    PutHeader(out.data(), r.header);
    PutU8(out.data() + 8, r.result);
    // The step counts start at 12, leaving offsets 9 to 11 at 0 after the one-byte result.
    PutI32(out.data() + 12, r.stepsX);
    PutI32(out.data() + 16, r.stepsY);
    PutI32(out.data() + 20, r.stepsZ);
    return out;
}

bool DecodeProbeReply(const std::uint8_t* p, std::size_t length, ProbeReply& out) {
    if (p == nullptr || length < kProbeReplySize) return false;
    out.header = GetHeader(p);
    out.result = GetU8(p + 8);
    out.stepsX = GetI32(p + 12);
    out.stepsY = GetI32(p + 16);
    out.stepsZ = GetI32(p + 20);
    return true;
}

std::array<std::uint8_t, kFwAckSize> EncodeFwAck(const FwAck& a) {
    std::array<std::uint8_t, kFwAckSize> out{};
    PutHeader(out.data(), a.header);
    PutU8(out.data() + 8, a.status);
    PutU8(out.data() + 9, a.reason);
    // Offsets 10 and 11 stay 0, so the offset field begins at 12.
    PutU32(out.data() + 12, a.offset);
    return out;
}

bool DecodeFwAck(const std::uint8_t* p, std::size_t length, FwAck& out) {
    if (p == nullptr || length < kFwAckSize) return false;
    out.header = GetHeader(p);
    out.status = GetU8(p + 8);
    out.reason = GetU8(p + 9);
    out.offset = GetU32(p + 12);
    return true;
}

std::array<std::uint8_t, kDiagReplySize> EncodeDiagReply(const DiagReply& d) {
    std::array<std::uint8_t, kDiagReplySize> out{};
    std::uint8_t* p = out.data();
    PutHeader(p, d.header);
    PutU32(p + 8, d.uptimeMs);
    PutU32(p + 12, d.heapA);
    PutU32(p + 16, d.heapB);
    PutU8(p + 20, d.resetReason);
    PutU8(p + 21, d.fwMajor);
    PutU8(p + 22, d.fwMinor);
    PutU8(p + 23, d.fwPatch);
    PutU32(p + 24, d.rejectedCount);
    PutU32(p + 28, d.droppedCount);
    PutU16(p + 32, d.queueMax);
    // Offsets 34 to 37 are left at 0, which is why this field does not follow queueMax directly.
    // The two counters after it sit at odd offsets, and 43 to 45 are also 0.
    PutU8(p + 38, d.pinBits);
    PutU16(p + 39, d.repeatedCount);
    PutU16(p + 41, d.skippedCount);
    return out;
}

bool DecodeDiagReply(const std::uint8_t* p, std::size_t length, DiagReply& out) {
    if (p == nullptr || length < kDiagReplySize) return false;
    out.header = GetHeader(p);
    out.uptimeMs = GetU32(p + 8);
    out.heapA = GetU32(p + 12);
    out.heapB = GetU32(p + 16);
    out.resetReason = GetU8(p + 20);
    out.fwMajor = GetU8(p + 21);
    out.fwMinor = GetU8(p + 22);
    out.fwPatch = GetU8(p + 23);
    out.rejectedCount = GetU32(p + 24);
    out.droppedCount = GetU32(p + 28);
    out.queueMax = GetU16(p + 32);
    // Skips offsets 34 to 37 to match the encoder. Non-zero values there, or in 43 to 45, are not
    // reported and are lost if the reply is encoded again.
    out.pinBits = GetU8(p + 38);
    out.repeatedCount = GetU16(p + 39);
    out.skippedCount = GetU16(p + 41);
    return true;
}
