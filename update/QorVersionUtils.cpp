/*
 * Shortens a version for display by dropping a zero build number, taking the first three
 * dot-separated numbers found in the text, so "v3.2.0-beta" gives "3.2".
 */
#include "QorVersionUtils.h"

#include <QRegularExpression>

QString FormatVersionString(const QString& AVersion)
{
    static const QRegularExpression threeParts(QStringLiteral("([0-9]+)\\.{1}([0-9]+)\\.{1}([0-9]+)"));
    const QRegularExpressionMatch match = threeParts.match(AVersion);
    if (!match.hasMatch())
        return AVersion;
    QString result = match.captured(1) + QLatin1Char('.') + match.captured(2);
    if (match.captured(3) != QLatin1String("0"))
        result += QLatin1Char('.') + match.captured(3);
    return result;
}
