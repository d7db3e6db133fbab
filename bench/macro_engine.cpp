// Cost of a macro run: building the sandboxed state and binding the API each time, and the
// watchdog's hook in a pure-Lua loop.
#include <string>

#include <benchmark/benchmark.h>

#include "macros/MacroEngine.h"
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

}  // namespace
