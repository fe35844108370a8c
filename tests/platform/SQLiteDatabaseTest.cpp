/*
 * Exercises TSQLiteDatabase against real files in a temporary folder: creating and finding tables,
 * row ids, binding and reading blobs, NULL columns and text, transactions that roll back unless
 * committed, and the wording of ESQLiteException messages. The fixture gives each test a fresh
 * database, and the last two tests open their own files to reach failures of opening, reading and
 * writing.
 */
#include "platform/SQLiteDatabase.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class SQLiteDatabaseTest : public testing::Test
{
protected:
    QTemporaryDir FDir;
    // Declared after FDir, so the folder exists before the database file is opened in it, and the
    // database is destroyed before the folder is removed.
    TSQLiteDatabase FDatabase { FDir.filePath(QStringLiteral("test.db")) };
};

TEST_F(SQLiteDatabaseTest, StoresBlobsAndReportsRowIds)
{
    EXPECT_FALSE(FDatabase.TableExists(QStringLiteral("custom_language")));
    FDatabase.ExecSQL(QStringLiteral("CREATE TABLE custom_language (id INTEGER PRIMARY KEY AUTOINCREMENT, data BLOB)"));
    EXPECT_TRUE(FDatabase.TableExists(QStringLiteral("custom_language")));

    FDatabase.ExecSQL(QStringLiteral("INSERT INTO custom_language (data) VALUES(NULL)"));
    // A fresh table with AUTOINCREMENT numbers its first row 1.
    const int64_t id = FDatabase.GetLastInsertRowID();
    EXPECT_EQ(id, 1);

    // The explicit length of 20 keeps the bytes after the embedded zero byte, so the round trip
    // shows the blob is bound and read by its length, not up to the first zero.
    const QByteArray blob("\xEF\xBB\xBFKEY=value\r\n\x00tail", 20);
    TSQLiteStatement update = FDatabase.Prepare(QStringLiteral("UPDATE custom_language SET data = ? WHERE id = 1"));
    update.BindBlob(1, blob);
    // An UPDATE yields no row, so Step reports false once it has run.
    EXPECT_FALSE(update.Step());

    // A second row keeps its NULL data, to check that ColumnType tells Null apart from Blob.
    FDatabase.ExecSQL(QStringLiteral("INSERT INTO custom_language (data) VALUES(NULL)"));
    TSQLiteStatement select = FDatabase.Prepare(QStringLiteral("SELECT id, data FROM custom_language ORDER BY id"));
    ASSERT_TRUE(select.Step());
    EXPECT_EQ(select.ColumnInt64(0), 1);
    EXPECT_EQ(select.ColumnType(1), TSQLiteColumnType::Blob);
    EXPECT_EQ(select.ColumnBlob(1), blob);
    ASSERT_TRUE(select.Step());
    EXPECT_EQ(select.ColumnType(1), TSQLiteColumnType::Null);
    EXPECT_FALSE(select.Step());
}

TEST_F(SQLiteDatabaseTest, TransactionRollsBackUnlessCommitted)
{
    FDatabase.ExecSQL(QStringLiteral("CREATE TABLE t (v TEXT)"));
    {
        // Leaving this block without Commit must undo the insert of 'lost'.
        TSQLiteTransaction transaction(FDatabase);
        FDatabase.ExecSQL(QStringLiteral("INSERT INTO t VALUES('lost')"));
    }
    {
        TSQLiteTransaction transaction(FDatabase);
        FDatabase.ExecSQL(QStringLiteral("INSERT INTO t VALUES('kept')"));
        transaction.Commit();
    }
    TSQLiteStatement select = FDatabase.Prepare(QStringLiteral("SELECT v FROM t"));
    ASSERT_TRUE(select.Step());
    EXPECT_EQ(select.ColumnText(0), QStringLiteral("kept"));
    EXPECT_FALSE(select.Step());
}

TEST_F(SQLiteDatabaseTest, ErrorsCarrySQLitesMessage)
{
    try {
        FDatabase.ExecSQL(QStringLiteral("SELECT * FROM missing_table"));
        FAIL() << "no error raised";
    } catch (const ESQLiteException& error) {
        // what() is streamed so a failed check shows the whole text.
        EXPECT_TRUE(error.Message().contains(QStringLiteral("no such table: missing_table"))) << error.what();
    }
}

TEST(SQLiteDatabase, UnopenableFileRaisesWithFileNameAndReason)
{
    QTemporaryDir dir;
    // The folders in between are never made, so opening the file fails in the constructor.
    const QString fileName = dir.filePath(QStringLiteral("no/such/folder/qorserver.db"));
    try {
        TSQLiteDatabase database(fileName);
        FAIL() << "database opened";
    } catch (const ESQLiteException& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Failed to open database \"%1\" : unable to open database file").arg(fileName));
    }
}

// What a user reads must say which file to look at when the fault is the
// file's own: one he may not write, or one that is no database.
TEST(SQLiteDatabase, FaultsOfTheFileNameTheFile)
{
    QTemporaryDir dir;
    const QString damaged = dir.filePath(QStringLiteral("damaged.db"));
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Padded with spaces to 4096 bytes: the file is not empty, and its start is no database
    // header.
    file.write(QByteArray("this is not a database").leftJustified(4096, ' '));
    file.close();
    const QString readOnly = dir.filePath(QStringLiteral("readonly.db"));
    // The temporary connection creates the file and table and closes at the end of the statement,
    // before the row below reopens the file.
    TSQLiteDatabase(readOnly).ExecSQL(QStringLiteral("CREATE TABLE t (v TEXT)"));

    struct Row { const char* name; QString fileName; QString setup; QString sql; QString message; };
    const Row rows[] = {
        { "NotADatabase", damaged, QString(), QStringLiteral("SELECT 1 FROM sqlite_master"),
          QStringLiteral("Failed to read database \"%1\" : file is not a database").arg(damaged) },
        // Root writes any file; SQLite refuses the write as it does for a
        // user whose connection it had to open read-only.
        { "ReadOnly", readOnly, QStringLiteral("PRAGMA query_only = 1"), QStringLiteral("INSERT INTO t VALUES('x')"),
          QStringLiteral("Failed to write database \"%1\" : attempt to write a readonly database").arg(readOnly) },
    };
    for (const Row& row : rows) {
        TSQLiteDatabase database(row.fileName);
        // query_only makes this connection refuse writes, as if the file could not be written.
        if (!row.setup.isEmpty())
            database.ExecSQL(row.setup);
        try {
            database.ExecSQL(row.sql);
            // ADD_FAILURE, unlike FAIL, lets the loop go on to the next row.
            ADD_FAILURE() << row.name << ": no error raised";
        } catch (const ESQLiteException& error) {
            EXPECT_EQ(error.Message(), row.message) << row.name;
        }
    }
}

} // namespace
