/*
 * Flat panel, scroll box and speed button widgets, with free helpers that choose frames and
 * margins and draw bevel rings. The TFlatPanel setters store a field and repaint. Border style,
 * 3-D look and bottom line go through UpdateFrame, which also resets the contents margins so
 * contentsRect excludes the frame. paintEvent draws the frame outside contentsRect, then shrinks a
 * rectangle inside it through the insets, outer bevel, border ring and inner bevel, and fills what
 * is left, with the caption. TFlatScrollBox lets QScrollArea paint its frame and draws a flat box
 * over it when single without 3-D.
 */
#include "QorComponents.h"

#include <QEnterEvent>
#include <QPainter>

namespace {

Qt::Alignment HorizontalAlignment(TPanelAlignment alignment)
{
    // Center, and any value not listed, falls through to horizontal centring.
    switch (alignment) {
    case TPanelAlignment::Left:
        return Qt::AlignLeft;
    case TPanelAlignment::Right:
        return Qt::AlignRight;
    case TPanelAlignment::Center:
        break;
    }
    return Qt::AlignHCenter;
}

} // namespace

TFlatPanelFrame FlatPanelFrame(TFlatBorderStyle borderStyle, bool ctl3D, bool showBottomWhiteLine)
{
    // A single border ignores showBottomWhiteLine: Single without ctl3D gives SingleFlat.
    if (borderStyle == TFlatBorderStyle::Single)
        return ctl3D ? TFlatPanelFrame::Single3D : TFlatPanelFrame::SingleFlat;
    return showBottomWhiteLine ? TFlatPanelFrame::BottomWhiteLine : TFlatPanelFrame::None;
}

QMargins FlatPanelFrameMargins(TFlatPanelFrame frame)
{
    // Each margin equals what PaintFrame draws on that side: one ring for the flat box, two for
    // the 3-D box, one bottom row for the white line.
    switch (frame) {
    case TFlatPanelFrame::SingleFlat:
        return { 1, 1, 1, 1 };
    case TFlatPanelFrame::Single3D:
        return { 2, 2, 2, 2 };
    case TFlatPanelFrame::BottomWhiteLine:
        return { 0, 0, 0, 1 };
    case TFlatPanelFrame::None:
        break;
    }
    return {};
}

QRect FlatPanelPaintRect(const QRect& clientRect, int leftBorder, int topBorder, int rightBorder, int bottomBorder)
{
    // Insets larger than the area leave an invalid rectangle, which paintEvent checks before
    // drawing.
    return clientRect.adjusted(leftBorder, topBorder, -rightBorder, -bottomBorder);
}

void DrawFrame3D(QPainter& painter, QRect& rect, const QColor& topLeft, const QColor& bottomRight, int width)
{
    // Top row and left column stop one pixel short, leaving the top-right and bottom-left corners
    // to the bottomRight colour. A 10x10 rectangle with width 2 ends as 6x6 moved in by 2; drawing
    // stops once the rectangle is invalid.
    for (int ring = 0; ring < width && rect.isValid(); ++ring) {
        painter.fillRect(rect.left(), rect.top(), rect.width() - 1, 1, topLeft);
        painter.fillRect(rect.left(), rect.top(), 1, rect.height() - 1, topLeft);
        painter.fillRect(rect.right(), rect.top(), 1, rect.height(), bottomRight);
        painter.fillRect(rect.left(), rect.bottom(), rect.width(), 1, bottomRight);
        rect.adjust(1, 1, -1, -1);
    }
}

TFlatPanel::TFlatPanel(QWidget* parent)
    : QWidget(parent)
{
    setBackgroundRole(QPalette::Window);
    // Auto-fill follows FEraseBkgnd, true by default, with the Window role.
    setAutoFillBackground(FEraseBkgnd);
    // With the default fields this sets zero margins.
    UpdateFrame();
}

void TFlatPanel::SetTopBorder(int value)
{
    FTopBorder = value;
    // Insets only need a repaint: paintEvent applies them, and the contents margins do not include
    // them.
    update();
}

void TFlatPanel::SetLeftBorder(int value)
{
    FLeftBorder = value;
    update();
}

void TFlatPanel::SetRightBorder(int value)
{
    FRightBorder = value;
    update();
}

void TFlatPanel::SetBottomBorder(int value)
{
    FBottomBorder = value;
    update();
}

void TFlatPanel::SetEraseBkgnd(bool value)
{
    FEraseBkgnd = value;
    // Auto-fill paints before paintEvent; with it off, whatever lies outside the filled area shows
    // through.
    setAutoFillBackground(value);
    update();
}

void TFlatPanel::SetShowBottomWhiteLine(bool value)
{
    FShowBottomWhiteLine = value;
    UpdateFrame();
}

void TFlatPanel::SetCaption(const QString& value)
{
    FCaption = value;
    update();
}

void TFlatPanel::SetAlignment(TPanelAlignment value)
{
    FAlignment = value;
    update();
}

void TFlatPanel::SetBevelOuter(TPanelBevel value)
{
    FBevelOuter = value;
    update();
}

void TFlatPanel::SetBevelInner(TPanelBevel value)
{
    FBevelInner = value;
    update();
}

void TFlatPanel::SetBevelWidth(int value)
{
    FBevelWidth = value;
    update();
}

void TFlatPanel::SetBorderWidth(int value)
{
    FBorderWidth = value;
    update();
}

void TFlatPanel::SetBorderStyle(TFlatBorderStyle value)
{
    FBorderStyle = value;
    UpdateFrame();
}

void TFlatPanel::SetCtl3D(bool value)
{
    FCtl3D = value;
    UpdateFrame();
}

void TFlatPanel::UpdateFrame()
{
    setContentsMargins(FlatPanelFrameMargins(FlatPanelFrame(FBorderStyle, FCtl3D, FShowBottomWhiteLine)));
    update();
}

void TFlatPanel::PaintFrame(QPainter& painter) const
{
    const QRect outer = rect();
    // The same choice as UpdateFrame makes for the margins, so drawing and reserved room agree.
    switch (FlatPanelFrame(FBorderStyle, FCtl3D, FShowBottomWhiteLine)) {
    case TFlatPanelFrame::SingleFlat:
        painter.setPen(palette().color(QPalette::Dark));
        // A one-pixel pen needs the -1 to keep the box on the widget's last row and column.
        painter.drawRect(outer.adjusted(0, 0, -1, -1));
        break;
    case TFlatPanelFrame::Single3D:
        // Two nested rings, Button outside and Dark inside, fill the two-pixel margin.
        painter.setPen(palette().color(QPalette::Button));
        painter.drawRect(outer.adjusted(0, 0, -1, -1));
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawRect(outer.adjusted(1, 1, -2, -2));
        break;
    case TFlatPanelFrame::BottomWhiteLine:
        // The Base colour serves as the white line on the bottom row.
        painter.fillRect(outer.left(), outer.bottom(), outer.width(), 1, palette().color(QPalette::Base));
        break;
    case TFlatPanelFrame::None:
        break;
    }
}

void TFlatPanel::PaintBevel(QPainter& painter, QRect& rect, TPanelBevel bevel) const
{
    const QColor light = palette().color(QPalette::Light);
    const QColor shadow = palette().color(QPalette::Dark);
    switch (bevel) {
    case TPanelBevel::Raised:
        // Raised puts Light on the top and left and Lowered swaps the colours; both bevels share
        // FBevelWidth.
        DrawFrame3D(painter, rect, light, shadow, FBevelWidth);
        break;
    case TPanelBevel::Lowered:
        DrawFrame3D(painter, rect, shadow, light, FBevelWidth);
        break;
    case TPanelBevel::None:
        break;
    }
}

void TFlatPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintFrame(painter);

    // Starting from contentsRect leaves the frame drawn above untouched.
    QRect area = FlatPanelPaintRect(contentsRect(), FLeftBorder, FTopBorder, FRightBorder, FBottomBorder);
    if (!area.isValid())
        return;
    const QColor color = palette().color(backgroundRole());
    PaintBevel(painter, area, FBevelOuter);
    // The border ring uses the background colour on every side, so it shows as plain padding
    // between the bevels.
    DrawFrame3D(painter, area, color, color, FBorderWidth);
    PaintBevel(painter, area, FBevelInner);
    // Bevels and border can use up the whole area, hence a second check.
    if (!area.isValid())
        return;
    // The inside is filled even when EraseBkgnd is false.
    painter.fillRect(area, color);
    if (!FCaption.isEmpty()) {
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(area, HorizontalAlignment(FAlignment) | Qt::AlignVCenter | Qt::TextSingleLine, FCaption);
    }
}

TFlatScrollBox::TFlatScrollBox(QWidget* parent)
    : QScrollArea(parent)
{
    // 185x41 is the size before any layout or caller resizes it.
    resize(185, 41);
    UpdateFrame();
}

void TFlatScrollBox::SetBorderStyle(TFlatBorderStyle value)
{
    FBorderStyle = value;
    UpdateFrame();
}

void TFlatScrollBox::SetCtl3D(bool value)
{
    FCtl3D = value;
    UpdateFrame();
}

void ApplyFlatBorderFrame(QFrame& frame, TFlatBorderStyle borderStyle, bool ctl3D)
{
    // ctl3D matters only for a single border.
    if (borderStyle == TFlatBorderStyle::None)
        frame.setFrameStyle(QFrame::NoFrame);
    else if (!ctl3D)
        frame.setFrameStyle(QFrame::Box | QFrame::Plain);
    else
        frame.setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    frame.setLineWidth(1);
}

void PaintFlatBorderFrame(QWidget& widget)
{
    QPainter painter(&widget);
    painter.setPen(widget.palette().color(QPalette::Dark));
    painter.drawRect(widget.rect().adjusted(0, 0, -1, -1));
}

void TFlatScrollBox::UpdateFrame()
{
    ApplyFlatBorderFrame(*this, FBorderStyle, FCtl3D);
    update();
}

bool TFlatScrollBox::event(QEvent* event)
{
    // The base paints first, so the flat box lands on top of its frame; the base's result is
    // returned unchanged.
    const bool handled = QScrollArea::event(event);
    if (event->type() == QEvent::Paint && HasFlatFrame())
        PaintFlatBorderFrame(*this);
    return handled;
}

TQorSpeedButton::TQorSpeedButton(QWidget* parent)
    : QToolButton(parent)
{
    // Auto-raise shows the button's face only under the mouse.
    setAutoRaise(true);
}

void TQorSpeedButton::enterEvent(QEnterEvent* event)
{
    QToolButton::enterEvent(event);
    // The base runs first, then a repaint shows the hover change.
    update();
}

void TQorSpeedButton::leaveEvent(QEvent* event)
{
    QToolButton::leaveEvent(event);
    update();
}
