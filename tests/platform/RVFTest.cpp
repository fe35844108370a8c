/*
 * Tests reading and writing RVF documents, a line-based format with a text mode and a binary mode,
 * through ReadRVF and WriteRVF. DumpDocument renders a document as the lines the expectations
 * compare. Hand-written inputs pin how each record kind is read, and fixture documents check that
 * both modes carry the same content and that writing gives back what was read. Tables travel as a
 * component stream, built by hand or with TComponentWriter. Hostile, truncated and randomly
 * corrupted inputs must fail with a message, keep the items read before the fault, and cost no
 * more than the input's size allows.
 */
#include "platform/AnsiCodePage.h"
#include "platform/richtext/ComponentStream.h"
#include "platform/richtext/RVFReader.h"
#include "platform/richtext/RVFWriter.h"
#include "platform/richtext/RVTextDocument.h"
#include "tests/support/Bytes.h"
#include "tests/support/RVFFixtures.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

QDir DataDir()
{
    // QOR_SOURCE_DIR is a string literal pasted in front of the path, so the data is found in the
    // source tree wherever the test runs.
    return QDir(QStringLiteral(QOR_SOURCE_DIR "/tests/data/rvf"));
}

QByteArray DataFile(const QString& name)
{
    QFile file(DataDir().filePath(name));
    // A file that won't open fails the test but still returns, giving empty bytes.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// Text items without a style sheet, names and extras are read in the
// process's ANSI code page: the tests pin it to a known one.
class RVF : public testing::Test
{
protected:
    void SetUp() override
    {
        // Saved here and restored in TearDown, so a test that switches the code page leaves the
        // next one untouched.
        FSavedCodePage = AnsiCodePage();
        SetAnsiCodePage(QStringLiteral("CP1252"));
    }
    void TearDown() override { SetAnsiCodePage(FSavedCodePage); }

private:
    QString FSavedCodePage;
};

// One read's outcome: the document filled, ReadRVF's result, and the dump of whatever was kept.
struct TRead
{
    TRVDocument Document;
    TRVFReadResult Result;
    QString Dump;
};

TRead Read(const QByteArray& data, const TRVFReadOptions& options = {})
{
    TRead read;
    // ReadRVF appends to Document, which starts empty here; the dump is taken even when reading
    // fails, to show what was kept before the fault.
    read.Result = ReadRVF(data, read.Document, options);
    read.Dump = DumpDocument(read.Document);
    return read;
}

TRVDocument FirstItems(const TRVDocument& document, int count)
{
    TRVDocument part;
    // Copies the background and the first count items, or fewer if the document is shorter, so two
    // documents can be compared up to a point.
    part.BackgroundColor = document.BackgroundColor;
    for (int i = 0; i < count && i < document.ItemCount(); ++i)
        part.Items.push_back(document.Items[size_t(i)]);
    return part;
}

QString Lines(std::initializer_list<const char*> lines)
{
    // Every line ends with a newline, the last one included, as the dumps compared against it do.
    QString text;
    for (const char* line : lines)
        text += QString::fromUtf8(line) + u'\n';
    return text;
}

TEST_F(RVF, ReadsTheSampleFileOfTheFormatNotes)
{
    const QByteArray data = DataFile(QStringLiteral("sample.rvf"));
    // The sample must still have CR LF line ends, so a checkout that rewrote them fails here
    // rather than in the dump.
    ASSERT_TRUE(data.contains("\r\n"));
    const TRead read = Read(data);
    EXPECT_TRUE(read.Result.Ok) << read.Result.Error.toStdString();
    EXPECT_EQ(read.Dump, Lines({
                             R"(#0 Text new para=0 style=0 "Hello, world!")",
                             R"(#1 Text new para=0 style=0 "Second paragraph")",
                             R"(#2 Text cont para=0 style=1 " continued in text style 1")",
                             R"(#3 Break new para=0 color=0x1fffffff style=0 width=1)",
                             "#4 Text new para=0 style=0 \"Hi\u20AC\"",
                         }));
}

struct THandWritten
{
    const char* Name;
    QByteArray Data;
    QString Dump;
};

TEST_F(RVF, ReadsHandWrittenDocuments)
{
    // Each case is a whole document. A header's first number is the text style, or a record kind
    // when negative, as -60 for a table and -3 for a picture. The second number counts the lines
    // that follow, so "-5 2 3 0 1 0 0" takes Button1 and TButton. The third is the paragraph,
    // where -1 continues the one before ("cont" in the dump).
    const THandWritten cases[] = {
        { "Unicode text as lower-case hex, and a line per paragraph",
          TextRVF({ "-8 1 3", "0 2 0 8 3 0", "48006900ac20", "4f004b00" }),
          Lines({ "#0 Text new para=0 style=0 \"Hi\u20AC\"", R"(#1 Text new para=0 style=0 "OK")" }) },
        { "string tags with doubled quotes, bare 0 and numbers",
          TextRVF({ "-8 1 3 1", R"(0 1 0 0 0 "say ""hi"" now")", "Hello", "0 1 -1 1 0 0", " untagged", "0 1 -1 1 0 17 ",
                    "numbered", R"(0 1 -1 1 0 "")", "empty" }),
          Lines({ R"(#0 Text new para=0 style=0 "Hello" tag="say \"hi\" now")",
                  R"(#1 Text cont para=0 style=0 " untagged")", R"(#2 Text cont para=0 style=0 "numbered" tag="17")",
                  R"(#3 Text cont para=0 style=0 "empty")" }) },
        { "UTF-8 tags with line ends as bytes 1 and 2",
          TextRVF({ "-8 1 3 1", "0 1 0 0 0 \"caf\xC3\xA9\x01\x02next\"", "Text" }),
          Lines({ "#0 Text new para=0 style=0 \"Text\" tag=\"caf\u00E9\\r\\nnext\"" }) },
        { "ANSI tags and text without the UTF-8 flag",
          TextRVF({ "-8 1 3", "0 1 0 0 0 \"caf\xE9\"", "na\xEFve" }),
          Lines({ "#0 Text new para=0 style=0 \"na\u00EFve\" tag=\"caf\u00E9\"" }) },
        { "the oldest layout has no item options",
          TextRVF({ "0 1 2 0 \"old\"", "First", "1 1 -1 0 0", "second" }),
          Lines({ R"(#0 Text new para=2 style=0 "First" tag="old")", R"(#1 Text cont para=2 style=1 "second")" }) },
        { "lines end with CR, LF or NUL",
          QByteArray("-8 1 3\r0 3 0 0 0 0\nA\0B\rC", 24),
          Lines({ R"(#0 Text new para=0 style=0 "A")", R"(#1 Text new para=0 style=0 "B")",
                  R"(#2 Text new para=0 style=0 "C")" }) },
        { "option 4 makes lines, option 2 a page break, ParaNo -1 after a break a new paragraph",
          TextRVF({ "-8 1 3", "0 1 1 0 0 0", "Top", "2 2 5 4 0 0", "line one", "line two", "0 1 3 2 0 0", "Paged",
                    "-1 0 0 0 0 0 255 0 2", "0 1 -1 1 0 0", "after the line", "0 1 -1 4 0 0", "and a new line" }),
          Lines({ R"(#0 Text new para=1 style=0 "Top")", R"(#1 Text line para=1 style=2 "line one")",
                  R"(#2 Text line para=1 style=2 "line two")", R"(#3 Text new page para=3 style=0 "Paged")",
                  R"(#4 Break new para=0 color=0x000000ff style=0 width=2)",
                  R"(#5 Text new para=0 style=0 "after the line")",
                  R"(#6 Text line para=0 style=0 "and a new line")" }) },
        { "a checkpoint marks the item after it; one at the end is dropped",
          TextRVF({ "-8 1 3 1", "-2 1 0 0 0 0 0 0", "Anchor", "0 1 0 0 0 0", "Marked", "-2 1 0 0 0 0 0 0", "Lost" }),
          Lines({ R"(#0 Text new para=0 style=0 "Marked" checkpoint="Anchor")" }) },
        { "tabs, list markers, bullets and hotspots",
          TextRVF({ "-8 1 3 1", "-11 1 4 0 0 0 2 1 5 1", "extra=1", "-12 0 -1 1 0 0 3", "0 1 -1 1 0 0", "Point",
                    "-6 1 -1 1 0 0 0 7", "Bullet", "-4 2 -1 1 0 \"http://x\" 0 2 3", "Spot", "width=20" }),
          Lines({ R"(#0 ListMarker new para=4 list=2 level=1 start=5 use=1 extras{"extra"="1"})",
                  R"(#1 Tab cont para=4 style=3)", R"(#2 Text cont para=4 style=0 "Point")",
                  R"(#3 Bullet cont para=4 "Bullet" image=7 hot=0 size=16x16 placeholder)",
                  R"(#4 HotSpot cont para=4 "Spot" image=2 hot=3 size=16x16 placeholder tag="http://x" extras{"width"="20"})" }) },
        { "a control is skipped but still starts its paragraph",
          TextRVF({ "-8 1 3", "0 1 0 0 0 0", "Before", "-5 2 3 0 1 0 0", "Button1", "TButton", "0 1 -1 1 0 0",
                    "after" }),
          Lines({ R"(#0 Text new para=0 style=0 "Before")", R"(#1 Text new para=3 style=0 "after")" }) },
        { "background colour, document properties and unknown records",
          TextRVF({ "-8 1 3", "-7 0 0 0 0 0 0 16777215", "-9 2 0 0 0 0 1", "5445", "5046", "-20 2 0 0 0 0", "a", "b",
                    "0 1 0 0 0 0", "Text" }),
          Lines({ "background=0x00ffffff", R"(#0 Text new para=0 style=0 "Text")" }) },
        { "the paragraph's default text style is 0 without a sheet",
          TextRVF({ "-8 1 3", "2147483647 1 0 0 0 0", "Default" }),
          Lines({ R"(#0 Text new para=0 style=0 "Default")" }) },
        { "blank lines between records and a trailing blank in headers",
          TextRVF({ "-8 1 3 ", "", "0 1 0 0 0 0 ", "Text", "" }), Lines({ R"(#0 Text new para=0 style=0 "Text")" }) },
    };
    for (const THandWritten& test : cases) {
        SCOPED_TRACE(test.Name);
        // Each case reads into a fresh document and must succeed in full.
        const TRead read = Read(test.Data);
        EXPECT_TRUE(read.Result.Ok) << read.Result.Error.toStdString();
        EXPECT_EQ(read.Dump, test.Dump);
    }
}

TEST_F(RVF, ReadsBinaryModeUnicodeLinesAndBlocks)
{
    // Header lines stay text. The Unicode text comes as little-endian UTF-16 units, while the
    // unknown record's and the picture's data each come as a four-byte little-endian length and
    // that many bytes, as LengthPrefixed builds. The unknown record is skipped by its length.
    const QByteArray data = QByteArray("-8 1 3 1\r\n0 2 0 8 0 0\r\n") + HexBytes("48 00 69 00 AC 20 29 20 4F 00 00 00")
        + "-20 2 0 0 2 0\r\nskipped\r\n" + HexBytes("03 00 00 00 0D 0A 00") + "-3 3 0 0 2 0 0\r\nPic\r\nTBitmap\r\n"
        + HexBytes("02 00 00 00 42 4D") + "0 1 0 8 0 0\r\n" + HexBytes("45 00 6E 00 64 00");
    const TRead read = Read(data);
    EXPECT_TRUE(read.Result.Ok) << read.Result.Error.toStdString();
    EXPECT_EQ(read.Dump, Lines({
                             "#0 Text new para=0 style=0 \"Hi\u20AC\"",
                             R"(#1 Text new para=0 style=0 "O")",
                             R"(#2 Picture new para=0 "Pic" valign=0 size=32x32 placeholder data=2:e370)",
                             R"(#3 Text new para=0 style=0 "End")",
                         }));
}

TEST_F(RVF, ReadsAHandWrittenTableStream)
{
    const QByteArray cellDocument = TextRVF({ "-8 1 3", "0 1 0 0 0 0", "X" });
    // Its size is asserted because the hand-written stream below spells the cell's data length out
    // in bytes.
    ASSERT_EQ(cellDocument.size(), 0x18);
    // Built in the same order TComponentWriter uses in the next test. The order is the signature,
    // the class name, an empty component name and the table's properties, then C with the grid
    // counts and a list of cells. Each cell is a span pair and a TD component whose C.Data holds a
    // length-prefixed document.
    const QByteArray stream = QByteArray("TPF0\x0ATRVTableSW") + HexBytes("00") + "\x0DT.BorderWidth"
        + HexBytes("02 03") + "\x01" "C" + HexBytes("02 01 02 01 01 02 01 02 01") + "\x02TD" + HexBytes("00")
        + "\x07" "C.Color" + HexBytes("04 FF FF FF 00") + "\x06" "C.Data" + HexBytes("0A 1C 00 00 00 18 00 00 00")
        + cellDocument + HexBytes("00 00 00 00 00");
    // Text mode carries the stream as one line of upper-case hex after the table's name and a line
    // holding 1.
    const QByteArray data = TextRVF({ "-8 1 3", "0 1 0 0 0 0", "Before", "-60 3 0 0 0 \"t\"", "Grid", "1",
                                      stream.toHex().toUpper(), "0 1 -1 1 0 0", "after" });
    const TRead read = Read(data);
    EXPECT_TRUE(read.Result.Ok) << read.Result.Error.toStdString();
    EXPECT_EQ(read.Dump,
              Lines({ R"(#0 Text new para=0 style=0 "Before")",
                      R"(#1 Table new para=0 "Grid" 1x1 color=0xff000005 border=3/0xff000008/0 cellborder=0/0xff000008/1 spacing=2,2 cellspacing=2,2 padding=1 width=0 heading=0 tag="t")",
                      R"(  cell 0,0 span=1x1 color=0x00ffffff border=0x1fffffff best=0x0 valign=3 borders=1111)",
                      R"(    #0 Text new para=0 style=0 "X")", R"(#2 Text new para=0 style=0 "after")" }));
}

// Writes one named property through the writer, taking the name as Latin-1.
void Property(TComponentWriter& writer, const char* name, const TPropertyValue& value)
{
    writer.WriteProperty(QLatin1String(name), value);
}

// Puts the document's size in front as four bytes, least significant first, so a 24-byte document
// gets 18 00 00 00 before it.
QByteArray LengthPrefixed(const QByteArray& document)
{
    QByteArray bytes;
    for (int i = 0; i < 4; ++i)
        bytes += char((document.size() >> (8 * i)) & 0xFF);
    return bytes + document;
}

TEST_F(RVF, ReadsSpansIdentifiersAndSkipsUnknownTableProperties)
{
    // The same kind of stream as the hand-written one, built call by call: the signature, the
    // class name and an empty name, then table properties, then C with the row count 2 and column
    // count 3.
    TComponentWriter writer;
    writer.WriteSignature();
    writer.WriteShortString(QStringLiteral("TRVTableSW"));
    writer.WriteShortString(QString());
    Property(writer, "T.Color", TPropertyValue::FromIdent(QStringLiteral("clInfoBk")));
    Property(writer, "T.CellBorderStyle", TPropertyValue::FromIdent(QStringLiteral("rvtbColor")));
    Property(writer, "T.VisibleBorders.Left", TPropertyValue::FromBoolean(false));
    // This property's value is a collection, and it must be skipped whole for the properties after
    // it to be read.
    TPropertyValue mystery;
    mystery.Type = TValueType::vaCollection;
    mystery.Collection.push_back({ { QStringLiteral("Inner"), TPropertyValue::FromString(QStringLiteral("x")) } });
    Property(writer, "T.Mystery", mystery);
    writer.WriteShortString(QStringLiteral("C"));
    writer.WriteValue(TPropertyValue::FromInteger(2));
    writer.WriteValue(TPropertyValue::FromInteger(3));
    writer.WriteByte(uint8_t(TValueType::vaList));
    // Writes one cell as its column span, its row span, and a TD component that carries the given
    // properties followed by C.Data with the length-prefixed document.
    const auto cell = [&writer](int colSpan, int rowSpan, const QByteArray& document,
                                std::vector<TProperty> properties) {
        writer.WriteValue(TPropertyValue::FromInteger(colSpan));
        writer.WriteValue(TPropertyValue::FromInteger(rowSpan));
        properties.push_back({ QStringLiteral("C.Data"), TPropertyValue::FromBinary(LengthPrefixed(document)) });
        writer.WriteComponent({ QStringLiteral("TD"), QString(), properties, {} });
    };
    // Row 0: a cell over two columns, then one over both rows (asking for
    // more than the grid has). Row 1: the first cell asks for three columns
    // but the third is covered.
    cell(2, 1, TextRVF({ "-8 1 3", "0 1 0 0 0 0", "Wide" }),
         { { QStringLiteral("C.VAlign"), TPropertyValue::FromIdent(QStringLiteral("rvcBottom")) },
           { QStringLiteral("C.VisibleBorders.Top"), TPropertyValue::FromBoolean(false) },
           { QStringLiteral("C.BestWidth"), TPropertyValue::FromInteger(-50) } });
    cell(1, 9, TextRVF({ "-8 1 3", "0 1 0 0 0 0", "Tall" }),
         { { QStringLiteral("C.BorderColor"), TPropertyValue::FromIdent(QStringLiteral("clRed")) } });
    cell(3, 1, TextRVF({ "-8 1 3", "0 1 0 0 0 0", "Last" }), {});
    // The zero byte ends the list of cells.
    writer.WriteByte(0);
    TPropertyValue rows;
    rows.Type = TValueType::vaList;
    // Per-row values; the dump shows the identifier rvcMiddle read as 1 and the integer 2 kept.
    rows.List = { TPropertyValue::FromIdent(QStringLiteral("rvcMiddle")), TPropertyValue::FromInteger(2) };
    Property(writer, "RowVAlign", rows);
    TPropertyValue breaks;
    breaks.Type = TValueType::vaList;
    breaks.List = { TPropertyValue::FromBoolean(true), TPropertyValue::FromBoolean(false) };
    Property(writer, "RowPageBreakBefore", breaks);
    writer.WriteEnd();
    writer.WriteEnd();

    // This time the hex is lower case, which the reader takes as well as upper case.
    const QByteArray data = TextRVF({ "-8 1 3", "-60 3 0 0 0 0", "Spans", "1", writer.Bytes().toHex() });
    const TRead read = Read(data);
    EXPECT_TRUE(read.Result.Ok) << read.Result.Error.toStdString();
    // The dump gives a cell's place as row,column and its span as columns x rows. The cell asking
    // for 9 rows at 0,2 is cut to the 2 the grid has, and row 1's first cell keeps only 2 of its 3
    // columns because the third is covered.
    EXPECT_EQ(read.Dump,
              Lines({ R"(#0 Table new para=0 "Spans" 2x3 color=0xff000018 border=1/0xff000008/0 cellborder=0/0xff000008/2 spacing=2,2 cellspacing=2,2 padding=1 width=0 heading=0 rowvalign=1,2)",
                      R"(  cell 0,0 span=2x1 color=0x1fffffff border=0x1fffffff best=-50x0 valign=2 borders=1011)",
                      R"(    #0 Text new para=0 style=0 "Wide")",
                      R"(  cell 0,2 span=1x2 color=0x1fffffff border=0x000000ff best=0x0 valign=3 borders=1111)",
                      R"(    #0 Text new para=0 style=0 "Tall")",
                      R"(  cell 1,0 span=2x1 color=0x1fffffff border=0x1fffffff best=0x0 valign=3 borders=1111)",
                      R"(    #0 Text new para=0 style=0 "Last")" }));
}

struct TPictureCase
{
    // Case fields: the name, the picture's bytes, any extra lines, whether an image must be
    // decoded, and the size expected.
    const char* Name;
    QByteArray Data;
    QByteArrayList Extras;
    bool Decoded;
    QSize Size;
    // JPEG blurs the red and blue pattern.
    bool ExactColours = true;
};

TEST_F(RVF, RecognisesPicturesByTheirFirstBytes)
{
    const QSize size(5, 4);
    const TPictureCase cases[] = {
        { "PNG", PictureBytes(TPictureFormat::Png, size), {}, true, size },
        { "JPEG", PictureBytes(TPictureFormat::Jpeg, size), {}, true, size, false },
        { "GIF", PictureBytes(TPictureFormat::Gif, size), {}, true, size },
        { "BMP", PictureBytes(TPictureFormat::Bmp, size), {}, true, size },
        { "PNG shown at a stated size", PictureBytes(TPictureFormat::Png, size), { "width=50", "height=40" }, true,
          QSize(50, 40) },
        { "placeable WMF", PictureBytes(TPictureFormat::PlaceableWmf, QSize(30, 20)), {}, false, QSize(30, 20) },
        { "EMF", PictureBytes(TPictureFormat::Emf, QSize(30, 20)), {}, false, QSize(30, 20) },
        { "EMF at a stated size", PictureBytes(TPictureFormat::Emf, QSize(30, 20)), { "width=7", "height=9" }, false,
          QSize(7, 9) },
        { "ICO", PictureBytes(TPictureFormat::Ico, QSize(24, 24)), {}, false, QSize(24, 24) },
        { "unknown bytes", QByteArray("not a picture"), {}, false, QSize(32, 32) },
        { "PNG cut in its header", PictureBytes(TPictureFormat::Png, size).left(40), {}, false, QSize(32, 32) },
        { "PNG cut in its pixels", PictureBytes(TPictureFormat::Png, size).chopped(20), {}, false, size },
        // The decoder would paint the frame on the whole 5000 x 6000 canvas.
        { "GIF on a canvas beyond the picture limit",
          PictureBytes(TPictureFormat::Gif, size).replace(6, 4, HexBytes("88 13 70 17")), {}, false, QSize(5000, 6000) },
        { "BMP announcing more pixels than its bytes could hold",
          PictureBytes(TPictureFormat::Bmp, size).left(54).replace(18, 8, HexBytes("A0 0F 00 00 A0 0F 00 00")), {},
          false, QSize(4000, 4000) },
    };
    for (const TPictureCase& test : cases) {
        SCOPED_TRACE(test.Name);
        // The line count is the two name lines, the hex line and the extras, hence 3 plus the
        // number of extras.
        QByteArrayList lines { "-8 1 3 1", "-10 " + QByteArray::number(3 + test.Extras.size()) + " 0 0 0 0 1",
                               "Picture", "TGraphic" };
        lines += test.Extras;
        lines += test.Data.toHex();
        const TRead read = Read(TextRVF(lines));
        EXPECT_TRUE(read.Result.Ok) << read.Result.Error.toStdString();
        ASSERT_EQ(read.Document.ItemCount(), 1);
        const TRVItem& item = read.Document.Items[0];
        EXPECT_EQ(item.Type, TRVItemType::HotPicture);
        EXPECT_EQ(item.VAlign, TRVVAlign::rvvaMiddle);
        EXPECT_EQ(item.Text, QStringLiteral("Picture"));
        // The bytes read are kept exactly, whether or not they were decoded.
        EXPECT_EQ(item.Picture.Data, test.Data);
        // Placeholder is set exactly when nothing was decoded. Undecoded formats still take their
        // size from their own header or the stated extras, and bytes that say nothing fall back to
        // 32 by 32.
        EXPECT_EQ(item.Picture.Placeholder, !test.Decoded);
        EXPECT_EQ(item.Picture.Size, test.Size);
        if (test.Decoded) {
            // A stated size changes only the shown size; the decoded image stays 5 by 4.
            EXPECT_EQ(item.Picture.Image.size(), size);
        }
        if (test.Decoded && test.ExactColours) {
            EXPECT_EQ(item.Picture.Image.pixel(0, 0), qRgb(255, 0, 0));
            EXPECT_EQ(item.Picture.Image.pixel(1, 0), qRgb(0, 0, 255));
        }
    }
}

TEST_F(RVF, PictureWithoutBodyIsAPlaceholderOfItsStatedSize)
{
    // No hex line follows the five lines, so the picture has no data. Its size comes from the
    // width and height extras, and all three extras are kept.
    const TRead read = Read(TextRVF({ "-8 1 3 1", "-3 5 0 0 1 0 0", "Logo", "TMetafile", "width=120", "height=80",
                                      "vshift=-35" }));
    EXPECT_TRUE(read.Result.Ok) << read.Result.Error.toStdString();
    EXPECT_EQ(read.Dump, Lines({ R"(#0 Picture new para=0 "Logo" valign=0 size=120x80 placeholder vshift=-35 extras{"height"="80","vshift"="-35","width"="120"})" }));
}

TEST_F(RVF, SampleDocumentReadsTheSameFromTextAndBinaryMode)
{
    // The reference dump comes straight from the fixture document, not from a read.
    const QString expected = DumpDocument(SampleDocument());
    const TRead text = Read(SampleRVF(TRVFMode::Text));
    const TRead binary = Read(SampleRVF(TRVFMode::Binary));
    EXPECT_TRUE(text.Result.Ok) << text.Result.Error.toStdString();
    EXPECT_TRUE(binary.Result.Ok) << binary.Result.Error.toStdString();
    EXPECT_EQ(text.Dump, expected);
    EXPECT_EQ(binary.Dump, expected);
    // The two encodings must differ, and text mode must hold no NUL byte.
    EXPECT_NE(SampleRVF(TRVFMode::Text), SampleRVF(TRVFMode::Binary));
    EXPECT_EQ(SampleRVF(TRVFMode::Text).indexOf(char(0)), -1);
}

TEST_F(RVF, ReadingAppendsToTheDocument)
{
    TRVDocument document;
    document.AddNL(QStringLiteral("Heading"), 1, 0);
    // The record read continues a paragraph, yet the dump shows it starting a new one after the
    // existing heading.
    EXPECT_TRUE(ReadRVF(TextRVF({ "-8 1 3", "0 1 -1 1 0 0", "Body" }), document).Ok);
    EXPECT_EQ(DumpDocument(document),
              Lines({ R"(#0 Text new para=0 style=1 "Heading")", R"(#1 Text new para=0 style=0 "Body")" }));
}

TEST_F(RVF, WritesTextModeLines)
{
    TRVDocument document;
    document.AddNL(QStringLiteral("Hello \u20AC"), 0, 0);
    // ParaNo -1 continues the paragraph; in the written tag the quote is doubled and CR LF becomes
    // bytes 1 and 2.
    document.AddNL(QStringLiteral(" world"), 1, -1, QStringLiteral("a\"b\r\n"));
    const int line = document.AddNL(QStringLiteral("second line"), 2, -1);
    document.Items[size_t(line)].LineBreakBefore = true;
    const int unicode = document.AddNL(QStringLiteral("Hi\u263A"), 0, 1);
    document.Items[size_t(unicode)].PageBreakBefore = true;
    // The checkpoint goes out as its own record, just before the item it marks.
    document.Items[size_t(unicode)].Checkpoint.emplace().Name = QStringLiteral("Mark");
    document.AddBreak(2, 0, clBtnShadow);
    document.AddListMarker(1, 0, 3, true, 2);
    document.BackgroundColor = clWhite;

    // The background record comes right after the header. The texts holding the euro sign and the
    // smiley are written as upper-case hex of their UTF-16 units, the others as they are.
    EXPECT_EQ(WriteRVF(document, TRVFMode::Text), TextRVF({
                                                      "-8 1 3 1",
                                                      "-7 0 0 0 0 0 0 16777215",
                                                      "0 1 0 8 3 0",
                                                      "480065006C006C006F002000AC20",
                                                      "1 1 -1 1 0 \"a\"\"b\x01\x02\"",
                                                      " world",
                                                      "2 1 0 4 0 0",
                                                      "second line",
                                                      "-2 1 0 0 0 0 0 0",
                                                      "Mark",
                                                      "0 1 1 10 3 0",
                                                      "480069003A26",
                                                      "-1 0 0 0 0 0 -16777200 0 2",
                                                      "-11 0 2 0 0 0 1 0 3 1",
                                                  }));
}

TEST_F(RVF, WritesBinaryModeBlocks)
{
    TRVDocument document;
    document.AddNL(QStringLiteral("Hi\u263A"), 0, 0);
    // The image is empty but the bytes are set, and the writer names the class TGIFImage and
    // states the size as width and height extras.
    const int picture = document.AddPicture(QStringLiteral("G"), QImage(), 0);
    document.Items[size_t(picture)].Picture.Data = QByteArray("GIF89a");
    document.Items[size_t(picture)].Picture.Size = QSize(3, 2);
    document.AddNL(QStringLiteral("\u2029"), 0, -1);

    EXPECT_EQ(WriteRVF(document, TRVFMode::Binary),
              QByteArray("-8 1 3 1\r\n0 1 0 8 0 0\r\n") + HexBytes("48 00 69 00 3A 26 29 20")
                  + "-3 5 0 0 2 0 0\r\nG\r\nTGIFImage\r\nwidth=3\r\nheight=2\r\n"
                  + HexBytes("06 00 00 00 47 49 46 38 39 61") + "0 1 -1 9 3 0\r\n2920\r\n");
}

TEST_F(RVF, WritesBackCheckpointsAndStatedSizesAsRead)
{
    // By hand: a checkpoint with a tag that raises its event, one that
    // persists, and a picture that states its own size.
    const QByteArray png = PictureBytes(TPictureFormat::Png);
    // Written back in text mode this must match byte for byte. The tag, the raise and persist
    // flags of the checkpoints, and the order of the extras must all come out as read.
    const QByteArray document
        = TextRVF({ "-8 1 3 1", "-2 1 0 0 0 \"intro\" 1 0", "Start", "0 1 0 0 0 0", "Welcome", "-2 1 0 0 0 0 0 1",
            "Kept", "-3 5 0 0 0 0 0", "Logo", "TPNGImage", "height=3", "width=4", png.toHex().toUpper() });
    const TRead read = Read(document);
    ASSERT_TRUE(read.Result.Ok) << read.Result.Error.toStdString();
    EXPECT_EQ(DumpDocument(FirstItems(read.Document, 1)),
        Lines({ R"(#0 Text new para=0 style=0 "Welcome" checkpoint="Start"/tag="intro"/raise)" }));
    EXPECT_TRUE(read.Dump.contains(R"(size=4x3 image=4x3)"));
    EXPECT_TRUE(read.Dump.contains(R"(checkpoint="Kept"/persist extras{"height"="3","width"="4"})"));
    EXPECT_EQ(WriteRVF(read.Document, TRVFMode::Text), document);
    // Binary mode differs in its bytes but must read back to the same dump.
    EXPECT_EQ(Read(WriteRVF(read.Document, TRVFMode::Binary)).Dump, read.Dump);
}

TEST_F(RVF, WritesTablesAsAComponentStream)
{
    auto table = std::make_unique<TRVTable>(1, 1);
    table->Cell(0, 0).Document.AddNL(QStringLiteral("X"), 0, 0);
    TRVDocument document;
    document.AddTable(QStringLiteral("T"), std::move(table), 0);
    const QByteArray data = WriteRVF(document, TRVFMode::Binary);
    const QByteArray head = QByteArray("-8 1 3 1\r\n-60 3 0 0 2 0\r\nT\r\n1\r\n");
    ASSERT_TRUE(data.startsWith(head));
    // Skips the header and the block's four-byte length to reach the component stream itself.
    const QByteArray stream = data.mid(head.size() + 4);
    EXPECT_TRUE(stream.startsWith(QByteArray("TPF0\x0ATRVTableSW") + HexBytes("00 0D") + "T.BorderWidth"
                                  + HexBytes("02 01")));
    const QByteArray cellDocument = QByteArray("-8 1 3 1\r\n0 1 0 0 0 0\r\nX\r\n");
    EXPECT_TRUE(stream.contains(HexBytes("01 43 02 01 02 01 01 02 01 02 01 02 54 44 00")));
    // The cell's document is length-prefixed inside C.Data and written in binary mode, like the
    // outer document.
    EXPECT_TRUE(stream.contains("\x06" "C.Data" + HexBytes("0A 1E 00 00 00 1A 00 00 00") + cellDocument
                                + HexBytes("00 00 00")));
    EXPECT_TRUE(stream.endsWith(HexBytes("00 00")));

    // Text mode carries the same stream as hex; cells stay binary inside.
    const QByteArray text = WriteRVF(document, TRVFMode::Text);
    // Text mode's table header differs from binary's, and the stream follows as a single
    // upper-case hex line.
    EXPECT_EQ(text, QByteArray("-8 1 3 1\r\n-60 3 0 0 0 0\r\nT\r\n1\r\n") + stream.toHex().toUpper() + "\r\n");
}

struct THostile
{
    const char* Name;
    QByteArray Data;
    // How many items must survive the fault; every case here keeps only the first.
    int ItemsKept;
};

// Wraps "Inside" in depth one-cell tables, each level's document moved into the next table's cell.
// The reset after the move gives each level a fresh document, and "Before" precedes the outermost
// table.
QByteArray NestedTables(int depth)
{
    TRVDocument document;
    document.AddNL(QStringLiteral("Inside"), 0, 0);
    for (int i = 0; i < depth; ++i) {
        auto table = std::make_unique<TRVTable>(1, 1);
        table->Cell(0, 0).Document = std::move(document);
        document = TRVDocument();
        document.AddTable(QStringLiteral("Level"), std::move(table), 0);
    }
    TRVDocument outer;
    outer.AddNL(QStringLiteral("Before"), 0, 0);
    outer.Items.push_back(std::move(document.Items[0]));
    return WriteRVF(outer, TRVFMode::Binary);
}

QByteArray TableText(const QByteArray& stream)
{
    // Puts the stream, as lower-case hex, in a table record after a "Before" item that must
    // survive any fault in the table.
    return TextRVF({ "-8 1 3", "0 1 0 0 0 0", "Before", "-60 3 0 0 0 0", "T", "1", stream.toHex() });
}

QByteArray TableStream(const QByteArray& cells)
{
    // Wraps cell bytes in the signature, the class name, an empty name and the C property, closing
    // with two zero bytes.
    return QByteArray("TPF0\x0ATRVTableSW") + HexBytes("00") + "\x01" "C" + cells + HexBytes("00 00");
}

// A binary document of one table, rows × 1 cells that its first cell spans
// whole, holding cellDocument; an unknown property of padding bytes follows
// the cells.
QByteArray SpanningTable(int rows, const QByteArray& cellDocument, int padding)
{
    TComponentWriter writer;
    writer.WriteSignature();
    writer.WriteShortString(QStringLiteral("TRVTableSW"));
    writer.WriteShortString(QString());
    writer.WriteShortString(QStringLiteral("C"));
    writer.WriteValue(TPropertyValue::FromInteger(rows));
    writer.WriteValue(TPropertyValue::FromInteger(1));
    writer.WriteByte(uint8_t(TValueType::vaList));
    writer.WriteValue(TPropertyValue::FromInteger(1));
    writer.WriteValue(TPropertyValue::FromInteger(rows));
    writer.WriteComponent({ QStringLiteral("TD"), QString(),
                            { { QStringLiteral("C.Data"), TPropertyValue::FromBinary(LengthPrefixed(cellDocument)) } },
                            {} });
    writer.WriteByte(0);
    // The unknown padding property makes the stream, and so the input, larger without adding
    // cells.
    Property(writer, "Padding", TPropertyValue::FromBinary(QByteArray(padding, 'p')));
    writer.WriteEnd();
    writer.WriteEnd();
    // The header line "-8 1 3\r\n" is eight bytes, which callers drop with mid(8) to append the
    // table after another document.
    return "-8 1 3\r\n-60 3 0 0 2 0\r\nT\r\n1\r\n" + LengthPrefixed(writer.Bytes());
}

TEST_F(RVF, HostileInputKeepsWhatWasReadBeforeTheFault)
{
    const QByteArray before = TextRVF({ "-8 1 3", "0 1 0 0 0 0", "Before" });
    // Every case follows one good item that alone must remain, whether the fault is in the counts,
    // the lengths, the hex, the nesting, or a grid too large for the bytes behind it.
    const THostile cases[] = {
        { "huge line count", before + TextRVF({ "0 99999999 0 0 0 0", "a" }), 1 },
        { "negative line count", before + TextRVF({ "0 -1 0 0 0 0" }), 1 },
        { "more lines announced than present", before + TextRVF({ "0 3 0 0 0 0", "a" }), 1 },
        { "huge block length", before + "-3 3 0 0 2 0 0\r\nP\r\nTBitmap\r\n" + HexBytes("F0 FF FF FF 42 4D"), 1 },
        { "block length cut short", before + "-20 1 0 0 2 0\r\n" + HexBytes("05 00"), 1 },
        { "header that is not numbers", before + "Hello there\r\n", 1 },
        { "header without its tag", before + "0 1 0 0 0\r\nx\r\n", 1 },
        { "unterminated string tag", before + "0 1 0 0 0 \"open\r\nx\r\n", 1 },
        { "odd hex digits", before + TextRVF({ "0 1 0 8 3 0", "480" }), 1 },
        { "hex that is not hex", before + TextRVF({ "-3 3 0 0 0 0 0", "P", "TBitmap", "4Z4D" }), 1 },
        { "picture record with too few lines", before + TextRVF({ "-3 1 0 0 0 0 0", "P" }), 1 },
        { "table record with too few lines", before + TextRVF({ "-60 1 0 0 0 0", "T" }), 1 },
        { "tables nested too deep", NestedTables(kRVFMaxTableDepth + 1), 1 },
        { "table stream of another class", TableText(QByteArray("TPF0\x05TMemo") + HexBytes("00 00 00")), 1 },
        { "table stream without its signature", TableText(QByteArray("TPF1")), 1 },
        { "table of a billion rows", TableText(TableStream(HexBytes("04 00 CA 9A 3B 02 01 01 00"))), 1 },
        { "table with more cells than the grid",
          TableText(TableStream(HexBytes("02 01 02 01 01 02 01 02 01 02 54 44 00 00 00 02 01 02 01 02 54 44 00 00 00 "
                                         "00"))),
          1 },
        { "cell data longer than its value",
          TableText(TableStream(HexBytes("02 01 02 01 01 02 01 02 01 02 54 44 00") + "\x06" "C.Data"
                                + HexBytes("0A 05 00 00 00 FF 00 00 00 41 00 00 00"))),
          1 },
        { "table stream cut short", TableText(TableStream(HexBytes("02 01 02 01 01 02 01")).left(30)), 1 },
        { "more items than two bytes each", before + TextRVF({ "0 100000 0 0 0 0" }) + QByteArray(100000, '\n'), 1 },
        { "a grid larger than the bytes left in its stream", before + SpanningTable(1000, "", 0).mid(8), 1 },
        { "nested grids larger than the document",
          before + SpanningTable(1000, SpanningTable(1000, TextRVF({ "0 1 0 0 0 0", "X" }), 1200), 0).mid(8), 1 },
    };
    for (const THostile& test : cases) {
        SCOPED_TRACE(test.Name);
        const TRead read = Read(test.Data);
        EXPECT_FALSE(read.Result.Ok);
        EXPECT_FALSE(read.Result.Error.isEmpty());
        // Only the first 2000 characters of the dump are printed when the count is wrong.
        EXPECT_EQ(read.Document.ItemCount(), test.ItemsKept) << read.Dump.left(2000).toStdString();
        if (test.ItemsKept == 1) {
            EXPECT_EQ(read.Dump, Lines({ R"(#0 Text new para=0 style=0 "Before")" }));
        }
    }
}

TEST_F(RVF, ItemsAndTableCellsAreBoundedByTheInputSize)
{
    QByteArray paragraphs;
    for (int i = 0; i < 200000; ++i)
        paragraphs += "p\r\n";
    const QByteArray cell = TextRVF({ "0 1 0 0 0 0", "X" });
    struct TCase
    {
        const char* Name;
        QByteArray Data;
        int Items;
        int Rows;
    };
    // These are the hostile shapes with enough bytes behind them. 1000 spanned rows pass once 1200
    // bytes of padding follow, and 100,000 empty paragraphs pass with 200,000 newlines where
    // 100,000 newlines failed.
    const TCase cases[] = {
        { "200,000 paragraphs", TextRVF({ "-8 1 3", "0 200000 0 0 0 0" }) + paragraphs, 200000, 0 },
        { "empty paragraphs of two bytes each",
          TextRVF({ "-8 1 3", "0 100000 0 0 0 0" }) + QByteArray(200000, '\n'), 100000, 0 },
        { "a spanned grid of no more cells than its stream has bytes", SpanningTable(1000, cell, 1200), 1, 1000 },
        { "nested grids of no more cells than the document has bytes",
          SpanningTable(1000, SpanningTable(200, cell, 1200), 0), 1, 1000 },
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        TRVDocument document;
        const TRVFReadResult result = ReadRVF(test.Data, document);
        EXPECT_TRUE(result.Ok) << result.Error.toStdString();
        ASSERT_EQ(document.ItemCount(), test.Items);
        const TRVTable* table = document.Items.back().Table.get();
        // Only the grid cases end with a table; the others expect 0 rows.
        EXPECT_EQ(table ? table->RowCount() : 0, test.Rows);
    }
}

TEST_F(RVF, TableDeclaredButNotSentCostsNoMoreThanItsBytes)
{
    // 10,000 × 10 cells announced, not one of them sent.
    const QByteArray data = DataFile(QStringLiteral("table-declared-not-sent.rvf"));
    // The stored file is under 64 bytes, yet it announces 10,000 by 10 cells.
    ASSERT_LT(data.size(), 64);
    const TRead read = Read(data);
    EXPECT_FALSE(read.Result.Ok);
    EXPECT_TRUE(read.Result.Error.contains(QStringLiteral("10000 × 10"))) << read.Result.Error.toStdString();
    EXPECT_EQ(read.Document.ItemCount(), 0);

    QTextDocument shown;
    // Showing and writing the empty result must stay small; an empty QTextDocument still has one
    // block.
    BuildTextDocument(read.Document, TRVStyle(), shown);
    EXPECT_EQ(shown.blockCount(), 1);
    EXPECT_LE(WriteRVF(read.Document, TRVFMode::Binary).size(), data.size());
    EXPECT_LE(WriteRVF(read.Document, TRVFMode::Text).size(), data.size());
}

TEST_F(RVF, TablesNestUpToTheLimit)
{
    const TRead read = Read(NestedTables(kRVFMaxTableDepth));
    EXPECT_TRUE(read.Result.Ok) << read.Result.Error.toStdString();
    EXPECT_TRUE(read.Dump.contains(u"\"Inside\""));
}

TEST_F(RVF, TruncatedSamplesNeverCrashAndKeepTheItemsBeforeTheCut)
{
    for (TRVFMode mode : { TRVFMode::Text, TRVFMode::Binary }) {
        const QByteArray full = SampleRVF(mode);
        const TRead whole = Read(full);
        ASSERT_TRUE(whole.Result.Ok);
        // Tries every third length from 0 up to one short of the whole.
        for (qsizetype cut = 0; cut < full.size(); cut += 3) {
            SCOPED_TRACE(cut);
            const TRead read = Read(full.left(cut));
            // A cut can lose items but never add them.
            ASSERT_LE(read.Document.ItemCount(), whole.Document.ItemCount());
            EXPECT_TRUE(read.Result.Ok || !read.Result.Error.isEmpty());
            // The last item may be a text line cut in its middle.
            const int complete = std::max(read.Document.ItemCount() - 1, 0);
            EXPECT_EQ(DumpDocument(FirstItems(read.Document, complete)),
                      DumpDocument(FirstItems(whole.Document, complete)));
        }
    }
}

TEST_F(RVF, CorruptedSamplesNeverCrash)
{
    // A fixed seed keeps the flipped bytes the same from run to run.
    QRandomGenerator random(20240601);
    for (TRVFMode mode : { TRVFMode::Text, TRVFMode::Binary }) {
        const QByteArray full = SampleRVF(mode);
        for (int round = 0; round < 300; ++round) {
            QByteArray data = full;
            // Round r flips 1 + r % 8 bytes, so from 1 to 8.
            for (int flips = 0; flips < 1 + round % 8; ++flips)
                data[random.bounded(int(data.size()))] = char(random.bounded(256));
            TRVDocument document;
            const TRVFReadResult result = ReadRVF(data, document);
            // Only an Ok result or a message is asked for; reading must simply return.
            EXPECT_TRUE(result.Ok || !result.Error.isEmpty());
        }
    }
    for (int round = 0; round < 200; ++round) {
        // Between 1 and 399 random bytes, with no RVF structure at all.
        QByteArray garbage(random.bounded(1, 400), Qt::Uninitialized);
        for (char& byte : garbage)
            byte = char(random.bounded(256));
        TRVDocument document;
        const TRVFReadResult result = ReadRVF(garbage, document);
        EXPECT_TRUE(result.Ok || !result.Error.isEmpty());
    }
}

TEST_F(RVF, EightBitTextIsInTheCodePageOfItsStylesCharset)
{
    struct TCase
    {
        const char* Name;
        // The charset given to text style 1; the case names tell the script each one stands for.
        int Charset;
        QByteArray Bytes;
        QString Text;
    };
    const TCase cases[] = {
        { "ANSI", 0, "caf\xE9", QStringLiteral("caf\u00E9") },
        { "Russian", 204, "\xCF\xF0\xE8\xE2\xE5\xF2", QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442") },
        { "East European", 238, "\xB9\xE6", QStringLiteral("\u0105\u0107") },
        { "Greek", 161, "\xC1\xE2", QStringLiteral("\u0391\u03B2") },
        { "Turkish", 162, "\xFD\xF0", QStringLiteral("\u0131\u011F") },
        { "Hebrew", 177, "\xE0\xE1", QStringLiteral("\u05D0\u05D1") },
        { "Arabic", 178, "\xC7\xC8", QStringLiteral("\u0627\u0628") },
        { "Baltic", 186, "\xE0\xEB", QStringLiteral("\u0105\u0117") },
        { "Vietnamese", 163, "\xD0\xF0", QStringLiteral("\u0110\u0111") },
        { "Thai", 222, "\xA1\xA2", QStringLiteral("\u0E01\u0E02") },
        { "Shift-JIS", 128, "\x82\xA0\x82\xA2", QStringLiteral("\u3042\u3044") },
        { "Hangul", 129, "\xB0\xA1", QStringLiteral("\uAC00") },
        { "GB 2312", 134, "\xC4\xE3\xBA\xC3", QStringLiteral("\u4F60\u597D") },
        { "Big5", 136, "\xA4\xA4\xA4\xE5", QStringLiteral("\u4E2D\u6587") },
        { "the default charset takes the process's code page", 1, "caf\xE9", QStringLiteral("caf\u00E9") },
        { "an unknown charset takes the process's code page", 77, "\xCF", QStringLiteral("\u00CF") },
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        TRVStyle sheet;
        sheet.TextStyles.resize(2);
        // Text style 0 gets a different charset, so decoding with it instead of style 1 would
        // change the text.
        sheet.TextStyles[0].Charset = 161;
        sheet.TextStyles[1].Charset = test.Charset;
        sheet.ParaStyles.resize(2);
        sheet.ParaStyles[1].DefStyleNo = 1;
        TRVFReadOptions options;
        options.Style = &sheet;
        // Text style 1, then the paragraph's default style, which is 1 too.
        const TRead read = Read(TextRVF({ "-8 1 3", "1 1 0 0 0 0", test.Bytes, "2147483647 1 1 0 0 0", test.Bytes }),
                                options);
        EXPECT_TRUE(read.Result.Ok) << read.Result.Error.toStdString();
        ASSERT_EQ(read.Document.ItemCount(), 2);
        EXPECT_EQ(read.Document.Items[0].Text, test.Text);
        EXPECT_EQ(read.Document.Items[1].Text, test.Text);

        // Written documents read the same whatever the charsets of the sheet.
        TRVDocument again;
        // This reads back with the same sheet.
        ASSERT_TRUE(ReadRVF(WriteRVF(read.Document, TRVFMode::Text), again, options).Ok);
        EXPECT_EQ(DumpDocument(again), read.Dump);
    }
}

TEST_F(RVF, WithoutASheetEightBitTextIsInTheProcesssCodePage)
{
    const QByteArray data = TextRVF({ "-8 1 3", "1 1 0 0 0 0", "\xCF\xF0\xE8" });
    EXPECT_EQ(Read(data).Document.Items[0].Text, QStringLiteral("\u00CF\u00F0\u00E8"));
    SetAnsiCodePage(QStringLiteral("CP1251"));
    // Same bytes under another code page: without a sheet, the process's code page alone decides.
    EXPECT_EQ(Read(data).Document.Items[0].Text, QStringLiteral("\u041F\u0440\u0438"));
}

TEST_F(RVF, UnknownStyleNumbersBecomeZeroWhenAsked)
{
    TRVStyle sheet;
    sheet.TextStyles.resize(4);
    sheet.ParaStyles.resize(3);
    sheet.ParaStyles[2].DefStyleNo = 3;
    // Style 50, paragraph 40 and tab style 9 lie beyond the sheet's 4 text and 3 paragraph styles,
    // and 2147483647 asks for the paragraph's default text style.
    const QByteArray data = TextRVF({ "-8 1 3", "50 1 40 0 0 0", "Unknown", "2 1 2 0 0 0", "Known",
                                      "2147483647 1 -1 1 0 0", "Default of para 2", "-12 0 -1 1 0 0 9",
                                      "2147483647 1 1 0 0 0", "Default of para 1" });
    struct TCase
    {
        const char* Name;
        const TRVStyle* Style;
        bool Convert;
        QString Dump;
    };
    // With a sheet and conversion, unknown numbers become 0 and paragraph 2's default resolves to
    // 3. Without conversion they are kept. Without a sheet nothing is converted even when asked,
    // and the default style falls to 0.
    const TCase cases[] = {
        { "converted", &sheet, true,
          Lines({ R"(#0 Text new para=0 style=0 "Unknown")", R"(#1 Text new para=2 style=2 "Known")",
                  R"(#2 Text cont para=2 style=3 "Default of para 2")", R"(#3 Tab cont para=2 style=0)",
                  R"(#4 Text new para=1 style=0 "Default of para 1")" }) },
        { "kept with a sheet", &sheet, false,
          Lines({ R"(#0 Text new para=40 style=50 "Unknown")", R"(#1 Text new para=2 style=2 "Known")",
                  R"(#2 Text cont para=2 style=3 "Default of para 2")", R"(#3 Tab cont para=2 style=9)",
                  R"(#4 Text new para=1 style=0 "Default of para 1")" }) },
        { "kept without a sheet", nullptr, true,
          Lines({ R"(#0 Text new para=40 style=50 "Unknown")", R"(#1 Text new para=2 style=2 "Known")",
                  R"(#2 Text cont para=2 style=0 "Default of para 2")", R"(#3 Tab cont para=2 style=9)",
                  R"(#4 Text new para=1 style=0 "Default of para 1")" }) },
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        TRVFReadOptions options;
        options.Style = test.Style;
        options.ConvertUnknownStylesToZero = test.Convert;
        const TRead read = Read(data, options);
        EXPECT_TRUE(read.Result.Ok) << read.Result.Error.toStdString();
        EXPECT_EQ(read.Dump, test.Dump);
    }
}

} // namespace
