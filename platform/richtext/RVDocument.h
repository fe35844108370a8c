#pragma once

#include "platform/richtext/RVStyle.h"

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

// The content of a rich-text document: top-level items in order, each
// either starting a paragraph or continuing the current one. Tables are
// one item each and hold a nested document per cell.

enum class TRVItemType {
    Text,
    Break,
    Picture,
    HotPicture,
    HotSpot,
    Bullet,
    Control,
    Tab,
    ListMarker,
    Table,
};

enum class TRVVAlign { rvvaBaseline, rvvaMiddle, rvvaAbsTop, rvvaAbsBottom, rvvaAbsMiddle };
enum class TRVCellVAlign { rvcTop, rvcMiddle, rvcBottom, rvcDefault };

// The style number that stands for "the paragraph's default text style".
constexpr int kRVParagraphDefaultStyle = 2147483647;

// Draws over a picture, in the picture's own pixels; picture is the image
// it is drawn over.
using TRVPictureOverlay = std::function<void(QPainter& painter, const QImage& picture)>;

struct TRVPicture
{
    // The picture's own file bytes, as documents store them.
    QByteArray Data;
    QImage Image;
    // Marks drawn over Image wherever it is drawn: a picture shared with a
    // view stays one picture in memory, where marking a copy would double it.
    TRVPictureOverlay Overlay;
    // Metafiles and image-list pictures cannot be drawn here: a box of Size stands in.
    bool Placeholder = false;
    // The size shown: the stored width and height, else the picture's own.
    QSize Size;
};

// The picture as it shows: Image, or a copy of it with the overlay drawn on.
QImage ShownPicture(const TRVPicture& picture);

// An anchor that precedes an item: its name and what was stored with it.
struct TRVCheckpoint
{
    QString Name;
    QString Tag;
    bool RaiseEvent = false;
    bool Persistent = false;
};

struct TRVTable;

struct TRVItem
{
    TRVItem() = default;
    TRVItem(const TRVItem& other);
    TRVItem& operator=(const TRVItem& other);
    TRVItem(TRVItem&&) noexcept = default;
    TRVItem& operator=(TRVItem&&) noexcept = default;
    ~TRVItem();

    TRVItemType Type = TRVItemType::Text;
    // Text style of text and tab items.
    int StyleNo = 0;
    // Paragraph style of the paragraph this item starts.
    int ParaNo = 0;
    bool StartsParagraph = true;
    // A new line inside the same paragraph.
    bool LineBreakBefore = false;
    bool PageBreakBefore = false;
    QString Tag;
    // Text of text items; the name of other items.
    QString Text;
    std::optional<TRVCheckpoint> Checkpoint;
    int VShift = 0;

    // Pictures of every kind.
    TRVPicture Picture;
    TRVVAlign VAlign = TRVVAlign::rvvaBaseline;
    // name=value properties stored with pictures, controls and markers.
    QMap<QString, QString> Extras;

    // Breaks (horizontal lines).
    TColor BreakColor = clNone;
    int BreakStyle = 0;
    int BreakWidth = 1;

    // List markers.
    int ListNo = 0;
    int ListLevel = 0;
    int StartFrom = 1;
    bool UseStartFrom = false;

    // Hotspots and bullets: indexes into the host's image lists.
    int ImageIndex = 0;
    int HotImageIndex = 0;

    // Controls placed by code; the viewer that shows the document owns them.
    QPointer<QWidget> Control;
    QString ControlClass;

    std::unique_ptr<TRVTable> Table;
};

struct TRVDocument
{
    std::vector<TRVItem> Items;
    TColor BackgroundColor = clNone;

    int ItemCount() const { return int(Items.size()); }
    bool IsEmpty() const { return Items.empty(); }
    // Removes every item; the controls of the items, those in table cells
    // included, are freed.
    void Clear();

    // Appends a text item; paraNo -1 continues the current paragraph.
    // Returns the new item's index.
    int AddNL(const QString& text, int styleNo, int paraNo, const QString& tag = {});
    int AddPicture(const QString& name, const QImage& image, int paraNo, TRVVAlign vAlign = TRVVAlign::rvvaBaseline,
                   const QSize& size = {});
    // A picture shown with marks drawn over it; the image itself is shared.
    int AddOverlaidPicture(const QString& name, const QImage& image, TRVPictureOverlay overlay, int paraNo,
                           TRVVAlign vAlign = TRVVAlign::rvvaBaseline);
    int AddBreak(int width, int style, TColor color);
    // The document takes over the control when a viewer shows it.
    int AddControl(const QString& name, QWidget* control, int paraNo, TRVVAlign vAlign = TRVVAlign::rvvaBaseline);
    int AddTable(const QString& name, std::unique_ptr<TRVTable> table, int paraNo);
    // Starts a list paragraph with its marker.
    int AddListMarker(int listNo, int level, int startFrom, bool useStartFrom, int paraNo);
    int AddItem(TRVItem item);
    void DeleteItems(int first, int count);
    // The index of the item whose paragraph item index lies in, -1 for none.
    int ParagraphStart(int itemNo) const;
    // The controls of the document, those in table cells included, in
    // reading order.
    std::vector<QWidget*> Controls() const;
    // Whether the text occurs within one paragraph of the document or of a
    // cell; a whole word is not preceded or followed by a letter, a digit or
    // an underscore.
    bool ContainsText(const QString& text, bool matchCase, bool wholeWord) const;
    // The words of the document in reading order, one space apart; pictures
    // and controls leave nothing.
    QString PlainText() const;
};

struct TRVTableCell
{
    int ColSpan = 1;
    int RowSpan = 1;
    // Part of an earlier cell's span; holds nothing of its own.
    bool Covered = false;
    TColor Color = clNone;
    TColor BorderColor = clNone;
    int BestWidth = 0;
    int BestHeight = 0;
    TRVCellVAlign VAlign = TRVCellVAlign::rvcDefault;
    TRVBooleanRect VisibleBorders;
    TRVDocument Document;

    void Clear() { Document.Clear(); }
};

enum class TRVTableBorderStyle { rvtbRaised, rvtbLowered, rvtbColor, rvtbRaisedColor, rvtbLoweredColor };

struct TRVTable
{
    TRVTable(int rows, int cols);

    int RowCount() const { return FRowCount; }
    int ColCount() const { return FColCount; }
    TRVTableCell& Cell(int row, int col) { return Cells[size_t(row * FColCount + col)]; }
    const TRVTableCell& Cell(int row, int col) const { return Cells[size_t(row * FColCount + col)]; }
    // Merges the cells of a rectangle into its top-left cell.
    void MergeCells(int row, int col, int colSpan, int rowSpan);

    std::vector<TRVTableCell> Cells;
    TColor Color = clWindow;
    TColor BorderColor = clWindowText;
    TRVTableBorderStyle BorderStyle = TRVTableBorderStyle::rvtbRaised;
    int BorderWidth = 1;
    int BorderHSpacing = 2;
    int BorderVSpacing = 2;
    // Cells show no border of their own unless a table asks for one.
    int CellBorderWidth = 0;
    TColor CellBorderColor = clWindowText;
    TRVTableBorderStyle CellBorderStyle = TRVTableBorderStyle::rvtbLowered;
    int CellHSpacing = 2;
    int CellVSpacing = 2;
    int CellPadding = 1;
    // Above 0 pixels, below 0 percent of the available width, 0 automatic.
    int BestWidth = 0;
    int HeadingRowCount = 0;
    std::vector<TRVCellVAlign> RowVAlign;

private:
    int FRowCount;
    int FColCount;
};
