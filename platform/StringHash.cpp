/*
 * Inserts into a QHash only after rejecting the empty key; an existing key's value is replaced.
 */
#include "StringHash.h"

#include "Exceptions.h"

void TCstStringHash::SetValue(const QString& key, const QString& value)
{
    if (key.isEmpty())
        throw EHashError(QStringLiteral("Key cannot be an empty string"));
    FItems.insert(key, value);
}
