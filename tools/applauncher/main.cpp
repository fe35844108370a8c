// Restarts the client: waits until the process that started it has ended
// (it holds the single-instance lock until then), then starts the program.
//
//   qor-applauncher PID PROGRAM [ARGUMENT...]
//
// PROGRAM has its blanks written as %20.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <signal.h>

#include <cerrno>

namespace {

constexpr int kWaitLimitMs = 60000;

bool IsProcessRunning(qint64 pid)
{
    if (kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
    // An ended child that nobody has reaped yet counts as ended.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype state = line.lastIndexOf(')') + 2;
    return state <= 1 || state >= line.size() || line[state] != 'Z';
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    bool ok = false;
    const qint64 pid = arguments.value(1).toLongLong(&ok);
    if (arguments.size() < 3 || !ok || pid <= 0) {
        qWarning("usage: qor-applauncher PID PROGRAM [ARGUMENT...]");
        return 2;
    }
    const QDeadlineTimer deadline(kWaitLimitMs);
    while (IsProcessRunning(pid) && !deadline.hasExpired())
        QThread::msleep(50);

    QString program = arguments[2];
    program.replace(QStringLiteral("%20"), QStringLiteral(" "));
    return QProcess::startDetached(program, arguments.mid(3)) ? 0 : 1;
}
