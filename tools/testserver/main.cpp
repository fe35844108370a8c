#include "TestHTTPServer.h"
#include "TestServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qor-testserver"));

    QCommandLineParser parser;
    // The demo passwords are told here only: what the server prints while it
    // runs is a log, and no password goes into it.
    parser.setApplicationDescription(QStringLiteral(
        "A testing server on 127.0.0.1 with a small demo set, for trying the client.\n"
        "Students: Alice Smith (password \"alice\", Group A), Bob Jones (Group A), Carol White (Group B), "
        "Dan Brown (no group); teacher Mr Teacher (password \"teacher\").\n"
        "With --http-port it also serves the update over HTTP: the demo update below /update/qor_ts/, or the files of "
        "--http-folder; a path that begins with "
        "/fault/<404|500|stall|drip|long|cut|https|loop|endless404|endless302>/ is answered with that fault."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("The port to listen on (default 2424)."),
        QStringLiteral("N"), QStringLiteral("2424"));
    parser.addOption(portOption);
    const QCommandLineOption httpPortOption(QStringLiteral("http-port"),
        QStringLiteral("Also serve HTTP on this port (0 for a free one)."), QStringLiteral("N"));
    parser.addOption(httpPortOption);
    const QCommandLineOption httpFolderOption(QStringLiteral("http-folder"),
        QStringLiteral("Serve the files of this folder over HTTP instead of the demo update."), QStringLiteral("DIR"));
    parser.addOption(httpFolderOption);
    parser.process(application);

    QTextStream out(stdout);
    QTextStream err(stderr);
    bool ok = false;
    // toUInt sets ok to false for text that is not an unsigned number, but a value such as 70000
    // still parses, so the range is checked separately before the cast to uint16_t.
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        err << "qor-testserver: not a port: " << parser.value(portOption) << Qt::endl;
        return 2;
    }
    uint httpPort = 0;
    if (parser.isSet(httpPortOption)) {
        httpPort = parser.value(httpPortOption).toUInt(&ok);
        if (!ok || httpPort > 65535) {
            err << "qor-testserver: not a port: " << parser.value(httpPortOption) << Qt::endl;
            return 2;
        }
    }

    TTestServer server;
    FillDemoData(server);
    // The lambda holds out by reference; out lives until main returns, after exec, so every Log
    // line is written to a live stream. The server is the context object, so the connection ends
    // with the server.
    QObject::connect(&server, &TTestServer::Log, &server, [&out](const QString& line) { out << line << Qt::endl; });
    if (!server.Listen(uint16_t(port))) {
        err << "qor-testserver: cannot listen on 127.0.0.1:" << port << Qt::endl;
        return 1;
    }
    // The port is read back from the server because --port 0 lets Listen take any free port.
    out << "Listening on 127.0.0.1:" << server.Port() << "; the demo students and passwords are in --help." << Qt::endl;

    TTestHTTPServer httpServer;
    if (parser.isSet(httpPortOption)) {
        if (parser.isSet(httpFolderOption))
            httpServer.SetFolder(parser.value(httpFolderOption));
        else
            FillDemoUpdate(httpServer);
        QObject::connect(
            &httpServer, &TTestHTTPServer::Log, &httpServer, [&out](const QString& line) { out << line << Qt::endl; });
        if (!httpServer.Listen(uint16_t(httpPort))) {
            err << "qor-testserver: cannot listen on 127.0.0.1:" << httpPort << Qt::endl;
            return 1;
        }
        out << "HTTP on 127.0.0.1:" << httpServer.Port() << Qt::endl;
    }
    // Both servers are locals of main, so they keep listening for as long as exec runs the event
    // loop.
    return QCoreApplication::exec();
}
