#pragma once

#include "platform/DateTime.h"
#include "platform/WindowPlacement.h"

#include <QFileDevice>
#include <QString>

class QWidget;

// Whether a Windows version is Vista (6.0, build 6000 on) or 7 (6.1, build 7600 on).
bool IsVistaOrWin7(int majorVersion, int minorVersion, int buildNumber);
// The same question of the running system; never true off Windows.
bool IsVistaOrWin7();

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

// The program's main window, which registers itself when built; any other
// main window (the exam window, the update window) is not it. Forgotten
// when the window is destroyed.
void SetMainForm(QWidget* form);
QWidget* MainForm();
// The program's window that was active last; the base forms report
// themselves on activation. It stays known while the program is in the
// background, when no window of it is active.
void SetActiveForm(QWidget* form);

// The window that owns message boxes and dialogs: the active window, else
// the active form (a modal dialog in front, else the window that was active
// last while it is still shown), else the main form.
QWidget* GetOwnerWindow();
