// Random trees of folders, files and links, owned by the user and (as root)
// by another account, with random modes; while the program saves its
// settings and registry, keeps an unsent result, takes its single-instance
// lock and stages an update there,
// another account swaps what it may swap. Nothing outside the folders the
// walk accepted may change: no file's bytes, mode or time, no folder's
// mode, and nothing new but the folders the walk made on its way.

#include "netclient/QorNetworkInteraction.h"
#include "platform/Guid.h"
#include "platform/ProgramFolder.h"
#include "platform/RegistryStore.h"
#include "platform/SingleInstanceChannel.h"
#include "shell/QorClientSettings.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/FileOwners.h"
#include "update/SoftwareUpdater.h"
#include "update/StagedFile.h"

#include <QCryptographicHash>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Enough trees to meet the rare layouts; QOR_GENERATED_TREES changes it.
constexpr int kDefaultTrees = 2000;
const QByteArray kUpdaterBody = "#!/bin/sh\n";

struct TEntry
{
    QString Path;
    mode_t Mode = 0;
    uid_t Owner = 0;
    gid_t Group = 0;
    QByteArray Content;
    timespec Modified {};
    std::pair<dev_t, ino_t> Parent {};
};

using TInode = std::pair<dev_t, ino_t>;
using TSnapshot = std::map<TInode, TEntry>;

void Snapshot(const QString& APath, const TInode& AParent, TSnapshot& ASnapshot, int ADepth = 0)
{
    struct stat status {};
    if (lstat(QFile::encodeName(APath).constData(), &status) != 0 || ADepth > 12)
        return;
    TEntry entry { APath, mode_t(status.st_mode), status.st_uid, status.st_gid, {}, status.st_mtim, AParent };
    const TInode inode { status.st_dev, status.st_ino };
    if (S_ISREG(status.st_mode)) {
        QFile file(APath);
        if (file.open(QIODevice::ReadOnly))
            entry.Content = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
    } else if (S_ISLNK(status.st_mode)) {
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = readlink(QFile::encodeName(APath).constData(), target.data(), size_t(target.size()));
        entry.Content = target.left(std::max<ssize_t>(length, 0));
    }
    ASnapshot.emplace(inode, entry);
    if (!S_ISDIR(status.st_mode))
        return;
    DIR* listing = opendir(QFile::encodeName(APath).constData());
    if (!listing)
        return;
    std::vector<QString> names;
    while (const dirent* found = readdir(listing)) {
        const QByteArray name(found->d_name);
        if (name != "." && name != "..")
            names.push_back(APath + u'/' + QFile::decodeName(name));
    }
    closedir(listing);
    for (const QString& name : names)
        Snapshot(name, inode, ASnapshot, ADepth + 1);
}

// The inode of the folder the walk accepts at APath now, if any.
std::optional<TInode> AcceptedFolder(const QString& APath, const QString& ASubFolders = QString())
{
    TFolderWalk walk;
    walk.Path = APath;
    walk.SubFolders = ASubFolders;
    const TFolderReached reached = WalkToFolder(walk);
    struct stat status {};
    if (!reached.IsSafe() || fstat(reached.Descriptor.Get(), &status) != 0)
        return std::nullopt;
    return TInode { status.st_dev, status.st_ino };
}

class TTreeMaker
{
public:
    TTreeMaker(uint32_t ASeed, const QString& ABase, std::optional<uid_t> AOther)
        : FRandom(ASeed)
        , FBase(ABase)
        , FOther(AOther)
    {
    }

    // Makes the way to each of the program's names, part by part, with
    // random kinds, owners and modes, and the places links lead to.
    void Make(const std::vector<QString>& ASpines)
    {
        for (const char* outside : { "outside", "outside/secret", "outside/theirs" })
            MakeFolder(FBase + u'/' + QLatin1String(outside), 0755, 0);
        MakeFile(FBase + QStringLiteral("/outside/secret/file"), 0600, 0);
        if (FOther) {
            (void)chown(QFile::encodeName(FBase + QStringLiteral("/outside/theirs")).constData(), *FOther, gid_t(-1));
            (void)chmod(QFile::encodeName(FBase + QStringLiteral("/outside/theirs")).constData(), 0777);
        }
        for (const QString& spine : ASpines) {
            QString path = FBase;
            const QStringList parts = spine.split(u'/', Qt::SkipEmptyParts);
            for (qsizetype i = 0; i < parts.size(); ++i) {
                path += u'/' + parts[i];
                struct stat status {};
                if (lstat(QFile::encodeName(path).constData(), &status) == 0) {
                    if (!S_ISDIR(status.st_mode))
                        break;
                    continue;
                }
                const bool last = i + 1 == parts.size();
                const int kind = Pick(last ? 10 : 20);
                if (kind == 0)
                    break;
                if (kind < (last ? 4 : 3))
                    MakeLink(path);
                else if (last && kind < 7)
                    MakeFile(path, Pick(2) ? 0644 : 0666, Owner());
                else if (kind < (last ? 10 : 20))
                    MakeFolder(path, FolderMode(), Owner());
                FPaths.push_back(path);
                if (Pick(4) == 0)
                    MakeLink(path + QStringLiteral(".swap"));
            }
        }
    }

    const std::vector<QString>& Paths() const { return FPaths; }

private:
    int Pick(int ACount) { return std::uniform_int_distribution<int>(0, ACount - 1)(FRandom); }
    uid_t Owner() { return FOther && Pick(3) == 0 ? *FOther : geteuid(); }
    mode_t FolderMode()
    {
        static const mode_t modes[] = { 0700, 0755, 0775, 0777, 01777, 0711 };
        return modes[Pick(6)];
    }
    void Give(const QString& APath, uid_t AOwner)
    {
        if (AOwner != geteuid())
            (void)lchown(QFile::encodeName(APath).constData(), AOwner, gid_t(-1));
    }
    void MakeFolder(const QString& APath, mode_t AMode, uid_t AOwner)
    {
        (void)mkdir(QFile::encodeName(APath).constData(), 0700);
        (void)chmod(QFile::encodeName(APath).constData(), AMode);
        Give(APath, AOwner);
    }
    void MakeFile(const QString& APath, mode_t AMode, uid_t AOwner)
    {
        QFile file(APath);
        if (file.open(QIODevice::WriteOnly))
            file.write("[Application]\nServerName=planted\n[Software]\nQor%20Testing%20System\\debug_update=sz:1\n");
        file.close();
        (void)chmod(QFile::encodeName(APath).constData(), AMode);
        Give(APath, AOwner);
    }
    void MakeLink(const QString& APath)
    {
        QString target;
        // Every target lies in the tree, named from its top without "..",
        // so that no link leads out of it wherever the swaps move it.
        switch (Pick(5)) {
        case 0: target = FBase + QStringLiteral("/outside/secret"); break;
        case 1: target = FBase + QStringLiteral("/outside/secret/file"); break;
        case 2: target = FBase + QStringLiteral("/outside/theirs"); break;
        case 3: target = FBase; break;
        default: target = FPaths.empty() ? FBase : FPaths[size_t(Pick(int(FPaths.size())))];
        }
        if (QFile::link(target, APath))
            Give(APath, Owner());
    }

    std::mt19937 FRandom;
    QString FBase;
    std::optional<uid_t> FOther;
    std::vector<QString> FPaths;
};

// Swaps two entries of the tree at random, as the other account, until told
// to stop: only where that account may rename, and only entries whose
// folders are reached from the top of the tree without a link, so that
// nothing leaves the tree.
class TSwapper
{
public:
    TSwapper(uint32_t ASeed, const QString& ABase, std::vector<QString> APaths, uid_t AOther)
        : FBase(QFile::encodeName(ABase))
        , FPaths(std::move(APaths))
        , FThread([this, ASeed, AOther] { Run(ASeed, AOther); })
    {
    }
    ~TSwapper()
    {
        FStop = true;
        FThread.join();
    }
    TSwapper(const TSwapper&) = delete;
    TSwapper& operator=(const TSwapper&) = delete;

private:
    void Run(uint32_t ASeed, uid_t AOther)
    {
        // This thread's file system access only: the program's thread stays root.
        setfsgid(AOther);
        setfsuid(AOther);
        std::mt19937 random(ASeed);
        std::uniform_int_distribution<size_t> pick(0, FPaths.size() - 1);
        while (!FStop) {
            QByteArray oneName;
            QByteArray twoName;
            const TFileDescriptor one = FolderOf(FPaths[pick(random)], oneName);
            const TFileDescriptor two = FolderOf(FPaths[pick(random)], twoName);
            if (one.IsOpen() && two.IsOpen())
                syscall(SYS_renameat2, one.Get(), oneName.constData(), two.Get(), twoName.constData(),
                    2 /* RENAME_EXCHANGE */);
        }
    }

    // The folder of APath below the top, reached through real folders only.
    TFileDescriptor FolderOf(const QString& APath, QByteArray& AName) const
    {
        QList<QByteArray> names = QFile::encodeName(APath).mid(FBase.size() + 1).split('/');
        AName = names.takeLast();
        TFileDescriptor folder(open(FBase.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        for (const QByteArray& name : names) {
            if (!folder.IsOpen())
                break;
            folder = TFileDescriptor(openat(folder.Get(), name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        }
        return folder;
    }

    QByteArray FBase;
    std::vector<QString> FPaths;
    std::atomic<bool> FStop { false };
    std::thread FThread;
};

const QString kChannelName = QStringLiteral("qor-client");

// The channel's own folder in the temporary folder, as the channel names it.
QString ChannelOwnFolder(const QString& ABase)
{
    const passwd* entry = getpwuid(geteuid());
    return ABase + QStringLiteral("/tmp/qor-client-")
        + (entry ? QFile::decodeName(entry->pw_name) : QString::number(geteuid()));
}

// The inode of the runtime folder at APath when the channel takes it as it
// is now: reached, the user's own and written by no one else.
std::optional<TInode> AcceptedRuntimeFolder(const QString& APath)
{
    TFolderWalk walk;
    walk.Path = APath;
    walk.Own = false;
    const TFolderReached reached = WalkToFolder(walk);
    struct stat status {};
    if (!reached.IsSafe() || fstat(reached.Descriptor.Get(), &status) != 0 || status.st_uid != geteuid()
        || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return std::nullopt;
    return TInode { status.st_dev, status.st_ino };
}

// What the program does in one run with its folders in the tree.
void RunTheProgram(const QString& ABase)
{
    // The runtime folder when it may be used as it is, else the channel's
    // own in the temporary folder.
    TSingleInstanceChannel channel(kChannelName);
    (void)channel.TryListen();

    const QString settingsFile = GetSettingsFileName(ABase + QStringLiteral("/cfg"));
    TClientSettings settings;
    settings.LoadFromFile(settingsFile);
    settings.SetServerHostName(QStringLiteral("mine"));
    settings.SaveToFile(settingsFile);

    TRegistryStore registry(ABase + QStringLiteral("/cfg/Qor Testing System/registry.ini"));
    (void)registry.ValueExists(QStringLiteral("Software\\Qor Testing System"), QStringLiteral("debug_update"));
    registry.WriteString(QStringLiteral("Software\\Qor Testing System"), QStringLiteral("app_language"),
        QStringLiteral("Deutsch"));

    QString shown;
    (void)TQorNetworkInteraction::StoreUnsentResult(TGUID::NewGuid(), "result", shown);

    QDomDocument document;
    (void)document.setContent(QStringLiteral("<files><folder name=\"bin\"><updater name=\"qor-updater\" size=\"%1\" md5=\"%2\"/>"
                                             "</folder></files>")
            .arg(kUpdaterBody.size())
            .arg(QString::fromLatin1(QCryptographicHash::hash(kUpdaterBody, QCryptographicHash::Md5).toHex())));
    TUpdateFile updater(document.documentElement().firstChildElement().firstChildElement());
    updater.SetDownloadingDirectory(ABase + QStringLiteral("/dl"));
    const TProgramFolder folder = updater.UpdaterFolder(true);
    if (folder.IsSafe()) {
        try {
            TStagedFile staged(folder, updater.Name(), updater.UpdaterPath());
            staged.Write(kUpdaterBody.constData(), kUpdaterBody.size());
            staged.PlaceAsProgram();
        } catch (const std::exception&) {
            // A folder that takes no file is the download's failure, reported there.
        }
    }
}

// The faults of one run, compared by inode, so that the swaps move nothing.
QStringList Faults(const TSnapshot& ABefore, const TSnapshot& AAfter, const std::vector<TInode>& AAccepted,
                   std::optional<uid_t> AOther)
{
    const auto accepted = [&](const TInode& AInode) {
        return std::find(AAccepted.begin(), AAccepted.end(), AInode) != AAccepted.end();
    };
    QStringList faults;
    for (const auto& [inode, before] : ABefore) {
        const auto after = AAfter.find(inode);
        if (after == AAfter.end()) {
            // Only a save replaces what stood at its name, in a folder
            // accepted, where the other account may have moved it first.
            const auto parent = ABefore.find(before.Parent);
            const bool movable = AOther && parent != ABefore.end()
                && (parent->second.Owner == *AOther
                    || ((parent->second.Mode & S_IWOTH) != 0
                        && ((parent->second.Mode & S_ISVTX) == 0 || before.Owner == *AOther)));
            if (!accepted(before.Parent) && !movable)
                faults << QStringLiteral("removed: ") + before.Path;
            continue;
        }
        if (S_ISDIR(before.Mode)) {
            if (before.Mode != after->second.Mode && !accepted(inode))
                faults << QStringLiteral("mode changed: %1 %2 -> %3")
                              .arg(before.Path)
                              .arg(before.Mode & 07777, 0, 8)
                              .arg(after->second.Mode & 07777, 0, 8);
            continue;
        }
        const bool sameBytes = before.Content == after->second.Content
            && before.Modified.tv_sec == after->second.Modified.tv_sec
            && before.Modified.tv_nsec == after->second.Modified.tv_nsec;
        // The lock is kept where it stands and given its mode in an accepted
        // folder, where the other account may have moved it from elsewhere
        // before the program closed that folder.
        const bool modeInAccepted = accepted(after->second.Parent);
        if ((before.Mode != after->second.Mode && !modeInAccepted) || !sameBytes)
            faults << QStringLiteral("changed: %1 (%2 %3 -> %4 %5)")
                          .arg(before.Path)
                          .arg(before.Mode, 0, 8)
                          .arg(QString::fromLatin1(before.Content.toHex()))
                          .arg(after->second.Mode, 0, 8)
                          .arg(QString::fromLatin1(after->second.Content.toHex()));
    }
    for (const auto& [inode, after] : AAfter) {
        if (ABefore.count(inode) != 0 || (AOther && after.Owner == *AOther))
            continue;
        const auto parent = AAfter.find(after.Parent);
        const bool madeOnTheWay = S_ISDIR(after.Mode) && (after.Mode & 07777) == 0700 && parent != AAfter.end()
            && IsSafeFolderAbove(parent->second.Owner, parent->second.Group, parent->second.Mode, geteuid());
        if (!accepted(after.Parent) && !madeOnTheWay)
            faults << QStringLiteral("made: ") + after.Path;
    }
    return faults;
}

TEST(ProgramFoldersGenerated, NothingOutsideTheAcceptedFoldersChanges)
{
    const std::optional<uid_t> other = AnotherAccount();
    const int trees = qEnvironmentVariableIsSet("QOR_GENERATED_TREES") ? qEnvironmentVariableIntValue("QOR_GENERATED_TREES")
                                                                       : kDefaultTrees;
    const uint32_t firstSeed = qEnvironmentVariableIsSet("QOR_GENERATED_SEED")
        ? qgetenv("QOR_GENERATED_SEED").toUInt()
        : std::random_device()();
    const QString temporaryRoot = QFileInfo(QStringLiteral("/dev/shm")).isDir() ? QStringLiteral("/dev/shm") : QStringLiteral("/tmp");
    const mode_t rootMode = ModeAt(temporaryRoot);
    TEnvironmentScope environment;
    int faulty = 0;
    for (int tree = 0; tree < trees && faulty < 3; ++tree) {
        const uint32_t seed = firstSeed + uint32_t(tree);
        // In memory where the system has such a folder: a save's flush to
        // disk costs the most there is in a run.
        QTemporaryDir dir(QStringLiteral("%1/qor-generated-XXXXXX").arg(temporaryRoot));
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString base = dir.filePath(QStringLiteral("tree"));
        ASSERT_EQ(mkdir(QFile::encodeName(base).constData(), 0755), 0);
        environment.Set("XDG_DATA_HOME", base + QStringLiteral("/data"));
        environment.Set("XDG_RUNTIME_DIR", base + QStringLiteral("/run"));
        environment.Set("TMPDIR", base + QStringLiteral("/tmp"));
        const QString channelOwn = ChannelOwnFolder(base).mid(base.size() + 1);
        const QString unsent = TQorNetworkInteraction::UnsentResultsFolder().mid(base.size() + 1);
        TTreeMaker maker(seed, base, other);
        maker.Make({ QStringLiteral("cfg/Qor Testing System/client.ini"), QStringLiteral("cfg/Qor Testing System/registry.ini"),
            unsent + QStringLiteral("x.bin"), QStringLiteral("dl/bin/qor-updater"), QStringLiteral("run/qor-client.lock"),
            channelOwn + QStringLiteral("/qor-client.lock") });
        TSnapshot before;
        Snapshot(dir.path(), {}, before);
        // Held, so that no inode of the tree is freed and numbered anew.
        std::vector<TFileDescriptor> held;
        for (const auto& entry : before)
            held.emplace_back(open(QFile::encodeName(entry.second.Path).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        {
            std::optional<TSwapper> swapper;
            if (other) {
                std::vector<QString> paths = maker.Paths();
                paths.push_back(base + QStringLiteral("/outside/theirs"));
                swapper.emplace(seed, base, std::move(paths), *other);
            }
            RunTheProgram(base);
        }
        TSnapshot after;
        Snapshot(dir.path(), {}, after);
        std::vector<TInode> accepted;
        for (const std::optional<TInode>& folder :
            { AcceptedFolder(base + QStringLiteral("/cfg/Qor Testing System")), AcceptedFolder(base + u'/' + unsent),
                AcceptedFolder(base + QStringLiteral("/dl")), AcceptedFolder(base + QStringLiteral("/dl"), QStringLiteral("bin")),
                AcceptedRuntimeFolder(base + QStringLiteral("/run")), AcceptedFolder(base + u'/' + channelOwn) })
            if (folder)
                accepted.push_back(*folder);
        const QStringList faults = Faults(before, after, accepted, other);
        ASSERT_EQ(ModeAt(temporaryRoot), rootMode) << "seed " << seed;
        if (!faults.isEmpty()) {
            ++faulty;
            ADD_FAILURE() << "seed " << seed << " (QOR_GENERATED_SEED=" << seed << " QOR_GENERATED_TREES=1): "
                          << faults.join(QStringLiteral("; ")).toStdString();
        }
    }
}

} // namespace
