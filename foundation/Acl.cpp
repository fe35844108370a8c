#include "Acl.h"

#include <QFile>

#include <sys/stat.h>

#include <cerrno>

namespace {

constexpr mode_t kOwnerWritesEveryoneReads = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;
constexpr mode_t kOwnerWritesEveryoneEnters = S_IRWXU | S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH;
constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;
constexpr mode_t kOwnerFileOnly = S_IRUSR | S_IWUSR;
constexpr mode_t kOwnerFolderOnly = S_IRWXU;

// Sets the permission bits exactly, whatever the umask made of them.
int SetMode(const QByteArray& path, const struct stat& status, mode_t mode)
{
    if ((status.st_mode & 07777) == mode)
        return 0;
    return chmod(path.constData(), mode) == 0 ? 0 : errno;
}

} // namespace

int SetEveryoneFullAccess(const QString& fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    struct stat status {};
    if (stat(path.constData(), &status) != 0)
        return errno == ENOENT ? 0 : errno;
    return SetMode(path, status, S_ISDIR(status.st_mode) ? kOwnerWritesEveryoneEnters : kOwnerWritesEveryoneReads);
}

bool GrantEveryoneAccess(const QString& fileName)
{
    try {
        return SetEveryoneFullAccess(fileName) == 0;
    } catch (...) {
        return false;
    }
}

int RestrictToOwner(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (stat(name.constData(), &status) != 0)
        return errno;
    return SetMode(name, status, S_ISDIR(status.st_mode) ? kOwnerFolderOnly : kOwnerFileOnly);
}

TSharedFolderState ClassifySharedFolder(uid_t owner, mode_t mode, uid_t user)
{
    const bool othersWrite = (mode & kOthersWrite) != 0;
    if (owner == user)
        return othersWrite ? TSharedFolderState::Tighten : TSharedFolderState::Safe;
    if (owner == 0 && !othersWrite)
        return TSharedFolderState::Safe;
    return TSharedFolderState::Unsafe;
}

bool SecureSharedFolder(const QString& folder, uid_t user)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat status {};
    if (stat(path.constData(), &status) != 0)
        return errno == ENOENT;
    switch (ClassifySharedFolder(status.st_uid, status.st_mode, user)) {
    case TSharedFolderState::Safe:
        return true;
    case TSharedFolderState::Tighten:
        return chmod(path.constData(), status.st_mode & 07777 & ~kOthersWrite) == 0;
    case TSharedFolderState::Unsafe:
        break;
    }
    return false;
}
