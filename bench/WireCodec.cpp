// Encode and decode costs of the controller wire format on the status and feed paths, with the
// heap allocations of one step beside each figure (the status path must allocate nothing).
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "link/ControllerConfig.h"
#include "link/WireFormat.h"

namespace {
// Measures the time and the heap allocations of single encode and decode steps. Each benchmark
// prepares its input once and hands Run a lambda holding one step; Run first calls it a fixed
// number of times to count allocations, then again in the timed loop. The count comes from the
// replaced global operator new, which serves the whole program, so this counter only grows and Run
// works with the difference between two readings.
std::atomic<std::int64_t> allocations{0};
}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// A size of zero becomes one byte because malloc(0) may return null, which would be taken here for
// exhausted memory and thrown as bad_alloc.
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// Memory from the replaced new comes from malloc, so both forms of delete must hand it to free.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

// Runs one step a fixed number of times outside the timed loop and reports its allocations.
template <typename Step>
void Run(benchmark::State& state, Step&& step) {
    constexpr int kCounted = 1000;
    // The reading is taken after the setup in the caller, so buffers built there don't count. With
    // 2000 allocations over the 1000 calls the counter shows 2.0.
    const std::int64_t before = allocations.load();
    for (int i = 0; i < kCounted; ++i) step();
    state.counters["allocs/step"] = static_cast<double>(allocations.load() - before) / kCounted;
    for (auto _ : state) step();
}

StatusReply SampleStatus() {
    StatusReply s;
    s.header = MakeHeader(PacketType::StatusReply, 0x80000001u);
    s.stepsX = -123456;
    s.stepsY = 7890;
    s.stepsZ = -42;
    s.mf = 0x05;
    s.qFill = 120;
    s.activeSeg = 1000;
    s.lastExecSeg = 999;
    s.feed = 3000;
    s.Varc = 118.5f;
    s.thcFlags = 0x06;
    return s;
}

void BM_EncodeRequestStatus(benchmark::State& state) {
    std::uint32_t seq = 1;
    // The lambda captures seq by reference, so the counted calls use 1 to 1000 and the timed loop
    // goes on from 1001.
    Run(state, [&] {
        auto bytes = EncodeSimpleCommand(PacketType::RequestStatus, seq++);
        benchmark::DoNotOptimize(bytes);
    });
}
BENCHMARK(BM_EncodeRequestStatus);

void BM_DecodeStatusReply(benchmark::State& state) {
    const auto bytes = EncodeStatusReply(SampleStatus());
    StatusReply out;
    Run(state, [&] {
        // Letting the pointer escape keeps the compiler from treating the input as known and
        // working out the decode ahead of time.
        benchmark::DoNotOptimize(bytes.data());
        PacketHeader header;
        DecodeHeader(bytes.data(), bytes.size(), header);
        DecodeStatusReply(bytes.data(), bytes.size(), out);
        benchmark::DoNotOptimize(header);
        benchmark::DoNotOptimize(out);
    });
}
BENCHMARK(BM_DecodeStatusReply);

void BM_EncodeStatusReply(benchmark::State& state) {
    const StatusReply s = SampleStatus();
    Run(state, [&] {
        auto bytes = EncodeStatusReply(s);
        benchmark::DoNotOptimize(bytes);
    });
}
BENCHMARK(BM_EncodeStatusReply);

void BM_EncodeSegmentBatch(benchmark::State& state) {
    std::array<SegmentRecord, kMaxBatchRecords> records{};
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].segmentId = static_cast<std::uint32_t>(i + 1);
        records[i].x1 = static_cast<float>(i);
        records[i].feed = 50.0f;
    }
    // Only a pointer and a count reach the encoder, so the benchmark's argument must not exceed
    // kMaxBatchRecords, the length of the array.
    const auto n = static_cast<std::size_t>(state.range(0));
    SegmentBatchBuffer buffer;
    std::uint32_t seq = 1;
    Run(state, [&] {
        const std::size_t size = EncodeSegmentBatch(seq++, records.data(), n, buffer);
        benchmark::DoNotOptimize(size);
        benchmark::DoNotOptimize(buffer.data());
    });
    // The iterations cover the timed loop alone; the counted calls add no bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(SegmentBatchSize(n)));
}
BENCHMARK(BM_EncodeSegmentBatch)->Arg(1)->Arg(16);

void BM_DecodeSegmentBatch(benchmark::State& state) {
    std::array<SegmentRecord, kMaxBatchRecords> records{};
    SegmentBatchBuffer buffer;
    const std::size_t size = EncodeSegmentBatch(1, records.data(), records.size(), buffer);
    SegmentBatch batch;
    Run(state, [&] {
        benchmark::DoNotOptimize(buffer.data());
        DecodeSegmentBatch(buffer.data(), size, batch);
        benchmark::DoNotOptimize(batch);
    });
}
BENCHMARK(BM_DecodeSegmentBatch);

void BM_ConfigRoundTrip(benchmark::State& state) {
    const ControllerConfig config = DefaultControllerConfig();
    ControllerConfig back;
    // One step is an encode plus a decode, so both figures are sums of the two.
    Run(state, [&] {
        const auto packet = EncodeSetConfig(1, config);
        DecodeSetConfig(packet.data(), packet.size(), back);
        benchmark::DoNotOptimize(back);
    });
}
BENCHMARK(BM_ConfigRoundTrip);

}  // namespace
