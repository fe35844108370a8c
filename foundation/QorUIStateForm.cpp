#include "QorUIStateForm.h"

#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorGlobal.h"

void LocalizeQorForm(QWidget* form)
{
    if (ClientLocalizationStore)
        ClientLocalizationStore->LocalizeForm(form);
}
