#include "foundation/CRC32Fast.h"
#include "foundation/QorStream.h"

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstring>
#include <vector>

namespace {

constexpr int64_t kPayloadBytes = 64 * 1024 * 1024;

TMemoryStream& Payload()
{
    static TMemoryStream stream = [] {
        TMemoryStream s;
        s.SetSize(kPayloadBytes);
        for (int64_t i = 0; i < kPayloadBytes; ++i)
            s.Memory()[i] = uint8_t(i * 2654435761u >> 24);
        return s;
    }();
    return stream;
}

void BM_Memcpy(benchmark::State& state)
{
    TMemoryStream& source = Payload();
    std::vector<uint8_t> target(kPayloadBytes);
    for (auto _ : state) {
        std::memcpy(target.data(), source.Memory(), kPayloadBytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kPayloadBytes);
}

void BM_CopyStreamEncoded(benchmark::State& state)
{
    TMemoryStream& source = Payload();
    TMemoryStream target;
    target.SetSize(kPayloadBytes);
    for (auto _ : state) {
        target.SetPosition(0);
        source.SetPosition(0);
        CopyStreamEncoded(target, source, kPayloadBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kPayloadBytes);
}

void BM_ZlibCrc32(benchmark::State& state)
{
    TMemoryStream& source = Payload();
    for (auto _ : state) {
        uLong crc = crc32(0, nullptr, 0);
        for (int64_t offset = 0; offset < kPayloadBytes; offset += 1 << 20)
            crc = crc32(crc, source.Memory() + offset, 1 << 20);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(state.iterations() * kPayloadBytes);
}

void BM_StreamCRC32(benchmark::State& state)
{
    TMemoryStream& source = Payload();
    for (auto _ : state)
        benchmark::DoNotOptimize(StreamCRC32(source, 0));
    state.SetBytesProcessed(state.iterations() * kPayloadBytes);
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyStreamEncoded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCrc32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamCRC32)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
