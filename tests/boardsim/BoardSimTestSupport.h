// Small helpers shared by the simulator's tests: datagrams built with the console's own encoders.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "link/ControllerConfig.h"
#include "link/WireFormat.h"
#include "tools/boardsim/BoardModel.h"

namespace boardsim::test {

// The one feed value fills vStart, vEnd and feed alike, so a segment built here asks for the same
// speed from start to end. Fields not set here keep the defaults of SegmentRecord.
inline SegmentRecord Segment(std::uint32_t id, float x0, float y0, float x1, float y1, float feed = 10.0f) {
    SegmentRecord r;
    r.segmentId = id;
    r.x0 = x0;
    r.y0 = y0;
    r.x1 = x1;
    r.y1 = y1;
    r.vStart = r.vEnd = r.feed = feed;
    return r;
}

// Drives a BoardModel directly: deterministic, no socket, no thread.
class ModelDriver {
public:
    // Holds a reference, so the model must outlive the driver.
    explicit ModelDriver(BoardModel& model) : model_(model) {}

    void Send(const std::uint8_t* data, std::size_t length) { model_.Receive(data, length, console_); }
    template <std::size_t N>
    void Send(const std::array<std::uint8_t, N>& bytes) {
        Send(bytes.data(), N);
    }
    void Simple(PacketType type) { Send(EncodeSimpleCommand(type, seq_++)); }
    // An empty list sends nothing and uses up no sequence id.
    void Batch(const std::vector<SegmentRecord>& records) {
        for (std::size_t i = 0; i < records.size(); i += kMaxBatchRecords) {
            SegmentBatchBuffer buffer{};
            // The encoder is offered all the records left while the loop moves on by
            // kMaxBatchRecords, so it must take exactly that many whenever more remain, or records
            // would be skipped or sent twice.
            const std::size_t n = EncodeSegmentBatch(seq_++, records.data() + i, records.size() - i, buffer);
            Send(buffer.data(), n);
        }
    }
    void Load(const SegmentRecord& record) { Send(EncodeLoadSegment(seq_++, record)); }
    void SetAxis(std::uint8_t axis, double position) {
        Send(EncodeSetAxisPosition(seq_++, SetAxisPositionCommand{axis, position}));
    }
    void Config(const ControllerConfig& config) { Send(EncodeSetConfig(seq_++, config)); }

    // Sends a RequestStatus and returns its reply (all other replies are dropped).
    StatusReply Poll() {
        const std::uint32_t seq = seq_++;
        // Throws away replies left by earlier sends, so the loop below sees just what this request
        // brought.
        model_.TakeReplies();
        Send(EncodeSimpleCommand(PacketType::RequestStatus, seq));
        // Stays default-constructed if no status reply comes back, and the caller gets it without
        // any sign of that.
        StatusReply status;
        for (const OutgoingReply& reply : model_.TakeReplies()) {
            if (reply.answers == PacketType::RequestStatus)
                DecodeStatusReply(reply.bytes.data(), reply.length, status);
        }
        return status;
    }
    // Works like Poll, including the dropped replies and the default-constructed result when no
    // answer comes.
    DiagReply Diag() {
        model_.TakeReplies();
        Simple(PacketType::DiagRequest);
        DiagReply diag;
        for (const OutgoingReply& reply : model_.TakeReplies()) {
            if (reply.answers == PacketType::DiagRequest)
                DecodeDiagReply(reply.bytes.data(), reply.length, diag);
        }
        return diag;
    }
    std::uint32_t NextSeq() const { return seq_; }
    Endpoint Console() const { return console_; }

private:
    BoardModel& model_;
    Endpoint console_{0x7F000001u, 40000};
    // Sixteen sends use up 0xFFFFFFF0 to 0xFFFFFFFF, and the seventeenth carries id 0.
    std::uint32_t seq_ = 0xFFFFFFF0u;  // ids are never assumed to start at 1: this one wraps soon
};

}  // namespace boardsim::test
