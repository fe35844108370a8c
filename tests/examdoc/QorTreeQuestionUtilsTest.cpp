/*
 * Checks the pieces a tree question's picture is drawn from. Each test paints one piece onto a
 * white image with Drawn. It then compares the ink found inside a band or button face with font
 * metrics, or with exact pixel colours at corners and just outside the edges. The last test checks
 * that SetTreeLinesVisible switches the tree's buttons, root and lines together and leaves the
 * other options as they were.
 */
#include "examdoc/QorTreeQuestionUtils.h"
#include "foundation/TreeViewEx.h"
#include "platform/richtext/RVStyle.h"
#include "tests/support/ImageInk.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QRgb kPaper = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);

// Paints on a fresh RGB32 image filled with kPaper, so any pixel the drawing leaves untouched
// reads back as kPaper.
QImage Drawn(const QSize& size, const std::function<void(QPainter&)>& draw)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(kPaper));
    QPainter painter(&image);
    draw(painter);
    return image;
}

// Metrics of 10-point Liberation Sans as the pictures draw it.
QFontMetrics PictureMetrics(bool bold)
{
    // Measuring against a 1x1 QImage gives metrics at the image's resolution rather than the
    // screen's, so they match text painted onto the pictures.
    const QImage device(1, 1, QImage::Format_RGB32);
    QFont font(QStringLiteral("Liberation Sans"), 10);
    font.setBold(bold);
    return QFontMetrics(font, &device);
}

// Ink where the metrics put it; centring may round either way across.
void ExpectInk(const QRect& actual, const QRect& expected, int acrossSlack, const char* what)
{
    // Only left and right get slack, because centring may round half a pixel either way; top and
    // bottom must match exactly, since the vertical place follows the ascent.
    EXPECT_NEAR(actual.left(), expected.left(), acrossSlack) << what;
    EXPECT_NEAR(actual.right(), expected.right(), acrossSlack) << what;
    EXPECT_EQ(actual.top(), expected.top()) << what;
    EXPECT_EQ(actual.bottom(), expected.bottom()) << what;
}

QRgb Face()
{
    // The button-face colour is the background that Ink is told to ignore inside bands and
    // buttons.
    return ColorToQColor(clBtnFace).rgb();
}

} // namespace

TEST(TreeQuestionPicture, TitleIsBoldAndWrapsInsideItsBand)
{
    const QFontMetrics bold = PictureMetrics(true);
    // A band 120 wide and 33 high at (10, 10), inside a 200x60 picture with room around it.
    const QRect band(10, 10, 120, 33);

    const QImage word = Drawn({ 200, 60 }, [&](QPainter& p) { DrawTreeTitle(p, band, QStringLiteral("Shelves")); });
    // A single word stays on one line. Its tight bounds are shifted so that the baseline lies one
    // ascent below the band's top, starting at x = 10.
    ExpectInk(Ink(word, band, Face()),
        bold.tightBoundingRect(QStringLiteral("Shelves")).translated(band.left(), band.top() + bold.ascent()), 0,
        "one bold word from the top left");
    // The band is filled with the face colour even where no ink falls, while the pixels just
    // beside its left edge and just past its bottom-right corner stay paper.
    EXPECT_EQ(word.pixel(band.topLeft()), Face());
    EXPECT_EQ(word.pixel(band.left() - 1, band.top()), kPaper);
    EXPECT_EQ(word.pixel(band.right() + 1, band.bottom()), kPaper);

    const QString title = QStringLiteral("Where each part belongs");
    // Together the two asserts keep the title wider than the band but under 2 * 120 - 40 = 200
    // pixels, so it needs two lines and no more.
    ASSERT_GT(bold.horizontalAdvance(title), band.width());
    ASSERT_LT(bold.horizontalAdvance(title), 2 * band.width() - 40);
    const QImage wrapped = Drawn({ 200, 60 }, [&](QPainter& p) { DrawTreeTitle(p, band, title); });
    const QRect ink = Ink(wrapped, band, Face());
    // Two lines, neither past the band's right edge.
    EXPECT_GT(ink.bottom(), band.top() + bold.lineSpacing() + bold.ascent() - bold.xHeight());
    EXPECT_LE(ink.right(), band.right());
}

TEST(TreeQuestionPicture, FrameIsAnOutlineAlongTheEdges)
{
    // A frame at (5, 5) sized 20x10 covers x 5..24 and y 5..14. Its corners must be shadow, while
    // pixels one step inside or outside stay paper, so only a one-pixel outline is drawn.
    const QImage image = Drawn({ 40, 30 }, [](QPainter& p) { DrawTreeFrame(p, QRect(5, 5, 20, 10)); });
    const QRgb shadow = ColorToQColor(clBtnShadow).rgb();
    for (const QPoint corner : { QPoint(5, 5), QPoint(24, 5), QPoint(5, 14), QPoint(24, 14) })
        EXPECT_EQ(image.pixel(corner), shadow) << corner.x() << "," << corner.y();
    for (const QPoint off : { QPoint(6, 6), QPoint(23, 13), QPoint(25, 5), QPoint(5, 15), QPoint(4, 5) })
        EXPECT_EQ(image.pixel(off), kPaper) << off.x() << "," << off.y();
}

TEST(TreeQuestionPicture, OrderButtonsStackTwoButtonsWithTheirImagesGreyed)
{
    QPixmap arrow(9, 6);
    arrow.fill(Qt::blue);
    const QImage image
        = Drawn({ 60, 70 }, [&](QPainter& p) { DrawOrderButtons(p, { arrow, arrow }, QPoint(9, 20)); });
    const QRgb highlight = ColorToQColor(clBtnHighlight).rgb();
    // Buttons drawn from (9, 20) have tops at 20 and 39. Each runs from a highlight corner at its
    // top-left to a black corner at (26, top + 17), and row 38 between them stays paper.
    for (const int top : { 20, 39 }) {
        EXPECT_EQ(image.pixel(9, top), highlight) << top;
        EXPECT_EQ(image.pixel(26, top + 17), kBlack) << top;
        EXPECT_EQ(image.pixel(27, top), kPaper) << top;
        // The image inside the face, 4 across and 6 down.
        const QRect face(11, top + 2, 14, 14);
        // A 9x6 arrow lands 4 pixels right of and 6 below the button's corner, e.g. at (13, 26)
        // for the top button at 20.
        EXPECT_EQ(Ink(image, face, Face()), QRect(13, top + 6, 9, 6)) << top;
        const QColor greyed = image.pixelColor(17, top + 8);
        // The blue arrow comes out greyed, so its red and blue channels end up within 16 of each
        // other.
        EXPECT_NEAR(greyed.red(), greyed.blue(), 16) << top;
    }
    EXPECT_EQ(image.pixel(9, 38), kPaper);

    // With no images, the second button's face (top 39, face from 41) holds no ink.
    const QImage bare = Drawn({ 60, 70 }, [](QPainter& p) { DrawOrderButtons(p, {}, QPoint(9, 20)); });
    EXPECT_TRUE(Ink(bare, QRect(11, 41, 14, 14), Face()).isNull());
}

TEST(TreeQuestionPicture, PushButtonCentresItsTextThreePixelsBelowTheTop)
{
    const QFontMetrics regular = PictureMetrics(false);
    const QString text = QStringLiteral("Remove >>");
    const QPoint at(30, 10);
    const QImage image = Drawn({ 140, 50 }, [&](QPainter& p) { DrawPushButton(p, at, text, 75); });
    EXPECT_EQ(image.pixel(at), ColorToQColor(clBtnHighlight).rgb());
    // At (30, 10) with width 75, the button's black bottom-right corner is at offset (74, 22), so
    // it is 75x23 with paper beyond.
    EXPECT_EQ(image.pixel(at + QPoint(74, 22)), kBlack);
    EXPECT_EQ(image.pixel(at + QPoint(75, 22)), kPaper);
    EXPECT_EQ(image.pixel(at + QPoint(74, 23)), kPaper);

    // Centred by advance: if the text advances 61 pixels, left = 30 + (75 - 61) / 2 = 37. The
    // baseline is 3 pixels below the top plus the ascent.
    const int left = at.x() + (75 - regular.horizontalAdvance(text)) / 2;
    ExpectInk(Ink(image, QRect(at + QPoint(2, 2), QSize(71, 19)), Face()),
        regular.tightBoundingRect(text).translated(left, at.y() + 3 + regular.ascent()), 1, "regular text");
}

TEST(TreeQuestionPicture, TreeLinesButtonsAndRootGoTogether)
{
    TTreeViewEx tree;
    TVirtualTreeOptions options;
    options.HideSelection = true;
    tree.SetTreeOptions(options);
    SetTreeLinesVisible(tree, false);
    // Hiding the lines also clears buttons and root, and HideSelection set earlier is expected to
    // survive both calls.
    options.ShowButtons = options.ShowRoot = options.ShowTreeLines = false;
    EXPECT_EQ(tree.TreeOptions(), options);
    SetTreeLinesVisible(tree, true);
    options.ShowButtons = options.ShowRoot = options.ShowTreeLines = true;
    EXPECT_EQ(tree.TreeOptions(), options);
}
