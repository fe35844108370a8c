/*
 * Tests launching an exam through the network interaction against the loopback test server. They
 * cover the launch request's bytes, the box for each refusal code, the tagged blocks reaching the
 * exam window before it runs, the withdrawal of replies that cannot be shown, and the sending or
 * local keeping of results. The fixture refreshes the exam list, sets a plain launch reply and
 * installs an exam-window runner. That runner records the window's state into runs and then calls
 * onRun, which each test sets, for instance to finish the attempt. Server requests and boxes are
 * cleared at the end of SetUp, so each test counts only its own.
 */
#include "examwindow/CustomScoreReport.h"
#include "examwindow/ExamFormUnit.h"
#include "examwindow/ScoreReportFrameUnit.h"
#include "foundation/QorExceptions.h"
#include "foundation/QorStream.h"
#include "foundation/RichViewRoutines.h"
#include "netclient/QorServerRecords.h"
#include "platform/ComputerName.h"
#include "platform/richtext/RichView.h"
#include "tests/examwindow/ScoreReportFixtures.h"
#include "tests/netclient/InteractionFixture.h"
#include "tests/support/Bytes.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/LaunchDataBuilder.h"
#include "tests/support/ReportTemplateBuilder.h"
#include "tests/support/StyleBlockBuilder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Texts compared against the boxes the recorder catches.
const QString kInvalidFormat = QStringLiteral("Invalid file format or corrupted file.");
const QString kNoQuestions = QStringLiteral("No questions match the specified criteria.");
// The language file's line ends are its own affair.
const QString kRetryQuestion = QStringLiteral(
    "Unable to connect to 127.0.0.1 and recieve results. Make sure that Qor Server is launched on the specified "
    "computer.\n\nDo you want to try again?");
// The box for results code 128.
const QString kAttemptRejected = QStringLiteral("You can't finish the exam because it was rejected on the server. The "
                                                "results were not saved. Please contact your teacher.");
// The box shown for results code 130, and also the text PageSaysNotSent looks for on the
// results-sent page.
const QString kNotSavedOnServer
    = QStringLiteral("Can not save exam result on server computer. Please contact your teacher.");

// The bytes WriteGUID writes for a GUID, used to compare against request bodies.
QByteArray GuidBytes(const TGUID& guid)
{
    TMemoryStream stream;
    WriteGUID(guid, stream);
    return stream.Bytes();
}

// The attempt GUID that every launch reply here carries. Results bodies begin with it, RejectExam
// bodies hold it, and it names the saved copy.
const TGUID kAttempt = FilledGuid(0xA7);

// One item and no score report, so that the finish shows the page that says
// whether the server took the result.
QByteArray PlainExamData()
{
    TExamEntryBuilder entry;
    entry.Title(QStringLiteral("Ex")).Settings(0).TimeLimit(1).Section(1, QStringLiteral("Net"), 2);
    return TLaunchDataBuilder(entry)
        .List()
        .Question(TQuestionBuilder(qtFillInTheBlank).Section(1).Complexity(3).Answers({ QStringLiteral("x") }), 0, 0)
        .Bytes();
}

// The same item with the score report at the finish (exam-settings bit 8).
QByteArray ExamDataWithScoreReport()
{
    TExamEntryBuilder entry;
    // Differs from PlainExamData only in settings bit 8.
    entry.Title(QStringLiteral("Ex")).Settings(int32_t(1) << 8).TimeLimit(1).Section(1, QStringLiteral("Net"), 2);
    return TLaunchDataBuilder(entry)
        .List()
        .Question(TQuestionBuilder(qtFillInTheBlank).Section(1).Complexity(3).Answers({ QStringLiteral("x") }), 0, 0)
        .Bytes();
}

// A font of the given name at size 13.
TFontInfo Font(const char* name)
{
    TFontInfo font;
    font.FontName = QString::fromLatin1(name);
    font.Size = 13;
    return font;
}

// One STYLES block with the given fonts and a single default paragraph style.
QByteArray Styles(std::vector<TFontInfo> fonts)
{
    return TaggedSizedBlock(QStringLiteral("STYLES"), StyleBlock(fonts, { TParaInfo() }));
}

// Returns false when the form has no results-sent page. Otherwise it returns true when any item of
// the page reads kNotSavedOnServer.
bool PageSaysNotSent(const TExamForm& form)
{
    if (!form.ResultsSentPage())
        return false;
    const TRVDocument& page = form.ResultsSentPage()->Document();
    for (int item = 0; item < page.ItemCount(); ++item)
        if (page.Items[size_t(item)].Text == kNotSavedOnServer)
            return true;
    return false;
}

// What the exam window looked like when its run began.
struct TRunSeen
{
    // Read inside the runner, so false means the main window was hidden while the exam ran.
    bool MainWindowVisible = true;
    bool Maximized = false;
    // The fonts past the kRVOwnStyleCount built-in styles, that is those a STYLES block added.
    std::vector<QString> AddedFonts;
    // Whether the custom score report was enabled when the run began.
    bool ReportEnabled = false;
};

class LaunchExamTest : public TInteractionTest
{
protected:
    // The order matters. The first exam's GUID is set to SampleGuid before the list is refreshed,
    // so SetLaunch's reply answers the exam the list holds. PC1 is the computer name that ends up
    // in the golden body, and the temporary XDG_DATA_HOME keeps the unsent-results folder out of
    // the real home.
    void SetUp() override
    {
        TInteractionTest::SetUp();
        SetComputerNameSource([] { return QStringLiteral("PC1"); });
        ASSERT_TRUE(dataHome.isValid());
        environment.Set("XDG_DATA_HOME", dataHome.path());
        server.Exams()[0].GUID = SampleGuid();
        ASSERT_TRUE(RunWatched([this] { return interaction.RefreshExamList(false); }));
        SetLaunch(0, PlainExamData());
        interaction.SetSelectedCandidate(interaction.CandidatesContainer().GetCandidateItem(0));
        interaction.SetClientForm(&mainWindow);
        interaction.SetCustomScoreReportLink(&report);
        // The runner stands in for showing the exam window. It records the window's state before
        // onRun acts, so tests see the state at the start of the run.
        interaction.SetExamWindowRunner([this](TExamForm& form) {
            TRunSeen run;
            run.MainWindowVisible = mainWindow.isVisible();
            run.Maximized = form.windowState().testFlag(Qt::WindowMaximized);
            const std::vector<TFontInfo>& fonts = form.StyleMain().TextStyles;
            for (size_t style = size_t(kRVOwnStyleCount); style < fonts.size(); ++style)
                run.AddedFonts.push_back(fonts[style].FontName);
            run.ReportEnabled = report.Enabled();
            runs.push_back(run);
            if (onRun)
                onRun(form);
        });
        mainWindow.show();
        // Clears the refresh exchange and its boxes so that only the test's own requests are
        // counted.
        server.ClearRequests();
        boxes.Requests.clear();
    }

    // Resets the computer name source so that later tests do not see PC1.
    void TearDown() override { SetComputerNameSource(nullptr); }

    // In these tests code 0 lets the exam run, while the other codes give the refusal boxes.
    void SetLaunch(uint32_t code, const QByteArray& examData, const QByteArray& taggedBlocks = {})
    {
        server.SetLaunchReply(SampleGuid(), { code, kAttempt, examData, taggedBlocks });
    }

    // Goes through RunWatched, so a hung exchange fails the test instead of blocking it.
    bool Launch(TStream* selection = nullptr)
    {
        return RunWatched([&] { return interaction.LaunchExam(selection); });
    }

    // The bodies of the recorded requests of one packet type, in the order they arrived.
    std::vector<QByteArray> BodiesOf(TPacketType type) const
    {
        std::vector<QByteArray> bodies;
        for (const TReceivedRequest& request : server.Requests())
            if (request.Header.PacketType == type)
                bodies.push_back(request.Body);
        return bodies;
    }

    // Ends the attempt from inside the run: End, and Yes to its question.
    void Finish(TExamForm& form)
    {
        // The Yes is pushed to the front so that End's question takes it ahead of any answers a
        // test queued for later boxes, such as the retry answers in ResultsAreSentOrKept.
        boxes.Answers.push_front(IDYES);
        form.acEnd->trigger();
    }

    QString SavedCopy() const
    {
        // The file the unsent results are kept in, named after kAttempt.
        return TQorNetworkInteraction::UnsentResultsFolder() + kAttempt.ToString() + QStringLiteral(".bin");
    }

    TEnvironmentScope environment;
    QTemporaryDir dataHome;
    TCustomScoreReport report;
    QWidget mainWindow;
    std::vector<TRunSeen> runs;
    std::function<void(TExamForm&)> onRun;
};

// Code 1 refuses, so only the launch request is sent and nothing runs. The hex runs are 16 and 13
// bytes, so the check that the body is 45 bytes pins the candidate's GUID to 16 bytes.
TEST_F(LaunchExamTest, SendsItsGoldenBody)
{
    SetLaunch(1, {});

    EXPECT_TRUE(Launch());

    const QByteArray expected = HexBytes("33 22 11 00 55 44 77 66 88 99 AA BB CC DD EE FF")
        + GuidBytes(interaction.SelectedCandidate()->GUID()) + HexBytes("05 00 00 00 FF FF 50 43 31 00 00 00 00");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].Header.PacketType, 3u);
    EXPECT_EQ(server.Requests()[0].Body, expected);
    EXPECT_EQ(expected.size(), 45);
    EXPECT_EQ(interaction.ResultStream().Size(), 0);
}

// The selection stream is read to its end and left empty. The results body starts with the attempt
// and ends with the selection's second GUID rather than the selected candidate's.
TEST_F(LaunchExamTest, TakesTheStudentOfTheSelectionAndEmptiesIt)
{
    onRun = [this](TExamForm& form) { Finish(form); };
    TMemoryStream selection;
    WriteCandidateSelection({ true, FilledGuid(0x0B), FilledGuid(0x22), QStringLiteral("secret") }, selection);

    EXPECT_TRUE(Launch(&selection));

    EXPECT_EQ(selection.Size(), 0);
    const std::vector<QByteArray> results = BodiesOf(TestServerRequest::SendExamResults);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].left(16), GuidBytes(kAttempt)) << "the message names the attempt";
    EXPECT_EQ(results[0].right(16), GuidBytes(FilledGuid(0x22))) << "and the student of the selection";
}

// Four bytes are too few for a selection. The launch fails before any request, shows the
// invalid-format box and still leaves the stream empty.
TEST_F(LaunchExamTest, ASelectionCutShortSendsNothing)
{
    TMemoryStream selection(HexBytes("01 00 11 22"));

    EXPECT_FALSE(Launch(&selection));

    EXPECT_TRUE(server.Requests().empty());
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Text, kInvalidFormat);
    EXPECT_EQ(selection.Size(), 0);
}

TEST_F(LaunchExamTest, RefusalCodesShowTheirBoxes)
{
    const QString cannotStart = QStringLiteral("This exam cannot be launched. Please contact your teacher.");
    const struct
    {
        uint32_t code;
        uint32_t flags;
        QString text;
    } rows[] = {
        { 1, MB_ICONERROR, QStringLiteral("The exam was not found on the server. Try to refresh exam list.") },
        { 2, MB_ICONERROR,
            QStringLiteral("This exam is not active. You cannot take it. Please contact your teacher.") },
        { 3, MB_ICONERROR, QStringLiteral("The exam file was not found on the server.") },
        { 4, MB_ICONERROR, QStringLiteral("The exam file is corrupted.") },
        { 5, MB_ICONERROR, QStringLiteral("There is no exams in the exam file.") },
        { 6, MB_ICONERROR, QStringLiteral("There is no such student or the entered password is incorrect.") },
        { 10, MB_ICONERROR, QStringLiteral("You must be a member of some group.") },
        { 11, MB_ICONERROR, QStringLiteral("There is no such group or student.") },
        { 12, MB_ICONERROR, QStringLiteral("Your group cannot take part in this exam.") },
        { 131, MB_ICONWARNING, QStringLiteral("You have reached the limit of exam retake attempts.") },
        { 7, MB_ICONWARNING, cannotStart },
        { 8, MB_ICONWARNING, cannotStart },
        { 9, MB_ICONWARNING, cannotStart },
        { 200, MB_ICONWARNING, cannotStart },
    };
    // Each row resets the launch reply, the boxes and the requests, so every code is checked from
    // zero. Launch returns true even for a refusal.
    for (const auto& row : rows) {
        SetLaunch(row.code, PlainExamData());
        boxes.Requests.clear();
        server.ClearRequests();

        EXPECT_TRUE(Launch()) << row.code;

        ASSERT_EQ(boxes.Requests.size(), 1u) << row.code;
        EXPECT_EQ(boxes.Requests[0].Text, row.text) << row.code;
        EXPECT_EQ(boxes.Requests[0].Flags, row.flags) << row.code;
        EXPECT_EQ(server.Requests().size(), 1u) << row.code << ": nothing to withdraw";
    }
    EXPECT_TRUE(runs.empty());
}

// The lower-case "styles" tag is not STYLES, so that block is skipped as unknown. In StylesTwice
// only the second block's font is added. The report is enabled only when CUSTOM_REPORT is present,
// and unsafe names pass at launch time.
TEST_F(LaunchExamTest, TaggedBlocksReachTheWindowBeforeItRuns)
{
    const QByteArray reportRecord
        = TFolderRecordBuilder(QStringLiteral("rep")).File(QStringLiteral("index.htm"), "<p>x</p>").Record();
    const struct
    {
        const char* name;
        QByteArray blocks;
        std::vector<QString> addedFonts;
        bool reportEnabled;
    } rows[] = {
        { "None", {}, {}, false },
        { "UnknownThenStyles",
            TaggedSizedBlock(QStringLiteral("styles"), HexBytes("01 02 03")) + Styles({ Font("Courier New") }),
            { QStringLiteral("Courier New") }, false },
        { "CustomReport", TaggedRecord(QStringLiteral("CUSTOM_REPORT"), reportRecord), {}, true },
        // Refused only when it would be written, at the end of the attempt.
        { "CustomReportWithUnsafeNames",
            TaggedRecord(QStringLiteral("CUSTOM_REPORT"),
                TFolderRecordBuilder(QStringLiteral("rep")).File(QStringLiteral("../escape.htm"), "x").Record()),
            {}, true },
        { "StylesTwice", Styles({ Font("Courier New"), Font("Tahoma") }) + Styles({ Font("Verdana") }),
            { QStringLiteral("Verdana") }, false },
        { "ReportBetweenOthers",
            TaggedSizedBlock(QStringLiteral("LOGO"), {}) + TaggedRecord(QStringLiteral("CUSTOM_REPORT"), reportRecord)
                + Styles({ Font("Tahoma") }),
            { QStringLiteral("Tahoma") }, true },
    };
    for (const auto& row : rows) {
        SetLaunch(0, PlainExamData(), row.blocks);
        // The report is enabled before each row, so a row without CUSTOM_REPORT shows that the
        // launch turns it off.
        report.SetEnabled(true);
        runs.clear();
        boxes.Requests.clear();

        EXPECT_TRUE(Launch()) << row.name;

        ASSERT_EQ(runs.size(), 1u) << row.name;
        EXPECT_EQ(runs[0].AddedFonts, row.addedFonts) << row.name;
        EXPECT_EQ(runs[0].ReportEnabled, row.reportEnabled) << row.name;
        EXPECT_FALSE(runs[0].MainWindowVisible) << row.name;
        EXPECT_TRUE(runs[0].Maximized) << row.name;
        // The main window is hidden during the run and visible again once Launch returns.
        EXPECT_TRUE(mainWindow.isVisible()) << row.name;
        if (row.reportEnabled) {
            EXPECT_EQ(report.Folder().Name(), QStringLiteral("rep")) << row.name;
            EXPECT_EQ(report.Folder().ItemCount(), 1) << row.name;
        }
        EXPECT_TRUE(boxes.Requests.empty()) << row.name;
        EXPECT_TRUE(BodiesOf(TestServerRequest::RejectExam).empty()) << row.name;
        EXPECT_EQ(interaction.ResultStream().Size(), 0) << row.name;
    }
}

// A template nested deeper than the holder keeps costs the attempt nothing:
// the exam runs, and at the finish the template is refused before anything
// is written and the built-in report shows.
TEST_F(LaunchExamTest, ATemplateNestedTooDeepRunsTheExamWithTheBuiltInReport)
{
    int webViewsAsked = 0;
    // Counts each web view the score report asks for and hands back none. Only the written
    // template asks for one, and the built-in rich-text report is expected either way.
    const TScoreReportBrowserMakerScope maker([&](QWidget*) -> TScoreReportBrowser* {
        ++webViewsAsked;
        return nullptr;
    });
    const struct
    {
        const char* name;
        int levels;
        bool written;
    } rows[] = {
        { "AtTheLimit", TFolder::kMaxDepth, true },
        { "OneLevelTooDeep", TFolder::kMaxDepth + 1, false },
        { "FarTooDeep", 5000, false },
    };
    for (const auto& row : rows) {
        // A fresh TMPDIR per row keeps one row's written template from counting for the next.
        QTemporaryDir temp;
        environment.Set("TMPDIR", temp.path());
        const QByteArray reportRecord = TFolderRecordBuilder(QStringLiteral("rep"))
            .Folder(NestedFolderRecord(row.levels,
                TFolderRecordBuilder(QStringLiteral("d0")).File(QStringLiteral("index.htm"), "<%EXAM_NAME%>")))
            .Record();
        SetLaunch(0, ExamDataWithScoreReport(),
            TaggedRecord(QStringLiteral("CUSTOM_REPORT"), reportRecord) + Styles({ Font("Tahoma") }));
        runs.clear();
        boxes.Requests.clear();
        server.ClearRequests();
        webViewsAsked = 0;
        bool builtInReportShown = false;
        QStringList written;
        // Finishes the attempt, then checks inside the run that the score report view shows the
        // rich view with content and no web browser, and lists what the template wrote to the temp
        // directory.
        onRun = [&](TExamForm& form) {
            Finish(form);
            const TScoreReportFrame* frame = form.ScoreReportFrame();
            builtInReportShown = form.ViewState() == vsScoreReport && frame && !frame->CurrentWebBrowser()
                && frame->ScoreReportRichView()->isVisibleTo(frame)
                && frame->ScoreReportRichView()->Document().ItemCount() > 0;
            written = QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        };

        EXPECT_TRUE(Launch()) << row.name;

        ASSERT_EQ(runs.size(), 1u) << row.name;
        EXPECT_TRUE(runs[0].ReportEnabled) << row.name;
        EXPECT_EQ(runs[0].AddedFonts, std::vector<QString> { QStringLiteral("Tahoma") }) << row.name;
        EXPECT_TRUE(builtInReportShown) << row.name;
        EXPECT_EQ(!written.isEmpty(), row.written) << row.name << ": " << written.join(u' ').toStdString();
        EXPECT_EQ(webViewsAsked, row.written ? 1 : 0) << row.name;
        std::vector<QString> errors;
        // Masking with 0xF0 keeps only the icon part of the box flags, so End's question and other
        // non-error boxes are left out.
        for (const TMessageBoxRequest& request : boxes.Requests)
            if ((request.Flags & 0xF0) == MB_ICONERROR)
                errors.push_back(request.Text);
        EXPECT_EQ(errors, row.written ? std::vector<QString> {} : std::vector<QString> { kInvalidFormat }) << row.name;
        EXPECT_TRUE(BodiesOf(TestServerRequest::RejectExam).empty()) << row.name;
        EXPECT_EQ(BodiesOf(TestServerRequest::SendExamResults).size(), 1u) << row.name;
    }
}

TEST_F(LaunchExamTest, AReplyThatCannotBeShownIsWithdrawn)
{
    const QByteArray exam = PlainExamData();
    const struct
    {
        const char* name;
        QByteArray examData;
        QByteArray blocks;
        QString box;
    } rows[] = {
        { "ExamWithoutItems", ExamDataWithoutItems(QStringLiteral("Ex"), SampleGuid()), {}, kNoQuestions },
        { "ExamDataCut", exam.left(exam.size() / 2), {}, kInvalidFormat },
        { "StylesBlockBroken", exam, TaggedSizedBlock(QStringLiteral("STYLES"), HexBytes("01 00 00 00")),
            kInvalidFormat },
        { "SizedBlockBeyondTheReply", exam, TaggedRecord(QStringLiteral("OTHER"), HexBytes("10 00 00 00 01")),
            kInvalidFormat },
        { "TagCut", exam, HexBytes("07 00 00 00 FF FF 53"), kInvalidFormat },
        { "ReportCountBeyondTheReply", exam,
            TaggedRecord(QStringLiteral("CUSTOM_REPORT"), TFolderRecordBuilder(QStringLiteral("r")).Count(9).Record()),
            kInvalidFormat },
    };
    // Each broken reply is withdrawn: nothing runs, one error box shows, and a single RejectExam
    // names the attempt.
    for (const auto& row : rows) {
        SetLaunch(0, row.examData, row.blocks);
        // Enabled before each row, so the check that it is off shows the failed launch turned it
        // off.
        report.SetEnabled(true);
        boxes.Requests.clear();
        server.ClearRequests();

        EXPECT_TRUE(Launch()) << row.name;

        EXPECT_TRUE(runs.empty()) << row.name;
        ASSERT_EQ(boxes.Requests.size(), 1u) << row.name;
        EXPECT_EQ(boxes.Requests[0].Text, row.box) << row.name;
        EXPECT_EQ(boxes.Requests[0].Flags, MB_ICONERROR) << row.name;
        const std::vector<QByteArray> withdrawn = BodiesOf(TestServerRequest::RejectExam);
        ASSERT_EQ(withdrawn.size(), 1u) << row.name;
        EXPECT_EQ(withdrawn[0], GuidBytes(kAttempt)) << row.name;
        EXPECT_FALSE(report.Enabled()) << row.name;
        EXPECT_TRUE(mainWindow.isVisible()) << row.name;
    }
}

TEST_F(LaunchExamTest, TheMainWindowComesBackWhenTheRunRaises)
{
    // The exception leaves Launch, but the main window is shown again. Nothing is withdrawn
    // because the window had already run.
    onRun = [](TExamForm&) { throw EQorIncorrectFileFormat(QStringLiteral("broken")); };

    EXPECT_THROW(Launch(), EQorIncorrectFileFormat);

    EXPECT_TRUE(mainWindow.isVisible());
    EXPECT_TRUE(BodiesOf(TestServerRequest::RejectExam).empty()) << "the student saw the exam";
}

TEST_F(LaunchExamTest, ResultsAreSentOrKept)
{
    const struct
    {
        const char* name;
        uint32_t code;
        TServerFault fault;
        int faultyReplies;
        std::deque<int> answers;
        size_t bodies;
        std::vector<QString> boxes; // after End's question
        bool taken;
    } rows[] = {
        { "Taken", 0, TServerFault::sfNone, 0, {}, 1, {}, true },
        { "OtherCodeTaken", 7, TServerFault::sfNone, 0, {}, 1, {}, true },
        { "AttemptRejected", 128, TServerFault::sfNone, 0, {}, 1, { kAttemptRejected }, false },
        { "NotSavedOnServer", 130, TServerFault::sfNone, 0, {}, 1, { kNotSavedOnServer }, false },
        { "TriedUntilTaken", 0, TServerFault::sfCloseWithoutReply, 2, { IDYES, IDYES }, 3,
            { kRetryQuestion, kRetryQuestion }, true },
        { "GivenUp", 0, TServerFault::sfCloseWithoutReply, 1, { IDNO }, 1, { kRetryQuestion }, false },
        { "WrongReplyType", 0, TServerFault::sfWrongReplyType, 1, {}, 1, {}, false },
    };
    // Removes any copy kept by the previous row before checking whether this row keeps one.
    for (const auto& row : rows) {
        QFile::remove(SavedCopy());
        server.SetResultsCode(row.code);
        server.ClearRequests();
        boxes.Requests.clear();
        // Queued behind the Yes that Finish pushes to the front. TriedUntilTaken answers Yes to
        // two retry boxes and sends three bodies, while GivenUp answers No once and keeps the
        // copy.
        boxes.Answers = row.answers;
        bool saysNotSent = false;
        QByteArray message;
        const QWidget* examWindow = nullptr;
        onRun = [&](TExamForm& form) {
            examWindow = &form;
            // The launch reply is in; the faults are for the results.
            server.SetFaultFor(row.fault, row.faultyReplies);
            Finish(form);
            saysNotSent = PageSaysNotSent(form);
            // Read after Finish, so it holds the results message. Every sent body and the kept
            // copy must equal it.
            message = interaction.RequestStream().Bytes();
        };

        EXPECT_TRUE(Launch()) << row.name;

        const std::vector<QByteArray> bodies = BodiesOf(TestServerRequest::SendExamResults);
        ASSERT_EQ(bodies.size(), row.bodies) << row.name;
        for (const QByteArray& body : bodies)
            EXPECT_EQ(body, message) << row.name;
        // The extra box is End's question at index 0, so the expected boxes start at index 1.
        ASSERT_EQ(boxes.Requests.size(), row.boxes.size() + 1) << row.name;
        for (size_t box = 0; box < row.boxes.size(); ++box) {
            EXPECT_EQ(QString(boxes.Requests[box + 1].Text).remove(u'\r'), row.boxes[box]) << row.name;
            EXPECT_EQ(boxes.Requests[box + 1].Owner, examWindow) << row.name << ": on the window the candidate sees";
        }
        EXPECT_EQ(saysNotSent, !row.taken) << row.name;
        QFile copy(SavedCopy());
        ASSERT_EQ(copy.exists(), !row.taken) << row.name;
        if (!row.taken) {
            ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << row.name;
            EXPECT_EQ(copy.readAll(), message) << row.name;
            // The kept copy and its folder must grant no read to group or others, and the folder
            // no execute to others.
            EXPECT_EQ(copy.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0) << row.name;
            EXPECT_EQ(QFileInfo(TQorNetworkInteraction::UnsentResultsFolder()).permissions()
                    & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther),
                0)
                << row.name;
        }
    }
}

TEST_F(LaunchExamTest, ACopyThatCannotBeSavedIsShown)
{
    // A plain file set as XDG_DATA_HOME stops the unsent-results folder from being created. Code
    // 130 makes the interaction try to keep a copy, so the third box is the file error, shown on
    // the exam window.
    QFile blocker(dataHome.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    environment.Set("XDG_DATA_HOME", blocker.fileName());
    server.SetResultsCode(130);
    const QWidget* examWindow = nullptr;
    onRun = [&](TExamForm& form) {
        examWindow = &form;
        Finish(form);
    };

    EXPECT_TRUE(Launch());

    ASSERT_EQ(boxes.Requests.size(), 3u);
    EXPECT_EQ(boxes.Requests[1].Text, kNotSavedOnServer);
    EXPECT_TRUE(boxes.Requests[2].Text.startsWith(QStringLiteral("Cannot create file"))) << boxes.Requests[2].Text.toStdString();
    EXPECT_EQ(boxes.Requests[2].Flags, MB_ICONERROR);
    EXPECT_EQ(boxes.Requests[2].Owner, examWindow);
}

TEST_F(LaunchExamTest, TheExamWindowsLoopOutlivesTheResultsRequest)
{
    // Asserted first so the test runs with quitting on the last window's close turned on.
    ASSERT_TRUE(QApplication::quitOnLastWindowClosed());
    bool closedFromTheLoop = false;
    bool visibleAfterTheResults = false;
    // The runner enters the window's own modal loop. The first timer finishes the attempt from
    // inside it, and the second closes the window with End. closedFromTheLoop then proves the loop
    // was still running after the results were sent.
    onRun = [&](TExamForm& form) {
        QTimer::singleShot(0, &form, [&] {
            Finish(form);
            visibleAfterTheResults = form.isVisible();
            QTimer::singleShot(0, &form, [&] {
                closedFromTheLoop = true;
                form.acEnd->trigger();
            });
        });
        form.ShowModal();
    };

    EXPECT_TRUE(Launch());

    EXPECT_TRUE(visibleAfterTheResults);
    EXPECT_TRUE(closedFromTheLoop) << "the loop ended before the window was closed";
    EXPECT_EQ(BodiesOf(TestServerRequest::SendExamResults).size(), 1u);
    EXPECT_TRUE(mainWindow.isVisible());
}

} // namespace
