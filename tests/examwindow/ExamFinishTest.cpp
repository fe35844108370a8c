/*
 * Drives TExamForm through the end of an attempt under gtest and checks what leaves it: the result
 * message written to the request stream, the score report and results page, the timer label, the
 * review views and the objects left behind. ExamFinishTest builds each form with fixed wall and
 * monotonic clocks, a draw that always takes its last option, a fixed computer name and a
 * candidate. It also records each end-exam callback together with the request bytes at that
 * moment. Each test loads launch data from the support builders through LoadExamFromStream, then
 * acts through the form's actions, queued message-box answers and direct timer ticks. Sent results
 * are read back through DecodeResultMessage against the entry record that built them.
 */
#include "examwindow/CustomScoreReport.h"
#include "examwindow/ExamFormUnit.h"
#include "examwindow/ItemReview.h"
#include "examwindow/ScoreReportFrameUnit.h"

#include "foundation/QorStream.h"
#include "platform/ComputerName.h"
#include "platform/richtext/RVFWriter.h"
#include "platform/richtext/RichView.h"
#include "tests/examwindow/ScoreReportFixtures.h"
#include "tests/support/Bytes.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/LaunchDataBuilder.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/RVFFixtures.h"
#include "tests/support/ReportTemplateBuilder.h"
#include "tests/support/ResultMessageDecoder.h"
#include "views/CaseStudyViewFrameUnit.h"
#include "views/ExhibitRecords.h"
#include "views/MultipleChoiceViewFrameUnit.h"
#include "views/DropAndConnectViewFrameUnit.h"
#include "views/QorManagerFrameCollection.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Gives a settings word with only bit n set; the tests OR these together to build an entry's
// settings.
constexpr int32_t Bit(int n)
{
    return int32_t(1) << n;
}

// 2026-12-12 10:00.
constexpr TDateTime kEndMoment = 46368.0 + 10.0 / 24.0;

// A single-answer choice item in section 1 worth the given points. The tests treat checking choice
// 1 as the right answer and choice 0 as a wrong one, as the scenario rows rely on.
TQuestionBuilder Choice(int32_t points)
{
    return TQuestionBuilder(qtMultipleChoiceSingle).Section(1).Complexity(points).Choices({ {}, {}, {} }, QStringLiteral("B"));
}

// A fill-in-the-blank item in section 1 worth the given points. Nothing in these tests fills it
// in, so it always stays unanswered and still counts in the total.
TQuestionBuilder Blank(int32_t points)
{
    return TQuestionBuilder(qtFillInTheBlank).Section(1).Complexity(points).Answers({ QStringLiteral("x") });
}

// Section 1 is declared with two items to match the two questions Load puts in its list.
TExamEntryBuilder Entry(int32_t settings, int32_t minutes = 1)
{
    TExamEntryBuilder entry;
    entry.Title(QStringLiteral("Ex")).Settings(settings).TimeLimit(minutes).Section(1, QStringLiteral("Net"), 2);
    return entry;
}

class ExamFinishTest : public ::testing::Test {
public:
    // The computer name source is global, so the destructor sets it back to null for the next
    // test.
    ExamFinishTest()
    {
        SetComputerNameSource([] { return QStringLiteral("PC1"); });
        Candidate.SetName(QStringLiteral("Ann"));
        NewForm();
    }
    ~ExamFinishTest() override { SetComputerNameSource(nullptr); }

    void NewForm()
    {
        // Each call replaces Form and destroys the earlier one, so a test can restart within its
        // body. The fixture's recorder, counters and Sent keep their values across the swap.
        Form = CreateQorForm<TExamForm>();
        Form->SetClock([] { return kEndMoment; });
        Form->SetMonotonicClock([this] { return Milliseconds; });
        // Always picking bound - 1 makes any random ordering the same on every run.
        Form->SetRandomDraw([](int bound) { return bound - 1; });
        Form->SetCurrentExamGUID(FilledGuid(0x11));
        Form->SetCandidateGUID(FilledGuid(0x22));
        Form->SetCandidate(&Candidate);
        Form->SetRequestStreamLink(&Request);
        // Copies the request bytes when the form reports the end, so Sent holds just what was
        // written by then. It also tells the form whether the server took the results, taken from
        // ServerTakes.
        Form->SetOnEndExam([this](QObject*) {
            ++Events;
            Sent = Request.Bytes();
            Form->SetResultsSent(ServerTakes);
        });
        // A fixed size keeps the label-fit checks and the screenshots the same from run to run.
        Form->resize(1028, 643);
    }

    void Load(int32_t settings, int32_t minutes = 1)
    {
        // EntryBuilder is kept so Decoded can read the message back against the same entry record.
        EntryBuilder = Entry(settings, minutes);
        const QByteArray data = TLaunchDataBuilder(EntryBuilder)
                                    .Properties(TFilePropertiesBuilder().Exam(QStringLiteral("70-1"), QStringLiteral("Ex")).PassingScore(700))
                                    .List()
                                    .Question(Choice(5), 0, 0)
                                    .Question(Blank(3), 0, 1)
                                    .Bytes();
        TMemoryStream stream(data);
        // An ASSERT inside a void helper only returns from Load; the calling test goes on
        // afterwards unless it checks for a fatal failure.
        ASSERT_TRUE(Form->LoadExamFromStream(stream, false));
    }

    // Checks choice 1 of the shown choice view, which is the right answer for Choice items.
    void AnswerShownChoice() { Form->FrameCollection()->MultipleChoiceViewFrame()->SetChoiceChecked(1, true); }

    // Passes false as the case-study flag; the case-study tests call DecodeResultMessage with true
    // instead.
    TDecodedResult Decoded() const { return DecodeResultMessage(Sent, EntryBuilder.Record(), false); }

    TClientStoreFixture Store;
    // Shared by every form a test builds, so tests that renew the form clear its Requests
    // themselves.
    TMessageBoxRecorder Boxes;
    TCandidate Candidate;
    TMemoryStream Request;
    // The value the monotonic clock returns. Tests set it before acting to fake elapsed time; for
    // example, 75'400 at the end of an exam loaded at 0 gives 75 seconds.
    int64_t Milliseconds = 0;
    int Events = 0;
    // The value handed to SetResultsSent in the end callback; false makes the results page report
    // that the results were not saved.
    bool ServerTakes = true;
    QByteArray Sent;
    TExamEntryBuilder EntryBuilder;
    // Declared last so it is destroyed first, before the candidate and the request stream it
    // points to.
    std::unique_ptr<TExamForm> Form;
};

// XORs each byte with the low eight bits of its index, so a '0' (0x30) at index 1 becomes 0x31.
// The worked message carries its 32-character field in this form.
QByteArray Scrambled(const QByteArray& text)
{
    QByteArray scrambled = text;
    for (qsizetype index = 0; index < scrambled.size(); ++index)
        scrambled[index] = char(scrambled[index] ^ char(index & 0xFF));
    return scrambled;
}

// Writes the value through WriteInteger, so the expected length prefix has whatever byte form the
// form's own writer gives.
QByteArray Int32(int32_t value)
{
    TMemoryStream stream;
    WriteInteger(value, stream);
    return stream.Bytes();
}

TEST_F(ExamFinishTest, WritesTheWorkedResultMessageByteForByte)
{
    Load(0);
    AnswerShownChoice();
    // The end comes 75.4 seconds after the load on the monotonic clock; ElapsedSec below expects
    // 75, with the part second dropped.
    Milliseconds = 75'400;
    Boxes.Answers = { IDYES };
    Form->acEnd->trigger();

    ASSERT_EQ(Events, 1);
    const TQuestionTableItem& shown = Form->QuestionTable().QuestionTableItem(0);
    // The expected bytes are built in the order the message is written. The parts that depend on
    // the shown item, its review string and its state, come from the same writers rather than
    // being spelled out.
    QByteArray expected;
    expected += QByteArray(16, '\x11');
    expected += HexBytes("04000000 FFFF 4579 06000000 FFFF 37312F32 05000000 FFFF 416F6C");
    expected += HexBytes("555555550DA4E640 555555550DA4E640 4B000000 BC020000 71020000 05000000 FFFF 504233");
    expected += HexBytes("22000000 FFFF") + Scrambled(QByteArray(32, '0'));
    expected += HexBytes("00 00 01000000 05000000 FFFF 4E6476 02000000 32000000 00");
    expected += EntryBuilder.Record();
    expected += HexBytes("00000000 00000000 00000000 01000000");
    expected += HexBytes("00000000 00000000 02000000 00000000 0000000000000000 0000000000000000");
    expected += HexBytes("14000000 00000000 00000000 00000000 01000000 00000000 00000000");
    expected += HexBytes("00 02000000 00000000 01000000");
    TMemoryStream review;
    WriteString(shown.ReviewString(), review);
    expected += HexBytes("05000000 00000000") + review.Bytes() + HexBytes("00 00 05000000 01");
    ASSERT_NE(shown.State(), nullptr);
    expected += Int32(int32_t(shown.State()->Size())) + shown.State()->Bytes();
    expected += HexBytes("00000000 01000000 00000000 01 00 03000000 00");
    expected += QByteArray(16, '\x22');
    // Comparing hex text rather than raw bytes makes a failure show where the two streams part.
    EXPECT_EQ(ToHex(Sent), ToHex(expected));

    const TDecodedResult result = Decoded();
    // The choice is worth 5 and the unanswered blank 3, so 5 of 8 points gives 625 on a 1000
    // scale. That is below the passing score of 700, so there is no grade, and one right of two
    // gives 50 percent.
    EXPECT_EQ(result.History.CandidateScore, 625);
    EXPECT_FALSE(result.History.Grade);
    EXPECT_FALSE(result.History.NotFinish);
    EXPECT_EQ(result.History.ElapsedSec, 75);
    EXPECT_EQ(result.History.CandidateName, QStringLiteral("Ann"));
    ASSERT_EQ(result.History.Sections.size(), 1u);
    EXPECT_EQ(result.History.Sections[0].QuestionCount, 2);
    EXPECT_EQ(result.History.Sections[0].PercentCorrect, 50);
    // The exam is not a case study, so no table count is expected.
    EXPECT_FALSE(result.TableCount.has_value());
    // After the end, the end action is relabelled as Exit and the results page is shown.
    EXPECT_EQ(Form->acEnd->text(), QStringLiteral("E&xit"));
    ASSERT_NE(Form->ResultsSentPage(), nullptr);
    EXPECT_TRUE(Form->ResultsSentPage()->isVisibleTo(Form.get()));
}

// One way of ending or trying to end. Events and Boxes are the expected callback and message-box
// counts, and NotFinish is the flag the sent message should carry.
struct TEndRow {
    const char* Name;
    std::function<void(ExamFinishTest&)> Act;
    int Events;
    bool NotFinish;
    int Boxes;
};

class ExamFinishEnding : public ExamFinishTest, public ::testing::WithParamInterface<TEndRow> { };

TEST_P(ExamFinishEnding, SendsOneMessageWithItsFlag)
{
    const TEndRow& row = GetParam();
    Load(Bit(9));
    row.Act(*this);
    EXPECT_EQ(Events, row.Events);
    EXPECT_EQ(int(Boxes.Requests.size()), row.Boxes);
    // When nothing was sent there is no message to decode, and the form must still be unfinished.
    if (row.Events == 0) {
        EXPECT_FALSE(Form->ExamFinishedFlag());
        return;
    }
    EXPECT_EQ(Decoded().History.NotFinish, row.NotFinish);
    // Whenever a result is sent, the timer must be stopped.
    EXPECT_FALSE(Form->TimerLocal->isActive());
}

// Fires the timer's timeout signal directly and synchronously, count times. With a one-minute
// limit, 60 ticks reach 0:00:00 and the 61st ends the time, as the label rows show.
void Tick(ExamFinishTest& test, int count)
{
    for (int tick = 0; tick < count; ++tick)
        QMetaObject::invokeMethod(test.Form->TimerLocal, "timeout", Qt::DirectConnection);
}

// Each row's Act drives the form. With no answer queued the end is not taken, as EndDeclined and
// CloseBoxDeclined show by sending nothing.
const TEndRow kEndRows[] = {
    { "EndConfirmed", [](ExamFinishTest& test) { test.Boxes.Answers = { IDYES }; test.Form->acEnd->trigger(); }, 1,
        false, 1 },
    { "EndDeclined", [](ExamFinishTest& test) { test.Form->acEnd->trigger(); }, 0, false, 1 },
    { "TimeOut", [](ExamFinishTest& test) { Tick(test, 61); }, 1, true, 1 },
    { "TimeOutWhileEndAsks",
        [](ExamFinishTest& test) {
            // Two answers are queued because a second box, the time-out notice, opens while the
            // end box is up. The Action times the exam out inside the end box, and the row expects
            // a single unfinished message, so the queued yes must not send a second one.
            test.Boxes.Answers = { IDOK, IDYES };
            test.Boxes.Actions = { [&test] { Tick(test, 61); } };
            test.Form->acEnd->trigger();
        },
        1, true, 2 },
    { "CloseBoxConfirmed",
        [](ExamFinishTest& test) {
            test.Boxes.Answers = { IDYES };
            // Closing the window asks to end, and a yes sends the attempt flagged unfinished. The
            // finished flag is already set when close returns.
            test.Form->close();
            EXPECT_TRUE(test.Form->ExamFinishedFlag());
        },
        1, true, 1 },
    { "CloseBoxDeclined", [](ExamFinishTest& test) { test.Form->close(); }, 0, false, 1 },
};

// The name lambda gives each instance its row's name, so failures point at the row.
INSTANTIATE_TEST_SUITE_P(Rows, ExamFinishEnding, ::testing::ValuesIn(kEndRows),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ExamFinishTest, TimerLabelCountsDownAndTurnsRed)
{
    struct TRow {
        const char* Name;
        int32_t Minutes;
        int Ticks;
        // Null once the time is out: the box has come up instead.
        const char* Remaining;
        bool Red;
    };
    // Each tick takes a second off the limit. Four minutes less 59 ticks leaves 3:01 in the normal
    // colour, while 60 ticks leaves 3:00 and turns red, so red starts at three minutes left; a
    // one-minute exam is red from the start.
    const TRow rows[] = {
        { "OneMinuteLoaded", 1, 0, " 0:01:00", true },
        { "OneMinuteFirstTick", 1, 1, " 0:00:59", true },
        { "OneMinuteLastSecond", 1, 60, " 0:00:00", true },
        { "OneMinuteTimeOut", 1, 61, nullptr, false },
        { "FourMinutesAboveThreeLeft", 4, 59, " 0:03:01", false },
        { "FourMinutesThreeLeft", 4, 60, " 0:03:00", true },
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // Each row needs a fresh form, and the recorder outlives forms, so its requests are
        // cleared too.
        NewForm();
        Boxes.Requests.clear();
        Load(Bit(9), row.Minutes);
        // Shown so the label has real geometry for the fit checks below.
        Form->show();
        Tick(*this, row.Ticks);
        // Lets the label take its new look before it is measured.
        QApplication::processEvents();
        // A null Remaining marks the time-out row, where the notice box takes the place of the
        // label checks.
        if (!row.Remaining) {
            ASSERT_EQ(Boxes.Requests.size(), 1u);
            EXPECT_EQ(Boxes.Requests[0].Text, QStringLiteral("Your time has expired. Press OK to end the exam."));
            EXPECT_FALSE(Form->TimerLocal->isActive());
            continue;
        }
        EXPECT_TRUE(Boxes.Requests.empty());
        EXPECT_TRUE(Form->TimerLocal->isActive());
        EXPECT_EQ(Form->TimerStaticText->text(), QStringLiteral("Time Remaining: ") + QLatin1String(row.Remaining));
        const QLabel& label = *Form->TimerStaticText;
        EXPECT_EQ(label.palette().color(QPalette::WindowText),
            row.Red ? QColor(Qt::red) : Form->palette().color(QPalette::WindowText));
        // The label keeps the form's font, its text must fit its contents rect, and the label must
        // stay inside its parent.
        EXPECT_EQ(label.font(), Form->font());
        EXPECT_LE(QFontMetrics(label.font()).horizontalAdvance(label.text()), label.contentsRect().width());
        EXPECT_LE(label.geometry().right(), label.parentWidget()->width());
    }
}

TEST_F(ExamFinishTest, ResultsPageSaysSoWhenTheServerDidNotTakeThem)
{
    Load(0);
    // With the server refusing, the end callback passes false to SetResultsSent.
    ServerTakes = false;
    Boxes.Answers = { IDYES };
    Form->acEnd->trigger();
    ASSERT_NE(Form->ResultsSentPage(), nullptr);
    EXPECT_FALSE(Form->TimerLocal->isActive());
    const TRVDocument& page = Form->ResultsSentPage()->Document();
    bool saysNotSaved = false;
    // Any item of the page that starts with the refusal text will do; the test does not fix its
    // position in the page.
    for (int item = 0; item < page.ItemCount(); ++item)
        saysNotSaved = saysNotSaved || page.Items[size_t(item)].Text.startsWith(QStringLiteral("Can not save"));
    EXPECT_TRUE(saysNotSaved);
}

TEST_F(ExamFinishTest, WithoutTheTimerTheElapsedTimeComesFromTheMonotonicClock)
{
    // The load happens at 5 s and the end at 3605 s. The 3600 s sent shows the elapsed time comes
    // from the two clock readings, since the timer is not running.
    Milliseconds = 5'000;
    Load(0);
    EXPECT_FALSE(Form->TimerLocal->isActive());
    Milliseconds = 3'605'000;
    Boxes.Answers = { IDYES };
    Form->acEnd->trigger();
    EXPECT_EQ(Decoded().History.ElapsedSec, 3600);
    // The exam date is the wall clock's reading, not anything derived from the monotonic one.
    EXPECT_EQ(Decoded().History.ExamDate, kEndMoment);
}

} // namespace

namespace {

class ExamFinishCaseStudyTest : public ExamFinishTest {
public:
    // Each set is its own list with the given time limit and one choice item; the set number is
    // passed as the third argument of Question.
    void LoadSets(int sets, int32_t timeLimit)
    {
        EntryBuilder = TExamEntryBuilder();
        EntryBuilder.CaseStudy().Title(QStringLiteral("Plant")).Settings(Bit(9));
        TLaunchDataBuilder data(EntryBuilder);
        data.Properties(TFilePropertiesBuilder().CaseStudy().Exam(QStringLiteral("70-2"), QStringLiteral("Plant")));
        for (int set = 0; set < sets; ++set)
            data.List(timeLimit).Question(Choice(5), 0, set);
        TMemoryStream stream(data.Bytes());
        ASSERT_TRUE(Form->LoadExamFromStream(stream, false));
    }
};

TEST_F(ExamFinishCaseStudyTest, ThreeSetsSendACountBeforeTheirTablesAndNoSections)
{
    // Three 10-minute sets with one end box each, so three yes answers end the sets one after
    // another, and the last one ends the exam.
    LoadSets(3, 10);
    Boxes.Answers = { IDYES, IDYES, IDYES };
    for (int set = 0; set < 3; ++set) {
        EXPECT_EQ(Form->QuestionsetIndex(), set);
        AnswerShownChoice();
        Form->acEnd->trigger();
    }
    ASSERT_EQ(Events, 1);
    // The first box asks to end the set; the last asks to end the exam.
    EXPECT_EQ(Boxes.Requests[0].Text, QStringLiteral("Are you sure you want to end the question set?"));
    EXPECT_EQ(Boxes.Requests[2].Text, QStringLiteral("Are you sure you want to end the exam?"));
    const TDecodedResult result = DecodeResultMessage(Sent, EntryBuilder.Record(), true);
    EXPECT_EQ(result.TableCount, 3);
    ASSERT_EQ(result.Tables.size(), 3u);
    for (const TDecodedTable& table : result.Tables)
        EXPECT_EQ(table.Items.at(0).UserScore, 5);
    EXPECT_TRUE(result.History.Sections.empty());
    // Each set's only item is answered right, 15 of 15 points, giving 1000. A case study sends
    // tables but no sections.
    EXPECT_EQ(result.History.CandidateScore, 1000);
    EXPECT_FALSE(result.History.NotFinish);
}

TEST_F(ExamFinishCaseStudyTest, TimeOutOfAnEarlierSetWhileEndAsksMovesOnAndIgnoresYes)
{
    // There are two one-minute sets, and the 61 ticks run inside the end box of the first set, so
    // that set times out first. The form must move on to set 1 with a zero elapsed time and a
    // running timer, and keep set 0's answer. The late yes must not end set 1 or send anything.
    LoadSets(2, 1);
    AnswerShownChoice();
    Boxes.Answers = { IDOK, IDYES };
    Boxes.Actions = { [this] { Tick(*this, 61); } };
    Form->acEnd->trigger();
    ASSERT_EQ(Boxes.Requests.size(), 2u);
    EXPECT_EQ(Boxes.Requests[1].Text, QStringLiteral("Your time has expired. Press OK to end the question set."));
    EXPECT_EQ(Form->QuestionsetIndex(), 1);
    EXPECT_FALSE(Form->ExamFinishedFlag());
    EXPECT_TRUE(Form->TimerLocal->isActive());
    EXPECT_EQ(Form->ElapsedTimeSec(), 0);
    EXPECT_EQ(Form->GetQuestionTableItemCollection(0).QuestionTableItem(0).UserScore(), 5);
    EXPECT_EQ(Events, 0);
    EXPECT_FALSE(Form->NotFinish());
}

TEST_F(ExamFinishTest, AFailingTemplateStillSendsAndShowsItsErrorAfterwards)
{
    // TMPDIR points to a private temporary directory, so the test can check that the template's
    // files are all gone at the end.
    QTemporaryDir temp;
    TEnvironmentScope environment;
    environment.Set("TMPDIR", temp.path());
    TCustomScoreReport report;
    // Besides index.htm, the folder carries a file named to climb above it; the test expects an
    // error box for this template.
    TMemoryStream folder(TFolderRecordBuilder(QStringLiteral("rep"))
                             .File(QStringLiteral("index.htm"), "<%EXAM_NAME%>")
                             .File(QStringLiteral("../escape.htm"), "x")
                             .Record());
    report.LoadFromStream(folder);
    report.SetEnabled(true);
    Form->SetCustomScoreReportLink(&report);
    Load(Bit(8));
    Boxes.Answers = { IDYES };
    int eventsWhenErrorShown = -1;
    // WhileOpen sees each box as it opens. The event count at the error box shows the result went
    // out before the error was shown.
    Boxes.WhileOpen = [&](const TMessageBoxRequest& request) {
        if ((request.Flags & MB_ICONERROR) == MB_ICONERROR)
            eventsWhenErrorShown = Events;
    };
    Form->acEnd->trigger();
    EXPECT_EQ(Events, 1);
    EXPECT_EQ(eventsWhenErrorShown, 1);
    // Two boxes: the end confirmation and the error.
    EXPECT_EQ(Boxes.Requests.size(), 2u);
    EXPECT_EQ(Form->ViewState(), vsScoreReport);
    // Nothing was answered, so the score is 0.
    EXPECT_EQ(Decoded().History.CandidateScore, 0);
    EXPECT_TRUE(QDir(temp.path()).isEmpty());
    // The built-in rich-text report is filled in instead.
    EXPECT_GT(Form->ScoreReportFrame()->ScoreReportRichView()->Document().ItemCount(), 0);
}

} // namespace

namespace {

TEST_F(ExamFinishTest, Screenshots)
{
    // Runs only when QOR_SCREENSHOT_DIR names a folder; otherwise it is skipped, so normal runs
    // write no files.
    if (qEnvironmentVariableIsEmpty("QOR_SCREENSHOT_DIR"))
        GTEST_SKIP() << "QOR_SCREENSHOT_DIR is not set";
    const QDir folder(qEnvironmentVariable("QOR_SCREENSHOT_DIR"));
    QDir().mkpath(folder.path());
    // Shows the form, answers right, ends with a yes, and lets pending paint and layout events run
    // before the grab.
    const auto finish = [this](TExamForm& form) {
        form.show();
        form.FrameCollection()->MultipleChoiceViewFrame()->SetChoiceChecked(1, true);
        Boxes.Answers = { IDYES };
        form.acEnd->trigger();
        QApplication::processEvents();
    };

    Load(Bit(9));
    finish(*Form);
    EXPECT_TRUE(Form->grab().save(folder.filePath(QStringLiteral("exam-results-sent.png"))));

    // The second form adds the setting that leads to the score report and 754 s elapsed, so both
    // end pages are captured.
    NewForm();
    Load(Bit(8) | Bit(9));
    Milliseconds = 754'000;
    finish(*Form);
    EXPECT_EQ(Form->ViewState(), vsScoreReport);
    EXPECT_TRUE(Form->grab().save(folder.filePath(QStringLiteral("exam-score-report.png"))));
}

} // namespace

namespace {

TEST_F(ExamFinishTest, UnlinkedPeopleGiveAnEmptyNameAndNoGroup)
{
    // With no candidate linked the form must still end: the sent name is empty and only the end
    // box appears.
    Form->SetCandidate(nullptr);
    Load(Bit(8));
    Boxes.Answers = { IDYES };
    Form->acEnd->trigger();
    ASSERT_EQ(Events, 1);
    EXPECT_TRUE(Decoded().History.CandidateName.isEmpty());
    EXPECT_EQ(Form->ViewState(), vsScoreReport);
    EXPECT_EQ(Boxes.Requests.size(), 1u);
}

} // namespace

namespace {

// The views open their windows once the click has been handled; this runs
// that queued opening, and with it the window's own loop.
void RunQueuedCalls()
{
    // sendPostedEvents with no type leaves deferred deletes alone, so a second, explicit call
    // delivers them. This way windows closed during the run are destroyed and QPointers to them
    // read null.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Wraps text as one line of a rich-text document and returns the RVF bytes the question builder
// takes.
QByteArray Doc(const QString& text)
{
    TRVDocument document;
    document.AddNL(text, 0, 0);
    return WriteRVF(document);
}

class ExamFinishViewWindowTest : public ExamFinishTest {
public:
    // One question in one list, or each question in a list of its own
    // with a limit of one minute (a case-study entry).
    void LoadQuestions(TExamEntryBuilder entry, const std::vector<TQuestionBuilder>& questions)
    {
        EntryBuilder = std::move(entry);
        TLaunchDataBuilder data(EntryBuilder);
        data.Properties(TFilePropertiesBuilder().Exam(QStringLiteral("70-4"), QStringLiteral("Ex")));
        // A single question goes into one list with the default limit; with several questions,
        // each opens its own one-minute list.
        if (questions.size() == 1)
            data.List();
        for (const TQuestionBuilder& question : questions) {
            if (questions.size() > 1)
                data.List(1);
            data.Question(question);
        }
        TMemoryStream stream(data.Bytes());
        ASSERT_TRUE(Form->LoadExamFromStream(stream, false));
    }

    TMultipleChoiceViewFrame& View() const { return *Form->FrameCollection()->MultipleChoiceViewFrame(); }

    // Clicks a header button of the shown view; the time runs out inside
    // the window it opens.
    void TimeOutInsideWindowOf(const QString& button)
    {
        // The button is found by its object name, so a renamed button fails the ASSERT instead of
        // silently clicking nothing.
        auto* click = View().findChild<QPushButton*>(button);
        ASSERT_NE(click, nullptr);
        click->click();
        // Posted after the click's queued opening, this runs inside the window's own loop while
        // the window is still modal. It records the window before the ticks can close it.
        QTimer::singleShot(0, Form.get(), [this] {
            OpenWindow = QApplication::activeModalWidget();
            if (OpenWindow)
                OpenClass = QString::fromLatin1(OpenWindow->metaObject()->className());
            Tick(*this, 61);
        });
        RunQueuedCalls();
    }

    // A QPointer, so the test can see whether the window was destroyed.
    QPointer<QWidget> OpenWindow;
    QString OpenClass;
};

TEST_F(ExamFinishViewWindowTest, TimeOutInsideAnExhibitWindowEndsTheAttemptAndLeavesTheClearedView)
{
    LoadQuestions(Entry(Bit(9)),
        { Choice(5).Exhibit(QStringLiteral("Plan"), kExhibitGif, PictureBytes(TPictureFormat::Gif)) });
    AnswerShownChoice();
    TimeOutInsideWindowOf(QStringLiteral("ExhibitButton"));

    // The exhibit window was open when the time ran out, and afterwards it is gone with no modal
    // window left.
    EXPECT_EQ(OpenClass, QStringLiteral("TExhibitForm"));
    EXPECT_TRUE(OpenWindow.isNull());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_EQ(Events, 1);
    EXPECT_EQ(Boxes.Requests.size(), 1u);
    const TDecodedResult result = Decoded();
    EXPECT_TRUE(result.History.NotFinish);
    // The answer given before the exhibit was opened still counts.
    EXPECT_EQ(result.Tables.at(0).Items.at(0).UserScore, 5);
    // The finished attempt leaves the question view unloaded with the results page on show.
    EXPECT_FALSE(View().QuestionIsLoaded());
    EXPECT_TRUE(Form->ResultsSentPage()->isVisibleTo(Form.get()));
}

TEST_F(ExamFinishViewWindowTest, SetTimeOutInsideACaseStudyWindowShowsTheNextSetUntouched)
{
    TExamEntryBuilder entry;
    entry.CaseStudy().Title(QStringLiteral("Plant")).Settings(Bit(9));
    // Both questions share the case study; their texts differ so the next set can be told apart by
    // searching for "Second".
    const auto question = [](const QString& text) {
        return Choice(5)
            .Text(Doc(text), Doc(QStringLiteral("Because.")))
            .CaseStudy(QStringLiteral("Plant"), Doc(QStringLiteral("Two pumps.")));
    };
    LoadQuestions(std::move(entry), { question(QStringLiteral("First")), question(QStringLiteral("Second")) });
    AnswerShownChoice();
    TimeOutInsideWindowOf(QStringLiteral("CaseStudyButton"));

    EXPECT_EQ(OpenClass, QStringLiteral("TCaseStudyForm"));
    EXPECT_TRUE(OpenWindow.isNull());
    EXPECT_EQ(Events, 0);
    // Timing out a set inside the case-study window ends only that set: nothing is sent, set 1 is
    // shown unanswered, and the timer runs for it.
    EXPECT_EQ(Form->QuestionsetIndex(), 1);
    EXPECT_EQ(Form->GetQuestionTableItemCollection(0).QuestionTableItem(0).UserScore(), 5);
    EXPECT_TRUE(View().QuestionIsLoaded());
    EXPECT_TRUE(View().GetRichView()->SearchText(QStringLiteral("Second"), true, false));
    EXPECT_EQ(View().UserScore(), 0);
    EXPECT_TRUE(Form->TimerLocal->isActive());
}

TEST_F(ExamFinishViewWindowTest, TimeOutInsideAViewsWarningBoxEndsTheAttemptOnce)
{
    // A multiple-answer item limited to its count of right choices. After choice 1 is checked,
    // checking a further box brings up a warning box, request 0 below.
    LoadQuestions(Entry(Bit(9)),
        { TQuestionBuilder(qtMultipleChoiceMultiple)
                .Section(1)
                .Complexity(5)
                .Choices({ {}, {}, {} }, QStringLiteral("B"))
                .LimitRightChoiceCount() });
    AnswerShownChoice();
    // The time runs out while the warning is open, and the result must still be sent exactly once.
    Boxes.WhileOpen = [this](const TMessageBoxRequest& request) {
        if (request.Flags == MB_ICONWARNING)
            Tick(*this, 61);
    };
    // Takes the last unchecked box as the one to click.
    QAbstractButton* another = nullptr;
    for (QCheckBox* box : View().findChildren<QCheckBox*>())
        if (!box->isChecked())
            another = box;
    ASSERT_NE(another, nullptr);
    another->click();
    RunQueuedCalls();

    ASSERT_EQ(Boxes.Requests.size(), 2u);
    EXPECT_EQ(Boxes.Requests[0].Flags, MB_ICONWARNING);
    EXPECT_EQ(Events, 1);
    EXPECT_TRUE(Decoded().History.NotFinish);
    EXPECT_EQ(Decoded().Tables.at(0).Items.at(0).UserScore, 5);
    EXPECT_FALSE(View().QuestionIsLoaded());
}

} // namespace

namespace {

// How a scenario item is answered: not at all, with choice 1, or with choice 0.
enum class TAnswer { None, Right, Wrong };

struct TScoredItem {
    int32_t Points;
    TAnswer Answer;
    int32_t Section = 1;
};

std::vector<TScoredItem> Repeated(int count, const TScoredItem& item)
{
    return std::vector<TScoredItem>(size_t(count), item);
}

// Takes first by value and appends second to it, so the caller's vectors are left as they were.
std::vector<TScoredItem> Joined(std::vector<TScoredItem> first, const std::vector<TScoredItem>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// PassingScore and Score are on the 1000 scale the results carry.
struct TScenarioRow {
    const char* Name;
    std::vector<TScoredItem> Items;
    std::vector<int32_t> EntrySections;
    int32_t PassingScore;
    int32_t Score;
    bool Passed;
    // Count and percent of each entry section, in the entry's order.
    std::vector<std::pair<int32_t, int32_t>> SectionRows;
};

class ExamFinishScenario : public ExamFinishTest, public ::testing::WithParamInterface<TScenarioRow> { };

TEST_P(ExamFinishScenario, ScoresGradesAndSectionsInTheSentResult)
{
    const TScenarioRow& row = GetParam();
    EntryBuilder = TExamEntryBuilder();
    EntryBuilder.Title(QStringLiteral("Ex")).Settings(0);
    // Each entry section is declared with the number of items in it, so a listed section with no
    // items gets a count of 0.
    for (const int32_t section : row.EntrySections) {
        const auto inSection = std::count_if(
            row.Items.begin(), row.Items.end(), [section](const TScoredItem& item) { return item.Section == section; });
        EntryBuilder.Section(section, QStringLiteral("S%1").arg(section), int32_t(inSection));
    }
    TLaunchDataBuilder data(EntryBuilder);
    data.Properties(
            TFilePropertiesBuilder().Exam(QStringLiteral("70-5"), QStringLiteral("Ex")).PassingScore(row.PassingScore))
        .List();
    for (const TScoredItem& item : row.Items)
        data.Question(Choice(item.Points).Section(item.Section));
    TMemoryStream stream(data.Bytes());
    ASSERT_TRUE(Form->LoadExamFromStream(stream, false));

    // Items are answered in order, moving on after each one, and CurrentQuestionIndex must follow
    // the position.
    for (size_t position = 0; position < row.Items.size(); ++position) {
        ASSERT_EQ(Form->CurrentQuestionIndex(), int(position));
        if (row.Items[position].Answer != TAnswer::None)
            Form->FrameCollection()->MultipleChoiceViewFrame()->SetChoiceChecked(
                row.Items[position].Answer == TAnswer::Right ? 1 : 0, true);
        Form->acNextItem->trigger();
    }
    Boxes.Answers = { IDYES };
    Form->acEnd->trigger();

    ASSERT_EQ(Events, 1);
    const TDecodedResult result = Decoded();
    EXPECT_EQ(result.History.CandidateScore, row.Score);
    EXPECT_EQ(result.History.Grade, row.Passed);
    EXPECT_EQ(result.History.PassingScore, row.PassingScore);
    EXPECT_FALSE(result.History.NotFinish);
    std::vector<std::pair<int32_t, int32_t>> sections;
    for (const TDecodedSection& section : result.History.Sections)
        sections.emplace_back(section.QuestionCount, section.PercentCorrect);
    EXPECT_EQ(sections, row.SectionRows);
    ASSERT_EQ(result.Tables.size(), 1u);
    ASSERT_EQ(result.Tables[0].Items.size(), row.Items.size());
    // Each unanswered item must be marked incomplete in the sent table.
    for (size_t position = 0; position < row.Items.size(); ++position)
        EXPECT_EQ(result.Tables[0].Items[position].Incomplete, row.Items[position].Answer == TAnswer::None)
            << position;
    EXPECT_EQ(Form->ViewState(), vsScoreReport);
    EXPECT_TRUE(Form->ResultsSentPage()->isVisibleTo(Form.get()));
}

// Scores are the points answered right out of all points, on 1000. The rows expect halves to go to
// the even neighbour: 1 of 16 is 62.5 giving 62, 203 of 400 is 507.5 giving 508, and a percent of
// 62.5 gives 62. Only answered items score, so 3 of 8 gives 375, and with no points at stake a
// passing score of 0 still passes.
const TScenarioRow kScenarioRows[] = {
    { "AllRight", Repeated(2, { 5, TAnswer::Right }), { 1 }, 700, 1000, true, { { 2, 100 } } },
    { "OneOfSixteen", { { 1, TAnswer::Right }, { 15, TAnswer::Wrong } }, { 1 }, 700, 62, false, { { 2, 50 } } },
    { "TwoHundredThreeOfFourHundred", { { 203, TAnswer::Right }, { 197, TAnswer::Wrong } }, { 1 }, 500, 508, true,
        { { 2, 50 } } },
    { "IncompleteAndASectionWithoutItems", { { 5, TAnswer::None }, { 3, TAnswer::Right } }, { 1, 2 }, 700, 375,
        false, { { 2, 50 }, { 0, 0 } } },
    { "FifteenOfTwentyFour", Joined(Repeated(15, { 1, TAnswer::Right }), Repeated(9, { 1, TAnswer::Wrong })), { 1 },
        700, 625, false, { { 24, 62 } } },
    { "WorthlessItemsPassAtZero", Repeated(2, { 0, TAnswer::None }), { 1 }, 0, 0, true, { { 2, 100 } } },
};

INSTANTIATE_TEST_SUITE_P(Rows, ExamFinishScenario, ::testing::ValuesIn(kScenarioRows),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace

namespace {

// The parameter decides whether Bit(6) is in the settings.
class ExamFinishAfterTest : public ExamFinishTest, public ::testing::WithParamInterface<bool> {
public:
    // A case-study exam of two sets of two items, ended set by set with
    // the first item of each answered right and the second of the first
    // answered wrong.
    void FinishTwoSets(int32_t settings)
    {
        EntryBuilder = TExamEntryBuilder();
        EntryBuilder.CaseStudy().Title(QStringLiteral("Plant")).Settings(settings);
        TLaunchDataBuilder data(EntryBuilder);
        data.Properties(TFilePropertiesBuilder().CaseStudy().Exam(QStringLiteral("70-6"), QStringLiteral("Plant")));
        for (int set = 0; set < 2; ++set)
            data.List().Question(Choice(5), 0, 2 * set).Question(Choice(5), 0, 2 * set + 1);
        TMemoryStream stream(data.Bytes());
        ASSERT_TRUE(Form->LoadExamFromStream(stream, false));
        Form->show();
        // Two yes answers, one for each set's end.
        Boxes.Answers = { IDYES, IDYES };
        AnswerShownChoice();
        Form->acNextItem->trigger();
        // Item 1 of set 0 gets choice 0, the wrong one, and item 1 of set 1 is left unanswered.
        View().SetChoiceChecked(0, true);
        Form->acEnd->trigger();
        AnswerShownChoice();
        Form->acEnd->trigger();
        ASSERT_EQ(Events, 1);
        ASSERT_EQ(Boxes.Requests.size(), 2u);
    }

    TMultipleChoiceViewFrame& View() const { return *Form->FrameCollection()->MultipleChoiceViewFrame(); }

    void ExpectShownItem(int set, int position, bool correct) const
    {
        SCOPED_TRACE(testing::Message() << "set " << set << ", item " << position);
        EXPECT_EQ(Form->QuestionsetIndex(), set);
        EXPECT_EQ(Form->CurrentQuestionIndex(), position);
        EXPECT_TRUE(View().QuestionIsLoaded());
        EXPECT_TRUE(View().AnswerIsVisible());
        // The show-answer button must exist exactly when the parameter added Bit(6).
        EXPECT_EQ(View().ShowAnswerButton() != nullptr, GetParam());
        EXPECT_TRUE(Form->UserResponseStaticText->text().endsWith(correct ? u"(Correct)" : u"(Incorrect)"));
        // In both sets the first cell is right and the second is not: wrong in set 0, unanswered
        // in set 1.
        for (int cell = 0; cell < 2; ++cell)
            EXPECT_EQ(Form->ItemReview()->GetReviewItem(cell)->IsCorrect, cell == 0) << cell;
    }
};

TEST_P(ExamFinishAfterTest, ReviewCrossesTheSetsWithAnswersShownAndExitCloses)
{
    FinishTwoSets(Bit(3) | Bit(8) | (GetParam() ? Bit(6) : 0));
    EXPECT_EQ(Form->ViewState(), vsScoreReport);
    EXPECT_EQ(Form->acEnd->text(), QStringLiteral("E&xit"));

    // Selecting cell 0 in review shows set 1's first item; previous crosses back to set 0's last
    // item, and next returns.
    Form->acReview->trigger();
    EXPECT_EQ(Form->ViewState(), vsCaseStudyReview);
    Form->ItemReview()->OnItemReviewSelect()(Form->ItemReview(), 0);
    ExpectShownItem(1, 0, true);
    ASSERT_TRUE(Form->acPreviousItem->isEnabled());
    Form->acPreviousItem->trigger();
    ExpectShownItem(0, 1, false);
    ASSERT_TRUE(Form->acNextItem->isEnabled());
    Form->acNextItem->trigger();
    ExpectShownItem(1, 0, true);

    // Exit closes the form without asking again and sends nothing more.
    Form->acEnd->trigger();
    EXPECT_EQ(Boxes.Requests.size(), 2u);
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(Events, 1);
}

INSTANTIATE_TEST_SUITE_P(ViewAnswers, ExamFinishAfterTest, ::testing::Bool(),
    [](const auto& info) { return std::string(info.param ? "WithBitSix" : "WithoutBitSix"); });

} // namespace

namespace {

TEST_F(ExamFinishTest, TheResultGoesOutBeforeTheReportIsBuiltWhichFallsBackToTheBuiltInOne)
{
    QTemporaryDir temp;
    TEnvironmentScope environment;
    environment.Set("TMPDIR", temp.path());
    struct Row
    {
        const char* name;
        bool withTemplate;
        bool webViewThrows;
        size_t boxes;
    };
    // boxes counts the end box, plus one error box when making the web view throws.
    const Row rows[] = {
        { "BuiltIn", false, false, 1 },
        { "TemplateWithoutWebView", true, false, 1 },
        { "TemplateWhoseWebViewFails", true, true, 2 },
    };
    for (const Row& row : rows) {
        NewForm();
        TCustomScoreReport report;
        if (row.withTemplate) {
            TMemoryStream folder(
                TFolderRecordBuilder(QStringLiteral("rep")).File(QStringLiteral("index.htm"), "<%EXAM_NAME%>").Record());
            report.LoadFromStream(folder);
            report.SetEnabled(true);
        }
        Form->SetCustomScoreReportLink(&report);
        bool reportBuiltWhenSent = true;
        // Replaces the fixture's callback to check that the score report is still empty when the
        // result goes out.
        Form->SetOnEndExam([&](QObject*) {
            ++Events;
            reportBuiltWhenSent = Form->ScoreReportFrame()->ScoreReportRichView()->Document().ItemCount() > 0;
        });
        int eventsWhenWebViewMade = -1;
        // The scope swaps in a maker for the report's browser. It records the event count when
        // asked, then either returns no browser or throws.
        const TScoreReportBrowserMakerScope maker([&](QWidget*) -> TScoreReportBrowser* {
            eventsWhenWebViewMade = Events;
            if (row.webViewThrows)
                throw Exception(QStringLiteral("No web view"));
            return nullptr;
        });
        Events = 0;
        Boxes.Requests.clear();
        Load(Bit(8));
        Boxes.Answers = { IDYES };
        Form->acEnd->trigger();

        EXPECT_EQ(Events, 1) << row.name;
        EXPECT_FALSE(reportBuiltWhenSent) << row.name;
        // Only a template asks for a web view, and only after the result has been sent.
        EXPECT_EQ(eventsWhenWebViewMade, row.withTemplate ? 1 : -1) << row.name;
        EXPECT_EQ(Form->ViewState(), vsScoreReport) << row.name;
        const TScoreReportFrame& frame = *Form->ScoreReportFrame();
        // In every row the built-in rich-text report ends up shown, with no browser.
        EXPECT_EQ(frame.CurrentWebBrowser(), nullptr) << row.name;
        EXPECT_TRUE(frame.ScoreReportRichView()->isVisibleTo(Form.get())) << row.name;
        EXPECT_GT(frame.ScoreReportRichView()->Document().ItemCount(), 0) << row.name;
        EXPECT_EQ(Boxes.Requests.size(), row.boxes) << row.name;
    }
}

TEST_F(ExamFinishTest, TheResultsPageGivesWayToReviewAndItemsAndComesBack)
{
    Load(Bit(3));
    Form->show();
    AnswerShownChoice();
    Boxes.Answers = { IDYES };
    Form->acEnd->trigger();
    TRichView* page = Form->ResultsSentPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());

    Form->acReview->trigger();
    EXPECT_EQ(Form->ViewState(), vsReview);
    EXPECT_FALSE(page->isVisible());
    EXPECT_TRUE(Form->ItemReview()->isVisible());
    // Selecting cell 1 in review shows that item in the question view and hides the results page;
    // the score report action brings the page back.
    Form->ItemReview()->OnItemReviewSelect()(Form->ItemReview(), 1);
    EXPECT_EQ(Form->ViewState(), vsQuestion);
    EXPECT_FALSE(page->isVisible());
    EXPECT_TRUE(Form->FrameCollection()->VisibleFrame()->isVisible());

    Form->acScoreReport->trigger();
    EXPECT_EQ(Form->ViewState(), vsScoreReport);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(Form->acEnd->text(), QStringLiteral("E&xit"));
    Form->acEnd->trigger();
    EXPECT_FALSE(Form->isVisible());
    EXPECT_FALSE(page->isVisible());
}

TEST_F(ExamFinishTest, TheLastTestletKeepsItsPagesForReview)
{
    EntryBuilder = TExamEntryBuilder();
    EntryBuilder.CaseStudy().Title(QStringLiteral("Plant")).Settings(Bit(3) | Bit(8));
    TTestletBuilder testlet;
    // A testlet with one page sits between the two choice items.
    testlet.Title(QStringLiteral("Pump station")).Page({ QStringLiteral("Facts"), Doc(QStringLiteral("Two pumps")), {} });
    TMemoryStream stream(TLaunchDataBuilder(EntryBuilder)
                             .Properties(TFilePropertiesBuilder().CaseStudy().Exam(QStringLiteral("70-7"), QStringLiteral("Plant")))
                             .List()
                             .Question(Choice(5))
                             .Testlet(testlet)
                             .Question(Choice(5))
                             .Bytes());
    ASSERT_TRUE(Form->LoadExamFromStream(stream, false));
    Form->show();
    Boxes.Answers = { IDYES, IDYES };
    // Two end presses, each answered yes, end the attempt with one message.
    Form->acEnd->trigger();
    Form->acEnd->trigger();
    ASSERT_EQ(Events, 1);

    Form->acReview->trigger();
    // Selecting cell 1 in review brings back the case-study view with the testlet's title and its
    // one page.
    Form->ItemReview()->OnItemReviewSelect()(Form->ItemReview(), 1);
    EXPECT_EQ(Form->ViewState(), vsCaseStudy);
    const TCaseStudyViewFrame& frame = *Form->CaseStudyFrame();
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(frame.CaseStudyTitle(), QStringLiteral("Pump station"));
    EXPECT_EQ(frame.PageCount(), 1);
}

// A drop-and-connect item whose correct answer joins its boxes many
// times over, its labels spread, and a choice item after it.
QByteArray DiagramExam(const TExamEntryBuilder& entry, int relationships)
{
    // Twenty boxes sit on a 10 by 2 grid, 70 apart across and 50 down, so box 13 is at (215, 55).
    TQuestionBuilder diagram(qtDropAndConnect);
    diagram.Section(1)
        .Complexity(3)
        .BoxSize(60, 30)
        .Connector(QStringLiteral("feeds"))
        .Connector(QStringLiteral("drives"), 1);
    for (int i = 0; i < 20; ++i)
        diagram.Box(QStringLiteral("Box %1").arg(i), { 5 + 70 * (i % 10), 5 + 50 * (i / 10) });
    // Relationship i joins box i % 20 to box (7i + 1) % 20 with connector i % 2, so i = 3 joins 3
    // to 2. Labels run 30 to a row, 40 apart, in rows 20 apart from 200, so i = 31 sits at (40,
    // 220); with 2000 relationships each pair repeats many times.
    for (int i = 0; i < relationships; ++i)
        diagram.Relationship(i % 20, (i * 7 + 1) % 20, i % 2, true, { 40 * (i % 30), 200 + 20 * (i / 30) });
    return TLaunchDataBuilder(entry)
        .Properties(TFilePropertiesBuilder().Exam(QStringLiteral("70-5"), QStringLiteral("Ex")))
        .List()
        .Question(diagram, 0, 0)
        .Question(Choice(5), 0, 1)
        .Bytes();
}

// Everything an exam window builds goes with it: after an attempt through
// a large correct diagram, its end and the review of its answers, no
// widget, window or object of the application is left beyond what the
// first exam of the program leaves (the objects Qt makes once).
TEST_F(ExamFinishTest, AnExamLeavesNothingBehindWhenItsWindowGoes)
{
    // The form is a child of client but made a window of its own, so any leftovers would also show
    // up as client children.
    QWidget client;
    client.show();
    std::vector<QPointer<QObject>> built;
    // One full attempt: load, move between items, end with yes, open review, show item 0 with its
    // answer, exit. It then destroys the form and flushes deferred deletes.
    const auto runExam = [&](int relationships) {
        Form = CreateQorForm<TExamForm>(&client);
        Form->setWindowFlags(Qt::Window);
        Form->SetCandidate(&Candidate);
        Form->SetRequestStreamLink(&Request);
        Form->SetOnEndExam([this](QObject*) { Form->SetResultsSent(true); });
        Form->resize(1028, 643);
        EntryBuilder = Entry(Bit(3) | Bit(6) | Bit(8), 30);
        TMemoryStream stream(DiagramExam(EntryBuilder, relationships));
        ASSERT_TRUE(Form->LoadExamFromStream(stream, false));
        Form->show();
        QCoreApplication::processEvents();
        TDropAndConnectViewFrame* view = Form->FrameCollection()->DropAndConnectViewFrame();
        // Guarded pointers to the form and the diagram view's pieces, kept to check that each one
        // is destroyed.
        built = { Form.get(), view, view->Engine(), view->Engine()->Canvas(), view->Engine()->LineLayer(),
            view->Engine()->ConnectForm() };
        Form->acNextItem->trigger();
        Form->acPreviousItem->trigger();
        Boxes.Answers = { IDYES };
        Form->acEnd->trigger();
        Form->acReview->trigger();
        Form->ItemReview()->OnItemReviewSelect()(Form->ItemReview(), 0);
        QCoreApplication::processEvents();
        EXPECT_TRUE(view->AnswerIsVisible());
        Form->acEnd->trigger();
        Form.reset();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // The fixture's form is dropped first, so it does not count in the baseline.
    Form.reset();
    // A small first run creates whatever Qt makes only once, so the counts taken after it form the
    // baseline.
    runExam(3);
    const qsizetype widgetsBefore = QApplication::allWidgets().size();
    const qsizetype applicationChildrenBefore = qApp->children().size();
    const qsizetype clientChildrenBefore = client.children().size();
    // The large run must leave the same counts, and built now holds that run's objects.
    runExam(2000);

    for (const QPointer<QObject>& object : built)
        EXPECT_TRUE(object.isNull());
    EXPECT_EQ(QApplication::allWidgets().size(), widgetsBefore);
    EXPECT_EQ(qApp->children().size(), applicationChildrenBefore);
    EXPECT_EQ(client.children().size(), clientChildrenBefore);
}

} // namespace
