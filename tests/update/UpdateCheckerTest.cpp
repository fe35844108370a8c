#include "tests/support/ClientStoreFixture.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/FileOwners.h"
#include "tests/support/UpdateDialogDriver.h"
#include "tools/testserver/TestHTTPServer.h"
#include "update/CheckForUpdateFormUnit.h"
#include "update/UpdateChecker.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kInfoPath = QStringLiteral("/update/qor_ts/update.php");

// The update-info document offering 3.2.2 with the updater, in the
// sub-folder when one is named.
QByteArray UpdateInfo(const QString& updaterName, const QByteArray& updater, const QString& subFolder = {})
{
    const QString entry = QStringLiteral("<updater name=\"%1\" size=\"%2\" md5=\"%3\"/>")
                              .arg(updaterName)
                              .arg(updater.size())
                              .arg(QString::fromLatin1(QCryptographicHash::hash(updater, QCryptographicHash::Md5).toHex().toUpper()));
    const QString files = subFolder.isEmpty() ? entry : QStringLiteral("<folder name=\"%1\">%2</folder>").arg(subFolder, entry);
    return QStringLiteral("<updates><update productname=\"Qor Testing System\" version=\"3.2.2\"><folder name=\"files\">"
                          "%1</folder></update></updates>")
        .arg(files)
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

// The demo updater served at its place, in the sub-folder when one is
// named, with the all-users folder in a throw-away folder (unless the test
// places it itself) and a checker that records what it would start.
struct TServedCheck
{
    TClientStoreFixture Store;
    QTemporaryDir Dir;
    TEnvironmentScope Environment;
    TTestHTTPServer Server;
    TUpdateChecker Checker;
    const QByteArray Updater = DemoUpdater();
    QString SubFolder;
    QStringList Started;

    explicit TServedCheck(const QString& subFolder = {})
        : SubFolder(subFolder)
    {
        Environment.Set("QOR_COMMON_APPDATA", Dir.path());
        EXPECT_TRUE(Server.Listen());
        Server.SetFile(kInfoPath, UpdateInfo(QStringLiteral("qor-updater"), Updater, SubFolder));
        Server.SetFile(ServedPath(), Updater);
        Checker.SetProductName(QStringLiteral("Qor Testing System"));
        Checker.SetProductVersion(QStringLiteral("3.2.1"));
        Checker.SetUpdateInfoURL(Server.BaseURL() + kInfoPath);
        Checker.SetProcessStarter([this](const TVerifiedProgram& program, const QStringList&) {
            // The program comes by its real path in the folder reached.
            Started << program.Path;
            return true;
        });
    }

    QString ServedPath() const
    {
        return QStringLiteral("/update/qor_ts/files/") + (SubFolder.isEmpty() ? QString() : SubFolder + u'/')
            + QStringLiteral("qor-updater");
    }
    QString Downloads() const { return Dir.filePath(QStringLiteral("Qor Testing System")); }
    QString UpdaterFolder() const { return SubFolder.isEmpty() ? Downloads() : Downloads() + u'/' + SubFolder; }
    QString UpdaterFile() const { return UpdaterFolder() + QStringLiteral("/qor-updater"); }
    bool Fetched() const { return Server.RequestLines().contains(QStringLiteral("GET %1 HTTP/1.1").arg(ServedPath())); }
};

struct stat StatusAt(const QString& path)
{
    struct stat status {};
    EXPECT_EQ(lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status;
}

bool WriteFile(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// A copy under the updater's name that is not the user's own regular file
// with one name, closed to others, is never taken however right its bytes:
// a fresh download replaces it, and what it shared its bytes with stays.
TEST(UpdateChecker, AKeptCopyThatIsNotTheUsersOwnIsFetchedAnew)
{
    const std::optional<uid_t> other = AnotherAccount();
    const struct
    {
        const char* Case;
        std::function<bool(TServedCheck&)> Prepare;
        bool Fetched;
        bool NeedsAnotherAccount;
    } rows[] = {
        { "own", [](TServedCheck&) { return true; }, false, false },
        { "another account's", [&](TServedCheck& c) { return GiveTo(c.UpdaterFile(), *other); }, true, true },
        { "a hard link of another name",
            [](TServedCheck& c) {
                return link(QFile::encodeName(c.UpdaterFile()).constData(),
                           QFile::encodeName(c.Dir.filePath(QStringLiteral("another name"))).constData())
                    == 0;
            },
            true, false },
        { "group may write",
            [](TServedCheck& c) { return chmod(QFile::encodeName(c.UpdaterFile()).constData(), 0770) == 0; }, true,
            false },
    };
    for (const auto& row : rows) {
        if (row.NeedsAnotherAccount && !other)
            continue;
        TServedCheck check;
        ASSERT_TRUE(QDir().mkpath(check.Downloads()));
        ASSERT_TRUE(WriteFile(check.UpdaterFile(), check.Updater));
        ASSERT_EQ(chmod(QFile::encodeName(check.UpdaterFile()).constData(), 0755), 0);
        ASSERT_TRUE(row.Prepare(check)) << row.Case;
        using F = TCheckForUpdateForm;
        TUpdateDialogDriver driver({ { &F::AskForUpdateTabSheet, &F::UpdateNowButton, {} } });
        EXPECT_TRUE(check.Checker.CheckForUpdate()) << row.Case;
        EXPECT_EQ(check.Fetched(), row.Fetched) << row.Case;
        const struct stat status = StatusAt(check.UpdaterFile());
        EXPECT_EQ(status.st_uid, geteuid()) << row.Case;
        EXPECT_EQ(status.st_nlink, 1u) << row.Case;
        EXPECT_EQ(status.st_mode & 07777, row.Fetched ? 0700u : 0755u) << row.Case;
        EXPECT_TRUE(check.Checker.RunUpdateProgram()) << row.Case;
        EXPECT_EQ(check.Started, QStringList(check.UpdaterFile())) << row.Case;
    }
    if (!other)
        GTEST_SKIP() << "the copy of another account needs root";
}

// Between the check and the start the updater and its folders are checked
// once more; what changed keeps it from starting, and the reason names a
// folder that others may now change or that can no longer be examined.
TEST(UpdateChecker, TheUpdaterIsCheckedAgainJustBeforeItStarts)
{
    const std::optional<uid_t> other = AnotherAccount();
    const QString startError = QStringLiteral("The updater program \"%1\" could not be started. Qor Client keeps running.");
    const QString unsafe
        = QStringLiteral("Other users may change the folder \"%1\". The updater program is neither saved nor started there.");
    const QString unusable = QStringLiteral("The folder \"%1\" cannot be examined or closed to other users (%2). "
                                            "The updater program is neither saved nor started there.");
    const struct
    {
        const char* Case;
        std::function<bool(TServedCheck&)> Change;
        bool Starts;
        std::function<QString(TServedCheck&)> Failure;
        bool NeedsAnotherAccount;
    } rows[] = {
        { "nothing changed", [](TServedCheck&) { return true; }, true, {}, false },
        { "other bytes of the same size",
            [](TServedCheck& c) { return WriteFile(c.UpdaterFile(), QByteArray(c.Updater.size(), '#')); }, false,
            [&](TServedCheck& c) { return startError.arg(c.UpdaterFile()); }, false },
        { "opened to the group",
            [](TServedCheck& c) { return chmod(QFile::encodeName(c.UpdaterFile()).constData(), 0770) == 0; }, false,
            [&](TServedCheck& c) { return startError.arg(c.UpdaterFile()); }, false },
        { "given another name",
            [](TServedCheck& c) {
                return link(QFile::encodeName(c.UpdaterFile()).constData(),
                           QFile::encodeName(c.Dir.filePath(QStringLiteral("another name"))).constData())
                    == 0;
            },
            false, [&](TServedCheck& c) { return startError.arg(c.UpdaterFile()); }, false },
        { "replaced by a link to a good copy",
            [](TServedCheck& c) {
                const QString copy = c.Dir.filePath(QStringLiteral("copy"));
                return QFile::rename(c.UpdaterFile(), copy) && QFile::link(copy, c.UpdaterFile());
            },
            false, [&](TServedCheck& c) { return startError.arg(c.UpdaterFile()); }, false },
        { "a file now in the way of the sub-folder",
            [](TServedCheck& c) {
                return QDir(c.UpdaterFolder()).removeRecursively() && WriteFile(c.UpdaterFolder(), c.Updater);
            },
            false, [&](TServedCheck& c) { return unusable.arg(c.UpdaterFolder(), QStringLiteral("Not a directory")); },
            false },
        { "replaced by another account's copy", [&](TServedCheck& c) { return GiveTo(c.UpdaterFile(), *other); }, false,
            [&](TServedCheck& c) { return startError.arg(c.UpdaterFile()); }, true },
        { "the sub-folder now another account's", [&](TServedCheck& c) { return GiveTo(c.UpdaterFolder(), *other); },
            false, [&](TServedCheck& c) { return unsafe.arg(c.UpdaterFolder()); }, true },
    };
    for (const auto& row : rows) {
        if (row.NeedsAnotherAccount && !other)
            continue;
        TServedCheck check(QStringLiteral("bin"));
        using F = TCheckForUpdateForm;
        TUpdateDialogDriver driver({ { &F::AskForUpdateTabSheet, &F::UpdateNowButton, {} } });
        ASSERT_TRUE(check.Checker.CheckForUpdate()) << row.Case;
        ASSERT_TRUE(row.Change(check)) << row.Case;
        EXPECT_EQ(check.Checker.RunUpdateProgram(), row.Starts) << row.Case;
        EXPECT_EQ(check.Started.isEmpty(), !row.Starts) << row.Case;
        if (!row.Starts) {
            EXPECT_EQ(check.Checker.StartFailure(), row.Failure(check)) << row.Case;
        }
    }
    if (!other)
        GTEST_SKIP() << "the rows with another account's files need root";
}

// The updater started is the file verified, whatever its name leads to by
// then: a script renamed over it after the last check (as another account
// could through a folder it writes) is refused at the start, and neither
// runs.
TEST(UpdateChecker, TheFileStartedIsTheOneVerifiedNotWhatItsNameLeadsTo)
{
    TServedCheck check;
    const QString record = check.Dir.filePath(QStringLiteral("started by"));
    const QByteArray verified = "#!/bin/sh\necho verified > '" + record.toUtf8() + "'\n";
    check.Server.SetFile(kInfoPath, UpdateInfo(QStringLiteral("qor-updater"), verified));
    check.Server.SetFile(check.ServedPath(), verified);
    const QString impostor = check.Dir.filePath(QStringLiteral("impostor"));
    ASSERT_TRUE(WriteFile(impostor, "#!/bin/sh\necho impostor > '" + record.toUtf8() + "'\n"));
    ASSERT_EQ(chmod(QFile::encodeName(impostor).constData(), 0700), 0);
    check.Checker.SetProcessStarter([&](const TVerifiedProgram& program, const QStringList& arguments) {
        // Past every check of the file and its folders.
        return rename(QFile::encodeName(impostor).constData(), QFile::encodeName(check.UpdaterFile()).constData()) == 0
            && StartVerifiedProgram(program, arguments);
    });
    using F = TCheckForUpdateForm;
    TUpdateDialogDriver driver({ { &F::AskForUpdateTabSheet, &F::UpdateNowButton, {} } });
    ASSERT_TRUE(check.Checker.CheckForUpdate());
    EXPECT_FALSE(check.Checker.RunUpdateProgram());
    EXPECT_EQ(check.Checker.StartFailure(),
        QStringLiteral("The updater program \"%1\" could not be started. Qor Client keeps running.").arg(check.UpdaterFile()));
    QTest::qWait(500);
    EXPECT_FALSE(QFileInfo::exists(record));
}

// The updater runs under its real path in the folder reached, even when
// the download folder is named through a link: a script's $0 is what a
// binary gets as argv[0]. No descriptor of the client is open in it or in
// what it starts, beyond the standard three (and the script the shell reads).
TEST(UpdateChecker, TheUpdaterRunsUnderItsRealPathWithNoDescriptorOfTheClient)
{
    const QString script = QStringLiteral(
        "#!/bin/sh\n"
        "exec > '%1.part'\n"
        "echo \"$0\"\n"
        "find /proc/$$/fd -mindepth 1 -printf 'updater %f %l\\n'\n"
        "/bin/sh -c \"find /proc/\\$\\$/fd -mindepth 1 -printf 'started %f %l\\\\n'; true\"\n"
        "mv '%1.part' '%1'\n");
    for (const bool throughALink : { false, true }) {
        TServedCheck check(QStringLiteral("bin"));
        const QString record = check.Dir.filePath(QStringLiteral("record"));
        const QByteArray updater = script.arg(record).toUtf8();
        check.Server.SetFile(kInfoPath, UpdateInfo(QStringLiteral("qor-updater"), updater, check.SubFolder));
        check.Server.SetFile(check.ServedPath(), updater);
        const QString real = check.UpdaterFile();
        if (throughALink) {
            const QString data = check.Dir.filePath(QStringLiteral("data"));
            ASSERT_TRUE(QDir().mkdir(data));
            ASSERT_TRUE(QFile::link(data, check.Dir.filePath(QStringLiteral("link"))));
            check.Environment.Set("QOR_COMMON_APPDATA", check.Dir.filePath(QStringLiteral("link")));
        }
        // The program's own starter.
        check.Checker.SetProcessStarter(StartVerifiedProgram);
        const QString expected = throughALink ? check.Dir.filePath(QStringLiteral("data/Qor Testing System/bin/qor-updater")) : real;
        using F = TCheckForUpdateForm;
        TUpdateDialogDriver driver({ { &F::AskForUpdateTabSheet, &F::UpdateNowButton, {} } });
        ASSERT_TRUE(check.Checker.CheckForUpdate()) << throughALink;
        // A descriptor this process holds open without leave to close on exec.
        const TFileDescriptor held(
            open(QFile::encodeName(check.Dir.filePath(QStringLiteral("held"))).constData(), O_WRONLY | O_CREAT, 0600));
        ASSERT_TRUE(held.IsOpen());
        ASSERT_TRUE(check.Checker.RunUpdateProgram()) << throughALink;
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(record); }, 10000)) << throughALink;
        QFile file(record);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.front().toStdString(), expected.toStdString()) << throughALink;
        for (const QString& line : lines.mid(1)) {
            const QStringList parts = line.split(u' ');
            const int descriptor = parts.value(1).toInt();
            const QString target = parts.mid(2).join(u' ');
            // The shell's own: the script it reads.
            const bool shells = parts.front() == QLatin1String("updater") && target == expected;
            EXPECT_TRUE(descriptor <= 2 || shells)
                << throughALink << ": " << line.toStdString();
        }
        EXPECT_TRUE(lines.filter(QRegularExpression(QStringLiteral("^started 1 "))).size() == 1) << throughALink;
    }
}

// The download folder named through a link and "..": the folder meant is
// the one ".." leaves to from where the link leads, here another account's,
// which takes nothing, whoever made the link; the text without "x/link/.."
// names a safe folder, which is not the one the system would use.
TEST(UpdateChecker, ADownloadFolderPastALinkAndDotDotIsTheFolderReached)
{
    const std::optional<uid_t> other = AnotherAccount();
    if (!other)
        GTEST_SKIP() << "another account's folder needs root";
    for (const bool anothersLink : { false, true }) {
        TServedCheck check;
        const QString theirs = check.Dir.filePath(QStringLiteral("theirs"));
        ASSERT_TRUE(QDir().mkpath(theirs + QStringLiteral("/inner")));
        for (const QString& folder : { theirs, theirs + QStringLiteral("/inner") }) {
            ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0777), 0);
            ASSERT_TRUE(GiveTo(folder, *other));
        }
        ASSERT_TRUE(QDir().mkpath(check.Dir.filePath(QStringLiteral("x"))));
        const QString link = check.Dir.filePath(QStringLiteral("x/link"));
        ASSERT_TRUE(QFile::link(theirs + QStringLiteral("/inner"), link));
        if (anothersLink) {
            ASSERT_TRUE(GiveTo(link, *other));
        }
        check.Environment.Set("QOR_COMMON_APPDATA", link + QStringLiteral("/.."));
        using F = TCheckForUpdateForm;
        TUpdateDialogDriver driver(
            { { &F::AskForUpdateTabSheet, &F::UpdateNowButton, {} }, { &F::ErrorMsgTabSheet, &F::CloseButton, {} } });
        EXPECT_FALSE(check.Checker.CheckForUpdate()) << anothersLink;
        EXPECT_EQ(driver.Errors,
            QStringList(QStringLiteral("Other users may change the folder \"%1\". The updater program is neither saved "
                                       "nor started there.")
                            .arg(anothersLink ? link : theirs)))
            << anothersLink;
        EXPECT_FALSE(check.Fetched()) << anothersLink;
        EXPECT_FALSE(QFileInfo::exists(theirs + QStringLiteral("/Qor Testing System"))) << anothersLink;
        EXPECT_FALSE(check.Checker.RunUpdateProgram()) << anothersLink;
        EXPECT_TRUE(check.Started.isEmpty()) << anothersLink;
    }
}

// A link that another account planted as the download folder or the
// updater's sub-folder, a link of root's or the user's own at the download
// folder's name, or a file in the way, ends the check on its error page
// before anything is saved, and nothing goes where the link leads, whose
// mode stays as it was.
TEST(UpdateChecker, PlantedLinksAndFilesInTheWayStopTheDownload)
{
    const std::optional<uid_t> other = AnotherAccount();
    const struct
    {
        const char* Case;
        QString SubFolder;
        bool LinkAsDownloadFolder; // else as the sub-folder
        bool NeedsAnotherAccount;
        QString Error; // with the folder for %1
        // The own link's text: "shared" leads to a folder open to all, as
        // /tmp is, "." to the folder it lies in; empty plants another's link
        // or a file. Every link leads inside the test's folder.
        QString OwnLink = {};
    } rows[] = {
        { "another's link as the download folder", {}, true, true,
            QStringLiteral("Other users may change the folder \"%1\". The updater program is neither saved nor started there.") },
        { "another's link as the sub-folder", QStringLiteral("bin"), false, true,
            QStringLiteral("Other users may change the folder \"%1\". The updater program is neither saved nor started there.") },
        { "a file in the way of the sub-folder", QStringLiteral("bin"), false, false,
            QStringLiteral("The folder \"%1\" cannot be examined or closed to other users (Not a directory). "
                           "The updater program is neither saved nor started there.") },
        { "the running account's link as the download folder to a folder open to all", {}, true, false,
            QStringLiteral("The folder \"%1\" cannot be examined or closed to other users (Too many levels of symbolic "
                           "links). The updater program is neither saved nor started there."),
            QStringLiteral("shared") },
        { "the running account's link as the download folder to the folder it lies in", {}, true, false,
            QStringLiteral("The folder \"%1\" cannot be examined or closed to other users (Too many levels of symbolic "
                           "links). The updater program is neither saved nor started there."),
            QStringLiteral(".") },
    };
    const mode_t tmpMode = ModeAt(QStringLiteral("/tmp"));
    for (const auto& row : rows) {
        if (row.NeedsAnotherAccount && !other)
            continue;
        TServedCheck check(row.SubFolder);
        const QString target = row.OwnLink == QLatin1String(".") ? check.Dir.path()
            : check.Dir.filePath(row.OwnLink.isEmpty() ? QStringLiteral("root's folder") : row.OwnLink);
        ASSERT_TRUE(QDir().mkpath(target));
        // Open to all only where root's sticky folder is one the way may pass.
        const mode_t targetMode = row.OwnLink.isEmpty() ? ModeAt(target) : geteuid() == 0 ? 01777 : 0755;
        ASSERT_EQ(chmod(QFile::encodeName(target).constData(), targetMode), 0);
        const QString planted = row.LinkAsDownloadFolder ? check.Downloads() : check.UpdaterFolder();
        if (!row.LinkAsDownloadFolder) {
            ASSERT_TRUE(QDir().mkpath(check.Downloads()));
        }
        if (!row.OwnLink.isEmpty()) {
            ASSERT_EQ(symlink(QFile::encodeName(row.OwnLink).constData(), QFile::encodeName(planted).constData()), 0);
        } else if (row.NeedsAnotherAccount) {
            ASSERT_TRUE(QFile::link(target, planted));
            ASSERT_TRUE(GiveTo(planted, *other));
        } else {
            ASSERT_TRUE(WriteFile(planted, "in the way"));
        }
        using F = TCheckForUpdateForm;
        TUpdateDialogDriver driver({ { &F::AskForUpdateTabSheet, &F::UpdateNowButton, {} },
            { &F::ErrorMsgTabSheet, &F::CloseButton, {} } });
        EXPECT_FALSE(check.Checker.CheckForUpdate()) << row.Case;
        EXPECT_FALSE(driver.GaveUp) << row.Case;
        EXPECT_EQ(driver.Errors, QStringList(row.Error.arg(planted))) << row.Case;
        EXPECT_FALSE(check.Fetched()) << row.Case;
        if (row.OwnLink.isEmpty()) {
            EXPECT_TRUE(QDir(target).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                << row.Case;
        }
        EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/qor-updater"))) << row.Case;
        EXPECT_EQ(ModeAt(target), targetMode) << row.Case;
        EXPECT_FALSE(check.Checker.RunUpdateProgram()) << row.Case;
        EXPECT_TRUE(check.Started.isEmpty()) << row.Case;
        ASSERT_EQ(ModeAt(QStringLiteral("/tmp")), tmpMode) << row.Case;
    }
    if (!other)
        GTEST_SKIP() << "the rows with another account's links need root";
}

// Under umask 000 the folders that the download makes are still closed to
// others: open for reading in the machine's folder, private in the user's.
TEST(UpdateChecker, FoldersTheDownloadMakesAreClosedWhateverTheUmask)
{
    const struct
    {
        const char* Case;
        bool MachineWide;
        mode_t Mode;
    } rows[] = {
        { "the machine's folder", true, 0755 },
        { "the user's own folder", false, 0700 },
    };
    for (const auto& row : rows) {
        TServedCheck check(QStringLiteral("bin"));
        const QString data = check.Dir.filePath(QStringLiteral("data"));
        if (row.MachineWide) {
            check.Environment.Set("QOR_COMMON_APPDATA", data);
        } else {
            check.Environment.Unset("QOR_COMMON_APPDATA");
            check.Environment.Set("QOR_MACHINE_APPDATA", check.Dir.filePath(QStringLiteral("no machine folder")));
            check.Environment.Set("XDG_DATA_HOME", data);
        }
        const QString downloads = data + QStringLiteral("/Qor Testing System");
        using F = TCheckForUpdateForm;
        TUpdateDialogDriver driver({ { &F::AskForUpdateTabSheet, &F::UpdateNowButton, {} } });
        {
            const TUmaskScope umaskScope(0);
            EXPECT_TRUE(check.Checker.CheckForUpdate()) << row.Case;
        }
        for (const QString& folder : { data, downloads, downloads + QStringLiteral("/bin") })
            EXPECT_EQ(ModeAt(folder), row.Mode) << row.Case << " " << folder.toStdString();
        EXPECT_EQ(ModeAt(downloads + QStringLiteral("/bin/qor-updater")), 0700u) << row.Case;
        EXPECT_TRUE(check.Checker.RunUpdateProgram()) << row.Case;
    }
}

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
        checker.SetProcessStarter([&](const TVerifiedProgram& program, const QStringList&) {
            started << program.Path;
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
