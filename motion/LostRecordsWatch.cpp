/*
 * Counts distinct statuses that pass all three tests below and starts again from zero as soon as
 * one look fails any of them.
 */
#include "motion/LostRecordsWatch.h"

bool LostRecordsWatch::Observe(const StatusBookkeeping& book, const StatusReply& status,
                               std::uint32_t lastSentId, const Times& times) {
    const std::uint32_t seq = status.header.sequenceId;
    const bool askedAfterMotion = book.haveStatus && SequenceDiff(seq, book.lastMotionSeq) > 0;
    const bool askedAHoldAfter =
        times.requestKnown && times.requestedMs - times.lastBatchMs >= kHeldDatagramMs;
    // A lastSentId of 0 leaves no id to fall short of.
    const bool idleShort = lastSentId != 0 && status.BoardDrained() && status.qFill == 0 &&
                           SequenceDiff(status.lastExecSeg, lastSentId) < 0;
    if (!askedAfterMotion || !askedAHoldAfter || !idleShort) {
        Reset();
        return false;
    }
    // Looking again at the same status must not add to the count: three looks at one reply leave
    // inARow at 1.
    if (counting && seq == lastCounted) return inARow >= kStatusesInARow;
    counting = true;
    lastCounted = seq;
    if (inARow < kStatusesInARow) ++inARow;
    return inARow >= kStatusesInARow;
}

void LostRecordsWatch::Reset() {
    counting = false;
    lastCounted = 0;
    inARow = 0;
}
