// The recut's decisions, free of the window.
#pragma once

#include <cstdint>

#include "job/JobEvent.h"

struct RecutGate {
    bool connected = false;
    bool isPaused = false;
    std::int32_t recutPhase = 0;
    JobEvent eventCode = JobEvent::None;
    bool macroRunning = false;
    bool boundaryNotCut = true;  // the pause boundary is no XY cutting move
    bool fromRev = false;
    bool reverseRunning = false;
    bool pausePend = false;
    bool resumePend = false;
    bool stopPend = false;
    bool resetPend = false;
};
// Only after an arc, collision, link or sensor event interrupted a cut, with nothing pending.
bool RecutAllowed(const RecutGate& g);
