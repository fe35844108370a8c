#include "StagedFile.h"

#include "platform/Exceptions.h"
#include "platform/FileDescriptor.h"

#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// mkostemp's six characters.
constexpr qsizetype kTemporarySuffixLength = 6;

QByteArray TemporaryPrefix(const QString& AName)
{
    return QFile::encodeName(QStringLiteral(".") + AName + QStringLiteral("."));
}

bool IsTemporaryName(const QByteArray& AEntry, const QByteArray& APrefix)
{
    if (AEntry.size() != APrefix.size() + kTemporarySuffixLength || !AEntry.startsWith(APrefix))
        return false;
    for (qsizetype i = APrefix.size(); i < AEntry.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(AEntry[i])))
            return false;
    return true;
}

QString SystemReason(int AError)
{
    return QString::fromLocal8Bit(std::strerror(AError));
}

} // namespace

TStagedFile::TStagedFile(const QString& AFileName)
    : FFileName(AFileName)
{
    const QFileInfo target(AFileName);
    // Hidden and named after the real file, so that a leftover tells whose it is.
    QByteArray name = QFile::encodeName(target.absolutePath() + QLatin1Char('/')) + TemporaryPrefix(target.fileName())
        + QByteArray(kTemporarySuffixLength, 'X');
    // mkostemp creates with O_EXCL and mode 0600: never through a link, never an existing file.
    FDescriptor = mkostemp(name.data(), O_CLOEXEC);
    if (FDescriptor < 0)
        throw EFCreateError::ForFile(AFileName, SystemReason(errno));
    FTemporaryName = QFile::decodeName(name);
}

TStagedFile::~TStagedFile()
{
    CloseFile();
    if (!FPlaced)
        unlink(QFile::encodeName(FTemporaryName).constData());
}

void TStagedFile::CloseFile()
{
    if (FDescriptor >= 0)
        close(FDescriptor);
    FDescriptor = -1;
}

void TStagedFile::Write(const char* AData, qsizetype ASize)
{
    if (FDescriptor < 0)
        throw EWriteError(QStringLiteral("Cannot write to \"%1\": it is closed.").arg(FTemporaryName));
    FHash.addData(QByteArrayView(AData, ASize));
    FSize += ASize;
    while (ASize > 0) {
        const ssize_t written = write(FDescriptor, AData, size_t(ASize));
        if (written < 0 && errno == EINTR)
            continue;
        // A write that takes nothing sets no error number: the disk is full.
        if (written <= 0)
            throw EWriteError(QStringLiteral("Cannot write to \"%1\". %2")
                                  .arg(FTemporaryName, SystemReason(written < 0 ? errno : ENOSPC)));
        AData += written;
        ASize -= written;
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
    const bool ready = fchmod(descriptor, S_IRWXU) == 0;
    const int modeError = errno;
    const bool closed = close(descriptor) == 0;
    const int closeError = errno;
    if (!ready || !closed)
        throw EFCreateError::ForFile(FFileName, SystemReason(ready ? closeError : modeError));
    if (std::rename(QFile::encodeName(FTemporaryName).constData(), QFile::encodeName(FFileName).constData()) != 0)
        throw EFCreateError::ForFile(FFileName, SystemReason(errno));
    FPlaced = true;
}

void TStagedFile::RemoveLeftovers(const QString& AFileName)
{
    const QFileInfo target(AFileName);
    const TFileDescriptor folder(
        open(QFile::encodeName(target.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.IsOpen())
        return;
    // The listing has its own descriptor, so that the folder's stays for the removals.
    const int listed = dup(folder.Get());
    DIR* listing = listed < 0 ? nullptr : fdopendir(listed);
    if (!listing) {
        if (listed >= 0)
            close(listed);
        return;
    }
    const QByteArray prefix = TemporaryPrefix(target.fileName());
    while (const dirent* entry = readdir(listing)) {
        const QByteArray name(entry->d_name);
        struct stat status {};
        // Looked at without following: a link is never anyone's leftover.
        if (IsTemporaryName(name, prefix)
            && fstatat(folder.Get(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(status.st_mode) && status.st_uid == geteuid())
            unlinkat(folder.Get(), name.constData(), 0);
    }
    closedir(listing);
}
