/*
 * Tests the read-only viewer helpers: viewer presets, view colours, question blocks, choice
 * tables, cell recolouring and text search in RVF streams. Each fixture builds a 19-entry text
 * sheet and an 18-entry paragraph sheet and points a viewer at it, so any style a helper appends
 * shows up in FSheet. Recolouring appends styles at index 19 onward, plain text's first and bold's
 * next. Expected documents are built from the same helpers and compared through DumpDocument text.
 * Streams are usually left positioned at their end to show that reading starts from the beginning.
 */
#include "foundation/RichViewSetup.h"
#include "foundation/QorGlobal.h"
#include "foundation/RichViewRoutines.h"
#include "platform/richtext/RVFReader.h"
#include "platform/richtext/RVFWriter.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/RVFFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace {

// The sheet of the program's viewers in short: 17 own styles, then loaded ones.
constexpr int kBoldStyle = 1;
// First index past the viewer's own 17 styles, so it stands for a loaded style; recolouring leaves
// blue text in it.
constexpr int kBlueStyle = 17;
constexpr int kLinkStyle = 18;
// Styles that recolouring adds land at this index and after, so tests expect 19 for red plain text
// and 20 for red bold text.
constexpr int kTextStyleCount = 19;
constexpr int kPlainPara = 2;
// A loaded paragraph style with non-default values, so a change to the paragraph sheet would show
// in comparisons.
constexpr int kCentredPara = 17;
constexpr int kParaStyleCount = 18;

// Every style gets its own name so that sheet comparisons tell entries apart. A fresh sheet is
// built on each call, so tests can compare the changed FSheet with an untouched original.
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
    return sheet;
}

std::string Dump(const TRVDocument& document)
{
    // Turned into std::string so that EXPECT_EQ can compare two documents and print both when they
    // differ.
    return DumpDocument(document).toStdString();
}

// The shape an appended style must have: a copy of the source with the new colour and Standard
// cleared.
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
    // Paragraph number -1 continues the paragraph, so items 0 to 3 form the first paragraph and
    // "Second paragraph" starts the second one in kPlainPara.
    document.AddNL(QStringLiteral("blue"), kBlueStyle, -1);
    document.AddNL(QStringLiteral(" link"), kLinkStyle, -1, QStringLiteral("https://example.com/"));
    const int line = document.AddNL(QStringLiteral("Bold line"), kBoldStyle, -1);
    // A line break inside the first paragraph, so the bold item is not a new paragraph.
    document.Items[size_t(line)].LineBreakBefore = true;
    document.AddNL(QStringLiteral("Second paragraph"), 0, kPlainPara);
    return document;
}

// MixedDocument with its plain and bold text in the given styles.
TRVDocument MixedDocumentIn(int plainStyle, int boldStyle)
{
    // Only style 0 and bold items are remapped; blue and hyperlink items keep their styles, as
    // recolouring leaves them.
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
        // The viewer holds a pointer to FSheet, so styles a helper appends through the viewer are
        // seen in FSheet, and changes a test makes to FSheet are seen by the viewer.
        FViewer.SetStyle(&FSheet);
    }

    // Declared before FViewer so that the sheet is built first and outlives the viewer that points
    // to it.
    TRVStyle FSheet;
    TRichView FViewer;
};

TMemoryStream Stream(const QByteArray& bytes)
{
    // The stream is returned with its position at the end.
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
    // A fatal assertion here returns only from this helper, so the calling test goes on and
    // reports its own failures as well.
    ASSERT_EQ(document.ItemCount(), first + 2);
    const TRVItem& text = document.Items[size_t(first)];
    EXPECT_EQ(text.Text, QStringLiteral("Question text"));
    EXPECT_TRUE(text.StartsParagraph);
    const TRVItem& more = document.Items[size_t(first + 1)];
    EXPECT_EQ(more.Text, QStringLiteral(" more"));
    // The second record names style 99, which the sheet lacks; it must come out as style 0.
    EXPECT_EQ(more.StyleNo, 0);
    EXPECT_FALSE(more.StartsParagraph);
}

// SetupRichView

struct TSetupCase {
    bool Top;
    // The top margin SetupRichView must set for the Top flag of this case.
    int TopMargin;
};

class SetupRichViewTest : public RichViewSetupTest, public ::testing::WithParamInterface<TSetupCase> { };

TEST_P(SetupRichViewTest, AppliesTheReadOnlyViewerPresets)
{
    // Margins, colour and the conversion flag start at other values so that the test shows
    // SetupRichView overwrites each of them.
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

// A viewer at the top gets a top margin of 8; any other gets 0.
INSTANTIATE_TEST_SUITE_P(Top, SetupRichViewTest, ::testing::Values(TSetupCase { true, 8 }, TSetupCase { false, 0 }));

// SetViewColors

struct TViewColorsCase {
    int Mode;
    // nullopt: the mode changes nothing.
    std::optional<TColor> Background;
    // The colour every recoloured text style must get; unused when Background is nullopt.
    TColor Text;
};

class SetViewColorsTest : public RichViewSetupTest, public ::testing::WithParamInterface<TViewColorsCase> { };

TEST_P(SetViewColorsTest, ColoursTheMainAndLoadedStylesAndTheBackground)
{
    // Two default loaded styles, at 19 and 20, are added so that styles past the named ones are
    // covered too.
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
        // When a mode recolours, styles 0 to 3 and every style from 17 on take the text colour,
        // and 4 to 16 keep theirs. For mode 1 that is 0, 1, 2, 3, 17, 18, 19 and 20 in white on a
        // black background.
        if (background && (i <= 3 || i >= 17))
            expected.Color = GetParam().Text;
        EXPECT_EQ(FSheet.TextStyles[i], expected) << i;
    }
}

// Modes 0 and 1 are the two colour schemes; 2 and -1 must leave the background and every style as
// they were.
INSTANTIATE_TEST_SUITE_P(Modes, SetViewColorsTest,
    ::testing::Values(TViewColorsCase { 0, clWhite, clBlack }, TViewColorsCase { 1, clBlack, clWhite },
        TViewColorsCase { 2, std::nullopt, 0 }, TViewColorsCase { -1, std::nullopt, 0 }));

// AddQuestionBlock

TEST_F(RichViewSetupTest, QuestionBlockOfAnEmptyStreamIsAnEmptyQuestionTable)
{
    TMemoryStream stream;
    // Outside inline mode a table is returned even for an empty stream, and the viewer itself is
    // left untouched.
    const std::unique_ptr<TRVTable> table = AddQuestionBlock(FViewer, stream, false, 3);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->RowCount(), 1);
    ASSERT_EQ(table->ColCount(), 2);
    EXPECT_TRUE(table->Cell(0, 0).Document.IsEmpty());
    EXPECT_TRUE(table->Cell(0, 1).Document.IsEmpty());
    // The first cell has a fixed preferred width and the document cell has none; the spacing
    // values make the table layout borderless.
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
    // The stream carries a background, yet neither the cell's document nor the cell takes a
    // colour.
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
    // An existing item shows that inline mode appends after what the viewer already holds.
    FViewer.Document().AddNL(QStringLiteral("Earlier"), 0, 0);
    TMemoryStream stream;
    // Inline mode returns no table. With nothing to read, not even the heading is added, so the
    // count stays at 1.
    EXPECT_FALSE(AddQuestionBlock(FViewer, stream, true, GetParam()));
    EXPECT_EQ(FViewer.ItemCount(), 1);
}

// Numbers 3, 0 and -1 cover the cases that would otherwise get a numbered heading, the explanation
// heading and no heading.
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
    // Inline mode again returns no table, because the heading and document go into the viewer's
    // own document.
    EXPECT_FALSE(AddQuestionBlock(FViewer, stream, true, GetParam().Number));

    const TRVDocument& document = FViewer.Document();
    ASSERT_GE(document.ItemCount(), 1);
    EXPECT_EQ(document.Items[0].Text, QStringLiteral("Earlier"));
    int next = 1;
    // When a heading is expected, it comes right after "Earlier" in style 1 and paragraph 0, and
    // the document's items follow it; otherwise they follow "Earlier" directly.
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

// Positive numbers give "QUESTION n", 0 gives the explanation heading, and -1 gives none.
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
    // ScreenPixelsPerInch is global; the fixture saves it and restores it in the destructor so
    // that one case's value does not leak into later tests.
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
    // A single table has only the document cell; any other has two marker cells in front of it.
    const int columns = test.Single ? 1 : 3;
    ASSERT_EQ(table->RowCount(), 1);
    ASSERT_EQ(table->ColCount(), columns);
    // Covers every cell except the last; for a single table the loop does not run.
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

// At 96 and 144 pixels per inch the marker cells are 22 wide, and at 120 they are 26. Single
// tables get a horizontal border spacing of 5, and the others get 4.
INSTANTIATE_TEST_SUITE_P(Layouts, CreateChoiceTableTest,
    ::testing::Values(TChoiceTableCase { true, 96, 0, 5 }, TChoiceTableCase { true, 120, 0, 5 },
        TChoiceTableCase { false, 96, 22, 4 }, TChoiceTableCase { false, 120, 26, 4 },
        TChoiceTableCase { false, 144, 22, 4 }));

TEST_F(RichViewSetupTest, ChoiceTableInWindowTextKeepsTheDocumentsStyles)
{
    // clWindowText is the colour that needs no recolouring: the document is read unchanged, and
    // the sheet keeps its 19 styles.
    TMemoryStream stream(WriteRVF(MixedDocument()));
    const std::unique_ptr<TRVTable> table = CreateChoiceTable(FViewer, stream, false, clWindowText);
    EXPECT_EQ(Dump(table->Cell(0, 2).Document), Dump(MixedDocument()));
    EXPECT_EQ(FSheet.TextStyles.size(), size_t(kTextStyleCount));
}

TEST_F(RichViewSetupTest, ChoiceTableInAnotherColourIsRecoloured)
{
    TMemoryStream stream(WriteRVF(MixedDocument()));
    const std::unique_ptr<TRVTable> table = CreateChoiceTable(FViewer, stream, true, clGreen);
    // A single table has one column, so the document is in cell 0. Plain text moves to style 19
    // and bold text to 20, and the sheet grows by exactly two.
    EXPECT_EQ(Dump(table->Cell(0, 0).Document), Dump(MixedDocumentIn(kTextStyleCount, kTextStyleCount + 1)));
    ASSERT_EQ(FSheet.TextStyles.size(), size_t(kTextStyleCount + 2));
    EXPECT_EQ(FSheet.TextStyles[kTextStyleCount], Recoloured(FSheet.TextStyles[0], clGreen));
}

TEST_F(RichViewSetupTest, EmptyChoiceTableInAnotherColourAddsNoStyles)
{
    TMemoryStream stream;
    // With no text to recolour, no style is appended even though the colour differs.
    const std::unique_ptr<TRVTable> table = CreateChoiceTable(FViewer, stream, false, clRed);
    EXPECT_TRUE(table->Cell(0, 2).Document.IsEmpty());
    EXPECT_EQ(FSheet.TextStyles.size(), size_t(kTextStyleCount));
}

// RecolorCell

TEST_F(RichViewSetupTest, RecolourKeepsHyperlinksAndBlueTextAndTurnsTheRestRed)
{
    TRVTableCell cell;
    cell.Document = MixedDocument();
    // Hyperlink and blue text keep their styles, while plain and bold text get new red copies.
    // Plain text comes before bold in MixedDocument, so red is 19 and bold red is 20.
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
    // The second pass finds the red styles already in the sheet and reuses them, so both the
    // document and the sheet stay as after the first pass.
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

TEST_F(RichViewSetupTest, RecolourShowsAStyleTheSheetLacksAsTheMainTextInTheColour)
{
    TRVTableCell cell;
    // Style 99 is past the end of the sheet and is treated as style 0, so it becomes red plain
    // text at index 19.
    cell.Document.AddNL(QStringLiteral("Unknown style"), 99, 0);
    RecolorCell(FViewer, cell, clRed);
    ASSERT_EQ(cell.Document.ItemCount(), 1);
    EXPECT_EQ(cell.Document.Items[0].StyleNo, kTextStyleCount);
    ASSERT_EQ(FSheet.TextStyles.size(), size_t(kTextStyleCount + 1));
    EXPECT_EQ(FSheet.TextStyles[kTextStyleCount], Recoloured(FSheet.TextStyles[0], clRed));
}

// Recolouring in red adds these two styles, in this order, for the plain
// and the bold text of a document.
constexpr int kRedStyle = kTextStyleCount;
constexpr int kBoldRedStyle = kTextStyleCount + 1;

// What recolouring in red makes of a document: its plain and bold text, that
// of nested tables included, in the red styles; nothing else changes.
void TurnRed(TRVDocument& document)
{
    // Recurses into every cell of a table item. The Type checks keep non-text items, such as a tab
    // carrying the bold style number, in their styles.
    for (TRVItem& item : document.Items) {
        if (item.Type == TRVItemType::Text && item.StyleNo == 0)
            item.StyleNo = kRedStyle;
        else if (item.Type == TRVItemType::Text && item.StyleNo == kBoldStyle)
            item.StyleNo = kBoldRedStyle;
        else if (item.Table)
            for (TRVTableCell& cell : item.Table->Cells)
                TurnRed(cell.Document);
    }
}

// Forces the item to continue the current paragraph, so the kept item lies between "Before" and
// "After" in one paragraph.
void AddContinuing(TRVDocument& document, TRVItem item)
{
    item.ParaNo = -1;
    item.StartsParagraph = false;
    document.AddItem(std::move(item));
}

std::function<void(TRVDocument&)> PictureOf(TPictureFormat format, TRVItemType type = TRVItemType::Picture)
{
    // The image is 4 by 3 but is shown at 8 by 6, so the test can tell that the displayed size is
    // kept rather than taken from the image. Only a hot picture gets a link target.
    return [format, type](TRVDocument& document) {
        TRVItem picture;
        picture.Type = type;
        picture.Text = QStringLiteral("Exhibit");
        picture.Picture.Data = PictureBytes(format, QSize(4, 3));
        picture.Picture.Size = QSize(8, 6);
        picture.VAlign = TRVVAlign::rvvaMiddle;
        picture.Extras = { { QStringLiteral("alt"), QStringLiteral("A chart") } };
        if (type == TRVItemType::HotPicture)
            picture.Tag = QStringLiteral("https://example.com/chart");
        AddContinuing(document, std::move(picture));
    };
}

std::function<void(TRVDocument&)> ImageListItem(TRVItemType type)
{
    return [type](TRVDocument& document) {
        TRVItem item;
        item.Type = type;
        item.Text = QStringLiteral("Mark");
        item.ImageIndex = 3;
        // Only a hot spot gets a separate hot image index.
        item.HotImageIndex = type == TRVItemType::HotSpot ? 4 : 0;
        AddContinuing(document, std::move(item));
    };
}

void AddTaggedText(TRVDocument& document)
{
    // The tag, the line break and the checkpoint must all survive while the style changes to bold
    // red.
    const int added = document.AddNL(QStringLiteral("bold on a new line"), kBoldStyle, -1, QStringLiteral("note"));
    document.Items[size_t(added)].LineBreakBefore = true;
    document.Items[size_t(added)].Checkpoint.emplace().Name = QStringLiteral("Anchor");
}

void AddNestedTables(TRVDocument& document)
{
    // The inner table's "Deepest" and the outer "Nested " are in style 0, so TurnRed must reach
    // both through nested cells. The blue and link text must stay as they are.
    auto inner = std::make_unique<TRVTable>(1, 1);
    inner->Color = clInfoBk;
    inner->Cell(0, 0).Document.AddNL(QStringLiteral("Deepest"), 0, 0);
    auto table = std::make_unique<TRVTable>(2, 2);
    table->BorderWidth = 1;
    table->CellPadding = 4;
    table->Cell(0, 0).Color = clWhite;
    table->Cell(0, 0).BestWidth = 40;
    table->Cell(0, 0).Document.AddNL(QStringLiteral("Nested "), 0, kPlainPara);
    table->Cell(0, 0).Document.AddNL(QStringLiteral("blue"), kBlueStyle, -1);
    table->Cell(0, 1).Document.AddNL(QStringLiteral("link"), kLinkStyle, 0, QStringLiteral("https://example.com/"));
    table->Cell(1, 0).Document.AddTable(QStringLiteral("Inner"), std::move(inner), 0);
    table->MergeCells(1, 0, 2, 1);
    document.AddTable(QStringLiteral("Nested"), std::move(table), kPlainPara);
}

void AddLine(TRVDocument& document)
{
    document.AddBreak(2, 3, clBtnShadow);
}

void AddListParagraph(TRVDocument& document)
{
    document.AddListMarker(2, 1, 3, true, kPlainPara);
}

void AddTab(TRVDocument& document)
{
    // A tab carrying the bold style number checks that recolouring does not treat it as bold text.
    TRVItem tab;
    tab.Type = TRVItemType::Tab;
    tab.StyleNo = kBoldStyle;
    AddContinuing(document, std::move(tab));
}

struct TKeptItemCase {
    const char* Name;
    // Adds the item after "Before"; "After" is added behind it.
    std::function<void(TRVDocument&)> Add;
    // The type the middle item must still have after recolouring.
    TRVItemType Type;
    // Pictures: the size shown.
    QSize Size;
};

// Lets gtest print a case by its name, since the std::function member cannot be printed.
void PrintTo(const TKeptItemCase& test, std::ostream* out)
{
    *out << test.Name;
}

class RecolourKeepsItemsTest : public RichViewSetupTest, public ::testing::WithParamInterface<TKeptItemCase> { };

TEST_P(RecolourKeepsItemsTest, ChangesOnlyTheTextStyles)
{
    TRVDocument document;
    document.AddNL(QStringLiteral("Before"), 0, kCentredPara);
    GetParam().Add(document);
    document.AddNL(QStringLiteral("After"), kBoldStyle, -1);
    // Each table reads from its own stream of the same bytes.
    TMemoryStream plainStream(WriteRVF(document, TRVFMode::Binary));
    TMemoryStream redStream(WriteRVF(document, TRVFMode::Binary));

    // Shown while the answer is hidden, then when it is shown.
    const std::unique_ptr<TRVTable> plain = CreateChoiceTable(FViewer, plainStream, true, clWindowText);
    const std::unique_ptr<TRVTable> red = CreateChoiceTable(FViewer, redStream, true, clRed);

    const TRVDocument& recoloured = red->Cell(0, 0).Document;
    ASSERT_EQ(recoloured.ItemCount(), 3);
    const TRVItem& kept = recoloured.Items[1];
    EXPECT_EQ(kept.Type, GetParam().Type);
    if (GetParam().Size.isValid()) {
        EXPECT_EQ(kept.Picture.Size, GetParam().Size);
    }
    // The expected result is derived from the plain read through TurnRed, so any difference other
    // than the text styles fails the comparison.
    TRVDocument expected = plain->Cell(0, 0).Document;
    TurnRed(expected);
    EXPECT_EQ(Dump(recoloured), Dump(expected));

    const TRVStyle original = ViewerSheet();
    ASSERT_EQ(FSheet.TextStyles.size(), size_t(kTextStyleCount + 2));
    EXPECT_EQ(FSheet.TextStyles[kRedStyle], Recoloured(original.TextStyles[0], clRed));
    EXPECT_EQ(FSheet.TextStyles[kBoldRedStyle], Recoloured(original.TextStyles[kBoldStyle], clRed));
    EXPECT_EQ(FSheet.ParaStyles, original.ParaStyles);
}

// The last argument names each generated test after its case.
INSTANTIATE_TEST_SUITE_P(Items, RecolourKeepsItemsTest,
    ::testing::Values(TKeptItemCase { "Text", AddTaggedText, TRVItemType::Text, QSize() },
        TKeptItemCase { "Png", PictureOf(TPictureFormat::Png), TRVItemType::Picture, QSize(8, 6) },
        TKeptItemCase { "Bmp", PictureOf(TPictureFormat::Bmp), TRVItemType::Picture, QSize(8, 6) },
        TKeptItemCase { "Ico", PictureOf(TPictureFormat::Ico), TRVItemType::Picture, QSize(8, 6) },
        TKeptItemCase { "Gif", PictureOf(TPictureFormat::Gif), TRVItemType::Picture, QSize(8, 6) },
        TKeptItemCase { "Jpeg", PictureOf(TPictureFormat::Jpeg), TRVItemType::Picture, QSize(8, 6) },
        TKeptItemCase { "Wmf", PictureOf(TPictureFormat::PlaceableWmf), TRVItemType::Picture, QSize(8, 6) },
        TKeptItemCase { "Emf", PictureOf(TPictureFormat::Emf), TRVItemType::Picture, QSize(8, 6) },
        TKeptItemCase { "HotPicture", PictureOf(TPictureFormat::Png, TRVItemType::HotPicture), TRVItemType::HotPicture,
            QSize(8, 6) },
        TKeptItemCase { "NestedTables", AddNestedTables, TRVItemType::Table, QSize() },
        TKeptItemCase { "Break", AddLine, TRVItemType::Break, QSize() },
        TKeptItemCase { "Tab", AddTab, TRVItemType::Tab, QSize() },
        TKeptItemCase { "ListMarker", AddListParagraph, TRVItemType::ListMarker, QSize() },
        TKeptItemCase { "Bullet", ImageListItem(TRVItemType::Bullet), TRVItemType::Bullet, QSize() },
        TKeptItemCase { "HotSpot", ImageListItem(TRVItemType::HotSpot), TRVItemType::HotSpot, QSize() }),
    [](const ::testing::TestParamInfo<TKeptItemCase>& info) { return std::string(info.param.Name); });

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
    // The viewer's earlier item is never matched: "Left over" is not found, and the viewer ends up
    // empty.
    FViewer.Document().AddNL(QStringLiteral("Left over from before"), 0, 0);
    TMemoryStream stream
        = Stream(TextRVF({ "-8 1 3", "0 2 0 0 0 0", "Hello, world!", "Second paragraph", "1 1 -1 1 0 0", " goes on" }));
    const TContainsCase& test = GetParam();
    EXPECT_EQ(
        RVFContainsText(FViewer, QString::fromUtf8(test.Text), stream, test.MatchCase, test.WholeWord), test.Found);
    EXPECT_EQ(FViewer.ItemCount(), 0);
}

// "paragraph goes" is found although it spans two items of one paragraph, while text across the
// break after "Hello, world!" is not. "wor" matches only when whole words are not required.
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
    // The text sits in a table cell of the sample document, so the search looks inside table
    // cells.
    EXPECT_TRUE(RVFContainsText(FViewer, QStringLiteral("Nested cell"), stream, true, true));
    EXPECT_EQ(FViewer.ItemCount(), 0);
}

TEST_F(RichViewSetupTest, ContainsTextSearchesWhatWasReadOfADamagedDocument)
{
    // The second record announces more lines than there are.
    TMemoryStream stream(TextRVF({ "-8 1 3", "0 1 0 0 0 0", "Readable part", "0 9 0 0 0 0", "cut short" }));
    // The same stream is searched twice; each search reads from the start. What came before the
    // broken record is searchable, and the text in the broken record is not.
    EXPECT_TRUE(RVFContainsText(FViewer, QStringLiteral("Readable"), stream, false, false));
    EXPECT_FALSE(RVFContainsText(FViewer, QStringLiteral("cut short"), stream, false, false));
    EXPECT_EQ(FViewer.ItemCount(), 0);
}

} // namespace
