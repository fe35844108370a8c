/*
 * Builds test fixtures for the rich-text code: a one-line-per-item text dump of a document for
 * comparing documents, a sample document with most item kinds, RVF bytes written from it, and
 * picture files in several formats. The anonymous helpers feed these, and the picture writers
 * share little-endian Put16 and Put32. Dump and DumpItem call each other, so a table's cells are
 * dumped through the same path as the top-level document, one indent level deeper for each level
 * of nesting.
 */
#include "RVFFixtures.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cstring>

namespace {

// Writes the text in double quotes so that the dump stays on one line. CR, LF, tab, quote and
// backslash get C-style escapes, and other codes below 0x20 become \x and two hex digits (U+0001
// gives \x01). Everything from 0x20 up, non-ASCII included, is copied unchanged.
QString Quote(const QString& text)
{
    QString quoted = QStringLiteral("\"");
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\r': quoted += QStringLiteral("\\r"); break;
        case '\n': quoted += QStringLiteral("\\n"); break;
        case '\t': quoted += QStringLiteral("\\t"); break;
        case '"': quoted += QStringLiteral("\\\""); break;
        case '\\': quoted += QStringLiteral("\\\\"); break;
        default:
            if (c.unicode() < 0x20)
                quoted += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                quoted += c;
        }
    }
    return quoted + u'"';
}

QString Hex(TColor color)
{
    // Pads to eight lowercase hex digits so that every colour has the same width, for example 0xFF
    // gives 0x000000ff.
    return QStringLiteral("0x%1").arg(uint32_t(color), 8, 16, QLatin1Char('0'));
}

QString SizeText(QSize size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

QString Checksum(const QByteArray& bytes)
{
    // A 16-bit qChecksum in hex with no padding. It stands in for the raw bytes so that picture
    // contents can be compared without printing them.
    return QString::number(qChecksum(bytes), 16);
}

QString PictureText(const TRVPicture& picture)
{
    QString text = QStringLiteral(" size=") + SizeText(picture.Size);
    if (picture.Placeholder)
        text += QStringLiteral(" placeholder");
    if (!picture.Image.isNull()) {
        // Converting to ARGB32 first makes the pixel checksum depend on the pixels alone, so equal
        // pictures stored in different QImage formats still dump the same.
        const QImage argb = picture.Image.convertToFormat(QImage::Format_ARGB32);
        text += QStringLiteral(" image=") + SizeText(argb.size()) + QStringLiteral(" pixels=")
            + Checksum(QByteArray(reinterpret_cast<const char*>(argb.constBits()), argb.sizeInBytes()));
    }
    // The stored file bytes are given as their length and checksum, apart from the decoded image,
    // so a picture that keeps both shows both.
    if (!picture.Data.isEmpty())
        text += QStringLiteral(" data=%1:%2").arg(picture.Data.size()).arg(Checksum(picture.Data));
    return text;
}

void Dump(const TRVDocument& document, const QString& indent, QString& out);

void DumpItem(const TRVItem& item, int index, const QString& indent, QString& out)
{
    // Indexed by int(item.Type), so the order of these names must follow the order of
    // TRVItemType's values.
    static const char* const kTypeNames[] = { "Text",    "Break",   "Picture", "HotPicture", "HotSpot",
                                              "Bullet",  "Control", "Tab",     "ListMarker", "Table" };
    QString line = indent + QStringLiteral("#%1 %2 ").arg(index).arg(QLatin1String(kTypeNames[int(item.Type)]));
    // StartsParagraph wins over LineBreakBefore when both are set; cont means the item continues
    // the current line.
    line += item.StartsParagraph ? QStringLiteral("new") : item.LineBreakBefore ? QStringLiteral("line")
                                                                                 : QStringLiteral("cont");
    if (item.PageBreakBefore)
        line += QStringLiteral(" page");
    line += QStringLiteral(" para=%1").arg(item.ParaNo);
    switch (item.Type) {
    case TRVItemType::Text: line += QStringLiteral(" style=%1 ").arg(item.StyleNo) + Quote(item.Text); break;
    case TRVItemType::Tab: line += QStringLiteral(" style=%1").arg(item.StyleNo); break;
    case TRVItemType::Break:
        line += QStringLiteral(" color=%1 style=%2 width=%3")
                    .arg(Hex(item.BreakColor))
                    .arg(item.BreakStyle)
                    .arg(item.BreakWidth);
        break;
    case TRVItemType::Picture:
    case TRVItemType::HotPicture:
        line += u' ' + Quote(item.Text) + QStringLiteral(" valign=%1").arg(int(item.VAlign)) + PictureText(item.Picture);
        break;
    case TRVItemType::HotSpot:
    case TRVItemType::Bullet:
        line += u' ' + Quote(item.Text)
            + QStringLiteral(" image=%1 hot=%2").arg(item.ImageIndex).arg(item.HotImageIndex)
            + PictureText(item.Picture);
        break;
    case TRVItemType::Control: line += u' ' + Quote(item.Text) + QStringLiteral(" class=") + item.ControlClass; break;
    case TRVItemType::ListMarker:
        line += QStringLiteral(" list=%1 level=%2 start=%3 use=%4")
                    .arg(item.ListNo)
                    .arg(item.ListLevel)
                    .arg(item.StartFrom)
                    .arg(int(item.UseStartFrom));
        break;
    case TRVItemType::Table: {
        line += u' ' + Quote(item.Text);
        // When a Table item has no table object, only its quoted text is written.
        if (const TRVTable* table = item.Table.get())
            line += QStringLiteral(" %1x%2 color=%3 border=%4/%5/%6 cellborder=%7/%8/%9")
                        .arg(table->RowCount())
                        .arg(table->ColCount())
                        .arg(Hex(table->Color))
                        .arg(table->BorderWidth)
                        .arg(Hex(table->BorderColor))
                        .arg(int(table->BorderStyle))
                        .arg(table->CellBorderWidth)
                        .arg(Hex(table->CellBorderColor))
                        .arg(int(table->CellBorderStyle))
                + QStringLiteral(" spacing=%1,%2 cellspacing=%3,%4 padding=%5 width=%6 heading=%7")
                      .arg(table->BorderHSpacing)
                      .arg(table->BorderVSpacing)
                      .arg(table->CellHSpacing)
                      .arg(table->CellVSpacing)
                      .arg(table->CellPadding)
                      .arg(table->BestWidth)
                      .arg(table->HeadingRowCount);
        if (item.Table && !item.Table->RowVAlign.empty()) {
            QStringList rows;
            for (TRVCellVAlign vAlign : item.Table->RowVAlign)
                rows << QString::number(int(vAlign));
            line += QStringLiteral(" rowvalign=") + rows.join(u',');
        }
        break;
    }
    }
    if (!item.Tag.isEmpty())
        line += QStringLiteral(" tag=") + Quote(item.Tag);
    // The checkpoint flags are appended after a slash only when they are set, so a plain
    // checkpoint shows just its name.
    if (const std::optional<TRVCheckpoint>& checkpoint = item.Checkpoint) {
        line += QStringLiteral(" checkpoint=") + Quote(checkpoint->Name);
        if (!checkpoint->Tag.isEmpty())
            line += QStringLiteral("/tag=") + Quote(checkpoint->Tag);
        if (checkpoint->RaiseEvent)
            line += QStringLiteral("/raise");
        if (checkpoint->Persistent)
            line += QStringLiteral("/persist");
    }
    if (item.VShift)
        line += QStringLiteral(" vshift=%1").arg(item.VShift);
    if (!item.Extras.isEmpty()) {
        QStringList extras;
        // Pairs are written in the container's own iteration order, each key and value quoted.
        for (auto it = item.Extras.cbegin(); it != item.Extras.cend(); ++it)
            extras << Quote(it.key()) + u'=' + Quote(it.value());
        line += QStringLiteral(" extras{") + extras.join(u',') + u'}';
    }
    out += line + u'\n';

    // Only a Table item that holds a table gets cell lines below it. Everything else ends at its
    // single line.
    if (item.Type != TRVItemType::Table || !item.Table)
        return;
    const TRVTable& table = *item.Table;
    for (int r = 0; r < table.RowCount(); ++r)
        for (int c = 0; c < table.ColCount(); ++c) {
            const TRVTableCell& cell = table.Cell(r, c);
            // Covered cells are skipped because they belong to another cell's span, and their
            // contents would otherwise be dumped twice.
            if (cell.Covered)
                continue;
            const TRVBooleanRect& borders = cell.VisibleBorders;
            out += indent
                + QStringLiteral("  cell %1,%2 span=%3x%4 color=%5 border=%6 best=%7x%8 valign=%9")
                      .arg(r)
                      .arg(c)
                      .arg(cell.ColSpan)
                      .arg(cell.RowSpan)
                      .arg(Hex(cell.Color))
                      .arg(Hex(cell.BorderColor))
                      .arg(cell.BestWidth)
                      .arg(cell.BestHeight)
                      .arg(int(cell.VAlign))
                + QStringLiteral(" borders=%1%2%3%4\n")
                      .arg(int(borders.Left))
                      .arg(int(borders.Top))
                      .arg(int(borders.Right))
                      .arg(int(borders.Bottom));
            // The cell's own items go four spaces deeper than the table's indent, two deeper than
            // the cell line, so nesting shows in the indentation.
            Dump(cell.Document, indent + QStringLiteral("    "), out);
        }
}

void Dump(const TRVDocument& document, const QString& indent, QString& out)
{
    // The background line appears only when a colour is set, so documents without one dump only
    // their items.
    if (document.BackgroundColor != clNone)
        out += indent + QStringLiteral("background=") + Hex(document.BackgroundColor) + u'\n';
    for (int i = 0; i < document.ItemCount(); ++i)
        DumpItem(document.Items[size_t(i)], i, indent, out);
}

QImage Pattern(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, (x + y) % 2 ? qRgb(0, 0, 255) : qRgb(255, 0, 0));
    return image;
}

QByteArray Saved(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The result of save is not checked, so the caller gets whatever the buffer holds after Qt's
    // writer for that format has run.
    image.save(&buffer, format);
    return bytes;
}

void Put16(QByteArray& bytes, int value)
{
    // Low byte first. For example, 300 gives 0x2C and then 0x01. Values above 16 bits keep only
    // their low 16 bits.
    bytes += char(value & 0xFF);
    bytes += char((value >> 8) & 0xFF);
}

void Put32(QByteArray& bytes, int64_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes += char((value >> (8 * i)) & 0xFF);
}

// Red and blue in a two-colour table. The code stream restarts with a clear
// code every two pixels, so codes stay 3 bits wide and need no compression.
QByteArray GifBytes(QSize size)
{
    QByteArray bytes("GIF89a");
    Put16(bytes, size.width());
    Put16(bytes, size.height());
    bytes += QByteArray("\x80\x00\x00\xFF\x00\x00\x00\x00\xFF", 9);
    bytes += '\x2C';
    Put16(bytes, 0);
    Put16(bytes, 0);
    Put16(bytes, size.width());
    Put16(bytes, size.height());
    bytes += '\0';
    bytes += '\x02';

    QByteArray codes;
    uint32_t bits = 0;
    int bitCount = 0;
    // Packs 3-bit codes from the lowest bit upwards and moves out each full byte. For example,
    // codes 4, 0, 1 fill bits 0 to 8 to give 0x44, which is written out and leaves one bit
    // pending.
    const auto emit = [&](int code) {
        bits |= uint32_t(code) << bitCount;
        bitCount += 3;
        while (bitCount >= 8) {
            codes += char(bits & 0xFF);
            bits >>= 8;
            bitCount -= 8;
        }
    };
    const int pixels = size.width() * size.height();
    for (int i = 0; i < pixels; ++i) {
        // A clear code before each pair of pixels.
        if (i % 2 == 0)
            emit(4);
        const int x = i % size.width();
        const int y = i / size.width();
        // The pixel's table index is the parity of x + y, the same checkerboard layout that
        // Pattern draws.
        emit((x + y) % 2);
    }
    emit(5);
    // The last partial byte is flushed with its unused high bits left as zero.
    if (bitCount > 0)
        codes += char(bits & 0xFF);
    // Splits the code stream into data sub-blocks of at most 255 bytes, each led by its length.
    // 600 bytes become blocks of 255, 255 and 90, and the zero byte after them ends the image
    // data.
    for (qsizetype i = 0; i < codes.size(); i += 255) {
        const QByteArray chunk = codes.mid(i, 255);
        bytes += char(chunk.size());
        bytes += chunk;
    }
    bytes += '\0';
    bytes += '\x3B';
    return bytes;
}

QByteArray PlaceableWmfBytes(QSize size)
{
    QByteArray bytes;
    Put32(bytes, 0x9AC6CDD7);
    Put16(bytes, 0);
    Put16(bytes, 0);
    Put16(bytes, 0);
    // Size in units of 1/1440 inch, the number written two words later: 15 units per pixel gives
    // 96 pixels per inch, so 4 pixels give 60.
    Put16(bytes, size.width() * 15);
    Put16(bytes, size.height() * 15);
    Put16(bytes, 1440);
    Put32(bytes, 0);
    uint16_t checksum = 0;
    // XORs the ten little-endian 16-bit words written so far (20 bytes) and stores the result
    // right after them.
    for (int i = 0; i < 10; ++i)
        checksum ^= uint16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
    Put16(bytes, checksum);
    Put16(bytes, 1);
    Put16(bytes, 9);
    Put16(bytes, 0x0300);
    Put32(bytes, 12);
    Put16(bytes, 0);
    Put32(bytes, 3);
    Put16(bytes, 0);
    Put32(bytes, 3);
    Put16(bytes, 0);
    return bytes;
}

QByteArray EmfBytes(QSize size)
{
    QByteArray bytes;
    Put32(bytes, 1);
    Put32(bytes, 88);
    for (int value : { 0, 0, size.width() - 1, size.height() - 1 })
        Put32(bytes, value);
    // The second rectangle is the pixel size times 2540/96 with integer division, so a width of 4
    // gives 10160 / 96 = 105.
    for (int value : { 0, 0, size.width() * 2540 / 96, size.height() * 2540 / 96 })
        Put32(bytes, value);
    Put32(bytes, 0x464D4520);
    Put32(bytes, 0x10000);
    // The 108 matches the bytes written: the 88-byte first record (the same 88 written at its
    // start) plus the 20-byte record at the end, and 2 counts those two records.
    Put32(bytes, 108);
    Put32(bytes, 2);
    Put16(bytes, 1);
    Put16(bytes, 0);
    for (int value : { 0, 0, 0, 1024, 768, 320, 240 })
        Put32(bytes, value);
    for (int value : { 14, 20, 0, 16, 20 })
        Put32(bytes, value);
    return bytes;
}

QByteArray IcoBytes(QSize size)
{
    const QByteArray png = Saved(Pattern(size), "PNG");
    QByteArray bytes;
    Put16(bytes, 0);
    Put16(bytes, 1);
    Put16(bytes, 1);
    // The one-byte width and height fields take sizes of 256 or more as 0.
    bytes += char(size.width() >= 256 ? 0 : size.width());
    bytes += char(size.height() >= 256 ? 0 : size.height());
    bytes += '\0';
    bytes += '\0';
    Put16(bytes, 1);
    Put16(bytes, 32);
    Put32(bytes, png.size());
    // The image data starts at byte 22, right after the 6-byte header and the single 16-byte
    // directory entry, which is where the PNG is appended.
    Put32(bytes, 22);
    return bytes + png;
}

} // namespace

QString DumpDocument(const TRVDocument& document)
{
    QString out;
    // The top level has no indent, so its item lines start at column zero.
    Dump(document, QString(), out);
    return out;
}

TRVDocument SampleDocument()
{
    TRVDocument document;
    document.AddNL(QStringLiteral("Hello, world!"), 0, 0);
    document.AddNL(QStringLiteral(" Bold words"), 1, -1);
    const int line = document.AddNL(QStringLiteral("A new line in the same paragraph"), 2, -1);
    // The line break is set on the item after it is added, making it a second line within the same
    // paragraph as Bold words.
    document.Items[size_t(line)].LineBreakBefore = true;

    document.AddNL(QStringLiteral("Visit "), 0, 1);
    const int link = document.AddNL(QStringLiteral("the \"site\""), kSampleJumpStyle, -1,
                                    QStringLiteral("https://example.com/?q=\"rvf\"\r\nsecond line"));
    // The checkpoint is emplaced on the hyperlink item itself, so one item carries a jump style, a
    // tag with quotes and CR LF, and a checkpoint.
    document.Items[size_t(link)].Checkpoint.emplace().Name = QStringLiteral("Link anchor");
    TRVItem tab;
    tab.Type = TRVItemType::Tab;
    tab.StyleNo = 1;
    tab.ParaNo = -1;
    tab.StartsParagraph = false;
    document.AddItem(tab);
    document.AddNL(QStringLiteral("after a tab"), 0, -1);

    document.AddListMarker(0, 0, 1, true, 0);
    document.AddNL(QStringLiteral("First point"), 0, -1);

    const int page = document.AddNL(QStringLiteral("On a new page"), 4, 2);
    document.Items[size_t(page)].PageBreakBefore = true;

    const QByteArray png = PictureBytes(TPictureFormat::Png, QSize(4, 3));
    const int picture = document.AddPicture(QStringLiteral("Chart"), QImage::fromData(png, "PNG"), 8,
                                            TRVVAlign::rvvaMiddle, QSize(8, 6));
    TRVItem& pictureItem = document.Items[size_t(picture)];
    // Keeps the original PNG bytes next to the decoded image, so the picture has both Image and
    // Data for the writer and for the dump.
    pictureItem.Picture.Data = png;
    pictureItem.Extras = { { QStringLiteral("alt"), QStringLiteral("A red and blue chart") },
                           { QStringLiteral("width"), QStringLiteral("8") },
                           { QStringLiteral("height"), QStringLiteral("6") } };

    document.AddBreak(2, 0, clBtnShadow);

    auto nested = std::make_unique<TRVTable>(1, 1);
    nested->Color = clInfoBk;
    nested->BorderWidth = 0;
    nested->Cell(0, 0).Document.AddNL(QStringLiteral("Nested cell"), 1, 0);
    nested->Cell(0, 0).Color = clWhite;

    auto table = std::make_unique<TRVTable>(2, 2);
    // The outer table sets nearly every field to a value that is easy to recognise, so a round
    // trip that drops or mixes up any field changes the dump.
    table->Color = clNone;
    table->BorderWidth = 0;
    table->BorderHSpacing = 5;
    table->BorderVSpacing = 2;
    table->CellHSpacing = 0;
    table->CellVSpacing = 0;
    table->CellPadding = 4;
    table->BestWidth = 650;
    table->HeadingRowCount = 1;
    table->CellBorderStyle = TRVTableBorderStyle::rvtbColor;
    table->CellBorderColor = clBtnShadow;
    table->RowVAlign = { TRVCellVAlign::rvcMiddle, TRVCellVAlign::rvcDefault };
    TRVTableCell& first = table->Cell(0, 0);
    first.BestWidth = 21;
    first.BestHeight = 25;
    first.VAlign = TRVCellVAlign::rvcMiddle;
    first.Color = clInfoBk;
    first.VisibleBorders.Bottom = false;
    first.Document.AddNL(QStringLiteral("1."), 0, 1);
    table->Cell(0, 1).Document.AddNL(QStringLiteral("Before the nested table"), 0, 0);
    table->Cell(0, 1).Document.AddTable(QStringLiteral("Inner"), std::move(nested), 0);
    table->MergeCells(1, 0, 2, 1);
    table->Cell(1, 0).Document.AddNL(QStringLiteral("Merged \u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1"), 0, 0);
    table->Cell(1, 0).BorderColor = clRed;
    document.AddTable(QStringLiteral("ChoiceTable"), std::move(table), 0);
    // Items.back() is the table just added, which gets a tag.
    document.Items.back().Tag = QStringLiteral("1");

    // Includes a character outside the Basic Multilingual Plane, stored as a surrogate pair, next
    // to Latin, Greek and symbol characters.
    document.AddNL(QStringLiteral("Gr\u00FC\u00DFe \u2013 \u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 \u263A ")
                       + QString::fromUtf16(u"\U0001D11E"),
                   0, 0);
    // Ends with an empty paragraph so that empty text goes through writing and reading too.
    document.AddNL(QString(), 0, 0);
    return document;
}

QByteArray SampleRVF(TRVFMode mode)
{
    return WriteRVF(SampleDocument(), mode);
}

QByteArray TextRVF(const QByteArrayList& lines)
{
    QByteArray bytes;
    for (const QByteArray& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

QByteArray ShadedJpegBytes(QSize size, bool colour)
{
    QImage image(size, colour ? QImage::Format_RGB32 : QImage::Format_Grayscale8);
    for (int y = 0; y < size.height(); ++y) {
        if (colour) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            // Row y gets shade y % 256, so rows repeat every 256. Row 300 has red 44 and blue 211.
            std::fill(line, line + size.width(), qRgb(y % 256, 128, 255 - y % 256));
        } else {
            // Grayscale8 holds one byte per pixel, so a row can be filled directly with the shade.
            std::memset(image.scanLine(y), y % 256, size_t(size.width()));
        }
    }
    return Saved(image, "JPG");
}

QByteArray PictureBytes(TPictureFormat format, QSize size)
{
    switch (format) {
    case TPictureFormat::Png: return Saved(Pattern(size), "PNG");
    case TPictureFormat::Jpeg: return Saved(Pattern(size), "JPG");
    case TPictureFormat::Bmp: return Saved(Pattern(size), "BMP");
    case TPictureFormat::Gif: return GifBytes(size);
    case TPictureFormat::PlaceableWmf: return PlaceableWmfBytes(size);
    case TPictureFormat::Emf: return EmfBytes(size);
    case TPictureFormat::Ico: return IcoBytes(size);
    }
    // Reached only for a value outside the enumerators listed, and gives empty bytes.
    return {};
}
