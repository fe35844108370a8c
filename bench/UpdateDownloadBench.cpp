// A large updater fetched the way Update Now fetches it: the real downloader
// streams it into the temporary file of the download folder, digests it as
// it goes and renames it over the updater's name, while the download page of
// the update dialog follows the progress. The test server's HTTP part runs
// in a process of its own (this program started again with --http-server)
// and generates the body as it sends it, so only the client is measured.
//
// Besides the good fetch into an empty folder and over an earlier copy, three
// that fail: a body whose digest is wrong, one that ends a byte short of the
// entry's size, and one the user cancels halfway. Each failure removes the
// temporary file before it is reported.
//
// Reported: the rise of the peak resident size over the size before
// (VmHWM after resetting it), the longest time the event loop went without
// running a 1 ms timer (the end of the fetch and the dialog's answer to it
// included), whether the file was verified and placed, and how many files
// the download folder holds afterwards. The
// updater is 1 GiB by default; QOR_BENCH_UPDATER_MIB asks for another size
// (at most 4095, the entry's size is 32 bits).

#include "bench/BenchSupport.h"
#include "foundation/QorRoutine.h"
#include "tests/support/ClientStoreFixture.h"
#include "tools/testserver/TestHTTPServer.h"
#include "update/CheckForUpdateFormUnit.h"
#include "update/SoftwareUpdater.h"

#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/prctl.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstring>

namespace {

constexpr double kMiB = 1024.0 * 1024.0;
const QString kUpdaterPath = QStringLiteral("/update/qor_ts/files/qor-updater");

int64_t UpdaterBytes()
{
    bool ok = false;
    const int64_t mib = qEnvironmentVariableIntValue("QOR_BENCH_UPDATER_MIB", &ok);
    return (ok && mib > 0 ? std::min<int64_t>(mib, 4095) : 1024) * 1024 * 1024;
}

// The server side: generates the updater of the size on its command line.
int RunHTTPServer(int argc, char** argv)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    QCoreApplication application(argc, argv);
    TTestHTTPServer server;
    server.SetGeneratedFile(kUpdaterPath, QByteArray(argv[2]).toLongLong());
    if (!server.Listen())
        return 1;
    return ServeOnPort(server.Port());
}

// How a fetch of the updater ends.
enum class TOutcome : uint8_t {
    Verified, // placed under the updater's name
    WrongDigest, // the whole body arrives, its digest is not the entry's
    ShortBody, // the entry declares one byte more than the server sends
    CancelledHalfway, // the download page's Cancel, clicked at half the size
};

void BM_UpdaterDownload(benchmark::State& state, TOutcome outcome, bool earlierCopy)
{
    const int64_t size = UpdaterBytes();
    QProcess server;
    const int port = StartServerProcess(server, { QStringLiteral("--http-server"), QString::number(size) });
    if (port == 0) {
        state.SkipWithError("the HTTP server did not start");
        return;
    }
    const QString md5 = outcome == TOutcome::WrongDigest ? QString(32, u'0') : QString::fromLatin1(GeneratedMD5(size));
    const int64_t declared = outcome == TOutcome::ShortBody ? size + 1 : size;
    QDomDocument entry;
    entry.setContent(
        QStringLiteral("<updater name=\"qor-updater\" size=\"%1\" md5=\"%2\"/>").arg(declared).arg(md5));

    TClientStoreFixture store;
    const auto form = CreateQorForm<TCheckForUpdateForm>();
    form->show();
    QTemporaryDir folder;
    bool verified = false;
    double before = 0;
    double peak = 0;
    qint64 longestStall = 0;
    for (auto _ : state) {
        if (earlierCopy) {
            QFile copy(folder.filePath(QStringLiteral("qor-updater")));
            if (!copy.open(QIODevice::WriteOnly) || copy.write("an earlier updater") < 0)
                state.SkipWithError("the earlier copy could not be written");
        }
        TUpdateFile updater(entry.documentElement());
        updater.SetURL(QStringLiteral("http://127.0.0.1:%1/update/qor_ts/files/").arg(port));
        updater.SetDownloadingDirectory(folder.path());
        form->ProgressBar->setMaximum(int(std::min<uint32_t>(updater.Size(), INT_MAX)));
        form->ProgressBar->setValue(0);
        form->SetUpdaterFile(&updater);
        form->ShowDownloadUpdaterForm();
        QEventLoop loop;
        bool cancelling = false;
        updater.SetOnWorkLink([&](THTTPDownloader* sender, TWorkMode mode, int32_t count) {
            form->OnUpdaterDownloading(sender, mode, count);
            if (outcome != TOutcome::CancelledHalfway || cancelling || count < size / 2)
                return;
            // Clicked from the event loop, as the user's click arrives.
            cancelling = true;
            QTimer::singleShot(0, form.get(), [&] {
                form->CancelDownloadUpdaterButton->click();
                loop.quit();
            });
        });
        // As the update check answers the end of the download.
        updater.SetOnFileDownloadEvent([&](bool success, bool compared, const QString&, const QString& error) {
            verified = compared;
            if (!success)
                form->ShowErrorForm(error);
            else if (!compared)
                form->ShowDownloadingErrorForm();
            if (success != (outcome != TOutcome::CancelledHalfway) || compared != (outcome == TOutcome::Verified))
                state.SkipWithError(("unexpected end: " + error).toStdString().c_str());
            loop.quit();
        });
        QCoreApplication::processEvents();

        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QElapsedTimer sinceTick;
        longestStall = 0;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestStall = std::max(longestStall, sinceTick.restart());
        });
        before = StatusBytes("VmRSS:");
        ResetPeakResident();
        sinceTick.start();
        ticker.start(1);
        updater.DownloadUpdater();
        loop.exec();
        ticker.stop();
        longestStall = std::max(longestStall, sinceTick.elapsed());
        peak = StatusBytes("VmHWM:");
        form->SetUpdaterFile(nullptr);
    }
    server.kill();
    server.waitForFinished();

    const QStringList left
        = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    state.counters["updater_MiB"] = double(size) / kMiB;
    state.counters["verified"] = verified;
    state.counters["placed_MiB"] = double(QFileInfo(folder.filePath(QStringLiteral("qor-updater"))).size()) / kMiB;
    state.counters["files_left"] = double(left.size());
    state.counters["rss_before_MiB"] = before / kMiB;
    state.counters["peak_rise_MiB"] = (peak - before) / kMiB;
    state.counters["longest_stall_ms"] = double(longestStall);
    state.SetBytesProcessed(size);
}

// Each fetch is long enough to be measured once.
void OneFetch(benchmark::internal::Benchmark* fetch)
{
    fetch->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_CAPTURE(BM_UpdaterDownload, verified, TOutcome::Verified, false)->Apply(OneFetch);
BENCHMARK_CAPTURE(BM_UpdaterDownload, verified_over_an_earlier_copy, TOutcome::Verified, true)->Apply(OneFetch);
BENCHMARK_CAPTURE(BM_UpdaterDownload, wrong_digest, TOutcome::WrongDigest, false)->Apply(OneFetch);
BENCHMARK_CAPTURE(BM_UpdaterDownload, short_body, TOutcome::ShortBody, false)->Apply(OneFetch);
BENCHMARK_CAPTURE(BM_UpdaterDownload, cancelled_halfway, TOutcome::CancelledHalfway, false)->Apply(OneFetch);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--http-server") == 0)
        return RunHTTPServer(argc, argv);
    return RunWidgetBenchmarks(argc, argv);
}
