#pragma once

#include "platform/richtext/RVDocument.h"

#include <QPalette>
#include <QPointer>
#include <QRectF>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextLength>

#include <map>
#include <utility>
#include <vector>

class QTextFrame;

// An empty framed box: metafiles, image-list pictures and pictures that did
// not decode; its size is the property below.
inline constexpr int kRVBoxObject = QTextFormat::UserObject + 1;
// A picture with marks drawn over it as it is drawn, scaled to the same property.
inline constexpr int kRVOverlaidPictureObject = QTextFormat::UserObject + 3;
inline constexpr int kRVObjectSizeProperty = QTextFormat::UserProperty + 2;

// A rich-text document rendered into a QTextDocument: what the viewer lays
// out and draws, and what printing and text search work on.

struct TRVTextDocumentOptions
{
    // Controls reserve their size; the viewer places the widgets over them.
    // Without it (printing) a snapshot of each control is drawn instead.
    bool ReserveControls = true;
    // Text width available for layout, in place before the first layout; 0
    // leaves it to the caller, and setting it later lays out again.
    qreal TextWidth = 0;
    // Tables whose widths in pixels reach beyond TextWidth are narrowed to
    // it, their cells wrapping (printing: paper has no room beyond).
    bool FitTablesToWidth = false;
    // The laid-out lines keep their shaped text, at the cost of its memory,
    // so that drawing them (a printout drawn once, right after its layout)
    // shapes it no second time.
    bool KeepShapedText = false;
    // Where system colours (clWindowText, clBtnShadow, ...) come from.
    QPalette Palette;
};

struct TRVItemRange
{
    // QTextDocument positions covered by one top-level item, Last exclusive.
    int First = 0;
    int Last = 0;
    // The frame a table or a break item became, else null.
    QTextFrame* Frame = nullptr;
};

// Where an embedded control sits in the text: the viewer places the widget
// over the room reserved at Position.
struct TRVControlSlot
{
    QPointer<QWidget> Control;
    int Position = 0;
    QSize Size;
};

struct TRVTextDocumentMap
{
    // One per top-level item.
    std::vector<TRVItemRange> Items;
    // Every control of the document, those in table cells included.
    std::vector<TRVControlSlot> Controls;
};

// Fills target (cleared first) and returns, for each top-level item, the
// positions it covers.
std::vector<TRVItemRange> BuildTextDocument(const TRVDocument& document, const TRVStyle& style, QTextDocument& target,
                                            const TRVTextDocumentOptions& options = {});
TRVTextDocumentMap BuildMappedTextDocument(const TRVDocument& document, const TRVStyle& style, QTextDocument& target,
                                           const TRVTextDocumentOptions& options = {});

// Rectangles in document coordinates of the laid-out target, for hit tests
// and item coordinates.
QRectF ItemRect(const QTextDocument& target, const TRVItemRange& range);
// The top-level item at a point; a point anywhere inside a table gives the
// table. -1 when the point is on no item.
int ItemAtPoint(const QTextDocument& target, const std::vector<TRVItemRange>& items, const QPointF& point);
// The top-level item covering a position, -1 for none.
int ItemAtPosition(const std::vector<TRVItemRange>& items, int position);
// The hyperlink target at a point: first = whether a link is there.
std::pair<bool, QString> LinkAtPoint(const QTextDocument& target, const QPointF& point);
// Where each control's reserved room lies after layout (document coordinates),
// in the order of slots.
std::vector<QRect> LocateControls(const QTextDocument& target, const std::vector<TRVControlSlot>& slots);

// The pieces of the rendering that are plain arithmetic.

// The installed font family that stands in for a font name of documents.
QString MapFontFamily(const QString& fontName);
// Column width constraints of a table from its cells' best widths: pixels
// above 0, percent below 0, automatic otherwise.
std::vector<QTextLength> ColumnWidthConstraints(const TRVTable& table);
// "1.", "B.", "iv)", the bullet, ... for a list level; numbers holds the
// counters of levels 0 to the marker's level.
QString ListMarkerText(const TRVListInfo& list, int level, const std::vector<int>& numbers);
// "A".."Z", "AA", ... and Roman numerals in the case of the type.
QString ListNumberText(TRVListType type, int number);

// List counters across a whole document, table cells included, in reading
// order: a marker without UseStartFrom continues its list.
class TRVListNumbering
{
public:
    // The counters of levels 0..level after this marker.
    std::vector<int> Next(const TRVStyle& style, int listNo, int level, int startFrom, bool useStartFrom);

private:
    std::map<std::pair<int, int>, int> FCounters;
};
