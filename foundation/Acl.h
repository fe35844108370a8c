#pragma once

#include "platform/FolderWalk.h"

#include <QString>

#include <sys/types.h>

// Access to the program's files. The machine's shared database is read by
// every user but written by its owner alone: a file that any user could
// write would let one of them plant texts for, or break the start of, all
// the others. What a user keeps for himself no one else may read.

// True when the grant succeeded or was not needed; never raises.
bool GrantEveryoneAccess(const QString& fileName);
// The system error number of making the file 0644 (a folder 0755), 0 for
// success; a missing file needs no grant. Only the user's own file or
// folder is changed, never what a link leads to.
int SetEveryoneFullAccess(const QString& fileName);

struct TFolderCheck
{
    TFolderSafety Safety = TFolderSafety::Safe;
    // The folder that is not safe, and the system error number that made it
    // unusable.
    QString Folder;
    int Error = 0;
};

// The walk to ownFolder and on through its subFolders ("a/b"), as
// WalkToFolder goes: the folders above ownFolder must be safe above it;
// ownFolder and its sub-folders are the program's own and are treated as
// ClassifySharedFolder says, closing the user's own to others. A missing
// folder holds nothing that others could have planted: the walk ends there
// as safe.
TFolderCheck SecureFolderPath(const QString& ownFolder, const QString& subFolders, uid_t user);
