/*
 * Paints the score chart with integer pixel geometry. The helpers draw lines and rectangles that
 * leave out their last pixel, PaintTo lays out the grid, the two bars and the axis labels from the
 * control's size and properties, and AxisLabels works out the label boxes that PaintTo then draws.
 * Each setter repaints only when its value changes. An accessibility factory, installed once when
 * the first chart is built, lets screen readers read FiguresText as the chart's value, and also as
 * its name when none is set.
 */
#include "ScoreChart.h"

#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorRoutine.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

const QColor kBlack(0, 0, 0);
const QColor kGray(0x80, 0x80, 0x80);
const QColor kBlue(0, 0, 0xFF);
const QColor kRed(0xFF, 0, 0);
const QColor kGreen(0, 0x80, 0);

// A line of one pixel from a to b, b itself left out.
void DrawLineTo(QPainter& painter, int x1, int y1, int x2, int y2, const QColor& color)
{
    if (x1 == x2 && y1 == y2)
        return;
    // The end point steps one pixel back toward the start on each axis that changes: (0,0) to
    // (10,0) covers x 0 to 9, and a diagonal steps back on both axes.
    const int endX = x2 == x1 ? x2 : x2 - (x2 > x1 ? 1 : -1);
    const int endY = y2 == y1 ? y2 : y2 - (y2 > y1 ? 1 : -1);
    painter.setPen(QPen(color, 1));
    painter.drawLine(x1, y1, endX, endY);
}

// Every other pixel of a vertical line from y1 down to y2, y2 left out.
void DrawDottedVerticalLine(QPainter& painter, int x, int y1, int y2, const QColor& color)
{
    painter.setPen(QPen(color, 1));
    // With y1 0 and y2 7 the points fall at 0, 2, 4 and 6.
    for (int y = y1; y < y2; y += 2)
        painter.drawPoint(x, y);
}

// A filled rectangle with a one-pixel black outline, the right and bottom
// edges (x2 and y2) left out.
void DrawOutlinedRect(QPainter& painter, int x1, int y1, int x2, int y2, const QColor& fill)
{
    // An empty or inverted box draws nothing: a bar whose right edge ends at or left of x0, as for
    // a negative score, is not drawn.
    if (x2 <= x1 || y2 <= y1)
        return;
    // The outline comes from filling the whole box black and then the inside; a box 2 pixels wide
    // or high stays solid black.
    painter.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), kBlack);
    if (x2 - x1 > 2 && y2 - y1 > 2)
        painter.fillRect(QRect(x1 + 1, y1 + 1, x2 - x1 - 2, y2 - y1 - 2), fill);
}

// The height of the font's characters in pixels on the painter's device.
int AbsoluteFontHeight(const QFont& font, const QPaintDevice* device)
{
    // A font given in pixels is used as it is; one in points is converted at the device's dpi, 96
    // without a device, so 10 points gives 13.33, rounded to 13.
    if (font.pixelSize() > 0)
        return font.pixelSize();
    const int dpi = device ? device->logicalDpiY() : 96;
    return int(std::lround(font.pointSizeF() * dpi / 72.0));
}

class TScoreChartAccessible : public QAccessibleWidget
{
public:
    explicit TScoreChartAccessible(TScoreChart* chart)
        : QAccessibleWidget(chart, QAccessible::Chart)
    {
    }

    QString text(QAccessible::Text type) const override
    {
        // The value is always the figures; the name is the figures only when the widget has no
        // accessible name of its own.
        if ((type == QAccessible::Name && widget()->accessibleName().isEmpty()) || type == QAccessible::Value)
            return static_cast<const TScoreChart*>(widget())->FiguresText();
        return QAccessibleWidget::text(type);
    }
};

QAccessibleInterface* ScoreChartAccessibleFactory(const QString&, QObject* object)
{
    if (auto* chart = qobject_cast<TScoreChart*>(object))
        return new TScoreChartAccessible(chart);
    return nullptr;
}

} // namespace

TScoreChart::TScoreChart(QWidget* parent)
    : QWidget(parent)
{
    // A function-local static is initialised once per process, so the factory is installed only
    // with the first chart.
    static const bool accessible = (QAccessible::installFactory(ScoreChartAccessibleFactory), true);
    Q_UNUSED(accessible);
    setFocusPolicy(Qt::NoFocus);
}

void TScoreChart::SetScoreMode(int32_t value)
{
    SetValue(FScoreMode, value);
}

void TScoreChart::SetCandidateScore(int32_t value)
{
    SetValue(FCandidateScore, value);
}

void TScoreChart::SetRequiredScore(int32_t value)
{
    SetValue(FRequiredScore, value);
}

void TScoreChart::SetTextOffset(int32_t value)
{
    SetValue(FTextOffset, value);
}

void TScoreChart::SetBottomTextHeight(int32_t value)
{
    SetValue(FBottomTextHeight, value);
}

void TScoreChart::SetBarHeight(int32_t value)
{
    SetValue(FBarHeight, value);
}

void TScoreChart::SetValue(int32_t& field, int32_t value)
{
    if (field == value)
        return;
    field = value;
    update();
}

void TScoreChart::PaintTo(QPainter& painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const int w = width();
    const int h = height();
    painter.fillRect(QRect(0, 0, w, h), Qt::white);
    painter.setFont(font());

    // Sums in 64 bits: the properties are any int32.
    const int64_t t = FTextOffset;
    const int64_t b = FBottomTextHeight;
    const int64_t hb = FBarHeight / 2;
    const int x0 = int(t + 2);
    const int x1 = w - 15;
    const int plotWidth = x1 - x0;
    const int yBottom = int(h - b - 1);
    // Example for a 483 by 100 chart with BottomTextHeight 30 and BarHeight 20: yBottom is 69 and
    // third is 23, so the upper bar runs from y 10 to 30 and the lower one from 39 to 59.
    const int64_t third = (h - b) / 3;

    const auto barRight = [&](int32_t score) {
        // The +1 makes the excluded right edge fall just past the last scaled pixel. With
        // TextOffset 0 and width 483, x0 is 2 and plotWidth is 466, so score 700 gives
        // trunc(326.2) = 326 and a right edge of 329.
        return x0 + int(std::trunc(double(int64_t(plotWidth) * score) / 1000.0)) + 1;
    };
    const int y1 = int(third - 3);
    const int y2 = int(third * 2 + 3);

    const double d = plotWidth / 10.0;
    for (int i = 0; i <= 10; ++i) {
        const int x = int(std::trunc(x0 + i * d));
        if (i % 5 == 0)
            DrawLineTo(painter, x, 0, x, yBottom + 8, kBlack);
        else
            DrawDottedVerticalLine(painter, x, 0, yBottom - 1, kGray);
    }
    // Both horizontal lines end at the last grid line; DrawLineTo leaves out that end pixel, which
    // the vertical line already covers.
    const int gridRight = int(std::trunc(x0 + 10 * d));
    DrawLineTo(painter, x0, 0, gridRight, 0, kBlack);
    DrawLineTo(painter, x0, yBottom, gridRight, yBottom, kBlack);

    DrawOutlinedRect(painter, x0, int(y1 - hb), barRight(FRequiredScore), int(y1 + hb), kBlue);
    DrawOutlinedRect(painter, x0, int(y2 - hb), barRight(FCandidateScore), int(y2 + hb),
                     FCandidateScore < FRequiredScore ? kRed : kGreen);

    painter.setPen(kBlack);
    // A transparent background keeps the label text from blanking the grid behind it.
    painter.setBackgroundMode(Qt::TransparentMode);
    for (const TAxisLabel& label : AxisLabels(painter.device()))
        painter.drawText(label.Box, Qt::AlignLeft | Qt::AlignTop, label.Text);
    painter.restore();
}

std::vector<TScoreChart::TAxisLabel> TScoreChart::AxisLabels(const QPaintDevice* device) const
{
    const QFontMetrics metrics(font(), device);
    // Recomputes x0 and plotWidth as PaintTo does, in 64 bits, so the labels line up with the grid
    // lines.
    const int64_t x0 = int64_t(FTextOffset) + 2;
    const int64_t plotWidth = width() - 15 - x0;
    // The labels start 10 pixels below the bottom edge of the plot area.
    const int top = int(std::clamp<int64_t>(int64_t(height()) - FBottomTextHeight + 10, INT_MIN, INT_MAX));
    const int labelHeight = AbsoluteFontHeight(font(), device);
    const bool percent = FScoreMode == 0;
    const struct {
        QString Text;
        int64_t Left;
        int64_t Right;
    } labels[] = {
        { QStringLiteral("0"), x0 - 2, x0 + 28 },
        { percent ? QStringLiteral("50%") : QStringLiteral("500"), x0 + plotWidth / 2 - 9, x0 + plotWidth / 2 + 21 },
        { percent ? QStringLiteral("100%") : QStringLiteral("1000"), x0 + plotWidth - 15, x0 + plotWidth + 20 },
    };
    std::vector<TAxisLabel> out;
    for (const auto& label : labels) {
        // The right edge of the report's picture is only 5 pixels past the
        // end of the axis: the end label would be cut there. A glyph may
        // reach past its advance.
        const int extent
            = std::max(metrics.horizontalAdvance(label.Text), metrics.boundingRect(label.Text).right() + 1);
        // How far the text would pass the right edge: an end label at 453 with an extent of 35 in
        // a 483-pixel control overflows by 5, so its box moves to 448 through 483.
        const int64_t overflow = std::max<int64_t>(label.Left + extent - width(), 0);
        const int left = int(std::clamp<int64_t>(label.Left - overflow, INT_MIN, INT_MAX));
        const int right = int(std::clamp<int64_t>(label.Right - overflow, INT_MIN, INT_MAX));
        // A box whose shifted edges cross gets width 0 instead of a negative one.
        out.push_back({ label.Text, QRect(left, top, std::max(right - left, 0), labelHeight) });
    }
    return out;
}

QString TScoreChart::FiguresText() const
{
    const auto figure = [this](int32_t score) {
        // Mode 0 goes through FormatTenthsPercent; any other mode gives the score out of 1000, so
        // 625 reads "625/1000".
        return FScoreMode == 0 ? FormatTenthsPercent(score) : QStringLiteral("%1/1000").arg(score);
    };
    return LocalizedString(QStringLiteral("REQUIRED_SCORE")) + u' ' + figure(FRequiredScore) + QStringLiteral(", ")
        + LocalizedString(QStringLiteral("YOUR_SCORE")) + u' ' + figure(FCandidateScore);
}

void TScoreChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The screen and the report's image are drawn by the same PaintTo.
    PaintTo(painter);
}
