#pragma once

#include <QList>
#include <QPixmap>
#include <QStringList>
#include <QStringView>
#include <QTreeWidget>
#include <QUrl>

#include <array>
#include <functional>
#include <vector>

class QColor;
class QMimeData;
class TQorListHeader;

// What a header section shows at its right side; the values are the ones
// SetColumnStateBitmap has always taken.
enum class TColumnState { NoArrow = 1, DownArrow = 2, UpArrow = 3 };

// The sort column and direction of a list. Ascending negates the comparison,
// so an ascending list runs from the greatest text to the smallest.
struct TListSortOrder
{
    int ColumnIndex = 0;
    bool Ascending = false;

    friend bool operator==(const TListSortOrder&, const TListSortOrder&) = default;
};

// -1 for an ascending list, else 1.
int SortDirectionSign(bool ascending);
// Ordinal on UTF-16 code units, -1, 0 or 1, times SortDirectionSign.
int CompareListTexts(QStringView text1, QStringView text2, bool ascending);
// A click on the sort column reverses the direction; a click elsewhere moves
// the sort to that column and keeps the direction.
TListSortOrder SortOrderAfterColumnClick(TListSortOrder order, int clickedColumn);
// The clicked column shows which way the rows run; the others show nothing.
std::vector<TColumnState> HeaderStatesAfterColumnClick(int columnCount, int clickedColumn, bool ascending);
// Red less 24 and green less 16, both wrapping; blue as it is.
QColor StripeColor(const QColor& listColor);
// Image 0 points down, image 1 up; both 7 × 4 grey triangles.
std::array<QPixmap, 2> CreateHeaderArrows();
QStringList LocalFilePaths(const QList<QUrl>& urls);

using TFilesDropEvent = std::function<void(const QStringList& fileNames)>;

// A list of rows with columns (report style), not a tree. Localisation sets
// the column captions of these only; other item views keep their headers.
class TListView : public QTreeWidget
{
    Q_OBJECT

public:
    explicit TListView(QWidget* parent = nullptr);
};

// The exam list: rows with columns, sorted by clicking a column header, with
// optional stripes and file drops. It wires its own click, sort and drawing.
// The sort column shows its arrow as soon as its caption is set.
class TQorListView : public TListView
{
    Q_OBJECT

public:
    explicit TQorListView(QWidget* parent = nullptr);

    bool Striped() const { return FStriped; }
    void SetStriped(bool value);
    int ColumnIndex() const { return FColumnIndex; }
    // A new sort column is clicked once it is the sort column, so the
    // direction reverses as well.
    void SetColumnIndex(int value);
    bool Ascending() const { return FAscending; }
    // Reverses through a click on the sort column; without one nothing changes.
    void SetAscending(bool value);
    const TFilesDropEvent& FilesDropEvent() const { return FFilesDropEvent; }
    // Drops are accepted only while a handler is assigned.
    void SetFilesDropEvent(TFilesDropEvent handler);
    const std::array<QPixmap, 2>& CSImageList() const { return FCSImageList; }

    int GetIntAsc() const { return SortDirectionSign(FAscending); }
    int CompareItems(const QTreeWidgetItem* item1, const QTreeWidgetItem* item2) const;
    // A column that does not exist is left alone.
    void SetColumnStateBitmap(int column, TColumnState state);
    TColumnState ColumnState(int column) const;
    std::vector<TColumnState> ColumnStates() const;
    // The step a header click runs: new order, sorted rows, header arrows.
    void ColumnClick(int column);

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void SortItems();
    void ShowSortStates(int firstColumn, int lastColumn);
    bool AcceptsDrop(const QMimeData* data) const;

    bool FStriped = false;
    int FColumnIndex = 0;
    bool FAscending = false;
    std::array<QPixmap, 2> FCSImageList;
    TFilesDropEvent FFilesDropEvent;
    TQorListHeader* FHeader;
};
