// The boundary a pause confirmation takes, as a table: the board's last executed record when the
// buffer holds it or nothing stands, the boundary of the pause the job stood in when the record
// is one of the moves the console sent since (on the job's path past the last of them, off it
// before) or that pause's own boundary forgotten by the id map; and the moves noted only for the
// stand's own job.
#include <gtest/gtest.h>

#include "job/logic/PauseStand.h"

namespace {

constexpr std::uint64_t kJob = 7;

PauseStand Stand(bool direct, std::uint32_t first = 0, std::uint32_t last = 0) {
    PauseStand s;
    s.valid = true;
    s.generation = kJob;
    s.boundarySeg = 40;
    s.found = true;
    s.index = 3;
    s.direct = direct;
    s.firstDirect = first;
    s.lastDirect = last;
    return s;
}

TEST(PauseBoundary, TheStandsBoundaryOnlyWhileNoneOfTheJobsRecordsRan) {
    struct Case {
        const char* name;
        PauseStand stand;
        std::uint64_t generation;
        std::uint32_t lastExec;
        bool found;
        PauseBoundary expected;
    };
    PauseStand invalid = Stand(true, 50, 52);
    invalid.valid = false;
    const Case cases[] = {
        {"a record of the buffer", Stand(true, 50, 52), kJob, 60, true, PauseBoundary::Executed},
        {"the stand's boundary, still in the map", Stand(false), kJob, 40, true, PauseBoundary::Executed},
        {"past the console's last move", Stand(true, 50, 52), kJob, 52, false, PauseBoundary::StandOnPath},
        {"on the console's moves", Stand(true, 50, 52), kJob, 51, false, PauseBoundary::StandOffPath},
        {"on the first of them", Stand(true, 50, 52), kJob, 50, false, PauseBoundary::StandOffPath},
        {"before the first of them ended", Stand(true, 50, 52), kJob, 40, false, PauseBoundary::StandOffPath},
        {"one move only, done", Stand(true, 50, 50), kJob, 50, false, PauseBoundary::StandOnPath},
        {"the boundary the map forgot", Stand(false), kJob, 40, false, PauseBoundary::StandOnPath},
        {"an id the stand does not know", Stand(true, 50, 52), kJob, 45, false, PauseBoundary::Executed},
        {"an id after the moves", Stand(true, 50, 52), kJob, 53, false, PauseBoundary::Executed},
        {"no moves, another id", Stand(false), kJob, 41, false, PauseBoundary::Executed},
        {"another job's stand", Stand(true, 50, 52), kJob + 1, 52, false, PauseBoundary::Executed},
        {"no stand", invalid, kJob, 52, false, PauseBoundary::Executed},
        {"across the id wrap", Stand(true, 0xFFFFFFFEu, 1), kJob, 0xFFFFFFFFu, false,
         PauseBoundary::StandOffPath},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectPauseBoundary(c.stand, c.generation, c.lastExec, c.found), c.expected) << c.name;
}

TEST(PauseBoundary, MovesAreNotedForTheStandsOwnJobOnly) {
    PauseStand s = Stand(false);
    NoteDirectMove(s, kJob + 1, 50);
    EXPECT_FALSE(s.direct);
    NoteDirectMove(s, kJob, 50);
    NoteDirectMove(s, kJob, 51);
    NoteDirectMove(s, kJob, 52);
    EXPECT_TRUE(s.direct);
    EXPECT_EQ(s.firstDirect, 50u);
    EXPECT_EQ(s.lastDirect, 52u);
    PauseStand none;
    NoteDirectMove(none, 0, 50);
    EXPECT_FALSE(none.direct);
}

}  // namespace
