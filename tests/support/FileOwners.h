#pragma once

#include "platform/FolderWalk.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Files of another account, for the tests that need one: only root can give
// a file away, so they run as root and are skipped otherwise.
inline std::optional<uid_t> AnotherAccount()
{
    if (geteuid() != 0)
        return std::nullopt;
    const passwd* nobody = getpwnam("nobody");
    if (!nobody || nobody->pw_uid == 0)
        return std::nullopt;
    return nobody->pw_uid;
}

// A folder of this user and his primary group that the group may write
// (0775), as homes are under umask 002.
[[nodiscard]] inline bool MakeGroupWritableFolder(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    return mkdir(name.constData(), 0700) == 0 && chown(name.constData(), geteuid(), getegid()) == 0
        && chmod(name.constData(), 0775) == 0;
}

// Says which rows of a table were left out for want of root and another
// account; the rest ran, so the test is not reported as skipped.
inline void NoteRowsNeedingRoot(const char* ARows)
{
    testing::Test::RecordProperty("rows not run", ARows);
    std::printf("[   NOTE   ] not run without root and another account: %s\n", ARows);
}

// Gives the file, folder or link itself (not what a link leads to) to the account.
[[nodiscard]] inline bool GiveTo(const QString& path, uid_t owner)
{
    return lchown(QFile::encodeName(path).constData(), owner, gid_t(-1)) == 0;
}

// The permission bits of what stands at the name, a link not followed; none
// for a missing one.
inline mode_t ModeAt(const QString& path)
{
    struct stat status {};
    return lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Sets the process's umask for a scope.
class TUmaskScope
{
public:
    explicit TUmaskScope(mode_t mask)
        : FPrevious(umask(mask))
    {
    }
    ~TUmaskScope() { umask(FPrevious); }
    TUmaskScope(const TUmaskScope&) = delete;
    TUmaskScope& operator=(const TUmaskScope&) = delete;

private:
    mode_t FPrevious;
};

// Runs ABody in a child process as the account AUser (root only) and gives
// its result: ABody's, or -1 when the child could not become the account or
// did not end by itself.
inline int RunAs(uid_t AUser, const std::function<int()>& ABody)
{
    const pid_t child = fork();
    if (child == 0) {
        const passwd* account = getpwuid(AUser);
        const gid_t group = account ? account->pw_gid : gid_t(AUser);
        if (setgroups(0, nullptr) != 0 || setgid(group) != 0 || setuid(AUser) != 0)
            _exit(255);
        _exit(ABody() & 0xFF);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
        return -1;
    return WEXITSTATUS(status);
}

// The accounts the walk asks about, as a test describes them: the user
// AUser named AName in his primary group AGroup, that group with AMembers,
// and whether another account has AGroup as its primary group.
class TAccountsScope : public TAccountDatabase
{
public:
    TAccountsScope(uid_t AUser, gid_t AGroup, QByteArray AName, QByteArray AGroupName,
                   std::vector<QByteArray> AMembers, bool AOthersPrimary)
        : FUser(AUser)
        , FAccount { std::move(AName), AGroup }
        , FGroup { std::move(AGroupName), std::move(AMembers) }
        , FOthersPrimary(AOthersPrimary)
    {
        UseAccountDatabase(this);
    }
    ~TAccountsScope() override { UseAccountDatabase(nullptr); }
    TAccountsScope(const TAccountsScope&) = delete;
    TAccountsScope& operator=(const TAccountsScope&) = delete;

    std::optional<TAccount> Account(uid_t AUser) const override
    {
        return AUser == FUser ? std::optional<TAccount>(FAccount) : std::nullopt;
    }
    std::optional<TGroup> Group(gid_t AGroup) const override
    {
        return AGroup == FAccount.Group ? std::optional<TGroup>(FGroup) : std::nullopt;
    }
    bool IsOthersPrimaryGroup(gid_t AGroup, uid_t) const override
    {
        return AGroup == FAccount.Group && FOthersPrimary;
    }

private:
    uid_t FUser;
    TAccount FAccount;
    TGroup FGroup;
    bool FOthersPrimary;
};
