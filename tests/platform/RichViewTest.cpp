/*
 * Tests for the rich-text layer, in three groups: pure helpers for fonts, list numbering and
 * column widths; the conversion of a TRVDocument into a QTextDocument; and the TRichView widget
 * that shows, hit-tests, scrolls, searches, loads and saves documents. Most export tests build a
 * document against the shared TestStyle sheet, call BuildTextDocument, and check either the
 * resulting Qt blocks and formats or the pixels painted by Render, usually located with
 * BoundsOfColor. Viewer tests go through the RichView fixture, whose view points at a sheet it
 * owns and which can be edited between Format calls. Format must run after content or sheet
 * changes before any coordinate query.
 */
#include "platform/richtext/RVFReader.h"
#include "platform/richtext/RVFWriter.h"
#include "platform/richtext/RVTextDocument.h"
#include "platform/richtext/RichView.h"
#include "tests/support/RVFFixtures.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Indices into TestStyle's TextStyles, which is resized to 6, so the enum order must match the
// indices that function fills in.
enum TTestTextStyle { tsNormal, tsBold, tsMono, tsLink, tsRedItalic, tsTitle };
// Indices into TestStyle's ParaStyles; psNormal keeps every default and is resized into existence
// along with the other two.
enum TTestParaStyle { psNormal, psCentered, psNoWrap };
// Positions in TestStyle's ListStyles initializer list, so reordering that list changes which list
// each test uses.
enum TTestList { lsNumbers, lsBullets, lsLetters };

// Builds the sheet most tests share. Each text style differs from style zero in at least one
// visible property, so a test can find it in the output.
TRVStyle TestStyle()
{
    TRVStyle style;
    style.Color = clWhite;
    style.TextStyles.resize(6);
    style.TextStyles[tsNormal].Color = clBlack;
    style.TextStyles[tsBold].Bold = true;
    style.TextStyles[tsBold].Color = clBlack;
    style.TextStyles[tsMono].FontName = QStringLiteral("Courier New");
    style.TextStyles[tsMono].Color = clNavy;
    style.TextStyles[tsLink].Jump = true;
    style.TextStyles[tsLink].Underline = true;
    style.TextStyles[tsLink].Color = clBlue;
    style.TextStyles[tsRedItalic].Italic = true;
    style.TextStyles[tsRedItalic].Color = clRed;
    style.TextStyles[tsTitle].Size = 16;
    style.TextStyles[tsTitle].Bold = true;
    style.TextStyles[tsTitle].Color = clBlack;
    style.ParaStyles.resize(3);
    style.ParaStyles[psCentered].Alignment = TRVAlignment::rvaCenter;
    style.ParaStyles[psCentered].SpaceAfter = 6;
    style.ParaStyles[psNoWrap].Options = { QStringLiteral("rvpaoNoWrap") };

    // One-level lists, each indented 20 pixels; several tests measure text positions against that
    // indent of 20.
    TRVListLevel decimal;
    decimal.ListType = TRVListType::rvlstDecimal;
    decimal.FormatString = QStringLiteral("%s.");
    decimal.LeftIndent = 20;
    TRVListLevel bullet;
    bullet.LeftIndent = 20;
    // Copied from decimal, so the letters list also uses the "%s." format and the 20-pixel indent.
    TRVListLevel letters = decimal;
    letters.ListType = TRVListType::rvlstUpperAlpha;
    style.ListStyles = { { QStringLiteral("Numbering"), { decimal } }, { QStringLiteral("Bullets"), { bullet } },
                         { QStringLiteral("Choices"), { letters } } };
    return style;
}

QImage SolidImage(QSize size, QColor color)
{
    // ARGB32 so the fill keeps the colour exactly, with no conversion, when the test later
    // compares pixels.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// A widget of one flat colour, so that it can be found in a picture.
QWidget* ColorBlock(QSize size, QColor color)
{
    auto* block = new QWidget;
    // Not the viewport's background role, which children inherit.
    block->setBackgroundRole(QPalette::Window);
    block->setAutoFillBackground(true);
    QPalette palette = block->palette();
    palette.setColor(QPalette::Window, color);
    block->setPalette(palette);
    block->resize(size);
    return block;
}

// The smallest rectangle holding every pixel of that colour.
QRect BoundsOfColor(const QImage& image, QColor color)
{
    // A default QRect is null, and OR-ing a null rect with another gives the other one, so the
    // union starts clean; if no pixel matches, a null rect is returned.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)).rgb() == color.rgb())
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// Paints the whole laid-out document once onto a new image, for the pixel checks in the export
// tests.
QImage Render(const QTextDocument& document, QColor background = Qt::white)
{
    const QSizeF size = document.documentLayout()->documentSize();
    // expandedTo keeps an empty document from giving a zero-sized image, which QPainter cannot
    // paint on.
    QImage image(size.toSize().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(QPointF(0, 0), size);
    document.documentLayout()->draw(&painter, context);
    return image;
}

// Plain text of each top-level and cell block, in document order. A table's cells appear as blocks
// of their own.
QStringList BlockTexts(const QTextDocument& document)
{
    QStringList texts;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        texts.append(block.text());
    return texts;
}

// Returns the format of the character that starts at position.
QTextCharFormat FormatAt(const QTextDocument& document, int position)
{
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    // QTextCursor::charFormat reports the format of the character before the cursor, so the cursor
    // goes one step past position.
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

// A table with no borders and no fill, so only its cells' content is visible in renders and hit
// tests.
std::unique_ptr<TRVTable> PlainTable(int rows, int cols)
{
    auto table = std::make_unique<TRVTable>(rows, cols);
    table->BorderWidth = 0;
    table->CellBorderWidth = 0;
    table->Color = clNone;
    return table;
}

// A move delivered at once: a real pointer (xcb) would move asynchronously.
void MoveMouse(QWidget* widget, QPoint at)
{
    // The global position is derived from the widget so handlers that read either coordinate
    // agree.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

// Each paragraph starts a new paragraph (psNormal). Tests use these to make the content taller
// than the view.
void AddParagraphs(TRVDocument& document, int count)
{
    for (int i = 0; i < count; ++i)
        document.AddNL(QStringLiteral("Paragraph %1 with a few words in it").arg(i), tsNormal, psNormal);
}

// Fixture with a 400 by 300 viewer bound to its own sheet. Style is declared before View so that
// View is destroyed first, while the sheet it points to still exists.
class RichView : public testing::Test
{
protected:
    void SetUp() override
    {
        View.SetStyle(&Style);
        View.resize(400, 300);
    }

    // Waits for the window to be exposed, because hit tests and grabs need real geometry; ASSERT
    // only ends this helper, so callers simply continue.
    void Show()
    {
        View.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&View));
    }

    TRVStyle Style = TestStyle();
    TRichView View;
};

// ---------------------------------------------------------------------------
// Arithmetic of the rendering

TEST(RichTextLayout, MapsDocumentFontsToInstalledOnes)
{
    // Expects matching to ignore case, an empty name to map to the default sans family, and an
    // unknown family to pass through as given.
    const struct {
        const char* Name;
        const char* Family;
    } cases[] = {
        { "Arial", "Liberation Sans" },
        { "arial", "Liberation Sans" },
        { "Courier New", "Liberation Mono" },
        { "Times New Roman", "Liberation Serif" },
        { "", "Liberation Sans" },
        { "DejaVu Sans", "DejaVu Sans" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MapFontFamily(QLatin1String(c.Name)), QLatin1String(c.Family)) << c.Name;
}

TEST(RichTextLayout, NumbersListItemsInTheLevelsKind)
{
    // Alphabetic numbering has no zero digit: 27 gives "AA", and for 53 the last letter is a (52
    // mod 26 = 0) and the rest is b (52 / 26 = 2, minus 1 = 1), giving "ba". Roman 1994 is M + CM
    // + XC + IV. Zero and negative numbers fall back to decimal digits.
    const struct {
        TRVListType Type;
        int Number;
        const char* Text;
    } cases[] = {
        { TRVListType::rvlstDecimal, 12, "12" },
        { TRVListType::rvlstUpperAlpha, 1, "A" },
        { TRVListType::rvlstUpperAlpha, 26, "Z" },
        { TRVListType::rvlstUpperAlpha, 27, "AA" },
        { TRVListType::rvlstLowerAlpha, 53, "ba" },
        { TRVListType::rvlstLowerRoman, 4, "iv" },
        { TRVListType::rvlstUpperRoman, 1994, "MCMXCIV" },
        { TRVListType::rvlstUpperRoman, 0, "0" },
        { TRVListType::rvlstUpperAlpha, -2, "-2" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ListNumberText(c.Type, c.Number), QLatin1String(c.Text)) << c.Number;
}

// Counters are {3, 2}: level 0 is decimal and gives "3", level 1 is lower alpha and gives "b".
// "%n:s" picks a level and a bare "%s" takes the next level in turn. A level that does not exist
// gives an empty string, an unknown specifier is kept as written, and an empty format falls back
// to "3.".
TEST(RichTextLayout, FormatsMarkersLikeTheLevelsFormatString)
{
    TRVListLevel first;
    first.ListType = TRVListType::rvlstDecimal;
    TRVListLevel second;
    second.ListType = TRVListType::rvlstLowerAlpha;
    const struct {
        const char* Format;
        int Level;
        const char* Text;
    } cases[] = {
        { "%s.", 0, "3." },
        { "%0:s.", 0, "3." },
        { "(%d)", 0, "(3)" },
        { "%0:s.%1:s", 1, "3.b" },
        { "%1:s)", 1, "b)" },
        { "%s-%s", 1, "3-b" },
        { "100%%", 0, "100%" },
        { "%5:s.", 1, "." },
        { "%x", 0, "%x" },
        { "", 0, "3." },
    };
    for (const auto& c : cases) {
        TRVListInfo list;
        list.Levels = { first, second };
        // Only the level under test gets the case's format; the other level keeps its default.
        list.Levels[size_t(c.Level)].FormatString = QLatin1String(c.Format);
        EXPECT_EQ(ListMarkerText(list, c.Level, { 3, 2 }), QLatin1String(c.Text)) << c.Format;
    }
    TRVListInfo bullets;
    // Indexes level 0 of a default TRVListInfo, so the test expects that type to start with one
    // level.
    bullets.Levels[0].FormatString = QStringLiteral("-");
    EXPECT_EQ(ListMarkerText(bullets, 0, { 1 }), QStringLiteral("-"));
    // A list with no levels at all still gets a marker: the bullet character U+2022.
    EXPECT_EQ(ListMarkerText(TRVListInfo { {}, {} }, 0, { 1 }), QString(QChar(0x2022)));
}

// Next takes the sheet, list index, level, start value and restart flag, and returns the counters
// from level 0 down to the requested level. A new item at a level resets every deeper counter to
// its StartFrom, which is why level 1 restarts at 5 after each level-0 item.
TEST(RichTextLayout, ListCountersContinueRestartAndResetDeeperLevels)
{
    TRVStyle style;
    TRVListLevel level;
    level.ListType = TRVListType::rvlstDecimal;
    TRVListLevel fromFive = level;
    fromFive.StartFrom = 5;
    style.ListStyles = { { QStringLiteral("Two levels"), { level, fromFive } } };

    TRVListNumbering numbering;
    EXPECT_EQ(numbering.Next(style, 0, 0, 1, false), (std::vector<int> { 1 }));
    EXPECT_EQ(numbering.Next(style, 0, 0, 1, false), (std::vector<int> { 2 }));
    EXPECT_EQ(numbering.Next(style, 0, 1, 1, false), (std::vector<int> { 2, 5 }));
    EXPECT_EQ(numbering.Next(style, 0, 1, 1, false), (std::vector<int> { 2, 6 }));
    EXPECT_EQ(numbering.Next(style, 0, 0, 1, false), (std::vector<int> { 3 }));
    EXPECT_EQ(numbering.Next(style, 0, 1, 1, false), (std::vector<int> { 3, 5 }));
    // restart with a start of 10 sets level 0 to 10 whatever its previous value, and clears level
    // 1.
    EXPECT_EQ(numbering.Next(style, 0, 0, 10, true), (std::vector<int> { 10 }));
    // Levels and lists the sheet lacks count too, without growing unbounded.
    EXPECT_EQ(numbering.Next(style, 0, 1000000, 1, false), (std::vector<int> { 10, 5 }));
    // List 7 is not in the sheet, yet it is counted on its own from 1.
    EXPECT_EQ(numbering.Next(style, 7, 3, 1, false), (std::vector<int> { 1 }));
}

TEST(RichTextLayout, ColumnConstraintsComeFromSingleColumnCells)
{
    // For a column's constraint, the test expects only cells spanning one column to count, with
    // the largest positive width winning: 21 and 26 give a fixed width of 26. A negative width is
    // a percentage (-30 gives 30%), and zero or no width leaves the column variable.
    TRVTable table(2, 4);
    table.Cell(0, 0).BestWidth = 21;
    table.Cell(1, 0).BestWidth = 26;
    table.Cell(0, 1).BestWidth = -30;
    table.Cell(1, 2).BestWidth = 500;
    // Arguments are row, column, column count and row count, so this spans columns 2 and 3 and its
    // 500 is ignored.
    table.MergeCells(1, 2, 2, 1);
    table.Cell(0, 3).BestWidth = 0;
    const std::vector<QTextLength> columns = ColumnWidthConstraints(table);
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_EQ(columns[0], QTextLength(QTextLength::FixedLength, 26));
    EXPECT_EQ(columns[1], QTextLength(QTextLength::PercentageLength, 30));
    EXPECT_EQ(columns[2].type(), QTextLength::VariableLength);
    EXPECT_EQ(columns[3].type(), QTextLength::VariableLength);
}

TEST(RichTextLayout, ItemAtPositionSkipsEmptyItems)
{
    // Ranges are half-open [First, Last). Position 5 ends item 0 and falls inside the empty item
    // 1, so it belongs to no item (-1). Position 12 is past the last item, and a negative position
    // has no item.
    const std::vector<TRVItemRange> items = { { 0, 5 }, { 5, 5 }, { 6, 9 }, { 9, 12 } };
    const struct {
        int Position;
        int Item;
    } cases[] = { { 0, 0 }, { 4, 0 }, { 5, -1 }, { 6, 2 }, { 9, 3 }, { 11, 3 }, { 12, -1 }, { -1, -1 } };
    for (const auto& c : cases)
        EXPECT_EQ(ItemAtPosition(items, c.Position), c.Item) << c.Position;
}

// ---------------------------------------------------------------------------
// The QTextDocument a document becomes

TEST(RichTextExport, ParagraphsContinuationsAndLineBreaks)
{
    const TRVStyle style = TestStyle();
    TRVDocument document;
    document.AddNL(QStringLiteral("Hello"), tsNormal, psNormal);
    // A paragraph number of -1 continues the previous paragraph instead of starting a new one.
    document.AddNL(QStringLiteral(" world"), tsBold, -1);
    const int line = document.AddNL(QStringLiteral("Next line"), tsNormal, -1);
    // Flags a line break inside the paragraph, which Qt holds as U+2028 rather than a new block.
    document.Items[size_t(line)].LineBreakBefore = true;
    document.AddNL(QStringLiteral("Second"), tsNormal, psCentered);
    document.AddNL(QString(), tsNormal, psNormal);
    document.AddNL(QStringLiteral("Last"), tsNormal, psNoWrap);

    QTextDocument target;
    const std::vector<TRVItemRange> ranges = BuildTextDocument(document, style, target);
    // Expected positions: "Hello" is 0..5 and " world" 5..11, the separator U+2028 sits at 11, and
    // "Next line" begins at 12, matching the checks on ranges below.
    EXPECT_EQ(BlockTexts(target), (QStringList { QStringLiteral("Hello world\u2028Next line"),
                                                 QStringLiteral("Second"), QString(), QStringLiteral("Last") }));
    ASSERT_EQ(ranges.size(), 6u);
    EXPECT_EQ(ranges[1].First, 5);
    EXPECT_EQ(ranges[1].Last, 11);
    EXPECT_EQ(ranges[2].First, 12);
    // An empty paragraph still gets a range, but a zero-length one.
    EXPECT_EQ(ranges[4].First, ranges[4].Last);

    EXPECT_EQ(target.findBlock(ranges[3].First).blockFormat().alignment(), Qt::AlignHCenter);
    EXPECT_EQ(target.findBlock(ranges[3].First).blockFormat().bottomMargin(), 6);
    // psNoWrap's option becomes nonBreakableLines on its block, and only there.
    EXPECT_TRUE(target.findBlock(ranges[5].First).blockFormat().nonBreakableLines());
    EXPECT_FALSE(target.findBlock(ranges[0].First).blockFormat().nonBreakableLines());
}

TEST(RichTextExport, TextStylesBecomeCharacterFormats)
{
    TRVStyle style = TestStyle();
    style.TextStyles[tsRedItalic].SubSuperScriptType = TRVSubSuperScriptType::rvsssSuperScript;
    style.TextStyles[tsRedItalic].BackColor = clYellow;
    style.TextStyles[tsRedItalic].StrikeOut = true;
    style.TextStyles[tsTitle].VShift = 30;
    TRVDocument document;
    document.AddNL(QStringLiteral("plain"), tsNormal, psNormal);
    document.AddNL(QStringLiteral("bold"), tsBold, -1);
    document.AddNL(QStringLiteral("mono"), tsMono, -1);
    document.AddNL(QStringLiteral("link"), tsLink, -1, QStringLiteral("https://example.com/a"));
    document.AddNL(QStringLiteral("red"), tsRedItalic, -1);
    document.AddNL(QStringLiteral("title"), tsTitle, -1);

    QTextDocument target;
    const std::vector<TRVItemRange> ranges = BuildTextDocument(document, style, target);
    auto format = [&](int item) { return FormatAt(target, ranges[size_t(item)].First); };

    // The sheet's "Courier New" and the default family come out as the installed Liberation
    // families, and the default size is 10 points.
    EXPECT_EQ(format(0).fontFamilies().toStringList(), QStringList { QStringLiteral("Liberation Sans") });
    EXPECT_EQ(format(0).fontPointSize(), 10);
    EXPECT_EQ(format(0).fontWeight(), QFont::Normal);
    EXPECT_EQ(format(0).foreground().color(), QColor(Qt::black));
    EXPECT_FALSE(format(0).isAnchor());
    EXPECT_EQ(format(1).fontWeight(), QFont::Bold);
    EXPECT_EQ(format(2).fontFamilies().toStringList(), QStringList { QStringLiteral("Liberation Mono") });
    // clNavy is expected to come out as pure blue at half intensity.
    EXPECT_EQ(format(2).foreground().color(), QColor(0, 0, 0x80));
    EXPECT_TRUE(format(3).isAnchor());
    EXPECT_EQ(format(3).anchorHref(), QStringLiteral("https://example.com/a"));
    EXPECT_TRUE(format(3).fontUnderline());
    EXPECT_EQ(format(3).foreground().color(), QColor(Qt::blue));
    EXPECT_TRUE(format(4).fontItalic());
    EXPECT_TRUE(format(4).fontStrikeOut());
    EXPECT_EQ(format(4).verticalAlignment(), QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(format(4).background().color(), QColor(Qt::yellow));
    EXPECT_EQ(format(5).fontPointSize(), 16);
    // VShift is expected to become the character format's baseline offset unchanged (30).
    EXPECT_EQ(format(5).baselineOffset(), 30);
}

// Style numbers outside the sheet, negative ones, and kRVParagraphDefaultStyle are each expected
// to take the family, size and colour of text style 0. A list marker whose list the sheet does not
// have becomes a bullet followed by a tab.
TEST(RichTextExport, OutOfRangeStyleNumbersFallBackToStyleZero)
{
    TRVStyle style = TestStyle();
    style.ListStyles.clear();
    TRVDocument document;
    document.AddNL(QStringLiteral("reference"), tsNormal, psNormal);
    document.AddNL(QStringLiteral("too high"), 99, 77);
    document.AddNL(QStringLiteral("negative"), -3, -1);
    document.AddNL(QStringLiteral("paragraph default"), kRVParagraphDefaultStyle, 0);
    document.AddListMarker(42, 1000, 1, false, 55);
    document.AddNL(QStringLiteral("listed"), tsNormal, -1);
    auto table = PlainTable(1, 1);
    table->Cell(0, 0).Document.AddNL(QStringLiteral("cell"), 1234, 4321);
    document.AddTable(QStringLiteral("table"), std::move(table), 40);

    QTextDocument target;
    const std::vector<TRVItemRange> ranges = BuildTextDocument(document, style, target);
    // Every item, including ones with bad styles, still gets a range.
    ASSERT_EQ(ranges.size(), size_t(document.ItemCount()));
    const QTextCharFormat reference = FormatAt(target, ranges[0].First);
    for (int item : { 1, 2, 3 }) {
        const QTextCharFormat format = FormatAt(target, ranges[size_t(item)].First);
        EXPECT_EQ(format.fontFamilies(), reference.fontFamilies()) << item;
        EXPECT_EQ(format.fontPointSize(), reference.fontPointSize()) << item;
        EXPECT_EQ(format.foreground(), reference.foreground()) << item;
    }
    EXPECT_TRUE(target.toPlainText().contains(QStringLiteral("\u2022\tlisted")));

    // A sheet without any style still renders.
    TRVStyle empty;
    empty.TextStyles.clear();
    empty.ParaStyles.clear();
    QTextDocument bare;
    BuildTextDocument(document, empty, bare);
    EXPECT_TRUE(bare.toPlainText().contains(QStringLiteral("cell")));
}

// Each malformed table must still produce a document that lays out. A column span larger than the
// table is cut to the table's 3 columns, a negative row span is treated as one row, text in a
// covered cell or inside another cell's span is dropped, and a table with no rows, too few cells,
// or no table at all gives an item with no frame and an empty range.
TEST(RichTextExport, MalformedTablesRenderWhatTheyCan)
{
    const TRVStyle style = TestStyle();
    TRVDocument document;
    auto add = [&](std::unique_ptr<TRVTable> table) {
        document.AddTable(QStringLiteral("t"), std::move(table), 0);
    };
    auto spans = PlainTable(3, 3);
    spans->Cell(0, 0).ColSpan = 50;
    spans->Cell(0, 0).RowSpan = -4;
    spans->Cell(1, 1).ColSpan = 2;
    spans->Cell(1, 1).RowSpan = 2;
    spans->Cell(1, 2).RowSpan = 2;
    spans->Cell(2, 0).Covered = true;
    spans->Cell(2, 0).Document.AddNL(QStringLiteral("covered text"), tsNormal, psNormal);
    spans->Cell(0, 0).Document.AddNL(QStringLiteral("origin"), tsNormal, psNormal);
    // Inside the span of (1, 1): the span wins.
    spans->Cell(2, 2).Document.AddNL(QStringLiteral("corner"), tsNormal, psNormal);
    spans->RowVAlign = { TRVCellVAlign::rvcBottom };
    // Vertical alignment for one row only and a heading row count beyond the row count; the table
    // must tolerate both.
    spans->HeadingRowCount = 99;
    // The two ends of the int range, as table and cell widths.
    spans->BestWidth = -2147483647 - 1;
    spans->Cell(0, 1).BestWidth = 2147483647;
    add(std::move(spans));
    add(std::make_unique<TRVTable>(0, 4));
    auto missing = std::make_unique<TRVTable>(2, 2);
    // A 2 by 2 table left with only one stored cell.
    missing->Cells.resize(1);
    add(std::move(missing));
    TRVItem empty;
    empty.Type = TRVItemType::Table;
    document.AddItem(std::move(empty));
    document.AddNL(QStringLiteral("after"), tsNormal, psNormal);

    QTextDocument target;
    const std::vector<TRVItemRange> ranges = BuildTextDocument(document, style, target);
    // Layout at a real width is what exercises the extreme widths above.
    target.setTextWidth(300);
    ASSERT_EQ(ranges.size(), 5u);
    EXPECT_NE(ranges[0].Frame, nullptr);
    for (size_t item : { 1u, 2u, 3u }) {
        EXPECT_EQ(ranges[item].Frame, nullptr) << item;
        EXPECT_EQ(ranges[item].First, ranges[item].Last) << item;
    }
    EXPECT_TRUE(target.toPlainText().contains(QStringLiteral("origin")));
    EXPECT_FALSE(target.toPlainText().contains(QStringLiteral("corner")));
    EXPECT_FALSE(target.toPlainText().contains(QStringLiteral("covered text")));
    auto* table = qobject_cast<QTextTable*>(ranges[0].Frame);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 3);
    EXPECT_EQ(table->cellAt(1, 1).rowSpan(), 2);
    EXPECT_GT(target.documentLayout()->documentSize().height(), 0);
}

// Items in the numbers list continue from one table cell to the next, and the marker with restart
// set starts again at 1. The letters list after the table keeps a counter of its own and starts at
// A.
TEST(RichTextExport, NumberingContinuesAcrossTableCells)
{
    const TRVStyle style = TestStyle();
    TRVDocument document;
    auto table = PlainTable(4, 2);
    for (int row = 0; row < 4; ++row) {
        TRVDocument& cell = table->Cell(row, 1).Document;
        cell.AddListMarker(lsNumbers, 0, 1, row == 3, psNormal);
        cell.AddNL(QStringLiteral("Section %1").arg(row), tsNormal, -1);
    }
    document.AddTable(QStringLiteral("SectionsTable"), std::move(table), 0);
    document.AddListMarker(lsLetters, 0, 1, false, psNormal);
    document.AddNL(QStringLiteral("first choice"), tsNormal, -1);
    document.AddListMarker(lsLetters, 0, 1, false, psNormal);
    document.AddNL(QStringLiteral("second choice"), tsNormal, -1);

    QTextDocument target;
    BuildTextDocument(document, style, target);
    const QStringList texts = BlockTexts(target);
    QStringList numbered;
    // Only list paragraphs hold a tab (between marker and text), so this keeps just the numbered
    // blocks.
    for (const QString& text : texts)
        if (text.contains(u'\t'))
            numbered.append(text);
    EXPECT_EQ(numbered, (QStringList { QStringLiteral("1.\tSection 0"), QStringLiteral("2.\tSection 1"),
                                       QStringLiteral("3.\tSection 2"), QStringLiteral("1.\tSection 3"),
                                       QStringLiteral("A.\tfirst choice"), QStringLiteral("B.\tsecond choice") }));
}

TEST(RichTextExport, ListParagraphsHangFromTheLevelsIndent)
{
    const TRVStyle style = TestStyle();
    TRVDocument document;
    document.AddListMarker(lsNumbers, 0, 1, false, psNormal);
    document.AddNL(QStringLiteral("A list paragraph long enough to wrap onto a second line at this width"), tsNormal,
                   -1);
    QTextDocument target;
    BuildTextDocument(document, style, target);
    target.setTextWidth(200);
    // The marker and text form the document's first block.
    const QTextLayout* layout = target.begin().layout();
    ASSERT_GE(layout->lineCount(), 2);
    // The marker hangs at the left edge, while the text after it starts at the level's indent of
    // 20.
    EXPECT_EQ(layout->lineAt(0).x(), 0);
    // Text after the marker's tab and the following lines start at the level's left indent.
    EXPECT_EQ(layout->lineAt(0).cursorToX(3), 20);
    EXPECT_EQ(layout->lineAt(1).x(), 20);
}

// An image list level puts its picture into the text as an image character (U+FFFC) at its own
// size, followed by the usual tab.
TEST(RichTextExport, ImageListMarkersShowTheLevelsPicture)
{
    TRVStyle style = TestStyle();
    TRVListLevel& level = style.ListStyles[lsBullets].Levels[0];
    level.ListType = TRVListType::rvlstImageList;
    level.Picture = SolidImage(QSize(9, 6), Qt::black);
    TRVDocument document;
    document.AddListMarker(lsBullets, 0, 1, false, psNormal);
    document.AddNL(QStringLiteral("Bulleted"), tsNormal, -1);
    QTextDocument target;
    BuildTextDocument(document, style, target);
    target.setTextWidth(200);

    ASSERT_EQ(BlockTexts(target),
              QStringList { QString(QChar::ObjectReplacementCharacter) + QStringLiteral("\tBulleted") });
    QTextCursor marker(&target);
    marker.movePosition(QTextCursor::NextCharacter);
    const QTextImageFormat picture = marker.charFormat().toImageFormat();
    ASSERT_TRUE(picture.isValid());
    EXPECT_EQ(QSizeF(picture.width(), picture.height()), QSizeF(9, 6));
    // Position 2 is the first letter after the image and the tab, and it starts at the level's
    // indent of 20.
    EXPECT_EQ(target.begin().layout()->lineAt(0).cursorToX(2), 20);
}

TEST(RichTextExport, PicturesTakeTheirShownSize)
{
    const TRVStyle style = TestStyle();
    TRVDocument document;
    document.AddNL(QStringLiteral("Before"), tsNormal, psNormal);
    // A 4 by 3 picture shown at 40 by 30: the layout and the drawn pixels both use the shown size.
    const int picture = document.AddPicture(QStringLiteral("Chart"), SolidImage(QSize(4, 3), Qt::magenta), -1,
                                            TRVVAlign::rvvaBaseline, QSize(40, 30));
    TRVItem box;
    box.Type = TRVItemType::Picture;
    // A placeholder has no image, yet it reserves its size in the line.
    box.Picture.Placeholder = true;
    box.Picture.Size = QSize(25, 15);
    box.ParaNo = psNormal;
    const int placeholder = document.AddItem(box);

    QTextDocument target;
    const std::vector<TRVItemRange> ranges = BuildTextDocument(document, style, target);
    target.setTextWidth(300);
    EXPECT_EQ(ItemRect(target, ranges[size_t(picture)]).width(), 40);
    // Height is checked with GE since the line holding the picture can be taller than the picture.
    EXPECT_GE(ItemRect(target, ranges[size_t(picture)]).height(), 30);
    EXPECT_EQ(BoundsOfColor(Render(target), Qt::magenta).size(), QSize(40, 30));
    EXPECT_EQ(ItemRect(target, ranges[size_t(placeholder)]).width(), 25);
    EXPECT_GE(ItemRect(target, ranges[size_t(placeholder)]).height(), 15);
}

TEST(RichTextExport, OverlaidPicturesDrawTheirMarksOverTheSharedPicture)
{
    const TRVStyle style = TestStyle();
    const QImage picture = SolidImage(QSize(40, 30), Qt::magenta);
    TRVDocument document;
    document.AddNL(QStringLiteral("Before"), tsNormal, psNormal);
    // The callback draws marks over the picture at render time. The second mark, at 30,20 and 40
    // pixels square, runs past the 40 by 30 picture, so only 10 by 10 of it shows.
    const int item = document.AddOverlaidPicture(
        QStringLiteral("Marked"), picture,
        [](QPainter& painter, const QImage&) {
            painter.fillRect(QRect(10, 5, 20, 4), Qt::cyan);
            painter.fillRect(QRect(30, 20, 40, 40), Qt::yellow);
        },
        -1);
    // Same pixel buffer: adding an overlaid picture keeps the caller's image without a deep copy.
    EXPECT_EQ(document.Items[size_t(item)].Picture.Image.constBits(), picture.constBits());

    QTextDocument target;
    BuildTextDocument(document, style, target);
    target.setTextWidth(300);
    const QImage rendered = Render(target);
    const QRect shown = BoundsOfColor(rendered, Qt::magenta);
    EXPECT_EQ(shown.size(), QSize(40, 30));
    EXPECT_EQ(BoundsOfColor(rendered, Qt::cyan), QRect(shown.topLeft() + QPoint(10, 5), QSize(20, 4)));
    EXPECT_EQ(BoundsOfColor(rendered, Qt::yellow), QRect(shown.topLeft() + QPoint(30, 20), QSize(10, 10)))
        << "marks past the picture's edge are cut there";
    // Copied out, the picture carries its marks; the shared one is not drawn on.
    EXPECT_EQ(BoundsOfColor(ShownPicture(document.Items[size_t(item)].Picture), Qt::cyan), QRect(10, 5, 20, 4));
    // (15, 6) is inside the cyan mark, yet the caller's image stays magenta there.
    EXPECT_EQ(picture.pixelColor(15, 6), QColor(Qt::magenta));
}

TEST(RichTextExport, BreaksAreLinesOfTheirWidthAndColour)
{
    const TRVStyle style = TestStyle();
    TRVDocument document;
    document.AddNL(QStringLiteral("Above"), tsNormal, psNormal);
    // Arguments are width, a style number and a colour; each break becomes a horizontal line
    // across the full text width.
    const int thin = document.AddBreak(1, 0, clRed);
    const int thick = document.AddBreak(3, 0, clLime);
    document.AddNL(QStringLiteral("Below"), tsNormal, -1);
    // The item that follows a break starts a new paragraph even though its paragraph number is -1.
    EXPECT_TRUE(document.Items.back().StartsParagraph);

    QTextDocument target;
    const std::vector<TRVItemRange> ranges = BuildTextDocument(document, style, target);
    target.setTextWidth(200);
    const QImage image = Render(target);
    EXPECT_EQ(BoundsOfColor(image, Qt::red).size(), QSize(200, 1));
    // clLime is expected to render as pure green.
    EXPECT_EQ(BoundsOfColor(image, Qt::green).size(), QSize(200, 3));
    EXPECT_LT(BoundsOfColor(image, Qt::red).bottom(), BoundsOfColor(image, Qt::green).top());
    EXPECT_TRUE(ItemRect(target, ranges[size_t(thin)]).contains(BoundsOfColor(image, Qt::red).center()));
    EXPECT_TRUE(ItemRect(target, ranges[size_t(thick)]).contains(BoundsOfColor(image, Qt::green).center()));
    // Nothing is added after the last item, so the final block is still "Below".
    EXPECT_EQ(BlockTexts(target).last(), QStringLiteral("Below"));
}

TEST(RichTextExport, TablesKeepSpansColoursWidthsAndNesting)
{
    const TRVStyle style = TestStyle();
    auto inner = PlainTable(1, 2);
    inner->Cell(0, 0).Document.AddNL(QStringLiteral("inner left"), tsNormal, psNormal);
    inner->Cell(0, 1).Document.AddNL(QStringLiteral("inner right"), tsNormal, psNormal);
    auto table = PlainTable(2, 3);
    table->BestWidth = 300;
    table->Cell(0, 0).BestWidth = 50;
    table->Cell(0, 0).Color = clYellow;
    table->Cell(0, 0).VAlign = TRVCellVAlign::rvcMiddle;
    table->Cell(0, 0).Document.AddNL(QStringLiteral("1."), tsNormal, psNormal);
    table->Cell(0, 1).Document.AddNL(QStringLiteral("holder"), tsNormal, psNormal);
    table->Cell(0, 1).Document.AddTable(QStringLiteral("inner"), std::move(inner), 0);
    // Row 1 spans all three columns; cellAt(1, 2) below returns that same spanning cell, which is
    // why its span is 3.
    table->MergeCells(1, 0, 3, 1);
    table->Cell(1, 0).Document.AddNL(QStringLiteral("spanning"), tsNormal, psNormal);
    TRVDocument document;
    const int tableItem = document.AddTable(QStringLiteral("ScoreTable"), std::move(table), 0);

    QTextDocument target;
    const std::vector<TRVItemRange> ranges = BuildTextDocument(document, style, target);
    target.setTextWidth(500);
    auto* qtable = qobject_cast<QTextTable*>(ranges[size_t(tableItem)].Frame);
    ASSERT_NE(qtable, nullptr);
    EXPECT_EQ(qtable->rows(), 2);
    EXPECT_EQ(qtable->columns(), 3);
    EXPECT_EQ(qtable->cellAt(1, 2).columnSpan(), 3);
    // The table's BestWidth of 300 becomes a fixed table width, and cell (0, 0)'s 50 becomes
    // column 0's constraint.
    EXPECT_EQ(qtable->format().width(), QTextLength(QTextLength::FixedLength, 300));
    EXPECT_EQ(qtable->format().columnWidthConstraints().at(0), QTextLength(QTextLength::FixedLength, 50));
    EXPECT_EQ(qtable->cellAt(0, 0).format().background().color(), QColor(Qt::yellow));
    EXPECT_EQ(qtable->cellAt(0, 0).format().verticalAlignment(), QTextCharFormat::AlignMiddle);
    // The nested table is a child frame of the outer table, not a separate top-level item.
    const QList<QTextFrame*> nested = qtable->childFrames();
    ASSERT_EQ(nested.size(), 1);
    auto* innerTable = qobject_cast<QTextTable*>(nested.front());
    ASSERT_NE(innerTable, nullptr);
    EXPECT_EQ(innerTable->cellAt(0, 1).firstCursorPosition().block().text(), QStringLiteral("inner right"));
    EXPECT_EQ(qtable->cellAt(1, 0).firstCursorPosition().block().text(), QStringLiteral("spanning"));
    EXPECT_EQ(ItemRect(target, ranges[size_t(tableItem)]).width(), 300);
}

// Runs of one colour along a row of pixels, as (start, length).
std::vector<std::pair<int, int>> RunsOfColor(const QImage& image, int y, QColor color)
{
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < image.width(); ++x) {
        if (QColor(image.pixel(x, y)).rgb() != color.rgb())
            continue;
        if (!runs.empty() && runs.back().first + runs.back().second == x)
            ++runs.back().second;
        else
            runs.emplace_back(x, 1);
    }
    return runs;
}

// The red table border is 2 pixels wide, so the middle row shows one 2-pixel red run at each side.
// The cell borders are 1-pixel blue lines: three runs, because cell (0, 1) hides its right border.
// The first cell border lies at least BorderHSpacing (4) inside the table border.
TEST(RichTextExport, TableBorderGoesAroundTheTableOnceAndCellBordersAroundCells)
{
    const TRVStyle style = TestStyle();
    auto table = std::make_unique<TRVTable>(1, 2);
    table->Color = clNone;
    table->BorderWidth = 2;
    table->BorderColor = clRed;
    table->BorderStyle = TRVTableBorderStyle::rvtbColor;
    table->CellBorderWidth = 1;
    table->CellBorderColor = clBlue;
    table->CellBorderStyle = TRVTableBorderStyle::rvtbColor;
    table->CellHSpacing = table->CellVSpacing = 4;
    table->BorderHSpacing = table->BorderVSpacing = 4;
    table->Cell(0, 0).Document.AddNL(QStringLiteral("left"), tsNormal, psNormal);
    table->Cell(0, 1).Document.AddNL(QStringLiteral("right"), tsNormal, psNormal);
    table->Cell(0, 1).VisibleBorders.Right = false;
    TRVDocument document;
    const int item = document.AddTable(QStringLiteral("Bordered"), std::move(table), 0);
    document.AddNL(QStringLiteral("after"), tsNormal, psNormal);

    QTextDocument target;
    const std::vector<TRVItemRange> ranges = BuildTextDocument(document, style, target);
    target.setTextWidth(300);
    const QImage image = Render(target);
    const QRect outer = BoundsOfColor(image, Qt::red);
    // The red bounds must equal the rectangle reported for the table item.
    EXPECT_EQ(QRectF(outer), ItemRect(target, ranges[size_t(item)]));
    const int middle = outer.center().y();
    const auto red = RunsOfColor(image, middle, Qt::red);
    ASSERT_EQ(red.size(), 2u);
    EXPECT_EQ(red[0], std::make_pair(outer.left(), 2));
    EXPECT_EQ(red[1], std::make_pair(outer.right() - 1, 2));
    const auto blue = RunsOfColor(image, middle, Qt::blue);
    ASSERT_EQ(blue.size(), 3u);
    for (const auto& run : blue)
        EXPECT_EQ(run.second, 1);
    EXPECT_EQ(blue[1].first - blue[0].first > 0, true);
    // outer.left() + 2 is the first pixel past the 2-pixel table border.
    EXPECT_GE(blue[0].first - (outer.left() + 2), 4);
}

// Table, border and background are all yellow, so the yellow bounds are the drawn table. Across
// border widths, spacings, paragraph styles and widths, these bounds must start where ItemRect
// does and match its size, up to the odd-border allowance of BorderWidth % 2.
TEST(RichTextExport, TableRectanglesAreWhereTheTablesAreDrawn)
{
    TRVStyle style = TestStyle();
    // A non-default SpaceAfter on the paragraph before the table moves it down, and the rectangle
    // must follow.
    style.ParaStyles[psCentered].SpaceAfter = 9;
    const struct {
        int BorderWidth;
        int BorderSpacing;
        int CellSpacing;
        int ParaNo;
        int BestWidth;
    } cases[] = {
        { 0, 2, 2, psNormal, 0 },  { 0, 0, 0, psNormal, 0 },     { 0, 5, 0, psCentered, 0 },
        { 2, 2, 2, psNormal, 0 },  { 3, 4, 1, psCentered, 150 }, { 0, 2, 2, psCentered, -50 },
        { 1, 0, 0, psNormal, -100 },
    };
    for (const auto& c : cases) {
        auto table = std::make_unique<TRVTable>(2, 2);
        table->Color = clYellow;
        table->BorderColor = clYellow;
        table->BorderStyle = TRVTableBorderStyle::rvtbColor;
        table->BorderWidth = c.BorderWidth;
        table->CellBorderWidth = 0;
        table->BorderHSpacing = table->BorderVSpacing = c.BorderSpacing;
        table->CellHSpacing = table->CellVSpacing = c.CellSpacing;
        table->BestWidth = c.BestWidth;
        table->Cell(0, 0).Document.AddNL(QStringLiteral("one"), tsNormal, psNormal);
        table->Cell(1, 1).Document.AddNL(QStringLiteral("two"), tsTitle, psNormal);
        TRVDocument document;
        document.AddNL(QStringLiteral("Before"), tsNormal, psCentered);
        const int item = document.AddTable(QStringLiteral("t"), std::move(table), c.ParaNo);
        document.AddNL(QStringLiteral("After"), tsNormal, psCentered);

        QTextDocument target;
        const std::vector<TRVItemRange> ranges = BuildTextDocument(document, style, target);
        target.setTextWidth(400);
        // Qt draws an odd border's outer half-pixel on the right and bottom out of the table.
        const QRectF drawn = BoundsOfColor(Render(target), Qt::yellow);
        const QRectF rect = ItemRect(target, ranges[size_t(item)]);
        EXPECT_EQ(drawn.topLeft(), rect.topLeft()) << c.BorderWidth << ' ' << c.ParaNo << ' ' << c.BestWidth;
        EXPECT_NEAR(drawn.width(), rect.width(), c.BorderWidth % 2) << c.BorderWidth << ' ' << c.BestWidth;
        EXPECT_NEAR(drawn.height(), rect.height(), c.BorderWidth % 2) << c.BorderWidth << ' ' << c.BestWidth;
    }
}

TEST(RichTextExport, PrintsToPdf)
{
    const TRVStyle style = TestStyle();
    TRVDocument document;
    document.AddNL(QStringLiteral("Printed report title"), tsTitle, psCentered);
    AddParagraphs(document, 3);
    auto table = PlainTable(1, 2);
    table->Cell(0, 1).Document.AddNL(QStringLiteral("Cell content"), tsNormal, psNormal);
    document.AddTable(QStringLiteral("ScoreTable"), std::move(table), 0);
    document.AddControl(QStringLiteral("Button"), new QPushButton(QStringLiteral("Press")), psNormal);

    QTextDocument target;
    TRVTextDocumentOptions options;
    // With ReserveControls off, controls are drawn from snapshots instead of leaving empty room,
    // which is what a printed page needs.
    options.ReserveControls = false;
    BuildTextDocument(document, style, target, options);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("report.pdf"));
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(QPageSize::A4));
        target.print(&printer);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Checks only the file's signature and that it is larger than a trivial size; the text check
    // needs an external tool.
    EXPECT_TRUE(file.read(5).startsWith("%PDF"));
    EXPECT_GT(file.size(), 1000);
    file.close();
    // The button was created without a parent, so the test deletes it itself.
    for (QWidget* control : document.Controls())
        delete control;

    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // Without pdftotext the test is skipped after the file checks, not failed.
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    QProcess process;
    process.start(pdftotext, { path, QStringLiteral("-") });
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("Printed report title"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Cell content"))) << text.toStdString();
}

// ---------------------------------------------------------------------------
// The viewer

TEST_F(RichView, FindsTopLevelItemsAndTheirCoordinates)
{
    // Margins are left, top, right and bottom, so the first item starts at (10, 8).
    View.SetMargins(10, 8, 10, 0);
    TRVDocument& document = View.Document();
    const int title = document.AddNL(QStringLiteral("Title"), tsTitle, psNormal);
    const int word = document.AddNL(QStringLiteral(" word"), tsNormal, -1);
    auto table = PlainTable(2, 2);
    table->BorderHSpacing = 12;
    table->BorderVSpacing = 12;
    table->CellPadding = 6;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col)
            table->Cell(row, col).Document.AddNL(QStringLiteral("Choice %1%2").arg(row).arg(col), tsNormal, 0);
    const int tableItem = document.AddTable(QStringLiteral("ChoiceTable"), std::move(table), 0);
    const int after = document.AddNL(QStringLiteral("After the table"), tsNormal, psNormal);
    Show();
    View.Format();

    const QRect titleRect = View.GetItemCoords(title);
    EXPECT_EQ(titleRect.left(), 10);
    EXPECT_EQ(titleRect.top(), 8);
    EXPECT_EQ(View.GetItemAt(titleRect.center()), title);
    EXPECT_EQ(View.GetItemAt(View.GetItemCoords(word).center()), word);
    // " word" continues the title's line and begins where the title ends.
    EXPECT_NEAR(View.GetItemCoords(word).left(), titleRect.right(), 1);

    const QRect tableRect = View.GetItemCoords(tableItem);
    EXPECT_EQ(tableRect.left(), 10);
    EXPECT_GE(tableRect.top(), titleRect.bottom() - 1);
    EXPECT_EQ(View.GetItemAt(tableRect.center()), tableItem);
    // Inside the border spacing, before any cell, still the table.
    EXPECT_EQ(View.GetItemAt(tableRect.topLeft() + QPoint(3, 3)), tableItem);
    EXPECT_EQ(View.GetItemAt(tableRect.bottomRight() - QPoint(3, 3)), tableItem);

    const QRect afterRect = View.GetItemCoords(after);
    EXPECT_GE(afterRect.top(), tableRect.bottom() - 1);
    EXPECT_EQ(View.GetItemAt(afterRect.center()), after);
    // Past the end of a line, and below all content, no item is hit.
    EXPECT_EQ(View.GetItemAt(QPoint(390, afterRect.center().y())), -1);
    EXPECT_EQ(View.GetItemAt(QPoint(5, 295)), -1);
    EXPECT_TRUE(View.GetItemCoords(99).isNull());

    // A mouse press reports the top-level item and the button, even when it lands inside a table.
    QSignalSpy downs(&View, &TRichView::ItemMouseDown);
    QTest::mouseClick(View.viewport(), Qt::RightButton, {}, tableRect.center());
    ASSERT_EQ(downs.size(), 1);
    EXPECT_EQ(downs[0][0].toInt(), tableItem);
    EXPECT_EQ(downs[0][1].value<Qt::MouseButton>(), Qt::RightButton);
}

TEST_F(RichView, ClickOnAHyperlinkJumpsWithItsTag)
{
    TRVDocument& document = View.Document();
    document.AddNL(QStringLiteral("Read "), tsNormal, psNormal);
    const int link = document.AddNL(QStringLiteral("the guide"), tsLink, -1, QStringLiteral("https://example.com/g"));
    auto table = PlainTable(1, 1);
    // A link inside a table cell, with the tag "0".
    table->Cell(0, 0).Document.AddNL(QStringLiteral("cell link"), tsLink, psNormal, QStringLiteral("0"));
    const int tableItem = document.AddTable(QStringLiteral("t"), std::move(table), 0);
    Show();
    View.Format();

    QSignalSpy jumps(&View, &TRichView::Jump);
    // Clicking plain text sends no Jump; clicking the link sends its tag.
    QTest::mouseClick(View.viewport(), Qt::LeftButton, {}, View.GetItemCoords(0).center());
    EXPECT_EQ(jumps.size(), 0);
    QTest::mouseClick(View.viewport(), Qt::LeftButton, {}, View.GetItemCoords(link).center());
    ASSERT_EQ(jumps.size(), 1);
    EXPECT_EQ(jumps[0][0].toString(), QStringLiteral("https://example.com/g"));

    const QRect tableRect = View.GetItemCoords(tableItem);
    // 8 pixels in from the table's left edge at mid height lands in the only cell, whose link
    // fires with its own tag.
    QTest::mouseClick(View.viewport(), Qt::LeftButton, {}, tableRect.topLeft() + QPoint(8, tableRect.height() / 2));
    ASSERT_EQ(jumps.size(), 2);
    EXPECT_EQ(jumps[1][0].toString(), QStringLiteral("0"));

    // Hovering over a link shows a pointing hand, and moving back to plain text restores the
    // arrow.
    MoveMouse(View.viewport(), View.GetItemCoords(link).center());
    EXPECT_EQ(View.viewport()->cursor().shape(), Qt::PointingHandCursor);
    MoveMouse(View.viewport(), View.GetItemCoords(0).center());
    EXPECT_EQ(View.viewport()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(RichView, ControlsInTableCellsSitOnTheirRoomAndScroll)
{
    TRVDocument& document = View.Document();
    document.AddNL(QStringLiteral("Choose one"), tsNormal, psNormal);
    auto table = PlainTable(2, 2);
    table->CellPadding = 3;
    QPointer<QWidget> first = ColorBlock(QSize(14, 16), Qt::magenta);
    QPointer<QWidget> second = ColorBlock(QSize(30, 20), Qt::cyan);
    // A middle-aligned control beside a taller cell, below other text.
    table->Cell(0, 0).VAlign = TRVCellVAlign::rvcMiddle;
    table->Cell(0, 0).Document.AddControl(QStringLiteral("Radio"), first, psNormal);
    for (const char* line : { "First choice", "on three", "lines" })
        table->Cell(0, 1).Document.AddNL(QString::fromLatin1(line), tsNormal, psNormal);
    AddParagraphs(document, 5);
    table->Cell(1, 1).Document.AddNL(QStringLiteral("Pick"), tsNormal, psNormal);
    table->Cell(1, 1).Document.AddControl(QStringLiteral("Button"), second, -1);
    document.AddTable(QStringLiteral("ChoiceTable"), std::move(table), 0);
    AddParagraphs(document, 40);
    Show();
    View.Format();

    for (QWidget* control : { first.data(), second.data() }) {
        ASSERT_NE(control, nullptr);
        // Live controls become children of the viewport and keep their own sizes.
        EXPECT_EQ(control->parentWidget(), View.viewport());
        EXPECT_TRUE(control->isVisible());
    }
    EXPECT_EQ(first->size(), QSize(14, 16));
    EXPECT_EQ(second->size(), QSize(30, 20));

    // The same document drawn with snapshots of the controls shows them where
    // the viewer put the live ones.
    TRVTextDocumentOptions options;
    options.ReserveControls = false;
    QTextDocument printed;
    BuildTextDocument(View.Document(), Style, printed, options);
    // Laying out at the view's text width makes the snapshot positions comparable with the live
    // ones after shifting by the margins.
    printed.setTextWidth(View.TextDocument().textWidth());
    const QImage image = Render(printed);
    const QPoint margins(View.LeftMargin(), View.TopMargin());
    EXPECT_EQ(BoundsOfColor(image, Qt::magenta).translated(margins), first->geometry());
    EXPECT_EQ(BoundsOfColor(image, Qt::cyan).translated(margins), second->geometry());

    const QRect before = second->geometry();
    // Scrolling moves the live controls by the same amount, and back again.
    View.SetVScrollPos(50);
    ASSERT_EQ(View.VScrollPos(), 50);
    EXPECT_EQ(second->geometry(), before.translated(0, -50));
    View.SetVScrollPos(0);
    EXPECT_EQ(second->geometry(), before);
}

// Clear deletes only the controls that belong to items, nested ones in cells too, and leaves other
// children of the view alone. It also resets the scroll position and empties the hit test.
TEST_F(RichView, ClearFreesItemControlsButNotOtherChildren)
{
    QPointer<QWidget> control = ColorBlock(QSize(20, 20), Qt::red);
    QPointer<QWidget> nested = ColorBlock(QSize(20, 20), Qt::blue);
    QPointer<QLabel> own = new QLabel(QStringLiteral("edit"), &View);
    View.Document().AddControl(QStringLiteral("Button"), control, psNormal);
    auto table = PlainTable(1, 1);
    table->Cell(0, 0).Document.AddControl(QStringLiteral("Check"), nested, psNormal);
    View.Document().AddTable(QStringLiteral("t"), std::move(table), 0);
    AddParagraphs(View.Document(), 40);
    Show();
    View.Format();
    View.SetVScrollPos(40);

    View.Clear();
    // Deletion is deferred, so the posted deletes are run before the QPointers are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(control.isNull());
    EXPECT_TRUE(nested.isNull());
    EXPECT_FALSE(own.isNull());
    EXPECT_EQ(View.ItemCount(), 0);
    EXPECT_EQ(View.VScrollPos(), 0);
    EXPECT_EQ(View.GetItemAt(QPoint(20, 20)), -1);
}

TEST_F(RichView, DeletingItemsFreesTheirControls)
{
    QPointer<QWidget> kept = ColorBlock(QSize(20, 20), Qt::red);
    QPointer<QWidget> removed = ColorBlock(QSize(20, 20), Qt::blue);
    View.Document().AddControl(QStringLiteral("Kept"), kept, psNormal);
    View.Document().AddNL(QStringLiteral("Answer"), tsNormal, psNormal);
    View.Document().AddControl(QStringLiteral("Removed"), removed, psNormal);
    View.Document().AddBreak(2, 0, clWindow);
    View.Format();
    // Items are Kept, Answer, Removed and the break; deleting 3 from index 1 leaves only the Kept
    // control.
    View.Document().DeleteItems(View.ItemCount() - 3, 3);
    View.Format();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(kept.isNull());
    EXPECT_TRUE(removed.isNull());
    EXPECT_EQ(View.ItemCount(), 1);
}

// With auto height, the view takes the height of its content plus two frame widths, so it grows as
// paragraphs are added and never needs its vertical scroll bar.
TEST_F(RichView, AutoHeightGrowsWithTheContent)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new TRichView(&window);
    view->SetStyle(&Style);
    view->SetMargins(10, 15, 10, 5);
    view->SetAutoHeight(true);
    layout->addWidget(view);
    layout->addStretch();
    window.resize(300, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    AddParagraphs(view->Document(), 2);
    view->Format();
    QCoreApplication::processEvents();
    const int small = view->height();
    EXPECT_EQ(small, view->ContentHeight() + 2 * view->frameWidth());
    // Content height counts the top (15) and bottom (5) margins besides the text.
    EXPECT_GT(view->ContentHeight(), 15 + 5 + 20);

    AddParagraphs(view->Document(), 10);
    view->Format();
    QCoreApplication::processEvents();
    EXPECT_GT(view->height(), small + 100);
    EXPECT_EQ(view->height(), view->ContentHeight() + 2 * view->frameWidth());
    EXPECT_EQ(view->verticalScrollBar()->maximum(), 0);
}

// A paragraph that cannot wrap, wider than the view, gives a horizontal scroll range. Scrolling by
// (30, 20) moves item coordinates and hit tests by the same amount.
TEST_F(RichView, ScrollsWhenTheContentIsLargerThanTheView)
{
    View.Document().AddNL(
        QStringLiteral("A paragraph that must not wrap, however narrow the view becomes, so the view scrolls sideways"),
        tsNormal, psNoWrap);
    AddParagraphs(View.Document(), 60);
    Show();
    View.Format();
    EXPECT_GT(View.verticalScrollBar()->maximum(), 0);
    EXPECT_GT(View.HScrollMax(), 0);
    const QRect first = View.GetItemCoords(1);
    View.SetHScrollPos(30);
    View.SetVScrollPos(20);
    EXPECT_EQ(View.HScrollPos(), 30);
    EXPECT_EQ(View.GetItemCoords(1), first.translated(-30, -20));
    EXPECT_EQ(View.GetItemAt(first.center() - QPoint(30, 20)), 1);
}

// A view that was never shown still lays text out at its client width: 200 less the margins and
// frames, so the paragraph wraps onto more than two lines.
TEST_F(RichView, WrapsAtTheClientWidthEvenWhenHidden)
{
    View.resize(200, 100);
    View.SetMargins(10, 0, 10, 0);
    const int paragraph = View.Document().AddNL(
        QStringLiteral("A long paragraph of many words that cannot fit on one line of a narrow view"), tsNormal,
        psNormal);
    View.Format();
    EXPECT_FALSE(View.isVisible());
    const QRect rect = View.GetItemCoords(paragraph);
    EXPECT_LE(rect.right(), 200 - 10 - View.frameWidth() * 2);
    EXPECT_GT(rect.height(), 2 * QFontMetrics(View.TextDocument().defaultFont()).height());
}

// Once the vertical scroll bar has been shown, a document formatted while the frame is hidden
// wraps to the viewport beside the bar, so showing the frame again gives no horizontal scrolling.
TEST(RichViewInFrame, FormattedWhileItsFrameIsHiddenWrapsBesideTheScrollBar)
{
    TRVStyle style = TestStyle();
    QWidget frame;
    frame.resize(400, 300);
    auto* view = new TRichView(&frame);
    view->SetStyle(&style);
    view->setGeometry(frame.rect());
    AddParagraphs(view->Document(), 60);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    view->Format();
    QCoreApplication::processEvents();
    ASSERT_TRUE(view->verticalScrollBar()->isVisible());

    // The next document is built while the frame is hidden, as views are:
    // it wraps where it will show, beside the scroll bar.
    frame.hide();
    view->Format();
    EXPECT_EQ(view->TextDocument().textWidth(), view->viewport()->width() - view->LeftMargin() - view->RightMargin());
    frame.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->HScrollMax(), 0);
}

// Both views point at the fixture's sheet; after enlarging every text style, a new Format must
// pick the change up, and both views must reach the same height.
TEST_F(RichView, FormattingAgainSeesChangesOfTheSharedSheet)
{
    TRichView other;
    other.SetStyle(&Style);
    for (TRichView* view : { &View, &other }) {
        AddParagraphs(view->Document(), 5);
        view->Format();
    }
    const int before = View.ContentHeight();
    for (TFontInfo& text : Style.TextStyles)
        text.Size += 5;
    View.Format();
    other.Format();
    EXPECT_GT(View.ContentHeight(), before);
    EXPECT_EQ(other.ContentHeight(), View.ContentHeight());
}

// The view's colour wins; with clNone the sheet's colour is used; with both clNone the background
// is white. The grabbed viewport must show the same colour as BackgroundColor.
TEST_F(RichView, BackgroundComesFromTheViewThenTheSheet)
{
    const struct {
        TColor View;
        TColor Sheet;
        QColor Expected;
    } cases[] = {
        { clRed, clWhite, Qt::red },
        { clNone, clYellow, Qt::yellow },
        { clNone, clNone, Qt::white },
        { clBlack, clNone, Qt::black },
    };
    Show();
    View.Format();
    for (const auto& c : cases) {
        View.SetColor(c.View);
        Style.Color = c.Sheet;
        EXPECT_EQ(View.BackgroundColor(), c.Expected);
        EXPECT_EQ(View.viewport()->grab().toImage().pixelColor(5, 5), c.Expected);
    }
}

TEST_F(RichView, SearchesTextWithCaseAndWholeWordOptions)
{
    TRVDocument& document = View.Document();
    document.AddNL(QStringLiteral("The quick brown"), tsNormal, psNormal);
    document.AddNL(QStringLiteral(" fox_jumps"), tsBold, -1);
    document.AddNL(QStringLiteral("over the lazy dog"), tsNormal, psNormal);
    auto table = PlainTable(1, 1);
    table->Cell(0, 0).Document.AddNL(QStringLiteral("Answer inside a cell"), tsNormal, psNormal);
    document.AddTable(QStringLiteral("t"), std::move(table), 0);
    // A match may cross items within one paragraph ("brown fox"), but not a paragraph break. With
    // whole-word matching, "_" counts as a word character, so "fox" does not match inside
    // "fox_jumps", and "ell" does not match inside "cell". Cell text is searched too, and an empty
    // pattern finds nothing.
    const struct {
        const char* Text;
        bool MatchCase;
        bool WholeWord;
        bool Found;
    } cases[] = {
        { "quick", false, false, true },
        { "QUICK", false, false, true },
        { "QUICK", true, false, false },
        { "brown fox", false, false, true },
        { "fox", false, false, true },
        { "fox", false, true, false },
        { "fox_jumps", false, true, true },
        { "the", true, true, true },
        { "brown fox_jumps over", false, false, false },
        { "inside a", false, true, true },
        { "ell", false, true, false },
        { "", false, false, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(View.SearchText(QLatin1String(c.Text), c.MatchCase, c.WholeWord), c.Found) << c.Text;
}

// Bad style numbers, a negative break width, and shrinking the sheet after the first Format must
// still format, paint and hit-test.
TEST_F(RichView, OutOfRangeStylesDoNotCrashTheViewer)
{
    View.Document().AddNL(QStringLiteral("text"), 1000, 1000);
    View.Document().AddListMarker(-1, -1, 0, false, -1);
    View.Document().AddBreak(-5, 99, TColor(0x7FFFFFFF));
    auto table = PlainTable(1, 1);
    table->Cell(0, 0).Document.AddNL(QStringLiteral("cell"), -7, -7);
    View.Document().AddTable(QStringLiteral("t"), std::move(table), 1000);
    Show();
    View.Format();
    Style.TextStyles.resize(1);
    Style.ParaStyles.resize(1);
    View.Format();
    View.repaint();
    EXPECT_EQ(View.GetItemAt(View.GetItemCoords(0).center()), 0);
}

// LoadRVF replaces the content and gives the same item count from binary and text forms; AppendRVF
// adds to it. Saving and reading back must reproduce the same dump, and LoadRVFIntoCell replaces a
// cell's previous text.
TEST_F(RichView, LoadsAppendsAndSavesDocuments)
{
    Show();
    ASSERT_TRUE(View.LoadRVF(SampleRVF(TRVFMode::Binary)));
    const int count = View.ItemCount();
    EXPECT_EQ(count, SampleDocument().ItemCount());
    ASSERT_TRUE(View.LoadRVF(SampleRVF(TRVFMode::Text)));
    EXPECT_EQ(View.ItemCount(), count);
    ASSERT_TRUE(View.AppendRVF(SampleRVF(TRVFMode::Binary)));
    EXPECT_EQ(View.ItemCount(), 2 * count);
    View.Format();
    EXPECT_TRUE(View.SearchText(QStringLiteral("Nested cell"), true, true));

    TRVDocument saved;
    ASSERT_TRUE(ReadRVF(View.SaveRVF(), saved).Ok);
    EXPECT_EQ(DumpDocument(saved), DumpDocument(View.Document()));

    auto table = PlainTable(1, 2);
    View.Clear();
    const int tableItem = View.Document().AddTable(QStringLiteral("Question"), std::move(table), 0);
    TRVTableCell& cell = View.Document().Items[size_t(tableItem)].Table->Cell(0, 1);
    cell.Document.AddNL(QStringLiteral("replaced"), 0, 0);
    ASSERT_TRUE(View.LoadRVFIntoCell(cell, TextRVF({ "-8 1 3", "0 1 0 0 0 0", "Question text" })));
    View.Format();
    EXPECT_TRUE(View.SearchText(QStringLiteral("Question text"), true, true));
    EXPECT_FALSE(View.SearchText(QStringLiteral("replaced"), false, false));
}

// Eight-bit text is decoded by the charset of the text style its item uses, here set on style 1.
TEST_F(RichView, ReadsEightBitTextInTheCodePageOfItsTextStyle)
{
    Style.TextStyles[tsBold].Charset = 204;
    ASSERT_TRUE(View.LoadRVF(TextRVF({ "-8 1 3", "1 1 0 0 0 0", "\xCF\xF0\xE8\xE2\xE5\xF2" })));
    EXPECT_EQ(View.Document().Items[0].Text, QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442"));
}

// A short text input is rejected, and truncated binary samples at several cut points must load,
// format and paint without ever giving more items than the full sample.
TEST_F(RichView, BrokenDocumentsShowWhatWasRead)
{
    Show();
    const QByteArray sample = SampleRVF(TRVFMode::Binary);
    // The call under test is formatted straight away to check the view stays usable after the
    // failure.
    EXPECT_FALSE(View.LoadRVF(QByteArray("-8 1 3\r\n0 5 0 0 0 0\r\nonly one line")));
    View.Format();
    for (int cut : { 1, 7, int(sample.size()) / 3, int(sample.size()) / 2, int(sample.size()) - 5 }) {
        View.LoadRVF(sample.left(cut));
        View.Format();
        View.repaint();
        EXPECT_LE(View.ItemCount(), SampleDocument().ItemCount()) << cut;
    }
}

// Builds a sample of most item kinds in one view and grabs it. The image is written only when the
// screenshot folder variable is set, so normally this just checks that grabbing works.
TEST_F(RichView, Screenshot)
{
    TRVDocument& document = View.Document();
    document.AddNL(QStringLiteral("Rich text viewer"), tsTitle, psCentered);
    document.AddNL(QStringLiteral("Plain text, "), tsNormal, psNormal);
    document.AddNL(QStringLiteral("bold text, "), tsBold, -1);
    document.AddNL(QStringLiteral("red italics"), tsRedItalic, -1);
    document.AddNL(QStringLiteral(" and monospaced code."), tsMono, -1);
    document.AddNL(QStringLiteral("Open "), tsNormal, psNormal);
    document.AddNL(QStringLiteral("the candidate guide"), tsLink, -1, QStringLiteral("https://example.com/guide"));
    document.AddNL(QStringLiteral(" in a browser."), tsNormal, -1);
    for (const char* point : { "Read each question", "Choose the best answer", "Review before you finish" }) {
        document.AddListMarker(lsNumbers, 0, 1, false, psNormal);
        document.AddNL(QLatin1String(point), tsNormal, -1);
    }
    QImage picture(80, 50, QImage::Format_ARGB32);
    {
        QPainter painter(&picture);
        QLinearGradient gradient(0, 0, 80, 50);
        gradient.setColorAt(0, Qt::darkBlue);
        gradient.setColorAt(1, Qt::cyan);
        painter.fillRect(picture.rect(), gradient);
    }
    document.AddNL(QStringLiteral("A picture: "), tsNormal, psNormal);
    document.AddPicture(QStringLiteral("Chart"), picture, -1);
    document.AddBreak(1, 0, clBtnShadow);

    auto inner = std::make_unique<TRVTable>(2, 2);
    inner->Color = clInfoBk;
    inner->BorderWidth = 0;
    inner->CellBorderStyle = TRVTableBorderStyle::rvtbColor;
    inner->CellBorderColor = clBtnShadow;
    inner->CellPadding = 3;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col)
            inner->Cell(row, col).Document.AddNL(QStringLiteral("Inner %1.%2").arg(row + 1).arg(col + 1), tsNormal,
                                                 psNormal);
    auto table = std::make_unique<TRVTable>(2, 2);
    table->BorderWidth = 1;
    table->BorderStyle = TRVTableBorderStyle::rvtbColor;
    table->CellBorderStyle = TRVTableBorderStyle::rvtbColor;
    table->CellPadding = 4;
    // A negative BestWidth, which the column-constraint test reads as a percentage for cells.
    table->BestWidth = -100;
    table->Cell(0, 0).BestWidth = 60;
    table->Cell(0, 0).Color = clSilver;
    table->Cell(0, 0).VAlign = TRVCellVAlign::rvcMiddle;
    table->Cell(0, 0).Document.AddNL(QStringLiteral("Section"), tsBold, psNormal);
    table->Cell(0, 1).Document.AddNL(QStringLiteral("A cell holding a nested table:"), tsNormal, psNormal);
    table->Cell(0, 1).Document.AddTable(QStringLiteral("Inner"), std::move(inner), 0);
    // Row 1 becomes a single cell across both columns, holding the text and the button.
    table->MergeCells(1, 0, 2, 1);
    auto* button = new QPushButton(QStringLiteral("Next"));
    button->resize(80, 23);
    table->Cell(1, 0).Document.AddNL(QStringLiteral("A merged row with a control "), tsNormal, psNormal);
    table->Cell(1, 0).Document.AddControl(QStringLiteral("Next"), button, -1);
    document.AddTable(QStringLiteral("Table"), std::move(table), 0);
    document.AddNL(QStringLiteral("Text after the table."), tsNormal, psNormal);

    View.resize(420, 460);
    Show();
    View.Format();
    const QPixmap shot = View.grab();
    ASSERT_FALSE(shot.isNull());
    const QString folder = qEnvironmentVariable("QOR_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        ASSERT_TRUE(QDir().mkpath(folder));
        EXPECT_TRUE(shot.save(QDir(folder).filePath(QStringLiteral("rich-view.png"))));
    }
}

} // namespace
