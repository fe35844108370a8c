/*
 * Tests TSingleInstanceChannel, which lets one process own a name through a lock file and receive
 * the arguments of later starts as MessageReceived. A first TryListen owns the name, a second
 * reports HeldByAnother, and Send from another thread reaches the owner or gives up after its
 * timeout. Helpers snapshot the owner and mode of every entry in a temporary tree, so tests can
 * show the channel made or changed nothing but its lock and its own folder. Further tests cover
 * the folder picked when XDG_RUNTIME_DIR cannot be used, and the fault kind and path reported when
 * a folder or lock entry is refused.
 */
#include "platform/SingleInstanceChannel.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/FileOwners.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <map>
#include <optional>

#include <sys/stat.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// A sender blocks until acknowledged, so it runs on its own thread while the
// owner's event loop turns here.
std::future<bool> SendFromThread(const QString& directory, const QStringList& arguments, int timeoutMs)
{
    // std::launch::async forces a new thread; get() on the returned future waits for Send to
    // return.
    return std::async(std::launch::async, [=] {
        // Same name and folder as the owner, so the sender finds the owner's lock.
        TSingleInstanceChannel sender(QStringLiteral("TestChannel"), directory);
        return sender.Send(arguments, timeoutMs);
    });
}

TEST(SingleInstanceChannel, SecondOwnerIsRefusedAndItsArgumentsArrive)
{
    QTemporaryDir dir;
    TSingleInstanceChannel owner(QStringLiteral("TestChannel"), dir.path());
    ASSERT_EQ(owner.TryListen(), TChannelOwnership::Owned);
    TSingleInstanceChannel second(QStringLiteral("TestChannel"), dir.path());
    // The lock is still held by owner, so this start is told the name is another's.
    EXPECT_EQ(second.TryListen(), TChannelOwnership::HeldByAnother);

    QSignalSpy received(&owner, &TSingleInstanceChannel::MessageReceived);
    auto sent = SendFromThread(dir.path(), { QStringLiteral("alpha"), QStringLiteral("beta gamma") }, 5000);
    // wait turns the event loop, which lets the owner accept the connection and answer.
    ASSERT_TRUE(received.wait(5000));
    EXPECT_TRUE(sent.get());
    // The signal carries the count of arguments, then the arguments joined by CR LF; the space
    // inside 'beta gamma' stays within its argument.
    EXPECT_EQ(received.at(0).at(0).toInt(), 2);
    EXPECT_EQ(received.at(0).at(1).toString(), QStringLiteral("alpha\r\nbeta gamma"));

    auto empty = SendFromThread(dir.path(), {}, 5000);
    ASSERT_TRUE(received.wait(5000));
    EXPECT_TRUE(empty.get());
    // An empty list still arrives, as count 0 and an empty string.
    EXPECT_EQ(received.at(1).at(0).toInt(), 0);
    EXPECT_EQ(received.at(1).at(1).toString(), QString());
}

// The lock file is the user's alone whatever the umask, also when an older
// start left it open; it holds the name all the same.
TEST(SingleInstanceChannel, TheLockFileIsTheUsersAloneWhateverTheUmask)
{
    // Once with no entry under the lock's name, once with a file left there at 0666.
    for (const bool leftOpen : { false, true }) {
        QTemporaryDir dir;
        const QString lock = dir.filePath(QStringLiteral("TestChannel.lock"));
        if (leftOpen) {
            QFile left(lock);
            ASSERT_TRUE(left.open(QIODevice::WriteOnly));
            left.close();
            // Set explicitly, since the mode a created file gets depends on the umask.
            ASSERT_EQ(chmod(QFile::encodeName(lock).constData(), 0666), 0);
        }
        // With umask 0 a file made with default modes would be open to all, so 0600 shows the
        // channel sets the mode itself, also on the file that already existed.
        const TUmaskScope umaskScope(0);
        TSingleInstanceChannel owner(QStringLiteral("TestChannel"), dir.path());
        ASSERT_EQ(owner.TryListen(), TChannelOwnership::Owned) << leftOpen;
        EXPECT_EQ(ModeAt(lock), 0600u) << leftOpen;
        TSingleInstanceChannel second(QStringLiteral("TestChannel"), dir.path());
        // The narrowed mode must not keep the name from being held.
        EXPECT_EQ(second.TryListen(), TChannelOwnership::HeldByAnother) << leftOpen;
    }
}

TEST(SingleInstanceChannel, OwnerThatNeverAnswersDoesNotHoldTheSenderBeyondItsTimeout)
{
    QTemporaryDir dir;
    TSingleInstanceChannel owner(QStringLiteral("TestChannel"), dir.path());
    ASSERT_EQ(owner.TryListen(), TChannelOwnership::Owned);
    QElapsedTimer timer;
    timer.start();
    // No event loop turns here: the owner is as good as hung.
    EXPECT_FALSE(SendFromThread(dir.path(), { QStringLiteral("x") }, 300).get());
    // Ten times the 300 ms timeout leaves slack for a loaded machine while still catching a sender
    // that waits on the hung owner.
    EXPECT_LT(timer.elapsed(), 3000);
}

TEST(SingleInstanceChannel, NameIsFreeAgainOnceTheOwnerIsGone)
{
    QTemporaryDir dir;
    {
        TSingleInstanceChannel owner(QStringLiteral("TestChannel"), dir.path());
        ASSERT_EQ(owner.TryListen(), TChannelOwnership::Owned);
    }
    // The first owner was destroyed at the end of the block above, which must free the name.
    TSingleInstanceChannel next(QStringLiteral("TestChannel"), dir.path());
    EXPECT_EQ(next.TryListen(), TChannelOwnership::Owned);
    // A folder that does not exist has no owner, so Send must return false.
    EXPECT_FALSE(SendFromThread(QStringLiteral("/nonexistent-qor-dir"), {}, 300).get());
}

// The current folder for a scope.
class TCurrentFolderScope
{
public:
    // Records the folder to return to before changing it; a failed change is reported, and the
    // destructor still goes back.
    explicit TCurrentFolderScope(const QString& folder)
        : FPrevious(QDir::currentPath())
    {
        EXPECT_TRUE(QDir::setCurrent(folder));
    }
    ~TCurrentFolderScope() { QDir::setCurrent(FPrevious); }
    // Not copyable, so the previous folder is restored exactly once.
    TCurrentFolderScope(const TCurrentFolderScope&) = delete;
    TCurrentFolderScope& operator=(const TCurrentFolderScope&) = delete;

private:
    QString FPrevious;
};

// The effective user's account name, or the uid as a number when it has no passwd entry; the
// folder names below end in it.
QString UserName()
{
    const passwd* entry = getpwuid(geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(geteuid());
}

// Owner and full st_mode, file type bits included, of one entry; the defaulted == lets whole
// snapshots be compared.
struct TEntryState
{
    uid_t Owner = 0;
    mode_t Mode = 0;
    bool operator==(const TEntryState&) const = default;
};

// Owner and mode of every entry below folder, folder included; links not followed.
void CollectTreeState(const QString& folder, std::map<std::string, TEntryState>& state)
{
    struct stat status {};
    // lstat reports a link itself, so links are recorded but never followed; an entry that cannot
    // be read is left out.
    if (lstat(QFile::encodeName(folder).constData(), &status) != 0)
        return;
    state[folder.toStdString()] = { status.st_uid, status.st_mode };
    // Only folders are descended into.
    if (!S_ISDIR(status.st_mode))
        return;
    // Hidden and System take in dot names and special files as well, so no planted entry escapes
    // the snapshot.
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        CollectTreeState(folder + u'/' + name, state);
}

// Snapshot of a whole tree keyed by path, as CollectTreeState builds it.
std::map<std::string, TEntryState> TreeState(const QString& folder)
{
    std::map<std::string, TEntryState> state;
    CollectTreeState(folder, state);
    return state;
}

// A folder tree for a start: the current folder, the temporary folder
// (TMPDIR, root's with the sticky bit as /tmp is when root runs), and the
// name other programs fall back to there taken by a file, as another
// account may take it.
struct TStartTree
{
    QTemporaryDir Top;
    // Members are set up in declaration order, so Top exists before these paths are taken from it.
    QString Current = Top.filePath(QStringLiteral("current"));
    QString Temporary = Top.filePath(QStringLiteral("temp"));
    // The folder the channel is expected to make in the temporary folder.
    QString OwnFolder = Temporary + QStringLiteral("/qor-client-") + UserName();
    // Declared last, so it is destroyed before Top.
    TEnvironmentScope Environment;

    explicit TStartTree(mode_t currentMode)
    {
        // runtime under the current folder exists, so a relative XDG_RUNTIME_DIR of "runtime"
        // would name a real folder.
        EXPECT_TRUE(QDir().mkpath(Current + QStringLiteral("/runtime")));
        EXPECT_TRUE(QDir().mkpath(Temporary));
        EXPECT_EQ(chmod(QFile::encodeName(Current).constData(), currentMode), 0);
        // Root gets the sticky world-writable mode of /tmp; other users a folder only they may
        // change.
        EXPECT_EQ(chmod(QFile::encodeName(Temporary).constData(), geteuid() == 0 ? 01777 : 0700), 0);
        // The QFile is destroyed at the end of the constructor, leaving an empty file that holds
        // this name.
        QFile taken(Temporary + QStringLiteral("/runtime-") + UserName());
        EXPECT_TRUE(taken.open(QIODevice::WriteOnly));
        Environment.Set("TMPDIR", Temporary);
        // Each row sets XDG_RUNTIME_DIR itself or leaves it unset.
        Environment.Unset("XDG_RUNTIME_DIR");
    }
};

// Without a runtime folder that can be used as it is, the lock goes into
// the program's own folder in the temporary folder, whatever the current
// folder is: no other folder is made, and none changes its owner or mode.
TEST(SingleInstanceChannel, WithoutAUsableRuntimeFolderNoFolderButItsOwnIsMadeOrChanged)
{
    const struct
    {
        const char* Case;
        // Sets XDG_RUNTIME_DIR; names the folder when it is used as it is.
        std::function<QString(TStartTree&)> Runtime;
    } rows[] = {
        { "unset", [](TStartTree&) { return QString(); } },
        { "empty", [](TStartTree& t) { t.Environment.Set("XDG_RUNTIME_DIR", {}); return QString(); } },
        { "relative", [](TStartTree& t) { t.Environment.Set("XDG_RUNTIME_DIR", QStringLiteral("runtime")); return QString(); } },
        { "a folder others may write",
            [](TStartTree& t) {
                // World-writable, so others could swap what lies in it.
                const QString open = t.Top.filePath(QStringLiteral("open"));
                EXPECT_TRUE(QDir().mkdir(open));
                EXPECT_EQ(chmod(QFile::encodeName(open).constData(), 0777), 0);
                t.Environment.Set("XDG_RUNTIME_DIR", open);
                return QString();
            } },
        { "the user's own 0755, used as it is",
            [](TStartTree& t) {
                // Owned by the user and writable only by them, though readable by all.
                const QString own = t.Top.filePath(QStringLiteral("run"));
                EXPECT_TRUE(QDir().mkdir(own));
                EXPECT_EQ(chmod(QFile::encodeName(own).constData(), 0755), 0);
                t.Environment.Set("XDG_RUNTIME_DIR", own);
                return own;
            } },
    };
    // World-writable with the sticky bit, world-writable, and group-writable with setgid: the lock
    // may go into the current folder under none of them.
    for (const mode_t currentMode : { mode_t(01777), mode_t(0777), mode_t(02775) }) {
        for (const auto& row : rows) {
            // For instance "unset, current folder 1777", the mode printed in octal.
            const std::string name = std::string(row.Case) + ", current folder " + QString::number(currentMode, 8).toStdString();
            TStartTree tree(currentMode);
            const QString runtime = row.Runtime(tree);
            // Where the lock must land: the runtime folder when it is used as it is, else the
            // program's own folder.
            const QString channelFolder = runtime.isEmpty() ? tree.OwnFolder : runtime;
            // Taken before the channel runs, so the comparison afterwards shows anything it made
            // or changed.
            std::map<std::string, TEntryState> before = TreeState(tree.Top.path());
            {
                const TCurrentFolderScope current(tree.Current);
                // No folder given, so the channel picks one from the environment.
                TSingleInstanceChannel owner(QStringLiteral("TestChannel"));
                EXPECT_EQ(owner.TryListen(), TChannelOwnership::Owned) << name;
                EXPECT_EQ(owner.Fault().Kind, TChannelFault::None) << name;
                EXPECT_EQ(ModeAt(channelFolder + QStringLiteral("/TestChannel.lock")), 0600u) << name;
                TSingleInstanceChannel second(QStringLiteral("TestChannel"));
                EXPECT_EQ(second.TryListen(), TChannelOwnership::HeldByAnother) << name;
            }
            std::map<std::string, TEntryState> after = TreeState(tree.Top.path());
            if (runtime.isEmpty()) {
                // The own folder is made by the effective user as a folder with mode 0700; Mode
                // holds the type bits too.
                EXPECT_EQ(after[tree.OwnFolder.toStdString()], (TEntryState { geteuid(), S_IFDIR | 0700 })) << name;
                // Then it and all below it are dropped, as the snapshot from before had none of
                // them.
                std::erase_if(after, [&](const auto& entry) { return QString::fromStdString(entry.first).startsWith(tree.OwnFolder); });
            }
            // The lock is the one entry allowed to be new in a runtime folder used as it is; erase
            // does nothing when it is absent.
            after.erase((channelFolder + QStringLiteral("/TestChannel.lock")).toStdString());
            // Nothing else may differ: not the current folder, the runtime folder, nor the file
            // holding the fallback name.
            EXPECT_EQ(after, before) << name;
        }
    }
}

// The program's own folder is tightened when it is the user's, and refused
// with the folder at fault when another account made it first, when the
// temporary folder lies where others may change it, or when a link stands
// under its name (the folder it leads to would be closed); nothing is
// changed then.
TEST(SingleInstanceChannel, ItsOwnFolderIsRefusedWhenAnotherAccountMayChangeIt)
{
    // Empty when no other account is at hand; the rows that need one are skipped.
    const std::optional<uid_t> other = AnotherAccount();
    const struct
    {
        const char* Case;
        // Prepares the tree; returns the folder at fault, none when it is used.
        std::function<QString(TStartTree&)> Prepare;
        TChannelFault::TKind Kind;
        bool NeedsAnotherAccount;
    } rows[] = {
        { "the user's own left open is closed",
            [](TStartTree& t) {
                EXPECT_TRUE(QDir().mkdir(t.OwnFolder));
                // Left readable by all; the channel must narrow it to 0700 and use it.
                EXPECT_EQ(chmod(QFile::encodeName(t.OwnFolder).constData(), 0755), 0);
                return QString();
            },
            TChannelFault::None, false },
        { "the temporary folder in one others may write",
            [](TStartTree& t) {
                const QString open = t.Top.filePath(QStringLiteral("open"));
                EXPECT_TRUE(QDir().mkpath(open + QStringLiteral("/temp")));
                // The parent of TMPDIR is open to all, so the fault names that parent, not temp
                // itself.
                EXPECT_EQ(chmod(QFile::encodeName(open).constData(), 0777), 0);
                t.Environment.Set("TMPDIR", open + QStringLiteral("/temp"));
                return open;
            },
            TChannelFault::FolderUnsafe, false },
        { "a link of the user's own under its name",
            [](TStartTree& t) {
                const QString elsewhere = t.Top.filePath(QStringLiteral("elsewhere"));
                EXPECT_TRUE(QDir().mkdir(elsewhere));
                EXPECT_EQ(chmod(QFile::encodeName(elsewhere).constData(), 0755), 0);
                // A link under the own folder's name is refused even when it leads to the user's
                // own folder, whose 0755 must stay as it is.
                EXPECT_TRUE(QFile::link(elsewhere, t.OwnFolder));
                return t.OwnFolder;
            },
            TChannelFault::Unusable, false },
        { "the running account's link under its name to the temporary folder itself",
            [](TStartTree& t) {
                // A relative link to ".", the temporary folder itself, which must not be closed to
                // 0700 through it.
                EXPECT_EQ(symlink(".", QFile::encodeName(t.OwnFolder).constData()), 0);
                return t.OwnFolder;
            },
            TChannelFault::Unusable, false },
        { "made first by another account",
            [&](TStartTree& t) {
                EXPECT_TRUE(QDir().mkdir(t.OwnFolder));
                EXPECT_EQ(chmod(QFile::encodeName(t.OwnFolder).constData(), 0700), 0);
                // Handed to another account, so the name is taken by someone else though its mode
                // is private.
                EXPECT_TRUE(GiveTo(t.OwnFolder, *other));
                return t.OwnFolder;
            },
            TChannelFault::FolderUnsafe, true },
        { "the temporary folder another account's",
            [&](TStartTree& t) {
                // The temporary folder readable by all and owned by another account.
                EXPECT_EQ(chmod(QFile::encodeName(t.Temporary).constData(), 0755), 0);
                EXPECT_TRUE(GiveTo(t.Temporary, *other));
                return t.Temporary;
            },
            TChannelFault::FolderUnsafe, true },
    };
    for (const auto& row : rows) {
        if (row.NeedsAnotherAccount && !other)
            continue;
        // The current folder plays no part here, so a plain 0755 is enough.
        TStartTree tree(0755);
        const QString fault = row.Prepare(tree);
        const std::map<std::string, TEntryState> before = TreeState(tree.Top.path());
        TSingleInstanceChannel owner(QStringLiteral("TestChannel"));
        // An empty fault means the folder is used: the channel owns the name and its own folder
        // ends at 0700; the tree changed, so it is not compared.
        if (fault.isEmpty()) {
            EXPECT_EQ(owner.TryListen(), TChannelOwnership::Owned) << row.Case;
            EXPECT_EQ(ModeAt(tree.OwnFolder), 0700u) << row.Case;
            continue;
        }
        EXPECT_EQ(owner.TryListen(), TChannelOwnership::Unavailable) << row.Case;
        EXPECT_EQ(owner.Fault().Kind, row.Kind) << row.Case;
        EXPECT_EQ(owner.Fault().Path, fault) << row.Case;
        // A refusal leaves every owner and mode as it was.
        EXPECT_EQ(TreeState(tree.Top.path()), before) << row.Case;
    }
    if (!other)
        RecordProperty("left_out", "the rows with another account's folders need root");
}

// Only a lock that another process holds is another start. An entry under
// the lock's name that is not the user's own plain file, or a folder
// others may change, makes the channel unavailable, with what is at fault,
// and nothing is changed.
TEST(SingleInstanceChannel, ARefusedLockOrFolderIsToldApartFromAnotherStart)
{
    const std::optional<uid_t> other = AnotherAccount();
    const struct
    {
        const char* Case;
        // Plants in the folder; true when it worked.
        std::function<bool(const QString& folder)> Plant;
        TChannelFault::TKind Kind;
        bool FolderAtFault;
        bool NeedsAnotherAccount;
    } rows[] = {
        { "a link to the user's own file",
            [](const QString& f) {
                QFile target(f + QStringLiteral("/target"));
                // open creates the target; the link under the lock's name is refused although both
                // entries are the user's.
                return target.open(QIODevice::WriteOnly) && QFile::link(target.fileName(), f + QStringLiteral("/TestChannel.lock"));
            },
            TChannelFault::LockNotOwn, false, false },
        { "a dangling link",
            [](const QString& f) { return QFile::link(f + QStringLiteral("/nowhere"), f + QStringLiteral("/TestChannel.lock")); },
            TChannelFault::LockNotOwn, false, false },
        { "a FIFO",
            [](const QString& f) { return mkfifo(QFile::encodeName(f + QStringLiteral("/TestChannel.lock")).constData(), 0600) == 0; },
            TChannelFault::LockNotOwn, false, false },
        { "a folder", [](const QString& f) { return QDir(f).mkdir(QStringLiteral("TestChannel.lock")); },
            TChannelFault::LockNotOwn, false, false },
        { "a file with a second name",
            [](const QString& f) {
                // Two hard links to one plain file of the user's: the lock must have a single
                // name.
                QFile lock(f + QStringLiteral("/TestChannel.lock"));
                return lock.open(QIODevice::WriteOnly)
                    && link(QFile::encodeName(lock.fileName()).constData(),
                           QFile::encodeName(f + QStringLiteral("/second name")).constData())
                    == 0;
            },
            TChannelFault::LockNotOwn, false, false },
        { "the folder open to others",
            [](const QString& f) { return chmod(QFile::encodeName(f).constData(), 0777) == 0; },
            TChannelFault::FolderUnsafe, true, false },
        { "another account's file",
            [&](const QString& f) {
                QFile lock(f + QStringLiteral("/TestChannel.lock"));
                // Created by the user, then given away; its mode stays as it was made.
                return lock.open(QIODevice::WriteOnly) && GiveTo(lock.fileName(), *other);
            },
            TChannelFault::LockNotOwn, false, true },
        { "the folder another account's", [&](const QString& f) { return GiveTo(f, *other); },
            TChannelFault::FolderUnsafe, true, true },
    };
    for (const auto& row : rows) {
        if (row.NeedsAnotherAccount && !other)
            continue;
        // A fresh tree for each row, so no planted entry reaches the next row.
        QTemporaryDir top;
        const QString folder = top.filePath(QStringLiteral("run"));
        ASSERT_TRUE(QDir().mkdir(folder));
        // A folder that would pass by itself, so the planted entry is what fails.
        ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0700), 0);
        // ASSERT ends the whole test when planting fails, as the row would then test nothing.
        ASSERT_TRUE(row.Plant(folder)) << row.Case;
        const std::map<std::string, TEntryState> before = TreeState(top.path());
        TSingleInstanceChannel channel(QStringLiteral("TestChannel"), folder);
        EXPECT_EQ(channel.TryListen(), TChannelOwnership::Unavailable) << row.Case;
        EXPECT_EQ(channel.Fault().Kind, row.Kind) << row.Case;
        // Folder faults name the folder; faults of the entry name the lock file's path.
        EXPECT_EQ(channel.Fault().Path, row.FolderAtFault ? folder : folder + QStringLiteral("/TestChannel.lock")) << row.Case;
        // Nothing is removed, replaced or narrowed.
        EXPECT_EQ(TreeState(top.path()), before) << row.Case;
    }
    if (!other)
        RecordProperty("left_out", "the rows with another account's entries need root");
}

} // namespace
