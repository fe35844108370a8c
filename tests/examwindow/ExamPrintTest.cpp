/*
 * Drives the exam window's printing and font-size features under GoogleTest, checking both the
 * printed PDF and the window's state afterwards. The ExamPrintTest fixture builds an exam window
 * with pinned clocks and a message-box recorder. It loads small exams from builder bytes, ends
 * them and reopens an item, then prints through a print-dialog runner that points the QPrinter at
 * a PDF in a temporary folder. Printed text and titles are read back with the poppler command-line
 * tools, and the checks that need them are skipped when the tools are absent. Free helpers lay a
 * print preview out page by page to check that headings stay with their pictures and that no line
 * or picture straddles a page end. Parameterised suites repeat these checks over item types and
 * question lengths, and over items shown alone or in a testlet while the font size slider moves.
 */
#include "examwindow/CustomScoreReport.h"
#include "examwindow/ExamFormUnit.h"
#include "examwindow/ExamPrinting.h"
#include "examwindow/InstructionsFormUnit.h"
#include "examwindow/ItemReview.h"
#include "examwindow/ScoreReportBrowser.h"
#include "examwindow/ScoreReportFrameUnit.h"
#include "examdoc/QuestionPrint.h"

#include "foundation/TreeViewEx.h"
#include "platform/ComputerName.h"
#include "platform/layers/ScrollView32.h"
#include "platform/richtext/RichView.h"
#include "tests/examwindow/ScoreReportFixtures.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/LaunchDataBuilder.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/RVFFixtures.h"
#include "tests/support/ReportTemplateBuilder.h"
#include "views/CreateATreeAnswerFrameUnit.h"
#include "views/CreateATreeViewFrameUnit.h"
#include "views/DropAndConnectViewFrameUnit.h"
#include "views/ExamStyleSheet.h"
#include "views/FillInTheBlankViewFrameUnit.h"
#include "views/HotAreaViewFrameUnit.h"
#include "views/MultipleChoiceViewFrameUnit.h"
#include "views/QorManagerFrameCollection.h"
#include "views/SelectAndPlaceFormUnit.h"
#include "views/SelectAndPlaceViewFrameUnit.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>

#include <sys/stat.h>

namespace {

// Sets one bit of the exam's settings word; for example Bit(3) is 8 and Bit(8) is 256, so kReport
// below comes to 264.
constexpr int32_t Bit(int n)
{
    return int32_t(1) << n;
}

// Review and the score report after the finish.
constexpr int32_t kReport = Bit(3) | Bit(8);

// Serialises a one-paragraph rich-text document holding the text, which is the form the builders
// here take for question texts, explanations and choices.
QByteArray Doc(const QString& text)
{
    TRVDocument document;
    document.AddNL(text, 0, 0);
    return WriteRVF(document);
}

// Installs a print dialog for the test's lifetime.
class TPrintDialogScope
{
public:
    // The runner is installed on construction and replaced by an empty one on destruction, so a
    // dialog set up inside a braced block stops answering when the block ends.
    explicit TPrintDialogScope(TPrintDialogRunner runner) { SetPrintDialogRunner(std::move(runner)); }
    ~TPrintDialogScope() { SetPrintDialogRunner({}); }
    // Copying is deleted so that exactly one destructor clears the runner; a copy going out of
    // scope would otherwise clear it while the original is still meant to be active.
    TPrintDialogScope(const TPrintDialogScope&) = delete;
    TPrintDialogScope& operator=(const TPrintDialogScope&) = delete;
};

// The output of a poppler tool on the file, or on one page of it; empty
// when the tool is missing.
QString Poppler(const char* tool, const QString& file, int page = 0)
{
    // findExecutable searches the PATH; the empty result returned when nothing is found is the
    // signal callers use to skip their checks.
    const QString program = QStandardPaths::findExecutable(QString::fromLatin1(tool));
    if (program.isEmpty())
        return {};
    QProcess process;
    // The file is the only positional argument; a page number prepends -f and -l with the same
    // value, so page 2 becomes "-f 2 -l 2 file" and only that page is read.
    QStringList arguments { file };
    if (page > 0)
        arguments = QStringList { QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page) }
            + arguments;
    // Without a trailing "-", pdftotext writes a text file next to the PDF; the dash sends the
    // text to standard output, where pdfinfo writes anyway.
    if (program.endsWith(QStringLiteral("pdftotext")))
        arguments << QStringLiteral("-");
    process.start(program, arguments);
    // Waits up to 30 seconds and then reads whatever was written, regardless of exit status, so a
    // tool that fails yields an empty or partial string.
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Fixture for the tests that drive a whole exam window. Members are destroyed in reverse order, so
// Form goes before Request and Candidate, which it holds by pointer, and Store outlives
// everything.
class ExamPrintTest : public ::testing::Test {
public:
    ExamPrintTest()
    {
        // The computer name is pinned to a constant so any output that includes it is repeatable;
        // the candidate's name is one the printed-report test looks for.
        SetComputerNameSource([] { return QStringLiteral("PC1"); });
        Candidate.SetName(QStringLiteral("Ann"));
        // Every test starts with a window already built; tests that need another language or a
        // fresh exam rebuild it.
        OpenForm();
    }
    // SetComputerNameSource is a free setter, not part of the window, so it is cleared here to
    // keep the pinned name out of later tests.
    ~ExamPrintTest() override { SetComputerNameSource(nullptr); }

    // A new exam window, in the store's current language.
    void OpenForm()
    {
        // The old window is destroyed before the new one is built, so two exam windows never exist
        // at once.
        Form.reset();
        Form = CreateQorForm<TExamForm>();
        // Wall clock, monotonic clock and random draw are all pinned; the draw always returns
        // bound - 1, for example 1 for a bound of 2, so anything drawn or timed comes out the same
        // on every run.
        Form->SetClock([] { return 46368.0; });
        Form->SetMonotonicClock([] { return int64_t(0); });
        Form->SetRandomDraw([](int bound) { return bound - 1; });
        Form->SetCandidate(&Candidate);
        Form->SetRequestStreamLink(&Request);
        // Marks the results as sent as soon as the window ends the exam; the tests then expect the
        // score report view right after acEnd.
        Form->SetOnEndExam([this](QObject*) { Form->SetResultsSent(true); });
        // A fixed window size keeps layout-dependent output repeatable from run to run.
        Form->resize(1028, 643);
    }

    // Loads a two-item exam in section 1 named Net. The first item is a single-answer multiple
    // choice of complexity 5 whose correct choice is B. The second is a fill-in-the-blank of
    // complexity 3 accepting 10 or ten. The exam number goes into the file properties so print
    // titles can be checked with and without it. An ASSERT in a void helper only returns from the
    // helper, so callers continue after a failed load.
    void Load(int32_t settings, const QString& examNumber)
    {
        TExamEntryBuilder entry;
        entry.Title(QStringLiteral("Ex")).Settings(settings).TimeLimit(1).Section(1, QStringLiteral("Net"), 2);
        const QByteArray data
            = TLaunchDataBuilder(entry)
                  .Properties(TFilePropertiesBuilder().Exam(examNumber, QStringLiteral("Harbour Basics")))
                  .List()
                  .Question(TQuestionBuilder(qtMultipleChoiceSingle)
                                .Section(1)
                                .Complexity(5)
                                .Text(Doc(QStringLiteral("Which pier is longest?")), Doc(QStringLiteral("Measured.")))
                                .Choices({ Doc(QStringLiteral("North")), Doc(QStringLiteral("South")) },
                                    QStringLiteral("B")),
                      0, 0)
                  .Question(TQuestionBuilder(qtFillInTheBlank)
                                .Section(1)
                                .Complexity(3)
                                .Text(Doc(QStringLiteral("How many cranes?")))
                                .Answers({ QStringLiteral("10"), QStringLiteral("ten") }),
                      0, 1)
                  .Bytes();
        TMemoryStream stream(data);
        ASSERT_TRUE(Form->LoadExamFromStream(stream, false));
    }

    // An exam of one question in section "Net".
    void LoadOne(const TQuestionBuilder& question)
    {
        TExamEntryBuilder entry;
        // Same exam entry as Load, but with one item in the section and kReport fixed, so ending
        // always leads to the score report and review.
        entry.Title(QStringLiteral("Ex")).Settings(kReport).TimeLimit(1).Section(1, QStringLiteral("Net"), 1);
        const QByteArray data
            = TLaunchDataBuilder(entry)
                  .Properties(TFilePropertiesBuilder().Exam(QStringLiteral("70-1"), QStringLiteral("Harbour Basics")))
                  .List()
                  .Question(question, 0, 0)
                  .Bytes();
        TMemoryStream stream(data);
        ASSERT_TRUE(Form->LoadExamFromStream(stream, false));
    }

    // Answers the first item, ends the attempt and shows the first item.
    void FinishAndShowFirstItem()
    {
        // Index 1 is the second choice, South, which is the correct answer B, so the printout
        // reads "Candidate Response: B (Correct)".
        Form->FrameCollection()->MultipleChoiceViewFrame()->SetChoiceChecked(1, true);
        EndAndShowFirstItem();
    }

    void EndAndShowFirstItem()
    {
        // Queues a single IDYES for the confirmation box that acEnd is expected to raise before it
        // ends the exam.
        Boxes.Answers = { IDYES };
        Form->acEnd->trigger();
        ASSERT_EQ(Form->ViewState(), vsScoreReport);
        // Review opens the item list; calling its select callback with index 0 opens the first
        // item as a question view, the view Print Item works in.
        Form->acReview->trigger();
        Form->ItemReview()->OnItemReviewSelect()(Form->ItemReview(), 0);
        ASSERT_EQ(Form->ViewState(), vsQuestion);
        // Boxes recorded so far are forgotten, so later checks count only the boxes raised by
        // printing.
        Boxes.Requests.clear();
    }

    // A dialog that accepts with a PDF printer writing into the folder.
    TPrintDialogRunner PdfDialog()
    {
        // Counts each call in Dialogs and accepts. Pdf is read when the dialog runs, not when the
        // runner is made, so reassigning Pdf later redirects the next printout.
        return [this](QPrinter& printer, QWidget*) {
            ++Dialogs;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(Pdf);
            return true;
        };
    }

    // Prints the shown item through the dialog into the PDF file; its text,
    // empty without poppler-utils.
    QString PrintShownItem()
    {
        // The dialog is uninstalled when this helper returns, after the trigger has finished
        // printing.
        const TPrintDialogScope dialog(PdfDialog());
        Form->acPrintItem->trigger();
        // A successful print raises no message box.
        EXPECT_TRUE(Boxes.Requests.empty());
        // Without a file there is nothing to read, so the failure is recorded and an empty string
        // is returned, which callers then treat like absent tools.
        if (!QFile::exists(Pdf)) {
            ADD_FAILURE() << "nothing was printed";
            return {};
        }
        return Poppler("pdftotext", Pdf);
    }

    // Declared first so the client store exists before the window is built and is destroyed after
    // it.
    TClientStoreFixture Store;
    // Supplies queued answers to message boxes and records each box raised.
    TMessageBoxRecorder Boxes;
    // Candidate and Request are linked into the window by pointer; because they are declared
    // before Form, they outlive it.
    TCandidate Candidate;
    TMemoryStream Request;
    std::unique_ptr<TExamForm> Form;
    // Folder must stay declared before Pdf, whose initialiser reads it; reversing the two would
    // build the path from an unconstructed QTemporaryDir.
    QTemporaryDir Folder;
    QString Pdf = Folder.filePath(QStringLiteral("printout.pdf"));
    // Number of times a print-dialog runner has been called.
    int Dialogs = 0;
};

// A blank or whitespace-only exam number is dropped rather than printed, so "  " with "Ex" gives
// just "Ex".
TEST(PrintTitles, ExamNumberBeforeTheTitleUnlessBlank)
{
    TClientStoreFixture store;
    EXPECT_EQ(ItemPrintTitle(QStringLiteral("70-1"), QStringLiteral("Ex")), QStringLiteral("70-1 Ex"));
    EXPECT_EQ(ItemPrintTitle(QStringLiteral("  "), QStringLiteral("Ex")), QStringLiteral("Ex"));
    EXPECT_EQ(ItemPrintTitle(QString(), QStringLiteral("Ex")), QStringLiteral("Ex"));
    EXPECT_EQ(ScoreReportPrintTitle(QStringLiteral("70-1")), QStringLiteral("Score Report 70-1"));
}

// Each row holds a saved size, a slider position and the expected size. 10 at +2 gives 12 and 10
// at -5 gives 5, so one step is one point, while 6 at -5 stops at 1 instead of going to zero or
// below.
TEST(PrintFontSizes, NeverBelowOnePoint)
{
    const struct {
        int saved;
        int position;
        int size;
    } rows[] = { { 10, 2, 12 }, { 10, -5, 5 }, { 1, -5, 1 }, { 4, -5, 1 }, { 6, -5, 1 }, { 7, 0, 7 } };
    for (const auto& row : rows)
        EXPECT_EQ(ScaledFontSize(row.saved, row.position), row.size) << row.saved << ' ' << row.position;
    // The percentage moves ten per step: +2 reads 120% and -5 reads 50%.
    EXPECT_EQ(ScalePercentText(2), QStringLiteral("120%"));
    EXPECT_EQ(ScalePercentText(-5), QStringLiteral("50%"));
}

// Runs once with an exam number and once with a blank one, checking both the printed text and the
// title in the PDF's metadata.
TEST_F(ExamPrintTest, PrintItemWritesTheItemUnderItsTitle)
{
    const struct {
        const char* name;
        QString examNumber;
        QString title;
    } rows[] = {
        { "numbered", QStringLiteral("70-1"), QStringLiteral("70-1 Harbour Basics") },
        { "blank number", QStringLiteral("   "), QStringLiteral("Harbour Basics") },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh window per row so the second row does not print an exam that is already
        // finished; unique_ptr assignment destroys the old window only after the new one exists.
        Form = CreateQorForm<TExamForm>();
        Form->SetRequestStreamLink(&Request);
        Form->SetCandidate(&Candidate);
        Form->SetOnEndExam([this](QObject*) { Form->SetResultsSent(true); });
        Load(kReport, row.examNumber);
        FinishAndShowFirstItem();
        // Removes the previous row's file so the existence check below sees only this row's
        // printout.
        QFile::remove(Pdf);
        const TPrintDialogScope dialog(PdfDialog());
        ASSERT_TRUE(Form->acPrintItem->isEnabled());
        Form->acPrintItem->trigger();
        EXPECT_TRUE(Boxes.Requests.empty());
        ASSERT_TRUE(QFile::exists(Pdf));
        const QString text = Poppler("pdftotext", Pdf);
        // GTEST_SKIP returns from the whole test, so later rows are not run either.
        if (text.isEmpty())
            GTEST_SKIP() << "poppler-utils are not installed";
        for (const char* expected : { "QUESTION 1", "Which pier is longest?", "A.", "North", "B.", "South",
                 "Correct Answer: B", "Candidate Response: B (Correct)", "Section: Net", "Measured." })
            EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << '\n' << text.toStdString();
        // pdfinfo prints document metadata; the Title line must hold exactly the expected title up
        // to the newline, escaped so the dash and spaces match literally.
        const QString info = Poppler("pdfinfo", Pdf);
        EXPECT_TRUE(info.contains(QRegularExpression(
            QStringLiteral("Title:\\s+") + QRegularExpression::escape(row.title) + QStringLiteral("\\n"))))
            << info.toStdString();
    }
}

// An item of section 1 ("Net" in the exams here) worth 4 points.
TQuestionBuilder ItemOf(TQuestionType type, const QByteArray& text, const QByteArray& explanation)
{
    TQuestionBuilder question(type);
    question.Section(1).Complexity(4).Text(text, explanation);
    return question;
}

// A create-a-tree item titled Tools and Shed, with two nodes and two items. Defaults let the
// long-item suite replace the text and explanation.
TQuestionBuilder TreeItem(const QByteArray& text = Doc(QStringLiteral("Sort the tools.")),
    const QByteArray& explanation = Doc(QStringLiteral("Sorted.")))
{
    TQuestionBuilder question = ItemOf(qtCreateTree, text, explanation);
    question.Titles(QStringLiteral("Tools"), QStringLiteral("Shed"))
        .Node(QStringLiteral("Garden"))
        .Node(QStringLiteral("Kitchen"), 0)
        .Item(QStringLiteral("Rake"), 0)
        .Item(QStringLiteral("Knife"), 1);
    return question;
}

// Seven boxes laid out three to a row at x = 10 + (i % 3) * 200 and y = 10 + (i / 3) * 110, so box
// 4, Gate, sits at (210, 120) and box 6, Office, starts a third row at (10, 230).
TQuestionBuilder DiagramItem()
{
    TQuestionBuilder question
        = ItemOf(qtDropAndConnect, Doc(QStringLiteral("Join the harbour parts.")), Doc(QStringLiteral("Joined.")));
    question.ConnectorWindowCaption(QStringLiteral("Connectors"))
        .Connector(QStringLiteral("feeds"), 1)
        .Connector(QStringLiteral("is moored at"));
    const char* const boxes[] = { "Crane", "Pier", "Ship", "Warehouse", "Gate", "Tug", "Office" };
    for (int i = 0; i < 7; ++i)
        question.Box(QString::fromLatin1(boxes[i]), QPoint(10 + (i % 3) * 200, 10 + (i / 3) * 110));
    question.Relationship(0, 3, 0, true, QPoint(30, 92)).Relationship(2, 1, 1, false, QPoint(315, 35));
    return question;
}

// Four boxes in a row whose correct diagram is wider than a printed page.
TQuestionBuilder FourBoxDiagramItem(const QByteArray& text, const QByteArray& explanation)
{
    // Boxes are 90 by 70 and placed at x = 5 + i * 244, so the last, Delta, starts at 737 and ends
    // at 827.
    TQuestionBuilder question = ItemOf(qtDropAndConnect, text, explanation);
    question.ConnectorWindowCaption(QStringLiteral("Connectors"))
        .Connector(QStringLiteral("feeds"), 1)
        .BoxSize(90, 70);
    const char* const boxes[] = { "Alpha", "Beta", "Gamma", "Delta" };
    for (int i = 0; i < 4; ++i)
        question.Box(QString::fromLatin1(boxes[i]), QPoint(5 + i * 244, 40));
    question.Relationship(0, 1, 0, true, QPoint(150, 60)).Relationship(2, 3, 0, true, QPoint(640, 60));
    return question;
}

// The headings of the printout of a drop-and-connect item that a picture
// follows.
const char* const kDiagramPictureHeadings[] = { "Drop and Connect:", "Correct Answer:",
    "Candidate Response (Incorrect):" };

// A picture's line and the heading line before it, as laid out.
struct TPrintedPicture
{
    // Both rectangles are first lines in document coordinates, comparable with the page bounds
    // from LayOutPrintPages.
    QRectF Heading;
    QRectF Picture;
};

// The line of the first block whose text starts with the heading, and the
// line of the block after it.
std::optional<TPrintedPicture> FindPrintedPicture(const QTextDocument& target, const QString& heading)
{
    // Returns the first line of a block in document coordinates.
    const auto lineOf = [&target](const QTextBlock& block) {
        // Called only for its effect of making the layout lay out the block, so lineAt(0) below
        // has a geometry to read.
        target.documentLayout()->blockBoundingRect(block);
        // A line's rectangle is relative to its block layout, so it is moved by the layout's
        // position.
        return block.layout()->lineAt(0).rect().translated(block.layout()->position());
    };
    // Only the first matching block counts, and a match with no block after it is passed over.
    for (QTextBlock block = target.begin(); block.isValid(); block = block.next())
        if (block.text().startsWith(heading) && block.next().isValid())
            return TPrintedPicture { lineOf(block), lineOf(block.next()) };
    // Also reached when the only matching block is the last one.
    return std::nullopt;
}

// The page a rectangle of the laid-out printout lies on, -1 when it lies on
// none or across a page end.
int PageOf(const std::vector<TRVPrintPage>& pages, const QRectF& rect)
{
    // Half a pixel of slack on each side absorbs rounding. With page 0 spanning 0 to 900 and page
    // 1 spanning 900 to 1800, a line from 899.7 to 900.3 counts on page 0, while one from 880 to
    // 920 fits neither and gives -1.
    for (size_t i = 0; i < pages.size(); ++i)
        if (rect.top() >= pages[i].Top - 0.5 && rect.bottom() <= pages[i].Bottom + 0.5)
            return int(i);
    // -1 also covers a rectangle below every page.
    return -1;
}

// The printout of a drop-and-connect item, after as many blank lines as put
// the picture under the heading just past the end of the first page.
void PrintoutWithAPictureJustPastThePageEnd(TRichView& view, const QSizeF& pageSize, const QString& heading)
{
    // Built once; only the number of blank lines in front of it changes between tries.
    const std::unique_ptr<TQuestion> question = DiagramItem().Build();
    const TRVStyle style = ExamStyleSheet();
    for (int blankLines = 0; blankLines < 1000; ++blankLines) {
        // Clearing first means each try holds exactly blankLines empty paragraphs followed by the
        // item.
        view.Document().Clear();
        for (int i = 0; i < blankLines; ++i)
            view.Document().AddNL(QString(), 0, 0);
        GetPrintPreview(*question, view, kItemPrintOptions, 1, false, nullptr, QStringLiteral("Net"));
        QTextDocument target;
        (void)LayOutPrintPages(view.Document(), style, target, QSizeF(pageSize.width(), 1e6));
        const std::optional<TPrintedPicture> printed = FindPrintedPicture(target, heading);
        ASSERT_TRUE(printed.has_value()) << heading.toStdString();
        // The first try whose picture passes the page height ends the search, leaving the picture
        // just past the end; its heading must still end above the page end, or the case would not
        // test moving a heading.
        if (printed->Picture.bottom() > pageSize.height()) {
            ASSERT_LT(printed->Heading.bottom(), pageSize.height()) << heading.toStdString();
            return;
        }
    }
    // Reached only if 1000 blank lines never push the picture past the page end.
    FAIL() << "the picture never reaches the page end";
}

// A picture that does not fit in the rest of its page takes its heading
// along to the next page; one that fits, or that could not share a page
// with its heading anyway, leaves the heading where it is.
TEST(PrintPages, AHeadingGoesToTheNextPageWithItsPicture)
{
    // Each heading in kDiagramPictureHeadings in turn is placed just before the end of a 700 by
    // 900 page, then laid out with real page breaks.
    TClientStoreFixture store;
    const TRVStyle style = ExamStyleSheet();
    for (const char* headingText : kDiagramPictureHeadings) {
        const QString heading = QString::fromUtf8(headingText);
        SCOPED_TRACE(headingText);
        const QSizeF page(700, 900);
        TRichView view;
        PrintoutWithAPictureJustPastThePageEnd(view, page, heading);
        QTextDocument target;
        const std::vector<TRVPrintPage> pages = LayOutPrintPages(view.Document(), style, target, page);
        const std::optional<TPrintedPicture> moved = FindPrintedPicture(target, heading);
        ASSERT_TRUE(moved.has_value());
        // Index 1 is the second page; both the heading and its picture must have moved there.
        EXPECT_EQ(PageOf(pages, moved->Heading), 1);
        EXPECT_EQ(PageOf(pages, moved->Picture), 1);
        // Every row on the second page must start no higher than the heading, less half a pixel,
        // so the heading is what opens the page.
        for (const TRVPrintRow& row : PrintRows(target)) {
            if (PageOf(pages, QRectF(0, row.Top, 1, row.Bottom - row.Top)) == 1) {
                EXPECT_GE(row.Top, moved->Heading.top() - 0.5) << "the heading opens the page";
            }
        }
        // Moving one heading must not separate any other heading from its picture.
        for (const char* other : kDiagramPictureHeadings) {
            const std::optional<TPrintedPicture> printed = FindPrintedPicture(target, QString::fromUtf8(other));
            ASSERT_TRUE(printed.has_value()) << other;
            EXPECT_EQ(PageOf(pages, printed->Heading), PageOf(pages, printed->Picture)) << other;
        }

        // The one-page layout supplies the heights from which the two staying cases are built.
        QTextDocument unpaged;
        (void)LayOutPrintPages(view.Document(), style, unpaged, QSizeF(page.width(), 1e6));
        const std::optional<TPrintedPicture> whole = FindPrintedPicture(unpaged, heading);
        ASSERT_TRUE(whole.has_value());
        // The first case's page ends one pixel below the picture, so everything fits on page 0.
        // The second's is one pixel shorter than heading plus picture; for example, heading top
        // 300 and picture bottom 600 give a page of 299, too short for the two to share.
        const struct
        {
            const char* name;
            qreal pageHeight;
            int headingPage;
            int picturePage;
        } staying[] = {
            { "the picture fits", whole->Picture.bottom() + 1, 0, 0 },
            { "heading and picture are taller than a page", whole->Picture.bottom() - whole->Heading.top() - 1, -1,
                -1 },
        };
        for (const auto& row : staying) {
            SCOPED_TRACE(row.name);
            QTextDocument laidOut;
            const std::vector<TRVPrintPage> rowPages
                = LayOutPrintPages(view.Document(), style, laidOut, QSizeF(page.width(), row.pageHeight));
            const std::optional<TPrintedPicture> printed = FindPrintedPicture(laidOut, heading);
            ASSERT_TRUE(printed.has_value());
            const int headingPage = PageOf(rowPages, printed->Heading);
            const int picturePage = PageOf(rowPages, printed->Picture);
            // A heading page of -1 marks the case whose pages are not known in advance, so it is
            // checked by relation instead.
            if (row.headingPage >= 0) {
                EXPECT_EQ(headingPage, row.headingPage);
                EXPECT_EQ(picturePage, row.picturePage);
            } else {
                // The heading stays after the lines before it.
                EXPECT_EQ(picturePage, headingPage + 1);
                // The heading must sit more than a pixel below its page's top, showing it stayed
                // after the lines before it rather than opening the page.
                EXPECT_GT(printed->Heading.top() - rowPages[size_t(headingPage)].Top, 1);
            }
        }
    }
}

// The printer's own page: the heading is printed on the second page above
// its picture, and nothing of the picture is left at the foot of the first.
TEST(PrintPages, ThePrintoutKeepsTheHeadingWithItsPicture)
{
    TClientStoreFixture store;
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("pages.pdf"));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // Margins of 20, 10, 20 and 20 millimetres, taken by QMarginsF as left, top, right and bottom,
    // set the body that pageRect reports.
    printer.setPageMargins(QMarginsF(20, 10, 20, 20), QPageLayout::Millimeter);
    // In inches, the rectangle's y is the top margin and its height is the body's height.
    const QRectF page = printer.pageRect(QPrinter::Inch);
    const QString heading = QString::fromUtf8(kDiagramPictureHeadings[0]);
    TRichView view;
    // The body size in inches times 96 is used to find the number of blank lines that puts the
    // picture just past the first page's end on this printer.
    PrintoutWithAPictureJustPastThePageEnd(view, QSizeF(page.width() * 96, page.height() * 96), heading);
    PrintRichDocument(view.Document(), ExamStyleSheet(), printer, QStringLiteral("Pages"));

    // Page numbers given to Poppler start at 1.
    const QString firstPage = Poppler("pdftotext", pdf, 1);
    const QString secondPage = Poppler("pdftotext", pdf, 2);
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    // Empty text from the second page or no pdftoppm means the tools are absent.
    if (secondPage.isEmpty() || pdftoppm.isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    EXPECT_FALSE(firstPage.contains(heading)) << firstPage.toStdString();
    // Leading whitespace is trimmed, so the heading must be the first text on the second page.
    EXPECT_TRUE(secondPage.trimmed().startsWith(heading)) << secondPage.toStdString();

    constexpr int kDpi = 72;
    const QString picturePrefix = folder.filePath(QStringLiteral("first"));
    // Renders only page 1, in grey at 72 dpi. pdftoppm adds a page suffix to the prefix, which is
    // why the image is found by pattern below.
    QProcess::execute(pdftoppm, { QStringLiteral("-gray"), QStringLiteral("-r"), QString::number(kDpi),
        QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), pdf, picturePrefix });
    QImage first;
    // Loads every file matching first*; with one page rendered there is one, and if there were
    // more, the last one loaded would win.
    for (const QString& name : QDir(folder.path()).entryList({ QStringLiteral("first*") }))
        first.load(folder.filePath(name));
    ASSERT_FALSE(first.isNull());
    // The foot of the page's body, where the top of the picture was left.
    const int bodyBottom = int((page.y() + page.height()) * kDpi);
    int darkRows = 0;
    // Scans from 20 rows above the body's bottom to 3 below, clipped to the image height. A row
    // counts once, as soon as one pixel is darker than 200 of 255.
    for (int y = bodyBottom - 20; y < std::min(first.height(), bodyBottom + 3); ++y) {
        for (int x = 0; x < first.width(); ++x) {
            if (qGray(first.pixel(x, y)) < 200) {
                ++darkRows;
                break;
            }
        }
    }
    // No dark row means no slice of the picture was drawn at the foot of page 1.
    EXPECT_EQ(darkRows, 0);
}

// Paragraphs "<prefix>01", "<prefix>02", ..., one line each; with an ending,
// each runs on to a second line that closes with "<ending>01", ....
QByteArray NumberedParagraphs(const QString& prefix, int count, const QString& ending = {})
{
    // Numbers are padded to two digits, so paragraph 7 with prefix E and ending end reads "E07
    // tells why ... closes with end07".
    TRVDocument document;
    for (int i = 1; i <= count; ++i) {
        const QString number = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        QString text = prefix + number;
        // The filler is long enough to wrap, giving each paragraph two lines, which the long-item
        // test checks for every E paragraph.
        if (!ending.isEmpty())
            text += QStringLiteral(" tells why the answer holds, in words enough to run past the end of the printed "
                                   "line and on to a second one, which closes with ")
                + ending + number;
        document.AddNL(text, 0, 0);
    }
    return WriteRVF(document);
}

// Forty explanation paragraphs, E01 to E40, whose second lines close with end01 to end40.
constexpr int kExplanationParagraphs = 40;

// One item type for the long-item suite: a name for test names and failure output, and a maker
// taking the numbered question text and explanation.
struct TLongItemRow
{
    const char* Name;
    std::function<TQuestionBuilder(const QByteArray& text, const QByteArray& explanation)> Question;
    // A picture of the printout is wider than the page before it is fitted.
    bool WiderThanThePage = false;
};

// GoogleTest calls this overload when it prints a parameter, so a failing case shows the row's
// name rather than the raw bytes of the std::function inside it.
void PrintTo(const TLongItemRow& row, std::ostream* out)
{
    *out << row.Name;
}

// A 500 by 380 JPEG used as the exhibit of the multiple-choice row.
const QByteArray kExhibitPicture = PictureBytes(TPictureFormat::Jpeg, QSize(500, 380));

// Four item types; only DropAndConnect sets WiderThanThePage, and the others keep the default
// false.
const TLongItemRow kLongItems[] = {
    { "CreateATree",
        [](const QByteArray& text, const QByteArray& explanation) { return TreeItem(text, explanation); } },
    { "DropAndConnect", FourBoxDiagramItem, true },
    { "BuildList",
        [](const QByteArray& text, const QByteArray& explanation) {
            TQuestionBuilder question = ItemOf(qtBuildListAndReorder, text, explanation);
            question.Titles(QStringLiteral("Steps"), QStringLiteral("Start-up"))
                .Item(QStringLiteral("Open the valve"))
                .Item(QStringLiteral("Start the pump"))
                .Item(QStringLiteral("Check the gauge"))
                .Order({ 1, 0, 2 });
            return question;
        } },
    { "MultipleChoiceWithAnExhibit",
        [](const QByteArray& text, const QByteArray& explanation) {
            TQuestionBuilder question = ItemOf(qtMultipleChoiceSingle, text, explanation);
            question.Exhibit(QStringLiteral("Plan"), kExhibitJpeg, kExhibitPicture)
                .Choices(
                    { Doc(QStringLiteral("North pier")), Doc(QStringLiteral("South pier")) }, QStringLiteral("A"));
            return question;
        } },
};

// The printed headings: what follows each stays on its page.
bool IsHeading(const QString& text)
{
    // Whitespace is trimmed first. A line ending in a colon, such as "Correct Answer:" or
    // "Explanation/Reference:", the bare word Explanation, or a line starting with QUESTION and a
    // space counts as a heading.
    const QString line = text.trimmed();
    return line.endsWith(u':') || line == QStringLiteral("Explanation")
        || line.startsWith(QStringLiteral("QUESTION "));
}

QRectF LineRectOf(const QTextDocument& target, const QTextBlock& block, int line)
{
    // Unlike lineOf above, this takes any line of the block and offsets it by the block's bounding
    // rectangle, a call that also lays the block out.
    const QRectF blockRect = target.documentLayout()->blockBoundingRect(block);
    return block.layout()->lineAt(line).rect().translated(blockRect.topLeft());
}

// The text of a printout of numbered paragraphs holds each of their lines,
// and each heading, once.
void ExpectEveryLineOnce(const QString& text, int questionLines)
{
    // \b on both sides keeps a number such as E01 from matching inside a longer word. A count of 1
    // means the line was neither lost at a page end nor repeated at the top of the next page.
    const auto once = [&text](const QString& word) {
        const qsizetype found
            = text.count(QRegularExpression(QStringLiteral("\\b") + word + QStringLiteral("\\b")));
        EXPECT_EQ(found, 1) << word.toStdString() << '\n' << text.toStdString();
    };
    // Question paragraphs Q01 up to the given count, one line each.
    for (int i = 1; i <= questionLines; ++i)
        once(QStringLiteral("Q%1").arg(i, 2, 10, QLatin1Char('0')));
    // Each explanation paragraph is checked on both of its lines: its E number starts the first
    // and its end number closes the second.
    for (int i = 1; i <= kExplanationParagraphs; ++i) {
        once(QStringLiteral("E%1").arg(i, 2, 10, QLatin1Char('0')));
        once(QStringLiteral("end%1").arg(i, 2, 10, QLatin1Char('0')));
    }
    // Each heading must be printed once; one repeated at a page top would fail here.
    for (const char* heading : { "QUESTION 1", "Correct Answer:", "Explanation/Reference:" })
        EXPECT_EQ(text.count(QString::fromUtf8(heading)), 1) << heading;
}

// Parameterised over an item row and a count of question lines.
class PrintLongItem : public ::testing::TestWithParam<std::tuple<TLongItemRow, int>> {
protected:
    PrintLongItem()
    {
        // The tree is never shown; it only serves the printout through the loan below.
        Tree.hide();
        Tree.SetImages(&TreeNodeImages());
    }

    TClientStoreFixture Store;
    TTreeViewEx Tree;
    // Declared after Tree so the loan is built from a constructed tree and destroyed before it.
    TPrintLoan Loan { &Tree, &OrderButtonImages() };
    QTemporaryDir Folder;
};

// Question texts of many lengths put the pictures after them at every place
// of a page: the printout holds every line once, keeps each heading with what
// follows it, and fits every picture on its page.
TEST_P(PrintLongItem, PrintsEveryLineOnceAndEveryPictureWithinThePage)
{
    // questionLines runs from 34 to 62, moving whatever follows the question text down one line at
    // a time across a page.
    const auto& [row, questionLines] = GetParam();
    const std::unique_ptr<TQuestion> question
        = row.Question(NumberedParagraphs(QStringLiteral("Q"), questionLines),
                 NumberedParagraphs(QStringLiteral("E"), kExplanationParagraphs, QStringLiteral("end")))
              .Build();
    TRichView view;
    // The loan hands the tree and the order-button images to the preview for drawing tree and list
    // items.
    GetPrintPreview(*question, view, kItemPrintOptions, 1, false, nullptr, QStringLiteral("Net"), Loan);
    const QString pdf = Folder.filePath(QStringLiteral("item.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    PrintRichDocument(view.Document(), ExamStyleSheet(), printer, QStringLiteral("Long item"));

    // The layout checks use the printer's body in inches times 96, so they measure the page the
    // PDF was printed on.
    const QRectF body = printer.pageRect(QPrinter::Inch);
    const QSizeF page(body.width() * 96, body.height() * 96);
    QTextDocument target;
    const std::vector<TRVPrintPage> pages = LayOutPrintPages(view.Document(), ExamStyleSheet(), target, page);
    ASSERT_FALSE(pages.empty());
    // Counts the lines on each page so that an empty page can be detected.
    std::vector<int> linesOfPage(pages.size());
    for (const TRVPrintRow& line : PrintRows(target)) {
        // The spacing before a paragraph may run across a page end; its
        // lines may not.
        const int onPage = PageOf(pages, QRectF(0, line.LineTop, 1, line.LineBottom - line.LineTop));
        // ASSERT ends this case at the first straddling line, because the count below needs a
        // valid page index.
        ASSERT_GE(onPage, 0) << "a line across a page end at " << line.LineTop;
        ++linesOfPage[size_t(onPage)];
    }
    for (size_t i = 0; i < pages.size(); ++i)
        EXPECT_GT(linesOfPage[i], 0) << "page " << i + 1 << " is blank";
    // Every picture must lie within the body's width, with half a pixel of slack, and on a single
    // page.
    for (const QRectF& picture : PictureRects(target)) {
        EXPECT_GE(picture.left(), -0.5);
        EXPECT_LE(picture.right(), page.width() + 0.5);
        EXPECT_GE(PageOf(pages, picture), 0) << "a picture across a page end at " << picture.top();
    }
    // Checks the document's pictures before layout fits them: a picture wider than the page must
    // occur exactly in the rows marked WiderThanThePage.
    bool widerThanThePage = false;
    for (const TRVItem& item : view.Document().Items)
        widerThanThePage = widerThanThePage || item.Picture.Image.width() > page.width();
    EXPECT_EQ(widerThanThePage, row.WiderThanThePage);
    // For each heading, its last line and the first line of the next non-blank block must share a
    // page, so no page ends on a heading.
    for (QTextBlock block = target.begin(); block.isValid(); block = block.next()) {
        if (!IsHeading(block.text()))
            continue;
        QTextBlock next = block.next();
        // Empty blocks between a heading and its content are passed over.
        while (next.isValid() && next.text().trimmed().isEmpty())
            next = next.next();
        ASSERT_TRUE(next.isValid()) << block.text().toStdString();
        EXPECT_EQ(PageOf(pages, LineRectOf(target, block, block.layout()->lineCount() - 1)),
            PageOf(pages, LineRectOf(target, next, 0)))
            << block.text().toStdString() << " ends a page";
    }
    // Every explanation paragraph, which starts with E, two digits and a space, must take exactly
    // two lines, as the filler text was made to.
    for (QTextBlock block = target.begin(); block.isValid(); block = block.next()) {
        if (block.text().contains(QRegularExpression(QStringLiteral("^E\\d\\d ")))) {
            EXPECT_EQ(block.layout()->lineCount(), 2) << block.text().toStdString();
        }
    }

    const QString text = Poppler("pdftotext", pdf);
    if (text.isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    // pdftotext ends each page with a form feed, so the number of form feeds is the PDF's page
    // count, which must equal the layout's.
    EXPECT_EQ(text.count(u'\f'), qsizetype(pages.size()));
    ExpectEveryLineOnce(text, questionLines);
}

// Four rows times the 29 lengths from 34 to 62 give 116 cases.
INSTANTIATE_TEST_SUITE_P(TypesAndLengths, PrintLongItem,
    ::testing::Combine(::testing::ValuesIn(kLongItems), ::testing::Range(34, 63)),
    [](const ::testing::TestParamInfo<std::tuple<TLongItemRow, int>>& info) {
        // Gives names such as CreateATree34Lines.
        return std::string(std::get<0>(info.param).Name) + std::to_string(std::get<1>(info.param)) + "Lines";
    });

TEST_F(ExamPrintTest, PrintItemOfATreeItemDrawsThroughTheLentTree)
{
    LoadOne(TreeItem());
    EndAndShowFirstItem();
    const QString text = PrintShownItem();
    // After printing, the window's sub-tree control holds no nodes.
    EXPECT_EQ(Form->SubTreeControlLink()->TotalCount(), 0);
    if (text.isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    // Nothing was moved in the tree, so the candidate's response is printed as incorrect.
    for (const char* expected : { "QUESTION 1", "Sort the tools.",
             "Create a Tree:", "Correct Answer:", "Candidate Response (Incorrect):", "Section: Net", "Sorted." })
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << '\n' << text.toStdString();
}

// Printed from the window, a create-a-tree item of 46 question lines and 40
// explanation paragraphs of two lines each keeps them all.
TEST_F(ExamPrintTest, PrintItemOfALongTreeItemKeepsEveryLine)
{
    // 46 lies inside the long-item suite's range; here the item is printed from the window instead
    // of from a directly built preview.
    constexpr int kQuestionLines = 46;
    LoadOne(TreeItem(NumberedParagraphs(QStringLiteral("Q"), kQuestionLines),
        NumberedParagraphs(QStringLiteral("E"), kExplanationParagraphs, QStringLiteral("end"))));
    EndAndShowFirstItem();
    const QString text = PrintShownItem();
    if (text.isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    ExpectEveryLineOnce(text, kQuestionLines);
}

TEST_F(ExamPrintTest, CancelPrintsNothingAndAFailureShowsTheBox)
{
    Load(kReport, QStringLiteral("70-1"));
    FinishAndShowFirstItem();
    {
        // A runner returning false is the dialog being refused: no file and no box should follow.
        const TPrintDialogScope dialog([this](QPrinter&, QWidget*) {
            ++Dialogs;
            return false;
        });
        Form->acPrintItem->trigger();
    }
    EXPECT_EQ(Dialogs, 1);
    EXPECT_FALSE(QFile::exists(Pdf));
    EXPECT_TRUE(Boxes.Requests.empty());

    // Records log output so the thrown message can be looked for afterwards.
    TLogRecorder log;
    {
        // A runner that throws: the window shows the no-printer box, logs the exception's text and
        // stays on the question.
        const TPrintDialogScope dialog([](QPrinter&, QWidget*) -> bool { throw Exception(QStringLiteral("spooler gone")); });
        Form->acPrintItem->trigger();
    }
    ASSERT_EQ(Boxes.Requests.size(), 1u);
    EXPECT_EQ(Boxes.Requests[0].Text, QStringLiteral("There is no default print currently selected."));
    EXPECT_TRUE(log.Lines.join(u'\n').contains(QStringLiteral("spooler gone")));
    EXPECT_EQ(Form->ViewState(), vsQuestion);
}

// Cancel in the progress dialog of a printout that runs past its delay
// (none here), pressed from a timer while the dialog hands the events on:
// the printout ends cancelled, without a box and without a file of the name
// chosen, and Print Item pressed meanwhile starts no second printout.
TEST_F(ExamPrintTest, CancelInTheProgressDialogLeavesNoFile)
{
    // Sixty two-line paragraphs in both the question and the explanation make a printout several
    // pages long.
    LoadOne(ItemOf(qtMultipleChoiceSingle, NumberedParagraphs(QStringLiteral("Q"), 60, QStringLiteral("Qend")),
        NumberedParagraphs(QStringLiteral("E"), 60, QStringLiteral("Eend"))));
    FinishAndShowFirstItem();
    // These are filled in by the observer and its timer, then checked after printing returns.
    QProgressDialog* shown = nullptr;
    int pagesPrinted = 0;
    bool modal = false;
    QString label;
    SetPrintProgressObserver([&](QProgressDialog& dialog) {
        shown = &dialog;
        // A zero minimum duration makes the dialog show at once instead of after its delay.
        dialog.setMinimumDuration(0);
        // Fires once the dialog shows and hands the events on, a page or two in.
        QTimer::singleShot(0, &dialog, [&] {
            label = dialog.labelText();
            pagesPrinted = dialog.value();
            modal = dialog.isVisible() && dialog.windowModality() == Qt::WindowModal
                && dialog.parentWidget() == Form.get();
            // Print Item pressed while a printout runs; Dialogs staying at 1 shows it started no
            // second one.
            Form->acPrintItem->trigger();
            // Cancelled after the second press, so the printout being cancelled is the first.
            dialog.cancel();
        });
    });
    {
        const TPrintDialogScope dialog(PdfDialog());
        Form->acPrintItem->trigger();
    }
    // The observer holds references to locals of this test, so it is cleared before they go out of
    // scope.
    SetPrintProgressObserver({});
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(Dialogs, 1);
    EXPECT_TRUE(Boxes.Requests.empty());
    EXPECT_TRUE(label.contains(QRegularExpression(QStringLiteral("^Printing page \\d+ of \\d+\\.\\.\\.$"))))
        << label.toStdString();
    EXPECT_GT(pagesPrinted, 0);
    EXPECT_TRUE(modal);
    // Hidden files count too, so no temporary or partial file may remain in the folder.
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(Form->ViewState(), vsQuestion);
}

// A PDF file chosen in a folder others may write is refused, and the box
// says so.
TEST_F(ExamPrintTest, PrintingIntoAFolderOthersMayChangeIsRefused)
{
    Load(kReport, QStringLiteral("70-1"));
    FinishAndShowFirstItem();
    const QString shared = Folder.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkdir(shared));
    // chmod sets the mode exactly, unaffected by the umask, so the subfolder is writable by every
    // user.
    ASSERT_EQ(chmod(QFile::encodeName(shared).constData(), 0777), 0);
    // The dialog reads Pdf when it runs, so this path is the file it chooses.
    Pdf = shared + QStringLiteral("/printout.pdf");
    {
        const TPrintDialogScope dialog(PdfDialog());
        Form->acPrintItem->trigger();
    }
    ASSERT_EQ(Boxes.Requests.size(), 1u);
    EXPECT_TRUE(Boxes.Requests[0].Text.startsWith(QStringLiteral("Other users may change the folder \"")))
        << Boxes.Requests[0].Text.toStdString();
    // Nothing at all may be written into the refused folder.
    EXPECT_EQ(QDir(shared).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(ExamPrintTest, PrintItemWaitsForTheFinish)
{
    Load(kReport, QStringLiteral("70-1"));
    const TPrintDialogScope dialog(PdfDialog());
    // Called directly rather than through the action, so the result does not depend on the
    // action's enabled state; before the finish no dialog opens.
    Form->acPrintItemExecute();
    EXPECT_EQ(Dialogs, 0);
}

TEST_F(ExamPrintTest, PrintReportWritesTheBuiltInReport)
{
    Load(kReport, QStringLiteral("70-1"));
    // Choice 1 is again the correct B; the report view follows without going into review.
    Form->FrameCollection()->MultipleChoiceViewFrame()->SetChoiceChecked(1, true);
    Boxes.Answers = { IDYES };
    Form->acEnd->trigger();
    ASSERT_EQ(Form->ViewState(), vsScoreReport);
    const TPrintDialogScope dialog(PdfDialog());
    Form->acPrintReport->trigger();
    EXPECT_EQ(Dialogs, 1);
    ASSERT_TRUE(QFile::exists(Pdf));
    const QString text = Poppler("pdftotext", Pdf);
    if (text.isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    // The candidate's name, set in the fixture, appears on the printed report.
    EXPECT_TRUE(text.contains(QStringLiteral("Ann"))) << text.toStdString();
    // The PDF's title is the score report title for exam 70-1.
    EXPECT_TRUE(Poppler("pdfinfo", Pdf).contains(QStringLiteral("Score Report 70-1")));
}

// On a German system, the printed report writes its date and score as the
// chosen language does.
TEST_F(ExamPrintTest, PrintReportWritesDatesAndNumbersInTheChosenLanguage)
{
    // The system locale stays German for the whole test; only the store's language changes from
    // row to row.
    const TLocaleScope system(QLocale(QLocale::German, QLocale::Germany));
    struct Row {
        const char* language;
        QString date;
        QString score;
    };
    // 62.5% matches 5 of the 8 points of the two items: the first, of complexity 5, answered
    // correctly, and the second, of complexity 3, left blank. Only English keeps a decimal point,
    // and the three date forms differ in separators and year length.
    const Row rows[] = {
        { "English", QStringLiteral("12/12/26"), QStringLiteral("62.5%") },
        { "Deutsch", QStringLiteral("12.12.26"), QStringLiteral("62,5%") },
        { "Francais", QStringLiteral("12/12/2026"), QStringLiteral("62,5%") },
    };
    for (const Row& row : rows) {
        Store.Store().SetCurrentLanguage(QLatin1String(row.language));
        // The window is rebuilt after the language changes, so it is opened in the new language.
        OpenForm();
        Load(kReport, QStringLiteral("70-1"));
        Form->FrameCollection()->MultipleChoiceViewFrame()->SetChoiceChecked(1, true);
        Boxes.Answers = { IDYES };
        Form->acEnd->trigger();
        ASSERT_EQ(Form->ViewState(), vsScoreReport) << row.language;
        QFile::remove(Pdf);
        const TPrintDialogScope dialog(PdfDialog());
        Form->acPrintReport->trigger();
        ASSERT_TRUE(QFile::exists(Pdf)) << row.language;
        const QString text = Poppler("pdftotext", Pdf);
        if (text.isEmpty())
            GTEST_SKIP() << "poppler-utils are not installed";
        EXPECT_TRUE(text.contains(row.date)) << row.language << "\n" << text.toStdString();
        EXPECT_TRUE(text.contains(row.score)) << row.language << "\n" << text.toStdString();
    }
}

// Records what the exam window asks of a template report's web view.
class TRecordingBrowser : public TScoreReportBrowser
{
public:
    using TScoreReportBrowser::TScoreReportBrowser;
    // Loads nothing; the recorder only needs to capture the print call.
    void Navigate(const QString&, const QString&) override { }
    // Keeps the printer alive along with the completion callback, so the test can inspect the
    // printer and then finish the print with either result.
    void Print(std::unique_ptr<QPrinter> printer, std::function<void(bool)> finished) override
    {
        Printers.push_back(std::move(printer));
        Finished = std::move(finished);
    }
    std::vector<std::unique_ptr<QPrinter>> Printers;
    std::function<void(bool)> Finished;
};

TEST_F(ExamPrintTest, TemplateReportPrintsThroughItsWebView)
{
    TRecordingBrowser* browser = nullptr;
    // The maker makes the window build a recording browser, and the test keeps a pointer to it.
    const TScoreReportBrowserMakerScope maker([&](QWidget* parent) {
        browser = new TRecordingBrowser(parent);
        return browser;
    });
    QTemporaryDir temp;
    TEnvironmentScope environment;
    // TMPDIR points at a fresh folder for the scope's lifetime, so anything the report writes to
    // the temporary location lands there.
    environment.Set("TMPDIR", temp.path());
    TCustomScoreReport report;
    // A template report folder named rep holding a single index.htm.
    TMemoryStream folder(
        TFolderRecordBuilder(QStringLiteral("rep")).File(QStringLiteral("index.htm"), "<%EXAM_NAME%>").Record());
    report.LoadFromStream(folder);
    report.SetEnabled(true);
    Form->SetCustomScoreReportLink(&report);
    Load(kReport, QStringLiteral("70-1"));
    Boxes.Answers = { IDYES };
    Form->acEnd->trigger();
    ASSERT_EQ(Form->ViewState(), vsScoreReport);
    ASSERT_NE(browser, nullptr);
    // The report frame must be showing the recording browser rather than the built-in report.
    ASSERT_EQ(Form->ScoreReportFrame()->CurrentWebBrowser(), browser);
    Boxes.Requests.clear();

    const TPrintDialogScope dialog(PdfDialog());
    Form->acPrintReport->trigger();
    ASSERT_EQ(browser->Printers.size(), 1u);
    // The printer handed over is the one the dialog set up, with its output file and the score
    // report title as document name.
    EXPECT_EQ(browser->Printers[0]->outputFileName(), Pdf);
    EXPECT_EQ(browser->Printers[0]->docName(), QStringLiteral("Score Report 70-1"));
    // A failure reported by the web view must raise the same no-printer box as a failed item
    // print.
    browser->Finished(false);
    ASSERT_EQ(Boxes.Requests.size(), 1u);
    EXPECT_EQ(Boxes.Requests[0].Text, QStringLiteral("There is no default print currently selected."));
}

TEST_F(ExamPrintTest, FontSizeScalesEveryStyleAndKeepsTheUnsavedAnswer)
{
    Load(kReport, QStringLiteral("70-1"));
    Form->show();
    // One saved size per text style of the main stylesheet.
    const std::vector<int> saved = Form->SavedStyleFontSizes();
    ASSERT_EQ(saved.size(), Form->StyleMain().TextStyles.size());
    TMultipleChoiceViewFrame* choice = Form->FrameCollection()->MultipleChoiceViewFrame();
    choice->SetChoiceChecked(1, true);

    // Moving the slider rescales every style at once, each by two points.
    Form->FontSizeTrackBar->setValue(2);
    for (size_t i = 0; i < saved.size(); ++i)
        EXPECT_EQ(Form->StyleMain().TextStyles[i].Size, saved[i] + 2) << i;
    EXPECT_EQ(Form->ScalePercentStaticText->text(), QStringLiteral("120%"));
    // The checked choice survives the rescale, and it remains the only one checked.
    EXPECT_TRUE(choice->GetChoiceChecked(1));
    EXPECT_FALSE(choice->GetChoiceChecked(0));

    // Shows the second item, the fill-in-the-blank.
    Form->ShowQuestionItem(1, true);
    TFillInTheBlankViewFrame* blank = Form->FrameCollection()->FillInTheBlankViewFrame();
    blank->UserResponseEdit()->setText(QStringLiteral("ten"));
    // The typed text survives a shrink to 50% even though it was never saved.
    Form->FontSizeTrackBar->setValue(-5);
    EXPECT_EQ(blank->UserResponseEdit()->text(), QStringLiteral("ten"));
    EXPECT_EQ(Form->ScalePercentStaticText->text(), QStringLiteral("50%"));

    // Back at zero, every style returns exactly to its saved size.
    Form->FontSizeTrackBar->setValue(0);
    for (size_t i = 0; i < saved.size(); ++i)
        EXPECT_EQ(Form->StyleMain().TextStyles[i].Size, saved[i]) << i;
    EXPECT_EQ(Form->ScalePercentStaticText->text(), QStringLiteral("100%"));
    EXPECT_EQ(blank->UserResponseEdit()->text(), QStringLiteral("ten"));
}

struct TReshowRow
{
    const char* Name;
    TQuestionBuilder Question;
    std::function<void(TExamForm&)> Answer;
};

// A failing row names itself rather than dumping its bytes.
void PrintTo(const TReshowRow& row, std::ostream* out)
{
    *out << row.Name;
}

// Each case builds its own window; this fixture supplies only the store and the box recorder.
class ExamFontSizeReshow : public ::testing::TestWithParam<std::tuple<TReshowRow, bool>> {
protected:
    TClientStoreFixture Store;
    TMessageBoxRecorder Boxes;
};

// What the shown view would save: the answer as the candidate left it.
QByteArray ShownAnswer(TExamForm& form)
{
    TMemoryStream state;
    // The visible frame writes its state as it stands, including an answer not yet stored by the
    // window.
    form.FrameCollection()->VisibleFrame()->SaveState(&state);
    return state.Bytes();
}

TEST_P(ExamFontSizeReshow, KeepsTheUnsavedAnswer)
{
    // With testlet true, the item is placed inside a case-study testlet instead of a plain list.
    const auto& [row, testlet] = GetParam();
    std::unique_ptr<TExamForm> form = CreateQorForm<TExamForm>();
    form->resize(1028, 643);
    TExamEntryBuilder entry;
    entry.Title(QStringLiteral("Plant")).Settings(0);
    QByteArray data;
    if (testlet) {
        entry.CaseStudy();
        TTestletBuilder set;
        set.Title(QStringLiteral("Pump station")).Overview(Doc(QStringLiteral("Pump station overview")));
        data = TLaunchDataBuilder(entry).Testlet(set, 20).Question(row.Question).Bytes();
    } else {
        data = TLaunchDataBuilder(entry).List().Question(row.Question).Bytes();
    }
    TMemoryStream stream(data);
    ASSERT_TRUE(form->LoadExamFromStream(stream, false));
    form->show();
    // Steps forward past the testlet's overview until the case-study question shows or Next is
    // disabled.
    while (testlet && form->ViewState() != vsCaseStudyQuestion && form->acNextItem->isEnabled())
        form->acNextItem->trigger();
    ASSERT_EQ(form->ViewState(), testlet ? vsCaseStudyQuestion : vsQuestion);
    const std::vector<int> saved = form->SavedStyleFontSizes();
    const QByteArray untouched = ShownAnswer(*form);
    row.Answer(*form);
    const QByteArray answered = ShownAnswer(*form);
    // Comparing in hex makes failures readable. The check proves the row's answer changed the
    // saved state; otherwise the checks below would pass without testing anything.
    ASSERT_NE(answered.toHex(), untouched.toHex()) << "the row's answer changed nothing";

    // Goes to +2 and then back to 0; at each step the view and the unsaved answer must be
    // unchanged.
    form->FontSizeTrackBar->setValue(2);
    EXPECT_EQ(form->ViewState(), testlet ? vsCaseStudyQuestion : vsQuestion);
    EXPECT_EQ(ShownAnswer(*form).toHex(), answered.toHex());
    EXPECT_EQ(form->ScalePercentStaticText->text(), QStringLiteral("120%"));
    for (size_t i = 0; i < saved.size(); ++i)
        EXPECT_EQ(form->StyleMain().TextStyles[i].Size, saved[i] + 2) << i;

    form->FontSizeTrackBar->setValue(0);
    EXPECT_EQ(ShownAnswer(*form).toHex(), answered.toHex());
    EXPECT_EQ(form->ScalePercentStaticText->text(), QStringLiteral("100%"));
    for (size_t i = 0; i < saved.size(); ++i)
        EXPECT_EQ(form->StyleMain().TextStyles[i].Size, saved[i]) << i;
}

// A 200 by 80 picture shared by the rows built on pictures.
const QByteArray kPicture = PictureBytes(TPictureFormat::Jpeg, QSize(200, 80));

// A press on the object at from and a release at to, both picture points.
void DragInPicture(TSelectAndPlaceForm& form, const QPoint& from, const QPoint& to)
{
    // The layer under each point is looked up at that point, so the press lands on the object and
    // the release on whatever lies under the drop point.
    form.ScrollViewMouseDown(Qt::LeftButton, from, form.ScrollView->Layers().FindLayerAtPos(from));
    form.ScrollViewMouseMove(to, form.ScrollView->Layers().FindLayerAtPos(to));
    form.ScrollViewMouseUp(Qt::LeftButton, to, form.ScrollView->Layers().FindLayerAtPos(to));
}

// The first choice moved under the first node of the answer tree, or to the
// end of the list being built.
void MoveFirstChoice(TExamForm& form)
{
    // Used by both the create-a-tree and the build-list rows, whose views share this frame and
    // button.
    TCreateATreeAnswerFrame& tree = *form.FrameCollection()->CreateATreeViewFrame()->TreeFrame();
    // Focuses the first source entry and the first target node before pressing Move.
    tree.SourceTree->SetFocusedNode(tree.SourceTree->GetFirst());
    tree.TargetTree->SetFocusedNode(tree.TargetTree->GetFirst());
    tree.CreateATreeMoveButton->click();
}

// Eight item types, each shown alone and in a testlet, make 16 cases.
INSTANTIATE_TEST_SUITE_P(Types, ExamFontSizeReshow,
    ::testing::Combine(::testing::Values(
                           TReshowRow { "MultipleChoice",
                               TQuestionBuilder(qtMultipleChoiceMultiple)
                                   .Text(Doc(QStringLiteral("Which pumps?")))
                                   .Choices({ Doc(QStringLiteral("P1")), Doc(QStringLiteral("P2")) },
                                       QStringLiteral("AB")),
                               [](TExamForm& form) {
                                   form.FrameCollection()->MultipleChoiceViewFrame()->SetChoiceChecked(1, true);
                               } },
                           TReshowRow { "FillInTheBlank",
                               TQuestionBuilder(qtFillInTheBlank)
                                   .Text(Doc(QStringLiteral("How many?")))
                                   .Answers({ QStringLiteral("4") }),
                               [](TExamForm& form) {
                                   form.FrameCollection()->FillInTheBlankViewFrame()->UserResponseEdit()->setText(
                                       QStringLiteral("four"));
                               } },
                           TReshowRow { "PointAndShoot",
                               TQuestionBuilder(qtPointAndShoot)
                                   .Text(Doc(QStringLiteral("Click the valve")))
                                   .Picture(2, kPicture)
                                   .AnswerRect({ 10, 10, 30, 30 }),
                               [](TExamForm& form) {
                                   // (20, 20) lies inside the answer rectangle given as 10, 10,
                                   // 30, 30.
                                   form.FrameCollection()->PointAndShootViewFrame()->SelectAndPlaceForm()->ScrollViewMouseDown(
                                       Qt::LeftButton, QPoint(20, 20), nullptr);
                               } },
                           TReshowRow { "HotArea",
                               TQuestionBuilder(qtHotArea)
                                   .Text(Doc(QStringLiteral("Click the valve")))
                                   .Picture(2, kPicture)
                                   .HotArea({ 10, 10, 60, 60 }, true),
                               [](TExamForm& form) {
                                   THotAreaViewFrame* view = form.FrameCollection()->HotAreaViewFrame();
                                   // Picture point (30, 30), inside the hot area, is converted to
                                   // control coordinates before the viewport is clicked.
                                   const QPoint area = view->ScrollView->BitmapToControl(QRect(30, 30, 1, 1)).topLeft();
                                   QTest::mouseClick(view->ScrollView->viewport(), Qt::LeftButton, {}, area);
                               } },
                           TReshowRow { "SelectAndPlace",
                               TQuestionBuilder(qtSelectAndPlace)
                                   .Text(Doc(QStringLiteral("Put the gauge on its pipe")))
                                   .Picture(2, kPicture)
                                   .Object(0, { 10, 10, 40, 40 })
                                   .Place(0, { 100, 10, 130, 40 }, 0),
                               [](TExamForm& form) {
                                   // Drags from a point inside the object's rectangle to a point
                                   // inside the place's rectangle.
                                   DragInPicture(*form.FrameCollection()->SelectAndPlaceViewFrame()->SelectAndPlaceForm(),
                                       QPoint(25, 25), QPoint(115, 25));
                               } },
                           TReshowRow { "DropAndConnect", DiagramItem(),
                               [](TExamForm& form) {
                                   TDropAndConnectEngine& engine
                                       = *form.FrameCollection()->DropAndConnectViewFrame()->Engine();
                                   // Clicks box 0, shift-clicks box 3, then picks connector 0 for
                                   // the selected boxes.
                                   QTest::mouseClick(&engine.BoxWidget(0), Qt::LeftButton, {}, QPoint(10, 10));
                                   QTest::mouseClick(
                                       &engine.BoxWidget(3), Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 10));
                                   engine.ConnectorSelected(0);
                               } },
                           TReshowRow { "CreateATree", TreeItem(), MoveFirstChoice },
                           TReshowRow { "BuildList",
                               TQuestionBuilder(qtBuildListAndReorder)
                                   .Text(Doc(QStringLiteral("Order the start-up steps")))
                                   .Titles(QStringLiteral("Steps"), QStringLiteral("Start-up"))
                                   .Item(QStringLiteral("Open the valve"))
                                   .Item(QStringLiteral("Start the pump"))
                                   .Order({ 1, 0 }),
                               MoveFirstChoice }),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<TReshowRow, bool>>& info) {
        // Gives names such as MultipleChoiceInATestlet.
        return std::string(std::get<0>(info.param).Name) + (std::get<1>(info.param) ? "InATestlet" : "");
    });

TEST_F(ExamPrintTest, FontSizeOnTheScoreReportReformatsOnlyTheReport)
{
    Load(kReport, QStringLiteral("70-1"));
    Form->show();
    Boxes.Answers = { IDYES };
    Form->acEnd->trigger();
    ASSERT_EQ(Form->ViewState(), vsScoreReport);
    // Counts the report view's Formatted signals: one slider move must format it exactly once and
    // leave the view on the report.
    int reportFormats = 0;
    QObject::connect(Form->ScoreReportFrame()->ScoreReportRichView(), &TRichView::Formatted, [&] { ++reportFormats; });
    Form->FontSizeTrackBar->setValue(1);
    EXPECT_EQ(reportFormats, 1);
    EXPECT_EQ(Form->ViewState(), vsScoreReport);
}

TEST_F(ExamPrintTest, FontSizeOnTheDescriptionReformatsOnlyTheDescription)
{
    TExamEntryBuilder entry;
    entry.Title(QStringLiteral("Ex")).Settings(Bit(7));
    const QByteArray data = TLaunchDataBuilder(entry)
                                .Description(Doc(QStringLiteral("Welcome")))
                                .List()
                                .Question(TQuestionBuilder(qtFillInTheBlank).Answers({ QStringLiteral("4") }))
                                .Bytes();
    TMemoryStream stream(data);
    ASSERT_TRUE(Form->LoadExamFromStream(stream, false));
    Form->show();
    ASSERT_EQ(Form->ViewState(), vsDescription);
    int descriptionFormats = 0;
    QObject::connect(Form->RVDescription(), &TRichView::Formatted, [&] { ++descriptionFormats; });
    // An unchanged item generation shows the slider did not reshow any item.
    const int generation = Form->ItemGeneration();
    Form->FontSizeTrackBar->setValue(-1);
    EXPECT_EQ(descriptionFormats, 1);
    EXPECT_EQ(Form->ViewState(), vsDescription);
    EXPECT_EQ(Form->ItemGeneration(), generation);
}

TEST_F(ExamPrintTest, Screenshots)
{
    // Runs only when a screenshot folder is named, and writes PDFs, PNG renderings and a window
    // grab into it.
    if (qEnvironmentVariableIsEmpty("QOR_SCREENSHOT_DIR"))
        GTEST_SKIP() << "QOR_SCREENSHOT_DIR is not set";
    const QDir folder(qEnvironmentVariable("QOR_SCREENSHOT_DIR"));
    QDir().mkpath(folder.path());
    Load(kReport, QStringLiteral("70-1"));
    FinishAndShowFirstItem();
    Pdf = folder.filePath(QStringLiteral("print-multiple-choice.pdf"));
    // The dialog stays installed until the end and reads Pdf on each print, so the later printouts
    // follow each new path.
    const TPrintDialogScope dialog(PdfDialog());
    Form->acPrintItem->trigger();
    ASSERT_TRUE(QFile::exists(Pdf));
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    // Renders at 60 dpi; without pdftoppm only the PNGs are left out, and the test goes on.
    if (!pdftoppm.isEmpty())
        QProcess::execute(pdftoppm, { QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), Pdf,
                                        folder.filePath(QStringLiteral("print-multiple-choice")) });

    Form = CreateQorForm<TExamForm>();
    Form->SetRequestStreamLink(&Request);
    Form->SetCandidate(&Candidate);
    Form->SetOnEndExam([this](QObject*) { Form->SetResultsSent(true); });
    LoadOne(TreeItem());
    EndAndShowFirstItem();
    Pdf = folder.filePath(QStringLiteral("print-tree.pdf"));
    Form->acPrintItem->trigger();
    ASSERT_TRUE(QFile::exists(Pdf));
    if (!pdftoppm.isEmpty())
        QProcess::execute(pdftoppm,
            { QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), Pdf,
                folder.filePath(QStringLiteral("print-tree")) });

    Form = CreateQorForm<TExamForm>();
    Form->SetRequestStreamLink(&Request);
    Form->SetCandidate(&Candidate);
    Form->SetOnEndExam([this](QObject*) { Form->SetResultsSent(true); });
    LoadOne(DiagramItem());
    EndAndShowFirstItem();
    Pdf = folder.filePath(QStringLiteral("print-drop-and-connect.pdf"));
    Form->acPrintItem->trigger();
    ASSERT_TRUE(QFile::exists(Pdf));
    if (!pdftoppm.isEmpty())
        QProcess::execute(pdftoppm,
            { QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), Pdf,
                folder.filePath(QStringLiteral("print-drop-and-connect")) });

    // The drop-and-connect instructions window uses the exam window's stylesheet and is grabbed
    // after pending events are processed, so it has been drawn.
    TInstructionsForm instructions(Form.get());
    instructions.RVInstructions->SetStyle(&Form->StyleMain());
    LoadInstructions(*instructions.RVInstructions, qtDropAndConnect);
    instructions.show();
    QApplication::processEvents();
    EXPECT_TRUE(instructions.grab().save(folder.filePath(QStringLiteral("instructions-drop-and-connect.png"))));
}

TEST_F(ExamPrintTest, ClosingPutsTheSizesBack)
{
    Load(kReport, QStringLiteral("70-1"));
    Form->show();
    const std::vector<int> saved = Form->SavedStyleFontSizes();
    Form->FontSizeTrackBar->setValue(3);
    // RestoreStyleFontSizes puts every style back at its saved size even though the slider still
    // reads 3.
    Form->RestoreStyleFontSizes();
    for (size_t i = 0; i < saved.size(); ++i)
        EXPECT_EQ(Form->StyleMain().TextStyles[i].Size, saved[i]) << i;
}

} // namespace
