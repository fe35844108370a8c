/*
 * Tests TScoreChart, a widget that paints a frame and grid, a bar for the required score above a
 * bar for the candidate's, and axis labels under the plot. Most tests paint through
 * PaintReportChart into a fixed 483 by 100 image. They then compare chosen pixels, or the whole
 * label band, with what the chart should draw. The other tests check the defaults, the figures
 * text in the chosen language, that each axis label box holds its glyphs, and that only a changed
 * value brings a paint event.
 */
#include "examwindow/ScoreChart.h"
#include "tests/support/Bytes.h"
#include "tests/support/ClientStoreFixture.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTest>

#include <algorithm>

namespace {

// Colours the painted pixels are checked against: white ground, black lines and bar outlines, grey
// dotted grid, a blue required bar, and a candidate bar that is red below the required score and
// green at or above it.
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kGray = qRgb(0x80, 0x80, 0x80);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 0x80, 0);

// The report's chart: 483 by 100, no room left of the plot, 96 pixels per inch.
QImage PaintReportChart(int required, int candidate, int scoreMode = 1)
{
    TScoreChart chart;
    // A fixed font keeps label widths, and so the expected label band, the same on every system.
    chart.setFont(QFont(QStringLiteral("Arial"), 10));
    chart.resize(483, 100);
    chart.SetTextOffset(0);
    chart.SetScoreMode(scoreMode);
    chart.SetRequiredScore(required);
    chart.SetCandidateScore(candidate);
    QImage image(483, 100, QImage::Format_RGB32);
    // 3780 dots per metre times 0.0254 metres per inch gives 96.01, so font metrics resolve at 96
    // pixels per inch, as the report's chart does.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    // Magenta is none of the expected colours, so any pixel the chart leaves unpainted fails a
    // check.
    image.fill(Qt::magenta);
    QPainter painter(&image);
    // PaintTo draws straight into the painter, so no window has to be shown or exposed.
    chart.PaintTo(painter);
    return image;
}

struct Pixel
{
    int X;
    int Y;
    QRgb Color;
};

// Compares colours by QColor::name(), so a failure prints readable "#rrggbb" values, tagged with
// the row name and coordinates.
void ExpectPixels(const QImage& image, const std::vector<Pixel>& pixels, const char* name)
{
    for (const Pixel& p : pixels)
        EXPECT_EQ(QColor(image.pixel(p.X, p.Y)).name(), QColor(p.Color).name())
            << name << " at (" << p.X << ", " << p.Y << ")";
}

// The label band (y 77 on) drawn as the chart should: the three labels in
// their boxes, 13 pixels high from y 80, on white; the end label from x 453
// unless it would run past the right edge, then ending there.
QImage ExpectedLabelBand(const QString& middle, const QString& end)
{
    QImage image(483, 100, QImage::Format_RGB32);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(QFont(QStringLiteral("Arial"), 10));
    painter.setPen(Qt::black);
    const QFontMetrics metrics(painter.font(), &image);
    // The wider of the advance and the ink's right edge plus one is how far the end label reaches.
    // If that were 38, the label would start at 483 - 38 = 445 instead of 453.
    const int endLeft
        = std::min(453, 483 - std::max(metrics.horizontalAdvance(end), metrics.boundingRect(end).right() + 1));
    painter.drawText(QRect(0, 80, 30, 13), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("0"));
    painter.drawText(QRect(226, 80, 30, 13), Qt::AlignLeft | Qt::AlignTop, middle);
    painter.drawText(QRect(endLeft, 80, 35, 13), Qt::AlignLeft | Qt::AlignTop, end);
    painter.end();
    // Keeps rows 77 to 99, the 23 rows the label test crops from the painted chart.
    return image.copy(0, 77, 483, 23);
}

} // namespace

TEST(ScoreChart, StartsWithTheDefaults)
{
    TScoreChart chart;
    EXPECT_EQ(chart.ScoreMode(), 1);
    EXPECT_EQ(chart.CandidateScore(), 0);
    EXPECT_EQ(chart.RequiredScore(), 700);
    EXPECT_EQ(chart.TextOffset(), 100);
    EXPECT_EQ(chart.BottomTextHeight(), 30);
    EXPECT_EQ(chart.BarHeight(), 20);
    EXPECT_EQ(chart.focusPolicy(), Qt::NoFocus);
}

// The plot spans x 2 to 468, 466 pixels. The tenth lines fall at 2 + 46.6 k, truncated, so 10% is
// at 48.6, giving 48, and 90% is at 421.4, giving 421. The 50% line is solid at 2 + 233 = 235.
TEST(ScoreChart, DrawsTheWorkedGridAndFrame)
{
    const QImage image = PaintReportChart(700, 500);
    // Solid columns reach y 76 as ticks; dotted ones are grey on every other
    // pixel down to y 66.
    for (int x : { 2, 235, 468 })
        ExpectPixels(image, { { x, 1, kBlack }, { x, 68, kBlack }, { x, 76, kBlack }, { x, 77, kWhite } }, "solid");
    for (int x : { 48, 95, 141, 188, 281, 374, 421 })
        ExpectPixels(image, { { x, 2, kGray }, { x, 3, kWhite }, { x, 66, kGray }, { x, 68, kWhite },
                              { x, 70, kWhite }, { x + 1, 2, kWhite } },
                     "dotted");
    // The top line at y 0 and the bottom line at y 69 run from x 3 to 467, inside the outer solid
    // columns. The plot's inside and the far corner stay white.
    ExpectPixels(image, { { 3, 0, kBlack }, { 467, 0, kBlack }, { 1, 0, kWhite }, { 469, 0, kWhite },
                          { 3, 69, kBlack }, { 467, 69, kBlack }, { 469, 69, kWhite }, { 1, 69, kWhite },
                          { 100, 5, kWhite }, { 482, 99, kWhite } },
                 "top and bottom lines");
}

// Bars are 20 pixels high, the default bar height: the upper one is outlined from y 10 to 29, the
// lower one from y 39 to 58. A bar's right edge is 2 + 466 × score / 1000, truncated, so 700 ends
// at 328 and 500 at 235.
TEST(ScoreChart, DrawsBarsOverTheGrid)
{
    struct Row
    {
        const char* name;
        int required;
        int candidate;
        std::vector<Pixel> pixels;
    };
    const Row rows[] = {
        { "700 over 500",
          700,
          500,
          { { 2, 10, kBlack }, { 3, 11, kBlue }, { 48, 20, kBlue }, { 327, 28, kBlue }, { 328, 20, kBlack },
            { 329, 20, kWhite }, { 3, 29, kBlack }, { 3, 30, kWhite }, { 3, 9, kWhite },
            { 2, 39, kBlack }, { 3, 40, kRed }, { 234, 57, kRed }, { 235, 49, kBlack }, { 236, 49, kWhite },
            { 3, 58, kBlack }, { 3, 59, kWhite }, { 3, 38, kWhite } } },
        { "score 0 is one column",
          700,
          0,
          { { 2, 39, kBlack }, { 2, 49, kBlack }, { 2, 58, kBlack }, { 3, 49, kWhite }, { 2, 59, kBlack } } },
        { "score 1000 ends on the 100% line",
          700,
          1000,
          { { 467, 49, kGreen }, { 468, 49, kBlack }, { 469, 49, kWhite }, { 3, 49, kGreen } } },
        { "equal scores pass", 700, 700, { { 100, 49, kGreen }, { 328, 49, kBlack }, { 329, 49, kWhite } } },
    };
    for (const Row& row : rows)
        ExpectPixels(PaintReportChart(row.required, row.candidate), row.pixels, row.name);
}

// Score mode 0 labels the axis in percent and mode 1 in points out of 1000. Both are painted with
// a required 700 and a candidate 500.
TEST(ScoreChart, LabelsTheAxisInPercentOrOnTheScale)
{
    struct Row
    {
        const char* name;
        int scoreMode;
        const char* middle;
        const char* end;
    };
    const Row rows[] = { { "percent", 0, "50%", "100%" }, { "score", 1, "500", "1000" } };
    for (const Row& row : rows) {
        const QImage band = PaintReportChart(700, 500, row.scoreMode).copy(0, 77, 483, 23);
        // The band must match, pixel for pixel, a reference drawn with the same font, boxes and
        // alignment.
        EXPECT_EQ(band, ExpectedLabelBand(QLatin1String(row.middle), QLatin1String(row.end))) << row.name;
        // Ink between the boxes would be a label out of place.
        for (int y = 0; y < band.height(); ++y)
            for (int x : { 31, 100, 225, 257, 400, 445 })
                ASSERT_EQ(band.pixel(x, y), kWhite) << row.name << " at (" << x << ", " << y + 77 << ")";
    }
    // The labels start at y 80.
    const QImage image = PaintReportChart(700, 500, 0);
    // Counts ink in the first label box, left of x 30. Column 2, the zero line's column, is left
    // out. Ink above y 80 would put the labels too high.
    bool inkAbove80 = false;
    bool inkFrom80 = false;
    for (int y = 77; y < 100; ++y)
        for (int x = 0; x < 30; ++x)
            (y < 80 ? inkAbove80 : inkFrom80) |= image.pixel(x, y) != kWhite && x != 2;
    EXPECT_FALSE(inkAbove80);
    EXPECT_TRUE(inkFrom80);
}

// The client store fixture lets each row switch the current language before the text is read.
TEST(ScoreChart, ReadsItsFiguresInTheChosenLanguage)
{
    TClientStoreFixture store;
    struct Row {
        const char* language;
        int scoreMode;
        QString figures;
    };
    // 625 and 700 read as 62.5% and 70% in percent mode; German writes the decimal with a comma
    // and keeps the out-of-1000 form in score mode.
    const Row rows[] = {
        { "English", 0, QStringLiteral("Required Score 70%, Your Score 62.5%") },
        { "Deutsch", 0, QStringLiteral("Erforderliche Punktzahl 70%, Ihre Punktzahl 62,5%") },
        { "Deutsch", 1, QStringLiteral("Erforderliche Punktzahl 700/1000, Ihre Punktzahl 625/1000") },
    };
    for (const Row& row : rows) {
        store.Store().SetCurrentLanguage(QLatin1String(row.language));
        TScoreChart chart;
        chart.SetScoreMode(row.scoreMode);
        chart.SetRequiredScore(700);
        chart.SetCandidateScore(625);
        EXPECT_EQ(chart.FiguresText(), row.figures) << row.language << " " << row.scoreMode;
    }
}

TEST(ScoreChart, AxisLabelsShowWhole)
{
    TScoreChart chart;
    chart.setFont(QFont(QStringLiteral("Arial"), 10));
    chart.resize(483, 100);
    chart.SetTextOffset(0);
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(3780);
    device.setDotsPerMeterY(3780);
    // Metrics for the same 96 pixels per inch device the labels are laid out for.
    const QFontMetrics metrics(chart.font(), &device);
    for (int scoreMode : { 0, 1 }) {
        chart.SetScoreMode(scoreMode);
        for (const TScoreChart::TAxisLabel& label : chart.AxisLabels(&device)) {
            // Where the glyphs fall when drawn left- and top-aligned in the box.
            const QRect ink = metrics.tightBoundingRect(label.Text)
                                  .translated(label.Box.left(), label.Box.top() + metrics.ascent());
            EXPECT_TRUE(label.Box.contains(ink)) << label.Text.toStdString();
            EXPECT_TRUE(chart.rect().contains(ink)) << label.Text.toStdString();
            EXPECT_GE(label.Box.width(), metrics.horizontalAdvance(label.Text)) << label.Text.toStdString();
        }
    }
}

TEST(ScoreChart, RepaintsOnlyWhenAValueChanges)
{
    TScoreChart chart;
    chart.resize(200, 100);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    struct PaintCounter : QObject
    {
        int Count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            // Adds 1 for each paint event. Returning false lets every event through to the chart.
            Count += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    // Paints queued by showing the window are handled before the filter goes in, so only later
    // paints are counted.
    QCoreApplication::processEvents();
    chart.installEventFilter(&counter);
    // 700 and 20 are the values the chart already holds, so setting them must not schedule a
    // paint.
    chart.SetRequiredScore(700);
    chart.SetBarHeight(20);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.Count, 0);
    // 400 differs from the default 0, so a paint must arrive within five seconds.
    chart.SetCandidateScore(400);
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.Count > 0; }, 5000));
    EXPECT_EQ(chart.CandidateScore(), 400);
}
