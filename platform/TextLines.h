#pragma once

#include "AnsiCodePage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

enum class TTextEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

// Lines of a text file and the encoding they were recognised in, so that
// they can be saved back the way they came.
struct TTextLines
{
    QStringList Lines;
    TTextEncoding Encoding = TTextEncoding::Ansi;
};

enum class TUtf8Detection {
    // Without a byte-order mark the text is ANSI.
    ByteOrderMarkOnly,
    // Without a byte-order mark, text that is valid UTF-8 is UTF-8, else ANSI.
    AcceptValidUtf8,
};

// Lines end at CR LF, CR or LF; a break at the very end adds no empty line.
QStringList SplitTextLines(const QString& text);
// The lines split as SplitTextLines does.
TTextLines DecodeTextLines(const QByteArray& bytes, TUtf8Detection detection);
// Every line followed by CR LF; UTF encodings start with their byte-order
// mark. In ANSI, characters that the code page cannot hold go as
// UnicodeToAnsi makes them.
QByteArray EncodeTextLines(const QStringList& lines, TTextEncoding encoding,
                           const TUnmappableCharacter& unmappable = {});

// Raise EFOpenError or EFCreateError when the file cannot be opened.
TTextLines LoadTextFile(const QString& fileName, TUtf8Detection detection);
void SaveTextFile(const QString& fileName, const QStringList& lines, TTextEncoding encoding);

bool IsValidUtf8(const QByteArray& bytes);

// Without the blanks and control characters (U+0000 to U+0020) at both
// ends; wider white space, such as a no-break space or U+0085, stays.
QString TrimControlsAndBlanks(const QString& text);
