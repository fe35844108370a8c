#include "examwindow/ExamFormUnit.h"
#include "examwindow/ExamPrinting.h"
#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVFWriter.h"
#include "platform/richtext/RVTextDocument.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/LaunchDataBuilder.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPrinter>
#include <QPageLayout>
#include <QSlider>
#include <QTemporaryDir>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kBodyParagraphs = 50;

QByteArray Body(const QString& what, int paragraphs)
{
    TRVDocument document;
    for (int paragraph = 0; paragraph < paragraphs; ++paragraph)
        document.AddNL(QStringLiteral("%1, paragraph %2: a question body long enough to wrap over a line or two "
                                      "at the usual window width, in the main text style.")
                           .arg(what)
                           .arg(paragraph),
            paragraph == 0 ? 1 : 0, 0);
    return WriteRVF(document);
}

// One multiple-choice item with a 50-paragraph body.
TQuestionBuilder ChoiceItem()
{
    TQuestionBuilder question(qtMultipleChoiceSingle);
    question.Text(Body(QStringLiteral("Question"), kBodyParagraphs), Body(QStringLiteral("Explanation"), 5))
        .Choices({ Body(QStringLiteral("A"), 2), Body(QStringLiteral("B"), 2), Body(QStringLiteral("C"), 2),
                     Body(QStringLiteral("D"), 2) },
            QStringLiteral("C"));
    return question;
}

// A drop-and-connect item of many pages: long texts, and pictures wider
// than the page that shrink to fit it.
TQuestionBuilder LongDiagramItem()
{
    TQuestionBuilder question(qtDropAndConnect);
    question
        .Text(Body(QStringLiteral("Question"), 4 * kBodyParagraphs),
            Body(QStringLiteral("Explanation"), kBodyParagraphs))
        .ConnectorWindowCaption(QStringLiteral("Connectors"))
        .Connector(QStringLiteral("feeds"), 1)
        .BoxSize(90, 70);
    for (int i = 0; i < 12; ++i)
        question.Box(QStringLiteral("Box %1").arg(i), QPoint(5 + (i % 6) * 180, 40 + (i / 6) * 150));
    for (int i = 0; i + 1 < 12; ++i)
        question.Relationship(i, i + 1, 0, true, QPoint(100 + (i % 6) * 180, 80 + (i / 6) * 150));
    return question;
}

// The item alone, review and the score report allowed.
QByteArray LaunchData(const TQuestionBuilder& question)
{
    TExamEntryBuilder entry;
    entry.Title(QStringLiteral("Benchmark")).Settings((1 << 3) | (1 << 8)).TimeLimit(120);
    return TLaunchDataBuilder(entry)
        .Properties(TFilePropertiesBuilder().Exam(QStringLiteral("70-9"), QStringLiteral("Print benchmark")))
        .List()
        .Question(question, 0, 0)
        .Bytes();
}

std::unique_ptr<TExamForm> ShownForm(const TQuestionBuilder& question = ChoiceItem())
{
    auto form = CreateQorForm<TExamForm>();
    form->resize(1028, 643);
    TMemoryStream stream(LaunchData(question));
    form->LoadExamFromStream(stream, false);
    form->show();
    QCoreApplication::processEvents();
    return form;
}

// One step of the font-size slider on the shown item: every style resized
// and the item laid out again with its answer.
void BM_FontSizeStep(benchmark::State& state)
{
    TClientStoreFixture store;
    TMessageBoxRecorder boxes;
    const std::unique_ptr<TExamForm> form = ShownForm();
    int position = 0;
    for (auto _ : state) {
        position = position == 1 ? 2 : 1;
        form->FontSizeTrackBar->setValue(position);
    }
}

// The shown item after the finish printed into a PDF file: the choice item,
// then the long diagram item.
void BM_PrintItemToPdf(benchmark::State& state)
{
    TClientStoreFixture store;
    TMessageBoxRecorder boxes;
    const std::unique_ptr<TExamForm> form = ShownForm(state.range(0) == 0 ? ChoiceItem() : LongDiagramItem());
    boxes.Answers = { IDYES };
    form->acEnd->trigger();
    form->acReview->trigger();
    form->ShowQuestionItem(0, false);
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("item.pdf"));
    SetPrintDialogRunner([&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    const size_t boxesBefore = boxes.Requests.size();
    for (auto _ : state)
        form->acPrintItemExecute();
    SetPrintDialogRunner({});
    if (boxes.Requests.size() != boxesBefore || !QFile::exists(pdf))
        state.SkipWithError("the item was not printed");
    state.counters["bytes"] = double(QFile(pdf).size());
}

// Prints the table document into a PDF file once a run.
void PrintTableToPdf(benchmark::State& state, const TRVDocument& document, const TRVStyle& style)
{
    QTemporaryDir folder;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.filePath(QStringLiteral("table.pdf")));
    for (auto _ : state)
        PrintRichDocument(document, style, printer, QStringLiteral("Table"));
    state.counters["bytes"] = double(QFile(printer.outputFileName()).size());
}

// A table of two columns in text sizes whose lines never line up, of rows
// of the second Arg lines a column, the first Arg lines in all, printed into
// a PDF file: each page ends within a row, every cell at its own last line.
void BM_PrintTwoColumnTable(benchmark::State& state)
{
    TRVStyle style;
    style.TextStyles.resize(2);
    style.TextStyles[1].Size = 17;
    style.ParaStyles.resize(1);
    TRVDocument document;
    const int linesPerRow = int(state.range(1));
    const int rows = int(state.range(0)) / linesPerRow;
    auto table = std::make_unique<TRVTable>(rows, 2);
    for (int line = 0; line < rows * linesPerRow; ++line) {
        table->Cell(line / linesPerRow, 0).Document.AddNL(QStringLiteral("Left line %1").arg(line), 0, 0);
        table->Cell(line / linesPerRow, 1).Document.AddNL(QStringLiteral("Right line %1").arg(line), 1, 0);
    }
    document.AddTable(QString(), std::move(table), 0);
    PrintTableToPdf(state, document, style);
}

// An ordinary printout of the Arg paragraphs of a few lines each, a heading
// and a blank line before every fifth, no table or picture in it.
TRVDocument OrdinaryDocument(int paragraphs)
{
    const QString sentence = QStringLiteral(" A question body long enough to wrap over several lines at the width of "
                                            "a printed page, in the main text style of the item.");
    TRVDocument document;
    for (int paragraph = 0; paragraph < paragraphs; ++paragraph) {
        if (paragraph % 5 == 0) {
            document.AddNL(QStringLiteral("Heading %1").arg(paragraph / 5), 1, 0);
            document.AddNL(QString(), 0, 0);
        }
        document.AddNL(QStringLiteral("Paragraph %1:").arg(paragraph) + sentence.repeated(3), 0, 0);
    }
    return document;
}

TRVStyle OrdinaryStyle()
{
    TRVStyle style;
    style.TextStyles.resize(2);
    style.TextStyles[1].Size = 14;
    style.TextStyles[1].Bold = true;
    style.ParaStyles.resize(1);
    return style;
}

void PdfPrinter(QPrinter& printer, const QTemporaryDir& folder)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.filePath(QStringLiteral("ordinary.pdf")));
    printer.setPageMargins(QMarginsF(20, 10, 20, 20), QPageLayout::Millimeter);
}

// The ordinary document printed into a PDF file by the program...
void BM_PrintOrdinaryDocument(benchmark::State& state)
{
    const TRVDocument document = OrdinaryDocument(int(state.range(0)));
    const TRVStyle style = OrdinaryStyle();
    QTemporaryDir folder;
    QPrinter printer(QPrinter::HighResolution);
    PdfPrinter(printer, folder);
    for (auto _ : state)
        PrintRichDocument(document, style, printer, QStringLiteral("Ordinary"));
    state.counters["bytes"] = double(QFile(printer.outputFileName()).size());
}

// ... and by QTextDocument::print, from the same document built alike.
void BM_QTextDocumentPrintOrdinaryDocument(benchmark::State& state)
{
    const TRVDocument document = OrdinaryDocument(int(state.range(0)));
    const TRVStyle style = OrdinaryStyle();
    QTemporaryDir folder;
    QPrinter printer(QPrinter::HighResolution);
    PdfPrinter(printer, folder);
    TRVTextDocumentOptions options;
    options.ReserveControls = false;
    options.TextWidth = printer.pageRect(QPrinter::Inch).width() * 96;
    options.FitTablesToWidth = true;
    for (auto _ : state) {
        QTextDocument target;
        BuildTextDocument(document, style, target, options);
        target.print(&printer);
    }
    state.counters["bytes"] = double(QFile(printer.outputFileName()).size());
}

// A table of the first Arg rows printed into a PDF file, each row three
// cells of three, two and one lines: with the second Arg in 8, 14 and 28 pt,
// so that the page ends within a row where no two cells end a line; without
// it all in 14 pt, the lines of a row lining up.
void BM_PrintMixedRowsTable(benchmark::State& state)
{
    const bool mixed = state.range(1) != 0;
    TRVStyle style;
    style.TextStyles.resize(3);
    style.TextStyles[0].Size = mixed ? 8 : 14;
    style.TextStyles[1].Size = 14;
    style.TextStyles[2].Size = mixed ? 28 : 14;
    style.ParaStyles.resize(1);
    TRVDocument document;
    const int rows = int(state.range(0));
    auto table = std::make_unique<TRVTable>(rows, 3);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < 3; ++column)
            for (int line = 0; line < 3 - column; ++line)
                table->Cell(row, column).Document.AddNL(QStringLiteral("Row %1 line %2").arg(row).arg(line), column, 0);
    document.AddTable(QString(), std::move(table), 0);
    PrintTableToPdf(state, document, style);
}

} // namespace

BENCHMARK(BM_PrintOrdinaryDocument)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QTextDocumentPrintOrdinaryDocument)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintTwoColumnTable)
    ->Args({ 1000, 1000 })
    ->Args({ 10000, 10000 })
    ->Args({ 10000, 7 })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintMixedRowsTable)
    ->ArgNames({ "rows", "mixed" })
    ->Args({ 1000, 0 })
    ->Args({ 1000, 1 })
    ->Args({ 10000, 0 })
    ->Args({ 10000, 1 })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FontSizeStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintItemToPdf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
