/*
 * Widget tests for the exam window's buttons and review grid. The popup button shows its caption
 * without its first accelerator marker and draws a small down arrow, checked pixel by pixel. On a
 * press it opens its menu above itself and stays down until the menu closes. Exam buttons fire
 * their accelerator only with Alt alone, whichever widget has focus. An opt-in test saves
 * screenshots of the grid and of the open menu. A press blocks inside the menu's own event loop,
 * so the menus are inspected and closed from timers.
 */
#include "examwindow/ItemReview.h"
#include "examwindow/PopupButton.h"
#include "examwindow/QorButton.h"
#include "foundation/QorClientLocalizationStore.h"
#include "tests/support/ClientStoreFixture.h"

#include <QDir>
#include <QHBoxLayout>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Drops the alpha channel so pixel comparisons depend only on the color.
QRgb Opaque(QRgb pixel)
{
    return qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel));
}

const QStringList kEnglishReviewCaptions { QStringLiteral("Re&view"), QStringLiteral("Review &Marked"),
    QStringLiteral("Review &Incomplete"), QStringLiteral("Review &All") };

QMenu* ReviewMenu(QWidget* owner, const QStringList& captions = kEnglishReviewCaptions)
{
    // The menu is parented to owner, so it is deleted together with the owner widget.
    auto* menu = new QMenu(owner);
    for (const QString& caption : captions)
        menu->addAction(caption);
    return menu;
}

// Runs check while the menu's own loop runs, then closes the menu.
void WhileMenuOpen(QMenu* menu, std::function<void()> check)
{
    // The menu is the timer's context object, so the lambda runs inside the menu's own event loop
    // once the press has opened it; closing the menu ends that loop and lets the blocked press
    // return.
    QTimer::singleShot(0, menu, [menu, check] {
        check();
        menu->close();
    });
}

TEST(PopupButton, CaptionsShowNoAccelerator)
{
    struct Row { const char* name; QString caption; QString shown; };
    const std::vector<Row> rows = {
        { "ReviewAll", QStringLiteral("Review &All"), QStringLiteral("Review All") },
        { "Review", QStringLiteral("Re&view"), QStringLiteral("Review") },
        { "NoMarker", QStringLiteral("Review"), QStringLiteral("Review") },
        { "SecondMarkerShownAsItself", QStringLiteral("A&B&C"), QStringLiteral("AB&&C") },
    };
    for (const Row& row : rows) {
        TPopupButton button;
        button.SetCaption(row.caption);
        EXPECT_EQ(button.Caption(), row.caption) << row.name;
        EXPECT_EQ(button.text(), row.shown) << row.name;
        // The shown text carries no mnemonic, so the button's own caption never defines an Alt
        // shortcut.
        EXPECT_TRUE(QKeySequence::mnemonic(button.text()).isEmpty()) << row.name;
    }
}

TEST(PopupButton, DefaultsAndArrowRows)
{
    TPopupButton button;
    EXPECT_EQ(button.geometry(), QRect(0, 0, 75, 25));
    EXPECT_EQ(button.ArrowWidth(), 13);

    // Each entry gives a row and its x span for a 75 by 25 button with a 13-pixel arrow: rows 12
    // to 15, each one pixel narrower on both sides. The pixel test below shows the end is
    // exclusive, so row 12 covers x 61 to 67.
    const std::vector<TArrowLine> expected = { { 12, 61, 68 }, { 13, 62, 67 }, { 14, 63, 66 }, { 15, 64, 65 } };
    EXPECT_EQ(PopupArrowLines({ 75, 25 }, 13), expected);
    EXPECT_EQ(PopupMenuTopLeft({ 100, 500 }, 4), QPoint(100, 414)) << "86 pixels above for four items";
}

TEST(PopupButton, ArrowIsBlackOrShadowWhenDisabled)
{
    QPalette palette;
    palette.setColor(QPalette::Dark, QColor(120, 30, 30));
    // One string per arrow row from y 12, with x 61 as column 0.
    const char* const arrow[] = { "#######", ".#####.", "..###..", "...#..." };
    for (const bool enabled : { true, false }) {
        TPopupButton button;
        button.setPalette(palette);
        button.setEnabled(enabled);
        const QImage image = button.grab().toImage();
        // A custom Dark color keeps the disabled pen distinct from the enabled black.
        const QRgb pen = enabled ? qRgb(0, 0, 0) : palette.color(QPalette::Disabled, QPalette::Dark).rgb();
        // The scan goes one pixel beyond the arrow on every side, so any stray pixel in the pen
        // color also fails.
        for (int y = 11; y <= 16; ++y)
            for (int x = 60; x <= 68; ++x) {
                const bool inArrow = y >= 12 && y <= 15 && x >= 61 && x <= 67 && arrow[y - 12][x - 61] == '#';
                EXPECT_EQ(Opaque(image.pixel(x, y)) == pen, inArrow)
                    << "enabled " << enabled << " at " << x << ',' << y;
            }
    }
}

TEST(PopupButton, PressOpensTheMenuAboveAndReleasesAfterIt)
{
    QWidget window;
    // The window sits 300 pixels down, leaving room for the menu to open above the button.
    window.setGeometry(100, 300, 300, 100);
    auto* button = new TPopupButton(&window);
    button->move(40, 50);
    QMenu* menu = ReviewMenu(&window);
    button->SetPopupMenu(menu);
    button->SetCaption(QStringLiteral("Review &All"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QPoint menuAt;
    bool downWhileOpen = false;
    WhileMenuOpen(menu, [&] {
        menuAt = menu->pos();
        downWhileOpen = button->isDown();
    });
    // The press returns only after the timer has closed the menu, so the checks below see the
    // state after release.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
    // The menu's top-left is the button's global top-left moved up 86 pixels, matching
    // PopupMenuTopLeft for the four captions.
    EXPECT_EQ(menuAt, button->mapToGlobal(QPoint(0, 0)) - QPoint(0, 86));
    EXPECT_TRUE(downWhileOpen);
    EXPECT_FALSE(button->isDown());
    // Exactly one clicked signal comes after the menu closes, and the button is no longer down.
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_FALSE(menu->isVisible());
}

TEST(ExamButtons, AcceleratorsPressOnlyWithAltAlone)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* previous = new TButton(QStringLiteral("&Previous"), &window);
    auto* next = new TButton(QStringLiteral("&Next"), &window);
    auto* grid = new TItemReview(&window);
    grid->SetItemCount(5);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(grid);
    window.show();
    // The window must be active for the key clicks to reach the focused widget and for
    // accelerators to fire.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QSignalSpy nextClicked(next, &QAbstractButton::clicked);
    QSignalSpy previousClicked(previous, &QAbstractButton::clicked);

    struct Row { const char* name; Qt::KeyboardModifiers modifiers; int clicks; };
    const std::vector<Row> rows = {
        { "LetterAlone", Qt::NoModifier, 0 },
        { "Alt", Qt::AltModifier, 1 },
        { "AltShift", Qt::AltModifier | Qt::ShiftModifier, 0 },
        { "CtrlAlt", Qt::AltModifier | Qt::ControlModifier, 0 },
        { "Shift", Qt::ShiftModifier, 0 },
    };
    // Each modifier set is tried with the focus first on another button and then on the grid, so
    // the grid must neither swallow Alt+N nor turn a bare N into a click.
    for (QWidget* focus : std::initializer_list<QWidget*> { previous, grid }) {
        for (const Row& row : rows) {
            focus->setFocus();
            // Cleared per row so each count belongs to that row's key press alone.
            nextClicked.clear();
            QTest::keyClick(focus, Qt::Key_N, row.modifiers);
            EXPECT_EQ(nextClicked.count(), row.clicks)
                << row.name << " with the focus on " << focus->metaObject()->className();
        }
    }
    // No key press names P, so the Previous button must never have fired.
    EXPECT_EQ(previousClicked.count(), 0);
}

void SaveShot(const QPixmap& shot, const QString& fileName)
{
    // A failed ASSERT here returns only from this helper, not from the calling test.
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QDir(qEnvironmentVariable("QOR_SCREENSHOT_DIR")).filePath(fileName)));
}

QString Text(const char* key)
{
    return LocalizedString(QString::fromLatin1(key));
}

// Cells as an exam of every kind of item fills them, the first two those of
// a testlet's overview and case study.
void FillSampleCells(TItemReview& grid)
{
    // Ten texts are cycled by i % 10; the empty ones make those cells incomplete.
    const QString texts[] = { QStringLiteral("A"), QStringLiteral("B, D"), QString(), Text("HOT_AREA"),
        QStringLiteral("C"), QStringLiteral("A, B, C, D, E, F, G, H, I, J, K"), Text("DROP_AND_CONNECT"), QString(),
        Text("BUILD_LIST_AND_REORDER"), Text("CREATE_A_TREE") };
    for (int i = 0; i < grid.ItemCount(); ++i) {
        TReviewItem* item = grid.GetReviewItem(i);
        item->ReviewString = texts[i % 10];
        // Worked for item 3: its text is not empty, but 3 % 7 == 3 makes it incomplete; 3 % 4 is
        // not 1, so it is unmarked; and 3 % 3 == 0 makes it incorrect.
        item->Incomplete = item->ReviewString.isEmpty() || i % 7 == 3;
        item->Marked = i % 4 == 1;
        item->IsCorrect = i % 3 != 0;
    }
    // The first two cells are turned into static cells with their own texts after the loop,
    // overriding the cycled values.
    grid.GetReviewItem(0)->StaticItem = true;
    grid.GetReviewItem(0)->ReviewString = Text("REVIEW_OVERVIEW_ITEM");
    grid.GetReviewItem(1)->StaticItem = true;
    grid.GetReviewItem(1)->ReviewString = Text("REVIEW_CASE_STUDY_ITEM");
    grid.SetCellLetters(ReviewCellLetters(Text("MarkedLabel"), Text("IncompleteLabel")));
}

TEST(ReviewGrid, Screenshot)
{
    // Skipped unless a directory is given, since the test writes image files there.
    if (qEnvironmentVariableIsEmpty("QOR_SCREENSHOT_DIR"))
        GTEST_SKIP() << "QOR_SCREENSHOT_DIR is not set";
    QDir().mkpath(qEnvironmentVariable("QOR_SCREENSHOT_DIR"));
    // The store fixture must exist before the Text lookups below resolve their keys.
    TClientStoreFixture store;
    const QStringList reviewCaptions
        = { Text("acReview"), Text("acReviewMarked"), Text("acReviewIncomplete"), Text("acReviewAll") };

    QWidget window;
    window.setWindowTitle(QString(reviewCaptions.front()).remove(u'&'));
    window.setGeometry(60, 60, 720, 560);
    auto* layout = new QVBoxLayout(&window);
    auto* grid = new TItemReview(&window);
    grid->SetBorderStyle(TFlatBorderStyle::Single);
    grid->SetCtl3D(false);
    grid->SetItemWidth(220);
    grid->SetItemCount(45);
    FillSampleCells(*grid);
    layout->addWidget(grid, 1);
    auto* answers = new TItemReview(&window);
    answers->SetBorderStyle(TFlatBorderStyle::Single);
    answers->SetCtl3D(false);
    answers->SetItemWidth(220);
    answers->SetItemCount(12);
    FillSampleCells(*answers);
    answers->SetShowAnswer(true);
    answers->setFixedHeight(130);
    layout->addWidget(answers);

    auto* bottom = new QHBoxLayout;
    auto* previous = new TButton(Text("PREVIOUS_BUTTON_CAPTION"), &window);
    auto* next = new TButton(Text("acNextItem"), &window);
    auto* review = new TPopupButton(&window);
    review->SetCaption(reviewCaptions.back());
    // The exam window leaves 50 pixels beside the caption.
    review->setFixedSize(review->fontMetrics().horizontalAdvance(review->text()) + 50, 25);
    QMenu* menu = ReviewMenu(&window, reviewCaptions);
    review->SetPopupMenu(menu);
    auto* disabled = new TPopupButton(&window);
    disabled->SetCaption(reviewCaptions.front());
    disabled->setFixedSize(disabled->fontMetrics().horizontalAdvance(disabled->text()) + 50, 25);
    disabled->setEnabled(false);
    for (QWidget* button : std::initializer_list<QWidget*> { previous, next, review, disabled })
        bottom->addWidget(button);
    bottom->addStretch();
    layout->addLayout(bottom);

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Without a window manager the window takes the focus only when asked.
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    grid->setFocus();
    // Selecting cell 43 of 45 and cell 4 of 12 makes the selection visible in both grids of the
    // shot.
    grid->SetSelectedIndex(43);
    answers->SetSelectedIndex(4);
    // Processes pending events for 50 ms before the grab.
    QTest::qWait(50);
    SaveShot(window.grab(), QStringLiteral("review-grid.png"));

    QPixmap withMenu;
    // The menu is a separate top-level window that window.grab() does not capture, so the screen
    // is grabbed over the window's frame extended 40 pixels upward to include the menu above the
    // button.
    QTimer::singleShot(300, menu, [&] {
        const QRect area = window.frameGeometry().adjusted(0, -40, 0, 0);
        withMenu = window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        menu->close();
    });
    // Blocks in the menu's loop until the 300 ms timer has filled withMenu and closed the menu.
    QTest::mousePress(review, Qt::LeftButton, {}, QPoint(10, 10));
    SaveShot(withMenu, QStringLiteral("review-menu.png"));
}

} // namespace
