#include "examwindow/ExamFormUnit.h"
#include "foundation/QorStream.h"
#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVFWriter.h"
#include "tests/support/LaunchDataBuilder.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kItems = 500;
constexpr int kPictureEvery = kItems / 50;

QImage Picture(int item)
{
    QImage image(QSize(320, 200), QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor::fromHsv(item % 360, 120, 220));
    painter.fillRect(QRect(20, 20, 120, 80), Qt::darkBlue);
    return image;
}

QByteArray Body(int item, bool withPicture = true)
{
    TRVDocument document;
    for (int paragraph = 0; paragraph < 6; ++paragraph)
        document.AddNL(QStringLiteral("Item %1, paragraph %2: a question body long enough to wrap over a line "
                                      "or two at the usual window width, in the main text style.")
                           .arg(item)
                           .arg(paragraph),
            paragraph == 0 ? 1 : 0, 0);
    if (withPicture && item % kPictureEvery == 0)
        document.AddPicture(QStringLiteral("Figure"), Picture(item), 0);
    return WriteRVF(document);
}

// A standard exam of multiple-choice and fill-in-the-blank items with
// rich-text bodies, one question text in ten with a picture (the first
// among them).
QByteArray LaunchData()
{
    TExamEntryBuilder entry;
    entry.Title(QStringLiteral("Benchmark")).Settings(1 << 11).TimeLimit(120);
    TLaunchDataBuilder data(entry);
    for (int item = 0; item < kItems; ++item) {
        if (item % 2 == 0)
            data.Question(TQuestionBuilder(qtMultipleChoiceSingle)
                              .Text(Body(item))
                              .Choices({ Body(item + 1, false), Body(item + 2, false), Body(item + 3, false),
                                           Body(item + 4, false) },
                                  QStringLiteral("C")),
                0, item);
        else
            data.Question(
                TQuestionBuilder(qtFillInTheBlank).Text(Body(item)).Answers({ QStringLiteral("answer") }), 0, item);
    }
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

// Counts the paints of a window and its controls.
class TPaintCounter : public QObject
{
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};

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
