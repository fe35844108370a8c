/*
 * Measures the throughput of stream primitives next to baselines: memcpy against
 * CopyStreamEncoded, zlib's crc32 against StreamCRC32, and a TQorReader scan of a generated exam
 * file. The 64 MiB payload and the exam file are each built on first use in a function-local
 * static and shared by every benchmark run in the process.
 */
#include "examdoc/QorReader.h"
#include "foundation/CRC32Fast.h"
#include "foundation/QorStream.h"
#include "tests/support/ExamDataBuilder.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstring>
#include <vector>

namespace {

constexpr int64_t kPayloadBytes = 64 * 1024 * 1024;
constexpr int kExamQuestions = 20000;

// The payload is filled once, each byte computed from its index, and reused; callers move its
// position.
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
        // Both streams are rewound on every iteration, so each one copies the whole 64 MiB from
        // the start.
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
        // zlib's initial value, then 64 chunks of 1 MiB; the payload is an exact multiple of 1
        // MiB, so there is no tail.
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

// A version-21 exam file of many short multiple-choice questions: the scan
// reads a handful of fields of each record and skips its blocks.
const QString& ExamFile()
{
    // The directory is constructed before fileName and is static, so the file lasts until the
    // process exits.
    static QTemporaryDir dir;
    static const QString fileName = [] {
        TExamFileBuilder builder(21);
        builder.Section(1, QStringLiteral("Basics")).StandardExam(QStringLiteral("Bench"));
        for (int i = 0; i < kExamQuestions; ++i)
            builder.Question(TQuestionBuilder(qtMultipleChoiceSingle)
                                 .Section(1)
                                 .Text(QByteArray(120, char('a' + i % 26)), QByteArray(40, 'e'))
                                 .Choices({ QByteArray(30, 'p'), QByteArray(30, 'q'), QByteArray(30, 'r') }, "B"));
        const QString name = dir.filePath(QStringLiteral("bench.qor"));
        QFile file(name);
        // A failed open or write ends the process through qFatal instead of timing a missing file.
        if (!file.open(QIODevice::WriteOnly) || file.write(builder.Bytes()) < 0)
            qFatal("cannot write the bench exam file");
        return name;
    }();
    return fileName;
}

void BM_ScanExamFile(benchmark::State& state)
{
    const QString& fileName = ExamFile();
    for (auto _ : state) {
        TQorReader reader(fileName);
        reader.Scan();
        benchmark::DoNotOptimize(reader.GetTotalQuestionCount());
    }
    // Items processed are the 20,000 questions of each scan.
    state.SetItemsProcessed(state.iterations() * kExamQuestions);
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyStreamEncoded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCrc32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamCRC32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanExamFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
