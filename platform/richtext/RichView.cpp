/*
 * Shows a formatted document in a scrolling viewport and gives screen readers access to it. The
 * viewer converts its document into a QTextDocument, which serves for painting, hit-testing links
 * and items, and placing embedded controls. Format() builds that text document and must run before
 * anything is drawn or located. UpdateLayout() then sizes the content, the scroll bars and the
 * controls, and it runs again on every resize and margin change. The accessible wrapper reads the
 * same text document and the same document offset, so its offsets and rectangles match what is
 * painted.
 */
#include "RichView.h"

#include "RVFWriter.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QtDebug>

#include <cmath>
#include <exception>

namespace {

// Pixels scrolled by one arrow click or one wheel notch on either scroll bar.
constexpr int kScrollStep = 16;

// No exception may leave an event handler: log it and go on.
template <typename F> void Guarded(const char* where, F&& handler)
{
    // The handler runs inside the lambda, so a return in the lambda only ends that handler early.
    try {
        handler();
    } catch (const std::exception& error) {
        qWarning("TRichView::%s: %s", where, error.what());
    } catch (...) {
        qWarning("TRichView::%s: unknown error", where);
    }
}

} // namespace

// A screen reader sees the viewer as a document: its laid-out text through
// the text interface (offsets are positions of the laid-out text, lines as
// they wrap on screen) and the controls placed in it as its children, those
// of the document in reading order first.
class TRichViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    // The widget is exposed with the Document role; the text interface is added through
    // interface_cast below.
    explicit TRichViewAccessible(TRichView* view)
        : QAccessibleWidget(view, QAccessible::Document)
    {
    }

    // Asking for TextInterface returns this object seen as a text interface. Every other interface
    // type goes to the base widget.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The view never takes edits, and its wrapped lines make it multi-line, so both flags are set
    // on top of the widget's own state.
    QAccessible::State state() const override
    {
        QAccessible::State result = QAccessibleWidget::state();
        result.readOnly = true;
        result.multiLine = true;
        return result;
    }

    // Children() is rebuilt on each call, so the count follows controls that were shown or hidden
    // since the last Format().
    int childCount() const override { return int(Children().size()); }

    QAccessibleInterface* child(int index) const override
    {
        // An out-of-range index, negative included, gives nullptr instead of a failed lookup.
        const std::vector<QWidget*> children = Children();
        return index >= 0 && size_t(index) < children.size()
            ? QAccessible::queryAccessibleInterface(children[size_t(index)])
            : nullptr;
    }

    // Compares the wrapped objects because the interfaces themselves are not stored; a null child
    // or one not found gives -1.
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const std::vector<QWidget*> children = Children();
        for (size_t i = 0; child && i < children.size(); ++i)
            if (children[i] == child->object())
                return int(i);
        return -1;
    }

    // The viewer has no selection, so every selection call reports nothing or does nothing.
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    // FCursor exists only in this interface. It is clamped again when read because a later
    // reformat may have shortened the text.
    int cursorPosition() const override { return std::min(FCursor, characterCount()); }
    void setCursorPosition(int position) override { FCursor = std::clamp(position, 0, characterCount()); }

    // The Value text stays empty; the content is reached through the text interface.
    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Value)
            return {};
        return QAccessibleWidget::text(type);
    }

    // Both ends are clamped to the plain text. For example, with 5 characters, text(3, 10) returns
    // the 2 characters from 3, and text(4, 2) returns an empty string.
    QString text(int startOffset, int endOffset) const override
    {
        const QString plain = PlainText();
        startOffset = std::clamp(startOffset, 0, int(plain.size()));
        endOffset = std::clamp(endOffset, startOffset, int(plain.size()));
        return plain.mid(startOffset, endOffset - startOffset);
    }

    // Only line boundaries are worked out here, from the wrapped layout. Words, sentences and the
    // rest fall back to the base implementation.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
        int* endOffset) const override
    {
        if (boundaryType != QAccessible::LineBoundary)
            return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
        *startOffset = *endOffset = -1;
        const int count = characterCount();
        // An offset of -2 stands for the cursor position.
        if (offset == -2)
            offset = cursorPosition();
        if (offset < 0 || offset > count)
            return {};
        // An offset equal to the count, the end of the text, is moved back onto the last character
        // so that findBlock still hits a block.
        const QTextBlock block = Document().findBlock(std::min(offset, std::max(count - 1, 0)));
        const QTextLayout* layout = block.layout();
        if (!block.isValid() || !layout)
            return {};
        // A block's length counts its closing separator. On the block's last line the end
        // therefore gains 1 to include that separator. For a block at 10 holding "hello" (length
        // 6) on one line, the result is 10..16, capped at the character count.
        const QTextLine line = layout->lineForTextPosition(std::clamp(offset - block.position(), 0, block.length() - 1));
        if (!line.isValid()) {
            *startOffset = block.position();
            *endOffset = std::min(block.position() + block.length(), count);
        } else {
            *startOffset = block.position() + line.textStart();
            *endOffset = std::min(*startOffset + line.textLength() + (line.lineNumber() == layout->lineCount() - 1 ? 1 : 0), count);
        }
        return text(*startOffset, *endOffset);
    }

    // QTextDocument counts a final paragraph separator that the plain text lacks, so one is taken
    // off. An empty document gives 0.
    int characterCount() const override
    {
        return std::max(int(Document().characterCount()) - 1, 0);
    }

    // The document-space rectangle is shifted by the margins and scrolling into viewport space,
    // then into screen space through the viewport's global origin.
    QRect characterRect(int offset) const override
    {
        const QRectF local = CharacterRect(offset);
        if (local.isNull())
            return {};
        return local.translated(View()->DocumentOffset()).toAlignedRect().translated(
            View()->viewport()->mapToGlobal(QPoint(0, 0)));
    }

    // ExactHit gives -1 when the point is not on a character. An unformatted view has no layout,
    // so it always gives -1.
    int offsetAtPoint(const QPoint& point) const override
    {
        if (!View()->FFormatted)
            return -1;
        const QPoint local = View()->viewport()->mapFromGlobal(point) - View()->DocumentOffset();
        return Document().documentLayout()->hitTest(local, Qt::ExactHit);
    }

    // Only the vertical position changes: the character's line top becomes the scroll value. The
    // horizontal scroll and the end index are ignored.
    void scrollToSubstring(int startIndex, int) override
    {
        const QRectF rect = CharacterRect(startIndex);
        if (!rect.isNull())
            View()->SetVScrollPos(int(rect.top()));
    }

    // No text attributes are reported; the range is empty at the clamped offset.
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = std::clamp(offset, 0, characterCount());
        return {};
    }

private:
    TRichView* View() const { return static_cast<TRichView*>(widget()); }
    const QTextDocument& Document() const { return View()->FTextDocument; }

    // The positions of the laid-out text are those of the plain text, table
    // borders and paragraph ends being line breaks there.
    QString PlainText() const { return View()->FFormatted ? Document().toPlainText() : QString(); }

    // In document coordinates.
    QRectF CharacterRect(int offset) const
    {
        // The last valid offset is characterCount() - 1; anything beyond, or any offset before
        // formatting, gives a null rectangle.
        if (!View()->FFormatted || offset < 0 || offset >= characterCount())
            return {};
        const QTextBlock block = Document().findBlock(offset);
        const QTextLayout* layout = block.layout();
        if (!block.isValid() || !layout)
            return {};
        const int inBlock = offset - block.position();
        const QTextLine line = layout->lineForTextPosition(inBlock);
        if (!line.isValid())
            return {};
        // The edges come from this position and the next one. Taking the smaller x and the
        // absolute difference handles right-to-left text, and the width is at least 1 pixel so the
        // rectangle is never null.
        const qreal left = line.cursorToX(inBlock);
        const qreal right = line.cursorToX(inBlock + 1);
        const QPointF origin = Document().documentLayout()->blockBoundingRect(block).topLeft();
        return QRectF(origin.x() + std::min(left, right), origin.y() + line.y(), std::max(std::abs(right - left), 1.0),
            line.height());
    }

    // Lists the document's controls first, in document order, then any other shown child widgets
    // of the viewport. The find check keeps a control from being listed twice. Hidden controls and
    // those not yet placed in the viewport are left out.
    std::vector<QWidget*> Children() const
    {
        std::vector<QWidget*> children;
        const auto shown = [](const QWidget* control) { return control && !control->isHidden(); };
        for (QWidget* control : View()->FDocument.Controls())
            if (shown(control) && control->parentWidget() == View()->viewport())
                children.push_back(control);
        for (QObject* object : View()->viewport()->children())
            if (auto* control = qobject_cast<QWidget*>(object);
                shown(control) && std::find(children.begin(), children.end(), control) == children.end())
                children.push_back(control);
        return children;
    }

    int FCursor = 0;
};

namespace {

// Qt asks each installed factory for every object. Returning nullptr for anything other than a
// TRichView leaves those objects to the other factories.
QAccessibleInterface* RichViewAccessibleFactory(const QString&, QObject* object)
{
    if (auto* view = qobject_cast<TRichView*>(object))
        return new TRichViewAccessible(view);
    return nullptr;
}

} // namespace

TRichView::TRichView(QWidget* parent)
    : QAbstractScrollArea(parent)
    , FOwnStyle(std::make_unique<TRVStyle>())
{
    // The function-local static makes the factory install happen once per process, on the first
    // viewer constructed.
    static const bool accessible = (QAccessible::installFactory(RichViewAccessibleFactory), true);
    Q_UNUSED(accessible);
    FStyle = FOwnStyle.get();
    // Tracking lets mouseMoveEvent see moves with no button down, so the cursor can change over
    // links.
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(kScrollStep);
    horizontalScrollBar()->setSingleStep(kScrollStep);
}

// Deleting a child widget also detaches it from its parent. Controls already placed in the
// viewport are therefore not freed a second time when the viewport goes.
TRichView::~TRichView()
{
    // Controls not placed yet have no parent that would free them.
    for (QWidget* control : FDocument.Controls())
        delete control;
}

void TRichView::SetStyle(TRVStyle* style)
{
    // FOwnStyle lives as long as the viewer, so FStyle is never null.
    FStyle = style ? style : FOwnStyle.get();
}

void TRichView::SetMargins(int left, int top, int right, int bottom)
{
    // Negative margins are taken as 0.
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

// Tries the viewer's colour first, then the sheet's. A colour that maps to no valid QColor falls
// through, and white is used when neither is valid.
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
    // When the height is fixed to the content there is nothing to scroll vertically.
    setVerticalScrollBarPolicy(autoHeight ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // Turning auto height off lifts the fixed height that UpdateLayout set.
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

// None of the loaders formats; Format() has to follow before the new content shows.
bool TRichView::LoadRVF(const QByteArray& data)
{
    Clear();
    return ReadRVF(data, FDocument, ReadOptions()).Ok;
}

bool TRichView::AppendRVF(const QByteArray& data)
{
    // Unlike LoadRVF, this keeps the current content and reads after it.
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
    // The map is emptied before the scroll bars move, so the PlaceControls that their scrolling
    // triggers touches no controls.
    FMap = {};
    FControlRects.clear();
    FTextDocument.clear();
    FContentSize = {};
    // With FFormatted false, UpdateLayout does nothing and painting shows only the background
    // until the next Format().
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
    // The map ties the source items and controls to positions in the rebuilt text document.
    // PlaceControls, GetItemAt and GetItemCoords index it.
    FMap = BuildMappedTextDocument(FDocument, *FStyle, FTextDocument, options);
    for (const TRVControlSlot& slot : FMap.Controls) {
        if (!slot.Control)
            continue;
        // Placed controls become viewport children, so they clip and scroll with the content and
        // are freed with the viewer.
        if (slot.Control->parentWidget() != viewport())
            slot.Control->setParent(viewport());
        slot.Control->show();
    }
    FFormatted = true;
    UpdateLayout();
    // The accessible child list is built from these controls, so screen readers are told it
    // changed.
    QAccessibleEvent reordered(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reordered);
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
    // Never below 1: a 15-pixel client with 10-pixel margins on both sides still wraps at 1.
    return std::max(1, ClientWidth() - FLeftMargin - FRightMargin);
}

int TRichView::ContentHeight() const
{
    // Rounds the layout height up before adding the margins. For example, 100.3 with margins 8 and
    // 0 gives 109.
    return int(std::ceil(FContentSize.height())) + FTopMargin + FBottomMargin;
}

void TRichView::UpdateLayout()
{
    // setFixedHeight and scroll bar changes can resize the viewport and re-enter through
    // resizeEvent. FInLayout stops that nested pass.
    if (!FFormatted || FInLayout)
        return;
    FInLayout = true;
    // Setting the width lays the whole document out again, even when equal.
    const qreal width = LayoutWidth();
    if (FTextDocument.textWidth() != width)
        FTextDocument.setTextWidth(width);
    // The size is read after the width is set because the width decides how the text wraps.
    FContentSize = FTextDocument.documentLayout()->documentSize();
    FControlRects = LocateControls(FTextDocument, FMap.Controls);
    if (FAutoHeight)
        setFixedHeight(ContentHeight() + 2 * frameWidth());
    // Scroll bars come before the controls: setRange may clamp the scroll values that
    // PlaceControls reads through DocumentOffset.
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
    // The range is the overflow. For example, content of 900 in a 300-high viewport scrolls from 0
    // to 600. With auto height the range is always 0.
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
    // The two vectors are paired by index. A null rectangle marks a control that LocateControls
    // did not place, and that control keeps its geometry.
    for (size_t i = 0; i < FMap.Controls.size() && i < FControlRects.size(); ++i)
        if (QWidget* control = FMap.Controls[i].Control; control && !FControlRects[i].isNull())
            control->setGeometry(FControlRects[i].translated(offset));
}

int TRichView::GetItemAt(const QPoint& point) const
{
    if (!FFormatted)
        return -1;
    // The viewport point is turned into document coordinates before the hit test.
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
        // The exposed area is filled before the formatted check, so an unformatted viewer still
        // shows its background.
        painter.fillRect(event->rect(), BackgroundColor());
        if (!FFormatted)
            return;
        const QPoint offset = DocumentOffset();
        painter.translate(offset);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = palette();
        // The clip is moved into document coordinates to match the translated painter.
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

// The deltas are ignored. Controls are placed again from the absolute scroll values, and the whole
// viewport is repainted instead of pixels being scrolled.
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
        // Any press discards an earlier pending link; only a left press can record a new one.
        FPressedLink.reset();
        if (event->button() == Qt::LeftButton && FFormatted) {
            const auto [isLink, target] = LinkAtPoint(FTextDocument, QPointF(point - DocumentOffset()));
            if (isLink)
                FPressedLink = target;
        }
        // Emitted for every button, with -1 when unformatted or off any item.
        Q_EMIT ItemMouseDown(GetItemAt(point), event->button(), point);
    });
}

void TRichView::mouseReleaseEvent(QMouseEvent* event)
{
    Guarded("mouseReleaseEvent", [&] {
        // A pending link survives releases of other buttons and is only consumed by a left
        // release.
        if (event->button() != Qt::LeftButton || !FPressedLink || !FFormatted)
            return;
        const QString pressed = *FPressedLink;
        FPressedLink.reset();
        const auto [isLink, target]
            = LinkAtPoint(FTextDocument, QPointF(event->position().toPoint() - DocumentOffset()));
        // Jump fires only when the release lands on the same link target as the press. Dragging
        // off the link cancels the click.
        if (isLink && target == pressed)
            Q_EMIT Jump(target);
    });
}

void TRichView::mouseMoveEvent(QMouseEvent* event)
{
    Guarded("mouseMoveEvent", [&] {
        const bool overLink = FFormatted
            && LinkAtPoint(FTextDocument, QPointF(event->position().toPoint() - DocumentOffset())).first;
        // The cursor is set only when the pointer crosses a link's edge, not on every move.
        if (overLink != FOverLink) {
            FOverLink = overLink;
            viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
        }
    });
}

QSize TRichView::sizeHint() const
{
    const QSize hint = QAbstractScrollArea::sizeHint();
    // With auto height the hinted height follows the content and the frame; otherwise the base
    // hint stands.
    if (!FAutoHeight || !FFormatted)
        return hint;
    return { hint.width(), ContentHeight() + 2 * frameWidth() };
}
