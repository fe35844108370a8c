/*
 * Tests the case-study view frame, which shows a testlet as one tab per page plus a final "All"
 * overview tab. Sub-items of a page are picked through a radio panel, and exhibits appear on a
 * separate tab control. Two pure layout functions are checked against fixed numbers first. The
 * rest loads testlets from TTestletBuilder into a frame inside a shown host widget and inspects
 * tabs, editors, the overview document, view modes, link handling and reformatting. The fixture
 * records URLs instead of opening them, and screenshots are written only when QOR_SCREENSHOT_DIR
 * is set.
 */
#include "ViewFrameFixtures.h"

#include "tests/support/ExamDataBuilder.h"
#include "tests/support/RVFFixtures.h"
#include "foundation/QorComponents.h"
#include "views/CaseStudyViewFrameUnit.h"
#include "views/ExhibitRecords.h"
#include "views/QorCaseStudyPageUnit.h"
#include "views/QorRadioPanelUnit.h"

#include <QDir>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(RadioPanelLayout, RowsWrapWhereTheNextButtonWouldPassTheEdge)
{
    // One case: button widths in order, the panel's client width and the positions and total
    // height expected back.
    struct Row
    {
        const char* Name;
        std::vector<int> Widths;
        int ClientWidth;
        TRadioPanelLayout Expected;
    };
    // A button wraps when its left edge plus its width would pass the client width. In the first
    // row 100 + 120 ends at 220, and 220 + 90 = 310 > 250, so the third button starts a new row at
    // x 0. In the second row 100 + 150 = 250 still fits. A button wider than the panel sits at x 0
    // of its own row, so 50, 300, 60 give three rows because 50 + 300 and 300 + 60 both pass 250.
    // No buttons give no positions and no height.
    const Row rows[] = {
        { "third wraps", { 100, 120, 90 }, 250, { { { 0, 5 }, { 100, 5 }, { 0, 27 } }, 54 } },
        { "exactly fits", { 100, 150 }, 250, { { { 0, 5 }, { 100, 5 } }, 32 } },
        { "wider than the panel stays alone", { 300 }, 250, { { { 0, 5 } }, 32 } },
        { "wide one after a narrow one", { 50, 300, 60 }, 250, { { { 0, 5 }, { 0, 27 }, { 0, 49 } }, 76 } },
        { "no buttons", {}, 250, { {}, std::nullopt } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // With both trailing arguments at 5, the first row sits at y 5 and each later row 22
        // pixels lower. The height is the last row's top plus 27: 5 + 27 = 32, 27 + 27 = 54 and 49
        // + 27 = 76.
        EXPECT_EQ(RadioPanelLayout(row.Widths, row.ClientWidth, 5, 5), row.Expected);
    }
}

TEST(CaseStudyFrameLayout, StripAndPagesKeepFourPixelsFromTheEdges)
{
    // For a 421 by 270 frame, the strip and page rectangles stay 4 pixels inside each edge: 421 -
    // 8 = 413 wide, and the pages run from y 30 to bottom 265, leaving 4 of 270. The title sits 8
    // pixels further in on each side of the strip, so it is 413 - 16 = 397 wide.
    const TCaseStudyFrameLayout layout = CaseStudyFrameLayout(QSize(421, 270));
    EXPECT_EQ(layout.Shape, QRect(4, 4, 413, 23));
    EXPECT_EQ(layout.Title, QRect(12, 7, 397, 19));
    EXPECT_EQ(layout.Pages, QRect(QPoint(4, 30), QPoint(416, 265)));
}

class CaseStudyView : public testing::Test
{
protected:
    // Builds a 700 by 500 host, puts the frame inside it filling its whole rect and shows it, so
    // visibility and geometry checks run against a real shown widget.
    CaseStudyView()
    {
        FHost.resize(700, 500);
        // The host is the frame's Qt parent and deletes it when the fixture is destroyed.
        FFrame = new TCaseStudyViewFrame(&FHost);
        FFrame->SetStyle(&FSheet);
        // The opener records each URL and reports success, so link tests can see which jumps
        // reached it without opening anything.
        FFrame->SetUrlOpener([this](const QUrl& url) {
            FOpened << url.toString();
            return true;
        });
        FFrame->setGeometry(FHost.rect());
        FHost.show();
    }

    // Pages A (a text) and B (sub-items B1 and B2, B2 selected).
    std::unique_ptr<TQorTestlet> TwoPages(int selected = 1)
    {
        // Page A carries a document of its own; page B has no text and only two sub-items, whose
        // texts appear in the editor by selection.
        std::unique_ptr<TQorTestlet> testlet
            = TTestletBuilder()
                  .Title(QStringLiteral("Harrowfield Ltd"))
                  .Page({ QStringLiteral("A"), Doc(QStringLiteral("Text of A")), {} })
                  .Page({ QStringLiteral("B"), {},
                      { { QStringLiteral("B1"), Doc(QStringLiteral("Text of B1")), {} },
                          { QStringLiteral("B2"), Doc(QStringLiteral("Text of B2")), {} } } })
                  .Build();
        // Page data index 1 is page B; the default 1 selects B2, and callers pass other values to
        // test selection edge cases.
        testlet->GetPageData(1).SetSelectedPageIndex(selected);
        return testlet;
    }

    QStringList TabCaptions(const QTabWidget& tabs) const
    {
        QStringList captions;
        for (int i = 0; i < tabs.count(); ++i)
            captions << tabs.tabText(i);
        return captions;
    }

    // FStore and FSheet are declared before FHost, so they are destroyed after it and after the
    // frame it owns, keeping the style pointer passed in SetStyle valid for the frame's whole
    // life.
    TClientStoreFixture FStore;
    TRVStyle FSheet = ExamStyleSheet();
    QWidget FHost;
    TCaseStudyViewFrame* FFrame = nullptr;
    QStringList FOpened;
};

TEST_F(CaseStudyView, PagesTabsAndOverview)
{
    const std::unique_ptr<TQorTestlet> testlet = TwoPages();
    FFrame->LoadObject(*testlet);
    EXPECT_EQ(FFrame->CaseStudyTitle(), QStringLiteral("Harrowfield Ltd"));
    // Page tabs come in testlet order and the overview tab "All" is always last; the first page is
    // the one shown after loading.
    EXPECT_EQ(TabCaptions(*FFrame->PageControl), (QStringList { "A", "B", "All" }));
    EXPECT_EQ(FFrame->PageControl->currentIndex(), 0);
    EXPECT_EQ(FFrame->PageControl->widget(2), FFrame->OverviewTabSheet);

    TCaseStudyPage& a = *FFrame->GetCaseStudyPage(0);
    EXPECT_EQ(a.ItemCount(), 0);
    // A page without sub-items keeps its radio panel hidden and shows its own text directly.
    EXPECT_FALSE(a.RadioPanel()->isVisibleTo(a.TabSheet()));
    EXPECT_EQ(DocumentText(a.PageEditor()->Document()), QStringLiteral("Text of A"));

    TCaseStudyPage& b = *FFrame->GetCaseStudyPage(1);
    EXPECT_EQ(b.Caption(), QStringLiteral("B"));
    ASSERT_EQ(b.ItemCount(), 2);
    EXPECT_TRUE(b.RadioPanel()->isVisibleTo(b.TabSheet()));
    EXPECT_EQ(b.RadioPanel()->GetRadioButton(0)->text(), QStringLiteral("B1"));
    // The checked button and the editor text both follow the selected index stored in the testlet,
    // here 1 for B2.
    EXPECT_FALSE(b.RadioPanel()->GetRadioButton(0)->isChecked());
    EXPECT_TRUE(b.RadioPanel()->GetRadioButton(1)->isChecked());
    EXPECT_EQ(b.SelectedItemIndex(), 1);
    EXPECT_EQ(DocumentText(b.PageEditor()->Document()), QStringLiteral("Text of B2"));

    const TRVDocument& overview = FFrame->OverviewRichView->Document();
    // The overview repeats every page in order: the page caption, then its text, or for each
    // sub-item a "caption:" line followed by that sub-item's text.
    EXPECT_EQ(DocumentText(overview), QStringLiteral("A\nText of A\nB\nB1:\nText of B1\nB2:\nText of B2"));
    struct Expected
    {
        TRVItemType Type;
        QString Text;
        int StyleNo;
        int ParaNo;
    };
    const Expected items[] = {
        { TRVItemType::Text, "A", 1, 4 },
        { TRVItemType::Text, "Text of A", 0, 0 },
        { TRVItemType::Text, "B", 1, 5 },
        { TRVItemType::ListMarker, {}, 0, 6 },
        { TRVItemType::Text, "B1:", 1, 6 },
        { TRVItemType::Text, "Text of B1", 0, 0 },
        { TRVItemType::ListMarker, {}, 0, 6 },
        { TRVItemType::Text, "B2:", 1, 6 },
        { TRVItemType::Text, "Text of B2", 0, 0 },
    };
    // Each sub-item heading is preceded by a list marker item, which is why two pages with two
    // sub-items give nine items.
    ASSERT_EQ(overview.ItemCount(), int(std::size(items)));
    for (size_t i = 0; i < std::size(items); ++i) {
        SCOPED_TRACE(i);
        const TRVItem& item = overview.Items[i];
        EXPECT_EQ(item.Type, items[i].Type);
        // List markers carry no text, so only their list number, level and start value are
        // checked.
        if (item.Type == TRVItemType::ListMarker) {
            EXPECT_EQ(item.ListNo, 2);
            EXPECT_EQ(item.ListLevel, 0);
            EXPECT_EQ(item.StartFrom, 1);
        } else {
            EXPECT_EQ(item.Text, items[i].Text);
            EXPECT_EQ(item.StyleNo, items[i].StyleNo);
        }
        // Paragraph numbers are checked only on items that open a paragraph; the expected 0 on
        // follow-on items is not compared.
        if (item.StartsParagraph) {
            EXPECT_EQ(item.ParaNo, items[i].ParaNo);
        }
    }
}

TEST_F(CaseStudyView, TestletWithoutPagesShowsOnlyAnEmptyAll)
{
    // Loading a testlet with pages first shows that a later load removes the old page tabs rather
    // than adding to them.
    FFrame->LoadObject(*TwoPages());
    FFrame->LoadObject(*TTestletBuilder().Title(QStringLiteral("Empty")).Build());
    EXPECT_EQ(TabCaptions(*FFrame->PageControl), QStringList { "All" });
    EXPECT_EQ(FFrame->PageControl->currentIndex(), 0);
    EXPECT_EQ(FFrame->PageCount(), 0);
    EXPECT_EQ(FFrame->OverviewRichView->ItemCount(), 0);
    EXPECT_EQ(FFrame->CaseStudyTitle(), QStringLiteral("Empty"));
    // Clear also resets the title, not only the tabs.
    FFrame->Clear();
    EXPECT_EQ(FFrame->CaseStudyTitle(), QString());
}

TEST_F(CaseStudyView, SubItemsKeepTheirTextsWhenSwitched)
{
    // Starting with B1 selected shows that clicking the radio buttons swaps the editor between the
    // stored texts.
    const std::unique_ptr<TQorTestlet> testlet = TwoPages(0);
    const QByteArray b1 = testlet->GetPageData(1).GetPage(0).PageTextStream().Bytes();
    const QByteArray b2 = testlet->GetPageData(1).GetPage(1).PageTextStream().Bytes();
    FFrame->LoadObject(*testlet);
    TCaseStudyPage& b = *FFrame->GetCaseStudyPage(1);
    FFrame->PageControl->setCurrentWidget(b.TabSheet());
    EXPECT_EQ(DocumentText(b.PageEditor()->Document()), QStringLiteral("Text of B1"));

    b.RadioPanel()->GetRadioButton(1)->click();
    EXPECT_EQ(b.SelectedItemIndex(), 1);
    EXPECT_EQ(DocumentText(b.PageEditor()->Document()), QStringLiteral("Text of B2"));
    b.RadioPanel()->GetRadioButton(0)->click();
    EXPECT_EQ(DocumentText(b.PageEditor()->Document()), QStringLiteral("Text of B1"));
    // After switching back and forth, each sub-item still returns exactly the bytes it was built
    // from.
    EXPECT_EQ(b.GetItemText(0).Bytes(), b1);
    EXPECT_EQ(b.GetItemText(1).Bytes(), b2);
    EXPECT_EQ(b.GetItemCaption(1), QStringLiteral("B2"));
    EXPECT_EQ(b.GetSelectionInfo(1).SelectionStart, 1);
    // Page B has only two sub-items, so index 2 is out of range and throws.
    EXPECT_THROW(b.GetItemText(2), ERangeError);
}

TEST_F(CaseStudyView, SelectedIndexThatNamesNoSubItemSelectsNothing)
{
    // -1 and any index at or past the count of two select nothing; the overview still lists all
    // nine items.
    for (const int selected : { -1, 2, 7 }) {
        SCOPED_TRACE(selected);
        FFrame->LoadObject(*TwoPages(selected));
        TCaseStudyPage& b = *FFrame->GetCaseStudyPage(1);
        EXPECT_EQ(b.SelectedItemIndex(), -1);
        EXPECT_FALSE(b.RadioPanel()->GetRadioButton(0)->isChecked());
        EXPECT_FALSE(b.RadioPanel()->GetRadioButton(1)->isChecked());
        EXPECT_EQ(b.PageEditor()->ItemCount(), 0);
        EXPECT_EQ(FFrame->OverviewRichView->ItemCount(), 9);
    }
}

// Of the four exhibits, only the GIF and the JPEG that hold real picture bytes get tabs. The
// exhibit of another type and the JPEG with bytes that are not a picture are left out, and none of
// them adds a page tab or overview text.
TEST_F(CaseStudyView, ExhibitsWithPicturesGetTabsAndBrokenOnesNone)
{
    const std::unique_ptr<TQorTestlet> testlet
        = TTestletBuilder()
              .Page({ QStringLiteral("A"), Doc(QStringLiteral("Text of A")), {} })
              .Exhibit(QStringLiteral("Network"), kExhibitGif, PictureBytes(TPictureFormat::Gif))
              .Exhibit(QStringLiteral("Sound"), 7, QByteArray("RIFF"))
              .Exhibit(QStringLiteral("Broken"), kExhibitJpeg, QByteArray("not a picture"))
              .Exhibit(QStringLiteral("Office"), kExhibitJpeg, PictureBytes(TPictureFormat::Jpeg))
              .Build();
    FFrame->LoadObject(*testlet);
    EXPECT_EQ(FFrame->ExhibitCount(), 2);
    EXPECT_EQ(TabCaptions(*FFrame->ExhibitPageControl()), (QStringList { "Network", "Office" }));
    EXPECT_EQ(TabCaptions(*FFrame->PageControl), (QStringList { "A", "All" }));
    EXPECT_EQ(DocumentText(FFrame->OverviewRichView->Document()), QStringLiteral("A\nText of A"));
    // A picture exhibit tab holds a scroll box.
    EXPECT_NE(FFrame->ExhibitPageControl()->widget(0)->findChild<TFlatScrollBox*>(), nullptr);

    FFrame->Clear();
    EXPECT_EQ(FFrame->ExhibitCount(), 0);
    EXPECT_EQ(TabCaptions(*FFrame->PageControl), QStringList { "All" });
}

TEST_F(CaseStudyView, ViewModeSwapsThePageControlsOnlyWhenItChanges)
{
    FFrame->LoadObject(*TwoPages());
    // The geometry the frame gave the page control on load is kept so it can be compared after a
    // mode change.
    const QRect placed = FFrame->PageControl->geometry();
    EXPECT_EQ(FFrame->CaseViewMode(), cvmCase);
    EXPECT_TRUE(FFrame->PageControl->isVisible());
    EXPECT_FALSE(FFrame->ExhibitPageControl()->isVisible());

    // Moving the control by hand and then setting the mode it already has shows that an unchanged
    // mode does not place the controls again.
    FFrame->PageControl->setGeometry(10, 40, 100, 100);
    FFrame->SetCaseViewMode(cvmCase);
    EXPECT_EQ(FFrame->PageControl->geometry(), QRect(10, 40, 100, 100));

    FFrame->SetCaseViewMode(cvmExhibit);
    // A real mode change places both tab controls at the frame's layout position and shows only
    // the one for the new mode.
    EXPECT_EQ(FFrame->PageControl->geometry(), placed);
    EXPECT_EQ(FFrame->ExhibitPageControl()->geometry(), placed);
    EXPECT_FALSE(FFrame->PageControl->isVisible());
    EXPECT_TRUE(FFrame->ExhibitPageControl()->isVisible());
    FFrame->SetCaseViewMode(cvmCase);
    EXPECT_TRUE(FFrame->PageControl->isVisible());
    EXPECT_FALSE(FFrame->ExhibitPageControl()->isVisible());
}

TEST_F(CaseStudyView, HiddenFrameFillsItsParentWhenShown)
{
    // Hiding the frame and resizing the host while it is hidden shows that showing it again refits
    // it to the host's current rect.
    FFrame->SetFrameVisible(false);
    EXPECT_FALSE(FFrame->FrameVisible());
    FHost.resize(640, 420);
    FFrame->SetFrameVisible(true);
    EXPECT_TRUE(FFrame->FrameVisible());
    EXPECT_EQ(FFrame->geometry(), FHost.rect());
    // In a 640 by 420 frame the page control runs from (5, 31) to (634, 414).
    EXPECT_EQ(FFrame->PageControl->geometry(), QRect(QPoint(5, 31), QPoint(634, 414)));
}

TEST_F(CaseStudyView, OnlyWebAndMailLinksOpen)
{
    FFrame->LoadObject(*TwoPages());
    // Each of the overview and page A's editor gets three link targets; only the https one reaches
    // the opener, so two entries are recorded in all.
    for (TRichView* view : { FFrame->OverviewRichView, FFrame->GetCaseStudyPage(0)->PageEditor() }) {
        Q_EMIT view->Jump(QStringLiteral("file:///etc/passwd"));
        Q_EMIT view->Jump(QStringLiteral("calc.exe"));
        Q_EMIT view->Jump(QStringLiteral("https://example.com/case"));
    }
    EXPECT_EQ(FOpened, (QStringList { "https://example.com/case", "https://example.com/case" }));
}

TEST_F(CaseStudyView, ReformatPagesFollowsTheSheetsFontSize)
{
    FFrame->LoadObject(*TwoPages());
    // The overview tab is made current before measuring, so its content height reflects a laid-out
    // document.
    FFrame->PageControl->setCurrentWidget(FFrame->OverviewTabSheet);
    const int before = FFrame->OverviewRichView->ContentHeight();
    // The sheet is changed in place; the frame holds a pointer to it, so ReformatPages sees the
    // larger sizes.
    for (TFontInfo& style : FSheet.TextStyles)
        style.Size += 5;
    FFrame->ReformatPages();
    EXPECT_GT(FFrame->OverviewRichView->ContentHeight(), before);
}

TEST_F(CaseStudyView, Screenshot)
{
    // Skipped unless a screenshot folder is named, so normal runs write no files.
    if (qEnvironmentVariableIsEmpty("QOR_SCREENSHOT_DIR"))
        GTEST_SKIP() << "QOR_SCREENSHOT_DIR is not set";
    const QDir folder(qEnvironmentVariable("QOR_SCREENSHOT_DIR"));
    QDir().mkpath(folder.path());

    TRVDocument background;
    background.AddNL(QStringLiteral("Harrowfield is a manufacturer with offices in three cities. "
                                    "Each office has its own domain controller and file server."),
        0, 0);
    std::unique_ptr<TQorTestlet> testlet
        = TTestletBuilder()
              .Title(QStringLiteral("Case Study: Harrowfield Ltd"))
              .Page({ QStringLiteral("Background"), WriteRVF(background), {} })
              .Page({ QStringLiteral("Requirements"), {},
                  { { QStringLiteral("Business"), Doc(QStringLiteral("Keep the cost of new hardware low.")), {} },
                      { QStringLiteral("Technical"), Doc(QStringLiteral("Every office must keep working when "
                                                                        "the leased lines fail.")),
                          {} },
                      { QStringLiteral("Security"), Doc(QStringLiteral("Only administrators sign in to servers.")),
                          {} } } })
              .Exhibit(QStringLiteral("Network"), kExhibitGif, PictureBytes(TPictureFormat::Gif, QSize(240, 160)))
              .Build();
    testlet->GetPageData(1).SetSelectedPageIndex(1);
    FFrame->LoadObject(*testlet);
    FFrame->PageControl->setCurrentIndex(1);
    // Grabbing before the window is exposed would capture an unpainted widget; the short waits let
    // each switch repaint before the next grab.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&FHost));
    QTest::qWait(50);
    EXPECT_TRUE(FFrame->grab().save(folder.filePath(QStringLiteral("case-study-subitem.png"))));
    FFrame->PageControl->setCurrentWidget(FFrame->OverviewTabSheet);
    QTest::qWait(50);
    EXPECT_TRUE(FFrame->grab().save(folder.filePath(QStringLiteral("case-study-all.png"))));
    FFrame->SetCaseViewMode(cvmExhibit);
    QTest::qWait(50);
    EXPECT_TRUE(FFrame->grab().save(folder.filePath(QStringLiteral("case-study-exhibit.png"))));
}

} // namespace
