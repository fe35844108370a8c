#pragma once

#include "platform/FileDescriptor.h"

#include <QByteArray>
#include <QString>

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

// What a user may do with one of the program's own folders, by its owner and
// mode: use it as it is, first close it to writing by group and others (his
// own), or keep out, since someone else may change what lies in it. Root's
// folder is trusted as long as root alone writes it.
enum class TSharedFolderState { Safe, Tighten, Unsafe };
TSharedFolderState ClassifySharedFolder(uid_t owner, mode_t mode, uid_t user);
// Whether a folder may lie on the way to the program's own: root's or the
// user's, written by no one else, or root's with the sticky bit (like /tmp),
// where no one removes or renames what is not his.
bool IsSafeFolderAbove(uid_t owner, mode_t mode, uid_t user);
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
    // every folder is judged as one on the way.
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
    // The folder reached, open for reading, when safe.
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

// The user's own regular file or folder AName in AFolder gets AFileMode or
// AFolderMode exactly, on what was opened there without following a link:
// ELOOP for a link, EPERM for another's or for neither a file nor a folder,
// ENOENT when missing; 0 when done.
[[nodiscard]] int SetOwnModeAt(int AFolder, const QByteArray& AName, mode_t AFileMode, mode_t AFolderMode);
// The same for a path: its folder is walked to as WalkToFolder does, as one
// on the way.
[[nodiscard]] int SetOwnMode(const QString& APath, mode_t AFileMode, mode_t AFolderMode);

// Makes the one folder APath with exactly AMode in the folder walked to, and
// checks what it made through its own descriptor: a folder of the running
// user's own, not a link. EEXIST when something already stands there.
[[nodiscard]] int MakeFolder(const QString& APath, mode_t AMode, TFileDescriptor* AMade = nullptr);

// Writes AContent as the file AName in AFolder with exactly AMode: first to a
// new file of a fresh name, then renamed over AName. 0 or the system error
// number; on failure AName keeps what it had.
[[nodiscard]] int SaveFileAt(int AFolder, const QByteArray& AName, const QByteArray& AContent, mode_t AMode);
