#include "ExamPrinting.h"

#include "foundation/QorClientLocalizationStore.h"
#include "platform/richtext/RVTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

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

bool IsPicture(const TRVItem& item)
{
    return item.Type == TRVItemType::Picture || item.Type == TRVItemType::HotPicture;
}

// The first item of the paragraph of text right before the picture item, or
// -1 when what comes before is no such paragraph: something else, or a
// blank line.
int HeadingBefore(const TRVDocument& document, int pictureItem)
{
    if (pictureItem <= 0 || !document.Items[size_t(pictureItem)].StartsParagraph)
        return -1;
    const int first = document.ParagraphStart(pictureItem - 1);
    if (first < 0)
        return -1;
    bool hasText = false;
    for (int i = first; i < pictureItem; ++i) {
        const TRVItem& item = document.Items[size_t(i)];
        if (item.Type != TRVItemType::Text)
            return -1;
        hasText = hasText || !item.Text.trimmed().isEmpty();
    }
    return hasText ? first : -1;
}

// Where the line holding a position lies in the laid-out document.
QRectF LineRect(const QTextDocument& target, int position)
{
    const QTextBlock block = target.findBlock(position);
    // Asking for its rectangle lays the block out, so that its lines exist.
    target.documentLayout()->blockBoundingRect(block);
    const QTextLayout* layout = block.layout();
    const QTextLine line = layout->lineForTextPosition(position - block.position());
    if (!line.isValid())
        return {};
    return line.rect().translated(layout->position());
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
    LayOutPrintPages(ADocument, AStyle, target, QSizeF(page.width() * kDocumentDpi, page.height() * kDocumentDpi));
    target.print(&APrinter);
    if (APrinter.printerState() == QPrinter::Error)
        throw EPrinterError(QStringLiteral("the printer \"%1\" failed").arg(APrinter.printerName()));
}

void LayOutPrintPages(const TRVDocument& ADocument, const TRVStyle& AStyle, QTextDocument& ATarget,
    const QSizeF& APageSize)
{
    TRVTextDocumentOptions options;
    options.ReserveControls = false;
    options.TextWidth = APageSize.width();
    const std::vector<TRVItemRange> ranges = BuildTextDocument(ADocument, AStyle, ATarget, options);
    QTextFrameFormat root = ATarget.rootFrame()->frameFormat();
    root.setMargin(0);
    // Every page starts its content a pixel down: a page draws all that
    // touches its foot, and so would draw the top row of a picture that
    // opens the next page.
    root.setTopMargin(1);
    ATarget.rootFrame()->setFrameFormat(root);
    ATarget.setPageSize(APageSize);
    const qreal pageHeight = APageSize.height();
    if (pageHeight <= 0)
        return;
    // Lines moved to a new page land on its first row give or take rounding,
    // so a row is counted to the page it mostly lies on.
    const auto pageOfRow = [pageHeight](qreal top) { return int(std::floor((top + 0.5) / pageHeight)); };
    // In document order, so that each move is seen by the pictures after it.
    for (int i = 0; i < ADocument.ItemCount() && size_t(i) < ranges.size(); ++i) {
        if (!IsPicture(ADocument.Items[size_t(i)]))
            continue;
        const int heading = HeadingBefore(ADocument, i);
        if (heading < 0)
            continue;
        const QRectF headingLine = LineRect(ATarget, ranges[size_t(heading)].First);
        const QRectF pictureLine = LineRect(ATarget, ranges[size_t(i)].First);
        if (headingLine.isNull() || pictureLine.isNull())
            continue;
        const bool together = pageOfRow(pictureLine.bottom() - 1) == pageOfRow(headingLine.top());
        if (together || pictureLine.bottom() - headingLine.top() > pageHeight)
            continue;
        QTextBlockFormat breakBefore;
        breakBefore.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCursor(ATarget.findBlock(ranges[size_t(heading)].First)).mergeBlockFormat(breakBefore);
    }
}

int ScaledFontSize(int ASavedSize, int APosition)
{
    return std::max(1, ASavedSize + APosition);
}

QString ScalePercentText(int APosition)
{
    return QString::number(100 + 10 * APosition) + u'%';
}
