#include "tests/support/ClientStoreFixture.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/UpdateDialogDriver.h"
#include "tools/testserver/TestHTTPServer.h"
#include "update/CheckForUpdateFormUnit.h"
#include "update/UpdateChecker.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

const QString kInfoPath = QStringLiteral("/update/qor_ts/update.php");

QByteArray UpdateInfo(const QString& updaterName, const QByteArray& updater)
{
    return QStringLiteral("<updates><update productname=\"Qor Testing System\" version=\"3.2.2\"><folder name=\"files\">"
                          "<updater name=\"%1\" size=\"%2\" md5=\"%3\"/></folder></update></updates>")
        .arg(updaterName)
        .arg(updater.size())
        .arg(QString::fromLatin1(QCryptographicHash::hash(updater, QCryptographicHash::Md5).toHex().toUpper()))
        .toUtf8();
}

// Every file of a folder, hidden ones and links included, with its bytes.
std::map<std::string, std::string> FolderContents(const QString& folder)
{
    std::map<std::string, std::string> contents;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        QFile file(dir.filePath(name));
        contents[name.toStdString()] = file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "(unreadable)";
    }
    return contents;
}

} // namespace

// A download that does not verify or does not arrive, and an updater named
// like one of the program's own files, leave the download folder as it was
// (no new file, the earlier ones unchanged) and start nothing.
TEST(UpdateChecker, NothingUnverifiedIsLeftOrStarted)
{
    TClientStoreFixture store;
    const QByteArray updater = DemoUpdater();
    const QString retryPage = QStringLiteral("ErrorDownloadingUpdaterTabSheet");
    const QString errorPage = QStringLiteral("ErrorMsgTabSheet");
    const QString askPage = QStringLiteral("AskForUpdateTabSheet");
    const struct
    {
        const char* Case;
        QString Name;
        QByteArray Served;
        bool Loop;
        QStringList Pages;
        QString Error; // its beginning
    } rows[] = {
        { "wrong digest", QStringLiteral("qor-updater"), QByteArray(updater).replace('#', '@'), false,
            { askPage, retryPage }, {} },
        { "wrong size", QStringLiteral("qor-updater"), updater.chopped(1), false, { askPage, retryPage }, {} },
        { "redirect loop", QStringLiteral("qor-updater"), updater, true, { askPage, errorPage },
            QStringLiteral("ETooManyRedirects: ") },
        { "the shared database", QStringLiteral("qorserver.db"), updater, false, { errorPage },
            QStringLiteral("EUpdateInfoError: ") },
        { "its journal", QStringLiteral("qorserver.db-journal"), updater, false, { errorPage },
            QStringLiteral("EUpdateInfoError: ") },
        { "its write-ahead log", QStringLiteral("qorserver.db-wal"), updater, false, { errorPage },
            QStringLiteral("EUpdateInfoError: ") },
        { "its shared memory", QStringLiteral("qorserver.db-shm"), updater, false, { errorPage },
            QStringLiteral("EUpdateInfoError: ") },
    };
    for (const auto& row : rows) {
        QTemporaryDir dir;
        TEnvironmentScope environment;
        environment.Set("QOR_COMMON_APPDATA", dir.path());
        const QString downloads = dir.filePath(QStringLiteral("Qor Testing System"));
        ASSERT_TRUE(QDir().mkpath(downloads));
        for (const QString& name : { QStringLiteral("qorserver.db"), row.Name, QStringLiteral("qor-updater") }) {
            QFile earlier(QDir(downloads).filePath(name));
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("the earlier " + name.toUtf8());
        }
        const std::map<std::string, std::string> before = FolderContents(downloads);

        TTestHTTPServer server;
        ASSERT_TRUE(server.Listen());
        server.SetFile(kInfoPath, UpdateInfo(row.Name, updater));
        const QString servedPath = QStringLiteral("/update/qor_ts/files/") + row.Name;
        server.SetFile(servedPath, row.Served);
        if (row.Loop)
            server.SetPathFault(servedPath, THTTPFault::hfRedirectLoop);
        TUpdateChecker checker;
        checker.SetProductName(QStringLiteral("Qor Testing System"));
        checker.SetProductVersion(QStringLiteral("3.2.1"));
        checker.SetUpdateInfoURL(server.BaseURL() + kInfoPath);
        QStringList started;
        checker.SetProcessStarter([&](const QString& program, const QStringList&) {
            started << program;
            return true;
        });
        // Agrees to update, then gives up: Cancel on the retry page, Close
        // on the error page.
        using F = TCheckForUpdateForm;
        std::vector<TUpdateDialogStep> steps;
        for (const QString& page : row.Pages) {
            if (page == askPage)
                steps.push_back({ &F::AskForUpdateTabSheet, &F::UpdateNowButton, {} });
            else if (page == retryPage)
                steps.push_back({ &F::ErrorDownloadingUpdaterTabSheet, &F::CancelDownloadButton, {} });
            else
                steps.push_back({ &F::ErrorMsgTabSheet, &F::CloseButton, {} });
        }
        TUpdateDialogDriver driver(steps);
        EXPECT_FALSE(checker.CheckForUpdate()) << row.Case;
        EXPECT_FALSE(checker.RunUpdateProgram()) << row.Case;

        EXPECT_FALSE(driver.GaveUp) << row.Case;
        EXPECT_EQ(driver.Pages.join(u' ').toStdString(), row.Pages.join(u' ').toStdString()) << row.Case;
        const QString error = driver.Errors.value(0);
        EXPECT_TRUE(error.startsWith(row.Error)) << row.Case << ": " << error.toStdString();
        EXPECT_TRUE(started.isEmpty()) << row.Case;
        EXPECT_EQ(FolderContents(downloads), before) << row.Case;
    }
}
