/*
 * Serves HTTP test responses over QTcpServer: in-memory files, files from a folder, generated
 * pattern bodies, and faults chosen by a "/fault/<name>/" path prefix or per path. Each accepted
 * socket gets a TConnection owned by FConnections. ReadRequest collects the head, answers once
 * through Answer, and drops any later input. Answer either streams a generated or endless body
 * through StartGenerated and SendGenerated, paced by bytesWritten, or drips a body on a timer, or
 * writes the whole reply and asks to disconnect. Records are removed only in Forget, which aborts
 * the socket, deletes it later and emits ConnectionClosed; both a disconnect and Close lead there.
 */
#include "TestHTTPServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <limits>

// Per-connection state. Request gathers bytes until the blank line ends the head; Answered makes
// later reads be discarded; Body and Sent track drip progress.
struct TTestHTTPServer::TConnection
{
    QTcpSocket* Socket = nullptr;
    QByteArray Request;
    bool Answered = false;
    QByteArray Body;
    qsizetype Sent = 0;
    QTimer* DripTimer = nullptr;
    // Of a generated body: its size and how much of it went out.
    int64_t GeneratedSize = 0;
    // A size of the int64 maximum never ends, so the body runs until the peer closes.
    int64_t GeneratedSent = 0;
};

namespace {

// Longer request heads are not from the client.
constexpr qsizetype kMaxRequestHead = 16 * 1024;
// Larger files in the folder are treated as absent, so they get a 404.
constexpr qint64 kMaxServedFile = 64 * 1024 * 1024;
// A generated body goes out in pieces of this size, while less than
// kGeneratedBacklog waits in the socket.
constexpr qsizetype kGeneratedPiece = 256 * 1024;
constexpr qint64 kGeneratedBacklog = 1024 * 1024;
// A prime: no chunk size of a transfer is a multiple of it.
constexpr qsizetype kPatternPeriod = 65521;

struct TFaultName
{
    const char* Name;
    THTTPFault Fault;
};

// Each name must match the first segment after "/fault/" exactly.
constexpr TFaultName kFaultNames[] = {
    { "404", THTTPFault::hfNotFound },
    { "500", THTTPFault::hfServerError },
    { "stall", THTTPFault::hfStall },
    { "drip", THTTPFault::hfDrip },
    { "long", THTTPFault::hfLongBody },
    { "cut", THTTPFault::hfCutBody },
    { "https", THTTPFault::hfRedirectToHTTPS },
    { "loop", THTTPFault::hfRedirectLoop },
    { "endless404", THTTPFault::hfEndlessNotFound },
    { "endless302", THTTPFault::hfEndlessRedirect },
};

// Splits "/fault/<name>/rest" into the fault and "/rest".
THTTPFault TakeFault(QString& path)
{
    const QString prefix = QStringLiteral("/fault/");
    if (!path.startsWith(prefix))
        return THTTPFault::hfNone;
    // The name must be followed by a slash. "/fault/drip/a.bin" yields drip and path "/a.bin";
    // "/fault/drip" or an unknown name leaves the path unchanged with no fault.
    const qsizetype end = path.indexOf(QLatin1Char('/'), prefix.size());
    if (end < 0)
        return THTTPFault::hfNone;
    const QString name = path.mid(prefix.size(), end - prefix.size());
    for (const TFaultName& fault : kFaultNames)
        if (name == QLatin1String(fault.Name)) {
            path = path.mid(end);
            return fault.Fault;
        }
    return THTTPFault::hfNone;
}

QByteArray Head(int status, const char* reason, qsizetype contentLength)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    // A negative length leaves out Content-Length, so the body ends only when the connection
    // closes; every head asks for the connection to close.
    if (contentLength >= 0)
        head += "Content-Length: " + QByteArray::number(contentLength) + "\r\n";
    return head + "Content-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
}

QByteArray DemoUpdateInfo()
{
    const QByteArray updater = DemoUpdater();
    // Size and uppercase hex MD5 come from the same bytes that are served, so the listing matches
    // the downloaded file.
    const QByteArray md5 = QCryptographicHash::hash(updater, QCryptographicHash::Md5).toHex().toUpper();
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<updates>\n"
           "  <update productname=\"Qor Testing System\" version=\"3.2.2\">\n"
           "    <folder name=\"files\">\n"
           "      <updater name=\"qor-updater\" size=\""
        + QByteArray::number(updater.size()) + "\" md5=\"" + md5
        + "\"/>\n"
          "    </folder>\n"
          "  </update>\n"
          "</updates>\n";
}

const QByteArray& Pattern()
{
    // Built once on first use from 32-bit xorshift steps, keeping the top byte of each state.
    static const QByteArray pattern = [] {
        QByteArray bytes(kPatternPeriod, Qt::Uninitialized);
        uint32_t state = 0x9E3779B9u;
        for (char& byte : bytes) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            byte = char(state >> 24);
        }
        return bytes;
    }();
    return pattern;
}

} // namespace

QByteArray GeneratedBytes(int64_t offset, qsizetype count)
{
    const QByteArray& pattern = Pattern();
    QByteArray bytes;
    bytes.reserve(count);
    // Byte n of any generated body is pattern[n % period], so any slice can be made without the
    // ones before it. For offset 65520 and count 3, one byte comes from the pattern's end and two
    // from its start.
    qsizetype start = qsizetype(offset % kPatternPeriod);
    while (bytes.size() < count) {
        const qsizetype piece = std::min(count - bytes.size(), kPatternPeriod - start);
        bytes.append(pattern.constData() + start, piece);
        start = 0;
    }
    return bytes;
}

QByteArray GeneratedMD5(int64_t size)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    // Hashes in the same 256 KiB slices that are sent, without building the whole body. For
    // example, 600 KiB hashes as 256, 256 and 88 KiB.
    for (int64_t offset = 0; offset < size; offset += kGeneratedPiece)
        hash.addData(GeneratedBytes(offset, qsizetype(std::min<int64_t>(kGeneratedPiece, size - offset))));
    return hash.result().toHex().toUpper();
}

QByteArray DemoUpdater()
{
    // Changes no file: records its arguments (and its process, which becomes
    // the restarted program) in QOR_RUN_DIR when set, then starts the program
    // again from its folder and name, as a real updater does once done.
    return "#!/bin/sh\n"
           "# Stand-in updater of the test server.\n"
           "if [ -n \"$QOR_RUN_DIR\" ]; then\n"
           "    printf '%s\\n' \"$@\" > \"$QOR_RUN_DIR/updater-arguments.txt\"\n"
           "    echo $$ > \"$QOR_RUN_DIR/updater.pid\"\n"
           "fi\n"
           "folder=$(printf '%s' \"$1\" | sed 's/%20/ /g')\n"
           "program=$(printf '%s' \"$5\" | sed 's/%20/ /g')\n"
           "# The program closes once this has started; give it time to go.\n"
           "sleep 2\n"
           "exec \"$folder$program\" update_success\n";
}

void FillDemoUpdate(TTestHTTPServer& server)
{
    // Registers the listing, the updater and the components list as in-memory files under
    // /update/qor_ts/.
    server.SetFile(QStringLiteral("/update/qor_ts/update.php"), DemoUpdateInfo());
    server.SetFile(QStringLiteral("/update/qor_ts/files/qor-updater"), DemoUpdater());
    server.SetFile(QStringLiteral("/update/qor_ts/components.xml"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<components>\n"
        "  <component name=\"Qor Client\">\n"
        "    <file name=\"qor-client\"/>\n"
        "    <file name=\"qor-applauncher\"/>\n"
        "  </component>\n"
        "</components>\n");
}

TTestHTTPServer::TTestHTTPServer(QObject* parent)
    : QObject(parent)
    , FServer(new QTcpServer(this))
{
    // One signal may stand for several pending sockets, so AcceptConnections drains them all.
    connect(FServer, &QTcpServer::newConnection, this, [this] { AcceptConnections(); });
}

TTestHTTPServer::~TTestHTTPServer()
{
    // Tears down every open connection before the QTcpServer child is destroyed.
    Close();
}

bool TTestHTTPServer::Listen(uint16_t port, const QHostAddress& address)
{
    return FServer->listen(address, port);
}

uint16_t TTestHTTPServer::Port() const
{
    return FServer->serverPort();
}

QString TTestHTTPServer::BaseURL() const
{
    const QHostAddress address = FServer->serverAddress();
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
        ? QStringLiteral("[%1]").arg(address.toString())
        : address.toString();
    return QStringLiteral("http://%1:%2").arg(host).arg(Port());
}

void TTestHTTPServer::Close()
{
    FServer->close();
    // Forget erases the record each time, so the loop ends; taking the back avoids shifting the
    // vector.
    while (!FConnections.empty())
        Forget(FConnections.back().get());
}

void TTestHTTPServer::AcceptConnections()
{
    while (QTcpSocket* socket = FServer->nextPendingConnection()) {
        auto connection = std::make_unique<TConnection>();
        connection->Socket = socket;
        // The lambdas hold the raw pointer. It stays valid while the unique_ptr lives in
        // FConnections, because growing the vector moves the pointers, not the records.
        TConnection* raw = connection.get();
        FConnections.push_back(std::move(connection));
        connect(socket, &QTcpSocket::readyRead, this, [this, raw] { ReadRequest(raw); });
        connect(socket, &QTcpSocket::disconnected, this, [this, raw] { Forget(raw); });
    }
}

void TTestHTTPServer::Forget(TConnection* connection)
{
    // A connection already forgotten is not found, so a second call returns without doing
    // anything.
    const auto found = std::find_if(FConnections.begin(), FConnections.end(),
        [connection](const std::unique_ptr<TConnection>& c) { return c.get() == connection; });
    if (found == FConnections.end())
        return;
    QTcpSocket* socket = connection->Socket;
    delete connection->DripTimer;
    // Dropping this server's connections first keeps abort's disconnected signal from re-entering
    // Forget.
    socket->disconnect(this);
    socket->abort();
    // Deleted later because Forget can run inside one of this socket's own signals.
    socket->deleteLater();
    FConnections.erase(found);
    Q_EMIT ConnectionClosed();
}

void TTestHTTPServer::ReadRequest(TConnection* connection)
{
    // After the single reply, further input is read and thrown away so it does not pile up.
    if (connection->Answered) {
        connection->Socket->readAll();
        return;
    }
    connection->Request += connection->Socket->readAll();
    const qsizetype headEnd = connection->Request.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        // A head with no end within 16 KiB closes the connection without a reply.
        if (connection->Request.size() > kMaxRequestHead)
            Forget(connection);
        return;
    }
    connection->Answered = true;
    const QString line = QString::fromLatin1(connection->Request.left(connection->Request.indexOf("\r\n")));
    FRequestLines.append(line);
    Q_EMIT Log(QStringLiteral("%1 from %2").arg(line).arg(connection->Socket->peerPort()));
    Q_EMIT RequestReceived(line);
    const QStringList parts = line.split(QLatin1Char(' '));
    // Only "GET target version", exactly three space-separated parts, is served; anything else
    // gets 405 with an empty body.
    if (parts.size() != 3 || parts[0] != QLatin1String("GET")) {
        connection->Socket->write(Head(405, "Method Not Allowed", 0));
        connection->Socket->disconnectFromHost();
        return;
    }
    Answer(connection, parts[1]);
}

bool TTestHTTPServer::Lookup(const QString& path, QByteArray& bytes) const
{
    // In-memory files take precedence over the folder.
    if (const auto file = FFiles.find(path); file != FFiles.end()) {
        bytes = file->second;
        return true;
    }
    if (FFolder.isEmpty())
        return false;
    const QString relative = QUrl::fromPercentEncoding(path.toLatin1());
    // The path is percent-decoded first, and any ".." segment is refused. mid(1) strips the
    // leading slash so the path joins under the folder.
    if (relative.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return false;
    QFile file(QDir(FFolder).filePath(relative.mid(1)));
    if (!QFileInfo(file).isFile() || file.size() > kMaxServedFile || !file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return true;
}

void TTestHTTPServer::Answer(TConnection* connection, const QString& target)
{
    // The query string plays no part in finding a file or fault.
    QString path = target.section(QLatin1Char('?'), 0, 0);
    THTTPFault fault = TakeFault(path);
    // A prefix fault wins; a per-path fault is looked up by the path with the prefix removed.
    if (const auto pathFault = FPathFaults.find(path); fault == THTTPFault::hfNone && pathFault != FPathFaults.end())
        fault = pathFault->second;
    QTcpSocket* socket = connection->Socket;
    QByteArray body;
    // Generated bodies are served only when no fault applies.
    if (const auto generated = FGenerated.find(path); fault == THTTPFault::hfNone && generated != FGenerated.end()) {
        StartGenerated(connection, Head(200, "OK", generated->second), generated->second);
        return;
    }
    // Without a length, ended only by a close that never comes.
    constexpr int64_t endless = std::numeric_limits<int64_t>::max();
    if (fault == THTTPFault::hfEndlessNotFound) {
        StartGenerated(connection, Head(404, "Not Found", -1), endless);
        return;
    }
    if (fault == THTTPFault::hfEndlessRedirect) {
        // Redirects to the same path while also sending an endless body.
        const QByteArray location = BaseURL().toLatin1() + path.toLatin1();
        StartGenerated(
            connection, "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nConnection: close\r\n\r\n", endless);
        return;
    }
    if (fault == THTTPFault::hfRedirectLoop) {
        // Location repeats the full target, prefix and query included, so following it meets the
        // same fault again.
        socket->write("HTTP/1.1 302 Found\r\nLocation: " + BaseURL().toLatin1() + target.toLatin1()
            + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    } else if (fault == THTTPFault::hfRedirectToHTTPS) {
        // Points at https on the same port.
        socket->write("HTTP/1.1 302 Found\r\nLocation: https://127.0.0.1:" + QByteArray::number(Port()) + path.toLatin1()
            + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    } else if (fault == THTTPFault::hfServerError) {
        socket->write(Head(500, "Internal Server Error", 0));
    } else if (fault == THTTPFault::hfNotFound || !Lookup(path, body)) {
        socket->write(Head(404, "Not Found", 0));
    } else if (fault == THTTPFault::hfStall) {
        // Sends the head with its length but no body and no disconnect, so the connection waits
        // for the client to close it.
        socket->write(Head(200, "OK", body.size()));
        return;
    } else if (fault == THTTPFault::hfDrip) {
        socket->write(Head(200, "OK", body.size()));
        connection->Body = body;
        // The timer is the socket's child, and Forget also deletes it.
        connection->DripTimer = new QTimer(socket);
        connect(connection->DripTimer, &QTimer::timeout, this, [this, connection] { Drip(connection); });
        connection->DripTimer->start(FDripInterval);
        return;
    } else if (fault == THTTPFault::hfLongBody) {
        // No length is given; the body is followed by 64 KiB of '#'.
        socket->write(Head(200, "OK", -1) + body + QByteArray(64 * 1024, '#'));
    } else if (fault == THTTPFault::hfCutBody) {
        // Declares the full length but sends only the first half, rounded down, then closes.
        socket->write(Head(200, "OK", body.size()) + body.left(body.size() / 2));
    } else {
        socket->write(Head(200, "OK", body.size()) + body);
    }
    // disconnectFromHost closes only after the pending writes have gone out.
    socket->disconnectFromHost();
}

void TTestHTTPServer::Drip(TConnection* connection)
{
    // mid returns the next chunk of at most FDripChunk bytes from the current offset.
    const QByteArray chunk = connection->Body.mid(connection->Sent, FDripChunk);
    connection->Socket->write(chunk);
    connection->Sent += chunk.size();
    // After the last chunk, the timer stops and the socket closes; an empty body closes on the
    // first tick.
    if (connection->Sent >= connection->Body.size()) {
        connection->DripTimer->stop();
        connection->Socket->disconnectFromHost();
    }
}

void TTestHTTPServer::StartGenerated(TConnection* connection, const QByteArray& head, int64_t size)
{
    connection->Socket->write(head);
    connection->GeneratedSize = size;
    // Each bytesWritten refills the socket, so the body goes out at the reader's pace.
    connect(connection->Socket, &QTcpSocket::bytesWritten, this, [this, connection] { SendGenerated(connection); });
    SendGenerated(connection);
}

void TTestHTTPServer::SendGenerated(TConnection* connection)
{
    QTcpSocket* socket = connection->Socket;
    // Once the body is complete, later bytesWritten signals do nothing.
    if (connection->GeneratedSent >= connection->GeneratedSize)
        return;
    // Refills while less than 1 MiB is queued, so memory stays bounded even for an endless body.
    // From an empty queue, up to about four 256 KiB pieces are written.
    while (connection->GeneratedSent < connection->GeneratedSize && socket->bytesToWrite() < kGeneratedBacklog) {
        const auto piece
            = qsizetype(std::min<int64_t>(kGeneratedPiece, connection->GeneratedSize - connection->GeneratedSent));
        socket->write(GeneratedBytes(connection->GeneratedSent, piece));
        connection->GeneratedSent += piece;
    }
    if (connection->GeneratedSent >= connection->GeneratedSize)
        socket->disconnectFromHost();
}
