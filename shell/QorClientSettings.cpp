/*
 * Loads, holds and saves the client's settings in an INI file: server name and port, connection
 * time limit, recent servers and main window placement. Free helpers hold the arithmetic and
 * parsing (default and clamped placement, record numbers, the command-line address), so the
 * TClientSettings methods stay thin. LoadFromFile and SaveToFile reach the file through
 * TProgramFolder and hand it to LoadFromIni and SaveToIni. Placement is clamped to FScreenSize
 * both when read from the file and when applied to a window. FUnreadableFile, set by a failed
 * load, is shared with SaveToFile, which then leaves that file untouched.
 */
#include "QorClientSettings.h"

#include "foundation/LocalizationUtils.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace {

const QString kApplication = QStringLiteral("Application");
const QString kPlacement = QStringLiteral("Placement");
const QString kRecentServers = QStringLiteral("Recent Servers");
const QString kServerName = QStringLiteral("ServerName");
const QString kPort = QStringLiteral("Port");
const QString kConnectingTimeLimit = QStringLiteral("ConnectingTimeLimit");
const QString kMainFormLeft = QStringLiteral("MainFormLeft");
const QString kMainFormTop = QStringLiteral("MainFormTop");
const QString kMainFormWidth = QStringLiteral("MainFormWidth");
const QString kMainFormHeight = QStringLiteral("MainFormHeight");
const QString kMaximized = QStringLiteral("Maximized");
const QString kCount = QStringLiteral("Count");
// The prefix of the numbered recent-server keys, SerRec1 to SerRecN.
const QString kServerRecord = QStringLiteral("SerRec");

constexpr int32_t kDefaultWidth = 800;
constexpr int32_t kDefaultHeight = 400;

// Example: a 1366-wide screen and an 800-wide window give 283; for 1365, 282.5 rounds to the even
// 282 under the default rounding mode.
int32_t CentredStart(int screenExtent, int windowExtent)
{
    return int32_t(std::nearbyint((double(screenExtent) - windowExtent) / 2));
}

// Computed in 64 bits: a stored size far below zero must not overflow the
// bound, and the result lies between the two 32-bit inputs.
int32_t ClampStart(int32_t start, int32_t extent, int screenExtent)
{
    // Example with a 1920 screen and an 800 extent: last is 1120, so a start of 1500 gives 1120
    // and a start of -30 gives 0.
    if (start < 0)
        return 0;
    const int64_t last = int64_t(screenExtent) - extent;
    return int64_t(start) > last ? int32_t(last) : start;
}

// The number of a "SerRec" key as Windows would look it up: decimal without
// leading zeros, from 1 to count.
std::optional<int32_t> ServerRecordNumber(const QString& key, int32_t count)
{
    // The match is case-insensitive, so "serrec3" counts as record 3.
    if (!key.startsWith(kServerRecord, Qt::CaseInsensitive))
        return std::nullopt;
    const QStringView digits = QStringView(key).sliced(kServerRecord.size());
    // Examples: "SerRec03" and "SerRec0" are refused for the leading zero, and 11 digits or more
    // are refused before any arithmetic.
    if (digits.isEmpty() || digits.size() > 10 || digits.front() == u'0')
        return std::nullopt;
    // Ten digits fit in 64 bits, so the compare with count cannot overflow.
    int64_t number = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        number = number * 10 + (c.unicode() - u'0');
    }
    if (number > count)
        return std::nullopt;
    return int32_t(number);
}

QString WithoutLineBreaks(QString text)
{
    // Example: "a\r\nb" becomes "a  b", so the name stays on one INI line.
    return text.replace(u'\r', u' ').replace(u'\n', u' ');
}

} // namespace

TMainFormPlacement DefaultMainFormPlacement(const QSize& screenSize)
{
    return { CentredStart(screenSize.width(), kDefaultWidth), CentredStart(screenSize.height(), kDefaultHeight),
             kDefaultWidth, kDefaultHeight };
}

TMainFormPlacement ClampMainFormPlacement(const TMainFormPlacement& placement, const QSize& screenSize)
{
    TMainFormPlacement clamped = placement;
    // The size is cut first, so ClampStart's upper bound uses the clamped size.
    clamped.Width = std::min<int32_t>(placement.Width, screenSize.width());
    clamped.Height = std::min<int32_t>(placement.Height, screenSize.height());
    clamped.Left = ClampStart(placement.Left, clamped.Width, screenSize.width());
    clamped.Top = ClampStart(placement.Top, clamped.Height, screenSize.height());
    return clamped;
}

TServerAddress ApplyCommandLineArgument(const QString& argument, const TServerAddress& current)
{
    if (argument == QStringLiteral("update_success"))
        return current;
    // split always yields at least one piece, so pieces[0] exists and an empty argument gives an
    // empty name; pieces after the second are ignored. Example: "host:2500" sets port 2500, and
    // "host:abc" keeps the current port.
    const QStringList pieces = argument.split(u':');
    TServerAddress result = current;
    result.ServerName = WithoutLineBreaks(TrimBlanks(pieces[0]));
    if (pieces.size() >= 2) {
        if (const std::optional<int32_t> port = ParseIniInteger(TrimBlanks(pieces[1])))
            result.Port = *port;
    }
    return result;
}

QSize PrimaryScreenSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, the default window size is used as the screen size.
    return screen ? screen->geometry().size() : QSize(kDefaultWidth, kDefaultHeight);
}

QString GetSettingsFileName(const QString& appDataFolder)
{
    return AddTrailingBackslash(appDataFolder) + QStringLiteral("Qor Testing System/client.ini");
}

TClientSettings::TClientSettings(const QSize& screenSize)
    : FScreenSize(screenSize)
{
    // Defaults are centred on the given screen before any file is read, and they serve as the
    // fallbacks of LoadFromIni.
    SetMainFormPlacement(DefaultMainFormPlacement(screenSize));
}

void TClientSettings::LoadFromFile(const QString& fileName)
{
    // Passes false, unlike SaveToFile's true, so loading does not make the folder.
    TProgramFile place = TProgramFolder::OwnFile(fileName, false);
    // A folder that is missing holds no settings; one that others may
    // change holds none to trust, and is not written to later.
    if (!place.Folder.IsSafe()) {
        // A missing folder is not marked unreadable, so a later save may create the file there.
        if (place.Folder.Error() != ENOENT)
            FUnreadableFile = fileName;
        return;
    }
    const TIniFile ini(std::move(place.Folder), std::move(place.Name));
    // A read fault still falls through to LoadFromIni, whose reads each fall back to the current
    // value.
    if (!ini.ReadFault().isEmpty())
        FUnreadableFile = fileName;
    LoadFromIni(ini);
}

void TClientSettings::SaveToFile(const QString& fileName) const
{
    // Even when it can be read by now: the settings in memory never held
    // what it holds.
    if (!FUnreadableFile.isEmpty() && fileName == FUnreadableFile)
        return;
    // Passes true, which lets the save make the folder.
    TProgramFile place = TProgramFolder::OwnFile(fileName, true);
    if (!place.Folder.IsSafe())
        return;
    TIniFile ini(std::move(place.Folder), std::move(place.Name));
    SaveToIni(ini);
    // Settings that cannot be saved are not worth a message; the next run
    // starts from the defaults.
    static_cast<void>(ini.UpdateFile());
}

void TClientSettings::LoadFromIni(const TIniFile& ini)
{
    // The current fields are the defaults, so missing keys keep the constructor's centred
    // placement; the stored rectangle is clamped to the screen before it is kept.
    const TMainFormPlacement stored { ini.ReadInteger(kPlacement, kMainFormLeft, FMainFormLeft),
                                      ini.ReadInteger(kPlacement, kMainFormTop, FMainFormTop),
                                      ini.ReadInteger(kPlacement, kMainFormWidth, FMainFormWidth),
                                      ini.ReadInteger(kPlacement, kMainFormHeight, FMainFormHeight) };
    FMaximized = ini.ReadBool(kPlacement, kMaximized, FMaximized);
    SetMainFormPlacement(ClampMainFormPlacement(stored, FScreenSize));

    FServerHostName = ini.ReadString(kApplication, kServerName, FServerHostName);
    FServerPort = ini.ReadInteger(kApplication, kPort, FServerPort);
    FConnectingTimeLimit = ini.ReadInteger(kApplication, kConnectingTimeLimit, FConnectingTimeLimit);

    // Only the records the section holds are visited, in number order, so a
    // huge Count costs nothing; empty records are skipped.
    const int32_t count = ini.ReadInteger(kRecentServers, kCount, 0);
    // Example: Count=3 with SerRec3=b, SerRec1=a and SerRec5=c gives a then b; SerRec5 lies beyond
    // the count.
    std::vector<std::pair<int32_t, QString>> records;
    for (TIniFile::TValue& value : ini.ReadSectionValues(kRecentServers)) {
        const std::optional<int32_t> number = ServerRecordNumber(value.Key, count);
        if (number && !value.Value.isEmpty())
            records.emplace_back(*number, std::move(value.Value));
    }
    // Sorting by number makes the order of the keys in the file irrelevant.
    std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& record : records)
        FRecentServers.append(std::move(record.second));
}

void TClientSettings::SaveToIni(TIniFile& ini) const
{
    ini.WriteString(kApplication, kServerName, FServerHostName);
    ini.WriteInteger(kApplication, kPort, FServerPort);
    ini.WriteInteger(kApplication, kConnectingTimeLimit, FConnectingTimeLimit);

    ini.WriteInteger(kPlacement, kMainFormLeft, FMainFormLeft);
    ini.WriteInteger(kPlacement, kMainFormTop, FMainFormTop);
    ini.WriteInteger(kPlacement, kMainFormWidth, FMainFormWidth);
    ini.WriteInteger(kPlacement, kMainFormHeight, FMainFormHeight);
    ini.WriteBool(kPlacement, kMaximized, FMaximized);

    // Records beyond the count stay in the file, unread.
    ini.WriteInteger(kRecentServers, kCount, int32_t(FRecentServers.size()));
    // Numbered from 1, matching what ServerRecordNumber accepts on the next load.
    for (qsizetype i = 0; i < FRecentServers.size(); ++i)
        ini.WriteString(kRecentServers, kServerRecord + QString::number(i + 1), FRecentServers[i]);
}

void TClientSettings::RestoreMainFormPosition(QWidget* form) const
{
    if (FMaximized) {
        form->setWindowState(form->windowState() | Qt::WindowMaximized);
        return;
    }
    // StoreMainFormPosition keeps bounds unclamped, so they are clamped here before use.
    const TMainFormPlacement placement = ClampMainFormPlacement(MainFormPlacement(), FScreenSize);
    form->setGeometry(placement.Left, placement.Top, placement.Width, placement.Height);
}

void TClientSettings::StoreMainFormPosition(const QWidget* form)
{
    FMaximized = form->isMaximized();
    if (FMaximized)
        return;
    const QRect bounds = form->geometry();
    SetMainFormPlacement({ bounds.left(), bounds.top(), bounds.width(), bounds.height() });
}

void TClientSettings::ParseCommandLine(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return;
    const TServerAddress address = ApplyCommandLineArgument(arguments[0], { FServerHostName, FServerPort });
    FServerHostName = address.ServerName;
    FServerPort = address.Port;
}

QString TClientSettings::ServerHostName() const
{
    // Trimmed on every read; the field itself keeps the blanks it was set with.
    return TrimBlanks(FServerHostName);
}

TMainFormPlacement TClientSettings::MainFormPlacement() const
{
    return { FMainFormLeft, FMainFormTop, FMainFormWidth, FMainFormHeight };
}

void TClientSettings::SetMainFormPlacement(const TMainFormPlacement& placement)
{
    FMainFormLeft = placement.Left;
    FMainFormTop = placement.Top;
    FMainFormWidth = placement.Width;
    FMainFormHeight = placement.Height;
}
