/*
 * Turns the results of SetOwnMode and WalkToFolder into the callers' answers, where a missing file
 * or folder (ENOENT) counts as success.
 */
#include "Acl.h"

#include <cerrno>

int SetEveryoneFullAccess(const QString& fileName)
{
    const int result = SetOwnMode(fileName, kSharedFileMode, kSharedFolderMode);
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

TFolderCheck SecureFolderPath(const QString& ownFolder, const QString& subFolders, uid_t user)
{
    TFolderWalk walk;
    walk.Path = ownFolder;
    walk.SubFolders = subFolders;
    walk.User = user;
    const TFolderReached reached = WalkToFolder(walk);
    switch (reached.Safety) {
    case TFolderSafety::Safe:
        break;
    case TFolderSafety::Unsafe:
        return { TFolderSafety::Unsafe, reached.Folder, 0 };
    case TFolderSafety::Unusable:
        if (reached.Error != ENOENT)
            return { TFolderSafety::Unusable, reached.Folder, reached.Error };
        break;
    }
    // Safe, no folder and error 0, both when the walk reached its end and when it stopped at a
    // missing folder.
    return {};
}
