/*
 * Turns a TRVDocument into RVF, in text or binary mode, as one byte array. TRVFWriter collects all
 * output in FOut: Write puts out the opening line and the background color, then WriteItem writes
 * each item. Each item is a header line (code, count of following lines, paragraph position, read
 * type, tag, extra numbers), followed by the lines and body it announced. A table's header carries
 * a component stream built by TableStream, and each cell's document inside it is written by a
 * fresh writer in binary mode. Body stores bytes with a 4-byte length in binary mode, or as one
 * uppercase hex line in text mode.
 */
#include "RVFWriter.h"

#include "platform/richtext/ComponentStream.h"
#include "platform/richtext/RVFReader.h"

#include <QBuffer>

#include <algorithm>
#include <span>

namespace {

// Indexed by the enum's int value through EnumName, which clamps a value outside the table to its
// first or last name.
const char* const kCellVAlignNames[] = { "rvcTop", "rvcMiddle", "rvcBottom", "rvcDefault" };
const char* const kBorderStyleNames[] = { "rvtbRaised", "rvtbLowered", "rvtbColor", "rvtbRaisedColor",
                                          "rvtbLoweredColor" };

// Names, tags and extras: UTF-8 with CR and LF as bytes 1 and 2, since a
// line end would cut the line.
QByteArray EncodeName(const QString& text)
{
    // NUL bytes are dropped, not escaped, so a name never carries one into the output.
    QByteArray bytes = text.toUtf8();
    bytes.replace('\r', '\x01').replace('\n', '\x02');
    bytes.replace('\0', QByteArray());
    return bytes;
}

// An empty tag is written as 0, any other is quoted with inner quotes doubled: the tag a"b becomes
// "a""b".
QByteArray EncodeTag(const QString& tag)
{
    if (tag.isEmpty())
        return "0";
    return '"' + EncodeName(tag).replace('"', "\"\"") + '"';
}

// Low byte first, one pair per QChar: U+00E9 becomes E9 00, and a surrogate pair stays as two
// units.
QByteArray Utf16LE(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// Least significant byte first: 300 becomes 2C 01 00 00.
QByteArray LittleEndian32(uint32_t value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(value >> (8 * i));
    return bytes;
}

// Readers take 8-bit text in the code page of its text style's character
// set, which the writer does not know: only ASCII reads the same in all.
bool IsPlainAscii(const QString& text)
{
    // CR, LF and NUL are excluded even though they are ASCII, because the text is written as one
    // line. Empty text counts as ASCII and gives an empty line.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() < 0x80 && c != u'\r' && c != u'\n' && c != u'\0';
    });
}

// Picture extras that the writer takes from the item's fields: the shift
// always, the size when it is written.
const char* const kPictureFieldExtras[] = { "vshift", "width", "height" };

// Extras that the writer writes from the item's own fields instead.
bool IsLeftOut(const QString& key, std::span<const char* const> leaveOut)
{
    // Keys match the names whatever their case, so an extra named Width is also left out.
    return std::any_of(leaveOut.begin(), leaveOut.end(),
        [&key](const char* name) { return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; });
}

template <size_t N>
QLatin1String EnumName(const char* const (&names)[N], int value)
{
    return QLatin1String(names[std::clamp(value, 0, int(N) - 1)]);
}

// Unknown and BMP data both fall to TBitmap.
const char* PictureClassName(TRVPictureFormat format)
{
    switch (format) {
    case TRVPictureFormat::Png: return "TPNGImage";
    case TRVPictureFormat::Jpeg: return "TJPEGImage";
    case TRVPictureFormat::Gif: return "TGIFImage";
    case TRVPictureFormat::Wmf:
    case TRVPictureFormat::Emf: return "TMetafile";
    case TRVPictureFormat::Ico: return "TIcon";
    default: return "TBitmap";
    }
}

class TRVFWriter
{
public:
    explicit TRVFWriter(TRVFMode mode)
        : FMode(mode)
    {
    }

    QByteArray Write(const TRVDocument& document);

private:
    // Options bits as this writer sets them: 1 continues the paragraph, 2 breaks the page, 4
    // breaks the line, 8 marks Unicode text.
    struct TPosition
    {
        int ParaNo;
        int Options;
    };

    // Every line ends in CR LF, in both modes.
    void Line(const QByteArray& line) { FOut += line + "\r\n"; }
    void Header(int code, qsizetype lineCount, TPosition position, int readType, const QString& tag,
                std::initializer_list<qint64> extra = {});
    void Body(const QByteArray& bytes);
    void Extras(const QMap<QString, QString>& extras, std::span<const char* const> leaveOut = {});
    static TPosition Position(const TRVItem& item, bool alwaysNewParagraph);

    void WriteItem(const TRVItem& item);
    void WriteText(const TRVItem& item);
    void WritePicture(const TRVItem& item);
    void WriteTable(const TRVItem& item);
    static QByteArray TableStream(const TRVTable& table);

    TRVFMode FMode;
    QByteArray FOut;
};

// A text item with style 0 and tag "" that starts paragraph 0 gives "0 1 0 0 0 0". The extras are
// appended after the tag in the order given.
void TRVFWriter::Header(int code, qsizetype lineCount, TPosition position, int readType, const QString& tag,
                        std::initializer_list<qint64> extra)
{
    QByteArray line = QByteArray::number(code) + ' ' + QByteArray::number(lineCount) + ' '
        + QByteArray::number(position.ParaNo) + ' ' + QByteArray::number(position.Options) + ' '
        + QByteArray::number(readType) + ' ' + EncodeTag(tag);
    for (qint64 value : extra)
        line += ' ' + QByteArray::number(value);
    Line(line);
}

// In binary mode the body is not a line and has no line end after it, but headers still count it
// as one line.
void TRVFWriter::Body(const QByteArray& bytes)
{
    if (FMode == TRVFMode::Binary)
        FOut += LittleEndian32(uint32_t(bytes.size())) + bytes;
    else
        Line(bytes.toHex().toUpper());
}

// QMap visits keys in sorted order, so the extras always come out sorted by key.
void TRVFWriter::Extras(const QMap<QString, QString>& extras, std::span<const char* const> leaveOut)
{
    for (auto it = extras.cbegin(); it != extras.cend(); ++it)
        if (!IsLeftOut(it.key(), leaveOut))
            Line(EncodeName(it.key() + u'=' + it.value()));
}

// Paragraph numbers below 0 are written as 0. A page break is only kept when the item starts a
// paragraph. An item that neither starts a paragraph nor breaks the line gives { -1, 1 }, and its
// page break flag is dropped.
TRVFWriter::TPosition TRVFWriter::Position(const TRVItem& item, bool alwaysNewParagraph)
{
    const int pageBreak = item.PageBreakBefore ? 2 : 0;
    if (item.StartsParagraph || alwaysNewParagraph)
        return { std::max(item.ParaNo, 0), pageBreak };
    if (item.LineBreakBefore)
        return { std::max(item.ParaNo, 0), 4 };
    return { -1, 1 };
}

// Text takes one of three forms. ASCII is written as one Latin-1 line with read type 0. Other text
// gets option 8 and is either raw UTF-16LE in binary mode or hex of UTF-16LE with read type 3: "é"
// gives the line E900.
void TRVFWriter::WriteText(const TRVItem& item)
{
    TPosition position = Position(item, false);
    // A negative number would name another kind of item.
    const int styleNo = std::max(item.StyleNo, 0);
    if (IsPlainAscii(item.Text)) {
        Header(styleNo, 1, position, 0, item.Tag);
        Line(item.Text.toLatin1());
        return;
    }
    position.Options |= 8;
    // Raw text ends at U+2029, so text holding that character or NUL would be cut short and must
    // go as hex.
    const bool rawFits = !item.Text.contains(QChar(0x2029)) && !item.Text.contains(QChar(0));
    if (FMode == TRVFMode::Binary && rawFits) {
        Header(styleNo, 1, position, 0, item.Tag);
        // No CR LF follows the raw text: the bytes 29 20 (U+2029) end it.
        FOut += Utf16LE(item.Text) + QByteArray("\x29\x20", 2);
    } else {
        Header(styleNo, 1, position, 3, item.Tag);
        Line(Utf16LE(item.Text).toHex().toUpper());
    }
}

void TRVFWriter::WritePicture(const TRVItem& item)
{
    const TRVPicture& picture = item.Picture;
    QByteArray data = picture.Data;
    // A picture with an image but no file bytes is saved as PNG, so the class name taken from the
    // bytes is TPNGImage.
    if (data.isEmpty() && !picture.Image.isNull()) {
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        ShownPicture(picture).save(&buffer, "PNG");
    }
    const QSize ownSize = picture.Image.isNull() ? QSize() : picture.Image.size();
    // A size the document stated stays among the extras as read, even when
    // it is the picture's own; one set since is written in its place.
    const bool writeSize = picture.Size.isValid() && !picture.Size.isEmpty() && picture.Size != ownSize;
    const std::span<const char* const> leaveOut(kPictureFieldExtras, writeSize ? 3 : 1);
    const int code = item.Type == TRVItemType::HotPicture ? -10 : -3;
    // The same IsLeftOut test as in Extras, so the count in the header matches the extra lines
    // that are written.
    const qsizetype extras = std::count_if(item.Extras.keyBegin(), item.Extras.keyEnd(),
        [&leaveOut](const QString& key) { return !IsLeftOut(key, leaveOut); });
    // The 2 is the name and class lines. For example, no extras, a size that is written, no shift
    // and some data give 2+0+2+0+1 = 5.
    const qsizetype lineCount = 2 + extras + (writeSize ? 2 : 0) + (item.VShift ? 1 : 0) + (data.isEmpty() ? 0 : 1);
    // Read type 1 means no body follows, 2 a length-prefixed binary body, 0 a hex line.
    const int readType = data.isEmpty() ? 1 : FMode == TRVFMode::Binary ? 2 : 0;
    Header(code, lineCount, Position(item, false), readType, item.Tag, { int(item.VAlign) });
    Line(EncodeName(item.Text));
    Line(PictureClassName(DetectPictureFormat(data)));
    Extras(item.Extras, leaveOut);
    if (writeSize) {
        Line("width=" + QByteArray::number(picture.Size.width()));
        Line("height=" + QByteArray::number(picture.Size.height()));
    }
    if (item.VShift)
        Line("vshift=" + QByteArray::number(item.VShift));
    if (!data.isEmpty())
        Body(data);
}

// The table becomes a component stream: signature, class TRVTableSW, empty name, table properties,
// then C with the grid. The grid is the row count, the column count and a list of cells in
// row-major order. Each cell is its ColSpan, its RowSpan and a TD component.
QByteArray TRVFWriter::TableStream(const TRVTable& table)
{
    TComponentWriter writer;
    writer.WriteSignature();
    writer.WriteShortString(QStringLiteral("TRVTableSW"));
    writer.WriteShortString(QString());
    const auto integer = [&writer](const char* name, qint64 value) {
        writer.WriteProperty(QLatin1String(name), TPropertyValue::FromInteger(value));
    };
    const auto ident = [&writer](const char* name, QLatin1String value) {
        writer.WriteProperty(QLatin1String(name), TPropertyValue::FromIdent(value));
    };
    integer("T.BorderWidth", table.BorderWidth);
    integer("T.CellPadding", table.CellPadding);
    integer("T.CellHSpacing", table.CellHSpacing);
    integer("T.CellVSpacing", table.CellVSpacing);
    integer("T.BorderHSpacing", table.BorderHSpacing);
    integer("T.BorderVSpacing", table.BorderVSpacing);
    integer("T.CellBorderWidth", table.CellBorderWidth);
    integer("T.Color", table.Color);
    integer("T.BorderColor", table.BorderColor);
    integer("T.CellBorderColor", table.CellBorderColor);
    ident("T.BorderStyle", EnumName(kBorderStyleNames, int(table.BorderStyle)));
    ident("T.CellBorderStyle", EnumName(kBorderStyleNames, int(table.CellBorderStyle)));
    integer("T.BestWidth", table.BestWidth);
    integer("T.HeadingRowCount", table.HeadingRowCount);

    writer.WriteShortString(QStringLiteral("C"));
    // When either dimension is 0, only a row count of 0 is written, with no column count and no
    // cell list: a 3×0 table gives 0.
    const bool empty = table.RowCount() == 0 || table.ColCount() == 0;
    writer.WriteValue(TPropertyValue::FromInteger(empty ? 0 : table.RowCount()));
    if (!empty) {
        writer.WriteValue(TPropertyValue::FromInteger(table.ColCount()));
        writer.WriteByte(uint8_t(TValueType::vaList));
        for (int r = 0; r < table.RowCount(); ++r)
            for (int c = 0; c < table.ColCount(); ++c) {
                const TRVTableCell& cell = table.Cell(r, c);
                // Cells covered by another cell's span are not listed: a 2×2 table whose top-left
                // cell spans two columns lists three cells.
                if (cell.Covered)
                    continue;
                writer.WriteValue(TPropertyValue::FromInteger(cell.ColSpan));
                writer.WriteValue(TPropertyValue::FromInteger(cell.RowSpan));
                TComponentObject data;
                data.ClassName = QStringLiteral("TD");
                const auto add = [&data](const char* name, TPropertyValue value) {
                    data.Properties.push_back({ QLatin1String(name), std::move(value) });
                };
                add("C.Color", TPropertyValue::FromInteger(cell.Color));
                add("C.BorderColor", TPropertyValue::FromInteger(cell.BorderColor));
                add("C.BestWidth", TPropertyValue::FromInteger(cell.BestWidth));
                add("C.BestHeight", TPropertyValue::FromInteger(cell.BestHeight));
                add("C.VAlign", TPropertyValue::FromIdent(EnumName(kCellVAlignNames, int(cell.VAlign))));
                add("C.VisibleBorders.Left", TPropertyValue::FromBoolean(cell.VisibleBorders.Left));
                add("C.VisibleBorders.Top", TPropertyValue::FromBoolean(cell.VisibleBorders.Top));
                add("C.VisibleBorders.Right", TPropertyValue::FromBoolean(cell.VisibleBorders.Right));
                add("C.VisibleBorders.Bottom", TPropertyValue::FromBoolean(cell.VisibleBorders.Bottom));
                // Binary inside: hex of hex would double the size at every nesting level.
                const QByteArray document = TRVFWriter(TRVFMode::Binary).Write(cell.Document);
                add("C.Data", TPropertyValue::FromBinary(LittleEndian32(uint32_t(document.size())) + document));
                writer.WriteComponent(data);
            }
        // The 0 byte closes the list opened by vaList.
        writer.WriteByte(0);
    }
    if (!table.RowVAlign.empty()) {
        TPropertyValue rows;
        rows.Type = TValueType::vaList;
        for (TRVCellVAlign vAlign : table.RowVAlign)
            rows.List.push_back(TPropertyValue::FromIdent(EnumName(kCellVAlignNames, int(vAlign))));
        writer.WriteProperty(QStringLiteral("RowVAlign"), rows);
    }
    writer.WriteEnd();
    writer.WriteEnd();
    return writer.Bytes();
}

void TRVFWriter::WriteTable(const TRVItem& item)
{
    // An item without a table is written as a 0×0 table, so the header is still followed by a
    // table stream.
    const QByteArray stream = TableStream(item.Table ? *item.Table : TRVTable(0, 0));
    Header(-60, 3 + item.Extras.size(), Position(item, true), FMode == TRVFMode::Binary ? 2 : 0, item.Tag);
    Line(EncodeName(item.Text));
    Extras(item.Extras);
    Line("1");
    Body(stream);
}

void TRVFWriter::WriteItem(const TRVItem& item)
{
    // A checkpoint is its own -2 header with its tag, its raise-event and persistent flags and a
    // name line, written just before the item it belongs to.
    if (const std::optional<TRVCheckpoint>& checkpoint = item.Checkpoint) {
        Header(-2, 1, { 0, 0 }, 0, checkpoint->Tag, { checkpoint->RaiseEvent ? 1 : 0, checkpoint->Persistent ? 1 : 0 });
        Line(EncodeName(checkpoint->Name));
    }
    switch (item.Type) {
    case TRVItemType::Text: WriteText(item); break;
    case TRVItemType::Break:
        // Breaks have no name line, so the line count is just the extras. The color, style and
        // width ride in the header.
        Header(-1, item.Extras.size(), Position(item, true), 0, item.Tag,
               { item.BreakColor, item.BreakStyle, item.BreakWidth });
        Extras(item.Extras);
        break;
    case TRVItemType::Picture:
    case TRVItemType::HotPicture: WritePicture(item); break;
    case TRVItemType::HotSpot:
        Header(-4, 1 + item.Extras.size(), Position(item, false), 0, item.Tag,
               { 0, item.ImageIndex, item.HotImageIndex });
        Line(EncodeName(item.Text));
        Extras(item.Extras);
        break;
    case TRVItemType::Bullet:
        Header(-6, 1 + item.Extras.size(), Position(item, false), 0, item.Tag, { 0, item.ImageIndex });
        Line(EncodeName(item.Text));
        Extras(item.Extras);
        break;
    case TRVItemType::Control:
        // Only the control's name and class line are written, with read type 1 and no body.
        Header(-5, 2, Position(item, false), 1, item.Tag, { int(item.VAlign) });
        Line(EncodeName(item.Text));
        Line(EncodeName(item.ControlClass));
        break;
    // A tab has no following lines. Its style number is an extra, and unlike text it is not
    // clamped to 0.
    case TRVItemType::Tab: Header(-12, 0, Position(item, false), 0, item.Tag, { item.StyleNo }); break;
    case TRVItemType::ListMarker:
        // List markers always start a paragraph. Their list number, level, start value and start
        // flag are in the header.
        Header(-11, item.Extras.size(), Position(item, true), 0, item.Tag,
               { item.ListNo, item.ListLevel, item.StartFrom, item.UseStartFrom ? 1 : 0 });
        Extras(item.Extras);
        break;
    case TRVItemType::Table: WriteTable(item); break;
    }
}

QByteArray TRVFWriter::Write(const TRVDocument& document)
{
    Line("-8 1 3 1");
    // A background of clNone is not written at all.
    if (document.BackgroundColor != clNone)
        Header(-7, 0, { 0, 0 }, 0, QString(), { 0, document.BackgroundColor });
    for (const TRVItem& item : document.Items)
        WriteItem(item);
    return FOut;
}

} // namespace

QByteArray WriteRVF(const TRVDocument& document, TRVFMode mode)
{
    // A fresh writer is used for each call because FOut only grows: a second Write on the same
    // writer would append a second document.
    return TRVFWriter(mode).Write(document);
}
