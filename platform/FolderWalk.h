#pragma once

#include "platform/FileDescriptor.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

// Folders and files reached once, name by name through descriptors, and used
// through what was reached: a name is never looked up again, so a link or a
// folder swapped in later changes nothing. Modes are set exactly, never left
// to the umask, and only through a descriptor.

// In the machine's folder everyone reads and enters, its owner alone writes;
// in the user's own no one else does anything.
constexpr mode_t kSharedFolderMode = S_IRWXU | S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH;
constexpr mode_t kOwnFolderMode = S_IRWXU;
constexpr mode_t kSharedFileMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;
constexpr mode_t kOwnFileMode = S_IRUSR | S_IWUSR;
constexpr mode_t kOwnProgramMode = S_IRWXU;

// The accounts and groups the system knows, as far as the walk asks about
// them; tests describe their own.
class TAccountDatabase
{
public:
    struct TAccount
    {
        QByteArray Name;
        gid_t Group = 0;
    };
    struct TGroup
    {
        QByteArray Name;
        std::vector<QByteArray> Members;
    };
    virtual ~TAccountDatabase() = default;
    virtual std::optional<TAccount> Account(uid_t AUser) const;
    virtual std::optional<TGroup> Group(gid_t AGroup) const;
    // Whether an account other than AUser has AGroup as its primary group.
    virtual bool IsOthersPrimaryGroup(gid_t AGroup, uid_t AUser) const;
};
// The database the walk asks; null restores the system's.
void UseAccountDatabase(const TAccountDatabase* ADatabase);
// Whether AGroup is AUser's private group, which no one else can use: his
// primary group, named as he is, with no other member and no other account
// in it.
bool IsPrivateGroup(gid_t AGroup, uid_t AUser);

// What a user may do with one of the program's own folders, by its owner and
// mode: use it as it is, first close it to writing by group and others (his
// own), or keep out, since someone else may change what lies in it. Root's
// folder is trusted as long as root alone writes it.
enum class TSharedFolderState { Safe, Tighten, Unsafe };
TSharedFolderState ClassifySharedFolder(uid_t owner, mode_t mode, uid_t user);
// Whether a folder may lie on the way to the program's own: root's or the
// user's, written by no one else (the group's write counts for nothing when
// it is the user's private group), or root's with the sticky bit (like
// /tmp), where no one removes or renames what is not his.
bool IsSafeFolderAbove(uid_t owner, gid_t group, mode_t mode, uid_t user);
// Whether a link may be followed: whoever owns one may point it elsewhere.
bool IsTrustedOwner(uid_t owner, uid_t user);

enum class TFolderSafety {
    Safe,
    // Someone else may change what lies in the folder.
    Unsafe,
    // The folder could not be reached, made or closed to others.
    Unusable
};

struct TFolderWalk
{
    // Walked from the root (a relative path from the current folder). ".."
    // leaves the folder actually reached, never a name of the text.
    QString Path;
    // Names below Path ("a/b"), walked on from it.
    QString SubFolders;
    // Whose the walk is: his and root's links are followed, his and root's
    // folders trusted.
    uid_t User = geteuid();
    // Whether the folder Path reaches and its sub-folders are the program's
    // own, judged by ClassifySharedFolder and closed when the user's; else
    // every folder is judged as one on the way. An own folder must stand at
    // its name: a link there is refused (ELOOP), an empty Path too (EINVAL),
    // and a folder reached by ".." or the root is never given another mode.
    bool Own = true;
    // Made when missing, with exactly this mode; 0 makes nothing.
    mode_t MakeMode = 0;
    // The user's own folders of the program get exactly this mode; 0 only
    // takes others' leave to write.
    mode_t OwnMode = 0;
};

struct TFolderReached
{
    TFolderSafety Safety = TFolderSafety::Safe;
    // The folder or link at fault, and the system error number: ENOENT for
    // a missing folder when none is made, ELOOP for a link not followed.
    QString Folder;
    int Error = 0;
    // The folder reached, when safe: a path-only descriptor, for reaching
    // what lies in it (an execute-only folder is reached too).
    TFileDescriptor Descriptor;

    bool IsSafe() const { return Safety == TFolderSafety::Safe; }
};

TFolderReached WalkToFolder(const TFolderWalk& AWalk);

struct TFileInFolder
{
    TFolderReached Folder;
    QByteArray Name;
};

// The folder of the file AFileName, walked to as AWalk says with the
// file's folder as its Path, and the file's name in it: EISDIR for a path
// that ends in no name of a file ("..", "/").
TFileInFolder WalkToFileFolder(const QString& AFileName, TFolderWalk AWalk);

// A path that reaches ADescriptor's folder (and AName in it) through the
// descriptor itself, for interfaces that take only names: valid while the
// descriptor stays open.
QString DescriptorPath(int ADescriptor, const QString& AName = QString());
// Where the system shows the process's descriptors ("/proc/self/fd"), for
// tests of a system without it; empty restores it.
void UseDescriptorFolder(const QString& AFolder);

// A new file beside AName in AFolder, of a fresh hidden name that tells
// whose it is ("." AName "." and six letters or digits), created
// exclusively, never through a link, with exactly AMode; ATemporary gets
// its name. Not open on failure, with errno set.
TFileDescriptor OpenTemporaryFileAt(int AFolder, const QByteArray& AName, mode_t AMode, QByteArray& ATemporary);
// Whether AEntry is a name OpenTemporaryFileAt gives for AName.
bool IsTemporaryNameOf(const QByteArray& AEntry, const QByteArray& AName);

// Writes AContent as the file AName in AFolder with exactly AMode: first to a
// new file of a fresh name, then renamed over AName, which replaces a link
// without writing through it. 0 or the system error number; on failure
// AName keeps what it had.
[[nodiscard]] int SaveFileAt(int AFolder, const QByteArray& AName, const QByteArray& AContent, mode_t AMode);
