#include "Acl.h"

#include "platform/FileDescriptor.h"
#include "platform/OwnFolders.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <deque>

namespace {

constexpr mode_t kOwnerWritesEveryoneReads = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;
constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;
constexpr mode_t kOwnerFileOnly = S_IRUSR | S_IWUSR;
// As many links as the system itself follows in one path.
constexpr int kMaxLinks = 40;

bool IsTrustedOwner(uid_t owner, uid_t user)
{
    return owner == 0 || owner == user;
}

QList<QByteArray> NamesOf(const QByteArray& APath)
{
    QList<QByteArray> names;
    for (const QByteArray& name : APath.split('/'))
        if (!name.isEmpty())
            names.append(name);
    return names;
}

QString Joined(const QString& AFolder, const QByteArray& AName)
{
    return (AFolder.endsWith(u'/') ? AFolder : AFolder + u'/') + QFile::decodeName(AName);
}

TFolderCheck Unsafe(const QString& AFolder)
{
    return { TFolderSafety::Unsafe, AFolder, 0 };
}

TFolderCheck Unusable(const QString& AFolder, int AError)
{
    return { TFolderSafety::Unusable, AFolder, AError };
}

} // namespace

int SetEveryoneFullAccess(const QString& fileName)
{
    const int result = SetOwnMode(fileName, kOwnerWritesEveryoneReads, kSharedFolderMode);
    return result == ENOENT ? 0 : result;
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
    return SetOwnMode(path, kOwnerFileOnly, kOwnFolderMode);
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

bool IsSafeFolderAbove(uid_t owner, mode_t mode, uid_t user)
{
    if (!IsTrustedOwner(owner, user))
        return false;
    return (mode & kOthersWrite) == 0 || (owner == 0 && (mode & S_ISVTX) != 0);
}

TFolderCheck SecureFolderPath(const QString& ownFolder, const QString& subFolders, uid_t user)
{
    struct TStep
    {
        QByteArray Name;
        bool Own;
    };
    std::deque<TStep> steps;
    const QList<QByteArray> above = NamesOf(QFile::encodeName(QFileInfo(ownFolder).absoluteFilePath()));
    for (qsizetype i = 0; i < above.size(); ++i)
        steps.push_back({ above[i], i + 1 == above.size() });
    for (const QByteArray& name : NamesOf(QFile::encodeName(subFolders)))
        steps.push_back({ name, true });

    const QString root = QStringLiteral("/");
    TFileDescriptor folder(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat status {};
    if (!folder.IsOpen() || fstat(folder.Get(), &status) != 0)
        return Unusable(root, errno);
    if (!IsSafeFolderAbove(status.st_uid, status.st_mode, user))
        return Unsafe(root);
    QString shown = root;
    int links = 0;
    while (!steps.empty()) {
        const TStep step = steps.front();
        steps.pop_front();
        const QString path = Joined(shown, step.Name);
        if (fstatat(folder.Get(), step.Name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? TFolderCheck {} : Unusable(path, errno);
        if (S_ISLNK(status.st_mode)) {
            // Whoever owns a link may point it elsewhere at any moment.
            if (!IsTrustedOwner(status.st_uid, user))
                return Unsafe(path);
            if (++links > kMaxLinks)
                return Unusable(path, ELOOP);
            QByteArray target(PATH_MAX, Qt::Uninitialized);
            const ssize_t length = readlinkat(folder.Get(), step.Name.constData(), target.data(), size_t(target.size()));
            if (length < 0)
                return Unusable(path, errno);
            target.truncate(length);
            const QList<QByteArray> names = NamesOf(target);
            for (qsizetype i = names.size() - 1; i >= 0; --i)
                steps.push_front({ names[i], step.Own && i + 1 == names.size() });
            if (target.startsWith('/')) {
                folder = TFileDescriptor(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (!folder.IsOpen())
                    return Unusable(root, errno);
                shown = root;
            }
            continue;
        }
        if (!S_ISDIR(status.st_mode))
            return Unusable(path, ENOTDIR);
        bool tighten = false;
        if (!step.Own) {
            if (!IsSafeFolderAbove(status.st_uid, status.st_mode, user))
                return Unsafe(path);
        } else {
            const TSharedFolderState state = ClassifySharedFolder(status.st_uid, status.st_mode, user);
            if (state == TSharedFolderState::Unsafe)
                return Unsafe(path);
            tighten = state == TSharedFolderState::Tighten;
        }
        // Only a folder opened for reading takes a mode change.
        TFileDescriptor next(openat(folder.Get(), step.Name.constData(),
            (tighten ? O_RDONLY : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat opened {};
        if (!next.IsOpen() || fstat(next.Get(), &opened) != 0)
            return Unusable(path, errno);
        // Replaced between the look and the open.
        if (opened.st_dev != status.st_dev || opened.st_ino != status.st_ino || opened.st_uid != status.st_uid)
            return Unsafe(path);
        if (tighten && fchmod(next.Get(), opened.st_mode & 07777 & ~kOthersWrite) != 0)
            return Unusable(path, errno);
        folder = std::move(next);
        shown = path;
    }
    return {};
}
