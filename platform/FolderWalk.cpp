#include "FolderWalk.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <deque>
#include <mutex>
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

// A folder reached by a path-only descriptor, opened for reading in its own
// place, so that its mode can change: "." of a descriptor is the folder it
// holds, whatever its names lead to by now.
TFileDescriptor Reopened(int AFolder)
{
    return TFileDescriptor(openat(AFolder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// Six letters or digits, as mkstemp's.
constexpr qsizetype kTemporarySuffixLength = 6;

QString& DescriptorFolder()
{
    static QString folder = QStringLiteral("/proc/self/fd");
    return folder;
}

const TAccountDatabase gSystemAccounts;
std::atomic<const TAccountDatabase*> gAccounts { &gSystemAccounts };

enum class TZone { Above, Own };

struct TStep
{
    QByteArray Name;
    TZone Zone;
    // Not a name: the folder reached so far is the program's own.
    bool OwnFolderReached = false;
    // The name of one of the program's own folders: the folder itself must
    // stand there, never a link that leads to another.
    bool OwnName = false;
};

struct TFolderEntry
{
    TFileDescriptor Descriptor;
    QString Shown;
    TZone Zone;
    // Judged for this zone already.
    bool Judged = false;
    // Reached as one of the program's own names, so that its mode may be
    // changed; a folder reached by "..", or the root, is only taken as it is.
    bool ByOwnName = false;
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
        if (!IsSafeFolderAbove(status.st_uid, status.st_gid, status.st_mode, FWalk.User)) {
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
        if (!AEntry.ByOwnName) {
            const bool othersWrite = state == TSharedFolderState::Tighten;
            FFault = Fault(othersWrite ? TFolderSafety::Unsafe : TFolderSafety::Unusable, AEntry.Shown,
                othersWrite ? EACCES : EPERM);
            return false;
        }
        const TFileDescriptor readable = Reopened(AEntry.Descriptor.Get());
        if (!readable.IsOpen() || fchmod(readable.Get(), mode) != 0) {
            FFault = Fault(TFolderSafety::Unusable, AEntry.Shown, errno);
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
        // Whatever a link leads to, even /tmp, would be made the program's
        // own and closed to others.
        if (AStep.OwnName) {
            FFault = Fault(TFolderSafety::Unusable, shown, ELOOP);
            return false;
        }
        if (++FLinks > kMaxLinks) {
            FFault = Fault(TFolderSafety::Unusable, shown, ELOOP);
            return false;
        }
        // Read through the descriptor of the link just judged; a target
        // that fills the buffer may have been cut.
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = readlinkat(found.Get(), "", target.data(), size_t(target.size()));
        if (length < 0 || length >= target.size()) {
            FFault = Fault(TFolderSafety::Unusable, shown, length < 0 ? errno : ENAMETOOLONG);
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
        // be the folder made for the walk's user, and takes its mode exactly.
        if (AStatus.st_uid != FWalk.User) {
            FFault = Fault(TFolderSafety::Unsafe, shown, EACCES);
            return false;
        }
        const TFileDescriptor readable = Reopened(AFound.Get());
        if (!readable.IsOpen() || fchmod(readable.Get(), FWalk.MakeMode) != 0) {
            FFault = Fault(TFolderSafety::Unusable, shown, errno);
            return false;
        }
    }
    if (FStack.size() >= kMaxDepth) {
        FFault = Fault(TFolderSafety::Unusable, shown, ENAMETOOLONG);
        return false;
    }
    FStack.push_back({ std::move(AFound), shown, AStep.Zone, false, AStep.OwnName });
    return true;
}

TFolderReached TWalker::Run()
{
    QByteArray path = QFile::encodeName(FWalk.Path);
    // No name at all would make the current folder the program's own.
    if (FWalk.Own && path.isEmpty())
        return Fault(TFolderSafety::Unusable, FWalk.Path, EINVAL);
    if (!path.startsWith('/'))
        path = QFile::encodeName(QDir::currentPath()) + '/' + path;
    for (QByteArray& name : NamesOf(path))
        FSteps.push_back({ std::move(name), TZone::Above });
    if (FWalk.Own) {
        if (!FSteps.empty())
            FSteps.back().OwnName = true;
        FSteps.push_back({ {}, TZone::Own, true });
    }
    for (QByteArray& name : NamesOf(QFile::encodeName(FWalk.SubFolders)))
        FSteps.push_back({ std::move(name), FWalk.Own ? TZone::Own : TZone::Above, false, FWalk.Own });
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
    result.Descriptor = std::move(reached.Descriptor);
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

bool IsSafeFolderAbove(uid_t owner, gid_t group, mode_t mode, uid_t user)
{
    if (!IsTrustedOwner(owner, user))
        return false;
    if (owner == 0 && (mode & S_ISVTX) != 0)
        return true;
    if ((mode & S_IWOTH) != 0)
        return false;
    return (mode & S_IWGRP) == 0 || (owner == user && IsPrivateGroup(group, user));
}

std::optional<TAccountDatabase::TAccount> TAccountDatabase::Account(uid_t AUser) const
{
    passwd entry {};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(AUser, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    return TAccount { QByteArray(found->pw_name), found->pw_gid };
}

std::optional<TAccountDatabase::TGroup> TAccountDatabase::Group(gid_t AGroup) const
{
    group entry {};
    group* found = nullptr;
    std::vector<char> buffer(16384);
    // A group with many members needs more room.
    int error = 0;
    while ((error = getgrgid_r(AGroup, &entry, buffer.data(), buffer.size(), &found)) == ERANGE
        && buffer.size() < (1u << 24))
        buffer.resize(buffer.size() * 4);
    if (error != 0 || !found)
        return std::nullopt;
    TGroup result { QByteArray(found->gr_name), {} };
    for (char** member = found->gr_mem; member && *member; ++member)
        result.Members.emplace_back(*member);
    return result;
}

bool TAccountDatabase::IsOthersPrimaryGroup(gid_t AGroup, uid_t AUser) const
{
    // The account list is read by one thread at a time.
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    setpwent();
    bool found = false;
    while (const passwd* entry = getpwent())
        if (entry->pw_gid == AGroup && entry->pw_uid != AUser)
            found = true;
    endpwent();
    return found;
}

void UseDescriptorFolder(const QString& AFolder)
{
    DescriptorFolder() = AFolder.isEmpty() ? QStringLiteral("/proc/self/fd") : AFolder;
}

void UseAccountDatabase(const TAccountDatabase* ADatabase)
{
    gAccounts = ADatabase ? ADatabase : &gSystemAccounts;
}

bool IsPrivateGroup(gid_t AGroup, uid_t AUser)
{
    const TAccountDatabase& accounts = *gAccounts;
    const std::optional<TAccountDatabase::TAccount> account = accounts.Account(AUser);
    if (!account || account->Group != AGroup)
        return false;
    const std::optional<TAccountDatabase::TGroup> group = accounts.Group(AGroup);
    if (!group || group->Name != account->Name)
        return false;
    for (const QByteArray& member : group->Members)
        if (member != account->Name)
            return false;
    return !accounts.IsOthersPrimaryGroup(AGroup, AUser);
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
    const QString folder = QStringLiteral("%1/%2").arg(DescriptorFolder()).arg(ADescriptor);
    return AName.isEmpty() ? folder : folder + u'/' + AName;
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

TFileDescriptor OpenTemporaryFileAt(int AFolder, const QByteArray& AName, mode_t AMode, QByteArray& ATemporary)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        ATemporary = '.' + AName + '.';
        for (qsizetype i = 0; i < kTemporarySuffixLength; ++i)
            ATemporary += kLetters[QRandomGenerator::system()->bounded(int(sizeof(kLetters) - 1))];
        // Created with no leave for anyone, then given its mode exactly,
        // whatever the umask.
        TFileDescriptor file(
            openat(AFolder, ATemporary.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0));
        if (file.IsOpen()) {
            if (fchmod(file.Get(), AMode) == 0)
                return file;
            const int error = errno;
            unlinkat(AFolder, ATemporary.constData(), 0);
            errno = error;
            return TFileDescriptor();
        }
        if (errno != EEXIST)
            return file;
    }
    errno = EEXIST;
    return TFileDescriptor();
}

bool IsTemporaryNameOf(const QByteArray& AEntry, const QByteArray& AName)
{
    const QByteArray prefix = '.' + AName + '.';
    if (AEntry.size() != prefix.size() + kTemporarySuffixLength || !AEntry.startsWith(prefix))
        return false;
    for (qsizetype i = prefix.size(); i < AEntry.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(AEntry[i])))
            return false;
    return true;
}

int SaveFileAt(int AFolder, const QByteArray& AName, const QByteArray& AContent, mode_t AMode)
{
    QByteArray temporary;
    const TFileDescriptor file = OpenTemporaryFileAt(AFolder, AName, AMode, temporary);
    if (!file.IsOpen())
        return errno;
    int error = 0;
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
