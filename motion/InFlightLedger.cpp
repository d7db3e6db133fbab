#include "motion/InFlightLedger.h"

#include <algorithm>

#include "link/WireFormat.h"

void InFlightLedger::Reset() {
    *this = InFlightLedger{};
}

void InFlightLedger::OnStatus(std::uint32_t sequenceId, int qFill) {
    if (haveStatus && !SequenceIsNewer(sequenceId, statusSeq)) return;
    haveStatus = true;
    statusSeq = sequenceId;
    queueFill = std::clamp(qFill, 0, kBoardQueueSlots);
    if (fenceActive && SequenceIsNewer(sequenceId, fenceSeq)) fenceActive = false;
    DropCovered();
}

void InFlightLedger::OnBatchSent(std::uint32_t sequenceId, int records) {
    if (records <= 0) return;
    // A status already answers a request sent after this batch: its queue fill holds it.
    if (haveStatus && !SequenceIsNewer(sequenceId, statusSeq)) return;
    inFlight += records;
    if (count == kCapacity) {
        // Cannot happen while budgets are kept; folding into the newest entry stays on the safe side.
        Batch& last = batches[(first + count - 1) % kCapacity];
        last.sequenceId = sequenceId;
        last.records += records;
        return;
    }
    batches[(first + count) % kCapacity] = Batch{sequenceId, records};
    ++count;
}

void InFlightLedger::RequireStatusAfter(std::uint32_t sequenceId) {
    fenceActive = true;
    fenceSeq = sequenceId;
}

int InFlightLedger::FreeSlots() const {
    if (!haveStatus || fenceActive) return 0;
    return std::max(0, kBoardQueueSlots - queueFill - inFlight);
}

void InFlightLedger::DropCovered() {
    while (count > 0 && !SequenceIsNewer(batches[first].sequenceId, statusSeq)) {
        inFlight -= batches[first].records;
        first = (first + 1) % kCapacity;
        --count;
    }
}
