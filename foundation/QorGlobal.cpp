#include "QorGlobal.h"

#include "foundation/Routines.h"
#include "platform/ProgramFolder.h"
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
// shares memory through: each is used only when it is a file of the
// folder's owner alone, since anything else may be another account's,
// planted while the folder stood open.
QString ForeignFileFault(const TProgramFolder& AFolder)
{
    for (const char* suffix : { "", "-journal", "-wal", "-shm" }) {
        const QString name = kSharedDatabaseName + QLatin1String(suffix);
        const int error = AFolder.CheckFile(QFile::encodeName(name));
        if (error == 0 || error == ENOENT)
            continue;
        if (error == ELOOP || error == EPERM)
            return QStringLiteral("\"%1\" is not a file of the folder's owner alone").arg(name);
        return QStringLiteral("\"%1\": %2").arg(name, QString::fromLocal8Bit(std::strerror(error)));
    }
    return {};
}

// SQLite takes a name only: the folder's is the path through its
// descriptor, which needs the system's descriptor folders (/proc).
QString DescriptorPathFault(const TProgramFolder& AFolder)
{
    struct stat held {};
    struct stat named {};
    if (fstat(AFolder.Descriptor(), &held) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (stat(QFile::encodeName(DescriptorPath(AFolder.Descriptor())).constData(), &named) != 0)
        return QStringLiteral("the folder cannot be reached through \"%1\": %2")
            .arg(DescriptorPath(AFolder.Descriptor()), QString::fromLocal8Bit(std::strerror(errno)));
    if (held.st_dev != named.st_dev || held.st_ino != named.st_ino)
        return QStringLiteral("\"%1\" does not lead to the folder").arg(DescriptorPath(AFolder.Descriptor()));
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
    const TProgramFolder folder(walk);
    ProductDataFolder = AddTrailingBackslash(walk.Path);
    SharedDatabaseFileName = ProductDataFolder + kSharedDatabaseName;
    const auto failure = [](const QString& AReason) {
        return QStringLiteral("Failed to open database \"%1\" : %2").arg(SharedDatabaseFileName, AReason);
    };
    if (folder.Safety() == TFolderSafety::Unusable)
        throw ESQLiteException(failure(QString::fromLocal8Bit(std::strerror(folder.Error()))));
    // Another's files are never opened, and a folder SQLite cannot be shown
    // the way to is not opened by its name: the program goes on with its
    // built-in languages, as with a damaged database.
    if (!folder.IsSafe()) {
        SharedDatabase = TSQLiteDatabase::Refused(SharedDatabaseFileName,
            QStringLiteral("another user may write \"%1\"").arg(folder.FaultFolder()));
    } else if (QString fault = ForeignFileFault(folder); !fault.isEmpty()
               || !(fault = DescriptorPathFault(folder)).isEmpty()) {
        SharedDatabase = TSQLiteDatabase::Refused(SharedDatabaseFileName, fault);
    } else {
        TFileDescriptor held(fcntl(folder.Descriptor(), F_DUPFD_CLOEXEC, 0));
        if (!held.IsOpen())
            throw ESQLiteException(failure(QString::fromLocal8Bit(std::strerror(errno))));
        // Root's database is read by everyone else, who may not write it.
        const TSQLiteAccess access = folder.Owner() == geteuid() ? TSQLiteAccess::ReadWrite : TSQLiteAccess::ReadOnly;
        SharedDatabase = std::make_unique<TSQLiteDatabase>(SharedDatabaseFileName, std::move(held), kSharedDatabaseName, access);
        // Other users read the machine's copy and only its owner writes it;
        // one in a home stays private.
        if (access == TSQLiteAccess::ReadWrite)
            (void)folder.SetFileMode(QFile::encodeName(kSharedDatabaseName), common.MachineWide ? kSharedFileMode : kOwnFileMode);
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
