#pragma once

#include <QString>

#include <sys/types.h>

// Folders and modes set without trusting the umask or a link the program did
// not make. Each function returns 0 or the system error number.

// Makes the one folder APath with exactly AMode and checks that what it made
// is a folder of the running user's own, not a link put in its place. EEXIST
// when something already stands there.
[[nodiscard]] int MakeFolder(const QString& APath, mode_t AMode);

// Makes every missing folder of APath as MakeFolder does. Folders that exist
// are used as they are; a link among them only when root or the running user
// owns it (ELOOP otherwise), and a file in the way gives ENOTDIR.
[[nodiscard]] int MakeFolderPath(const QString& APath, mode_t AMode);

// Sets the permission bits of the running user's own regular file (AFileMode)
// or folder (AFolderMode) exactly. What stands under the name is opened
// without following a link, so only that is changed: ELOOP for a link, EPERM
// for another's or for neither a file nor a folder, ENOENT when missing.
[[nodiscard]] int SetOwnMode(const QString& APath, mode_t AFileMode, mode_t AFolderMode);
