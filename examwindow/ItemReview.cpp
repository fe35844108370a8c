/*
 * A horizontally scrolling grid of numbered review cells, filled column by column from top to
 * bottom, each with optional marked and incomplete badges and a review text. Free functions
 * compute the layout, cell rectangles, hit tests, key navigation, scroll positions and cell
 * colours from plain values, and TItemReview calls them from its paint, input and scroll bar
 * handlers. FLayout must be recomputed by UpdateScrollInfo after the item count or the viewport
 * size changes, because painting, hit testing and navigation all read it. Assistive technology
 * sees the grid as a list whose children are per-index cell interfaces, created lazily and cached
 * by index.
 */
#include "examwindow/ItemReview.h"

#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorMessageDialog.h"
#include "platform/Exceptions.h"

#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QToolTip>

#include <QPointer>

#include <algorithm>
#include <climits>
#include <map>

namespace {

const QColor kLime(0x00, 0xFF, 0x00);
const QColor kGreen(0x00, 0x80, 0x00);
const QColor kRed(0xFF, 0x00, 0x00);
const QColor kYellow(0xFF, 0xFF, 0x00);
const QColor kWhite(0xFF, 0xFF, 0xFF);
const QColor kBlack(0x00, 0x00, 0x00);

// Edges as the cell's painting gives them: the right and bottom are excluded.
QRect CellPart(const QRect& cell, int left, int top, int right, int bottom)
{
    // Offsets are from the cell's top-left, and right and bottom give the width and height: for a
    // cell at x 10 with left 80 and right 91, the part starts at x 90 and is 11 wide.
    return QRect(cell.left() + left, cell.top() + top, right - left, bottom - top);
}

int ClampToInt(qint64 value)
{
    // Layout sums are done in 64 bits; this brings them back into int range so very large counts
    // or widths saturate rather than wrap.
    return int(std::clamp<qint64>(value, INT_MIN, INT_MAX));
}

} // namespace

TItemReviewLayout ItemReviewLayout(QSize client, const TItemReviewMetrics& metrics, int itemCount,
    const TItemReviewLayout& previous)
{
    if (itemCount <= 0)
        return { 0, 0, client.width(), client.width() - 1, metrics.ItemWidth };
    const int room = client.height() - metrics.TopMargin - metrics.BottomMargin;
    // Too little height keeps the previous layout, so a briefly squeezed viewport does not lose
    // its rows; it also keeps a zero ItemHeight out of the divisions below.
    if (room < metrics.ItemHeight || metrics.ItemHeight < 1)
        return previous;
    TItemReviewLayout layout;
    // Rows are as many as fit the height; columns are rounded up: room 100 and ItemHeight 20 give
    // 5 rows, and 12 items then give 2 + 1 = 3 columns.
    layout.ItemRows = room / metrics.ItemHeight;
    layout.ItemCols = itemCount / layout.ItemRows + (itemCount % layout.ItemRows != 0 ? 1 : 0);
    const qint64 margins = qint64(metrics.LeftMargin) + metrics.RightMargin;
    layout.ItemWidth = metrics.ItemWidth;
    // Room right of the last column goes to the texts of every column.
    if (margins + qint64(layout.ItemCols) * metrics.ItemWidth < client.width())
        layout.ItemWidth = std::max(metrics.ItemWidth, int((client.width() - margins) / layout.ItemCols));
    const int width = ClampToInt(margins + qint64(layout.ItemCols) * layout.ItemWidth);
    // ContentWidth is never narrower than the client, while RangeMax is the last pixel of the
    // columns themselves.
    layout.ContentWidth = std::max(width, client.width());
    layout.RangeMax = width - 1;
    return layout;
}

QRect ItemReviewCellRect(int index, int scrollPosition, const TItemReviewMetrics& metrics, int rows)
{
    // Column-major order: with 5 rows, index 7 is column 1, row 2. Callers pass CellMetrics, so
    // ItemWidth is the stretched width.
    const int column = index / rows;
    const int row = index % rows;
    return QRect(column * metrics.ItemWidth + metrics.LeftMargin - scrollPosition,
        row * metrics.ItemHeight + metrics.TopMargin, metrics.ItemWidth, metrics.ItemHeight);
}

int ItemReviewHitTest(QPoint point, int scrollPosition, const TItemReviewMetrics& metrics,
    const TItemReviewLayout& layout, int itemCount)
{
    // The point is in viewport coordinates; adding the scroll position turns x into content
    // coordinates. Points in the left or top margin, and zero cell sizes, give -1.
    const int y = point.y() - metrics.TopMargin;
    const int x = point.x() + scrollPosition - metrics.LeftMargin;
    if (x < 0 || y < 0 || metrics.ItemWidth < 1 || metrics.ItemHeight < 1)
        return -1;
    const int row = y / metrics.ItemHeight;
    const int column = x / metrics.ItemWidth;
    // The last column may be only partly filled, so the index is also checked against the count.
    if (row >= layout.ItemRows || column >= layout.ItemCols)
        return -1;
    const qint64 index = qint64(column) * layout.ItemRows + row;
    return index < itemCount ? int(index) : -1;
}

// Page keys move 10 items, Left and Right move one column (rows items), and Up and Down move one
// item in linear order, so Down at a column's bottom goes to the next column's top. With 5 rows,
// Left from 7 gives 2, and Left from 2 stays. From no selection (-1), Down gives 0.
int ItemReviewKeySelection(int key, int selected, int itemCount, const TItemReviewLayout& layout)
{
    if (itemCount <= 0)
        return selected;
    const int last = itemCount - 1;
    const int rows = layout.ItemRows;
    switch (key) {
    case Qt::Key_PageUp:
        return std::max(selected - 10, 0);
    case Qt::Key_Home:
        return 0;
    case Qt::Key_PageDown:
        return std::min(selected + 10, last);
    case Qt::Key_End:
        return last;
    case Qt::Key_Left:
        return rows > 0 && selected / rows != 0 ? selected - rows : selected;
    case Qt::Key_Up:
        return selected > 0 ? selected - 1 : selected;
    case Qt::Key_Right:
        // Right stops at the last item when the next column is short: 12 items, 5 rows, from 7
        // gives min(12, 11) = 11.
        return rows > 0 && selected / rows < layout.ItemCols - 1 ? std::min(selected + rows, last) : selected;
    case Qt::Key_Down:
        return selected < last ? selected + 1 : selected;
    default:
        return selected;
    }
}

// Brings the column of index into view. If it starts left of the view, the view scrolls so its
// left margin shows too. If it then ends past the page, the view scrolls so the right margin ends
// the page. When the page is narrower than a cell, the second rule wins. The scroll bar's own
// range bounds the result when it is applied.
int ItemReviewScrollToShow(int index, int position, int page, const TItemReviewMetrics& metrics, int rows)
{
    if (rows <= 0 || index < 0)
        return position;
    // Example: LeftMargin 10, ItemWidth 130, index in column 2: left 270 and right 400; with
    // position 0 and page 300, the view moves to 100 + RightMargin.
    const qint64 left = qint64(index / rows) * metrics.ItemWidth + metrics.LeftMargin;
    const qint64 right = left + metrics.ItemWidth;
    qint64 next = position;
    if (left < next)
        next = left - metrics.LeftMargin;
    if (next + page < right)
        next = right + metrics.RightMargin - page;
    return ClampToInt(next);
}

// Steps grow with the content: a single step is a tenth of rangeMax and a page step a fifth.
// Actions not listed leave the position as it is.
int ItemReviewScrollStep(QAbstractSlider::SliderAction action, int position, int rangeMax)
{
    int next = position;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        next = position - rangeMax / 10;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        next = position + rangeMax / 10;
        break;
    case QAbstractSlider::SliderPageStepSub:
        next = position - rangeMax / 5;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        next = position + rangeMax / 5;
        break;
    case QAbstractSlider::SliderToMinimum:
        next = 0;
        break;
    default:
        return position;
    }
    // rangeMax is the content's last pixel, and a negative one is treated as 0.
    return std::clamp(next, 0, std::max(rangeMax, 0));
}

QRect ReviewCellTextRect(const QRect& cell, bool incomplete)
{
    // The text starts at 80 px, or at 98 when the incomplete badge occupies 80 to 91; it is inset
    // one pixel from the other edges.
    return CellPart(cell, incomplete ? 98 : 80, 1, cell.width() - 1, cell.height() - 1);
}

QString ReviewCellText(const QString& reviewString, const QFontMetrics& metrics, int width)
{
    // Text too wide is cut at the right with an ellipsis; a negative room is treated as zero.
    return metrics.elidedText(reviewString, Qt::ElideRight, std::max(width, 0));
}

// A selected cell in a focused grid takes the highlight colours, with lime instead of green for
// correct answers. A selected cell without focus has the button colour as background. Otherwise
// the background is white.
TReviewCellColors ReviewCellColors(const TReviewItem& item, bool selected, bool focused, bool showAnswer,
    const QPalette& palette)
{
    TReviewCellColors colors;
    if (selected && focused) {
        colors.Text = showAnswer ? (item.IsCorrect ? kLime : kRed) : palette.color(QPalette::HighlightedText);
        colors.Background = palette.color(QPalette::Highlight);
    } else {
        colors.Text = showAnswer ? (item.IsCorrect ? kGreen : kRed) : palette.color(QPalette::Text);
        colors.Background = selected ? palette.color(QPalette::Button) : kWhite;
    }
    // Static items ignore the answer colouring: white text when selected, black otherwise.
    if (item.StaticItem)
        colors.Text = selected ? kWhite : kBlack;
    return colors;
}

// A caption that is empty or only blanks leaves that letter as the struct starts it.
TReviewCellLetters ReviewCellLetters(const QString& markedCaption, const QString& incompleteCaption)
{
    TReviewCellLetters letters;
    if (const QString marked = markedCaption.trimmed(); !marked.isEmpty())
        letters.Marked = marked;
    if (const QString incomplete = incompleteCaption.trimmed(); !incomplete.isEmpty())
        letters.Incomplete = incomplete;
    return letters;
}

// Draws, in this order, the background, the 1-based number at 50 px, the yellow marked badge at 20
// to 36, the red incomplete badge at 80 to 91 and the elided review text. The clip keeps
// everything inside the cell, and save and restore hand the painter back unchanged for the next
// cell.
void PaintReviewCell(QPainter& painter, const QRect& cell, int index, const TReviewItem& item,
    const TReviewCellColors& colors, const QPalette& palette, const TReviewCellLetters& letters)
{
    const int width = cell.width();
    const int height = cell.height();
    const int singleLine = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    painter.save();
    painter.setClipRect(cell);
    painter.fillRect(cell, colors.Background);
    painter.setPen(colors.Text);
    painter.drawText(CellPart(cell, 50, 0, width, height), singleLine, QString::number(index + 1) + u'.');
    if (item.Marked) {
        painter.fillRect(CellPart(cell, 20, 2, 36, height - 2), kYellow);
        painter.setPen(palette.color(QPalette::Text));
        painter.drawText(CellPart(cell, 20, 1, 36, height), Qt::AlignCenter | Qt::TextSingleLine, letters.Marked);
    }
    if (item.Incomplete) {
        const QRect box = CellPart(cell, 80, 2, 91, height - 2);
        painter.fillRect(box, kRed);
        painter.setPen(palette.color(QPalette::HighlightedText));
        painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, letters.Incomplete);
    }
    if (!item.ReviewString.isEmpty()) {
        const QRect text = ReviewCellTextRect(cell, item.Incomplete);
        painter.setPen(colors.Text);
        painter.drawText(
            text, singleLine, ReviewCellText(item.ReviewString, painter.fontMetrics(), text.width()));
    }
    painter.restore();
}

// The states in the current language, falling back to English, joined with commas; empty when
// neither applies.
QString ReviewItemStateText(const TReviewItem& item)
{
    QStringList states;
    if (item.Marked)
        states.append(LocalizedStringOrEnglish(QStringLiteral("REVIEW_STATE_MARKED")));
    if (item.Incomplete)
        states.append(LocalizedStringOrEnglish(QStringLiteral("REVIEW_STATE_INCOMPLETE")));
    return states.join(QStringLiteral(", "));
}

// One cell of the grid, known by its index: the cells are replaced when
// the count changes, the index stays.
class TReviewItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    TReviewItemAccessible(TItemReview* grid, int index)
        : FGrid(grid)
        , FIndex(index)
    {
    }

    // The QPointer makes the cell invalid once the grid is gone; the index check does so once the
    // count shrinks below it.
    bool isValid() const override { return FGrid && FIndex < FGrid->ItemCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return FGrid ? FGrid->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(FGrid); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString&) override { }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QString text(QAccessible::Text type) const override
    {
        if (!isValid())
            return {};
        const TReviewItem& item = *FGrid->FItems[size_t(FIndex)];
        if (type == QAccessible::Name)
            return QString::number(FIndex + 1) + u'.' + (item.ReviewString.isEmpty() ? QString() : u' ' + item.ReviewString);
        if (type == QAccessible::Description)
            return ReviewItemStateText(item);
        return {};
    }

    QAccessible::State state() const override
    {
        QAccessible::State result;
        if (!isValid()) {
            result.invalid = true;
            return result;
        }
        const TReviewItem& item = *FGrid->FItems[size_t(FIndex)];
        const bool selected = FIndex == FGrid->SelectedIndex();
        result.selectable = true;
        result.focusable = true;
        result.selected = selected;
        result.focused = selected && FGrid->hasFocus();
        result.checkable = true;
        // Being marked is reported as the checked state.
        result.checked = item.Marked;
        result.invisible = !FGrid->isVisible();
        result.disabled = !FGrid->isEnabled();
        return result;
    }

    QRect rect() const override
    {
        if (!isValid() || FGrid->FLayout.ItemRows <= 0)
            return {};
        // Cell rectangles are in viewport coordinates; translating by the viewport's global origin
        // gives the screen rectangle.
        const QRect cell = ItemReviewCellRect(FIndex, FGrid->horizontalScrollBar()->value(), FGrid->CellMetrics(),
            FGrid->FLayout.ItemRows);
        return cell.translated(FGrid->viewport()->mapToGlobal(QPoint(0, 0)));
    }

    QStringList actionNames() const override { return { pressAction(), setFocusAction() }; }

    void doAction(const QString& name) override
    {
        if (!isValid() || !FGrid->isEnabled())
            return;
        // The focus action focuses the grid and selects the cell. The press action selects the
        // cell and fires the same select event as Enter or a double-click.
        if (name == setFocusAction()) {
            FGrid->setFocus(Qt::OtherFocusReason);
            FGrid->SetSelectedIndex(FIndex);
        } else if (name == pressAction()) {
            FGrid->SetSelectedIndex(FIndex);
            const QPointer<TItemReview> grid(FGrid);
            // The handler runs under CatchAndShowError; the lambda holds a QPointer and checks it
            // before firing, so it never reaches a grid that is gone.
            CatchAndShowError(FGrid, [grid, index = FIndex] {
                if (grid)
                    grid->FireItemReviewSelect(index);
            });
        }
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<TItemReview> FGrid;
    int FIndex;
};

namespace {

class TItemReviewAccessible : public QAccessibleWidget
{
public:
    explicit TItemReviewAccessible(TItemReview* grid)
        : QAccessibleWidget(grid, QAccessible::List)
    {
    }

    ~TItemReviewAccessible() override
    {
        // Each child was registered with QAccessible, so it is deleted through it.
        for (const auto& [index, id] : FChildren)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return Grid()->ItemCount(); }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Children are made on first request and cached by index. A cached child past a shrunken
        // count is kept, turns invalid, and becomes valid again if the count grows.
        if (const auto found = FChildren.find(index); found != FChildren.end())
            return QAccessible::accessibleInterface(found->second);
        auto* item = new TReviewItemAccessible(Grid(), index);
        FChildren.emplace(index, QAccessible::registerAccessibleInterface(item));
        return item;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (const auto& [index, id] : FChildren)
            if (QAccessible::accessibleInterface(id) == child)
                return index < childCount() ? index : -1;
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        const TItemReview& grid = *Grid();
        // x and y are screen coordinates. A miss gives -1, for which child returns nullptr.
        const int index = ItemReviewHitTest(grid.viewport()->mapFromGlobal(QPoint(x, y)),
            grid.horizontalScrollBar()->value(), grid.CellMetrics(), grid.Layout(), grid.ItemCount());
        return child(index);
    }

    QAccessibleInterface* focusChild() const override
    {
        // The focused child is the selected cell, or none when nothing is selected or the grid
        // lacks focus.
        return Grid()->hasFocus() ? child(Grid()->SelectedIndex()) : nullptr;
    }

private:
    TItemReview* Grid() const { return static_cast<TItemReview*>(widget()); }

    mutable std::map<int, QAccessible::Id> FChildren;
};

QAccessibleInterface* ItemReviewAccessibleFactory(const QString&, QObject* object)
{
    if (auto* grid = qobject_cast<TItemReview*>(object))
        return new TItemReviewAccessible(grid);
    return nullptr;
}

} // namespace

TItemReview::TItemReview(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    // The static initialiser installs the factory once per process, whichever grid is built first.
    static const bool accessible = (QAccessible::installFactory(ItemReviewAccessibleFactory), true);
    Q_UNUSED(accessible);
    setFont(QFont(QStringLiteral("Liberation Sans"), 10));
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Rows are fitted to the height, so there is only horizontal scrolling.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The paint covers the whole client area.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this, &TItemReview::ScrollBarAction);
    // Any scroll value change repaints the viewport.
    connect(horizontalScrollBar(), &QAbstractSlider::valueChanged, viewport(), qOverload<>(&QWidget::update));
    UpdateFrame();
    UpdateScrollInfo();
}

TItemReview::~TItemReview() = default;

void TItemReview::Clear()
{
    // SetItemCount leaves the selection untouched, so the selection is reset first.
    SetSelectedIndex(-1);
    SetItemCount(0);
}

TReviewItem* TItemReview::GetReviewItem(int AIndex) const
{
    // Indices outside 0 to count - 1 throw. The pointer stays valid only until the count changes.
    if (AIndex < 0 || AIndex >= ItemCount())
        throw ERangeError();
    return FItems[size_t(AIndex)].get();
}

void TItemReview::SetLeftMargin(int value)
{
    // The margin setters only repaint; the layout takes the new margin at the next
    // UpdateScrollInfo.
    if (FMetrics.LeftMargin == value)
        return;
    FMetrics.LeftMargin = value;
    viewport()->update();
}

void TItemReview::SetTopMargin(int value)
{
    if (FMetrics.TopMargin == value)
        return;
    FMetrics.TopMargin = value;
    viewport()->update();
}

void TItemReview::SetRightMargin(int value)
{
    if (FMetrics.RightMargin == value)
        return;
    FMetrics.RightMargin = value;
    viewport()->update();
}

void TItemReview::SetBottomMargin(int value)
{
    if (FMetrics.BottomMargin == value)
        return;
    FMetrics.BottomMargin = value;
    viewport()->update();
}

void TItemReview::SetItemWidth(int value)
{
    // Values below 1 are ignored, as the layout and hit test divide by them.
    if (value >= 1)
        FMetrics.ItemWidth = value;
}

void TItemReview::SetItemHeight(int value)
{
    if (value >= 1)
        FMetrics.ItemHeight = value;
}

void TItemReview::SetBorderStyle(TFlatBorderStyle value)
{
    if (FBorderStyle == value)
        return;
    FBorderStyle = value;
    UpdateFrame();
}

void TItemReview::SetCtl3D(bool value)
{
    if (FCtl3D == value)
        return;
    FCtl3D = value;
    UpdateFrame();
}

void TItemReview::SetItemCount(int value)
{
    // Negative counts become 0.
    value = std::max(value, 0);
    if (value == ItemCount())
        return;
    // All items are freed and made anew with default state, even when the count only grows.
    FItems.clear();
    FItems.reserve(size_t(value));
    for (int i = 0; i < value; ++i)
        FItems.push_back(std::make_unique<TReviewItem>());
    // Without a new layout the cells past the old columns could not be reached.
    UpdateScrollInfo();
    viewport()->update();
    // Tells assistive technology that the children have changed.
    QAccessibleEvent reordered(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reordered);
}

void TItemReview::SetSelectedIndex(int value)
{
    if (value == FSelectedIndex)
        return;
    // An index out of range clears the selection, without any accessibility event or scrolling.
    if (value >= ItemCount() || value < -1) {
        FSelectedIndex = -1;
        viewport()->update();
        return;
    }
    FSelectedIndex = value;
    QAccessibleEvent selected(this, QAccessible::Selection);
    selected.setChild(value);
    QAccessible::updateAccessibility(&selected);
    if (hasFocus()) {
        QAccessibleEvent focused(this, QAccessible::Focus);
        focused.setChild(value);
        QAccessible::updateAccessibility(&focused);
    }
    // A hidden grid keeps the new index but neither scrolls nor repaints.
    if (!isVisible())
        return;
    QScrollBar* bar = horizontalScrollBar();
    // Scrolls so the selected column shows; the explicit update covers the case where the scroll
    // value does not change.
    bar->setValue(
        ItemReviewScrollToShow(FSelectedIndex, bar->value(), bar->pageStep(), CellMetrics(), FLayout.ItemRows));
    viewport()->update();
}

void TItemReview::SetShowAnswer(bool value)
{
    if (FShowAnswer == value)
        return;
    FShowAnswer = value;
    viewport()->update();
}

void TItemReview::SetCellLetters(const TReviewCellLetters& value)
{
    FCellLetters = value;
    viewport()->update();
}

int TItemReview::IncompleteCount() const
{
    return int(std::count_if(FItems.begin(), FItems.end(), [](const auto& item) { return item->Incomplete; }));
}

int TItemReview::MarkedCount() const
{
    return int(std::count_if(FItems.begin(), FItems.end(), [](const auto& item) { return item->Marked; }));
}

TItemReviewMetrics TItemReview::CellMetrics() const
{
    // The layout's stretched width replaces the configured one: with ItemWidth 100 stretched to
    // 130, cells are painted and hit tested 130 wide. The layout itself is computed from the
    // unstretched FMetrics.
    TItemReviewMetrics metrics = FMetrics;
    if (FLayout.ItemWidth > 0)
        metrics.ItemWidth = FLayout.ItemWidth;
    return metrics;
}

void TItemReview::UpdateFrame()
{
    ApplyFlatBorderFrame(*this, FBorderStyle, FCtl3D);
    update();
}

void TItemReview::UpdateScrollInfo()
{
    const QSize client = viewport()->size();
    // The previous layout is passed in, so a viewport too short for one row keeps the last layout.
    FLayout = ItemReviewLayout(client, FMetrics, ItemCount(), FLayout);
    QScrollBar* bar = horizontalScrollBar();
    bar->setPageStep(client.width());
    // The scroll bar runs from 0 to ContentWidth minus the client width, one page being the
    // visible width.
    bar->setRange(0, std::max(FLayout.ContentWidth - client.width(), 0));
}

void TItemReview::ScrollBarAction(int action)
{
    // Dragging and no-action are left to the scroll bar; every other action is replaced by the
    // proportional steps of ItemReviewScrollStep.
    if (action == QAbstractSlider::SliderMove || action == QAbstractSlider::SliderNoAction)
        return;
    QScrollBar* bar = horizontalScrollBar();
    bar->setSliderPosition(
        ItemReviewScrollStep(QAbstractSlider::SliderAction(action), bar->value(), FLayout.RangeMax));
}

bool TItemReview::event(QEvent* event)
{
    const bool handled = QAbstractScrollArea::event(event);
    // The flat frame is drawn on the widget itself, after the base class has painted.
    if (event->type() == QEvent::Paint && HasFlatFrame())
        PaintFlatBorderFrame(*this);
    return handled;
}

bool TItemReview::viewportEvent(QEvent* event)
{
    // Only tooltips are handled here; every other viewport event goes to the base class.
    if (event->type() != QEvent::ToolTip)
        return QAbstractScrollArea::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const TItemReviewMetrics metrics = CellMetrics();
    const int scroll = horizontalScrollBar()->value();
    const int index = ItemReviewHitTest(help->pos(), scroll, metrics, FLayout, ItemCount());
    if (index >= 0) {
        const TReviewItem& item = *FItems[size_t(index)];
        const QRect cell = ItemReviewCellRect(index, scroll, metrics, FLayout.ItemRows);
        const int room = ReviewCellTextRect(cell, item.Incomplete).width();
        // A tooltip shows only when the cell's text was cut. Over any other place, tooltips are
        // hidden and the event is ignored, yet true is returned, so the base class does not handle
        // it.
        if (ReviewCellText(item.ReviewString, viewport()->fontMetrics(), room) != item.ReviewString) {
            QToolTip::showText(help->globalPos(), item.ReviewString, viewport(), cell);
            return true;
        }
    }
    QToolTip::hideText();
    event->ignore();
    return true;
}

void TItemReview::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    PaintItems(painter);
}

void TItemReview::PaintItems(QPainter& painter)
{
    const QSize client = viewport()->size();
    // A viewport no taller than its margins, or an empty grid, is painted plain white.
    if (client.height() <= FMetrics.TopMargin + FMetrics.BottomMargin || FItems.empty()) {
        painter.fillRect(QRect(QPoint(0, 0), client), kWhite);
        return;
    }
    const QPalette& colors = palette();
    painter.fillRect(QRect(QPoint(0, 0), client), colors.color(QPalette::Base));
    const TItemReviewMetrics metrics = CellMetrics();
    const int scroll = horizontalScrollBar()->value();
    const int rows = FLayout.ItemRows;
    // Without rows or columns the content area is painted white, inside the margins.
    if (rows <= 0 || FLayout.ItemCols <= 0) {
        painter.fillRect(QRect(FMetrics.LeftMargin - scroll, FMetrics.TopMargin,
                             FLayout.ContentWidth - FMetrics.LeftMargin - FMetrics.RightMargin,
                             client.height() - FMetrics.TopMargin - FMetrics.BottomMargin),
            kWhite);
        return;
    }
    // Only the columns in sight.
    const int firstColumn = std::max((scroll - metrics.LeftMargin) / metrics.ItemWidth, 0);
    const int lastColumn = std::min((scroll + client.width() - metrics.LeftMargin) / metrics.ItemWidth,
        FLayout.ItemCols - 1);
    const bool focused = hasFocus();
    for (int column = firstColumn; column <= lastColumn; ++column) {
        for (int row = 0; row < rows; ++row) {
            const qint64 index = qint64(column) * rows + row;
            // Indices only grow from here, so the first one past the count ends all painting.
            if (index >= ItemCount())
                return;
            const TReviewItem& item = *FItems[size_t(index)];
            const bool selected = index == FSelectedIndex;
            PaintReviewCell(painter, ItemReviewCellRect(int(index), scroll, metrics, rows), int(index), item,
                ReviewCellColors(item, selected, focused, FShowAnswer, colors), colors, FCellLetters);
        }
    }
}

void TItemReview::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollInfo();
}

void TItemReview::keyPressEvent(QKeyEvent* event)
{
    // An empty grid passes every key on to its parent.
    if (FItems.empty()) {
        event->ignore();
        return;
    }
    CatchAndShowError(this, [&] {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter fires the select event only for a valid selection.
            if (FSelectedIndex >= 0 && FSelectedIndex < ItemCount())
                FireItemReviewSelect(FSelectedIndex);
            break;
        case Qt::Key_PageUp:
        case Qt::Key_Home:
        case Qt::Key_PageDown:
        case Qt::Key_End:
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Down:
            SetSelectedIndex(ItemReviewKeySelection(event->key(), FSelectedIndex, ItemCount(), FLayout));
            break;
        default:
            // Unhandled keys are ignored so they reach the parent; this return skips the accept
            // below.
            event->ignore();
            return;
        }
        event->accept();
    });
}

void TItemReview::mousePressEvent(QMouseEvent* event)
{
    PressAt(event, false);
}

void TItemReview::mouseDoubleClickEvent(QMouseEvent* event)
{
    PressAt(event, true);
}

void TItemReview::PressAt(QMouseEvent* event, bool doubleClick)
{
    // Any mouse button takes focus, even over empty space, where the selection stays as it was.
    event->accept();
    setFocus(Qt::MouseFocusReason);
    const int index = ItemReviewHitTest(
        event->position().toPoint(), horizontalScrollBar()->value(), CellMetrics(), FLayout, ItemCount());
    if (index < 0)
        return;
    SetSelectedIndex(index);
    // Qt sends a press before a double-click, so the cell is already selected; the double-click
    // then fires the select event.
    if (doubleClick)
        CatchAndShowError(this, [&] { FireItemReviewSelect(index); });
}

void TItemReview::FireItemReviewSelect(int index)
{
    // A copy, so that the handler may replace itself.
    const TItemReviewSelectEvent handler = FOnItemReviewSelect;
    if (handler)
        handler(this, index);
}

void TItemReview::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Selected cells are coloured differently with and without focus, so the viewport is repainted
    // on both focus changes.
    viewport()->update();
}

void TItemReview::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}
