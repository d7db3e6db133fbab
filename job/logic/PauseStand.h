// Where a paused job stands, free of the window: the boundary its last confirmed pause took, and
// the moves the console sent on its own while it stood there (the return to the pause point before
// a reverse or a resume, a paused MDI line, a paused go to zero). Their wire ids belong to none of
// the job's records, so a pause confirmed while the board's last executed record is one of them
// would otherwise take a boundary the buffer does not hold, and no resume could go on from it.
#pragma once

#include <cstdint>

struct PauseStand {
    bool valid = false;
    std::uint64_t generation = 0;  // the job it belongs to
    std::uint32_t boundarySeg = 0;
    bool found = false;       // the boundary was one of the buffer's records when it was taken,
    std::uint32_t index = 0;  // at this index
    bool fromRev = false;
    // The moves the console sent since, oldest and newest (ids grow): none while `direct` is clear.
    bool direct = false;
    std::uint32_t firstDirect = 0;
    std::uint32_t lastDirect = 0;
};

// The boundary a pause confirmation takes.
enum class PauseBoundary {
    Executed,  // the board's last executed record, as found in the buffer (or not)
    // None of the job's records ran since the stand: its boundary. The head has come past the
    // console's moves onto the job's path (in the first record after them): the pause point is
    // where it stands.
    StandOnPath,
    // ... the head is still on one of those moves: the pause point stays the stand's, and the
    // head counts as moved away from it whatever the axis.
    StandOffPath,
};

// `lastExecFound`: the board's last executed record is one of the buffer's. A stand of another job
// (`generation`) counts for nothing.
PauseBoundary SelectPauseBoundary(const PauseStand& stand, std::uint64_t generation,
                                  std::uint32_t lastExecSeg, bool lastExecFound);

// A move the console sent while the job `generation` stood paused.
void NoteDirectMove(PauseStand& stand, std::uint64_t generation, std::uint32_t wireId);
