#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class QTcpServer;

// What the HTTP server does wrong on purpose. A request path that begins with
// "/fault/<name>/" is answered for the rest of the path with that fault:
// 404, 500, stall, drip, long, cut or https.
enum class THTTPFault : uint8_t {
    hfNone,
    hfNotFound, // 404, whatever is there
    hfServerError, // 500
    hfStall, // the headers, then silence with the connection open
    hfDrip, // the body DripChunk bytes at a time, DripInterval apart
    hfLongBody, // the body and 64 KiB more, its end marked only by the close
    hfCutBody, // half the body of the declared length, then the close
    hfRedirectToHTTPS, // 302 to the same path over https
};

// A loopback HTTP server for the update: one GET per connection, answered
// from the files it was given (by path) or from a folder. Every request line
// is logged and kept.
class TTestHTTPServer : public QObject
{
    Q_OBJECT

public:
    explicit TTestHTTPServer(QObject* parent = nullptr);
    ~TTestHTTPServer() override;

    // Port 0 takes any free port; false when the port cannot be had.
    bool Listen(uint16_t port = 0);
    uint16_t Port() const;
    // "http://127.0.0.1:<port>"
    QString BaseURL() const;
    void Close();

    // Served at path ("/update/qor_ts/update.php"), before the folder.
    void SetFile(const QString& path, const QByteArray& bytes) { FFiles[path] = bytes; }
    // Serves the files below folder by their relative paths.
    void SetFolder(const QString& folder) { FFolder = folder; }
    void SetDripChunk(int bytes) { FDripChunk = std::max(1, bytes); }
    void SetDripInterval(int milliseconds) { FDripInterval = std::max(0, milliseconds); }

    const QStringList& RequestLines() const { return FRequestLines; }
    int OpenConnections() const { return int(FConnections.size()); }

Q_SIGNALS:
    void RequestReceived(const QString& line);
    void ConnectionClosed();
    void Log(const QString& line);

private:
    struct TConnection;

    void AcceptConnections();
    void ReadRequest(TConnection* connection);
    void Answer(TConnection* connection, const QString& target);
    void Drip(TConnection* connection);
    // The bytes at path, from the files or the folder; false when none.
    bool Lookup(const QString& path, QByteArray& bytes) const;
    void Forget(TConnection* connection);

    QTcpServer* FServer;
    std::vector<std::unique_ptr<TConnection>> FConnections;
    std::map<QString, QByteArray> FFiles;
    QString FFolder;
    QStringList FRequestLines;
    int FDripChunk = 1024;
    int FDripInterval = 5;
};

// The stand-in updater that the demo update offers.
QByteArray DemoUpdater();
// The demo update: "/update/qor_ts/update.php" offering 3.2.2 of "Qor
// Testing System" with the stand-in updater "files/qor-updater" (its size and
// digest match), and "/update/qor_ts/components.xml" for "Qor Client".
void FillDemoUpdate(TTestHTTPServer& server);
