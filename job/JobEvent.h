// Why a running job was interrupted: picks the banner and whether a recut is offered.
#pragma once

#include <cstdint>

enum class JobEvent : std::int32_t {
    None = 0,
    ArcLost = 1,
    ArcNoFire = 2,
    ArcNoTransfer = 3,
    Collision = 4,
    MacroFailed = 5,          // an M-code macro failed during the program
    MacroAbortedByPause = 6,  // Pause stopped a running M-code macro
    LinkLost = 7,             // the board stopped on its own
    SensorLost = 8,           // the arc-voltage readings are gone
};
