#include "RichView.h"

#include "RVFWriter.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QtDebug>

#include <cmath>
#include <exception>

namespace {

constexpr int kScrollStep = 16;

// No exception may leave an event handler: log it and go on.
template <typename F> void Guarded(const char* where, F&& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        qWarning("TRichView::%s: %s", where, error.what());
    } catch (...) {
        qWarning("TRichView::%s: unknown error", where);
    }
}

} // namespace

TRichView::TRichView(QWidget* parent)
    : QAbstractScrollArea(parent)
    , FOwnStyle(std::make_unique<TRVStyle>())
{
    FStyle = FOwnStyle.get();
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(kScrollStep);
    horizontalScrollBar()->setSingleStep(kScrollStep);
}

TRichView::~TRichView()
{
    // Controls not placed yet have no parent that would free them.
    for (QWidget* control : FDocument.Controls())
        delete control;
}

void TRichView::SetStyle(TRVStyle* style)
{
    FStyle = style ? style : FOwnStyle.get();
}

void TRichView::SetMargins(int left, int top, int right, int bottom)
{
    FLeftMargin = std::max(left, 0);
    FTopMargin = std::max(top, 0);
    FRightMargin = std::max(right, 0);
    FBottomMargin = std::max(bottom, 0);
    UpdateLayout();
}

void TRichView::SetColor(TColor color)
{
    FColor = color;
    viewport()->update();
}

QColor TRichView::BackgroundColor() const
{
    for (const TColor color : { FColor, FStyle->Color }) {
        const QColor result = ColorToQColor(color, palette());
        if (result.isValid())
            return result;
    }
    return Qt::white;
}

void TRichView::SetAutoHeight(bool autoHeight)
{
    FAutoHeight = autoHeight;
    setVerticalScrollBarPolicy(autoHeight ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    if (!autoHeight) {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    UpdateLayout();
}

TRVFReadOptions TRichView::ReadOptions() const
{
    TRVFReadOptions options;
    options.Style = FStyle;
    options.ConvertUnknownStylesToZero = FConvertUnknownStylesToZero;
    return options;
}

bool TRichView::LoadRVF(const QByteArray& data)
{
    Clear();
    return ReadRVF(data, FDocument, ReadOptions()).Ok;
}

bool TRichView::AppendRVF(const QByteArray& data)
{
    return ReadRVF(data, FDocument, ReadOptions()).Ok;
}

bool TRichView::LoadRVFIntoCell(TRVTableCell& cell, const QByteArray& data)
{
    cell.Clear();
    return ReadRVF(data, cell.Document, ReadOptions()).Ok;
}

QByteArray TRichView::SaveRVF() const
{
    return WriteRVF(FDocument, TRVFMode::Binary);
}

void TRichView::Clear()
{
    FDocument.Clear();
    FMap = {};
    FControlRects.clear();
    FTextDocument.clear();
    FContentSize = {};
    FFormatted = false;
    FPressedLink.reset();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    UpdateScrollBars();
    viewport()->update();
}

void TRichView::Format()
{
    TRVTextDocumentOptions options;
    options.Palette = palette();
    options.TextWidth = LayoutWidth();
    FMap = BuildMappedTextDocument(FDocument, *FStyle, FTextDocument, options);
    for (const TRVControlSlot& slot : FMap.Controls) {
        if (!slot.Control)
            continue;
        if (slot.Control->parentWidget() != viewport())
            slot.Control->setParent(viewport());
        slot.Control->show();
    }
    FFormatted = true;
    UpdateLayout();
    Q_EMIT Formatted();
}

int TRichView::ClientWidth() const
{
    // A viewer resized while hidden lays out its viewport only when shown;
    // one hidden since it was shown keeps its viewport, scroll bar included.
    return isVisible() || !testAttribute(Qt::WA_PendingResizeEvent) ? viewport()->width() : contentsRect().width();
}

qreal TRichView::LayoutWidth() const
{
    return std::max(1, ClientWidth() - FLeftMargin - FRightMargin);
}

int TRichView::ContentHeight() const
{
    return int(std::ceil(FContentSize.height())) + FTopMargin + FBottomMargin;
}

void TRichView::UpdateLayout()
{
    if (!FFormatted || FInLayout)
        return;
    FInLayout = true;
    // Setting the width lays the whole document out again, even when equal.
    const qreal width = LayoutWidth();
    if (FTextDocument.textWidth() != width)
        FTextDocument.setTextWidth(width);
    FContentSize = FTextDocument.documentLayout()->documentSize();
    FControlRects = LocateControls(FTextDocument, FMap.Controls);
    if (FAutoHeight)
        setFixedHeight(ContentHeight() + 2 * frameWidth());
    UpdateScrollBars();
    PlaceControls();
    viewport()->update();
    FInLayout = false;
}

void TRichView::UpdateScrollBars()
{
    const QSize room = viewport()->size();
    const int contentWidth = int(std::ceil(FContentSize.width())) + FLeftMargin + FRightMargin;
    verticalScrollBar()->setPageStep(room.height());
    verticalScrollBar()->setRange(0, FAutoHeight ? 0 : std::max(0, ContentHeight() - room.height()));
    horizontalScrollBar()->setPageStep(room.width());
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth - room.width()));
}

QPoint TRichView::DocumentOffset() const
{
    return { FLeftMargin - horizontalScrollBar()->value(), FTopMargin - verticalScrollBar()->value() };
}

void TRichView::PlaceControls()
{
    const QPoint offset = DocumentOffset();
    for (size_t i = 0; i < FMap.Controls.size() && i < FControlRects.size(); ++i)
        if (QWidget* control = FMap.Controls[i].Control; control && !FControlRects[i].isNull())
            control->setGeometry(FControlRects[i].translated(offset));
}

int TRichView::GetItemAt(const QPoint& point) const
{
    if (!FFormatted)
        return -1;
    return ItemAtPoint(FTextDocument, FMap.Items, QPointF(point - DocumentOffset()));
}

QRect TRichView::GetItemCoords(int itemNo) const
{
    if (!FFormatted || itemNo < 0 || itemNo >= int(FMap.Items.size()))
        return {};
    return ItemRect(FTextDocument, FMap.Items[size_t(itemNo)]).toAlignedRect().translated(DocumentOffset());
}

bool TRichView::SearchText(const QString& text, bool matchCase, bool wholeWord) const
{
    return FDocument.ContainsText(text, matchCase, wholeWord);
}

int TRichView::VScrollPos() const
{
    return verticalScrollBar()->value();
}

void TRichView::SetVScrollPos(int position)
{
    verticalScrollBar()->setValue(position);
}

int TRichView::HScrollPos() const
{
    return horizontalScrollBar()->value();
}

void TRichView::SetHScrollPos(int position)
{
    horizontalScrollBar()->setValue(position);
}

int TRichView::HScrollMax() const
{
    return horizontalScrollBar()->maximum();
}

void TRichView::paintEvent(QPaintEvent* event)
{
    Guarded("paintEvent", [&] {
        QPainter painter(viewport());
        painter.fillRect(event->rect(), BackgroundColor());
        if (!FFormatted)
            return;
        const QPoint offset = DocumentOffset();
        painter.translate(offset);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = palette();
        context.clip = QRectF(event->rect().translated(-offset));
        FTextDocument.documentLayout()->draw(&painter, context);
    });
}

void TRichView::resizeEvent(QResizeEvent*)
{
    Guarded("resizeEvent", [&] {
        UpdateLayout();
        Q_EMIT Resized();
    });
}

void TRichView::scrollContentsBy(int, int)
{
    Guarded("scrollContentsBy", [&] {
        PlaceControls();
        viewport()->update();
        Q_EMIT Scrolled();
    });
}

void TRichView::mousePressEvent(QMouseEvent* event)
{
    Guarded("mousePressEvent", [&] {
        const QPoint point = event->position().toPoint();
        FPressedLink.reset();
        if (event->button() == Qt::LeftButton && FFormatted) {
            const auto [isLink, target] = LinkAtPoint(FTextDocument, QPointF(point - DocumentOffset()));
            if (isLink)
                FPressedLink = target;
        }
        Q_EMIT ItemMouseDown(GetItemAt(point), event->button(), point);
    });
}

void TRichView::mouseReleaseEvent(QMouseEvent* event)
{
    Guarded("mouseReleaseEvent", [&] {
        if (event->button() != Qt::LeftButton || !FPressedLink || !FFormatted)
            return;
        const QString pressed = *FPressedLink;
        FPressedLink.reset();
        const auto [isLink, target]
            = LinkAtPoint(FTextDocument, QPointF(event->position().toPoint() - DocumentOffset()));
        if (isLink && target == pressed)
            Q_EMIT Jump(target);
    });
}

void TRichView::mouseMoveEvent(QMouseEvent* event)
{
    Guarded("mouseMoveEvent", [&] {
        const bool overLink = FFormatted
            && LinkAtPoint(FTextDocument, QPointF(event->position().toPoint() - DocumentOffset())).first;
        if (overLink != FOverLink) {
            FOverLink = overLink;
            viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
        }
    });
}

QSize TRichView::sizeHint() const
{
    const QSize hint = QAbstractScrollArea::sizeHint();
    if (!FAutoHeight || !FFormatted)
        return hint;
    return { hint.width(), ContentHeight() + 2 * frameWidth() };
}
