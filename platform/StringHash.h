#pragma once

#include <QHash>
#include <QString>

// Case-sensitive map of text keys to text values that refuses the empty key.
class TCstStringHash
{
public:
    // Raises EHashError "Key cannot be an empty string" for an empty key.
    void SetValue(const QString& key, const QString& value);
    bool Contains(const QString& key) const { return FItems.contains(key); }
    QString Value(const QString& key) const { return FItems.value(key); }
    void Clear() { FItems.clear(); }
    qsizetype Count() const { return FItems.size(); }
    const QHash<QString, QString>& Items() const { return FItems; }

private:
    QHash<QString, QString> FItems;
};
