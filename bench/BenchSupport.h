#pragma once

// What the benchmark programs share: the main of those that build widgets,
// a paint counter, and the server some of them run in a child process of their own, so that
// only the client side is timed and measured.

#include <QApplication>
#include <QFile>
#include <QPaintEvent>
#include <QProcess>
#include <QStringList>

#include <benchmark/benchmark.h>

// Counts the paints of the objects it filters and the pixels they cover.
class TPaintCounter : public QObject
{
public:
    int Paints = 0;
    double Pixels = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++Paints;
            for (const QRect& rect : static_cast<QPaintEvent*>(event)->region())
                Pixels += double(rect.width()) * rect.height();
        }
        return false;
    }
};

// Runs the benchmarks with an application object and, unless told
// otherwise, no display.
inline int RunWidgetBenchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// In the child: tells the parent the port it listens on, then serves.
inline int ServeOnPort(int port)
{
    QFile out;
    out.open(stdout, QIODevice::WriteOnly);
    out.write(QByteArray::number(port) + '\n');
    out.flush();
    return QCoreApplication::exec();
}

// In the parent: starts this program again with the arguments and returns
// the port its server listens on, 0 when it did not start.
inline int StartServerProcess(QProcess& server, const QStringList& arguments)
{
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QCoreApplication::applicationFilePath(), arguments);
    if (!server.waitForReadyRead(600000))
        return 0;
    return server.readLine().trimmed().toInt();
}
