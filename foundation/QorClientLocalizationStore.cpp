/*
 * Free functions look texts and locale up through the global ClientLocalizationStore and fall
 * back, while it is null, to the key itself or to US English conventions. The store class names
 * its four built-in language resource pairs and adds one rule to the inherited component handling.
 */
#include "QorClientLocalizationStore.h"

#include "foundation/QorGlobal.h"

#include <QObject>

QString LocalizedString(const QString& key)
{
    return ClientLocalizationStore ? ClientLocalizationStore->GetString(key) : key;
}

QString LocalizedStringOrEnglish(const QString& key)
{
    return ClientLocalizationStore ? ClientLocalizationStore->GetStringOrEnglish(key) : key;
}

QLocale LocalizedLocale()
{
    return ClientLocalizationStore ? ClientLocalizationStore->CurrentLocale()
                                   : QLocale(QLocale::English, QLocale::UnitedStates);
}

QStringList TQorClientLocalizationStore::GetResourceIDLists() const
{
    // Each entry joins two resource names with ";", the common one before the client one.
    return { QStringLiteral("ENGLISH_COMMON;ENGLISH_CLIENT"), QStringLiteral("DEUTSCH_COMMON;DEUTSCH_CLIENT"),
             QStringLiteral("FRENCH_COMMON;FRENCH_CLIENT"), QStringLiteral("RUSSIAN_COMMON;RUSSIAN_CLIENT") };
}

void TQorClientLocalizationStore::ProcessComponent(QObject* component, const QString& text)
{
    TLocalizationStore::ProcessComponent(component, text);
    // The navigation panel names its caption as a property so that this
    // layer needs no knowledge of the shell's widgets.
    if (component->inherits("TQorNavPanel"))
        component->setProperty("caption", text);
}
