#include "OwnFolders.h"

#include "platform/FileDescriptor.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The names of a path, the empty ones and "." left out, and the folder they
// are found from: the root for an absolute path, else the current folder.
struct TSplitPath
{
    QList<QByteArray> Names;
    TFileDescriptor Start;
};

TSplitPath SplitPath(const QString& APath)
{
    const QByteArray path = QFile::encodeName(APath);
    TSplitPath split;
    for (const QByteArray& name : path.split('/'))
        if (!name.isEmpty() && name != ".")
            split.Names.append(name);
    split.Start = TFileDescriptor(open(path.startsWith('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    return split;
}

int SetModeIfOwn(int ADescriptor, mode_t AFileMode, mode_t AFolderMode)
{
    struct stat status {};
    if (fstat(ADescriptor, &status) != 0)
        return errno;
    if (status.st_uid != geteuid() || !(S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)))
        return EPERM;
    const mode_t mode = S_ISDIR(status.st_mode) ? AFolderMode : AFileMode;
    if ((status.st_mode & 07777) == mode)
        return 0;
    return fchmod(ADescriptor, mode) == 0 ? 0 : errno;
}

// Makes AName in AParent with exactly AMode: mkdir leaves out what the umask
// takes, never adds anything, so the folder is never more open than asked
// for; the mode is then set on what was opened without following a link.
int MakeFolderAt(int AParent, const char* AName, mode_t AMode, TFileDescriptor& AMade)
{
    if (mkdirat(AParent, AName, AMode) != 0)
        return errno;
    AMade = TFileDescriptor(openat(AParent, AName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!AMade.IsOpen())
        return errno;
    struct stat status {};
    if (fstat(AMade.Get(), &status) != 0)
        return errno;
    if (!S_ISDIR(status.st_mode))
        return ENOTDIR;
    return SetModeIfOwn(AMade.Get(), AMode, AMode);
}

} // namespace

int MakeFolder(const QString& APath, mode_t AMode)
{
    QByteArray path = QFile::encodeName(APath);
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray name = path.mid(slash + 1);
    if (name.isEmpty() || name == "." || name == "..")
        return EEXIST;
    const QByteArray parentPath = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    const TFileDescriptor parent(open(parentPath.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!parent.IsOpen())
        return errno;
    TFileDescriptor made;
    return MakeFolderAt(parent.Get(), name.constData(), AMode, made);
}

int MakeFolderPath(const QString& APath, mode_t AMode)
{
    TSplitPath split = SplitPath(APath);
    if (!split.Start.IsOpen())
        return errno;
    TFileDescriptor folder = std::move(split.Start);
    for (const QByteArray& name : std::as_const(split.Names)) {
        TFileDescriptor next;
        const int made = MakeFolderAt(folder.Get(), name.constData(), AMode, next);
        if (made == EEXIST) {
            struct stat status {};
            if (fstatat(folder.Get(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
                return errno;
            if (S_ISLNK(status.st_mode) && status.st_uid != 0 && status.st_uid != geteuid())
                return ELOOP;
            next = TFileDescriptor(openat(folder.Get(), name.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!next.IsOpen())
                return errno;
        } else if (made != 0) {
            return made;
        }
        folder = std::move(next);
    }
    return 0;
}

int SetOwnMode(const QString& APath, mode_t AFileMode, mode_t AFolderMode)
{
    QByteArray path = QFile::encodeName(APath);
    // A trailing separator would make the last name followed even if a link.
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    // O_NONBLOCK: a fifo planted under the name must not hold the open up.
    const TFileDescriptor opened(open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!opened.IsOpen())
        return errno;
    return SetModeIfOwn(opened.Get(), AFileMode, AFolderMode);
}
