#pragma once

#include <QString>

#include <sys/types.h>

// Access to the program's files. The machine's shared database is read by
// every user but written by its owner alone: a file that any user could
// write would let one of them plant texts for, or break the start of, all
// the others. What a user keeps for himself no one else may read.

// True when the grant succeeded or was not needed; never raises.
bool GrantEveryoneAccess(const QString& fileName);
// The system error number of making the file 0644 (a folder 0755), 0 for
// success; a missing file needs no grant.
int SetEveryoneFullAccess(const QString& fileName);
// Makes a folder 0700 or a file 0600; the system error number, 0 for
// success.
int RestrictToOwner(const QString& path);

// What this user may do with a shared folder, by its owner and mode: use it
// as it is, first close it to writing by group and others (his own), or keep
// out, since someone else may change what lies in it. Root's folder is
// trusted as long as root alone writes it.
enum class TSharedFolderState { Safe, Tighten, Unsafe };
TSharedFolderState ClassifySharedFolder(uid_t owner, mode_t mode, uid_t user);
// Whether no one but the user (the running one: geteuid) and root may write
// the folder, closing it to group and others first when it is the user's. A
// missing folder holds nothing that others could have planted and counts as
// safe.
bool SecureSharedFolder(const QString& folder, uid_t user);
