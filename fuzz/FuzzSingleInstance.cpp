// What a second start sends the running program over the local socket: the
// input goes over the wire as it is, and the owner must do exactly what its
// header says. A whole message is delivered once, with its text, and
// acknowledged; an oversized one is cut off; anything shorter than its
// header announces keeps the owner waiting without a message.

#include "platform/SingleInstanceChannel.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

struct TMessage
{
    int ArgumentCount = 0;
    QString Text;
};

struct TOwner
{
    QTemporaryDir Folder;
    TSingleInstanceChannel Channel { QStringLiteral("FuzzChannel"), Folder.path() };
    std::optional<TMessage> Received;
    int Messages = 0;

    TOwner()
    {
        if (Channel.TryListen() != TChannelOwnership::Owned)
            std::abort();
        QObject::connect(&Channel, &TSingleInstanceChannel::MessageReceived, [this](int count, const QString& text) {
            Received = TMessage { count, text };
            ++Messages;
        });
    }
};

uint32_t ReadLE32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// Runs the event loop until done, for two seconds at most.
void Turn(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 2000) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TOwner owner;
    owner.Received.reset();
    owner.Messages = 0;
    const auto received = [&] {
        const QList<QLocalSocket*> sockets = owner.Channel.findChildren<QLocalSocket*>();
        return sockets.size() == 1 && sockets.front()->bytesAvailable() == qint64(size);
    };

    const uint32_t length = size >= 8 ? ReadLE32(data + 4) : 0;
    const bool oversized = length > uint32_t(TSingleInstanceChannel::kMaxMessageBytes);
    const bool whole = size >= 8 && !oversized && size - 8 >= length;

    QLocalSocket sender;
    sender.connectToServer(owner.Channel.SocketPath());
    Check(sender.waitForConnected(1000));
    sender.write(reinterpret_cast<const char*>(data), qint64(size));
    if (whole || oversized) {
        Turn([&] { return sender.state() == QLocalSocket::UnconnectedState; });
        Check(sender.state() == QLocalSocket::UnconnectedState);
    } else {
        // Until the owner holds every byte and still waits for more.
        Turn(received);
        Check(received() && sender.state() == QLocalSocket::ConnectedState);
    }
    if (whole) {
        Check(owner.Messages == 1);
        Check(owner.Received->ArgumentCount == int(std::min<uint32_t>(ReadLE32(data), INT_MAX)));
        Check(owner.Received->Text == QString::fromUtf8(reinterpret_cast<const char*>(data) + 8, length));
        Check(sender.read(1) == QByteArray(1, '\1'));
    } else {
        Check(owner.Messages == 0 && sender.bytesAvailable() == 0);
    }
    sender.abort();
    Turn([&] { return owner.Channel.findChildren<QLocalSocket*>().isEmpty(); });
    Check(owner.Channel.findChildren<QLocalSocket*>().isEmpty());
    return 0;
}
