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

// One line of the laid-out document, in document coordinates. Top and Bottom
// take in what must stay on the line's page with it: the spacing before its
// paragraph, and for the first and last lines of a table the table's border
// and padding.
struct TRVPrintRow
{
    qreal Top = 0;
    qreal Bottom = 0;
    // No page ends between this line and the one after it.
    bool KeepWithNext = false;
    // A page starts with this line.
    bool BreakBefore = false;
    // A line of a table cell: a page may end beside it, its cell moving it
    // down to the next page.
    bool InCell = false;
    // The line itself.
    qreal LineTop = 0;
    qreal LineBottom = 0;
    // Where the line's text begins in the document.
    int Position = -1;
};

// The band of the laid-out document one page prints, Bottom excluded.
struct TRVPrintPage
{
    qreal Top = 0;
    qreal Bottom = 0;
};

// Where the page from ATop ends. Outside table rows it ends after the last
// whole line that fits, where no line of a neighbouring column runs on and
// no kept line would lose its next one; when no such place lies on the page,
// lines kept together part, and only a line taller than a page is cut
// through. In a table row each cell ends the page at its own last line that
// fits: Moved holds the lines that begin above the page end and reach past
// it, which must move down to begin at the end for the page to end there.
struct TRVPageEnd
{
    qreal Bottom = 0;
    std::vector<TRVPrintRow> Moved;
    bool Last = false;
};
TRVPageEnd NextPageEnd(const std::vector<TRVPrintRow>& ARows, qreal ATop, qreal APageHeight);

// Cuts the laid-out document into pages of the height, moving the lines of
// table cells that a page end reaches to the next page's top, so that each
// cell of a row that runs across a page end breaks at its own last line.
// Cells aligned to their middle or bottom are aligned to their top first,
// their padding keeping their lines where they stood, and horizontal lines
// in cells take their cell's width. AKeepsWithNext as for PrintRows.
// AGoesOn is asked at every page and pass, so that a long document can show
// its progress; false stops, leaving no pages.
std::vector<TRVPrintPage> PaginateDocument(QTextDocument& ADocument, qreal APageHeight,
    const std::function<bool(const QTextBlock&)>& AKeepsWithNext = {}, const std::function<bool()>& AGoesOn = {});

// Every line of the laid-out document, those of table cells included, and
// every horizontal line, sorted by top; lines without height, and the empty
// line Qt lays over a table's border before it, are left out. The last line of a block for
// which AKeepsWithNext holds keeps with the next; a block or table that asks
// for a page break before it starts a page.
std::vector<TRVPrintRow> PrintRows(const QTextDocument& ADocument,
    const std::function<bool(const QTextBlock&)>& AKeepsWithNext = {});

// Ends each block that runs across a page end where its first line on the
// next page begins, the parts spaced as the whole was, so that the layout
// stays as it is: Qt draws the line above the first one in view as well, and
// a printer keeps that line's text, unseen, above the page's top. A
// justified line before such an end, or before a line that paginating moved
// down, stays justified.
void SplitBlocksAtPageEnds(QTextDocument& ADocument, const std::vector<TRVPrintPage>& APages);

// Pictures, and boxes standing in for them, that do not fit in the room
// shrink, keeping their proportions: no line of them reaches beyond the
// room's width or the width of its paragraph or cell, the pictures of one
// line shrinking together, and none makes its line, with the spacing and the
// table border and padding that stay on its page, taller than the room.
void FitPicturesWithin(QTextDocument& ADocument, const QSizeF& ARoom);

// Lines of paragraphs that may not wrap and reach beyond their room (the
// document's width, in a table cell its column's share of the table) are
// set smaller, text and pictures alike, until they fit; but no smaller than
// 70 % of their size, never under 6 points: beyond that they break into
// lines at the spaces between words, a word wider than the room on its own
// breaking where the room ends. A line break takes a broken space's place.
void FitUnwrappedLines(QTextDocument& ADocument);

// The rectangles of the document's pictures and boxes, in document
// coordinates, in reading order.
std::vector<QRectF> PictureRects(const QTextDocument& ADocument);

// Draws one page's band of the document with its top at the painter's
// origin, in document units. Lines outside the band are not drawn at all,
// not even clipped away, once SplitBlocksAtPageEnds has parted the blocks.
void DrawPrintPage(QPainter& APainter, const QTextDocument& ADocument, const TRVPrintPage& APage);
