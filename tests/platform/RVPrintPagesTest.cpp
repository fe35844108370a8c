/*
 * Tests for pagination and print layout. Page ends are computed from print rows, either hand-made
 * or measured from a QTextDocument that BuildTextDocument fills from a TRVDocument. Hand-made rows
 * go to NextPageEnd, directly or through the local PaginateRows loop. Built documents go through
 * PrintRows, PaginateDocument, FitPicturesWithin with PictureRects, and SplitBlocksAtPageEnds. The
 * checks are which pages each line lands on, which lines a table cell pushes forward, how pictures
 * shrink to the printable room, and that splitting blocks at page ends leaves every line where it
 * was.
 */
#include "platform/richtext/RVPrintPages.h"
#include "platform/richtext/RVTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// The page height shared by the hand-made row tests. With Stacked rows 20 high, exactly five fit
// on one page.
constexpr qreal kPage = 100;

// The lines, sorted by top, cut into pages of the height, page after page as
// NextPageEnd ends them, without moving any line.
std::vector<TRVPrintPage> PaginateRows(const std::vector<TRVPrintRow>& rows, qreal pageHeight)
{
    std::vector<TRVPrintPage> pages;
    // No rows gives no pages. So does a height below 1, which includes 0 and NaN because the test
    // is negated rather than written as pageHeight < 1.
    if (rows.empty() || !(pageHeight >= 1))
        return pages;
    qreal top = 0;
    while (true) {
        // Each page starts at the previous page's bottom, so the pages tile the rows without gaps.
        // The loop relies on NextPageEnd eventually reporting Last.
        const TRVPageEnd end = NextPageEnd(rows, top, pageHeight);
        pages.push_back({ top, end.Bottom });
        if (end.Last)
            return pages;
        top = end.Bottom;
    }
}

// Lines of one column, each starting where the one before it ends.
std::vector<TRVPrintRow> Stacked(const std::vector<qreal>& heights)
{
    std::vector<TRVPrintRow> rows;
    // Tops accumulate, so Stacked({15, 40}) yields {0,15} and {15,55}.
    qreal top = 0;
    for (const qreal height : heights) {
        rows.push_back({ top, top + height });
        top += height;
    }
    return rows;
}

// Takes the rows by value and returns the changed copy, so calls can be nested to flag several
// rows.
std::vector<TRVPrintRow> With(std::vector<TRVPrintRow> rows, size_t index, bool keepWithNext, bool breakBefore)
{
    rows[index].KeepWithNext = keepWithNext;
    rows[index].BreakBefore = breakBefore;
    return rows;
}

// Per line the pages it lies on ("0", "1-3"), one line after the other.
std::string PagesOfRows(const std::vector<TRVPrintRow>& rows, const std::vector<TRVPrintPage>& pages)
{
    QStringList placed;
    for (const TRVPrintRow& row : rows) {
        int first = -1;
        int last = -1;
        for (int page = 0; page < int(pages.size()); ++page)
            if (row.Top < pages[size_t(page)].Bottom - 0.5 && row.Bottom > pages[size_t(page)].Top + 0.5) {
                first = first < 0 ? page : first;
                last = page;
            }
        // A row spanning several pages prints as "first-last". A row that lies on no page keeps -1
        // and prints "-1".
        placed << (first == last ? QString::number(first) : QStringLiteral("%1-%2").arg(first).arg(last));
    }
    return placed.join(u' ').toStdString();
}

// One case: the rows to paginate and the expected output of PagesOfRows for them.
struct TPaginationRow
{
    const char* Name;
    std::vector<TRVPrintRow> Rows;
    const char* Pages;
};

TEST(PrintPagination, EveryLineLiesOnOnePageOrOnThePagesItNeeds)
{
    std::vector<TRVPrintRow> columns;
    for (const qreal top : { 0, 30, 60, 90 })
        columns.push_back({ top, top + 30 });
    for (const qreal top : { 0, 45 })
        columns.push_back({ top, top + 45 });
    columns.push_back({ 90, 110 });
    const TPaginationRow rows[] = {
        { "one page", Stacked({ 20, 20, 20, 20 }), "0 0 0 0" },
        { "pages filled in order", Stacked({ 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20 }),
            "0 0 0 0 0 1 1 1 1 1 2 2" },
        { "lines of uneven height", Stacked({ 15, 40, 40, 30, 50, 12 }), "0 0 0 1 1 1" },
        { "spacing between lines", { { 0, 20 }, { 30, 50 }, { 60, 80 }, { 90, 110 }, { 120, 140 } }, "0 0 0 1 1" },
        { "a heading goes with its next line", With(Stacked({ 20, 20, 20, 20, 20, 20 }), 4, true, false),
            "0 0 0 0 1 1" },
        { "a chain of headings goes along",
            With(With(Stacked({ 20, 20, 20, 20, 20, 20 }), 3, true, false), 4, true, false), "0 0 0 1 1 1" },
        { "a heading stays when it cannot share a page with its line",
            With(Stacked({ 20, 20, 90, 20 }), 1, true, false), "0 0 1 2" },
        { "a forced break starts a page", With(Stacked({ 20, 20, 20, 20 }), 2, false, true), "0 0 1 1" },
        { "a line taller than a page is cut through", Stacked({ 20, 250, 20 }), "0 1-3 3" },
        { "side-by-side lines part only where both columns do", columns, "0 0 0 1 0 0 1" },
    };
    // Each case also checks the tiling invariants: no page is taller than kPage, none is empty,
    // and each begins at its predecessor's bottom.
    for (const TPaginationRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const std::vector<TRVPrintPage> pages = PaginateRows(row.Rows, kPage);
        EXPECT_EQ(PagesOfRows(row.Rows, pages), row.Pages);
        for (size_t i = 0; i < pages.size(); ++i) {
            EXPECT_LE(pages[i].Bottom - pages[i].Top, kPage) << i;
            EXPECT_GT(pages[i].Bottom, pages[i].Top) << i;
            if (i > 0) {
                EXPECT_EQ(pages[i].Top, pages[i - 1].Bottom) << i;
            }
        }
    }
    // Both early exits of PaginateRows: empty rows, and a page height of 0.
    EXPECT_TRUE(PaginateRows({}, kPage).empty());
    EXPECT_TRUE(PaginateRows(Stacked({ 20 }), 0).empty());
}

// Two columns of lines side by side whose lines never line up: left ones
// 30 high, right ones 40 high, the first starting at 0.
std::vector<TRVPrintRow> Columns(bool inCells, qreal rightHeight = 40)
{
    std::vector<TRVPrintRow> rows;
    int position = 0;
    for (const qreal height : { qreal(30), rightHeight })
        for (qreal top = 0; top < 240; top += height) {
            TRVPrintRow row { top, top + height };
            row.InCell = inCells;
            // LineTop and LineBottom start out equal to the row's extent; the cell test reads
            // LineTop back from the moved rows.
            row.LineTop = row.Top;
            row.LineBottom = row.Bottom;
            row.Position = position++;
            rows.push_back(row);
        }
    std::stable_sort(
        rows.begin(), rows.end(), [](const TRVPrintRow& a, const TRVPrintRow& b) { return a.Top < b.Top; });
    return rows;
}

// In a table each cell ends the page at its own last line that fits, the
// lines that reach past that end moving to the next page; outside tables,
// and for a line taller than a page, nothing moves and the page end cuts.
TEST(PrintPagination, EachCellEndsThePageAtItsOwnLastLine)
{
    // In "cells", left lines end at 30, 60, 90 and 120, and right lines end at 40, 80 and 120. The
    // page ends at 90. The right line starting at 80 crosses that end and is moved. The left line
    // at 90 already starts at the new end, so only {80} moves. With a 120-high right line nothing
    // can move, so the page is cut at kPage.
    const struct
    {
        const char* Name;
        std::vector<TRVPrintRow> Rows;
        qreal Bottom;
        std::vector<qreal> MovedTops;
    } rows[] = {
        { "cells", Columns(true), 90, { 80 } },
        { "not in a table", Columns(false), kPage, {} },
        { "a cell's line taller than a page", Columns(true, 120), kPage, {} },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const TRVPageEnd end = NextPageEnd(row.Rows, 0, kPage);
        EXPECT_EQ(end.Bottom, row.Bottom);
        EXPECT_FALSE(end.Last);
        std::vector<qreal> movedTops;
        for (const TRVPrintRow& moved : end.Moved)
            movedTops.push_back(moved.LineTop);
        EXPECT_EQ(movedTops, row.MovedTops);
    }
}

// Indexes into ParaStyles as built by FitStyle.
enum TFitParaStyle { psLeft, psCentered, psIndented, psSpaced };

// One text style and four paragraph styles. psLeft keeps the defaults, while the others change
// alignment, left indent, or first indent with spacing.
TRVStyle FitStyle()
{
    TRVStyle style;
    style.TextStyles.resize(1);
    style.ParaStyles.resize(4);
    style.ParaStyles[psCentered].Alignment = TRVAlignment::rvaCenter;
    style.ParaStyles[psIndented].LeftIndent = 40;
    style.ParaStyles[psSpaced].FirstIndent = 30;
    style.ParaStyles[psSpaced].SpaceBefore = 7;
    style.ParaStyles[psSpaced].SpaceAfter = 9;
    return style;
}

// Only the size matters to the fitting tests; the fill just gives the image pixels.
QImage Picture(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    return picture;
}

struct TFitRow
{
    const char* Name;
    QSize Size;
    int ParaNo;
    bool InTable;
    bool Placeholder;
    // The size printed: the picture's own when it fits.
    QSize Printed;
};

TEST(PrintPictures, APictureShrinksToThePageKeepingItsProportions)
{
    const QSizeF room(600, 800);
    // Room is 600 by 800. For example, 831×277 scales by 600/831 to 600×200, and under the 40
    // indent 1120×280 scales to 560×140. A Printed of 0×0 is empty, so those cases check only the
    // bounds and the proportions.
    const TFitRow rows[] = {
        { "fits", QSize(300, 200), psLeft, false, false, QSize(300, 200) },
        { "wider than the page", QSize(831, 277), psCentered, false, false, QSize(600, 200) },
        { "wider than its indented paragraph", QSize(1120, 280), psIndented, false, false, QSize(560, 140) },
        { "taller than the page", QSize(300, 1600), psLeft, false, false, QSize(0, 0) },
        { "wider and taller", QSize(3000, 6000), psCentered, false, false, QSize(0, 0) },
        { "in a table cell", QSize(900, 300), psLeft, true, false, QSize(0, 0) },
        { "a box standing in for a picture", QSize(1200, 100), psLeft, false, true, QSize(600, 50) },
    };
    for (const TFitRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TRVDocument document;
        // Text paragraphs before and after the picture, so it is not the only item laid out.
        document.AddNL(QStringLiteral("Above"), 0, 0);
        TRVDocument* holder = &document;
        std::unique_ptr<TRVTable> table;
        if (row.InTable) {
            table = std::make_unique<TRVTable>(1, 2);
            table->Cell(0, 0).Document.AddNL(QStringLiteral("A."), 0, 0);
            // In the table case the picture goes into the second cell, beside a cell holding text.
            holder = &table->Cell(0, 1).Document;
        }
        // AddPicture returns the item index, which is then used to mark the item as a placeholder
        // box.
        const int item = holder->AddPicture(QString(), Picture(row.Size), row.ParaNo);
        holder->Items[size_t(item)].Picture.Placeholder = row.Placeholder;
        // The table is handed to the document only after its cells are filled; the unique_ptr is
        // moved and is empty afterwards.
        if (table)
            document.AddTable(QString(), std::move(table), 0);
        document.AddNL(QStringLiteral("Below"), 0, 0);
        QTextDocument target;
        TRVTextDocumentOptions options;
        options.TextWidth = room.width();
        BuildTextDocument(document, FitStyle(), target, options);
        // Fitting runs after the layout is built, against both room dimensions.
        FitPicturesWithin(target, room);

        const std::vector<QRectF> pictures = PictureRects(target);
        ASSERT_EQ(pictures.size(), 1u);
        const QRectF printed = pictures[0];
        EXPECT_GE(printed.left(), -0.5);
        EXPECT_LE(printed.right(), room.width() + 0.5);
        EXPECT_LE(printed.height(), room.height());
        // Proportions must survive the shrink to within 0.02 of the source width-to-height ratio.
        EXPECT_NEAR(printed.width() / printed.height(), qreal(row.Size.width()) / row.Size.height(), 0.02);
        if (!row.Printed.isEmpty()) {
            EXPECT_EQ(printed.size().toSize(), row.Printed);
        }
        // After fitting, no printed line may be taller than the page room.
        for (const TRVPrintRow& line : PrintRows(target))
            EXPECT_LE(line.Bottom - line.Top, room.height());
    }
}

// Paragraphs that run across page ends, with first-line indents, spacing
// and line breaks, in the page and in a table cell: the blocks parted at
// the page ends lie as the lines did, each on one page.
TEST(PrintPages, BlocksPartAtThePageEndsWhereTheyLay)
{
    TRVDocument document;
    const QString words = QStringLiteral("words that wrap over several printed lines of the narrow page ");
    for (int i = 0; i < 6; ++i) {
        // Odd paragraphs use psSpaced, so first-line indents and spacing before and after appear
        // on both sides of page ends.
        document.AddNL(QStringLiteral("Paragraph %1 ").arg(i) + words.repeated(4), 0, i % 2 ? psSpaced : psLeft);
        document.AddNL(QStringLiteral("after a break\n") + words.repeated(2), 0, -1);
    }
    auto table = std::make_unique<TRVTable>(1, 2);
    table->Cell(0, 0).Document.AddNL(QStringLiteral("A."), 0, 0);
    table->Cell(0, 1).Document.AddNL(words.repeated(12), 0, psSpaced);
    document.AddTable(QString(), std::move(table), 0);
    QTextDocument target;
    TRVTextDocumentOptions options;
    options.TextWidth = 300;
    BuildTextDocument(document, FitStyle(), target, options);
    // The reference rows are measured once from the unsplit document. Each page height then builds
    // a fresh copy, because SplitBlocksAtPageEnds changes the document it is given.
    const std::vector<TRVPrintRow> rows = PrintRows(target);
    for (const qreal pageHeight : { 97.0, 150.0, 233.0 }) {
        SCOPED_TRACE(pageHeight);
        QTextDocument parted;
        BuildTextDocument(document, FitStyle(), parted, options);
        const std::vector<TRVPrintPage> pages = PaginateRows(rows, pageHeight);
        ASSERT_GT(pages.size(), 3u);
        const int blocks = parted.blockCount();
        SplitBlocksAtPageEnds(parted, pages);
        // Splitting must add blocks, which the ASSERT that more than three pages exist makes sure
        // is possible.
        EXPECT_GT(parted.blockCount(), blocks);
        // New block boundaries show up as extra newlines in the plain text, so both separators are
        // stripped before the text is compared.
        EXPECT_EQ(parted.toPlainText().remove(QChar::LineSeparator).remove(u'\n'),
            target.toPlainText().remove(QChar::LineSeparator).remove(u'\n'));
        const std::vector<TRVPrintRow> after = PrintRows(parted);
        // Splitting must not move any line: the same number of rows, each within 0.01 of its
        // original top and bottom.
        ASSERT_EQ(after.size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_NEAR(after[i].Top, rows[i].Top, 0.01) << i;
            EXPECT_NEAR(after[i].Bottom, rows[i].Bottom, 0.01) << i;
        }
        for (QTextBlock block = parted.begin(); block.isValid(); block = block.next()) {
            const QRectF rect = parted.documentLayout()->blockBoundingRect(block);
            // Blocks with no height or no lines have no extent to place on a page.
            if (rect.height() <= 0 || block.layout()->lineCount() == 0)
                continue;
            const qreal top = rect.top() + block.layout()->lineAt(0).y();
            const QTextLine last = block.layout()->lineAt(block.layout()->lineCount() - 1);
            const qreal bottom = rect.top() + last.y() + last.height();
            // Each non-empty block, from its first line's top to its last line's bottom, must fit
            // inside some page within half a point.
            EXPECT_TRUE(std::any_of(pages.begin(), pages.end(), [&](const TRVPrintPage& page) {
                return top >= page.Top - 0.5 && bottom <= page.Bottom + 0.5;
            })) << block.text().toStdString();
        }
    }
}

// Rows of cells of 8, 14 and 28 pt lines, their first lines taller or
// shorter than their neighbours', with a nested table in the last cell,
// every cell aligned alike, paginated as laid out: no line of any cell
// crosses a page end.
TEST(PrintPages, NoCellLineCrossesAPageEndWhateverItsAlignment)
{
    TRVStyle style;
    // Three text sizes, 8, 14 and 28 pt, give neighbouring cells first lines of differing heights.
    style.TextStyles.resize(3);
    style.TextStyles[0].Size = 8;
    style.TextStyles[1].Size = 14;
    style.TextStyles[2].Size = 28;
    style.ParaStyles.resize(1);
    const struct
    {
        const char* Name;
        TRVCellVAlign Alignment;
    } rows[] = {
        { "top-aligned", TRVCellVAlign::rvcTop },
        { "middle-aligned", TRVCellVAlign::rvcMiddle },
        { "bottom-aligned", TRVCellVAlign::rvcBottom },
    };
    for (const auto& row : rows)
        for (const qreal pageHeight : { 300.0, 411.0, 517.0 }) {
            SCOPED_TRACE(row.Name);
            SCOPED_TRACE(pageHeight);
            TRVDocument document;
            auto table = std::make_unique<TRVTable>(40, 3);
            table->CellPadding = 3;
            table->CellBorderWidth = 1;
            for (int r = 0; r < 40; ++r)
                for (int column = 0; column < 3; ++column) {
                    TRVTableCell& cell = table->Cell(r, column);
                    cell.VAlign = row.Alignment;
                    // The size cycles with row plus column, and the line count is 1 + (r*7 +
                    // column) % 4. For example, row 1, column 0 gets 4 lines.
                    const int style = (r + column) % 3;
                    for (int line = 0; line < 1 + (r * 7 + column) % 4; ++line)
                        cell.Document.AddNL(QStringLiteral("Row %1 line %2").arg(r).arg(line), style, 0);
                }
            auto nested = std::make_unique<TRVTable>(2, 2);
            for (int r = 0; r < 2; ++r)
                for (int column = 0; column < 2; ++column)
                    for (int line = 0; line < 3; ++line)
                        nested->Cell(r, column).Document.AddNL(QStringLiteral("Nested %1").arg(line), column, 0);
            table->Cell(20, 2).Document.AddTable(QString(), std::move(nested), 0);
            document.AddTable(QString(), std::move(table), 0);
            QTextDocument target;
            TRVTextDocumentOptions options;
            options.TextWidth = 500;
            BuildTextDocument(document, style, target, options);
            // PaginateDocument paginates the built document directly, unlike PaginateRows, which
            // takes hand-made rows.
            const std::vector<TRVPrintPage> pages = PaginateDocument(target, pageHeight);
            ASSERT_GT(pages.size(), 3u);
            int cut = 0;
            for (const TRVPrintRow& line : PrintRows(target))
                for (const TRVPrintPage& page : pages)
                    cut += line.LineTop < page.Bottom - 0.5 && line.LineBottom > page.Bottom + 0.5;
            EXPECT_EQ(cut, 0);
        }
}

} // namespace
