#pragma once

#include "platform/DateTime.h"
#include "platform/WindowPlacement.h"

#include <QString>

class QWidget;

// Whether a Windows version is Vista (6.0, build 6000 on) or 7 (6.1, build 7600 on).
bool IsVistaOrWin7(int majorVersion, int minorVersion, int buildNumber);
// The same question of the running system; never true off Windows.
bool IsVistaOrWin7();

// Creates that one level when it is missing; a failure shows later, when
// the folder is used.
void CreateDirIfMissing(const QString& path);

// Per-user settings folder and all-users data folder, each with a trailing
// separator. The all-users one is QOR_COMMON_APPDATA when set, else the
// machine's data folder when this user may write there, else the per-user
// data folder.
QString GetAppDataFolder();
QString GetCommonAppDataFolder();

struct TCommonAppDataFolder
{
    QString Path;
    // False for the per-user fallback, which lies in the user's home.
    bool MachineWide = true;
};
// GetCommonAppDataFolder together with where it was found. The machine's
// data folder is /var/lib, or QOR_MACHINE_APPDATA when set (for tests).
TCommonAppDataFolder LocateCommonAppDataFolder();

// Trims characters up to the blank (U+0000 to U+0020) from both ends and
// appends the path separator unless the text already ends with one. The
// separator here is '/'; the name is kept because callers know it by it.
QString AddTrailingBackslash(const QString& text);

// The file's creation time in UTC (its modification time where the file
// system keeps no creation time). Raises EFOpenError for a missing file.
TDateTime GetFileCreationTime(const QString& fileName);

template <typename T>
void FreeObjectAndNil(T*& object)
{
    T* doomed = object;
    object = nullptr;
    delete doomed;
}

// The window that owns message boxes and dialogs: the active window, else
// the active modal dialog, else the program's main window.
QWidget* GetOwnerWindow();
