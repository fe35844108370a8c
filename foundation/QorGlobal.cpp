#include "QorGlobal.h"

#include "foundation/Routines.h"
#include "platform/FolderWalk.h"
#include "platform/Random.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

QString CommonAppDataFolder;
QString ProductDataFolder;
QString SharedDatabaseFileName;
std::unique_ptr<TSQLiteDatabase> SharedDatabase;
TQorClientLocalizationStore* ClientLocalizationStore = nullptr;
int ScreenPixelsPerInch = 96;

namespace {

// The database and the files SQLite keeps beside it, rolls back from or
// shares memory through: each is used only when it is a regular file of the
// folder's owner with no other name, since anything else may be another
// account's, planted while the folder stood open.
QString ForeignFileFault(int AFolder)
{
    struct stat folder {};
    if (fstat(AFolder, &folder) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    for (const char* suffix : { "", "-journal", "-wal", "-shm" }) {
        const QString name = kSharedDatabaseName + QLatin1String(suffix);
        struct stat status {};
        if (fstatat(AFolder, QFile::encodeName(name).constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue;
            return QStringLiteral("\"%1\": %2").arg(name, QString::fromLocal8Bit(std::strerror(errno)));
        }
        if (!S_ISREG(status.st_mode) || status.st_nlink != 1 || status.st_uid != folder.st_uid)
            return QStringLiteral("\"%1\" is not a file of the folder's owner alone").arg(name);
    }
    return {};
}

} // namespace

void InitQorGlobal()
{
    const TCommonAppDataFolder common = LocateCommonAppDataFolder();
    CommonAppDataFolder = AddTrailingBackslash(common.Path);
    // The machine's folder is written by its owner alone, as its database:
    // made so from the first moment, and closed again whenever its owner
    // finds it opened. A new account has no data folder in its home yet:
    // that one comes with its parents, all closed to others from the first
    // moment. Everything after is reached through the folder walked to.
    TFolderWalk walk;
    walk.Path = CommonAppDataFolder + kProductFolderName;
    walk.MakeMode = walk.OwnMode = common.MachineWide ? kSharedFolderMode : kOwnFolderMode;
    TFolderReached folder = WalkToFolder(walk);
    ProductDataFolder = AddTrailingBackslash(walk.Path);
    SharedDatabaseFileName = ProductDataFolder + kSharedDatabaseName;
    const auto failure = [](const QString& AReason) {
        return QStringLiteral("Failed to open database \"%1\" : %2").arg(SharedDatabaseFileName, AReason);
    };
    if (folder.Safety == TFolderSafety::Unusable)
        throw ESQLiteException(failure(QString::fromLocal8Bit(std::strerror(folder.Error))));
    // Another's files are never opened: the program goes on with its
    // built-in languages, as with a damaged database.
    if (folder.Safety == TFolderSafety::Unsafe) {
        SharedDatabase = TSQLiteDatabase::Refused(SharedDatabaseFileName,
            QStringLiteral("another user may write \"%1\"").arg(folder.Folder));
    } else if (const QString fault = ForeignFileFault(folder.Descriptor.Get()); !fault.isEmpty()) {
        SharedDatabase = TSQLiteDatabase::Refused(SharedDatabaseFileName, fault);
    } else {
        TFileDescriptor held(fcntl(folder.Descriptor.Get(), F_DUPFD_CLOEXEC, 0));
        if (!held.IsOpen())
            throw ESQLiteException(failure(QString::fromLocal8Bit(std::strerror(errno))));
        SharedDatabase = std::make_unique<TSQLiteDatabase>(SharedDatabaseFileName, std::move(held), kSharedDatabaseName);
        // Other users read the machine's copy and only its owner writes it;
        // one in a home stays private.
        (void)SetOwnModeAt(folder.Descriptor.Get(), QFile::encodeName(kSharedDatabaseName),
            common.MachineWide ? kSharedFileMode : kOwnFileMode, walk.OwnMode);
    }
    Randomize();
}

void FinalizeQorGlobal()
{
    SharedDatabase.reset();
    CommonAppDataFolder.clear();
    ProductDataFolder.clear();
    SharedDatabaseFileName.clear();
}
