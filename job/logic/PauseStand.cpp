#include "job/logic/PauseStand.h"

#include "link/WireFormat.h"

PauseBoundary SelectPauseBoundary(const PauseStand& stand, std::uint64_t generation,
                                  std::uint32_t lastExecSeg, bool lastExecFound) {
    if (lastExecFound || !stand.valid || stand.generation != generation) return PauseBoundary::Executed;
    if (!stand.direct)
        // Nothing of the job ran since, and the map forgot the stand's own boundary (a reverse's
        // record, once another reverse or a resume began).
        return lastExecSeg == stand.boundarySeg ? PauseBoundary::StandOnPath : PauseBoundary::Executed;
    // The board runs what it is given in order, and the console's moves went out ahead of the
    // job's records: the last of them done puts the head at the start of the job's path.
    if (lastExecSeg == stand.lastDirect) return PauseBoundary::StandOnPath;
    const bool amongThem =
        SequenceDiff(lastExecSeg, stand.firstDirect) >= 0 && SequenceDiff(lastExecSeg, stand.lastDirect) < 0;
    if (amongThem || lastExecSeg == stand.boundarySeg) return PauseBoundary::StandOffPath;
    return PauseBoundary::Executed;
}

void NoteDirectMove(PauseStand& stand, std::uint64_t generation, std::uint32_t wireId) {
    if (!stand.valid || stand.generation != generation) return;
    if (!stand.direct) stand.firstDirect = wireId;
    stand.direct = true;
    stand.lastDirect = wireId;
}
