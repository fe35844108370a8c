/*
 * Tests of the client's update check against a local HTTP test server. Each test sends the update
 * address and the all-users folder to throw-away places through environment variables, serves an
 * update document and an updater file, and walks the update dialog with TUpdateDialogDriver, which
 * expects a page and clicks a button there, step by step. The table test runs the whole check from
 * the About box's side for each row and compares pages, error texts, message boxes, folder modes,
 * downloads and the updater's start arguments. The other tests cover Retry after a bad digest, the
 * ownership check on the updater's folder just before it starts, and how a registry value switches
 * the update path.
 */
#include "foundation/QorRoutine.h"
#include "shell/AboutFormUnit.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/UpdateDialogDriver.h"
#include "tools/testserver/TestHTTPServer.h"
#include "update/CheckForUpdateFormUnit.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Milliseconds the real-start row waits for the recorder script to write its arguments file.
constexpr int kWaitLimit = 10000;

// One updater entry of the update document: name, byte count and MD5 as upper-case hex. A served
// body matches it only if both size and digest agree; for example, a 3-byte body gives size="3".
QByteArray UpdaterEntry(const QByteArray& body, const QString& name = QStringLiteral("qor-updater"))
{
    return QStringLiteral("<updater name=\"%1\" size=\"%2\" md5=\"%3\"/>")
        .arg(name)
        .arg(body.size())
        .arg(QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex().toUpper()))
        .toUtf8();
}

// Wraps the entries in one update of the product at the given version, inside a folder named
// "files". Nested folder entries mirror the served path below it, as the "bin" rows show.
QByteArray UpdateInfo(const char* version, const QByteArray& files)
{
    return "<updates><update productname=\"Qor Testing System\" version=\"" + QByteArray(version)
        + "\"><folder name=\"files\">" + files + "</folder></update></updates>";
}

// Server paths of the update document and of the updater at the top of the files folder. Rows with
// UpdaterFolder set serve the updater under files/bin instead.
const QString kInfoPath = QStringLiteral("/update/qor_ts/update.php");
const QString kUpdaterPath = QStringLiteral("/update/qor_ts/files/qor-updater");

// The demo updater offered as 3.2.2 by the test server, which the update
// address names, with a throw-away all-users folder.
struct TServedUpdate
{
    // Members are built in declaration order, so Dir exists before Start names it as the all-users
    // folder.
    TClientStoreFixture Store;
    QTemporaryDir Dir;
    TEnvironmentScope Environment;
    TTestHTTPServer Server;
    const QByteArray Updater = DemoUpdater();

    // Sets the all-users folder first and the update address only after Listen succeeds, since
    // BaseURL carries the chosen port. Returns false if the server cannot listen, with no document
    // served. Serves only the document; each test serves the updater itself.
    bool Start()
    {
        Environment.Set("QOR_COMMON_APPDATA", Dir.path());
        if (!Server.Listen())
            return false;
        Environment.Set("QOR_UPDATE_URL", Server.BaseURL());
        Server.SetFile(kInfoPath, UpdateInfo("3.2.2", UpdaterEntry(Updater)));
        return true;
    }
};

// Real runs the downloaded file. Records hands the path and arguments to a starter that records
// them and reports success. Fails records them the same way but reports failure.
enum class TStarter { Real, Records, Fails };

// Permission bits of the path, masked with 07777 so the setuid, setgid and sticky bits count.
// Returns 0 when stat fails, so a missing folder never equals an expected mode.
mode_t ModeOf(const QString& path)
{
    struct stat status {};
    return stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The folder that a check run for the next account up finds first on the
// way to the product folder: the test's own folder unless root made it.
QString FirstForeignFolder(const QString& testFolder, const QString& productFolder)
{
    // Under euid 0 the expected error names the product folder; otherwise it names the test's
    // temporary folder. Expected texts with %1 are filled from this.
    return geteuid() == 0 ? productFolder : testFolder;
}

// Whole file contents, or an empty array when the file cannot be opened.
QByteArray FileBytes(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each row runs the whole check from the About box's side against the test
// server and ends on its page, or with the main window closed.
TEST(UpdateCheck, FlowsEndOnTheirPageOrClosing)
{
    TClientStoreFixture store;
    const QByteArray updater = DemoUpdater();
    using F = TCheckForUpdateForm;
    // Each step names the page the driver expects and the button it clicks there.
    const TUpdateDialogStep closeNoUpdate { &F::NoUpdatesAvaibleTabSheet, &F::NoUpdatesAvaibleCloseButton, {} };
    const TUpdateDialogStep updateNow { &F::AskForUpdateTabSheet, &F::UpdateNowButton, {} };
    const TUpdateDialogStep closeError { &F::ErrorMsgTabSheet, &F::CloseButton, {} };
    // Error rows leave Box empty, and Box is only set for the failing start. Downloads tells
    // whether the updater's GET must appear in the server's request lines.
    const struct
    {
        const char* Case;
        QByteArray Document; // empty: the server is down
        QByteArray Served; // at kUpdaterPath
        QString UpdaterFolder; // below the download folder
        bool CopyPresent;
        TStarter Starter;
        std::vector<TUpdateDialogStep> Steps;
        bool Closed;
        QString Error; // the beginning of the error page's text
        QString Box;
        bool Downloads;
        mode_t FolderMode = 0; // the download folders' mode when not as made
        bool Foreign = false; // the folders count as another account's
    } rows[] = {
        { "no update", UpdateInfo("3.2.1", UpdaterEntry(updater)), updater, {}, false, TStarter::Records,
            { closeNoUpdate }, false, {}, {}, false },
        { "update now", UpdateInfo("3.2.2", UpdaterEntry(updater)), updater, {}, false, TStarter::Real, { updateNow },
            true, {}, {}, true },
        { "no updater element", UpdateInfo("3.2.2", ""), updater, {}, false, TStarter::Records,
            { updateNow, closeError }, false, QStringLiteral("Unable to start update. Files not found on server."), {},
            false },
        { "malformed document", "<updates><update", updater, {}, false, TStarter::Records, { closeError }, false,
            QStringLiteral("EXMLParseError: "), {}, false },
        { "update without version", "<updates><update productname=\"Qor Testing System\"/></updates>", updater, {},
            false, TStarter::Records, { closeError }, false, QStringLiteral("EUpdateInfoError: "), {}, false },
        { "updater without md5",
            UpdateInfo("3.2.2", "<updater name=\"qor-updater\" size=\"" + QByteArray::number(updater.size()) + "\"/>"),
            updater, {}, false, TStarter::Records, { closeError }, false, QStringLiteral("EUpdateInfoError: "), {},
            false },
        { "server down", {}, updater, {}, false, TStarter::Records, { closeError }, false,
            QStringLiteral("ESocketError: "), {}, false },
        { "verified copy present", UpdateInfo("3.2.2", UpdaterEntry(updater)), updater, {}, true, TStarter::Records,
            { updateNow }, true, {}, {}, false },
        { "updater in a sub-folder",
            UpdateInfo("3.2.2", "<folder name=\"bin\">" + UpdaterEntry(updater) + "</folder>"), updater,
            QStringLiteral("bin/"), false, TStarter::Records, { updateNow }, true, {}, {}, true },
        { "updater does not start", UpdateInfo("3.2.2", UpdaterEntry(updater)), updater, {}, false, TStarter::Fails,
            { updateNow }, false, {}, QStringLiteral("The updater program \"%1\" could not be started. Qor Client keeps running."),
            true },
        { "download folder others may write", UpdateInfo("3.2.2", UpdaterEntry(updater)), updater, {}, false,
            TStarter::Records, { updateNow, closeError }, false,
            QStringLiteral("Other users may change the folder \"%1\". The updater program is neither saved nor started there."),
            {}, false, 0777, true },
        { "verified copy in a folder others may write", UpdateInfo("3.2.2", UpdaterEntry(updater)), updater, {}, true,
            TStarter::Records, { updateNow, closeError }, false, QStringLiteral("Other users may change the folder \"%1\"."),
            {}, false, 0777, true },
        { "own folders opened to others",
            UpdateInfo("3.2.2", "<folder name=\"bin\">" + UpdaterEntry(updater) + "</folder>"), updater,
            QStringLiteral("bin/"), true, TStarter::Records, { updateNow }, true, {}, {}, false, 0777 },
    };
    // Every row gets its own temporary folder, environment, server and main window, so no download
    // or folder mode carries over to the next row.
    for (const auto& row : rows) {
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("all users"));
        // Ends in a slash, so appending "qor-updater" gives the file path. For the "bin/" rows it
        // is ".../all users/Qor Testing System/bin/".
        const QString downloads = data + QStringLiteral("/Qor Testing System/") + row.UpdaterFolder;
        TEnvironmentScope environment;
        environment.Set("QOR_COMMON_APPDATA", data);
        TTestHTTPServer server;
        ASSERT_TRUE(server.Listen());
        environment.Set("QOR_UPDATE_URL", server.BaseURL());
        server.SetFile(kInfoPath, row.Document);
        const QString servedPath = row.UpdaterFolder.isEmpty() ? kUpdaterPath
                                                               : QStringLiteral("/update/qor_ts/files/bin/qor-updater");
        // The real start runs a recorder of its arguments in place of the demo updater.
        const QString record = dir.filePath(QStringLiteral("arguments.txt"));
        QByteArray served = row.Served;
        QByteArray document = row.Document;
        // The real start serves a shell script that writes each argument on its own line into the
        // record file. The document is rebuilt so its size and MD5 describe this script and not
        // the demo updater.
        if (row.Starter == TStarter::Real) {
            served = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.toUtf8() + "'\n";
            document = UpdateInfo("3.2.2", UpdaterEntry(served));
        }
        server.SetFile(kInfoPath, document);
        server.SetFile(servedPath, served);
        // An empty document means the server is down: the files are set, then the server is closed
        // before the check, and the check ends on a socket error.
        if (row.Document.isEmpty())
            server.Close();
        // Writes the served bytes where the check downloads to, so the copy already matches size
        // and digest. The "verified copy present" row therefore expects no download.
        if (row.CopyPresent) {
            QDir().mkpath(downloads);
            QFile copy(downloads + QStringLiteral("qor-updater"));
            ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
            copy.write(served);
        }
        const QString productFolder = data + QStringLiteral("/Qor Testing System");
        // Both the product folder and the download folder get the row's mode, so either can be the
        // first folder found open to others.
        if (row.FolderMode != 0) {
            QDir().mkpath(downloads);
            for (const QString& folder : { productFolder, downloads })
                ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), row.FolderMode), 0) << row.Case;
        }
        // Snapshot of the download folder, compared later to show that another account's folder
        // gains or loses no entry.
        const QStringList entriesBefore = QDir(downloads).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);

        // A visible window passed as the main window. Rows expect it hidden exactly when Closed is
        // set.
        QWidget mainWindow;
        mainWindow.show();
        TMessageBoxRecorder boxes;
        QStringList started;
        TUpdateDialogDriver driver(row.Steps);
        // The callback configures the checker before the check runs. Except for the real start,
        // the starter records the path followed by the arguments and returns true only for
        // Records.
        RunClientUpdateCheck(&mainWindow, [&](TClientUpdateChecker& checker) {
            checker.SetUpdateInfoURL(UpdateInfoAddress(false));
            checker.SetProgramFolder(dir.filePath(QStringLiteral("Qor Client")));
            checker.SetProgramName(QStringLiteral("qor client"));
            // A user id one above the effective one makes the folders count as another account's.
            if (row.Foreign)
                checker.SetUser(geteuid() + 1);
            if (row.Starter != TStarter::Real)
                checker.SetProcessStarter([&](const TVerifiedProgram& program, const QStringList& arguments) {
                    started << program.Path << arguments;
                    return row.Starter == TStarter::Records;
                });
        });

        EXPECT_FALSE(driver.GaveUp) << row.Case;
        EXPECT_EQ(!mainWindow.isVisible(), row.Closed) << row.Case;
        if (!row.Error.isEmpty()) {
            ASSERT_EQ(driver.Errors.size(), 1) << row.Case;
            // Row errors are only the beginning of the page text, so startsWith is used. A %1 is
            // filled with the first folder open to others.
            const QString error = row.Error.contains(QStringLiteral("%1")) ? row.Error.arg(FirstForeignFolder(dir.path(), productFolder)) : row.Error;
            EXPECT_TRUE(driver.Errors.front().startsWith(error)) << row.Case << ": " << driver.Errors.front().toStdString();
        }
        // Another's open folder is left exactly as found; the user's own is closed to others.
        if (row.FolderMode != 0) {
            // Another account's folders must keep the mode they were given; the user's own are
            // expected back at 0755.
            const mode_t expectedMode = row.Foreign ? row.FolderMode : 0755;
            EXPECT_EQ(ModeOf(productFolder), expectedMode) << row.Case;
            EXPECT_EQ(ModeOf(downloads), expectedMode) << row.Case;
        }
        // For another account's folder, neither the listing nor an existing copy's bytes may
        // change.
        if (row.Foreign) {
            EXPECT_EQ(QDir(downloads).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), entriesBefore)
                << row.Case;
            if (row.CopyPresent) {
                EXPECT_EQ(FileBytes(downloads + QStringLiteral("qor-updater")), served) << row.Case;
            }
        }
        // Only the failing start expects a box, and it names the downloaded updater's full path.
        ASSERT_EQ(boxes.Requests.size(), row.Box.isEmpty() ? 0U : 1U) << row.Case;
        if (!row.Box.isEmpty()) {
            EXPECT_EQ(boxes.Requests.front().Text, row.Box.arg(downloads + QStringLiteral("qor-updater"))) << row.Case;
        }
        EXPECT_EQ(server.RequestLines().contains(QStringLiteral("GET %1 HTTP/1.1").arg(servedPath)), row.Downloads)
            << row.Case;
        // Arguments the updater must receive, with spaces written as %20: program folder with a
        // trailing slash, product name, the number as written, the document address, program name
        // and folder name.
        const QStringList expected { EncodeSpaces(dir.path()) + QStringLiteral("/Qor%20Client/"),
            QStringLiteral("Qor%20Testing%20System"), QStringLiteral("1030"), server.BaseURL() + kInfoPath,
            QStringLiteral("qor%20client"), QStringLiteral("Qor%20Client") };
        // The script runs on its own, so the test waits until the record file has content before
        // reading it line by line.
        if (row.Starter == TStarter::Real) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(record).size() > 0; }, kWaitLimit)) << row.Case;
            QFile arguments(record);
            ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
            EXPECT_EQ(QString::fromUtf8(arguments.readAll()).split(u'\n', Qt::SkipEmptyParts), expected) << row.Case;
        } else if (row.Closed || !row.Box.isEmpty()) {
            EXPECT_EQ(started, QStringList(downloads + QStringLiteral("qor-updater")) + expected) << row.Case;
        } else {
            EXPECT_TRUE(started.isEmpty()) << row.Case;
        }
    }
}

// A wrong digest leads to the retry page; Retry fetches the updater again.
TEST(UpdateCheck, RetryAfterAWrongDigestFetchesAgain)
{
    TServedUpdate served;
    ASSERT_TRUE(served.Start());
    TTestHTTPServer& server = served.Server;
    const QByteArray& updater = served.Updater;
    // Replacing characters keeps the byte count, so the entry's size still matches and only the
    // MD5 check can fail.
    server.SetFile(kUpdaterPath, QByteArray(updater).replace('#', '@'));
    using F = TCheckForUpdateForm;
    // The second step's action serves the correct updater again, so the fetch that Retry makes
    // receives matching bytes.
    TUpdateDialogDriver driver({ { &F::AskForUpdateTabSheet, &F::UpdateNowButton, {} },
        { &F::ErrorDownloadingUpdaterTabSheet, &F::OKDownloadButton, [&] { server.SetFile(kUpdaterPath, updater); } } });
    TClientUpdateChecker checker;
    SetUpClientUpdateChecker(checker);
    checker.SetUpdateInfoURL(UpdateInfoAddress(false));
    EXPECT_TRUE(checker.CheckForUpdate());
    EXPECT_FALSE(driver.GaveUp);
    EXPECT_EQ(driver.Pages, QStringList({ QStringLiteral("AskForUpdateTabSheet"), QStringLiteral("ErrorDownloadingUpdaterTabSheet") }));
    // Two GETs of the updater: the corrupted one and the retry.
    EXPECT_EQ(server.RequestLines().count(QStringLiteral("GET %1 HTTP/1.1").arg(kUpdaterPath)), 2);
    // After the retry the downloaded file compares equal to its entry.
    EXPECT_TRUE(checker.UpdaterProgram()->CompareFile());
}

// A folder opened to others between the check and the start: the updater
// starts only once the user's own folder is closed again, never from another's.
TEST(UpdateCheck, UpdaterStartsOnlyFromAFolderOthersCannotWrite)
{
    TServedUpdate served;
    ASSERT_TRUE(served.Start());
    served.Server.SetFile(kUpdaterPath, served.Updater);
    using F = TCheckForUpdateForm;
    TUpdateDialogDriver driver({ { &F::AskForUpdateTabSheet, &F::UpdateNowButton, {} } });
    TClientUpdateChecker checker;
    SetUpClientUpdateChecker(checker);
    checker.SetUpdateInfoURL(UpdateInfoAddress(false));
    QStringList started;
    checker.SetProcessStarter([&](const TVerifiedProgram& program, const QStringList&) {
        started << program.Path;
        return true;
    });
    // The check succeeds with the recording starter. The product folder is then opened to everyone
    // before the start is attempted.
    ASSERT_TRUE(checker.CheckForUpdate());
    const QString folder = served.Dir.filePath(QStringLiteral("Qor Testing System"));
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0777), 0);

    // As another account, the start is refused, nothing is started, the folder keeps 0777, and the
    // failure names the first folder open to others.
    checker.SetUser(geteuid() + 1);
    EXPECT_FALSE(checker.RunUpdateProgram());
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(ModeOf(folder), 0777u);
    EXPECT_EQ(checker.StartFailure(),
        QStringLiteral("Other users may change the folder \"%1\". The updater program is neither saved nor started there.")
            .arg(FirstForeignFolder(served.Dir.path(), folder)));

    // Back under the own user id, the start succeeds and the folder is closed again to 0755 first.
    checker.SetUser(geteuid());
    EXPECT_TRUE(checker.RunUpdateProgram());
    EXPECT_EQ(started, QStringList(checker.UpdaterPath()));
    EXPECT_EQ(ModeOf(folder), 0755u);
}

TEST(UpdateCheck, DebugValueSwitchesThePathWithoutCreatingTheKey)
{
    QTemporaryDir dir;
    TEnvironmentScope environment;
    environment.Set("QOR_UPDATE_URL", QStringLiteral("http://127.0.0.1:8080/"));
    const QString file = dir.filePath(QStringLiteral("registry.ini"));
    // Any debug_update value under the product key, even empty text or the number 0, switches the
    // path to dev_update. Without the key the path stays update.
    const struct
    {
        const char* Case;
        std::function<void(TRegistryStore&)> Fill;
        QString Address;
    } rows[] = {
        { "no key", [](TRegistryStore&) {}, QStringLiteral("http://127.0.0.1:8080/update/qor_ts/update.php") },
        { "empty text", [](TRegistryStore& r) { r.WriteString(QStringLiteral("Software\\Qor Testing System"), QStringLiteral("debug_update"), {}); },
            QStringLiteral("http://127.0.0.1:8080/dev_update/qor_ts/update.php") },
        { "a number", [](TRegistryStore& r) { r.WriteInteger(QStringLiteral("Software\\Qor Testing System"), QStringLiteral("debug_update"), 0); },
            QStringLiteral("http://127.0.0.1:8080/dev_update/qor_ts/update.php") },
    };
    for (const auto& row : rows) {
        QFile::remove(file);
        TRegistryStore registry(file);
        row.Fill(registry);
        // Noted after Fill, so the check must neither create the registry file nor leave it
        // missing; the "no key" row shows reading does not create it.
        const bool existed = QFile::exists(file);
        TClientUpdateChecker checker;
        SetUpClientUpdateChecker(checker, registry);
        EXPECT_EQ(checker.UpdateInfoURL(), row.Address) << row.Case;
        EXPECT_EQ(QFile::exists(file), existed) << row.Case;
    }
    // Without QOR_UPDATE_URL, the built-in public address is used.
    environment.Unset("QOR_UPDATE_URL");
    EXPECT_EQ(UpdateInfoAddress(false), QStringLiteral("https://updates.qor-testing.example/update/qor_ts/update.php"));
}
