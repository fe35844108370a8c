#include "SingleInstanceChannel.h"

#include "platform/ProgramFolder.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <optional>

#include <fcntl.h>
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

// The folder that holds the lock and socket, or why there is none.
struct TChannelFolder
{
    TProgramFolder Folder;
    TChannelFault Fault;
};

TChannelFault FaultOf(const TProgramFolder& AFolder)
{
    return { AFolder.Safety() == TFolderSafety::Unsafe ? TChannelFault::FolderUnsafe : TChannelFault::Unusable,
        AFolder.FaultFolder(), AFolder.Error() };
}

// A folder the program did not make: walked to and taken as it is, never
// made or changed, and only when it is the user's own and no one else may
// write it. A relative path is refused: it would name the current folder.
TChannelFolder GivenFolder(const QString& APath)
{
    TChannelFolder found;
    if (!APath.startsWith(u'/')) {
        found.Fault = { TChannelFault::Unusable, APath, EINVAL };
        return found;
    }
    TFolderWalk walk;
    walk.Path = APath;
    walk.Own = false;
    TProgramFolder folder(walk);
    if (!folder.IsSafe()) {
        found.Fault = FaultOf(folder);
        return found;
    }
    struct stat status {};
    if (fstat(folder.Descriptor(), &status) != 0) {
        found.Fault = { TChannelFault::Unusable, APath, errno };
        return found;
    }
    if (status.st_uid != walk.User || (status.st_mode & kOthersWrite) != 0) {
        const bool rootsClosed = status.st_uid == 0 && (status.st_mode & kOthersWrite) == 0;
        found.Fault = { rootsClosed ? TChannelFault::Unusable : TChannelFault::FolderUnsafe, APath, EACCES };
        return found;
    }
    found.Folder = std::move(folder);
    return found;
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
    if (const std::optional<TAccountDatabase::TAccount> account = TAccountDatabase().Account(AUser)) {
        const QString name = QFile::decodeName(account->Name);
        if (!name.isEmpty() && !name.contains(u'/') && name != QLatin1String(".") && name != QLatin1String(".."))
            return name;
    }
    return QString::number(AUser);
}

// The program's own folder in the temporary folder: made 0700 when missing,
// closed when the user's own, refused when another account's or a link.
// The folders above it are only passed through: nothing is made or changed
// there.
TChannelFolder ProgramsOwnFolder()
{
    const QString temporary = TemporaryFolder();
    TChannelFolder found;
    found.Folder = TProgramFolder::Own(
        (temporary.endsWith(u'/') ? temporary : temporary + u'/') + QStringLiteral("qor-client-") + UserName(geteuid()),
        true);
    if (!found.Folder.IsSafe())
        found.Fault = FaultOf(found.Folder);
    return found;
}

// The directory given, else the session's runtime folder when it can be
// used as it is, else the program's own.
TChannelFolder ChannelFolder(const QString& ADirectory)
{
    if (!ADirectory.isEmpty())
        return GivenFolder(ADirectory);
    if (const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR"); !runtime.isEmpty()) {
        TChannelFolder folder = GivenFolder(runtime);
        if (folder.Folder.IsSafe())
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
    TChannelFolder found = ChannelFolder(FDirectory);
    if (!found.Folder.IsSafe())
        return unavailable(found.Fault.Kind, found.Fault.Path, found.Fault.Error);
    const TProgramFolder& folder = found.Folder;
    const QByteArray lockName = QFile::encodeName(FName + QStringLiteral(".lock"));
    const QString lockShown = folder.FilePath(lockName);
    int error = 0;
    TFileDescriptor lock = folder.OpenFile(lockName, O_RDWR, error);
    if (!lock.IsOpen() && error == ENOENT) {
        lock = folder.OpenFile(lockName, O_RDWR | O_CREAT | O_EXCL, error);
        // Made by another start in between: taken as one found.
        if (!lock.IsOpen() && error == EEXIST)
            lock = folder.OpenFile(lockName, O_RDWR, error);
    }
    if (!lock.IsOpen()) {
        const bool notAFile = error == ELOOP || error == EISDIR || error == ENXIO || error == EPERM;
        return unavailable(notAFile ? TChannelFault::LockNotOwn : TChannelFault::Unusable, lockShown, error);
    }
    // Created through the umask, or left by an older start: its mode is set.
    if (const int modeError = folder.SetFileMode(lockName, kOwnFileMode); modeError != 0)
        return unavailable(modeError == EPERM ? TChannelFault::LockNotOwn : TChannelFault::Unusable, lockShown, modeError);
    int locked = 0;
    do
        locked = flock(lock.Get(), LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        // Only a lock that another process holds means another start runs.
        if (errno != EWOULDBLOCK)
            return unavailable(TChannelFault::Unusable, lockShown, errno);
        FFolder = found.Folder;
        return TChannelOwnership::HeldByAnother;
    }
    FFolder = found.Folder;
    FLock = std::move(lock);

    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    const QString socket = DescriptorPath(FFolder.Descriptor(), FName + QStringLiteral(".socket"));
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
    const TChannelFolder found = FFolder.IsSafe() ? TChannelFolder() : ChannelFolder(FDirectory);
    const int folder = FFolder.IsSafe() ? FFolder.Descriptor() : found.Folder.Descriptor();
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
