#include "platform/FolderWalk.h"
#include "tests/support/FileOwners.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whose things a row's walk meets besides the walker's own.
enum class TOwners {
    // The walker's alone.
    Own,
    // Another account's alone (with root's and the system's): as root they
    // are given to nobody; for anyone else the walk is made for another
    // user, to whom everything the test made is another's.
    Others,
    // The walker's and another account's together: root and nobody only.
    Mixed
};

bool SameFolder(int ADescriptor, const QString& APath)
{
    struct stat reached {};
    struct stat named {};
    return fstat(ADescriptor, &reached) == 0 && stat(QFile::encodeName(APath).constData(), &named) == 0
        && reached.st_dev == named.st_dev && reached.st_ino == named.st_ino;
}

bool MakePath(const QString& APath, mode_t AMode = 0755)
{
    return QDir().mkpath(APath) && chmod(QFile::encodeName(APath).constData(), AMode) == 0;
}

// Every walk starts from the root and passes root's sticky /tmp. The base
// folder lies there; "link" below stands for a link beside it in /tmp.
TEST(FolderWalk, APathLeadsWhereItsNamesReachNeverWhereItsTextSays)
{
    const std::optional<uid_t> nobody = AnotherAccount();
    const bool asRoot = geteuid() == 0;
    const struct
    {
        const char* Case;
        TOwners Owners;
        // Makes what the walk meets below base; the link's own target.
        std::function<bool(const QString& base, const QString& link)> Prepare;
        // What to walk, below base (or the link for a path starting "link").
        QString Path;
        // What is another's, below base; "." is base itself, "link" the link.
        QStringList Anothers;
        mode_t MakeMode;
        TFolderSafety Safety;
        int Error;
        // The folder at fault, or the folder reached, below base.
        QString Folder;
        // After the walk and before its descriptor is used.
        std::function<bool(const QString& base)> Then;
        // Where a file made and a mode set through the descriptor must be,
        // below base.
        QString ProbeAt;
        // What they must not reach, below base.
        QString Untouched = {};
    } rows[] = {
        { "a plain path", TOwners::Own, [](const QString& b, const QString&) { return MakePath(b + "/a/own"); },
            "a/own", {}, 0, TFolderSafety::Safe, 0, "a/own", {}, "a/own" },
        { "'..' through the user's own link goes up from where the link leads",
            TOwners::Own,
            [](const QString& b, const QString& l) {
                return MakePath(b + "/x") && MakePath(b + "/far/target") && QFile::link(b + "/far/target", l)
                    && QFile::link(l, b + "/x/link");
            },
            "x/link/..", {}, 0, TFolderSafety::Safe, 0, "far", {}, "far" },
        { "'..' through root's link into another's folder stops at that folder", TOwners::Mixed,
            [](const QString& b, const QString& l) {
                return MakePath(b + "/theirs", 0777) && MakePath(b + "/theirs/inner", 0777)
                    && QFile::link(b + "/theirs/inner", l);
            },
            "link/..", { "theirs", "theirs/inner" }, 0, TFolderSafety::Unsafe, EACCES, "theirs", {}, {} },
        { "'..' through another's link in root's sticky folder is not followed", TOwners::Others,
            [](const QString& b, const QString& l) { return MakePath(b + "/target") && QFile::link(b + "/target", l); },
            "link/..", { "link" }, 0, TFolderSafety::Unsafe, ELOOP, "link", {}, {} },
        { "root's sticky folder above the program's own", TOwners::Own,
            [](const QString& b, const QString&) { return MakePath(b + "/own"); }, "own", {}, 0, TFolderSafety::Safe,
            0, "own", {}, "own" },
        { "a folder another account made where one is to be made", TOwners::Others,
            [](const QString&, const QString&) { return true; }, "own", { "." }, 0700, TFolderSafety::Unsafe, EACCES,
            ".", {}, {} },
        { "a link swapped above the last name after the walk", TOwners::Own,
            [](const QString& b, const QString&) { return MakePath(b + "/a/own") && MakePath(b + "/elsewhere/own"); },
            "a/own", {}, 0, TFolderSafety::Safe, 0, "a/own",
            [](const QString& b) { return QFile::rename(b + "/a", b + "/a.old") && QFile::link(b + "/elsewhere", b + "/a"); },
            "a.old/own", "elsewhere/own" },
        { "a folder made with its mode", TOwners::Own,
            [](const QString& b, const QString&) { return MakePath(b + "/mine"); }, "mine/new/sub", {}, 0750,
            TFolderSafety::Safe, 0, "mine/new/sub", {}, "mine/new/sub" },
        { "'..' above the root stays at the root", TOwners::Own,
            [](const QString& b, const QString&) { return MakePath(b + "/own"); }, "/../../tmp/BASE/own", {}, 0,
            TFolderSafety::Safe, 0, "own", {}, "own" },
        { "links in a loop", TOwners::Own,
            [](const QString& b, const QString&) {
                return QFile::link(b + "/two", b + "/one") && QFile::link(b + "/one", b + "/two");
            },
            "one", {}, 0, TFolderSafety::Unusable, ELOOP, "one", {}, {} },
        { "a file in the way", TOwners::Own,
            [](const QString& b, const QString&) { return QFile(b + "/file").open(QIODevice::WriteOnly); },
            "file/own", {}, 0700, TFolderSafety::Unusable, ENOTDIR, "file", {}, {} },
        { "missing and not to be made", TOwners::Own, [](const QString&, const QString&) { return true; },
            "none/own", {}, 0, TFolderSafety::Unusable, ENOENT, "none", {}, {} },
    };
    for (const auto& row : rows) {
        if (row.Owners == TOwners::Mixed && !nobody)
            continue;
        QTemporaryDir dir(QStringLiteral("/tmp/qor-walk-XXXXXX"));
        ASSERT_TRUE(dir.isValid());
        const QString base = dir.path();
        ASSERT_EQ(chmod(QFile::encodeName(base).constData(), 0755), 0);
        const QString link = base + QStringLiteral("-link");
        ASSERT_TRUE(row.Prepare(base, link)) << row.Case;
        const auto at = [&](const QString& below) {
            return below == QLatin1String("link") ? link : below == QLatin1String(".") ? base : base + u'/' + below;
        };
        uid_t walker = geteuid();
        if (row.Owners != TOwners::Own && asRoot) {
            for (const QString& anothers : row.Anothers)
                ASSERT_TRUE(GiveTo(at(anothers), *nobody)) << row.Case;
        } else if (row.Owners == TOwners::Others) {
            walker = geteuid() + 1;
        }
        TFolderWalk walk;
        walk.Path = row.Path.startsWith(u'/') ? QString(row.Path).replace(QStringLiteral("/tmp/BASE"), base)
            : row.Path.startsWith(QLatin1String("link")) ? link + row.Path.mid(4)
                                                        : base + u'/' + row.Path;
        walk.User = walker;
        walk.MakeMode = row.MakeMode;
        walk.OwnMode = 0;
        const TFolderReached reached = WalkToFolder(walk);
        EXPECT_EQ(reached.Safety, row.Safety) << row.Case;
        EXPECT_EQ(reached.Error, row.Error) << row.Case;
        if (!reached.IsSafe()) {
            EXPECT_EQ(reached.Folder, at(row.Folder)) << row.Case;
            EXPECT_FALSE(reached.Descriptor.IsOpen()) << row.Case;
        } else {
            EXPECT_TRUE(SameFolder(reached.Descriptor.Get(), at(row.Folder))) << row.Case;
            if (row.Then) {
                ASSERT_TRUE(row.Then(base)) << row.Case;
            }
            const TFileDescriptor probe(
                openat(reached.Descriptor.Get(), "probe", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            EXPECT_TRUE(probe.IsOpen()) << row.Case;
            EXPECT_TRUE(QFileInfo::exists(at(row.ProbeAt) + QStringLiteral("/probe"))) << row.Case;
            if (row.MakeMode != 0) {
                EXPECT_EQ(ModeAt(at(row.ProbeAt)), row.MakeMode) << row.Case;
            }
            const TFileDescriptor readable(openat(reached.Descriptor.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            EXPECT_EQ(fchmod(readable.Get(), 0711), 0) << row.Case;
            EXPECT_EQ(ModeAt(at(row.ProbeAt)), 0711u) << row.Case;
            if (!row.Untouched.isEmpty()) {
                EXPECT_EQ(ModeAt(at(row.Untouched)), 0755u) << row.Case;
                EXPECT_FALSE(QFileInfo::exists(at(row.Untouched) + QStringLiteral("/probe"))) << row.Case;
            }
        }
        // Nothing is made in another's folder.
        if (row.Safety == TFolderSafety::Unsafe && row.MakeMode != 0) {
            EXPECT_TRUE(QDir(at(row.Folder)).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                << row.Case;
        }
        QFile::remove(link);
    }
    if (!nobody)
        NoteRowsNeedingRoot("the rows with root's and another account's things together");
}

// The own folder of the program and its sub-folders: the user's are closed
// to others (or given their mode exactly), root's taken as they are while
// root alone writes them, and another's refused without a change.
TEST(FolderWalk, TheProgramsOwnFoldersAreClosedOrRefused)
{
    const std::optional<uid_t> nobody = AnotherAccount();
    const struct
    {
        const char* Case;
        mode_t Found;
        mode_t OwnMode;
        bool Anothers;
        TFolderSafety Safety;
        mode_t After;
    } rows[] = {
        { "own, opened to all, closed to writing", 0777, 0, false, TFolderSafety::Safe, 0755 },
        { "own, set to its mode", 0777, 0700, false, TFolderSafety::Safe, 0700 },
        { "own, opened for reading", 0700, 0755, false, TFolderSafety::Safe, 0755 },
        { "another's, opened to all", 0777, 0700, true, TFolderSafety::Unsafe, 0777 },
        { "another's, closed", 0755, 0700, true, TFolderSafety::Unsafe, 0755 },
    };
    for (const auto& row : rows) {
        if (row.Anothers && !nobody)
            continue;
        QTemporaryDir dir;
        const QString own = dir.filePath(QStringLiteral("own"));
        ASSERT_TRUE(MakePath(own + QStringLiteral("/sub"), row.Found));
        ASSERT_TRUE(MakePath(own, row.Found));
        if (row.Anothers) {
            ASSERT_TRUE(GiveTo(own, *nobody));
        }
        TFolderWalk walk;
        walk.Path = own;
        walk.SubFolders = QStringLiteral("sub");
        walk.OwnMode = row.OwnMode;
        EXPECT_EQ(WalkToFolder(walk).Safety, row.Safety) << row.Case;
        EXPECT_EQ(ModeAt(own), row.After) << row.Case;
        if (!row.Anothers) {
            EXPECT_EQ(ModeAt(own + QStringLiteral("/sub")), row.After) << row.Case;
        }
    }
    if (!nobody)
        NoteRowsNeedingRoot("another account's folder");
}

// The program's own folder is the folder standing at its name: a link
// there, even root's, is refused whatever it leads to, and a folder reached
// by ".." or no name at all keeps its mode; nothing outside the tree
// changes.
TEST(FolderWalk, TheProgramsOwnFolderIsTheOneAtItsNameNeverWhereALinkLeads)
{
    const bool asRoot = geteuid() == 0;
    const struct
    {
        const char* Case;
        // The walk's path and sub-folders, below base ("" walks an empty path).
        QString Path;
        QString SubFolders;
        // Made below base: the folder whose mode must stay, and the link to it.
        QString Target;
        mode_t TargetMode;
        QString Link;
        QString LinkText;
        TFolderSafety Safety;
        int Error;
        // The folder at fault, below base.
        QString Folder;
        bool NeedsRoot;
    } rows[] = {
        { "root's link at the name to a folder open to all, as /tmp is", "own", {}, "shared", 01777, "own",
            "BASE/shared", TFolderSafety::Unusable, ELOOP, "own", true },
        { "root's link at the name to the folder it lies in", "up/own", {}, "up", 01777, "up/own", ".",
            TFolderSafety::Unusable, ELOOP, "up/own", true },
        { "root's link at the name to the folder above that", "up/in/own", {}, "up", 01777, "up/in/own", "..",
            TFolderSafety::Unusable, ELOOP, "up/in/own", true },
        { "the user's link at the name to his folder of another mode", "own", {}, "mine", 0755, "own", "BASE/mine",
            TFolderSafety::Unusable, ELOOP, "own", false },
        { "the user's link at the name to the folder it lies in", "up/own", {}, "up", 0755, "up/own", ".",
            TFolderSafety::Unusable, ELOOP, "up/own", false },
        { "the user's link at the name to the folder above that", "up/in/own", {}, "up", 0755, "up/in/own", "..",
            TFolderSafety::Unusable, ELOOP, "up/in/own", false },
        { "a link as a sub-folder's name", "own", "sub", "mine", 0755, "own/sub", "BASE/mine",
            TFolderSafety::Unusable, ELOOP, "own/sub", false },
        { "a path ending in '..'", "up/own/..", {}, "up", 0755, {}, {}, TFolderSafety::Unusable, EPERM, "up", false },
        { "a path ending in '..' to a folder open to all", "up/own/..", {}, "up", 01777, {}, {},
            TFolderSafety::Unsafe, EACCES, "up", true },
    };
    const mode_t tmpMode = ModeAt(QStringLiteral("/tmp"));
    for (const auto& row : rows) {
        if (row.NeedsRoot && !asRoot)
            continue;
        QTemporaryDir dir(QStringLiteral("/tmp/qor-walk-XXXXXX"));
        ASSERT_TRUE(dir.isValid());
        const QString base = dir.path();
        ASSERT_EQ(chmod(QFile::encodeName(base).constData(), 0755), 0);
        ASSERT_TRUE(MakePath(base + QStringLiteral("/own"), 0700));
        ASSERT_TRUE(MakePath(base + QStringLiteral("/up/own"), 0700));
        ASSERT_TRUE(MakePath(base + QStringLiteral("/up/in/own"), 0700));
        ASSERT_TRUE(MakePath(base + u'/' + row.Target, row.TargetMode));
        if (!row.Link.isEmpty()) {
            const QString link = base + u'/' + row.Link;
            ASSERT_TRUE(QDir(link).removeRecursively());
            ASSERT_EQ(symlink(QFile::encodeName(QString(row.LinkText).replace(QStringLiteral("BASE"), base)).constData(),
                          QFile::encodeName(link).constData()),
                0)
                << row.Case;
        }
        TFolderWalk walk;
        walk.Path = base + u'/' + row.Path;
        walk.SubFolders = row.SubFolders;
        walk.MakeMode = walk.OwnMode = kOwnFolderMode;
        const TFolderReached reached = WalkToFolder(walk);
        EXPECT_EQ(reached.Safety, row.Safety) << row.Case;
        EXPECT_EQ(reached.Error, row.Error) << row.Case;
        EXPECT_EQ(reached.Folder, base + u'/' + row.Folder) << row.Case;
        EXPECT_EQ(ModeAt(base + u'/' + row.Target), row.TargetMode) << row.Case;
        EXPECT_EQ(ModeAt(base), 0755u) << row.Case;
        ASSERT_EQ(ModeAt(QStringLiteral("/tmp")), tmpMode) << row.Case;
    }
    // No name at all would be the current folder.
    QTemporaryDir dir(QStringLiteral("/tmp/qor-walk-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    TFolderWalk walk;
    walk.MakeMode = walk.OwnMode = kOwnFolderMode;
    const TFolderReached reached = WalkToFolder(walk);
    QDir::setCurrent(previous);
    EXPECT_EQ(reached.Safety, TFolderSafety::Unusable);
    EXPECT_EQ(reached.Error, EINVAL);
    EXPECT_EQ(ModeAt(dir.path()), 0755u);
    if (!asRoot)
        NoteRowsNeedingRoot("root's links and folders open to all");
}

// A folder the user may enter but not list is reached all the same: what
// lies in it is found by name.
TEST(FolderWalk, AnExecuteOnlyFolderIsReached)
{
    QTemporaryDir dir(QStringLiteral("/tmp/qor-walk-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString folder = dir.filePath(QStringLiteral("enter-only"));
    ASSERT_TRUE(MakePath(folder + QStringLiteral("/inner"), 0755));
    const std::optional<uid_t> nobody = AnotherAccount();
    // Root may read any folder: the walk runs as another account then.
    if (nobody) {
        ASSERT_TRUE(GiveTo(dir.path(), *nobody));
        ASSERT_TRUE(GiveTo(folder, *nobody));
    }
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0100), 0);
    const auto walk = [&] {
        TFolderWalk walk;
        walk.Path = folder;
        walk.Own = false;
        const TFolderReached reached = WalkToFolder(walk);
        struct stat inner {};
        return reached.IsSafe() && fstatat(reached.Descriptor.Get(), "inner", &inner, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISDIR(inner.st_mode) ? 0 : 1;
    };
    EXPECT_EQ(nobody ? RunAs(*nobody, walk) : walk(), 0);
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0700), 0);
}

} // namespace
