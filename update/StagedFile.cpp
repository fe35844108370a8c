#include "StagedFile.h"

#include "platform/Exceptions.h"
#include "platform/FileDescriptor.h"
#include "platform/FolderWalk.h"

#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// Replacing a file by rename makes the file system write back whatever of the
// new file is still pending, at once and on the renaming thread: about 0.4 s
// for 1 GiB. Started in steps of this size as the file is written, little is
// left for the rename.
constexpr int64_t kWriteBackStep = 4 * 1024 * 1024;

QString SystemReason(int AError)
{
    return QString::fromLocal8Bit(std::strerror(AError));
}

// A file's blocks are freed when its last descriptor closes, which takes about
// a tenth of a second per GiB; that close runs on a thread of its own, so the
// dialog keeps answering. It touches nothing but the descriptor, so it may
// outlive everything else, even the program's end.
void CloseInBackground(int ADescriptor)
{
    if (ADescriptor < 0)
        return;
    try {
        std::thread([ADescriptor] { close(ADescriptor); }).detach();
    } catch (const std::system_error&) {
        close(ADescriptor);
    }
}

} // namespace

TStagedFile::TStagedFile(TProgramFolder AFolder, const QString& AName, const QString& AFileName)
    : FFolder(std::move(AFolder))
    , FName(QFile::encodeName(AName))
    , FFileName(AFileName)
{
    // Hidden and named after the real file, so that a leftover tells whose
    // it is; made in the folder reached, through its descriptor, as every
    // file the program saves is.
    TFileDescriptor file = OpenTemporaryFileAt(FFolder.Descriptor(), FName, kOwnFileMode, FTemporaryName);
    if (!file.IsOpen())
        throw EFCreateError::ForFile(AFileName, SystemReason(errno));
    FDescriptor = file.Release();
    FShownTemporaryName = QFileInfo(AFileName).path() + u'/' + QFile::decodeName(FTemporaryName);
}

TStagedFile::~TStagedFile()
{
    if (FPlaced)
        return;
    const char* name = FTemporaryName.constData();
    // The name goes at once, while a descriptor still holds the file, so
    // that its blocks are freed later by the closing thread. A file closed
    // for placing is opened again for that, only if it is still a plain file.
    int descriptor = std::exchange(FDescriptor, -1);
    if (descriptor < 0) {
        descriptor = openat(FFolder.Descriptor(), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat status {};
        if (descriptor >= 0 && (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))) {
            close(descriptor);
            descriptor = -1;
        }
    }
    unlinkat(FFolder.Descriptor(), name, 0);
    CloseInBackground(descriptor);
}

void TStagedFile::Write(const char* AData, qsizetype ASize)
{
    if (FDescriptor < 0)
        throw EWriteError(QStringLiteral("Cannot write to \"%1\": it is closed.").arg(FShownTemporaryName));
    FHash.addData(QByteArrayView(AData, ASize));
    FSize += ASize;
    while (ASize > 0) {
        const ssize_t written = write(FDescriptor, AData, size_t(ASize));
        if (written < 0 && errno == EINTR)
            continue;
        // A write that takes nothing sets no error number: the disk is full.
        if (written <= 0)
            throw EWriteError(QStringLiteral("Cannot write to \"%1\". %2")
                                  .arg(FShownTemporaryName, SystemReason(written < 0 ? errno : ENOSPC)));
        AData += written;
        ASize -= written;
    }
    if (FSize - FWrittenBack >= kWriteBackStep) {
        // Only starts the writing; a failure is the file system's to report later.
        sync_file_range(FDescriptor, FWrittenBack, FSize - FWrittenBack, SYNC_FILE_RANGE_WRITE);
        FWrittenBack = FSize;
    }
}

QString TStagedFile::MD5() const
{
    return QString::fromLatin1(FHash.result().toHex().toUpper());
}

void TStagedFile::PlaceAsProgram()
{
    if (FDescriptor < 0)
        throw EFCreateError::ForFile(FFileName, QStringLiteral("The temporary file is closed."));
    const int descriptor = FDescriptor;
    FDescriptor = -1;
    // The mode is set on the open file, never on whatever a name leads to.
    const bool ready = fchmod(descriptor, kOwnProgramMode) == 0;
    const int modeError = errno;
    const bool closed = close(descriptor) == 0;
    const int closeError = errno;
    if (!ready || !closed)
        throw EFCreateError::ForFile(FFileName, SystemReason(ready ? closeError : modeError));
    if (renameat(FFolder.Descriptor(), FTemporaryName.constData(), FFolder.Descriptor(), FName.constData()) != 0)
        throw EFCreateError::ForFile(FFileName, SystemReason(errno));
    FPlaced = true;
}

void TStagedFile::RemoveLeftovers(int AFolder, const QString& AName)
{
    // The listing has its own descriptor, opened for reading, so that the
    // folder's stays for the removals.
    const int listed = openat(AFolder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = listed < 0 ? nullptr : fdopendir(listed);
    if (!listing) {
        if (listed >= 0)
            close(listed);
        return;
    }
    const QByteArray realName = QFile::encodeName(AName);
    while (const dirent* entry = readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (!IsTemporaryNameOf(name, realName))
            continue;
        // Opened without following: a link is never anyone's leftover. Held
        // open across the removal so that a large one is freed off this thread.
        const int descriptor
            = openat(AFolder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0)
            continue;
        struct stat status {};
        if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid()) {
            unlinkat(AFolder, name.constData(), 0);
            CloseInBackground(descriptor);
        } else {
            close(descriptor);
        }
    }
    closedir(listing);
}
