#include "foundation/RichViewSetup.h"
#include "foundation/QorGlobal.h"
#include "foundation/RichViewRoutines.h"
#include "platform/richtext/RVFReader.h"
#include "platform/richtext/RVFWriter.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/RVFFixtures.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// The sheet of the program's viewers in short: 17 own styles, then loaded ones.
constexpr int kBoldStyle = 1;
constexpr int kBlueStyle = 17;
constexpr int kLinkStyle = 18;
constexpr int kTextStyleCount = 19;
constexpr int kPlainPara = 2;
constexpr int kCentredPara = 17;
// The same as kCentredPara but for Standard: a picture there gets kCentredPara.
constexpr int kCentredCopyPara = 18;
constexpr int kParaStyleCount = 19;

TRVStyle ViewerSheet()
{
    TRVStyle sheet;
    sheet.TextStyles.resize(kTextStyleCount);
    for (int i = 0; i < kTextStyleCount; ++i)
        sheet.TextStyles[size_t(i)].StyleName = QStringLiteral("Text %1").arg(i);
    sheet.TextStyles[kBoldStyle].Bold = true;
    sheet.TextStyles[3].Color = clHighlightText;
    sheet.TextStyles[kBlueStyle].Color = clBlue;
    sheet.TextStyles[kLinkStyle].Jump = true;
    sheet.TextStyles[kLinkStyle].Underline = true;
    sheet.TextStyles[kLinkStyle].Color = clNavy;
    sheet.ParaStyles.resize(kParaStyleCount);
    for (int i = 0; i < kParaStyleCount; ++i)
        sheet.ParaStyles[size_t(i)].StyleName = QStringLiteral("Para %1").arg(i);
    sheet.ParaStyles[kCentredPara].Alignment = TRVAlignment::rvaCenter;
    sheet.ParaStyles[kCentredPara].SpaceAfter = 4;
    sheet.ParaStyles[kCentredCopyPara] = sheet.ParaStyles[kCentredPara];
    sheet.ParaStyles[kCentredCopyPara].Standard = false;
    return sheet;
}

std::string Dump(const TRVDocument& document)
{
    return DumpDocument(document).toStdString();
}

TFontInfo Recoloured(const TFontInfo& style, TColor color)
{
    TFontInfo copy = style;
    copy.Color = color;
    copy.Standard = false;
    return copy;
}

// "Plain ", a blue word, a hyperlink, a bold line below, a second paragraph.
TRVDocument MixedDocument()
{
    TRVDocument document;
    document.AddNL(QStringLiteral("Plain "), 0, 0, QStringLiteral("first"));
    document.AddNL(QStringLiteral("blue"), kBlueStyle, -1);
    document.AddNL(QStringLiteral(" link"), kLinkStyle, -1, QStringLiteral("https://example.com/"));
    const int line = document.AddNL(QStringLiteral("Bold line"), kBoldStyle, -1);
    document.Items[size_t(line)].LineBreakBefore = true;
    document.AddNL(QStringLiteral("Second paragraph"), 0, kPlainPara);
    return document;
}

// MixedDocument with its plain and bold text in the given styles.
TRVDocument MixedDocumentIn(int plainStyle, int boldStyle)
{
    TRVDocument document = MixedDocument();
    for (TRVItem& item : document.Items)
        if (item.StyleNo == 0)
            item.StyleNo = plainStyle;
        else if (item.StyleNo == kBoldStyle)
            item.StyleNo = boldStyle;
    return document;
}

class RichViewSetupTest : public ::testing::Test {
protected:
    RichViewSetupTest()
        : FSheet(ViewerSheet())
    {
        FViewer.SetStyle(&FSheet);
    }

    TRVStyle FSheet;
    TRichView FViewer;
};

TMemoryStream Stream(const QByteArray& bytes)
{
    TMemoryStream stream(bytes);
    // Loading starts at the stream's start wherever the position was left.
    stream.SetPosition(stream.Size());
    return stream;
}

// "Question text", continued in a style the sheet lacks, and a background.
const QByteArray kQuestionRVF
    = TextRVF({ "-8 1 3", "-7 0 0 0 0 0 0 255", "0 1 0 0 0 0", "Question text", "99 1 -1 1 0 0", " more" });

void ExpectQuestionDocument(const TRVDocument& document, int first)
{
    ASSERT_EQ(document.ItemCount(), first + 2);
    const TRVItem& text = document.Items[size_t(first)];
    EXPECT_EQ(text.Text, QStringLiteral("Question text"));
    EXPECT_TRUE(text.StartsParagraph);
    const TRVItem& more = document.Items[size_t(first + 1)];
    EXPECT_EQ(more.Text, QStringLiteral(" more"));
    EXPECT_EQ(more.StyleNo, 0);
    EXPECT_FALSE(more.StartsParagraph);
}

// SetupRichView

struct TSetupCase {
    bool Top;
    int TopMargin;
};

class SetupRichViewTest : public RichViewSetupTest, public ::testing::WithParamInterface<TSetupCase> { };

TEST_P(SetupRichViewTest, AppliesTheReadOnlyViewerPresets)
{
    FViewer.SetMargins(1, 2, 3, 4);
    FViewer.SetColor(clRed);
    FViewer.SetConvertUnknownStylesToZero(false);
    SetupRichView(FViewer, GetParam().Top);
    EXPECT_EQ(FViewer.LeftMargin(), 10);
    EXPECT_EQ(FViewer.TopMargin(), GetParam().TopMargin);
    EXPECT_EQ(FViewer.RightMargin(), 10);
    EXPECT_EQ(FViewer.BottomMargin(), 0);
    EXPECT_EQ(FViewer.Color(), clWindow);
    EXPECT_EQ(FViewer.frameShape(), QFrame::NoFrame);
    EXPECT_EQ(FViewer.frameWidth(), 0);
    EXPECT_EQ(FViewer.property(kRichViewTagProperty).toInt(), -2);
    EXPECT_TRUE(FViewer.ConvertUnknownStylesToZero());
}

INSTANTIATE_TEST_SUITE_P(Top, SetupRichViewTest, ::testing::Values(TSetupCase { true, 8 }, TSetupCase { false, 0 }));

// SetViewColors

struct TViewColorsCase {
    int Mode;
    // nullopt: the mode changes nothing.
    std::optional<TColor> Background;
    TColor Text;
};

class SetViewColorsTest : public RichViewSetupTest, public ::testing::WithParamInterface<TViewColorsCase> { };

TEST_P(SetViewColorsTest, ColoursTheMainAndLoadedStylesAndTheBackground)
{
    FSheet.TextStyles.resize(21);
    const TRVStyle before = FSheet;
    FViewer.SetColor(clWindow);
    SetViewColors(FViewer, GetParam().Mode);

    const std::optional<TColor> background = GetParam().Background;
    EXPECT_EQ(FViewer.Color(), background.value_or(clWindow));
    ASSERT_EQ(FSheet.TextStyles.size(), before.TextStyles.size());
    EXPECT_EQ(FSheet.ParaStyles, before.ParaStyles);
    for (size_t i = 0; i < FSheet.TextStyles.size(); ++i) {
        TFontInfo expected = before.TextStyles[i];
        if (background && (i <= 3 || i >= 17))
            expected.Color = GetParam().Text;
        EXPECT_EQ(FSheet.TextStyles[i], expected) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, SetViewColorsTest,
    ::testing::Values(TViewColorsCase { 0, clWhite, clBlack }, TViewColorsCase { 1, clBlack, clWhite },
        TViewColorsCase { 2, std::nullopt, 0 }, TViewColorsCase { -1, std::nullopt, 0 }));

// AddQuestionBlock

TEST_F(RichViewSetupTest, QuestionBlockOfAnEmptyStreamIsAnEmptyQuestionTable)
{
    TMemoryStream stream;
    const std::unique_ptr<TRVTable> table = AddQuestionBlock(FViewer, stream, false, 3);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->RowCount(), 1);
    ASSERT_EQ(table->ColCount(), 2);
    EXPECT_TRUE(table->Cell(0, 0).Document.IsEmpty());
    EXPECT_TRUE(table->Cell(0, 1).Document.IsEmpty());
    EXPECT_EQ(table->Cell(0, 0).BestWidth, 21);
    EXPECT_EQ(table->Cell(0, 1).BestWidth, 0);
    EXPECT_EQ(table->BorderWidth, 0);
    EXPECT_EQ(table->BorderHSpacing, 0);
    EXPECT_EQ(table->BorderVSpacing, 2);
    EXPECT_EQ(table->CellHSpacing, 0);
    EXPECT_EQ(table->CellVSpacing, 0);
    EXPECT_EQ(table->CellPadding, 0);
    EXPECT_EQ(FViewer.ItemCount(), 0);
}

TEST_F(RichViewSetupTest, QuestionBlockTableHoldsTheDocumentInItsSecondCell)
{
    TMemoryStream stream = Stream(kQuestionRVF);
    const std::unique_ptr<TRVTable> table = AddQuestionBlock(FViewer, stream, false, 3);
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->Cell(0, 0).Document.IsEmpty());
    const TRVTableCell& cell = table->Cell(0, 1);
    ExpectQuestionDocument(cell.Document, 0);
    EXPECT_EQ(cell.Document.BackgroundColor, clNone);
    EXPECT_EQ(cell.Color, clNone);
    EXPECT_EQ(FViewer.ItemCount(), 0);
}

class InlineQuestionBlockTest : public RichViewSetupTest, public ::testing::WithParamInterface<int> {
protected:
    TClientStoreFixture FStore;
};

TEST_P(InlineQuestionBlockTest, EmptyStreamAddsNothingNotEvenTheHeading)
{
    FViewer.Document().AddNL(QStringLiteral("Earlier"), 0, 0);
    TMemoryStream stream;
    EXPECT_FALSE(AddQuestionBlock(FViewer, stream, true, GetParam()));
    EXPECT_EQ(FViewer.ItemCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Numbers, InlineQuestionBlockTest, ::testing::Values(3, 0, -1));

struct THeadingCase {
    int Number;
    // Empty: no heading.
    QString Heading;
};

class InlineQuestionHeadingTest : public RichViewSetupTest, public ::testing::WithParamInterface<THeadingCase> {
protected:
    TClientStoreFixture FStore;
};

TEST_P(InlineQuestionHeadingTest, AppendsTheHeadingAndTheDocument)
{
    FViewer.Document().AddNL(QStringLiteral("Earlier"), 0, 0);
    TMemoryStream stream = Stream(kQuestionRVF);
    EXPECT_FALSE(AddQuestionBlock(FViewer, stream, true, GetParam().Number));

    const TRVDocument& document = FViewer.Document();
    ASSERT_GE(document.ItemCount(), 1);
    EXPECT_EQ(document.Items[0].Text, QStringLiteral("Earlier"));
    int next = 1;
    if (!GetParam().Heading.isEmpty()) {
        ASSERT_GE(document.ItemCount(), 2);
        const TRVItem& heading = document.Items[1];
        EXPECT_EQ(heading.Text, GetParam().Heading);
        EXPECT_EQ(heading.StyleNo, 1);
        EXPECT_EQ(heading.ParaNo, 0);
        EXPECT_TRUE(heading.StartsParagraph);
        next = 2;
    }
    ExpectQuestionDocument(document, next);
}

INSTANTIATE_TEST_SUITE_P(Numbers, InlineQuestionHeadingTest,
    ::testing::Values(THeadingCase { 3, QStringLiteral("QUESTION 3") },
        THeadingCase { 12, QStringLiteral("QUESTION 12") },
        THeadingCase { 0, QStringLiteral("Explanation/Reference:") }, THeadingCase { -1, QString() }));

// CreateChoiceTable

struct TChoiceTableCase {
    bool Single;
    int PixelsPerInch;
    int MarkerWidth;
    int BorderHSpacing;
};

class CreateChoiceTableTest : public RichViewSetupTest, public ::testing::WithParamInterface<TChoiceTableCase> {
protected:
    CreateChoiceTableTest()
        : FSavedPixelsPerInch(ScreenPixelsPerInch)
    {
    }
    ~CreateChoiceTableTest() override { ScreenPixelsPerInch = FSavedPixelsPerInch; }

    int FSavedPixelsPerInch;
};

TEST_P(CreateChoiceTableTest, LaysOutMarkerCellsAndTheDocumentCell)
{
    const TChoiceTableCase& test = GetParam();
    ScreenPixelsPerInch = test.PixelsPerInch;
    TMemoryStream stream = Stream(kQuestionRVF);
    const std::unique_ptr<TRVTable> table = CreateChoiceTable(FViewer, stream, test.Single, clWindowText);
    ASSERT_TRUE(table);
    const int columns = test.Single ? 1 : 3;
    ASSERT_EQ(table->RowCount(), 1);
    ASSERT_EQ(table->ColCount(), columns);
    for (int c = 0; c + 1 < columns; ++c) {
        EXPECT_EQ(table->Cell(0, c).BestWidth, test.MarkerWidth) << c;
        EXPECT_TRUE(table->Cell(0, c).Document.IsEmpty()) << c;
    }
    EXPECT_EQ(table->Cell(0, columns - 1).BestWidth, 0);
    ExpectQuestionDocument(table->Cell(0, columns - 1).Document, 0);
    EXPECT_EQ(table->Color, clNone);
    EXPECT_EQ(table->BorderWidth, 0);
    EXPECT_EQ(table->BorderHSpacing, test.BorderHSpacing);
    EXPECT_EQ(table->BorderVSpacing, 2);
    EXPECT_EQ(table->CellHSpacing, 0);
    EXPECT_EQ(table->CellVSpacing, 0);
    EXPECT_EQ(table->CellPadding, 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, CreateChoiceTableTest,
    ::testing::Values(TChoiceTableCase { true, 96, 0, 5 }, TChoiceTableCase { true, 120, 0, 5 },
        TChoiceTableCase { false, 96, 22, 4 }, TChoiceTableCase { false, 120, 26, 4 },
        TChoiceTableCase { false, 144, 22, 4 }));

TEST_F(RichViewSetupTest, ChoiceTableInWindowTextKeepsTheDocumentsStyles)
{
    TMemoryStream stream(WriteRVF(MixedDocument()));
    const std::unique_ptr<TRVTable> table = CreateChoiceTable(FViewer, stream, false, clWindowText);
    EXPECT_EQ(Dump(table->Cell(0, 2).Document), Dump(MixedDocument()));
    EXPECT_EQ(FSheet.TextStyles.size(), size_t(kTextStyleCount));
}

TEST_F(RichViewSetupTest, ChoiceTableInAnotherColourIsRecoloured)
{
    TMemoryStream stream(WriteRVF(MixedDocument()));
    const std::unique_ptr<TRVTable> table = CreateChoiceTable(FViewer, stream, true, clGreen);
    EXPECT_EQ(Dump(table->Cell(0, 0).Document), Dump(MixedDocumentIn(kTextStyleCount, kTextStyleCount + 1)));
    ASSERT_EQ(FSheet.TextStyles.size(), size_t(kTextStyleCount + 2));
    EXPECT_EQ(FSheet.TextStyles[kTextStyleCount], Recoloured(FSheet.TextStyles[0], clGreen));
}

TEST_F(RichViewSetupTest, EmptyChoiceTableInAnotherColourAddsNoStyles)
{
    TMemoryStream stream;
    const std::unique_ptr<TRVTable> table = CreateChoiceTable(FViewer, stream, false, clRed);
    EXPECT_TRUE(table->Cell(0, 2).Document.IsEmpty());
    EXPECT_EQ(FSheet.TextStyles.size(), size_t(kTextStyleCount));
}

// RecolorCell

TEST_F(RichViewSetupTest, RecolourKeepsHyperlinksAndBlueTextAndTurnsTheRestRed)
{
    TRVTableCell cell;
    cell.Document = MixedDocument();
    RecolorCell(FViewer, cell, clRed);

    const int red = kTextStyleCount;
    const int boldRed = kTextStyleCount + 1;
    EXPECT_EQ(Dump(cell.Document), Dump(MixedDocumentIn(red, boldRed)));
    const TRVStyle original = ViewerSheet();
    ASSERT_EQ(FSheet.TextStyles.size(), size_t(kTextStyleCount + 2));
    EXPECT_EQ(FSheet.TextStyles[size_t(red)], Recoloured(original.TextStyles[0], clRed));
    EXPECT_EQ(FSheet.TextStyles[size_t(boldRed)], Recoloured(original.TextStyles[kBoldStyle], clRed));
    EXPECT_EQ(FSheet.TextStyles[kBlueStyle].Color, clBlue);
    EXPECT_EQ(FSheet.TextStyles[kLinkStyle].Color, clNavy);
    EXPECT_EQ(FSheet.ParaStyles, original.ParaStyles);
}

TEST_F(RichViewSetupTest, RecolouringAgainAddsNoStyles)
{
    TRVTableCell cell;
    cell.Document = MixedDocument();
    RecolorCell(FViewer, cell, clRed);
    const std::string once = Dump(cell.Document);
    const TRVStyle sheet = FSheet;
    RecolorCell(FViewer, cell, clRed);
    EXPECT_EQ(Dump(cell.Document), once);
    EXPECT_EQ(FSheet.TextStyles, sheet.TextStyles);
    EXPECT_EQ(FSheet.ParaStyles, sheet.ParaStyles);
}

TEST_F(RichViewSetupTest, RecolourUsesAStyleTheSheetAlreadyHas)
{
    // The same as the main text but red: found, so only bold red is added.
    FSheet.TextStyles.push_back(FSheet.TextStyles[0]);
    FSheet.TextStyles.back().Color = clRed;
    const int existing = kTextStyleCount;
    TRVTableCell cell;
    cell.Document = MixedDocument();
    RecolorCell(FViewer, cell, clRed);
    EXPECT_EQ(Dump(cell.Document), Dump(MixedDocumentIn(existing, existing + 1)));
    EXPECT_EQ(FSheet.TextStyles.size(), size_t(existing + 2));
    EXPECT_TRUE(FSheet.TextStyles[size_t(existing)].Standard);
}

TEST_F(RichViewSetupTest, RecolourCarriesListMarkers)
{
    TRVDocument document;
    document.AddListMarker(2, 1, 3, true, kPlainPara);
    document.AddNL(QStringLiteral("First point"), 0, -1);
    document.AddNL(QStringLiteral(", bold"), kBoldStyle, -1);
    document.AddListMarker(2, 1, 1, false, kPlainPara);
    document.AddNL(QStringLiteral("Second point"), 0, -1);
    document.AddNL(QStringLiteral("No list"), 0, 0);
    TRVTableCell cell;
    cell.Document = document;
    RecolorCell(FViewer, cell, clRed);

    TRVDocument expected = document;
    for (TRVItem& item : expected.Items)
        if (item.Type == TRVItemType::Text)
            item.StyleNo = item.StyleNo == kBoldStyle ? kTextStyleCount + 1 : kTextStyleCount;
    EXPECT_EQ(Dump(cell.Document), Dump(expected));
}

TEST_F(RichViewSetupTest, RecolourKeepsAListParagraphApartWhenItsPictureIsDropped)
{
    TRVDocument document;
    document.AddNL(QStringLiteral("Before"), 0, 0);
    document.AddListMarker(1, 0, 1, false, kPlainPara);
    TRVItem picture;
    picture.Type = TRVItemType::Picture;
    picture.Picture.Data = PictureBytes(TPictureFormat::Png, QSize(4, 3));
    picture.Picture.Size = QSize(4, 3);
    picture.ParaNo = -1;
    picture.StartsParagraph = false;
    document.AddItem(picture);
    document.AddNL(QStringLiteral("Item"), 0, -1);
    TRVTableCell cell;
    cell.Document = document;
    RecolorCell(FViewer, cell, clRed);

    TRVDocument expected;
    expected.AddNL(QStringLiteral("Before"), kTextStyleCount, 0);
    expected.AddListMarker(1, 0, 1, false, kPlainPara);
    expected.AddNL(QString(), 0, -1);
    expected.AddNL(QStringLiteral("Item"), kTextStyleCount, -1);
    EXPECT_EQ(Dump(cell.Document), Dump(expected));
}

TEST_F(RichViewSetupTest, RecolourTurnsOtherItemsIntoEmptyText)
{
    TRVDocument document;
    document.AddNL(QStringLiteral("Before a tab"), 0, 0);
    TRVItem tab;
    tab.Type = TRVItemType::Tab;
    tab.StyleNo = kBoldStyle;
    tab.ParaNo = -1;
    tab.StartsParagraph = false;
    document.AddItem(tab);
    document.AddNL(QStringLiteral("after it"), kLinkStyle, -1);
    document.AddBreak(2, 0, clBtnShadow);
    auto table = std::make_unique<TRVTable>(1, 1);
    table->Cell(0, 0).Document.AddNL(QStringLiteral("In a nested table"), 0, 0);
    document.AddTable(QStringLiteral("Nested"), std::move(table), kPlainPara);
    document.AddNL(QStringLiteral("After the table"), kBlueStyle, 0);
    TRVTableCell cell;
    cell.Document = document;
    RecolorCell(FViewer, cell, clRed);

    TRVDocument expected;
    expected.AddNL(QStringLiteral("Before a tab"), kTextStyleCount, 0);
    expected.AddNL(QString(), 0, -1);
    expected.AddNL(QStringLiteral("after it"), kLinkStyle, -1);
    expected.AddNL(QString(), 0, 0);
    expected.AddNL(QString(), 0, kPlainPara);
    expected.AddNL(QStringLiteral("After the table"), kBlueStyle, 0);
    EXPECT_EQ(Dump(cell.Document), Dump(expected));
}

struct TRecolourPictureCase {
    TPictureFormat Format;
    // -1: the picture is dropped.
    int ParaNo;
};

class RecolourPictureTest : public RichViewSetupTest, public ::testing::WithParamInterface<TRecolourPictureCase> { };

TEST_P(RecolourPictureTest, KeepsGifJpegAndMetafilePictures)
{
    TRVDocument document;
    document.AddNL(QStringLiteral("Before"), 0, kCentredCopyPara);
    TRVItem picture;
    picture.Type = TRVItemType::Picture;
    picture.Text = QStringLiteral("Exhibit");
    picture.Picture.Data = PictureBytes(GetParam().Format, QSize(4, 3));
    picture.Picture.Size = QSize(8, 6);
    picture.VAlign = TRVVAlign::rvvaMiddle;
    picture.ParaNo = -1;
    picture.StartsParagraph = false;
    document.AddItem(picture);
    document.AddNL(QStringLiteral("After"), 0, -1);
    TRVTableCell cell;
    cell.Document = document;
    RecolorCell(FViewer, cell, clRed);

    const TRVDocument& rebuilt = cell.Document;
    const bool kept = GetParam().ParaNo >= 0;
    ASSERT_EQ(rebuilt.ItemCount(), kept ? 3 : 2);
    EXPECT_EQ(rebuilt.Items[0].Text, QStringLiteral("Before"));
    EXPECT_EQ(rebuilt.Items[0].ParaNo, kCentredCopyPara);
    const TRVItem& after = rebuilt.Items.back();
    EXPECT_EQ(after.Text, QStringLiteral("After"));
    EXPECT_FALSE(after.StartsParagraph);
    if (!kept)
        return;
    const TRVItem& copy = rebuilt.Items[1];
    EXPECT_EQ(copy.Type, TRVItemType::Picture);
    EXPECT_EQ(copy.Text, QStringLiteral("Exhibit"));
    EXPECT_TRUE(copy.StartsParagraph);
    EXPECT_EQ(copy.ParaNo, GetParam().ParaNo);
    EXPECT_EQ(copy.VAlign, TRVVAlign::rvvaMiddle);
    EXPECT_EQ(copy.Picture.Size, QSize(8, 6));
    EXPECT_EQ(copy.Picture.Data, picture.Picture.Data);
    EXPECT_EQ(after.ParaNo, GetParam().ParaNo);
    EXPECT_EQ(FSheet.ParaStyles, ViewerSheet().ParaStyles);
}

INSTANTIATE_TEST_SUITE_P(Formats, RecolourPictureTest,
    ::testing::Values(TRecolourPictureCase { TPictureFormat::Gif, kCentredPara },
        TRecolourPictureCase { TPictureFormat::Jpeg, kCentredPara },
        TRecolourPictureCase { TPictureFormat::PlaceableWmf, 0 }, TRecolourPictureCase { TPictureFormat::Emf, 0 },
        TRecolourPictureCase { TPictureFormat::Png, -1 }, TRecolourPictureCase { TPictureFormat::Bmp, -1 },
        TRecolourPictureCase { TPictureFormat::Ico, -1 }));

TEST_F(RichViewSetupTest, RecolouredPictureGetsANewParagraphStyleWhenTheSheetHasNone)
{
    TRVDocument document;
    TRVItem picture;
    picture.Type = TRVItemType::Picture;
    picture.Picture.Data = PictureBytes(TPictureFormat::Gif, QSize(4, 3));
    picture.Picture.Size = QSize(4, 3);
    document.AddItem(picture);
    TRVTableCell cell;
    cell.Document = document;
    FSheet.ParaStyles.clear();
    RecolorCell(FViewer, cell, clRed);

    ASSERT_EQ(cell.Document.ItemCount(), 1);
    EXPECT_EQ(cell.Document.Items[0].ParaNo, 0);
    ASSERT_EQ(FSheet.ParaStyles.size(), 1u);
    TParaInfo expected;
    expected.Standard = false;
    EXPECT_EQ(FSheet.ParaStyles[0], expected);
}

// RVFContainsText

struct TContainsCase {
    const char* Text;
    bool MatchCase;
    bool WholeWord;
    bool Found;
};

class RVFContainsTextTest : public RichViewSetupTest, public ::testing::WithParamInterface<TContainsCase> { };

TEST_P(RVFContainsTextTest, SearchesTheDocumentAndLeavesTheViewerEmpty)
{
    FViewer.Document().AddNL(QStringLiteral("Left over from before"), 0, 0);
    TMemoryStream stream
        = Stream(TextRVF({ "-8 1 3", "0 2 0 0 0 0", "Hello, world!", "Second paragraph", "1 1 -1 1 0 0", " goes on" }));
    const TContainsCase& test = GetParam();
    EXPECT_EQ(
        RVFContainsText(FViewer, QString::fromUtf8(test.Text), stream, test.MatchCase, test.WholeWord), test.Found);
    EXPECT_EQ(FViewer.ItemCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Options, RVFContainsTextTest,
    ::testing::Values(TContainsCase { "world", false, false, true }, TContainsCase { "WORLD", false, false, true },
        TContainsCase { "WORLD", true, false, false }, TContainsCase { "world", true, false, true },
        TContainsCase { "wor", false, false, true }, TContainsCase { "wor", false, true, false },
        TContainsCase { "Hello, world", true, true, true }, TContainsCase { "paragraph goes", false, true, true },
        TContainsCase { "world!\nSecond", false, false, false }, TContainsCase { "Left over", false, false, false },
        TContainsCase { "absent", false, false, false }));

TEST_F(RichViewSetupTest, ContainsTextSearchesTableCells)
{
    TMemoryStream stream(SampleRVF(TRVFMode::Binary));
    EXPECT_TRUE(RVFContainsText(FViewer, QStringLiteral("Nested cell"), stream, true, true));
    EXPECT_EQ(FViewer.ItemCount(), 0);
}

TEST_F(RichViewSetupTest, ContainsTextSearchesWhatWasReadOfADamagedDocument)
{
    // The second record announces more lines than there are.
    TMemoryStream stream(TextRVF({ "-8 1 3", "0 1 0 0 0 0", "Readable part", "0 9 0 0 0 0", "cut short" }));
    EXPECT_TRUE(RVFContainsText(FViewer, QStringLiteral("Readable"), stream, false, false));
    EXPECT_FALSE(RVFContainsText(FViewer, QStringLiteral("cut short"), stream, false, false));
    EXPECT_EQ(FViewer.ItemCount(), 0);
}

} // namespace
