#pragma once

#include "foundation/QorComponents.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QFontMetrics;
class QPainter;
class QPalette;

// One cell of the review grid: what the exam window knows of one item.
class TReviewItem
{
public:
    bool Marked = false;
    // A cell without a question, drawn in black or white.
    bool StaticItem = false;
    bool Incomplete = true;
    QString ReviewString;
    bool ShowAnswer = false;
    bool IsCorrect = false;
};

struct TItemReviewMetrics
{
    int LeftMargin = 5;
    int TopMargin = 5;
    int RightMargin = 5;
    int BottomMargin = 5;
    int ItemWidth = 180;
    int ItemHeight = 18;
};

// Cells run down a column, then on to the next column.
struct TItemReviewLayout
{
    int ItemRows = 0;
    int ItemCols = 0;
    // The width of all columns with their margins, at least the client width.
    int ContentWidth = 0;
    // The highest position of the scroll range, which the steps of the
    // scroll bar are measured from.
    int RangeMax = 0;
    // The width of each column: the metrics' item width, or wider when the
    // columns share the room the client has beyond it.
    int ItemWidth = 0;
};

// The layout for the client size: columns as wide as the metrics say, or
// sharing the whole client width when that leaves room to their right. A
// client too low for one row keeps the layout of previous.
TItemReviewLayout ItemReviewLayout(QSize client, const TItemReviewMetrics& metrics, int itemCount,
    const TItemReviewLayout& previous);

// The cell's rectangle in client coordinates; rows must be above 0.
QRect ItemReviewCellRect(int index, int scrollPosition, const TItemReviewMetrics& metrics, int rows);

// The cell under a client point, or -1.
int ItemReviewHitTest(QPoint point, int scrollPosition, const TItemReviewMetrics& metrics,
    const TItemReviewLayout& layout, int itemCount);

// The selection a navigation key leads to; other keys keep it.
int ItemReviewKeySelection(int key, int selected, int itemCount, const TItemReviewLayout& layout);

// The scroll position that shows the whole cell, or position when it shows.
int ItemReviewScrollToShow(int index, int position, int page, const TItemReviewMetrics& metrics, int rows);

// The position a scroll-bar step leads to: a tenth of the range per line, a
// fifth per page; the right edge is not a step the grid takes.
int ItemReviewScrollStep(QAbstractSlider::SliderAction action, int position, int rangeMax);

// Where a cell shows its review text: right of the incomplete box, or from
// where that box would be, to the cell's right edge less a pixel.
QRect ReviewCellTextRect(const QRect& cell, bool incomplete);
// The review text as width pixels show it in metrics' font: whole when it
// fits, otherwise cut at its end with an ellipsis.
QString ReviewCellText(const QString& reviewString, const QFontMetrics& metrics, int width);

struct TReviewCellColors
{
    QColor Text;
    QColor Background;
};

TReviewCellColors ReviewCellColors(const TReviewItem& item, bool selected, bool focused, bool showAnswer,
    const QPalette& palette);

// The letters in a marked cell's yellow box and an incomplete cell's red box.
struct TReviewCellLetters
{
    QString Marked = QStringLiteral("M");
    QString Incomplete = QStringLiteral("I");
};

// The letters of the legend that explains the boxes, from its captions;
// a blank caption keeps the letter it stands for.
TReviewCellLetters ReviewCellLetters(const QString& markedCaption, const QString& incompleteCaption);

// Paints the cell of item number index + 1 into cell, which it clips to.
void PaintReviewCell(QPainter& painter, const QRect& cell, int index, const TReviewItem& item,
    const TReviewCellColors& colors, const QPalette& palette, const TReviewCellLetters& letters = {});

using TItemReviewSelectEvent = std::function<void(QObject* Sender, int Index)>;

// What a screen reader adds to a cell's name: "Marked", "Incomplete", both
// or nothing, as the cell's M and I boxes show, in the current language.
QString ReviewItemStateText(const TReviewItem& item);

// The review grid of the exam window: one cell per item, column by column,
// scrolled sideways; Enter or a double click picks the selected cell. A
// review text too long for its cell shows whole in the cell's tooltip. A
// screen reader sees a list with one item per cell, named as the cell reads
// with its whole text ("12. B, D"), described by its state, checked when
// marked and selected with the selection.
class TItemReview : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit TItemReview(QWidget* parent = nullptr);
    ~TItemReview() override;

    // No selection and no cells.
    void Clear();
    // Raises a range error for an index outside the cells.
    TReviewItem* GetReviewItem(int AIndex) const;
    TReviewItem* ReviewItems(int AIndex) const { return GetReviewItem(AIndex); }

    int LeftMargin() const { return FMetrics.LeftMargin; }
    void SetLeftMargin(int value);
    int TopMargin() const { return FMetrics.TopMargin; }
    void SetTopMargin(int value);
    int RightMargin() const { return FMetrics.RightMargin; }
    void SetRightMargin(int value);
    int BottomMargin() const { return FMetrics.BottomMargin; }
    void SetBottomMargin(int value);
    // Sizes below one pixel are refused; the next resize lays the cells out.
    int ItemWidth() const { return FMetrics.ItemWidth; }
    void SetItemWidth(int value);
    int ItemHeight() const { return FMetrics.ItemHeight; }
    void SetItemHeight(int value);

    TFlatBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFlatBorderStyle value);
    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool value);

    int ItemCount() const { return int(FItems.size()); }
    // Another count replaces every cell by a fresh one.
    void SetItemCount(int value);
    int SelectedIndex() const { return FSelectedIndex; }
    void SetSelectedIndex(int value);
    bool ShowAnswer() const { return FShowAnswer; }
    void SetShowAnswer(bool value);
    // The boxes' letters, as the legend beside the grid explains them.
    const TReviewCellLetters& CellLetters() const { return FCellLetters; }
    void SetCellLetters(const TReviewCellLetters& value);
    int ColorSchemeMode() const { return FColorSchemeMode; }
    void SetColorSchemeMode(int value) { FColorSchemeMode = value; }

    bool IncompleteExist() const { return IncompleteCount() > 0; }
    bool MarkedExist() const { return MarkedCount() > 0; }
    int IncompleteCount() const;
    int MarkedCount() const;

    const TItemReviewLayout& Layout() const { return FLayout; }
    // The metrics with the width the layout gives the columns.
    TItemReviewMetrics CellMetrics() const;

    const TItemReviewSelectEvent& OnItemReviewSelect() const { return FOnItemReviewSelect; }
    void SetOnItemReviewSelect(TItemReviewSelectEvent handler) { FOnItemReviewSelect = std::move(handler); }

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class TReviewItemAccessible;

    bool HasFlatFrame() const { return FBorderStyle == TFlatBorderStyle::Single && !FCtl3D; }
    void UpdateFrame();
    void UpdateScrollInfo();
    void ScrollBarAction(int action);
    void PressAt(QMouseEvent* event, bool doubleClick);
    void FireItemReviewSelect(int index);
    void PaintItems(QPainter& painter);

    TItemReviewMetrics FMetrics;
    TItemReviewLayout FLayout;
    TFlatBorderStyle FBorderStyle = TFlatBorderStyle::None;
    bool FCtl3D = true;
    std::vector<std::unique_ptr<TReviewItem>> FItems;
    int FSelectedIndex = -1;
    bool FShowAnswer = false;
    TReviewCellLetters FCellLetters;
    int FColorSchemeMode = 0;
    TItemReviewSelectEvent FOnItemReviewSelect;
};
