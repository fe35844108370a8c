#pragma once

#include "foundation/LocalizationStore.h"

// The text of key in the current language of the program's store; the key
// itself while no store exists.
QString LocalizedString(const QString& key);
// As LocalizedString, but English where the current language lacks the key.
QString LocalizedStringOrEnglish(const QString& key);
// The conventions of every number and date the candidate is shown or given
// on paper; English ones while no store exists. What goes to the server
// keeps the protocol's own form and never passes through here.
QLocale LocalizedLocale();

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
