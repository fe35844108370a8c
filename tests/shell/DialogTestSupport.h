#pragma once

#include "netclient/ConnectionStatusFormUnit.h"
#include "shell/AdministratorPasswordFormUnit.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <deque>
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

// Answers the dialogs shown while it lives, the exchange's status window
// aside: each showing gets the next step once its loop runs, or Cancel once
// the steps have run out. Records each showing's class. A step that leaves
// its dialog open has it cancelled a while later, so no test waits forever.
class TDialogScript : public QObject
{
public:
    TDialogScript() { qApp->installEventFilter(this); }
    ~TDialogScript() override { qApp->removeEventFilter(this); }

    std::deque<std::function<void(QDialog&)>> Steps;
    QStringList Seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (event->type() != QEvent::Show || !dialog || !dialog->isWindow()
            || qobject_cast<TConnectionStatusForm*>(dialog))
            return false;
        Seen.append(QString::fromLatin1(dialog->metaObject()->className()));
        std::function<void(QDialog&)> step = [](QDialog& shown) { shown.reject(); };
        if (!Steps.empty()) {
            step = std::move(Steps.front());
            Steps.pop_front();
        }
        const int showing = ++FShowings;
        QTimer::singleShot(0, dialog, [this, dialog, step, showing] {
            step(*dialog);
            QTimer::singleShot(3000, dialog, [this, dialog, showing] {
                if (dialog->isVisible() && FShowings == showing)
                    dialog->reject();
            });
        });
        return false;
    }

private:
    int FShowings = 0;
};

// The teacher dialog answered by the demo teacher.
inline void TeacherSignsIn(QDialog& dialog)
{
    auto& form = static_cast<TAdministratorPasswordForm&>(dialog);
    form.AdminComboBox->setCurrentIndex(form.AdminComboBox->findText(QStringLiteral("Mr Teacher")));
    form.PasswordEdit->setText(QStringLiteral("teacher"));
    form.OKButton->click();
}
