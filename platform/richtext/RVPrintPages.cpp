#include "RVPrintPages.h"

#include "platform/richtext/RVTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace {

// Qt places lines in 64ths of a pixel: lines closer than this to a cut are
// taken to end or start there.
constexpr qreal kTolerance = 0.05;
// How far inside the page a line must reach for the page to draw it.
constexpr qreal kDrawMargin = 2;
// Shrinking a picture moves what stands before it in its table only as far
// as the picture shrank, so a few rounds settle every picture.
constexpr int kFitRounds = 4;
// A block that ends where a page ends within its justified paragraph: its
// last line is to be justified as the paragraph's other lines are.
constexpr int kJustifiedToTheEndProperty = QTextFormat::UserProperty + 0x100;
// The size a picture shrunk to fit had before.
constexpr int kNaturalSizeProperty = QTextFormat::UserProperty + 0x101;
// How far paginating moved a block or horizontal line down by its top
// margin: room a page may end in, unlike the margin it had of its own.
constexpr int kMovedDownProperty = QTextFormat::UserProperty + 0x102;
// A table whose columns keep the widths they were laid out at.
constexpr int kColumnsFixedProperty = QTextFormat::UserProperty + 0x103;
// How far Qt may place a line into the one above it.
constexpr qreal kLineOverlap = 1.5;
// A picture shrunk to the page's height stays this far short of it, so
// that a table's border or a rounded line height never pushes it over.
constexpr qreal kFitSlack = 2;
// A line a page end moves settles in one round; the others guard against
// rounding in the foresight of where lines go.
constexpr int kMoveRounds = 3;
// Laying the document out again after the moves of a pass shows where the
// foresight of the moves fell short (by a rounding, as a rule); the next
// pass moves those lines, and the one after ends such pages between rows.
constexpr int kMovePasses = 2;

// A place between two lines where a page may end.
struct TCut
{
    // Where the lines before it end, and where the lines after it begin.
    qreal Y = 0;
    qreal Hi = 0;
    // The line before it keeps with the line after it.
    bool Kept = false;
    bool Forced = false;
    // Where the line after it ends.
    qreal NextBottom = 0;
};

// The places between lines that no line runs across, in order.
std::vector<TCut> CutsBetween(std::vector<TRVPrintRow> rows)
{
    std::stable_sort(
        rows.begin(), rows.end(), [](const TRVPrintRow& a, const TRVPrintRow& b) { return a.Top < b.Top; });
    std::vector<TCut> cuts;
    qreal reach = 0;
    bool keptBefore = false;
    for (size_t i = 0; i < rows.size();) {
        // Lines that start together are side by side: no cut between them.
        const qreal top = rows[i].Top;
        size_t next = i;
        bool forced = false;
        bool kept = false;
        qreal bottom = top;
        for (; next < rows.size() && rows[next].Top - top < kTolerance; ++next) {
            forced = forced || rows[next].BreakBefore;
            kept = kept || rows[next].KeepWithNext;
            bottom = std::max(bottom, rows[next].Bottom);
        }
        if (i > 0 && reach <= top + kTolerance)
            cuts.push_back({ std::min(reach, top), top, keptBefore, forced, bottom });
        reach = std::max(reach, bottom);
        keptBefore = kept;
        i = next;
    }
    return cuts;
}

// The document coordinates of a block's layout.
QPointF BlockOrigin(const QTextDocument& document, const QTextBlock& block)
{
    return document.documentLayout()->blockBoundingRect(block).topLeft();
}

// Lines that hold no text and whose height the block fixes are spacing only
// (the room after a table, a horizontal line's frame): what they cover is
// laid out by other lines.
bool IsSpacing(const QTextBlock& block)
{
    return block.length() <= 1 && block.blockFormat().lineHeightType() == QTextBlockFormat::FixedHeight;
}

// Whether a block of its own frame or cell comes right before the block:
// Qt spaces the two by the larger of the one's bottom and the other's top
// margin, and leaves out the top margin of a block that begins a frame, a
// cell or what follows a frame.
bool FollowsABlock(const QTextBlock& block)
{
    const QTextBlock before = block.previous();
    if (!before.isValid())
        return false;
    QTextFrame* frame = QTextCursor(block).currentFrame();
    if (frame != QTextCursor(before).currentFrame())
        return false;
    const auto* table = qobject_cast<QTextTable*>(frame);
    return !table || table->cellAt(block.position()) == table->cellAt(before.position());
}

// The room Qt leaves above the block.
qreal SpaceAbove(const QTextBlock& block)
{
    if (!FollowsABlock(block))
        return 0;
    return std::max<qreal>(0, std::max(block.blockFormat().topMargin(), block.previous().blockFormat().bottomMargin()));
}

qreal CellTopPadding(const QTextTable& table, const QTextTableCell& cell)
{
    const QTextTableCellFormat format = cell.format().toTableCellFormat();
    return format.hasProperty(QTextFormat::TableCellTopPadding) ? format.topPadding() : table.format().cellPadding();
}

// An empty block right before a table: Qt lays it over the table's border,
// taking no room of its own.
bool HiddenBeforeTable(const QTextDocument& document, const QTextBlock& block)
{
    if (block.length() > 1)
        return false;
    const auto* table = qobject_cast<const QTextTable*>(document.frameAt(block.position() + 1));
    return table && table->firstPosition() == block.position() + 1;
}

// The frame of a horizontal line whose line the block is.
QTextFrame* LineFrame(const QTextBlock& block)
{
    QTextFrame* frame = QTextCursor(block).currentFrame();
    if (!frame || !frame->parentFrame() || qobject_cast<QTextTable*>(frame) || frame->firstPosition() != block.position())
        return nullptr;
    return frame;
}

// A picture or a box standing in for one, at a position of a block.
struct TPicture
{
    int Position = 0;
    QTextCharFormat Format;
    QSizeF Size;
    QRectF Line;
    qreal Ascent = 0;
    qreal Left = 0;
    // The width its line may take: its paragraph's or cell's.
    qreal LineWidth = 0;
    // Where its line begins, in the document and on the page, and how wide
    // the line's content is.
    int LineStart = 0;
    qreal LineLeft = 0;
    qreal LineContent = 0;
    // Where the room of its table cell ends, if it lies in one: Qt widens
    // a line that a picture overfills beyond its cell.
    qreal CellRight = std::numeric_limits<qreal>::max();
};

// What a cell keeps clear of its content on the side, its padding and
// border.
qreal CellSide(const QTextTable& table, const QTextTableCell& cell, bool right)
{
    const QTextTableCellFormat format = cell.format().toTableCellFormat();
    const QTextFormat::Property padding = right ? QTextFormat::TableCellRightPadding : QTextFormat::TableCellLeftPadding;
    return (format.hasProperty(padding) ? format.doubleProperty(padding) : table.format().cellPadding())
        + (right ? format.rightBorder() : format.leftBorder());
}

// Where a table begins on the left, its margin included: Qt places a
// table's rectangle at its first cell's content.
qreal TableLeft(const QTextDocument& document, QTextTable& table)
{
    const QTextTableFormat format = table.format();
    const QTextTableCell first = table.cellAt(0, 0);
    return document.documentLayout()->frameBoundingRect(&table).left() - CellSide(table, first, false)
        - format.cellSpacing() - 2 * format.border() - format.padding() - format.leftMargin();
}

// Where the room of a cell's lines ends on the right: short of the next
// cell of its row, or of the table's end.
qreal CellRight(const QTextDocument& document, QTextTable& table, const QTextTableCell& cell)
{
    const QTextTableFormat format = table.format();
    const int next = cell.column() + cell.columnSpan();
    qreal right = 0;
    if (next < table.columns()) {
        const QTextTableCell beside = table.cellAt(cell.row(), next);
        right = BlockOrigin(document, beside.firstCursorPosition().block()).x() - CellSide(table, beside, false)
            - format.cellSpacing() - 2 * format.border();
    } else {
        right = TableLeft(document, table) + document.documentLayout()->frameBoundingRect(&table).width()
            - format.rightMargin() - format.padding() - format.border() - format.cellSpacing();
    }
    return right - CellSide(table, cell, true);
}

// What the cells around a position keep above and below their lines, with
// their tables' spacing, borders and padding: a row that begins or ends a
// page shares it with them, so a picture in the cell must leave them room.
qreal CellFrames(const QTextDocument& document, int position)
{
    qreal frames = 0;
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    cursor.setPosition(position);
    for (QTextFrame* frame = cursor.currentFrame(); frame; frame = frame->parentFrame()) {
        const auto* table = qobject_cast<QTextTable*>(frame);
        if (!table)
            continue;
        const QTextTableCell cell = table->cellAt(position);
        const QTextTableCellFormat format = cell.format().toTableCellFormat();
        const QTextTableFormat tableFormat = table->format();
        frames += CellTopPadding(*table, cell)
            + (format.hasProperty(QTextFormat::TableCellBottomPadding) ? format.bottomPadding()
                                                                      : tableFormat.cellPadding())
            + format.topBorder() + format.bottomBorder()
            + 2 * (tableFormat.cellSpacing() + tableFormat.border() + tableFormat.padding());
        position = table->firstPosition() - 1;
    }
    return frames;
}

std::optional<QSizeF> PictureSize(const QTextCharFormat& format)
{
    if (format.isImageFormat()) {
        const QTextImageFormat image = format.toImageFormat();
        return QSizeF(image.width(), image.height());
    }
    if (format.objectType() == kRVBoxObject || format.objectType() == kRVOverlaidPictureObject)
        return format.property(kRVObjectSizeProperty).toSizeF();
    return std::nullopt;
}

qreal CellRoom(const QTextDocument& document, const QTextTable& table, const QTextTableCell& cell);

// Where the room of the block's table cell ends for its pictures: Qt widens
// a column to its widest picture, pushing the table past the paper, so a
// picture keeps to its column's share of the table.
qreal PictureCellRight(const QTextDocument& document, const QTextBlock& block)
{
    QTextTable* table = QTextCursor(block).currentTable();
    if (!table)
        return std::numeric_limits<qreal>::max();
    const QTextTableCell cell = table->cellAt(block.position());
    const qreal left = BlockOrigin(document, cell.firstCursorPosition().block()).x();
    return std::min(CellRight(document, *table, cell), left + CellRoom(document, *table, cell));
}

std::vector<TPicture> Pictures(const QTextDocument& document)
{
    std::vector<TPicture> pictures;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QPointF origin = BlockOrigin(document, block);
        const QTextLayout* layout = block.layout();
        std::optional<qreal> cellRight;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            const std::optional<QSizeF> size = PictureSize(format);
            if (!size)
                continue;
            for (int position = fragment.position(); position < fragment.position() + fragment.length(); ++position) {
                const int inBlock = position - block.position();
                const QTextLine line = layout->lineForTextPosition(inBlock);
                if (!line.isValid())
                    continue;
                const QRectF lineRect = line.rect().translated(origin);
                if (!cellRight)
                    cellRight = PictureCellRight(document, block);
                pictures.push_back({ position, format, *size, lineRect, line.ascent(),
                    origin.x() + line.cursorToX(inBlock), line.width(), block.position() + line.textStart(),
                    lineRect.left(), line.naturalTextWidth(), *cellRight });
            }
        }
    }
    return pictures;
}

// The rectangle a table takes, its border and padding included.
QRectF TableRect(const QTextDocument& document, const QTextTable& table)
{
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    const QRectF rect = layout->frameBoundingRect(const_cast<QTextTable*>(&table));
    // Qt places a table's rectangle at its first cell; the table ends where
    // the empty block after it begins.
    const QTextBlock after = document.findBlock(table.lastPosition() + 1);
    if (!after.isValid())
        return rect;
    const qreal bottom = layout->blockBoundingRect(after).top();
    qreal top = bottom - rect.height();
    // Its margin lies outside that rectangle: it begins where the block
    // before it ends.
    const QTextBlock before = document.findBlock(table.firstPosition() - 1);
    if (before.isValid() && before.position() < table.firstPosition() - 1)
        top = std::max(top, layout->blockBoundingRect(before).bottom());
    return QRectF(rect.left(), top, rect.width(), bottom - top);
}

// The rows, in the document's order, from the position to the last one.
std::pair<std::vector<TRVPrintRow>::iterator, std::vector<TRVPrintRow>::iterator> RowsBetween(
    std::vector<TRVPrintRow>& rows, int first, int last)
{
    const auto from = std::lower_bound(
        rows.begin(), rows.end(), first, [](const TRVPrintRow& row, int position) { return row.Position < position; });
    const auto to = std::upper_bound(
        from, rows.end(), last, [](int position, const TRVPrintRow& row) { return position < row.Position; });
    return { from, to };
}

// The first lines of each table take in the table's top, with its border and
// padding, its last lines the table's bottom; a table that asks for a page
// break before it starts a page. Rows are in the document's order.
void TakeInTableFrames(const QTextDocument& document, const QTextFrame& frame, std::vector<TRVPrintRow>& rows)
{
    for (QTextFrame* child : frame.childFrames()) {
        TakeInTableFrames(document, *child, rows);
        const auto* table = qobject_cast<const QTextTable*>(child);
        if (!table)
            continue;
        const auto [first, last] = RowsBetween(rows, table->firstPosition(), table->lastPosition());
        if (first == last)
            continue;
        qreal firstBottom = first->LineBottom;
        qreal lastTop = first->LineTop;
        for (auto row = first; row != last; ++row) {
            firstBottom = std::min(firstBottom, row->LineBottom);
            lastTop = std::max(lastTop, row->LineTop);
        }
        const QRectF rect = TableRect(document, *table);
        const bool breaks = table->format().pageBreakPolicy().testFlag(QTextFormat::PageBreak_AlwaysBefore);
        for (auto row = first; row != last; ++row) {
            if (row->LineTop < firstBottom - kTolerance) {
                row->Top = std::min(row->Top, rect.top());
                row->BreakBefore = row->BreakBefore || breaks;
            }
            if (row->LineBottom > lastTop + kTolerance)
                row->Bottom = std::max(row->Bottom, rect.bottom());
        }
    }
}

// The width Qt gives a column, its cells' padding and borders included,
// measured at a cell that spans it alone.
std::optional<qreal> ColumnWidth(const QTextDocument& document, QTextTable& table, int column)
{
    for (int row = 0; row < table.rows(); ++row) {
        const QTextTableCell cell = table.cellAt(row, column);
        if (cell.column() != column || cell.columnSpan() != 1)
            continue;
        const qreal left = BlockOrigin(document, cell.firstCursorPosition().block()).x() - CellSide(table, cell, false);
        return std::max<qreal>(0, CellRight(document, table, cell) + CellSide(table, cell, true) - left);
    }
    return std::nullopt;
}

// Qt sizes a table's columns by their content, which parting blocks and
// moving lines changes (a paragraph's widest part is narrower than the
// whole): a table that an edit changes keeps the widths its columns were
// laid out at, measured before the edit and fixed within it, so that the
// table is laid out again only once. A table of collapsed borders is the
// frame of a bordered table, of one column, which the table inside it keeps.
class TFixedColumns
{
public:
    // Measures the tables around the positions whose columns are not fixed.
    TFixedColumns(const QTextDocument& ADocument, const std::vector<int>& APositions)
    {
        for (const int position : APositions)
            for (QTextFrame* frame = ADocument.frameAt(position); frame; frame = frame->parentFrame()) {
                auto* table = qobject_cast<QTextTable*>(frame);
                if (!table || FPending.count(table) != 0)
                    continue;
                QTextTableFormat format = table->format();
                if (format.borderCollapse() || format.boolProperty(kColumnsFixedProperty))
                    continue;
                QList<QTextLength> widths;
                for (int column = 0; column < table->columns(); ++column)
                    if (const std::optional<qreal> width = ColumnWidth(ADocument, *table, column))
                        widths.append(QTextLength(QTextLength::FixedLength, *width));
                if (widths.size() != table->columns())
                    continue;
                format.setColumnWidthConstraints(widths);
                format.setProperty(kColumnsFixedProperty, true);
                FPending.emplace(table, format);
            }
    }

    // Fixes the columns of the tables around the position, within the edit
    // block that changes them.
    void Around(const QTextDocument& ADocument, int APosition)
    {
        if (FPending.empty())
            return;
        for (QTextFrame* frame = ADocument.frameAt(APosition); frame; frame = frame->parentFrame()) {
            const auto pending = FPending.find(qobject_cast<QTextTable*>(frame));
            if (pending == FPending.end())
                continue;
            pending->first->setFormat(pending->second);
            FPending.erase(pending);
        }
    }

private:
    std::map<QTextTable*, QTextTableFormat> FPending;
};

// Parts the block at the position, the start of one of its lines, into two
// laid out as the one was, the second moved down by ADown. The first part of
// a justified paragraph is marked to have its last line justified, unless a
// line break ends that line.
void PartBlockAt(QTextCursor& cursor, int position, qreal down)
{
    cursor.setPosition(position);
    if (cursor.atBlockStart())
        return;
    QTextBlockFormat whole = cursor.blockFormat();
    QTextBlockFormat rest = whole;
    rest.setTopMargin(down);
    rest.setProperty(kMovedDownProperty, down);
    rest.setTextIndent(0);
    rest.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
    whole.setBottomMargin(0);
    // A line that a line break ended: the new block takes the break's place.
    const bool lineBreak = cursor.document()->characterAt(position - 1) == QChar::LineSeparator;
    if (lineBreak)
        cursor.deletePreviousChar();
    if (!lineBreak && (whole.alignment() & Qt::AlignHorizontal_Mask) == Qt::AlignJustify)
        whole.setProperty(kJustifiedToTheEndProperty, true);
    else
        whole.clearProperty(kJustifiedToTheEndProperty);
    cursor.insertBlock(rest, cursor.blockCharFormat());
    cursor.movePosition(QTextCursor::PreviousBlock);
    cursor.setBlockFormat(whole);
}

// Moves the lines that begin at the positions down by the amounts, the
// lines of their cells after them along.
void MoveLinesDown(QTextDocument& document, std::map<int, qreal> moves)
{
    std::vector<int> positions;
    for (const auto& [position, down] : moves)
        positions.push_back(position);
    TFixedColumns columns(document, positions);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    // From the end, so that the positions before stay where they are.
    for (auto move = moves.rbegin(); move != moves.rend(); ++move) {
        const auto& [position, down] = *move;
        columns.Around(document, position);
        cursor.setPosition(position);
        if (!cursor.atBlockStart()) {
            PartBlockAt(cursor, position, down);
            continue;
        }
        // A block after another grows the space between them; the first
        // of a cell, whose top margin Qt leaves out, its cell's padding;
        // a horizontal line its frame's margin.
        const QTextBlock block = cursor.block();
        if (FollowsABlock(block)) {
            QTextBlockFormat format = cursor.blockFormat();
            format.setTopMargin(SpaceAbove(block) + down);
            format.setProperty(kMovedDownProperty, format.doubleProperty(kMovedDownProperty) + down);
            cursor.setBlockFormat(format);
        } else if (auto* table = qobject_cast<QTextTable*>(cursor.currentFrame())) {
            QTextTableCell cell = table->cellAt(position);
            QTextTableCellFormat format = cell.format().toTableCellFormat();
            format.setTopPadding(CellTopPadding(*table, cell) + down);
            cell.setFormat(format);
        } else if (QTextFrame* frame = LineFrame(block)) {
            QTextFrameFormat format = frame->frameFormat();
            format.setTopMargin(format.topMargin() + down);
            format.setProperty(kMovedDownProperty, format.doubleProperty(kMovedDownProperty) + down);
            frame->setFrameFormat(format);
        }
    }
    cursor.endEditBlock();
}

// A table cell holding a position: its positions, and those of its row.
struct TCellSpan
{
    int Last = 0;
    int RowFirst = 0;
    int RowLast = 0;
};

// The cells that hold the position, the innermost first.
std::vector<TCellSpan> CellsAt(const QTextDocument& document, int position)
{
    std::vector<TCellSpan> cells;
    for (QTextFrame* frame = document.frameAt(position); frame; frame = frame->parentFrame()) {
        const auto* table = qobject_cast<const QTextTable*>(frame);
        const QTextTableCell cell = table ? table->cellAt(position) : QTextTableCell();
        if (!cell.isValid())
            continue;
        TCellSpan span { cell.lastPosition(), cell.firstPosition(), cell.lastPosition() };
        for (int column = 0; column < table->columns(); ++column) {
            const QTextTableCell beside = table->cellAt(cell.row(), column);
            span.RowFirst = std::min(span.RowFirst, beside.firstPosition());
            span.RowLast = std::max(span.RowLast, beside.lastPosition());
        }
        cells.push_back(span);
    }
    return cells;
}

qreal LowestBottom(std::vector<TRVPrintRow>& rows, int first, int last)
{
    qreal bottom = 0;
    const auto [from, to] = RowsBetween(rows, first, last);
    for (auto row = from; row != to; ++row)
        bottom = std::max(bottom, row->LineBottom);
    return bottom;
}

// Where the rows, in the document's order, lie once the line at the
// position moved down: its cell's lines after it move along, and as far as
// its table row grows, what follows the row does.
void PredictMove(std::vector<TRVPrintRow>& rows, const std::vector<TCellSpan>& cells, int position, qreal down)
{
    int first = position;
    int last = cells.empty() ? std::numeric_limits<int>::max() : cells.front().Last;
    qreal amount = down;
    for (size_t level = 0;; ++level) {
        const qreal before = level < cells.size() ? LowestBottom(rows, cells[level].RowFirst, cells[level].RowLast) : 0;
        const auto [from, to] = RowsBetween(rows, first, last);
        for (auto row = from; row != to; ++row) {
            row->Top += amount;
            row->Bottom += amount;
            row->LineTop += amount;
            row->LineBottom += amount;
        }
        if (level == cells.size())
            return;
        amount = LowestBottom(rows, cells[level].RowFirst, cells[level].RowLast) - before;
        if (amount <= 0)
            return;
        first = cells[level].RowLast + 1;
        last = level + 1 < cells.size() ? cells[level + 1].Last : std::numeric_limits<int>::max();
    }
}

// The tables of the frame and of the frames within it.
void CollectTables(QTextFrame& frame, std::vector<QTextTable*>& tables)
{
    for (QTextFrame* child : frame.childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child))
            tables.push_back(table);
        CollectTables(*child, tables);
    }
}

// Cells aligned to their middle or bottom keep where Qt placed their lines,
// aligned to the top now, their padding standing in for the alignment: Qt
// would place them anew as moving a line down makes a row taller, and
// lines above the move would move as well, cut by the page end above.
void PinCellAlignments(QTextDocument& document)
{
    struct TAligned
    {
        QTextTable* Table;
        QTextTableCell Cell;
        qreal Offset;
    };
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    // Where the cell's lines begin, from its table's top.
    const auto offset = [&document, layout](QTextTable* table, const QTextTableCell& cell) {
        return BlockOrigin(document, cell.firstCursorPosition().block()).y() - layout->frameBoundingRect(table).top();
    };
    std::vector<QTextTable*> tables;
    CollectTables(*document.rootFrame(), tables);
    std::vector<TAligned> aligned;
    for (QTextTable* table : tables)
        for (int row = 0; row < table->rows(); ++row)
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                const QTextCharFormat::VerticalAlignment alignment = cell.format().verticalAlignment();
                if (cell.row() == row && cell.column() == column
                    && (alignment == QTextCharFormat::AlignMiddle || alignment == QTextCharFormat::AlignBottom))
                    aligned.push_back({ table, cell, offset(table, cell) });
            }
    if (aligned.empty())
        return;
    std::vector<int> positions;
    for (const TAligned& cell : aligned)
        positions.push_back(cell.Cell.firstPosition());
    TFixedColumns columns(document, positions);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (TAligned& cell : aligned) {
        columns.Around(document, cell.Cell.firstPosition());
        QTextTableCellFormat format = cell.Cell.format().toTableCellFormat();
        format.setVerticalAlignment(QTextCharFormat::AlignTop);
        cell.Cell.setFormat(format);
    }
    cursor.endEditBlock();
    cursor.beginEditBlock();
    for (TAligned& cell : aligned) {
        const qreal down = cell.Offset - offset(cell.Table, cell.Cell);
        if (down <= 0)
            continue;
        QTextTableCellFormat format = cell.Cell.format().toTableCellFormat();
        format.setTopPadding(CellTopPadding(*cell.Table, cell.Cell) + down);
        cell.Cell.setFormat(format);
    }
    cursor.endEditBlock();
}

// Qt measures a horizontal line in a table cell against the whole table:
// each takes its cell's width instead.
void FitLinesToCells(QTextDocument& document)
{
    std::vector<std::pair<QTextFrame*, qreal>> widths;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextFrame* frame = IsSpacing(block) ? LineFrame(block) : nullptr;
        auto* table = frame ? qobject_cast<QTextTable*>(frame->parentFrame()) : nullptr;
        if (!table)
            continue;
        const QTextTableCell cell = table->cellAt(frame->firstPosition());
        const qreal left = BlockOrigin(document, cell.firstCursorPosition().block()).x();
        widths.emplace_back(frame, std::max<qreal>(1, CellRight(document, *table, cell) - left));
    }
    if (widths.empty())
        return;
    std::vector<int> positions;
    for (const auto& [frame, width] : widths)
        positions.push_back(frame->firstPosition());
    TFixedColumns columns(document, positions);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (const auto& [frame, width] : widths) {
        columns.Around(document, frame->firstPosition());
        QTextFrameFormat format = frame->frameFormat();
        format.setWidth(QTextLength(QTextLength::FixedLength, width));
        frame->setFrameFormat(format);
    }
    cursor.endEditBlock();
}

QTextCharFormat Resized(QTextCharFormat format, const QSizeF& size)
{
    if (format.isImageFormat()) {
        QTextImageFormat image = format.toImageFormat();
        image.setWidth(size.width());
        image.setHeight(size.height());
        return image;
    }
    format.setProperty(kRVObjectSizeProperty, size);
    return format;
}

// A line that may not wrap shrinks no further than to 70 % of its size,
// never under 6 points, and no picture of it further than its text.
constexpr qreal kReadableShare = 0.7;
constexpr qreal kReadablePoints = 6;

// How far the block's text may shrink and stay readable: as far as its
// smallest text allows.
qreal ReadableScale(const QTextBlock& block, qreal defaultSize)
{
    qreal floor = kReadableShare;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        if (PictureSize(format))
            continue;
        const qreal points = format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize() : defaultSize;
        if (points > 0)
            floor = std::max(floor, std::min<qreal>(1, kReadablePoints / points));
    }
    return floor;
}

// The width a table's columns share: the room of the cell or page it
// stands in, or as much of it as the table's own width asks, never what its
// content widened it to.
qreal TableContentRoom(const QTextDocument& document, const QTextTable& table)
{
    const QTextTableFormat format = table.format();
    qreal room = document.textWidth();
    if (const auto* outer = qobject_cast<const QTextTable*>(table.parentFrame()))
        room = CellRoom(document, *outer, outer->cellAt(table.firstPosition()));
    room -= format.leftMargin() + format.rightMargin();
    const QTextLength width = format.width();
    if (width.type() != QTextLength::VariableLength)
        room = std::min(room, width.value(room));
    room -= 2 * (format.border() + format.padding()) + (table.columns() + 1) * format.cellSpacing();
    return std::max<qreal>(0, room);
}

// The width of a cell's content when its columns get what their widths ask
// and the columns of no fixed width share the rest alike, so that a line in
// it that may not wrap never squeezes the cells beside it.
qreal CellRoom(const QTextDocument& document, const QTextTable& table, const QTextTableCell& cell)
{
    const QTextTableFormat format = table.format();
    const QList<QTextLength> constraints = format.columnWidthConstraints();
    const qreal content = TableContentRoom(document, table);
    const auto widthOf = [&](int column) -> std::optional<qreal> {
        if (column >= constraints.size())
            return std::nullopt;
        const QTextLength length = constraints[column];
        if (length.type() == QTextLength::FixedLength)
            return length.rawValue();
        if (length.type() == QTextLength::PercentageLength)
            return content * length.rawValue() / 100;
        return std::nullopt;
    };
    qreal fixed = 0;
    int shared = 0;
    for (int column = 0; column < table.columns(); ++column) {
        if (const std::optional<qreal> width = widthOf(column))
            fixed += *width;
        else
            ++shared;
    }
    const qreal share = shared > 0 ? std::max<qreal>(0, content - fixed) / shared : 0;
    qreal width = 0;
    for (int column = cell.column(); column < cell.column() + cell.columnSpan(); ++column)
        width += widthOf(column).value_or(share);
    const QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
    const auto padding = [&](QTextFormat::Property side) {
        return cellFormat.hasProperty(side) ? cellFormat.doubleProperty(side) : format.cellPadding();
    };
    width -= padding(QTextFormat::TableCellLeftPadding) + padding(QTextFormat::TableCellRightPadding)
        + cellFormat.leftBorder() + cellFormat.rightBorder() + (cell.columnSpan() - 1) * format.cellSpacing();
    return std::max<qreal>(1, width);
}

// How wide a line of the block that may not wrap may be: Qt gives such a
// line the width of its text, so the room is what the page leaves after
// where it begins, and in a table cell what the cell's share leaves, never
// where the line itself pushed the cell.
qreal UnwrappedRoom(const QTextDocument& document, const QTextBlock& block, const QTextLine& line)
{
    const QTextBlockFormat format = block.blockFormat();
    if (const QTextTable* table = QTextCursor(block).currentTable())
        return CellRoom(document, *table, table->cellAt(block.position())) - line.x() - format.rightMargin();
    return document.textWidth() - BlockOrigin(document, block).x() - line.x() - format.rightMargin();
}

// A space between words where a line may break; a no-break space is none.
bool IsWordSpace(QChar character)
{
    return character == u' ' || character == u'\t';
}

// The block's layout, the document laid out up to it first.
const QTextLayout* LaidOut(const QTextDocument& document, const QTextBlock& block)
{
    BlockOrigin(document, block);
    return block.layout();
}

// Sets the block's text and pictures smaller by the scale.
void ScaleBlock(QTextCursor& cursor, const QTextBlock& block, qreal scale, qreal defaultSize)
{
    // Gathered first: a fragment given a format equal to its neighbour's
    // merges with it, which leaves an iterator over the fragments dangling.
    std::vector<std::tuple<int, int, QTextCharFormat>> fragments;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
        fragments.emplace_back(it.fragment().position(), it.fragment().length(), it.fragment().charFormat());
    for (auto& [position, length, format] : fragments) {
        if (const std::optional<QSizeF> size = PictureSize(format)) {
            format = Resized(format, QSizeF(std::max<qreal>(1, std::floor(size->width() * scale)),
                std::max<qreal>(1, std::floor(size->height() * scale))));
        } else {
            const qreal points = format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize() : defaultSize;
            if (points <= 0)
                continue;
            format.setFontPointSize(points * scale);
        }
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
    }
}

// Breaks the lines of the block that reach beyond their room, as a browser
// wraps overflowing text: at the last space that fits, a word going whole to
// the next line; only a word wider than the room on its own is broken, where
// the room ends. The block keeps its positions but where a word is broken.
void BreakUnwrappedLines(const QTextDocument& document, QTextCursor& cursor, const QTextBlock& block)
{
    const QString text = block.text();
    std::vector<int> spaces;
    std::vector<int> insideWords;
    const QTextLayout* layout = LaidOut(document, block);
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        const qreal room = UnwrappedRoom(document, block, line) - kTolerance;
        const int end = line.textStart() + line.textLength();
        qreal start = line.cursorToX(line.textStart());
        int lastSpace = -1;
        for (int position = line.textStart(); position <= end; ++position) {
            const bool wordEnds = position == end || IsWordSpace(text.at(position));
            if (!wordEnds)
                continue;
            if (line.cursorToX(position) - start > room) {
                if (lastSpace >= 0 && line.cursorToX(lastSpace) - start > 0) {
                    spaces.push_back(lastSpace);
                    start = line.cursorToX(lastSpace + 1);
                }
                // The word alone is wider than the room: it breaks where
                // the room ends, at a place a cursor may stand.
                while (line.cursorToX(position) - start > room) {
                    int cut = line.xToCursor(start + room, QTextLine::CursorBetweenCharacters);
                    while (cut > line.textStart()
                        && (line.cursorToX(cut) - start > room || !layout->isValidCursorPosition(cut)))
                        --cut;
                    if (cut <= line.textStart() || line.cursorToX(cut) <= start || cut >= position)
                        break;
                    insideWords.push_back(cut);
                    start = line.cursorToX(cut);
                }
            }
            if (position < end)
                lastSpace = position;
        }
    }
    // From the end, so that the positions before stay where they are.
    std::vector<std::pair<int, bool>> breaks;
    for (const int space : spaces)
        breaks.emplace_back(space, true);
    for (const int cut : insideWords)
        breaks.emplace_back(cut, false);
    std::sort(breaks.begin(), breaks.end());
    for (auto it = breaks.rbegin(); it != breaks.rend(); ++it) {
        const auto& [position, replaces] = *it;
        cursor.setPosition(block.position() + position);
        if (replaces)
            cursor.setPosition(block.position() + position + 1, QTextCursor::KeepAnchor);
        cursor.insertText(QString(QChar::LineSeparator));
    }
}

// The frame right within the root frame that holds the position, or null
// where the root frame holds it itself.
QTextFrame* OutermostFrame(const QTextDocument& document, int position)
{
    QTextFrame* frame = document.frameAt(position);
    while (frame && frame->parentFrame() && frame->parentFrame()->parentFrame())
        frame = frame->parentFrame();
    return frame && frame->parentFrame() ? frame : nullptr;
}

// Moving a block that an edit before it shifted costs Qt about as much as
// laying out this many characters again.
constexpr int kBlockMoveInCharacters = 4;

// When an edit block ends, Qt lays out again every block from its first
// change to its last, and moves every block after it. Changes far apart
// take an edit block each, laying out again only the blocks they change,
// unless moving the blocks after a change costs more than laying out what
// lies between it and the changes before; those within one table share
// one, since any change in a table lays the whole table out again.
class TLocalEdits
{
public:
    explicit TLocalEdits(QTextCursor& ACursor)
        : FCursor(ACursor)
    {
    }
    TLocalEdits(const TLocalEdits&) = delete;
    TLocalEdits& operator=(const TLocalEdits&) = delete;
    ~TLocalEdits()
    {
        if (FOpen)
            FCursor.endEditBlock();
    }

    // Called before each change, with where it lies.
    void At(int APosition)
    {
        const QTextDocument& document = *FCursor.document();
        QTextFrame* frame = OutermostFrame(document, APosition);
        if (FOpen && !Joins(document, frame, APosition)) {
            FCursor.endEditBlock();
            FOpen = false;
        }
        if (!FOpen) {
            FCursor.beginEditBlock();
            FOpen = true;
            FFrame = frame;
            FFirst = FLast = APosition;
        }
        FFirst = std::min(FFirst, APosition);
        FLast = std::max(FLast, APosition);
    }

private:
    bool Joins(const QTextDocument& document, QTextFrame* frame, int position) const
    {
        if (frame || FFrame)
            return frame == FFrame;
        const int between = position < FFirst ? FFirst - position : std::max(0, position - FLast);
        const int after = document.blockCount() - document.findBlock(position).blockNumber();
        return qint64(between) < qint64(after) * kBlockMoveInCharacters;
    }

    QTextCursor& FCursor;
    QTextFrame* FFrame = nullptr;
    int FFirst = 0;
    int FLast = 0;
    bool FOpen = false;
};

// Qt makes a line as tall as a picture that the block's next line begins
// with, leaving a gap the height of the picture between the two, and places
// the line after a picture's a pixel into it: such lines begin blocks of
// their own, laid out as the whole was but for the gap and the overlap.
void PartAtPictureLines(QTextDocument& document)
{
    std::vector<int> starts;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        std::vector<int> pictures;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
            if (PictureSize(it.fragment().charFormat()))
                for (int i = 0; i < it.fragment().length(); ++i)
                    pictures.push_back(it.fragment().position() + i);
        if (pictures.empty())
            continue;
        const QTextLayout* layout = LaidOut(document, block);
        for (int i = 1; i < layout->lineCount(); ++i) {
            const int above = block.position() + layout->lineAt(i - 1).textStart();
            const int start = block.position() + layout->lineAt(i).textStart();
            const auto first = std::lower_bound(pictures.begin(), pictures.end(), above);
            if (first != pictures.end() && *first <= start)
                starts.push_back(start);
        }
    }
    if (starts.empty())
        return;
    QTextCursor cursor(&document);
    TLocalEdits edits(cursor);
    // From the end, so that the positions before stay where they are.
    for (auto start = starts.rbegin(); start != starts.rend(); ++start) {
        edits.At(*start);
        PartBlockAt(cursor, *start, 0);
    }
}

// Qt leaves the last line of a block ragged: the blocks marked as the first
// parts of justified paragraphs widen the spaces of their last line until
// it fills its width, as Qt spaces the paragraph's other lines.
void JustifyLastLines(QTextDocument& document)
{
    QTextCursor cursor(&document);
    TLocalEdits edits(cursor);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!block.blockFormat().boolProperty(kJustifiedToTheEndProperty) || block.layout()->lineCount() == 0)
            continue;
        const QTextLine line = block.layout()->lineAt(block.layout()->lineCount() - 1);
        const QString text = block.text();
        int end = line.textStart() + line.textLength();
        while (end > line.textStart() && text.at(end - 1).isSpace())
            --end;
        std::vector<int> spaces;
        for (int i = line.textStart(); i < end; ++i)
            if (text.at(i) == u' ')
                spaces.push_back(i);
        // Measured without the spaces at the line's end, which stay unseen.
        const qreal slack = line.x() + line.width() - line.cursorToX(end);
        if (spaces.empty() || slack <= kTolerance)
            continue;
        // A hair short of the width, so that the line never wraps anew.
        QTextCharFormat wider;
        wider.setFontWordSpacing((slack - kTolerance / 4) / qreal(spaces.size()));
        edits.At(block.position());
        for (const int space : spaces) {
            cursor.setPosition(block.position() + space);
            cursor.setPosition(block.position() + space + 1, QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(wider);
        }
    }
}

} // namespace

TRVPageEnd NextPageEnd(const std::vector<TRVPrintRow>& ARows, qreal ATop, qreal APageHeight)
{
    const qreal limit = ATop + APageHeight;
    qreal end = 0;
    for (const TRVPrintRow& row : ARows)
        end = std::max(end, row.Bottom);
    const std::vector<TCut> cuts = CutsBetween(ARows);
    const TCut* free = nullptr;
    const TCut* kept = nullptr;
    const TCut* forced = nullptr;
    for (const TCut& cut : cuts) {
        if (cut.Y <= ATop + kTolerance)
            continue;
        if (cut.Y > limit + kTolerance)
            break;
        if (cut.Forced) {
            forced = &cut;
            break;
        }
        (cut.Kept ? kept : free) = &cut;
    }
    if (forced)
        return { std::min(forced->Hi, limit), {}, false };
    if (end <= limit + kTolerance)
        return { limit, {}, true };
    // Lines kept together go to the next page only when they fit on it.
    if (free && kept && kept->Y > free->Y && kept->NextBottom - free->Y > APageHeight + kTolerance)
        free = nullptr;
    const TCut* clean = free ? free : kept;

    // Within a table row each cell ends the page at its own last line that
    // fits, where that leaves more on the page than the place between rows.
    qreal fill = -1;
    for (const TRVPrintRow& row : ARows)
        if (row.Top >= ATop - kTolerance && row.Bottom <= limit + kTolerance && row.Bottom > ATop + kTolerance)
            fill = std::max(fill, row.Bottom);
    if (fill > (clean ? clean->Y : ATop) + kTolerance) {
        bool inTable = false;
        bool movable = true;
        std::vector<TRVPrintRow> moved;
        for (const TRVPrintRow& row : ARows) {
            if (row.Top >= fill - kTolerance || row.Bottom <= fill + kTolerance)
                continue;
            inTable = true;
            movable = movable && row.InCell;
            if (row.LineTop < fill - kTolerance && row.LineBottom > fill + kTolerance) {
                movable = movable && row.Position >= 0 && row.LineBottom - row.LineTop <= APageHeight;
                moved.push_back(row);
            }
        }
        if (inTable && movable)
            return { fill, std::move(moved), false };
    }
    // Only a line taller than a page is cut through.
    return { clean ? std::min(clean->Hi, limit) : limit, {}, false };
}

std::vector<TRVPrintPage> PaginateDocument(QTextDocument& ADocument, qreal APageHeight,
    const std::function<bool(const QTextBlock&)>& AKeepsWithNext, const std::function<bool()>& AGoesOn)
{
    const auto goesOn = [&AGoesOn] { return !AGoesOn || AGoesOn(); };
    std::vector<TRVPrintPage> pages;
    if (!(APageHeight >= 1))
        return pages;
    PartAtPictureLines(ADocument);
    FitLinesToCells(ADocument);
    PinCellAlignments(ADocument);
    // The lines move where the moves before them would take them, so that
    // the document is laid out again once a pass, not once a page; a pass
    // after the last moves finds none where the foresight was right.
    for (int pass = 0;; ++pass) {
        // The last pass moves nothing.
        const int rounds = pass < kMovePasses ? kMoveRounds : 0;
        if (!goesOn())
            return {};
        std::vector<TRVPrintRow> rows = PrintRows(ADocument, AKeepsWithNext);
        if (rows.empty())
            return pages;
        std::stable_sort(rows.begin(), rows.end(),
            [](const TRVPrintRow& a, const TRVPrintRow& b) { return a.Position < b.Position; });
        // The lines near a page: what ends it lies on it or on the next.
        const auto near = [&rows, APageHeight](qreal top) {
            std::vector<TRVPrintRow> lines;
            const TRVPrintRow* last = &rows.front();
            for (const TRVPrintRow& row : rows) {
                last = row.Bottom > last->Bottom ? &row : last;
                if (row.Bottom > top - kTolerance && row.Top < top + 2 * APageHeight)
                    lines.push_back(row);
            }
            // The page is the last one only when no line lies beyond it.
            if (last->Top >= top + 2 * APageHeight)
                lines.push_back(*last);
            return lines;
        };
        std::map<int, qreal> moves;
        pages.clear();
        qreal top = 0;
        while (true) {
            if (!goesOn())
                return {};
            TRVPageEnd end = NextPageEnd(near(top), top, APageHeight);
            // Once no pass is left to move lines, a page that would end
            // within a table row ends between rows instead.
            if (rounds == 0 && !end.Moved.empty()) {
                std::vector<TRVPrintRow> lines = near(top);
                for (TRVPrintRow& line : lines)
                    line.InCell = false;
                end = NextPageEnd(lines, top, APageHeight);
            }
            for (int round = 0; !end.Moved.empty() && round < rounds; ++round) {
                for (const TRVPrintRow& line : end.Moved) {
                    const qreal down = end.Bottom - line.LineTop;
                    moves[line.Position] += down;
                    PredictMove(rows, CellsAt(ADocument, line.Position), line.Position, down);
                }
                end = NextPageEnd(near(top), top, APageHeight);
            }
            pages.push_back({ top, end.Bottom });
            if (end.Last)
                break;
            top = end.Bottom;
        }
        if (moves.empty())
            return pages;
        MoveLinesDown(ADocument, std::move(moves));
    }
}

std::vector<TRVPrintRow> PrintRows(
    const QTextDocument& ADocument, const std::function<bool(const QTextBlock&)>& AKeepsWithNext)
{
    std::vector<TRVPrintRow> rows;
    for (QTextBlock block = ADocument.begin(); block.isValid(); block = block.next()) {
        if (!block.isVisible())
            continue;
        const bool inCell = QTextCursor(block).currentTable() != nullptr;
        if (IsSpacing(block)) {
            // A horizontal line is a line of its own, its margins with it.
            QTextFrame* frame = LineFrame(block);
            if (!frame)
                continue;
            const QRectF rect = ADocument.documentLayout()->frameBoundingRect(frame);
            const QTextFrameFormat format = frame->frameFormat();
            if (rect.height() > 0)
                rows.push_back({ rect.top() + format.doubleProperty(kMovedDownProperty), rect.bottom(), false, false,
                    inCell, rect.top() + format.topMargin(), rect.bottom() - format.bottomMargin(), block.position() });
            continue;
        }
        if (HiddenBeforeTable(ADocument, block))
            continue;
        const QPointF origin = BlockOrigin(ADocument, block);
        const QTextLayout* layout = block.layout();
        const QTextBlockFormat format = block.blockFormat();
        const bool keeps = AKeepsWithNext && AKeepsWithNext(block);
        const bool breaks = format.pageBreakPolicy().testFlag(QTextFormat::PageBreak_AlwaysBefore);
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            QRectF rect = line.rect().translated(origin);
            // Qt places the next line where this one's height, rounded
            // down, ends: a line never reaches into the one after it.
            if (i + 1 < layout->lineCount())
                rect.setBottom(std::min(rect.bottom(), origin.y() + layout->lineAt(i + 1).y()));
            if (rect.height() <= 0)
                continue;
            TRVPrintRow row { rect.top(), rect.bottom(), keeps && i + 1 == layout->lineCount(), breaks && i == 0,
                inCell, rect.top(), rect.bottom(), block.position() + line.textStart() };
            if (i == 0)
                row.Top -= std::max<qreal>(0, SpaceAbove(block) - format.doubleProperty(kMovedDownProperty));
            rows.push_back(row);
        }
    }
    TakeInTableFrames(ADocument, *ADocument.rootFrame(), rows);
    std::stable_sort(
        rows.begin(), rows.end(), [](const TRVPrintRow& a, const TRVPrintRow& b) { return a.Top < b.Top; });
    return rows;
}

void SplitBlocksAtPageEnds(QTextDocument& ADocument, const std::vector<TRVPrintPage>& APages)
{
    // Each line a page begins with, and where it lies.
    std::vector<std::pair<int, qreal>> splits;
    for (QTextBlock block = ADocument.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (layout->lineCount() < 2 || APages.size() < 2)
            continue;
        const qreal top = BlockOrigin(ADocument, block).y();
        for (int i = 1; i < layout->lineCount(); ++i) {
            const qreal above = top + layout->lineAt(i - 1).y();
            const qreal line = top + layout->lineAt(i).y();
            const auto page = std::upper_bound(APages.begin() + 1, APages.end(), above + kTolerance,
                [](qreal y, const TRVPrintPage& page) { return y < page.Top; });
            if (page != APages.end() && page->Top <= line + kTolerance)
                splits.emplace_back(block.position() + layout->lineAt(i).textStart(), line);
        }
    }
    if (splits.empty())
        return;
    // From the end, so that the positions before stay where they are. A
    // cursor at each part's start follows it.
    QTextCursor cursor(&ADocument);
    std::vector<QTextCursor> parts;
    for (const auto& [position, top] : splits) {
        parts.emplace_back(&ADocument);
        parts.back().setPosition(position);
    }
    {
        std::vector<int> positions;
        for (const auto& [position, top] : splits)
            positions.push_back(position);
        TFixedColumns columns(ADocument, positions);
        TLocalEdits edits(cursor);
        for (auto split = splits.rbegin(); split != splits.rend(); ++split) {
            edits.At(split->first);
            columns.Around(ADocument, split->first);
            PartBlockAt(cursor, split->first, 0);
        }
    }
    JustifyLastLines(ADocument);
    // Qt makes a line as tall as an object that follows it on the next
    // line, and may place a line a pixel into the one above it: parted
    // there, the line shrinks or grows, and what follows would move. The
    // parts go back where the lines lay, one after the other, since each
    // shift moves what follows it; a part goes up that pixel by the margins
    // between the parts, which Qt takes the larger of, and never further,
    // over the lines of the part before.
    for (size_t i = 0; i < parts.size(); ++i) {
        const QTextBlock block = parts[i].block();
        if (block.layout()->lineCount() == 0)
            continue;
        const qreal up = splits[i].second - (BlockOrigin(ADocument, block).y() + block.layout()->lineAt(0).y());
        if (std::abs(up) <= kTolerance / 4)
            continue;
        const qreal margin = std::max(SpaceAbove(block) + up, -kLineOverlap);
        if (margin < 0 && FollowsABlock(block)) {
            QTextBlockFormat before = block.previous().blockFormat();
            before.setBottomMargin(margin);
            cursor.setPosition(block.previous().position());
            cursor.setBlockFormat(before);
        }
        QTextBlockFormat format = block.blockFormat();
        format.setTopMargin(margin);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
}

void FitPicturesWithin(QTextDocument& ADocument, const QSizeF& ARoom)
{
    if (ARoom.isEmpty())
        return;
    for (int round = 0; round < kFitRounds; ++round) {
        const std::vector<TPicture> pictures = Pictures(ADocument);
        if (pictures.empty())
            return;
        // What each line keeps on its page beyond itself.
        std::unordered_map<int, qreal> besidesLines;
        for (const TRVPrintRow& row : PrintRows(ADocument))
            besidesLines[row.Position] = (row.Bottom - row.Top) - (row.LineBottom - row.LineTop);
        std::vector<qreal> scales(pictures.size(), 1);
        for (size_t i = 0; i < pictures.size(); ++i) {
            const TPicture& picture = pictures[i];
            if (picture.Size.isEmpty())
                continue;
            // What the line takes beyond the picture (the descent below a
            // picture on the base line) must fit on the page too.
            const auto besidesLine = besidesLines.find(picture.LineStart);
            const qreal besides = std::max<qreal>(0, picture.Line.height() - picture.Size.height())
                + (besidesLine != besidesLines.end() ? std::max<qreal>(0, besidesLine->second) : 0)
                + CellFrames(ADocument, picture.Position);
            const qreal height = ARoom.height() - besides - kFitSlack;
            // Where nothing would fit, the picture keeps its size.
            scales[i] = std::min<qreal>(1, height > 0 ? height / picture.Size.height() : 1);
        }
        // The pictures of one line shrink together until the line fits.
        for (size_t first = 0; first < pictures.size();) {
            size_t last = first + 1;
            while (last < pictures.size() && pictures[last].LineStart == pictures[first].LineStart)
                ++last;
            qreal natural = 0;
            qreal scaled = 0;
            for (size_t i = first; i < last; ++i) {
                if (pictures[i].Size.isEmpty())
                    continue;
                natural += pictures[i].Size.width();
                scaled += pictures[i].Size.width() * scales[i];
            }
            const TPicture& line = pictures[first];
            const qreal room = std::min({ line.LineWidth, ARoom.width() - std::max<qreal>(0, line.LineLeft),
                                   line.CellRight - line.LineLeft })
                - std::max<qreal>(0, line.LineContent - natural);
            if (scaled > room && room > 0)
                for (size_t i = first; i < last; ++i)
                    scales[i] *= room / scaled;
            first = last;
        }
        bool shrunk = false;
        // Laid out again once a round, when the edit ends.
        QTextCursor cursor(&ADocument);
        cursor.beginEditBlock();
        for (size_t i = 0; i < pictures.size(); ++i) {
            const TPicture& picture = pictures[i];
            if (scales[i] >= 1)
                continue;
            // Scaled from the size it came with, so that the rounding of
            // one round never adds to another's and skews its proportions.
            const QSizeF natural = picture.Format.hasProperty(kNaturalSizeProperty)
                ? picture.Format.property(kNaturalSizeProperty).toSizeF()
                : picture.Size;
            const qreal scale = scales[i] * picture.Size.width() / natural.width();
            // The height follows the width rounded, less than half a pixel
            // beyond the room, which the slack takes in.
            const qreal width = std::max<qreal>(1, std::floor(natural.width() * scale));
            const QSizeF size(width, std::max<qreal>(1, std::round(width * natural.height() / natural.width())));
            if (size == picture.Size)
                continue;
            QTextCharFormat format = Resized(picture.Format, size);
            format.setProperty(kNaturalSizeProperty, natural);
            cursor.setPosition(picture.Position);
            cursor.setPosition(picture.Position + 1, QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
            shrunk = true;
        }
        cursor.endEditBlock();
        if (!shrunk)
            return;
    }
}

void FitUnwrappedLines(QTextDocument& ADocument)
{
    const qreal defaultSize = ADocument.defaultFont().pointSizeF();
    // How far each block has shrunk so far and may shrink, by block number,
    // which neither resizing nor breaking lines changes.
    struct TShrink
    {
        qreal SoFar = 1;
        qreal Floor = 1;
    };
    std::unordered_map<int, TShrink> shrunk;
    for (int round = 0; round < kFitRounds; ++round) {
        std::vector<std::pair<QTextBlock, qreal>> wide;
        std::vector<QTextBlock> toBreak;
        for (QTextBlock block = ADocument.begin(); block.isValid(); block = block.next()) {
            if (!block.blockFormat().nonBreakableLines())
                continue;
            const QTextLayout* layout = LaidOut(ADocument, block);
            qreal scale = 1;
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                const qreal room = UnwrappedRoom(ADocument, block, line);
                if (line.naturalTextWidth() > room + kTolerance && room > 0)
                    scale = std::min(scale, room / line.naturalTextWidth());
            }
            if (scale >= 1)
                continue;
            // A little smaller still, so that rounding never leaves a line
            // a hair too wide.
            scale *= 0.98;
            // Met first at its own size, which the floor is measured by.
            TShrink& sofar = shrunk.try_emplace(block.blockNumber(), TShrink { 1, ReadableScale(block, defaultSize) })
                                 .first->second;
            if (sofar.SoFar * scale < sofar.Floor) {
                // Smaller it would be hard to read: it shrinks to the
                // readable size and breaks into lines there.
                scale = sofar.Floor / sofar.SoFar;
                toBreak.push_back(block);
            }
            sofar.SoFar *= scale;
            if (scale < 1)
                wide.emplace_back(block, scale);
        }
        if (wide.empty() && toBreak.empty())
            return;
        QTextCursor cursor(&ADocument);
        cursor.beginEditBlock();
        for (const auto& [block, scale] : wide)
            ScaleBlock(cursor, block, scale, defaultSize);
        cursor.endEditBlock();
        cursor.beginEditBlock();
        // From the end, so that the blocks before stay where they are.
        for (auto block = toBreak.rbegin(); block != toBreak.rend(); ++block)
            BreakUnwrappedLines(ADocument, cursor, *block);
        cursor.endEditBlock();
    }
}

std::vector<QRectF> PictureRects(const QTextDocument& ADocument)
{
    std::vector<QRectF> rects;
    for (const TPicture& picture : Pictures(ADocument)) {
        // A picture stands on its line's base line, within the line.
        const qreal top = std::clamp(picture.Line.top() + picture.Ascent - picture.Size.height(), picture.Line.top(),
            std::max(picture.Line.top(), picture.Line.bottom() - picture.Size.height()));
        rects.emplace_back(QPointF(picture.Left, top), picture.Size);
    }
    return rects;
}

void DrawPrintPage(QPainter& APainter, const QTextDocument& ADocument, const TRVPrintPage& APage)
{
    QAbstractTextDocumentLayout* layout = ADocument.documentLayout();
    const qreal width = std::max(layout->documentSize().width(), ADocument.textWidth());
    APainter.save();
    APainter.translate(0, -APage.Top);
    APainter.setClipRect(QRectF(-width, APage.Top, 3 * width, APage.Bottom - APage.Top), Qt::IntersectClip);
    QAbstractTextDocumentLayout::PaintContext context;
    // Qt draws every line that touches the clip, and draws the lines of table
    // cells up to a pixel off where it laid them out: the clip stays clear of
    // the lines that end where the page begins or begin where it ends.
    context.clip = QRectF(-width, APage.Top + kDrawMargin, 3 * width, APage.Bottom - APage.Top - 2 * kDrawMargin);
    context.palette.setColor(QPalette::Text, Qt::black);
    layout->draw(&APainter, context);
    APainter.restore();
}
