/*
 * Tests the About dialog. They cover its fixed look, the widget-free layout function
 * LayOutAboutForm, how the live box reshapes for longer text, bigger fonts and other languages,
 * the URL openers with their failure boxes, and the hand-off to the update check. Most tests
 * create the form through CreateQorForm under a TClientStoreFixture and show it before reading
 * geometry, because layout runs on show. The update test nests two modal loops: a zero-delay timer
 * clicks the button once exec has started, and WhenModal cancels the update dialog when it
 * appears.
 */
#include "foundation/QorRoutine.h"
#include "shell/AboutFormUnit.h"
#include "tests/shell/DialogTestSupport.h"
#include "tests/support/ButtonCaptions.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tools/testserver/TestHTTPServer.h"
#include "update/CheckForUpdateFormUnit.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Returns the first row below the widget in its parent's coordinates. The geometry checks add a
// fixed gap to this and compare it with the next widget's y.
int Bottom(const QWidget* widget)
{
    return widget->y() + widget->height();
}

} // namespace

// The form is shown before checking so that styling applied on show is in place. The loop requires
// both links to look like hyperlinks: underlined, with a pointing-hand cursor, and with WindowText
// painted in the palette's Link colour.
TEST(AboutForm, ShowsNameAndVersionAndLinks)
{
    TClientStoreFixture store;
    const auto form = CreateQorForm<TAboutForm>();
    form->show();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(form->AppNameStaticText->text(), QStringLiteral("Qor Client 3.2.1"));
    EXPECT_TRUE(form->AppNameStaticText->font().bold());
    EXPECT_EQ(form->TopPanel->palette().color(QPalette::Window), QColor(135, 176, 220));
    // The logo pixmap size is compared exactly in pixels.
    EXPECT_EQ(form->LogoImage->pixmap().size(), QSize(213, 29));
    for (const QLabel* link : { form->WebLinkStaticText, form->EmailLinkStaticText }) {
        EXPECT_TRUE(link->font().underline());
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(link->palette().color(QPalette::WindowText), link->palette().color(QPalette::Link));
    }
    EXPECT_EQ(form->mnuCheckForUpdate->text(), QStringLiteral("Check for &Update..."));
}

// Drives LayOutAboutForm with hand-made inputs and no widgets. Each row changes either the notice
// height or one caption width, and states the client height and link left edge it expects.
TEST(AboutForm, LayoutFollowsTheNoticeAndTheWiderCaption)
{
    const struct
    {
        const char* Case;
        int NoticeHeight;
        int WebWidth;
        int EmailWidth;
        int ClientHeight;
        int LinkLeft;
    } rows[] = {
        { "design", 42, 30, 41, 224, 60 },
        { "long notice", 120, 30, 41, 302, 60 },
        { "e-mail caption longer", 42, 30, 90, 224, 109 },
        { "web caption longer", 42, 70, 41, 224, 89 },
    };
    for (const auto& row : rows) {
        TAboutLayoutInput input;
        input.ClientWidth = 410;
        input.NoticeLeft = 14;
        input.EmailCaptionBottom = 121;
        // Any width other than 390 gets -1000, so the results only come out right if the layout
        // asks for the notice height at the same width it then gives the notice rectangle.
        input.NoticeHeightForWidth = [&](int width) { return width == 390 ? row.NoticeHeight : -1000; };
        input.PanelTop = -2;
        input.OKHeight = 23;
        input.WebCaptionLeft = 14;
        input.WebCaptionWidth = row.WebWidth;
        input.EmailCaptionWidth = row.EmailWidth;
        const TAboutLayout layout = LayOutAboutForm(input);
        // The notice starts 5 below the e-mail caption: 121 + 5 = 126.
        EXPECT_EQ(layout.Notice, QRect(14, 126, 390, row.NoticeHeight)) << row.Case;
        // The panel ends 15 below the notice; for the design row that is 126 + 42 + 15 = 183.
        EXPECT_EQ(layout.PanelHeight, 126 + row.NoticeHeight + 15) << row.Case;
        // OK is placed 10 below the panel, counted from PanelTop: -2 + 183 + 10 = 191 for the
        // design row.
        EXPECT_EQ(layout.OKTop, -2 + layout.PanelHeight + 10) << row.Case;
        EXPECT_EQ(layout.CheckForUpdateTop, layout.OKTop) << row.Case;
        // Client height is the OK top plus OK height plus a 10 margin. Design row: 191 + 23 + 10 =
        // 224. Long notice: the panel is 261, OK is at 269, and 269 + 23 + 10 = 302.
        EXPECT_EQ(layout.ClientHeight, row.ClientHeight) << row.Case;
        // LinkLeft is WebCaptionLeft plus the wider of the two captions plus 5. For example 14 +
        // 41 + 5 = 60 in the design row, 14 + 90 + 5 = 109 and 14 + 70 + 5 = 89 in the others.
        EXPECT_EQ(layout.LinkLeft, row.LinkLeft) << row.Case;
    }
}

// Each change must make the box taller than a plain form while keeping the same gaps the layout
// function uses. Those gaps are: OK 10 below AboutPanel, Check for Update level with OK, the form
// ending 10 below OK, and the notice 5 below the e-mail caption.
TEST(AboutForm, LongNoticeLargeFontAndLongCaptionReshapeTheBox)
{
    TClientStoreFixture store;
    const auto plain = CreateQorForm<TAboutForm>();
    plain->show();
    const int plainHeight = plain->height();
    const struct
    {
        const char* Case;
        std::function<void(TAboutForm&)> Change;
    } rows[] = {
        { "long notice", [](TAboutForm& f) { f.WarningStaticText->setText(f.WarningStaticText->text().repeated(3)); } },
        { "large font", [](TAboutForm& f) {
             // Doubles the point size on the form; Qt passes the form's font down to children that
             // have not set their own.
             QFont font = f.font();
             font.setPointSize(font.pointSize() * 2);
             f.setFont(font);
         } },
    };
    for (const auto& row : rows) {
        // Each row builds a fresh form and applies its change before show, so the first layout
        // already sees the changed content.
        const auto form = CreateQorForm<TAboutForm>();
        row.Change(*form);
        form->show();
        EXPECT_GT(form->height(), plainHeight) << row.Case;
        EXPECT_EQ(form->OKButton->y(), Bottom(form->AboutPanel) + 10) << row.Case;
        EXPECT_EQ(form->mnuCheckForUpdate->y(), form->OKButton->y()) << row.Case;
        EXPECT_EQ(form->height(), Bottom(form->OKButton) + 10) << row.Case;
        EXPECT_EQ(form->WarningStaticText->y(), Bottom(form->EmailStaticText) + 5) << row.Case;
    }
    // A longer e-mail caption must push both links right. The live counterpart of the LinkLeft
    // rows is the caption's text width plus the web caption's left plus 5.
    const auto form = CreateQorForm<TAboutForm>();
    form->EmailStaticText->setText(QStringLiteral("Adresse électronique :"));
    form->show();
    // Measures the text with GetTextWidthInWindow against this form, so its own font is used.
    const int left = GetTextWidthInWindow(form->EmailStaticText->text(), form.get()) + form->WebStaticText->x() + 5;
    EXPECT_EQ(form->WebLinkStaticText->x(), left);
    EXPECT_EQ(form->EmailLinkStaticText->x(), left);
}

// Every caption shows whole in every built-in language, the design's sizes
// being the narrowest: Check for Update keeps its left edge and OK its right.
TEST(AboutForm, ButtonsFitTheirCaptionsInEveryLanguage)
{
    TClientStoreFixture store;
    // The stored language is switched before each form is created, so the new form is built with
    // that language's captions.
    for (const QString& language : BuiltInLanguageTitles()) {
        store.Store().SetCurrentLanguage(language);
        const auto form = CreateQorForm<TAboutForm>();
        form->show();
        const std::string name = language.toStdString();
        // An empty caption would pass every width check trivially, so it is ruled out first.
        EXPECT_NE(form->mnuCheckForUpdate->text(), QString()) << name;
        const struct
        {
            QPushButton* Button;
            int DesignWidth;
        } buttons[] = { { form->OKButton, 75 }, { form->mnuCheckForUpdate, 150 } };
        for (const auto& row : buttons) {
            const QPushButton& button = *row.Button;
            const std::string caption = name + " " + button.text().toStdString();
            // Several rules apply in every language. The button is wide enough for its caption
            // plus margins. The caption area inside the frame holds the caption. The design width
            // is a minimum, not a target. The height stays 23.
            EXPECT_GE(button.width(), CaptionWidthWithMargins(button)) << caption;
            EXPECT_GE(CaptionAreaWidth(button), CaptionWidth(button)) << caption;
            EXPECT_GE(button.width(), row.DesignWidth) << caption;
            EXPECT_EQ(button.height(), 23) << caption;
        }
        // Check for Update stays at x 8. OK keeps its right edge at 323 + 75 = 398, so a wider OK
        // grows to the left. The last check keeps the two buttons from meeting.
        EXPECT_EQ(form->mnuCheckForUpdate->x(), 8) << name;
        EXPECT_EQ(form->OKButton->x() + form->OKButton->width(), 323 + 75) << name;
        EXPECT_LT(form->mnuCheckForUpdate->x() + form->mnuCheckForUpdate->width(), form->OKButton->x()) << name;
    }
}

// Each link is clicked once with an opener that succeeds and once with one that fails. The
// injected opener records the URL so its scheme can be checked. A message box is expected only
// when the opener returns false.
TEST(AboutForm, FailingOpenersShowTheirBoxes)
{
    TClientStoreFixture store;
    const struct
    {
        const char* Case;
        // A member pointer lets the same loop click either label on each freshly built form.
        QLabel* TAboutForm::*Link;
        const char* Scheme;
        QString Box;
    } rows[] = {
        { "web", &TAboutForm::WebLinkStaticText, "https", QStringLiteral("Could not start your Internet Browser.") },
        { "e-mail", &TAboutForm::EmailLinkStaticText, "mailto",
            QStringLiteral("Could not start your e-mail client application.") },
    };
    for (const auto& row : rows) {
        for (const bool opens : { true, false }) {
            const auto form = CreateQorForm<TAboutForm>();
            QList<QUrl> opened;
            // Stands in for opening the URL. The lambda holds opened and opens by reference, and
            // both live for the whole iteration.
            form->SetURLOpener([&](const QUrl& url) {
                opened << url;
                return opens;
            });
            form->show();
            TMessageBoxRecorder boxes;
            // Dereferences the member pointer on this iteration's form to reach the label to
            // click.
            QTest::mouseClick((*form).*row.Link, Qt::LeftButton);
            ASSERT_EQ(opened.size(), 1) << row.Case;
            EXPECT_EQ(opened.front().scheme(), QLatin1String(row.Scheme)) << row.Case;
            // ASSERT stops the row here, so front() below is never read on an empty list.
            ASSERT_EQ(boxes.Requests.size(), opens ? 0U : 1U) << row.Case;
            if (!opens) {
                EXPECT_EQ(boxes.Requests.front().Text, row.Box) << row.Case;
            }
        }
    }
}

TEST(AboutForm, CheckForUpdateThenCancelReturnsToTheMainWindow)
{
    TClientStoreFixture store;
    TTestHTTPServer server;
    ASSERT_TRUE(server.Listen());
    TEnvironmentScope environment;
    // Points the update check at the test server through QOR_UPDATE_URL, set inside the
    // TEnvironmentScope.
    environment.Set("QOR_UPDATE_URL", server.BaseURL() + QStringLiteral("/fault/stall"));
    FillDemoUpdate(server);
    QWidget mainWindow;
    mainWindow.show();
    const auto form = CreateQorForm<TAboutForm>(&mainWindow);
    bool aboutHidden = false;
    // Runs inside the update dialog's modal loop. It first records whether the About box was
    // already hidden, then cancels.
    WhenModal<TCheckForUpdateForm>([&](TCheckForUpdateForm& dialog) {
        aboutHidden = !form->isVisible();
        dialog.CancelButton->click();
    });
    // A zero-delay timer makes the click happen from inside the event loop that exec below starts.
    QTimer::singleShot(0, form.get(), [&] { form->mnuCheckForUpdate->click(); });
    // Cancelling the update check ends the About box with Rejected. The box was hidden while the
    // update dialog ran and stays hidden, and its parent main window is still visible at the end.
    EXPECT_EQ(form->exec(), QDialog::Rejected);
    EXPECT_TRUE(aboutHidden);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(mainWindow.isVisible());
}

TEST(AboutForm, Screenshot)
{
    // No folder means no screenshot, and the test is skipped instead.
    const QString folder = ScreenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "QOR_SCREENSHOT_DIR is not set";
    TClientStoreFixture store;
    const auto form = CreateQorForm<TAboutForm>();
    form->show();
    // Lets pending layout and paint events run before the form is grabbed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->grab().save(QDir(folder).filePath(QStringLiteral("about-box.png"))));
}
