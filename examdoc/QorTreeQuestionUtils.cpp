/*
 * Paints static pictures of tree-question controls on a QPainter, using the system button and text
 * colours. It draws a title band, a frame, a stacked pair of order buttons and sized push buttons.
 * Push button width is measured with the same font used to paint the label, so PushButtonWidth and
 * DrawPushButton are meant to be used together. A separate helper switches a tree's buttons, root
 * and lines together.
 */
#include "QorTreeQuestionUtils.h"

#include "foundation/QorComponents.h"
#include "foundation/QorRoutine.h"
#include "foundation/TreeViewEx.h"
#include "platform/richtext/RVStyle.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace {

constexpr int kOrderButtonSize = 18;
// One more than the button size, leaving a 1-pixel gap; the second button starts 19 pixels below
// the first.
constexpr int kOrderButtonStep = 19;
constexpr QSize kPushButtonSize(75, 23);
constexpr int kPushButtonTextTop = 3;

QFont TitleFont(bool bold)
{
    QFont font(QStringLiteral("Liberation Sans"), 10);
    font.setBold(bold);
    return font;
}

// A raised button face: a light and a dark ring, then the face.
void DrawButtonFace(QPainter& canvas, QRect rect)
{
    DrawFrame3D(canvas, rect, ColorToQColor(clBtnHighlight), Qt::black, 1);
    DrawFrame3D(canvas, rect, ColorToQColor(clBtnFace), ColorToQColor(clBtnShadow), 1);
    canvas.fillRect(rect, ColorToQColor(clBtnFace));
}

} // namespace

void DrawTreeTitle(QPainter& canvas, const QRect& rect, const QString& text)
{
    canvas.save();
    canvas.fillRect(rect, ColorToQColor(clBtnFace));
    canvas.setFont(TitleFont(true));
    canvas.setPen(ColorToQColor(clWindowText));
    // Text that does not fit wraps downward and is clipped only by the painter, not by this
    // function.
    canvas.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    canvas.restore();
}

void DrawTreeFrame(QPainter& canvas, const QRect& rect)
{
    QRect edges = rect;
    const QColor shadow = ColorToQColor(clBtnShadow);
    DrawFrame3D(canvas, edges, shadow, shadow, 1);
}

void DrawOrderButtons(QPainter& canvas, const QList<QPixmap>& images, const QPoint& point)
{
    // Both faces are always drawn; a missing image leaves that button blank.
    for (int i = 0; i < 2; ++i) {
        const QPoint topLeft = point + QPoint(0, i * kOrderButtonStep);
        DrawButtonFace(canvas, QRect(topLeft, QSize(kOrderButtonSize, kOrderButtonSize)));
        if (i >= images.size())
            continue;
        const QStyleOption option;
        // Images are shown in the style's disabled look.
        const QPixmap disabled = QApplication::style()->generatedIconPixmap(QIcon::Disabled, images[i], &option);
        canvas.drawPixmap(topLeft + QPoint(4, 6), disabled);
    }
}

int PushButtonWidth(const QString& text)
{
    // Measured on the kind of device the pictures are painted on.
    const QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    QStyleOptionButton option;
    option.state = QStyle::State_Enabled | QStyle::State_Raised;
    option.fontMetrics = QFontMetrics(TitleFont(false), &device);
    // Never narrower than 75 pixels; a label measuring 60 still gets 75.
    return std::max(kPushButtonSize.width(), StyleButtonWidth(*QApplication::style(), option, text));
}

void DrawPushButton(QPainter& canvas, const QPoint& point, const QString& text, int width)
{
    const QRect button(point, QSize(width, kPushButtonSize.height()));
    DrawButtonFace(canvas, button);
    canvas.save();
    canvas.setFont(TitleFont(false));
    canvas.setPen(ColorToQColor(clBtnText));
    // The label is centred horizontally and placed 3 pixels below the top edge.
    canvas.drawText(button.adjusted(0, kPushButtonTextTop, 0, 0), Qt::AlignHCenter | Qt::AlignTop, text);
    canvas.restore();
}

void SetTreeLinesVisible(TTreeViewEx& tree, bool visible)
{
    TVirtualTreeOptions options = tree.TreeOptions();
    // One flag drives the buttons, the root and the lines together.
    options.ShowButtons = visible;
    options.ShowRoot = visible;
    options.ShowTreeLines = visible;
    tree.SetTreeOptions(options);
}
