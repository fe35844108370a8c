/*
 * Runs the real client in child processes with an offscreen platform and its common-data, runtime
 * and config folders pointed into a temporary tree, then checks the single-instance behaviour from
 * outside. A second start exits with 0 while the first keeps running, and a first start falls back
 * to the home folder when the machine folder cannot be made. An owner that never answers holds up
 * a second start only about as long as kPreviousInstanceTimeoutMs. A refused single-instance check
 * is reported once while the program runs on. The fixture keeps every process it starts and kills
 * them in TearDown, so a test that stops early leaves nothing running. The last test calls
 * ShowChannelFault directly and records the message box and log line it produces.
 */
#include "foundation/OnlyOnceInstance.h"
#include "platform/SingleInstanceChannel.h"
#include "tests/support/ButtonCaptions.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/FileOwners.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Starts the real program with its folders pointed into a temporary tree.
class ProgramEntry : public testing::Test
{
protected:
    void SetUp() override
    {
        // QTemporaryDir makes its folder when constructed, so an invalid one means there is no
        // tree to point the program at.
        ASSERT_TRUE(FRoot.isValid());
        FRuntime = FRoot.filePath(QStringLiteral("runtime"));
        ASSERT_TRUE(QDir().mkpath(FRuntime));
        // Mode 0700 gives a runtime folder no other user may write, the state the tests treat as
        // usable as it is.
        QFile::setPermissions(FRuntime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ASSERT_TRUE(QDir().mkpath(FRoot.filePath(QStringLiteral("common"))));
        FEnvironment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the program open its window with no display.
        FEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        FEnvironment.insert(QStringLiteral("QOR_COMMON_APPDATA"), FRoot.filePath(QStringLiteral("common")));
        FEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), FRuntime);
        FEnvironment.insert(QStringLiteral("XDG_CONFIG_HOME"), FRoot.filePath(QStringLiteral("config")));
        // Fixes the locale of every child process, so that its output can be compared with the
        // English message texts below.
        FEnvironment.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
    }

    void TearDown() override
    {
        // Each process is killed and given up to five seconds to end before it is freed, whether
        // or not its test finished.
        for (QProcess* process : FProcesses) {
            process->kill();
            process->waitForFinished(5000);
            delete process;
        }
    }

    QProcess* Start(const QStringList& arguments)
    {
        // Ownership goes to FProcesses, and TearDown deletes the process.
        auto* process = new QProcess;
        FProcesses.push_back(process);
        process->setProcessEnvironment(FEnvironment);
        process->start(QStringLiteral(QOR_CLIENT_EXECUTABLE), arguments);
        return process;
    }

    bool WaitForOwner()
    {
        // The channel is built with the program's name and the same runtime folder, so SocketPath
        // names the socket the first instance makes once it owns the name.
        const QString socket = TSingleInstanceChannel(QStringLiteral("TQorClientMainForm"), FRuntime).SocketPath();
        // Polls every 50 ms for up to 20 seconds, and returns false if the socket never appears.
        const QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            if (QFile::exists(socket))
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    QTemporaryDir FRoot;
    QString FRuntime;
    QProcessEnvironment FEnvironment;
    std::vector<QProcess*> FProcesses;
};

TEST_F(ProgramEntry, SecondStartHandsOverAndEndsWithZeroWhileTheFirstRunsOn)
{
    QProcess* first = Start({});
    ASSERT_TRUE(first->waitForStarted(10000));
    // Waiting for the socket matters here: a second start made before it exists could take the
    // name itself instead of finding an owner.
    ASSERT_TRUE(WaitForOwner());

    QProcess* second = Start({ QStringLiteral("alpha"), QStringLiteral("beta gamma") });
    ASSERT_TRUE(second->waitForFinished(15000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    // The second start ends normally with code 0, even though it was given arguments, one of them
    // containing a space.
    EXPECT_EQ(second->exitCode(), 0);

    EXPECT_EQ(first->state(), QProcess::Running);
    // The database is expected under QOR_COMMON_APPDATA, which proves the first instance got
    // through its start-up.
    EXPECT_TRUE(QFile::exists(FRoot.filePath(QStringLiteral("common/Qor Testing System/qorserver.db"))));
}

TEST_F(ProgramEntry, FirstStartOnANewAccountWhoMayNotWriteTheMachinesFolder)
{
    const QString home = FRoot.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    // Beneath a plain file no one may write, root included.
    QFile blocker(FRoot.filePath(QStringLiteral("blocker")));
    // Writes an empty plain file, so that the machine folder set beneath it cannot be created.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    FEnvironment.insert(QStringLiteral("HOME"), home);
    FEnvironment.insert(QStringLiteral("QOR_MACHINE_APPDATA"), FRoot.filePath(QStringLiteral("blocker/machine")));
    // With these variables gone, the program falls back to the folders under HOME, where the
    // database is expected.
    for (const char* name : { "QOR_COMMON_APPDATA", "XDG_DATA_HOME", "XDG_CONFIG_HOME" })
        FEnvironment.remove(QLatin1String(name));

    QProcess* first = Start({});
    ASSERT_TRUE(first->waitForStarted(10000));
    ASSERT_TRUE(WaitForOwner());
    EXPECT_EQ(first->state(), QProcess::Running);
    const QFileInfo database(home + QStringLiteral("/.local/share/Qor Testing System/qorserver.db"));
    EXPECT_TRUE(database.exists());
    // The database made for the new account must not be writable by other users.
    EXPECT_FALSE(database.permissions().testFlag(QFileDevice::WriteOther));
}

TEST_F(ProgramEntry, HungFirstInstanceDelaysTheSecondOnlyBriefly)
{
    // This test process owns the name and never turns its event loop while it waits.
    TSingleInstanceChannel hungOwner(QStringLiteral("TQorClientMainForm"), FRuntime);
    // This process owns the name but never runs an event loop, so the second start finds an owner
    // that never replies.
    ASSERT_EQ(hungOwner.TryListen(), TChannelOwnership::Owned);

    QElapsedTimer timer;
    timer.start();
    QProcess* second = Start({ QStringLiteral("server:2424") });
    ASSERT_TRUE(second->waitForFinished(kPreviousInstanceTimeoutMs + 10000));
    EXPECT_EQ(second->exitCode(), 0);
    // The whole run must finish within the previous-instance timeout plus eight seconds.
    EXPECT_LT(timer.elapsed(), kPreviousInstanceTimeoutMs + 8000);
}

QString UserName()
{
    // getpwuid can return null when the account has no entry, and the numeric id then stands in
    // for the name.
    const passwd* entry = getpwuid(geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(geteuid());
}

// %1 is replaced by the path of the lock.
const QString kLockNotOwn = QStringLiteral("\"%1\" is not a plain file of your own, so Qor Client cannot check whether "
                                           "it is already running. It runs without this check; starting it again opens "
                                           "another copy.");
const QString kFolderUnsafe = QStringLiteral("Other users may change the folder \"%1\", so Qor Client cannot check there "
                                             "whether it is already running. It runs without this check; starting it "
                                             "again opens another copy.");

// A start whose single-instance check is refused is not taken for a
// second start: the program runs on and says why, once. A runtime folder
// that cannot be used as it is gives way to the program's own folder.
TEST_F(ProgramEntry, ARefusedSingleInstanceCheckIsToldAndTheProgramRuns)
{
    // Empty when there is no other account to use. Rows that need one are skipped, and the test
    // records that they were left out.
    const std::optional<uid_t> other = AnotherAccount();
    // Each row prepares one refusal. An empty returned message means no refusal is expected and
    // the check moves to the program's own folder in TMPDIR.
    const struct
    {
        const char* Case;
        // Plants and returns the message expected, none when the check is
        // made in the program's own folder.
        std::function<QString()> Plant;
        bool NeedsAnotherAccount;
    } rows[] = {
        { "the lock a link",
            [this] {
                const QString lock = FRuntime + QStringLiteral("/TQorClientMainForm.lock");
                // The lock is planted as a symbolic link to a folder, so it is not a plain file.
                EXPECT_TRUE(QFile::link(FRoot.filePath(QStringLiteral("common")), lock));
                return kLockNotOwn.arg(lock);
            },
            false },
        { "the lock a FIFO",
            [this] {
                const QString lock = FRuntime + QStringLiteral("/TQorClientMainForm.lock");
                EXPECT_EQ(mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
                return kLockNotOwn.arg(lock);
            },
            false },
        { "the lock a folder",
            [this] {
                const QString lock = FRuntime + QStringLiteral("/TQorClientMainForm.lock");
                EXPECT_TRUE(QDir().mkdir(lock));
                return kLockNotOwn.arg(lock);
            },
            false },
        { "the temporary folder in a folder others may write",
            [this] {
                const QString open = FRoot.filePath(QStringLiteral("open"));
                EXPECT_TRUE(QDir().mkpath(open + QStringLiteral("/temp")));
                // Mode 0777 on the parent makes it writable by others. The message then names that
                // parent, not the temp folder inside it.
                EXPECT_EQ(chmod(QFile::encodeName(open).constData(), 0777), 0);
                FEnvironment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
                FEnvironment.insert(QStringLiteral("TMPDIR"), open + QStringLiteral("/temp"));
                return kFolderUnsafe.arg(open);
            },
            false },
        { "the runtime folder in a folder others may write",
            [this] {
                const QString open = FRoot.filePath(QStringLiteral("open"));
                EXPECT_TRUE(QDir().mkpath(open + QStringLiteral("/run")));
                EXPECT_EQ(chmod(QFile::encodeName(open).constData(), 0777), 0);
                // A runtime folder under an open parent is not refused with a message. The program
                // moves to its own folder under the TMPDIR set below.
                FEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), open + QStringLiteral("/run"));
                return QString();
            },
            false },
        { "the lock another account's file",
            [&] {
                QFile lock(FRuntime + QStringLiteral("/TQorClientMainForm.lock"));
                EXPECT_TRUE(lock.open(QIODevice::WriteOnly));
                // Handing the lock to another account needs root, which is why the row is marked
                // as needing one.
                EXPECT_TRUE(GiveTo(lock.fileName(), *other));
                return kLockNotOwn.arg(lock.fileName());
            },
            true },
        { "the temporary folder in another account's folder",
            [&] {
                const QString theirs = FRoot.filePath(QStringLiteral("theirs"));
                EXPECT_TRUE(QDir().mkpath(theirs + QStringLiteral("/temp")));
                EXPECT_TRUE(GiveTo(theirs, *other));
                FEnvironment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
                FEnvironment.insert(QStringLiteral("TMPDIR"), theirs + QStringLiteral("/temp"));
                return kFolderUnsafe.arg(theirs);
            },
            true },
        { "the runtime folder in another account's folder",
            [&] {
                const QString theirs = FRoot.filePath(QStringLiteral("theirs"));
                EXPECT_TRUE(QDir().mkpath(theirs + QStringLiteral("/run")));
                EXPECT_TRUE(GiveTo(theirs, *other));
                FEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), theirs + QStringLiteral("/run"));
                return QString();
            },
            true },
    };
    const QString temporary = FRoot.filePath(QStringLiteral("temp"));
    ASSERT_TRUE(QDir().mkpath(temporary));
    FEnvironment.insert(QStringLiteral("TMPDIR"), temporary);
    // The environment is saved here and restored before each row, so that no row's changes reach
    // the next one.
    const QProcessEnvironment environment = FEnvironment;
    for (const auto& row : rows) {
        if (row.NeedsAnotherAccount && !other)
            continue;
        FEnvironment = environment;
        const QString message = row.Plant();
        QProcess* client = Start({});
        ASSERT_TRUE(client->waitForStarted(10000)) << row.Case;
        if (message.isEmpty()) {
            // The program's own folder is named qor-client- followed by the user name, inside
            // TMPDIR.
            const QString ownFolder = temporary + QStringLiteral("/qor-client-") + UserName();
            const QDeadlineTimer deadline(20000);
            // Waits until the program's socket appears there, then expects its lock to have mode
            // 0600.
            while (!QFile::exists(ownFolder + QStringLiteral("/TQorClientMainForm.socket")) && !deadline.hasExpired())
                QThread::msleep(50);
            EXPECT_EQ(ModeAt(ownFolder + QStringLiteral("/TQorClientMainForm.lock")), 0600u) << row.Case;
            EXPECT_EQ(client->state(), QProcess::Running) << row.Case;
            // Falling back to the own folder must not produce a refusal message.
            EXPECT_EQ(client->readAllStandardError().count("Qor Client cannot check"), 0) << row.Case;
        } else {
            QByteArray told;
            const QDeadlineTimer deadline(20000);
            // Reads stderr until the message appears, the program exits or 20 seconds pass. The
            // program must still be running, and the message must appear exactly once.
            while (!told.contains(message.toUtf8()) && client->state() == QProcess::Running && !deadline.hasExpired()) {
                client->waitForReadyRead(100);
                told += client->readAllStandardError();
            }
            EXPECT_EQ(client->state(), QProcess::Running) << row.Case << ": exit code " << client->exitCode();
            EXPECT_EQ(told.count(message.toUtf8()), 1) << row.Case << ": " << told.toStdString();
        }
        // Clears everything a row planted, because all rows share the fixture's runtime folder.
        client->kill();
        client->waitForFinished(5000);
        QDir(FRoot.filePath(QStringLiteral("open"))).removeRecursively();
        QDir(FRoot.filePath(QStringLiteral("theirs"))).removeRecursively();
        QFile::remove(FRuntime + QStringLiteral("/TQorClientMainForm.lock"));
        // Removes the lock when it was planted as a folder, which QFile::remove does not delete.
        QDir(FRuntime + QStringLiteral("/TQorClientMainForm.lock")).removeRecursively();
    }
    if (!other)
        RecordProperty("left_out", "the rows with another account's entries need root");
}

// What a refused check tells: the entry or folder at fault and, for a
// system error, its reason, as a warning box in the program's language and
// one line in its log.
TEST(SingleInstanceFault, IsToldInAWarningBoxAndTheLog)
{
    // Provides the store whose current language is switched below.
    TClientStoreFixture store;
    const struct
    {
        const char* Case;
        TChannelFault Fault;
        QString Text;
    } rows[] = {
        { "a lock not the user's own", { TChannelFault::LockNotOwn, QStringLiteral("/run/user/7/q.lock"), EPERM },
            kLockNotOwn.arg(QStringLiteral("/run/user/7/q.lock")) },
        { "a folder others may change", { TChannelFault::FolderUnsafe, QStringLiteral("/srv/open"), EACCES },
            kFolderUnsafe.arg(QStringLiteral("/srv/open")) },
        { "a system error", { TChannelFault::Unusable, QStringLiteral("/srv/nfs/q.lock"), ENOLCK },
            QStringLiteral("\"/srv/nfs/q.lock\" cannot be used to check whether Qor Client is already running (No locks "
                           "available). It runs without this check; starting it again opens another copy.") },
    };
    for (const auto& row : rows) {
        TMessageBoxRecorder boxes;
        TLogRecorder log;
        // The recorders catch the message box request and the log line, so no real box appears.
        ShowChannelFault(nullptr, row.Fault);
        ASSERT_EQ(boxes.Requests.size(), 1u) << row.Case;
        EXPECT_EQ(boxes.Requests.front().Text, row.Text) << row.Case;
        // Masking with 0xF0 keeps only the message-box icon bits.
        EXPECT_EQ(boxes.Requests.front().Flags & 0xF0, MB_ICONWARNING) << row.Case;
        EXPECT_EQ(log.Lines, QStringList(row.Text)) << row.Case;
    }
    // Every built-in language words it, with the path in its place.
    for (const QString& language : BuiltInLanguageTitles().mid(1)) {
        store.Store().SetCurrentLanguage(language);
        for (const auto& row : rows) {
            TMessageBoxRecorder boxes;
            const TLogRecorder log;
            ShowChannelFault(nullptr, row.Fault);
            ASSERT_EQ(boxes.Requests.size(), 1u);
            EXPECT_NE(boxes.Requests.front().Text, row.Text) << language.toStdString() << ": " << row.Case;
            EXPECT_TRUE(boxes.Requests.front().Text.contains(row.Fault.Path)) << language.toStdString();
        }
    }
    TMessageBoxRecorder boxes;
    // A default-constructed fault must show no box at all.
    ShowChannelFault(nullptr, {});
    EXPECT_TRUE(boxes.Requests.empty());
}

} // namespace
