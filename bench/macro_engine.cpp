// Cost of a macro run: building the sandboxed state and binding the API each time, and the
// watchdog's hook in a pure-Lua loop, the pattern guard on ordinary calls, and the longest call the
// guard lets through.
#include <benchmark/benchmark.h>

#include <string>

#include "macros/MacroEngine.h"
#include "macros/PatternCost.h"
#include "tests/macros/FakeMacroHost.h"

namespace {

void BM_MacroRunEmpty(benchmark::State& state) {
    FakeMacroHost host;
    MacroEngine engine;
    engine.SetHost(&host);
    for (auto _ : state) {
        std::string output;
        benchmark::DoNotOptimize(engine.Run("", output));
    }
}
BENCHMARK(BM_MacroRunEmpty);

void BM_MacroPureLuaLoop(benchmark::State& state) {
    MacroEngine engine;
    const std::string code = "local n = 0 for i = 1, 1000000 do n = n + i end";
    for (auto _ : state) {
        std::string output;
        benchmark::DoNotOptimize(engine.Run(code, output));
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_MacroPureLuaLoop)->Unit(benchmark::kMillisecond);

void BM_MacroApiCalls(benchmark::State& state) {
    FakeMacroHost host;
    MacroEngine engine;
    engine.SetHost(&host);
    const std::string code = "for i = 1, 10000 do GetPos() IsConnected() end";
    for (auto _ : state) {
        host.calls.clear();
        std::string output;
        benchmark::DoNotOptimize(engine.Run(code, output));
    }
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_MacroApiCalls)->Unit(benchmark::kMillisecond);

void BM_MacroOrdinaryPatternCalls(benchmark::State& state) {
    MacroEngine engine;
    const std::string code =
        "local l = 'G1 X10.5 Y-20 F300' for i = 1, 10000 do "
        "l:match('^G(%d+)%s+X([%-%d%.]+)%s+Y([%-%d%.]+)%s+F(%d+)') end";
    for (auto _ : state) {
        std::string output;
        benchmark::DoNotOptimize(engine.Run(code, output));
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_MacroOrdinaryPatternCalls)->Unit(benchmark::kMillisecond);

// The longest subject of fill characters the guard lets through for the pattern, and one call on it
// that fails (the worst case): how long an abort may wait for the call in progress.
void WorstAllowedPattern(benchmark::State& state, char fill, const std::string& pattern) {
    std::size_t low = 1, high = 1 << 24;
    while (low + 1 < high) {
        const std::size_t mid = (low + high) / 2;
        const bool allowed =
            PatternCostBound(std::string(mid, fill), pattern, PatternCall::Find, false) <= kPatternCostBudget;
        (allowed ? low : high) = mid;
    }
    MacroEngine engine;
    const std::string code = "string.find(string.rep('" + std::string(1, fill) + "', " + std::to_string(low) +
                             "), '" + pattern + "')";
    for (auto _ : state) {
        std::string output;
        benchmark::DoNotOptimize(engine.Run(code, output));
    }
    state.counters["subject_bytes"] = static_cast<double>(low);
}
BENCHMARK_CAPTURE(WorstAllowedPattern, lazy2, 'a', ".-.-b")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WorstAllowedPattern, lazy5, 'a', ".-.-.-.-.-b")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WorstAllowedPattern, greedy3, 'a', "(.*)(.*)(.*)b")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WorstAllowedPattern, balance, '(', "%b()")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WorstAllowedPattern, backref, 'a', "(.-)%1%1b")->Unit(benchmark::kMillisecond);

}  // namespace
