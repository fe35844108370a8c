#include "ExamPrinting.h"

#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorRoutine.h"
#include "platform/richtext/RVTextDocument.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

Q_LOGGING_CATEGORY(lcQorPrinting, "qor.printing")

namespace {

constexpr qreal kSideMarginMm = 20;
constexpr qreal kTopMarginMm = 10;
constexpr qreal kBottomMarginMm = 20;
// Documents are laid out in screen pixels at this resolution.
constexpr qreal kDocumentDpi = 96;

TPrintDialogRunner& DialogRunner()
{
    static TPrintDialogRunner runner;
    return runner;
}

// A printed block that stays on the page of the line after it.
constexpr int kKeptWithNextProperty = QTextFormat::UserProperty + 0x101;

// Printouts set their headings in this text style.
constexpr int kHeadingStyle = 1;

enum class TParagraphKind { Heading, Blank, Other };

TParagraphKind KindOfParagraph(const TRVDocument& document, size_t first, size_t last)
{
    bool hasText = false;
    bool allHeading = true;
    for (size_t i = first; i < last; ++i) {
        const TRVItem& item = document.Items[i];
        if (item.Type != TRVItemType::Text)
            return TParagraphKind::Other;
        const bool blank = item.Text.trimmed().isEmpty();
        hasText = hasText || !blank;
        allHeading = allHeading && (blank || item.StyleNo == kHeadingStyle);
    }
    if (!hasText)
        return TParagraphKind::Blank;
    return allHeading ? TParagraphKind::Heading : TParagraphKind::Other;
}

bool StartsParagraph(const TRVDocument& document, size_t item)
{
    const TRVItem& current = document.Items[item];
    if (item == 0 || current.StartsParagraph || current.Type == TRVItemType::Table
        || current.Type == TRVItemType::Break || current.Type == TRVItemType::ListMarker)
        return true;
    const TRVItemType before = document.Items[item - 1].Type;
    return before == TRVItemType::Table || before == TRVItemType::Break;
}

// The first items of the paragraphs that keep with what follows them: the
// headings, and the blank lines that separate a heading from its content.
std::vector<size_t> KeptParagraphs(const TRVDocument& document)
{
    std::vector<size_t> kept;
    bool afterHeading = false;
    for (size_t first = 0; first < document.Items.size();) {
        size_t last = first + 1;
        while (last < document.Items.size() && !StartsParagraph(document, last))
            ++last;
        const TParagraphKind kind = KindOfParagraph(document, first, last);
        afterHeading = kind == TParagraphKind::Heading || (afterHeading && kind == TParagraphKind::Blank);
        if (afterHeading)
            kept.push_back(first);
        first = last;
    }
    return kept;
}

} // namespace

bool RunPrintDialog(QPrinter& APrinter, QWidget* AParent)
{
    if (const TPrintDialogRunner& runner = DialogRunner())
        return runner(APrinter, AParent);
    QPrintDialog dialog(&APrinter, AParent);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    return dialog.exec() == QDialog::Accepted;
}

void SetPrintDialogRunner(TPrintDialogRunner ARunner)
{
    DialogRunner() = std::move(ARunner);
}

QString ItemPrintTitle(const QString& AExamNumber, const QString& AExamTitle)
{
    if (AExamNumber.trimmed().isEmpty())
        return AExamTitle;
    return AExamNumber + u' ' + AExamTitle;
}

QString ScoreReportPrintTitle(const QString& AExamNumber)
{
    return LocalizedString(QStringLiteral("PRINT_SCORE_REPORT_TITLE")) + u' ' + AExamNumber;
}

void PrintRichDocument(const TRVDocument& ADocument, const TRVStyle& AStyle, QPrinter& APrinter, const QString& ATitle)
{
    if (!APrinter.isValid())
        throw EPrinterError(QStringLiteral("the printer \"%1\" is not valid").arg(APrinter.printerName()));
    APrinter.setDocName(ATitle);
    APrinter.setFullPage(false);
    if (!APrinter.setPageMargins(
            QMarginsF(kSideMarginMm, kTopMarginMm, kSideMarginMm, kBottomMarginMm), QPageLayout::Millimeter))
        qCWarning(lcQorPrinting) << "the printer keeps its own margins";

    QTextDocument target;
    const QRectF page = APrinter.pageRect(QPrinter::Inch);
    // Laid out to the printer's page, the printout keeps the margins set above.
    const std::vector<TRVPrintPage> pages = LayOutPrintPages(
        ADocument, AStyle, target, QSizeF(page.width() * kDocumentDpi, page.height() * kDocumentDpi));
    SplitBlocksAtPageEnds(target, pages);
    QPainter painter;
    if (!painter.begin(&APrinter))
        throw EPrinterError(QStringLiteral("the printer \"%1\" cannot start").arg(APrinter.printerName()));
    painter.scale(APrinter.logicalDpiX() / kDocumentDpi, APrinter.logicalDpiY() / kDocumentDpi);
    // The pages the candidate chose, all of them unless a range was.
    const int from = APrinter.fromPage() > 0 ? APrinter.fromPage() : 1;
    const int to = APrinter.toPage() > 0 ? std::min(APrinter.toPage(), int(pages.size())) : int(pages.size());
    for (int number = from; number <= to; ++number) {
        if (number > from && !APrinter.newPage())
            throw EPrinterError(QStringLiteral("the printer \"%1\" took no further page").arg(APrinter.printerName()));
        DrawPrintPage(painter, target, pages[size_t(number - 1)]);
    }
    painter.end();
    if (APrinter.printerState() == QPrinter::Error)
        throw EPrinterError(QStringLiteral("the printer \"%1\" failed").arg(APrinter.printerName()));
}

std::vector<TRVPrintPage> LayOutPrintPages(
    const TRVDocument& ADocument, const TRVStyle& AStyle, QTextDocument& ATarget, const QSizeF& APageSize)
{
    TRVTextDocumentOptions options;
    options.ReserveControls = false;
    options.TextWidth = APageSize.width();
    options.FitTablesToWidth = true;
    const std::vector<TRVItemRange> ranges = BuildTextDocument(ADocument, AStyle, ATarget, options);
    FitUnwrappedLines(ATarget);
    FitPicturesWithin(ATarget, APageSize);
    // Marked in the blocks themselves, which paginating may part.
    QTextCursor cursor(&ATarget);
    cursor.beginEditBlock();
    QTextBlockFormat kept;
    kept.setProperty(kKeptWithNextProperty, true);
    for (const size_t item : KeptParagraphs(ADocument))
        if (item < ranges.size()) {
            cursor.setPosition(ranges[item].First);
            cursor.mergeBlockFormat(kept);
        }
    cursor.endEditBlock();
    return PaginateDocument(ATarget, APageSize.height(),
        [](const QTextBlock& block) { return block.blockFormat().boolProperty(kKeptWithNextProperty); });
}

int ScaledFontSize(int ASavedSize, int APosition)
{
    return std::max(1, ASavedSize + APosition);
}

QString ScalePercentText(int APosition)
{
    return FormatPercent(100 + 10 * APosition);
}
