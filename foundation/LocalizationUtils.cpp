/*
 * Text helpers for language tables: trimming, parsing "key=value" lines with backslash
 * continuations, checking and repairing "%s" and "%d" placeholders, and filling them in Format.
 * Every trim treats code units up to U+0020 as blanks, and the parser, the backslash checks and
 * action hints all build on that. PlaceholderLetters gives the signature that RewritePlaceholders
 * compares against the English value. It reads "%s", "%d" and "%%" by the same rules Format fills
 * them by. The functions keep no state; the parser writes only to the map it is given.
 */
#include "LocalizationUtils.h"

namespace {

bool IsBlank(QChar c)
{
    // Compares the UTF-16 code unit, so tab, CR, LF and the other control characters are blanks;
    // surrogate halves never are.
    return c.unicode() <= 0x20;
}

} // namespace

QString TrimLeftBlanks(const QString& text)
{
    qsizetype first = 0;
    // "\t a" stops at index 2 and gives "a"; empty or all-blank text gives an empty string.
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
    // Only one backslash is removed, so a value ending in two keeps one.
    if (trimmed.endsWith(u'\\'))
        trimmed.chop(1);
    return trimmed;
}

QString RemoveBlanks(const QString& text)
{
    QString result = text;
    // Tabs and other blanks that TrimBlanks would drop stay here.
    result.remove(u' ');
    return result;
}

void ParseLanguageTable(const QStringList& lines, TCstStringHash& map)
{
    qsizetype i = 0;
    while (i < lines.size()) {
        const QString& line = lines[i++];
        // Testing after a left trim also skips indented comments; a "#" later in a line is
        // ordinary text.
        if (TrimLeftBlanks(line).startsWith(u'#'))
            continue;
        // The first "=" splits the line, so "a = b=c" gives key "a" and value "b=c"; lines without
        // "=", blank ones included, are ignored.
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString key = TrimBlanks(line.left(equals));
        QString value = TrimBlanks(line.mid(equals + 1));
        if (EndsWithBackslash(value)) {
            value = StripTrailingBackslash(value);
            bool goesOn = true;
            // Following lines are taken whole, even with "=" or a leading "#", and only
            // right-trimmed: "k=one\", "two\", "three" gives "one", CR LF, "two", CR LF, "three".
            while (goesOn && i < lines.size()) {
                const QString& next = lines[i++];
                goesOn = EndsWithBackslash(next);
                value += QStringLiteral("\r\n") + StripTrailingBackslash(next);
            }
        }
        map.SetValue(key, value);
    }
}

QString PlaceholderLetters(const QString& text)
{
    QString letters;
    const qsizetype size = text.size();
    // Stopping one short means a final lone "%" is never read as a placeholder.
    for (qsizetype i = 0; i + 1 < size; ++i) {
        if (text[i] != u'%')
            continue;
        const QChar kind = text[i + 1];
        if (kind == u's' || kind == u'd')
            letters += kind;
        // Skipping the second character makes "%%s %d" give only "d".
        if (kind == u'%' || kind == u's' || kind == u'd')
            ++i;
    }
    return letters;
}

QString RewritePlaceholders(const QString& text, const QString& englishText)
{
    QString rewritten;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        rewritten += text[i];
        if (text[i] != u'%' || i + 1 >= size)
            continue;
        qsizetype next = i + 1;
        while (next < size && text[next] == u' ')
            ++next;
        // Only when blanks were skipped and "s" or "d" follows: the blanks are dropped and the
        // letter is copied on the next pass, so "% s" becomes "%s" and "% x" stays.
        if (next < size && next > i + 1 && (text[next] == u's' || text[next] == u'd'))
            i = next - 1;
        else if (text[i + 1] == u'%')
            rewritten += text[++i];
    }
    // "100% sure" against English "100% sure" rewrites to "100%sure" with letters "s" against "",
    // so the text is kept; "% d points" against "%d points" gives "d" on both sides and is
    // rewritten.
    return PlaceholderLetters(rewritten) == PlaceholderLetters(englishText) ? rewritten : text;
}

QString RemoveAcceleratorMarkers(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The character after "&" is copied without testing it, so "&&" gives "&" and a final lone
        // "&" is dropped.
        if (text[i] == u'&' && ++i >= text.size())
            break;
        result += text[i];
    }
    return result;
}

QString MakeActionHint(const QString& text)
{
    QString hint = TrimBlanks(text);
    // Every "&" and every "." goes, so "&Open..." gives "Open" and "&&" leaves nothing.
    hint.remove(u'&');
    hint.remove(u'.');
    return hint;
}

QStringList SplitPieces(const QString& text)
{
    // "a||b" gives three pieces, and empty text gives one empty piece.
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
        // A "%" at the very end is copied as text.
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
            // "%x" and a placeholder with no argument left both keep the "%" here and copy the
            // letter on the next pass.
            result += c;
        }
    }
    return result;
}
