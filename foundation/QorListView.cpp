/*
 * Keeps a report list sorted by its own rules rather than Qt's. A header click runs ColumnClick,
 * which gets the new column and direction from SortOrderAfterColumnClick, takes every row out,
 * stable-sorts the rows with CompareItems, puts them back and then sets each section's arrow
 * state. TQorListHeader stores those states and paints the arrows from the list's FCSImageList,
 * which it holds by reference, so the list's pixmaps must outlive the header. drawRow adds
 * optional stripes, drag events pass local file paths to the assigned handler, and the click and
 * drag handlers run inside CatchAndShowError.
 */
#include "QorListView.h"

#include "foundation/QorMessageDialog.h"

#include <QColor>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionHeader>

#include <algorithm>
#include <exception>
#include <string_view>

namespace {

constexpr int kArrowWidth = 7;
constexpr int kArrowHeight = 4;
// Room between the caption and the arrow, and between the arrow and the edge.
constexpr int kArrowGap = 6;

std::u16string_view CodeUnits(QStringView text)
{
    return { text.utf16(), static_cast<size_t>(text.size()) };
}

QPixmap ArrowPixmap(bool pointsDown)
{
    QPixmap pixmap(kArrowWidth, kArrowHeight);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // Row by row rather than as a polygon, so the edges stay crisp.
    for (int row = 0; row < kArrowHeight; ++row) {
        // Row 0 of a down arrow has inset 0 and is 7 pixels wide, and rows 1 to 3 narrow to 5, 3
        // and 1, which puts the point at the bottom; an up arrow uses the same rows in reverse
        // order.
        const int inset = pointsDown ? row : kArrowHeight - 1 - row;
        painter.fillRect(inset, row, kArrowWidth - 2 * inset, 1, QColor(128, 128, 128));
    }
    return pixmap;
}

} // namespace

// Paints the arrows itself at the right of a section; Qt's sort indicator
// follows Qt's own sorting, which the list does not use.
class TQorListHeader : public QHeaderView
{
public:
    TQorListHeader(const std::array<QPixmap, 2>& arrows, QWidget* parent)
        : QHeaderView(Qt::Horizontal, parent)
        , FArrows(arrows)
    {
        // Removing sections drops their stored states, so a column added later starts without an
        // arrow; the vector never grows here, because SetState grows it on demand.
        connect(this, &QHeaderView::sectionCountChanged, this,
            [this](int, int newCount) { FStates.resize(std::min<size_t>(FStates.size(), newCount)); });
    }

    TColumnState State(int section) const
    {
        return section >= 0 && section < static_cast<int>(FStates.size()) ? FStates[section] : TColumnState::NoArrow;
    }

    void SetState(int section, TColumnState state)
    {
        if (section < 0 || section >= count())
            return;
        if (section >= static_cast<int>(FStates.size()))
            FStates.resize(section + 1, TColumnState::NoArrow);
        FStates[section] = state;
        updateSection(section);
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        if (!rect.isValid())
            return;
        const TColumnState state = State(logicalIndex);
        if (state == TColumnState::NoArrow) {
            QHeaderView::paintSection(painter, rect, logicalIndex);
            return;
        }
        // The style options are rebuilt for this section so that the background and the label can
        // be drawn separately, with the label narrowed to leave room for the arrow.
        QStyleOptionHeader option;
        initStyleOption(&option);
        initStyleOptionForIndex(&option, logicalIndex);
        option.rect = rect;
        style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);

        // For a section whose right edge is x 99, the arrow starts at 87 and covers 87 to 93,
        // which leaves 6 pixels to the edge, and the label may reach x 81 at most.
        const int arrowLeft = rect.right() - kArrowGap - kArrowWidth + 1;
        QStyleOptionHeader label = option;
        label.rect = style()->subElementRect(QStyle::SE_HeaderLabel, &option, this);
        label.rect.setRight(std::min(label.rect.right(), arrowLeft - kArrowGap));
        style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);

        const QPixmap& arrow = FArrows[state == TColumnState::DownArrow ? 0 : 1];
        // In a section narrower than the arrow and its gap, the arrow is pinned to the left edge;
        // vertically it is centred.
        painter->drawPixmap(std::max(arrowLeft, rect.left()), rect.top() + (rect.height() - kArrowHeight) / 2, arrow);
    }

    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        // Every section asks for 13 extra pixels, with or without an arrow, so sizing to contents
        // always leaves room for one.
        return QHeaderView::sectionSizeFromContents(logicalIndex) + QSize(kArrowWidth + kArrowGap, 0);
    }

private:
    const std::array<QPixmap, 2>& FArrows;
    std::vector<TColumnState> FStates;
};

int SortDirectionSign(bool ascending)
{
    return ascending ? -1 : 1;
}

int CompareListTexts(QStringView text1, QStringView text2, bool ascending)
{
    // The raw result is reduced to its sign before the direction is applied. For "a" against "b"
    // the order is negative, which gives -1 when descending and 1 when ascending, so an ascending
    // list puts "b" first.
    const int order = CodeUnits(text1).compare(CodeUnits(text2));
    return ((order > 0) - (order < 0)) * SortDirectionSign(ascending);
}

TListSortOrder SortOrderAfterColumnClick(TListSortOrder order, int clickedColumn)
{
    // Starting from column 2 descending, a click on 2 gives column 2 ascending, and a click on 0
    // after that gives column 0 ascending.
    if (clickedColumn == order.ColumnIndex)
        order.Ascending = !order.Ascending;
    else
        order.ColumnIndex = clickedColumn;
    return order;
}

std::vector<TColumnState> HeaderStatesAfterColumnClick(int columnCount, int clickedColumn, bool ascending)
{
    std::vector<TColumnState> states(std::max(columnCount, 0), TColumnState::NoArrow);
    if (clickedColumn >= 0 && clickedColumn < columnCount)
        states[clickedColumn] = ascending ? TColumnState::DownArrow : TColumnState::UpArrow;
    return states;
}

QColor StripeColor(const QColor& listColor)
{
    const QColor rgb = listColor.toRgb();
    // Adding 256 before the modulo keeps each channel in range: red 10 becomes 242, and white
    // becomes 231, 239, 255.
    return QColor((rgb.red() + 256 - 24) % 256, (rgb.green() + 256 - 16) % 256, rgb.blue());
}

std::array<QPixmap, 2> CreateHeaderArrows()
{
    return { ArrowPixmap(true), ArrowPixmap(false) };
}

QStringList LocalFilePaths(const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls) {
        // Only local files count, so a drop carrying only remote URLs yields an empty list, and
        // AcceptsDrop refuses it.
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

TListView::TListView(QWidget* parent)
    : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
}

TQorListView::TQorListView(QWidget* parent)
    : TListView(parent)
    , FCSImageList(CreateHeaderArrows())
    , FHeader(new TQorListHeader(FCSImageList, this))
{
    // Replacing the header drops the tree's header settings; a report list
    // keeps its columns in place and its captions to the left.
    FHeader->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setHeader(FHeader);
    setHeaderHidden(false);
    FHeader->setSectionsClickable(true);
    connect(FHeader, &QHeaderView::sectionClicked, this,
        [this](int column) { CatchAndShowError(this, [&] { ColumnClick(column); }); });
    // When captions are set, the changed sections get the current sort arrow, so a list whose
    // columns are created after construction still shows it.
    connect(model(), &QAbstractItemModel::headerDataChanged, this,
        [this](Qt::Orientation orientation, int first, int last) {
            if (orientation == Qt::Horizontal)
                ShowSortStates(first, last);
        });
}

void TQorListView::SetStriped(bool value)
{
    FStriped = value;
    viewport()->update();
}

void TQorListView::SetColumnIndex(int value)
{
    // Setting the current column again does nothing. Any other value is stored first, so
    // ColumnClick sees a click on the sort column: from column 0 descending, SetColumnIndex(2)
    // leaves column 2 ascending.
    if (value == FColumnIndex)
        return;
    FColumnIndex = value;
    ColumnClick(value);
}

void TQorListView::SetAscending(bool value)
{
    if (value != FAscending && FColumnIndex >= 0)
        ColumnClick(FColumnIndex);
}

void TQorListView::SetFilesDropEvent(TFilesDropEvent handler)
{
    FFilesDropEvent = std::move(handler);
    const bool accepts = static_cast<bool>(FFilesDropEvent);
    setAcceptDrops(accepts);
    viewport()->setAcceptDrops(accepts);
}

int TQorListView::CompareItems(const QTreeWidgetItem* item1, const QTreeWidgetItem* item2) const
{
    return CompareListTexts(item1->text(FColumnIndex), item2->text(FColumnIndex), FAscending);
}

void TQorListView::SetColumnStateBitmap(int column, TColumnState state)
{
    FHeader->SetState(column, state);
}

TColumnState TQorListView::ColumnState(int column) const
{
    return FHeader->State(column);
}

std::vector<TColumnState> TQorListView::ColumnStates() const
{
    std::vector<TColumnState> states;
    for (int column = 0; column < columnCount(); ++column)
        states.push_back(ColumnState(column));
    return states;
}

void TQorListView::ColumnClick(int column)
{
    const TListSortOrder order = SortOrderAfterColumnClick({ FColumnIndex, FAscending }, column);
    FColumnIndex = order.ColumnIndex;
    FAscending = order.Ascending;
    SortItems();
    // Every column is reset, so the previous sort column loses its arrow; the states follow the
    // direction that was just stored.
    const std::vector<TColumnState> states = HeaderStatesAfterColumnClick(columnCount(), column, FAscending);
    for (int index = 0; index < static_cast<int>(states.size()); ++index)
        SetColumnStateBitmap(index, states[index]);
}

void TQorListView::ShowSortStates(int firstColumn, int lastColumn)
{
    const std::vector<TColumnState> states = HeaderStatesAfterColumnClick(columnCount(), FColumnIndex, FAscending);
    const int last = std::min(lastColumn, static_cast<int>(states.size()) - 1);
    for (int column = std::max(firstColumn, 0); column <= last; ++column)
        SetColumnStateBitmap(column, states[column]);
}

void TQorListView::SortItems()
{
    // The current row and the selection are saved first because takeChildren removes every row and
    // clears both.
    QTreeWidgetItem* current = currentItem();
    const QList<QTreeWidgetItem*> selected = selectedItems();
    // Taking the rows out drops the selection; it comes back as it was, so
    // nobody listening hears of a change.
    const QSignalBlocker blocker(this);
    QList<QTreeWidgetItem*> items = invisibleRootItem()->takeChildren();
    // A stable sort keeps rows with equal text in their previous order, so an earlier sort on
    // another column stays as the tie-break.
    std::stable_sort(items.begin(), items.end(),
        [this](const QTreeWidgetItem* item1, const QTreeWidgetItem* item2) { return CompareItems(item1, item2) < 0; });
    addTopLevelItems(items);
    // NoUpdate restores the current row without touching the selection, which the loop then
    // rebuilds row by row.
    if (current)
        setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* item : selected)
        item->setSelected(true);
}

void TQorListView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (FStriped) {
        const QColor base = viewport()->palette().color(QPalette::Base);
        // Even rows keep the base colour and odd rows get the stripe. The fill comes before
        // QTreeWidget::drawRow so that the cell content paints over it.
        painter->fillRect(option.rect, index.row() % 2 == 0 ? base : StripeColor(base));
    }
    QTreeWidget::drawRow(painter, option, index);
}

bool TQorListView::AcceptsDrop(const QMimeData* data) const
{
    return FFilesDropEvent && data && !LocalFilePaths(data->urls()).isEmpty();
}

void TQorListView::dragEnterEvent(QDragEnterEvent* event)
{
    CatchAndShowError(this, [&] {
        if (AcceptsDrop(event->mimeData()))
            event->acceptProposedAction();
        else
            event->ignore();
    });
}

void TQorListView::dragMoveEvent(QDragMoveEvent* event)
{
    CatchAndShowError(this, [&] {
        if (AcceptsDrop(event->mimeData()))
            event->acceptProposedAction();
        else
            event->ignore();
    });
}

void TQorListView::dropEvent(QDropEvent* event)
{
    CatchAndShowError(this, [&] {
        if (!AcceptsDrop(event->mimeData())) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        // A copy, so that the handler may replace itself.
        const TFilesDropEvent handler = FFilesDropEvent;
        handler(LocalFilePaths(event->mimeData()->urls()));
    });
}
