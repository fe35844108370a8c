/*
 * Walks to one of the program's folders once, keeps the descriptor reached in a shared pointer,
 * and opens, reads, saves and re-modes files by name relative to it. Each file operation first
 * needs the folder to be safe, else returns the stored error, and accepts a file only when the
 * status of what was opened shows a regular file with one link owned by the folder's owner.
 * Subfolders are made and checked through the parent's descriptor.
 */
#include "ProgramFolder.h"

#include "platform/TextLines.h"

#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// The file rule: a regular file with no other name, of the folder's owner.
int FileFault(const struct stat& AStatus, uid_t AOwner)
{
    // A link answers ELOOP, apart from every other refusal, which answers EPERM.
    if (S_ISLNK(AStatus.st_mode))
        return ELOOP;
    if (!S_ISREG(AStatus.st_mode) || AStatus.st_nlink != 1 || AStatus.st_uid != AOwner)
        return EPERM;
    return 0;
}

} // namespace

QString UserConfigFolder()
{
    // Blanks and controls around the location go before the slash is added, so paths joined to it
    // never carry them.
    QString folder = TrimControlsAndBlanks(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

TProgramFolder::TProgramFolder() = default;

TProgramFolder::TProgramFolder(const TFolderWalk& AWalk)
    : TProgramFolder(AWalk.Path, WalkToFolder(AWalk))
{
}

TProgramFolder::TProgramFolder(QString APath, TFolderReached AReached)
    : FPath(std::move(APath))
{
    // Only a safe folder gets an owner and a descriptor; otherwise safety, fault folder and error
    // stay as the walk reported them.
    TFolderReached& reached = AReached;
    FSafety = reached.Safety;
    FFaultFolder = reached.Folder;
    FError = reached.Error;
    if (!reached.IsSafe())
        return;
    struct stat status {};
    // If the descriptor cannot be queried, the folder becomes unusable with its own path at fault
    // and keeps no descriptor, so Descriptor() gives -1.
    if (fstat(reached.Descriptor.Get(), &status) != 0) {
        FSafety = TFolderSafety::Unusable;
        FFaultFolder = FPath;
        FError = errno;
        return;
    }
    // The owner every file's owner is compared against in FileFault.
    FOwner = status.st_uid;
    FDescriptor = std::make_shared<const TFileDescriptor>(std::move(reached.Descriptor));
}

namespace {

TFolderWalk OwnWalk(bool AMake)
{
    TFolderWalk walk;
    walk.OwnMode = kOwnFolderMode;
    // A MakeMode of 0 when AMake is false, so Own then only reaches folders already there.
    walk.MakeMode = AMake ? kOwnFolderMode : 0;
    return walk;
}

} // namespace

TProgramFolder TProgramFolder::Own(const QString& APath, bool AMake)
{
    TFolderWalk walk = OwnWalk(AMake);
    walk.Path = APath;
    return TProgramFolder(walk);
}

TProgramFile TProgramFolder::OwnFile(const QString& AFileName, bool AMake)
{
    return OfFile(AFileName, OwnWalk(AMake));
}

TProgramFile TProgramFolder::OfFile(const QString& AFileName, TFolderWalk AWalk)
{
    TFileInFolder place = WalkToFileFolder(AFileName, AWalk);
    // The folder path is AFileName with the decoded name cut off its end: "/a/b/c.ini" with Name
    // "c.ini" gives "/a/b/".
    QString folder = AFileName.left(AFileName.size() - QFile::decodeName(place.Name).size());
    return { TProgramFolder(std::move(folder), std::move(place.Folder)), std::move(place.Name) };
}

TProgramFolder TProgramFolder::SubFolder(const QByteArray& AName, bool AFresh) const
{
    TProgramFolder sub;
    sub.FPath = FilePath(AName);
    sub.FFaultFolder = sub.FPath;
    // An unsafe parent hands its own error on; the subfolder stays unusable with its path at
    // fault.
    if (!IsSafe()) {
        sub.FError = FError;
        return sub;
    }
    // An empty name, one with a slash, "." or ".." would not name one new entry of this folder:
    // EINVAL.
    if (AName.isEmpty() || AName.contains('/') || AName == "." || AName == "..") {
        sub.FError = EINVAL;
        return sub;
    }
    // EEXIST is accepted unless AFresh, so a folder already there is reused; with AFresh any
    // failure ends here.
    if (mkdirat(Descriptor(), AName.constData(), kOwnFolderMode) != 0 && (AFresh || errno != EEXIST)) {
        sub.FError = errno;
        return sub;
    }
    // O_NOFOLLOW with O_DIRECTORY makes the open fail on a link or on anything but a folder.
    TFileDescriptor found(openat(Descriptor(), AName.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!found.IsOpen() || fstat(found.Get(), &status) != 0) {
        sub.FError = errno;
        return sub;
    }
    // Another account's folder is marked Unsafe with EACCES rather than just unusable.
    if (status.st_uid != geteuid()) {
        sub.FSafety = TFolderSafety::Unsafe;
        sub.FError = EACCES;
        return sub;
    }
    // fchmod does not work on a path-only descriptor, so "." is reopened readable through it; the
    // mode is reset to 0700 even on a folder that stood there.
    const TFileDescriptor readable(openat(found.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!readable.IsOpen() || fchmod(readable.Get(), kOwnFolderMode) != 0) {
        sub.FError = errno;
        return sub;
    }
    sub.FSafety = TFolderSafety::Safe;
    sub.FFaultFolder.clear();
    sub.FError = 0;
    sub.FOwner = status.st_uid;
    sub.FDescriptor = std::make_shared<const TFileDescriptor>(std::move(found));
    return sub;
}

int TProgramFolder::Descriptor() const
{
    return FDescriptor ? FDescriptor->Get() : -1;
}

QString TProgramFolder::FilePath(const QByteArray& AName) const
{
    return (FPath.endsWith(u'/') ? FPath : FPath + u'/') + QFile::decodeName(AName);
}

int TProgramFolder::CheckFile(const QByteArray& AName) const
{
    if (!IsSafe())
        return FError;
    struct stat status {};
    if (fstatat(Descriptor(), AName.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    return FileFault(status, FOwner);
}

TFileDescriptor TProgramFolder::OpenFile(const QByteArray& AName, int AFlags, int& AError, struct stat* AStatus) const
{
    if (!IsSafe()) {
        AError = FError;
        return TFileDescriptor();
    }
    // Opening what stands there with O_CREAT could take a planted file.
    if ((AFlags & O_CREAT) != 0 && (AFlags & O_EXCL) == 0) {
        AError = EINVAL;
        return TFileDescriptor();
    }
    // O_NONBLOCK: a fifo planted under the name must not hold the open up.
    TFileDescriptor file(openat(Descriptor(), AName.constData(), AFlags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
        kOwnFileMode));
    struct stat status {};
    if (!file.IsOpen() || fstat(file.Get(), &status) != 0) {
        // O_NOFOLLOW tells a link by ELOOP.
        AError = errno;
        return TFileDescriptor();
    }
    // Checked on the open descriptor, so the file tested is the very file returned.
    AError = FileFault(status, FOwner);
    if (AError != 0)
        return TFileDescriptor();
    if (AStatus)
        *AStatus = status;
    // O_NONBLOCK served only the open; clearing it lets later reads and writes block as usual.
    if (fcntl(file.Get(), F_SETFL, fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK) != 0) {
        AError = errno;
        return TFileDescriptor();
    }
    return file;
}

int TProgramFolder::ReadFile(const QByteArray& AName, qint64 AMaxSize, QByteArray& AContent) const
{
    AContent.clear();
    int error = 0;
    struct stat status {};
    const TFileDescriptor file = OpenFile(AName, O_RDONLY, error, &status);
    if (!file.IsOpen())
        return error;
    // The size fstat reports is checked first; the loop below still guards against a file that
    // grew since.
    if (status.st_size > AMaxSize)
        return EFBIG;
    // A file that grows while it is read is cut off past the limit.
    QByteArray content(qsizetype(status.st_size) + 1, Qt::Uninitialized);
    qsizetype done = 0;
    for (;;) {
        if (done == content.size()) {
            if (done > AMaxSize)
                return EFBIG;
            // Grows to twice plus one, capped at AMaxSize+1: with AMaxSize 10 and a 4-byte file, 5
            // becomes 11, and filling all 11 answers EFBIG on the next turn.
            content.resize(std::min<qsizetype>(done * 2 + 1, qsizetype(AMaxSize) + 1));
        }
        const ssize_t got = read(file.Get(), content.data() + done, size_t(content.size() - done));
        // An interrupted read is retried, not taken as a failure.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        // A read of 0 bytes is the end of the file.
        if (got == 0)
            break;
        done += got;
    }
    if (done > AMaxSize)
        return EFBIG;
    content.truncate(done);
    AContent = std::move(content);
    return 0;
}

int TProgramFolder::SaveFile(const QByteArray& AName, const QByteArray& AContent, mode_t AMode) const
{
    if (!IsSafe())
        return FError;
    return SaveFileAt(Descriptor(), AName, AContent, AMode);
}

int TProgramFolder::SetFileMode(const QByteArray& AName, mode_t AMode) const
{
    int error = 0;
    struct stat status {};
    const TFileDescriptor file = OpenFile(AName, O_RDONLY, error, &status);
    if (!file.IsOpen())
        return error;
    // OpenFile only proves the file is the folder owner's; changing its mode also needs it to be
    // the running user's.
    if (status.st_uid != geteuid())
        return EPERM;
    // An exact match is left alone, so nothing is changed.
    if ((status.st_mode & 07777) == AMode)
        return 0;
    return fchmod(file.Get(), AMode) == 0 ? 0 : errno;
}
