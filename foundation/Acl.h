#pragma once

#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

// Access to the program's files. The machine's shared database is read by
// every user but written by its owner alone: a file that any user could
// write would let one of them plant texts for, or break the start of, all
// the others. What a user keeps for himself no one else may read.

// The modes of the folders the program makes: in the machine's folder
// everyone reads and enters them, in the user's own no one else does.
constexpr mode_t kSharedFolderMode = S_IRWXU | S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH;
constexpr mode_t kOwnFolderMode = S_IRWXU;

// True when the grant succeeded or was not needed; never raises.
bool GrantEveryoneAccess(const QString& fileName);
// The system error number of making the file 0644 (a folder 0755), 0 for
// success; a missing file needs no grant. Only the user's own file or
// folder is changed, never what a link leads to.
int SetEveryoneFullAccess(const QString& fileName);
// Makes the user's own folder 0700 or file 0600, not through a link; the
// system error number, 0 for success.
int RestrictToOwner(const QString& path);

// What this user may do with a shared folder, by its owner and mode: use it
// as it is, first close it to writing by group and others (his own), or keep
// out, since someone else may change what lies in it. Root's folder is
// trusted as long as root alone writes it.
enum class TSharedFolderState { Safe, Tighten, Unsafe };
TSharedFolderState ClassifySharedFolder(uid_t owner, mode_t mode, uid_t user);
// Whether a folder above the program's own may lie on the way to it: root's
// or the user's, written by no one else, or root's with the sticky bit
// (like /tmp), where no one removes or renames what is not his.
bool IsSafeFolderAbove(uid_t owner, mode_t mode, uid_t user);

enum class TFolderSafety {
    Safe,
    // Someone else may change what lies in the folder.
    Unsafe,
    // The folder could not be examined, or not closed to others.
    Unusable
};

struct TFolderCheck
{
    TFolderSafety Safety = TFolderSafety::Safe;
    // The folder that is not safe, and the system error number that made it
    // unusable.
    QString Folder;
    int Error = 0;
};

// Walks from the root down to ownFolder and on through its subFolders
// ("a/b"), looking at each name without following it first. The folders
// above ownFolder must be safe above it; ownFolder and its sub-folders are
// the program's own and are treated as ClassifySharedFolder says, closing
// the user's own to others. A link is followed only when root or the user
// owns it; the folders it leads to are checked in its place. A missing
// folder holds nothing that others could have planted: the walk ends there
// as safe.
TFolderCheck SecureFolderPath(const QString& ownFolder, const QString& subFolders, uid_t user);
