#include "platform/SQLiteDatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class SQLiteDatabaseTest : public testing::Test
{
protected:
    QTemporaryDir FDir;
    TSQLiteDatabase FDatabase { FDir.filePath(QStringLiteral("test.db")) };
};

TEST_F(SQLiteDatabaseTest, StoresBlobsAndReportsRowIds)
{
    EXPECT_FALSE(FDatabase.TableExists(QStringLiteral("custom_language")));
    FDatabase.ExecSQL(QStringLiteral("CREATE TABLE custom_language (id INTEGER PRIMARY KEY AUTOINCREMENT, data BLOB)"));
    EXPECT_TRUE(FDatabase.TableExists(QStringLiteral("custom_language")));

    FDatabase.ExecSQL(QStringLiteral("INSERT INTO custom_language (data) VALUES(NULL)"));
    const int64_t id = FDatabase.GetLastInsertRowID();
    EXPECT_EQ(id, 1);

    const QByteArray blob("\xEF\xBB\xBFKEY=value\r\n\x00tail", 20);
    TSQLiteStatement update = FDatabase.Prepare(QStringLiteral("UPDATE custom_language SET data = ? WHERE id = 1"));
    update.BindBlob(1, blob);
    EXPECT_FALSE(update.Step());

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
        EXPECT_TRUE(error.Message().contains(QStringLiteral("no such table: missing_table"))) << error.what();
    }
}

TEST(SQLiteDatabase, UnopenableFileRaisesWithFileNameAndReason)
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("no/such/folder/qorserver.db"));
    try {
        TSQLiteDatabase database(fileName);
        FAIL() << "database opened";
    } catch (const ESQLiteException& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Failed to open database \"%1\" : unable to open database file").arg(fileName));
    }
}

} // namespace
