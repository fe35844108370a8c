#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorGlobal.h"
#include "foundation/QorStartup.h"
#include "platform/FolderWalk.h"
#include "platform/RegistryStore.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/FileOwners.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The permission bits of an existing file or folder; none for a missing one.
mode_t ModeOf(const QString& path)
{
    struct stat status {};
    return stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

TEST(Startup, OpensSharedDatabaseInProductFolderAndClosesItAgain)
{
    QTemporaryDir dir;
    TEnvironmentScope environment;
    environment.Set("QOR_COMMON_APPDATA", dir.path());
    {
        TFoundationUnits units;
        EXPECT_EQ(CommonAppDataFolder, dir.path() + u'/');
        EXPECT_EQ(ProductDataFolder, dir.path() + QStringLiteral("/Qor Testing System/"));
        EXPECT_EQ(SharedDatabaseFileName, ProductDataFolder + QStringLiteral("qorserver.db"));
        ASSERT_TRUE(SharedDatabase);
        SharedDatabase->ExecSQL(QStringLiteral("CREATE TABLE probe (id INTEGER)"));
        EXPECT_EQ(ModeOf(SharedDatabaseFileName), 0644u);
    }
    EXPECT_FALSE(SharedDatabase);
    EXPECT_TRUE(ProductDataFolder.isEmpty());
    EXPECT_TRUE(SharedDatabaseFileName.isEmpty());
}

// Without a configured folder: the machine's folder when this user may write
// there, its database written by its owner alone and read by all; else the
// user's own data folder, made with whatever parents a new account lacks,
// folder and database closed to others. The modes do not follow the umask.
TEST(Startup, DatabaseLivesInTheMachinesFolderElseInTheUsersOwn)
{
    for (const mode_t mask : { mode_t(0), mode_t(077) }) {
        QTemporaryDir dir;
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("machine"))));
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("home"))));
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("data"))));
        QFile blocker(dir.filePath(QStringLiteral("blocker")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString unwritable = dir.filePath(QStringLiteral("blocker/machine"));

        struct Row { const char* name; QString machine; QString dataHome; QString database; mode_t databaseMode; QStringList made; };
        const Row rows[] = {
            { "MachineFolder", dir.filePath(QStringLiteral("machine")), QString(),
              dir.filePath(QStringLiteral("machine/Qor Testing System/qorserver.db")), 0644, {} },
            { "UserDataFolder", unwritable, dir.filePath(QStringLiteral("data")),
              dir.filePath(QStringLiteral("data/Qor Testing System/qorserver.db")), 0600, {} },
            { "FreshHome", unwritable, QString(),
              dir.filePath(QStringLiteral("home/.local/share/Qor Testing System/qorserver.db")), 0600,
              { dir.filePath(QStringLiteral("home/.local")), dir.filePath(QStringLiteral("home/.local/share")) } },
            { "MissingUserDataFolder", unwritable, dir.filePath(QStringLiteral("data/deep")),
              dir.filePath(QStringLiteral("data/deep/Qor Testing System/qorserver.db")), 0600,
              { dir.filePath(QStringLiteral("data/deep")) } },
        };
        const mode_t previousMask = umask(mask);
        for (const Row& row : rows) {
            TEnvironmentScope environment;
            environment.Unset("QOR_COMMON_APPDATA");
            environment.Set("QOR_MACHINE_APPDATA", row.machine);
            environment.Set("HOME", dir.filePath(QStringLiteral("home")));
            if (row.dataHome.isEmpty())
                environment.Unset("XDG_DATA_HOME");
            else
                environment.Set("XDG_DATA_HOME", row.dataHome);
            TFoundationUnits units;
            EXPECT_EQ(SharedDatabaseFileName, row.database) << row.name;
            EXPECT_EQ(ModeOf(row.database), row.databaseMode) << row.name << " umask " << mask;
            EXPECT_EQ(ModeOf(ProductDataFolder), row.databaseMode == 0600 ? 0700u : 0755u)
                << row.name << " umask " << mask;
            // The parents a new account lacks are his alone from the first moment.
            for (const QString& made : row.made)
                EXPECT_EQ(ModeOf(made), 0700u) << row.name << " umask " << mask << " " << made.toStdString();
        }
        umask(previousMask);
    }
}

// Whoever opened the machine's folder to others' writing, its owner's next
// start closes it again; a folder closed too far is opened for reading.
TEST(Startup, MachineFolderIsWrittenByItsOwnerAlone)
{
    for (const mode_t found : { mode_t(0777), mode_t(0775), mode_t(0700) }) {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Qor Testing System"));
        ASSERT_TRUE(QDir().mkdir(folder));
        ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), found), 0);
        TEnvironmentScope environment;
        environment.Set("QOR_COMMON_APPDATA", dir.path());
        TFoundationUnits units;
        EXPECT_EQ(ModeOf(folder), 0755u) << "found " << std::oct << found;
    }
}

// A link at the database's name is never the way to a mode change nor
// opened, whoever owns it: the start goes on with a database that reports
// itself unreadable on use, as a damaged one does, and the file the link
// leads to stays as it was.
TEST(Startup, ALinkPlantedAsTheDatabaseChangesNothingItLeadsTo)
{
    const std::optional<uid_t> other = AnotherAccount();
    for (const bool anothers : { false, true }) {
        if (anothers && !other)
            GTEST_SKIP() << "another account's link needs root";
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Qor Testing System"));
        ASSERT_TRUE(QDir().mkdir(folder));
        const QString secret = dir.filePath(QStringLiteral("secret"));
        {
            TSQLiteDatabase database(secret);
            database.ExecSQL(QStringLiteral("CREATE TABLE kept (id INTEGER)"));
        }
        ASSERT_EQ(chmod(QFile::encodeName(secret).constData(), 0600), 0);
        const QByteArray before = FileBytes(secret);
        const QString link = folder + QStringLiteral("/qorserver.db");
        ASSERT_TRUE(QFile::link(secret, link));
        if (anothers) {
            ASSERT_TRUE(GiveTo(link, *other));
        }
        TEnvironmentScope environment;
        environment.Set("QOR_COMMON_APPDATA", dir.path());
        {
            TFoundationUnits units;
            EXPECT_THROW(SharedDatabase->ExecSQL(QStringLiteral("CREATE TABLE added (id INTEGER)")), ESQLiteException)
                << anothers;
        }
        EXPECT_EQ(ModeOf(secret), 0600u) << anothers;
        EXPECT_EQ(FileBytes(secret), before) << anothers;
        EXPECT_TRUE(QFileInfo(link).isSymLink()) << anothers;
    }
}

// The machine's database lies in a folder that an older start may have left
// open to all: what another account put there under the database's names
// (a journal to roll back, a database of its own, the write-ahead log or
// shared memory) and a database file with a second name are never used,
// rolled back or written. The start goes on as with a damaged database; the
// owner's own journal is rolled back as usual.
TEST(Startup, DatabaseFilesThatAreNotTheFolderOwnersAloneAreNeverUsed)
{
    const std::optional<uid_t> other = AnotherAccount();
    const struct
    {
        const char* Case;
        QString Planted; // below the product folder, made from the hot state
        bool Anothers;
        bool Used;
    } rows[] = {
        { "the owner's own journal", QStringLiteral("qorserver.db-journal"), false, true },
        { "another's hot journal", QStringLiteral("qorserver.db-journal"), true, false },
        { "another's database", QStringLiteral("qorserver.db"), true, false },
        { "another's write-ahead log", QStringLiteral("qorserver.db-wal"), true, false },
        { "another's shared memory", QStringLiteral("qorserver.db-shm"), true, false },
        { "the database with a second name", QStringLiteral("second name"), false, false },
    };
    for (const auto& row : rows) {
        if (row.Anothers && !other)
            continue;
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Qor Testing System"));
        ASSERT_TRUE(QDir().mkdir(folder));
        const QString database = folder + QStringLiteral("/qorserver.db");
        // A database caught in the middle of a transaction: its file holds
        // the new pages, its journal the old ones with the table "planted".
        const QString work = dir.filePath(QStringLiteral("work.db"));
        {
            TSQLiteDatabase hot(work);
            hot.ExecSQL(QStringLiteral("CREATE TABLE planted (who TEXT)"));
            hot.ExecSQL(QStringLiteral("INSERT INTO planted VALUES ('nobody')"));
            hot.ExecSQL(QStringLiteral("PRAGMA cache_size = 1"));
            TSQLiteTransaction transaction(hot);
            hot.ExecSQL(QStringLiteral("DROP TABLE planted"));
            hot.ExecSQL(QStringLiteral("CREATE TABLE kept (data BLOB)"));
            for (int i = 0; i < 64; ++i)
                hot.ExecSQL(QStringLiteral("INSERT INTO kept VALUES (zeroblob(4000))"));
            ASSERT_TRUE(QFile::copy(work, database)) << row.Case;
            if (row.Planted.endsWith(QLatin1String("-journal"))) {
                ASSERT_TRUE(QFile::copy(work + QStringLiteral("-journal"), folder + u'/' + row.Planted)) << row.Case;
            }
        }
        const QString planted = folder + u'/' + row.Planted;
        if (row.Planted == QLatin1String("second name")) {
            ASSERT_EQ(link(QFile::encodeName(database).constData(), QFile::encodeName(planted).constData()), 0);
        } else if (!row.Planted.endsWith(QLatin1String("-journal")) && row.Planted != QLatin1String("qorserver.db")) {
            ASSERT_TRUE(WriteBytes(planted, QByteArray(4096, '\0'))) << row.Case;
        }
        if (row.Anothers) {
            ASSERT_EQ(chmod(QFile::encodeName(planted).constData(), 0666), 0) << row.Case;
            ASSERT_TRUE(GiveTo(planted, *other)) << row.Case;
        }
        ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0777), 0) << row.Case;
        const QByteArray databaseBefore = FileBytes(database);
        const QByteArray plantedBefore = FileBytes(planted);

        TEnvironmentScope environment;
        environment.Set("QOR_COMMON_APPDATA", dir.path());
        {
            TFoundationUnits units;
            EXPECT_EQ(ModeOf(folder), 0755u) << row.Case;
            if (row.Used) {
                EXPECT_TRUE(SharedDatabase->TableExists(QStringLiteral("planted"))) << row.Case;
            } else {
                EXPECT_THROW(SharedDatabase->TableExists(QStringLiteral("planted")), ESQLiteException) << row.Case;
                EXPECT_THROW(SharedDatabase->ExecSQL(QStringLiteral("CREATE TABLE added (id INTEGER)")), ESQLiteException)
                    << row.Case;
            }
        }
        if (!row.Used) {
            EXPECT_EQ(FileBytes(database), databaseBefore) << row.Case;
            EXPECT_EQ(FileBytes(planted), plantedBefore) << row.Case;
            EXPECT_TRUE(QFileInfo::exists(planted)) << row.Case;
        }
    }
    if (!other)
        NoteRowsNeedingRoot("the rows with another account's files");
}

// The language choice is saved on every run; a choice that did not change
// must not cost a rewrite of the user's registry file.
TEST(Startup, UnchangedLanguageChoiceLeavesTheRegistryFileAlone)
{
    QTemporaryDir dir;
    TSQLiteDatabase database(dir.filePath(QStringLiteral("qorserver.db")));
    const QString fileName = dir.filePath(QStringLiteral("registry.ini"));
    struct Row { const char* name; QByteArray stored; };
    const Row rows[] = { { "Typed", "sz:Deutsch" }, { "TypedInByHand", "Deutsch" } };
    for (const Row& row : rows) {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("; kept by hand\n[Software]\nQor%20Testing%20System\\app_language = " + row.stored + '\n');
        file.close();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString before = QString::fromUtf8(file.readAll());
        file.close();

        // One run: the store reads the choice when built and saves it when it goes.
        TLocalizationStore::Create<TQorClientLocalizationStore>(&database, TRegistryStore(fileName),
                                                                [] { return QLocale::English; });

        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(file.readAll()), before) << row.name;
    }
}

// The product folder with a database holding the table "probe", in the
// journal mode given; closed, so that no log or shared memory is left.
void MakeDatabase(const QString& AFolder, const char* AJournalMode)
{
    ASSERT_TRUE(QDir().mkpath(AFolder));
    ASSERT_EQ(chmod(QFile::encodeName(AFolder).constData(), 0755), 0);
    TSQLiteDatabase database(AFolder + QStringLiteral("/qorserver.db"));
    database.ExecSQL(QStringLiteral("PRAGMA journal_mode = %1").arg(QLatin1String(AJournalMode)));
    database.ExecSQL(QStringLiteral("CREATE TABLE probe (id INTEGER)"));
    database.ExecSQL(QStringLiteral("INSERT INTO probe VALUES (7)"));
}

// Read and write versions of the database header: 2 in write-ahead-log
// mode, 1 in rollback-journal mode.
QByteArray JournalVersions(const QString& ADatabase)
{
    return FileBytes(ADatabase).mid(18, 2);
}

// A database refused at start, for any reason, costs the run its imported
// languages and says why; the language the user chose among them stays his
// choice in the registry.
TEST(Startup, ARefusedDatabaseNeverChangesTheStoredLanguageChoice)
{
    const struct
    {
        const char* Case;
        std::function<void(const QString& folder)> Refuse;
        const char* Told;
    } rows[] = {
        { "the database with a second name",
            [](const QString& folder) {
                ASSERT_EQ(link(QFile::encodeName(folder + QStringLiteral("/qorserver.db")).constData(),
                              QFile::encodeName(folder + QStringLiteral("/second")).constData()),
                    0);
            },
            "is not a file of the folder's owner alone" },
        { "no descriptor folders", [](const QString&) { UseDescriptorFolder(QStringLiteral("/nonexistent/fd")); },
            "cannot be reached through" },
    };
    for (const auto& row : rows) {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Qor Testing System"));
        MakeDatabase(folder, "DELETE");
        row.Refuse(folder);
        const QString registry = dir.filePath(QStringLiteral("registry.ini"));
        const QByteArray stored = "[Software]\nQor%20Testing%20System\\app_language=sz:Imported Tongue\n";
        ASSERT_TRUE(WriteBytes(registry, stored));
        TEnvironmentScope environment;
        environment.Set("QOR_COMMON_APPDATA", dir.path());
        {
            TFoundationUnits units;
            const auto store = TLocalizationStore::Create<TQorClientLocalizationStore>(
                SharedDatabase.get(), TRegistryStore(registry), [] { return QLocale::English; });
            EXPECT_TRUE(store->CustomLanguagesError().contains(QLatin1String(row.Told)))
                << row.Case << ": " << store->CustomLanguagesError().toStdString();
            EXPECT_TRUE(store->Auto()) << row.Case;
        }
        UseDescriptorFolder(QString());
        EXPECT_EQ(FileBytes(registry), stored) << row.Case;
    }
}

// Root's database in write-ahead-log mode is read by every other user, who
// may not write its folder; and the program keeps the database it writes in
// rollback-journal mode, which every reader can read.
TEST(Startup, AWriteAheadLogDatabaseIsReadByUsersWhoMayNotWriteIt)
{
    QTemporaryDir dir;
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString folder = dir.filePath(QStringLiteral("Qor Testing System"));
    MakeDatabase(folder, "WAL");
    const QString database = folder + QStringLiteral("/qorserver.db");
    ASSERT_EQ(JournalVersions(database), QByteArray("\x02\x02", 2));
    TEnvironmentScope environment;
    environment.Set("QOR_COMMON_APPDATA", dir.path());
    const auto readProbe = [] {
        try {
            TFoundationUnits units;
            TSQLiteStatement select = SharedDatabase->Prepare(QStringLiteral("SELECT id FROM probe"));
            return select.Step() && select.ColumnInt64(0) == 7 ? 0 : 1;
        } catch (const std::exception&) {
            return 2;
        }
    };
    if (const std::optional<uid_t> other = AnotherAccount()) {
        EXPECT_EQ(RunAs(*other, readProbe), 0);
        EXPECT_EQ(JournalVersions(database), QByteArray("\x02\x02", 2));
        EXPECT_FALSE(QFileInfo::exists(database + QStringLiteral("-shm")));
    } else {
        NoteRowsNeedingRoot("another user reading root's database");
    }
    EXPECT_EQ(readProbe(), 0);
    EXPECT_EQ(JournalVersions(database), QByteArray("\x01\x01", 2));
}

// Group write on the folders above the database's is the user's own when
// the group is his private group; any other group's is someone else's, and
// the start says so.
TEST(Startup, GroupWriteAboveIsTheUsersOwnOnlyInHisPrivateGroup)
{
    const struct
    {
        const char* Case;
        std::vector<QByteArray> Members;
        bool Opened;
    } rows[] = {
        { "the user's private group", {}, true },
        { "a group shared with another account", { "pupil", "teacher" }, false },
    };
    for (const auto& row : rows) {
        QTemporaryDir dir;
        const QString home = dir.filePath(QStringLiteral("home"));
        ASSERT_TRUE(MakeGroupWritableFolder(home));
        const TAccountsScope accounts(geteuid(), getegid(), "pupil", "pupil", row.Members, false);
        TEnvironmentScope environment;
        environment.Set("QOR_COMMON_APPDATA", home);
        TFoundationUnits units;
        if (row.Opened) {
            EXPECT_NO_THROW(SharedDatabase->ExecSQL(QStringLiteral("CREATE TABLE probe (id INTEGER)"))) << row.Case;
        } else {
            try {
                SharedDatabase->ExecSQL(QStringLiteral("CREATE TABLE probe (id INTEGER)"));
                ADD_FAILURE() << row.Case << ": the database was opened";
            } catch (const ESQLiteException& error) {
                EXPECT_TRUE(error.Message().contains(QStringLiteral("another user may write \"%1\"").arg(home)))
                    << error.Message().toStdString();
            }
        }
        EXPECT_EQ(ModeOf(home), 0775u) << row.Case;
    }
}

TEST(Startup, UnopenableDatabaseRaisesTheAccessLayerError)
{
    QTemporaryDir dir;
    // A plain file where the product folder should be.
    QFile blocker(dir.filePath(QStringLiteral("Qor Testing System")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TEnvironmentScope environment;
    environment.Set("QOR_COMMON_APPDATA", dir.path());
    try {
        TFoundationUnits units;
        FAIL() << "start-up succeeded";
    } catch (const ESQLiteException& error) {
        EXPECT_TRUE(error.Message().startsWith(
            QStringLiteral("Failed to open database \"%1/Qor Testing System/qorserver.db\" : ").arg(dir.path())))
            << error.Message().toStdString();
    }
    EXPECT_FALSE(SharedDatabase);
}

} // namespace
