// Tells records lost on the way to the board from records still running or still on the way: a
// barrier that waits for the board to execute everything sent waits for good when a batch never
// arrived. The records count as lost when several fresh statuses in a row, each requested after
// the last motion command went out and at least a hold (kHeldDatagramMs) after the last batch,
// show the board idle and drained while its last executed id stays short of the last id sent: a
// batch the link holds back for less than that is late, not lost.
#pragma once

#include <cstdint>

#include "link/ControllerClient.h"
#include "link/WireFormat.h"
#include "motion/HeldDatagram.h"

class LostRecordsWatch {
public:
    static constexpr int kStatusesInARow = 3;

    // When the status looked at was asked for, and when the last batch (or single record) went
    // out; times on the session's clock, in ms.
    struct Times {
        bool requestKnown = false;  // the status's request time is known
        std::int64_t requestedMs = 0;
        std::int64_t lastBatchMs = 0;
    };

    // One look at the newest status while the barrier still waits; true once the records count as
    // lost (and on every later look until Reset).
    bool Observe(const StatusBookkeeping& book, const StatusReply& status, std::uint32_t lastSentId,
                 const Times& times);
    void Reset();

private:
    bool counting = false;
    std::uint32_t lastCounted = 0;  // sequence id of the last status counted
    int inARow = 0;
};
