#pragma once

#include <QString>

// Opens a file shared by all users of the machine to every one of them:
// read and write for owner, group and others.

// True when the grant succeeded or was not needed; never raises.
bool GrantEveryoneAccess(const QString& fileName);
// The system error number of the grant, 0 for success; a missing file
// needs no grant.
int SetEveryoneFullAccess(const QString& fileName);
