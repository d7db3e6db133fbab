// What the board simulator saw: every datagram with its decoded fields, the state changes, and
// the start points that did not match the position. Tests read it through the helpers below.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "link/WireFormat.h"

namespace boardsim {

// An IPv4 address (first octet in the top byte) and a port in host order.
struct Endpoint {
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    bool operator==(const Endpoint&) const = default;
};

enum class Disposition {
    Handled,                // well formed; acted on (a refused command is still handled)
    Rejected,               // wrong magic, version, type or length: ignored and counted
    DroppedByFault,         // lost on purpose by an injected fault
    IgnoredWhileRestarting  // the board was rebooting after a firmware update
};

struct PacketRecord {
    std::uint64_t timeMs = 0;  // simulator clock
    Endpoint from;
    std::uint8_t type = 0;
    std::uint32_t sequenceId = 0;
    std::size_t length = 0;
    Disposition disposition = Disposition::Handled;
    std::string fields;                   // decoded fields as text, e.g. "axis=1 dir=-1 steps=0 speed=10"
    std::vector<SegmentRecord> segments;  // the records of a LoadSegment or SegmentBatch
    std::size_t queueDepthAfter = 0;      // queued records after the packet was handled
    // Wall-clock arrival, for pacing checks; set by the simulator (empty when a model is driven directly).
    std::chrono::steady_clock::time_point arrival{};

    bool Is(PacketType t) const { return type == TypeCode(t); }
};

struct StateEvent {
    std::uint64_t timeMs = 0;
    std::string text;
};

// A record whose start point lay more than 0.01 mm from where the machine stood.
struct StartMismatch {
    std::uint32_t segmentId = 0;
    std::array<double, 3> position{};  // where the machine stood, mm
    std::array<float, 3> start{};      // the record's start point, mm
    double distance = 0;               // mm
};

class BoardRecord {
public:
    void AddPacket(PacketRecord packet);
    void AddEvent(std::uint64_t timeMs, std::string text);
    void AddMismatch(const StartMismatch& mismatch) { mismatches_.push_back(mismatch); }
    void NoteQueueDepth(std::size_t depth);
    void StampLastArrival(std::chrono::steady_clock::time_point arrival);
    void Clear();

    const std::vector<PacketRecord>& Packets() const { return packets_; }
    const std::vector<StateEvent>& Events() const { return events_; }
    const std::vector<StartMismatch>& Mismatches() const { return mismatches_; }

    // Every segment id received (in arrival order) is newer than the one before it.
    bool WireIdsStrictlyRising() const;
    // The highest number of records that ever waited in the queue.
    std::size_t HighestQueueDepth() const { return highestQueueDepth_; }
    bool QueueDepthWithin(std::size_t capacity) const { return highestQueueDepth_ <= capacity; }
    bool NoStartPointMismatch() const { return mismatches_.empty(); }
    // A mark is the packet count now; PacketsSince gives what arrived after it.
    std::size_t Mark() const { return packets_.size(); }
    std::vector<PacketRecord> PacketsSince(std::size_t mark) const;
    std::vector<PacketRecord> PacketsOfType(PacketType type, std::size_t sinceMark = 0) const;
    std::size_t CountOf(PacketType type, std::size_t sinceMark = 0) const;
    bool HasEvent(const std::string& text) const;

private:
    std::vector<PacketRecord> packets_;
    std::vector<StateEvent> events_;
    std::vector<StartMismatch> mismatches_;
    std::size_t highestQueueDepth_ = 0;
};

}  // namespace boardsim
