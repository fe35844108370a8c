#include "QorGlobal.h"

#include "foundation/Acl.h"
#include "foundation/Routines.h"
#include "platform/Random.h"

#include <QDir>

namespace {

const QFileDevice::Permissions kSharedFolderPermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
    | QFileDevice::ExeOther;

} // namespace

QString CommonAppDataFolder;
QString ProductDataFolder;
QString SharedDatabaseFileName;
std::unique_ptr<TSQLiteDatabase> SharedDatabase;
TQorClientLocalizationStore* ClientLocalizationStore = nullptr;
int ScreenPixelsPerInch = 96;

void InitQorGlobal()
{
    const TCommonAppDataFolder common = LocateCommonAppDataFolder();
    CommonAppDataFolder = AddTrailingBackslash(common.Path);
    ProductDataFolder = CommonAppDataFolder + kProductFolderName;
    // The machine's folder is written by its owner alone, as its database:
    // made so from the first moment, and closed again whenever its owner
    // finds it opened. A new account has no data folder in its home yet:
    // that one comes with its parents, and is closed to others before
    // anything goes in.
    if (common.MachineWide) {
        CreateDirIfMissing(ProductDataFolder, kSharedFolderPermissions);
        GrantEveryoneAccess(ProductDataFolder);
    } else {
        QDir().mkpath(ProductDataFolder);
        RestrictToOwner(ProductDataFolder);
    }
    ProductDataFolder = AddTrailingBackslash(ProductDataFolder);
    SharedDatabaseFileName = ProductDataFolder + kSharedDatabaseName;
    SharedDatabase = std::make_unique<TSQLiteDatabase>(SharedDatabaseFileName);
    // Other users read the machine's copy and only its owner writes it; one
    // in a home stays private.
    if (common.MachineWide)
        GrantEveryoneAccess(SharedDatabaseFileName);
    else
        RestrictToOwner(SharedDatabaseFileName);
    Randomize();
}

void FinalizeQorGlobal()
{
    SharedDatabase.reset();
    CommonAppDataFolder.clear();
    ProductDataFolder.clear();
    SharedDatabaseFileName.clear();
}
