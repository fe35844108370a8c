/*
 * Tests general routines: path separators, a version check, dialog centring, freeing through a
 * pointer variable, locating application data folders from environment variables, and file
 * creation times. The Acl tests check how folder owner, mode and user decide whether a folder is
 * used, closed or avoided, first as pure classifications and then on real folders and links built
 * in temporary directories with chmod. Rows that need a folder or link of another account run only
 * when AnotherAccount gives one, and otherwise are noted as skipped. A last test checks that the
 * owner window falls back only to a registered main form.
 */
#include "platform/FolderWalk.h"
#include "foundation/Routines.h"
#include "platform/Exceptions.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/FileOwners.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The walk to the program's own folder and on through its sub-folders.
TFolderReached WalkToOwn(const QString& AOwn, const QString& ASubFolders, uid_t AUser)
{
    // Fills in the walk and returns what WalkToFolder reached; callers read Safety, Folder, Error
    // or IsSafe from it.
    TFolderWalk walk;
    walk.Path = AOwn;
    walk.SubFolders = ASubFolders;
    walk.User = AUser;
    return WalkToFolder(walk);
}

struct TrailingCase
{
    const char* name;
    QString input;
    QString expected;
};

class AddTrailingBackslashCases : public testing::TestWithParam<TrailingCase> {};

TEST_P(AddTrailingBackslashCases, TrimsAndAppendsOneSeparator)
{
    // Blanks and control characters are trimmed from both ends, and one '/' is added unless the
    // path already ends in one. "  /var/lib/Qor \t" becomes "/var/lib/Qor/", a blank-only input
    // gives an empty result rather than "/", and a no-break space is kept.
    EXPECT_EQ(AddTrailingBackslash(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Routines, AddTrailingBackslashCases, testing::Values(
    TrailingCase { "Empty", QString(), QString() },
    TrailingCase { "OnlyBlanks", QStringLiteral("   "), QString() },
    TrailingCase { "ControlCharactersAndBlanks", QStringLiteral("\t\n \x01"), QString() },
    TrailingCase { "BlanksAroundPath", QStringLiteral("  /var/lib/Qor \t"), QStringLiteral("/var/lib/Qor/") },
    TrailingCase { "AlreadyEndsWithSeparator", QStringLiteral("/var/lib/"), QStringLiteral("/var/lib/") },
    TrailingCase { "InnerBlanksStay", QStringLiteral("/data/Qor Testing System"), QStringLiteral("/data/Qor Testing System/") },
    TrailingCase { "NoBreakSpaceIsNotTrimmed", QStringLiteral("/x\u00A0"), QStringLiteral("/x\u00A0/") }),
    [](const testing::TestParamInfo<TrailingCase>& info) { return info.param.name; });

TEST(Routines, IsVistaOrWin7Versions)
{
    struct Row { int major, minor, build; bool expected; };
    // True only for 6.0 from build 6000 and 6.1 from build 7600; one build lower, or any other
    // version, is false.
    const Row rows[] = {
        { 6, 0, 6000, true }, { 6, 0, 5999, false }, { 6, 1, 7600, true }, { 6, 1, 7599, false },
        { 6, 2, 9200, false }, { 5, 1, 2600, false }, { 10, 0, 19045, false },
    };
    for (const Row& row : rows)
        EXPECT_EQ(IsVistaOrWin7(row.major, row.minor, row.build), row.expected)
            << row.major << '.' << row.minor << '.' << row.build;
    // Without arguments the check reports false on the platform these tests run on.
    EXPECT_FALSE(IsVistaOrWin7());
}

TEST(Routines, CenteredDialogPositionRoundsHalvesTowardZero)
{
    struct Row { QRect parent; QSize dialog; QPoint expected; };
    // Each coordinate is the parent's edge plus half the leftover space, with the half rounded
    // toward zero. For example, 10 + (101 - 50) / 2 = 35, and 100 + (100 - 201) / 2 = 100 - 50 =
    // 50; rounding down would give 49.
    const Row rows[] = {
        { QRect(0, 0, 800, 600), QSize(200, 100), QPoint(300, 250) },
        { QRect(10, 20, 101, 51), QSize(50, 20), QPoint(35, 35) },
        { QRect(100, 100, 100, 100), QSize(201, 301), QPoint(50, 0) },
    };
    for (const Row& row : rows)
        EXPECT_EQ(CenteredDialogPosition(row.parent, row.dialog), row.expected);
}

TEST(Routines, CenterDialogOnShowMovesDialogOverItsParent)
{
    QMainWindow parent;
    parent.setGeometry(100, 100, 600, 400);
    parent.show();
    QDialog dialog(&parent);
    dialog.resize(200, 100);
    // Registered before show; the position is checked only after showing, against the frame
    // geometries.
    CenterDialogOnShow(&dialog);
    dialog.show();
    const QPoint expected = CenteredDialogPosition(parent.frameGeometry(), dialog.frameGeometry().size());
    EXPECT_EQ(dialog.frameGeometry().topLeft(), expected);
}

TEST(Routines, FreeObjectAndNilClearsTheVariableFirst)
{
    // The destructor records whether the watched variable was already null when the object was
    // deleted.
    struct Probe
    {
        Probe(Probe**& watched, bool& sawNil) : FWatched(watched), FSawNil(sawNil) {}
        ~Probe() { FSawNil = (*FWatched == nullptr); }
        Probe**& FWatched;
        bool& FSawNil;
    };
    Probe* variable = nullptr;
    // A null variable is accepted and stays null.
    FreeObjectAndNil(variable);
    EXPECT_EQ(variable, nullptr);

    Probe** watched = &variable;
    bool sawNil = false;
    variable = new Probe(watched, sawNil);
    FreeObjectAndNil(variable);
    EXPECT_EQ(variable, nullptr);
    // sawNil is true only if the variable was cleared before the object was destroyed.
    EXPECT_TRUE(sawNil);
}

TEST(Routines, CommonAppDataFolderIsTheConfiguredOneElseTheMachinesElseTheUsers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("machine"))));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("home"))));
    // Beneath a plain file no one may write, root included.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString unwritable = dir.filePath(QStringLiteral("blocker/machine"));

    struct Row
    {
        const char* name;
        QString configured, machine, dataHome;
        QString path;
        bool machineWide;
    };
    // Precedence: a configured folder, trimmed and given a '/', wins even over an unwritable
    // machine folder. Next comes a usable machine folder, then XDG_DATA_HOME, and then
    // HOME/.local/share. Only the first two are machine-wide.
    const Row rows[] = {
        { "Configured", QStringLiteral("  ") + dir.path() + u' ', unwritable, QString(), dir.path() + u'/', true },
        { "MachineFolder", QString(), dir.filePath(QStringLiteral("machine")), QString(),
          dir.filePath(QStringLiteral("machine/")), true },
        { "UserDataFolder", QString(), unwritable, dir.filePath(QStringLiteral("data")),
          dir.filePath(QStringLiteral("data/")), false },
        { "FreshHome", QString(), unwritable, QString(), dir.filePath(QStringLiteral("home/.local/share/")), false },
    };
    for (const Row& row : rows) {
        TEnvironmentScope environment;
        environment.Set("HOME", dir.filePath(QStringLiteral("home")));
        environment.Set("QOR_MACHINE_APPDATA", row.machine);
        if (row.configured.isEmpty())
            environment.Unset("QOR_COMMON_APPDATA");
        else
            environment.Set("QOR_COMMON_APPDATA", row.configured);
        if (row.dataHome.isEmpty())
            environment.Unset("XDG_DATA_HOME");
        else
            environment.Set("XDG_DATA_HOME", row.dataHome);
        const TCommonAppDataFolder folder = LocateCommonAppDataFolder();
        EXPECT_EQ(folder.Path, row.path) << row.name;
        EXPECT_EQ(folder.MachineWide, row.machineWide) << row.name;
        // GetCommonAppDataFolder must agree with the path that LocateCommonAppDataFolder found.
        EXPECT_EQ(GetCommonAppDataFolder(), row.path) << row.name;
    }
    EXPECT_TRUE(GetAppDataFolder().endsWith(u'/'));
}

TEST(Routines, FileCreationTimeIsInUtc)
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("created"));
    // Two seconds of slack on each side allow for coarse file timestamps. Both bounds are taken in
    // UTC, so a local-time result would fall outside them.
    const TDateTime before = DateTimeFromQDateTime(QDateTime::currentDateTimeUtc().addSecs(-2));
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const TDateTime after = DateTimeFromQDateTime(QDateTime::currentDateTimeUtc().addSecs(2));
    const TDateTime created = GetFileCreationTime(fileName);
    EXPECT_GE(created, before);
    EXPECT_LE(created, after);
    // A missing file raises EFOpenError instead of returning a time.
    EXPECT_THROW(GetFileCreationTime(dir.filePath(QStringLiteral("missing"))), EFOpenError);
}

// Only root and the user himself may be able to write a folder the updater
// is saved in and started from; his own he may close, another's he cannot.
// Above the program's own folder, root's sticky folder (like /tmp) keeps
// each user's entries his, and nothing is closed there.
TEST(Acl, SharedFolderIsUsedClosedOrAvoidedByOwnerAndMode)
{
    constexpr uid_t root = 0;
    constexpr uid_t user = 1000;
    constexpr uid_t other = 1001;
    // mode is a full st_mode: 040000 marks a directory and 01000 the sticky bit. So 041777 is a
    // sticky folder that anyone may write, like /tmp.
    struct Row { const char* name; uid_t owner; mode_t mode; uid_t user; TSharedFolderState state; bool above; };
    const Row rows[] = {
        { "OwnClosed", user, 040755, user, TSharedFolderState::Safe, true },
        { "OwnPrivate", user, 040700, user, TSharedFolderState::Safe, true },
        { "OwnOpenToAll", user, 040777, user, TSharedFolderState::Tighten, false },
        { "OwnOpenToGroup", user, 040775, user, TSharedFolderState::Tighten, false },
        { "OwnOpenToOthersOnly", user, 040757, user, TSharedFolderState::Tighten, false },
        { "OwnStickyOpenToAll", user, 041777, user, TSharedFolderState::Tighten, false },
        { "RootsClosed", root, 040755, user, TSharedFolderState::Safe, true },
        { "RootsOpenToAll", root, 040777, user, TSharedFolderState::Unsafe, false },
        { "RootsStickyLikeTmp", root, 041777, user, TSharedFolderState::Unsafe, true },
        { "RootsOpenToGroup", root, 040775, user, TSharedFolderState::Unsafe, false },
        { "RootsOwnOpenToAll", root, 040777, root, TSharedFolderState::Tighten, false },
        { "AnothersClosed", other, 040755, user, TSharedFolderState::Unsafe, false },
        { "AnothersOpenToAll", other, 040777, user, TSharedFolderState::Unsafe, false },
        { "AnothersSticky", other, 041777, user, TSharedFolderState::Unsafe, false },
        { "AUsersSeenByRoot", user, 040755, root, TSharedFolderState::Unsafe, false },
    };
    for (const Row& row : rows) {
        // A user's own folder that others can write is Tighten. A folder owned by root is Unsafe
        // unless it is closed or the user is root. Another account's folder is always Unsafe, and
        // so is the user's folder when root looks at it.
        EXPECT_EQ(ClassifySharedFolder(row.owner, row.mode, row.user), row.state) << row.name;
        // A group no account has: group write is someone else's.
        EXPECT_EQ(IsSafeFolderAbove(row.owner, gid_t(-2), row.mode, row.user), row.above) << row.name;
    }
}

// The whole way to the updater's folder is looked at name by name without
// following: a link is followed only when root or the user owns it, and
// never at the name of the program's own folder; the folders above the
// program's own are never changed, and a folder that cannot be examined is
// told apart from one that others may change.
TEST(Acl, FolderPathIsWalkedWithoutFollowingAnothersLinks)
{
    const std::optional<uid_t> other = AnotherAccount();
    const uid_t self = geteuid();
    struct Row
    {
        const char* name;
        std::function<bool(const QString& base)> prepare; // base holds "above/own/bin"
        QString own; // the program's own folder, below base
        TFolderSafety safety;
        QString folder; // below base
        int error;
        bool needsRoot; // for a folder of root's or another account
    };
    // Fails when there is no other account; the rows using it are skipped in that case.
    const auto give = [&](const QString& path) { return other && GiveTo(path, *other); };
    const auto mode = [](const QString& path, mode_t m) { return chmod(QFile::encodeName(path).constData(), m) == 0; };
    const auto link = [](const QString& target, const QString& at) {
        // Clears whatever file or folder is at `at` so that the symbolic link can take its place.
        return QFile::remove(at) || QDir(at).removeRecursively() ? QFile::link(target, at) : false;
    };
    const Row rows[] = {
        { "all closed", [](const QString&) { return true; }, QStringLiteral("above/own"), TFolderSafety::Safe, {}, 0,
            false },
        { "own folders opened are closed",
            [&](const QString& base) { return mode(base + "/above/own", 0777) && mode(base + "/above/own/bin", 0777); },
            QStringLiteral("above/own"), TFolderSafety::Safe, {}, 0, false },
        { "a folder above open to others",
            [&](const QString& base) { return mode(base + "/above", 0777); }, QStringLiteral("above/own"),
            TFolderSafety::Unsafe, QStringLiteral("above"), 0, false },
        { "root's sticky folder above", [&](const QString& base) { return mode(base + "/above", 01777); },
            QStringLiteral("above/own"), TFolderSafety::Safe, {}, 0, true },
        { "an own link at the own folder's name refused, never followed",
            [&](const QString& base) { return link(base + "/above/own", base + "/above/elsewhere"); },
            QStringLiteral("above/elsewhere"), TFolderSafety::Unusable, QStringLiteral("above/elsewhere"), ELOOP, false },
        { "an own link above the own folder followed",
            [&](const QString& base) { return link(base + "/above", base + "/up"); }, QStringLiteral("up/own"),
            TFolderSafety::Safe, {}, 0, false },
        { "a file in the way",
            [&](const QString& base) {
                return QDir(base + "/above/own/bin").removeRecursively() && QFile(base + "/above/own/bin").open(QIODevice::WriteOnly);
            },
            QStringLiteral("above/own"), TFolderSafety::Unusable, QStringLiteral("above/own/bin"), ENOTDIR, false },
        { "links in a loop",
            [&](const QString& base) {
                return link(base + "/above/b", base + "/above/a") && link(base + "/above/a", base + "/above/b");
            },
            QStringLiteral("above/a"), TFolderSafety::Unusable, QStringLiteral("above/a"), ELOOP, false },
        { "missing", [](const QString&) { return true; }, QStringLiteral("above/none"), TFolderSafety::Unusable,
            QStringLiteral("above/none"), ENOENT, false },
        { "another's link as the sub-folder",
            [&](const QString& base) { return link(base + "/above", base + "/above/own/bin") && give(base + "/above/own/bin"); },
            QStringLiteral("above/own"), TFolderSafety::Unsafe, QStringLiteral("above/own/bin"), 0, true },
        { "another's link as the own folder",
            [&](const QString& base) { return link(base + "/above/own", base + "/above/planted") && give(base + "/above/planted"); },
            QStringLiteral("above/planted"), TFolderSafety::Unsafe, QStringLiteral("above/planted"), 0, true },
        { "another's folder above", [&](const QString& base) { return give(base + "/above"); },
            QStringLiteral("above/own"), TFolderSafety::Unsafe, QStringLiteral("above"), 0, true },
    };
    for (const Row& row : rows) {
        if (row.needsRoot && !other)
            continue;
        QTemporaryDir dir;
        // Each row gets a fresh tree, set to 0755 explicitly so that the umask does not decide the
        // starting modes.
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("above/own/bin"))));
        for (const char* folder : { "above", "above/own", "above/own/bin" })
            ASSERT_TRUE(mode(dir.filePath(QLatin1String(folder)), 0755));
        ASSERT_TRUE(row.prepare(dir.path())) << row.name;
        // Recorded after preparing, so the later check shows that the walk itself never changed
        // the folder above.
        const mode_t aboveMode = ModeAt(dir.filePath(QStringLiteral("above")));
        const TFolderReached check = WalkToOwn(dir.filePath(row.own), QStringLiteral("bin"), self);
        EXPECT_EQ(check.Safety, row.safety) << row.name;
        // An empty expected folder means the walk names no offending folder.
        EXPECT_EQ(check.Folder, row.folder.isEmpty() ? QString() : dir.filePath(row.folder)) << row.name;
        if (row.safety == TFolderSafety::Unusable) {
            EXPECT_EQ(check.Error, row.error) << row.name;
        }
        // Own folders that a row opened must have been closed back to 0755 by the walk.
        if (row.safety == TFolderSafety::Safe && row.own == QStringLiteral("above/own")) {
            EXPECT_EQ(ModeAt(dir.filePath(QStringLiteral("above/own"))), 0755u) << row.name;
            EXPECT_EQ(ModeAt(dir.filePath(QStringLiteral("above/own/bin"))), 0755u) << row.name;
        }
        EXPECT_EQ(ModeAt(dir.filePath(QStringLiteral("above"))), aboveMode) << row.name;
    }
    // The skipped rows are reported instead of silently passing.
    if (!other)
        NoteRowsNeedingRoot("the rows with root's or another account's folders and links");
}

TEST(Acl, SecuringASharedFolderClosesOnlyTheUsersOwn)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Qor Testing System"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QByteArray path = QFile::encodeName(folder);
    // This process owns the folder; any other account sees another's.
    const uid_t self = geteuid();
    // The process owns the folder, so any other uid sees it as another's, and the walk must not
    // change its mode.
    const uid_t someoneElse = self + 1;
    struct Row { const char* name; mode_t before; uid_t user; bool secure; mode_t after; };
    const Row rows[] = {
        { "OwnOpenToAll", 0777, self, true, 0755 },
        { "OwnOpenToGroup", 0775, self, true, 0755 },
        { "OwnPrivate", 0700, self, true, 0700 },
        { "AnothersOpenToAll", 0777, someoneElse, false, 0777 },
    };
    for (const Row& row : rows) {
        ASSERT_EQ(chmod(path.constData(), row.before), 0) << row.name;
        EXPECT_EQ(WalkToOwn(folder, QString(), row.user).IsSafe(), row.secure) << row.name;
        struct stat status {};
        ASSERT_EQ(stat(path.constData(), &status), 0) << row.name;
        // Only the user's own folder is closed: 0777 and 0775 both become 0755, a private 0700
        // stays as it is, and another's 0777 is left open.
        EXPECT_EQ(status.st_mode & 07777, row.after) << row.name;
    }
    // A missing folder is reported through Error as ENOENT.
    EXPECT_EQ(WalkToOwn(dir.filePath(QStringLiteral("missing")), QString(), self).Error, ENOENT);
}

} // namespace

namespace {

TEST(Routines, OwnerWindowFallsBackToTheRegisteredMainFormOnly)
{
    EXPECT_EQ(GetOwnerWindow(), nullptr);
    // An unregistered main window is never taken as the owner.
    QMainWindow otherMainWindow;
    EXPECT_EQ(GetOwnerWindow(), nullptr);
    {
        QMainWindow mainForm;
        SetMainForm(&mainForm);
        EXPECT_EQ(GetOwnerWindow(), &mainForm);
    }
    // Once the registered form is destroyed, MainForm reports null and the owner window falls back
    // to none.
    EXPECT_EQ(MainForm(), nullptr);
    EXPECT_EQ(GetOwnerWindow(), nullptr);
}

} // namespace
