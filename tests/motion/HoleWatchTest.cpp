// The board's skip and drop counts as the session watches them during a job.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "motion/HoleWatch.h"

namespace {

struct ChordStep {
    std::uint8_t count;
    bool running;
    bool rose;
};

struct ChordCase {
    const char* name;
    std::vector<ChordStep> steps;
};

class HoleWatchChordTest : public ::testing::TestWithParam<ChordCase> {};

TEST_P(HoleWatchChordTest, OnlyARiseDuringAJobCounts) {
    HoleWatch watch;
    for (std::size_t k = 0; k < GetParam().steps.size(); ++k) {
        const ChordStep& s = GetParam().steps[k];
        EXPECT_EQ(watch.OnStatus(s.count, 0, s.running), s.rose) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Counts, HoleWatchChordTest,
    ::testing::Values(
        ChordCase{"FirstIsTheBaseline", {{7, true, false}, {7, true, false}, {8, true, true}}},
        ChordCase{"WrapsAt256", {{255, true, false}, {0, true, true}}},
        ChordCase{"RestartIsRemembered", {{40, true, false}, {0, true, false}, {1, true, true}}},
        ChordCase{"IdleRiseIsNoAlarm", {{3, false, false}, {4, false, false}, {4, true, false}}}),
    [](const ::testing::TestParamInfo<ChordCase>& param) { return std::string(param.param.name); });

TEST(HoleWatchTest, AJobTakesItsDiagnosticsBaselineFirst) {
    HoleWatch watch;
    EXPECT_FALSE(watch.OnDiag(1, 2, 0, 0, true));   // the counts before the job
    EXPECT_TRUE(watch.OnDiag(2, 3, 0, 0, true));    // a hole in its ids
    EXPECT_TRUE(watch.OnDiag(3, 3, 0, 1, true));    // a discarded record
    EXPECT_TRUE(watch.OnDiag(4, 3, 1, 1, true));    // a record received twice
    EXPECT_FALSE(watch.OnDiag(5, 5, 1, 1, false));  // between jobs
    watch.JobStarted(0);
    watch.DiagRequested(6, 0, 0);
    EXPECT_FALSE(watch.OnDiag(6, 65535, 1, 1, true));  // a hole of the earlier MDI line is not this job's
    EXPECT_FALSE(watch.OnDiag(7, 65535, 1, 1, true));
    EXPECT_TRUE(watch.OnDiag(8, 0, 1, 1, true)) << "the u16 count wrapped";
    EXPECT_FALSE(watch.OnDiag(9, 0, 1, 0, true)) << "the board restarted";
}

// The job's baseline reply lost: the next reply is not taken for the baseline, so the hole it
// shows is not missed (the counts from before the job stand in).
TEST(HoleWatchTest, ALostBaselineIsNoBaseline) {
    HoleWatch watch;
    EXPECT_FALSE(watch.OnDiag(1, 3, 0, 0, false));  // the connect's reply
    watch.JobStarted(0);
    watch.DiagRequested(10, 0, 0);  // its reply never comes
    watch.DiagRequested(20, 17, 12);
    EXPECT_TRUE(watch.OnDiag(20, 19, 0, 0, true));
    EXPECT_EQ(watch.SoundUpTo(), 0u);
}

// Asked for after records of the job went out, the board may have counted a hole of the job
// already: the reply is no baseline.
TEST(HoleWatchTest, ABaselineAskedAfterTheJobsRecordsIsNoBaseline) {
    HoleWatch watch;
    EXPECT_FALSE(watch.OnDiag(1, 3, 0, 0, false));
    watch.JobStarted(5);
    watch.DiagRequested(10, 0, 8);  // a batch went out before it
    EXPECT_TRUE(watch.OnDiag(10, 4, 0, 0, true));
}

// Where the damage can begin: after what the board had executed when the last sound check was
// asked for.
TEST(HoleWatchTest, TheDamageLiesAfterTheLastSoundCheck) {
    HoleWatch watch;
    watch.JobStarted(0);
    watch.DiagRequested(11, 0, 0);
    EXPECT_FALSE(watch.OnDiag(11, 0, 0, 0, true));  // the baseline
    watch.DiagRequested(21, 40, 0);
    EXPECT_FALSE(watch.OnDiag(21, 0, 0, 0, true));
    watch.DiagRequested(31, 90, 0);
    EXPECT_FALSE(watch.OnDiag(99, 0, 0, 0, true));  // a reply to a request not asked: proves nothing
    EXPECT_TRUE(watch.OnDiag(31, 16, 0, 0, true));
    EXPECT_EQ(watch.SoundUpTo(), 40u);
    // Records dropped at a full queue came after the status before.
    EXPECT_FALSE(watch.OnStatus(0, 120, true));
    EXPECT_FALSE(watch.OnStatus(0, 130, true));
    EXPECT_TRUE(watch.OnStatus(3, 140, true));
    EXPECT_EQ(watch.SoundUpTo(), 130u);
    // A new job knows nothing sound yet.
    watch.JobStarted(0);
    EXPECT_FALSE(watch.OnDiag(41, 16, 0, 0, true));
    EXPECT_TRUE(watch.OnDiag(42, 17, 0, 0, true));
    EXPECT_EQ(watch.SoundUpTo(), 0u);
}

// What the board's own counts vouch for: what it had executed when the last check of this job
// that found it sound was asked for (the session's other watches place damage no later).
TEST(HoleWatchTest, VouchesForWhatTheLastSoundCheckSaw) {
    HoleWatch watch;
    watch.JobStarted(0);
    EXPECT_EQ(watch.VouchedUpTo(), 0u);
    watch.DiagRequested(11, 5, 0);
    EXPECT_FALSE(watch.OnDiag(11, 0, 0, 0, true));  // the baseline
    EXPECT_EQ(watch.VouchedUpTo(), 5u);
    watch.DiagRequested(21, 40, 0);
    EXPECT_FALSE(watch.OnDiag(21, 0, 0, 0, true));
    EXPECT_FALSE(watch.OnDiag(99, 0, 0, 0, true));  // a reply to a request not asked
    EXPECT_EQ(watch.VouchedUpTo(), 40u);
    watch.JobStarted(0);
    EXPECT_EQ(watch.VouchedUpTo(), 0u);
}

// A run after the stop that ended a damaged one (a run from a line): the board's counts of that
// damage, however late they come, are the run's baseline; only a rise past them is the run's.
TEST(HoleWatchTest, ARunAfterADamagedOneTakesTheLateCountsOfThatDamage) {
    HoleWatch watch;
    watch.JobStarted(0);
    watch.DiagRequested(11, 0, 0);
    EXPECT_FALSE(watch.OnDiag(11, 0, 0, 0, true));  // the baseline
    watch.DiagRequested(21, 33, 4);                 // the damage told before its reply came
    watch.RunRestarted(9);
    EXPECT_FALSE(watch.OnDiag(21, 16, 0, 0, true)) << "late, and of the damage told";
    watch.DiagRequested(31, 33, 9);
    EXPECT_FALSE(watch.OnDiag(31, 16, 1, 0, true)) << "the run's baseline";
    EXPECT_EQ(watch.VouchedUpTo(), 33u);
    EXPECT_FALSE(watch.OnDiag(25, 16, 1, 0, true)) << "asked before the run, however late";
    watch.DiagRequested(41, 80, 12);
    EXPECT_TRUE(watch.OnDiag(41, 17, 1, 0, true)) << "a hole of the run itself";
    EXPECT_EQ(watch.SoundUpTo(), 33u);
    // A job of its own again: a rise in a reply asked before it counts as before.
    watch.JobStarted(12);
    EXPECT_TRUE(watch.OnDiag(38, 18, 1, 0, true));
}

}  // namespace
