#pragma once

#include "foundation/QorUIStateForm.h"

#include <memory>

class TQorClientLocalizationStore;

// The program's main window. For now it is an empty frame that owns the
// localisation store for the life of the program. Create it with
// CreateQorForm.
class TQorClientMainForm : public TQorUIStateMainForm
{
    Q_OBJECT

public:
    // Raises what creating the localisation store raises.
    explicit TQorClientMainForm(QWidget* parent = nullptr);
    ~TQorClientMainForm() override;

private:
    std::unique_ptr<TQorClientLocalizationStore> FLocalizationStore;
};
