#pragma once

#include "foundation/UIStateForm.h"

#include <memory>
#include <utility>

// Localises a freshly built window through the program's localisation
// store; a no-op before the store exists.
void LocalizeQorForm(QWidget* form);

// Tells every window that the current language has changed, so that the
// open ones follow it at once.
void LocalizeOpenForms();

// Dialogs that localise themselves once built, and again whenever the
// language changes. Create them with CreateQorForm<T>(): T's constructor
// builds the layout, then the form is localised, then AfterLocalize sets
// what localisation by name cannot.
class TQorUIStateForm : public TUIStateForm
{
    Q_OBJECT

public:
    void Localize()
    {
        LocalizeQorForm(this);
        AfterLocalize();
    }

protected:
    using TUIStateForm::TUIStateForm;
    virtual void AfterLocalize() {}
    void changeEvent(QEvent* event) override;
};

// Main windows that localise themselves once built; see TQorUIStateForm.
class TQorUIStateMainForm : public TUIStateMainForm
{
    Q_OBJECT

public:
    void Localize()
    {
        LocalizeQorForm(this);
        AfterLocalize();
    }

protected:
    using TUIStateMainForm::TUIStateMainForm;
    virtual void AfterLocalize() {}
    void changeEvent(QEvent* event) override;
};

// Builds a TQorUIStateForm or TQorUIStateMainForm and localises it.
template <typename T, typename... Args>
std::unique_ptr<T> CreateQorForm(Args&&... args)
{
    std::unique_ptr<T> form(new T(std::forward<Args>(args)...));
    form->Localize();
    return form;
}
