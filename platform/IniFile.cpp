/*
 * Reads a settings file of "[section]" headers and "key=value" lines into sections of lines kept
 * as they stood, each with its own line break, so that Bytes writes every untouched line back
 * unchanged. Each section holds an optional header, a body, its trailing blank lines and an index
 * from case-folded key to a body position; FSectionIndex maps case-folded section names to
 * positions in FSections. The constructor reads through a TProgramFolder and records a fault text,
 * and UpdateFile saves nothing while that text is set. Writes edit a key line in place or append
 * lines, and only DeleteKey moves lines, so it rebuilds the key index.
 */
#include "IniFile.h"

#include "TextLines.h"

#include <QFile>
#include <QMutex>
#include <QSet>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <iterator>

namespace {

// An empty text means no fault: a missing file (ENOENT) counts as none, and the defaults apply.
QString FaultText(int AError)
{
    switch (AError) {
    case 0:
    case ENOENT:
        return QString();
    case ELOOP:
        return QStringLiteral("a link");
    case EPERM:
        return QStringLiteral("not a file of the folder's owner alone");
    case EFBIG:
        return QStringLiteral("larger than 1 MiB");
    default:
        return QString::fromLocal8Bit(std::strerror(AError));
    }
}

// Once a run for each file: the program goes on with its defaults, and a
// file read at every start and save must not flood the log.
void ReportUnreadable(const QString& fileName, const QString& fault)
{
    // Shared by every TIniFile in the process and guarded for use from several threads.
    static QMutex mutex;
    static QSet<QString> reported;
    const QString& path = fileName;
    const QMutexLocker lock(&mutex);
    if (reported.contains(path))
        return;
    reported.insert(path);
    qWarning("Settings file %s cannot be read (%s); running with the defaults and leaving the file as it is",
             qUtf8Printable(path), qUtf8Printable(fault));
}

// The name runs from the leading '[' to the last ']', and text after it is dropped: "[Main] ;x"
// gives "Main". A line with no ']' is no header.
std::optional<QString> SectionName(const QString& line)
{
    const QString text = TrimControlsAndBlanks(line);
    if (!text.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = text.lastIndexOf(u']');
    if (close <= 0)
        return std::nullopt;
    return text.mid(1, close - 1);
}

struct TKeyLine
{
    QString Key;
    QString Value;
};

// Only the blanks the file format knows are trimmed: a value that ends with
// wider white space, such as U+0085, must read back as it was written.
std::optional<TKeyLine> KeyLine(const QString& line)
{
    const QString text = TrimControlsAndBlanks(line);
    // Lines opening with ';' are comments, and a '[' line is never a key, even when it is no
    // header.
    if (text.startsWith(u';') || text.startsWith(u'['))
        return std::nullopt;
    // Only the first '=' splits, so "a=b=c" gives the key "a" and the value "b=c".
    const qsizetype equals = text.indexOf(u'=');
    if (equals < 0)
        return std::nullopt;
    return TKeyLine { TrimControlsAndBlanks(text.left(equals)), TrimControlsAndBlanks(text.mid(equals + 1)) };
}

// The first of two equal names wins.
void InsertFirst(QHash<QString, size_t>& index, const QString& name, size_t position)
{
    // Names are folded, so "Key" and "KEY" share one entry.
    const QString folded = name.toCaseFolded();
    if (!index.contains(folded))
        index.insert(folded, position);
}

// Unpaired surrogates, which UTF-16 input may hold, become U+FFFD, so that
// the text saves as UTF-8 and reads back the same.
QString WithPairedSurrogates(QString text)
{
    // A high surrogate followed by a low one is skipped as a pair.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

QString DecodeText(const QByteArray& bytes)
{
    // The BOM bytes are sliced off first, and the flag keeps any BOM that follows them as a U+FEFF
    // character of the text.
    const auto decode = [&bytes](QStringConverter::Encoding encoding, qsizetype bomSize) {
        QStringDecoder decoder(encoding, QStringConverter::Flag::ConvertInitialBom);
        return WithPairedSurrogates(decoder(QByteArrayView(bytes).sliced(bomSize)));
    };
    // A UTF-8 BOM, then the UTF-16 little- and big-endian ones, are checked; bytes without any are
    // read as UTF-8.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return decode(QStringConverter::Utf8, 3);
    if (bytes.startsWith("\xFF\xFE"))
        return decode(QStringConverter::Utf16LE, 2);
    if (bytes.startsWith("\xFE\xFF"))
        return decode(QStringConverter::Utf16BE, 2);
    return decode(QStringConverter::Utf8, 0);
}

std::optional<uint32_t> DigitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    uint32_t digit = 0;
    if (u >= u'0' && u <= u'9')
        digit = u - u'0';
    else if (u >= u'a' && u <= u'f')
        digit = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        digit = u - u'A' + 10;
    else
        return std::nullopt;
    // A digit beyond the base fails, so 'a' is no decimal digit.
    if (digit >= uint32_t(base))
        return std::nullopt;
    return digit;
}

// The digits as one number no greater than limit.
std::optional<uint64_t> ParseDigits(QStringView digits, int base, uint64_t limit)
{
    if (digits.isEmpty())
        return std::nullopt;
    uint64_t value = 0;
    for (const QChar c : digits) {
        const std::optional<uint32_t> digit = DigitValue(c, base);
        if (!digit)
            return std::nullopt;
        value = value * uint64_t(base) + *digit;
        // The check after each digit keeps value at most the limit; with a limit of at most
        // UINT32_MAX and a base of at most 16, value * base cannot overflow 64 bits.
        if (value > limit)
            return std::nullopt;
    }
    return value;
}

} // namespace

// "0x" with at least one hexadecimal digit reads as an unsigned 32-bit number taken as signed:
// "0xFFFFFFFF" gives -1. Otherwise an optional sign and decimal digits are read. Blanks, a sign
// before "0x", or a lone "-" fail.
std::optional<int32_t> ParseIniInteger(const QString& text)
{
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        const std::optional<uint64_t> value = ParseDigits(QStringView(text).sliced(2), 16, UINT32_MAX);
        if (!value)
            return std::nullopt;
        return int32_t(uint32_t(*value));
    }
    QStringView digits(text);
    const bool negative = digits.startsWith(u'-');
    if (negative || digits.startsWith(u'+'))
        digits = digits.sliced(1);
    // The negative limit is one larger, so "-2147483648" parses.
    const uint64_t limit = negative ? uint64_t(INT32_MAX) + 1 : uint64_t(INT32_MAX);
    const std::optional<uint64_t> value = ParseDigits(digits, 10, limit);
    if (!value)
        return std::nullopt;
    // Negating in 64 bits keeps 2147483648 from overflowing before the narrowing.
    return int32_t(negative ? -int64_t(*value) : int64_t(*value));
}

// Walks to the file's folder as one on the way, not as the program's own, then builds through the
// other constructor. Afterwards it keeps the name as given, for the log.
TIniFile::TIniFile(const QString& fileName)
{
    TFolderWalk walk;
    walk.Own = false;
    TProgramFile file = TProgramFolder::OfFile(fileName, walk);
    *this = TIniFile(std::move(file.Folder), std::move(file.Name));
    FFileName = fileName;
}

TIniFile::TIniFile(TProgramFolder AFolder, QByteArray AName)
    : FFileName(AFolder.FilePath(AName))
    , FFolder(std::move(AFolder))
    , FName(std::move(AName))
{
    QByteArray bytes;
    // A folder that is missing holds no file; one that cannot be used
    // holds none that can be read.
    const int error = FFolder.IsSafe() ? FFolder.ReadFile(FName, kMaxSettingsFileSize, bytes)
        : FFolder.Error() == ENOENT                  ? 0
                                                     : FFolder.Error();
    // Only a read that succeeded is parsed; after a fault the file reads as empty, and every read
    // gives its default.
    FReadFault = FaultText(error);
    if (error == 0)
        SetBytes(bytes);
    if (!FReadFault.isEmpty())
        ReportUnreadable(FFileName, FReadFault);
}

// Section and key match in any letter case. The value is parsed again from the stored line, which
// the index only points at when the line parses as a key line, so dereferencing is sound.
QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const TSection* found = FindSection(section);
    if (!found)
        return defaultValue;
    const auto line = found->Keys.constFind(key.toCaseFolded());
    if (line == found->Keys.cend())
        return defaultValue;
    return KeyLine(found->Body[*line].Text)->Value;
}

int32_t TIniFile::ReadInteger(const QString& section, const QString& key, int32_t defaultValue) const
{
    // A missing key reads as an empty string, which fails to parse and gives the default, as does
    // any text that is not an integer.
    return ParseIniInteger(ReadString(section, key, QString())).value_or(defaultValue);
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    // Any non-zero integer is true; text such as "true" gives the default.
    const std::optional<int32_t> value = ParseIniInteger(ReadString(section, key, QString()));
    return value ? *value != 0 : defaultValue;
}

// In file order, with keys in their written case. Of several lines with one key, only the one the
// index points at, the first, is returned.
std::vector<TIniFile::TValue> TIniFile::ReadSectionValues(const QString& section) const
{
    std::vector<TValue> values;
    const TSection* found = FindSection(section);
    if (!found)
        return values;
    for (size_t i = 0; i < found->Body.size(); ++i) {
        std::optional<TKeyLine> line = KeyLine(found->Body[i].Text);
        if (line && found->Keys.value(line->Key.toCaseFolded()) == i)
            values.push_back(TValue { std::move(line->Key), std::move(line->Value) });
    }
    return values;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    // Line breaks become spaces so the value cannot start new lines: "a\r\nb" is written as "a
    // b".
    QString oneLine = value;
    oneLine.replace(u'\r', u' ').replace(u'\n', u' ');

    if (const auto index = FSectionIndex.constFind(section.toCaseFolded()); index != FSectionIndex.cend()) {
        TSection& found = FSections[*index];
        const QString foldedKey = key.toCaseFolded();
        if (const auto line = found.Keys.constFind(foldedKey); line != found.Keys.cend()) {
            TLine& keyLine = found.Body[*line];
            // The key keeps the letter case it has in the file; only the value and the line's own
            // break stay otherwise as they were.
            keyLine.Text = KeyLine(keyLine.Text)->Key + u'=' + oneLine;
            return;
        }
        // Gives the line before a break if it ended the file without one, so the new line starts a
        // line of its own.
        EndLine(found.Body.empty() ? &*found.Header : &found.Body.back());
        // Appended to the body, before the section's trailing blanks, which stay after it.
        found.Body.push_back(TLine { key + u'=' + oneLine, FLineBreak });
        InsertFirst(found.Keys, key, found.Body.size() - 1);
        return;
    }

    // A new section goes at the end of the file, after one blank line unless the last section
    // already ends with blanks.
    if (TLine* last = LastLine()) {
        EndLine(last);
        if (FSections.back().Blanks.empty())
            FSections.back().Blanks.push_back(TLine { QString(), FLineBreak });
    }
    TSection added;
    added.Header = TLine { u'[' + section + u']', FLineBreak };
    added.Body.push_back(TLine { key + u'=' + oneLine, FLineBreak });
    InsertFirst(added.Keys, key, 0);
    // This is the position the section takes by the push_back below.
    InsertFirst(FSectionIndex, section, FSections.size());
    FSections.push_back(std::move(added));
}

// Removes every line of the key, not only the first, and gives false when the section or key is
// absent. Positions shift, so the index is built anew.
bool TIniFile::DeleteKey(const QString& section, const QString& key)
{
    const auto index = FSectionIndex.constFind(section.toCaseFolded());
    if (index == FSectionIndex.cend())
        return false;
    TSection& found = FSections[*index];
    const QString folded = key.toCaseFolded();
    if (!found.Keys.contains(folded))
        return false;
    std::vector<TLine> kept;
    for (TLine& line : found.Body) {
        const std::optional<TKeyLine> keyLine = KeyLine(line.Text);
        if (!keyLine || keyLine->Key.toCaseFolded() != folded)
            kept.push_back(std::move(line));
    }
    found.Body = std::move(kept);
    found.Keys.clear();
    for (size_t i = 0; i < found.Body.size(); ++i)
        if (const std::optional<TKeyLine> keyLine = KeyLine(found.Body[i].Text))
            InsertFirst(found.Keys, keyLine->Key, i);
    return true;
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int32_t value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    // Stored as "1" or "0", which ReadBool reads back.
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// Refusing after a read fault keeps a file that could not be read from being overwritten with
// defaults. The file gets exactly kOwnFileMode, and true means SaveFile returned 0.
bool TIniFile::UpdateFile() const
{
    if (!FReadFault.isEmpty() || FName.isEmpty())
        return false;
    return FFolder.SaveFile(FName, Bytes(), kOwnFileMode) == 0;
}

// Each section gives its header, body and blanks, each line with its own break. The text is always
// written as UTF-8 without a BOM, whatever encoding it was read in.
QByteArray TIniFile::Bytes() const
{
    QString text;
    const auto append = [&text](const TLine& line) {
        text += line.Text;
        switch (line.Break) {
        case TLineBreak::None:
            break;
        case TLineBreak::LF:
            text += u'\n';
            break;
        case TLineBreak::CRLF:
            text += QStringLiteral("\r\n");
            break;
        case TLineBreak::CR:
            text += u'\r';
            break;
        }
    };
    for (const TSection& section : FSections) {
        if (section.Header)
            append(*section.Header);
        for (const TLine& line : section.Body)
            append(line);
        for (const TLine& line : section.Blanks)
            append(line);
    }
    return text.toUtf8();
}

// Lines end at LF, CR or CRLF. The first break seen becomes FLineBreak, used for lines added
// later, and LF when the text holds no break.
void TIniFile::SetBytes(const QByteArray& bytes)
{
    FSections.clear();
    FSectionIndex.clear();
    FLineBreak = TLineBreak::None;

    const auto addLine = [this](TLine line) {
        if (FLineBreak == TLineBreak::None)
            FLineBreak = line.Break;
        // A header opens a new section. A repeated name still lands in FSections but stays
        // unreachable, since the index keeps the first.
        if (const std::optional<QString> name = SectionName(line.Text)) {
            InsertFirst(FSectionIndex, *name, FSections.size());
            FSections.push_back(TSection { std::move(line), {}, {}, {} });
            return;
        }
        // Lines before the first header go to a section without a header, which FSectionIndex
        // never points at.
        if (FSections.empty())
            FSections.emplace_back();
        TSection& section = FSections.back();
        // Blank lines wait in Blanks until a non-blank line follows, so Blanks only ever holds a
        // section's trailing run.
        if (TrimControlsAndBlanks(line.Text).isEmpty()) {
            section.Blanks.push_back(std::move(line));
            return;
        }
        std::move(section.Blanks.begin(), section.Blanks.end(), std::back_inserter(section.Body));
        section.Blanks.clear();
        // Keys before any header are not indexed. The position is the index the line takes by the
        // push_back below.
        if (const std::optional<TKeyLine> keyLine = KeyLine(line.Text); keyLine && section.Header)
            InsertFirst(section.Keys, keyLine->Key, section.Body.size());
        section.Body.push_back(std::move(line));
    };

    const QString text = DecodeText(bytes);
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\n' && text[i] != u'\r')
            continue;
        TLineBreak lineBreak = TLineBreak::LF;
        if (text[i] == u'\r') {
            // CR followed by LF is one CRLF break, and its LF is skipped below.
            const bool pair = i + 1 < text.size() && text[i + 1] == u'\n';
            lineBreak = pair ? TLineBreak::CRLF : TLineBreak::CR;
        }
        addLine(TLine { text.mid(start, i - start), lineBreak });
        if (lineBreak == TLineBreak::CRLF)
            ++i;
        start = i + 1;
    }
    // A last line without a break keeps None, so it is saved back without one.
    if (start < text.size())
        addLine(TLine { text.mid(start), TLineBreak::None });
    if (FLineBreak == TLineBreak::None)
        FLineBreak = TLineBreak::LF;
}

const TIniFile::TSection* TIniFile::FindSection(const QString& section) const
{
    const auto index = FSectionIndex.constFind(section.toCaseFolded());
    return index == FSectionIndex.cend() ? nullptr : &FSections[*index];
}

// The last line in the order Bytes writes them: blanks, then body, then header; null for an empty
// file.
TIniFile::TLine* TIniFile::LastLine()
{
    if (FSections.empty())
        return nullptr;
    TSection& last = FSections.back();
    if (!last.Blanks.empty())
        return &last.Blanks.back();
    if (!last.Body.empty())
        return &last.Body.back();
    return last.Header ? &*last.Header : nullptr;
}

// Only a line without a break, which can only be the file's last, gets the file's break.
void TIniFile::EndLine(TLine* line) const
{
    if (line->Break == TLineBreak::None)
        line->Break = FLineBreak;
}
