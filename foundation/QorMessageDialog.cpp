/*
 * Every message helper goes through MessageBoxCentered, which picks the owner window, takes the
 * button wording from the localization store and passes caption, text and flags to MessageBoxSink.
 * Questions get Yes and No with a warning icon, and the other boxes get no button flags.
 * CatchAndShowError turns the library's Exception and standard exceptions into error boxes.
 */
#include "QorMessageDialog.h"

#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorGlobal.h"
#include "foundation/Routines.h"
#include "platform/Exceptions.h"
#include "platform/MessageBoxSink.h"

#include <QWidget>

#include <exception>

namespace {

const QString kProductCaption = QStringLiteral("Qor Client");

QWidget* GetDialogOwnerHandle(QWidget* formOrControl)
{
    // A null widget falls back to GetOwnerWindow(), and a child control resolves to its top-level
    // window.
    return formOrControl ? formOrControl->window() : GetOwnerWindow();
}

// A table without the key, as a custom language may be, leaves the
// button as the toolkit words it rather than showing the key.
QString ButtonText(const QString& key)
{
    // Before the main window creates the store, or after it frees it, ClientLocalizationStore is
    // null and all three buttons keep the toolkit's wording.
    return ClientLocalizationStore && ClientLocalizationStore->HasString(key) ? ClientLocalizationStore->GetString(key)
                                                                              : QString();
}

int MessageBoxCentered(QWidget* owner, const QString& text, const QString& caption, uint32_t flags)
{
    return MessageBoxSink().Show({ GetDialogOwnerHandle(owner), caption, text, flags,
        ButtonText(QStringLiteral("OkButton")), ButtonText(QStringLiteral("YesButton")),
        ButtonText(QStringLiteral("NoButton")) });
}

} // namespace

int ShowQuestion(QWidget* form, const QString& text)
{
    return ShowQuestionCaption(form, kProductCaption, text);
}

int ShowQuestionCaption(QWidget* form, const QString& caption, const QString& text)
{
    return MessageBoxCentered(form, text, caption, MB_YESNO | MB_ICONWARNING);
}

int ShowError(QWidget* form, const QString& text)
{
    return MessageBoxCentered(form, text, kProductCaption, MB_ICONERROR);
}

int ShowErrorWnd(QWidget* window, const QString& text)
{
    return MessageBoxCentered(window, text, kProductCaption, MB_ICONERROR);
}

int ShowErrorControl(QWidget* control, const QString& text)
{
    return MessageBoxCentered(control, text, kProductCaption, MB_ICONERROR);
}

int ShowWarning(QWidget* form, const QString& text)
{
    return ShowWarningCaption(form, kProductCaption, text);
}

int ShowWarningCaption(QWidget* control, const QString& caption, const QString& text)
{
    return MessageBoxCentered(control, text, caption, MB_ICONWARNING);
}

int ShowInformation(QWidget* form, const QString& text)
{
    return ShowInformationCaption(form, kProductCaption, text);
}

int ShowInformationCaption(QWidget* form, const QString& caption, const QString& text)
{
    return MessageBoxCentered(form, text, caption, MB_ICONINFORMATION);
}

void CatchAndShowError(QWidget* owner, const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& error) {
        ShowError(owner, error.Message());
    } catch (const std::exception& error) {
        // The text from a standard exception's what() is decoded as local 8-bit text.
        ShowError(owner, QString::fromLocal8Bit(error.what()));
    }
}
