#include "bench/BenchExamItems.h"
#include "bench/BenchSupport.h"
#include "examdoc/DropAndConnectState.h"
#include "examwindow/ExamFormUnit.h"
#include "examwindow/ItemReview.h"
#include "foundation/QorStream.h"
#include "tests/support/MessageBoxRecorder.h"
#include "views/QorManagerFrameCollection.h"

#include <QApplication>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <vector>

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

constexpr int kDiagramBoxes = 100;
constexpr int kSmallAnswer = 3;

// A drop-and-connect item whose correct answer holds that many
// relationships among 100 boxes, their labels spread over the diagram,
// followed by a few of the benchmark items.
QByteArray DiagramExamData(int relationships)
{
    TExamEntryBuilder entry;
    // Review allowed, answers shown after the exam, a score report.
    entry.Title(QStringLiteral("Diagram")).Settings(1 << 3 | 1 << 6 | 1 << 8 | 1 << 11).TimeLimit(120);
    TLaunchDataBuilder data(entry);
    TQuestionBuilder diagram(qtDropAndConnect);
    diagram.Complexity(3)
        .Text(bench::ItemBody(1, false))
        .BoxSize(60, 30)
        .Connector(QStringLiteral("feeds"))
        .Connector(QStringLiteral("drives"), 1)
        .Connector(QString(), 3);
    for (int i = 0; i < kDiagramBoxes; ++i)
        diagram.Box(QStringLiteral("Box %1").arg(i), DefaultBoxPosition(i, 60, 30));
    for (int i = 0; i < relationships; ++i)
        diagram.Relationship(i % kDiagramBoxes, (i * 7 + 1) % kDiagramBoxes, i % 3, i % 2 == 0,
            QPoint(40 * (i % 50), 20 * (i / 50 % 200)));
    data.Question(diagram, 0, 0);
    bench::AddItems(data, 4);
    return data.Bytes();
}

const QByteArray& SharedDiagramExamData(int relationships)
{
    static std::map<int, QByteArray> data;
    auto found = data.find(relationships);
    if (found == data.end())
        found = data.emplace(relationships, DiagramExamData(relationships)).first;
    return found->second;
}

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// An exam window on the diagram exam, from Begin to its end.
class TDiagramExam {
public:
    explicit TDiagramExam(int relationships)
        : FForm(CreateQorForm<TExamForm>())
        , FData(SharedDiagramExamData(relationships))
    {
        FForm->resize(1028, 643);
    }

    ~TDiagramExam()
    {
        FForm.reset();
        RunPostedEvents();
    }

    TDiagramExam(const TDiagramExam&) = delete;
    TDiagramExam& operator=(const TDiagramExam&) = delete;

    // Loading the exam, showing the window and painting its first item.
    double Begin()
    {
        const auto start = std::chrono::steady_clock::now();
        TMemoryStream stream(FData);
        FForm->LoadExamFromStream(stream, false);
        FForm->show();
        RunPostedEvents();
        return MillisecondsSince(start);
    }

    double ShowItem(int index)
    {
        const auto start = std::chrono::steady_clock::now();
        FForm->ShowQuestionItem(index, true);
        RunPostedEvents();
        return MillisecondsSince(start);
    }

    // The Show Answer button of the diagram item.
    double ShowAnswer()
    {
        const auto start = std::chrono::steady_clock::now();
        FForm->FrameCollection()->DropAndConnectViewFrame()->SetAnswerIsVisible(true);
        RunPostedEvents();
        return MillisecondsSince(start);
    }

    // Ends the attempt and opens the review of its items.
    void EndAndReview()
    {
        TMessageBoxRecorder boxes;
        boxes.Answers = { IDYES };
        FForm->acEnd->trigger();
        FForm->acReview->trigger();
        RunPostedEvents();
    }

    // The review grid's choice of an item.
    double Review(int index)
    {
        const auto start = std::chrono::steady_clock::now();
        FForm->ItemReview()->OnItemReviewSelect()(FForm->ItemReview(), index);
        RunPostedEvents();
        return MillisecondsSince(start);
    }

    bool Exposed() const { return FForm->windowHandle() && FForm->windowHandle()->isExposed(); }

private:
    std::unique_ptr<TExamForm> FForm;
    const QByteArray& FData;
};

// Begin on the diagram item, against the same exam with three
// relationships in its correct answer, alternately.
void BM_BeginBesideLargeCorrectAnswer(benchmark::State& state)
{
    const int relationships = int(state.range(0));
    std::vector<double> large;
    std::vector<double> small;
    for (auto _ : state) {
        state.PauseTiming();
        {
            TDiagramExam exam(kSmallAnswer);
            small.push_back(exam.Begin());
        }
        TDiagramExam exam(relationships);
        state.ResumeTiming();
        large.push_back(exam.Begin());
        state.PauseTiming();
        if (!exam.Exposed())
            state.SkipWithError("the window was not exposed");
        state.ResumeTiming();
    }
    state.counters["begin_ms"] = Median(large);
    state.counters["three_ms"] = Median(small);
    state.counters["ratio"] = Median(large) / std::max(Median(small), 1e-3);
}

// Next from the diagram item and Previous back to it, each painted,
// against the same exam with three relationships in its correct answer.
void BM_ItemChangeBesideLargeCorrectAnswer(benchmark::State& state)
{
    const int relationships = int(state.range(0));
    TDiagramExam smallExam(kSmallAnswer);
    smallExam.Begin();
    TDiagramExam exam(relationships);
    exam.Begin();
    if (!exam.Exposed()) {
        state.SkipWithError("the window was not exposed");
        return;
    }
    std::vector<double> next;
    std::vector<double> previous;
    std::vector<double> smallNext;
    std::vector<double> smallPrevious;
    for (auto _ : state) {
        next.push_back(exam.ShowItem(1));
        previous.push_back(exam.ShowItem(0));
        state.PauseTiming();
        smallNext.push_back(smallExam.ShowItem(1));
        smallPrevious.push_back(smallExam.ShowItem(0));
        state.ResumeTiming();
    }
    state.counters["next_ms"] = Median(next);
    state.counters["previous_ms"] = Median(previous);
    state.counters["three_next_ms"] = Median(smallNext);
    state.counters["three_previous_ms"] = Median(smallPrevious);
    state.counters["ratio"]
        = (Median(next) + Median(previous)) / std::max(Median(smallNext) + Median(smallPrevious), 1e-3);
}

// After the end, the review of the diagram item with its answer chosen in
// the grid, and Next and Previous back to it, against the same exam with
// three relationships in its correct answer.
void BM_ReviewBesideLargeCorrectAnswer(benchmark::State& state)
{
    const int relationships = int(state.range(0));
    TDiagramExam smallExam(kSmallAnswer);
    smallExam.Begin();
    smallExam.EndAndReview();
    TDiagramExam exam(relationships);
    exam.Begin();
    exam.EndAndReview();
    if (!exam.Exposed()) {
        state.SkipWithError("the window was not exposed");
        return;
    }
    std::vector<double> review;
    std::vector<double> previous;
    std::vector<double> smallReview;
    std::vector<double> smallPrevious;
    for (auto _ : state) {
        review.push_back(exam.Review(0));
        state.PauseTiming();
        exam.ShowItem(1);
        state.ResumeTiming();
        previous.push_back(exam.ShowItem(0));
        state.PauseTiming();
        smallReview.push_back(smallExam.Review(0));
        smallExam.ShowItem(1);
        smallPrevious.push_back(smallExam.ShowItem(0));
        state.ResumeTiming();
    }
    state.counters["review_ms"] = Median(review);
    state.counters["previous_ms"] = Median(previous);
    state.counters["three_review_ms"] = Median(smallReview);
    state.counters["three_previous_ms"] = Median(smallPrevious);
}

// Begin and Next on the small exam, before and after an exam with a large
// correct answer has run in the same program and ended: whatever that exam
// left behind shows as the ratio.
void BM_SmallExamAfterLargeOne(benchmark::State& state)
{
    const int relationships = int(state.range(0));
    const auto smallExamMs = [] {
        std::vector<double> times;
        for (int i = 0; i < 5; ++i) {
            TDiagramExam exam(kSmallAnswer);
            double time = exam.Begin();
            time += exam.ShowItem(1);
            times.push_back(time);
        }
        return Median(times);
    };
    std::vector<double> before;
    std::vector<double> after;
    double residentBefore = 0;
    for (auto _ : state) {
        state.PauseTiming();
        before.push_back(smallExamMs());
        residentBefore = StatusBytes("VmRSS:");
        {
            TDiagramExam exam(relationships);
            exam.Begin();
            exam.ShowItem(1);
            exam.ShowItem(0);
            exam.ShowAnswer();
            exam.EndAndReview();
            exam.Review(0);
        }
        after.push_back(smallExamMs());
        state.ResumeTiming();
    }
    state.counters["before_ms"] = Median(before);
    state.counters["after_ms"] = Median(after);
    state.counters["ratio"] = Median(after) / std::max(Median(before), 1e-3);
    state.counters["widgets"] = double(QApplication::allWidgets().size());
    state.counters["resident_rise_MiB"] = (StatusBytes("VmRSS:") - residentBefore) / (1024.0 * 1024.0);
}

BENCHMARK(BM_CopyAndDescramble)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadExamToFirstItem)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextItem)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BeginBesideLargeCorrectAnswer)->Arg(20000)->Arg(50000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemChangeBesideLargeCorrectAnswer)->Arg(20000)->Arg(50000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReviewBesideLargeCorrectAnswer)->Arg(20000)->Arg(50000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallExamAfterLargeOne)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
