/*
 * Checks the shared controls by their visible results: text comparison, sort steps after a column
 * click, header arrow states, stripe colours, arrow pixmaps, default property values, list sorting
 * and drops, panel and scroll-box frame painting. Pure functions are checked through tables of
 * rows, each with a name or values that are printed when a row fails. Widget tests drive the list
 * through header clicks or its setters, then read the row texts in display order and ColumnStates.
 * Painting tests use a palette with one colour per role and compare grabbed pixels with those
 * roles. A last test builds a sample window and saves a screenshot only when QOR_SCREENSHOT_DIR is
 * set.
 */
#include "foundation/QorComponents.h"
#include "foundation/QorListView.h"

#include <QDir>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <vector>

namespace {

using enum TColumnState;

// Returns one column's texts for the top-level rows in display order, so a sort shows up as a
// change in this list.
QStringList ColumnTexts(const QTreeWidget& view, int column)
{
    QStringList texts;
    for (int row = 0; row < view.topLevelItemCount(); ++row)
        texts.append(view.topLevelItem(row)->text(column));
    return texts;
}

// Each QStringList becomes one row, its strings filling the columns from the left; the tree widget
// takes ownership of the new items.
void AddRows(QTreeWidget& view, const std::vector<QStringList>& rows)
{
    for (const QStringList& row : rows)
        view.addTopLevelItem(new QTreeWidgetItem(row));
}

// Emits the header's sectionClicked signal directly, skipping mouse hit-testing, so the list
// reacts as it would to a user's click on that column.
void ClickColumn(TQorListView& view, int column)
{
    Q_EMIT view.header()->sectionClicked(column);
}

// Opaque, so that it compares with qRgb and QColor::rgb.
QRgb PixelAt(const QImage& image, QPoint point)
{
    const QRgb pixel = image.pixel(point);
    return qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel));
}

// Every role a panel paints with in a colour of its own, so that a pixel
// tells which part of the painting it came from.
QPalette DistinctPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(200, 200, 200));
    palette.setColor(QPalette::Button, QColor(180, 170, 160));
    palette.setColor(QPalette::Light, QColor(250, 250, 240));
    palette.setColor(QPalette::Dark, QColor(90, 80, 70));
    palette.setColor(QPalette::Base, QColor(255, 255, 255));
    return palette;
}

// Builds a fresh DistinctPalette and returns the opaque colour of one role, the value a pixel
// painted in that role should have.
QRgb RoleRgb(QPalette::ColorRole role)
{
    return DistinctPalette().color(role).rgb();
}

TEST(SharedControls, CompareListTextsIsOrdinalOnCodeUnits)
{
    struct Row { QString text1, text2; bool ascending; int expected; };
    // With ascending false the result follows UTF-16 code-unit order, and true negates it: "abc"
    // vs "ab" is 1 by units, so -1 when ascending. Upper case sorts before lower case ('Z' 0x5A <
    // 'a' 0x61), a prefix sorts before the longer text, a null string sorts before "a", and U+00C9
    // sorts after 'z' (0x7A).
    const Row rows[] = {
        { QStringLiteral("alpha"), QStringLiteral("beta"), false, -1 },
        { QStringLiteral("alpha"), QStringLiteral("beta"), true, 1 },
        { QStringLiteral("same"), QStringLiteral("same"), true, 0 },
        { QStringLiteral("Zebra"), QStringLiteral("apple"), false, -1 },
        { QStringLiteral("b"), QStringLiteral("B"), false, 1 },
        { QStringLiteral("ab"), QStringLiteral("abc"), false, -1 },
        { QStringLiteral("abc"), QStringLiteral("ab"), true, -1 },
        { QString(), QStringLiteral("a"), false, -1 },
        { QStringLiteral("\u00C9"), QStringLiteral("z"), false, 1 },
        // A surrogate pair sorts by its first unit, below U+FFFD, though its code point is higher.
        { QStringLiteral("\U0001F600"), QStringLiteral("\uFFFD"), false, -1 },
    };
    for (const Row& row : rows)
        EXPECT_EQ(CompareListTexts(row.text1, row.text2, row.ascending), row.expected)
            << row.text1.toStdString() << " vs " << row.text2.toStdString() << " ascending " << row.ascending;
}

// A click on the current sort column flips the direction; a click on another column moves the sort
// there and keeps the direction. The header then shows DownArrow for ascending and UpArrow for
// descending on the clicked column, NoArrow on every other one, and only NoArrow when the clicked
// column is beyond the column count, as with column 5 of 2.
TEST(SharedControls, ColumnClickStepAndHeaderStates)
{
    struct Row { const char* name; TListSortOrder before; int clicked; TListSortOrder after; int columns;
        std::vector<TColumnState> states; };
    const std::vector<Row> rows = {
        { "SortColumnFlipsToAscending", { 0, false }, 0, { 0, true }, 1, { DownArrow } },
        { "SortColumnFlipsBack", { 0, true }, 0, { 0, false }, 1, { UpArrow } },
        { "OtherColumnKeepsAscending", { 0, true }, 2, { 2, true }, 3, { NoArrow, NoArrow, DownArrow } },
        { "OtherColumnKeepsDescending", { 2, false }, 1, { 1, false }, 3, { NoArrow, UpArrow, NoArrow } },
        { "MissingColumnShowsNoArrow", { 0, false }, 5, { 5, false }, 2, { NoArrow, NoArrow } },
    };
    for (const Row& row : rows) {
        // The header states are checked with the direction that the click step returned, so both
        // functions are tested as one click.
        const TListSortOrder after = SortOrderAfterColumnClick(row.before, row.clicked);
        EXPECT_EQ(after, row.after) << row.name;
        EXPECT_EQ(HeaderStatesAfterColumnClick(row.columns, row.clicked, after.Ascending), row.states) << row.name;
    }
}

// Red gains 232 and green 240, each wrapped modulo 256, while blue is kept: white (255,255,255)
// gives (231,239,255), and (30,10,77) gives (6,250,77). The last row gives white in HSV and
// expects the same stripe as plain white.
TEST(SharedControls, StripeColourWrapsRedAndGreen)
{
    struct Row { QColor list, stripe; };
    const Row rows[] = {
        { Qt::white, QColor(231, 239, 255) },
        { Qt::black, QColor(232, 240, 0) },
        { QColor(30, 10, 77), QColor(6, 250, 77) },
        { QColor::fromHsv(0, 0, 255), QColor(231, 239, 255) },
    };
    for (const Row& row : rows)
        EXPECT_EQ(StripeColor(row.list), row.stripe) << row.list.name().toStdString();
}

TEST(SharedControls, HeaderArrowsAreGreyTrianglesDownThenUp)
{
    // Index 0 points down, with its widest row on top; index 1 is the same mask flipped
    // vertically.
    const std::array<QPixmap, 2> arrows = CreateHeaderArrows();
    const char* const down[] = { "#######", ".#####.", "..###..", "...#..." };
    for (int image = 0; image < 2; ++image) {
        const QImage pixels = arrows[image].toImage();
        ASSERT_EQ(pixels.size(), QSize(7, 4));
        for (int y = 0; y < 4; ++y) {
            // For the up arrow, row y of the image is read from row 3 - y of the down pattern.
            const char* row = down[image == 0 ? y : 3 - y];
            for (int x = 0; x < 7; ++x)
                EXPECT_EQ(pixels.pixelColor(x, y).alpha() != 0, row[x] == '#') << image << ": " << x << ',' << y;
        }
        // Samples the tip pixel, (3,3) for the down arrow and (3,0) for the up arrow, which must
        // be opaque mid grey.
        EXPECT_EQ(pixels.pixelColor(3, 3 - 3 * image), QColor(128, 128, 128));
    }
}

TEST(SharedControls, DefaultsAtCreation)
{
    TQorListView list;
    EXPECT_EQ(list.ColumnIndex(), 0);
    EXPECT_FALSE(list.Ascending());
    // GetIntAsc is 1 while Ascending is false.
    EXPECT_EQ(list.GetIntAsc(), 1);
    EXPECT_FALSE(list.Striped());
    EXPECT_FALSE(list.acceptDrops());
    EXPECT_FALSE(list.rootIsDecorated());
    EXPECT_FALSE(list.isHeaderHidden());
    EXPECT_TRUE(list.header()->sectionsClickable());
    // The header's own sort indicator stays off; the arrows are tracked through ColumnStates.
    EXPECT_FALSE(list.header()->isSortIndicatorShown());

    TFlatPanel panel;
    EXPECT_EQ(QMargins(panel.LeftBorder(), panel.TopBorder(), panel.RightBorder(), panel.BottomBorder()), QMargins());
    EXPECT_TRUE(panel.EraseBkgnd());
    EXPECT_TRUE(panel.autoFillBackground());
    EXPECT_FALSE(panel.ShowBottomWhiteLine());
    EXPECT_EQ(panel.Alignment(), TPanelAlignment::Center);
    EXPECT_EQ(panel.BevelOuter(), TPanelBevel::Raised);
    EXPECT_EQ(panel.BevelInner(), TPanelBevel::None);
    EXPECT_EQ(panel.BevelWidth(), 1);
    EXPECT_EQ(panel.BorderWidth(), 0);
    EXPECT_EQ(panel.BorderStyle(), TFlatBorderStyle::None);
    EXPECT_TRUE(panel.Ctl3D());

    TFlatScrollBox box;
    EXPECT_EQ(box.BorderStyle(), TFlatBorderStyle::Single);
    EXPECT_EQ(box.size(), QSize(185, 41));

    TQorSpeedButton button;
    EXPECT_EQ(button.SpeedButtonType(), qsbUp);
    EXPECT_TRUE(button.autoRaise());
}

TEST(QorListView, ClickingTheSortColumnReversesTheRows)
{
    TQorListView view;
    view.setHeaderLabels({ QStringLiteral("Title") });
    AddRows(view, { { "beta" }, { "Beta" }, { "alpha" }, { "alp" } });

    // The first click from the default descending order turns ascending, which lists rows greatest
    // first by code units: 'b' > 'a' > 'B', and "alpha" before its prefix "alp".
    ClickColumn(view, 0);
    EXPECT_TRUE(view.Ascending());
    EXPECT_EQ(ColumnTexts(view, 0), QStringList({ "beta", "alpha", "alp", "Beta" }));
    EXPECT_EQ(view.ColumnStates(), std::vector<TColumnState>({ DownArrow }));

    QHeaderView* header = view.header();
    // A real mouse click 5 pixels inside section 0 checks that the header's own click path reaches
    // the same step as the emitted signal.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
        QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
    EXPECT_FALSE(view.Ascending());
    EXPECT_EQ(ColumnTexts(view, 0), QStringList({ "Beta", "alp", "alpha", "beta" }));
    EXPECT_EQ(view.ColumnStates(), std::vector<TColumnState>({ UpArrow }));
}

TEST(QorListView, ClickingAnotherColumnSortsStablyInTheSameDirection)
{
    TQorListView view;
    view.setHeaderLabels({ QStringLiteral("Exam"), QStringLiteral("Group") });
    AddRows(view, { { "c", "x" }, { "a", "y" }, { "d", "x" }, { "b", "y" } });

    // The first click sorts column 0 greatest first (d, c, b, a); the second moves to column 1 and
    // keeps that direction, so "y" rows come before "x" rows.
    ClickColumn(view, 0);
    ClickColumn(view, 1);
    EXPECT_EQ(view.ColumnIndex(), 1);
    EXPECT_TRUE(view.Ascending());
    // Equal groups keep the greatest-first order of the first column.
    EXPECT_EQ(ColumnTexts(view, 0), QStringList({ "b", "a", "d", "c" }));
    EXPECT_EQ(view.ColumnStates(), std::vector<TColumnState>({ NoArrow, DownArrow }));
}

TEST(QorListView, SetColumnIndexAndSetAscendingRunTheClickStep)
{
    TQorListView view;
    view.setHeaderLabels({ QStringLiteral("Exam"), QStringLiteral("Score") });
    AddRows(view, { { "a", "2" }, { "b", "3" }, { "c", "1" } });

    // From the default column 0 descending, SetColumnIndex(0) acts as a click on the sort column
    // and turns ascending; SetAscending(false) brings it back, so rows are smallest first with an
    // UpArrow.
    view.SetColumnIndex(0);
    view.SetAscending(false);
    EXPECT_EQ(ColumnTexts(view, 0), QStringList({ "a", "b", "c" }));
    EXPECT_EQ(view.ColumnStates(), std::vector<TColumnState>({ UpArrow, NoArrow }));

    // Moving to column 1 from a descending order ends ascending here, unlike a plain click on
    // another column, which keeps the direction.
    view.SetColumnIndex(1);
    EXPECT_TRUE(view.Ascending());
    EXPECT_EQ(ColumnTexts(view, 1), QStringList({ "3", "2", "1" }));
    EXPECT_EQ(view.ColumnStates(), std::vector<TColumnState>({ NoArrow, DownArrow }));
    // With column 1 ascending, "3" on top compares as -1 against "2" below it: a row that compares
    // lower is placed first.
    EXPECT_EQ(view.CompareItems(view.topLevelItem(0), view.topLevelItem(1)), -1);

    view.SetAscending(false);
    EXPECT_EQ(view.ColumnIndex(), 1);
    EXPECT_FALSE(view.Ascending());
    EXPECT_EQ(ColumnTexts(view, 1), QStringList({ "1", "2", "3" }));
    EXPECT_EQ(view.ColumnStates(), std::vector<TColumnState>({ NoArrow, UpArrow }));
}

// Column 0 is the sort column from creation, yet it shows no arrow while it has no caption; a
// caption on column 1 does not change that.
TEST(QorListView, SortColumnShowsItsArrowOnceItsCaptionIsSet)
{
    TQorListView view;
    view.setColumnCount(3);
    view.headerItem()->setText(1, QStringLiteral("Group"));
    EXPECT_EQ(view.ColumnStates(), std::vector<TColumnState>({ NoArrow, NoArrow, NoArrow }));
    view.headerItem()->setText(0, QStringLiteral("Exam"));
    EXPECT_EQ(view.ColumnStates(), std::vector<TColumnState>({ UpArrow, NoArrow, NoArrow }));

    // After the click turns column 0 ascending, a caption set through the model keeps DownArrow
    // instead of resetting it.
    ClickColumn(view, 0);
    view.model()->setHeaderData(0, Qt::Horizontal, QStringLiteral("Test"));
    EXPECT_EQ(view.ColumnStates(), std::vector<TColumnState>({ DownArrow, NoArrow, NoArrow }));
}

TEST(QorListView, HeaderStatesSurviveCaptionChangesAndIgnoreMissingColumns)
{
    TQorListView view;
    view.setHeaderLabels({ QStringLiteral("Exam"), QStringLiteral("Score") });
    // The click moves the sort to column 1 with the default descending direction, giving UpArrow;
    // both later caption changes keep it.
    ClickColumn(view, 1);
    view.headerItem()->setText(1, QStringLiteral("Points"));
    view.setHeaderLabels({ QStringLiteral("Test"), QStringLiteral("Result") });
    EXPECT_EQ(view.ColumnStates(), std::vector<TColumnState>({ NoArrow, UpArrow }));

    // Columns 2 and -1 are out of range for two columns, so these calls leave the states as they
    // were.
    view.SetColumnStateBitmap(2, DownArrow);
    view.SetColumnStateBitmap(-1, DownArrow);
    EXPECT_EQ(view.ColumnStates(), std::vector<TColumnState>({ NoArrow, UpArrow }));
    // The column added by raising the count starts with NoArrow.
    view.setColumnCount(3);
    EXPECT_EQ(view.ColumnState(2), NoArrow);
}

TEST(QorListView, SortingKeepsTheSelectionQuietly)
{
    TQorListView view;
    view.setHeaderLabels({ QStringLiteral("Exam") });
    AddRows(view, { { "a" }, { "b" }, { "c" } });
    QTreeWidgetItem* chosen = view.topLevelItem(1);
    // Making the row current also selects it; the spies are created afterwards, so they count only
    // the signals the sort emits.
    view.setCurrentItem(chosen);
    QSignalSpy selectionSpy(&view, &QTreeWidget::itemSelectionChanged);
    QSignalSpy currentSpy(&view, &QTreeWidget::currentItemChanged);

    ClickColumn(view, 0);
    EXPECT_EQ(view.currentItem(), chosen);
    EXPECT_EQ(view.selectedItems(), QList<QTreeWidgetItem*>({ chosen }));
    EXPECT_EQ(selectionSpy.count(), 0);
    EXPECT_EQ(currentSpy.count(), 0);
}

// With a black base, the stripe is StripeColor(black) = (232,240,0) on the second row, while the
// first and third keep the base colour.
TEST(QorListView, StripedRowsAlternateBaseAndStripeColour)
{
    TQorListView view;
    QPalette palette = view.palette();
    palette.setColor(QPalette::Base, Qt::black);
    view.setPalette(palette);
    view.setHeaderLabels({ QStringLiteral("Exam") });
    AddRows(view, { { "a" }, { "b" }, { "c" } });
    view.resize(300, 200);
    view.SetStriped(true);
    // Without focus no row becomes current and gets a focus frame.
    view.setFocusPolicy(Qt::NoFocus);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    auto rowPixel = [&view](int row) {
        const QRect rect = view.visualItemRect(view.topLevelItem(row));
        // Samples 2 pixels in from the row's right edge at its vertical middle, away from the
        // text; the viewport is grabbed anew on each call, so later painting is seen.
        return PixelAt(view.viewport()->grab().toImage(), QPoint(rect.right() - 2, rect.center().y()));
    };
    EXPECT_EQ(rowPixel(0), qRgb(0, 0, 0));
    EXPECT_EQ(rowPixel(1), qRgb(232, 240, 0));
    EXPECT_EQ(rowPixel(2), qRgb(0, 0, 0));
    view.SetStriped(false);
    EXPECT_EQ(rowPixel(1), qRgb(0, 0, 0));
}

TEST(QorListView, DroppedLocalFilesReachTheHandler)
{
    TQorListView view;
    QList<QStringList> received;
    // Installing a handler turns on drops for the view and its viewport; passing nullptr turns
    // them off again.
    view.SetFilesDropEvent([&received](const QStringList& fileNames) { received.append(fileNames); });
    EXPECT_TRUE(view.acceptDrops());
    EXPECT_TRUE(view.viewport()->acceptDrops());

    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(QStringLiteral("/tmp/exam one.qor")), QUrl(QStringLiteral("https://x/y")),
        QUrl::fromLocalFile(QStringLiteral("/tmp/b.qor")) });
    // Drag events go to the viewport, where the scroll area receives them; a mix of local and web
    // URLs is accepted at enter.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // One drop calls the handler once with the local paths in URL order, the space decoded from
    // the URL and the web URL left out.
    EXPECT_EQ(received, QList<QStringList>({ { "/tmp/exam one.qor", "/tmp/b.qor" } }));

    QMimeData webOnly;
    webOnly.setUrls({ QUrl(QStringLiteral("https://x/y")) });
    // A drop with no local file is not accepted and the handler is not called.
    QDropEvent ignored(QPointF(5, 5), Qt::CopyAction, &webOnly, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &ignored);
    EXPECT_FALSE(ignored.isAccepted());
    EXPECT_EQ(received.size(), 1);

    view.SetFilesDropEvent(nullptr);
    EXPECT_FALSE(view.acceptDrops());
}

TEST(FlatPanel, FrameCasesTakeTheirMarginsAndColours)
{
    struct Check { QPoint at; QPalette::ColorRole role; };
    struct Row { const char* name; TFlatBorderStyle style; bool ctl3D; bool bottomLine; QMargins margins;
        std::vector<Check> checks; };
    // The panel is 40 × 20; the default raised bevel is the first thing inside the frame.
    const std::vector<Row> rows = {
        { "SingleFlatWinsOverBottomLine", TFlatBorderStyle::Single, false, true, { 1, 1, 1, 1 },
            { { { 0, 0 }, QPalette::Dark }, { { 20, 19 }, QPalette::Dark }, { { 39, 10 }, QPalette::Dark },
                { { 1, 1 }, QPalette::Light }, { { 2, 2 }, QPalette::Window } } },
        { "Single3D", TFlatBorderStyle::Single, true, false, { 2, 2, 2, 2 },
            { { { 0, 0 }, QPalette::Button }, { { 39, 19 }, QPalette::Button }, { { 1, 1 }, QPalette::Dark },
                { { 38, 18 }, QPalette::Dark }, { { 2, 2 }, QPalette::Light }, { { 3, 3 }, QPalette::Window } } },
        { "BottomWhiteLine", TFlatBorderStyle::None, true, true, { 0, 0, 0, 1 },
            { { { 0, 19 }, QPalette::Base }, { { 20, 19 }, QPalette::Base }, { { 20, 18 }, QPalette::Dark },
                { { 0, 0 }, QPalette::Light }, { { 1, 1 }, QPalette::Window } } },
        { "None", TFlatBorderStyle::None, false, false, { 0, 0, 0, 0 },
            { { { 0, 0 }, QPalette::Light }, { { 20, 19 }, QPalette::Dark }, { { 39, 0 }, QPalette::Dark },
                { { 1, 1 }, QPalette::Window } } },
    };
    // Single flat takes a 1-pixel Dark frame and ignores the bottom line, Single 3D takes a Button
    // ring then a Dark ring, the bottom line alone adds 1 pixel of Base at the bottom, and None
    // leaves the bevel on the edge with the top-right corner on the dark side.
    for (const Row& row : rows) {
        TFlatPanel panel;
        panel.setPalette(DistinctPalette());
        panel.resize(40, 20);
        panel.SetBorderStyle(row.style);
        panel.SetCtl3D(row.ctl3D);
        panel.SetShowBottomWhiteLine(row.bottomLine);
        // The margins equal the width of the frame drawn, and the contents rectangle is the panel
        // less those margins.
        EXPECT_EQ(panel.contentsMargins(), row.margins) << row.name;
        EXPECT_EQ(panel.contentsRect(), panel.rect().marginsRemoved(row.margins)) << row.name;
        const QImage image = panel.grab().toImage();
        for (const Check& check : row.checks)
            EXPECT_EQ(PixelAt(image, check.at), RoleRgb(check.role))
                << row.name << " at " << check.at.x() << ',' << check.at.y();
    }
}

TEST(FlatPanel, BevelsAndBorderStepInwards)
{
    TFlatPanel panel;
    panel.setPalette(DistinctPalette());
    panel.resize(40, 20);
    // Two rings of outer bevel, one ring of border and two rings of inner bevel put the fill at
    // inset 5.
    panel.SetBevelWidth(2);
    panel.SetBorderWidth(1);
    panel.SetBevelInner(TPanelBevel::Lowered);
    const QImage image = panel.grab().toImage();
    // Outer raised bevel, border in the panel colour, inner lowered bevel, fill.
    struct Step { int inset; QPalette::ColorRole topLeft, bottomRight; };
    const Step steps[] = {
        { 0, QPalette::Light, QPalette::Dark }, { 1, QPalette::Light, QPalette::Dark },
        { 2, QPalette::Window, QPalette::Window }, { 3, QPalette::Dark, QPalette::Light },
        { 4, QPalette::Dark, QPalette::Light }, { 5, QPalette::Window, QPalette::Window },
    };
    for (const Step& step : steps) {
        EXPECT_EQ(PixelAt(image, QPoint(step.inset, step.inset)), RoleRgb(step.topLeft)) << step.inset;
        // The bottom-right sample mirrors the top-left one: inset 1 is read at (38,18).
        EXPECT_EQ(PixelAt(image, QPoint(39 - step.inset, 19 - step.inset)), RoleRgb(step.bottomRight)) << step.inset;
    }
}

// The insets are 3 left, 2 top, 4 right and 5 bottom, and the outer bevel is off, so nothing else
// covers them.
TEST(FlatPanel, InsetsAndEraseBkgndDecideWhatIsPainted)
{
    const QColor behind(10, 120, 30);
    const QColor panelColour(200, 200, 200);
    for (const bool erase : { true, false }) {
        QWidget parent;
        QPalette parentPalette;
        parentPalette.setColor(QPalette::Window, behind);
        parent.setPalette(parentPalette);
        parent.setAutoFillBackground(true);
        parent.resize(60, 40);
        TFlatPanel* panel = new TFlatPanel(&parent);
        panel->setPalette(DistinctPalette());
        panel->setGeometry(0, 0, 40, 20);
        panel->SetBevelOuter(TPanelBevel::None);
        panel->SetLeftBorder(3);
        panel->SetTopBorder(2);
        panel->SetRightBorder(4);
        panel->SetBottomBorder(5);
        panel->SetEraseBkgnd(erase);
        // EraseBkgnd is mirrored into autoFillBackground.
        EXPECT_EQ(panel->autoFillBackground(), erase);

        const QImage image = parent.grab().toImage();
        // With erase on, the inset strips take the panel's Window colour; with it off, the
        // parent's green shows through them.
        const QRgb inset = (erase ? panelColour : behind).rgb();
        // Checks the last pixel of each inset strip: x 2 of 0-2, y 1 of 0-1, x 36 of 36-39 and y
        // 15 of 15-19.
        EXPECT_EQ(PixelAt(image, QPoint(2, 10)), inset) << erase;
        EXPECT_EQ(PixelAt(image, QPoint(10, 1)), inset) << erase;
        EXPECT_EQ(PixelAt(image, QPoint(36, 10)), inset) << erase;
        EXPECT_EQ(PixelAt(image, QPoint(10, 15)), inset) << erase;
        // (3,2) and (35,14) are the first and last pixels inside the insets, which keep the panel
        // colour either way.
        EXPECT_EQ(PixelAt(image, QPoint(3, 2)), panelColour.rgb()) << erase;
        EXPECT_EQ(PixelAt(image, QPoint(35, 14)), panelColour.rgb()) << erase;
    }
}

TEST(FlatScrollBox, BorderStyleAndLookChooseTheFrame)
{
    struct Row { const char* name; TFlatBorderStyle style; bool ctl3D; int frameStyle; };
    // Single with Ctl3D gives a sunken styled panel, Single without it a plain 1-pixel box, and
    // None no frame.
    const Row rows[] = {
        { "Sunken", TFlatBorderStyle::Single, true, QFrame::StyledPanel | QFrame::Sunken },
        { "Flat", TFlatBorderStyle::Single, false, QFrame::Box | QFrame::Plain },
        { "None", TFlatBorderStyle::None, false, QFrame::NoFrame },
    };
    for (const Row& row : rows) {
        TFlatScrollBox box;
        box.setPalette(DistinctPalette());
        box.SetBorderStyle(row.style);
        box.SetCtl3D(row.ctl3D);
        EXPECT_EQ(box.frameStyle(), row.frameStyle) << row.name;
        // Only the plain box's pixels are checked: the top-left, bottom-middle and right-middle
        // edges of the default 185 × 41 box must be Dark.
        if (box.frameShape() == QFrame::Box) {
            EXPECT_EQ(box.frameWidth(), 1);
            const QImage image = box.grab().toImage();
            for (const QPoint at : { QPoint(0, 0), QPoint(92, 40), QPoint(184, 20) })
                EXPECT_EQ(PixelAt(image, at), RoleRgb(QPalette::Dark)) << at.x() << ',' << at.y();
        }
    }
}

TEST(SharedControls, Screenshot)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Shared controls"));
    window.resize(460, 330);
    auto* layout = new QVBoxLayout(&window);

    auto* panel = new TFlatPanel(&window);
    panel->SetCaption(QStringLiteral("Available exams"));
    panel->SetAlignment(TPanelAlignment::Left);
    panel->SetLeftBorder(4);
    panel->SetShowBottomWhiteLine(true);
    panel->setMinimumHeight(30);
    layout->addWidget(panel);

    auto* list = new TQorListView(&window);
    list->setHeaderLabels({ QStringLiteral("Exam"), QStringLiteral("Subject"), QStringLiteral("Questions") });
    AddRows(*list, { { "Algebra I", "Mathematics", "30" }, { "Basic Networking", "Computing", "45" },
        { "Cell Biology", "Biology", "25" }, { "European History", "History", "40" },
        { "Organic Chemistry", "Chemistry", "35" }, { "Statics", "Physics", "20" } });
    list->SetStriped(true);
    list->setColumnWidth(0, 170);
    list->setColumnWidth(1, 130);
    // Sorts the sample list by the Subject column before it is shown.
    list->SetColumnIndex(1);
    layout->addWidget(list, 1);

    auto* row = new QHBoxLayout;
    auto* box = new TFlatScrollBox(&window);
    box->SetCtl3D(false);
    box->setWidget(new QLabel(QStringLiteral("Answer tree goes here"), box));
    // Fixes the box at 41 pixels, its default height, so the layout does not stretch it.
    box->setFixedHeight(41);
    row->addWidget(box, 1);
    for (const TQorSpeedButtonType type : { qsbUp, qsbDown }) {
        auto* button = new TQorSpeedButton(&window);
        button->SetSpeedButtonType(type);
        // The arrow drawn is set with setArrowType alongside the button type.
        button->setArrowType(type == qsbUp ? Qt::UpArrow : Qt::DownArrow);
        row->addWidget(button);
    }
    layout->addLayout(row);

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPixmap shot = window.grab();
    ASSERT_FALSE(shot.isNull());
    // Without QOR_SCREENSHOT_DIR the test only checks that the grab is not empty; with it, the
    // folder is created if needed and the PNG is saved there.
    const QString folder = qEnvironmentVariable("QOR_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        ASSERT_TRUE(QDir().mkpath(folder));
        EXPECT_TRUE(shot.save(QDir(folder).filePath(QStringLiteral("shared-controls.png"))));
    }
}

} // namespace
