/*
 * Tests for the client settings: defaults and the main form placement centred on a given screen
 * size, reading and saving the INI text of server, port, time limit, placement and recent servers,
 * the first command line argument, and where the settings file lives. Most tests write a file,
 * load it into a TClientSettings, then save or check the values it gives back. The file tests
 * check folder and file modes under umask 000, links placed by the user or by another account, and
 * homes open to a group. The last test covers client.ini and registry.ini that cannot be read:
 * defaults hold and the file is never saved over.
 */
#include "platform/IniFile.h"
#include "platform/RegistryStore.h"
#include "shell/QorClientSettings.h"
#include "tests/support/Bytes.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/FileOwners.h"
#include "tests/support/LogRecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Screen size passed to every TClientSettings built here; the default 800 by 400 form is centred
// on it, giving left (1920-800)/2 = 560 and top (1080-400)/2 = 340.
const QSize kFullHd(1920, 1080);

// Fixture giving each test its own temporary folder and a client.ini path inside it; the folder
// and its files go away when the test ends.
class ClientSettings : public testing::Test
{
protected:
    // Writes the given bytes as the whole file and returns its path. The file is closed when QFile
    // leaves scope, so it is complete before the caller loads it.
    QString FileWith(const QByteArray& text)
    {
        QFile file(FFileName);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return FFileName;
    }

    // Reads the whole settings file back as bytes so it can be compared with an expected layout.
    QByteArray FileText() const
    {
        QFile file(FFileName);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // FDir must be declared before FFileName, because members are initialised in declaration order
    // and FFileName asks FDir for a path.
    QTemporaryDir FDir;
    const QString FFileName = FDir.filePath(QStringLiteral("client.ini"));
};

// The golden text fixes section order, key order and the defaults: port 2424, time limit 25,
// centred placement 560/340, not maximized and a recent server count of 0.
TEST_F(ClientSettings, DefaultsSaveAsTheGoldenFile)
{
    TClientSettings settings(kFullHd);
    EXPECT_EQ(settings.ServerHostName(), QString());
    EXPECT_TRUE(settings.RecentServers().isEmpty());
    settings.SaveToFile(FFileName);
    EXPECT_EQ(FileText(), QByteArray("[Application]\n"
                                     "ServerName=\n"
                                     "Port=2424\n"
                                     "ConnectingTimeLimit=25\n"
                                     "\n"
                                     "[Placement]\n"
                                     "MainFormLeft=560\n"
                                     "MainFormTop=340\n"
                                     "MainFormWidth=800\n"
                                     "MainFormHeight=400\n"
                                     "Maximized=0\n"
                                     "\n"
                                     "[Recent Servers]\n"
                                     "Count=0\n"));
}

TEST(ClientSettingsDefaults, CentreRoundsHalvesToEven)
{
    EXPECT_EQ(DefaultMainFormPlacement({ 1365, 768 }), (TMainFormPlacement { 282, 184, 800, 400 }));
    EXPECT_EQ(DefaultMainFormPlacement({ 1367, 401 }), (TMainFormPlacement { 284, 0, 800, 400 }));
    EXPECT_EQ(DefaultMainFormPlacement({ 639, 300 }), (TMainFormPlacement { -80, -50, 800, 400 }));
}

TEST_F(ClientSettings, SavedValuesReadBackAndMissingFileGivesDefaults)
{
    TClientSettings missing(kFullHd);
    // A file that does not exist leaves every value at its default, with no error.
    missing.LoadFromFile(FDir.filePath(QStringLiteral("absent.ini")));
    EXPECT_EQ(missing.MainFormPlacement(), (TMainFormPlacement { 560, 340, 800, 400 }));
    EXPECT_EQ(missing.ServerPort(), 2424);

    TClientSettings saved(kFullHd);
    // The outer blanks are gone when the name is read back from the file.
    saved.SetServerHostName(QStringLiteral(" exam-server "));
    saved.SetServerPort(2500);
    saved.SetConnectingTimeLimit(40);
    saved.RecentServers() = { QStringLiteral("alpha"), QStringLiteral("beta") };
    saved.SaveToFile(FFileName);

    TClientSettings loaded(kFullHd);
    loaded.LoadFromFile(FFileName);
    EXPECT_EQ(loaded.ServerHostName(), QStringLiteral("exam-server"));
    EXPECT_EQ(loaded.ServerPort(), 2500);
    EXPECT_EQ(loaded.ConnectingTimeLimit(), 40);
    EXPECT_EQ(loaded.RecentServers(), (QStringList { QStringLiteral("alpha"), QStringLiteral("beta") }));
}

// An empty SerRec2 is dropped and gamma moves up to record 2. Saving writes Count=2 and records 1
// and 2, but SerRec3 from the old file is left in place. Loading ignores it because only records
// up to Count are read.
TEST_F(ClientSettings, EmptyRecordIsSkippedAndTheListRenumbered)
{
    FileWith("[Recent Servers]\nCount=3\nSerRec1=alpha\nSerRec2=\nSerRec3=gamma\n");
    TClientSettings settings(kFullHd);
    settings.LoadFromFile(FFileName);
    EXPECT_EQ(settings.RecentServers(), (QStringList { QStringLiteral("alpha"), QStringLiteral("gamma") }));

    settings.SaveToFile(FFileName);
    EXPECT_TRUE(FileText().startsWith("[Recent Servers]\nCount=2\nSerRec1=alpha\nSerRec2=gamma\nSerRec3=gamma\n"));
}

// Section and key names match without regard to case, and Count may come after the records.
// SerRec01 does not count as record 1, SerRec4 lies beyond Count=3, and for the doubled SerRec2
// the first value, beta, wins.
TEST_F(ClientSettings, RecordsAreReadInNumberOrderUpToCountWhateverCountSays)
{
    FileWith("[recent servers]\n"
             "serrec3=gamma\n"
             "SerRec1=alpha\n"
             "SerRec01=leading zero\n"
             "SerRec4=beyond count\n"
             "SerRec2=beta\n"
             "SerRec2=second of two\n"
             "Count=3\n");
    TClientSettings settings(kFullHd);
    settings.LoadFromFile(FFileName);
    EXPECT_EQ(settings.RecentServers(),
        (QStringList { QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma") }));

    // A Count at the 32-bit maximum with only SerRec2 present yields just beta. A key number too
    // large for 32 bits matches no record.
    FileWith("[Recent Servers]\nCount=2147483647\nSerRec2=beta\nSerRec9999999999=far\n");
    TClientSettings huge(kFullHd);
    huge.LoadFromFile(FFileName);
    EXPECT_EQ(huge.RecentServers(), QStringList { QStringLiteral("beta") });
}

// Each line break in the name is written as a blank, so the text after it stays in the ServerName
// value. It cannot start a [Placement] section, which is why Maximized stays false on reload.
TEST_F(ClientSettings, ServerNameWithLineBreakIsWrittenOnOneLine)
{
    TClientSettings settings(kFullHd);
    settings.SetServerHostName(QStringLiteral("host\n[Placement]\nMaximized=1"));
    settings.SaveToFile(FFileName);
    EXPECT_TRUE(FileText().startsWith("[Application]\nServerName=host [Placement] Maximized=1\nPort=2424\n"));
    TClientSettings loaded(kFullHd);
    loaded.LoadFromFile(FFileName);
    EXPECT_FALSE(loaded.Maximized());
}

// One placement row: the test name, the [Placement] keys written to the file, and the maximized
// state and geometry expected after restoring onto the form.
struct PlacementCase
{
    const char* name;
    const char* placement;
    bool maximized;
    QRect geometry;
};

class ClientSettingsPlacementCases : public ClientSettings, public testing::WithParamInterface<PlacementCase>
{
};

// The form starts at 10,20 700x500 with a 600x300 minimum, so a row that expects that exact
// geometry shows that nothing was applied. A size below the minimum ends at the minimum.
TEST_P(ClientSettingsPlacementCases, LoadsClampsAndRestores)
{
    const PlacementCase& row = GetParam();
    FileWith(QByteArray("[Placement]\n") + row.placement);
    TClientSettings settings(kFullHd);
    settings.LoadFromFile(FFileName);

    QWidget form;
    form.setMinimumSize(600, 300);
    form.setGeometry(10, 20, 700, 500);
    settings.RestoreMainFormPosition(&form);
    EXPECT_EQ(form.isMaximized(), row.maximized);
    EXPECT_EQ(form.geometry(), row.geometry);
}

// Clamping to 1920x1080: a width of 2500 is cut to 1920 and the left edge moves to 0. Left 1500
// plus width 800 passes 1920, so the left becomes 1920-800 = 1120. Top 900 plus 400 passes 1080,
// so the top becomes 680. " 0x64 " reads as 100, while "oops" and 99999999999 fall back to the
// defaults 560 and 340. Widths of 0 and -2147483648 and a height of -7 end at the form's minimum
// of 600 or 300.
INSTANTIATE_TEST_SUITE_P(ClientSettings, ClientSettingsPlacementCases, testing::Values(
    PlacementCase { "Inside", "MainFormLeft=100\nMainFormTop=50\nMainFormWidth=900\nMainFormHeight=600\n", false,
                    QRect(100, 50, 900, 600) },
    PlacementCase { "Absent", "", false, QRect(560, 340, 800, 400) },
    PlacementCase { "WiderThanScreenIsCutAndMovedToLeftZero", "MainFormLeft=300\nMainFormWidth=2500\n", false,
                    QRect(0, 340, 1920, 400) },
    PlacementCase { "TallerThanScreen", "MainFormTop=10\nMainFormHeight=1200\n", false, QRect(560, 0, 800, 1080) },
    PlacementCase { "NegativeLeftAndTop", "MainFormLeft=-40\nMainFormTop=-1\n", false, QRect(0, 0, 800, 400) },
    PlacementCase { "SticksOutRight", "MainFormLeft=1500\n", false, QRect(1120, 340, 800, 400) },
    PlacementCase { "SticksOutBottom", "MainFormTop=900\n", false, QRect(560, 680, 800, 400) },
    PlacementCase { "HexAndBlanks", "MainFormLeft= 0x64 \nMainFormTop=oops\n", false, QRect(100, 340, 800, 400) },
    PlacementCase { "ZeroSizeEndsAtTheMinimum", "MainFormWidth=0\nMainFormHeight=-7\n", false,
                    QRect(560, 340, 600, 300) },
    PlacementCase { "FarBeyondThirtyTwoBits", "MainFormLeft=99999999999\nMainFormWidth=-2147483648\n", false,
                    QRect(560, 340, 600, 400) },
    PlacementCase { "MaximizedAppliesNothingElse", "MainFormLeft=-500\nMainFormWidth=5000\nMaximized=1\n", true,
                    QRect(10, 20, 700, 500) }),
    [](const testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

// Storing a normal form copies its geometry, and restoring onto a fresh widget gives back the same
// rectangle.
TEST_F(ClientSettings, StoredPlacementRoundTripsAndMaximizedKeepsTheNormalBounds)
{
    TClientSettings settings(kFullHd);
    QWidget form;
    form.setGeometry(120, 80, 900, 500);
    settings.StoreMainFormPosition(&form);
    EXPECT_EQ(settings.MainFormPlacement(), (TMainFormPlacement { 120, 80, 900, 500 }));

    QWidget restored;
    settings.RestoreMainFormPosition(&restored);
    EXPECT_EQ(restored.geometry(), QRect(120, 80, 900, 500));

    // While the form is maximized, storing records only the flag. The saved bounds stay 120,80
    // 900x500, the size the form returns to.
    form.setGeometry(0, 0, 1000, 700);
    form.setWindowState(Qt::WindowMaximized);
    settings.StoreMainFormPosition(&form);
    EXPECT_TRUE(settings.Maximized());
    settings.SaveToFile(FFileName);
    EXPECT_TRUE(FileText().contains("MainFormLeft=120\nMainFormTop=80\nMainFormWidth=900\nMainFormHeight=500\n"
                                    "Maximized=1\n"));

    // Back in the normal state, storing takes the form's current geometry again.
    form.setWindowState(Qt::WindowNoState);
    settings.StoreMainFormPosition(&form);
    EXPECT_FALSE(settings.Maximized());
    EXPECT_EQ(settings.MainFormPlacement(), (TMainFormPlacement { 0, 0, 1000, 700 }));
}

// One command line row: the test name, the argument, and the server name and port expected when
// the stored address is "stored" on 2424.
struct CommandLineCase
{
    const char* name;
    QString argument;
    QString serverName;
    int32_t port;
};

class CommandLineCases : public testing::TestWithParam<CommandLineCase>
{
};

// ApplyCommandLineArgument returns a new address built from the argument and the stored one; the
// stored address is passed as a const value.
TEST_P(CommandLineCases, FirstArgumentSetsServerAndPort)
{
    const CommandLineCase& row = GetParam();
    const TServerAddress stored { QStringLiteral("stored"), 2424 };
    EXPECT_EQ(ApplyCommandLineArgument(row.argument, stored), (TServerAddress { row.serverName, row.port }));
}

// The text before the first colon is the name and the next piece is the port, with outer blanks
// trimmed. A port that is empty or made of letters keeps 2424, and any third piece is ignored.
// 0x9C4 reads as 2500, and 70000 is kept even though it is out of port range. "update_success"
// keeps the stored address. Inside the name a line break becomes a blank and outer CR/LF is
// trimmed, so the result is "exam server".
INSTANTIATE_TEST_SUITE_P(ClientSettings, CommandLineCases, testing::Values(
    CommandLineCase { "Name", QStringLiteral("server1"), QStringLiteral("server1"), 2424 },
    CommandLineCase { "NameAndPortWithBlanks", QStringLiteral(" server1 : 2500 "), QStringLiteral("server1"), 2500 },
    CommandLineCase { "LettersKeepThePort", QStringLiteral("server1:abc"), QStringLiteral("server1"), 2424 },
    CommandLineCase { "PortOnlyEmptiesTheName", QStringLiteral(":2500"), QString(), 2500 },
    CommandLineCase { "ThirdPieceIgnored", QStringLiteral("host:2500:9"), QStringLiteral("host"), 2500 },
    CommandLineCase { "EmptyPort", QStringLiteral("host:"), QStringLiteral("host"), 2424 },
    CommandLineCase { "Empty", QString(), QString(), 2424 },
    CommandLineCase { "UpdaterMarker", QStringLiteral("update_success"), QStringLiteral("stored"), 2424 },
    CommandLineCase { "HexPort", QStringLiteral("host:0x9C4"), QStringLiteral("host"), 2500 },
    CommandLineCase { "PortOutOfRangeIsTakenAsGiven", QStringLiteral("host:70000"), QStringLiteral("host"), 70000 },
    CommandLineCase { "LineBreakBecomesBlank", QStringLiteral("\r\nexam\nserver\r:2500"), QStringLiteral("exam server"),
                      2500 }),
    [](const testing::TestParamInfo<CommandLineCase>& info) { return info.param.name; });

TEST(ClientSettingsCommandLine, OnlyTheFirstArgumentCounts)
{
    TClientSettings settings(kFullHd);
    // An empty argument list leaves the host name as it was.
    settings.ParseCommandLine({});
    EXPECT_EQ(settings.ServerHostName(), QString());
    // Only "alpha:2500" is applied; "beta:9" is ignored.
    settings.ParseCommandLine({ QStringLiteral("alpha:2500"), QStringLiteral("beta:9") });
    EXPECT_EQ(settings.ServerHostName(), QStringLiteral("alpha"));
    EXPECT_EQ(settings.ServerPort(), 2500);
    // The marker argument leaves the host set by the previous call.
    settings.ParseCommandLine({ QStringLiteral("update_success") });
    EXPECT_EQ(settings.ServerHostName(), QStringLiteral("alpha"));
}

// Settings and registry share one folder, whatever blanks end the
// configured settings folder; it is made when the settings are saved.
TEST(ClientSettingsFile, LivesBesideTheRegistryAndItsFolderIsCreated)
{
    QTemporaryDir dir;
    // Given a configuration folder, the file name is that folder plus "Qor Testing
    // System/client.ini".
    const QString fileName = GetSettingsFileName(dir.path());
    EXPECT_EQ(fileName, dir.filePath(QStringLiteral("Qor Testing System/client.ini")));
    // The default constructor is enough here; saving must create the "Qor Testing System" folder
    // itself.
    TClientSettings().SaveToFile(fileName);
    EXPECT_TRUE(QFileInfo(fileName).isFile());

    // Each suffix adds trailing blanks, a slash or a tab to XDG_CONFIG_HOME. Both the settings
    // file and the registry file must still resolve to the same trimmed folder.
    for (const char* end : { "", " ", "/ ", " \t" }) {
        TEnvironmentScope environment;
        environment.Set("XDG_CONFIG_HOME", dir.path() + QLatin1String(end));
        EXPECT_EQ(QFileInfo(GetSettingsFileName()).absolutePath(), QFileInfo(TRegistryStore::DefaultFileName()).absolutePath())
            << '"' << end << '"';
        EXPECT_EQ(TRegistryStore::DefaultFileName(), dir.filePath(QStringLiteral("Qor Testing System/registry.ini")))
            << '"' << end << '"';
    }
}

// A first start under umask 000 makes the configuration folder and the
// parents a new account lacks closed to others all the same.
TEST(ClientSettingsFile, ItsFoldersAreTheUsersAloneWhateverTheUmask)
{
    QTemporaryDir dir;
    // With umask 0, modes of 0700 and 0600 can only come from the code that makes them, not from
    // the process mask.
    const TUmaskScope umaskScope(0);
    const QString config = dir.filePath(QStringLiteral("home/.config"));
    TClientSettings().SaveToFile(GetSettingsFileName(config));
    // Both home and .config are new here, so every parent that saving creates is checked along
    // with the settings folder.
    for (const QString& folder : { dir.filePath(QStringLiteral("home")), config, config + QStringLiteral("/Qor Testing System") })
        EXPECT_EQ(ModeAt(folder), 0700u) << folder.toStdString();
    EXPECT_EQ(ModeAt(GetSettingsFileName(config)), 0600u);
}

// The settings folder is made and closed only where the walk to it leads
// through the user's and root's folders and links: under another account's
// folder or link nothing is made and no mode changes, there or where the
// link leads.
TEST(ClientSettingsFile, ItsFolderIsMadeOnlyPastTheUsersAndRootsFolders)
{
    // Rows that need a second account are skipped when none is available; the user's own link row
    // always runs.
    const std::optional<uid_t> other = AnotherAccount();
    const struct
    {
        const char* Case;
        bool AnothersFolder; // else another's link
        bool NeedsAnotherAccount;
    } rows[] = {
        { "the user's own link above", false, false },
        { "another's link above", false, true },
        { "another's folder above", true, true },
    };
    for (const auto& row : rows) {
        if (row.NeedsAnotherAccount && !other)
            continue;
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("target"));
        ASSERT_TRUE(QDir().mkpath(target + QStringLiteral("/Qor Testing System")));
        // The folder starts open to all so the test can see whether saving narrows it to 0700 or
        // leaves 0777 alone.
        ASSERT_EQ(chmod(QFile::encodeName(target + QStringLiteral("/Qor Testing System")).constData(), 0777), 0);
        const QString above = dir.filePath(QStringLiteral("above"));
        if (row.AnothersFolder) {
            ASSERT_TRUE(QDir().mkpath(above + QStringLiteral("/config")));
            ASSERT_TRUE(GiveTo(above, *other));
        } else {
            ASSERT_TRUE(QDir().mkpath(above));
            // "config" is a link to target, so saving through it reaches the folder under target.
            ASSERT_TRUE(QFile::link(target, above + QStringLiteral("/config")));
            if (row.NeedsAnotherAccount) {
                ASSERT_TRUE(GiveTo(above + QStringLiteral("/config"), *other));
            }
        }
        const TUmaskScope umaskScope(0);
        TClientSettings().SaveToFile(GetSettingsFileName(above + QStringLiteral("/config")));
        // The mode should change only in the row where the link belongs to the user.
        const bool trusted = !row.NeedsAnotherAccount;
        EXPECT_EQ(ModeAt(target + QStringLiteral("/Qor Testing System")), trusted ? 0700u : 0777u) << row.Case;
        // Under another account's folder the settings folder must not be created at all.
        if (row.AnothersFolder) {
            EXPECT_FALSE(QFileInfo::exists(above + QStringLiteral("/config/Qor Testing System"))) << row.Case;
        }
    }
    // When no other account was found, the skipped rows are named through NoteRowsNeedingRoot.
    if (!other)
        NoteRowsNeedingRoot("another account's folder or link");
}

// A settings folder an older start left open to all, where a link was
// planted at "client.ini" (by another account, or the user's own): the
// folder is closed, nothing is read from where the link leads, nothing is
// written through it, and the link stays.
TEST(ClientSettingsFile, APlantedLinkIsNeitherReadNorWrittenThrough)
{
    const std::optional<uid_t> other = AnotherAccount();
    for (const bool anothers : { false, true }) {
        if (anothers && !other)
            continue;
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("config/Qor Testing System"));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0777), 0);
        const QString secret = dir.filePath(QStringLiteral("secret"));
        // A readable settings text with a server name, so loading through the link would show up
        // as "planted".
        const QByteArray secretBytes = "[Application]\nServerName=planted\n";
        {
            QFile file(secret);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(secretBytes);
        }
        ASSERT_EQ(chmod(QFile::encodeName(secret).constData(), 0600), 0);
        const QString fileName = GetSettingsFileName(dir.filePath(QStringLiteral("config")));
        // The link is placed at the exact path client.ini would have, inside a folder open to all.
        ASSERT_TRUE(QFile::link(secret, fileName));
        if (anothers) {
            ASSERT_TRUE(GiveTo(fileName, *other));
        }
        TClientSettings settings;
        settings.LoadFromFile(fileName);
        // An empty name shows that nothing was read through the link.
        EXPECT_EQ(settings.ServerHostName(), QString()) << anothers;
        settings.SetServerHostName(QStringLiteral("mine"));
        settings.SaveToFile(fileName);
        EXPECT_EQ(ModeAt(folder), 0700u) << anothers;
        QFile file(secret);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The target's bytes and its 0600 mode are unchanged after the save, so nothing was
        // written through the link.
        EXPECT_EQ(file.readAll(), secretBytes) << anothers;
        EXPECT_EQ(ModeAt(secret), 0600u) << anothers;
        EXPECT_TRUE(QFileInfo(fileName).isSymLink()) << anothers;
    }
    if (!other)
        NoteRowsNeedingRoot("another account's link");
}

// A home open to its group's writing (the usual layout under umask 002)
// keeps the settings when the group is the user's private group, and holds
// none when another account shares it.
TEST(ClientSettingsFile, IsSavedUnderAHomeOpenOnlyToTheUsersPrivateGroup)
{
    // Each row gives the group's members and whether saving under a group-writable home should
    // succeed.
    const struct
    {
        const char* Case;
        std::vector<QByteArray> Members;
        bool Saved;
    } rows[] = {
        { "the user's private group", {}, true },
        { "a group shared with another account", { "pupil", "teacher" }, false },
    };
    for (const auto& row : rows) {
        QTemporaryDir dir;
        const QString home = dir.filePath(QStringLiteral("home"));
        ASSERT_TRUE(MakeGroupWritableFolder(home));
        // The accounts scope fixes what the group lookup sees. With no members the group counts as
        // the user's own; with pupil and teacher it is shared.
        const TAccountsScope accounts(geteuid(), getegid(), "pupil", "pupil", row.Members, false);
        const QString fileName = GetSettingsFileName(home + QStringLiteral("/.config"));
        TClientSettings settings;
        settings.SetServerHostName(QStringLiteral("mine"));
        settings.SaveToFile(fileName);
        TClientSettings loaded;
        loaded.LoadFromFile(fileName);
        // When the save is refused, no file exists and the load gives the empty default.
        EXPECT_EQ(QFileInfo(fileName).isFile(), row.Saved) << row.Case;
        EXPECT_EQ(loaded.ServerHostName(), row.Saved ? QStringLiteral("mine") : QString()) << row.Case;
        // The home's group-writable 0775 mode is left as it was in both rows.
        EXPECT_EQ(ModeAt(home), 0775u) << row.Case;
    }
}

// The program's use of one settings file: read at start, saved with a change
// later; the same object for both.
struct TSettingsUse
{
    // True when loading found nothing stored, that is, the values read are the defaults.
    std::function<bool()> ReadsDefaults;
    std::function<void()> SaveChange;
};

// Both lambdas copy the same shared_ptr, so the load and the later save act on one
// TClientSettings, as the program does.
TSettingsUse ClientIniUse(const QString& fileName)
{
    auto settings = std::make_shared<TClientSettings>(kFullHd);
    // Each call loads the file again and then checks that no server name and no recent servers
    // came from it.
    const auto readsDefaults = [=] {
        settings->LoadFromFile(fileName);
        return settings->ServerHostName().isEmpty() && settings->RecentServers().isEmpty();
    };
    const auto saveChange = [=] {
        settings->SetServerHostName(QStringLiteral("changed.exams.test"));
        settings->SaveToFile(fileName);
    };
    return { readsDefaults, saveChange };
}

// Same pattern for the registry file: one TRegistryStore shared by a read of app_language and a
// write of a new value.
TSettingsUse RegistryIniUse(const QString& fileName)
{
    const QString key = QStringLiteral("Software\\Qor Testing System");
    const QString language = QStringLiteral("app_language");
    auto registry = std::make_shared<TRegistryStore>(fileName);
    return { [=] { return !registry->ReadString(key, language); },
             [=] { registry->WriteString(key, language, QStringLiteral("Francais")); } };
}

// A folder gives the marker "(a folder)" and a file that cannot be opened gives empty bytes, so a
// before and after comparison works for every row.
QByteArray Contents(const QString& fileName)
{
    if (QFileInfo(fileName).isDir())
        return "(a folder)";
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Removes any folder left at the path first, so the file can be written where a folder stood.
void Lay(const QString& fileName, const QByteArray& bytes)
{
    QDir(fileName).removeRecursively();
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A settings file over the size cap, or one that cannot be opened (a folder
// in its place), holds the stored server or language. The program runs with
// the defaults, says so once, and never saves over the file, not even once it
// is mended while the program runs.
TEST(UnreadableSettingsFile, DefaultsHoldAndTheFileIsNeverSavedOver)
{
    const QByteArray client = "[Application]\nServerName=stored.exams.test\n"
                              "[Recent Servers]\nCount=1\nSerRec1=stored.exams.test\n";
    const QByteArray registry = "[Software]\nQor%20Testing%20System\\app_language=sz:Deutsch\n";
    // The padding alone is kMaxSettingsFileSize blanks, so the file is surely over the cap. The
    // leading ';' makes the padding a comment line, so size is the only thing that makes the file
    // unreadable.
    const QByteArray padding = ';' + QByteArray(kMaxSettingsFileSize, ' ') + '\n';
    struct Row
    {
        const char* name;
        const char* file;
        std::function<TSettingsUse(const QString&)> use;
        QByteArray stored;
        bool folder;
    };
    const Row rows[] = {
        { "ClientIniOverTheCap", "client.ini", ClientIniUse, client, false },
        { "ClientIniFolder", "client.ini", ClientIniUse, client, true },
        { "RegistryIniOverTheCap", "registry.ini", RegistryIniUse, registry, false },
        { "RegistryIniFolder", "registry.ini", RegistryIniUse, registry, true },
    };
    for (const Row& row : rows) {
        QTemporaryDir dir;
        const QString fileName = dir.filePath(QLatin1String(row.file));
        if (row.folder)
            ASSERT_TRUE(QDir().mkpath(fileName));
        else
            Lay(fileName, row.stored + padding);
        // The state of the unreadable file before the program runs; saving must leave it exactly
        // so.
        const QByteArray unreadable = Contents(fileName);

        TLogRecorder log;
        const TSettingsUse use = row.use(fileName);
        EXPECT_TRUE(use.ReadsDefaults()) << row.name;
        use.SaveChange();
        EXPECT_TRUE(Contents(fileName) == unreadable) << row.name;

        // The file is mended while the same objects are alive, yet their next save still leaves
        // the mended bytes untouched.
        Lay(fileName, row.stored);
        use.SaveChange();
        EXPECT_EQ(Contents(fileName), row.stored) << row.name;
        // One log line for the whole run, and it names the file.
        EXPECT_EQ(log.Lines.size(), 1) << row.name;
        EXPECT_EQ(log.Lines.filter(fileName).size(), 1) << row.name;

        // The mended file is read by the next run.
        EXPECT_FALSE(row.use(fileName).ReadsDefaults()) << row.name;
    }
}

} // namespace
