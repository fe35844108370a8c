/*
 * Reads a line-oriented rich-text record stream into a TRVDocument. ReadRVF creates one
 * TReadContext, which holds the item, cell and decoded-pixel budgets and the code pages, and a
 * depth-0 TRVFParser. Parse splits the data into records, turns each header line into a THeader
 * and sends it to the reader for that record kind. Each reader calls Resolve to place its item
 * against the previous one, Place to fill the paragraph fields and Append to count the item and
 * attach any pending checkpoint. A table record holds a component stream, and each cell's data is
 * parsed by a nested parser that shares the context at one level deeper. Failures are EReadError
 * exceptions carrying a byte offset, and ReadRVF turns them into a failed result; items appended
 * before the failure stay in the document.
 */
#include "RVFReader.h"

#include "platform/AnsiCodePage.h"
#include "platform/Exceptions.h"
#include "platform/PictureSize.h"
#include "platform/richtext/ComponentStream.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Extra lines past this count are still consumed, so the line count stays in step, but they are
// dropped.
constexpr int kMaxStoredExtras = 64;
// Numbers after the tag beyond this count are dropped by THeader::AddExtra.
constexpr int kMaxHeaderNumbers = 8;
// Tokens past this count on a header line are never looked at.
constexpr size_t kMaxHeaderTokens = 16;
// Applies to rows and columns separately, so a grid holds at most 10000 × 10000 cells before the
// byte checks in ReadCells.
constexpr int kMaxTableSide = 10000;
// Both sides of a picture size and a vshift value are clamped to this.
constexpr int kMaxPictureSide = 32767;
// Decoded pictures stay in the document: their pixels are budgeted per
// picture and per read, larger ones are shown as placeholders.
constexpr qint64 kMaxPicturePixels = 25'000'000;
// The context is shared with nested cell parsers, so this total covers every picture in every cell
// of the read.
constexpr qint64 kMaxDecodedPixels = 50'000'000;
// Decoders allocate the whole image before they find that its data is cut
// short. No real picture packs more pixels into a byte than this.
constexpr qint64 kMaxPixelsPerByte = 16384;
// Used when a picture has no stated width and height, does not decode and announces no size of its
// own.
const QSize kDefaultPictureSize(32, 32);
// Fallback box for hotspots and bullets, which never carry picture data here.
const QSize kImageListPictureSize(16, 16);

// The first number of a record header. A non-negative value is a text record in that text style;
// the negative values select the other record kinds, and Parse skips unknown negative codes by
// their line count.
enum TItemCode {
    kText = 0,
    kBreak = -1,
    kCheckpoint = -2,
    kPicture = -3,
    kHotSpot = -4,
    kControl = -5,
    kBullet = -6,
    kBackground = -7,
    kVersion = -8,
    kDocumentProperty = -9,
    kHotPicture = -10,
    kListMarker = -11,
    kTab = -12,
    kTable = -60,
};

// Bits of the header's options field, which is present only after a version record has been read.
enum TItemOptions { kSameParagraph = 1, kPageBreak = 2, kLineBreak = 4, kUnicode = 8 };
// How a record's body lines are stored. kNoBody marks a picture without data, kBinary makes the
// last line a length-prefixed block, and kUnicodeHex stores each text line as hexadecimal
// UTF-16LE.
enum TReadType { kPlain = 0, kNoBody = 1, kBinary = 2, kUnicodeHex = 3 };

// Shared by a document and the documents of its table cells.
struct TReadContext
{
    // MaxItems uses integer division, so an input shorter than kRVFBytesPerItem allows no items at
    // all. MaxCells allows one cell per input byte, nested tables included.
    TReadContext(const TRVFReadOptions& options, qsizetype inputSize)
        : Options(options)
        , MaxItems(inputSize / kRVFBytesPerItem)
        , MaxCells(inputSize)
        , DefaultCodePage(AnsiCodePage())
    {
        // Code pages are indexed by text style number. Without a style sheet the list stays empty
        // and every style uses the default.
        if (options.Style)
            for (const TFontInfo& style : options.Style->TextStyles)
                CodePages.push_back(CharsetCodePage(style.Charset));
    }

    // A negative style number, or one past the style sheet, falls back to the code page from
    // AnsiCodePage.
    const QString& CodePage(int styleNo) const
    {
        return styleNo >= 0 && size_t(styleNo) < CodePages.size() ? CodePages[size_t(styleNo)] : DefaultCodePage;
    }

    // Held by reference, so the caller's options must outlive the read; ReadRVF keeps them for the
    // whole call.
    const TRVFReadOptions& Options;
    const qint64 MaxItems;
    const qint64 MaxCells;
    // Running totals are compared against the Max fields; nested parsers add to the same counters.
    qint64 Items = 0;
    qint64 Cells = 0;
    qint64 DecodedPixels = 0;
    // The code page of each text style's 8-bit text.
    std::vector<QString> CodePages;
    QString DefaultCodePage;
};

// Holds one parsed record header. ParaNo -1 asks to continue the current paragraph, and ReadType
// defaults to plain lines.
struct THeader
{
    int StyleNo = 0;
    int LineCount = 0;
    int ParaNo = -1;
    int Options = 0;
    int ReadType = kPlain;
    QByteArray Tag;
    // The numbers after the tag; quoted hints are left out.
    std::array<qint64, kMaxHeaderNumbers> Extra {};
    size_t ExtraCount = 0;

    // Lets readers name a default for numbers the header omits, for example a break width of 1
    // when fewer than three numbers follow the tag.
    qint64 ExtraAt(size_t index, qint64 fallback) const { return index < ExtraCount ? Extra[index] : fallback; }
    // Drops values silently once all kMaxHeaderNumbers slots are used.
    void AddExtra(qint64 value)
    {
        if (ExtraCount < Extra.size())
            Extra[ExtraCount++] = value;
    }
};

// Points into the header line, so it lives no longer than the parser's data.
struct TToken
{
    // Between the quotes of a quoted token, doubled quotes as they stand.
    QByteArrayView Text;
    bool Quoted = false;
};

// An empty line also counts as blank, because all_of over nothing is true; Parse skips such lines.
bool IsBlank(QByteArrayView line)
{
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// NewParagraph starts a paragraph, NewLine breaks the line inside the current paragraph, and
// Continue stays on the same line.
enum class TPlacement { NewParagraph, NewLine, Continue };

struct TPosition
{
    TPlacement How = TPlacement::NewParagraph;
    int ParaNo = 0;
};

// Accepts an optional leading minus and at most 12 digits, so the value always fits in qint64. An
// empty token, a lone "-", a plus sign or any other character gives nullopt; "-42" gives -42 and
// "-0" gives 0.
std::optional<qint64> ParseNumber(QByteArrayView token)
{
    qsizetype i = 0;
    const bool negative = token.startsWith('-');
    if (negative)
        ++i;
    if (i >= token.size() || token.size() - i > 12)
        return std::nullopt;
    qint64 value = 0;
    for (; i < token.size(); ++i) {
        if (token[i] < '0' || token[i] > '9')
            return std::nullopt;
        value = value * 10 + (token[i] - '0');
    }
    return negative ? -value : value;
}

int ClampToInt(qint64 value, int low, int high)
{
    return int(std::clamp<qint64>(value, low, high));
}

// Keeps the low 32 bits, so for example -1 becomes 0xFFFFFFFF.
TColor ToColor(qint64 value)
{
    return TColor(uint32_t(value));
}

// Only trailing spaces and tabs are trimmed; leading blanks, an odd digit count or a non-hex
// character give nullopt. "4A6f" gives the two bytes 0x4A and 0x6F, and an empty line gives an
// empty array.
std::optional<QByteArray> DecodeHex(QByteArrayView line)
{
    qsizetype size = line.size();
    while (size > 0 && (line[size - 1] == ' ' || line[size - 1] == '\t'))
        --size;
    if (size % 2 != 0)
        return std::nullopt;
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    QByteArray bytes(size / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; i += 2) {
        const int high = digit(line[i]);
        const int low = digit(line[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[i / 2] = char(high << 4 | low);
    }
    return bytes;
}

// Builds each unit from a low byte followed by a high byte. The caller must supply 2 × units
// bytes; surrogates are copied as they stand.
QString Utf16LEToString(const char* data, qsizetype units)
{
    QString text(units, Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < units; ++i)
        out[i] = QChar(char16_t(uint8_t(data[2 * i]) | uint8_t(data[2 * i + 1]) << 8));
    return text;
}

uint32_t LittleEndian32(const char* data)
{
    return uint32_t(uint8_t(data[0])) | uint32_t(uint8_t(data[1])) << 8 | uint32_t(uint8_t(data[2])) << 16
        | uint32_t(uint8_t(data[3])) << 24;
}

// Returns a signed value, so 0xFFFF reads as -1. Callers that need an unsigned value cast it back
// through uint16_t.
int LittleEndian16(const char* data)
{
    return int16_t(uint16_t(uint8_t(data[0]) | uint8_t(data[1]) << 8));
}

// A side of zero or less gives a default QSize, which is invalid and lets callers fall through to
// the next source. Otherwise each side is clamped, so 40000 × 10 becomes 32767 × 10.
QSize ClampedSize(qint64 width, qint64 height)
{
    if (width <= 0 || height <= 0)
        return {};
    return QSize(ClampToInt(width, 1, kMaxPictureSide), ClampToInt(height, 1, kMaxPictureSide));
}

// The size a metafile or icon announces, so that its placeholder has the
// right box.
QSize AnnouncedSize(const QByteArray& data, TRVPictureFormat format)
{
    // Each case first checks that the data is long enough for the fields it reads.
    const char* bytes = data.constData();
    switch (format) {
    case TRVPictureFormat::Wmf:
        // The width is the difference of two signed 16-bit fields, scaled by 96 over the unsigned
        // divisor at offset 14. A difference of 2880 with a divisor of 1440 gives 192.
        if (data.size() >= 22 && LittleEndian32(bytes) == 0x9AC6CDD7u) {
            const int inch = uint16_t(LittleEndian16(bytes + 14));
            // A zero divisor returns no size rather than dividing by zero.
            if (inch == 0)
                return {};
            const qint64 width = qint64(LittleEndian16(bytes + 10)) - LittleEndian16(bytes + 6);
            const qint64 height = qint64(LittleEndian16(bytes + 12)) - LittleEndian16(bytes + 8);
            return ClampedSize(std::abs(width) * 96 / inch, std::abs(height) * 96 / inch);
        }
        return {};
    case TRVPictureFormat::Emf:
        // Subtracts two signed 32-bit bounds and adds one, so bounds 0 and 99 give 100.
        if (data.size() >= 24)
            return ClampedSize(qint64(int32_t(LittleEndian32(bytes + 16))) - int32_t(LittleEndian32(bytes + 8)) + 1,
                               qint64(int32_t(LittleEndian32(bytes + 20))) - int32_t(LittleEndian32(bytes + 12)) + 1);
        return {};
    case TRVPictureFormat::Ico:
        // A zero byte stands for 256 on that side.
        if (data.size() >= 8)
            return QSize(uint8_t(bytes[6]) ? uint8_t(bytes[6]) : 256, uint8_t(bytes[7]) ? uint8_t(bytes[7]) : 256);
        return {};
    // Formats that Qt decodes take their size from the decoder in SetPicture instead.
    default: return {};
    }
}

// Parses one byte range: the top-level document or a single cell's document. The previous-item
// state decides how each new item joins the paragraphs before it.
class TRVFParser
{
public:
    // Keeps only a pointer into data, so data must outlive the parser and every line view and
    // block it returns.
    TRVFParser(const QByteArray& data, TReadContext& context, int depth)
        : FData(data.constData())
        , FSize(data.size())
        , FContext(context)
        , FDepth(depth)
    {
    }

    void Parse(TRVDocument& document);

private:
    [[noreturn]] void Fail(const QString& reason) const;
    qsizetype Remaining() const { return FSize - FPosition; }

    // The line stays valid as long as the parser's data.
    QByteArrayView ReadLine();
    QByteArray ReadBlock();
    QByteArray ReadBody(bool binary);
    QString ReadUtf16Line();
    QString DecodeName(QByteArrayView bytes) const;
    THeader ParseHeader(QByteArrayView line);
    void SkipLines(int count, bool lastIsBlock);

    int TextStyle(int styleNo, int paraNo) const;
    int ParaStyle(int paraNo) const;
    TPosition Resolve(const THeader& header, bool alwaysNewParagraph);
    void Place(TRVItem& item, const TPosition& position, const THeader& header);
    void Append(TRVDocument& document, TRVItem&& item);
    void ReadExtra(TRVItem& item);
    void SetPicture(TRVItem& item, const QByteArray& data, bool hasBody, QSize fallbackSize);

    void ReadText(const THeader& header, TRVDocument& document);
    void ReadBreak(const THeader& header, TRVDocument& document);
    void ReadPicture(const THeader& header, TRVDocument& document, TRVItemType type);
    void ReadImageListItem(const THeader& header, TRVDocument& document, TRVItemType type);
    void ReadListMarker(const THeader& header, TRVDocument& document);
    void ReadTab(const THeader& header, TRVDocument& document);
    void ReadTable(const THeader& header, TRVDocument& document);
    std::unique_ptr<TRVTable> ReadTableStream(const QByteArray& stream);
    std::unique_ptr<TRVTable> ReadCells(TComponentReader& reader);
    void ApplyCellProperties(TRVTableCell& cell, std::vector<TProperty>& properties);

    // Every read advances FPosition through this buffer; nothing is copied until an item keeps it.
    const char* FData;
    qsizetype FSize;
    qsizetype FPosition = 0;
    TReadContext& FContext;
    int FDepth;
    // Set by the version record.
    bool FHasOptions = false;
    // Only names, tags and extra lines are affected; text lines use the style's code page or
    // UTF-16.
    bool FUtf8 = false;
    // Set by a checkpoint record and moved onto the next appended item. It is lost if no item
    // follows.
    std::optional<TRVCheckpoint> FPendingCheckpoint;
    // A skipped control's paragraph start, taken over by the next item.
    std::optional<TPosition> FPendingStart;
    // False until the first item, so the first item always starts a paragraph.
    bool FHasPrevious = false;
    // Set after a table or a break, so the item after one always starts a new paragraph.
    bool FPreviousClosesParagraph = false;
    // The paragraph style of the last appended item, which continuations and new lines inherit.
    int FParaNo = 0;
};

// The offset is within this parser's own data; for a cell it is counted from the start of the
// cell's data, and the depth is added to the message.
void TRVFParser::Fail(const QString& reason) const
{
    throw EReadError(QStringLiteral("%1 (byte %2%3)")
                         .arg(reason)
                         .arg(FPosition)
                         .arg(FDepth > 0 ? QStringLiteral(" of a table cell at depth %1").arg(FDepth) : QString()));
}

// A line ends at CR, LF, CRLF or NUL, and the terminator is consumed. "ab\r\ncd" yields "ab" and
// then "cd". Reading at the end fails, so a record that announces more lines than remain throws.
QByteArrayView TRVFParser::ReadLine()
{
    if (FPosition >= FSize)
        Fail(QStringLiteral("Unexpected end of the document"));
    const qsizetype start = FPosition;
    while (FPosition < FSize && FData[FPosition] != '\r' && FData[FPosition] != '\n' && FData[FPosition] != '\0')
        ++FPosition;
    const QByteArrayView line(FData + start, FPosition - start);
    if (FPosition < FSize) {
        const char end = FData[FPosition++];
        if (end == '\r' && FPosition < FSize && FData[FPosition] == '\n')
            ++FPosition;
    }
    return line;
}

// The block is a 4-byte little-endian length followed by that many bytes. The length is compared
// as a 64-bit value so a huge length cannot wrap.
QByteArray TRVFParser::ReadBlock()
{
    if (Remaining() < 4)
        Fail(QStringLiteral("Binary block cut short"));
    const uint32_t length = LittleEndian32(FData + FPosition);
    if (length > uint64_t(Remaining() - 4))
        Fail(QStringLiteral("Binary block of %1 bytes is longer than the document").arg(length));
    FPosition += 4;
    // The parser's data outlives every use of the block.
    const QByteArray block = QByteArray::fromRawData(FData + FPosition, qsizetype(length));
    FPosition += length;
    return block;
}

// A binary body is one block; any other body is one line of hexadecimal.
QByteArray TRVFParser::ReadBody(bool binary)
{
    if (binary)
        return ReadBlock();
    const std::optional<QByteArray> bytes = DecodeHex(ReadLine());
    if (!bytes)
        Fail(QStringLiteral("Hexadecimal data is not valid"));
    return *bytes;
}

// Reads 16-bit units up to a 0x2029 or 0x0000 unit, which is consumed but left out of the text.
// Without one, the rest of the data is the line, and a final odd byte is dropped.
QString TRVFParser::ReadUtf16Line()
{
    if (FPosition >= FSize)
        Fail(QStringLiteral("Unexpected end of the document"));
    const qsizetype start = FPosition;
    qsizetype units = 0;
    while (Remaining() >= 2) {
        const int unit = uint16_t(LittleEndian16(FData + FPosition));
        FPosition += 2;
        if (unit == 0x2029 || unit == 0)
            return Utf16LEToString(FData + start, units);
        ++units;
    }
    FPosition = FSize;
    return Utf16LEToString(FData + start, units);
}

// Names and tags store CR as 0x01 and LF as 0x02; they are restored before decoding.
QString TRVFParser::DecodeName(QByteArrayView bytes) const
{
    if (bytes.isEmpty())
        return {};
    QByteArray text = bytes.toByteArray();
    text.replace('\x01', '\r').replace('\x02', '\n');
    return FUtf8 ? QString::fromUtf8(text) : AnsiToUnicode(text);
}

// Splits the line at blanks into tokens, where a quoted token may hold blanks and doubled quotes.
// Fields are then read in order: style number, line count, paragraph style, options (only after a
// version record), read type, tag and extra numbers. For example "0 1 -1 0 0" without options
// gives style 0, one line, continuation, plain read type and no tag.
THeader TRVFParser::ParseHeader(QByteArrayView line)
{
    std::array<TToken, kMaxHeaderTokens> tokens;
    size_t tokenCount = 0;
    qsizetype i = 0;
    while (i < line.size() && tokenCount < kMaxHeaderTokens) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        TToken& token = tokens[tokenCount++];
        if (line[i] == '"') {
            const qsizetype start = ++i;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        i += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                ++i;
            }
            // A quoted token without a closing quote fails the whole record.
            if (!closed)
                Fail(QStringLiteral("Unterminated string in a record header"));
            // The quotes are left out, but doubled quotes stay as they are until the tag is
            // decoded.
            token = { line.sliced(start, i - start), true };
            ++i;
        } else {
            const qsizetype start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t')
                ++i;
            token = { line.sliced(start, i - start), false };
        }
    }

    // Fails when the field is missing, quoted or not a number.
    const auto number = [&](size_t index, const char* field) -> qint64 {
        if (index >= tokenCount)
            Fail(QStringLiteral("Record header lacks its %1").arg(QLatin1String(field)));
        const std::optional<qint64> value = tokens[index].Quoted ? std::nullopt : ParseNumber(tokens[index].Text);
        if (!value)
            Fail(QStringLiteral("Record header has no number as its %1").arg(QLatin1String(field)));
        return *value;
    };
    // Quoted tokens and non-numeric tokens are skipped without failing.
    const auto addNumbers = [&](THeader& header, size_t from) {
        for (size_t n = from; n < tokenCount; ++n)
            if (!tokens[n].Quoted)
                if (const std::optional<qint64> value = ParseNumber(tokens[n].Text))
                    header.AddExtra(*value);
    };

    THeader header;
    const qint64 styleNo = number(0, "style number");
    if (styleNo < INT32_MIN || styleNo > INT32_MAX)
        Fail(QStringLiteral("Record header has a style number out of range"));
    header.StyleNo = int(styleNo);
    // A version record has only numbers after its style number; Parse reads the third one.
    if (header.StyleNo == kVersion) {
        addNumbers(header, 1);
        return header;
    }
    const qint64 lineCount = number(1, "line count");
    // A count larger than the bytes left plus one is rejected before any line is read, which keeps
    // the readers' line loops bounded.
    if (lineCount < 0 || lineCount > Remaining() + 1)
        Fail(QStringLiteral("Record announces %1 lines, more than the document holds").arg(lineCount));
    header.LineCount = int(lineCount);
    // Values below -1 clamp to -1, which means continue the current paragraph.
    header.ParaNo = ClampToInt(number(2, "paragraph style"), -1, INT32_MAX);
    size_t next = 3;
    if (FHasOptions)
        header.Options = ClampToInt(number(next++, "item options"), 0, 0xFFFF);
    // Values outside TReadType match none of the named checks.
    header.ReadType = ClampToInt(number(next++, "read type"), -1, 4);
    if (next >= tokenCount)
        Fail(QStringLiteral("Record header lacks its tag"));
    const TToken& tag = tokens[next];
    // Quoted tags have doubled quotes undone. An unquoted tag is kept only when it is a number
    // other than "0", so "17" gives "17" while "0" or a bare word gives no tag.
    if (tag.Quoted)
        header.Tag = tag.Text.toByteArray().replace("\"\"", "\"");
    else if (tag.Text != "0" && ParseNumber(tag.Text))
        header.Tag = tag.Text.toByteArray();
    addNumbers(header, next + 1);
    return header;
}

// With lastIsBlock set, the final line is read as a binary block. A count of zero or less skips
// nothing.
void TRVFParser::SkipLines(int count, bool lastIsBlock)
{
    for (int i = 0; i < count; ++i) {
        if (lastIsBlock && i == count - 1)
            ReadBlock();
        else
            ReadLine();
    }
}

// Negative values give 0. Unknown styles become 0 only when a style sheet is given and the option
// asks for it; otherwise the number is kept unchecked.
int TRVFParser::ParaStyle(int paraNo) const
{
    const TRVStyle* style = FContext.Options.Style;
    if (paraNo < 0)
        return 0;
    if (style && FContext.Options.ConvertUnknownStylesToZero && paraNo >= int(style->ParaStyles.size()))
        return 0;
    return paraNo;
}

// The paragraph-default marker resolves to the paragraph style's DefStyleNo, and any invalid step
// yields 0.
int TRVFParser::TextStyle(int styleNo, int paraNo) const
{
    const TRVStyle* style = FContext.Options.Style;
    if (styleNo == kRVParagraphDefaultStyle) {
        if (!style || paraNo < 0 || paraNo >= int(style->ParaStyles.size()))
            return 0;
        const int defStyleNo = style->ParaStyles[size_t(paraNo)].DefStyleNo;
        return defStyleNo >= 0 && defStyleNo < int(style->TextStyles.size()) ? defStyleNo : 0;
    }
    if (styleNo < 0)
        return 0;
    if (style && FContext.Options.ConvertUnknownStylesToZero && styleNo >= int(style->TextStyles.size()))
        return 0;
    return styleNo;
}

// Example: after a text item in paragraph style 3, a header with ParaNo -1 and no options
// continues in style 3, while ParaNo 5 starts a new paragraph in style 5.
TPosition TRVFParser::Resolve(const THeader& header, bool alwaysNewParagraph)
{
    TPosition position;
    const bool canContinue = FHasPrevious && !FPreviousClosesParagraph;
    if (alwaysNewParagraph || !canContinue)
        position = { TPlacement::NewParagraph, ParaStyle(header.ParaNo) };
    else if (header.Options & kLineBreak)
        position = { TPlacement::NewLine, FParaNo };
    else if (header.ParaNo < 0 || header.Options & kSameParagraph)
        position = { TPlacement::Continue, FParaNo };
    else
        position = { TPlacement::NewParagraph, ParaStyle(header.ParaNo) };
    // A skipped control's paragraph start passes to this item when the item would continue, or
    // would only break the line after a control that started a paragraph, so the start is not
    // lost. The pending start is cleared in every case.
    if (FPendingStart) {
        if (position.How == TPlacement::Continue
            || (position.How == TPlacement::NewLine && FPendingStart->How == TPlacement::NewParagraph))
            position = *FPendingStart;
        FPendingStart.reset();
    }
    return position;
}

// A page break counts only on an item that starts a paragraph.
void TRVFParser::Place(TRVItem& item, const TPosition& position, const THeader& header)
{
    item.StartsParagraph = position.How == TPlacement::NewParagraph;
    item.LineBreakBefore = position.How == TPlacement::NewLine;
    item.PageBreakBefore = item.StartsParagraph && (header.Options & kPageBreak);
    item.ParaNo = position.ParaNo;
    item.Tag = DecodeName(header.Tag);
}

// Checks the shared item budget before anything else, then attaches the pending checkpoint and
// updates the state that Resolve reads for the next item.
void TRVFParser::Append(TRVDocument& document, TRVItem&& item)
{
    if (++FContext.Items > FContext.MaxItems)
        Fail(QStringLiteral("The document has more than %1 items, one per %2 bytes")
                 .arg(FContext.MaxItems)
                 .arg(kRVFBytesPerItem));
    item.Checkpoint = std::exchange(FPendingCheckpoint, std::nullopt);
    FHasPrevious = true;
    FPreviousClosesParagraph = item.Type == TRVItemType::Table || item.Type == TRVItemType::Break;
    FParaNo = item.ParaNo;
    document.Items.push_back(std::move(item));
}

// The line is consumed even past the cap so the record stays aligned. A line without '=' becomes a
// name with an empty value, and a repeated name replaces the earlier value.
void TRVFParser::ReadExtra(TRVItem& item)
{
    const QString line = DecodeName(ReadLine());
    if (item.Extras.size() >= kMaxStoredExtras)
        return;
    const qsizetype equals = line.indexOf(u'=');
    const QString name = equals < 0 ? line : line.left(equals);
    const QString value = equals < 0 ? QString() : line.mid(equals + 1);
    item.Extras.insert(name, value);
    // The name is matched case-insensitively, and a value that is not an integer is ignored.
    if (name.compare(u"vshift", Qt::CaseInsensitive) == 0) {
        bool ok = false;
        const int shift = value.toInt(&ok);
        if (ok)
            item.VShift = std::clamp(shift, -kMaxPictureSide, kMaxPictureSide);
    }
}

// The size comes from the first valid source: the stated width and height extras, then the decoded
// image, then the decoder's or the announced size, then fallbackSize.
void TRVFParser::SetPicture(TRVItem& item, const QByteArray& data, bool hasBody, QSize fallbackSize)
{
    TRVPicture& picture = item.Picture;
    // Takes the first key, in map order, that matches case-insensitively. A value that is not a
    // number gives 0, which makes the stated size invalid.
    const auto extraSize = [&item](const char* name) -> qint64 {
        for (auto it = item.Extras.cbegin(); it != item.Extras.cend(); ++it)
            if (it.key().compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
                bool ok = false;
                const qint64 value = it.value().toLongLong(&ok);
                return ok ? value : 0;
            }
        return 0;
    };
    const QSize stated = ClampedSize(extraSize("width"), extraSize("height"));

    // The block may point into the input, so the bytes are copied before the item keeps them.
    // Without a body, Data stays empty, the format is Unknown and the picture becomes a
    // placeholder.
    if (hasBody)
        picture.Data = QByteArray(data.constData(), data.size());
    const TRVPictureFormat format = DetectPictureFormat(picture.Data);
    const char* decoder = nullptr;
    switch (format) {
    case TRVPictureFormat::Bmp: decoder = "bmp"; break;
    case TRVPictureFormat::Jpeg: decoder = "jpeg"; break;
    case TRVPictureFormat::Gif: decoder = "gif"; break;
    case TRVPictureFormat::Png: decoder = "png"; break;
    default: break;
    }
    QSize ownSize = AnnouncedSize(picture.Data, format);
    if (decoder) {
        QBuffer buffer(&picture.Data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, decoder);
        // The decoder is fixed by the signature found, not by Qt's own content sniffing.
        reader.setDecideFormatFromContent(false);
        const QSize size = DecodedPictureSize(reader, picture.Data);
        ownSize = ClampedSize(size.width(), size.height());
        const qint64 pixels = qint64(size.width()) * size.height();
        // Decodes only within the per-picture cap, the pixels-per-byte ratio (a 1000-byte file may
        // claim at most 16,384,000 pixels) and the read's remaining budget. A picture outside any
        // of these stays a placeholder.
        if (size.isValid() && size.width() > 0 && size.height() > 0 && pixels <= kMaxPicturePixels
            && pixels <= kMaxPixelsPerByte * picture.Data.size()
            && FContext.DecodedPixels + pixels <= kMaxDecodedPixels) {
            picture.Image = reader.read();
            if (!picture.Image.isNull())
                FContext.DecodedPixels += qint64(picture.Image.width()) * picture.Image.height();
        }
    }
    // Set whenever no image was decoded, whatever the reason.
    picture.Placeholder = picture.Image.isNull();
    if (stated.isValid())
        picture.Size = stated;
    else if (!picture.Image.isNull())
        picture.Size = picture.Image.size();
    else if (ownSize.isValid())
        picture.Size = ownSize;
    else
        picture.Size = fallbackSize;
}

// Each announced line becomes one text item. The budget is checked before any line is read, and
// the items are appended only after every line has been read, so a failure partway adds none of
// them.
void TRVFParser::ReadText(const THeader& header, TRVDocument& document)
{
    if (header.LineCount > FContext.MaxItems - FContext.Items)
        Fail(QStringLiteral("The document has more than %1 items, one per %2 bytes")
                 .arg(FContext.MaxItems)
                 .arg(kRVFBytesPerItem));
    TPosition position = Resolve(header, false);
    const int firstParaNo = position.ParaNo;
    // All lines of the record share one style, resolved against the first item's paragraph style.
    const int styleNo = TextStyle(header.StyleNo, firstParaNo);
    const QString& codePage = FContext.CodePage(styleNo);
    // A record is taken whole or not at all.
    std::vector<TRVItem> items;
    for (int line = 0; line < header.LineCount; ++line) {
        TRVItem item;
        // Each line is either hex UTF-16LE, a UTF-16 line ending at 0x2029, or 8-bit text decoded
        // with the style's code page.
        if (header.ReadType == kUnicodeHex) {
            const QByteArray bytes = ReadBody(false);
            if (bytes.size() % 2 != 0)
                Fail(QStringLiteral("Unicode text has an odd number of bytes"));
            item.Text = Utf16LEToString(bytes.constData(), bytes.size() / 2);
        } else if (header.Options & kUnicode) {
            item.Text = ReadUtf16Line();
        } else {
            const QByteArrayView bytes = ReadLine();
            item.Text = AnsiToUnicode(bytes.data(), bytes.size(), codePage);
        }
        // Lines after the first break the line when kLineBreak is set and otherwise start
        // paragraphs, all in the first paragraph style; with three lines and no flag, the result
        // is three paragraphs.
        if (line > 0)
            position = { header.Options & kLineBreak ? TPlacement::NewLine : TPlacement::NewParagraph, firstParaNo };
        Place(item, position, header);
        if (line > 0)
            item.PageBreakBefore = false;
        item.StyleNo = styleNo;
        items.push_back(std::move(item));
    }
    for (TRVItem& item : items)
        Append(document, std::move(item));
}

// A break always starts its own paragraph. The numbers after the tag give its color, its style
// (0–4) and its width (0–1000), and every body line is an extra.
void TRVFParser::ReadBreak(const THeader& header, TRVDocument& document)
{
    TRVItem item;
    item.Type = TRVItemType::Break;
    Place(item, Resolve(header, true), header);
    item.BreakColor = ToColor(header.ExtraAt(0, clNone));
    item.BreakStyle = ClampToInt(header.ExtraAt(1, 0), 0, 4);
    item.BreakWidth = ClampToInt(header.ExtraAt(2, 1), 0, 1000);
    for (int line = 0; line < header.LineCount; ++line)
        ReadExtra(item);
    Append(document, std::move(item));
}

// The lines are the name, a class line, the extras, and finally the body unless the read type is
// kNoBody. A 5-line record with a body therefore has two extra lines.
void TRVFParser::ReadPicture(const THeader& header, TRVDocument& document, TRVItemType type)
{
    const bool hasBody = header.ReadType != kNoBody;
    const int fixedLines = hasBody ? 3 : 2;
    if (header.LineCount < fixedLines)
        Fail(QStringLiteral("Picture record has %1 lines, too few").arg(header.LineCount));
    TRVItem item;
    item.Type = type;
    Place(item, Resolve(header, false), header);
    const qint64 vAlign = header.ExtraAt(0, 0);
    // An alignment number outside the enum falls back to baseline.
    item.VAlign = vAlign >= 0 && vAlign <= int(TRVVAlign::rvvaAbsMiddle) ? TRVVAlign(vAlign) : TRVVAlign::rvvaBaseline;
    item.Text = DecodeName(ReadLine());
    ReadLine(); // The class name: the data's first bytes tell the format.
    for (int line = fixedLines; line < header.LineCount; ++line)
        ReadExtra(item);
    const QByteArray data = hasBody ? ReadBody(header.ReadType == kBinary) : QByteArray();
    SetPicture(item, data, hasBody, kDefaultPictureSize);
    Append(document, std::move(item));
}

// The image index comes from the second number after the tag and the hot index from the third
// (hotspots only); the first is not used. The lines are a name, then extras, with the last line a
// block when the read type is binary.
void TRVFParser::ReadImageListItem(const THeader& header, TRVDocument& document, TRVItemType type)
{
    TRVItem item;
    item.Type = type;
    Place(item, Resolve(header, false), header);
    item.ImageIndex = ClampToInt(header.ExtraAt(1, 0), -1, INT32_MAX);
    item.HotImageIndex = type == TRVItemType::HotSpot ? ClampToInt(header.ExtraAt(2, 0), -1, INT32_MAX) : 0;
    if (header.LineCount > 0)
        item.Text = DecodeName(ReadLine());
    for (int line = 1; line < header.LineCount; ++line) {
        if (header.ReadType == kBinary && line == header.LineCount - 1)
            ReadBlock();
        else
            ReadExtra(item);
    }
    SetPicture(item, {}, false, kImageListPictureSize);
    Append(document, std::move(item));
}

// A list marker always starts its paragraph. The level is clamped to 0–255, and a nonzero fourth
// number sets UseStartFrom.
void TRVFParser::ReadListMarker(const THeader& header, TRVDocument& document)
{
    TRVItem item;
    item.Type = TRVItemType::ListMarker;
    Place(item, Resolve(header, true), header);
    item.ListNo = ClampToInt(header.ExtraAt(0, 0), 0, INT32_MAX);
    item.ListLevel = ClampToInt(header.ExtraAt(1, 0), 0, 255);
    item.StartFrom = ClampToInt(header.ExtraAt(2, 1), INT32_MIN, INT32_MAX);
    item.UseStartFrom = header.ExtraAt(3, 0) != 0;
    for (int line = 0; line < header.LineCount; ++line) {
        if (header.ReadType == kBinary && line == header.LineCount - 1)
            ReadBlock();
        else
            ReadExtra(item);
    }
    Append(document, std::move(item));
}

// The style is the first number after the tag, resolved like a text style against the tab's
// paragraph style; the body lines are skipped.
void TRVFParser::ReadTab(const THeader& header, TRVDocument& document)
{
    TRVItem item;
    item.Type = TRVItemType::Tab;
    Place(item, Resolve(header, false), header);
    item.StyleNo = TextStyle(ClampToInt(header.ExtraAt(0, 0), INT32_MIN, INT32_MAX), item.ParaNo);
    SkipLines(header.LineCount, header.ReadType == kBinary);
    Append(document, std::move(item));
}

// The lines are the name, LineCount − 3 extras, one skipped line and the stream body, so at least
// 3 lines are needed. The depth limit is checked before anything is read.
void TRVFParser::ReadTable(const THeader& header, TRVDocument& document)
{
    if (header.LineCount < 3)
        Fail(QStringLiteral("Table record has %1 lines, too few").arg(header.LineCount));
    if (FDepth >= kRVFMaxTableDepth)
        Fail(QStringLiteral("Tables nest deeper than %1 levels").arg(kRVFMaxTableDepth));
    TRVItem item;
    item.Type = TRVItemType::Table;
    Place(item, Resolve(header, true), header);
    item.Text = DecodeName(ReadLine());
    for (int line = 3; line < header.LineCount; ++line)
        ReadExtra(item);
    ReadLine();
    const qsizetype streamStart = FPosition;
    const QByteArray stream = ReadBody(header.ReadType == kBinary);
    try {
        item.Table = ReadTableStream(stream);
    } catch (const EReadError& error) {
        // Resets the position so the error's offset points at the start of the table stream.
        FPosition = streamStart;
        Fail(QStringLiteral("Table stream: %1").arg(error.Message()));
    }
    Append(document, std::move(item));
}

// Integers become colors by truncation and identifiers go through IdentToColor; other value types
// give nullopt.
std::optional<TColor> ColorValue(const TPropertyValue& value)
{
    if (value.IsInteger())
        return ToColor(value.Integer);
    if (value.Type == TValueType::vaIdent)
        return IdentToColor(value.Text);
    return std::nullopt;
}

std::optional<int> IntegerValue(const TPropertyValue& value, int low, int high)
{
    if (value.IsInteger())
        return ClampToInt(value.Integer, low, high);
    return std::nullopt;
}

// An enumeration stored as an identifier or as its ordinal.
template <typename T, size_t N>
std::optional<T> EnumValue(const TPropertyValue& value, const char* const (&names)[N])
{
    if (value.IsInteger() && value.Integer >= 0 && value.Integer < qint64(N))
        return T(value.Integer);
    if (value.Type == TValueType::vaIdent)
        for (size_t i = 0; i < N; ++i)
            if (value.Text == QLatin1String(names[i]))
                return T(i);
    return std::nullopt;
}

// Each name's position is cast to the enum, so the order must follow the enum's.
const char* const kCellVAlignNames[] = { "rvcTop", "rvcMiddle", "rvcBottom", "rvcDefault" };
const char* const kBorderStyleNames[] = { "rvtbRaised", "rvtbLowered", "rvtbColor", "rvtbRaisedColor",
                                          "rvtbLoweredColor" };

constexpr int kMaxMeasure = 10000;

// Unknown names are ignored, and values of the wrong type leave the field as it was. BestWidth
// allows down to -100, and HeadingRowCount is clamped to the rows the table actually has.
void ApplyTableProperty(TRVTable& table, const TProperty& property)
{
    const QString& name = property.Name;
    const TPropertyValue& value = property.Value;
    const auto setInteger = [&value](int& field, int low, int high) {
        if (const std::optional<int> number = IntegerValue(value, low, high))
            field = *number;
    };
    const auto setColor = [&value](TColor& field) {
        if (const std::optional<TColor> color = ColorValue(value))
            field = *color;
    };
    const auto setBorderStyle = [&value](TRVTableBorderStyle& field) {
        if (const auto style = EnumValue<TRVTableBorderStyle>(value, kBorderStyleNames))
            field = *style;
    };
    if (name == u"T.BorderWidth")
        setInteger(table.BorderWidth, 0, kMaxMeasure);
    else if (name == u"T.CellPadding")
        setInteger(table.CellPadding, 0, kMaxMeasure);
    else if (name == u"T.CellHSpacing")
        setInteger(table.CellHSpacing, 0, kMaxMeasure);
    else if (name == u"T.CellVSpacing")
        setInteger(table.CellVSpacing, 0, kMaxMeasure);
    else if (name == u"T.BorderHSpacing")
        setInteger(table.BorderHSpacing, 0, kMaxMeasure);
    else if (name == u"T.BorderVSpacing")
        setInteger(table.BorderVSpacing, 0, kMaxMeasure);
    else if (name == u"T.CellBorderWidth")
        setInteger(table.CellBorderWidth, 0, kMaxMeasure);
    else if (name == u"T.BestWidth")
        setInteger(table.BestWidth, -100, kMaxMeasure);
    else if (name == u"T.HeadingRowCount")
        setInteger(table.HeadingRowCount, 0, table.RowCount());
    else if (name == u"T.Color")
        setColor(table.Color);
    else if (name == u"T.BorderColor")
        setColor(table.BorderColor);
    else if (name == u"T.CellBorderColor")
        setColor(table.CellBorderColor);
    else if (name == u"T.BorderStyle")
        setBorderStyle(table.BorderStyle);
    else if (name == u"T.CellBorderStyle")
        setBorderStyle(table.CellBorderStyle);
    else if (name == u"RowVAlign" && value.Type == TValueType::vaList) {
        // A new list replaces the old one. Entries past the row count are dropped, and unreadable
        // entries become rvcDefault.
        table.RowVAlign.clear();
        for (const TPropertyValue& row : value.List) {
            if (int(table.RowVAlign.size()) >= table.RowCount())
                break;
            table.RowVAlign.push_back(EnumValue<TRVCellVAlign>(row, kCellVAlignNames).value_or(TRVCellVAlign::rvcDefault));
        }
    }
}

// Reads a signature, an optional flags byte with an optional integer, a class name that must be
// TRVTableSW and a second short string, then properties until a zero byte. The cell grid arrives
// as the "C" property and is read in place.
std::unique_ptr<TRVTable> TRVFParser::ReadTableStream(const QByteArray& stream)
{
    TComponentReader reader(stream);
    reader.ReadSignature();
    if ((reader.PeekByte() & 0xF0) == 0xF0) {
        const uint8_t flags = reader.ReadByte();
        if (flags & 0x02)
            reader.ReadInteger();
    }
    const QString className = reader.ReadShortString();
    if (className != u"TRVTableSW")
        throw EReadError(QStringLiteral("Unexpected table class \"%1\"").arg(className));
    reader.ReadShortString();

    // Other properties are applied only after the grid is read, so row-based clamps use the final
    // row count whatever order the stream uses.
    std::vector<TProperty> properties;
    std::unique_ptr<TRVTable> table;
    while (reader.PeekByte() != 0) {
        TProperty property;
        property.Name = reader.ReadShortString();
        if (property.Name == u"C") {
            if (table)
                throw EReadError(QStringLiteral("Table cells stored twice"));
            table = ReadCells(reader);
            continue;
        }
        property.Value = reader.ReadValue();
        properties.push_back(std::move(property));
    }
    reader.ReadByte();

    // A stream without cells gives an empty 0 × 0 table.
    if (!table)
        table = std::make_unique<TRVTable>(0, 0);
    for (const TProperty& property : properties)
        ApplyTableProperty(*table, property);
    return table;
}

// A row count of 0 means an empty table with no column count stored. Otherwise the cell count may
// not exceed the bytes left in the stream or the shared cell budget; a 3 × 4 grid needs at least
// 12 bytes.
std::unique_ptr<TRVTable> TRVFParser::ReadCells(TComponentReader& reader)
{
    const int64_t rowCount = reader.ReadInteger();
    if (rowCount == 0)
        return std::make_unique<TRVTable>(0, 0);
    const int64_t colCount = reader.ReadInteger();
    if (rowCount < 0 || rowCount > kMaxTableSide || colCount < 1 || colCount > kMaxTableSide)
        throw EReadError(QStringLiteral("Table of %1 × %2 cells").arg(rowCount).arg(colCount));
    const int64_t cellCount = rowCount * colCount;
    if (cellCount > reader.Remaining())
        throw EReadError(QStringLiteral("Table of %1 × %2 cells in %3 bytes")
                             .arg(rowCount)
                             .arg(colCount)
                             .arg(reader.Remaining()));
    if (cellCount > FContext.MaxCells - FContext.Cells)
        throw EReadError(QStringLiteral("The document has more than %1 table cells, one per byte")
                             .arg(FContext.MaxCells));
    FContext.Cells += cellCount;
    auto table = std::make_unique<TRVTable>(int(rowCount), int(colCount));
    const int rows = table->RowCount();
    const int cols = table->ColCount();

    if (reader.ReadValueType() != TValueType::vaList)
        throw EReadError(QStringLiteral("Invalid stream format"));
    // Uncovered cells are read in row-major order, each as column span, row span and a component.
    // A zero byte ends the list early, and the cells not reached stay empty.
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            if (table->Cell(r, c).Covered)
                continue;
            if (reader.PeekByte() == 0)
                break;
            const int64_t colSpan = reader.ReadInteger();
            const int64_t rowSpan = reader.ReadInteger();
            TComponentObject object = reader.ReadComponent();
            // Cell properties, including any nested document, are applied before the spans are
            // worked out.
            TRVTableCell& target = table->Cell(r, c);
            ApplyCellProperties(target, object.Properties);

            // Spans stop at the grid's edge and at cells an earlier span covers.
            int width = 1;
            // Example in a 3 × 3 grid: (0,0) with spans 2 and 2 covers (0,1), (1,0) and (1,1). A
            // row span of 5 at (0,2) clamps to 3 rows and covers (1,2) and (2,2).
            while (width < std::clamp<int64_t>(colSpan, 1, cols - c) && !table->Cell(r, c + width).Covered)
                ++width;
            int height = 1;
            while (height < std::clamp<int64_t>(rowSpan, 1, rows - r)) {
                bool free = true;
                for (int x = c; x < c + width && free; ++x)
                    free = !table->Cell(r + height, x).Covered;
                if (!free)
                    break;
                ++height;
            }
            target.ColSpan = width;
            target.RowSpan = height;
            for (int y = r; y < r + height; ++y)
                for (int x = c; x < c + width; ++x)
                    if (y != r || x != c)
                        table->Cell(y, x).Covered = true;
        }
    }
    // The list must end here; any other byte means the stream holds more cells than the grid.
    if (reader.ReadByte() != 0)
        throw EReadError(QStringLiteral("More cells than the table has"));
    return table;
}

// Cell properties are set by name, and values of the wrong type keep the old value. C.Data is the
// exception: it must be binary, with a 4-byte length, and it holds a document read by a nested
// parser at the next depth.
void TRVFParser::ApplyCellProperties(TRVTableCell& cell, std::vector<TProperty>& properties)
{
    for (TProperty& property : properties) {
        const QString& name = property.Name;
        TPropertyValue& value = property.Value;
        if (name == u"C.Color") {
            cell.Color = ColorValue(value).value_or(cell.Color);
        } else if (name == u"C.BorderColor") {
            cell.BorderColor = ColorValue(value).value_or(cell.BorderColor);
        } else if (name == u"C.BestWidth") {
            cell.BestWidth = IntegerValue(value, -100, kMaxMeasure).value_or(cell.BestWidth);
        } else if (name == u"C.BestHeight") {
            cell.BestHeight = IntegerValue(value, 0, kMaxMeasure).value_or(cell.BestHeight);
        } else if (name == u"C.VAlign") {
            cell.VAlign = EnumValue<TRVCellVAlign>(value, kCellVAlignNames).value_or(cell.VAlign);
        } else if (name.startsWith(u"C.VisibleBorders.") && value.IsBoolean()) {
            // Skips the 17 characters of the "C.VisibleBorders." prefix.
            const QStringView side = QStringView(name).mid(17);
            if (side == u"Left")
                cell.VisibleBorders.Left = value.Integer;
            else if (side == u"Top")
                cell.VisibleBorders.Top = value.Integer;
            else if (side == u"Right")
                cell.VisibleBorders.Right = value.Integer;
            else if (side == u"Bottom")
                cell.VisibleBorders.Bottom = value.Integer;
        } else if (name == u"C.Data") {
            if (value.Type != TValueType::vaBinary)
                throw EReadError(QStringLiteral("Cell data is not binary"));
            const QByteArray& payload = value.Binary;
            if (payload.size() < 4)
                throw EReadError(QStringLiteral("Cell data cut short"));
            const uint32_t length = LittleEndian32(payload.constData());
            if (length > uint64_t(payload.size() - 4))
                throw EReadError(QStringLiteral("Cell data of %1 bytes is longer than its value").arg(length));
            // Views the payload without copying; bytes after the stated length are ignored.
            TRVFParser nested(QByteArray::fromRawData(payload.constData() + 4, qsizetype(length)), FContext,
                              FDepth + 1);
            // Cleared first, so a repeated C.Data leaves only the last document.
            cell.Document.Clear();
            nested.Parse(cell.Document);
        }
    }
}

// Reads records until the data is used up. Blank lines are skipped and every other line must be a
// valid header.
void TRVFParser::Parse(TRVDocument& document)
{
    while (FPosition < FSize) {
        const QByteArrayView line = ReadLine();
        if (IsBlank(line))
            continue;
        const THeader header = ParseHeader(line);
        switch (header.StyleNo) {
        case kVersion:
            FHasOptions = true;
            // A third number of 1 switches names and tags to UTF-8.
            FUtf8 = header.ExtraAt(2, 0) == 1;
            break;
        case kBreak: ReadBreak(header, document); break;
        case kCheckpoint:
            // A checkpoint takes its name from its first line and its flags from the first two
            // numbers after the tag. The remaining lines are skipped, and it attaches to the next
            // appended item.
            FPendingCheckpoint = TRVCheckpoint { header.LineCount > 0 ? DecodeName(ReadLine()) : QString(),
                DecodeName(header.Tag), header.ExtraAt(0, 0) != 0, header.ExtraAt(1, 0) != 0 };
            SkipLines(header.LineCount - 1, header.ReadType == kBinary);
            break;
        case kPicture: ReadPicture(header, document, TRVItemType::Picture); break;
        case kHotPicture: ReadPicture(header, document, TRVItemType::HotPicture); break;
        case kHotSpot: ReadImageListItem(header, document, TRVItemType::HotSpot); break;
        case kBullet: ReadImageListItem(header, document, TRVItemType::Bullet); break;
        case kControl: {
            // Controls are not read. If the control's position would start a paragraph or a line,
            // it is kept for the next item.
            const TPosition position = Resolve(header, false);
            if (position.How != TPlacement::Continue)
                FPendingStart = position;
            SkipLines(header.LineCount, header.ReadType == kBinary);
            break;
        }
        case kBackground:
            // The color is the second number after the tag.
            if (header.ExtraCount >= 2)
                document.BackgroundColor = ToColor(header.Extra[1]);
            SkipLines(header.LineCount, header.ReadType == kBinary);
            break;
        case kListMarker: ReadListMarker(header, document); break;
        case kTab: ReadTab(header, document); break;
        case kTable: ReadTable(header, document); break;
        default:
            if (header.StyleNo >= 0)
                ReadText(header, document);
            else
                SkipLines(header.LineCount, header.ReadType == kBinary);
            break;
        }
    }
}

} // namespace

// Matches the leading bytes against fixed signatures. Data too short for every signature, empty
// data included, gives Unknown.
TRVPictureFormat DetectPictureFormat(const QByteArray& data)
{
    const auto startsWith = [&data](const char* bytes, qsizetype size) {
        return data.size() >= size && std::memcmp(data.constData(), bytes, size_t(size)) == 0;
    };
    if (startsWith("BM", 2))
        return TRVPictureFormat::Bmp;
    if (startsWith("\xFF\xD8\xFF", 3))
        return TRVPictureFormat::Jpeg;
    if (startsWith("GIF8", 4))
        return TRVPictureFormat::Gif;
    if (startsWith("\x89PNG", 4))
        return TRVPictureFormat::Png;
    if (startsWith("\xD7\xCD\xC6\x9A", 4) || startsWith("\x01\x00\x09\x00", 4) || startsWith("\x02\x00\x09\x00", 4))
        return TRVPictureFormat::Wmf;
    if (startsWith("\x01\x00\x00\x00", 4) && data.size() >= 44 && std::memcmp(data.constData() + 40, " EMF", 4) == 0)
        return TRVPictureFormat::Emf;
    if (startsWith("\x00\x00\x01\x00", 4))
        return TRVPictureFormat::Ico;
    return TRVPictureFormat::Unknown;
}

// Exceptions of type Exception and allocation failures become a false result with a message.
// Otherwise a default-constructed result is returned.
TRVFReadResult ReadRVF(const QByteArray& data, TRVDocument& document, const TRVFReadOptions& options)
{
    TReadContext context(options, data.size());
    TRVFParser parser(data, context, 0);
    try {
        parser.Parse(document);
    } catch (const Exception& error) {
        return { false, error.Message() };
    } catch (const std::bad_alloc&) {
        return { false, QStringLiteral("Out of memory while reading the document") };
    }
    return {};
}
