#pragma once

#include "foundation/Routines.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>

class QWidget;
class TIniFile;

// The main window's bounds in the geometry Qt reports for it (the client
// area), so that storing what was restored gives the same numbers.
struct TMainFormPlacement
{
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;

    bool operator==(const TMainFormPlacement&) const = default;
};

// 800 x 400 centred on the screen, halves rounded to the even neighbour.
TMainFormPlacement DefaultMainFormPlacement(const QSize& screenSize);
// Width and height cut to the screen, then left and top moved into
// 0 .. screen size - window size. A window size of 0 or less stays; the
// window's minimum size takes over when it is applied.
TMainFormPlacement ClampMainFormPlacement(const TMainFormPlacement& placement, const QSize& screenSize);

struct TServerAddress
{
    QString ServerName;
    int32_t Port = 0;

    bool operator==(const TServerAddress&) const = default;
};

// The first command-line argument applied to the current server: "name",
// "name:port" or the updater's "update_success", which changes nothing. The
// name loses blanks at both ends and line breaks become blanks; a port that
// is no number keeps the current one.
TServerAddress ApplyCommandLineArgument(const QString& argument, const TServerAddress& current);

QSize PrimaryScreenSize();

// "client.ini" in the "Qor Testing System" folder of the per-user settings
// folder, where the registry store keeps its file too.
QString GetSettingsFileName(const QString& appDataFolder = GetAppDataFolder());

// What the client remembers between runs: the testing server, the servers
// connected to, the connection time limit (only stored) and the main
// window's placement. Reading and writing "client.ini" reports no errors to
// the user. Its folder is walked to once for each load and each save (the
// save makes it, with its missing parents, closed to others from the first
// moment) and the file is read and saved only through it. A file that is
// there but cannot be read (see TIniFile::ReadFault), or one in a folder
// that others may change, gives the defaults and is never saved over by
// this object, so that the server and the recent servers it holds outlive
// the run.
class TClientSettings
{
public:
    // The screen is the one the main window is placed on and clamped to.
    explicit TClientSettings(const QSize& screenSize = PrimaryScreenSize());

    void LoadFromFile(const QString& fileName);
    void SaveToFile(const QString& fileName) const;
    void LoadFromIni(const TIniFile& ini);
    void SaveToIni(TIniFile& ini) const;

    // A maximised placement maximises the window and applies nothing else.
    void RestoreMainFormPosition(QWidget* form) const;
    // A maximised window leaves its last normal bounds as they were.
    void StoreMainFormPosition(const QWidget* form);

    // The first argument (the program's own name not among them), if any.
    void ParseCommandLine(const QStringList& arguments);

    // Trimmed; stored and written as it was set.
    QString ServerHostName() const;
    void SetServerHostName(const QString& value) { FServerHostName = value; }
    int32_t ServerPort() const { return FServerPort; }
    void SetServerPort(int32_t value) { FServerPort = value; }
    int32_t ConnectingTimeLimit() const { return FConnectingTimeLimit; }
    void SetConnectingTimeLimit(int32_t value) { FConnectingTimeLimit = value; }
    QStringList& RecentServers() { return FRecentServers; }
    const QStringList& RecentServers() const { return FRecentServers; }

    TMainFormPlacement MainFormPlacement() const;
    bool Maximized() const { return FMaximized; }

private:
    void SetMainFormPlacement(const TMainFormPlacement& placement);

    QSize FScreenSize;
    QString FServerHostName;
    int32_t FServerPort = 2424;
    int32_t FConnectingTimeLimit = 25;
    QStringList FRecentServers;
    int32_t FMainFormLeft = 0;
    int32_t FMainFormTop = 0;
    int32_t FMainFormWidth = 800;
    int32_t FMainFormHeight = 400;
    bool FMaximized = false;
    // Found unreadable by LoadFromFile.
    QString FUnreadableFile;
};
