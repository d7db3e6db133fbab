// Encode and decode costs of the controller wire format on the status and feed paths.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "link/ControllerConfig.h"
#include "link/WireFormat.h"

namespace {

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
    for (auto _ : state) {
        auto bytes = EncodeSimpleCommand(PacketType::RequestStatus, seq++);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_EncodeRequestStatus);

void BM_DecodeStatusReply(benchmark::State& state) {
    const auto bytes = EncodeStatusReply(SampleStatus());
    StatusReply out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bytes.data());
        PacketHeader header;
        DecodeHeader(bytes.data(), bytes.size(), header);
        DecodeStatusReply(bytes.data(), bytes.size(), out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeStatusReply);

void BM_EncodeStatusReply(benchmark::State& state) {
    const StatusReply s = SampleStatus();
    for (auto _ : state) {
        auto bytes = EncodeStatusReply(s);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_EncodeStatusReply);

void BM_EncodeSegmentBatch(benchmark::State& state) {
    std::array<SegmentRecord, kMaxBatchRecords> records{};
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].segmentId = static_cast<std::uint32_t>(i + 1);
        records[i].x1 = static_cast<float>(i);
        records[i].feed = 50.0f;
    }
    const auto n = static_cast<std::size_t>(state.range(0));
    SegmentBatchBuffer buffer;
    std::uint32_t seq = 1;
    for (auto _ : state) {
        const std::size_t size = EncodeSegmentBatch(seq++, records.data(), n, buffer);
        benchmark::DoNotOptimize(size);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(SegmentBatchSize(n)));
}
BENCHMARK(BM_EncodeSegmentBatch)->Arg(1)->Arg(16);

void BM_DecodeSegmentBatch(benchmark::State& state) {
    std::array<SegmentRecord, kMaxBatchRecords> records{};
    SegmentBatchBuffer buffer;
    const std::size_t size = EncodeSegmentBatch(1, records.data(), records.size(), buffer);
    SegmentBatch batch;
    for (auto _ : state) {
        benchmark::DoNotOptimize(buffer.data());
        DecodeSegmentBatch(buffer.data(), size, batch);
        benchmark::DoNotOptimize(batch);
    }
}
BENCHMARK(BM_DecodeSegmentBatch);

void BM_ConfigRoundTrip(benchmark::State& state) {
    const ControllerConfig config = DefaultControllerConfig();
    ControllerConfig back;
    for (auto _ : state) {
        const auto packet = EncodeSetConfig(1, config);
        DecodeSetConfig(packet.data(), packet.size(), back);
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_ConfigRoundTrip);

}  // namespace
