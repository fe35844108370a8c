#include "QorGlobal.h"

#include "foundation/Acl.h"
#include "foundation/Routines.h"
#include "platform/Random.h"

QString CommonAppDataFolder;
QString ProductDataFolder;
QString SharedDatabaseFileName;
std::unique_ptr<TSQLiteDatabase> SharedDatabase;
TQorClientLocalizationStore* ClientLocalizationStore = nullptr;
int ScreenPixelsPerInch = 96;

void InitQorGlobal()
{
    CommonAppDataFolder = AddTrailingBackslash(GetCommonAppDataFolder());
    ProductDataFolder = CommonAppDataFolder + kProductFolderName;
    CreateDirIfMissing(ProductDataFolder);
    ProductDataFolder = AddTrailingBackslash(ProductDataFolder);
    SharedDatabaseFileName = ProductDataFolder + kSharedDatabaseName;
    SharedDatabase = std::make_unique<TSQLiteDatabase>(SharedDatabaseFileName);
    GrantEveryoneAccess(SharedDatabaseFileName);
    Randomize();
}

void FinalizeQorGlobal()
{
    SharedDatabase.reset();
    CommonAppDataFolder.clear();
    ProductDataFolder.clear();
    SharedDatabaseFileName.clear();
}
