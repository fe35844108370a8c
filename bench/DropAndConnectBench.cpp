/*
 * Times the drop-and-connect view on hub questions, in which a first box is joined to the others.
 * TBenchHost::Loaded shows a 1920x1080 frame, loads the question, then adds hub relationships
 * through the engine. Some benchmarks drive the hub with QTest mouse events. Others reload states
 * written by WriteDropAndConnectState and measure load, first paint, peak resident growth and
 * clearing. Most steps run through MeasureSteps, and ReportGrowth compares medians at kFewer and
 * at kMore, or at kClearMore for clearing.
 */
#include "bench/BenchSupport.h"
#include "examdoc/DropAndConnectState.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/ExamDataBuilder.h"
#include "views/DropAndConnectViewFrameUnit.h"
#include "views/ExamStyleSheet.h"

#include <QApplication>
#include <QTest>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

// Each drag is this many timed pointer moves; step 10 releases and starts the next drag.
constexpr int kMovesPerDrag = 10;
constexpr int kFewer = 1000;
constexpr int kMore = 10000;
constexpr int kClearMore = 8000;
constexpr int kLoadBoxes = 100;

// One hub and as many other boxes, the hub joined to each of them by one
// of three connectors.
std::unique_ptr<TQuestion> HubQuestion(int spokes)
{
    TQuestionBuilder builder(qtDropAndConnect);
    builder.Complexity(3)
        .BoxSize(60, 30)
        .Connector(QStringLiteral("feeds"))
        .Connector(QStringLiteral("drives"), 1)
        .Connector(QString(), 3);
    // The bound is spokes inclusive, so there are spokes + 1 boxes, and box 0 is the hub.
    for (int i = 0; i <= spokes; ++i)
        builder.Box(QStringLiteral("Box %1").arg(i), {});
    return builder.Build();
}

struct TBenchHost {
    TClientStoreFixture Store;
    TRVStyle Sheet = ExamStyleSheet();
    QWidget Host;

    std::unique_ptr<TDropAndConnectViewFrame> Loaded(TQuestion& question, int spokes)
    {
        auto frame = CreateViewFrame<TDropAndConnectViewFrame>(&Host);
        frame->SetStyle(&Sheet);
        Host.resize(1920, 1080);
        Host.show();
        frame->setGeometry(Host.rect());
        frame->show();
        frame->LoadObject(&question, QStringLiteral("1"), QString(), nullptr, true, false);
        TDropAndConnectEngine& engine = *frame->Engine();
        // Box i uses connector i % 3, so the spokes cycle through all three connectors. With
        // spokes 0 nothing is added, and reloads fill the view from saved state alone.
        for (int i = 1; i <= spokes; ++i)
            engine.AddRelationship(
                &engine.GetBox(0), &engine.GetBox(i), true, QPoint(), true, &engine.GetConnector(i % 3));
        QCoreApplication::processEvents();
        return frame;
    }
};

// Where the hub's widget shows a canvas point.
QPoint At(TDropAndConnectEngine& engine, const QPoint& canvasPoint)
{
    // Mouse events go to the hub's widget, so canvas points are converted into its coordinates.
    return engine.BoxWidget(0).mapFrom(engine.Canvas(), canvasPoint);
}

// The hub with 20 relationships, dragged across the canvas: each move of
// the pointer is timed.
void BM_DragBoxWithTwentyRelationships(benchmark::State& state)
{
    TBenchHost host;
    const std::unique_ptr<TQuestion> question = HubQuestion(20);
    auto frame = host.Loaded(*question, 20);
    TDropAndConnectEngine& engine = *frame->Engine();
    QWidget* hub = &engine.BoxWidget(0);
    // The timed moves go to canvas x 400, 440, …, 760 on row 300, and every drag repeats the same
    // path.
    MeasureSteps(
        state, *hub,
        [&](int step) { QTest::mouseMove(hub, At(engine, QPoint(400 + 40 * (step % kMovesPerDrag), 300))); },
        [&](int step) {
            // Untimed: on every tenth step, an open drag is released and a new press is made at
            // (10, 10) in the hub, followed by a move at the press point.
            if (step % kMovesPerDrag != 0)
                return;
            if (engine.IsDragging())
                QTest::mouseRelease(hub, Qt::LeftButton, {}, QPoint(10, 10));
            QTest::mousePress(hub, Qt::LeftButton, {}, QPoint(10, 10));
            QTest::mouseMove(hub, QPoint(10, 10));
        });
    // Releasing here leaves no drag open when the host is destroyed.
    if (engine.IsDragging())
        QTest::mouseRelease(hub, Qt::LeftButton, {}, QPoint(10, 10));
}

// The hub with 100 relationships, dropped somewhere else: the release,
// which updates every relationship, is timed.
void BM_DropUpdatingHundredRelationships(benchmark::State& state)
{
    TBenchHost host;
    const std::unique_ptr<TQuestion> question = HubQuestion(100);
    auto frame = host.Loaded(*question, 100);
    TDropAndConnectEngine& engine = *frame->Engine();
    QWidget* hub = &engine.BoxWidget(0);
    QPoint target;
    MeasureSteps(
        state, *hub, [&](int) { QTest::mouseRelease(hub, Qt::LeftButton, {}, At(engine, target)); },
        [&](int step) {
            // The target alternates between x 600 and 640, so each drop lands somewhere other than
            // the previous one.
            target = QPoint(600 + 40 * (step % 2), 400);
            QTest::mousePress(hub, Qt::LeftButton, {}, QPoint(10, 10));
            QTest::mouseMove(hub, QPoint(10, 10));
            QTest::mouseMove(hub, At(engine, target));
            QCoreApplication::processEvents();
        });
    if (engine.GetBox(0).Position() == QPoint(5, 5))
        state.SkipWithError("the drop did not move the box");
}

// A saved answer of that many relationships among 100 boxes, by all three
// connectors, their labels spread over the canvas.
QByteArray SpreadRelationshipsBlob(int count)
{
    // Relationship i carries i % 100, (7i + 1) % 100, i % 3 and whether i is even, with a label
    // point that wraps every 10,000. For example, i=1234 gives 34, 39 and 1, not even, labelled at
    // (1360, 480).
    TDropAndConnectState saved;
    for (int i = 0; i < kLoadBoxes; ++i)
        saved.Boxes.push_back(DefaultBoxPosition(i, 60, 30));
    for (int i = 0; i < count; ++i)
        saved.Relationships.push_back({ { i % kLoadBoxes, (i * 7 + 1) % kLoadBoxes, i % 3, i % 2 == 0 },
            QPoint(40 * (i % 50), 20 * (i / 50 % 200)) });
    TMemoryStream blob;
    WriteDropAndConnectState(saved, blob);
    // Returning bytes lets each benchmark wrap them in its own stream.
    return blob.Bytes();
}

// The values are copied because nth_element reorders them. Callers pass a non-empty vector; an
// even count gives the upper middle value, so {1, 2, 3, 4} gives 3.
double Median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

constexpr double kMiB = 1024.0 * 1024.0;

// Reloading the spread answer is timed: the load alone, the first paint
// after it, and how far the resident peak rises above what the view held
// before.
void BM_LoadStateWithRelationships(benchmark::State& state)
{
    TBenchHost host;
    const int count = int(state.range(0));
    const std::unique_ptr<TQuestion> question = HubQuestion(kLoadBoxes - 1);
    TMemoryStream blob(SpreadRelationshipsBlob(count));
    // Zero spokes leaves the frame without relationships before the first timed reload.
    auto frame = host.Loaded(*question, 0);
    int restored = 0;
    std::vector<double> loads;
    std::vector<double> paints;
    // RSS is read before the peak is reset, so peak_rise_MiB is the final VmHWM minus this value;
    // for example, 300 MiB before and a peak of 420 MiB give 120.
    const double before = StatusBytes("VmRSS:");
    ResetPeakResident();
    MeasureSteps(state, *frame, [&](int) {
        // The load and the event processing after it are clocked separately. first_paint_ms is the
        // queued paint and events only, while MeasureSteps' own median covers both.
        const auto start = std::chrono::steady_clock::now();
        frame->LoadObject(question.get(), QStringLiteral("1"), QString(), &blob, true, false);
        loads.push_back(MillisecondsSince(start));
        restored = frame->Engine()->RelationshipCount();
        const auto painting = std::chrono::steady_clock::now();
        QCoreApplication::processEvents();
        paints.push_back(MillisecondsSince(painting));
    });
    if (restored != count)
        state.SkipWithError("the saved relationships were not restored");
    // A benchmark skipped before any step leaves these vectors empty, and this return keeps Median
    // from reading them.
    if (loads.empty())
        return;
    state.counters["load_ms"] = Median(loads);
    state.counters["first_paint_ms"] = Median(paints);
    state.counters["peak_rise_MiB"] = (StatusBytes("VmHWM:") - before) / kMiB;
    ReportGrowth(state, "load", kFewer, kMore);
}

// The spread answer is loaded and the view cleared before any queued event
// has run: the clearing is timed.
void BM_ClearBeforeQueuedEventsRun(benchmark::State& state)
{
    TBenchHost host;
    const int count = int(state.range(0));
    const std::unique_ptr<TQuestion> question = HubQuestion(kLoadBoxes - 1);
    TMemoryStream blob(SpreadRelationshipsBlob(count));
    auto frame = host.Loaded(*question, 0);
    std::vector<double> clears;
    for (auto _ : state) {
        frame->LoadObject(question.get(), QStringLiteral("1"), QString(), &blob, true, false);
        if (frame->Engine()->RelationshipCount() != count)
            state.SkipWithError("the saved relationships were not restored");
        // Clear follows LoadObject with no event processing between, so whatever the load queued
        // is still pending. The events are drained afterwards with timing paused, before the next
        // load.
        const auto start = std::chrono::steady_clock::now();
        frame->Clear();
        clears.push_back(MillisecondsSince(start));
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["median_ms"] = Median(clears);
    ReportGrowth(state, "clear", kFewer, kClearMore);
}

// A question of as many boxes as a canvas holds, its saved answer joining
// each box to the next: reloading it is timed.
void BM_LoadChainOfBoxes(benchmark::State& state)
{
    TBenchHost host;
    const int boxes = int(kMaxDiagramBoxes);
    const std::unique_ptr<TQuestion> question = HubQuestion(boxes - 1);
    TDropAndConnectState saved;
    for (int i = 0; i < boxes; ++i) {
        // Boxes sit 40 to a row, 70 apart across and 50 down; box 85 is at (355, 105). Each box is
        // joined to the next, so the last has no relationship of its own.
        saved.Boxes.push_back(QPoint(5 + i % 40 * 70, 5 + i / 40 * 50));
        if (i + 1 < boxes)
            saved.Relationships.push_back({ { i, i + 1, i % 3, true }, QPoint(40 + i % 40 * 70, 5 + i / 40 * 50) });
    }
    TMemoryStream blob;
    WriteDropAndConnectState(saved, blob);
    auto frame = host.Loaded(*question, 0);
    MeasureSteps(state, *frame,
        [&](int) { frame->LoadObject(question.get(), QStringLiteral("1"), QString(), &blob, true, false); });
    if (frame->Engine()->RelationshipCount() != boxes - 1)
        state.SkipWithError("the chain was not restored");
}

BENCHMARK(BM_LoadChainOfBoxes)->Iterations(3)->Unit(benchmark::kMillisecond);
// The sizes run from 3 to 50,000, but ReportGrowth only pairs the runs at kFewer and kMore.
BENCHMARK(BM_LoadStateWithRelationships)
    ->Arg(3)
    ->Arg(500)
    ->Arg(kFewer)
    ->Arg(kMore)
    ->Arg(20000)
    ->Arg(50000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClearBeforeQueuedEventsRun)->Arg(kFewer)->Arg(kClearMore)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragBoxWithTwentyRelationships)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_DropUpdatingHundredRelationships)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
