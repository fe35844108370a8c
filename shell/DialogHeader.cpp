/*
 * Lays out the server's logo in the candidate header, paints the program's own header picture, and
 * supplies two small widgets. THeaderImage keeps a pixmap and draws it either unscaled from its
 * top-left corner or stretched to its rectangle, matching the Stretched flag the layout computes.
 * TBottomLineBevel draws a two-pixel sunken groove at its bottom.
 */
#include "DialogHeader.h"

#include "foundation/QorRoutine.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>


namespace {

// The divider's bottom line sits in the image's last pixels.
constexpr int kDividerAboveImageBottom = 8;
constexpr int kHintBelowDivider = 5;

// Example: a client width of 500 and a width of 300 give 100. Any width within one pixel of the
// client's or wider gives 0.
int CentredLeft(int AClientWidth, int AWidth)
{
    return AClientWidth - AWidth < 1 ? 0 : (AClientWidth - AWidth) / 2;
}

} // namespace

TLogoHeaderLayout CustomLogoHeaderLayout(QSize APictureSize, int AClientWidth)
{
    TLogoHeaderLayout layout;
    const int width = APictureSize.width();
    const int height = APictureSize.height();
    int imageWidth = width;
    int imageHeight = height;
    // Example: an 800x200 picture is stretched to 100 high and 200 * 2 = 400 wide. A 450x80
    // picture is also stretched, and so made taller.
    layout.Stretched = height > kLogoHeaderHeight || width > kLogoHeaderMaxUnscaledWidth;
    if (layout.Stretched) {
        imageHeight = kLogoHeaderHeight;
        // A zero-height picture gets width 0 instead of dividing by zero.
        imageWidth = height > 0 ? RoundRatioHalfEven(width, height, kLogoHeaderHeight) : 0;
    }
    const int left = CentredLeft(AClientWidth, imageWidth);
    // A picture at least as wide as the client is cut to the client width from the left edge.
    if (left == 0 && AClientWidth - imageWidth < 1)
        imageWidth = AClientWidth;
    // The control keeps its design height when the picture is drawn unscaled.
    layout.ImageRect = QRect(left, 0, imageWidth, layout.Stretched ? imageHeight : kLogoHeaderHeight);
    // ImageRect is 100 high in both cases, so DividerTop is always 92 and HintTop is 92 + 10 + 5 =
    // 107.
    layout.DividerTop = layout.ImageRect.height() - kDividerAboveImageBottom;
    layout.HintTop = layout.DividerTop + kHeaderDividerHeight + kHintBelowDivider;
    return layout;
}

QPixmap BuiltInHeaderPicture(QSize ASize)
{
    QPixmap picture(ASize);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, ASize.width(), 0);
    band.setColorAt(0.0, QColor(255, 255, 255));
    band.setColorAt(0.55, QColor(255, 255, 255));
    band.setColorAt(1.0, QColor(196, 214, 238));
    painter.fillRect(picture.rect(), band);
    // A sheet with a tick: the emblem of a test.
    const int size = ASize.height() * 3 / 5;
    const QRectF sheet(ASize.width() - size - 16, (ASize.height() - 8 - size) / 2.0, size * 0.8, size);
    painter.setPen(QPen(QColor(70, 100, 150), 1.5));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(sheet, 2, 2);
    QPainterPath tick;
    tick.moveTo(sheet.left() + sheet.width() * 0.22, sheet.top() + sheet.height() * 0.55);
    tick.lineTo(sheet.left() + sheet.width() * 0.42, sheet.top() + sheet.height() * 0.75);
    tick.lineTo(sheet.left() + sheet.width() * 0.80, sheet.top() + sheet.height() * 0.28);
    painter.setPen(QPen(QColor(40, 150, 70), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
    return picture;
}

THeaderImage::THeaderImage(QWidget* parent)
    : QWidget(parent)
{
}

void THeaderImage::SetPicture(const QPixmap& APicture, bool AStretched)
{
    FPicture = APicture;
    FStretched = AStretched;
    update();
}

void THeaderImage::paintEvent(QPaintEvent*)
{
    // With no picture, nothing is drawn and the parent's background shows.
    if (FPicture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Stretching fills the whole rectangle without keeping the aspect ratio; unscaled drawing is
    // clipped by the widget.
    if (FStretched)
        painter.drawPixmap(rect(), FPicture);
    else
        painter.drawPixmap(0, 0, FPicture);
}

TBottomLineBevel::TBottomLineBevel(QWidget* parent)
    : QWidget(parent)
{
}

void TBottomLineBevel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The dark line one pixel above the bottom, with the light line beneath it, reads as sunken.
    // The groove therefore needs a height of at least 2.
    const int bottom = height() - 1;
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(0, bottom - 1, width() - 1, bottom - 1);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(0, bottom, width() - 1, bottom);
}
