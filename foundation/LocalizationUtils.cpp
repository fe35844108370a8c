#include "LocalizationUtils.h"

#include <QRegularExpression>

namespace {

bool IsBlank(QChar c)
{
    return c.unicode() <= 0x20;
}

} // namespace

QString TrimLeftBlanks(const QString& text)
{
    qsizetype first = 0;
    while (first < text.size() && IsBlank(text[first]))
        ++first;
    return text.mid(first);
}

QString TrimRightBlanks(const QString& text)
{
    qsizetype last = text.size();
    while (last > 0 && IsBlank(text[last - 1]))
        --last;
    return text.left(last);
}

QString TrimBlanks(const QString& text)
{
    return TrimLeftBlanks(TrimRightBlanks(text));
}

TTextLines LoadLanguageFile(const QString& fileName)
{
    return LoadTextFile(fileName, TUtf8Detection::AcceptValidUtf8);
}

bool EndsWithBackslash(const QString& text)
{
    return TrimRightBlanks(text).endsWith(u'\\');
}

QString StripTrailingBackslash(const QString& text)
{
    QString trimmed = TrimRightBlanks(text);
    if (trimmed.endsWith(u'\\'))
        trimmed.chop(1);
    return trimmed;
}

QString RemoveBlanks(const QString& text)
{
    QString result = text;
    result.remove(u' ');
    return result;
}

void ParseLanguageTable(const QStringList& lines, TCstStringHash& map)
{
    qsizetype i = 0;
    while (i < lines.size()) {
        const QString& line = lines[i++];
        if (TrimLeftBlanks(line).startsWith(u'#'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString key = TrimBlanks(line.left(equals));
        QString value = TrimBlanks(line.mid(equals + 1));
        if (EndsWithBackslash(value)) {
            value = StripTrailingBackslash(value);
            bool goesOn = true;
            while (goesOn && i < lines.size()) {
                const QString& next = lines[i++];
                goesOn = EndsWithBackslash(next);
                value += QStringLiteral("\r\n") + StripTrailingBackslash(next);
            }
        }
        map.SetValue(key, value);
    }
}

QString RewritePlaceholders(const QString& text)
{
    static const QRegularExpression placeholder(QStringLiteral("%\\s*[s, d]"));
    QString result;
    qsizetype copied = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += text.mid(copied, match.capturedStart() - copied);
        result += RemoveBlanks(match.captured());
        copied = match.capturedEnd();
    }
    result += text.mid(copied);
    return result;
}

QString MakeActionHint(const QString& text)
{
    QString hint = TrimBlanks(text);
    hint.remove(u'&');
    hint.remove(u'.');
    return hint;
}

QStringList SplitPieces(const QString& text)
{
    return text.split(u'|', Qt::KeepEmptyParts);
}

QString Format(const QString& pattern, std::initializer_list<TFormatArgument> arguments)
{
    QString result;
    result.reserve(pattern.size() + 16);
    auto next = arguments.begin();
    const qsizetype size = pattern.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = pattern[i];
        if (c != u'%' || i + 1 >= size) {
            result += c;
            continue;
        }
        const QChar kind = pattern[i + 1];
        if (kind == u'%') {
            result += u'%';
            ++i;
        } else if ((kind == u's' || kind == u'd') && next != arguments.end()) {
            if (const auto* number = std::get_if<int64_t>(&*next))
                result += QString::number(*number);
            else
                result += std::get<QString>(*next);
            ++next;
            ++i;
        } else {
            result += c;
        }
    }
    return result;
}
