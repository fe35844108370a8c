#pragma once

#include "platform/ProgramFolder.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// An INI file with the rules of the Windows profile functions: sections and
// keys are found without regard to case, the first of two equal sections or
// keys wins, values are trimmed. Writes change the text in memory and keep
// every other line as it was; UpdateFile saves the whole text at once, so a
// failed save leaves the old file. Read: UTF-8 with or without a byte-order
// mark, UTF-16 with one; written: UTF-8, readable and writable by its owner
// alone. The file is read and saved through its folder's descriptor, and
// read only when it is a file of the folder's owner alone (see
// TProgramFolder) of no more than kMaxSettingsFileSize bytes.
class TIniFile
{
public:
    // A file that is missing or cannot be read reads as empty. Its folder
    // is walked to as one on the way, neither made nor changed.
    explicit TIniFile(const QString& fileName);
    // The file AName in AFolder.
    TIniFile(TProgramFolder AFolder, QByteArray AName);
    // Text in memory only, given by SetBytes.
    TIniFile() = default;

    const QString& FileName() const { return FFileName; }
    // Why the file could not be read: a link, not a file of the folder's
    // owner alone, too large, or the system's reason; empty when it was
    // read or is missing. The log says so once a run for each file.
    const QString& ReadFault() const { return FReadFault; }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // Decimal, or hexadecimal after "0x", within 32 bits; anything else gives
    // the default.
    int32_t ReadInteger(const QString& section, const QString& key, int32_t defaultValue) const;
    // Any integer but 0 is true; a value that is no integer gives the default.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    struct TValue
    {
        QString Key;
        QString Value;
    };
    // The section's keys in file order, each once with its first value.
    std::vector<TValue> ReadSectionValues(const QString& section) const;

    // Line breaks in the value become blanks: a value never adds lines.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int32_t value);
    void WriteBool(const QString& section, const QString& key, bool value);
    // Removes the key's lines from the section; whether there were any.
    bool DeleteKey(const QString& section, const QString& key);

    // A file that could not be read is never saved over: what it holds
    // may be worth more than the text in memory.
    [[nodiscard]] bool UpdateFile() const;

    // The text as it would be saved, and a text to work on in place of the file.
    QByteArray Bytes() const;
    void SetBytes(const QByteArray& bytes);

private:
    enum class TLineBreak : uint8_t { None, LF, CRLF, CR };
    struct TLine
    {
        QString Text;
        TLineBreak Break;
    };
    // A section header with its lines. New keys go at the end of Body, so
    // trailing blank lines keep their place and no index in Keys moves.
    struct TSection
    {
        // None for the lines before the first section.
        std::optional<TLine> Header;
        // Up to the last line that is not blank.
        std::vector<TLine> Body;
        std::vector<TLine> Blanks;
        // Case-folded key: its first line in Body.
        QHash<QString, size_t> Keys;
    };

    const TSection* FindSection(const QString& section) const;
    TLine* LastLine();
    void EndLine(TLine* line) const;

    QString FFileName;
    TProgramFolder FFolder;
    QByteArray FName;
    QString FReadFault;
    std::vector<TSection> FSections;
    // Case-folded name: the first section of that name.
    QHash<QString, size_t> FSectionIndex;
    // The file's first line break, for the lines added to it.
    TLineBreak FLineBreak = TLineBreak::LF;
};

std::optional<int32_t> ParseIniInteger(const QString& text);

// Far beyond any settings file; a larger one is not read, so that a stray
// file cannot take the memory or the time.
constexpr qint64 kMaxSettingsFileSize = 1 << 20;
