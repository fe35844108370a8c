#pragma once

#include "foundation/QorUIStateForm.h"

#include <QWidget>

#include <memory>

// A dialog made as the program makes it: a form that localises itself goes
// through CreateQorForm, the others are made plainly.
template <typename T> std::unique_ptr<QWidget> MakeDialog()
{
    if constexpr (requires(T& form) { form.Localize(); })
        return CreateQorForm<T>();
    else
        return std::make_unique<T>();
}
