#include "IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>

namespace {

// Far beyond any settings file; a larger one is not read, so that a stray
// file cannot take the memory.
constexpr qint64 kMaxFileSize = 1 << 20;

std::optional<QString> SectionName(const QString& line)
{
    const QString text = line.trimmed();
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

std::optional<TKeyLine> KeyLine(const QString& line)
{
    const QString text = line.trimmed();
    if (text.startsWith(u';') || text.startsWith(u'['))
        return std::nullopt;
    const qsizetype equals = text.indexOf(u'=');
    if (equals < 0)
        return std::nullopt;
    return TKeyLine { text.left(equals).trimmed(), text.mid(equals + 1).trimmed() };
}

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString DecodeText(const QByteArray& bytes)
{
    const auto decode = [&bytes](QStringConverter::Encoding encoding, qsizetype bomSize) {
        QStringDecoder decoder(encoding, QStringConverter::Flag::ConvertInitialBom);
        return QString(decoder(QByteArrayView(bytes).sliced(bomSize)));
    };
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
        if (value > limit)
            return std::nullopt;
    }
    return value;
}

} // namespace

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
    const uint64_t limit = negative ? uint64_t(INT32_MAX) + 1 : uint64_t(INT32_MAX);
    const std::optional<uint64_t> value = ParseDigits(digits, 10, limit);
    if (!value)
        return std::nullopt;
    return int32_t(negative ? -int64_t(*value) : int64_t(*value));
}

TIniFile::TIniFile(QString fileName)
    : FFileName(std::move(fileName))
{
    QFile file(FFileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    if (bytes.size() <= kMaxFileSize)
        SetBytes(bytes);
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const std::optional<TSectionRange> range = FindSection(section);
    if (!range)
        return defaultValue;
    const std::optional<size_t> line = FindKey(*range, key);
    if (!line)
        return defaultValue;
    return KeyLine(FLines[*line].Text)->Value;
}

int32_t TIniFile::ReadInteger(const QString& section, const QString& key, int32_t defaultValue) const
{
    return ParseIniInteger(ReadString(section, key, QString())).value_or(defaultValue);
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    const std::optional<int32_t> value = ParseIniInteger(ReadString(section, key, QString()));
    return value ? *value != 0 : defaultValue;
}

std::vector<TIniFile::TValue> TIniFile::ReadSectionValues(const QString& section) const
{
    std::vector<TValue> values;
    const std::optional<TSectionRange> range = FindSection(section);
    if (!range)
        return values;
    QSet<QString> seen;
    for (size_t i = range->Header + 1; i < range->End; ++i) {
        std::optional<TKeyLine> line = KeyLine(FLines[i].Text);
        if (!line)
            continue;
        const QString folded = line->Key.toCaseFolded();
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        values.push_back(TValue { std::move(line->Key), std::move(line->Value) });
    }
    return values;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    QString oneLine = value;
    oneLine.replace(u'\r', u' ').replace(u'\n', u' ');
    const TLineBreak lineBreak = NewLineBreak();
    const auto endLine = [this, lineBreak](size_t index) {
        if (FLines[index].Break == TLineBreak::None)
            FLines[index].Break = lineBreak;
    };

    if (const std::optional<TSectionRange> range = FindSection(section)) {
        if (const std::optional<size_t> line = FindKey(*range, key)) {
            FLines[*line].Text = KeyLine(FLines[*line].Text)->Key + u'=' + oneLine;
            return;
        }
        // After the section's last line that is not blank, so that the blank
        // line before the next section stays where it is.
        size_t insertAt = range->Header + 1;
        for (size_t i = range->Header + 1; i < range->End; ++i) {
            if (!FLines[i].Text.trimmed().isEmpty())
                insertAt = i + 1;
        }
        endLine(insertAt - 1);
        FLines.insert(FLines.begin() + std::ptrdiff_t(insertAt), TLine { key + u'=' + oneLine, lineBreak });
        return;
    }

    if (!FLines.empty()) {
        endLine(FLines.size() - 1);
        if (!FLines.back().Text.trimmed().isEmpty())
            FLines.push_back(TLine { QString(), lineBreak });
    }
    FLines.push_back(TLine { u'[' + section + u']', lineBreak });
    FLines.push_back(TLine { key + u'=' + oneLine, lineBreak });
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int32_t value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::UpdateFile() const
{
    QSaveFile file(FFileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = Bytes();
    return file.write(bytes) == bytes.size() && file.commit();
}

QByteArray TIniFile::Bytes() const
{
    QString text;
    for (const TLine& line : FLines) {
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
    }
    return text.toUtf8();
}

void TIniFile::SetBytes(const QByteArray& bytes)
{
    FLines.clear();
    const QString text = DecodeText(bytes);
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\n' && text[i] != u'\r')
            continue;
        TLineBreak lineBreak = TLineBreak::LF;
        if (text[i] == u'\r') {
            const bool pair = i + 1 < text.size() && text[i + 1] == u'\n';
            lineBreak = pair ? TLineBreak::CRLF : TLineBreak::CR;
        }
        FLines.push_back(TLine { text.mid(start, i - start), lineBreak });
        if (lineBreak == TLineBreak::CRLF)
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        FLines.push_back(TLine { text.mid(start), TLineBreak::None });
}

std::optional<TIniFile::TSectionRange> TIniFile::FindSection(const QString& section) const
{
    for (size_t i = 0; i < FLines.size(); ++i) {
        const std::optional<QString> name = SectionName(FLines[i].Text);
        if (!name || !SameName(*name, section))
            continue;
        size_t end = i + 1;
        while (end < FLines.size() && !SectionName(FLines[end].Text))
            ++end;
        return TSectionRange { i, end };
    }
    return std::nullopt;
}

std::optional<size_t> TIniFile::FindKey(const TSectionRange& range, const QString& key) const
{
    for (size_t i = range.Header + 1; i < range.End; ++i) {
        const std::optional<TKeyLine> line = KeyLine(FLines[i].Text);
        if (line && SameName(line->Key, key))
            return i;
    }
    return std::nullopt;
}

TIniFile::TLineBreak TIniFile::NewLineBreak() const
{
    for (const TLine& line : FLines) {
        if (line.Break != TLineBreak::None)
            return line.Break;
    }
    return TLineBreak::LF;
}
