#include "ExamPrinting.h"

#include "foundation/LocalizationUtils.h"
#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorRoutine.h"
#include "platform/FolderWalk.h"
#include "platform/richtext/RVTextDocument.h"

#include <QCoreApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcQorPrinting, "qor.printing")

namespace {

constexpr qreal kSideMarginMm = 20;
constexpr qreal kTopMarginMm = 10;
constexpr qreal kBottomMarginMm = 20;
// Documents are laid out in screen pixels at this resolution.
constexpr qreal kDocumentDpi = 96;

// A printout that runs longer than this shows its progress.
constexpr int kProgressDelayMs = 1000;

TPrintDialogRunner& DialogRunner()
{
    static TPrintDialogRunner runner;
    return runner;
}

std::function<void(QProgressDialog&)>& ProgressObserver()
{
    static std::function<void(QProgressDialog&)> observer;
    return observer;
}

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The PDF file a printer writes, while it is written: a new file of a fresh
// name in the folder of the one chosen, reached once through the folder's
// descriptor, that takes the chosen name only when kept. A printer that
// writes no file is left as it is.
class TPdfOutput
{
public:
    explicit TPdfOutput(QPrinter& APrinter)
        : FPrinter(APrinter)
        , FChosen(APrinter.outputFileName())
    {
        if (APrinter.outputFormat() != QPrinter::PdfFormat || FChosen.isEmpty())
            return;
        TFolderWalk walk;
        walk.Own = false;
        TFileInFolder place = WalkToFileFolder(FChosen, walk);
        if (place.Folder.Safety == TFolderSafety::Unsafe)
            throw EPrintFolderUnsafe(place.Folder.Folder);
        if (!place.Folder.IsSafe())
            throw EPrinterError(QStringLiteral("the folder of \"%1\" cannot be used: %2")
                                    .arg(FChosen, SystemError(place.Folder.Error)));
        FFolder = std::move(place.Folder.Descriptor);
        FName = place.Name;
        int error = EEXIST;
        for (int attempt = 0; attempt < 100 && FTemporary.isEmpty() && error == EEXIST; ++attempt) {
            const QByteArray name
                = '.' + FName + '.' + QByteArray::number(QRandomGenerator::system()->generate64(), 36) + ".pdf";
            const TFileDescriptor file(openat(FFolder.Get(), name.constData(),
                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kSharedFileMode));
            error = file.IsOpen() ? 0 : errno;
            if (file.IsOpen()) {
                FTemporary = name;
                if (fchmod(file.Get(), kSharedFileMode) != 0)
                    qCWarning(lcQorPrinting) << "the printout's mode stays as made:" << SystemError(errno);
            }
        }
        if (FTemporary.isEmpty())
            throw EPrinterError(
                QStringLiteral("no file can be made beside \"%1\": %2").arg(FChosen, SystemError(error)));
        // Qt opens the file by a name: one that leads through the folder
        // reached, to the file just made there.
        APrinter.setOutputFileName(DescriptorPath(FFolder.Get(), QString::fromLocal8Bit(FTemporary)));
    }

    TPdfOutput(const TPdfOutput&) = delete;
    TPdfOutput& operator=(const TPdfOutput&) = delete;

    // Called once the printer has closed the file.
    ~TPdfOutput()
    {
        if (FTemporary.isEmpty())
            return;
        if (!FKept)
            unlinkat(FFolder.Get(), FTemporary.constData(), 0);
        FPrinter.setOutputFileName(FChosen);
    }

    void Keep()
    {
        if (FTemporary.isEmpty())
            return;
        if (renameat(FFolder.Get(), FTemporary.constData(), FFolder.Get(), FName.constData()) != 0)
            throw EPrinterError(
                QStringLiteral("the printout cannot be named \"%1\": %2").arg(FChosen, SystemError(errno)));
        FKept = true;
    }

private:
    QPrinter& FPrinter;
    QString FChosen;
    TFileDescriptor FFolder;
    QByteArray FName;
    QByteArray FTemporary;
    bool FKept = false;
};

// The state of a printed block that stays on the page of the line after it.
constexpr int kKeptWithNextState = 1;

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

// A PDF file is removed by its writer; a printer's job is withdrawn when
// the printer can.
void Abort(QPrinter& printer)
{
    if (!printer.abort() && printer.outputFormat() != QPrinter::PdfFormat)
        qCWarning(lcQorPrinting) << "the printer" << printer.printerName() << "could not withdraw the pages sent";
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

TPrintOutcome PrintRichDocument(const TRVDocument& ADocument, const TRVStyle& AStyle, QPrinter& APrinter,
    const QString& ATitle, const TPrintProgress& AProgress)
{
    if (!APrinter.isValid())
        throw EPrinterError(QStringLiteral("the printer \"%1\" is not valid").arg(APrinter.printerName()));
    const auto goesOn = [&AProgress](int printed, int pages) { return !AProgress || AProgress(printed, pages); };
    if (!goesOn(0, 0))
        return TPrintOutcome::Cancelled;
    APrinter.setDocName(ATitle);
    APrinter.setFullPage(false);
    if (!APrinter.setPageMargins(
            QMarginsF(kSideMarginMm, kTopMarginMm, kSideMarginMm, kBottomMarginMm), QPageLayout::Millimeter))
        qCWarning(lcQorPrinting) << "the printer keeps its own margins";

    QTextDocument target;
    // Laid out to the printer's page, the printout keeps the margins set
    // above; measured in its own pixels, since inches come rounded and
    // would reach past the page's end.
    const QRectF page = APrinter.pageRect(QPrinter::DevicePixel);
    bool cancelled = false;
    const std::vector<TRVPrintPage> pages = LayOutPrintPages(ADocument, AStyle, target,
        QSizeF(page.width() * kDocumentDpi / APrinter.logicalDpiX(), page.height() * kDocumentDpi / APrinter.logicalDpiY()),
        [&]() { return !(cancelled = cancelled || !goesOn(0, 0)); });
    if (cancelled)
        return TPrintOutcome::Cancelled;
    SplitBlocksAtPageEnds(target, pages);
    // The pages the candidate chose, all of them unless a range was.
    const int from = APrinter.fromPage() > 0 ? APrinter.fromPage() : 1;
    const int to = APrinter.toPage() > 0 ? std::min(APrinter.toPage(), int(pages.size())) : int(pages.size());
    const int count = std::max(0, to - from + 1);
    if (!goesOn(0, count))
        return TPrintOutcome::Cancelled;
    // Declared before the painter, so that the printer has closed the file
    // when it is kept or removed.
    TPdfOutput output(APrinter);
    QPainter painter;
    if (!painter.begin(&APrinter))
        throw EPrinterError(QStringLiteral("the printer \"%1\" cannot start").arg(APrinter.printerName()));
    painter.scale(APrinter.logicalDpiX() / kDocumentDpi, APrinter.logicalDpiY() / kDocumentDpi);
    for (int number = from; number <= to; ++number) {
        if (number > from && !goesOn(number - from, count)) {
            Abort(APrinter);
            painter.end();
            return TPrintOutcome::Cancelled;
        }
        if (number > from && !APrinter.newPage())
            throw EPrinterError(QStringLiteral("the printer \"%1\" took no further page").arg(APrinter.printerName()));
        DrawPrintPage(painter, target, pages[size_t(number - 1)]);
    }
    cancelled = !goesOn(count, count);
    if (cancelled)
        Abort(APrinter);
    painter.end();
    if (cancelled)
        return TPrintOutcome::Cancelled;
    if (APrinter.printerState() == QPrinter::Error)
        throw EPrinterError(QStringLiteral("the printer \"%1\" failed").arg(APrinter.printerName()));
    output.Keep();
    return TPrintOutcome::Printed;
}

TPrintProgressDialog::TPrintProgressDialog(QWidget* AParent)
    : FDialog(std::make_unique<QProgressDialog>(AParent))
{
    FDialog->setObjectName(QStringLiteral("PrintProgressDialog"));
    FDialog->setWindowModality(Qt::WindowModal);
    FDialog->setWindowTitle(LocalizedString(QStringLiteral("PRINT_PROGRESS_CAPTION")));
    FDialog->setCancelButtonText(LocalizedString(QStringLiteral("CancelButton")));
    FDialog->setMinimumDuration(kProgressDelayMs);
    FDialog->setAutoReset(false);
    FDialog->setAutoClose(false);
    FDialog->setRange(0, 0);
    // Qt's own timer would show the dialog a second after this, even when
    // the printout is done by then: it shows only while printing.
    FDialog->reset();
    FStarted.start();
    if (const auto& observer = ProgressObserver())
        observer(*FDialog);
}

TPrintProgressDialog::~TPrintProgressDialog() = default;

bool TPrintProgressDialog::Advance(int APrinted, int APages)
{
    if (FDialog->wasCanceled())
        return false;
    if (APages <= 0) {
        // While the pages are cut no value moves, so the dialog does not
        // show nor hand the events on by itself: it does so here, once the
        // printout runs past the delay.
        FDialog->setValue(0);
        if (!FDialog->isVisible() && FStarted.hasExpired(kProgressDelayMs))
            FDialog->show();
        if (FDialog->isVisible())
            QCoreApplication::processEvents();
        return !FDialog->wasCanceled();
    }
    FDialog->setMaximum(APages);
    FDialog->setLabelText(Format(LocalizedString(QStringLiteral("PRINT_PROGRESS_PAGE")),
        { int64_t(std::min(APrinted + 1, APages)), int64_t(APages) }));
    // Shown once the printout runs past the delay; a modal progress dialog
    // hands the events on as its value changes.
    FDialog->setValue(APrinted);
    return !FDialog->wasCanceled();
}

void SetPrintProgressObserver(std::function<void(QProgressDialog&)> AObserver)
{
    ProgressObserver() = std::move(AObserver);
}

std::vector<TRVPrintPage> LayOutPrintPages(const TRVDocument& ADocument, const TRVStyle& AStyle,
    QTextDocument& ATarget, const QSizeF& APageSize, const std::function<bool()>& AGoesOn)
{
    TRVTextDocumentOptions options;
    options.ReserveControls = false;
    options.TextWidth = APageSize.width();
    options.FitTablesToWidth = true;
    options.KeepShapedText = true;
    const std::vector<TRVItemRange> ranges = BuildTextDocument(ADocument, AStyle, ATarget, options);
    // Marked in the blocks themselves, whose positions paginating moves; a
    // block's state, unlike its format, is no part of its layout, so marking
    // it lays nothing out again.
    for (const size_t item : KeptParagraphs(ADocument))
        if (item < ranges.size())
            ATarget.findBlock(ranges[item].First).setUserState(kKeptWithNextState);
    FitUnwrappedLines(ATarget);
    FitPicturesWithin(ATarget, APageSize);
    return PaginateDocument(ATarget, APageSize.height(),
        [](const QTextBlock& block) { return block.userState() == kKeptWithNextState; }, AGoesOn);
}

int ScaledFontSize(int ASavedSize, int APosition)
{
    return std::max(1, ASavedSize + APosition);
}

QString ScalePercentText(int APosition)
{
    return FormatPercent(100 + 10 * APosition);
}
