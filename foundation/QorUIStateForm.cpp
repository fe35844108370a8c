/*
 * Localises forms through the shared store when it exists, and passes a language change to every
 * open window; the forms relocalise when they receive it.
 */
#include "QorUIStateForm.h"

#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorGlobal.h"
#include "foundation/QorMessageDialog.h"

#include <QApplication>
#include <QPointer>

void LocalizeQorForm(QWidget* form)
{
    if (ClientLocalizationStore)
        ClientLocalizationStore->LocalizeForm(form);
}

void LocalizeOpenForms()
{
    // A window's own windows hear of it from their parent.
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (!window->parentWidget())
            windows.append(window);
    // Held through QPointer because a handler may delete a later window; a window deleted in the
    // meantime reads null and is skipped.
    for (const QPointer<QWidget>& window : windows)
        if (window) {
            QEvent change(QEvent::LanguageChange);
            QCoreApplication::sendEvent(window, &change);
        }
}

void TQorUIStateForm::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        CatchAndShowError(this, [this] { Localize(); });
    // The base class still receives the event after localisation.
    TUIStateForm::changeEvent(event);
}

void TQorUIStateMainForm::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        CatchAndShowError(this, [this] { Localize(); });
    TUIStateMainForm::changeEvent(event);
}
