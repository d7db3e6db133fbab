// Tells records lost on the way to the board from records still running or still on the way: a
// barrier that waits for the board to execute everything sent waits for good when a batch never
// arrived. The records count as lost when several fresh statuses in a row, each requested after
// the last motion command went out, show the board idle and drained while its last executed id
// stays short of the last id sent (a batch overtaken by a status request shows up within one).
#pragma once

#include <cstdint>

#include "link/ControllerClient.h"
#include "link/WireFormat.h"

class LostRecordsWatch {
public:
    static constexpr int kStatusesInARow = 3;

    // One look at the newest status while the barrier still waits; true once the records count as
    // lost (and on every later look until Reset).
    bool Observe(const StatusBookkeeping& book, const StatusReply& status, std::uint32_t lastSentId);
    void Reset();

private:
    bool counting = false;
    std::uint32_t lastCounted = 0;  // sequence id of the last status counted
    int inARow = 0;
};
