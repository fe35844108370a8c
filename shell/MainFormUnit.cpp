#include "MainFormUnit.h"

#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorGlobal.h"
#include "foundation/Routines.h"

TQorClientMainForm::TQorClientMainForm(QWidget* parent)
    : TQorUIStateMainForm(parent)
{
    setObjectName(QStringLiteral("TQorClientMainForm"));
    SetMainForm(this);
    setWindowTitle(QStringLiteral("Qor Client"));
    resize(800, 600);
    ScreenPixelsPerInch = logicalDpiX();
    FLocalizationStore = TLocalizationStore::Create<TQorClientLocalizationStore>(SharedDatabase.get());
    ClientLocalizationStore = FLocalizationStore.get();
}

TQorClientMainForm::~TQorClientMainForm()
{
    ClientLocalizationStore = nullptr;
}
