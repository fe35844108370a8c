#include "SingleInstanceChannel.h"

#include "platform/FolderWalk.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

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

// The user's own folder for the lock and socket, made when missing.
TFolderReached ChannelFolder(const QString& ADirectory)
{
    TFolderWalk walk;
    walk.Path = ADirectory;
    walk.MakeMode = walk.OwnMode = kOwnFolderMode;
    return WalkToFolder(walk);
}

} // namespace

TSingleInstanceChannel::TSingleInstanceChannel(const QString& name, const QString& directory, QObject* parent)
    : QObject(parent)
    , FDirectory(directory.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : directory)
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

bool TSingleInstanceChannel::TryListen()
{
    TFolderReached folder = ChannelFolder(FDirectory);
    if (!folder.IsSafe())
        return false;
    const QByteArray lockName = QFile::encodeName(FName + QStringLiteral(".lock"));
    TFileDescriptor lock(openat(folder.Descriptor.Get(), lockName.constData(),
        O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, kOwnFileMode));
    struct stat status {};
    if (!lock.IsOpen() || fstat(lock.Get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid())
        return false;
    // Created through the umask, or left by an older start: its mode is set.
    if ((status.st_mode & 07777) != kOwnFileMode && fchmod(lock.Get(), kOwnFileMode) != 0)
        return false;
    if (flock(lock.Get(), LOCK_EX | LOCK_NB) != 0)
        return false;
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
    return true;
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

    const TFolderReached folder = ChannelFolder(FDirectory);
    if (!folder.IsSafe())
        return false;
    QLocalSocket socket;
    socket.connectToServer(DescriptorPath(folder.Descriptor.Get(), FName + QStringLiteral(".socket")));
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
