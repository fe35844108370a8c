#pragma once

#include "platform/Exceptions.h"
#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVPrintPages.h"
#include "platform/richtext/RVStyle.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QPrinter;
class QProgressDialog;
class QSizeF;
class QTextDocument;
class QWidget;

// Printing of the exam window: the print dialog, the titles and page set-up
// of its printouts, and the font-size arithmetic of its slider. A printout
// that fails is told to the candidate as one box; what went wrong goes to
// this category.
Q_DECLARE_LOGGING_CATEGORY(lcQorPrinting)

// A printer that could not take the printout.
class EPrinterError : public Exception {
public:
    using Exception::Exception;
};

// Shows the print dialog for the printer (print to a file offered); true
// when the candidate confirmed, the printer then holding the choices made:
// printer, copies, collation, output file.
using TPrintDialogRunner = std::function<bool(QPrinter& APrinter, QWidget* AParent)>;
bool RunPrintDialog(QPrinter& APrinter, QWidget* AParent);
// Test seam: installs runner in place of the real dialog; an empty one
// restores it.
void SetPrintDialogRunner(TPrintDialogRunner ARunner);

// The title of an item printout: exam number and title, or the title alone
// when the number is blank.
QString ItemPrintTitle(const QString& AExamNumber, const QString& AExamTitle);
// The title of a score report printout.
QString ScoreReportPrintTitle(const QString& AExamNumber);

// A PDF file the printout is refused for: the folder it would lie in is
// not the user's or root's alone.
class EPrintFolderUnsafe : public EPrinterError {
public:
    explicit EPrintFolderUnsafe(const QString& AFolder)
        : EPrinterError(QStringLiteral("others may change the folder \"%1\"").arg(AFolder))
        , Folder(AFolder)
    {
    }
    QString Folder;
};

enum class TPrintOutcome { Printed, Cancelled };

// Told how far a printout has come: APrinted of APages pages printed,
// APages 0 while the pages are laid out. False cancels the printout.
using TPrintProgress = std::function<bool(int APrinted, int APages)>;

// Prints the document in the style sheet on pages with margins of 20 mm,
// 10 mm at the top, under the title, in the copies and collation the
// printer holds. Embedded controls print as pictures of themselves. Raises
// EPrinterError when the printer cannot print. The document is read before
// AProgress is first told of a page, never after. A PDF file is written
// under a fresh name beside the one chosen and takes that name only once
// whole: a printout cancelled or failed leaves no file of its name, and
// what stood there before stays. A printer is aborted when cancelled.
TPrintOutcome PrintRichDocument(const TRVDocument& ADocument, const TRVStyle& AStyle, QPrinter& APrinter,
    const QString& ATitle, const TPrintProgress& AProgress = {});

// The progress of a printout shown to the candidate once it runs past about
// a second: the pages printed of how many, and Cancel. Modal to its window,
// which meanwhile answers but takes no clicks.
class TPrintProgressDialog
{
public:
    explicit TPrintProgressDialog(QWidget* AParent);
    TPrintProgressDialog(const TPrintProgressDialog&) = delete;
    TPrintProgressDialog& operator=(const TPrintProgressDialog&) = delete;
    ~TPrintProgressDialog();

    // A TPrintProgress: shows the progress and hands the events on; false
    // once the candidate cancelled.
    bool Advance(int APrinted, int APages);
    QProgressDialog& Dialog() { return *FDialog; }

private:
    std::unique_ptr<QProgressDialog> FDialog;
    QElapsedTimer FStarted;
};
// Test seam: told of every progress dialog made, before it is used; an
// empty one stops it.
void SetPrintProgressObserver(std::function<void(QProgressDialog&)> AObserver);

// Lays the document out into ATarget as PrintRichDocument prints it, at the
// width of pages of APageSize document pixels, and cuts it into those pages.
// Pictures shrink to fit a page. A heading (a paragraph in the heading text
// style, with the blank lines after it) stays on the page of what follows it.
// AGoesOn is asked as the pages are cut, once ADocument is read; false stops,
// leaving no pages.
std::vector<TRVPrintPage> LayOutPrintPages(const TRVDocument& ADocument, const TRVStyle& AStyle,
    QTextDocument& ATarget, const QSizeF& APageSize, const std::function<bool()>& AGoesOn = {});

// A text style's size at a slider position: the size saved for it moved by
// the position, never below 1 point.
int ScaledFontSize(int ASavedSize, int APosition);
// "50%" to "150%" for positions -5 to 5.
QString ScalePercentText(int APosition);
