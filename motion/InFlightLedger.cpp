/*
 * Estimates how many records the board can still accept, from its last reported queue fill and the
 * batches sent since. Requests and batches are registered in two rings as they go out; an arriving
 * status updates the fill and removes the batches it accounts for, by segment id first and then by
 * request time. FreeSlots subtracts fill and in-flight records from the queue size. The class
 * takes no lock, so callers must serialize access.
 */
#include "motion/InFlightLedger.h"

#include <algorithm>

#include "link/WireFormat.h"

// The hold window is configuration and survives; all else returns to its defaults.
void InFlightLedger::Reset() {
    *this = InFlightLedger{windowMs};
}

void InFlightLedger::OnStatusRequested(std::uint32_t sequenceId, std::int64_t nowMs) {
    if (requestCount > 0) {
        const Sent& last = requests[(nextRequest + kRequests - 1) % kRequests];
        // A repeated or older id is dropped, which keeps the ring in sequence order and the first
        // send time of an id.
        if (!SequenceIsNewer(sequenceId, last.sequenceId)) return;
    }
    requests[nextRequest] = Sent{sequenceId, nowMs};
    nextRequest = (nextRequest + 1) % kRequests;
    requestCount = std::min(requestCount + 1, kRequests);
}

void InFlightLedger::OnStatus(std::uint32_t sequenceId, int qFill, std::uint32_t activeSeg,
                              std::uint32_t lastExecSeg) {
    if (haveStatus && !SequenceIsNewer(sequenceId, statusSeq)) return;
    haveStatus = true;
    statusSeq = sequenceId;
    queueFill = std::clamp(qFill, 0, kBoardQueueSlots);
    // Segment ids are evidence by themselves, so this runs before the request lookup, which may
    // fail; only the time-based steps below need the request.
    DropReached(activeSeg, lastExecSeg);
    const Sent* request = FindRequest(sequenceId);
    if (request == nullptr) return;
    if (fenceActive && Covers(*request, fence)) fenceActive = false;
    DropCovered(*request);
}

bool InFlightLedger::RequestedAt(std::uint32_t sequenceId, std::int64_t& ms) const {
    const Sent* request = FindRequest(sequenceId);
    if (request == nullptr) return false;
    ms = request->ms;
    return true;
}

const InFlightLedger::Sent* InFlightLedger::FindRequest(std::uint32_t sequenceId) const {
    for (std::size_t k = 0; k < requestCount; ++k) {
        const Sent& request = requests[(nextRequest + kRequests - 1 - k) % kRequests];
        if (request.sequenceId == sequenceId) return &request;
    }
    return nullptr;
}

bool InFlightLedger::LastBatchAt(std::int64_t& ms) const {
    if (!haveBatch) return false;
    ms = lastBatchMs;
    return true;
}

void InFlightLedger::OnBatchSent(std::uint32_t sequenceId, int records, std::int64_t nowMs,
                                 std::uint32_t firstSegmentId) {
    if (records <= 0) return;
    // Two senders may register out of their time order: the later time stands.
    lastBatchMs = haveBatch ? std::max(lastBatchMs, nowMs) : nowMs;
    haveBatch = true;
    if (firstSegmentId != 0) {
        // Ids within a batch are consecutive: 20 records from id 100 end at 119.
        const std::uint32_t last = firstSegmentId + static_cast<std::uint32_t>(records - 1);
        if (!haveSegmentId || SequenceIsNewer(last, lastSegmentId)) lastSegmentId = last;
        haveSegmentId = true;
    }
    // Even when a status answering a later request came already: the batch may reach the board
    // after that request did.
    inFlight += records;
    if (count == kCapacity) {
        // Cannot happen while budgets are kept; folding into the newest entry stays on the safe side.
        Batch& last = batches[(first + count - 1) % kCapacity];
        // The merged entry takes the newer send time and first id, so the older records in it stay
        // counted until the newer batch is accounted for.
        last.sent = Sent{sequenceId, nowMs};
        last.records += records;
        last.firstSegmentId = firstSegmentId;
        return;
    }
    batches[(first + count) % kCapacity] = Batch{Sent{sequenceId, nowMs}, records, firstSegmentId};
    ++count;
}

void InFlightLedger::RequireStatusAfter(std::uint32_t sequenceId, std::int64_t nowMs) {
    // A later call replaces the earlier fence. FreeSlots then gives 0 until a status arrives whose
    // request covers it.
    fenceActive = true;
    fence = Sent{sequenceId, nowMs};
}

int InFlightLedger::FreeSlots() const {
    if (!haveStatus || fenceActive) return 0;
    // With a fill of 200 and 30 records in flight, 25 slots are free. The sum can exceed 255 while
    // a batch is counted both in the fill and in flight, hence the floor at 0.
    return std::max(0, kBoardQueueSlots - queueFill - inFlight);
}

bool InFlightLedger::Covers(const Sent& request, const Sent& sent) const {
    // Sequence order alone is not enough, as a held batch can be overtaken. With a 200 ms window,
    // a batch sent at 1000 is covered by a later request at 1200 but not by one at 1150.
    return SequenceIsNewer(request.sequenceId, sent.sequenceId) && request.ms - sent.ms >= windowMs;
}

void InFlightLedger::DropCovered(const Sent& request) {
    // Stops at the first batch not covered, since those behind it were sent later.
    while (count > 0 && Covers(request, batches[first].sent)) {
        inFlight -= batches[first].records;
        first = (first + 1) % kCapacity;
        --count;
    }
}

void InFlightLedger::DropReached(std::uint32_t activeSeg, std::uint32_t lastExecSeg) {
    if (!haveSegmentId) return;
    // Counts above every id sent are none of these records (nor proof of anything).
    const auto sentHere = [this](std::uint32_t id) {
        return id != 0 && SequenceDiff(id, lastSegmentId) <= 0;
    };
    std::uint32_t reached = 0;
    if (sentHere(lastExecSeg)) reached = lastExecSeg;
    // Takes the further of the two ids, as the record being executed may lie in a later batch than
    // the last one finished.
    if (sentHere(activeSeg) && (reached == 0 || SequenceIsNewer(activeSeg, reached))) reached = activeSeg;
    if (reached == 0) return;
    // With batches of 20 starting at 1, 21 and 41, reaching id 25 removes the first two and leaves
    // 20 in flight. A batch without an id ends the loop and also holds those behind it until the
    // time rule removes it.
    while (count > 0 && batches[first].firstSegmentId != 0 &&
           SequenceDiff(batches[first].firstSegmentId, reached) <= 0) {
        inFlight -= batches[first].records;
        first = (first + 1) % kCapacity;
        --count;
    }
}
