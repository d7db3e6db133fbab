// The datagrams exchanged with the motion-controller board: the common header, the packet types,
// the records they carry, and explicit little-endian encoders and decoders for each of them.
//
// Encoders write into fixed-size arrays (no heap), decoders take a pointer and a length and refuse
// input shorter than the record. Decoders only read fields; whether a datagram is acceptable
// (magic, version, type, sequence id, sender) is the receiver's decision.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr std::uint16_t kPacketMagic = 0x5A4C;  // bytes 0x4C 0x5A on the wire
inline constexpr std::uint8_t kPacketVersion = 1;

enum class PacketType : std::uint8_t {
    LoadSegment = 1,
    PauseMotion = 2,
    ResumeMotion = 3,
    StopMotion = 4,
    ResetController = 5,
    RequestStatus = 6,
    Jog = 7,
    StopJog = 8,
    StatusReply = 9,
    SetAxisPosition = 10,
    SetOut1 = 11,
    SetOut2 = 12,
    GetConfig = 13,
    SetConfig = 14,
    SaveConfig = 15,
    FeedOverride = 16,
    SegmentBatch = 17,
    SetOut3 = 18,
    HardwareReset = 22,
    ArmResumeAccel = 23,
    ProbeMove = 25,
    ProbeReply = 26,
    FlushQueue = 27,
    FwBegin = 28,
    FwBlock = 29,
    FwFinish = 30,
    FwAbort = 31,
    FwAck = 32,
    DiagRequest = 38,
    DiagReply = 39,
};

constexpr std::uint8_t TypeCode(PacketType type) {
    return static_cast<std::uint8_t>(type);
}

// Exact datagram sizes, header included.
inline constexpr std::size_t kHeaderSize = 8;
inline constexpr std::size_t kSegmentRecordSize = 52;
inline constexpr std::size_t kLoadSegmentSize = 60;
inline constexpr std::size_t kJogSize = 20;
inline constexpr std::size_t kStatusReplySize = 48;
inline constexpr std::size_t kSetAxisPositionSize = 20;
inline constexpr std::size_t kSetOutSize = 12;
inline constexpr std::size_t kFeedOverrideSize = 10;
inline constexpr std::size_t kControllerConfigSize = 118;  // the SetConfig / GetConfig payload
inline constexpr std::size_t kSetConfigSize = kHeaderSize + kControllerConfigSize;
inline constexpr std::size_t kMaxBatchRecords = 16;
inline constexpr std::size_t kSegmentBatchHeadSize = 12;
constexpr std::size_t SegmentBatchSize(std::size_t records) {
    return kSegmentBatchHeadSize + kSegmentRecordSize * records;
}
inline constexpr std::size_t kMaxSegmentBatchSize = SegmentBatchSize(kMaxBatchRecords);  // 844
inline constexpr std::size_t kProbeMoveSize = 20;
inline constexpr std::size_t kProbeReplySize = 24;
inline constexpr std::size_t kFwBeginSize = 32;
inline constexpr std::size_t kFwBlockHeadSize = 16;
inline constexpr std::size_t kFwMaxBlockBytes = 960;
inline constexpr std::size_t kFwMaxBlockSize = kFwBlockHeadSize + kFwMaxBlockBytes;
inline constexpr std::size_t kFwAckSize = 16;
inline constexpr std::size_t kDiagReplySize = 46;

// ---------------------------------------------------------------------------------------------
// Header and sequence numbers

// All zero by default (a record not yet received); MakeHeader gives a valid outgoing one.
struct PacketHeader {
    std::uint16_t magic = 0;
    std::uint8_t version = 0;
    std::uint8_t type = 0;  // raw code: a received datagram may carry any value
    std::uint32_t sequenceId = 0;

    bool operator==(const PacketHeader&) const = default;
};

constexpr PacketHeader MakeHeader(PacketType type, std::uint32_t sequenceId) {
    return PacketHeader{kPacketMagic, kPacketVersion, TypeCode(type), sequenceId};
}

void EncodeHeader(std::span<std::uint8_t, kHeaderSize> out, const PacketHeader& header);
bool DecodeHeader(const std::uint8_t* data, std::size_t length, PacketHeader& out);

// Sequence numbers wrap modulo 2^32; their order is the sign of the 32-bit difference.
constexpr std::int32_t SequenceDiff(std::uint32_t a, std::uint32_t b) {
    return static_cast<std::int32_t>(a - b);
}
// True when `candidate` was issued after `reference`.
constexpr bool SequenceIsNewer(std::uint32_t candidate, std::uint32_t reference) {
    return SequenceDiff(candidate, reference) > 0;
}
// True when `candidate` is newer than `after` and not newer than `upTo` (e.g. the last request sent).
constexpr bool SequenceInWindow(std::uint32_t candidate, std::uint32_t after, std::uint32_t upTo) {
    return SequenceIsNewer(candidate, after) && SequenceDiff(candidate, upTo) <= 0;
}

// The exact length a console-to-board datagram of this type must have (for the batch and the
// firmware block it follows from the count in the datagram); 0 when the type is not one the
// console sends or the datagram is too short to tell.
std::size_t ConsolePacketLength(const std::uint8_t* data, std::size_t length);

// ---------------------------------------------------------------------------------------------
// Header-only packets: PauseMotion, ResumeMotion, StopMotion, ResetController, RequestStatus,
// StopJog, GetConfig (request), SaveConfig, HardwareReset, ArmResumeAccel, FlushQueue, FwFinish,
// FwAbort, DiagRequest. The raw type is taken as is: the client's command table accepts any code.
std::array<std::uint8_t, kHeaderSize> EncodeSimpleCommand(std::uint8_t type, std::uint32_t sequenceId);
inline std::array<std::uint8_t, kHeaderSize> EncodeSimpleCommand(PacketType type, std::uint32_t sequenceId) {
    return EncodeSimpleCommand(TypeCode(type), sequenceId);
}

// ---------------------------------------------------------------------------------------------
// SegmentRecord: one straight move; start point first, then end point.

inline constexpr std::uint16_t kSegmentFlagRapid = 0x0001;  // G0 move

struct SegmentRecord {
    std::uint32_t segmentId = 0;
    float x0 = 0, y0 = 0, z0 = 0;          // start, mm
    float x1 = 0, y1 = 0, z1 = 0;          // end, mm
    float vStart = 0, vEnd = 0, feed = 0;  // mm/s
    std::uint16_t flags = 0;

    bool IsRapid() const { return (flags & kSegmentFlagRapid) != 0; }
    bool operator==(const SegmentRecord&) const = default;
};

void EncodeSegmentRecord(std::span<std::uint8_t, kSegmentRecordSize> out, const SegmentRecord& record);
bool DecodeSegmentRecord(const std::uint8_t* data, std::size_t length, SegmentRecord& out);

// LoadSegment (60 bytes): one record at offset 8.
std::array<std::uint8_t, kLoadSegmentSize> EncodeLoadSegment(std::uint32_t sequenceId,
                                                             const SegmentRecord& record);
bool DecodeLoadSegment(const std::uint8_t* data, std::size_t length, SegmentRecord& out);

// SegmentBatch (12 + 52 n bytes, n 1 to 16).
using SegmentBatchBuffer = std::array<std::uint8_t, kMaxSegmentBatchSize>;
// Encodes the first min(count, 16) records; returns the datagram length, 0 when there is none.
std::size_t EncodeSegmentBatch(std::uint32_t sequenceId, const SegmentRecord* records, std::size_t count,
                               SegmentBatchBuffer& out);
struct SegmentBatch {
    std::uint8_t count = 0;
    std::array<SegmentRecord, kMaxBatchRecords> records{};
};
// Refuses a count outside 1 to 16 and a datagram shorter than that count needs.
bool DecodeSegmentBatch(const std::uint8_t* data, std::size_t length, SegmentBatch& out);

// ---------------------------------------------------------------------------------------------
// Commands with a payload.

inline constexpr std::uint8_t kAxisX = 1, kAxisY = 2, kAxisZ = 3, kAxisA = 4;

struct JogCommand {
    std::uint8_t axis = 0;        // 1 X, 2 Y, 3 Z, 4 A
    std::int8_t direction = 1;    // sent as -1 when negative, else +1
    std::uint16_t stepCount = 0;  // 0: continuous until StopJog; N: a step jog of N steps
    double speed = 0;             // mm/s (degrees/s for A)
};
std::array<std::uint8_t, kJogSize> EncodeJog(std::uint32_t sequenceId, const JogCommand& jog);
// The direction byte comes back as received (not normalised).
bool DecodeJog(const std::uint8_t* data, std::size_t length, JogCommand& out);

struct SetAxisPositionCommand {
    std::uint8_t axis = 0;
    double position = 0;  // mm (degrees for A)
};
std::array<std::uint8_t, kSetAxisPositionSize> EncodeSetAxisPosition(std::uint32_t sequenceId,
                                                                     const SetAxisPositionCommand& command);
bool DecodeSetAxisPosition(const std::uint8_t* data, std::size_t length, SetAxisPositionCommand& out);

// SetOut1, SetOut2, SetOut3: `type` must be one of those three; the state byte is 1 on, 0 off.
std::array<std::uint8_t, kSetOutSize> EncodeSetOut(PacketType type, std::uint32_t sequenceId, bool on);
bool DecodeSetOut(const std::uint8_t* data, std::size_t length, std::uint8_t& stateOut);

std::array<std::uint8_t, kFeedOverrideSize> EncodeFeedOverride(std::uint32_t sequenceId,
                                                               std::uint16_t percent);
bool DecodeFeedOverride(const std::uint8_t* data, std::size_t length, std::uint16_t& percentOut);

struct ProbeMoveCommand {
    std::uint8_t axis = 0;      // 1 X, 2 Y, 3 Z
    std::int8_t direction = 0;  // sent as given
    float feed = 0;             // mm/s
    float maxTravel = 0;        // mm
};
std::array<std::uint8_t, kProbeMoveSize> EncodeProbeMove(std::uint32_t sequenceId,
                                                         const ProbeMoveCommand& probe);
bool DecodeProbeMove(const std::uint8_t* data, std::size_t length, ProbeMoveCommand& out);

struct FwBeginCommand {
    std::uint32_t imageSize = 0;
    std::array<std::uint8_t, 16> md5{};
};
std::array<std::uint8_t, kFwBeginSize> EncodeFwBegin(std::uint32_t sequenceId, const FwBeginCommand& begin);
bool DecodeFwBegin(const std::uint8_t* data, std::size_t length, FwBeginCommand& out);

using FwBlockBuffer = std::array<std::uint8_t, kFwMaxBlockSize>;
// Returns 16 + n, or 0 when n is outside 1 to 960 or `bytes` is null.
std::size_t EncodeFwBlock(std::uint32_t sequenceId, std::uint32_t offset, const std::uint8_t* bytes,
                          std::size_t n, FwBlockBuffer& out);
struct FwBlockView {
    std::uint32_t offset = 0;
    std::uint16_t length = 0;
    const std::uint8_t* bytes = nullptr;  // points into the decoded datagram
};
// Refuses a length outside 1 to 960 and a datagram shorter than 16 + length.
bool DecodeFwBlock(const std::uint8_t* data, std::size_t length, FwBlockView& out);

// ---------------------------------------------------------------------------------------------
// Board replies. Each record holds its header; all zero by default.

inline constexpr std::uint8_t kMfMotionActive = 0x01;
inline constexpr std::uint8_t kMfBusy = 0x02;  // unnamed bit: the board is drained only while it is clear
inline constexpr std::uint8_t kMfQueueEmpty = 0x04;
inline constexpr std::uint8_t kMfMotionPaused = 0x08;
inline constexpr std::uint8_t kIoTorchOn = 0x01;
inline constexpr std::uint8_t kIoProbeActive = 0x02;
inline constexpr std::uint8_t kLfEStop = 0x01;
inline constexpr std::uint8_t kLfLimitX = 0x02;
inline constexpr std::uint8_t kLfLimitY = 0x04;
inline constexpr std::uint8_t kLfLimitZ = 0x08;
inline constexpr std::uint8_t kLfEStopLatched = 0x10;
inline constexpr std::uint8_t LF_LINK_LOST = 0x20;
inline constexpr std::uint8_t kThcCorrecting = 0x01;
inline constexpr std::uint8_t kThcArcOk = 0x02;
inline constexpr std::uint8_t kThcVoltageFresh = 0x04;

struct StatusReply {
    PacketHeader header;
    std::int32_t stepsX = 0, stepsY = 0, stepsZ = 0, stepsA = 0;
    std::uint8_t mf = 0;
    std::uint8_t io = 0;
    std::uint8_t lf = 0;
    std::uint8_t droppedChords = 0;
    std::uint16_t qFill = 0;
    std::uint32_t activeSeg = 0;
    std::uint32_t lastExecSeg = 0;
    std::uint16_t feed = 0;  // mm/min
    float Varc = 0;          // V
    std::uint8_t thcFlags = 0;

    bool MotionActive() const { return (mf & kMfMotionActive) != 0; }
    bool MotionBusyBit() const { return (mf & kMfBusy) != 0; }
    bool QueueEmpty() const { return (mf & kMfQueueEmpty) != 0; }
    bool MotionPaused() const { return (mf & kMfMotionPaused) != 0; }
    // Idle and drained: bits 0 and 1 clear, bit 2 set.
    bool BoardDrained() const { return (mf & (kMfMotionActive | kMfBusy | kMfQueueEmpty)) == kMfQueueEmpty; }
    // Free queue slots as the feeder counts them.
    int FreeSlots() const { return 255 - (qFill < 255 ? qFill : 255); }

    bool TorchOutputOn() const { return (io & kIoTorchOn) != 0; }
    bool ProbeInputActive() const { return (io & kIoProbeActive) != 0; }

    bool EStopActive() const { return (lf & kLfEStop) != 0; }
    bool LimitXActive() const { return (lf & kLfLimitX) != 0; }
    bool LimitYActive() const { return (lf & kLfLimitY) != 0; }
    bool LimitZActive() const { return (lf & kLfLimitZ) != 0; }
    bool EStopLatched() const { return (lf & kLfEStopLatched) != 0; }
    bool LinkLost() const { return (lf & LF_LINK_LOST) != 0; }

    bool ThcCorrecting() const { return (thcFlags & kThcCorrecting) != 0; }
    bool ArcOk() const { return (thcFlags & kThcArcOk) != 0; }
    bool ArcVoltageFresh() const { return (thcFlags & kThcVoltageFresh) != 0; }

    bool operator==(const StatusReply&) const = default;
};
std::array<std::uint8_t, kStatusReplySize> EncodeStatusReply(const StatusReply& status);
bool DecodeStatusReply(const std::uint8_t* data, std::size_t length, StatusReply& out);

struct ProbeReply {
    PacketHeader header;
    std::uint8_t result = 0;
    std::int32_t stepsX = 0, stepsY = 0, stepsZ = 0;

    bool operator==(const ProbeReply&) const = default;
};
std::array<std::uint8_t, kProbeReplySize> EncodeProbeReply(const ProbeReply& reply);
bool DecodeProbeReply(const std::uint8_t* data, std::size_t length, ProbeReply& out);

struct FwAck {
    PacketHeader header;
    std::uint8_t status = 0;  // 0 accepted
    std::uint8_t reason = 0;
    std::uint32_t offset = 0;

    bool operator==(const FwAck&) const = default;
};
std::array<std::uint8_t, kFwAckSize> EncodeFwAck(const FwAck& ack);
bool DecodeFwAck(const std::uint8_t* data, std::size_t length, FwAck& out);

struct DiagReply {
    PacketHeader header;
    std::uint32_t uptimeMs = 0;
    std::uint32_t heapA = 0;
    std::uint32_t heapB = 0;
    std::uint8_t resetReason = 0;  // 1 power-on, 3 software reset, 4 crash, 9 brown-out
    std::uint8_t fwMajor = 0, fwMinor = 0, fwPatch = 0;
    std::uint32_t rejectedCount = 0;
    std::uint32_t droppedCount = 0;
    std::uint16_t queueMax = 0;
    std::uint8_t pinBits = 0;
    std::uint16_t repeatedCount = 0;
    std::uint16_t skippedCount = 0;

    bool operator==(const DiagReply&) const = default;
};
std::array<std::uint8_t, kDiagReplySize> EncodeDiagReply(const DiagReply& reply);
bool DecodeDiagReply(const std::uint8_t* data, std::size_t length, DiagReply& out);
