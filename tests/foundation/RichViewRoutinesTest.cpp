/*
 * Tests the rich-text style routines: LoadRVStyles cuts a sheet to its own 17 text and paragraph
 * styles and appends styles read from a stream. The stream holds a 4-byte text count with that
 * many property blocks starting "TPF0", then a paragraph count with its blocks. Styles are
 * appended one at a time before their block is read, so a fault leaves the partly read style in
 * place and raises EReadError with a message. Further tests cover block reading that stops at the
 * end marker, style lookup with appending, table presets, TChoice block reading and the
 * crosshair-and-circle target mark drawn into an image.
 */
#include "foundation/RichViewRoutines.h"
#include "platform/Exceptions.h"
#include "platform/richtext/RVStyleProperties.h"
#include "tests/support/Bytes.h"
#include "tests/support/StyleBlockBuilder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace {

// "TPF0" and the end marker: a style with every default.
const char* const kEmptyBlock = "54 50 46 30 00";

// A sheet of count text and paragraph styles, each told apart by its size or indent.
TRVStyle Sheet(int count)
{
    // Sizes and indents of 100 + i give every style a distinct value that ExpectOwnStylesKept can
    // check slot by slot.
    TRVStyle sheet;
    sheet.TextStyles.resize(size_t(count));
    sheet.ParaStyles.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        sheet.TextStyles[size_t(i)].Size = 100 + i;
        sheet.ParaStyles[size_t(i)].LeftIndent = 100 + i;
    }
    return sheet;
}

TFontInfo TextStyle(int size, TColor color)
{
    TFontInfo style;
    style.Size = size;
    style.Color = color;
    return style;
}

// Runs the body and returns the EReadError message, or "(no error)" when nothing throws, so a
// missing exception shows as a text mismatch; other exception types propagate.
template <typename Body>
QString ReadErrorOf(Body&& body)
{
    try {
        body();
    } catch (const EReadError& error) {
        return error.Message();
    }
    return QStringLiteral("(no error)");
}

void ExpectOwnStylesKept(const TRVStyle& sheet)
{
    // Only the first kRVOwnStyleCount slots are checked; the tests expect that count to be 17.
    for (int i = 0; i < kRVOwnStyleCount; ++i) {
        EXPECT_EQ(sheet.TextStyles[size_t(i)].Size, 100 + i) << i;
        EXPECT_EQ(sheet.ParaStyles[size_t(i)].LeftIndent, 100 + i) << i;
    }
}

TEST(LoadRVStyles, EmptyStyleDataLeavesExactlyTheOwnStyles)
{
    // 25 styles shrink to 17, so loading trims the sheet even when the stream holds no styles.
    TRVStyle sheet = Sheet(25);
    TMemoryStream stream(HexBytes("00 00 00 00 00 00 00 00"));
    LoadRVStyles(sheet, stream);
    EXPECT_EQ(sheet.TextStyles.size(), 17u);
    EXPECT_EQ(sheet.ParaStyles.size(), 17u);
    ExpectOwnStylesKept(sheet);
}

TEST(LoadRVStyles, LoadedStylesFollowTheOwnOnes)
{
    TRVStyle sheet = Sheet(20);
    TParaInfo centred;
    centred.Alignment = TRVAlignment::rvaCenter;
    // Two text blocks and one paragraph block land at index 17 onward, after the 17 own styles.
    TMemoryStream stream(StyleBlock({ TextStyle(12, clRed), TextStyle(14, clBlue) }, { centred }));
    LoadRVStyles(sheet, stream);
    ASSERT_EQ(sheet.TextStyles.size(), 19u);
    ASSERT_EQ(sheet.ParaStyles.size(), 18u);
    ExpectOwnStylesKept(sheet);
    EXPECT_EQ(sheet.TextStyles[17], TextStyle(12, clRed));
    EXPECT_EQ(sheet.TextStyles[18], TextStyle(14, clBlue));
    EXPECT_EQ(sheet.ParaStyles[17], centred);
}

TEST(LoadRVStyles, ReadsFromTheStartWhereverTheStreamStands)
{
    TRVStyle sheet = Sheet(17);
    TMemoryStream stream(StyleBlock({ TextStyle(12, clRed) }, {}));
    // The loader reads from offset 0 regardless of where the stream stands.
    stream.Seek(0, TSeekOrigin::soEnd);
    LoadRVStyles(sheet, stream);
    ASSERT_EQ(sheet.TextStyles.size(), 18u);
    EXPECT_EQ(sheet.TextStyles[17], TextStyle(12, clRed));
}

TEST(LoadRVStyles, SmallSheetKeepsAllItsStyles)
{
    TRVStyle sheet = Sheet(3);
    // A sheet with fewer than 17 styles is not padded: its 3 styles stay and the loaded default
    // style becomes index 3.
    TMemoryStream stream(StyleData({ HexBytes(kEmptyBlock) }, { HexBytes(kEmptyBlock) }));
    LoadRVStyles(sheet, stream);
    ASSERT_EQ(sheet.TextStyles.size(), 4u);
    EXPECT_EQ(sheet.TextStyles[2].Size, 102);
    EXPECT_EQ(sheet.TextStyles[3], TFontInfo {});
    ASSERT_EQ(sheet.ParaStyles.size(), 4u);
    EXPECT_EQ(sheet.ParaStyles[3], TParaInfo {});
}

TEST(LoadRVStyles, HandWrittenStyleData)
{
    TRVStyle sheet = Sheet(17);
    // n = 2: Size 12 Color clRed Style [fsBold]; an empty block. m = 1: Alignment rvaCenter.
    TMemoryStream stream(HexBytes("02 00 00 00"
                                  " 54 50 46 30"
                                  " 04 53 69 7A 65 02 0C"
                                  " 05 43 6F 6C 6F 72 07 05 63 6C 52 65 64"
                                  " 05 53 74 79 6C 65 0B 06 66 73 42 6F 6C 64 00"
                                  " 00"
                                  " 54 50 46 30 00"
                                  " 01 00 00 00"
                                  " 54 50 46 30 09 41 6C 69 67 6E 6D 65 6E 74 07 09 72 76 61 43 65 6E 74 65 72 00"));
    // The whole stream is consumed, including the final paragraph block's end marker.
    LoadRVStyles(sheet, stream);
    ASSERT_EQ(sheet.TextStyles.size(), 19u);
    TFontInfo bold = TextStyle(12, clRed);
    bold.Bold = true;
    EXPECT_EQ(sheet.TextStyles[17], bold);
    // A block with only the signature and end marker gives a style equal to a default TFontInfo.
    EXPECT_EQ(sheet.TextStyles[18], TFontInfo {});
    ASSERT_EQ(sheet.ParaStyles.size(), 18u);
    EXPECT_EQ(sheet.ParaStyles[17].Alignment, TRVAlignment::rvaCenter);
    EXPECT_EQ(stream.Position(), stream.Size());
}

// One damaged style stream with the expected EReadError message and the style counts left behind.
struct FaultCase
{
    const char* name;
    QByteArray data;
    const char* message;
    // Text and paragraph styles in the sheet afterwards.
    size_t textStyles;
    size_t paraStyles;
};

class LoadRVStylesFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(LoadRVStylesFaults, StopAtTheBadBlockKeepingWhatWasRead)
{
    const FaultCase& row = GetParam();
    // A 20-style sheet, so every case also proves the trim to 17 happened before the fault.
    TRVStyle sheet = Sheet(20);
    TMemoryStream stream(row.data);
    EXPECT_EQ(ReadErrorOf([&] { LoadRVStyles(sheet, stream); }), QLatin1String(row.message));
    EXPECT_EQ(sheet.TextStyles.size(), row.textStyles);
    EXPECT_EQ(sheet.ParaStyles.size(), row.paraStyles);
    ExpectOwnStylesKept(sheet);
    // Cases that got past the first text block must have loaded the red style completely at index
    // 17.
    if (row.textStyles > 17) {
        EXPECT_EQ(sheet.TextStyles[17], TextStyle(12, clRed));
    }
}

QByteArray RedBlock()
{
    return PropertyBlock(TextStyle(12, clRed));
}

// Counts include the style whose block failed: WrongSignature gives 17 + red + the failed one = 19
// text styles. Empty and TextCountCutShort stay at 17 because the trim comes before the first
// read.
INSTANTIATE_TEST_SUITE_P(Faults, LoadRVStylesFaults, testing::Values(
    FaultCase { "WrongSignature", StyleData({ RedBlock(), HexBytes("54 50 46 31 00") }, {}),
        "Invalid stream format", 19, 17 },
    FaultCase { "UnknownProperty",
        StyleData({ RedBlock(), PropertyBlock({ { "Shadow", TPropertyValue::FromBoolean(true) } }) }, {}),
        "Error reading Shadow: Property Shadow does not exist", 19, 17 },
    FaultCase { "WrongValueKind",
        StyleData({ RedBlock() }, { PropertyBlock({ { "Alignment", TPropertyValue::FromInteger(2) } }) }),
        "Error reading Alignment: Invalid property value", 18, 18 },
    FaultCase { "FewerBlocksThanCounted", HexBytes("03 00 00 00") + RedBlock(), "Stream read error", 19, 17 },
    FaultCase { "BlockCutShort", StyleData({ RedBlock() }, {}).left(4 + RedBlock().size() - 1),
        "Stream read error", 18, 17 },
    FaultCase { "ParagraphCountMissing", StyleData({ RedBlock() }, {}).chopped(2), "Stream read error", 18, 17 },
    FaultCase { "TextCountCutShort", HexBytes("01 00"), "Stream read error", 17, 17 },
    FaultCase { "Empty", QByteArray(), "Stream read error", 17, 17 }
), [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

TEST(LoadRVStyles, StyleThatFailedHoldsWhatPrecededTheFault)
{
    TRVStyle sheet = Sheet(17);
    TMemoryStream stream(StyleData({ PropertyBlock({ { "Size", TPropertyValue::FromInteger(30) },
                                         { "Colour", TPropertyValue::FromIdent("clRed") } }) },
                                   {}));
    // The misspelled property "Colour" fails after Size has already been applied.
    EXPECT_THROW(LoadRVStyles(sheet, stream), EReadError);
    ASSERT_EQ(sheet.TextStyles.size(), 18u);
    EXPECT_EQ(sheet.TextStyles[17].Size, 30);
    // The colour never arrives, so the appended style keeps its default colour.
    EXPECT_EQ(sheet.TextStyles[17].Color, clWindowText);
}

TEST(LoadRVStyles, CountFarBeyondTheDataAllocatesNothingAhead)
{
    TRVStyle sheet = Sheet(17);
    // A count of 0x7FFFFFFF followed by one empty block: the sheet grows one style per block read,
    // 17 + 1 read + 1 failed = 19, instead of reserving the count.
    TMemoryStream stream(HexBytes("FF FF FF 7F 54 50 46 30 00"));
    EXPECT_EQ(ReadErrorOf([&] { LoadRVStyles(sheet, stream); }), "Stream read error");
    EXPECT_EQ(sheet.TextStyles.size(), 19u);
}

TEST(LoadRVStyles, NegativeCountsReadNoStyles)
{
    TRVStyle sheet = Sheet(17);
    // Counts of -1 and -2 load nothing and do not raise.
    TMemoryStream stream(HexBytes("FF FF FF FF FE FF FF FF"));
    LoadRVStyles(sheet, stream);
    EXPECT_EQ(sheet.TextStyles.size(), 17u);
    EXPECT_EQ(sheet.ParaStyles.size(), 17u);
}

TEST(TrimRVStyles, CutsToSeventeenOfEachAndLeavesSmallerSheetsAlone)
{
    TRVStyle large = Sheet(30);
    // 30 text styles and 18 paragraph styles are both cut to 17, and the own styles keep their
    // values.
    large.ParaStyles.resize(18);
    TrimRVStyles(large);
    EXPECT_EQ(large.TextStyles.size(), 17u);
    EXPECT_EQ(large.ParaStyles.size(), 17u);
    ExpectOwnStylesKept(large);

    TRVStyle small = Sheet(17);
    // A list shorter than 17 is left at its size, not padded.
    small.ParaStyles.resize(2);
    TrimRVStyles(small);
    EXPECT_EQ(small.TextStyles.size(), 17u);
    EXPECT_EQ(small.ParaStyles.size(), 2u);
}

TEST(ReadComponentProperties, LeavesTheStreamRightAfterTheEndMarker)
{
    const QByteArray first = PropertyBlock({ { "Size", TPropertyValue::FromInteger(9) } });
    // A junk byte before the first block and after the second block checks that reading starts at
    // the current position and stops right after each end marker.
    TMemoryStream stream(HexBytes("AA") + first + HexBytes("54 50 46 30 00 BB"));
    stream.SetPosition(1);
    TFontInfo text;
    ReadComponentProperties(text, stream);
    EXPECT_EQ(text.Size, 9);
    // The second read starts exactly where the first stopped.
    EXPECT_EQ(stream.Position(), 1 + first.size());
    TParaInfo para;
    ReadComponentProperties(para, stream);
    EXPECT_EQ(stream.Position(), stream.Size() - 1);
}

TEST(ReadComponentProperties, GivesBackWhatItReadAheadOfAFileStream)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString fileName = directory.filePath(QStringLiteral("styles.bin"));
    const QByteArray block = PropertyBlock({ { "Border.Width", TPropertyValue::FromInteger(3) } });
    // Three bytes follow the block in the file, so any read-ahead must be handed back by seeking.
    TMemoryStream(block + HexBytes("01 02 03")).SaveToFile(fileName);

    TFileStream stream(fileName, TFileMode::fmOpenRead);
    TParaInfo para;
    ReadComponentProperties(para, stream);
    EXPECT_EQ(para.BorderWidth, 3);
    // The dotted name Border.Width sets BorderWidth, and the file position ends at the block's
    // end, not after the extra bytes.
    EXPECT_EQ(stream.Position(), block.size());
}

TEST(ReadComponentProperties, AtTheEndOfTheStreamRaisesTheReadError)
{
    TMemoryStream stream(HexBytes(kEmptyBlock));
    stream.Seek(0, TSeekOrigin::soEnd);
    TFontInfo text;
    EXPECT_EQ(ReadErrorOf([&] { ReadComponentProperties(text, stream); }), "Stream read error");
}

TEST(FindOrAddTextStyle, PrefersTheBaseNumber)
{
    TRVStyle sheet;
    sheet.TextStyles = { TFontInfo {}, TextStyle(12, clRed), TFontInfo {}, TextStyle(12, clRed) };
    // When the base index already holds an equal style, that index wins over an earlier match at
    // 1.
    EXPECT_EQ(FindOrAddTextStyle(sheet, 3, TextStyle(12, clRed)), 3);
    EXPECT_EQ(sheet.TextStyles.size(), 4u);
}

TEST(FindOrAddTextStyle, OtherwiseTakesTheFirstEqualStyle)
{
    TRVStyle sheet;
    sheet.TextStyles = { TFontInfo {}, TextStyle(12, clRed), TFontInfo {}, TextStyle(12, clRed) };
    // Base 2 does not match, so the first equal style is taken; base -1 and base 40 fall outside
    // the list and also use the first match.
    EXPECT_EQ(FindOrAddTextStyle(sheet, 2, TextStyle(12, clRed)), 1);
    EXPECT_EQ(FindOrAddTextStyle(sheet, -1, TFontInfo {}), 0);
    EXPECT_EQ(FindOrAddTextStyle(sheet, 40, TextStyle(12, clRed)), 1);
    EXPECT_EQ(sheet.TextStyles.size(), 4u);
}

TEST(FindOrAddTextStyle, AddsAUnicodeNonStandardCopyAndFindsItAgain)
{
    TRVStyle sheet;
    sheet.TextStyles = { TFontInfo {}, TextStyle(12, clRed) };
    TFontInfo green = TextStyle(12, clGreen);
    green.Unicode = false;
    // No equal style exists, so a copy is appended at index 2 with Unicode set and Standard
    // cleared.
    EXPECT_EQ(FindOrAddTextStyle(sheet, 1, green), 2);
    ASSERT_EQ(sheet.TextStyles.size(), 3u);
    TFontInfo expected = green;
    expected.Unicode = true;
    expected.Standard = false;
    EXPECT_EQ(sheet.TextStyles[2], expected);

    // Recolouring the same style again must not grow the sheet.
    TFontInfo again = TextStyle(12, clGreen);
    // The request with the style's default flags resolves to the appended entry, so the sheet
    // stays at three.
    EXPECT_EQ(FindOrAddTextStyle(sheet, 1, again), 2);
    EXPECT_EQ(sheet.TextStyles.size(), 3u);
}

// One table preset with the spacing and padding it must set, and whether it is the info preset,
// which also changes colours and cell borders.
struct PresetCase
{
    const char* name;
    std::function<void(TRVTable&)> apply;
    int borderHSpacing;
    int borderVSpacing;
    int cellPadding;
    bool info;
};

class TablePresets : public testing::TestWithParam<PresetCase> {};

TEST_P(TablePresets, SetBordersSpacingAndPadding)
{
    const PresetCase& row = GetParam();
    TRVTable table(2, 2);
    // An untouched table supplies the defaults that non-info presets must leave unchanged.
    const TRVTable fresh(2, 2);
    row.apply(table);
    EXPECT_EQ(table.BorderWidth, 0);
    EXPECT_EQ(table.BorderHSpacing, row.borderHSpacing);
    EXPECT_EQ(table.BorderVSpacing, row.borderVSpacing);
    EXPECT_EQ(table.CellHSpacing, 0);
    EXPECT_EQ(table.CellVSpacing, 0);
    EXPECT_EQ(table.CellPadding, row.cellPadding);
    EXPECT_EQ(table.Color, row.info ? clInfoBk : fresh.Color);
    EXPECT_EQ(table.Cell(0, 0).Color, row.info ? clInfoBk : fresh.Cell(0, 0).Color);
    // Cell (0,1) keeps its fresh colour under every preset; only the table and cell (0,0) are
    // recoloured by the info preset.
    EXPECT_EQ(table.Cell(0, 1).Color, fresh.Cell(0, 1).Color);
    EXPECT_EQ(table.CellBorderWidth, row.info ? 1 : fresh.CellBorderWidth);
    EXPECT_EQ(table.CellBorderStyle, row.info ? TRVTableBorderStyle::rvtbColor : fresh.CellBorderStyle);
    EXPECT_EQ(table.CellBorderColor, row.info ? clBtnShadow : fresh.CellBorderColor);
}

INSTANTIATE_TEST_SUITE_P(Presets, TablePresets, testing::Values(
    PresetCase { "Question", SetQuestionTableStyle, 0, 2, 0, false },
    PresetCase { "Plain", SetPlainTableStyle, 5, 2, 0, false },
    PresetCase { "Info", SetInfoTableStyle, 0, 0, 4, true }
), [](const testing::TestParamInfo<PresetCase>& info) { return info.param.name; });

// The info preset must not need cell (0,0) when the table has no cells.
TEST(TablePresets, InfoPresetOnATableWithoutCells)
{
    TRVTable table(0, 0);
    SetInfoTableStyle(table);
    EXPECT_EQ(table.Color, clInfoBk);
}

TEST(TChoice, StartsEmptyAndNotCorrect)
{
    const TChoice choice;
    EXPECT_FALSE(choice.FCorrect);
    EXPECT_EQ(choice.FChoiceData.Size(), 0);
}

TEST(TChoice, ReadsOneSizedBlock)
{
    // One sized block of 3 bytes, followed by 4 bytes that must stay unread.
    TMemoryStream stream(HexBytes("03 00 00 00 41 42 43 07 00 00 00"));
    TChoice choice;
    choice.ReadFromStream(stream);
    EXPECT_EQ(choice.FChoiceData.Bytes(), QByteArray("ABC"));
    EXPECT_EQ(choice.FChoiceData.Position(), 0);
    // Only the 4 length bytes and the 3 payload bytes are consumed, and FCorrect is not read from
    // the stream.
    EXPECT_EQ(stream.Position(), 7);
    EXPECT_FALSE(choice.FCorrect);
}

TEST(TChoice, ShortBlockRaisesTheReadError)
{
    TMemoryStream stream(HexBytes("05 00 00 00 41 42"));
    TChoice choice;
    EXPECT_THROW(choice.ReadFromStream(stream), EReadError);
}

constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kPaper = 0xFF0000FF;

QImage Paper(int width, int height, QImage::Format format = QImage::Format_ARGB32_Premultiplied)
{
    QImage image(width, height, format);
    image.fill(kPaper);
    return image;
}

// Points of the mark relative to its centre: on the circle, and off it inside and outside.
const QPoint kOnCircle[] = { { 7, 7 }, { -7, 7 }, { 7, -7 }, { -7, -7 }, { 3, 10 }, { -10, -3 }, { 10, 2 },
    { -1, -10 } };
// Points near but off the circle, (6,6) and (8,8) just inside and outside it, must stay
// paper-coloured.
const QPoint kOffCircle[] = { { 6, 6 }, { 8, 8 }, { -3, 3 }, { -11, -11 }, { 11, 3 } };

TEST(DrawTargetMark, DrawsCrossHairAndCircleOverTheBitmap)
{
    QImage bitmap = Paper(100, 100);
    const QImage bound = bitmap;
    // The mark is 25 by 25 starting at the rectangle's top-left corner, whatever the rectangle's
    // own size, so its centre is (10 + 12, 20 + 12) = (22, 32).
    DrawTargetMark(bitmap, bound, QRect(10, 20, 5, 5));
    const QPoint centre(22, 32);
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(bitmap.pixel(22, 20 + i), kRed) << i;
        EXPECT_EQ(bitmap.pixel(10 + i, 32), kRed) << i;
    }
    // The cross hair runs from y 20 to 44 and from x 10 to 34; one pixel beyond each end stays
    // unchanged.
    EXPECT_EQ(bitmap.pixel(22, 19), kPaper);
    EXPECT_EQ(bitmap.pixel(22, 45), kPaper);
    EXPECT_EQ(bitmap.pixel(9, 32), kPaper);
    EXPECT_EQ(bitmap.pixel(35, 32), kPaper);
    for (const QPoint& point : kOnCircle)
        EXPECT_EQ(bitmap.pixel(centre + point), kRed) << point.x() << "," << point.y();
    for (const QPoint& point : kOffCircle)
        EXPECT_EQ(bitmap.pixel(centre + point), kPaper) << point.x() << "," << point.y();
    // Drawing keeps the image's pixel format.
    EXPECT_EQ(bitmap.format(), QImage::Format_ARGB32_Premultiplied);
}

TEST(DrawTargetMark, ClipsToTheBoundsSize)
{
    QImage bitmap = Paper(100, 100);
    // The bound is smaller than the bitmap, so drawing is clipped to 90 by 85 even though the
    // bitmap is 100 by 100.
    const QImage bound = Paper(90, 85);
    DrawTargetMark(bitmap, bound, QRect(70, 70, 25, 25));
    // The vertical line at x 82 stops at y 84, the bound's height minus one.
    for (int y = 70; y < 85; ++y)
        EXPECT_EQ(bitmap.pixel(82, y), kRed) << y;
    for (int y = 85; y < 95; ++y)
        EXPECT_EQ(bitmap.pixel(82, y), kPaper) << y;
    for (int x = 70; x < 90; ++x)
        EXPECT_EQ(bitmap.pixel(x, 82), kRed) << x;
    for (int x = 90; x < 95; ++x)
        EXPECT_EQ(bitmap.pixel(x, 82), kPaper) << x;
}

TEST(DrawTargetMark, ClipsAtTheTopLeftEdge)
{
    QImage bitmap = Paper(40, 40, QImage::Format_RGB32);
    // With the centre at (0,0), only the quarter of the mark inside the image is drawn: both lines
    // from 0 to 12 and the circle point (7,7).
    DrawTargetMark(bitmap, bitmap, QRect(-12, -12, 25, 25));
    for (int i = 0; i <= 12; ++i) {
        EXPECT_EQ(bitmap.pixel(0, i), kRed) << i;
        EXPECT_EQ(bitmap.pixel(i, 0), kRed) << i;
    }
    EXPECT_EQ(bitmap.pixel(0, 13), kPaper);
    EXPECT_EQ(bitmap.pixel(13, 0), kPaper);
    EXPECT_EQ(bitmap.pixel(7, 7), kRed);
    EXPECT_EQ(bitmap.pixel(6, 6), kPaper);
    EXPECT_EQ(bitmap.format(), QImage::Format_RGB32);
}

TEST(DrawTargetMark, MarkOutsideTheBitmapChangesNothing)
{
    const QImage paper = Paper(30, 30);
    // Marks fully beyond each edge, and rectangles near INT_MAX and INT_MIN, must leave the image
    // unchanged.
    for (const QRect& rect : { QRect(30, 0, 25, 25), QRect(0, 30, 25, 25), QRect(-25, 5, 25, 25),
             QRect(5, -25, 25, 25), QRect(INT_MAX - 5, 0, 5, 5), QRect(INT_MIN + 5, INT_MIN + 5, 5, 5) }) {
        QImage bitmap = paper;
        DrawTargetMark(bitmap, bitmap, rect);
        EXPECT_EQ(bitmap, paper) << rect.x() << "," << rect.y();
    }
    QImage bitmap = paper;
    // A null bound has zero size, so nothing is drawn.
    DrawTargetMark(bitmap, QImage(), QRect(0, 0, 25, 25));
    EXPECT_EQ(bitmap, paper);
}

} // namespace
