#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

#include <pwd.h>
#include <sys/stat.h>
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
