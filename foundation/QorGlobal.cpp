#include "QorGlobal.h"

#include "foundation/Acl.h"
#include "foundation/Routines.h"
#include "platform/OwnFolders.h"
#include "platform/Random.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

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
    // that one comes with its parents, all closed to others from the first
    // moment. A failure shows when the database cannot be opened.
    if (common.MachineWide) {
        (void)MakeFolderPath(ProductDataFolder, kSharedFolderMode);
        GrantEveryoneAccess(ProductDataFolder);
    } else {
        (void)MakeFolderPath(ProductDataFolder, kOwnFolderMode);
        RestrictToOwner(ProductDataFolder);
    }
    ProductDataFolder = AddTrailingBackslash(ProductDataFolder);
    SharedDatabaseFileName = ProductDataFolder + kSharedDatabaseName;
    // The database is opened through whatever stands at its name: a link
    // that another account put there would have it written where that
    // account points.
    struct stat status {};
    if (lstat(QFile::encodeName(SharedDatabaseFileName).constData(), &status) == 0 && S_ISLNK(status.st_mode)
        && status.st_uid != 0 && status.st_uid != geteuid())
        throw ESQLiteException(QStringLiteral("Failed to open database \"%1\" : %2")
                                   .arg(SharedDatabaseFileName, QStringLiteral("it is a link that another user owns")));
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
