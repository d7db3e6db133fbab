#include "motion/HoleWatch.h"

bool HoleWatch::OnDiag(std::uint16_t skipped, std::uint32_t dropped, bool running) {
    const bool rose = haveDiag && (skipped > skippedSeen || dropped > droppedSeen);
    haveDiag = true;
    skippedSeen = skipped;
    droppedSeen = dropped;
    return rose && running;
}

bool HoleWatch::OnDroppedChords(std::uint8_t droppedChords, bool running) {
    // The counter wraps at 256: any change upwards by less than half its range is a rise.
    const auto step = static_cast<std::uint8_t>(droppedChords - chordsSeen);
    const bool rose = haveChords && step != 0 && step < 128;
    haveChords = true;
    chordsSeen = droppedChords;
    return rose && running;
}
