// Planning allocates its working memory a few times per plan, never per segment or per run:
// every allocation of this test program is counted while a plan runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "motion/MotionPlanner.h"
#include "tests/support/PlanPrograms.h"

namespace {

// Gates the counter in the replaced operator new below, so that building the programs and printing
// results are left out.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

// Taking segments by value puts the copy before counting starts, so only the planner's own
// allocations are seen. The counter is cleared before the switch goes on and read after it goes
// off.
long AllocationsOfPlan(const PlannerConfig& config, std::vector<MotionSegment> segments) {
    allocations = 0;
    counting = true;
    MotionPlanner(config).Plan(segments);
    counting = false;
    return allocations.load();
}

TEST(PlannerAllocations, FewPerPlanWhateverTheNumberOfSegmentsOrRuns) {
    std::vector<MotionSegment> oneRun, manyRuns;
    for (int contour = 0; contour < 2000; ++contour) {
        plantest::ProgramBuilder b;
        b.At(contour * 100.0, 0);
        b.Arc(contour * 100.0 + 20, 0, 6.283185307179586, 40, 50);  // a pierced circle of 40 chords
        const std::vector<MotionSegment> circle = b.Take();
        // Both programs hold the same 80000 chords; only manyRuns gets an M code after each
        // circle, which splits it into 2000 runs.
        oneRun.insert(oneRun.end(), circle.begin(), circle.end());
        manyRuns.insert(manyRuns.end(), circle.begin(), circle.end());
        plantest::ProgramBuilder m;
        manyRuns.push_back(m.Mcode(3).Take().front());
    }
    // The jerk passes may need working memory of their own, so both settings are held to the
    // limit.
    for (std::uint8_t sCurve : {0, 1}) {
        PlannerConfig c;
        c.vMaxX = c.vMaxY = c.vMaxZ = 6000;
        c.accelX = c.accelY = c.accelZ = 300;
        c.junctionDev = 0.02;
        c.sCurve = sCurve;
        c.jerk = 200;
        // One allocation per segment would give at least 80000 and one per run 2000, so 40
        // separates either from a fixed handful.
        EXPECT_LE(AllocationsOfPlan(c, oneRun), 40)
            << "sCurve " << int(sCurve) << ", 80000 segments in one run";
        EXPECT_LE(AllocationsOfPlan(c, manyRuns), 40) << "sCurve " << int(sCurve) << ", 2000 runs";
    }
}

}  // namespace

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"  // GCC 12 misreads the malloc/free pair below
#endif
void* operator new(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc may return null for size 0, while operator new has to return a usable pointer or
    // throw, hence the 1 byte.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
// Compilers may call this sized form instead, and memory from malloc has to end in free either
// way.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
