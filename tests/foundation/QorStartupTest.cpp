#include "foundation/QorGlobal.h"
#include "foundation/QorStartup.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class CommonAppData
{
public:
    explicit CommonAppData(const QString& path) { qputenv("QOR_COMMON_APPDATA", path.toUtf8()); }
    ~CommonAppData() { qunsetenv("QOR_COMMON_APPDATA"); }
};

TEST(Startup, OpensSharedDatabaseInProductFolderAndClosesItAgain)
{
    QTemporaryDir dir;
    CommonAppData scope(dir.path());
    {
        TFoundationUnits units;
        EXPECT_EQ(CommonAppDataFolder, dir.path() + u'/');
        EXPECT_EQ(ProductDataFolder, dir.path() + QStringLiteral("/Qor Testing System/"));
        EXPECT_EQ(SharedDatabaseFileName, ProductDataFolder + QStringLiteral("qorserver.db"));
        ASSERT_TRUE(SharedDatabase);
        SharedDatabase->ExecSQL(QStringLiteral("CREATE TABLE probe (id INTEGER)"));
        EXPECT_TRUE(QFileInfo(SharedDatabaseFileName).permissions().testFlag(QFileDevice::WriteOther));
    }
    EXPECT_FALSE(SharedDatabase);
    EXPECT_TRUE(ProductDataFolder.isEmpty());
    EXPECT_TRUE(SharedDatabaseFileName.isEmpty());
}

TEST(Startup, UnopenableDatabaseRaisesTheAccessLayerError)
{
    QTemporaryDir dir;
    // A plain file where the product folder should be.
    QFile blocker(dir.filePath(QStringLiteral("Qor Testing System")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CommonAppData scope(dir.path());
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
