#include "platform/FolderWalk.h"
#include "platform/RegistryStore.h"
#include "tests/support/FileOwners.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray ReadAll(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every missing folder of the path made with the mode, none of them the
// program's own; the error number of the first step that failed.
int MakeFolderPath(const QString& path, mode_t mode)
{
    TFolderWalk walk;
    walk.Path = path;
    walk.Own = false;
    walk.MakeMode = mode;
    return WalkToFolder(walk).Error;
}

// Every folder made gets exactly the mode asked for, whatever the umask
// would have let through; the folders that were there keep theirs.
TEST(OwnFolders, FoldersAreMadeWithTheirModeWhateverTheUmask)
{
    for (const mode_t mask : { mode_t(0), mode_t(022), mode_t(077) }) {
        for (const mode_t mode : { mode_t(0755), mode_t(0700) }) {
            QTemporaryDir dir;
            ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0750), 0);
            const TUmaskScope umaskScope(mask);
            const std::string label = "umask " + std::to_string(mask) + " mode " + std::to_string(mode);
            EXPECT_EQ(MakeFolderPath(dir.filePath(QStringLiteral("a/b/c/")), mode), 0) << label;
            for (const char* made : { "a", "a/b", "a/b/c" })
                EXPECT_EQ(ModeAt(dir.filePath(QLatin1String(made))), mode) << label << " " << made;
            EXPECT_EQ(ModeAt(dir.path()), 0750u) << label;
            EXPECT_EQ(MakeFolderPath(dir.filePath(QStringLiteral("a/b/c")), mode), 0) << label;

            EXPECT_EQ(MakeFolder(dir.filePath(QStringLiteral("one")), mode), 0) << label;
            EXPECT_EQ(ModeAt(dir.filePath(QStringLiteral("one"))), mode) << label;
            EXPECT_EQ(MakeFolder(dir.filePath(QStringLiteral("one")), mode), EEXIST) << label;
            EXPECT_EQ(MakeFolder(dir.filePath(QStringLiteral("two/three")), mode), ENOENT) << label;
        }
    }
}

// The user's registry file: QSettings would make its missing folders
// through the umask.
TEST(OwnFolders, RegistryFolderIsMadeClosedToOthers)
{
    QTemporaryDir dir;
    const TUmaskScope umaskScope(0);
    TRegistryStore registry(dir.filePath(QStringLiteral("config/Qor Testing System/registry.ini")));
    registry.WriteString(QStringLiteral("Software\\Qor Testing System"), QStringLiteral("app_language"),
        QStringLiteral("English"));
    EXPECT_EQ(ModeAt(dir.filePath(QStringLiteral("config"))), 0700u);
    EXPECT_EQ(ModeAt(dir.filePath(QStringLiteral("config/Qor Testing System"))), 0700u);
}

// On the way to the folders it makes, a link is followed only when root or
// the user owns it, and nothing is made where another's leads.
TEST(OwnFolders, OnlyTrustedLinksAreFollowedOnTheWay)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("target"));
    ASSERT_TRUE(QDir().mkdir(target));
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_EQ(MakeFolderPath(link + QStringLiteral("/own"), 0700), 0);
    EXPECT_TRUE(QFileInfo(target + QStringLiteral("/own")).isDir());

    QFile file(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(MakeFolderPath(dir.filePath(QStringLiteral("file/sub")), 0700), ENOTDIR);

    const std::optional<uid_t> other = AnotherAccount();
    if (!other)
        GTEST_SKIP() << "another account's link needs root";
    ASSERT_TRUE(GiveTo(link, *other));
    EXPECT_EQ(MakeFolderPath(link + QStringLiteral("/planted"), 0700), ELOOP);
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/planted")));
}

// A mode is set only on the user's own file or folder that stands under the
// name, never on what a link leads to; a fifo does not hold the call up.
TEST(OwnFolders, ModesChangeOnlyOnTheUsersOwnNeverThroughALink)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("file"));
    const QString protectedFile = dir.filePath(QStringLiteral("protected"));
    const QString folder = dir.filePath(QStringLiteral("folder"));
    const QString link = dir.filePath(QStringLiteral("link"));
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    for (const QString& name : { file, protectedFile }) {
        QFile made(name);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.write("content");
    }
    ASSERT_EQ(chmod(QFile::encodeName(protectedFile).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_TRUE(QFile::link(protectedFile, link));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const struct
    {
        const char* Case;
        QString Path;
        int Result;
        mode_t After;
    } rows[] = {
        { "own file", file, 0, 0640 },
        { "own folder", folder, 0, 0750 },
        { "own folder with a separator after it", folder + u'/', 0, 0750 },
        { "link to an own file", link, ELOOP, 0777 },
        { "fifo", fifo, EPERM, 0600 },
        { "missing", dir.filePath(QStringLiteral("missing")), ENOENT, 0 },
    };
    for (const auto& row : rows) {
        EXPECT_EQ(SetOwnMode(row.Path, 0640, 0750), row.Result) << row.Case;
        EXPECT_EQ(ModeAt(row.Path), row.After) << row.Case;
    }
    EXPECT_EQ(ModeAt(protectedFile), 0600u);
    EXPECT_EQ(ReadAll(protectedFile), "content");

    const std::optional<uid_t> other = AnotherAccount();
    if (!other)
        GTEST_SKIP() << "another account's file needs root";
    ASSERT_TRUE(GiveTo(protectedFile, *other));
    EXPECT_EQ(SetOwnMode(protectedFile, 0644, 0755), EPERM);
    EXPECT_EQ(ModeAt(protectedFile), 0600u);
}

} // namespace
