/*
 * Exercises the item-review grid in two layers. Free functions for layout, key navigation, hit
 * testing, scrolling, cell text, colours and marker letters are checked against tables of
 * hand-traced numbers. A shown TItemReview is then checked end to end through its scroll bar,
 * selection, pick callback, painted pixels, tooltips and accessible names. Most numeric cases
 * share one geometry: 45 cells of 220 by 18 pixels in a 600 by 370 client with 5-pixel margins, so
 * the same figures recur from test to test. Pixel checks rely on an unantialiased font and a
 * palette whose roles all differ, so each painted pixel shows which colour role drew it.
 */
#include "examwindow/ItemReview.h"

#include "foundation/QorClientLocalizationStore.h"
#include "platform/Exceptions.h"
#include "tests/support/ClientStoreFixture.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The hit-test cases bear out 5-pixel margins and 220 by 18 cells: (4,10) and (10,4) miss, (6,6)
// is cell 0 and (224,22) is its last pixel.
const TItemReviewMetrics kExamMetrics { 5, 5, 5, 5, 220, 18 };
// 45 cells in 20 rows: columns of 20, 20 and 5.
const TItemReviewLayout kThreeColumns { 20, 3, 670, 669, 220 };
// Every field is zero, for checking how the helpers behave when a layout has no rows or columns.
const TItemReviewLayout kNoRows {};

// Forces alpha to 255 so a pixel from any image format compares equal to QColor::rgb(), which is
// always opaque.
QRgb Opaque(QRgb pixel)
{
    return qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel));
}

// Every role the grid paints with in a colour of its own.
QPalette DistinctPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Base, QColor(230, 230, 250));
    palette.setColor(QPalette::Text, QColor(10, 20, 90));
    palette.setColor(QPalette::Highlight, QColor(40, 60, 200));
    palette.setColor(QPalette::HighlightedText, QColor(250, 240, 230));
    palette.setColor(QPalette::Button, QColor(180, 170, 160));
    return palette;
}

// Scans the area inclusively and stops at the first pixel whose opaque colour matches; used for
// glyphs, whose exact pixels depend on the font.
bool HasPixel(const QImage& image, const QRect& area, const QColor& colour)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (Opaque(image.pixel(x, y)) == colour.rgb())
                return true;
    return false;
}

// With antialiasing off, glyph pixels take the pen colour alone without blended shades; the exact
// image comparisons and colour searches below need that.
QFont SharpFont()
{
    QFont font(QStringLiteral("Liberation Sans"), 10);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// Magenta is none of the colours the tests expect, so any pixel the cell leaves unpainted shows up
// as a mismatch.
QImage CellImage(const TReviewItem& item, int index, const TReviewCellColors& colors)
{
    QImage image(220, 18, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    painter.setFont(SharpFont());
    PaintReviewCell(painter, image.rect(), index, item, colors, DistinctPalette());
    return image;
}

// What the cell shows right of textLeft: text single-line in that colour.
QImage TextStrip(const QString& text, int textLeft, const TReviewCellColors& colors)
{
    QImage image(220, 18, QImage::Format_RGB32);
    image.fill(colors.Background);
    QPainter painter(&image);
    painter.setFont(SharpFont());
    painter.setPen(colors.Text);
    // The clip runs from x = textLeft to 218 and y = 1 to 16, as ReviewCellTextRect gives for a
    // cell at the origin: for textLeft 98 the width is 121.
    painter.drawText(QRect(textLeft, 1, 219 - textLeft, 16), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        text);
    // Only the part from textLeft to the cell's right edge is returned, so the comparison ignores
    // the markers and number to its left.
    return image.copy(textLeft, 0, 220 - textLeft, 18);
}

// A grid whose client area is exactly client, shown so that it scrolls.
void ShowWithClient(TItemReview& grid, QSize client)
{
    // Adds the scroll bar's hinted height as a first guess, since the content will be wider than
    // the client and the bar takes its height from the viewport.
    grid.resize(client + QSize(0, grid.horizontalScrollBar()->sizeHint().height()));
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    // Grows or shrinks the widget by whatever the viewport still lacks, which takes in the frame
    // and the real bar height; the assertion then proves the client is exact.
    grid.resize(grid.size() + client - grid.viewport()->size());
    ASSERT_EQ(grid.viewport()->size(), client);
}

TEST(ItemReview, KeysMoveTheSelection)
{
    // Each case gives the key, the selection before it and the selection expected after it, with
    // 45 cells throughout.
    struct Row { const char* name; int key; int selected; int expected; const TItemReviewLayout* layout; };
    // With 20 rows, Right adds 20 and clamps to 44, so 39 goes to 44, not 59. Left subtracts 20
    // but stays put in the first column. A page is ten cells, clamped to 0 and 44. Up and Down
    // step by one across column boundaries, so 19 down is 20. With no selection, Down and PageUp
    // land on 0 and Right on 19, while Up and Left keep −1. With no rows, Left and Right do
    // nothing but Down still steps.
    const std::vector<Row> rows = {
        { "RightFromBottomOfFirstColumn", Qt::Key_Right, 19, 39, &kThreeColumns },
        { "RightFromBottomOfSecondColumnGoesToLast", Qt::Key_Right, 39, 44, &kThreeColumns },
        { "RightInLastColumnStays", Qt::Key_Right, 44, 44, &kThreeColumns },
        { "LeftInFirstColumnStays", Qt::Key_Left, 3, 3, &kThreeColumns },
        { "LeftToSameRow", Qt::Key_Left, 23, 3, &kThreeColumns },
        { "PageDownStopsAtLast", Qt::Key_PageDown, 40, 44, &kThreeColumns },
        { "PageDown", Qt::Key_PageDown, 5, 15, &kThreeColumns },
        { "PageUpStopsAtFirst", Qt::Key_PageUp, 5, 0, &kThreeColumns },
        { "PageUp", Qt::Key_PageUp, 30, 20, &kThreeColumns },
        { "Home", Qt::Key_Home, 30, 0, &kThreeColumns },
        { "End", Qt::Key_End, 3, 44, &kThreeColumns },
        { "Up", Qt::Key_Up, 10, 9, &kThreeColumns },
        { "UpAtFirstStays", Qt::Key_Up, 0, 0, &kThreeColumns },
        { "Down", Qt::Key_Down, 19, 20, &kThreeColumns },
        { "DownAtLastStays", Qt::Key_Down, 44, 44, &kThreeColumns },
        { "OtherKey", Qt::Key_A, 7, 7, &kThreeColumns },
        { "DownWithoutSelection", Qt::Key_Down, -1, 0, &kThreeColumns },
        { "RightWithoutSelection", Qt::Key_Right, -1, 19, &kThreeColumns },
        { "UpWithoutSelection", Qt::Key_Up, -1, -1, &kThreeColumns },
        { "LeftWithoutSelection", Qt::Key_Left, -1, -1, &kThreeColumns },
        { "PageUpWithoutSelection", Qt::Key_PageUp, -1, 0, &kThreeColumns },
        { "LeftWithoutRows", Qt::Key_Left, 23, 23, &kNoRows },
        { "RightWithoutRows", Qt::Key_Right, 23, 23, &kNoRows },
        { "DownWithoutRows", Qt::Key_Down, 23, 24, &kNoRows },
    };
    // The case name is streamed into each failure so failing cases inside the loop can be told
    // apart.
    for (const Row& row : rows)
        EXPECT_EQ(ItemReviewKeySelection(row.key, row.selected, 45, *row.layout), row.expected) << row.name;
    // With no cells even End yields −1.
    EXPECT_EQ(ItemReviewKeySelection(Qt::Key_End, -1, 0, kNoRows), -1) << "no cells";
}

TEST(ItemReview, LayoutFillsColumnsDownThenAcross)
{
    struct Row { const char* name; QSize client; int count; TItemReviewLayout expected; };
    // Rows are (client height − 10) / 18 and columns the count divided by rows, rounded up. When
    // the columns need less than the client, as 2 × 220 + 10 = 450 < 600, the cells widen to share
    // it in whole pixels: (600 − 10) / 2 = 295, and 601 also gives 295. RangeMax is 10 + columns ×
    // width − 1. ContentWidth here is the client width unless the columns are wider.
    const std::vector<Row> rows = {
        { "ThreeColumnsWiderThanTheClient", { 600, 370 }, 45, kThreeColumns },
        { "TwoColumnsShareTheClient", { 600, 370 }, 40, { 20, 2, 600, 599, 295 } },
        { "SharedInWholePixels", { 601, 370 }, 40, { 20, 2, 601, 599, 295 } },
        { "ColumnsThatJustFitStay", { 450, 370 }, 40, { 20, 2, 450, 449, 220 } },
        { "OneRowTakesTheWidth", { 600, 28 }, 1, { 1, 1, 600, 599, 590 } },
        { "NoCells", { 600, 370 }, 0, { 0, 0, 600, 599, 220 } },
        { "TooLowKeepsThePrevious", { 600, 27 }, 45, { 7, 9, 1000, 999, 240 } },
    };
    for (const Row& row : rows) {
        // The previous layout differs from every expected result except the too-low case, where
        // (27 − 10) / 18 gives no whole row and that layout comes back unchanged.
        const TItemReviewLayout layout
            = ItemReviewLayout(row.client, kExamMetrics, row.count, { 7, 9, 1000, 999, 240 });
        // Fields are compared one by one so a failure names the field that differs.
        EXPECT_EQ(layout.ItemRows, row.expected.ItemRows) << row.name;
        EXPECT_EQ(layout.ItemCols, row.expected.ItemCols) << row.name;
        EXPECT_EQ(layout.ContentWidth, row.expected.ContentWidth) << row.name;
        EXPECT_EQ(layout.RangeMax, row.expected.RangeMax) << row.name;
        EXPECT_EQ(layout.ItemWidth, row.expected.ItemWidth) << row.name;
    }
}

TEST(ItemReview, HitTestFindsOnlyCells)
{
    struct Row { const char* name; QPoint point; int scroll; int expected; };
    // Cells begin at x and y 5 with no gap between columns or rows, so (225,5) is the top of
    // column 1, index 20. (445,77) is row (77 − 5) / 18 = 4 of column 2, index 44, while row 5
    // there would be index 45, past the count. y 365 = 5 + 20 × 18 is below the last row and x 665
    // = 5 + 3 × 220 right of the last column. A scroll of 70 is added to x, so (375,77) hits the
    // same cell as (445,77).
    const std::vector<Row> rows = {
        { "FirstCell", { 6, 6 }, 0, 0 },
        { "LastPixelOfFirstCell", { 224, 22 }, 0, 0 },
        { "SecondColumn", { 225, 5 }, 0, 20 },
        { "LastCell", { 445, 77 }, 0, 44 },
        { "BeyondTheCount", { 445, 95 }, 0, -1 },
        { "LeftMargin", { 4, 10 }, 0, -1 },
        { "TopMargin", { 10, 4 }, 0, -1 },
        { "BelowTheLastRow", { 10, 365 }, 0, -1 },
        { "RightOfTheLastColumn", { 665, 10 }, 0, -1 },
        { "ScrolledIntoTheFirstColumn", { 5, 10 }, 70, 0 },
        { "ScrolledToTheLastCell", { 375, 77 }, 70, 44 },
    };
    for (const Row& row : rows)
        EXPECT_EQ(ItemReviewHitTest(row.point, row.scroll, kExamMetrics, kThreeColumns, 45), row.expected) << row.name;
    // With zero rows no point can hit a cell.
    EXPECT_EQ(ItemReviewHitTest({ 10, 10 }, 0, kExamMetrics, kNoRows, 45), -1) << "no rows";
}

TEST(ItemReview, ScrollingShowsTheCellAndStepsByTheRange)
{
    struct ShowRow { const char* name; int index; int position; int rows; int expected; };
    // Index 44 needs its column's right edge plus the margin, 5 + 3 × 220 + 5 = 670, inside 600
    // pixels, hence 70. Index 3's column starts at 5, so the view returns to 0. Index 25 in column
    // 1 spans 225 to 444 and already fits.
    const std::vector<ShowRow> showRows = {
        { "LastColumnScrollsRight", 44, 0, 20, 70 },
        { "FirstColumnScrollsBack", 3, 70, 20, 0 },
        { "ShownCellStays", 25, 0, 20, 0 },
        { "NoRowsStays", 44, 0, 0, 0 },
    };
    for (const ShowRow& row : showRows)
        EXPECT_EQ(ItemReviewScrollToShow(row.index, row.position, 600, kExamMetrics, row.rows), row.expected)
            << row.name;

    using enum QAbstractSlider::SliderAction;
    struct StepRow { const char* name; QAbstractSlider::SliderAction action; int position; int expected; };
    // With range 669 a line step is a tenth, 66, and a page a fifth, 133, in integer division.
    // Results are clamped to 0 and 669, so 200 − 133 = 67 and 600 + 133 stops at 669. To-minimum
    // goes to 0 while to-maximum leaves the position alone.
    const std::vector<StepRow> stepRows = {
        { "LineRight", SliderSingleStepAdd, 0, 66 },
        { "LineLeftStopsAtZero", SliderSingleStepSub, 10, 0 },
        { "PageRight", SliderPageStepAdd, 0, 133 },
        { "PageLeft", SliderPageStepSub, 200, 67 },
        { "PageRightStopsAtTheRange", SliderPageStepAdd, 600, 669 },
        { "LeftEdge", SliderToMinimum, 300, 0 },
        { "RightEdgeDoesNothing", SliderToMaximum, 5, 5 },
    };
    for (const StepRow& row : stepRows)
        EXPECT_EQ(ItemReviewScrollStep(row.action, row.position, 669), row.expected) << row.name;
}

TEST(ItemReview, CellTextsShowWholeOrEndInAnEllipsis)
{
    // Widths are measured in the same font the cut is made with, so whole is the exact advance of
    // all 25 letters.
    const QFontMetrics metrics(SharpFont());
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY");
    const int whole = metrics.horizontalAdvance(letters);
    const QChar ellipsis(0x2026);
    struct Row { const char* name; QString text; int width; bool cut; };
    const std::vector<Row> rows = {
        { "Fits", letters, whole + 40, false },
        { "FitsExactly", letters, whole, false },
        { "OnePixelShort", letters, whole - 1, true },
        { "HalfTheRoom", letters, whole / 2, true },
        { "Empty", QString(), 10, false },
    };
    for (const Row& row : rows) {
        const QString shown = ReviewCellText(row.text, metrics, row.width);
        // In every case the shown text must be no wider than the room given.
        EXPECT_LE(metrics.horizontalAdvance(shown), row.width) << row.name;
        if (row.cut) {
            EXPECT_TRUE(shown.endsWith(ellipsis)) << row.name;
            // chopped(1) drops the ellipsis, so what is left must be a prefix of the original
            // text.
            EXPECT_TRUE(row.text.startsWith(shown.chopped(1))) << row.name;
        } else {
            EXPECT_EQ(shown, row.text) << row.name;
        }
    }
    // The text part keeps one pixel clear at the top, bottom and right, and starts 98 pixels in
    // when the incomplete box is shown, 80 otherwise: 10 + 98 = 108, ending at 228, one left of
    // the cell's last column 229.
    EXPECT_EQ(ReviewCellTextRect(QRect(10, 20, 220, 18), true), QRect(108, 21, 121, 16));
    EXPECT_EQ(ReviewCellTextRect(QRect(10, 20, 220, 18), false), QRect(90, 21, 139, 16));
}

TEST(ItemReview, CellColoursFollowSelectionFocusAndAnswer)
{
    const QPalette palette = DistinctPalette();
    const QColor text = palette.color(QPalette::Text);
    const QColor highlightText = palette.color(QPalette::HighlightedText);
    const QColor highlight = palette.color(QPalette::Highlight);
    const QColor face = palette.color(QPalette::Button);
    const QColor lime(0, 255, 0), green(0, 128, 0), red(255, 0, 0), white(255, 255, 255), black(0, 0, 0);
    struct Row { const char* name; bool selected, focused, showAnswer, correct, staticItem; QColor text, background; };
    // Unselected cells are white, not Base, and selection takes Highlight with focus and Button
    // without. With answers shown the text turns green or red, and a correct answer on a focused
    // selection turns lime. Static items ignore the answer: white on Highlight when selected,
    // black on white otherwise.
    const std::vector<Row> rows = {
        { "Plain", false, true, false, false, false, text, white },
        { "SelectedFocused", true, true, false, false, false, highlightText, highlight },
        { "SelectedUnfocused", true, false, false, false, false, text, face },
        { "AnswerCorrect", false, true, true, true, false, green, white },
        { "AnswerIncorrect", false, true, true, false, false, red, white },
        { "AnswerCorrectSelectedFocused", true, true, true, true, false, lime, highlight },
        { "AnswerIncorrectSelectedFocused", true, true, true, false, false, red, highlight },
        { "AnswerCorrectSelectedUnfocused", true, false, true, true, false, green, face },
        { "StaticSelected", true, true, true, true, true, white, highlight },
        { "StaticUnselected", false, false, true, false, true, black, white },
    };
    for (const Row& row : rows) {
        // Only the fields that decide the colours are set, and the item is left complete so no
        // incomplete box is drawn.
        TReviewItem item;
        item.Incomplete = false;
        item.IsCorrect = row.correct;
        item.StaticItem = row.staticItem;
        const TReviewCellColors colors = ReviewCellColors(item, row.selected, row.focused, row.showAnswer, palette);
        const QImage image = CellImage(item, 6, colors);
        // (40,9) lies between the marked-box area and the number, and (219,17) is the cell's
        // bottom-right pixel, so together they show the background fills the whole rectangle.
        EXPECT_EQ(Opaque(image.pixel(40, 9)), row.background.rgb()) << row.name;
        EXPECT_EQ(Opaque(image.pixel(219, 17)), row.background.rgb()) << row.name;
        // The number's glyphs are searched for rather than pinned, since their pixels depend on
        // the font.
        EXPECT_TRUE(HasPixel(image, QRect(50, 0, 20, 18), row.text)) << row.name << ": number";
    }
}

TEST(ItemReview, MarkersAndReviewTextsTakeTheirPlaces)
{
    const QPalette palette = DistinctPalette();
    // Narrow letters, so that the whole text fits in the cell.
    const QString text = QStringLiteral("ijlijlijlijlijlijlijlijlW");
    // Both flags are set so the marked box, the incomplete box and the review text are all drawn
    // in one cell.
    TReviewItem item;
    item.Marked = true;
    item.Incomplete = true;
    item.ReviewString = text;
    // Unselected, unfocused and without answers, so the plain colours apply.
    const TReviewCellColors colors = ReviewCellColors(item, false, false, false, palette);
    const QImage incomplete = CellImage(item, 0, colors);

    const QColor yellow(255, 255, 0), red(255, 0, 0);
    struct Row { const char* name; QPoint at; QColor expected; };
    // The marked box fills x 20 to 35, y 2 to 15 in yellow and the incomplete box x 80 to 90 in
    // red; the pixels just outside each must keep the background.
    const std::vector<Row> rows = {
        { "MarkTopLeft", { 20, 2 }, yellow },
        { "MarkBottomRight", { 35, 15 }, yellow },
        { "LeftOfMark", { 19, 9 }, colors.Background },
        { "RightOfMark", { 36, 9 }, colors.Background },
        { "AboveMark", { 27, 1 }, colors.Background },
        { "BelowMark", { 27, 16 }, colors.Background },
        { "IncompleteTopLeft", { 80, 2 }, red },
        { "IncompleteBottomRight", { 90, 15 }, red },
        { "RightOfIncomplete", { 91, 9 }, colors.Background },
    };
    for (const Row& row : rows)
        EXPECT_EQ(Opaque(incomplete.pixel(row.at)), row.expected.rgb()) << row.name;
    // The marked letter is drawn in Text and the incomplete letter in HighlightedText, each
    // searched for inside its box's border.
    EXPECT_TRUE(HasPixel(incomplete, QRect(21, 3, 14, 12), palette.color(QPalette::Text))) << "M";
    EXPECT_TRUE(HasPixel(incomplete, QRect(81, 3, 9, 12), palette.color(QPalette::HighlightedText))) << "I";
    // With the incomplete box the text starts at 98, and the strip from there must match the text
    // drawn alone, so nothing else paints over it.
    EXPECT_EQ(incomplete.copy(98, 0, 122, 18), TextStrip(text, 98, colors));

    item.Incomplete = false;
    const QImage complete = CellImage(item, 0, colors);
    // Without the incomplete box the text moves left to 80 and no red is left in the box's place.
    EXPECT_EQ(complete.copy(80, 0, 140, 18), TextStrip(text, 80, colors));
    EXPECT_FALSE(HasPixel(complete, QRect(80, 2, 11, 14), red));
}

TEST(ItemReview, LettersComeFromTheLegendCaptions)
{
    // Captions are trimmed to their letter, so " M " gives "M"; a blank or empty caption falls
    // back to M and I.
    const struct
    {
        const char* Name;
        QString MarkedCaption;
        QString IncompleteCaption;
        QString Marked;
        QString Incomplete;
    } rows[] = {
        { "English", QStringLiteral(" M "), QStringLiteral("I"), QStringLiteral("M"), QStringLiteral("I") },
        { "German", QStringLiteral("M"), QStringLiteral("U"), QStringLiteral("M"), QStringLiteral("U") },
        { "Russian", QStringLiteral("\u041E"), QStringLiteral("\u041D"), QStringLiteral("\u041E"),
            QStringLiteral("\u041D") },
        { "Blank", QStringLiteral(" "), QString(), QStringLiteral("M"), QStringLiteral("I") },
    };
    for (const auto& row : rows) {
        const TReviewCellLetters letters = ReviewCellLetters(row.MarkedCaption, row.IncompleteCaption);
        EXPECT_EQ(letters.Marked, row.Marked) << row.Name;
        EXPECT_EQ(letters.Incomplete, row.Incomplete) << row.Name;
    }
}

TEST(ItemReview, BoxesShowTheLettersTheyAreGiven)
{
    const QPalette palette = DistinctPalette();
    TReviewItem item;
    item.Marked = true;
    item.Incomplete = true;
    const TReviewCellColors colors = ReviewCellColors(item, false, false, false, palette);
    // The marked box, then the incomplete box, as the cell lays them out.
    const struct
    {
        // Box is the area compared between images; Text is the rectangle the letter is centred in,
        // which for the marked box is taller than its fill.
        QRect Box;
        QRect Text;
        QColor Fill;
        QColor Pen;
    } boxes[] = {
        { QRect(20, 2, 16, 14), QRect(20, 1, 16, 17), QColor(255, 255, 0), palette.color(QPalette::Text) },
        { QRect(80, 2, 11, 14), QRect(80, 2, 11, 14), QColor(255, 0, 0), palette.color(QPalette::HighlightedText) },
    };
    // Builds the box as it should look alone, background then fill then the centred letter, and
    // returns just the box so the rest of the cell plays no part.
    const auto expected = [&](int box, const QString& letter) {
        QImage image(220, 18, QImage::Format_RGB32);
        image.fill(colors.Background);
        QPainter painter(&image);
        painter.setFont(SharpFont());
        painter.fillRect(boxes[box].Box, boxes[box].Fill);
        painter.setPen(boxes[box].Pen);
        painter.drawText(boxes[box].Text, Qt::AlignCenter | Qt::TextSingleLine, letter);
        return image.copy(boxes[box].Box);
    };
    // Cyrillic letters whose drawings differ from Latin M and I, as the last two checks prove, so
    // the loop's comparisons depend on the letter given.
    const TReviewCellLetters russian { QStringLiteral("\u041E"), QStringLiteral("\u041D") };
    const struct
    {
        // The English case passes default-constructed letters.
        const char* Name;
        TReviewCellLetters Letters;
    } rows[] = {
        { "English", {} },
        { "German", { QStringLiteral("M"), QStringLiteral("U") } },
        { "Russian", russian },
    };
    for (const auto& row : rows) {
        QImage cell(220, 18, QImage::Format_RGB32);
        cell.fill(Qt::magenta);
        QPainter painter(&cell);
        painter.setFont(SharpFont());
        // Here PaintReviewCell also gets the letters as a last argument; the other tests call it
        // without them.
        PaintReviewCell(painter, cell.rect(), 0, item, colors, palette, row.Letters);
        painter.end();
        EXPECT_EQ(cell.copy(boxes[0].Box), expected(0, row.Letters.Marked)) << row.Name;
        EXPECT_EQ(cell.copy(boxes[1].Box), expected(1, row.Letters.Incomplete)) << row.Name;
    }
    EXPECT_NE(expected(0, russian.Marked), expected(0, QStringLiteral("M")));
    EXPECT_NE(expected(1, russian.Incomplete), expected(1, QStringLiteral("I")));
}

TEST(ItemReview, DefaultsAndSelectionBounds)
{
    TItemReview grid;
    EXPECT_EQ(grid.LeftMargin(), 5);
    EXPECT_EQ(grid.BottomMargin(), 5);
    EXPECT_EQ(grid.ItemWidth(), 180);
    EXPECT_EQ(grid.ItemHeight(), 18);
    EXPECT_EQ(grid.SelectedIndex(), -1);
    EXPECT_FALSE(grid.ShowAnswer());
    EXPECT_EQ(grid.BorderStyle(), TFlatBorderStyle::None);
    EXPECT_EQ(grid.focusPolicy(), Qt::StrongFocus);

    // Zero and negative sizes are refused and the previous values stay.
    grid.SetItemWidth(0);
    grid.SetItemHeight(-3);
    EXPECT_EQ(grid.ItemWidth(), 180) << "refused";
    EXPECT_EQ(grid.ItemHeight(), 18) << "refused";

    grid.SetItemCount(45);
    struct Row { const char* name; int from; int value; int expected; };
    // An index outside 0 to 44, such as 45 or −2, sets the selection to −1 instead of clamping;
    // each case first selects another index so that the change shows.
    const std::vector<Row> rows = {
        { "LastCell", -1, 44, 44 },
        { "PastTheCount", 10, 45, -1 },
        { "BelowMinusOne", 10, -2, -1 },
        { "None", 10, -1, -1 },
        { "FirstCell", 10, 0, 0 },
    };
    for (const Row& row : rows) {
        grid.SetSelectedIndex(row.from);
        grid.SetSelectedIndex(row.value);
        EXPECT_EQ(grid.SelectedIndex(), row.expected) << row.name;
    }

    // GetReviewItem and ReviewItems both reach a cell; fresh cells start incomplete, so after one
    // is made complete 44 of 45 remain.
    grid.GetReviewItem(3)->Marked = true;
    grid.GetReviewItem(4)->Marked = true;
    grid.ReviewItems(4)->Incomplete = false;
    EXPECT_EQ(grid.MarkedCount(), 2);
    EXPECT_EQ(grid.IncompleteCount(), 44);
    EXPECT_TRUE(grid.MarkedExist());
    // Indices outside 0 to count − 1 throw ERangeError.
    EXPECT_THROW(grid.GetReviewItem(45), ERangeError);
    EXPECT_THROW(grid.GetReviewItem(-1), ERangeError);

    // Setting the count the grid already has keeps its cells; any other count replaces them with
    // fresh ones, dropping the marks.
    grid.SetItemCount(45);
    EXPECT_TRUE(grid.GetReviewItem(3)->Marked) << "the same count keeps the cells";
    grid.SetItemCount(2);
    EXPECT_FALSE(grid.MarkedExist()) << "another count makes fresh cells";
    grid.SetSelectedIndex(1);
    grid.Clear();
    EXPECT_EQ(grid.SelectedIndex(), -1);
    EXPECT_EQ(grid.ItemCount(), 0);
    EXPECT_FALSE(grid.IncompleteExist());
}

TEST(ItemReview, LaysOutOnResizeAndCountAndScrollsToTheSelection)
{
    TItemReview grid;
    grid.SetItemWidth(220);
    grid.SetItemCount(45);
    // 45 cells in a 600 by 370 client give the three-column layout, 670 wide, so the bar's maximum
    // is 670 − 600 = 70 and its page step is the client width.
    ShowWithClient(grid, { 600, 370 });
    EXPECT_EQ(grid.Layout().ItemRows, 20);
    EXPECT_EQ(grid.Layout().ItemCols, 3);
    EXPECT_EQ(grid.Layout().ContentWidth, 670);
    EXPECT_EQ(grid.horizontalScrollBar()->maximum(), 70);
    EXPECT_EQ(grid.horizontalScrollBar()->pageStep(), 600);

    // Selecting scrolls the cell's column into view: right to 70 for index 44, back to 0 for index
    // 2.
    grid.SetSelectedIndex(44);
    EXPECT_EQ(grid.horizontalScrollBar()->value(), 70);
    grid.SetSelectedIndex(2);
    EXPECT_EQ(grid.horizontalScrollBar()->value(), 0);

    // The bar steps as the helper does for range 669, so a line is 66, and a page would reach 199
    // but the bar stops at its maximum of 70.
    grid.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(grid.horizontalScrollBar()->value(), 66) << "a tenth of the range";
    grid.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(grid.horizontalScrollBar()->value(), 70) << "no further than the last column";

    // 100 cells in 20 rows make 5 columns, 5 × 220 + 10 = 1110 wide, so the maximum becomes 1110 −
    // 600 = 510.
    grid.SetItemCount(100);
    EXPECT_EQ(grid.Layout().ItemCols, 5) << "a new count lays out again";
    EXPECT_EQ(grid.horizontalScrollBar()->maximum(), 510);
    grid.SetSelectedIndex(99);
    EXPECT_EQ(grid.horizontalScrollBar()->value(), 510);
}

TEST(ItemReview, EnterAndDoubleClickPickOnlyASelectedCell)
{
    TItemReview grid;
    grid.SetItemWidth(220);
    grid.SetItemCount(45);
    ShowWithClient(grid, { 600, 370 });
    std::vector<int> picked;
    // The callback gets the grid as sender and the picked index, and each pick is recorded in
    // order.
    grid.SetOnItemReviewSelect([&](QObject* sender, int index) {
        EXPECT_EQ(sender, &grid);
        picked.push_back(index);
    });

    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_TRUE(picked.empty()) << "nothing selected";
    // Down from no selection goes to 0 and Right adds 20, so Enter picks 20.
    QTest::keyClick(&grid, Qt::Key_Down);
    QTest::keyClick(&grid, Qt::Key_Right);
    QTest::keyClick(&grid, Qt::Key_Enter);
    EXPECT_EQ(picked, std::vector<int> { 20 });

    // (300,24) is column 1, row (24 − 5) / 18 = 1, so index 21.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(300, 24));
    EXPECT_EQ(grid.SelectedIndex(), 21) << "a click selects";
    EXPECT_EQ(picked.size(), 1u) << "a click does not pick";
    // (10,24) is column 0, row 1, index 1; a double click both selects and picks it.
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, QPoint(10, 24));
    EXPECT_EQ(grid.SelectedIndex(), 1);
    EXPECT_EQ(picked.back(), 1);
    const size_t before = picked.size();
    // (2,2) is in the margin and y 365 = 5 + 20 × 18 is just below the last row, so neither
    // selects nor picks.
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, QPoint(300, 365));
    EXPECT_EQ(grid.SelectedIndex(), 1) << "margins select nothing";
    EXPECT_EQ(picked.size(), before);
}

TEST(ItemReview, PaintsCellsAtTheirPlacesAndTheRestInTheWindowColour)
{
    TItemReview grid;
    grid.setPalette(DistinctPalette());
    grid.SetItemWidth(220);
    grid.SetItemCount(45);
    ShowWithClient(grid, { 600, 370 });
    // Selecting 44 scrolls to 70, and clearing focus gives its background Button instead of
    // Highlight.
    grid.SetSelectedIndex(44);
    grid.clearFocus();
    const QImage image = grid.viewport()->grab().toImage();
    const QRgb base = DistinctPalette().color(QPalette::Base).rgb();
    const QRgb face = DistinctPalette().color(QPalette::Button).rgb();
    struct Row { const char* name; QPoint at; QRgb expected; };
    // Positions are in the scrolled viewport, so content x 225 shows at 155. Cells are white while
    // margins and empty slots are Base: (375 + 40, 95 + 9) is where an index 45 would sit, and x
    // 598 is content x 668, in the right margin.
    const std::vector<Row> rows = {
        { "TopMargin", { 100, 2 }, base },
        { "CellOfSecondColumn", { 225 - 70 + 40, 5 + 9 }, qRgb(255, 255, 255) },
        { "SelectedLastCell", { 375 + 40, 77 + 9 }, face },
        { "BelowTheLastCellOfItsColumn", { 375 + 40, 95 + 9 }, base },
        { "BelowTheLastRow", { 100, 367 }, base },
        { "RightMargin", { 598, 100 }, base },
    };
    for (const Row& row : rows)
        EXPECT_EQ(Opaque(image.pixel(row.at)), row.expected) << row.name;
}

// The longer texts the grid shows in the language of the store: the
// overview and case-study cells and the answered markers of item kinds.
QStringList TranslatedReviewTexts()
{
    // The texts are read when called, after the test sets the language, so each language gets its
    // own list.
    QStringList texts;
    for (const char* key : { "REVIEW_OVERVIEW_ITEM", "REVIEW_CASE_STUDY_ITEM", "DROP_AND_CONNECT",
             "BUILD_LIST_AND_REORDER", "SELECT_AND_PLACE", "CREATE_A_TREE" })
        texts.append(LocalizedString(QString::fromLatin1(key)));
    return texts;
}

// What a cell shows of text in the part of it that holds the text: the text
// alone, drawn there in the cell's colours.
QImage TextInCell(const QString& text, const QRect& cell, const QRect& part, const TReviewCellColors& colors)
{
    // The image is the size of the cell and part is moved into cell coordinates, so the result
    // lines up with a copy of the grid's grab at part.
    QImage image(cell.size(), QImage::Format_RGB32);
    image.fill(colors.Background);
    QPainter painter(&image);
    painter.setFont(SharpFont());
    painter.setPen(colors.Text);
    const QRect inCell = part.translated(-cell.topLeft());
    painter.drawText(inCell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter.end();
    return image.copy(inCell);
}

TEST(ItemReview, LongTextsTakeTheRoomThereIsAndShowWholeInTheTooltipAndToScreenReaders)
{
    // The fixture provides the client store that the localized strings and the current language
    // come from.
    TClientStoreFixture store;
    const QFontMetrics metrics(SharpFont());
    const QChar ellipsis(0x2026);
    struct Row { const char* name; int count; bool someCut; };
    // Six cells fit in 20 rows, so the single column widens to 600 − 10 = 590, while 45 cells keep
    // three 220-pixel columns.
    const std::vector<Row> rows = {
        // One column: the cells widen to the grid and every text shows whole.
        { "OneColumnInAWideGrid", 6, false },
        // More columns than the grid shows: the longer texts end in "…".
        { "ColumnsBeyondTheGrid", 45, true },
    };
    for (const QString& language :
        { QStringLiteral("Deutsch"), QStringLiteral("Francais"), QStringLiteral("\u0420\u0443\u0441\u0441\u043A\u0438\u0439") }) {
        store.Store().SetCurrentLanguage(language);
        const QStringList texts = TranslatedReviewTexts();
        for (const Row& row : rows) {
            // Labels every failure with the language and the case.
            SCOPED_TRACE(language.toStdString() + ", " + row.name);
            TItemReview grid;
            grid.setPalette(DistinctPalette());
            grid.setFont(SharpFont());
            grid.SetItemWidth(220);
            grid.SetItemCount(row.count);
            // Texts repeat every six cells; odd cells are incomplete, so their text starts at 98
            // instead of 80 with 18 pixels less room.
            for (int i = 0; i < row.count; ++i) {
                grid.GetReviewItem(i)->ReviewString = texts[i % texts.size()];
                grid.GetReviewItem(i)->Incomplete = i % 2 == 1;
            }
            ShowWithClient(grid, { 600, 370 });
            // Converted to RGB32 so copies of it have the same format as TextInCell's images.
            const QImage image = grid.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&grid);
            ASSERT_NE(list, nullptr);
            TItemReviewMetrics cells = kExamMetrics;
            // The one-column layout widens the cells, so the rectangles must use the width the
            // grid actually laid out.
            cells.ItemWidth = grid.Layout().ItemWidth;
            int cut = 0;
            // Only the first six cells are checked, each text once, all in column 0 at scroll 0.
            for (int i = 0; i < std::min(row.count, int(texts.size())); ++i) {
                const TReviewItem& item = *grid.GetReviewItem(i);
                const QRect cell = ItemReviewCellRect(i, 0, cells, grid.Layout().ItemRows);
                const QRect part = ReviewCellTextRect(cell, item.Incomplete);
                // The expected cut uses Qt's own right elision at the text part's width.
                const bool fits = metrics.horizontalAdvance(item.ReviewString) <= part.width();
                const QString shown = fits ? item.ReviewString
                                           : metrics.elidedText(item.ReviewString, Qt::ElideRight, part.width());
                const std::string name = item.ReviewString.toStdString();
                if (!fits) {
                    ++cut;
                    EXPECT_TRUE(shown.endsWith(ellipsis)) << name;
                }
                const TReviewCellColors colors = ReviewCellColors(item, false, false, false, grid.palette());
                // The grabbed text part must equal the expected text drawn alone in the cell's
                // plain colours.
                EXPECT_EQ(image.copy(part), TextInCell(shown, cell, part, colors)) << name;

                // A tooltip event at the cell centre, with its global position, asks the grid for
                // that cell's tooltip.
                QHelpEvent help(QEvent::ToolTip, cell.center(), grid.viewport()->mapToGlobal(cell.center()));
                QCoreApplication::sendEvent(grid.viewport(), &help);
                // The tooltip shows the whole text exactly when the cell cut it; a text that fits
                // gets no tooltip showing it.
                EXPECT_EQ(QToolTip::isVisible() && QToolTip::text() == item.ReviewString, !fits) << name;
                // Screen readers get the one-based number, a period, a space and the whole text,
                // cut on screen or not, e.g. "1. " before the first cell's text.
                EXPECT_EQ(list->child(i)->text(QAccessible::Name),
                    QString::number(i + 1) + QStringLiteral(". ") + item.ReviewString)
                    << name;
            }
            // Each case must cut some text, or none, as its row says.
            EXPECT_EQ(cut > 0, row.someCut);
        }
    }
}

} // namespace
