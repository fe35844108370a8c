// Preloaded into a program (LD_PRELOAD) to time its start-up without changing
// it: when the first window holding an item view has been shown and painted,
// the probe prints the milliseconds since QOR_PROBE_T0 (seconds since the
// epoch, as bash's EPOCHREALTIME gives them), waits QOR_PROBE_IDLE_MS, prints
// the resident memory and ends the process without tearing it down.

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>

#include <unistd.h>

namespace {

qint64 ResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

class TStartupProbe : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!FSeen && event->type() == QEvent::Show) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && widget->isWindow() && widget->findChild<QAbstractItemView*>()) {
                FSeen = true;
                // Queued behind the window's first expose and paint.
                QTimer::singleShot(0, this, &TStartupProbe::Shown);
            }
        }
        return false;
    }

private:
    void Shown()
    {
        const double t0 = qEnvironmentVariable("QOR_PROBE_T0").toDouble();
        const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
        std::printf("shown_ms=%.1f\n", (now - t0) * 1000.0);
        QTimer::singleShot(qEnvironmentVariableIntValue("QOR_PROBE_IDLE_MS"), this, [] {
            std::printf("idle_rss_kib=%lld\n", ResidentKiB());
            std::fflush(stdout);
            _exit(0);
        });
    }

    bool FSeen = false;
};

void InstallProbe()
{
    QCoreApplication::instance()->installEventFilter(new TStartupProbe(QCoreApplication::instance()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallProbe)
