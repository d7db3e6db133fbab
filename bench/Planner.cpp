// Planning speed on a million chords (rounded shapes, as arcs turn out after chording), with the
// jerk-limited passes off and on; also how the cost grows from N to 2N segments and how much
// memory planning takes beside the segments.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <vector>

#include "motion/MotionPlanner.h"
#include "tests/support/PlanPrograms.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
std::atomic<long> allocatedBytes{0};

constexpr std::size_t kMillion = 1000000;

PlannerConfig BenchLimits(bool sCurve) {
    PlannerConfig c;
    c.vMaxX = c.vMaxY = 12000;
    c.vMaxZ = 3000;
    c.accelX = c.accelY = 1000;
    c.accelZ = 200;
    c.junctionDev = 0.02;
    c.sCurve = sCurve ? 1 : 0;
    c.jerk = 5000;
    return c;
}

// The first `count` segments of one large seeded program, so N and 2N look alike.
std::vector<MotionSegment> Program(std::size_t count) {
    static const std::vector<MotionSegment> all = [] {
        std::vector<MotionSegment> p = plantest::RandomProgram(plantest::Shape::RoundedRectangles, 7, 40000);
        while (p.size() < 2 * kMillion) {
            std::vector<MotionSegment> more =
                plantest::RandomProgram(plantest::Shape::RoundedRectangles, 8, 40000);
            p.insert(p.end(), more.begin(), more.end());
        }
        p.resize(2 * kMillion);
        return p;
    }();
    return std::vector<MotionSegment>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count));
}

// The same chords with the dwells and M records left out: one run of a million segments, the
// case that needs the most working memory.
std::vector<MotionSegment> OneRun(std::size_t count) {
    std::vector<MotionSegment> lines;
    for (const MotionSegment& s : Program(count + count / 10)) {
        if (s.kind == 1 && !s.isMcode && lines.size() < count) lines.push_back(s);
    }
    return lines;
}

void RunPlan(benchmark::State& state, std::vector<MotionSegment> segments) {
    const std::size_t n = segments.size();
    const MotionPlanner planner(BenchLimits(state.range(1) != 0));
    planner.Plan(segments);  // replanning a planned list does the same work
    allocations = 0;
    allocatedBytes = 0;
    counting = true;
    for (auto _ : state) {
        planner.Plan(segments);
        benchmark::DoNotOptimize(segments.data());
        benchmark::ClobberMemory();
    }
    counting = false;
    const double plans = static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
    state.counters["Mseg/s"] =
        benchmark::Counter(static_cast<double>(n) * plans / 1e6, benchmark::Counter::kIsRate);
    state.counters["allocs/plan"] = static_cast<double>(allocations.load()) / plans;
    state.counters["scratchB/seg"] =
        static_cast<double>(allocatedBytes.load()) / plans / static_cast<double>(n);
    state.counters["segmentB"] = sizeof(MotionSegment);
}
// Chords of rounded shapes, a pierce (M code) or dwell every few dozen shapes.
void BM_Plan(benchmark::State& state) {
    RunPlan(state, Program(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_Plan)
    ->ArgsProduct({{static_cast<std::int64_t>(kMillion), static_cast<std::int64_t>(2 * kMillion)}, {0, 1}})
    ->ArgNames({"segs", "scurve"})
    ->Unit(benchmark::kMillisecond);

void BM_PlanOneRun(benchmark::State& state) {
    RunPlan(state, OneRun(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_PlanOneRun)
    ->ArgsProduct({{static_cast<std::int64_t>(kMillion)}, {0, 1}})
    ->ArgNames({"segs", "scurve"})
    ->Unit(benchmark::kMillisecond);

// Time of a 2N-segment plan over an N-segment one, both timed in the same iteration.
void BM_CostRatio(benchmark::State& state) {
    const MotionPlanner planner(BenchLimits(state.range(0) != 0));
    std::vector<MotionSegment> small = Program(kMillion);
    std::vector<MotionSegment> large = Program(2 * kMillion);
    planner.Plan(small);
    planner.Plan(large);
    double smallSeconds = 0, largeSeconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        planner.Plan(small);
        const auto t1 = std::chrono::steady_clock::now();
        planner.Plan(large);
        const auto t2 = std::chrono::steady_clock::now();
        smallSeconds += std::chrono::duration<double>(t1 - t0).count();
        largeSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio_2N_N"] = largeSeconds / smallSeconds;
}
BENCHMARK(BM_CostRatio)->Arg(0)->Arg(1)->ArgName("scurve")->Unit(benchmark::kMillisecond);

}  // namespace

// Counts what planning allocates while a benchmark runs its passes. (GCC 12 takes the free()
// below for a mismatch with the replaced new after inlining; the pair is malloc and free.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
        allocatedBytes.fetch_add(static_cast<long>(size), std::memory_order_relaxed);
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
