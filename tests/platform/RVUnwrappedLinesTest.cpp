/*
 * Builds random documents from fixed seeds, converts each with BuildTextDocument into a
 * QTextDocument at one of three widths, runs FitUnwrappedLines on it, then checks every
 * non-breakable block against the source paragraph. TGenerator starts each paragraph with a "P<n>"
 * word holding its text style index, so CheckBlock can recover the font size from the printed text
 * alone. UnwrappedTexts lists the no-wrap source texts in document order, and the test pairs them
 * one to one with the target's non-breakable blocks in block order. Each block is checked for font
 * size, text equal apart from line breaks, line width and break positions, and any wrapped
 * neighbour cell is checked for width.
 */
#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVPrintPages.h"
#include "platform/richtext/RVStyle.h"
#include "platform/richtext/RVTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

// Lines that may not wrap, fitted to the page over generated documents, as
// the printout lays them out: within the width, never below a readable size,
// broken only between words unless a word alone is wider than its room.

namespace {

// Each seed from 1 up to this count builds one document, so a failing seed can be rerun alone.
constexpr int kDocuments = 800;
// Point sizes indexed by text style number: GeneratedStyle makes one text style per entry, and
// CheckBlock maps the "P<n>" index back to its size.
const int kSizes[] = { 5, 6, 8, 10, 14, 20, 28, 36 };
// These values are also paragraph style indices; only index 1 gets the no-wrap option in
// GeneratedStyle.
enum TParaStyle { psWrapped, psUnwrapped };

TRVStyle GeneratedStyle()
{
    TRVStyle style;
    // One text style per size, in kSizes order, so style number n prints at kSizes[n].
    style.TextStyles.resize(std::size(kSizes));
    for (size_t styleNo = 0; styleNo < std::size(kSizes); ++styleNo)
        style.TextStyles[styleNo].Size = kSizes[styleNo];
    style.ParaStyles.resize(2);
    style.ParaStyles[psUnwrapped].Options = QStringList { QStringLiteral("rvpaoNoWrap") };
    return style;
}

class TGenerator
{
public:
    // Seeding mt19937 makes the same seed give the same document on every run.
    explicit TGenerator(unsigned seed)
        : FRandom(seed)
    {
    }

    // Both bounds are inclusive: Between(0, 20) has 21 outcomes.
    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(FRandom); }

    // Words of letters; now and then one as long as an address. The first
    // word names the text style, which the checks read back.
    QString Words(int styleNo, int count)
    {
        // The marker counts as the first word, so count 1 yields only "P<n>".
        QStringList words { QStringLiteral("P%1").arg(styleNo) };
        for (int word = 1; word < count; ++word) {
            // With one chance in 21 a word is 40 to 300 letters long, wide enough at most sizes to
            // force a break inside it; otherwise it has 1 to 12 letters.
            const int length = Between(0, 20) == 0 ? Between(40, 300) : Between(1, 12);
            QString text;
            for (int letter = 0; letter < length; ++letter)
                text += QChar(u'a' + Between(0, 25));
            words << text;
        }
        return words.join(u' ');
    }

    void AddParagraph(TRVDocument& document, TParaStyle para)
    {
        const int styleNo = Between(0, int(std::size(kSizes)) - 1);
        document.AddNL(Words(styleNo, Between(1, 70)), styleNo, para);
    }

    std::unique_ptr<TRVTable> Table()
    {
        const int columns = Between(1, 3);
        auto table = std::make_unique<TRVTable>(1, columns);
        table->CellPadding = Between(0, 8);
        table->CellBorderWidth = Between(0, 2);
        // Exactly one column per table holds a no-wrap paragraph; each other column gets 40
        // wrapped words in style 3.
        const int unwrapped = Between(0, columns - 1);
        for (int column = 0; column < columns; ++column)
            if (column == unwrapped)
                AddParagraph(table->Cell(0, column).Document, psUnwrapped);
            else
                table->Cell(0, column).Document.AddNL(Words(3, 40), 3, psWrapped);
        return table;
    }

    TRVDocument Document()
    {
        TRVDocument document;
        // One to four items, each a table with one chance in three, otherwise a no-wrap paragraph.
        for (int item = Between(1, 4); item > 0; --item)
            if (Between(0, 2) == 0)
                document.AddTable(QString(), Table(), psWrapped);
            else
                AddParagraph(document, psUnwrapped);
        return document;
    }

private:
    std::mt19937 FRandom;
};

bool Parts(QChar character)
{
    // A space or a Qt line separator counts as a word boundary.
    return character == u' ' || character == QChar::LineSeparator;
}

// The block's text is the paragraph's, but for line breaks: in place of a
// space or inserted.
bool SameTextButBreaks(const QString& printed, const QString& original)
{
    qsizetype i = 0;
    for (const QChar character : printed) {
        if (i < original.size()
            && (character == original[i] || (character == QChar::LineSeparator && original[i] == u' ')))
            ++i;
        else if (character != QChar::LineSeparator)
            return false;
    }
    // Every original character must be used, so a printed text that stops short fails.
    return i == original.size();
}

void CheckBlock(const QTextDocument& target, const QTextBlock& block, const QString& original)
{
    const QString text = block.text();
    const int styleNo = text.section(u' ', 0, 0).mid(1).section(QChar::LineSeparator, 0, 0).toInt();
    const qreal size = kSizes[styleNo];
    // The floor is 70% of the size but not below 6, and never above the size itself: 20 gives 14,
    // 8 gives 6 and 5 gives 5.
    const qreal readable = std::min(size, std::max(6.0, 0.7 * size));
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
        EXPECT_GE(it.fragment().charFormat().fontPointSize(), readable - 0.01) << "size " << size;
    EXPECT_TRUE(SameTextButBreaks(text, original)) << text.toStdString();
    // The block's left edge in document coordinates includes any table cell offset, so each line's
    // right edge is measured against the full text width, with one unit of slack.
    const qreal left = target.documentLayout()->blockBoundingRect(block).left();
    const QTextLayout* layout = block.layout();
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        EXPECT_LE(left + line.x() + line.naturalTextWidth(), target.textWidth() + 1) << "line " << i;
        if (i + 1 == layout->lineCount())
            continue;
        // A line ends inside a word only when that word fills it alone.
        const int end = line.textStart() + line.textLength();
        // end is the index just after the line; the break lies inside a word when the characters
        // on both sides of it are non-boundaries.
        if (end > 0 && end < text.size() && !Parts(text[end - 1]) && !Parts(text[end])) {
            const QString piece = text.mid(line.textStart(), line.textLength()).trimmed();
            EXPECT_FALSE(piece.contains(u' ')) << piece.toStdString();
        }
    }
}

// The paragraph texts that may not wrap, in the document's order, those of
// table cells in their turn.
void UnwrappedTexts(const TRVDocument& document, QStringList& texts)
{
    for (const TRVItem& item : document.Items) {
        if (item.Type == TRVItemType::Table && item.Table)
            for (int column = 0; column < item.Table->ColCount(); ++column)
                UnwrappedTexts(item.Table->Cell(0, column).Document, texts);
        else if (item.Type == TRVItemType::Text && item.ParaNo == psUnwrapped)
            texts << item.Text;
    }
}

TEST(PrintUnwrapped, GeneratedDocumentsKeepEveryLineReadableWholeAndWithinTheWidth)
{
    const TRVStyle style = GeneratedStyle();
    const qreal widths[] = { 260, 480, 720 };
    for (unsigned seed = 1; seed <= kDocuments; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        TGenerator generator(seed);
        const TRVDocument document = generator.Document();
        QTextDocument target;
        TRVTextDocumentOptions options;
        options.ReserveControls = false;
        // Widths cycle with the seed: seed 1 gets 480, seed 2 gets 720 and seed 3 gets 260.
        options.TextWidth = widths[seed % std::size(widths)];
        options.FitTablesToWidth = true;
        BuildTextDocument(document, style, target, options);
        FitUnwrappedLines(target);
        QStringList originals;
        UnwrappedTexts(document, originals);
        int checked = 0;
        // Each non-breakable block takes the next original text; ASSERT_LT stops the test if there
        // are more such blocks than originals.
        for (QTextBlock block = target.begin(); block.isValid(); block = block.next()) {
            if (!block.blockFormat().nonBreakableLines())
                continue;
            ASSERT_LT(checked, originals.size());
            CheckBlock(target, block, originals[checked++]);
            // Beside a cell that may not wrap, a cell of words keeps at
            // least half of an equal share of the table.
            if (const QTextTable* table = QTextCursor(block).currentTable(); table && table->columns() > 1) {
                // Equal column share minus padding on both sides and 4 more units: width 480, two
                // columns and padding 5 give 226, so a wrapped neighbour's widest line must reach
                // 113.
                const qreal share = target.textWidth() / table->columns() - 2 * table->format().cellPadding() - 4;
                for (int column = 0; column < table->columns(); ++column) {
                    const QTextTableCell cell = table->cellAt(0, column);
                    const QTextBlock neighbour = cell.firstCursorPosition().block();
                    if (neighbour.blockFormat().nonBreakableLines())
                        continue;
                    qreal widest = 0;
                    for (int i = 0; i < neighbour.layout()->lineCount(); ++i)
                        widest = std::max(widest, neighbour.layout()->lineAt(i).naturalTextWidth());
                    EXPECT_GE(widest, share / 2) << "column " << column;
                }
            }
            // The whole test ends at the first failing block, so later seeds are not run.
            if (testing::Test::HasFailure())
                return;
        }
        // Every original no-wrap text must have been matched by a block.
        EXPECT_EQ(checked, originals.size());
    }
}

} // namespace
