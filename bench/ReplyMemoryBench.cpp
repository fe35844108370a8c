// Memory the client holds while it takes in one large exam-list reply. The
// loopback testing server runs in a process of its own (this program started
// again with --reply-server), so that only the client's memory is counted.
// Peak resident size is VmHWM after resetting it; heap figures come from the
// allocator. The reply is modest by default; QOR_BENCH_REPLY_MIB asks for
// another size up to the protocol's limit of 512. What one shape leaves in
// the allocator is counted in the next one's baseline, so for clean figures
// run one shape per process, e.g. --benchmark_filter=shape:1.
//
// Shapes: "people" is an exam list of many students, which the client keeps
// once parsed; "logo" ends a short list with a picture of a class the client
// does not know, so nothing of it is kept; "digest" is the logo reply with a
// wrong data digest, which the client refuses.

#include "bench/BenchSupport.h"
#include "examdoc/QorCandidateContainer.h"
#include "examwindow/CustomLogo.h"
#include "foundation/QorStream.h"
#include "netclient/QorNetworkInteraction.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tools/testserver/TestServer.h"

#include <QFile>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/prctl.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>

namespace {

enum TReplyShape : int64_t { rsPeople, rsLogo, rsWrongDigest };

constexpr TPacketType kRefreshExamListRequest = 1;
constexpr double kMiB = 1024.0 * 1024.0;

int64_t ReplyBytes()
{
    bool ok = false;
    const int64_t mib = qEnvironmentVariableIntValue("QOR_BENCH_REPLY_MIB", &ok);
    return (ok && mib > 0 ? mib : 32) * 1024 * 1024;
}

// The exam-list reply body of about size bytes.
QByteArray ReplyBody(TReplyShape shape, int64_t size)
{
    TMemoryStream body;
    WriteInteger(1, body);
    WriteString(QStringLiteral("Orchard Valley Entrance Test"), body);
    WriteGUID(TGUID::NewGuid(), body);
    WriteBoolean(false, body);
    WriteInteger(0, body);
    WriteInteger(0, body);
    WriteZeroInteger(body);
    const auto writeList = [&body](int32_t count, const std::function<void()>& writeRecords) {
        WriteInteger(kPeopleListSignature, body);
        WriteInteger(count, body);
        writeRecords();
        WriteZeroInteger(body);
    };
    // Name and record of a student are the same length whatever his number.
    const auto studentName = [](int32_t i) { return QStringLiteral("Student %1").arg(i, 9, 10, QLatin1Char('0')); };
    const int64_t studentRecord = 16 + 4 + 2 + studentName(0).size() + 4 + 1 + 4;
    const int32_t students = shape == rsPeople ? int32_t(size / studentRecord) : 0;
    writeList(students, [&] {
        for (int32_t i = 0; i < students; ++i) {
            TGUID guid;
            guid.D1 = uint32_t(i);
            WriteGUID(guid, body);
            WriteString(studentName(i), body);
            WriteCardinal(kNoCandidatePasswordHash, body);
            WriteBoolean(false, body);
            WriteZeroInteger(body);
        }
    });
    writeList(0, [] {});
    writeList(0, [] {});
    WriteInteger(1, body);
    WriteBoolean(true, body);
    writeList(0, [] {});
    WriteBoolean(true, body);
    WriteString(QStringLiteral("Orchard Valley"), body);
    WriteString(QStringLiteral("orchard.pic"), body);
    WriteString(QStringLiteral("TOrchardPicture"), body);
    WriteBoolean(true, body);
    const int64_t picture = std::max<int64_t>(1, size - body.Size());
    uint8_t* bytes = body.MemoryForWrite(picture);
    for (int64_t i = 0; i < picture; ++i)
        bytes[i] = uint8_t(i * 2654435761u >> 24);
    return body.Bytes();
}

// The server side: answers the exam-list request with a reply of the shape
// and size on its command line, and prints its port once it listens.
int RunReplyServer(int argc, char** argv)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    QCoreApplication application(argc, argv);
    const auto shape = TReplyShape(QByteArray(argv[2]).toInt());
    const int64_t size = QByteArray(argv[3]).toLongLong();
    TTestServer server;
    server.SetCannedReply(kRefreshExamListRequest, ReplyBody(shape, size));
    if (shape == rsWrongDigest)
        server.SetFault(TServerFault::sfWrongDataHash);
    if (!server.Listen(0))
        return 1;
    return ServeOnPort(server.Port());
}

double HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

void BM_ExamListReply(benchmark::State& state)
{
    const auto shape = TReplyShape(state.range(0));
    const int64_t size = ReplyBytes();
    QProcess server;
    const int port = StartServerProcess(
        server, { QStringLiteral("--reply-server"), QString::number(shape), QString::number(size) });
    if (port == 0) {
        state.SkipWithError("the reply server did not start");
        return;
    }

    TClientStoreFixture store;
    TMessageBoxRecorder boxes;
    TCustomLogo logo;
    TQorNetworkInteraction interaction(QStringLiteral("127.0.0.1"), port);
    interaction.SetCustomLogoReader([&logo](TStream& block) { logo.LoadFromStream(block); });
    // The first exchange builds the status window and what it draws with.
    benchmark::DoNotOptimize(interaction.RejectExam(TGUID()));

    double before = 0;
    double peak = 0;
    double after = 0;
    double heapBefore = 0;
    double heapKept = 0;
    double heapLeft = 0;
    bool replied = false;
    for (auto _ : state) {
        before = StatusBytes("VmRSS:");
        heapBefore = HeapInUse();
        ResetPeakResident();
        replied = interaction.RefreshExamList(false);
        peak = StatusBytes("VmHWM:");
        after = StatusBytes("VmRSS:");
        heapKept = HeapInUse() - heapBefore;
        // What stays once the parsed lists are gone is buffers.
        {
            TCandidateContainer none;
            interaction.CandidatesContainer().Swap(none);
        }
        heapLeft = HeapInUse() - heapBefore;
    }
    server.kill();
    server.waitForFinished();

    state.counters["reply_MiB"] = double(size) / kMiB;
    state.counters["replied"] = replied;
    state.counters["rss_before_MiB"] = before / kMiB;
    state.counters["rss_peak_MiB"] = peak / kMiB;
    state.counters["rss_after_MiB"] = after / kMiB;
    state.counters["peak_rise_per_reply_byte"] = (peak - before) / double(size);
    // The peak less what the client keeps (the parsed lists): buffers.
    state.counters["peak_over_kept_per_reply_byte"] = (peak - after) / double(size);
    state.counters["heap_kept_MiB"] = heapKept / kMiB;
    state.counters["heap_kept_without_lists_MiB"] = heapLeft / kMiB;
}

BENCHMARK(BM_ExamListReply)
    ->ArgName("shape")
    ->Arg(rsPeople)
    ->Arg(rsLogo)
    ->Arg(rsWrongDigest)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--reply-server") == 0)
        return RunReplyServer(argc, argv);
    return RunWidgetBenchmarks(argc, argv);
}
