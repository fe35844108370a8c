/*
 * Tests the windows that show a question's exhibits and a case study. A question is built with
 * QuestionWith. Its exhibit stream and count then go either to CreateExhibitWindow or
 * CreateCaseStudyWindow, which return the form for inspection, or to ShowExhibits or
 * ShowCaseStudy, which run the window modally. Those modal calls report any broken data through a
 * message box, which TMessageBoxRecorder captures, and they track the open window in a
 * TOpenedWindow. Every window is parented to the fixture's FOwner, so OpenWindowsOf can check that
 * nothing is left behind. The screenshot test writes PNG files only when QOR_SCREENSHOT_DIR is
 * set.
 */
#include "foundation/QorComponents.h"
#include "foundation/QorExceptions.h"
#include "platform/richtext/RVFWriter.h"
#include "platform/richtext/RichView.h"
#include "tests/support/Bytes.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/ExamDataBuilder.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/RVFFixtures.h"
#include "views/CaseStudyFormUnit.h"
#include "views/ExhibitFormUnit.h"
#include "views/ExhibitWindows.h"
#include "views/MultipleExhibitFormUnit.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Every expected window size below is derived from this 1600 x 900 screen; for example, the 1440 x
// 810 cap is 90 % of it.
const TScreenMetrics kFullHd { QRect(0, 0, 1600, 900), QRect(0, 0, 1600, 900), QRect(0, 0, 1600, 900) };

// Encodes a GIF of the given size with the PictureBytes test helper; its pixels are checked in the
// centring test.
QByteArray Gif(QSize size)
{
    return PictureBytes(TPictureFormat::Gif, size);
}

// One exhibit for the builder. Kind is kExhibitGif or kExhibitJpeg for a shown picture. The tests
// use 5 for an exhibit that gets no picture and no tab, whatever its bytes are.
struct TExhibitSpec {
    QString Title;
    uint8_t Kind;
    QByteArray Picture;
};

// Adds exhibits in vector order; tab order and the ScrollBoxes, TabSheets and Images arrays follow
// that order, skipping exhibits that are not shown.
std::unique_ptr<TQuestion> QuestionWith(const std::vector<TExhibitSpec>& exhibits)
{
    TQuestionBuilder builder(qtMultipleChoiceSingle);
    for (const TExhibitSpec& exhibit : exhibits)
        builder.Exhibit(exhibit.Title, exhibit.Kind, exhibit.Picture);
    return builder.Build();
}

// A document of two paragraphs in text style 0.
QByteArray CaseStudyText()
{
    TRVDocument document;
    document.AddNL(QStringLiteral("A company runs two offices."), 0, 0);
    document.AddNL(QStringLiteral("Both need a new network."), 0, 0);
    return WriteRVF(document);
}

// Style 1 is the bold 14 pt style that the tests expect for the case study title. The form writes
// to the style it is given (see the clWhite check), so each test builds a fresh one.
TRVStyle ThreeTextStyles()
{
    TRVStyle style;
    style.TextStyles.resize(3);
    style.TextStyles[1].Bold = true;
    style.TextStyles[1].Size = 14;
    return style;
}

// findChildren searches recursively, so an empty result means no dialog is still parented anywhere
// under the owner.
std::vector<QDialog*> OpenWindowsOf(const QWidget& owner)
{
    const QList<QDialog*> windows = owner.findChildren<QDialog*>();
    return { windows.begin(), windows.end() };
}

// Captions in tab index order, so that comparing them with a QStringList also checks the order.
QStringList TabCaptions(const QTabWidget& tabs)
{
    QStringList captions;
    for (int i = 0; i < tabs.count(); ++i)
        captions << tabs.tabText(i);
    return captions;
}

// FOwner is declared after FStore, so it is destroyed first and takes any window still parented to
// it with it.
class ExhibitForms : public testing::Test {
protected:
    TClientStoreFixture FStore;
    QWidget FOwner;
};

// The rows show that the client size is clamped between 640 x 360 and 1440 x 810. A 100 x 80
// picture gives 640 x 360. A 2000 x 1500 picture gives 1440 x 810. A 100 x 2000 picture keeps the
// minimum width but gets the capped height of 810. Only a clamped picture gets a Single border.
TEST_F(ExhibitForms, OneExhibitSizesTheWindowForItsPicture)
{
    const struct {
        const char* name;
        QSize picture;
        QSize client;
        bool bordered;
    } rows[] = {
        { "small picture", { 100, 80 }, { 640, 360 }, false },
        { "larger than 90 %", { 2000, 1500 }, { 1440, 810 }, true },
        { "very tall", { 100, 2000 }, { 640, 810 }, true },
    };
    for (const auto& row : rows) {
        const std::unique_ptr<TQuestion> question
            = QuestionWith({ { QStringLiteral("Not shown"), kExhibitGif, Gif(row.picture) } });
        const std::unique_ptr<TQorUIStateForm> window
            = CreateExhibitWindow(&FOwner, question->ExhibitData(), question->ExhibitCount(), kFullHd);
        auto* form = dynamic_cast<TExhibitForm*>(window.get());
        ASSERT_NE(form, nullptr) << row.name;
        form->show();
        EXPECT_EQ(form->size(), row.client) << row.name;
        // Equal minimum and maximum sizes mean the window cannot be resized.
        EXPECT_EQ(form->minimumSize(), form->maximumSize()) << row.name;
        EXPECT_EQ(form->HostScrollBox->BorderStyle(), row.bordered ? TFlatBorderStyle::Single : TFlatBorderStyle::None)
            << row.name;
        // The pixmap keeps the picture's own size; the picture is never scaled to fit.
        EXPECT_EQ(form->ExhibitImage->pixmap().size(), row.picture) << row.name;
        // The image covers the area and scrolls only where the picture is larger.
        const QSize viewport = form->HostScrollBox->viewport()->size();
        // expandedTo takes the larger size on each axis. A 100 x 80 picture's label fills the
        // viewport, while a 100 x 2000 picture's label is viewport-wide and 2000 high, so it
        // scrolls only vertically.
        EXPECT_EQ(form->ExhibitImage->size(), row.picture.expandedTo(viewport)) << row.name;
        EXPECT_EQ(form->HostScrollBox->horizontalScrollBar()->maximum() > 0, row.picture.width() > viewport.width())
            << row.name;
        EXPECT_EQ(form->HostScrollBox->verticalScrollBar()->maximum() > 0, row.picture.height() > viewport.height())
            << row.name;
        // The button stays 82 pixels from the right edge and 30 from the bottom. For 640 x 360
        // that is (558, 330); for 1440 x 810 it is (1358, 780).
        EXPECT_EQ(form->CloseButton->geometry(), QRect(row.client.width() - 82, row.client.height() - 30, 75, 23))
            << row.name;
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Exhibit")) << row.name;
    }
}

TEST_F(ExhibitForms, SmallPictureIsCentredOnTheWindowColour)
{
    const std::unique_ptr<TQuestion> question
        = QuestionWith({ { QStringLiteral("x"), kExhibitGif, Gif({ 100, 80 }) } });
    const std::unique_ptr<TQorUIStateForm> window = CreateExhibitWindow(&FOwner, question->ExhibitData(), 1, kFullHd);
    window->show();
    const QImage shot = window->grab().toImage();
    // The picture area is 626 x 316 at (7, 7); the picture starts red at its
    // top left and ends red at its bottom right.
    const QPoint topLeft(7 + (626 - 100) / 2, 7 + (316 - 80) / 2);
    // The Base colour is what is expected to show around a picture smaller than its area.
    const QRgb windowColour = window->palette().color(QPalette::Base).rgb();
    EXPECT_EQ(shot.pixel(topLeft), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(topLeft + QPoint(99, 79)), qRgb(255, 0, 0));
    // A blue pixel just right of the red corner shows that the picture is not shifted by one
    // pixel.
    EXPECT_EQ(shot.pixel(topLeft + QPoint(1, 0)), qRgb(0, 0, 255));
    // Pixels one step outside each edge must be the window colour, so the picture occupies exactly
    // 100 x 80 with no frame.
    EXPECT_EQ(shot.pixel(topLeft - QPoint(1, 0)), windowColour);
    EXPECT_EQ(shot.pixel(topLeft - QPoint(0, 1)), windowColour);
    EXPECT_EQ(shot.pixel(topLeft + QPoint(100, 79)), windowColour);
    EXPECT_EQ(shot.pixel(topLeft + QPoint(99, 80)), windowColour);
}

// An exhibit of kind 5 whose bytes are no picture still yields a TExhibitForm. The form keeps its
// designed 500 x 354 size, its scroll box geometry and a null pixmap.
TEST_F(ExhibitForms, OneExhibitWithoutPictureKeepsTheDesignedWindow)
{
    const std::unique_ptr<TQuestion> question = QuestionWith({ { QStringLiteral("Text only"), 5, QByteArray("zz") } });
    const std::unique_ptr<TQorUIStateForm> window = CreateExhibitWindow(&FOwner, question->ExhibitData(), 1, kFullHd);
    auto* form = dynamic_cast<TExhibitForm*>(window.get());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->size(), QSize(500, 354));
    EXPECT_TRUE(form->ExhibitImage->pixmap().isNull());
    EXPECT_EQ(form->HostScrollBox->geometry(), QRect(7, 7, 486, 310));
    // Localised by name: the table's text replaces the designed "&Close".
    EXPECT_EQ(form->CloseButton->text(), QStringLiteral("Close"));
    // Being the default button is what lets Enter close the window in the modal test below.
    EXPECT_TRUE(form->CloseButton->isDefault());
    EXPECT_EQ(form->parentWidget(), &FOwner);
}

// Across the rows, an exhibit of kind 5 gets no tab, and its 3000 x 2000 picture does not affect
// the window size or the borders. Only a picture too large for its tab gets a Single border, on
// its own scroll box. A 1600-wide picture grows the window to 1444 x 372.
TEST_F(ExhibitForms, SeveralExhibitsGetATabEachWithAPicture)
{
    const struct {
        const char* name;
        std::vector<TExhibitSpec> exhibits;
        QStringList tabs;
        QSize client;
        std::vector<TFlatBorderStyle> borders;
    } rows[] = {
        { "two pictures",
            { { QStringLiteral("Wide"), kExhibitGif, Gif({ 300, 200 }) },
                { QStringLiteral("Flat"), kExhibitJpeg, PictureBytes(TPictureFormat::Jpeg, { 500, 100 }) } },
            { QStringLiteral("Wide"), QStringLiteral("Flat") }, { 640, 360 },
            { TFlatBorderStyle::None, TFlatBorderStyle::None } },
        { "one of three without a picture",
            { { QStringLiteral("First"), kExhibitGif, Gif({ 30, 20 }) },
                { QStringLiteral("Hidden"), 5, Gif({ 3000, 2000 }) },
                { QStringLiteral("Third"), kExhibitGif, Gif({ 40, 20 }) } },
            { QStringLiteral("First"), QStringLiteral("Third") }, { 640, 360 },
            { TFlatBorderStyle::None, TFlatBorderStyle::None } },
        { "one picture too large",
            { { QStringLiteral("Small"), kExhibitGif, Gif({ 30, 20 }) },
                { QStringLiteral("Huge"), kExhibitGif, Gif({ 1600, 300 }) } },
            { QStringLiteral("Small"), QStringLiteral("Huge") }, { 1444, 372 },
            { TFlatBorderStyle::None, TFlatBorderStyle::Single } },
    };
    for (const auto& row : rows) {
        const std::unique_ptr<TQuestion> question = QuestionWith(row.exhibits);
        const std::unique_ptr<TQorUIStateForm> window
            = CreateExhibitWindow(&FOwner, question->ExhibitData(), question->ExhibitCount(), kFullHd);
        auto* form = dynamic_cast<TMultipleExhibitForm*>(window.get());
        ASSERT_NE(form, nullptr) << row.name;
        form->show();
        EXPECT_EQ(TabCaptions(*form->pcExhibit), row.tabs) << row.name;
        EXPECT_EQ(form->size(), row.client) << row.name;
        // ScrollBoxes has one entry per shown tab, not per exhibit: two entries for the three
        // exhibits of the second row.
        ASSERT_EQ(form->ScrollBoxes.size(), row.borders.size()) << row.name;
        for (size_t i = 0; i < row.borders.size(); ++i) {
            EXPECT_EQ(form->ScrollBoxes[i]->BorderStyle(), row.borders[i]) << row.name << ' ' << i;
            EXPECT_EQ(form->pcExhibit->widget(int(i)), form->TabSheets[i]) << row.name << ' ' << i;
            EXPECT_TRUE(form->TabSheets[i]->isAncestorOf(form->Images[i])) << row.name << ' ' << i;
        }
        EXPECT_TRUE(form->pcExhibit->tabBar()->font().bold()) << row.name;
        // The tab control is inset 6 pixels on each side and 4 from the top, and leaves 36 pixels
        // at the bottom for the button. For 640 x 360 that is QRect(6, 4, 628, 320).
        EXPECT_EQ(form->pcExhibit->geometry(), QRect(6, 4, row.client.width() - 12, row.client.height() - 40))
            << row.name;
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Exhibit")) << row.name;
        EXPECT_EQ(form->CloseButton->text(), QStringLiteral("Close")) << row.name;
    }
}

// A 6000 x 4500 JPEG is loaded at full size without any message box, and the window stops at the
// 1440 x 810 cap with a border.
TEST_F(ExhibitForms, CameraSizedPictureShowsScrolling)
{
    const std::unique_ptr<TQuestion> question
        = QuestionWith({ { QStringLiteral("Photo"), kExhibitJpeg, ShadedJpegBytes({ 6000, 4500 }) } });
    TMessageBoxRecorder recorder;
    const std::unique_ptr<TQorUIStateForm> window = CreateExhibitWindow(&FOwner, question->ExhibitData(), 1, kFullHd);
    auto* form = dynamic_cast<TExhibitForm*>(window.get());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->ExhibitImage->pixmap().size(), QSize(6000, 4500));
    EXPECT_EQ(form->size(), QSize(1440, 810));
    EXPECT_EQ(form->HostScrollBox->BorderStyle(), TFlatBorderStyle::Single);
    EXPECT_TRUE(recorder.Requests.empty());
}

TEST_F(ExhibitForms, TabbedWindowIsCentredOnTheDesktop)
{
    // The owner's screen is the right one of two; the window straddles both.
    const TScreenMetrics twoScreens { QRect(1600, 0, 1600, 900), QRect(1600, 0, 1600, 900), QRect(0, 0, 3200, 900) };
    const std::unique_ptr<TQuestion> question = QuestionWith({ { QStringLiteral("a"), kExhibitGif, Gif({ 20, 20 }) },
        { QStringLiteral("b"), kExhibitGif, Gif({ 30, 30 }) } });
    const std::unique_ptr<TQorUIStateForm> window
        = CreateExhibitWindow(&FOwner, question->ExhibitData(), question->ExhibitCount(), twoScreens);
    window->show();
    // The expected position comes from MultipleExhibitFormPosition itself, fed with the same
    // metrics and the actual frame size.
    EXPECT_EQ(
        window->frameGeometry().topLeft(), MultipleExhibitFormPosition(twoScreens, window->frameGeometry().size()));
    // QRect::center rounds (left + right) / 2 down, and right is left + width - 1. A frame centred
    // on the 3200-wide desktop therefore reports 1599, while a frame centred on the owner's screen
    // would report about 2399.
    EXPECT_EQ(window->frameGeometry().center().x(), 1599);
}

TEST_F(ExhibitForms, BrokenExhibitDataFreesTheWindowAndShowsTheError)
{
    // Valid single-exhibit data with its last 5 bytes removed; the last three rows reuse it.
    QByteArray truncated
        = QuestionWith({ { QStringLiteral("a"), kExhibitGif, Gif({ 10, 10 }) } })->ExhibitData().Bytes();
    truncated.chop(5);
    const struct {
        const char* name;
        QByteArray data;
        int32_t count;
        QString message;
    } rows[] = {
        { "undecodable single picture",
            QuestionWith({ { QStringLiteral("Broken"), kExhibitJpeg, QByteArray("no JPEG here") } })
                ->ExhibitData()
                .Bytes(),
            1, QStringLiteral("The JPEG picture of exhibit \"Broken\" cannot be read") },
        { "undecodable second picture",
            QuestionWith({ { QStringLiteral("Fine"), kExhibitGif, Gif({ 10, 10 }) },
                             { QStringLiteral("Broken"), kExhibitGif, QByteArray("GIF89a") } })
                ->ExhibitData()
                .Bytes(),
            2, QStringLiteral("The GIF picture of exhibit \"Broken\" cannot be read") },
        { "truncated record", truncated, 1, QStringLiteral("Invalid file format or corrupted file.") },
        { "count beyond the data", truncated, 1000, QStringLiteral("Invalid file format or corrupted file.") },
        { "negative count", truncated, -2, QStringLiteral("Invalid file format or corrupted file.") },
    };
    for (const auto& row : rows) {
        TMessageBoxRecorder recorder;
        // Wraps the row's bytes as the stream that ShowExhibits reads.
        TMemoryStream data(row.data);
        TOpenedWindow opened;
        // Runs modally. On failure it is expected to show exactly one message box owned by FOwner,
        // free its window and clear the tracked pointer.
        ShowExhibits(&FOwner, data, row.count, &opened);
        ASSERT_EQ(recorder.Requests.size(), 1u) << row.name;
        // startsWith allows the message to go on past the tested prefix, while the row name and
        // the full text are printed when the check fails.
        EXPECT_TRUE(recorder.Requests[0].Text.startsWith(row.message))
            << row.name << ": " << recorder.Requests[0].Text.toStdString();
        EXPECT_EQ(recorder.Requests[0].Owner, &FOwner) << row.name;
        EXPECT_TRUE(OpenWindowsOf(FOwner).empty()) << row.name;
        EXPECT_TRUE(opened.isNull()) << row.name;
    }
}

TEST_F(ExhibitForms, ModalWindowsCloseByButtonKeyOrTheView)
{
    const std::unique_ptr<TQuestion> one = QuestionWith({ { QStringLiteral("a"), kExhibitGif, Gif({ 20, 20 }) } });
    const std::unique_ptr<TQuestion> two = QuestionWith({ { QStringLiteral("a"), kExhibitGif, Gif({ 20, 20 }) },
        { QStringLiteral("b"), kExhibitGif, Gif({ 20, 20 }) } });
    // Shared by every row. ShowExhibits points it at the open window while the window runs and
    // leaves it null afterwards, which the "the view" row relies on to close the window from
    // outside.
    TOpenedWindow opened;
    const struct {
        const char* name;
        TQuestion* question;
        std::function<void(QDialog*)> close;
        const char* className;
    } rows[] = {
        { "Close button", one.get(),
            [](QDialog* window) { window->findChild<QPushButton*>(QStringLiteral("CloseButton"))->click(); },
            "TExhibitForm" },
        { "Esc", two.get(), [](QDialog* window) { QTest::keyClick(window, Qt::Key_Escape); }, "TMultipleExhibitForm" },
        { "Enter", two.get(), [](QDialog* window) { QTest::keyClick(window, Qt::Key_Return); },
            "TMultipleExhibitForm" },
        { "the view", one.get(), [&opened](QDialog*) { opened->done(QDialog::Accepted); }, "TExhibitForm" },
    };
    for (const auto& row : rows) {
        bool seen = false;
        // A zero-delay timer fires only once the modal loop inside ShowExhibits processes events,
        // so the lambda sees the window as the active modal widget. An ASSERT inside the lambda
        // returns only from the lambda, so seen stays false and the check after the call catches
        // it.
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            seen = true;
            EXPECT_STREQ(modal->metaObject()->className(), row.className) << row.name;
            EXPECT_EQ(modal, opened.data()) << row.name;
            EXPECT_EQ(modal->parentWidget(), &FOwner) << row.name;
            row.close(static_cast<QDialog*>(modal));
        });
        TMessageBoxRecorder recorder;
        ShowExhibits(&FOwner, row.question->ExhibitData(), row.question->ExhibitCount(), &opened);
        EXPECT_TRUE(seen) << row.name;
        EXPECT_TRUE(recorder.Requests.empty()) << row.name;
        // After the modal call returns, the tracked pointer is cleared and no dialog is left under
        // the owner.
        EXPECT_TRUE(opened.isNull()) << row.name;
        EXPECT_TRUE(OpenWindowsOf(FOwner).empty()) << row.name;
    }
}

TEST_F(ExhibitForms, WindowWhoseOwnerGoesAwayIsFreedOnce)
{
    const std::unique_ptr<TQuestion> question = QuestionWith({ { QStringLiteral("a"), kExhibitGif, Gif({ 20, 20 }) } });
    auto* owner = new QWidget;
    TOpenedWindow opened;
    // The owner is deleted from inside the modal loop, and Qt deletes the window along with it as
    // its child. The test passes only if ShowExhibits copes with that and the pointer ends up
    // null.
    QTimer::singleShot(0, [owner] { delete owner; });
    ShowExhibits(owner, question->ExhibitData(), 1, &opened);
    EXPECT_TRUE(opened.isNull());
}

TEST_F(ExhibitForms, CaseStudyWithoutExhibitsStartsTheDocumentWithItsTitle)
{
    TRVStyle style = ThreeTextStyles();
    TMemoryStream noExhibits;
    TMemoryStream text(CaseStudyText());
    // The stream is moved to its end first, yet the document below still holds the text. This
    // shows that the form reads the text from the start of the stream.
    text.SetPosition(text.Size());
    const std::unique_ptr<TCaseStudyForm> form
        = CreateCaseStudyWindow(&FOwner, &style, QStringLiteral("Two offices"), noExhibits, 0, text, 1);
    EXPECT_EQ(form->PageControl(), nullptr);
    EXPECT_FALSE(form->ExhibitPresent());
    EXPECT_EQ(form->Style(), &style);
    EXPECT_EQ(form->CaseStudyTitle(), QStringLiteral("Two offices"));
    EXPECT_EQ(form->CaseStudyRichView->parentWidget(), form.get());
    EXPECT_EQ(form->CaseStudyRichView->geometry(), QRect(5, 4, 605, 417));
    EXPECT_EQ(form->CloseButton->geometry(), QRect(535, 428, 75, 23));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Case Study"));
    EXPECT_EQ(form->CloseButton->text(), QStringLiteral("Close"));
    // The view's colour mode reaches the shared sheet and the document.
    EXPECT_EQ(form->CaseStudyRichView->Color(), clBlack);
    // Style 0 of the caller's style object has been changed to clWhite by the form.
    EXPECT_EQ(style.TextStyles[0].Color, clWhite);

    const TRVDocument& document = form->CaseStudyRichView->Document();
    // With no exhibits, the title and an empty paragraph, both in style 1, come before the two
    // text paragraphs in style 0.
    ASSERT_EQ(document.ItemCount(), 4);
    const struct {
        QString text;
        int styleNo;
    } items[] = {
        { QStringLiteral("Two offices"), 1 },
        { QString(), 1 },
        { QStringLiteral("A company runs two offices."), 0 },
        { QStringLiteral("Both need a new network."), 0 },
    };
    for (int i = 0; i < 4; ++i) {
        const TRVItem& item = document.Items[size_t(i)];
        EXPECT_EQ(item.Type, TRVItemType::Text) << i;
        EXPECT_EQ(item.Text, items[i].text) << i;
        EXPECT_EQ(item.StyleNo, items[i].styleNo) << i;
        EXPECT_EQ(item.ParaNo, 0) << i;
        EXPECT_TRUE(item.StartsParagraph) << i;
    }
    // The inserted title is ordinary text in the view, so a search finds it.
    EXPECT_TRUE(form->CaseStudyRichView->SearchText(QStringLiteral("Two offices"), true, false));
}

TEST_F(ExhibitForms, CaseStudyWithExhibitsTitlesTheDocumentsTab)
{
    TRVStyle style = ThreeTextStyles();
    const std::unique_ptr<TQuestion> question
        = QuestionWith({ { QStringLiteral("Diagram"), kExhibitGif, Gif({ 120, 90 }) },
            { QStringLiteral("Hidden"), 5, QByteArray("..") },
            { QStringLiteral("Photo"), kExhibitJpeg, PictureBytes(TPictureFormat::Jpeg, { 60, 40 }) } });
    // As with the text, the exhibit stream is moved to its end, and all exhibits are still read.
    question->ExhibitData().SetPosition(question->ExhibitData().Size());
    TMemoryStream text(CaseStudyText());
    const std::unique_ptr<TCaseStudyForm> form = CreateCaseStudyWindow(
        &FOwner, &style, QStringLiteral("Two offices"), question->ExhibitData(), question->ExhibitCount(), text, 0);
    form->show();
    QTabWidget* tabs = form->PageControl();
    ASSERT_NE(tabs, nullptr);
    EXPECT_TRUE(form->ExhibitPresent());
    // The first tab carries the case study title. The exhibit of kind 5 gets no tab.
    EXPECT_EQ(TabCaptions(*tabs),
        (QStringList { QStringLiteral("Two offices"), QStringLiteral("Diagram"), QStringLiteral("Photo") }));
    EXPECT_EQ(tabs->geometry(), QRect(5, 4, 605, 417));
    EXPECT_TRUE(tabs->tabBar()->font().bold());
    EXPECT_TRUE(tabs->widget(0)->isAncestorOf(form->CaseStudyRichView));
    EXPECT_EQ(form->CaseStudyRichView->size(), tabs->widget(0)->size());

    const TRVDocument& document = form->CaseStudyRichView->Document();
    // When there are tabs, the document holds only its own two paragraphs; the title is not
    // inserted.
    ASSERT_EQ(document.ItemCount(), 2);
    EXPECT_EQ(document.Items[0].Text, QStringLiteral("A company runs two offices."));

    const QSize pictures[] = { { 120, 90 }, { 60, 40 } };
    for (int tab = 1; tab <= 2; ++tab) {
        // Unlike TExhibitForm, each case study exhibit tab always has a Single border. Its label
        // sits at the origin in the picture's own size and is not expanded to the viewport.
        auto* scrollBox = tabs->widget(tab)->findChild<TFlatScrollBox*>();
        ASSERT_NE(scrollBox, nullptr) << tab;
        EXPECT_EQ(scrollBox->BorderStyle(), TFlatBorderStyle::Single) << tab;
        EXPECT_FALSE(scrollBox->Ctl3D()) << tab;
        auto* image = qobject_cast<QLabel*>(scrollBox->widget());
        ASSERT_NE(image, nullptr) << tab;
        EXPECT_EQ(image->geometry(), QRect(QPoint(0, 0), pictures[tab - 1])) << tab;
        EXPECT_EQ(image->pixmap().size(), pictures[tab - 1]) << tab;
    }
}

TEST_F(ExhibitForms, CaseStudyClosesWithOkAndShowsErrorsOfItsExhibits)
{
    TRVStyle style = ThreeTextStyles();
    TMemoryStream noExhibits;
    TMemoryStream text(CaseStudyText());
    // Both the Close button and Esc end exec with Accepted, not Rejected.
    for (const bool byKey : { false, true }) {
        const std::unique_ptr<TCaseStudyForm> form
            = CreateCaseStudyWindow(&FOwner, &style, QStringLiteral("t"), noExhibits, 0, text, 0);
        // The timer fires inside exec, while the form is modal.
        QTimer::singleShot(0, [&form, byKey] {
            if (byKey)
                QTest::keyClick(form.get(), Qt::Key_Escape);
            else
                form->CloseButton->click();
        });
        EXPECT_EQ(form->exec(), QDialog::Accepted) << byKey;
    }

    // The second exhibit's bytes hold only a GIF header, so the error names that exhibit.
    const std::unique_ptr<TQuestion> broken = QuestionWith({ { QStringLiteral("Fine"), kExhibitGif, Gif({ 10, 10 }) },
        { QStringLiteral("Broken"), kExhibitGif, QByteArray("GIF87a") } });
    TMessageBoxRecorder recorder;
    TOpenedWindow opened;
    ShowCaseStudy(
        &FOwner, &style, QStringLiteral("t"), broken->ExhibitData(), broken->ExhibitCount(), text, 0, &opened);
    ASSERT_EQ(recorder.Requests.size(), 1u);
    EXPECT_TRUE(recorder.Requests[0].Text.startsWith(QStringLiteral("The GIF picture of exhibit \"Broken\"")));
    EXPECT_TRUE(OpenWindowsOf(FOwner).empty());

    // A short stream of hand-written bytes with a count of 1. It must produce exactly the generic
    // message and leave no window open.
    TMemoryStream hostile(HexBytes("00 00 00 00 00 FF FF FF 7F"));
    ShowCaseStudy(&FOwner, &style, QStringLiteral("t"), hostile, 1, text, 0, &opened);
    ASSERT_EQ(recorder.Requests.size(), 2u);
    // This is exact equality, unlike the prefix checks used for picture errors.
    EXPECT_EQ(recorder.Requests[1].Text, QStringLiteral("Invalid file format or corrupted file."));
    EXPECT_TRUE(OpenWindowsOf(FOwner).empty());
}

// A picture worth looking at: a gradient with a few shapes and a caption.
QByteArray ScreenshotJpeg(QSize size, const QString& caption)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(40, 90, 160));
    gradient.setColorAt(1, QColor(200, 230, 250));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(Qt::white, 3));
    painter.setBrush(QColor(250, 180, 60));
    painter.drawEllipse(QRect(20, 20, size.width() / 3, size.height() / 3));
    painter.drawRect(QRect(size.width() / 2, size.height() / 2, size.width() / 3, size.height() / 4));
    painter.drawText(image.rect().adjusted(10, 10, -10, -10), Qt::AlignBottom | Qt::AlignRight, caption);
    // Ends painting so that the image is complete before it is encoded.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encodes the image as JPEG at quality 90 into the byte array.
    image.save(&buffer, "JPG", 90);
    return bytes;
}

// Shows the window and waits until it is exposed, then waits 50 ms more for pending paints. It
// grabs the window and saves it under QOR_SCREENSHOT_DIR. A failed ASSERT returns only from this
// helper, not from the test.
void SaveShot(QWidget& window, const QString& fileName)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50);
    EXPECT_TRUE(window.grab().save(QDir(qEnvironmentVariable("QOR_SCREENSHOT_DIR")).filePath(fileName)));
}

TEST_F(ExhibitForms, Screenshot)
{
    // The test is skipped unless the output directory is named; mkpath creates the directory if it
    // is missing.
    if (qEnvironmentVariableIsEmpty("QOR_SCREENSHOT_DIR"))
        GTEST_SKIP() << "QOR_SCREENSHOT_DIR is not set";
    QDir().mkpath(qEnvironmentVariable("QOR_SCREENSHOT_DIR"));

    const std::unique_ptr<TQuestion> single = QuestionWith(
        { { QStringLiteral("Floor plan"), kExhibitJpeg, ScreenshotJpeg({ 420, 260 }, QStringLiteral("Floor plan")) } });
    const std::unique_ptr<TQorUIStateForm> exhibit
        = CreateExhibitWindow(&FOwner, single->ExhibitData(), single->ExhibitCount(), kFullHd);
    SaveShot(*exhibit, QStringLiteral("exhibit-single.png"));

    const std::unique_ptr<TQuestion> tall = QuestionWith(
        { { QStringLiteral("Rack"), kExhibitJpeg, ScreenshotJpeg({ 300, 1200 }, QStringLiteral("Rack")) } });
    const std::unique_ptr<TQorUIStateForm> tallExhibit
        = CreateExhibitWindow(&FOwner, tall->ExhibitData(), tall->ExhibitCount(), kFullHd);
    SaveShot(*tallExhibit, QStringLiteral("exhibit-tall.png"));

    const std::unique_ptr<TQuestion> two = QuestionWith(
        { { QStringLiteral("Network diagram"), kExhibitJpeg, ScreenshotJpeg({ 500, 300 }, QStringLiteral("Network")) },
            { QStringLiteral("Server room"), kExhibitGif, Gif({ 48, 32 }) } });
    const std::unique_ptr<TQorUIStateForm> tabbed
        = CreateExhibitWindow(&FOwner, two->ExhibitData(), two->ExhibitCount(), kFullHd);
    SaveShot(*tabbed, QStringLiteral("exhibit-tabs.png"));

    TRVStyle style = ThreeTextStyles();
    TMemoryStream text(SampleRVF(TRVFMode::Binary));
    const std::unique_ptr<TCaseStudyForm> caseStudy = CreateCaseStudyWindow(
        &FOwner, &style, QStringLiteral("Two offices"), two->ExhibitData(), two->ExhibitCount(), text, 0);
    SaveShot(*caseStudy, QStringLiteral("case-study.png"));
    // Switches to the first exhibit tab, so the second shot shows a picture instead of the
    // document.
    caseStudy->PageControl()->setCurrentIndex(1);
    SaveShot(*caseStudy, QStringLiteral("case-study-exhibit.png"));

    TMemoryStream noExhibits;
    const std::unique_ptr<TCaseStudyForm> plain
        = CreateCaseStudyWindow(&FOwner, &style, QStringLiteral("Two offices"), noExhibits, 0, text, 0);
    SaveShot(*plain, QStringLiteral("case-study-plain.png"));
}

} // namespace
