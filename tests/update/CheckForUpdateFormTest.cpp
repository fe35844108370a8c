/*
 * Tests for the software update dialog: the texts of each page, the fit and place of its buttons
 * in every built-in language, and how it stops transfers. Each test makes a TClientStoreFixture
 * before any form, and the language tests set the store's language before making their forms.
 * Transfers run against a local TTestHTTPServer, whose /fault/stall/ and /fault/drip/ paths stall
 * a request or let a body trickle in. Modal runs are driven from QTimer::singleShot(0, ...), whose
 * callbacks run only once exec has entered its event loop.
 */
#include "foundation/QorRoutine.h"
#include "tests/support/ButtonCaptions.h"
#include "tests/support/ClientStoreFixture.h"
#include "tools/testserver/TestHTTPServer.h"
#include "update/CheckForUpdateFormUnit.h"
#include "update/SoftwareUpdater.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Generous: waiting ends as soon as the awaited event arrives.
constexpr int kWaitLimit = 10000;

// Builds an updater element whose size and md5 are those of body, so a download of exactly body
// compares equal. For "#!/bin/sh\n" the size is 10.
QDomElement UpdaterElement(QDomDocument& document, const QByteArray& body)
{
    // QCryptographicHash gives raw bytes; toHex makes them the 32 lower-case hex digits the
    // attribute holds.
    const QByteArray md5 = QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex();
    EXPECT_TRUE(document.setContent(QStringLiteral("<updater name=\"qor-updater\" size=\"%1\" md5=\"%2\"/>")
                                        .arg(body.size())
                                        .arg(QString::fromLatin1(md5))));
    return document.documentElement();
}

} // namespace

TEST(CheckForUpdateForm, PagesShowTheirTexts)
{
    TClientStoreFixture store;
    const auto form = CreateQorForm<TCheckForUpdateForm>();
    form->SetProductName(QStringLiteral("Qor Client"));
    form->show();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Software Updater"));
    // The design's fixed client size; the layout checks below measure against it.
    EXPECT_EQ(form->size(), QSize(369, 173));
    EXPECT_EQ(form->PageControl->currentWidget(), form->CheckForUpdateTabSheet);
    EXPECT_EQ(form->StatusLabel->text(), QStringLiteral("Looking for newer versions of Qor Client..."));
    ASSERT_TRUE(form->LoaderAnimation()->isValid());
    // The loader animation must load and hold all its frames before the pages are switched.
    EXPECT_EQ(form->LoaderAnimation()->frameCount(), 8);

    QDomDocument document;
    TUpdateFile updater(UpdaterElement(document, "#!/bin/sh\n"));
    // Set before the retry page is shown, because that page's text quotes the updater's name,
    // "qor-updater".
    form->SetUpdaterFile(&updater);
    // Each row switches page, then checks the page that shows and the text of that page's main
    // label.
    const struct
    {
        const char* Case;
        std::function<void(TCheckForUpdateForm&)> Show;
        QWidget* TCheckForUpdateForm::*Page;
        QLabel* TCheckForUpdateForm::*Label;
        QString Text;
    } rows[] = {
        { "no update", [](TCheckForUpdateForm& f) { f.ShowNoUpdateAvaibleForm(); },
            &TCheckForUpdateForm::NoUpdatesAvaibleTabSheet, &TCheckForUpdateForm::NoUpdateLabel,
            QStringLiteral("You have the most recent version of Qor Client.") },
        { "ask", [](TCheckForUpdateForm& f) { f.ShowAskToUpdateForm(QStringLiteral("3.3.0"), QStringLiteral("3.2.1")); },
            &TCheckForUpdateForm::AskForUpdateTabSheet, &TCheckForUpdateForm::LatestVersionLabel,
            QStringLiteral("Latest version: 3.3") },
        { "error", [](TCheckForUpdateForm& f) { f.ShowErrorForm(QStringLiteral("ESocketError: Connection refused")); },
            &TCheckForUpdateForm::ErrorMsgTabSheet, &TCheckForUpdateForm::ErrorMsgLabel,
            QStringLiteral("ESocketError: Connection refused") },
        { "download", [](TCheckForUpdateForm& f) { f.ShowDownloadUpdaterForm(); },
            &TCheckForUpdateForm::DownloadUpdaterTabSheet, &TCheckForUpdateForm::DownloadingProgressLabel,
            QStringLiteral("Downloading updater program...") },
        { "retry", [](TCheckForUpdateForm& f) { f.ShowDownloadingErrorForm(); },
            &TCheckForUpdateForm::ErrorDownloadingUpdaterTabSheet, &TCheckForUpdateForm::ErrorDownloadingMsgLabel,
            QStringLiteral("The file \"qor-updater\" could not be downloaded correctly. Do you want to download it again?") },
    };
    // The rows run in order on one form, so the checks after the loop see what the "ask" and
    // "retry" rows left behind.
    for (const auto& row : rows) {
        row.Show(*form);
        EXPECT_EQ(form->PageControl->currentWidget(), (*form).*row.Page) << row.Case;
        EXPECT_EQ(((*form).*row.Label)->text(), row.Text) << row.Case;
    }
    // Set by the "ask" row, which passed "3.2.1" as the running version.
    EXPECT_EQ(form->YourVersionLabel->text(), QStringLiteral("Your version: 3.2.1"));
    EXPECT_EQ(form->NewVersionLabel->text(), QStringLiteral("A new version of the Qor Client is available."));
    EXPECT_EQ(form->NoUpdatesAvaibleCloseButton->text(), QStringLiteral("Close"));
    EXPECT_EQ(form->OKDownloadButton->text(), QStringLiteral("&Retry"));
}

TEST(CheckForUpdateForm, AskPageFitsGermanAndFrenchButtons)
{
    TClientStoreFixture store;
    {
        // Set before the form is made, so the form is built in that language; each block's form is
        // gone before the next language is set.
        store.Store().SetCurrentLanguage(QStringLiteral("Deutsch"));
        const auto form = CreateQorForm<TCheckForUpdateForm>();
        form->ShowAskToUpdateForm(QStringLiteral("3.2.2"), QStringLiteral("3.2.1"));
        QPushButton* cancel = form->AskForUpdateCancelButton;
        QPushButton* updateNow = form->UpdateNowButton;
        // Cancel keeps a 19 pixel gap to the form's right edge, and its width leaves at least 15
        // pixels beyond its text.
        EXPECT_EQ(cancel->x() + cancel->width(), form->width() - 19);
        EXPECT_GE(cancel->width(), GetTextWidthInWindow(cancel->text(), form.get()) + 15);
        EXPECT_GE(updateNow->width(), GetTextWidthInWindow(updateNow->text(), form.get()) + 15);
        EXPECT_EQ(updateNow->x() + updateNow->width(), cancel->x() - 5);
    }
    {
        store.Store().SetCurrentLanguage(QStringLiteral("Francais"));
        const auto form = CreateQorForm<TCheckForUpdateForm>();
        form->SetProductName(QStringLiteral("Qor Client"));
        form->show();
        form->ShowAskToUpdateForm(QStringLiteral("3.2.2"), QStringLiteral("3.2.1"));
        QPushButton* updateNow = form->UpdateNowButton;
        // French shows the form first and asks a margin of 10 instead of 15; Update Now still ends
        // 5 pixels left of Cancel.
        EXPECT_GE(updateNow->width(), GetTextWidthInWindow(updateNow->text(), form.get()) + 10);
        EXPECT_EQ(updateNow->x() + updateNow->width(), form->AskForUpdateCancelButton->x() - 5);
        // The label spans the width minus a 16 pixel left and a 5 pixel right margin, and wraps,
        // so the longer French sentence pushes the labels below it down.
        EXPECT_EQ(form->NewVersionLabel->width(), form->width() - 16 - 5);
        EXPECT_TRUE(form->NewVersionLabel->wordWrap());
        // The version labels follow the wrapped label at gaps of 21 and then 5 pixels, measured
        // from each label's real height.
        EXPECT_EQ(form->YourVersionLabel->y(), form->NewVersionLabel->y() + form->NewVersionLabel->height() + 21);
        EXPECT_EQ(form->LatestVersionLabel->y(), form->YourVersionLabel->y() + form->YourVersionLabel->height() + 5);
    }
}

// Every caption shows whole in every built-in language, the design's sizes
// being the narrowest. The buttons keep the design's right edges, and a
// second button on a page keeps clear of the first.
TEST(CheckForUpdateForm, ButtonsFitTheirCaptionsInEveryLanguage)
{
    TClientStoreFixture store;
    for (const QString& language : BuiltInLanguageTitles()) {
        store.Store().SetCurrentLanguage(language);
        const auto form = CreateQorForm<TCheckForUpdateForm>();
        form->SetProductName(QStringLiteral("Qor Client"));
        form->show();
        form->ShowAskToUpdateForm(QStringLiteral("3.2.2"), QStringLiteral("3.2.1"));
        // Each failure message names the language, the button and its caption, so a bad row in one
        // language is easy to find.
        const std::string name = language.toStdString();
        const struct
        {
            QPushButton* Button;
            QPushButton* ToItsRight;
        } buttons[] = {
            { form->CancelButton, nullptr },
            { form->NoUpdatesAvaibleCloseButton, nullptr },
            { form->AskForUpdateCancelButton, nullptr },
            { form->UpdateNowButton, form->AskForUpdateCancelButton },
            { form->CloseButton, nullptr },
            { form->CancelDownloadUpdaterButton, nullptr },
            { form->CancelDownloadButton, nullptr },
            { form->OKDownloadButton, form->CancelDownloadButton },
        };
        // A null ToItsRight marks the rightmost button of its page; the other rows name the button
        // that must stay to their right.
        for (const auto& row : buttons) {
            const QPushButton& button = *row.Button;
            const std::string caption = name + " " + button.objectName().toStdString() + " " + button.text().toStdString();
            EXPECT_NE(button.text(), QString()) << caption;
            // The caption must fit with its margins and within the area the button gives it; both
            // measures come from the button itself.
            EXPECT_GE(button.width(), CaptionWidthWithMargins(button)) << caption;
            EXPECT_GE(CaptionAreaWidth(button), CaptionWidth(button)) << caption;
            // The design's 75×23 size at y 129 is the least a button may take: longer captions
            // widen a button but never shrink or move it vertically.
            EXPECT_GE(button.width(), 75) << caption;
            EXPECT_EQ(button.height(), 23) << caption;
            EXPECT_EQ(button.y(), 129) << caption;
            EXPECT_GE(button.x(), 0) << caption;
            const int right = button.x() + button.width();
            if (row.ToItsRight) {
                EXPECT_LT(right, row.ToItsRight->x()) << caption;
            } else {
                // The design puts a rightmost button at x 275 with width 75, so its right edge
                // stays at 350 however wide it grows.
                EXPECT_EQ(right, 275 + 75) << caption;
            }
        }
    }
}

// Cancel and the close box stop the transfer of their page at once, even
// when the server has gone silent: nothing is reported afterwards and the
// server sees the connection go.
TEST(CheckForUpdateForm, ClosingStopsTheTransferAgainstAStalledServer)
{
    TClientStoreFixture store;
    TTestHTTPServer server;
    ASSERT_TRUE(server.Listen());
    FillDemoUpdate(server);
    // One folder serves every row; the rows check the transfer state, not the files.
    QTemporaryDir folder;
    const struct
    {
        const char* Case;
        bool UpdaterPage;
        bool CloseBox;
        const char* Text;
    } rows[] = {
        { "check page, Cancel", false, false, "Canceling..." },
        { "check page, close box", false, true, "Canceling..." },
        { "download page, Cancel", true, false, "Canceling Download..." },
        { "download page, close box", true, true, "Canceling Download..." },
    };
    for (const auto& row : rows) {
        const auto form = CreateQorForm<TCheckForUpdateForm>();
        // The check page's own downloader. It is made per row so that one row's terminated state
        // cannot carry into the next.
        THTTPDownloader document;
        QDomDocument xml;
        TUpdateFile updater(UpdaterElement(xml, DemoUpdater()));
        // The /fault/stall/ prefix makes the server take the request and then send nothing.
        updater.SetURL(server.BaseURL() + QStringLiteral("/fault/stall/update/qor_ts/"));
        updater.SetDownloadingDirectory(folder.path());
        // Points at whichever downloader the row starts, so the same checks after exec work for
        // both pages.
        THTTPDownloader* transfer = &document;
        int reported = 0;
        if (row.UpdaterPage) {
            form->SetUpdaterFile(&updater);
            // Any report, whether of success or of failure, counts; a closed dialog must report
            // nothing.
            updater.SetOnFileDownloadEvent([&](bool, bool, const QString&, const QString&) { ++reported; });
            form->ShowDownloadUpdaterForm();
            updater.DownloadUpdater();
            transfer = &updater.HTTPDownloader();
        } else {
            form->SetHTTPDownloaderLink(&document);
            document.SetOnHTTPDownloadedLink([&](THTTPDownloader*, bool, TMemoryStream&) { ++reported; });
            document.SetURL(server.BaseURL() + QStringLiteral("/fault/stall/update/qor_ts/update.php"));
            document.Start();
        }
        // Taken before exec, so the wait below ends only once this row's request has reached the
        // server.
        const qsizetype requests = server.RequestLines().size();
        // Runs inside exec's loop. It waits until the stalled request is open, then closes or
        // cancels while the transfer is still in flight.
        QTimer::singleShot(0, form.get(), [&] {
            EXPECT_TRUE(QTest::qWaitFor([&] { return server.RequestLines().size() > requests; }, kWaitLimit));
            if (row.CloseBox)
                form->close();
            else
                (row.UpdaterPage ? form->CancelDownloadUpdaterButton : form->CancelButton)->click();
        });
        // The close box and Cancel both end the dialog with mrCancel.
        EXPECT_EQ(form->exec(), mrCancel) << row.Case;
        // Checked as soon as exec returns: the transfer must already be stopped, not still winding
        // down.
        EXPECT_TRUE(transfer->Terminated()) << row.Case;
        EXPECT_FALSE(transfer->Running()) << row.Case;
        const QLabel* label = row.UpdaterPage ? form->DownloadingProgressLabel : form->StatusLabel;
        EXPECT_EQ(label->text(), QLatin1String(row.Text)) << row.Case;
        // The server's side shows that the socket was really closed rather than left open behind a
        // stopped downloader.
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.OpenConnections() == 0; }, kWaitLimit)) << row.Case;
        EXPECT_EQ(reported, 0) << row.Case;
    }
}

// Cancel while a large updater streams in: the temporary file it was going
// into goes, and the earlier copy under the updater's name stays as it was.
TEST(CheckForUpdateForm, CancelInTheMiddleOfALargeBodyKeepsTheEarlierCopy)
{
    TClientStoreFixture store;
    TTestHTTPServer server;
    ASSERT_TRUE(server.Listen());
    // Large enough that the first progress report, however late, comes
    // well before the end.
    constexpr int64_t kSize = 256 * 1024 * 1024;
    // The server generates the body, so the test needs no 256 MiB buffer of its own.
    server.SetGeneratedFile(QStringLiteral("/qor-updater"), kSize);
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("qor-updater"));
    // Written under the updater's own name, so the test can see whether a cancelled download
    // touched it.
    const QByteArray earlierCopy = "#!/bin/sh\n# the earlier copy\n";
    {
        QFile earlier(target);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write(earlierCopy);
    }
    // Hidden and system entries are listed too, so a temporary file with a leading dot still
    // counts.
    const auto entries = [&] {
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    QDomDocument xml;
    ASSERT_TRUE(xml.setContent(
        QStringLiteral("<updater name=\"qor-updater\" size=\"%1\" md5=\"%2\"/>").arg(kSize).arg(QString(32, u'0'))));
    TUpdateFile updater(xml.documentElement());
    updater.SetURL(server.BaseURL() + QStringLiteral("/"));
    updater.SetDownloadingDirectory(folder.path());
    const auto form = CreateQorForm<TCheckForUpdateForm>();
    form->SetUpdaterFile(&updater);
    int reported = 0;
    // If the download ever finished, this would end the dialog with mrOk and fail the mrCancel
    // check below.
    updater.SetOnFileDownloadEvent([&](bool, bool, const QString&, const QString&) {
        ++reported;
        form->done(mrOk);
    });
    int32_t receivedAtCancel = 0;
    QStringList entriesAtCancel;
    updater.SetOnWorkLink([&](THTTPDownloader*, TWorkMode, int32_t count) {
        // Only the first report with bytes received sets receivedAtCancel, so the cancel is
        // scheduled once.
        if (receivedAtCancel == 0 && count > 0) {
            receivedAtCancel = count;
            entriesAtCancel = entries();
            // The click goes through the event loop instead of happening inside the downloader's
            // own callback.
            QTimer::singleShot(0, form.get(), [&] { form->CancelDownloadUpdaterButton->click(); });
        }
    });
    form->ShowDownloadUpdaterForm();
    updater.DownloadUpdater();
    EXPECT_EQ(form->exec(), mrCancel);

    EXPECT_GT(receivedAtCancel, 0);
    // A count below the full size proves the cancel came in the middle of the body.
    EXPECT_LT(receivedAtCancel, kSize);
    // At the moment of cancel, the folder held the earlier copy and one temporary file the
    // download was writing into.
    ASSERT_EQ(entriesAtCancel.size(), 2) << entriesAtCancel.join(u' ').toStdString();
    EXPECT_TRUE(entriesAtCancel.contains(QStringLiteral("qor-updater")));
    // After the cancel only the earlier copy remains, and the check below shows its bytes are
    // unchanged.
    EXPECT_EQ(entries(), QStringList(QStringLiteral("qor-updater")));
    QFile earlier(target);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), earlierCopy);
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.OpenConnections() == 0; }, kWaitLimit));
    EXPECT_EQ(reported, 0);
}

TEST(CheckForUpdateForm, ProgressBarEndsAtTheDeclaredSize)
{
    TClientStoreFixture store;
    TTestHTTPServer server;
    ASSERT_TRUE(server.Listen());
    // The drip chunk of 7 divides the 700-byte body evenly, and the /fault/drip/ path makes it
    // arrive in pieces, so more than one progress report comes.
    server.SetDripChunk(7);
    QByteArray body(700, '\0');
    // Fills the body with bytes that vary (13, 26, ..., and 260 wraps to 4), so a lost or
    // reordered chunk changes the md5.
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = char(i * 13);
    server.SetFile(QStringLiteral("/qor-updater"), body);
    QTemporaryDir folder;
    QDomDocument xml;
    TUpdateFile updater(UpdaterElement(xml, body));
    updater.SetURL(server.BaseURL() + QStringLiteral("/fault/drip/"));
    updater.SetDownloadingDirectory(folder.path());
    const auto form = CreateQorForm<TCheckForUpdateForm>();
    // The bar's maximum is the size the element declares, which the final position must reach.
    form->ProgressBar->setMaximum(int(updater.Size()));
    QList<int> positions;
    // Feeds each report through the form's own handler, then records where the bar stands after
    // it.
    updater.SetOnWorkLink([&](THTTPDownloader* sender, TWorkMode mode, int32_t count) {
        form->OnUpdaterDownloading(sender, mode, count);
        positions << form->ProgressBar->value();
    });
    bool compared = false;
    int results = 0;
    updater.SetOnFileDownloadEvent([&](bool, bool same, const QString&, const QString&) {
        compared = same;
        ++results;
    });
    updater.DownloadUpdater();
    ASSERT_TRUE(QTest::qWaitFor([&] { return results > 0; }, kWaitLimit));
    // The md5 comparison passing shows the pieces were joined in order.
    EXPECT_TRUE(compared);
    ASSERT_GT(positions.size(), 1);
    // The first position lies below 700 and the last equals it, so the bar moves in steps and ends
    // exactly at the declared size.
    EXPECT_LT(positions.first(), int(body.size()));
    EXPECT_EQ(positions.last(), int(body.size()));
    EXPECT_EQ(form->ProgressBar->value(), form->ProgressBar->maximum());
}

TEST(CheckForUpdateForm, RetryPageEndsWithRetry)
{
    TClientStoreFixture store;
    const auto form = CreateQorForm<TCheckForUpdateForm>();
    form->ShowDownloadingErrorForm();
    // Clicked once exec is running; the retry button ends the dialog with mrRetry, not mrOk.
    QTimer::singleShot(0, form.get(), [&] { form->OKDownloadButton->click(); });
    EXPECT_EQ(form->exec(), mrRetry);
}

TEST(CheckForUpdateForm, Screenshot)
{
    // Runs only when a folder is given, so ordinary runs write no files.
    const QString folder = qEnvironmentVariable("QOR_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "QOR_SCREENSHOT_DIR is not set";
    QDir().mkpath(folder);
    TClientStoreFixture store;
    const auto form = CreateQorForm<TCheckForUpdateForm>();
    form->SetProductName(QStringLiteral("Qor Client"));
    QDomDocument xml;
    TUpdateFile updater(UpdaterElement(xml, DemoUpdater()));
    form->SetUpdaterFile(&updater);
    form->show();
    const struct
    {
        const char* File;
        std::function<void()> Show;
    } pages[] = {
        { "update-check.png", [] {} },
        { "update-none.png", [&] { form->ShowNoUpdateAvaibleForm(); } },
        { "update-ask.png", [&] { form->ShowAskToUpdateForm(QStringLiteral("3.2.2"), QStringLiteral("3.2.1")); } },
        { "update-error.png",
            [&] { form->ShowErrorForm(QStringLiteral("EHTTPProtocolError: HTTP/1.1 404 Not Found")); } },
        { "update-download.png", [&] {
             // The bar is set before the page is shown, so the picture has a part-filled bar at 40
             // of 100.
             form->ProgressBar->setMaximum(100);
             form->ProgressBar->setValue(40);
             form->ShowDownloadUpdaterForm();
         } },
        { "update-retry.png", [&] { form->ShowDownloadingErrorForm(); } },
    };
    for (const auto& page : pages) {
        page.Show();
        // Lets the page switch be laid out and painted before grab copies the form.
        QCoreApplication::processEvents();
        EXPECT_TRUE(form->grab().save(QDir(folder).filePath(QLatin1String(page.File)))) << page.File;
    }
}
