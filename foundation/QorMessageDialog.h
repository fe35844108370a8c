#pragma once

#include <QString>

#include <functional>

class QWidget;

// Message boxes captioned "Qor Client" unless a caption is given, owned by
// the given form's or control's window, or by GetOwnerWindow() without one,
// and centred on that owner, their buttons worded in the current language.
// They return IDYES or IDNO for questions, IDOK otherwise.

int ShowQuestion(QWidget* form, const QString& text);
int ShowQuestionCaption(QWidget* form, const QString& caption, const QString& text);
int ShowError(QWidget* form, const QString& text);
int ShowErrorWnd(QWidget* window, const QString& text);
int ShowErrorControl(QWidget* control, const QString& text);
int ShowWarning(QWidget* form, const QString& text);
int ShowWarningCaption(QWidget* control, const QString& caption, const QString& text);
int ShowInformation(QWidget* form, const QString& text);
int ShowInformationCaption(QWidget* form, const QString& caption, const QString& text);

// Runs action and shows any error it raises in an error box owned by owner:
// the boundary of every event handler, so that no error escapes into Qt.
void CatchAndShowError(QWidget* owner, const std::function<void()>& action);
