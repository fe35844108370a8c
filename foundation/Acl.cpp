#include "Acl.h"

#include <QFile>

#include <sys/stat.h>

#include <cerrno>

namespace {

constexpr mode_t kEveryoneReadWrite = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;

} // namespace

int SetEveryoneFullAccess(const QString& fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    struct stat status {};
    if (stat(path.constData(), &status) != 0)
        return errno == ENOENT ? 0 : errno;
    if ((status.st_mode & kEveryoneReadWrite) == kEveryoneReadWrite)
        return 0;
    if (chmod(path.constData(), (status.st_mode & 07777) | kEveryoneReadWrite) != 0)
        return errno;
    return 0;
}

bool GrantEveryoneAccess(const QString& fileName)
{
    try {
        return SetEveryoneFullAccess(fileName) == 0;
    } catch (...) {
        return false;
    }
}
