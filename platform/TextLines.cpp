/*
 * Converts between raw file bytes and lists of lines. DecodeTextLines picks the encoding from a
 * byte-order mark, then optionally from UTF-8 validity, else decodes as ANSI, and splits the text
 * with SplitTextLines. EncodeTextLines ends every line with CR LF and writes the matching mark
 * back. LoadTextFile and SaveTextFile wrap these around a TMemoryStream.
 */
#include "TextLines.h"

#include "AnsiCodePage.h"
#include "Stream.h"

#include <QStringDecoder>

namespace {

// Reads byte pairs from offset in the given order: little-endian 41 00 gives U+0041. An odd
// trailing byte is dropped.
QString DecodeUtf16(const QByteArray& bytes, qsizetype offset, bool littleEndian)
{
    QString text;
    text.reserve((bytes.size() - offset) / 2);
    for (qsizetype i = offset; i + 1 < bytes.size(); i += 2) {
        const auto low = uchar(bytes[littleEndian ? i : i + 1]);
        const auto high = uchar(bytes[littleEndian ? i + 1 : i]);
        text.append(QChar(char16_t(low | high << 8)));
    }
    return text;
}

} // namespace

QStringList SplitTextLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    // "a\r\nb\rc\n" gives "a", "b", "c"; "a\n\nb" gives "a", "", "b"; "\n" gives one empty line;
    // empty text gives no lines.
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // Text after the last break is the last line; a break at the very end leaves nothing here.
    if (start < size)
        lines.append(text.mid(start));
    return lines;
}

bool IsValidUtf8(const QByteArray& bytes)
{
    // Empty input has no error and so counts as valid UTF-8.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    return !decoder.hasError();
}

TTextLines DecodeTextLines(const QByteArray& bytes, TUtf8Detection detection)
{
    TTextLines result;
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        result.Encoding = TTextEncoding::Utf8;
        // Only the mark that chose the encoding goes; a second one is text.
        text = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom)
                   .decode(QByteArrayView(bytes).sliced(3));
    } else if (bytes.startsWith("\xFF\xFE")) {
        result.Encoding = TTextEncoding::Utf16LE;
        text = DecodeUtf16(bytes, 2, true);
    } else if (bytes.startsWith("\xFE\xFF")) {
        result.Encoding = TTextEncoding::Utf16BE;
        text = DecodeUtf16(bytes, 2, false);
    } else if (detection == TUtf8Detection::AcceptValidUtf8 && IsValidUtf8(bytes)) {
        result.Encoding = TTextEncoding::Utf8;
        text = QString::fromUtf8(bytes);
    } else {
        result.Encoding = TTextEncoding::Ansi;
        text = AnsiToUnicode(bytes);
    }
    result.Lines = SplitTextLines(text);
    return result;
}

QByteArray EncodeTextLines(const QStringList& lines, TTextEncoding encoding, const TUnmappableCharacter& unmappable)
{
    QString text;
    // The last line ends with CR LF too: "a" and "b" become "a\r\nb\r\n", which SplitTextLines
    // reads back as the same two lines.
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    switch (encoding) {
    case TTextEncoding::Ansi:
        return UnicodeToAnsi(text, unmappable);
    case TTextEncoding::Utf8:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TTextEncoding::Utf16LE:
    case TTextEncoding::Utf16BE: {
        const bool little = encoding == TTextEncoding::Utf16LE;
        QByteArray bytes = little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        bytes.reserve(2 + text.size() * 2);
        for (QChar c : text) {
            const char low = char(c.unicode() & 0xFF);
            // Each UTF-16 code unit becomes two bytes, in the order the encoding names.
            const char high = char(c.unicode() >> 8);
            bytes.append(little ? low : high);
            bytes.append(little ? high : low);
        }
        return bytes;
    }
    }
    return {};
}

TTextLines LoadTextFile(const QString& fileName, TUtf8Detection detection)
{
    TMemoryStream stream;
    stream.LoadFromFile(fileName);
    return DecodeTextLines(stream.Bytes(), detection);
}

void SaveTextFile(const QString& fileName, const QStringList& lines, TTextEncoding encoding)
{
    // Characters the code page cannot hold go as the default TUnmappableCharacter makes them;
    // fmCreate replaces any existing file.
    TMemoryStream(EncodeTextLines(lines, encoding)).SaveToFile(fileName);
}

QString TrimControlsAndBlanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // "\t a b\n" gives "a b"; text made only of such characters gives an empty string.
    while (first < last && text[first].unicode() <= 0x20)
        ++first;
    while (last > first && text[last - 1].unicode() <= 0x20)
        --last;
    return text.mid(first, last - first);
}
