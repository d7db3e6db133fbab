// The board's own counts of what it could not run as sent: the holes it saw in the segment ids
// (a batch lost on the way: it cuts straight on to the next record it got) and the records it
// discarded (`skippedCount` and `droppedCount` of its diagnostics reply, `droppedChords` of every
// status). A rise during a job means part of the path was cut wrong. A count that goes down (the
// board restarted) is only remembered.
#pragma once

#include <cstdint>

class HoleWatch {
public:
    // A job began: the next diagnostics reply is its baseline, not a rise.
    void JobStarted() { haveDiag = false; }
    // True when a count rose while `running`.
    bool OnDiag(std::uint16_t skipped, std::uint32_t dropped, bool running);
    bool OnDroppedChords(std::uint8_t droppedChords, bool running);

private:
    bool haveDiag = false;
    std::uint16_t skippedSeen = 0;
    std::uint32_t droppedSeen = 0;
    bool haveChords = false;
    std::uint8_t chordsSeen = 0;
};
