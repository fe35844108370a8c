#include "VerifiedProgram.h"

#include "platform/FileDescriptor.h"
#include "platform/FolderWalk.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

bool SameFile(const struct stat& AStatus, const TVerifiedProgram& AProgram)
{
    return AStatus.st_dev == AProgram.Device && AStatus.st_ino == AProgram.Inode;
}

// Past a fork of a process with threads: only calls that are safe there.
[[noreturn]] void Fail(int AReport, int AError)
{
    while (write(AReport, &AError, sizeof AError) < 0 && errno == EINTR) {
    }
    _exit(127);
}

// In the started program's process: every descriptor above the standard
// three closes on exec, the signals are the defaults, and the program
// starts only when its path and its name still lead to the file verified.
[[noreturn]] void ExecVerified(const TVerifiedProgram& AProgram, const char* APath, char* const* AArguments,
    int AReport, int ALastDescriptor)
{
    if (syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
        for (int descriptor = 3; descriptor <= ALastDescriptor; ++descriptor)
            fcntl(descriptor, F_SETFD, FD_CLOEXEC);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        sigaction(signal, &byDefault, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct stat byPath {};
    struct stat inFolder {};
    if (fstatat(AT_FDCWD, APath, &byPath, AT_SYMLINK_NOFOLLOW) != 0
        || fstatat(AProgram.Folder, AProgram.Name.constData(), &inFolder, AT_SYMLINK_NOFOLLOW) != 0
        || !SameFile(byPath, AProgram) || !SameFile(inFolder, AProgram))
        Fail(AReport, ESTALE);
    execve(APath, AArguments, environ);
    Fail(AReport, errno);
}

} // namespace

bool DescribeVerifiedProgram(int AFolder, const QByteArray& AName, int AFile, TVerifiedProgram& AProgram)
{
    QByteArray folder(PATH_MAX, Qt::Uninitialized);
    const ssize_t length
        = readlink(QFile::encodeName(DescriptorPath(AFolder)).constData(), folder.data(), size_t(folder.size()));
    struct stat status {};
    if (length <= 0 || length >= folder.size() || fstat(AFile, &status) != 0)
        return false;
    folder.truncate(length);
    // A folder out of this process's reach reads without a root; a removed
    // one as "/path (deleted)", which leads elsewhere or nowhere.
    if (!folder.startsWith('/'))
        return false;
    struct stat reached {};
    if (stat(folder.constData(), &reached) != 0)
        return false;
    struct stat opened {};
    if (fstat(AFolder, &opened) != 0 || opened.st_dev != reached.st_dev || opened.st_ino != reached.st_ino)
        return false;
    AProgram.Path = QFile::decodeName(folder == "/" ? folder + AName : folder + '/' + AName);
    AProgram.Folder = AFolder;
    AProgram.Name = AName;
    AProgram.Device = status.st_dev;
    AProgram.Inode = status.st_ino;
    return true;
}

bool StartVerifiedProgram(const TVerifiedProgram& AProgram, const QStringList& AArguments)
{
    // Everything the started process needs is made before the fork.
    const QByteArray path = QFile::encodeName(AProgram.Path);
    std::vector<QByteArray> texts { path };
    for (const QString& argument : AArguments)
        texts.push_back(argument.toLocal8Bit());
    std::vector<char*> arguments;
    for (QByteArray& text : texts)
        arguments.push_back(text.data());
    arguments.push_back(nullptr);
    rlimit limit {};
    const int lastDescriptor
        = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536 ? int(limit.rlim_cur) - 1 : 65535;

    // The report carries an error number when the program did not start;
    // it closes empty when the program did.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return false;
    TFileDescriptor reading(report[0]);
    const pid_t child = fork();
    if (child == 0) {
        // The program's parent ends at once, so that it is no child of this process.
        setsid();
        const pid_t program = fork();
        if (program < 0)
            Fail(report[1], errno);
        if (program > 0)
            _exit(0);
        ExecVerified(AProgram, path.constData(), arguments.data(), report[1], lastDescriptor);
    }
    close(report[1]);
    if (child < 0)
        return false;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got = 0;
    do
        got = read(reading.Get(), &error, sizeof error);
    while (got < 0 && errno == EINTR);
    return got == 0;
}
