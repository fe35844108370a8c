/*
 * Times three ways of producing the same laid-out QTextDocument from one generated document:
 * reading its binary RVF and rendering it, rendering an RVF document already in memory, and
 * writing the same content directly with QTextCursor as a yardstick. BenchDocument and the cursor
 * loop follow the same counters, so all three build matching paragraphs, links, pictures and
 * tables. Each iteration starts from a fresh QTextDocument and ends with LayOut at the fixed width
 * of 600, so the full layout is always part of the measured time.
 */
#include "platform/richtext/RVFReader.h"
#include "platform/richtext/RVFWriter.h"
#include "platform/richtext/RVTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

#include <benchmark/benchmark.h>

namespace {

// Pictures land where i % 40 == 20 and tables where i % 100 == 50; over 2,000 paragraphs that is i
// = 20, 60, …, 1980 (50 pictures) and i = 50, 150, …, 1950 (20 tables).
constexpr int kParagraphs = 2000;
constexpr int kTableEvery = 100;
constexpr int kPictureEvery = 40;
constexpr int kTableRows = 3;
constexpr int kTableCols = 3;
constexpr qreal kLayoutWidth = 600;
const QSize kPictureSize(64, 48);

// Indices into TRVStyle::TextStyles; BenchStyle resizes that vector to 4, so each index is valid,
// and tsNormal keeps the default style.
enum { tsNormal, tsBold, tsItalic, tsLink };

// The cursor benchmark repeats these settings by hand (bold, italic in QColor(0, 0, 0x80),
// underlined blue anchor, paragraph style 1 with margins 6 and 3), so the comparison holds only
// while both match.
TRVStyle BenchStyle()
{
    TRVStyle style;
    style.TextStyles.resize(4);
    style.TextStyles[tsBold].Bold = true;
    style.TextStyles[tsItalic].Italic = true;
    style.TextStyles[tsItalic].Color = clNavy;
    style.TextStyles[tsLink].Jump = true;
    style.TextStyles[tsLink].Underline = true;
    style.TextStyles[tsLink].Color = clBlue;
    style.ParaStyles.resize(2);
    style.ParaStyles[1].SpaceBefore = 6;
    style.ParaStyles[1].SpaceAfter = 3;
    return style;
}

// One 64×48 image, filled dark cyan with a yellow rectangle, shared by every picture in both
// document builders.
QImage BenchPicture()
{
    QImage image(kPictureSize, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), Qt::darkCyan);
    painter.fillRect(QRect(8, 8, 32, 24), Qt::yellow);
    return image;
}

// The paragraph number is the only part that changes, so every paragraph has nearly the same
// length.
QString Words(int paragraph)
{
    return QStringLiteral("Paragraph %1 of the benchmark document, long enough to wrap across a couple of lines "
                          "at the chosen width so that line breaking is part of the work. ")
        .arg(paragraph);
}

QString CellText(int row, int col)
{
    return QStringLiteral("Cell %1,%2 text").arg(row).arg(col);
}

// 2,000 paragraphs in three styles with a link now and then, 20 tables of 3×3
// cells and 50 pictures.
TRVDocument BenchDocument()
{
    const QImage picture = BenchPicture();
    TRVDocument document;
    for (int i = 0; i < kParagraphs; ++i) {
        // Paragraph style 1 (spaced) goes to every tenth paragraph; the following AddNL calls pass
        // -1 and stay in the same paragraph, just as the cursor benchmark inserts them into one
        // block.
        document.AddNL(Words(i), tsNormal, i % 10 == 0 ? 1 : 0);
        document.AddNL(QStringLiteral("bold part, "), tsBold, -1);
        // Every seventh paragraph from 0 gets a link: i = 0, 7, …, 1995, i.e. 286 links.
        if (i % 7 == 0)
            document.AddNL(QStringLiteral("a link"), tsLink, -1, QStringLiteral("https://example.com/%1").arg(i));
        document.AddNL(QStringLiteral(" and an italic end."), tsItalic, -1);
        if (i % kPictureEvery == kPictureEvery / 2)
            document.AddPicture(QStringLiteral("Picture"), picture, 0);
        if (i % kTableEvery == kTableEvery / 2) {
            // Each cell has its own sub-document, and the table's ownership passes to the document
            // through the unique_ptr.
            auto table = std::make_unique<TRVTable>(kTableRows, kTableCols);
            for (int row = 0; row < kTableRows; ++row)
                for (int col = 0; col < kTableCols; ++col)
                    table->Cell(row, col).Document.AddNL(CellText(row, col), tsNormal, 0);
            document.AddTable(QStringLiteral("Table"), std::move(table), 0);
        }
    }
    return document;
}

// Setting the width lays the document out again even when it is unchanged.
qreal LayOut(QTextDocument& target)
{
    // BuildTextDocument already receives this width through LayoutOptions, so the check avoids a
    // second full layout; documentSize then forces any pending layout, and its height is handed
    // back so DoNotOptimize keeps the work.
    if (target.textWidth() != kLayoutWidth)
        target.setTextWidth(kLayoutWidth);
    return target.documentLayout()->documentSize().height();
}

TRVTextDocumentOptions LayoutOptions()
{
    TRVTextDocumentOptions options;
    options.TextWidth = kLayoutWidth;
    return options;
}

// What the viewer does with a document from an exam: read the RVF, render it
// and lay it out.
void BM_LoadAndLayOut(benchmark::State& state)
{
    const TRVStyle style = BenchStyle();
    // The RVF is written once outside the loop, and reading it back is checked before timing,
    // which is why the loop ignores ReadRVF's result.
    const QByteArray rvf = WriteRVF(BenchDocument(), TRVFMode::Binary);
    TRVFReadOptions options;
    // The reader keeps a pointer to style, which stays alive for the whole function.
    options.Style = &style;
    TRVDocument check;
    if (!ReadRVF(rvf, check, options).Ok) {
        state.SkipWithError("the document does not read back");
        return;
    }
    for (auto _ : state) {
        TRVDocument document;
        ReadRVF(rvf, document, options);
        QTextDocument target;
        BuildTextDocument(document, style, target, LayoutOptions());
        benchmark::DoNotOptimize(LayOut(target));
    }
    // Size of the binary RVF in bytes, reported next to the time.
    state.counters["bytes"] = double(rvf.size());
}

// The same without the reader: rendering a document already in memory.
void BM_BuildAndLayOut(benchmark::State& state)
{
    const TRVStyle style = BenchStyle();
    const TRVDocument document = BenchDocument();
    for (auto _ : state) {
        QTextDocument target;
        BuildTextDocument(document, style, target, LayoutOptions());
        benchmark::DoNotOptimize(LayOut(target));
    }
}

// The yardstick: the same content written straight into a QTextDocument.
void BM_QTextCursorAndLayOut(benchmark::State& state)
{
    const QImage picture = BenchPicture();
    for (auto _ : state) {
        QTextDocument target;
        // With undo off, the document does not keep a command for every insert in the loop.
        target.setUndoRedoEnabled(false);
        target.setDocumentMargin(0);
        QTextCharFormat normal;
        normal.setFontFamilies({ QStringLiteral("Liberation Sans") });
        normal.setFontPointSize(10);
        QTextCharFormat bold = normal;
        bold.setFontWeight(QFont::Bold);
        QTextCharFormat italic = normal;
        italic.setFontItalic(true);
        italic.setForeground(QColor(0, 0, 0x80));
        QTextCharFormat link = normal;
        link.setFontUnderline(true);
        link.setForeground(Qt::blue);
        link.setAnchor(true);
        QTextBlockFormat plain;
        QTextBlockFormat spaced;
        spaced.setTopMargin(6);
        spaced.setBottomMargin(3);
        QTextTableFormat tableFormat;
        tableFormat.setBorder(1);
        tableFormat.setCellPadding(1);
        tableFormat.setCellSpacing(2);

        QTextCursor cursor(&target);
        // The edit block holds back the document's change handling until endEditBlock, instead of
        // running it after each insert.
        cursor.beginEditBlock();
        int pictures = 0;
        for (int i = 0; i < kParagraphs; ++i) {
            const QTextBlockFormat& blockFormat = i % 10 == 0 ? spaced : plain;
            // A new QTextDocument already holds one empty block, so the first paragraph only sets
            // its format; inserting a block would leave an empty paragraph at the top.
            if (i == 0)
                cursor.setBlockFormat(blockFormat);
            else
                cursor.insertBlock(blockFormat, normal);
            cursor.insertText(Words(i), normal);
            cursor.insertText(QStringLiteral("bold part, "), bold);
            if (i % 7 == 0) {
                // A single link format is reused, with only its href changed for each link.
                link.setAnchorHref(QStringLiteral("https://example.com/%1").arg(i));
                cursor.insertText(QStringLiteral("a link"), link);
            }
            cursor.insertText(QStringLiteral(" and an italic end."), italic);
            if (i % kPictureEvery == kPictureEvery / 2) {
                // Names run picture:1 to picture:50, so the same image is registered as a separate
                // resource for each picture, as the RVF document holds one picture item each.
                const QString name = QStringLiteral("picture:%1").arg(++pictures);
                target.addResource(QTextDocument::ImageResource, QUrl(name), picture);
                QTextImageFormat image;
                image.setName(name);
                image.setWidth(kPictureSize.width());
                image.setHeight(kPictureSize.height());
                cursor.insertBlock(plain, normal);
                cursor.insertImage(image);
            }
            if (i % kTableEvery == kTableEvery / 2) {
                // After the cells are filled, the cursor moves to just past the table's last
                // position so that the next insertBlock comes after the table rather than inside
                // its last cell.
                QTextTable* table = cursor.insertTable(kTableRows, kTableCols, tableFormat);
                for (int row = 0; row < kTableRows; ++row)
                    for (int col = 0; col < kTableCols; ++col)
                        table->cellAt(row, col).firstCursorPosition().insertText(CellText(row, col), normal);
                cursor.setPosition(table->lastPosition() + 1);
            }
        }
        cursor.endEditBlock();
        benchmark::DoNotOptimize(LayOut(target));
    }
}

BENCHMARK(BM_LoadAndLayOut)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildAndLayOut)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QTextCursorAndLayOut)->Unit(benchmark::kMillisecond);

} // namespace
