#pragma once

#include "foundation/LocalizationStore.h"

// The program's localisation store: the four built-in tables, and the
// navigation panel's caption besides the common component rules.
class TQorClientLocalizationStore : public TLocalizationStore
{
public:
    QStringList GetResourceIDLists() const override;
    void ProcessComponent(QObject* component, const QString& text) override;

protected:
    friend class TLocalizationStore;
    using TLocalizationStore::TLocalizationStore;
};
