/*
 * Searches PATH for a known desktop calculator and runs it as one child process: Show starts it
 * only when a program was found and none is running. Close and the destructor end it, first by
 * request and then by force.
 */
#include "DesktopCalculator.h"

#include <QStandardPaths>

#include <utility>

namespace {

// The search tries these programs in this order, so with both kcalc and xcalc installed, kcalc is
// returned.
constexpr const char* kCalculatorPrograms[]
    = { "gnome-calculator", "kcalc", "galculator", "mate-calc", "qalculate-gtk", "xcalc" };
constexpr int kTerminateWaitMs = 1000;

} // namespace

QString FindDesktopCalculator()
{
    for (const char* program : kCalculatorPrograms) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(program));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

TDesktopCalculator::TDesktopCalculator(QString program, QStringList arguments, QObject* parent)
    : QObject(parent)
    , FProgram(std::move(program))
    , FArguments(std::move(arguments))
{
}

TDesktopCalculator::~TDesktopCalculator()
{
    Close();
}

bool TDesktopCalculator::IsRunning() const
{
    return FProcess.state() != QProcess::NotRunning;
}

void TDesktopCalculator::Show()
{
    if (!IsAvailable() || IsRunning())
        return;
    FProcess.start(FProgram, FArguments);
}

void TDesktopCalculator::Close()
{
    if (!IsRunning())
        return;
    FProcess.terminate();
    // If the program ignores the terminate request for 1000 ms it is killed and awaited for up to
    // another 1000 ms, so Close can block for about two seconds.
    if (!FProcess.waitForFinished(kTerminateWaitMs)) {
        FProcess.kill();
        FProcess.waitForFinished(kTerminateWaitMs);
    }
}
