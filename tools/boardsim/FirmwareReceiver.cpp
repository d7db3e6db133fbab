/*
 * Collects a firmware image in memory and answers each packet with an acknowledgement. An accepted
 * Begin() opens the transfer, Block() appends strictly in sequence at expected_, and Finish()
 * compares the digest once the image is complete. Each of them, like Abort(), asks Repeat() first
 * and ends in Remember(), so refusals are kept for resends as well as successes.
 */
#include "tools/boardsim/FirmwareReceiver.h"

#include <cstring>

namespace boardsim {

bool FirmwareReceiver::Repeat(std::uint32_t sequenceId, PacketType type, FwAck& out) {
    const auto found = acked_.find({sequenceId, TypeCode(type)});
    if (found == acked_.end()) return false;
    out = found->second;
    ++repeatedAcks_;
    return true;
}

FwAck FirmwareReceiver::Remember(std::uint32_t sequenceId, PacketType type, std::uint8_t status,
                                 std::uint8_t reason, std::uint32_t offset) {
    FwAck ack;
    ack.header = MakeHeader(PacketType::FwAck, sequenceId);
    ack.status = status;
    ack.reason = reason;
    ack.offset = offset;
    acked_[{sequenceId, TypeCode(type)}] = ack;
    return ack;
}

FwAck FirmwareReceiver::Begin(std::uint32_t sequenceId, const FwBeginCommand& begin,
                              const FwMachineState& machine) {
    FwAck ack;
    // Has to come before the state changes below: a resent FwBegin would otherwise wipe the blocks
    // stored since the first one.
    if (Repeat(sequenceId, PacketType::FwBegin, ack)) return ack;
    // A new announcement forgets the acknowledgements of any earlier transfer.
    acked_.clear();
    // Even a refused FwBegin ends the transfer that was open and drops its bytes.
    active_ = false;
    image_.clear();
    std::uint8_t reason = 0;
    if (injectedReason_ != 0) {
        reason = injectedReason_;
        injectedReason_ = 0;
    } else if (machine.moving) {
        reason = kFwReasonMoving;
    } else if (machine.torchOn) {
        reason = kFwReasonTorchOn;
    } else if (machine.queueNotEmpty) {
        reason = kFwReasonQueueNotEmpty;
    } else if (machine.alarm) {
        reason = kFwReasonAlarm;
    } else if (begin.imageSize < kFwMinImageSize || begin.imageSize > kFwMaxImageSize) {
        reason = kFwReasonSize;
    }
    if (reason != 0) return Remember(sequenceId, PacketType::FwBegin, kFwRefused, reason, 0);
    active_ = true;
    size_ = begin.imageSize;
    expected_ = 0;
    digest_ = begin.md5;
    image_.assign(size_, 0);
    blocksStored_ = 0;
    return Remember(sequenceId, PacketType::FwBegin, kFwOk, 0, 0);
}

FwAck FirmwareReceiver::Block(std::uint32_t sequenceId, const FwBlockView& block) {
    FwAck ack;
    if (Repeat(sequenceId, PacketType::FwBlock, ack)) return ack;
    if (!active_) return Remember(sequenceId, PacketType::FwBlock, kFwRefused, 0, 0);
    // With expected_ at 2048, a block at 4096 is answered with offset 2048. That answer is
    // remembered too, so the right block must come under a new sequence id.
    if (block.offset != expected_)
        return Remember(sequenceId, PacketType::FwBlock, kFwWrongOffset, 0, expected_);
    // A block that overruns is refused whole: with size_ 5000 and 4096 bytes stored, 1024 more
    // would end at 5120.
    if (static_cast<std::uint64_t>(block.offset) + block.length > size_) {
        return Remember(sequenceId, PacketType::FwBlock, kFwIncomplete, 0, expected_);
    }
    std::memcpy(image_.data() + block.offset, block.bytes, block.length);
    expected_ += block.length;
    ++blocksStored_;
    return Remember(sequenceId, PacketType::FwBlock, kFwOk, 0, expected_);
}

FwAck FirmwareReceiver::Finish(std::uint32_t sequenceId, bool& installed) {
    // Stays false for a repeat, so a resent FwFinish gets its kFwInstalled answer without
    // reporting a second install.
    installed = false;
    FwAck ack;
    if (Repeat(sequenceId, PacketType::FwFinish, ack)) return ack;
    if (!active_) return Remember(sequenceId, PacketType::FwFinish, kFwRefused, 0, 0);
    // The transfer stays open here, so the remaining blocks can still follow; a digest mismatch
    // closes it.
    if (expected_ != size_) return Remember(sequenceId, PacketType::FwFinish, kFwIncomplete, 0, expected_);
    Md5Digest received{};
    const bool computed = ComputeMd5(image_.data(), image_.size(), received);
    active_ = false;
    if (!computed || received != digest_) {
        return Remember(sequenceId, PacketType::FwFinish, kFwBadDigest, 0, expected_);
    }
    installed = true;
    return Remember(sequenceId, PacketType::FwFinish, kFwInstalled, 0, expected_);
}

FwAck FirmwareReceiver::Abort(std::uint32_t sequenceId) {
    FwAck ack;
    if (Repeat(sequenceId, PacketType::FwAbort, ack)) return ack;
    // Succeeds with no transfer open as well. acked_ is kept, so late resends of earlier blocks
    // still get their old answers.
    active_ = false;
    image_.clear();
    expected_ = 0;
    return Remember(sequenceId, PacketType::FwAbort, kFwOk, 0, 0);
}

}  // namespace boardsim
