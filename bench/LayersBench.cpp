/*
 * Measures how long one pointer move takes over a full-HD picture covered by a grid of layers,
 * from the move event through the paints the event loop then runs. TBenchView builds and shows the
 * scroll view with its layers. Step gives the pointer path, alternating inside and outside each
 * area. Measure drives MoveTo once per iteration while a paint counter filters the viewport, then
 * reports the median step time with paints and painted pixels per step. The two benchmarks differ
 * only in the MouseMove handler that reacts to the layer under the pointer.
 */
#include "bench/BenchSupport.h"
#include "platform/layers/ScrollView32.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

const QSize kPictureSize(1920, 1080);
constexpr int kColumns = 10;
constexpr int kRows = 10;
const QSize kAreaSize(150, 80);
// Grid pitch is one tenth of the picture, 192 by 108 pixels, so each 150 by 80 area leaves a gap
// to its neighbours.
const QPoint kAreaStep(kPictureSize.width() / kColumns, kPictureSize.height() / kRows);

QImage Background()
{
    QImage picture(kPictureSize, QImage::Format_RGB32);
    QPainter painter(&picture);
    // Sixteen vertical bands of 120 pixels each, with the hue stepping by 22 from 0 to 330.
    for (int band = 0; band < 16; ++band)
        painter.fillRect(QRect(band * kPictureSize.width() / 16, 0, kPictureSize.width() / 16, kPictureSize.height()),
            QColor::fromHsv(band * 22, 90, 230));
    return picture;
}

void PaintArea(TPositionedLayer& layer, QPainter& buffer, const QRect& rect)
{
    buffer.setRenderHint(QPainter::Antialiasing, false);
    buffer.setPen(QColor(0, 0, 0, 40));
    // Every third tag (0, 3, 6, and so on) gets a translucent fill; the other areas are only
    // outlined.
    buffer.setBrush(layer.Tag() % 3 == 0 ? QBrush(QColor(0, 0, 0, 60)) : QBrush(Qt::NoBrush));
    buffer.drawPolygon(QPolygon({ rect.topLeft(), rect.topRight(), rect.bottomRight(), rect.bottomLeft() }));
}

void PaintFrame(TPositionedLayer&, QPainter& buffer, const QRect& rect)
{
    buffer.setPen(Qt::red);
    buffer.setBrush(Qt::NoBrush);
    // A one-pixel pen draws one pixel past the right and bottom edges, so shrinking the rectangle
    // keeps the frame inside the layer's rectangle.
    buffer.drawRect(rect.adjusted(0, 0, -1, -1));
}

// The picture with 100 areas in a grid, a hover layer beneath them and a
// marker frame above, shown at full size.
struct TBenchView
{
    TScrollView32 View;
    TPositionedLayer* Hover = nullptr;
    TPositionedLayer* Marker = nullptr;

    TBenchView()
    {
        View.setFrameShape(QFrame::NoFrame);
        View.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        View.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        View.resize(kPictureSize);
        View.SetBitmap(Background());
        Hover = View.Layers().Add<TPositionedLayer>();
        // Negative tags mark the hover and marker layers; the move handlers act only on layers
        // whose tag is 0 or more.
        Hover->SetTag(-7);
        Hover->SetOnPaint(
            [](TPositionedLayer&, QPainter& buffer, const QRect& rect) { buffer.fillRect(rect, QColor(0, 0, 0, 30)); });
        // Two fewer areas than grid cells: 98 areas, tagged 0 to 97.
        for (int i = 0; i < kColumns * kRows - 2; ++i) {
            TPositionedLayer* area = View.Layers().Add<TPositionedLayer>();
            area->SetTag(i);
            area->SetLocation(
                QRect(QPoint(i % kColumns * kAreaStep.x() + 10, i / kColumns * kAreaStep.y() + 10), kAreaSize));
            area->SetOnPaint(PaintArea);
        }
        Marker = View.Layers().Add<TPositionedLayer>();
        Marker->SetTag(-4);
        Marker->SetOnPaint(PaintFrame);
        View.show();
        // Lets the first show and paint finish before any measured step.
        QCoreApplication::processEvents();
    }

    bool Exposed() const { return View.windowHandle() && View.windowHandle()->isExposed(); }

    // One pointer step: the move is handled, then the event loop paints.
    void MoveTo(const QPoint& point)
    {
        QMouseEvent event(
            QEvent::MouseMove, point, View.viewport()->mapToGlobal(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // sendEvent dispatches synchronously, so the handler's layer changes are made before
        // processEvents runs the paints they scheduled.
        QCoreApplication::sendEvent(View.viewport(), &event);
        QCoreApplication::processEvents();
    }
};

// Where the pointer goes: into each area and out again, row by row.
QPoint Step(int step)
{
    const int area = step / 2 % (kColumns * kRows - 2);
    const QPoint corner(area % kColumns * kAreaStep.x(), area / kColumns * kAreaStep.y());
    // Even steps land inside the area; odd steps land at (2, 2) from the cell corner, outside the
    // area's 10-pixel inset. Step 5 is area 2 at (386, 2).
    return corner + (step % 2 == 0 ? QPoint(50, 40) : QPoint(2, 2));
}

void Measure(benchmark::State& state, TBenchView& bench)
{
    if (!bench.Exposed()) {
        state.SkipWithError("the view was not exposed");
        return;
    }
    TPaintCounter paints;
    bench.View.viewport()->installEventFilter(&paints);
    std::vector<double> times;
    int step = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bench.MoveTo(Step(step++));
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    bench.View.viewport()->removeEventFilter(&paints);
    // Reports the median step time, so a few slow frames do not move the figure.
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["paints"] = benchmark::Counter(paints.Paints, benchmark::Counter::kAvgIterations);
    state.counters["painted_px"] = benchmark::Counter(paints.Pixels, benchmark::Counter::kAvgIterations);
}

// Hover: the hover layer follows the area under the pointer or empties.
void BM_HoverMove(benchmark::State& state)
{
    TBenchView bench;
    QObject::connect(&bench.View, &TScrollView32::MouseMove, [&bench](const QPoint&, TPositionedLayer* layer) {
        // An empty rectangle hides the hover layer when the pointer is over no area, or over the
        // hover or marker layer.
        bench.Hover->SetLocation(layer && layer->Tag() >= 0 ? layer->Location() : QRect());
    });
    Measure(state, bench);
}

// Drag: a marker frame moves onto the area under the pointer and to the
// front, and the dragged area follows the pointer.
void BM_DragMove(benchmark::State& state)
{
    TBenchView bench;
    TPositionedLayer* dragged = bench.View.Layers().Items(1);
    QObject::connect(
        &bench.View, &TScrollView32::MouseMove, [&bench, dragged](const QPoint& point, TPositionedLayer* layer) {
            // The dragged area sits under the pointer itself, so it is skipped as a marker target.
            if (layer && layer->Tag() >= 0 && layer != dragged) {
                bench.Marker->SetLocation(layer->Location());
                bench.Marker->BringToFront();
            }
            // Centres the dragged area on the pointer.
            dragged->SetLocation(QRect(point - QPoint(kAreaSize.width() / 2, kAreaSize.height() / 2), kAreaSize));
        });
    Measure(state, bench);
}

BENCHMARK(BM_HoverMove)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_DragMove)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
