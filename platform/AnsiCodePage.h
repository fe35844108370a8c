#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The process's "system ANSI code page": the 8-bit encoding of texts that
// older records and files carry without a UTF-8 marker. QOR_ANSI_CODEPAGE
// names it (for example "CP1251"); without it, it follows the system
// locale's language the way Windows chooses its ANSI code page.
QString AnsiCodePage();
void SetAnsiCodePage(const QString& iconvName);
// The code page Windows would use for a locale name such as "ru_RU".
QString AnsiCodePageForLocale(const QString& localeName);

// The code page of 8-bit text in a font of that character set: 0 (ANSI)
// CP1252, 204 (Russian) CP1251, 238 (East European) CP1250, and so on; the
// process's ANSI code page for 1 (the default) and for character sets
// without a code page of their own.
QString CharsetCodePage(int charset);

// Bytes that the code page does not define come out as the character of the
// same number, as Windows decodes them.
QString AnsiToUnicode(const char* data, qsizetype size);
inline QString AnsiToUnicode(const QByteArray& bytes) { return AnsiToUnicode(bytes.constData(), bytes.size()); }
// The same in the given code page (an iconv name) instead of the process's.
QString AnsiToUnicode(const char* data, qsizetype size, const QString& codePage);
// What a character that the code page cannot hold (its code point) becomes.
using TUnmappableCharacter = std::function<QByteArray(char32_t)>;

// Characters that the code page cannot hold become '?', or what unmappable
// makes of them, but for those that AnsiToUnicode makes of undefined bytes:
// they go back to their bytes.
QByteArray UnicodeToAnsi(const QString& text, const TUnmappableCharacter& unmappable = {});
