#pragma once

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWidget>

#include <functional>

// Acts on the first modal dialog of type T once its loop runs; gives up
// after a while, so that a test never waits for a dialog that never came.
template <typename T>
void WhenModal(std::function<void(T&)> action, int attemptsLeft = 500)
{
    QTimer::singleShot(attemptsLeft == 500 ? 0 : 10, qApp, [action, attemptsLeft] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget()))
            action(*dialog);
        else if (attemptsLeft > 0)
            WhenModal<T>(action, attemptsLeft - 1);
    });
}

// The folder screenshot tests write to, or the empty text when they skip.
inline QString ScreenshotFolder()
{
    const QString folder = qEnvironmentVariable("QOR_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    return folder;
}
