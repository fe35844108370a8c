#pragma once

// What the benchmark programs share: the main of those that build widgets,
// the process's resident sizes, and the server some of them run in a child
// process of their own, so that only the client side is timed and measured.

#include "tests/support/PaintCounter.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QWidget>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Whether the widget's window shows, so that what a step changes is painted.
inline bool Exposed(const QWidget& widget)
{
    const QWindow* window = widget.window()->windowHandle();
    return window && window->isExposed();
}

// Times each step with the events and paints it causes, and reports the
// median and the paints per step; what comes before a step, and the events
// it leaves, are not timed. A view that does not show skips the benchmark.
inline void MeasureSteps(benchmark::State& state, const QWidget& view, const std::function<void(int)>& step,
    const std::function<void(int)>& beforeStep = {})
{
    if (!Exposed(view)) {
        state.SkipWithError("the view was not exposed");
        return;
    }
    TPaintCounter paints;
    qApp->installEventFilter(&paints);
    std::vector<double> times;
    int index = 0;
    for (auto _ : state) {
        if (beforeStep) {
            state.PauseTiming();
            beforeStep(index);
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        step(index++);
        QCoreApplication::processEvents();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    qApp->removeEventFilter(&paints);
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["paints"] = benchmark::Counter(paints.Paints, benchmark::Counter::kAvgIterations);
}

// The median of a benchmark run at fewer items is kept under its name, so
// that its run at more reports the growth: more / fewer is linear, its square
// quadratic.
inline void ReportGrowth(benchmark::State& state, const std::string& name, int64_t fewer, int64_t more)
{
    static std::map<std::string, double> mediansAtFewer;
    const auto median = state.counters.find("median_ms");
    if (median == state.counters.end())
        return;
    if (state.range(0) == fewer)
        mediansAtFewer[name] = median->second.value;
    else if (state.range(0) == more && mediansAtFewer[name] > 0)
        state.counters["growth"] = median->second.value / mediansAtFewer[name];
}

// A field of /proc/self/status in bytes, 0 when it does not read.
inline double StatusBytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').value(0).toDouble() * 1024.0;
    return 0;
}

// The peak resident size (VmHWM) starts again from what is resident now.
inline void ResetPeakResident()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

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
