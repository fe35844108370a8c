#pragma once

#include <QRectF>
#include <QSizeF>

#include <functional>
#include <vector>

class QPainter;
class QTextBlock;
class QTextDocument;

// A laid-out document cut into printed pages. The document is laid out once,
// as one long page of the printable width; each page prints a band of it.
// Cutting only between lines, a page never shows a line that another page
// shows too.

// One line of the laid-out document, in document coordinates.
struct TRVPrintRow
{
    qreal Top = 0;
    qreal Bottom = 0;
    // No page ends between this line and the one after it.
    bool KeepWithNext = false;
    // A page starts with this line.
    bool BreakBefore = false;
};

// The band of the laid-out document one page prints, Bottom excluded.
struct TRVPrintPage
{
    qreal Top = 0;
    qreal Bottom = 0;
};

// Cuts the lines, sorted by top, into pages of the height. A page ends after
// the last whole line that fits, where no line of a neighbouring column runs
// on and no kept line would lose its next one; when no such place lies on the
// page, lines kept together part, and only a line taller than a page is cut
// through. Every line lies on one page, or on the pages it needs.
std::vector<TRVPrintPage> PaginateRows(const std::vector<TRVPrintRow>& ARows, qreal APageHeight);

// Every line of the laid-out document, those of table cells included, sorted
// by top; lines without height are left out. The last line of a block for
// which AKeepsWithNext holds keeps with the next; a block that asks for a
// page break before it starts a page.
std::vector<TRVPrintRow> PrintRows(const QTextDocument& ADocument,
    const std::function<bool(const QTextBlock&)>& AKeepsWithNext = {});

// Ends each block that runs across a page end where its first line on the
// next page begins, the parts spaced as the whole was, so that the layout
// stays as it is: Qt draws the line above the first one in view as well, and
// a printer keeps that line's text, unseen, above the page's top.
void SplitBlocksAtPageEnds(QTextDocument& ADocument, const std::vector<TRVPrintPage>& APages);

// Pictures, and boxes standing in for them, that do not fit in the room
// shrink, keeping their proportions: none reaches beyond the room's width, or
// beyond the width of its paragraph or cell, and none makes its line taller
// than the room's height.
void FitPicturesWithin(QTextDocument& ADocument, const QSizeF& ARoom);

// The rectangles of the document's pictures and boxes, in document
// coordinates, in reading order.
std::vector<QRectF> PictureRects(const QTextDocument& ADocument);

// Draws one page's band of the document with its top at the painter's
// origin, in document units. Lines outside the band are not drawn at all,
// not even clipped away, once SplitBlocksAtPageEnds has parted the blocks.
void DrawPrintPage(QPainter& APainter, const QTextDocument& ADocument, const TRVPrintPage& APage);
