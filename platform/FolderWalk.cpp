#include "FolderWalk.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <vector>

namespace {

constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;
// As many links as the system itself follows in one path.
constexpr int kMaxLinks = 40;
// Deeper than any path the system takes.
constexpr size_t kMaxDepth = PATH_MAX / 2;

// The names of a path; "." and empty ones say nothing.
std::vector<QByteArray> NamesOf(const QByteArray& APath)
{
    std::vector<QByteArray> names;
    for (const QByteArray& name : APath.split('/'))
        if (!name.isEmpty() && name != ".")
            names.push_back(name);
    return names;
}

QString Joined(const QString& AFolder, const QByteArray& AName)
{
    return (AFolder.endsWith(u'/') ? AFolder : AFolder + u'/') + QFile::decodeName(AName);
}

// A path's folder and last name, as text; no name when the last is "." or
// "..", which name no entry of their own.
struct TLastName
{
    QString Folder;
    QByteArray Name;
};

TLastName SplitLastName(const QString& APath)
{
    QByteArray path = QFile::encodeName(APath);
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf('/');
    TLastName split;
    split.Folder = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : QFile::decodeName(path.left(slash));
    split.Name = path.mid(slash + 1);
    if (split.Name == "." || split.Name == "..")
        split.Name.clear();
    return split;
}

bool SameFile(const struct stat& A, const struct stat& B)
{
    return A.st_dev == B.st_dev && A.st_ino == B.st_ino;
}

// A folder reached by a path-only descriptor, opened for reading in its own
// place, so that its mode can change.
TFileDescriptor Reopened(int AFolder)
{
    return TFileDescriptor(openat(AFolder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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

enum class TZone { Above, Own };

struct TStep
{
    QByteArray Name;
    TZone Zone;
    // Not a name: the folder reached so far is the program's own.
    bool OwnFolderReached = false;
};

struct TFolderEntry
{
    TFileDescriptor Descriptor;
    QString Shown;
    TZone Zone;
    // Judged for this zone already.
    bool Judged = false;
};

class TWalker
{
public:
    explicit TWalker(const TFolderWalk& AWalk)
        : FWalk(AWalk)
    {
    }

    TFolderReached Run();

private:
    TFolderReached Fault(TFolderSafety ASafety, const QString& AFolder, int AError) const
    {
        TFolderReached fault;
        fault.Safety = ASafety;
        fault.Folder = AFolder;
        fault.Error = AError;
        return fault;
    }
    bool StartAtRoot();
    // Whether the folder on top may be used as its zone says, closing the
    // user's own folder of the program first.
    bool Judge(TFolderEntry& AEntry);
    bool Step(const TStep& AStep);
    bool Enter(const TStep& AStep, TFileDescriptor AFound, const struct stat& AStatus, bool AMade);

    const TFolderWalk& FWalk;
    std::deque<TStep> FSteps;
    std::vector<TFolderEntry> FStack;
    int FLinks = 0;
    TFolderReached FFault;
};

bool TWalker::StartAtRoot()
{
    // The root stays at the bottom of the stack; ".." there stays there.
    if (FStack.empty()) {
        TFileDescriptor root(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!root.IsOpen()) {
            FFault = Fault(TFolderSafety::Unusable, QStringLiteral("/"), errno);
            return false;
        }
        FStack.push_back({ std::move(root), QStringLiteral("/"), TZone::Above });
    }
    FStack.resize(1);
    return true;
}

bool TWalker::Judge(TFolderEntry& AEntry)
{
    if (AEntry.Judged)
        return true;
    struct stat status {};
    if (fstat(AEntry.Descriptor.Get(), &status) != 0) {
        FFault = Fault(TFolderSafety::Unusable, AEntry.Shown, errno);
        return false;
    }
    if (AEntry.Zone == TZone::Above) {
        if (!IsSafeFolderAbove(status.st_uid, status.st_mode, FWalk.User)) {
            FFault = Fault(TFolderSafety::Unsafe, AEntry.Shown, EACCES);
            return false;
        }
        AEntry.Judged = true;
        return true;
    }
    const TSharedFolderState state = ClassifySharedFolder(status.st_uid, status.st_mode, FWalk.User);
    if (state == TSharedFolderState::Unsafe) {
        FFault = Fault(TFolderSafety::Unsafe, AEntry.Shown, EACCES);
        return false;
    }
    mode_t mode = status.st_mode & 07777;
    if (status.st_uid == FWalk.User)
        mode = FWalk.OwnMode != 0 ? FWalk.OwnMode : mode & ~kOthersWrite;
    if (mode != (status.st_mode & 07777)) {
        const TFileDescriptor readable = Reopened(AEntry.Descriptor.Get());
        struct stat opened {};
        if (!readable.IsOpen() || fstat(readable.Get(), &opened) != 0 || !SameFile(opened, status)
            || fchmod(readable.Get(), mode) != 0) {
            FFault = Fault(TFolderSafety::Unusable, AEntry.Shown, errno == 0 ? EIO : errno);
            return false;
        }
    }
    AEntry.Judged = true;
    return true;
}

bool TWalker::Step(const TStep& AStep)
{
    if (AStep.OwnFolderReached) {
        TFolderEntry& top = FStack.back();
        if (top.Zone != TZone::Own) {
            top.Zone = TZone::Own;
            top.Judged = false;
        }
        return true;
    }
    if (AStep.Name == "..") {
        if (FStack.size() > 1)
            FStack.pop_back();
        return true;
    }
    TFolderEntry& parent = FStack.back();
    // What a folder holds is taken from it only once it is trusted.
    if (!Judge(parent))
        return false;
    const QString shown = Joined(parent.Shown, AStep.Name);
    const char* name = AStep.Name.constData();
    bool made = false;
    TFileDescriptor found(openat(parent.Descriptor.Get(), name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!found.IsOpen() && errno == ENOENT && FWalk.MakeMode != 0) {
        // mkdir leaves out what the umask takes, never adds anything, so the
        // folder is never more open than asked for until its mode is set.
        made = mkdirat(parent.Descriptor.Get(), name, FWalk.MakeMode) == 0;
        if (!made && errno != EEXIST) {
            FFault = Fault(TFolderSafety::Unusable, shown, errno);
            return false;
        }
        found = TFileDescriptor(openat(parent.Descriptor.Get(), name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    }
    struct stat status {};
    if (!found.IsOpen() || fstat(found.Get(), &status) != 0) {
        FFault = Fault(TFolderSafety::Unusable, shown, errno);
        return false;
    }
    if (S_ISLNK(status.st_mode)) {
        if (!IsTrustedOwner(status.st_uid, FWalk.User)) {
            FFault = Fault(TFolderSafety::Unsafe, shown, ELOOP);
            return false;
        }
        if (++FLinks > kMaxLinks) {
            FFault = Fault(TFolderSafety::Unusable, shown, ELOOP);
            return false;
        }
        // Read through the descriptor of the link just judged.
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = readlinkat(found.Get(), "", target.data(), size_t(target.size()));
        if (length < 0) {
            FFault = Fault(TFolderSafety::Unusable, shown, errno);
            return false;
        }
        target.truncate(length);
        // The link's names are walked from the folder it lies in; only the
        // last takes the link's place in the zones.
        const std::vector<QByteArray> names = NamesOf(target);
        for (size_t i = names.size(); i-- > 0;)
            FSteps.push_front({ names[i], i + 1 == names.size() ? AStep.Zone : TZone::Above });
        if (target.startsWith('/'))
            return StartAtRoot();
        return true;
    }
    return Enter(AStep, std::move(found), status, made);
}

bool TWalker::Enter(const TStep& AStep, TFileDescriptor AFound, const struct stat& AStatus, bool AMade)
{
    const QString shown = Joined(FStack.back().Shown, AStep.Name);
    if (!S_ISDIR(AStatus.st_mode)) {
        FFault = Fault(TFolderSafety::Unusable, shown, ENOTDIR);
        return false;
    }
    if (AMade) {
        // What stands there now is checked, not what was asked for: it must
        // be the folder this process made, and takes its mode exactly.
        const TFileDescriptor readable = Reopened(AFound.Get());
        struct stat opened {};
        if (!readable.IsOpen() || fstat(readable.Get(), &opened) != 0 || !SameFile(opened, AStatus)) {
            FFault = Fault(TFolderSafety::Unusable, shown, errno == 0 ? EIO : errno);
            return false;
        }
        if (opened.st_uid != geteuid()) {
            FFault = Fault(TFolderSafety::Unsafe, shown, EACCES);
            return false;
        }
        if (fchmod(readable.Get(), FWalk.MakeMode) != 0) {
            FFault = Fault(TFolderSafety::Unusable, shown, errno);
            return false;
        }
    }
    if (FStack.size() >= kMaxDepth) {
        FFault = Fault(TFolderSafety::Unusable, shown, ENAMETOOLONG);
        return false;
    }
    FStack.push_back({ std::move(AFound), shown, AStep.Zone });
    return true;
}

TFolderReached TWalker::Run()
{
    QByteArray path = QFile::encodeName(FWalk.Path);
    if (!path.startsWith('/'))
        path = QFile::encodeName(QDir::currentPath()) + '/' + path;
    for (QByteArray& name : NamesOf(path))
        FSteps.push_back({ std::move(name), TZone::Above });
    if (FWalk.Own)
        FSteps.push_back({ {}, TZone::Own, true });
    for (QByteArray& name : NamesOf(QFile::encodeName(FWalk.SubFolders)))
        FSteps.push_back({ std::move(name), FWalk.Own ? TZone::Own : TZone::Above });
    if (!StartAtRoot())
        return std::move(FFault);
    while (!FSteps.empty()) {
        const TStep step = FSteps.front();
        FSteps.pop_front();
        if (!Step(step))
            return std::move(FFault);
    }
    TFolderEntry& reached = FStack.back();
    if (!Judge(reached))
        return std::move(FFault);
    TFolderReached result;
    result.Descriptor = Reopened(reached.Descriptor.Get());
    struct stat walked {};
    struct stat opened {};
    if (!result.Descriptor.IsOpen() || fstat(reached.Descriptor.Get(), &walked) != 0
        || fstat(result.Descriptor.Get(), &opened) != 0 || !SameFile(walked, opened))
        return Fault(TFolderSafety::Unusable, reached.Shown, errno == 0 ? EIO : errno);
    return result;
}

} // namespace

TSharedFolderState ClassifySharedFolder(uid_t owner, mode_t mode, uid_t user)
{
    const bool othersWrite = (mode & kOthersWrite) != 0;
    if (owner == user)
        return othersWrite ? TSharedFolderState::Tighten : TSharedFolderState::Safe;
    if (owner == 0 && !othersWrite)
        return TSharedFolderState::Safe;
    return TSharedFolderState::Unsafe;
}

bool IsSafeFolderAbove(uid_t owner, mode_t mode, uid_t user)
{
    if (!IsTrustedOwner(owner, user))
        return false;
    return (mode & kOthersWrite) == 0 || (owner == 0 && (mode & S_ISVTX) != 0);
}

bool IsTrustedOwner(uid_t owner, uid_t user)
{
    return owner == 0 || owner == user;
}

TFolderReached WalkToFolder(const TFolderWalk& AWalk)
{
    return TWalker(AWalk).Run();
}

QString DescriptorPath(int ADescriptor, const QString& AName)
{
    const QString folder = QStringLiteral("/proc/self/fd/%1").arg(ADescriptor);
    return AName.isEmpty() ? folder : folder + u'/' + AName;
}

int SetOwnModeAt(int AFolder, const QByteArray& AName, mode_t AFileMode, mode_t AFolderMode)
{
    // O_NONBLOCK: a fifo planted under the name must not hold the open up.
    const TFileDescriptor opened(
        openat(AFolder, AName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!opened.IsOpen())
        return errno;
    return SetModeIfOwn(opened.Get(), AFileMode, AFolderMode);
}

TFileInFolder WalkToFileFolder(const QString& AFileName, TFolderWalk AWalk)
{
    const TLastName split = SplitLastName(AFileName);
    AWalk.Path = split.Folder;
    TFileInFolder place { WalkToFolder(AWalk), split.Name };
    if (place.Folder.IsSafe() && place.Name.isEmpty()) {
        place.Folder = TFolderReached();
        place.Folder.Safety = TFolderSafety::Unusable;
        place.Folder.Folder = AFileName;
        place.Folder.Error = EISDIR;
    }
    return place;
}

int SetOwnMode(const QString& APath, mode_t AFileMode, mode_t AFolderMode)
{
    TFolderWalk walk;
    walk.Own = false;
    const TFileInFolder place = WalkToFileFolder(APath, walk);
    if (!place.Folder.IsSafe())
        return place.Folder.Error == EISDIR ? EPERM : place.Folder.Error;
    return SetOwnModeAt(place.Folder.Descriptor.Get(), place.Name, AFileMode, AFolderMode);
}

int MakeFolder(const QString& APath, mode_t AMode, TFileDescriptor* AMade)
{
    TFolderWalk walk;
    walk.Own = false;
    const TFileInFolder place = WalkToFileFolder(APath, walk);
    if (!place.Folder.IsSafe())
        return place.Folder.Error == EISDIR ? EEXIST : place.Folder.Error;
    const int parent = place.Folder.Descriptor.Get();
    const char* name = place.Name.constData();
    if (mkdirat(parent, name, AMode) != 0)
        return errno;
    TFileDescriptor made(openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!made.IsOpen() || fstat(made.Get(), &status) != 0)
        return errno;
    if (status.st_uid != geteuid())
        return EPERM;
    if (fchmod(made.Get(), AMode) != 0)
        return errno;
    if (AMade)
        *AMade = std::move(made);
    return 0;
}

int SaveFileAt(int AFolder, const QByteArray& AName, const QByteArray& AContent, mode_t AMode)
{
    QByteArray temporary;
    TFileDescriptor file;
    for (int attempt = 0; attempt < 100 && !file.IsOpen(); ++attempt) {
        temporary = '.' + AName + '.' + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
        file = TFileDescriptor(openat(AFolder, temporary.constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, AMode));
        if (!file.IsOpen() && errno != EEXIST)
            return errno;
    }
    if (!file.IsOpen())
        return EEXIST;
    int error = fchmod(file.Get(), AMode) == 0 ? 0 : errno;
    for (qsizetype done = 0; error == 0 && done < AContent.size();) {
        const ssize_t written = write(file.Get(), AContent.constData() + done, size_t(AContent.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            error = written < 0 ? errno : ENOSPC;
        else
            done += written;
    }
    if (error == 0 && fsync(file.Get()) != 0)
        error = errno;
    if (error == 0 && renameat(AFolder, temporary.constData(), AFolder, AName.constData()) != 0)
        error = errno;
    if (error != 0)
        unlinkat(AFolder, temporary.constData(), 0);
    return error;
}
