/*
 * Tests TProgramFolder, which reads, saves, opens and sets the mode of files by name inside a
 * folder, but only when the entry found there is fit to use. It also tests the check deciding
 * whether a folder above the program's folder may be group-writable. The first test plants links,
 * second names, fifos, folders and other accounts' files under one name, and compares the errno
 * value each operation returns. The second checks exact modes under several umasks and the
 * create-only rule of OpenFile. The third fakes the account database to vary the folder's group.
 */
#include "platform/ProgramFolder.h"
#include "tests/support/FileOwners.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives an empty array when the file can't be opened, so a missing file compares equal to empty
// content.
QByteArray ReadAll(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the file opened and every byte of content was written.
bool WriteAll(const QString& fileName, const QByteArray& content)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A file is read, has its mode set or is checked only when it is a regular
// file with one name of the folder's owner; a link, a second name, a fifo,
// a folder or another's file are refused and left as they were, and a
// save replaces what stood at the name without writing through it.
TEST(ProgramFolder, FilesAreUsedOnlyWhenTheFolderOwnersAlone)
{
    // Empty when no other account is available; rows that need one are then skipped and noted at
    // the end.
    const std::optional<uid_t> nobody = AnotherAccount();
    struct Row
    {
        const char* Case;
        // Makes whatever stands at name, given the folder and a file outside it; returning false
        // stops the row.
        std::function<bool(const QString& folder, const QString& name, const QString& outside)> Plant;
        // When set, the planted entry is handed to the other account before the folder is used.
        bool Anothers;
        // The errno value that CheckFile, ReadFile and SetFileMode must each return; 0 means the
        // file is used.
        int Error;
        // Saving replaces anything but a folder.
        int SaveError = 0;
    };
    const Row rows[] = {
        { "the owner's own file", [](const QString&, const QString& n, const QString&) { return WriteAll(n, "own"); },
            false, 0 },
        { "missing", [](const QString&, const QString&, const QString&) { return true; }, false, ENOENT },
        { "a link to a file outside",
            [](const QString&, const QString& n, const QString& o) { return QFile::link(o, n); }, false, ELOOP },
        { "a second name of a file outside",
            [](const QString&, const QString& n, const QString& o) {
                return link(QFile::encodeName(o).constData(), QFile::encodeName(n).constData()) == 0;
            },
            false, EPERM },
        { "a fifo",
            [](const QString&, const QString& n, const QString&) {
                return mkfifo(QFile::encodeName(n).constData(), 0666) == 0;
            },
            false, EPERM },
        { "a folder", [](const QString&, const QString& n, const QString&) { return QDir().mkdir(n); }, false, EPERM, EISDIR },
        { "another account's file",
            [](const QString&, const QString& n, const QString&) { return WriteAll(n, "planted"); }, true, EPERM },
        { "another account's link",
            [](const QString&, const QString& n, const QString& o) { return QFile::link(o, n); }, true, ELOOP },
    };
    for (const Row& row : rows) {
        if (row.Anothers && !nobody)
            continue;
        // Each row gets a fresh temporary folder, so no row sees what another planted.
        QTemporaryDir dir;
        const QString folderPath = dir.filePath(QStringLiteral("folder"));
        ASSERT_TRUE(QDir().mkdir(folderPath));
        const QString outside = dir.filePath(QStringLiteral("outside"));
        ASSERT_TRUE(WriteAll(outside, "outside"));
        // The outside file's mode and content are checked after the calls, which proves nothing
        // wrote or changed its mode through a link or a second name.
        ASSERT_EQ(chmod(QFile::encodeName(outside).constData(), 0640), 0);
        const QString name = folderPath + QStringLiteral("/file");
        ASSERT_TRUE(row.Plant(folderPath, name, outside)) << row.Case;
        if (row.Anothers) {
            ASSERT_TRUE(GiveTo(name, *nobody)) << row.Case;
        }
        // The folder was made above, so Own is given false; the second test passes true to have a
        // missing path made.
        const TProgramFolder folder = TProgramFolder::Own(folderPath, false);
        ASSERT_TRUE(folder.IsSafe()) << row.Case;
        EXPECT_EQ(folder.CheckFile("file"), row.Error) << row.Case;
        QByteArray content;
        // The 1 MiB cap is far above the three bytes planted, so only the row's case decides the
        // result, and content stays empty on any error.
        EXPECT_EQ(folder.ReadFile("file", 1 << 20, content), row.Error) << row.Case;
        EXPECT_EQ(content, row.Error == 0 ? QByteArray("own") : QByteArray()) << row.Case;
        EXPECT_EQ(folder.SetFileMode("file", 0600), row.Error) << row.Case;
        EXPECT_EQ(ModeAt(outside), 0640u) << row.Case;
        // Saving replaces what stood at the name, so among these rows only the folder fails, with
        // EISDIR.
        EXPECT_EQ(folder.SaveFile("file", "saved", 0600), row.SaveError) << row.Case;
        EXPECT_EQ(ReadAll(outside), "outside") << row.Case;
        EXPECT_EQ(ModeAt(outside), 0640u) << row.Case;
    }
    if (!nobody)
        NoteRowsNeedingRoot("the rows with another account's files");
}

// A file saved gets exactly its mode whatever the umask, and a mode is set
// exactly on the folder's own file.
TEST(ProgramFolder, SavedFilesAndModesAreExactWhateverTheUmask)
{
    // Each mask holds for one round only and is restored when umaskScope ends.
    for (const mode_t mask : { mode_t(0), mode_t(022), mode_t(077) }) {
        const TUmaskScope umaskScope(mask);
        QTemporaryDir dir;
        // With true, both missing folders a and b are made, each exactly 0700 whatever the mask.
        const TProgramFolder folder = TProgramFolder::Own(dir.filePath(QStringLiteral("a/b")), true);
        ASSERT_TRUE(folder.IsSafe());
        EXPECT_EQ(ModeAt(dir.filePath(QStringLiteral("a"))), 0700u);
        EXPECT_EQ(ModeAt(dir.filePath(QStringLiteral("a/b"))), 0700u);
        for (const mode_t mode : { mode_t(0644), mode_t(0600) }) {
            EXPECT_EQ(folder.SaveFile("saved", "content", mode), 0);
            EXPECT_EQ(ModeAt(dir.filePath(QStringLiteral("a/b/saved"))), mode) << mask;
        }
        // The file is loosened by hand first, so SetFileMode must narrow it rather than leave the
        // saved mode standing.
        ASSERT_EQ(chmod(QFile::encodeName(dir.filePath(QStringLiteral("a/b/saved"))).constData(), 0666), 0);
        EXPECT_EQ(folder.SetFileMode("saved", 0640), 0);
        EXPECT_EQ(ModeAt(dir.filePath(QStringLiteral("a/b/saved"))), 0640u);
        EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("a/b/saved"))), "content");
        // A file is made only where none stood, and for its owner alone.
        int error = 0;
        // O_CREAT without O_EXCL is refused with EINVAL.
        EXPECT_FALSE(folder.OpenFile("made", O_RDWR | O_CREAT, error).IsOpen());
        EXPECT_EQ(error, EINVAL);
        EXPECT_TRUE(folder.OpenFile("made", O_RDWR | O_CREAT | O_EXCL, error).IsOpen()) << error;
        EXPECT_EQ(ModeAt(dir.filePath(QStringLiteral("a/b/made"))), 0600u) << mask;
        // A second exclusive create of the same name fails with EEXIST and leaves the first file
        // alone.
        EXPECT_FALSE(folder.OpenFile("made", O_RDWR | O_CREAT | O_EXCL, error).IsOpen());
        EXPECT_EQ(error, EEXIST);
        // Only the two names remain, so saving and opening leave no other entry behind in the
        // folder.
        EXPECT_EQ(QDir(dir.filePath(QStringLiteral("a/b"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList { QStringLiteral("made"), QStringLiteral("saved") }));
    }
}

// Group write above the program's folder is someone else's unless the
// group is the user's private group: his primary group, named as he is,
// with no other member and no other account in it.
TEST(ProgramFolder, GroupWriteAboveIsAcceptedOnlyForTheUsersPrivateGroup)
{
    // The faked database holds user 1000, named pupil, whose primary group is 1000. Each row
    // varies the group's name, its members, and whether another account has it as primary. Rows
    // also vary the folder's group, mode and owner.
    constexpr uid_t user = 1000;
    constexpr gid_t group = 1000;
    const struct
    {
        const char* Case;
        QByteArray GroupName;
        std::vector<QByteArray> Members;
        bool OthersPrimary;
        gid_t FolderGroup;
        mode_t Mode;
        uid_t Owner;
        bool Above;
    } rows[] = {
        { "the user's private group", "pupil", {}, false, group, 040775, user, true },
        { "the private group listing the user", "pupil", { "pupil" }, false, group, 040775, user, true },
        { "a group with another member", "pupil", { "teacher" }, false, group, 040775, user, false },
        { "a group another account has as its own", "pupil", {}, true, group, 040775, user, false },
        { "a group named otherwise", "staff", {}, false, group, 040775, user, false },
        { "not the user's primary group", "pupil", {}, false, group + 1, 040775, user, false },
        { "the private group, but open to all", "pupil", {}, false, group, 040777, user, false },
        { "root's folder under the user's group", "pupil", {}, false, group, 040775, 0, false },
    };
    for (const auto& row : rows) {
        // The accounts are faked only for this row's scope, and mode 040775 grants group write
        // while 040777 also grants it to all.
        const TAccountsScope accounts(user, group, "pupil", row.GroupName, row.Members, row.OthersPrimary);
        EXPECT_EQ(IsSafeFolderAbove(row.Owner, row.FolderGroup, row.Mode, user), row.Above) << row.Case;
    }
}

} // namespace
