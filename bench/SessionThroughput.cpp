// Sustained feed rate of the motion session into the board simulator on loopback, on a long
// program of short chords: records a second against the protocol's own limit (16 records per
// batch, 20 ms pause after each: 800 a second), the drops and the time the board stood idle while
// records were still to come. Run it in a loopback-only namespace:
//   unshare -rn bash -c 'ip link set lo up; build/bench/bench_SessionThroughput'
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "motion/MotionSession.h"
#include "tools/boardsim/BoardSimulator.h"

namespace {

class QuietHost : public ISessionHost {
public:
    bool HandleProgramMcode(int) override { return true; }
    bool RunMcodeMacro(int, bool& failed, std::uint64_t) override {
        failed = false;
        return false;
    }
    void MacroFallida(int) override {}
    void OnCommandSendAbort() override { ++aborts; }
    void OnReverseBatchFailed() override {}
    AxisMaxSpeeds GetAxisMaxSpeeds() override { return {12000, 12000, 3000}; }
    PlannerConfig GetPlannerLimits() override { return {}; }
    double GetCutFeed() override { return 0.0; }
    std::uint64_t MacroAbortGeneration() override { return 0; }
    void AbortMcodeMacro() override {}
    std::atomic<int> aborts{0};
};

constexpr double kProtocolLimit = 16.0 / 0.020;  // records a second

void BM_SessionThroughput(benchmark::State& state) {
    const std::size_t chords = static_cast<std::size_t>(state.range(0));
    // The board runs the chords a little slower than the limit, so its queue neither runs dry
    // nor fills during the program: what arrives is what the session can deliver.
    const double boardRate = 0.95 * kProtocolLimit;
    const double feed = 40.0;  // mm/s
    const double length = feed / boardRate;
    for (auto _ : state) {
        boardsim::BoardSimulator sim;
        if (!sim.Start()) {
            state.SkipWithError("simulator could not bind a loopback port");
            return;
        }
        QuietHost host;
        MotionSession session;
        std::vector<MotionSegment> program(chords);
        for (std::size_t k = 0; k < chords; ++k) {
            MotionSegment& s = program[k];
            s.kind = 1;
            s.code = 1;
            s.x0 = static_cast<double>(k) * length;
            s.x1 = static_cast<double>(k + 1) * length;
            s.feed = s.vStart = s.vEnd = feed;
            s.length = length;
        }
        session.InstallProgram(std::move(program));
        session.client.Open("127.0.0.1", sim.Port());
        session.host = &host;
        session.connected = true;
        session.Start();

        // Idle board (not moving, queue empty) while records are still to come, in 1 ms samples.
        long idleMs = 0;
        bool started = false;
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::size_t received = 0;
            bool idle = false;
            sim.WithModel([&](boardsim::BoardModel& m) {
                for (const auto& p : m.Record().Packets()) received += p.segments.size();
                idle = !m.Moving() && m.QueueDepth() == 0;
            });
            if (received >= chords || std::chrono::steady_clock::now() > bound) break;
            if (received > 0) started = true;
            if (started && idle) {
                ++idleMs;
                if (std::getenv("ZELKA_BENCH_DETAIL") != nullptr)
                    std::printf("idle with %zu records received\n", received);
            }
        }
        session.Stop();
        const boardsim::BoardRecord record = sim.Record();
        const auto batches = record.PacketsOfType(PacketType::SegmentBatch);
        const std::uint32_t drops = sim.WithModel([](boardsim::BoardModel& m) { return m.DroppedCount(); });
        sim.Stop();
        if (batches.size() < 2) {
            state.SkipWithError("no batches arrived");
            return;
        }
        // From the first batch's arrival to the last one's: every record after the first batch.
        std::size_t after = 0;
        for (std::size_t k = 1; k < batches.size(); ++k) after += batches[k].segments.size();
        const double seconds =
            std::chrono::duration<double>(batches.back().arrival - batches.front().arrival).count();
        const double rate = static_cast<double>(after) / seconds;
        if (std::getenv("ZELKA_BENCH_DETAIL") != nullptr) {
            std::vector<double> gaps;
            for (std::size_t k = 1; k < batches.size(); ++k) {
                const double gap =
                    std::chrono::duration<double, std::milli>(batches[k].arrival - batches[k - 1].arrival)
                        .count();
                if (gap > 21.0 || batches[k].segments.size() != 16)
                    std::printf("batch %zu: %zu records, gap %.2f ms\n", k, batches[k].segments.size(), gap);
            }
        }
        state.counters["records_per_s"] = rate;
        state.counters["limit_per_s"] = kProtocolLimit;
        state.counters["ratio"] = rate / kProtocolLimit;
        state.counters["drops"] = drops;
        state.counters["idle_ms"] = static_cast<double>(idleMs);
        std::printf(
            "session throughput: %.1f records/s, protocol limit %.0f records/s, ratio %.3f, drops %u, "
            "board idle %ld ms, send aborts %d\n",
            rate, kProtocolLimit, rate / kProtocolLimit, drops, idleMs, host.aborts.load());
    }
}

BENCHMARK(BM_SessionThroughput)->Arg(4000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
