#include "examwindow/ExamPrinting.h"

#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVStyle.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// Documents printed to PDF through the printing code and read back with the
// poppler tools: every line once, within the page's body, pictures apart.

namespace {

enum TTextStyle { tsSmall, tsLarge };
enum TParaStyle { psLeft, psJustified, psUnwrapped, psSpaced };

TRVStyle PrintStyle()
{
    TRVStyle style;
    style.TextStyles.resize(2);
    style.TextStyles[tsSmall].Size = 10;
    style.TextStyles[tsLarge].Size = 18;
    style.ParaStyles.resize(4);
    style.ParaStyles[psJustified].Alignment = TRVAlignment::rvaJustify;
    style.ParaStyles[psUnwrapped].Options = QStringList { QStringLiteral("rvpaoNoWrap") };
    style.ParaStyles[psSpaced].SpaceBefore = 40;
    return style;
}

QString Numbered(const QString& prefix, int number)
{
    return prefix + QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

// A word on a printed page, in points from the page's top left corner.
struct TPdfWord
{
    int Page = 0;
    QString Text;
    QRectF Box;
};

struct TPdf
{
    std::vector<TPdfWord> Words;
    int Pages = 0;
};

class TPrintout
{
public:
    TPrintout()
    {
        Printer.setOutputFormat(QPrinter::PdfFormat);
        Printer.setOutputFileName(Folder.filePath(QStringLiteral("printout.pdf")));
        Printer.setPageSize(QPageSize(QPageSize::A4));
    }

    // The words of the printout, or nothing when poppler-utils are missing.
    std::optional<TPdf> Print(const TRVDocument& document, const TRVStyle& style = PrintStyle())
    {
        PrintRichDocument(document, style, Printer, QStringLiteral("Layout"));
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (program.isEmpty())
            return std::nullopt;
        QProcess process;
        process.start(program, { QStringLiteral("-bbox"), Printer.outputFileName(), QStringLiteral("-") });
        process.waitForFinished(60000);
        const QString xml = QString::fromUtf8(process.readAllStandardOutput());
        TPdf pdf;
        static const QRegularExpression tag(QStringLiteral(
            "<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
        for (auto match = tag.globalMatch(xml); match.hasNext();) {
            const QRegularExpressionMatch found = match.next();
            if (found.captured(0).startsWith(QStringLiteral("<page"))) {
                ++pdf.Pages;
                continue;
            }
            const QPointF topLeft(found.captured(1).toDouble(), found.captured(2).toDouble());
            const QPointF bottomRight(found.captured(3).toDouble(), found.captured(4).toDouble());
            pdf.Words.push_back({ pdf.Pages - 1, found.captured(5), QRectF(topLeft, bottomRight) });
        }
        return pdf;
    }

    // The page's body, in points.
    QRectF Body() { return Printer.pageRect(QPrinter::Point); }

    // Each page as a picture of the resolution, or none without pdftoppm.
    std::vector<QImage> Pictures(int dpi)
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
        std::vector<QImage> pages;
        if (program.isEmpty())
            return pages;
        QProcess::execute(program, { QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
            Printer.outputFileName(), Folder.filePath(QStringLiteral("page")) });
        QStringList names = QDir(Folder.path()).entryList({ QStringLiteral("page*.png") }, QDir::Files, QDir::Name);
        for (const QString& name : names)
            pages.emplace_back(Folder.filePath(name));
        return pages;
    }

    QTemporaryDir Folder;
    QPrinter Printer;
};

// How often each word with the prefix occurs in the printout.
std::map<QString, int> Occurrences(const TPdf& pdf, const QString& prefix)
{
    std::map<QString, int> found;
    for (const TPdfWord& word : pdf.Words)
        if (word.Text.startsWith(prefix))
            ++found[word.Text];
    return found;
}

void ExpectEachOnce(const TPdf& pdf, const QString& prefix, int count)
{
    const std::map<QString, int> found = Occurrences(pdf, prefix);
    for (int i = 1; i <= count; ++i) {
        const auto it = found.find(Numbered(prefix, i));
        EXPECT_EQ(it == found.end() ? 0 : it->second, 1) << Numbered(prefix, i).toStdString();
    }
}

// A table of rows whose two cells hold numbered lines, those of the left
// column in the text style given, those of the right one large.
std::unique_ptr<TRVTable> TwoColumns(int rows, int linesPerCell, TTextStyle leftStyle, int& number)
{
    auto table = std::make_unique<TRVTable>(rows, 2);
    table->CellBorderWidth = 1;
    table->CellPadding = 4;
    for (int row = 0; row < rows; ++row)
        for (int line = 0; line < linesPerCell; ++line) {
            ++number;
            table->Cell(row, 0).Document.AddNL(Numbered(QStringLiteral("L"), number), leftStyle, psLeft);
            table->Cell(row, 1).Document.AddNL(Numbered(QStringLiteral("R"), number), tsLarge, psLeft);
        }
    return table;
}

// Rows that run across pages break each cell at its own last line: a table
// whose columns differ in size prints on no more pages than one whose
// columns line up, and each of its lines once.
TEST(PrintTables, EachCellBreaksAtItsOwnLastLineThatFits)
{
    const auto print = [](TTextStyle leftStyle, int& count) {
        TRVDocument document;
        document.AddNL(QStringLiteral("Table"), tsSmall, psLeft);
        count = 0;
        document.AddTable(QString(), TwoColumns(6, 30, leftStyle, count), psLeft);
        TPrintout printout;
        return printout.Print(document);
    };
    int count = 0;
    const std::optional<TPdf> even = print(tsLarge, count);
    if (!even)
        GTEST_SKIP() << "poppler-utils are not installed";
    const std::optional<TPdf> uneven = print(tsSmall, count);
    ASSERT_TRUE(uneven.has_value());
    EXPECT_GT(even->Pages, 3);
    EXPECT_LE(uneven->Pages, even->Pages);
    ExpectEachOnce(*uneven, QStringLiteral("L"), count);
    ExpectEachOnce(*uneven, QStringLiteral("R"), count);
    ExpectEachOnce(*even, QStringLiteral("R"), count);
}

// The bottom of the document's first table, in document coordinates.
qreal TableBottom(const QTextDocument& target)
{
    for (QTextFrame* frame : target.rootFrame()->childFrames())
        if (qobject_cast<QTextTable*>(frame))
            return target.documentLayout()->blockBoundingRect(target.findBlock(frame->lastPosition() + 1)).top();
    return -1;
}

// A table asked to start a page starts it; and wherever a page ends after a
// table, the table's bottom, its border, stays on the page of its last line.
TEST(PrintTables, ABreakBeforeATableIsHonouredAndItsBottomStaysOnItsPage)
{
    TRVDocument document;
    document.AddNL(QStringLiteral("Opening"), tsSmall, psLeft);
    int count = 0;
    const int table = document.AddTable(QString(), TwoColumns(1, 3, tsSmall, count), psLeft);
    document.Items[size_t(table)].PageBreakBefore = true;
    document.AddNL(QStringLiteral("Closing"), tsSmall, psLeft);
    TPrintout printout;
    const std::optional<TPdf> pdf = printout.Print(document);
    if (pdf) {
        EXPECT_EQ(pdf->Pages, 2);
        for (const TPdfWord& word : pdf->Words)
            EXPECT_EQ(word.Page, word.Text == QStringLiteral("Opening") ? 0 : 1) << word.Text.toStdString();
    }

    for (int blankLines = 20; blankLines < 60; ++blankLines) {
        SCOPED_TRACE(blankLines);
        TRVDocument shifted;
        for (int i = 0; i < blankLines; ++i)
            shifted.AddNL(QStringLiteral("Blank"), tsSmall, psLeft);
        int lines = 0;
        shifted.AddTable(QString(), TwoColumns(1, 3, tsSmall, lines), psLeft);
        shifted.AddNL(QStringLiteral("Closing"), tsSmall, psLeft);
        QTextDocument target;
        const std::vector<TRVPrintPage> pages = LayOutPrintPages(shifted, PrintStyle(), target, QSizeF(600, 700));
        const qreal bottom = TableBottom(target);
        ASSERT_GT(bottom, 0);
        // The bottom of the table's lowest line of text.
        qreal lastLine = 0;
        for (QTextBlock block = target.begin(); block.isValid(); block = block.next())
            if (block.length() > 1 && QTextCursor(block).currentTable() && block.layout()->lineCount() > 0) {
                const QTextLine line = block.layout()->lineAt(block.layout()->lineCount() - 1);
                lastLine = std::max(lastLine,
                    target.documentLayout()->blockBoundingRect(block).top() + line.rect().bottom());
            }
        const auto pageOf = [&pages](qreal y) {
            return std::find_if(pages.begin(), pages.end(),
                       [y](const TRVPrintPage& page) { return y > page.Top && y <= page.Bottom; })
                - pages.begin();
        };
        EXPECT_EQ(pageOf(bottom - 0.25), pageOf(lastLine - 0.25))
            << "the table's last line ends at " << lastLine << ", the table at " << bottom;
    }
}

// The rectangle of the pixels close to the colour.
QRect AreaOf(const QImage& page, QColor colour)
{
    QRect area;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor pixel = page.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green())
                    + std::abs(pixel.blue() - colour.blue())
                < 60)
                area |= QRect(x, y, 1, 1);
        }
    return area;
}

QImage Filled(QSize size, QColor colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// Pictures taller than the page, in a table cell and after spacing, and
// pictures side by side wider than the line together: each prints whole on
// one page, within the body, and no two overlap.
TEST(PrintPictures, EachPrintsWithinItsPageAndApartFromItsNeighbours)
{
    const QColor colours[] = { QColor(200, 0, 0), QColor(0, 160, 0), QColor(0, 0, 220), QColor(220, 180, 0),
        QColor(0, 170, 200), QColor(170, 0, 170), QColor(120, 60, 0) };
    TRVDocument document;
    document.AddNL(QStringLiteral("Pictures"), tsSmall, psLeft);
    auto table = std::make_unique<TRVTable>(1, 2);
    table->CellPadding = 30;
    table->Cell(0, 0).Document.AddNL(QStringLiteral("Cell"), tsSmall, psLeft);
    table->Cell(0, 1).Document.AddPicture(QString(), Filled(QSize(300, 3000), colours[0]), psLeft);
    document.AddTable(QString(), std::move(table), psLeft);
    document.AddPicture(QString(), Filled(QSize(300, 3000), colours[1]), psSpaced);
    document.AddNL(QStringLiteral("Three"), tsSmall, psLeft);
    for (int i = 2; i < 5; ++i)
        document.AddPicture(QString(), Filled(QSize(400, 300), colours[i]), i == 2 ? psLeft : -1);
    document.AddNL(QStringLiteral("Two"), tsSmall, psLeft);
    for (int i = 5; i < 7; ++i)
        document.AddPicture(QString(), Filled(QSize(1000, 500), colours[i]), i == 5 ? psLeft : -1);
    TPrintout printout;
    printout.Print(document);
    constexpr int kDpi = 24;
    const std::vector<QImage> pages = printout.Pictures(kDpi);
    if (pages.empty())
        GTEST_SKIP() << "poppler-utils are not installed";
    const QRectF bodyPoints = printout.Body();
    const QRectF body(bodyPoints.topLeft() * kDpi / 72, bodyPoints.size() * kDpi / 72);
    std::vector<std::vector<QRect>> onPages(pages.size());
    for (const QColor& colour : colours) {
        SCOPED_TRACE(colour.name().toStdString());
        int shown = 0;
        for (size_t page = 0; page < pages.size(); ++page) {
            const QRect area = AreaOf(pages[page], colour);
            if (area.isEmpty())
                continue;
            ++shown;
            EXPECT_TRUE(body.adjusted(-1, -1, 1, 1).contains(area)) << "page " << page + 1;
            for (const QRect& other : onPages[page])
                EXPECT_FALSE(area.adjusted(1, 1, -1, -1).intersects(other)) << "page " << page + 1;
            onPages[page].push_back(area);
        }
        EXPECT_EQ(shown, 1);
    }
}

// A table wider in pixels than the page and a line that may not wrap print
// every word, all within the page's body.
TEST(PrintWidth, EveryWordLiesWithinThePrintableWidth)
{
    constexpr int kLines = 20;
    TRVDocument document;
    auto table = std::make_unique<TRVTable>(1, 3);
    table->BestWidth = 1600;
    int number = 0;
    for (int column = 0; column < 3; ++column)
        for (int line = 0; line < kLines; ++line)
            table->Cell(0, column).Document.AddNL(
                Numbered(QStringLiteral("T"), ++number) + QStringLiteral(" holds words enough to fill its column"),
                tsSmall, psLeft);
    document.AddTable(QString(), std::move(table), psLeft);
    QString unwrapped;
    for (int word = 1; word <= 60; ++word)
        unwrapped += Numbered(QStringLiteral("W"), word) + u' ';
    document.AddNL(unwrapped, tsSmall, psUnwrapped);
    TPrintout printout;
    const std::optional<TPdf> pdf = printout.Print(document);
    if (!pdf)
        GTEST_SKIP() << "poppler-utils are not installed";
    ExpectEachOnce(*pdf, QStringLiteral("T"), number);
    ExpectEachOnce(*pdf, QStringLiteral("W"), 60);
    const QRectF body = printout.Body();
    for (const TPdfWord& word : pdf->Words) {
        EXPECT_GE(word.Box.left(), body.left() - 1) << word.Text.toStdString();
        EXPECT_LE(word.Box.right(), body.right() + 1) << word.Text.toStdString();
    }
}

// A justified paragraph that runs across pages ends each page with a line
// as wide as the others; so does one in a table cell beside a column that
// ends the page elsewhere.
TEST(PrintJustified, TheLineBeforeAPageEndStaysJustified)
{
    // Words alike: every justified line ends with the same glyph at the
    // same place, a ragged one short of it by the same slack.
    // Each paragraph's own last line, ragged, ends with "End".
    TRVDocument document;
    document.AddNL(QStringLiteral("justified ").repeated(1500) + QStringLiteral("End"), tsSmall, psJustified);
    auto table = std::make_unique<TRVTable>(1, 2);
    table->Cell(0, 0).Document.AddNL(
        QStringLiteral("justified ").repeated(700) + QStringLiteral("End"), tsSmall, psJustified);
    for (int line = 0; line < 100; ++line)
        table->Cell(0, 1).Document.AddNL(QStringLiteral("Beside"), tsLarge, psLeft);
    document.AddTable(QString(), std::move(table), psLeft);
    TPrintout printout;
    const std::optional<TPdf> pdf = printout.Print(document);
    if (!pdf)
        GTEST_SKIP() << "poppler-utils are not installed";
    ASSERT_GT(pdf->Pages, 3);
    int checked = 0;
    for (int page = 0; page + 1 < pdf->Pages; ++page) {
        // The page's lines of justified words by where they begin, each
        // its top and right end.
        std::map<long, std::map<long, qreal>> lines;
        std::map<long, long> lefts;
        std::vector<long> ends;
        for (const TPdfWord& word : pdf->Words) {
            const long top = std::lround(word.Box.top());
            if (word.Page != page)
                continue;
            if (word.Text == QStringLiteral("End"))
                ends.push_back(top);
            if (word.Text != QStringLiteral("justified"))
                continue;
            const auto left = lefts.try_emplace(top, std::lround(word.Box.left())).first->second;
            qreal& right = lines[left][top];
            right = std::max(right, word.Box.right());
        }
        for (auto& [left, rights] : lines) {
            for (const long top : ends)
                rights.erase(top);
            qreal widest = 0;
            for (const auto& [top, right] : rights)
                widest = std::max(widest, right);
            for (const auto& [top, right] : rights)
                EXPECT_NEAR(right, widest, 0.5) << "page " << page + 1 << ", line at " << top;
            checked += int(rights.size());
        }
    }
    EXPECT_GT(checked, 100);
}

// Lines that may not wrap, in text sizes of their own.
enum TUnwrappedTextStyle { usReference, us10, us14, us28 };
enum TUnwrappedParaStyle { upLeft, upUnwrapped };

TRVStyle UnwrappedStyle()
{
    TRVStyle style;
    style.TextStyles.resize(4);
    style.TextStyles[usReference].Size = 10;
    style.TextStyles[us10].Size = 10;
    style.TextStyles[us14].Size = 14;
    style.TextStyles[us28].Size = 28;
    style.ParaStyles.resize(2);
    style.ParaStyles[upUnwrapped].Options = QStringList { QStringLiteral("rvpaoNoWrap") };
    return style;
}

QString NumberedWords(const QString& prefix, int count)
{
    QStringList words;
    for (int word = 1; word <= count; ++word)
        words << Numbered(prefix, word);
    return words.join(u' ');
}

// An address of the length, without a space, cut from a long one.
QString Address(int length)
{
    QString address = QStringLiteral("https://assessments.quillbrook-learning.invalid/exams/");
    for (int part = 0; address.size() < length; ++part)
        address += QStringLiteral("section%1.item%2_").arg(part).arg(part * 7);
    return address.left(length);
}

struct TUnwrappedRow
{
    const char* Name;
    TUnwrappedTextStyle Style;
    int Points;
    // A paragraph of numbered words "W01"..., or an address of the length.
    int Words = 0;
    int AddressLength = 0;
    bool InCell = false;
    // All its words on one line, set smaller than their size.
    bool OneShrunkLine = false;
};

// A line that may not wrap shrinks to fit the printable width only as far as
// a readable size, 70 % of its size and never under 6 points, and breaks
// into lines beyond that: every word printed whole, within the width, no
// smaller than that; an address wider than the width at that size breaks
// where the width ends. Beside a cell holding such a line, a cell keeps a
// fair share of the table. Sizes are read off the words' heights against a
// 10 pt word.
TEST(PrintUnwrapped, ALineShrinksOnlyToAReadableSizeAndBreaksBeyond)
{
    const TUnwrappedRow rows[] = {
        { "SixtyWordsAt10pt", us10, 10, 60 },
        { "SixtyWordsAt14pt", us14, 14, 60 },
        { "SixtyWordsAt28pt", us28, 28, 60 },
        { "ALittleTooWideShrinksOnOneLine", us10, 10, 24, 0, false, true },
        { "AnAddressThatFitsWhenSmaller", us10, 10, 0, 135, false, true },
        { "AnAddressWiderThanTheWidthAtTheReadableSize", us10, 10, 0, 260 },
        { "SixtyWordsInACellBesideANeighbour", us10, 10, 60, 0, true },
    };
    for (const TUnwrappedRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TRVDocument document;
        document.AddNL(QStringLiteral("Reference"), usReference, upLeft);
        const QString text = row.Words > 0 ? NumberedWords(QStringLiteral("W"), row.Words) : Address(row.AddressLength);
        if (row.InCell) {
            auto table = std::make_unique<TRVTable>(1, 2);
            table->CellPadding = 4;
            table->Cell(0, 0).Document.AddNL(text, row.Style, upUnwrapped);
            table->Cell(0, 1).Document.AddNL(NumberedWords(QStringLiteral("N"), 40), usReference, upLeft);
            document.AddTable(QString(), std::move(table), upLeft);
        } else {
            document.AddNL(text, row.Style, upUnwrapped);
        }
        TPrintout printout;
        const std::optional<TPdf> pdf = printout.Print(document, UnwrappedStyle());
        if (!pdf)
            GTEST_SKIP() << "poppler-utils are not installed";
        const QRectF body = printout.Body();
        std::optional<qreal> reference;
        std::vector<TPdfWord> words;
        std::vector<TPdfWord> neighbours;
        for (const TPdfWord& word : pdf->Words) {
            if (word.Text == QStringLiteral("Reference"))
                reference = word.Box.height();
            else if (word.Text.startsWith(u'N'))
                neighbours.push_back(word);
            else
                words.push_back(word);
        }
        ASSERT_TRUE(reference);
        ASSERT_FALSE(words.empty());
        const qreal readable = std::max(6.0, 0.7 * row.Points);
        qreal smallest = row.Points;
        QString printed;
        for (const TPdfWord& word : words) {
            const qreal points = 10 * word.Box.height() / *reference;
            smallest = std::min(smallest, points);
            EXPECT_GE(points, readable - 0.3) << word.Text.toStdString();
            EXPECT_GE(word.Box.left(), body.left() - 1) << word.Text.toStdString();
            EXPECT_LE(word.Box.right(), body.right() + 1) << word.Text.toStdString();
            printed += word.Text;
        }
        if (row.Words > 0)
            ExpectEachOnce(*pdf, QStringLiteral("W"), row.Words);
        else
            EXPECT_EQ(printed, text);
        if (row.OneShrunkLine) {
            EXPECT_LT(smallest, row.Points - 0.5);
            for (const TPdfWord& word : words)
                EXPECT_NEAR(word.Box.top(), words.front().Box.top(), 0.5) << word.Text.toStdString();
            if (row.AddressLength > 0) {
                EXPECT_EQ(words.size(), 1u);
            }
        }
        if (row.InCell) {
            ExpectEachOnce(*pdf, QStringLiteral("N"), 40);
            qreal left = body.right();
            qreal right = body.left();
            for (const TPdfWord& word : neighbours) {
                left = std::min(left, word.Box.left());
                right = std::max(right, word.Box.right());
            }
            EXPECT_GE(right - left, 0.35 * body.width());
        }
    }
}

struct TCancelRow
{
    const char* Name;
    // Cancelled when told of this many pages printed; APages 0 stands for
    // while the pages are laid out, -1 for never.
    int AtPrinted;
    bool AtLayout = false;
    // A file of the chosen name stood there before.
    bool FileStood = false;
    // Cancelled at this call while the pages are laid out: the first comes
    // before the layout, the later ones as the pages are cut.
    int AtLayoutCall = 1;
};

// A printout cancelled at any point, or one that completes, with or without
// a file of the chosen name already there: a cancelled one leaves the
// folder as it was, a finished one the PDF alone under its name, and the
// printer keeps the name chosen.
TEST(PrintCancel, ACancelledPrintoutLeavesTheFolderAsItWas)
{
    const TCancelRow rows[] = {
        { "WhileLaidOut", 0, true },
        { "WhileThePagesAreCut", 0, true, false, 3 },
        { "BeforeTheFirstPage", 0 },
        { "AfterTwoPages", 2 },
        { "AfterTwoPagesOverAnEarlierFile", 2, false, true },
        { "AfterTheLastPage", 1000 },
        { "Never", -1 },
        { "NeverOverAnEarlierFile", -1, false, true },
    };
    TRVDocument document;
    for (int line = 1; line <= 300; ++line)
        document.AddNL(Numbered(QStringLiteral("C"), line), tsLarge, psLeft);
    for (const TCancelRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TPrintout printout;
        const QString chosen = printout.Printer.outputFileName();
        if (row.FileStood) {
            QFile earlier(chosen);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier printout");
        }
        int pagesTold = 0;
        int layoutCalls = 0;
        const TPrintOutcome outcome = PrintRichDocument(document, PrintStyle(), printout.Printer,
            QStringLiteral("Cancel"), [&](int printed, int pages) {
                pagesTold = std::max(pagesTold, pages);
                if (row.AtPrinted < 0)
                    return true;
                if (row.AtLayout)
                    return pages > 0 || ++layoutCalls < row.AtLayoutCall;
                return pages == 0 || printed < std::min(row.AtPrinted, pages);
            });
        EXPECT_GT(pagesTold, row.AtLayout ? -1 : 3);
        EXPECT_EQ(printout.Printer.outputFileName(), chosen);
        QFile file(chosen);
        const QStringList files = QDir(printout.Folder.path()).entryList(QDir::Files | QDir::Hidden);
        if (row.AtPrinted >= 0) {
            EXPECT_EQ(outcome, TPrintOutcome::Cancelled);
            if (row.FileStood) {
                EXPECT_EQ(files, QStringList { QStringLiteral("printout.pdf") });
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                EXPECT_EQ(file.readAll(), QByteArray("earlier printout"));
            } else {
                EXPECT_EQ(files, QStringList());
            }
        } else {
            EXPECT_EQ(outcome, TPrintOutcome::Printed);
            EXPECT_EQ(files, QStringList { QStringLiteral("printout.pdf") });
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_TRUE(file.readAll().startsWith("%PDF"));
        }
    }
}

} // namespace
