#include "examdoc/ExamListContainer.h"
#include "examdoc/QorCandidateContainer.h"
#include "examdoc/QorQuestion.h"
#include "examwindow/ExamFormUnit.h"
#include "examwindow/ScoreReportFrameUnit.h"
#include "platform/layers/ScrollView32.h"
#include "platform/richtext/RichView.h"
#include "foundation/QorListView.h"
#include "foundation/QorStream.h"
#include "foundation/TreeViewEx.h"
#include "netclient/ConnectionStatusFormUnit.h"
#include "netclient/QorNetworkInteraction.h"
#include "netclient/QorServerRecords.h"
#include "platform/SQLiteDatabase.h"
#include "shell/CandidateSelectFormUnit.h"
#include "shell/MainFormUnit.h"
#include "tests/examwindow/ScoreReportFixtures.h"
#include "tests/shell/DialogTestSupport.h"
#include "tests/support/LaunchDataBuilder.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ReportTemplateBuilder.h"
#include "tests/support/ResultMessageDecoder.h"
#include "tools/testserver/TestServer.h"
#include "views/CreateATreeAnswerFrameUnit.h"
#include "views/DropAndConnectViewFrameUnit.h"
#include "views/FillInTheBlankViewFrameUnit.h"
#include "views/HotAreaViewFrameUnit.h"
#include "views/MultipleChoiceViewFrameUnit.h"
#include "views/QorManagerFrameCollection.h"
#include "views/SelectAndPlaceFormUnit.h"
#include "views/SelectAndPlaceViewFrameUnit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// How long a whole walk may take before the test counts it as hung.
constexpr int kWalkLimit = 20000;

std::function<void(QDialog&)> StudentBegins(const QString& group, const QString& student, const QString& password)
{
    return [=](QDialog& dialog) {
        auto& form = static_cast<TCandidateSelectForm&>(dialog);
        const int groupIndex = form.GroupComboBox->findText(group);
        form.GroupComboBox->setCurrentIndex(groupIndex);
        Q_EMIT form.GroupComboBox->activated(groupIndex);
        const int studentIndex = form.CandidateNameComboBox->findText(student);
        form.CandidateNameComboBox->setCurrentIndex(studentIndex);
        Q_EMIT form.CandidateNameComboBox->activated(studentIndex);
        form.PasswordEdit->setText(password);
        form.cmdBegin->click();
    };
}

// The squares of the demo exam's picture, by their middles.
constexpr QPoint kRedSquare(25, 25), kWhiteSquare(25, 75), kBlueSquare(125, 50);

QPoint Shown(TScrollView32& view, const QPoint& picturePoint)
{
    return view.BitmapToControl(QRect(picturePoint, QSize(1, 1))).topLeft();
}

// The placing window's answer, given by the dialog script: the red square
// onto the white one, or the aim on the blue square.
void PlacesOrAims(QDialog& dialog)
{
    auto& form = static_cast<TSelectAndPlaceForm&>(dialog);
    QWidget* viewport = form.ScrollView->viewport();
    if (form.QuestionType() == qtPointAndShoot) {
        QTest::mouseClick(viewport, Qt::LeftButton, {}, Shown(*form.ScrollView, kBlueSquare));
    } else {
        QTest::mousePress(viewport, Qt::LeftButton, {}, Shown(*form.ScrollView, kRedSquare));
        QTest::mouseMove(viewport, Shown(*form.ScrollView, kWhiteSquare));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, Shown(*form.ScrollView, kWhiteSquare));
    }
    form.OKButton->click();
}

// Opens the item's placing window, which the dialog script answers; select
// and place opens it only once the click is handled.
void OpenPlacingWindow(TPlacingViewFrame& frame)
{
    frame.OpenButton()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    EXPECT_FALSE(frame.SelectAndPlaceForm()->isVisible());
}

// Joins two boxes of the drop-and-connect item, from the first to the
// second, as the candidate does: a click, a Shift-click, and a click on the
// connector's row.
void Connect(TDropAndConnectViewFrame& frame, int from, int to)
{
    TDropAndConnectEngine& engine = *frame.Engine();
    QTest::mouseClick(&engine.BoxWidget(from), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseClick(&engine.BoxWidget(to), Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 10));
    TTreeViewEx& tree = *engine.ConnectForm()->ConnectionsTree;
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.NodeRect(tree.GetFirst()).center());
}

// The choice of a tree item's list with that caption.
PVirtualNode NodeCaptioned(const TCustomTreeViewEx& tree, const QString& caption)
{
    return tree.FindNode([&caption](PVirtualNode node) { return node->Data.Caption == caption; });
}

// Places choices with the Move button: each under the structure node, or
// at the end of the answer list for an empty node caption.
void MoveChoices(TCreateATreeAnswerFrame& frame, const std::vector<std::pair<QString, QString>>& moves)
{
    for (const auto& [choice, node] : moves) {
        frame.SourceTree->SetFocusedNode(NodeCaptioned(*frame.SourceTree, choice));
        frame.TargetTree->SetFocusedNode(node.isEmpty() ? nullptr : NodeCaptioned(*frame.TargetTree, node));
        frame.CreateATreeMoveButton->click();
    }
}

// Gives every item of the exam its correct answer, in the order shown, but
// the hot area, where the wrong square is clicked, the diagram, where the
// Earth orbits the Sun rightly and the Sun the Moon wrongly, and the list,
// built with one number missing.
void AnswerEveryItem(TExamForm& exam)
{
    const int items = exam.CurrentQuestionCollection()->Count();
    for (int item = 0; item < items; ++item) {
        ASSERT_EQ(exam.CurrentQuestionIndex(), item);
        TManagerFrameCollection& frames = *exam.FrameCollection();
        switch (exam.CurrentQuestionType()) {
        case qtMultipleChoiceSingle:
        case qtMultipleChoiceMultiple:
            for (const QChar letter : frames.MultipleChoiceViewFrame()->CorrectAnswer())
                frames.MultipleChoiceViewFrame()->SetChoiceChecked(letter.unicode() - u'A', true);
            break;
        case qtFillInTheBlank:
            frames.FillInTheBlankViewFrame()->UserResponseEdit()->setText(QStringLiteral("4"));
            break;
        case qtSelectAndPlace:
            OpenPlacingWindow(*frames.SelectAndPlaceViewFrame());
            break;
        case qtPointAndShoot:
            OpenPlacingWindow(*frames.PointAndShootViewFrame());
            break;
        case qtHotArea: {
            TScrollView32& view = *frames.HotAreaViewFrame()->ScrollView;
            QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, Shown(view, kBlueSquare));
            break;
        }
        case qtDropAndConnect:
            Connect(*frames.DropAndConnectViewFrame(), 1, 0);
            Connect(*frames.DropAndConnectViewFrame(), 0, 2);
            break;
        case qtCreateTree:
            MoveChoices(*frames.CreateATreeViewFrame()->TreeFrame(),
                { { QStringLiteral("Apple"), QStringLiteral("Fruit") },
                    { QStringLiteral("Carrot"), QStringLiteral("Vegetables") },
                    { QStringLiteral("Pear"), QStringLiteral("Fruit") } });
            break;
        case qtBuildListAndReorder:
            // One, Two, Four keeps one pair of three in order.
            MoveChoices(*frames.CreateATreeViewFrame()->TreeFrame(),
                { { QStringLiteral("One"), QString() }, { QStringLiteral("Two"), QString() },
                    { QStringLiteral("Four"), QString() } });
            break;
        default:
            FAIL() << "the demo exam holds no item of type " << int(exam.CurrentQuestionType());
        }
        if (item + 1 < items)
            exam.acNextItem->trigger();
    }
}

// The exam data of a demo exam and its entry, which the result message repeats.
struct TDemoLaunch
{
    TGUID Attempt = TGUID::NewGuid();
    QByteArray ExamData;
    QByteArray Entry;
};

TDemoLaunch DemoLaunch(const TTestServerExam& exam)
{
    TDemoLaunch launch;
    launch.ExamData = DemoExamData(exam.Title, exam.GUID);
    TMemoryStream data(launch.ExamData);
    TExamListItem entry;
    entry.LoadFromStream(data);
    launch.Entry = launch.ExamData.left(qsizetype(data.Position()));
    return launch;
}

// What the walk saw inside the exam window's own modal run.
struct TExamRun
{
    bool Ran = false;
    bool MainWindowHidden = false;
    bool MainWindowClosed = true;
    bool ExamWindowStayed = false;
    QString ExitCaption;
    bool ScoreReportShown = false;
    bool BuiltInReportShown = false;
};

// The candidate's road through the program: a main window started with the
// test server's address on its command line, talking with the server's demo
// data, in a temporary folder; boxes go to the recorder and dialogs are
// answered through their widgets.
class ProgramRoad : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FillDemoData(server);
        ASSERT_TRUE(server.Listen(0));
    }

    std::unique_ptr<TQorClientMainForm> Start()
    {
        TClientMainFormSetup setup;
        setup.Arguments = { QStringLiteral("127.0.0.1:%1").arg(server.Port()) };
        setup.SettingsFileName = FDir.filePath(QStringLiteral("client.ini"));
        setup.Registry = TRegistryStore(FDir.filePath(QStringLiteral("registry.ini")));
        setup.Database = &FDatabase;
        setup.SystemLanguage = [] { return QLocale::English; };
        setup.ProgramFolder = FDir.path();
        setup.RestartProgram = [] {};
        std::unique_ptr<TQorClientMainForm> form = CreateQorForm<TQorClientMainForm>(std::move(setup));
        form->show();
        QCoreApplication::sendPostedEvents(form.get(), QEvent::MetaCall);
        return form;
    }

    // Runs a step of the walk; should it hang, a watchdog unwinds whatever
    // runs modally, an unfinished exam ended with Yes or else closed as it
    // stands, and the test fails.
    void RunWatched(TQorClientMainForm& form, const std::function<void()>& step)
    {
        bool hung = false;
        QTimer watchdog;
        QObject::connect(&watchdog, &QTimer::timeout, &watchdog, [&] {
            hung = true;
            watchdog.setInterval(200);
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* status = qobject_cast<TConnectionStatusForm*>(modal)) {
                QTest::keyClick(status, Qt::Key_Escape);
            } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialog->reject();
            } else if (auto* exam = qobject_cast<TExamForm*>(modal)) {
                boxes.Answers.push_front(IDYES);
                exam->close();
                if (!exam->ExamFinishedFlag()) {
                    exam->SetExamFinishedFlag(true);
                    exam->close();
                }
            } else if (form.NetworkInteraction().ConnectionStatusForm()) {
                QTest::keyClick(form.NetworkInteraction().ConnectionStatusForm(), Qt::Key_Escape);
            }
        });
        watchdog.start(kWalkLimit);
        step();
        EXPECT_FALSE(hung) << "the walk was unwound by the watchdog";
    }

    // Once the exam window's modal run has begun, tries to close the main
    // window, answers the exam, ends it with Yes to End's question, notes
    // what follows and leaves through Exit.
    void TakeTheExamWhenItRuns(TQorClientMainForm& form)
    {
        WhenModal<TExamForm>([this, &form](TExamForm& exam) {
            examRun.Ran = true;
            examRun.MainWindowHidden = !form.isVisible();
            // Closing the program meanwhile is the exam window's affair: its
            // question, answered No, and the exam goes on.
            examRun.MainWindowClosed = form.close();
            QCoreApplication::processEvents();
            examRun.ExamWindowStayed = exam.isVisible() && !exam.ExamFinishedFlag();
            AnswerEveryItem(exam);
            boxes.Answers.push_back(IDYES);
            exam.acEnd->trigger();
            examRun.ExitCaption = exam.acEnd->text();
            const TScoreReportFrame& report = *exam.ScoreReportFrame();
            examRun.ScoreReportShown = report.isVisibleTo(&exam);
            examRun.BuiltInReportShown = report.ScoreReportRichView()->isVisibleTo(&exam) && !report.CurrentWebBrowser();
            exam.acEnd->trigger();
        });
    }

    std::vector<TPacketType> RequestTypes() const
    {
        std::vector<TPacketType> types;
        for (const TReceivedRequest& request : server.Requests())
            types.push_back(request.Header.PacketType);
        return types;
    }

    QByteArray BodyOf(TPacketType type) const
    {
        for (const TReceivedRequest& request : server.Requests())
            if (request.Header.PacketType == type)
                return request.Body;
        return {};
    }

    QTemporaryDir FDir;
    TSQLiteDatabase FDatabase { FDir.filePath(QStringLiteral("qorserver.db")) };
    TMessageBoxRecorder boxes;
    TTestServer server;
    TExamRun examRun;
};

// Keeps the body of every request as it stood when its status window showed.
class TRequestBodies : public QObject
{
public:
    explicit TRequestBodies(TQorNetworkInteraction& interaction)
        : FInteraction(interaction)
    {
        qApp->installEventFilter(this);
    }
    ~TRequestBodies() override { qApp->removeEventFilter(this); }

    std::vector<QByteArray> Bodies;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<TConnectionStatusForm*>(watched))
            Bodies.push_back(FInteraction.RequestStream().Bytes());
        return false;
    }

private:
    TQorNetworkInteraction& FInteraction;
};

TEST_F(ProgramRoad, AnExamFromTheListToItsResults)
{
    struct Row
    {
        const char* name;
        int exam;
        std::vector<std::function<void(QDialog&)>> dialogSteps;
        QStringList dialogs;
        QString student;
        QByteArray taggedBlocks = {};
    };
    // The report template comes to nothing here: its web view cannot be made.
    const QByteArray reportTemplate = TaggedRecord(QStringLiteral("CUSTOM_REPORT"),
        TFolderRecordBuilder(QStringLiteral("rep")).File(QStringLiteral("index.htm"), "<%EXAM_NAME%>").Record());
    const std::vector<Row> rows = {
        { "the teacher-guarded exam: the teacher, then Carol of Group B", 1,
            { TeacherSignsIn, StudentBegins(QStringLiteral("Group B"), QStringLiteral("Carol White"), QString()) },
            { QStringLiteral("TAdministratorPasswordForm"), QStringLiteral("TCandidateSelectForm") },
            QStringLiteral("Carol White") },
        { "the open exam: Alice with her password", 0,
            { StudentBegins(QStringLiteral("Group A"), QStringLiteral("Alice Smith"), QStringLiteral("alice")) },
            { QStringLiteral("TCandidateSelectForm") }, QStringLiteral("Alice Smith") },
        { "the open exam with a report template: Alice again", 0,
            { StudentBegins(QStringLiteral("Group A"), QStringLiteral("Alice Smith"), QStringLiteral("alice")) },
            { QStringLiteral("TCandidateSelectForm") }, QStringLiteral("Alice Smith"), reportTemplate },
    };
    int webViewsAsked = 0;
    const TScoreReportBrowserMakerScope maker([&](QWidget*) -> TScoreReportBrowser* {
        ++webViewsAsked;
        return nullptr;
    });
    // One workstation, one candidate after the other.
    TDialogScript dialogs;
    const std::unique_ptr<TQorClientMainForm> form = Start();
    ASSERT_EQ(form->ExamListView->topLevelItemCount(), 2);
    EXPECT_EQ(RequestTypes(), std::vector<TPacketType> { TestServerRequest::RefreshExamList });
    EXPECT_TRUE(dialogs.Seen.isEmpty());
    for (const Row& row : rows) {
        const TTestServerExam& exam = server.Exams()[size_t(row.exam)];
        const TDemoLaunch launch = DemoLaunch(exam);
        server.SetLaunchReply(exam.GUID, { 0, launch.Attempt, launch.ExamData, row.taggedBlocks });
        server.ClearRequests();
        boxes.Requests.clear();
        examRun = {};
        webViewsAsked = 0;

        TQorNetworkInteraction& network = form->NetworkInteraction();
        network.ClientExamList().SelectListItemByGUID(exam.GUID);
        dialogs.Seen.clear();
        dialogs.Steps.assign(row.dialogSteps.begin(), row.dialogSteps.end());
        // Then the placing windows of select and place and point and shoot.
        dialogs.Steps.insert(dialogs.Steps.end(), 2, PlacesOrAims);
        const QStringList dialogsSeen = row.dialogs + QStringList(2, QStringLiteral("TSelectAndPlaceForm"));
        TRequestBodies bodies(network);
        TakeTheExamWhenItRuns(*form);
        RunWatched(*form, [&] { form->BeginExamButton->click(); });

        EXPECT_EQ(dialogs.Seen, dialogsSeen) << row.name;
        EXPECT_TRUE(examRun.Ran) << row.name;
        EXPECT_TRUE(examRun.MainWindowHidden) << row.name;
        EXPECT_FALSE(examRun.MainWindowClosed) << row.name;
        EXPECT_TRUE(examRun.ExamWindowStayed) << row.name;
        ASSERT_EQ(RequestTypes(),
            (std::vector<TPacketType> { TestServerRequest::RefreshExamList, TestServerRequest::LaunchExam,
                TestServerRequest::SendExamResults }))
            << row.name;
        const TCandidate* student = nullptr;
        for (int i = 0; i < network.CandidatesContainer().Count(); ++i)
            if (network.CandidatesContainer().GetCandidateItem(i)->Name() == row.student)
                student = network.CandidatesContainer().GetCandidateItem(i);
        ASSERT_NE(student, nullptr) << row.name;
        TMemoryStream launchRequest(BodyOf(TestServerRequest::LaunchExam));
        TGUID launched;
        TGUID launchedFor;
        ReadGUID(launchRequest, launched);
        ReadGUID(launchRequest, launchedFor);
        EXPECT_EQ(launched, exam.GUID) << row.name;
        EXPECT_EQ(launchedFor, student->GUID()) << row.name;
        EXPECT_EQ(form->ResultStream().Size(), 0) << row.name;

        const QByteArray sent = BodyOf(TestServerRequest::SendExamResults);
        ASSERT_EQ(bodies.Bodies.size(), 3u) << row.name;
        EXPECT_EQ(sent, bodies.Bodies.back()) << row.name;
        const TDecodedResult result = DecodeResultMessage(sent, launch.Entry, false);
        EXPECT_EQ(result.ExamGUID, launch.Attempt) << row.name;
        EXPECT_EQ(result.CandidateGUID, student->GUID()) << row.name;
        EXPECT_EQ(result.History.CandidateName, row.student) << row.name;
        // Nine items of five points, all right but the hot area (none), the
        // diagram, whose wrong relationship takes away what the right one gave,
        // and the list (a third).
        ASSERT_EQ(result.Tables.size(), 1u) << row.name;
        std::vector<int32_t> scores(9, -1);
        for (const TDecodedItem& item : result.Tables[0].Items) {
            ASSERT_TRUE(item.QuestionIndex >= 0 && item.QuestionIndex < 9) << row.name;
            scores[size_t(item.QuestionIndex)] = item.UserScore;
            EXPECT_FALSE(item.Incomplete) << row.name << " " << item.QuestionIndex;
        }
        EXPECT_EQ(scores, (std::vector<int32_t> { 5, 5, 5, 5, 5, 0, 0, 5, 2 })) << row.name;
        EXPECT_EQ(result.History.CandidateScore, 711) << row.name;
        EXPECT_FALSE(result.History.NotFinish) << row.name;

        EXPECT_EQ(examRun.ExitCaption, QStringLiteral("E&xit")) << row.name;
        EXPECT_TRUE(examRun.ScoreReportShown) << row.name;
        EXPECT_TRUE(examRun.BuiltInReportShown) << row.name;
        EXPECT_EQ(webViewsAsked, row.taggedBlocks.isEmpty() ? 0 : 1) << row.name;
        ASSERT_EQ(boxes.Requests.size(), 2u) << row.name;
        for (const TMessageBoxRequest& question : boxes.Requests)
            EXPECT_EQ(question.Flags & 0x0F, MB_YESNO) << row.name;
        EXPECT_TRUE(form->isVisible()) << row.name;
        EXPECT_EQ(network.ClientExamList().GetCurrentExamGUID(), exam.GUID) << row.name;
    }
}

TEST_F(ProgramRoad, AnItemNoViewShowsStillLeadsToTheResults)
{
    const std::unique_ptr<TQorClientMainForm> form = Start();
    const TTestServerExam& exam = server.Exams()[0];
    TExamEntryBuilder entry;
    entry.Title(exam.Title)
        .Guid(exam.GUID)
        .TimeLimit(10)
        .Settings(TExamListItem::kDefaultExamSettings & ~(1 << esDescriptionPage) & ~(1 << esRandomizeItemOrder));
    const TGUID attempt = TGUID::NewGuid();
    const QByteArray examData
        = TLaunchDataBuilder(entry)
              .List()
              .Question(TQuestionBuilder(qtMultipleChoiceSingle).Choices({ {}, {} }, QStringLiteral("B")))
              .Question(TQuestionBuilder(qtCreateTree))
              .Question(TQuestionBuilder(qtFillInTheBlank).Answers({ QStringLiteral("4") }))
              .Bytes();
    server.SetLaunchReply(exam.GUID, { 0, attempt, examData, QByteArray() });
    server.ClearRequests();
    form->NetworkInteraction().ClientExamList().SelectListItemByGUID(exam.GUID);
    TDialogScript dialogs;
    dialogs.Steps
        = { StudentBegins(QStringLiteral("Group A"), QStringLiteral("Alice Smith"), QStringLiteral("alice")) };

    // Next leads onto the item and off it, Previous back, and End there ends.
    WhenModal<TExamForm>([this](TExamForm& exam) {
        examRun.Ran = true;
        // Every type the reader takes has a view: here the tree view is gone.
        delete exam.FrameCollection()->CreateATreeViewFrame();
        TManagerFrameCollection& frames = *exam.FrameCollection();
        frames.MultipleChoiceViewFrame()->SetChoiceChecked(1, true);
        exam.acNextItem->trigger();
        exam.acNextItem->trigger();
        frames.FillInTheBlankViewFrame()->UserResponseEdit()->setText(QStringLiteral("4"));
        exam.acPreviousItem->trigger();
        EXPECT_EQ(exam.CurrentQuestionIndex(), 1);
        boxes.Answers.push_back(IDYES);
        exam.acEnd->trigger();
        examRun.ExitCaption = exam.acEnd->text();
        exam.acEnd->trigger();
    });
    RunWatched(*form, [&] { form->BeginExamButton->click(); });

    EXPECT_TRUE(examRun.Ran);
    EXPECT_EQ(examRun.ExitCaption, QStringLiteral("E&xit"));
    ASSERT_EQ(RequestTypes(),
        (std::vector<TPacketType> {
            TestServerRequest::RefreshExamList, TestServerRequest::LaunchExam, TestServerRequest::SendExamResults }));
    ASSERT_EQ(boxes.Requests.size(), 3u);
    EXPECT_EQ(boxes.Requests[0].Text, QStringLiteral("Unknown question type."));
    EXPECT_EQ(boxes.Requests[1].Text, QStringLiteral("Unknown question type."));
    EXPECT_EQ(boxes.Requests[2].Flags & 0x0F, MB_YESNO);
    const TDecodedResult result
        = DecodeResultMessage(BodyOf(TestServerRequest::SendExamResults), entry.Record(), false);
    EXPECT_EQ(result.ExamGUID, attempt);
    ASSERT_EQ(result.Tables.size(), 1u);
    ASSERT_EQ(result.Tables[0].Items.size(), 3u);
    EXPECT_TRUE(result.Tables[0].Items[1].Incomplete);
    EXPECT_EQ(result.Tables[0].Items[1].UserScore, 0);
    EXPECT_EQ(result.History.CandidateScore, 667);
    EXPECT_FALSE(result.History.NotFinish);
    EXPECT_TRUE(form->isVisible());
}

} // namespace
