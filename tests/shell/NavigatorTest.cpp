/*
 * Tests the tool bar of links and the navigation panel, first through their pure helpers and then
 * through live widgets. LayoutToolButtons, CenteredImagePosition and the ToolButtonStateAfter
 * functions are checked on fixed numbers. The widget tests then expect TQorToolBar to place and
 * switch its buttons exactly as those helpers say. Synthetic mouse events from SendMouse drive
 * hover, press and release on the bar, and each button's handler counts its own clicks.
 * TQorNavPanel tests cover where its page sits below the caption, how the current page index is
 * clamped and how the caption is stored and drawn, and the screenshot runs only when
 * QOR_SCREENSHOT_DIR is set.
 */
#include "shell/QorNavigator.h"
#include "tests/support/Bytes.h"
#include "tests/support/ClientStoreFixture.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Rectangles written by their edges, right and bottom exclusive.
QRect Edges(int left, int top, int right, int bottom)
{
    // QRect's two-point constructor treats the bottom-right corner as inclusive, so one is taken
    // off each far edge; Edges(4, 4, 87, 26) is the rect at (4, 4) of width 83 and height 22.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// The links as the main window adds them: About, Help, Connect, Language.
QList<TToolButtonMeasure> MainWindowLinks(int connectWidth)
{
    // Each measure pairs a caption width with the flag that the widget fixture reads from the
    // button's Right(); only Connect has it false, and its width is the parameter so the tests can
    // vary it.
    return { { 30, true }, { 25, true }, { connectWidth, false }, { 100, true } };
}

TEST(ToolBarLayout, LinksOfTheMainWindow)
{
    // Worked from the expected rects: each button is its text width plus 38, spans y 4 to 26 and
    // sits 4 from its neighbour. The false link starts at x 4, while the true ones are packed
    // leftwards from 716 in the order added: About (30, so 648..716), Help (25, so 581..644), then
    // Language (100, so 439..577), even though Language comes after Connect in the list.
    EXPECT_EQ(LayoutToolButtons(MainWindowLinks(45), { 730, 30 }),
        (QList<QRect> { Edges(648, 4, 716, 26), Edges(581, 4, 644, 26), Edges(4, 4, 87, 26), Edges(439, 4, 577, 26) }));
    // Only the left link grows with its text: 60 + 38 gives 4..102, while every right-hand rect
    // stays where it was.
    EXPECT_EQ(LayoutToolButtons(MainWindowLinks(60), { 730, 30 }),
        (QList<QRect> { Edges(648, 4, 716, 26), Edges(581, 4, 644, 26), Edges(4, 4, 102, 26), Edges(439, 4, 577, 26) }));
    // With no right-hand links the left ones follow each other from x 4: 10 + 38 ends at 52, and
    // the next starts 4 later at 56 and ends at 56 + 20 + 38 = 114.
    EXPECT_EQ(LayoutToolButtons({ { 10, false }, { 20, false } }, { 200, 30 }),
        (QList<QRect> { Edges(4, 4, 52, 26), Edges(56, 4, 114, 26) }));
}

TEST(ToolBarLayout, IconCentredInTheBoxLeftOfTheText)
{
    // The expected points fit an image centred in a 32-pixel-wide box at the rect's left edge and
    // over the rect's full height, with halves rounded toward zero: 4 + (32 − 16) / 2 = 12 and 4 +
    // (22 − 16) / 2 = 7.
    EXPECT_EQ(CenteredImagePosition(Edges(4, 4, 87, 26), { 16, 16 }), QPoint(12, 7));
    EXPECT_EQ(CenteredImagePosition(Edges(0, 0, 730, 25), { 16, 16 }), QPoint(8, 4));
    // An image bigger than the box gets negative offsets and is not clamped: (32 − 41) / 2 gives
    // −4 and (22 − 27) / 2 gives −2.
    EXPECT_EQ(CenteredImagePosition(Edges(0, 0, 100, 22), { 41, 27 }), QPoint(-4, -2));
}

// One row of the transition table holds the state before, whether the pointer is over the button,
// and the state expected after a move, a press or a release from that same starting state. It also
// holds whether the release counts as a click, and name becomes the test's suffix.
struct TransitionCase
{
    const char* name;
    TToolButtonState state;
    bool inside;
    TToolButtonState afterMove;
    TToolButtonState afterPress;
    TToolButtonState afterRelease;
    bool click;
};

class ToolButtonTransitions : public testing::TestWithParam<TransitionCase>
{
};

TEST_P(ToolButtonTransitions, FollowThePointer)
{
    const TransitionCase& row = GetParam();
    EXPECT_EQ(ToolButtonStateAfterMove(row.state, row.inside), row.afterMove);
    EXPECT_EQ(ToolButtonStateAfterPress(row.state, row.inside), row.afterPress);
    const TToolButtonRelease release = ToolButtonStateAfterRelease(row.state, row.inside);
    EXPECT_EQ(release.State, row.afterRelease);
    EXPECT_EQ(release.Click, row.click);
}

using S = TToolButtonState;
// Read across the rows: only a press that began on the button and is released over it clicks and
// leaves it Hot. A Pressed button ignores moves wherever the pointer goes, a press outside changes
// nothing, and every other release ends in Normal.
INSTANTIATE_TEST_SUITE_P(ToolBar, ToolButtonTransitions, testing::Values(
    TransitionCase { "NormalInside", S::Normal, true, S::Hot, S::Pressed, S::Normal, false },
    TransitionCase { "NormalOutside", S::Normal, false, S::Normal, S::Normal, S::Normal, false },
    TransitionCase { "HotInside", S::Hot, true, S::Hot, S::Pressed, S::Normal, false },
    TransitionCase { "HotOutside", S::Hot, false, S::Normal, S::Hot, S::Normal, false },
    TransitionCase { "PressedInside", S::Pressed, true, S::Pressed, S::Pressed, S::Hot, true },
    TransitionCase { "PressedOutside", S::Pressed, false, S::Pressed, S::Pressed, S::Normal, false }),
    [](const testing::TestParamInfo<TransitionCase>& info) { return info.param.name; });

// A move carries no button, while a press and a release carry the left button, but only the press
// reports it as held. A release therefore arrives with no buttons down, and moves after a press
// also report nothing held.
void SendMouse(QWidget& widget, QEvent::Type type, QPoint position)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, position, widget.mapToGlobal(position), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

class ToolBar : public testing::Test
{
protected:
    // The bar gets the same 730 × 30 size and the same right and left flags as MainWindowLinks, so
    // the layout expectations there carry over.
    ToolBar()
    {
        FToolBar.resize(730, 30);
        // count(index) makes a handler bound to one slot of FClicks; slots follow the order of
        // adding, so the fourth button, added with 5 as its third argument, counts in slot 3.
        const auto count = [this](int index) { return [this, index](TQorToolButton*) { ++FClicks[index]; }; };
        FToolBar.AddButton(QStringLiteral("About"), true, 0, nullptr, count(0));
        FToolBar.AddButton(QStringLiteral("Help"), true, 1, nullptr, count(1));
        FToolBar.AddButton(QStringLiteral("Connect"), false, 2, nullptr, count(2));
        FToolBar.AddButton(QStringLiteral("Language: English"), true, 5, nullptr, count(3));
    }

    QPoint CentreOf(int index) const { return FToolBar.GetButton(index)->Rect().center(); }

    TQorToolBar FToolBar;
    std::array<int, 4> FClicks {};
};

TEST_F(ToolBar, LaysOutWithItsFontAndAgainAfterACaptionOrSizeChange)
{
    // The expected layout is rebuilt from the bar's own font and each button's caption and
    // Right(), so the test holds whatever font the platform picks.
    const QFontMetrics metrics(FToolBar.font());
    QList<TToolButtonMeasure> measures;
    for (int i = 0; i < FToolBar.ButtonCount(); ++i)
        measures.append({ metrics.horizontalAdvance(FToolBar.GetButton(i)->Caption()), FToolBar.GetButton(i)->Right() });
    const QList<QRect> expected = LayoutToolButtons(measures, { 730, 30 });
    for (int i = 0; i < FToolBar.ButtonCount(); ++i)
        EXPECT_EQ(FToolBar.GetButton(i)->Rect(), expected[i]) << i;

    const QRect about = FToolBar.GetButton(0)->Rect();
    const QRect connect = FToolBar.GetButton(2)->Rect();
    // Changing the Connect caption lays the bar out again: the longer text widens only that button
    // from the same left edge and leaves About where it was, while index 4 is past the four
    // buttons and is ignored.
    FToolBar.SetButtonCaption(2, QStringLiteral("Reconnect"));
    FToolBar.SetButtonCaption(4, QStringLiteral("ignored"));
    EXPECT_EQ(FToolBar.GetButton(2)->Caption(), QStringLiteral("Reconnect"));
    EXPECT_EQ(FToolBar.GetButton(2)->Rect().left(), connect.left());
    EXPECT_GT(FToolBar.GetButton(2)->Rect().right(), connect.right());
    EXPECT_EQ(FToolBar.GetButton(0)->Rect(), about);
    EXPECT_EQ(FToolBar.GetButton(4), nullptr);

    // A hidden widget gets its resize event only once shown, so the bar is shown first for the
    // narrower size to reach its layout; the right-hand links then move left by the 100 pixels
    // lost.
    FToolBar.show();
    FToolBar.resize(630, 30);
    EXPECT_EQ(FToolBar.GetButton(0)->Rect(), about.translated(-100, 0));
}

TEST_F(ToolBar, ClicksOnReleaseOverThePressedLinkOnly)
{
    // Hovering a link makes it Hot and gives the bar a pointing-hand cursor.
    SendMouse(FToolBar, QEvent::MouseMove, CentreOf(1));
    EXPECT_EQ(FToolBar.GetButton(1)->State(), S::Hot);
    EXPECT_EQ(FToolBar.cursor().shape(), Qt::PointingHandCursor);

    // The press on Help keeps it Pressed while the pointer moves to About, which turns Hot; the
    // release over About then clicks neither link and sets both back to Normal.
    SendMouse(FToolBar, QEvent::MouseButtonPress, CentreOf(1));
    SendMouse(FToolBar, QEvent::MouseMove, CentreOf(0));
    EXPECT_EQ(FToolBar.GetButton(1)->State(), S::Pressed);
    EXPECT_EQ(FToolBar.GetButton(0)->State(), S::Hot);
    SendMouse(FToolBar, QEvent::MouseButtonRelease, CentreOf(0));
    EXPECT_EQ(FClicks, (std::array<int, 4> { 0, 0, 0, 0 }));
    EXPECT_EQ(FToolBar.GetButton(0)->State(), S::Normal);
    EXPECT_EQ(FToolBar.GetButton(1)->State(), S::Normal);

    // A press and a release over the same link click it once and leave it Hot, since the pointer
    // is still over it.
    SendMouse(FToolBar, QEvent::MouseButtonPress, CentreOf(2));
    SendMouse(FToolBar, QEvent::MouseButtonRelease, CentreOf(2));
    EXPECT_EQ(FClicks, (std::array<int, 4> { 0, 0, 1, 0 }));
    EXPECT_EQ(FToolBar.GetButton(2)->State(), S::Hot);

    // y 2 is above the links' top edge at 4, so no link is under the pointer: the cursor returns
    // to an arrow and Connect drops to Normal.
    SendMouse(FToolBar, QEvent::MouseMove, QPoint(300, 2));
    EXPECT_EQ(FToolBar.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(FToolBar.GetButton(2)->State(), S::Normal);

    SendMouse(FToolBar, QEvent::MouseMove, CentreOf(3));
    // Leaving the widget clears the hover even though no move went outside the link.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&FToolBar, &leave);
    EXPECT_EQ(FToolBar.GetButton(3)->State(), S::Normal);
}

// While the release is still being handled, the handler renames both existing links and adds
// twenty more. The release must call it once, keep all 22 buttons with the new caption at index 1,
// and leave the other buttons Normal.
TEST_F(ToolBar, HandlerThatChangesTheLinksDuringTheWalkIsSafe)
{
    int walked = 0;
    TQorToolBar toolBar;
    toolBar.resize(730, 30);
    toolBar.AddButton(QStringLiteral("Connect"), false, -1, nullptr, [&toolBar, &walked](TQorToolButton* sender) {
        ++walked;
        EXPECT_EQ(sender, toolBar.GetButton(0));
        toolBar.SetButtonCaption(0, QStringLiteral("Reconnect with a much longer caption"));
        toolBar.SetButtonCaption(1, QStringLiteral("Help"));
        for (int i = 0; i < 20; ++i)
            toolBar.AddButton(QStringLiteral("More"), true, -1, nullptr, {});
    });
    toolBar.AddButton(QStringLiteral("About"), true, -1, nullptr, {});
    const QPoint connect = toolBar.GetButton(0)->Rect().center();
    SendMouse(toolBar, QEvent::MouseButtonPress, connect);
    SendMouse(toolBar, QEvent::MouseButtonRelease, connect);
    EXPECT_EQ(walked, 1);
    EXPECT_EQ(toolBar.ButtonCount(), 22);
    EXPECT_EQ(toolBar.GetButton(1)->Caption(), QStringLiteral("Help"));
    for (int i = 1; i < toolBar.ButtonCount(); ++i)
        EXPECT_EQ(toolBar.GetButton(i)->State(), S::Normal) << i;
}

TEST(NavPanel, PageKeepsItsPlaceBelowTheCaption)
{
    // The page is inset 4 on each side and starts 4 below the caption, so 730 × 328 with a 25
    // caption gives x 4, y 29, width 730 − 8 = 722 and height 328 − 25 − 8 = 295. A panel too
    // small for the insets gets 0 × 0 rather than a negative size.
    EXPECT_EQ(NavPageBounds({ 730, 328 }, 25), QRect(4, 29, 722, 295));
    EXPECT_EQ(NavPageBounds({ 6, 20 }, 25), QRect(4, 29, 0, 0));

    TQorNavPanel panel;
    EXPECT_EQ(panel.CaptionHeight(), 25);
    panel.resize(730, 328);
    // A page takes its bounds as soon as it is made a child of the panel, before the panel is
    // shown.
    auto* page = new TQorTranspPanel(&panel);
    EXPECT_EQ(page->ParentQorNavPanel(), &panel);
    EXPECT_EQ(page->geometry(), QRect(4, 29, 722, 295));
    panel.show();
    // Once the panel is shown, any geometry set on the page is put back to the computed bounds.
    page->setGeometry(0, 0, 10, 10);
    EXPECT_EQ(page->geometry(), QRect(4, 29, 722, 295));
    // Resizing gives 800 − 8 = 792 by 400 − 33 = 367, and a 30-pixel caption then moves the top to
    // 34 and shrinks the height to 362.
    panel.resize(800, 400);
    EXPECT_EQ(page->geometry(), QRect(4, 29, 792, 367));
    panel.SetCaptionHeight(30);
    EXPECT_EQ(page->geometry(), QRect(4, 34, 792, 362));
}

TEST(NavPanel, CurrentIndexIsClampedToThePages)
{
    TQorNavPanel panel;
    // With no pages, a requested index of 1 leaves it at 0.
    panel.SetCurrentIndex(1);
    EXPECT_EQ(panel.CurrentIndex(), 0);

    auto* first = new TQorTranspPanel(&panel);
    EXPECT_EQ(panel.CurrentIndex(), 0);
    EXPECT_FALSE(first->isHidden());
    // Each new page becomes the current one, and only the current page is shown.
    auto* second = new TQorTranspPanel(&panel);
    EXPECT_EQ(panel.CurrentIndex(), 1);
    EXPECT_TRUE(first->isHidden());
    EXPECT_FALSE(second->isHidden());

    // After the second page is deleted only index 0 exists, so both a too-large and a negative
    // request end on 0 with the first page visible.
    delete second;
    for (const int asked : { 5, -3 }) {
        panel.SetCurrentIndex(asked);
        EXPECT_EQ(panel.CurrentIndex(), 0) << asked;
        EXPECT_FALSE(first->isHidden()) << asked;
    }
}

TEST(NavPanel, StoreSetsTheCaptionWhichReadsBackCutTo129)
{
    TClientStoreFixture store;
    TQorNavPanel panel;
    panel.setObjectName(QStringLiteral("navpnlMain"));
    // The store fixture supplies the caption for the object name navpnlMain.
    store.Store().LocalizeComponent(&panel);
    EXPECT_EQ(panel.Caption(), QStringLiteral("Exams"));

    QString digits;
    // The digits repeat 0 to 9, so a cut at any length ends on a different final digit.
    for (int i = 0; i < 200; ++i)
        digits += QChar(u'0' + i % 10);
    panel.setProperty("caption", digits);
    EXPECT_EQ(panel.property("caption").toString(), digits.left(129));

    // Drawn: wide enough for all 200, the picture is that of the first 129.
    panel.resize(3000, 40);
    // This picture is taken with all 200 digits set through the property. It matches the picture
    // of the 129-digit caption and differs from the 128-digit one, so the cut caption is also what
    // gets drawn.
    const QImage drawn = panel.grab().toImage();
    panel.SetCaption(digits.left(129));
    EXPECT_EQ(panel.grab().toImage(), drawn);
    panel.SetCaption(digits.left(128));
    EXPECT_NE(panel.grab().toImage(), drawn);
}

TEST(NavPanel, CaptionGradientRows)
{
    const QImage gradient = CaptionGradient();
    // The gradient is a single column of 23 rows going from light at the top to darker at the
    // bottom; rows 0, 9 and 22 are pinned.
    ASSERT_EQ(gradient.size(), QSize(1, 23));
    EXPECT_EQ(gradient.pixelColor(0, 0), QColor(253, 253, 253));
    EXPECT_EQ(gradient.pixelColor(0, 9), QColor(245, 246, 245));
    EXPECT_EQ(gradient.pixelColor(0, 22), QColor(233, 232, 232));
}

// Small recognisable icons in place of the program's image list.
TImageList SampleIcons()
{
    TImageList icons;
    const std::array<QColor, 6> colours { QColor(60, 120, 200), QColor(40, 160, 90), QColor(220, 140, 30),
        QColor(120, 120, 120), QColor(180, 60, 60), QColor(120, 80, 170) };
    for (const QColor& colour : colours) {
        QPixmap icon(16, 16);
        icon.fill(Qt::transparent);
        QPainter painter(&icon);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(colour);
        painter.setPen(colour.darker(140));
        painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        painter.end();
        icons.append(icon);
    }
    return icons;
}

TEST(NavigatorScreenshot, ToolBarOverNavPanelWithOneLinkHot)
{
    if (qEnvironmentVariableIsEmpty("QOR_SCREENSHOT_DIR"))
        GTEST_SKIP() << "QOR_SCREENSHOT_DIR is not set";
    // mkpath creates the folder and any missing parents, so the later save does not fail on a new
    // path.
    QDir().mkpath(qEnvironmentVariable("QOR_SCREENSHOT_DIR"));

    // The bar and the panel are handed pointers to icons; declaring it before window makes it
    // outlive the window, whose destruction deletes those children first.
    const TImageList icons = SampleIcons();
    QWidget window;
    window.resize(740, 372);
    auto* toolBar = new TQorToolBar(&window);
    toolBar->setGeometry(5, 4, 730, 30);
    toolBar->SetImageList(&icons);
    toolBar->AddButton(QStringLiteral("About"), true, 0, nullptr, {});
    toolBar->AddButton(QStringLiteral("Help"), true, 1, nullptr, {});
    toolBar->AddButton(QStringLiteral("Reconnect"), false, 2, nullptr, {});
    toolBar->AddButton(QStringLiteral("Language: English"), true, 5, nullptr, {});

    auto* panel = new TQorNavPanel(&window);
    panel->setGeometry(5, 39, 730, 328);
    panel->setBackgroundRole(QPalette::Base);
    panel->SetCaption(QStringLiteral("Exams"));
    panel->SetCaptionImageList(&icons);
    panel->SetCaptionImageIndex(4);
    auto* page = new TQorTranspPanel(panel);
    page->setBackgroundRole(QPalette::Base);
    page->SetTransparent(true);
    auto* list = new QListWidget(page);
    list->setGeometry(4, 3, 574, 274);
    for (const char* title : { "Networking basics", "Office suite, part 2", "Safety at work" })
        list->addItem(new QListWidgetItem(icons[3], QString::fromLatin1(title)));

    window.show();
    // The hover and the grab happen only once the window is actually exposed on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    SendMouse(*toolBar, QEvent::MouseMove, toolBar->GetButton(1)->Rect().center());
    // The short wait lets the repaint for the hover run before the window is grabbed.
    QTest::qWait(50);
    EXPECT_TRUE(window.grab().save(QDir(qEnvironmentVariable("QOR_SCREENSHOT_DIR")).filePath(QStringLiteral("navigator.png"))));
}

} // namespace
