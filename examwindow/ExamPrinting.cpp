#include "ExamPrinting.h"

#include "foundation/QorClientLocalizationStore.h"
#include "platform/richtext/RVTextDocument.h"

#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QTextFrame>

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
    TRVTextDocumentOptions options;
    options.ReserveControls = false;
    const QRectF page = APrinter.pageRect(QPrinter::Inch);
    options.TextWidth = page.width() * kDocumentDpi;
    BuildTextDocument(ADocument, AStyle, target, options);
    QTextFrameFormat root = target.rootFrame()->frameFormat();
    root.setMargin(0);
    target.rootFrame()->setFrameFormat(root);
    // Laid out to the printer's page, the printout keeps the margins set above.
    target.setPageSize(QSizeF(page.width() * kDocumentDpi, page.height() * kDocumentDpi));
    target.print(&APrinter);
    if (APrinter.printerState() == QPrinter::Error)
        throw EPrinterError(QStringLiteral("the printer \"%1\" failed").arg(APrinter.printerName()));
}

int ScaledFontSize(int ASavedSize, int APosition)
{
    return std::max(1, ASavedSize + APosition);
}

QString ScalePercentText(int APosition)
{
    return QString::number(100 + 10 * APosition) + u'%';
}
