#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorGlobal.h"
#include "foundation/QorStartup.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/FileOwners.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
