#include "SingleInstanceChannel.h"

#include "platform/FolderWalk.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace {

// Message: quint32 argument count, quint32 byte count, UTF-8 text; answered by one byte.
constexpr int kHeaderBytes = 8;
constexpr char kAcknowledge = 1;

quint32 ReadLE32(const QByteArray& bytes, int offset)
{
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | uchar(bytes[offset + i]);
    return value;
}

void AppendLE32(QByteArray& bytes, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes.append(char(value >> (8 * i)));
}

constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;

QString Joined(const QString& AFolder, const QString& AName)
{
    return (AFolder.endsWith(u'/') ? AFolder : AFolder + u'/') + AName;
}

// The folder that holds the lock and socket, and its path to show.
struct TChannelFolder
{
    TFileDescriptor Descriptor;
    QString Shown;
    TChannelFault Fault;
};

TChannelFault FaultOf(const TFolderReached& AReached)
{
    return { AReached.Safety == TFolderSafety::Unsafe ? TChannelFault::FolderUnsafe : TChannelFault::Unusable,
        AReached.Folder, AReached.Error };
}

// A folder the program did not make: walked to and taken as it is, never
// made or changed, and only when it is the user's own and no one else may
// write it. A relative path is refused: it would name the current folder.
TChannelFolder GivenFolder(const QString& APath)
{
    TChannelFolder folder;
    folder.Shown = APath;
    if (!APath.startsWith(u'/')) {
        folder.Fault = { TChannelFault::Unusable, APath, EINVAL };
        return folder;
    }
    TFolderWalk walk;
    walk.Path = APath;
    walk.Own = false;
    TFolderReached reached = WalkToFolder(walk);
    if (!reached.IsSafe()) {
        folder.Fault = FaultOf(reached);
        return folder;
    }
    struct stat status {};
    if (fstat(reached.Descriptor.Get(), &status) != 0) {
        folder.Fault = { TChannelFault::Unusable, APath, errno };
        return folder;
    }
    if (status.st_uid != walk.User || (status.st_mode & kOthersWrite) != 0) {
        const bool rootsClosed = status.st_uid == 0 && (status.st_mode & kOthersWrite) == 0;
        folder.Fault = { rootsClosed ? TChannelFault::Unusable : TChannelFault::FolderUnsafe, APath, EACCES };
        return folder;
    }
    folder.Descriptor = std::move(reached.Descriptor);
    return folder;
}

QString TemporaryFolder()
{
    QString folder = qEnvironmentVariable("TMPDIR");
    if (!folder.startsWith(u'/'))
        return QStringLiteral("/tmp");
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

// The account's name as one name of a path, else its number.
QString UserName(uid_t AUser)
{
    passwd entry {};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(AUser, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name) {
        const QString name = QFile::decodeName(found->pw_name);
        if (!name.isEmpty() && !name.contains(u'/') && name != QLatin1String(".") && name != QLatin1String(".."))
            return name;
    }
    return QString::number(AUser);
}

// The program's own folder in the temporary folder: made 0700 when missing,
// closed when the user's own, refused when another account's. The folders
// above it are only passed through: nothing is made or changed there.
TChannelFolder ProgramsOwnFolder()
{
    const QString temporary = TemporaryFolder();
    const QString name = QStringLiteral("qor-client-") + UserName(geteuid());
    TChannelFolder folder;
    folder.Shown = Joined(temporary, name);
    TFolderWalk above;
    above.Path = temporary;
    above.Own = false;
    const TFolderReached temporaryFolder = WalkToFolder(above);
    if (!temporaryFolder.IsSafe()) {
        folder.Fault = FaultOf(temporaryFolder);
        return folder;
    }
    // A link under the name would make the folder it leads to the one closed.
    struct stat status {};
    if (fstatat(temporaryFolder.Descriptor.Get(), QFile::encodeName(name).constData(), &status, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISLNK(status.st_mode)) {
        folder.Fault = { TChannelFault::Unusable, folder.Shown, ELOOP };
        return folder;
    }
    TFolderWalk own;
    own.Path = folder.Shown;
    own.MakeMode = own.OwnMode = kOwnFolderMode;
    TFolderReached reached = WalkToFolder(own);
    if (!reached.IsSafe()) {
        folder.Fault = FaultOf(reached);
        return folder;
    }
    folder.Descriptor = std::move(reached.Descriptor);
    return folder;
}

// The directory given, else the session's runtime folder when it can be
// used as it is, else the program's own.
TChannelFolder ChannelFolder(const QString& ADirectory)
{
    if (!ADirectory.isEmpty())
        return GivenFolder(ADirectory);
    if (const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR"); !runtime.isEmpty()) {
        TChannelFolder folder = GivenFolder(runtime);
        if (folder.Descriptor.IsOpen())
            return folder;
    }
    return ProgramsOwnFolder();
}

} // namespace

TSingleInstanceChannel::TSingleInstanceChannel(const QString& name, const QString& directory, QObject* parent)
    : QObject(parent)
    , FDirectory(directory)
    , FName(name)
{
}

TSingleInstanceChannel::~TSingleInstanceChannel()
{
    // The server removes its socket through the folder's descriptor, so it
    // goes while that is still open.
    delete FServer;
}

QString TSingleInstanceChannel::SocketPath() const
{
    return QDir(FDirectory).filePath(FName + QStringLiteral(".socket"));
}

TChannelOwnership TSingleInstanceChannel::TryListen()
{
    const auto unavailable = [this](TChannelFault::TKind AKind, const QString& APath, int AError) {
        FFault = { AKind, APath, AError };
        return TChannelOwnership::Unavailable;
    };
    FFault = {};
    TChannelFolder folder = ChannelFolder(FDirectory);
    if (!folder.Descriptor.IsOpen())
        return unavailable(folder.Fault.Kind, folder.Fault.Path, folder.Fault.Error);
    const QString lockName = FName + QStringLiteral(".lock");
    const QString lockShown = Joined(folder.Shown, lockName);
    TFileDescriptor lock(openat(folder.Descriptor.Get(), QFile::encodeName(lockName).constData(),
        O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, kOwnFileMode));
    if (!lock.IsOpen()) {
        const int error = errno;
        const bool notAFile = error == ELOOP || error == EISDIR || error == ENXIO;
        return unavailable(notAFile ? TChannelFault::LockNotOwn : TChannelFault::Unusable, lockShown, error);
    }
    struct stat status {};
    if (fstat(lock.Get(), &status) != 0)
        return unavailable(TChannelFault::Unusable, lockShown, errno);
    if (!S_ISREG(status.st_mode) || status.st_uid != geteuid() || status.st_nlink != 1)
        return unavailable(TChannelFault::LockNotOwn, lockShown, EPERM);
    // Created through the umask, or left by an older start: its mode is set.
    if ((status.st_mode & 07777) != kOwnFileMode && fchmod(lock.Get(), kOwnFileMode) != 0)
        return unavailable(TChannelFault::Unusable, lockShown, errno);
    int locked = 0;
    do
        locked = flock(lock.Get(), LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        // Only a lock that another process holds means another start runs.
        if (errno != EWOULDBLOCK)
            return unavailable(TChannelFault::Unusable, lockShown, errno);
        FFolder = std::move(folder.Descriptor);
        return TChannelOwnership::HeldByAnother;
    }
    FFolder = std::move(folder.Descriptor);
    FLock = std::move(lock);

    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    const QString socket = DescriptorPath(FFolder.Get(), FName + QStringLiteral(".socket"));
    QLocalServer::removeServer(socket);
    connect(FServer, &QLocalServer::newConnection, this, &TSingleInstanceChannel::AcceptConnection);
    // Owning the name is what counts; a failed listen only means later starts
    // cannot deliver their arguments, which they survive.
    FServer->listen(socket);
    return TChannelOwnership::Owned;
}

void TSingleInstanceChannel::AcceptConnection()
{
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            const QByteArray head = socket->peek(kHeaderBytes);
            if (head.size() < kHeaderBytes)
                return;
            const quint32 count = ReadLE32(head, 0);
            const quint32 length = ReadLE32(head, 4);
            if (length > quint32(kMaxMessageBytes)) {
                socket->abort();
                return;
            }
            if (socket->bytesAvailable() < kHeaderBytes + qint64(length))
                return;
            socket->read(kHeaderBytes);
            const QString text = QString::fromUtf8(socket->read(length));
            socket->write(&kAcknowledge, 1);
            socket->flush();
            socket->disconnectFromServer();
            Q_EMIT MessageReceived(int(qMin<quint32>(count, INT_MAX)), text);
        });
    }
}

bool TSingleInstanceChannel::Send(const QStringList& arguments, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    const QByteArray text = arguments.join(QStringLiteral("\r\n")).toUtf8().left(kMaxMessageBytes);
    QByteArray message;
    AppendLE32(message, quint32(arguments.size()));
    AppendLE32(message, quint32(text.size()));
    message.append(text);

    // The folder where the lock was found held, else the one found now.
    const TChannelFolder found = FFolder.IsOpen() ? TChannelFolder() : ChannelFolder(FDirectory);
    const int folder = FFolder.IsOpen() ? FFolder.Get() : found.Descriptor.Get();
    if (folder < 0)
        return false;
    QLocalSocket socket;
    socket.connectToServer(DescriptorPath(folder, FName + QStringLiteral(".socket")));
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    socket.write(message);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == kAcknowledge;
}
