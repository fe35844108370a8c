#pragma once

#include "foundation/UIStateForm.h"

#include <memory>
#include <utility>

// Localises a freshly built window through the program's localisation
// store; a no-op before the store exists.
void LocalizeQorForm(QWidget* form);

// Dialogs that localise themselves once built. Create them with Create<T>():
// T's constructor builds the layout, then the form is localised, then
// AfterLocalize sets what localisation by name cannot.
class TQorUIStateForm : public TUIStateForm
{
    Q_OBJECT

public:
    template <typename T, typename... Args>
    static std::unique_ptr<T> Create(Args&&... args)
    {
        std::unique_ptr<T> form(new T(std::forward<Args>(args)...));
        LocalizeQorForm(form.get());
        static_cast<TQorUIStateForm*>(form.get())->AfterLocalize();
        return form;
    }

protected:
    using TUIStateForm::TUIStateForm;
    virtual void AfterLocalize() {}
};

// Main windows that localise themselves once built; see TQorUIStateForm.
class TQorUIStateMainForm : public TUIStateMainForm
{
    Q_OBJECT

public:
    template <typename T, typename... Args>
    static std::unique_ptr<T> Create(Args&&... args)
    {
        std::unique_ptr<T> form(new T(std::forward<Args>(args)...));
        LocalizeQorForm(form.get());
        static_cast<TQorUIStateMainForm*>(form.get())->AfterLocalize();
        return form;
    }

protected:
    using TUIStateMainForm::TUIStateMainForm;
    virtual void AfterLocalize() {}
};
