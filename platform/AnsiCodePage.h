#pragma once

#include <QByteArray>
#include <QString>

// The process's "system ANSI code page": the 8-bit encoding of texts that
// older records and files carry without a UTF-8 marker. QOR_ANSI_CODEPAGE
// names it (for example "CP1251"); without it, it follows the system
// locale's language the way Windows chooses its ANSI code page.
QString AnsiCodePage();
void SetAnsiCodePage(const QString& iconvName);
// The code page Windows would use for a locale name such as "ru_RU".
QString AnsiCodePageForLocale(const QString& localeName);

// Bytes that the code page does not define come out as the character of the
// same number, as Windows decodes them.
QString AnsiToUnicode(const char* data, qsizetype size);
inline QString AnsiToUnicode(const QByteArray& bytes) { return AnsiToUnicode(bytes.constData(), bytes.size()); }
// Characters that the code page cannot hold become '?', but for those that
// AnsiToUnicode makes of undefined bytes: they go back to their bytes.
QByteArray UnicodeToAnsi(const QString& text);
