#include "bench/BenchExamItems.h"
#include "bench/BenchSupport.h"
#include "examwindow/ExamFormUnit.h"
#include "foundation/QorStream.h"

#include <QApplication>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kItems = 500;

// A standard exam of the benchmark items.
QByteArray LaunchData()
{
    TExamEntryBuilder entry;
    entry.Title(QStringLiteral("Benchmark")).Settings(1 << 11).TimeLimit(120);
    TLaunchDataBuilder data(entry);
    bench::AddItems(data, kItems);
    return data.Bytes();
}

const QByteArray& SharedLaunchData()
{
    static const QByteArray data = LaunchData();
    return data;
}

void BM_CopyAndDescramble(benchmark::State& state)
{
    const QByteArray& data = SharedLaunchData();
    for (auto _ : state) {
        TMemoryStream source(data);
        TMemoryStream target;
        CopyStreamDecoded(target, source, source.Size());
        benchmark::DoNotOptimize(target.Size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * data.size());
}

void BM_LoadExamToFirstItem(benchmark::State& state)
{
    const QByteArray& data = SharedLaunchData();
    for (auto _ : state) {
        state.PauseTiming();
        auto form = CreateQorForm<TExamForm>();
        form->resize(1028, 643);
        TMemoryStream stream(data);
        state.ResumeTiming();
        form->LoadExamFromStream(stream, false);
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * data.size());
}

// What the event loop does after a change: layouts, paints and, which
// processEvents outside a loop leaves, deleting the controls the change freed.
void RunPostedEvents()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// From item to item in the shown window, each change painted.
void BM_NextItem(benchmark::State& state)
{
    auto form = CreateQorForm<TExamForm>();
    form->resize(1028, 643);
    form->show();
    TMemoryStream stream(SharedLaunchData());
    form->LoadExamFromStream(stream, false);
    RunPostedEvents();
    if (!form->windowHandle()->isExposed()) {
        state.SkipWithError("the window was not exposed");
        return;
    }
    TPaintCounter paints;
    qApp->installEventFilter(&paints);
    int index = 0;
    for (auto _ : state) {
        index = (index + 1) % kItems;
        form->ShowQuestionItem(index, true);
        RunPostedEvents();
    }
    qApp->removeEventFilter(&paints);
    state.counters["widgets"] = double(QApplication::allWidgets().size());
    state.counters["paints"] = benchmark::Counter(paints.Paints, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_CopyAndDescramble)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadExamToFirstItem)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextItem)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
