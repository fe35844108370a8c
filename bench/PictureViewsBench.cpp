#include "bench/BenchSupport.h"
#include "examdoc/QorQuestion.h"
#include "platform/layers/ScrollView32.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/ExamDataBuilder.h"
#include "views/ExamStyleSheet.h"
#include "views/HotAreaViewFrameUnit.h"
#include "views/SelectAndPlaceViewFrameUnit.h"

#include <QApplication>
#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

const QSize kPictureSize(1920, 1080);
constexpr int kColumns = 10;
constexpr int kRows = 10;
constexpr int kCellWidth = 1920 / kColumns;
constexpr int kCellHeight = 1080 / kRows;
constexpr int kAreaWidth = 150;
constexpr int kAreaHeight = 80;
constexpr int kMovesPerDrag = 10;

// Colour bands under noise, so that the JPEG decodes like a photograph
// rather than like flat colour.
QByteArray PhotoJpeg(const QSize& size = kPictureSize)
{
    QImage picture(size, QImage::Format_RGB32);
    QRandomGenerator noise(7);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const QColor band = QColor::fromHsv(x * 16 / picture.width() * 22, 90, 200 + y * 40 / picture.height());
            const int grain = noise.bounded(-24, 25);
            line[x] = qRgb(std::clamp(band.red() + grain, 0, 255), std::clamp(band.green() + grain, 0, 255),
                std::clamp(band.blue() + grain, 0, 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG", 90);
    return bytes;
}

const QByteArray& SharedJpeg()
{
    static const QByteArray bytes = PhotoJpeg();
    return bytes;
}

TQuestionRect Cell(int index)
{
    const int left = index % kColumns * kCellWidth + 10;
    const int top = index / kColumns * kCellHeight + 10;
    return { left, top, left + kAreaWidth, top + kAreaHeight };
}

QPoint Centre(int index)
{
    const TQuestionRect rect = Cell(index);
    return { (rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2 };
}

// Between the areas of a cell and its neighbours.
QPoint Gap(int index)
{
    return { Cell(index).Left - 5, Cell(index).Top - 5 };
}

// 100 areas in a grid, one in three right.
std::unique_ptr<TQuestion> HotAreaQuestion(const QByteArray& jpeg = SharedJpeg())
{
    TQuestionBuilder builder(qtHotArea);
    builder.Complexity(3).Text(QByteArray(), QByteArray()).Picture(2, jpeg);
    for (int i = 0; i < kColumns * kRows; ++i)
        builder.HotArea(Cell(i), i % 3 == 0);
    return builder.Build();
}

// 50 objects in the upper half, and below them the 50 targets where each
// belongs.
std::unique_ptr<TQuestion> PlacingQuestion(const QByteArray& jpeg = SharedJpeg())
{
    TQuestionBuilder builder(qtSelectAndPlace);
    builder.Complexity(3).Picture(2, jpeg);
    const int half = kColumns * kRows / 2;
    for (int i = 0; i < half; ++i)
        builder.Object(0, Cell(i));
    for (int i = 0; i < half; ++i)
        builder.Place(0, Cell(half + i), i);
    return builder.Build();
}

// 250 places each over the whole of a 1000 x 1000 picture: the most memory
// some 5 KB of place data can ask for.
constexpr QSize kCoveredPictureSize(1000, 1000);
constexpr int kCoveringPlaces = 250;

std::unique_ptr<TQuestion> CoveredPlacingQuestion()
{
    TQuestionBuilder builder(qtSelectAndPlace);
    builder.Complexity(3).Picture(2, PhotoJpeg(kCoveredPictureSize));
    const TQuestionRect whole { 0, 0, kCoveredPictureSize.width(), kCoveredPictureSize.height() };
    for (int i = 0; i < kCoveringPlaces / 2; ++i) {
        builder.Object(0, whole);
        builder.Place(0, whole, i);
    }
    return builder.Build();
}

std::unique_ptr<TQuestion> ShootingQuestion(const QByteArray& jpeg = SharedJpeg())
{
    return TQuestionBuilder(qtPointAndShoot)
        .Complexity(3)
        .Picture(2, jpeg)
        .AnswerRect({ 800, 400, 1000, 600 })
        .Build();
}

// The store, the exam's sheet and a host the size of a full-HD screen.
struct TBenchHost
{
    TClientStoreFixture Store;
    TRVStyle Sheet = ExamStyleSheet();
    QWidget Host;

    template <typename T>
    std::unique_ptr<T> MakeFrame()
    {
        std::unique_ptr<T> frame = CreateViewFrame<T>(&Host);
        frame->SetStyle(&Sheet);
        Host.resize(kPictureSize);
        Host.show();
        frame->setGeometry(Host.rect());
        frame->show();
        QCoreApplication::processEvents();
        return frame;
    }
};

QPoint Shown(const TScrollView32& view, const QPoint& picturePoint)
{
    return view.BitmapToControl(QRect(picturePoint, QSize(1, 1))).topLeft();
}

// The areas of the hot-area view that show whole in its viewport.
std::vector<QPoint> VisibleAreas(const THotAreaViewFrame& frame)
{
    std::vector<QPoint> centres;
    const QRect viewport = frame.ScrollView->viewport()->rect();
    for (int i = 0; i < kColumns * kRows; ++i) {
        const TQuestionRect rect = Cell(i);
        const QRect shown = frame.ScrollView->BitmapToControl(
            QRect(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top));
        if (viewport.contains(shown))
            centres.push_back(shown.center());
    }
    return centres;
}

// Hover: into an area and out of it again, area after area.
void BM_HotAreaHover(benchmark::State& state)
{
    TBenchHost host;
    const std::unique_ptr<TQuestion> question = HotAreaQuestion();
    auto frame = host.MakeFrame<THotAreaViewFrame>();
    frame->LoadObject(question.get(), QStringLiteral("1"), QString(), nullptr, true, false);
    QCoreApplication::processEvents();
    const std::vector<QPoint> areas = VisibleAreas(*frame);
    if (areas.empty()) {
        state.SkipWithError("no area shows");
        return;
    }
    QWidget* viewport = frame->ScrollView->viewport();
    // Away from where the last run left the pointer, which a move to the same place would not leave.
    QTest::mouseMove(viewport, QPoint(1, 1));
    int missed = 0;
    MeasureSteps(state, *viewport, [&](int step) {
        const QPoint area = areas[size_t(step / 2) % areas.size()];
        QTest::mouseMove(viewport, step % 2 == 0 ? area : area - QPoint(kAreaWidth / 2 + 4, kAreaHeight / 2 + 4));
        missed += frame->HoverLayer()->Location().isEmpty() == (step % 2 == 0);
    });
    if (missed > 0)
        state.SkipWithError("the hover did not follow the pointer");
}

// Marking: a click on each area in turn, marking and later unmarking it.
void BM_HotAreaMark(benchmark::State& state)
{
    TBenchHost host;
    const std::unique_ptr<TQuestion> question = HotAreaQuestion();
    auto frame = host.MakeFrame<THotAreaViewFrame>();
    frame->LoadObject(question.get(), QStringLiteral("1"), QString(), nullptr, true, false);
    QCoreApplication::processEvents();
    const std::vector<QPoint> areas = VisibleAreas(*frame);
    if (areas.empty()) {
        state.SkipWithError("no area shows");
        return;
    }
    QWidget* viewport = frame->ScrollView->viewport();
    int marks = 0;
    MeasureSteps(state, *viewport, [&](int step) {
        QTest::mouseClick(viewport, Qt::LeftButton, {}, areas[size_t(step) % areas.size()]);
        marks += frame->GetObjectPlace(0).Checked ? 1 : 0;
    });
    if (marks == 0)
        state.SkipWithError("the clicks marked nothing");
}

// Dragging: an object is pressed, the pointer crosses the targets below it,
// on and off each, and the object is let go over its own home, which keeps
// the response as it was. Only the moves are timed.
void BM_SelectAndPlaceDrag(benchmark::State& state)
{
    TBenchHost host;
    const std::unique_ptr<TQuestion> question = PlacingQuestion();
    auto frame = host.MakeFrame<TSelectAndPlaceViewFrame>();
    frame->LoadObject(question.get(), QStringLiteral("1"), QString(), nullptr, true, false);
    TSelectAndPlaceForm& form = *frame->SelectAndPlaceForm();
    form.show();
    QCoreApplication::processEvents();
    const TScrollView32& view = *form.ScrollView;
    QWidget* viewport = form.ScrollView->viewport();
    const int half = kColumns * kRows / 2;
    int object = 0;
    int missed = 0;
    MeasureSteps(
        state, *viewport,
        [&](int step) {
            const int target = half + (object + step % kMovesPerDrag / 2) % half;
            QTest::mouseMove(viewport, Shown(view, step % 2 == 0 ? Centre(target) : Gap(target)));
            missed += form.TargetMarkerLayer()->Visible() != (step % 2 == 0);
        },
        [&](int step) {
            if (step % kMovesPerDrag != 0)
                return;
            if (form.IsDragging())
                QTest::mouseRelease(viewport, Qt::LeftButton, {}, Shown(view, Centre(object)));
            object = step / kMovesPerDrag % half;
            QTest::mousePress(viewport, Qt::LeftButton, {}, Shown(view, Centre(object)));
        });
    if (form.IsDragging())
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, Shown(view, Centre(object)));
    if (missed > 0)
        state.SkipWithError("the target marker did not follow the pointer");
}

// Loading: the question into its view, and the paint that follows.
template <typename TFrame>
void LoadQuestion(benchmark::State& state, const std::unique_ptr<TQuestion>& question)
{
    TBenchHost host;
    auto frame = host.MakeFrame<TFrame>();
    MeasureSteps(state, *frame, [&](int) {
        frame->LoadObject(question.get(), QStringLiteral("1"), QString(), nullptr, true, false);
    });
}

void BM_LoadHotArea(benchmark::State& state)
{
    LoadQuestion<THotAreaViewFrame>(state, HotAreaQuestion());
}

void BM_LoadSelectAndPlace(benchmark::State& state)
{
    LoadQuestion<TSelectAndPlaceViewFrame>(state, PlacingQuestion());
}

void BM_LoadPointAndShoot(benchmark::State& state)
{
    LoadQuestion<TPointAndShootViewFrame>(state, ShootingQuestion());
}

constexpr double kMiB = 1024.0 * 1024.0;

// How far the resident peak rises above what the program held while the
// frame, emptied first, loads the question and show() shows it.
double LoadedPeakRise(TViewFrame& frame, TQuestion& question, const std::function<void()>& show)
{
    frame.Clear();
    QCoreApplication::processEvents();
    const double before = StatusBytes("VmRSS:");
    ResetPeakResident();
    frame.LoadObject(&question, QStringLiteral("1"), QString(), nullptr, true, false);
    show();
    QCoreApplication::processEvents();
    return StatusBytes("VmHWM:") - before;
}

// Memory: a question of many places over one picture loads and its window
// shows.
void BM_SelectAndPlacePlacesMemory(benchmark::State& state)
{
    TBenchHost host;
    const std::unique_ptr<TQuestion> question = CoveredPlacingQuestion();
    auto frame = host.MakeFrame<TSelectAndPlaceViewFrame>();
    TSelectAndPlaceForm& form = *frame->SelectAndPlaceForm();
    double rise = 0;
    for (auto _ : state) {
        rise = LoadedPeakRise(*frame, *question, [&form] { form.show(); });
        form.hide();
    }
    if (form.PlaceCount() != kCoveringPlaces)
        state.SkipWithError("the places did not load");
    state.counters["places"] = form.PlaceCount();
    state.counters["picture_MiB"] = kCoveredPictureSize.width() * kCoveredPictureSize.height() * 4 / kMiB;
    state.counters["peak_rise_MiB"] = rise / kMiB;
}

// An 8192 x 8192 picture, the largest that decodes at full size: hue bands
// across, light to dark down, a small file for its size.
constexpr QSize kLargePictureSize(8192, 8192);

const QByteArray& LargeJpeg()
{
    static const QByteArray bytes = [] {
        QImage picture(kLargePictureSize, QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient across(0, 0, kLargePictureSize.width(), 0);
        for (int band = 0; band <= 6; ++band)
            across.setColorAt(band / 6.0, QColor::fromHsv(band * 60 % 360, 120, 230));
        painter.fillRect(picture.rect(), across);
        QLinearGradient down(0, 0, 0, kLargePictureSize.height());
        down.setColorAt(0, QColor(0, 0, 0, 0));
        down.setColorAt(1, QColor(0, 0, 0, 160));
        painter.fillRect(picture.rect(), down);
        painter.end();
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPG", 75);
        return jpeg;
    }();
    return bytes;
}

// Memory: a question over the large picture loads into its view, the view
// paints, and the review box with the answer picture shows and paints. One
// decoded picture is 256 MiB; the rest is what the screen shows.
template <typename TFrame>
void LargePictureMemory(benchmark::State& state, const std::unique_ptr<TQuestion>& question)
{
    TBenchHost host;
    auto frame = host.MakeFrame<TFrame>();
    double rise = 0;
    for (auto _ : state)
        rise = LoadedPeakRise(*frame, *question, [&frame] {
            QCoreApplication::processEvents();
            frame->SetAnswerIsVisible(true);
            frame->repaint();
        });
    state.counters["jpeg_KiB"] = LargeJpeg().size() / 1024.0;
    state.counters["picture_MiB"] = kLargePictureSize.width() * double(kLargePictureSize.height()) * 4 / kMiB;
    state.counters["peak_rise_MiB"] = rise / kMiB;
}

void BM_LargePictureMemoryPointAndShoot(benchmark::State& state)
{
    LargePictureMemory<TPointAndShootViewFrame>(state, ShootingQuestion(LargeJpeg()));
}

void BM_LargePictureMemorySelectAndPlace(benchmark::State& state)
{
    LargePictureMemory<TSelectAndPlaceViewFrame>(state, PlacingQuestion(LargeJpeg()));
}

void BM_LargePictureMemoryHotArea(benchmark::State& state)
{
    LargePictureMemory<THotAreaViewFrame>(state, HotAreaQuestion(LargeJpeg()));
}

// Memory: a question over the large picture loads and its placing window
// opens and paints. The window, and so what it paints into, takes no more
// than its screen's available area.
template <typename TFrame>
void LargePicturePlacingWindowMemory(benchmark::State& state, const std::unique_ptr<TQuestion>& question)
{
    TBenchHost host;
    auto frame = host.MakeFrame<TFrame>();
    TSelectAndPlaceForm& form = *frame->SelectAndPlaceForm();
    double rise = 0;
    for (auto _ : state) {
        rise = LoadedPeakRise(*frame, *question, [&form] {
            form.show();
            QCoreApplication::processEvents();
            form.repaint();
        });
        form.hide();
    }
    const QRect area = form.screen()->availableGeometry();
    state.counters["screen_width"] = area.width();
    state.counters["screen_height"] = area.height();
    state.counters["window_width"] = form.frameGeometry().width();
    state.counters["window_height"] = form.frameGeometry().height();
    state.counters["peak_rise_MiB"] = rise / kMiB;
}

void BM_LargePicturePlacingWindowMemoryPointAndShoot(benchmark::State& state)
{
    LargePicturePlacingWindowMemory<TPointAndShootViewFrame>(state, ShootingQuestion(LargeJpeg()));
}

void BM_LargePicturePlacingWindowMemorySelectAndPlace(benchmark::State& state)
{
    LargePicturePlacingWindowMemory<TSelectAndPlaceViewFrame>(state, PlacingQuestion(LargeJpeg()));
}

// Memory: an item over the large picture shows in its view, then the next
// item, over the large picture too, in another view, which hides the first
// as the exam window does. What stays resident is the picture shown.
void BM_LargePictureHiddenViewMemory(benchmark::State& state)
{
    TBenchHost host;
    auto placing = host.MakeFrame<TSelectAndPlaceViewFrame>();
    auto shooting = host.MakeFrame<TPointAndShootViewFrame>();
    const std::unique_ptr<TQuestion> placingQuestion = PlacingQuestion(LargeJpeg());
    const std::unique_ptr<TQuestion> shootingQuestion = ShootingQuestion(LargeJpeg());
    double held = 0;
    for (auto _ : state) {
        shooting->hide();
        placing->Clear();
        shooting->Clear();
        placing->show();
        QCoreApplication::processEvents();
        const double before = StatusBytes("VmRSS:");
        placing->LoadObject(placingQuestion.get(), QStringLiteral("1"), QString(), nullptr, true, false);
        QCoreApplication::processEvents();
        shooting->LoadObject(shootingQuestion.get(), QStringLiteral("2"), QString(), nullptr, true, false);
        shooting->show();
        placing->hide();
        QCoreApplication::processEvents();
        held = StatusBytes("VmRSS:") - before;
    }
    state.counters["picture_MiB"] = kLargePictureSize.width() * double(kLargePictureSize.height()) * 4 / kMiB;
    state.counters["held_MiB"] = held / kMiB;
}

BENCHMARK(BM_HotAreaHover)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_HotAreaMark)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SelectAndPlaceDrag)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LoadHotArea)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LoadSelectAndPlace)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LoadPointAndShoot)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SelectAndPlacePlacesMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LargePictureMemoryPointAndShoot)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LargePictureMemorySelectAndPlace)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LargePictureMemoryHotArea)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LargePicturePlacingWindowMemoryPointAndShoot)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LargePicturePlacingWindowMemorySelectAndPlace)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LargePictureHiddenViewMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
