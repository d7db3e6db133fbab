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
        EXPECT_EQ(watch.OnDroppedChords(s.count, s.running), s.rose) << k;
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
    EXPECT_FALSE(watch.OnDiag(2, 0, true));   // the counts before the job
    EXPECT_TRUE(watch.OnDiag(3, 0, true));    // a hole in its ids
    EXPECT_TRUE(watch.OnDiag(3, 1, true));    // a discarded record
    EXPECT_FALSE(watch.OnDiag(5, 1, false));  // between jobs
    watch.JobStarted();
    EXPECT_FALSE(watch.OnDiag(6, 1, true));  // a hole of the earlier MDI line is not this job's
    EXPECT_FALSE(watch.OnDiag(6, 1, true));
}

}  // namespace
