/*
 * Stores what the board saw in plain vectors, in the order it was added, and answers questions by
 * walking them from a mark, which is an index into the packet list and so loses its meaning after
 * Clear().
 */
#include "tools/boardsim/BoardRecord.h"

#include <algorithm>
#include <utility>

namespace boardsim {

void BoardRecord::AddPacket(PacketRecord packet) {
    packets_.push_back(std::move(packet));
}

void BoardRecord::AddEvent(std::uint64_t timeMs, std::string text) {
    events_.push_back(StateEvent{timeMs, std::move(text)});
}

void BoardRecord::NoteQueueDepth(std::size_t depth) {
    highestQueueDepth_ = std::max(highestQueueDepth_, depth);
}

void BoardRecord::StampLastArrival(std::chrono::steady_clock::time_point arrival) {
    // Stamps whichever packet was added last, so the call must come right after the AddPacket it
    // belongs to; with no packets it does nothing.
    if (!packets_.empty()) packets_.back().arrival = arrival;
}

void BoardRecord::Clear() {
    *this = BoardRecord{};
}

bool BoardRecord::WireIdsStrictlyRising() const {
    bool first = true;
    std::uint32_t last = 0;
    for (const PacketRecord& packet : packets_) {
        // Ids in rejected, dropped or ignored packets do not count towards the order.
        if (packet.disposition != Disposition::Handled) continue;
        for (const SegmentRecord& record : packet.segments) {
            if (!first && !SequenceIsNewer(record.segmentId, last)) return false;
            first = false;
            last = record.segmentId;
        }
    }
    return true;
}

std::vector<PacketRecord> BoardRecord::PacketsSince(std::size_t mark) const {
    // A mark at or past the end, such as one taken just now, gives an empty list; the check also
    // keeps the iterator below in range.
    if (mark >= packets_.size()) return {};
    return std::vector<PacketRecord>(packets_.begin() + static_cast<std::ptrdiff_t>(mark), packets_.end());
}

std::vector<PacketRecord> BoardRecord::PacketsOfType(PacketType type, std::size_t sinceMark) const {
    std::vector<PacketRecord> out;
    for (std::size_t i = sinceMark; i < packets_.size(); ++i) {
        if (packets_[i].Is(type)) out.push_back(packets_[i]);
    }
    return out;
}

std::size_t BoardRecord::CountOf(PacketType type, std::size_t sinceMark) const {
    std::size_t n = 0;
    for (std::size_t i = sinceMark; i < packets_.size(); ++i) n += packets_[i].Is(type) ? 1 : 0;
    return n;
}

bool BoardRecord::HasEvent(const std::string& text) const {
    return std::any_of(events_.begin(), events_.end(), [&](const StateEvent& e) { return e.text == text; });
}

}  // namespace boardsim
