/*
 * Converts between 8-bit code-page text and QString through iconv, using a process-wide code page
 * that is chosen lazily under a mutex, from an environment variable or else from the system
 * locale. Input made only of ASCII bytes skips iconv and is read as Latin-1. Decoding keeps each
 * byte that iconv rejects as the character of its number. Encoding asks TUndefinedBytes, which
 * probes the code page once for the high bytes it cannot decode, and writes those characters back
 * as the same bytes, so such bytes survive a round trip. A code page that iconv cannot open falls
 * back to Latin-1 in both directions.
 */
#include "AnsiCodePage.h"

#include <QLocale>
#include <QMutex>
#include <QMutexLocker>

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

namespace {

// Guards gCodePage, which stays empty until it is first read or set; setting an empty name makes
// the next read choose the code page again.
QMutex gCodePageMutex;
QString gCodePage;

QString CurrentCodePage()
{
    QMutexLocker lock(&gCodePageMutex);
    if (gCodePage.isEmpty()) {
        // An unset variable and an empty one both fall through to the locale.
        const QByteArray fromEnvironment = qgetenv("QOR_ANSI_CODEPAGE");
        gCodePage = fromEnvironment.isEmpty() ? AnsiCodePageForLocale(QLocale::system().name())
                                              : QString::fromLatin1(fromEnvironment);
    }
    return gCodePage;
}

// Any byte at or above 0x80 sends the text through iconv; bytes below that are taken as Latin-1
// without opening a converter.
bool IsAscii(const char* data, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i)
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            return false;
    return true;
}

// One iconv descriptor per conversion, closed when the converter goes.
class TIconv
{
public:
    TIconv(const char* to, const QString& from)
        : FHandle(iconv_open(to, from.toLatin1().constData()))
    {
    }
    ~TIconv()
    {
        if (Valid())
            iconv_close(FHandle);
    }
    TIconv(const TIconv&) = delete;
    TIconv& operator=(const TIconv&) = delete;

    // iconv_open reports failure as (iconv_t)-1, so only a real handle is ever closed.
    bool Valid() const { return FHandle != reinterpret_cast<iconv_t>(-1); }
    iconv_t Handle() const { return FHandle; }

private:
    iconv_t FHandle;
};

// The bytes above 0x7F that the code page leaves undefined. AnsiToUnicode
// turns each into the character of its number, so that character goes back
// to its byte and text in a foreign encoding survives the round trip. A lead
// byte of a double-byte code page is not undefined: alone it is merely
// incomplete.
class TUndefinedBytes
{
public:
    explicit TUndefinedBytes(const QString& codePage)
        : FCodePage(codePage)
    {
    }

    // Only UTF-16 units from 0x80 to 0xFF can stand for a byte. The table is built on the first
    // such query, so text without them never opens a decoder.
    bool Contains(char16_t unit)
    {
        if (unit < 0x80 || unit > 0xFF)
            return false;
        if (!FKnown) {
            Collect();
            FKnown = true;
        }
        return FUndefined[unit - 0x80];
    }

private:
    void Collect()
    {
        TIconv decoder("UTF-16LE", FCodePage);
        // If the code page cannot be opened, the table stays all false, and Contains then reports
        // no unit as undefined.
        if (!decoder.Valid())
            return;
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            char single = char(byte);
            char* in = &single;
            size_t inLeft = 1;
            char16_t unit = 0;
            char* out = reinterpret_cast<char*>(&unit);
            size_t outLeft = sizeof unit;
            const size_t rc = iconv(decoder.Handle(), &in, &inLeft, &out, &outLeft);
            // Only EILSEQ marks a byte as undefined. EINVAL, which a lone lead byte of a
            // double-byte page gives, leaves the byte counted as defined.
            FUndefined[byte - 0x80] = rc == static_cast<size_t>(-1) && errno == EILSEQ;
            // Resets the decoder so that a pending lead byte cannot carry over into the next
            // byte's trial.
            iconv(decoder.Handle(), nullptr, nullptr, nullptr, nullptr);
        }
    }

    QString FCodePage;
    bool FKnown = false;
    std::array<bool, 0x80> FUndefined {};
};

} // namespace

QString AnsiCodePage()
{
    return CurrentCodePage();
}

void SetAnsiCodePage(const QString& iconvName)
{
    QMutexLocker lock(&gCodePageMutex);
    gCodePage = iconvName;
}

QString AnsiCodePageForLocale(const QString& localeName)
{
    // For example, "zh_TW.UTF-8" gives the language "zh" and the territory "TW", and so CP950.
    const QString language = localeName.section(u'_', 0, 0).section(u'-', 0, 0).toLower();
    const QString territory = localeName.section(u'_', 1, 1).section(u'.', 0, 0).toUpper();
    struct Row { const char* languages; const char* codePage; };
    static const Row kRows[] = {
        { " ru uk be bg sr mk kk ky tt mn ", "CP1251" },
        { " pl cs sk hu sl hr ro sq bs ", "CP1250" },
        { " el ", "CP1253" },
        { " tr az uz ", "CP1254" },
        { " he ", "CP1255" },
        { " ar fa ur ", "CP1256" },
        { " lt lv et ", "CP1257" },
        { " vi ", "CP1258" },
        { " th ", "CP874" },
        { " ja ", "CP932" },
        { " ko ", "CP949" },
    };
    if (language == QLatin1String("zh"))
        return (territory == QLatin1String("TW") || territory == QLatin1String("HK") || territory == QLatin1String("MO"))
            ? QStringLiteral("CP950") : QStringLiteral("CP936");
    // Padding the code with spaces means only a whole code in a row matches. An empty language
    // becomes two spaces, which no row contains, so it reaches the CP1252 default.
    const QString needle = u' ' + language + u' ';
    for (const Row& row : kRows)
        if (QLatin1String(row.languages).contains(needle))
            return QLatin1String(row.codePage);
    return QStringLiteral("CP1252");
}

QString CharsetCodePage(int charset)
{
    struct Row { int charset; const char* codePage; };
    static const Row kRows[] = {
        { 0, "CP1252" },   { 204, "CP1251" }, { 238, "CP1250" }, { 161, "CP1253" }, { 162, "CP1254" },
        { 177, "CP1255" }, { 178, "CP1256" }, { 186, "CP1257" }, { 163, "CP1258" }, { 222, "CP874" },
        { 128, "CP932" },  { 129, "CP949" },  { 134, "CP936" },  { 136, "CP950" },
    };
    for (const Row& row : kRows)
        if (row.charset == charset)
            return QLatin1String(row.codePage);
    // Charset numbers without a row, 1 among them, use the process's code page.
    return CurrentCodePage();
}

QString AnsiToUnicode(const char* data, qsizetype size)
{
    if (size <= 0)
        return {};
    if (IsAscii(data, size))
        return QString::fromLatin1(data, size);
    return AnsiToUnicode(data, size, CurrentCodePage());
}

QString AnsiToUnicode(const char* data, qsizetype size, const QString& codePage)
{
    // A size of zero or below returns an empty string without reading data.
    if (size <= 0)
        return {};
    if (IsAscii(data, size))
        return QString::fromLatin1(data, size);

    TIconv converter("UTF-16LE", codePage);
    // An unknown code page decodes every byte as the character of its number.
    if (!converter.Valid())
        return QString::fromLatin1(data, size);

    QString result;
    result.reserve(size);
    std::vector<char> out(4096);
    // Some code pages (1255, 1258) hold a letter back until they know that
    // no combining mark follows: flushing gives it out.
    const auto flush = [&] {
        char* outPtr = out.data();
        size_t outLeft = out.size();
        iconv(converter.Handle(), nullptr, nullptr, &outPtr, &outLeft);
        result.append(reinterpret_cast<const QChar*>(out.data()), qsizetype((out.size() - outLeft) / 2));
    };
    char* in = const_cast<char*>(data);
    size_t inLeft = static_cast<size_t>(size);
    while (inLeft > 0) {
        char* outPtr = out.data();
        size_t outLeft = out.size();
        // E2BIG only means the 4096-byte chunk filled up. The chunk is appended, and the loop goes
        // round again with the buffer empty.
        const size_t rc = iconv(converter.Handle(), &in, &inLeft, &outPtr, &outLeft);
        // Two output bytes make one UTF-16 unit; for example, 10 bytes left out of 4096 means 2043
        // units were written.
        result.append(reinterpret_cast<const QChar*>(out.data()), qsizetype((out.size() - outLeft) / 2));
        // Any other error, EILSEQ or EINVAL for a lead byte at the end, leaves in pointing at the
        // byte that failed.
        if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
            // Undefined or truncated byte: keep it as the character of its number.
            flush();
            result.append(QChar(static_cast<unsigned char>(*in)));
            ++in;
            --inLeft;
        }
    }
    // Emits any letter still held back when the input ends.
    flush();
    return result;
}

QByteArray UnicodeToAnsi(const QString& text, const TUnmappableCharacter& unmappable)
{
    if (text.isEmpty())
        return {};
    const QString codePage = CurrentCodePage();
    TIconv converter(codePage.toLatin1().constData(), QStringLiteral("UTF-16LE"));
    // Without a converter, characters above U+00FF come out as '?' from QString::toLatin1.
    if (!converter.Valid())
        return text.toLatin1();
    TUndefinedBytes undefinedBytes(codePage);

    QByteArray result;
    result.reserve(text.size());
    std::vector<char> out(4096);
    char* in = reinterpret_cast<char*>(const_cast<QChar*>(text.constData()));
    // inLeft counts bytes, two per UTF-16 unit.
    size_t inLeft = static_cast<size_t>(text.size()) * 2;
    while (inLeft > 0) {
        char* outPtr = out.data();
        size_t outLeft = out.size();
        const size_t rc = iconv(converter.Handle(), &in, &inLeft, &outPtr, &outLeft);
        result.append(out.data(), qsizetype(out.size() - outLeft));
        if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
            // in points at the unit that failed to convert. It and the unit after it are read to
            // tell whether a surrogate pair stands there.
            const char16_t unit = char16_t(uchar(in[0]) | uchar(in[1]) << 8);
            const char16_t next = inLeft >= 4 ? char16_t(uchar(in[2]) | uchar(in[3]) << 8) : 0;
            const bool pair = QChar::isHighSurrogate(unit) && QChar::isLowSurrogate(next);
            // A unit that AnsiToUnicode made from an undefined byte goes back as that byte. For
            // example, in a page where 0x98 is undefined, U+0098 is written as byte 0x98.
            if (undefinedBytes.Contains(unit))
                result.append(char(unit));
            else if (unmappable)
                result.append(unmappable(pair ? QChar::surrogateToUcs4(unit, next) : char32_t(unit)));
            else
                result.append('?');
            // A pair is skipped whole, four bytes at once, so its low half is not reported as a
            // second character; min keeps inLeft from wrapping below zero.
            const size_t skip = pair ? 4 : 2;
            in += skip;
            inLeft -= std::min(skip, inLeft);
            // Clears any state that the failed unit left in the converter before the next call.
            iconv(converter.Handle(), nullptr, nullptr, nullptr, nullptr);
        }
    }
    return result;
}
