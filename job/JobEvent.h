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
    // The lossy link: the session stopped or paused the job; it goes on only by Run or a run from
    // a line.
    RecordsLost = 9,      // records never reached the board: the job was stopped
    CommandFailed = 10,   // a command never took effect, even sent again
    RecordsSkipped = 11,  // the board cut part of the path wrong: the job is pausing
};

// The session stopped or paused the job because datagrams were lost on the way.
constexpr bool IsLinkFault(JobEvent event) {
    return event == JobEvent::RecordsLost || event == JobEvent::CommandFailed ||
           event == JobEvent::RecordsSkipped;
}
