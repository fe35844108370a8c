#include "SingleInstanceChannel.h"

#include "platform/OwnFolders.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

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

} // namespace

TSingleInstanceChannel::TSingleInstanceChannel(const QString& name, const QString& directory, QObject* parent)
    : QObject(parent)
    , FDirectory(directory.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : directory)
    , FName(name)
{
}

TSingleInstanceChannel::~TSingleInstanceChannel() = default;

QString TSingleInstanceChannel::SocketPath() const
{
    return QDir(FDirectory).filePath(FName + QStringLiteral(".socket"));
}

bool TSingleInstanceChannel::TryListen()
{
    (void)MakeFolderPath(FDirectory, S_IRWXU);
    auto lock = std::make_unique<QLockFile>(QDir(FDirectory).filePath(FName + QStringLiteral(".lock")));
    // Only a dead owner makes the lock stale, never its age.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    FLock = std::move(lock);

    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(SocketPath());
    connect(FServer, &QLocalServer::newConnection, this, &TSingleInstanceChannel::AcceptConnection);
    // Owning the name is what counts; a failed listen only means later starts
    // cannot deliver their arguments, which they survive.
    FServer->listen(SocketPath());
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

    QLocalSocket socket;
    socket.connectToServer(SocketPath());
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
