#pragma once

#include "update/CheckForUpdateFormUnit.h"

#include <QApplication>
#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <vector>

// One press in the update dialog, made once the dialog shows Page.
struct TUpdateDialogStep {
    QWidget* TCheckForUpdateForm::*Page;
    QPushButton* TCheckForUpdateForm::*Button;
    std::function<void()> Before;
};

// Presses the steps' buttons as their pages come up, noting each page and
// the error page's text; a dialog that keeps waiting on another page is
// cancelled after about two seconds, so no run hangs.
class TUpdateDialogDriver : public QObject {
public:
    explicit TUpdateDialogDriver(std::vector<TUpdateDialogStep> steps)
        : FSteps(steps.begin(), steps.end())
    {
        connect(&FTimer, &QTimer::timeout, this, [this] { Tick(); });
        FTimer.start(kTickMs);
    }

    QStringList Pages;
    QStringList Errors;
    bool GaveUp = false;

private:
    static constexpr int kTickMs = 5;
    static constexpr int kIdleTicks = 2000 / kTickMs;

    void Tick()
    {
        auto* form = qobject_cast<TCheckForUpdateForm*>(QApplication::activeModalWidget());
        if (!form || !form->isVisible())
            return;
        if (!FSteps.empty() && form->PageControl->currentWidget() == (*form).*FSteps.front().Page) {
            const TUpdateDialogStep step = FSteps.front();
            FSteps.pop_front();
            FIdle = 0;
            Pages << form->PageControl->currentWidget()->objectName();
            if (form->PageControl->currentWidget() == form->ErrorMsgTabSheet)
                Errors << form->ErrorMsgLabel->text();
            if (step.Before)
                step.Before();
            ((*form).*step.Button)->click();
        } else if (++FIdle > kIdleTicks) {
            GaveUp = true;
            form->reject();
        }
    }

    std::deque<TUpdateDialogStep> FSteps;
    QTimer FTimer;
    int FIdle = 0;
};
