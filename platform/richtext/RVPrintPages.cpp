#include "RVPrintPages.h"

#include "platform/richtext/RVTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Qt places lines in 64ths of a pixel: lines closer than this to a cut are
// taken to end or start there.
constexpr qreal kTolerance = 0.5;
// Shrinking a picture moves what stands before it in its table only as far
// as the picture shrank, so a few rounds settle every picture.
constexpr int kFitRounds = 4;

// A place between two lines where a page may end.
struct TCut
{
    // Where the page ends and the next one begins.
    qreal Y = 0;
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
            cuts.push_back({ std::min(reach, top), keptBefore, forced, bottom });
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
};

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

std::vector<TPicture> Pictures(const QTextDocument& document)
{
    std::vector<TPicture> pictures;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QPointF origin = BlockOrigin(document, block);
        const QTextLayout* layout = block.layout();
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
                pictures.push_back({ position, format, *size, lineRect, line.ascent(),
                    origin.x() + line.cursorToX(inBlock), line.width() });
            }
        }
    }
    return pictures;
}

} // namespace

std::vector<TRVPrintPage> PaginateRows(const std::vector<TRVPrintRow>& ARows, qreal APageHeight)
{
    std::vector<TRVPrintPage> pages;
    if (ARows.empty() || !(APageHeight >= 1))
        return pages;
    qreal end = 0;
    for (const TRVPrintRow& row : ARows)
        end = std::max(end, row.Bottom);
    const std::vector<TCut> cuts = CutsBetween(ARows);
    size_t first = 0;
    qreal top = 0;
    while (true) {
        const qreal limit = top + APageHeight;
        while (first < cuts.size() && cuts[first].Y <= top + kTolerance)
            ++first;
        const TCut* free = nullptr;
        const TCut* kept = nullptr;
        const TCut* forced = nullptr;
        for (size_t i = first; i < cuts.size() && cuts[i].Y <= limit + kTolerance; ++i) {
            if (cuts[i].Forced) {
                forced = &cuts[i];
                break;
            }
            (cuts[i].Kept ? kept : free) = &cuts[i];
        }
        if (!forced && end <= limit + kTolerance) {
            pages.push_back({ top, limit });
            return pages;
        }
        // Lines kept together go to the next page only when they fit on it.
        if (free && kept && kept->Y > free->Y && kept->NextBottom - free->Y > APageHeight + kTolerance)
            free = nullptr;
        // Only a line taller than a page is cut through.
        const qreal bottom = forced ? forced->Y : free ? free->Y : kept ? kept->Y : limit;
        pages.push_back({ top, bottom });
        top = bottom;
    }
}

std::vector<TRVPrintRow> PrintRows(
    const QTextDocument& ADocument, const std::function<bool(const QTextBlock&)>& AKeepsWithNext)
{
    std::vector<TRVPrintRow> rows;
    for (QTextBlock block = ADocument.begin(); block.isValid(); block = block.next()) {
        if (!block.isVisible() || IsSpacing(block))
            continue;
        const QPointF origin = BlockOrigin(ADocument, block);
        const QTextLayout* layout = block.layout();
        const bool keeps = AKeepsWithNext && AKeepsWithNext(block);
        const bool breaks = block.blockFormat().pageBreakPolicy().testFlag(QTextFormat::PageBreak_AlwaysBefore);
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QRectF line = layout->lineAt(i).rect().translated(origin);
            if (line.height() <= 0)
                continue;
            rows.push_back({ line.top(), line.bottom(), keeps && i + 1 == layout->lineCount(), breaks && i == 0 });
        }
    }
    std::stable_sort(
        rows.begin(), rows.end(), [](const TRVPrintRow& a, const TRVPrintRow& b) { return a.Top < b.Top; });
    return rows;
}

void SplitBlocksAtPageEnds(QTextDocument& ADocument, const std::vector<TRVPrintPage>& APages)
{
    if (APages.size() < 2)
        return;
    std::vector<int> splits;
    for (QTextBlock block = ADocument.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (layout->lineCount() < 2)
            continue;
        const qreal top = BlockOrigin(ADocument, block).y();
        for (int i = 1; i < layout->lineCount(); ++i) {
            const qreal above = top + layout->lineAt(i - 1).y();
            const qreal line = top + layout->lineAt(i).y();
            const bool pageEnds = std::any_of(APages.begin() + 1, APages.end(),
                [&](const TRVPrintPage& page) {
                    return above < page.Top - kTolerance && line >= page.Top - kTolerance;
                });
            if (pageEnds)
                splits.push_back(block.position() + layout->lineAt(i).textStart());
        }
    }
    // From the end, so that the positions before stay where they are; laid
    // out again once, at the end.
    std::sort(splits.begin(), splits.end());
    QTextCursor cursor(&ADocument);
    cursor.beginEditBlock();
    for (auto split = splits.rbegin(); split != splits.rend(); ++split) {
        cursor.setPosition(*split);
        QTextBlockFormat whole = cursor.blockFormat();
        QTextBlockFormat rest = whole;
        rest.setTopMargin(0);
        rest.setTextIndent(0);
        rest.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
        whole.setBottomMargin(0);
        // A line that a line break ended: the new block takes the break's place.
        if (ADocument.characterAt(*split - 1) == QChar::LineSeparator)
            cursor.deletePreviousChar();
        cursor.insertBlock(rest, cursor.blockCharFormat());
        cursor.movePosition(QTextCursor::PreviousBlock);
        cursor.setBlockFormat(whole);
    }
    cursor.endEditBlock();
}

void FitPicturesWithin(QTextDocument& ADocument, const QSizeF& ARoom)
{
    if (ARoom.isEmpty())
        return;
    for (int round = 0; round < kFitRounds; ++round) {
        bool shrunk = false;
        // Laid out again once a round, when the edit ends.
        QTextCursor cursor(&ADocument);
        cursor.beginEditBlock();
        for (const TPicture& picture : Pictures(ADocument)) {
            if (picture.Size.isEmpty())
                continue;
            // What the line takes beyond the picture (the descent below a
            // picture on the base line) must fit on the page too.
            const qreal besides = std::max<qreal>(0, picture.Line.height() - picture.Size.height());
            const qreal width = std::min(picture.LineWidth, ARoom.width() - std::max<qreal>(0, picture.Left));
            const qreal height = ARoom.height() - besides;
            // Where nothing would fit, the picture keeps its size.
            const qreal scale = std::min({ qreal(1), width > 0 ? width / picture.Size.width() : 1,
                height > 0 ? height / picture.Size.height() : 1 });
            if (scale >= 1)
                continue;
            const QSizeF size(std::max<qreal>(1, std::floor(picture.Size.width() * scale)),
                std::max<qreal>(1, std::floor(picture.Size.height() * scale)));
            if (size == picture.Size)
                continue;
            QTextCharFormat format = picture.Format;
            if (format.isImageFormat()) {
                QTextImageFormat image = format.toImageFormat();
                image.setWidth(size.width());
                image.setHeight(size.height());
                format = image;
            } else {
                format.setProperty(kRVObjectSizeProperty, size);
            }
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
    // Qt draws every line that touches the clip: the clip stays clear of the
    // lines that end where the page begins or begin where it ends.
    context.clip = QRectF(-width, APage.Top + kTolerance, 3 * width, APage.Bottom - APage.Top - 2 * kTolerance);
    context.palette.setColor(QPalette::Text, Qt::black);
    layout->draw(&APainter, context);
    APainter.restore();
}
