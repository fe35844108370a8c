#pragma once

#include <QString>

// Access to the program's files. The machine's shared database is read by
// every user but written by its owner alone: a file that any user could
// write would let one of them plant texts for, or break the start of, all
// the others. What a user keeps for himself no one else may read.

// True when the grant succeeded or was not needed; never raises.
bool GrantEveryoneAccess(const QString& fileName);
// The system error number of making the file 0644, 0 for success; a
// missing file needs no grant.
int SetEveryoneFullAccess(const QString& fileName);
// Makes a folder 0700 or a file 0600; the system error number, 0 for
// success.
int RestrictToOwner(const QString& path);
