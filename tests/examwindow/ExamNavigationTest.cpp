/*
 * Tests exam navigation at two levels. The table tests feed hand-built TNavigationInput values to
 * NavigationEnabling and check which actions it enables. The walk tests load generated launch data
 * into a real TExamForm and trigger its actions. They then check indices, view states, snapshot
 * review lists, message box texts and the answers stored when an item is left. The walk fixture's
 * Boxes recorder answers and records message boxes, so each looping test recreates the form and
 * clears Boxes.Requests per row to keep rows independent.
 */
#include "examwindow/ExamNavigation.h"

#include "examwindow/ExamFormUnit.h"
#include "examwindow/ItemReview.h"
#include "examwindow/PopupButton.h"
#include "examwindow/QorButton.h"
#include "platform/MessageBoxSink.h"
#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVFWriter.h"
#include "platform/richtext/RichView.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/LaunchDataBuilder.h"
#include "tests/support/MessageBoxRecorder.h"
#include "views/CaseStudyViewFrameUnit.h"
#include "views/CreateATreeAnswerFrameUnit.h"
#include "views/CreateATreeViewFrameUnit.h"
#include "views/FillInTheBlankViewFrameUnit.h"
#include "views/QorManagerFrameCollection.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Builds the input for a plain question page: index current of count, with every other flag left
// at its default. For example, Standard(2, 3) is the last of three items, so the table expects
// Next off.
TNavigationInput Standard(int current, int count)
{
    TNavigationInput in;
    in.ViewState = vsQuestion;
    in.CurrentIndex = current;
    in.TableCount = count;
    return in;
}

// The set is the zero-based index of the current set among sets, and only its neighbours are
// recorded. CaseStudy(1, 2, …) gives an earlier set but no later one, while CaseStudy(0, 2, …)
// gives the reverse.
TNavigationInput CaseStudy(int set, int sets, int current, int count, bool finished)
{
    TNavigationInput in;
    in.CaseStudyExam = true;
    in.Finished = finished;
    in.ViewState = vsQuestion;
    in.EarlierSetWithItems = set > 0;
    in.LaterSetWithItems = set + 1 < sets;
    in.CurrentIndex = current;
    in.TableCount = count;
    return in;
}

// Takes the input by value and adds snapshot review fields. Index and count describe the snapshot
// list, not the question table, so the rows can check that the list bounds Previous and Next even
// where the table goes on.
TNavigationInput Snapshot(TNavigationInput in, int index, int count)
{
    in.SnapshotReview = true;
    in.SnapshotIndex = index;
    in.SnapshotCount = count;
    return in;
}

// Changes only the view state, keeping every other field of the given input.
TNavigationInput InState(TNavigationInput in, TViewState state)
{
    in.ViewState = state;
    return in;
}

// One table row: a name that becomes the test suffix, the input, and the expected enabling of
// Previous and Next.
struct TStepRow {
    const char* Name;
    TNavigationInput Input;
    bool Previous;
    bool Next;
};

class NavigationSteps : public ::testing::TestWithParam<TStepRow> { };

TEST_P(NavigationSteps, EnablePreviousAndNext)
{
    // Only Previous and Next are compared here; the other actions are covered by NavigationParts
    // and NavigationReview.
    const TNavigationEnabling out = NavigationEnabling(GetParam().Input);
    EXPECT_EQ(out.Previous, GetParam().Previous);
    EXPECT_EQ(out.Next, GetParam().Next);
}

// Plain exams never cross sets: a finished last item still has Next off. A case study crosses sets
// only after finish. Before finish, the last item of set 0 has Next off; after finish it has Next
// on because set 1 follows. The first item of set 1 gains Previous after finish. A snapshot list
// wins over set crossing: its last listed item keeps Next off even with a later set. The
// description page at index -1 enables both.
const TStepRow kStepRows[] = {
    { "StandardFirst", Standard(0, 3), false, true },
    { "StandardMiddle", Standard(1, 3), true, true },
    { "StandardLast", Standard(2, 3), true, false },
    { "StandardSingle", Standard(0, 1), false, false },
    { "StandardFinishedLast",
        [] {
            // The finished flag is set on a plain exam to show that it alone does not enable Next
            // at the last item.
            TNavigationInput in = Standard(2, 3);
            in.Finished = true;
            return in;
        }(),
        true, false },
    { "DescriptionPageBegins", InState(Standard(-1, 3), vsDescription), true, true },
    { "SnapshotFirstListed", Snapshot(Standard(1, 6), 0, 2), false, true },
    { "SnapshotLastListedThoughTableGoesOn", Snapshot(Standard(4, 6), 1, 2), true, false },
    { "SnapshotSingleListed", Snapshot(Standard(3, 6), 0, 1), false, false },
    { "SnapshotOnCaseStudyAfterFinishKeepsToTheList", Snapshot(CaseStudy(0, 2, 4, 5, true), 1, 2), true, false },
    { "CaseStudyLastItemBeforeFinish", CaseStudy(0, 2, 2, 3, false), true, false },
    { "CaseStudyLastItemAfterFinish", CaseStudy(0, 2, 2, 3, true), true, true },
    { "CaseStudyFirstOfSetOneBeforeFinish", CaseStudy(1, 2, 0, 3, false), false, true },
    { "CaseStudyFirstOfSetOneAfterFinish", CaseStudy(1, 2, 0, 3, true), true, true },
    { "CaseStudyLastOfLastSetAfterFinish", CaseStudy(1, 2, 2, 3, true), true, false },
    { "CaseStudyFirstOfFirstSetAfterFinish", CaseStudy(0, 2, 0, 3, true), false, true },
    { "CaseStudyOverviewPage", InState(CaseStudy(0, 1, 0, 5, false), vsCaseStudyOverview), false, true },
};

// gtest uses the returned string as the test name suffix, so each Name must be unique and made
// only of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, NavigationSteps, ::testing::ValuesIn(kStepRows),
    [](const ::testing::TestParamInfo<TStepRow>& info) { return std::string(info.param.Name); });

// One row for the testlet and reset actions: the view state, the question type, the testlet part
// shown, the case view mode and whether the exam is finished.
struct TPartRow {
    const char* Name;
    TViewState State;
    TQuestionType Type;
    TCaseStudyQuestionViewState Part;
    TCaseViewMode Mode;
    bool Finished;
    // Expected: Instructions, CaseStudy, Question, Exhibits, Reset, PrintItem.
    bool Expected[6];
};

class NavigationParts : public ::testing::TestWithParam<TPartRow> { };

TEST_P(NavigationParts, EnableTheTestletAndResetActions)
{
    const TPartRow& row = GetParam();
    // Item 2 of 5 in a single set keeps the position neutral; the row then overrides the view
    // state, type, part and mode.
    TNavigationInput in = CaseStudy(0, 1, 2, 5, row.Finished);
    in.ViewState = row.State;
    in.CurrentQuestionType = row.Type;
    in.QuestionPart = row.Part;
    in.CaseViewMode = row.Mode;
    const TNavigationEnabling out = NavigationEnabling(in);
    // The order of actual and names must match the order of Expected in TPartRow, or failures
    // report the wrong action.
    const bool actual[6] = { out.Instructions, out.CaseStudy, out.Question, out.Exhibits, out.Reset, out.PrintItem };
    const char* names[6] = { "Instructions", "CaseStudy", "Question", "Exhibits", "Reset", "PrintItem" };
    for (int action = 0; action < 6; ++action)
        EXPECT_EQ(actual[action], row.Expected[action]) << names[action];
}

// In a testlet question, the action for the part on screen is the one turned off: the question
// part disables Question, instructions disable Instructions, and so on. On a case study page, the
// view mode picks the one open way out: cases allow Exhibits, and exhibits allow CaseStudy. A
// plain hot area question gets Instructions and Reset, and PrintItem appears only after finish.
// The overview and the review grid enable none of the six, even for a hot area.
const TPartRow kPartRows[] = {
    { "PlainQuestion", vsQuestion, qtFillInTheBlank, cvsQuestion, cvmCase, false,
        { false, false, false, false, false, false } },
    { "SpecialQuestion", vsQuestion, qtHotArea, cvsQuestion, cvmCase, false,
        { true, false, false, false, true, false } },
    { "QuestionAfterFinish", vsQuestion, qtFillInTheBlank, cvsQuestion, cvmCase, true,
        { false, false, false, false, false, true } },
    { "TestletQuestionPart", vsCaseStudyQuestion, qtFillInTheBlank, cvsQuestion, cvmCase, false,
        { true, true, false, true, true, false } },
    { "TestletInstructionsPart", vsCaseStudyQuestion, qtFillInTheBlank, cvsInstruction, cvmCase, false,
        { false, true, true, true, true, false } },
    { "TestletCaseStudyPart", vsCaseStudyQuestion, qtFillInTheBlank, cvsCaseStudy, cvmCase, false,
        { true, false, true, true, true, false } },
    { "TestletExhibitsPart", vsCaseStudyQuestion, qtFillInTheBlank, cvsExhibit, cvmExhibit, false,
        { true, true, true, false, true, false } },
    { "TestletQuestionAfterFinish", vsCaseStudyQuestion, qtFillInTheBlank, cvsQuestion, cvmCase, true,
        { true, true, false, true, true, true } },
    { "CaseStudyItemOnCases", vsCaseStudy, 0, cvsQuestion, cvmCase, false,
        { false, false, false, true, false, false } },
    { "CaseStudyItemOnExhibits", vsCaseStudy, 0, cvsQuestion, cvmExhibit, false,
        { false, true, false, false, false, false } },
    { "Overview", vsCaseStudyOverview, 0, cvsQuestion, cvmCase, false, { false, false, false, false, false, false } },
    { "ReviewGrid", vsCaseStudyReview, qtHotArea, cvsQuestion, cvmCase, false,
        { false, false, false, false, false, false } },
};

INSTANTIATE_TEST_SUITE_P(Table, NavigationParts, ::testing::ValuesIn(kPartRows),
    [](const ::testing::TestParamInfo<TPartRow>& info) { return std::string(info.param.Name); });

// Walks all four combinations to show that ReviewIncomplete and ReviewMarked each follow only
// their own grid flag.
TEST(NavigationReview, MarkedAndIncompleteFollowTheGrid)
{
    for (const bool incomplete : { false, true })
        for (const bool marked : { false, true }) {
            TNavigationInput in = Standard(0, 3);
            in.SomeCellIncomplete = incomplete;
            in.SomeCellMarked = marked;
            const TNavigationEnabling out = NavigationEnabling(in);
            EXPECT_EQ(out.ReviewIncomplete, incomplete);
            EXPECT_EQ(out.ReviewMarked, marked);
        }
}

// Builds a settings mask with bit n set; for example, Bit(3) is 8.
constexpr int32_t Bit(int n)
{
    return int32_t(1) << n;
}

// Wraps text as a one-paragraph rich text document and serializes it to RVF bytes, the form the
// builders take for question text and overviews.
QByteArray Doc(const QString& text)
{
    TRVDocument document;
    document.AddNL(text, 0, 0);
    return WriteRVF(document);
}

// A fill-in-the-blank item whose answer is Paris; the walks type Paris into the edit to make an
// item complete.
TQuestionBuilder Blank()
{
    return TQuestionBuilder(qtFillInTheBlank)
        .Text(Doc(QStringLiteral("Capital of France?")))
        .Answers({ QStringLiteral("Paris") });
}

// A testlet of three questions (display positions 2 to 4) and a question set
// of two, without shuffle.
QByteArray TwoSets(int32_t settings)
{
    // The review grid lists the testlet overview at position 0 and its case study at position 1,
    // which is why the testlet's three questions sit at positions 2 to 4.
    TExamEntryBuilder entry;
    entry.CaseStudy().Title(QStringLiteral("Plant")).Settings(settings);
    TTestletBuilder testlet;
    testlet.Title(QStringLiteral("Pump station")).Overview(Doc(QStringLiteral("Pump station overview")));
    return TLaunchDataBuilder(entry)
        .Testlet(testlet, 20)
        .Question(Blank())
        .Question(Blank())
        .Question(Blank())
        .List(10)
        .Question(Blank())
        .Question(Blank())
        .Bytes();
}

// Fixture that owns one exam form. Store and Boxes are declared before Form, so C++ destroys Form
// first while the store and the recorder it may use still exist.
class ExamNavigationWalk : public ::testing::Test {
public:
    ExamNavigationWalk()
    {
        Form = CreateQorForm<TExamForm>();
        // A fixed clock keeps time-dependent behaviour repeatable from run to run.
        Form->SetClock([] { return TDateTime(45000.5); });
        Form->resize(1028, 643);
    }

    // Returns the form's own success flag so callers can ASSERT that the load worked.
    bool Load(const QByteArray& data)
    {
        TMemoryStream stream(data);
        return Form->LoadExamFromStream(stream, false);
    }

    // The fill-in-the-blank answer edit; the walks use it both to answer and to read back a
    // restored answer.
    QLineEdit* Edit() const { return Form->FrameCollection()->FillInTheBlankViewFrame()->UserResponseEdit(); }

    // Only moves forward, and gives up after ten steps or once the index reaches the target. If
    // Next cannot advance, as at the end of a set before finish, the assert fails. Being an ASSERT
    // inside a void helper, a failure ends only this helper, not the calling test.
    void GoTo(int position)
    {
        for (int step = 0; step < 10 && Form->CurrentQuestionIndex() < position; ++step)
            Form->acNextItem->trigger();
        ASSERT_EQ(Form->CurrentQuestionIndex(), position);
    }

    // Emits the menu's aboutToShow without showing it. In the walks this is what stores the
    // current item and refreshes the grid marks and the enabling of the review actions.
    void OpenReviewMenu() { Q_EMIT Form->ReviewPopupMenu->aboutToShow(); }

    // Calls the grid's selection callback directly, as a click on that grid index would.
    void Pick(int index) { Form->ItemReview()->OnItemReviewSelect()(Form->ItemReview(), index); }

    // Reads from the collection of the current question set, so it refers to a different set after
    // a set crossing.
    const TQuestionTableItem& Item(int position) const
    {
        return Form->CurrentQuestionCollection()->QuestionTableItem(position);
    }

    TClientStoreFixture Store;
    TMessageBoxRecorder Boxes;
    std::unique_ptr<TExamForm> Form;
};

TEST_F(ExamNavigationWalk, SnapshotModesGridPickAndCrossingSets)
{
    // Before any move, the first grid position has no earlier item, so Previous starts off.
    ASSERT_TRUE(Load(TwoSets(Bit(3))));
    EXPECT_FALSE(Form->acPreviousItem->isEnabled());
    GoTo(2);
    EXPECT_EQ(Form->ViewState(), vsCaseStudyQuestion);
    // The mark is given to position 2, and then position 3 is answered. This leaves 2 and 4
    // incomplete and only 2 marked, which the snapshots below rely on.
    Form->MarkCheckBox->setChecked(true);
    OpenReviewMenu();
    EXPECT_TRUE(Form->ItemReview()->GetReviewItem(2)->Marked);
    EXPECT_TRUE(Form->acReviewMarked->isEnabled());
    GoTo(3);
    Edit()->setText(QStringLiteral("Paris"));
    OpenReviewMenu();

    // The incomplete snapshot lists positions 2 and 4 and opens on the first. Previous is off at
    // the first listed item, and Next jumps straight from 2 to 4, skipping the answered 3.
    Form->acReviewIncomplete->trigger();
    EXPECT_TRUE(Form->SnapshotReviewFlag());
    EXPECT_EQ(Form->SnapshotItems(), (TIntArray { 2, 4 }));
    EXPECT_EQ(Form->CurrentQuestionIndex(), 2);
    // Caption keeps the ampersand mnemonic while text() shows it stripped.
    EXPECT_EQ(Form->ReviewPopupButton()->Caption(), QStringLiteral("Review &Incomplete"));
    EXPECT_EQ(Form->ReviewPopupButton()->text(), QStringLiteral("Review Incomplete"));
    EXPECT_FALSE(Form->acPreviousItem->isEnabled());
    Form->acNextItem->trigger();
    EXPECT_EQ(Form->CurrentQuestionIndex(), 4);
    EXPECT_FALSE(Form->acNextItem->isEnabled());

    // A single listed item leaves both directions shut. Next does nothing even though the table
    // has more items.
    Form->acReviewMarked->trigger();
    EXPECT_EQ(Form->SnapshotItems(), (TIntArray { 2 }));
    EXPECT_EQ(Form->CurrentQuestionIndex(), 2);
    EXPECT_EQ(Form->ReviewPopupButton()->text(), QStringLiteral("Review Marked"));
    EXPECT_FALSE(Form->acNextItem->isEnabled()) << "the table goes on, the list does not";
    Form->acNextItem->trigger();
    EXPECT_EQ(Form->CurrentQuestionIndex(), 2);

    // The grid opens with the current item selected, and snapshot mode survives the switch to the
    // grid.
    Form->acReview->trigger();
    EXPECT_EQ(Form->ViewState(), vsCaseStudyReview);
    EXPECT_EQ(Form->ItemReview()->SelectedIndex(), 2);
    EXPECT_TRUE(Form->SnapshotReviewFlag());
    // Out-of-range picks, before the start and past the last position, leave the grid on screen.
    Pick(-1);
    Pick(5);
    EXPECT_EQ(Form->ViewState(), vsCaseStudyReview);
    // Picking an item outside the snapshot list ends snapshot mode, and the answer typed earlier
    // is restored from storage.
    Pick(3);
    EXPECT_FALSE(Form->SnapshotReviewFlag());
    EXPECT_EQ(Form->CurrentQuestionIndex(), 3);
    EXPECT_EQ(Edit()->text(), QStringLiteral("Paris"));

    // Review All rebuilds the full list and goes back to position 0.
    Form->acReviewAll->trigger();
    EXPECT_EQ(Form->CurrentQuestionIndex(), 0);
    EXPECT_EQ(Form->ReviewPopupButton()->text(), QStringLiteral("Review All"));

    // Before finish, the last item of set 0 has Next off, and triggering it anyway stays in the
    // set.
    GoTo(4);
    EXPECT_FALSE(Form->acNextItem->isEnabled());
    Form->acNextItem->trigger();
    EXPECT_EQ(Form->QuestionsetIndex(), 0);

    // After finish, the enabling must be recomputed before Next can cross into set 1. It lands on
    // set 1's first item, and set 1's grid holds its two items.
    Form->SetExamFinishedFlag(true);
    Form->UpdateNavigationActions();
    EXPECT_TRUE(Form->acNextItem->isEnabled());
    Form->acNextItem->trigger();
    EXPECT_EQ(Form->QuestionsetIndex(), 1);
    EXPECT_EQ(Form->CurrentQuestionIndex(), 0);
    EXPECT_EQ(Form->ItemReview()->ItemCount(), 2);
    EXPECT_TRUE(Form->acPreviousItem->isEnabled());
    // Previous from set 1's first item returns to the last position of set 0. That set's grid is
    // rebuilt with the testlet pages at 0 and 1, a stored review string at 3, and the earlier mark
    // still on 2.
    Form->acPreviousItem->trigger();
    EXPECT_EQ(Form->QuestionsetIndex(), 0);
    EXPECT_EQ(Form->CurrentQuestionIndex(), 4);
    EXPECT_EQ(Form->ItemReview()->GetReviewItem(0)->ReviewString, QStringLiteral("Testlet Overview"));
    EXPECT_EQ(Form->ItemReview()->GetReviewItem(1)->ReviewString, QStringLiteral("Case Study"));
    EXPECT_EQ(Form->ItemReview()->GetReviewItem(3)->ReviewString, Item(3).ReviewString());
    EXPECT_FALSE(Form->ItemReview()->GetReviewItem(3)->ReviewString.isEmpty());
    EXPECT_TRUE(Form->ItemReview()->GetReviewItem(2)->Marked);
}

TEST_F(ExamNavigationWalk, SetsWithoutItemsArePassedOverWhereverASetEnds)
{
    struct TRow {
        const char* Name;
        std::function<void(ExamNavigationWalk&)> EndSet;
        QString Box;
    };
    // Two ways to end a set, by confirming End or by letting the timer expire; each row must lead
    // to the same place.
    const TRow rows[] = {
        { "End",
            [](ExamNavigationWalk& t) {
                t.Boxes.Answers = { IDYES };
                t.Form->acEnd->trigger();
            },
            QStringLiteral("Are you sure you want to end the question set?") },
        { "TimeOut",
            [](ExamNavigationWalk& t) {
                // Fires the timer's timeout slot synchronously 61 times; the row then expects
                // exactly one expiry prompt.
                for (int tick = 0; tick < 61; ++tick)
                    QMetaObject::invokeMethod(t.Form->TimerLocal, "timeout", Qt::DirectConnection);
            },
            QStringLiteral("Your time has expired. Press OK to end the question set.") },
    };
    // Four lists: set 0 with one question, set 1 empty, set 2 with two, and set 3 empty.
    TExamEntryBuilder entry;
    entry.CaseStudy().Title(QStringLiteral("Plant")).Settings(Bit(9));
    const QByteArray data = TLaunchDataBuilder(entry)
                                .List(1)
                                .Question(Blank())
                                .List(1)
                                .List(1)
                                .Question(Blank())
                                .Question(Blank())
                                .List(1)
                                .Bytes();
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // Replacing Form destroys the previous row's form. Boxes outlives it, so its requests are
        // cleared by hand.
        Form = CreateQorForm<TExamForm>();
        Boxes.Requests.clear();
        ASSERT_TRUE(Load(data));
        EXPECT_EQ(Form->acEnd->text(), QStringLiteral("&End"));
        Edit()->setText(QStringLiteral("Paris"));
        row.EndSet(*this);
        ASSERT_EQ(Boxes.Requests.size(), 1u);
        EXPECT_EQ(Boxes.Requests[0].Text, row.Box);
        // Ending set 0 passes over empty set 1 into set 2 with the timer running. Because set 3 is
        // empty, set 2 is treated as last, so End is relabelled End Exam.
        EXPECT_EQ(Form->QuestionsetIndex(), 2);
        EXPECT_EQ(Form->CurrentQuestionIndex(), 0);
        EXPECT_EQ(Form->ViewState(), vsQuestion);
        EXPECT_TRUE(Form->TimerLocal->isActive());
        EXPECT_TRUE(Form->EndButton->isVisibleTo(Form.get()));
        EXPECT_EQ(Form->acEnd->text(), QStringLiteral("&End Exam"));

        // Ending set 2 now asks about ending the exam, sets the finished flag and stores set 0's
        // answer with a review string.
        Boxes.Answers = { IDYES };
        Form->acEnd->trigger();
        ASSERT_EQ(Boxes.Requests.size(), 2u);
        EXPECT_TRUE(Boxes.Requests[1].Text.endsWith(QStringLiteral("this exam?")));
        EXPECT_TRUE(Form->ExamFinishedFlag());
        EXPECT_FALSE(Form->GetQuestionTableItemCollection(0).QuestionTableItem(0).ReviewString().isEmpty());

        // Afterwards Previous and Next cross straight between the sets with items.
        EXPECT_TRUE(Form->acPreviousItem->isEnabled());
        // After finish, Previous goes from set 2 straight back to set 0 and Next comes straight
        // back. At set 2's last item, Next is off because only the empty set 3 follows.
        Form->acPreviousItem->trigger();
        EXPECT_EQ(Form->QuestionsetIndex(), 0);
        EXPECT_FALSE(Form->acPreviousItem->isEnabled());
        Form->acNextItem->trigger();
        EXPECT_EQ(Form->QuestionsetIndex(), 2);
        GoTo(1);
        EXPECT_FALSE(Form->acNextItem->isEnabled());
    }
}

TEST_F(ExamNavigationWalk, EmptySnapshotShowsNothing)
{
    // Builds a grid mark that the item table does not hold, to test a snapshot that comes out
    // empty.
    ASSERT_TRUE(Load(TwoSets(Bit(3))));
    GoTo(2);
    // The grid claims a mark the items do not hold.
    Form->ItemReview()->GetReviewItem(3)->Marked = true;
    OpenReviewMenu();
    // The menu enables Review Marked from the grid flags alone.
    ASSERT_TRUE(Form->acReviewMarked->isEnabled());
    const int generation = Form->ItemGeneration();
    // With no items matching, nothing changes: no snapshot mode, the same index, an unchanged item
    // generation so nothing was reloaded, and the button still on Review All.
    Form->acReviewMarked->trigger();
    EXPECT_FALSE(Form->SnapshotReviewFlag());
    EXPECT_EQ(Form->CurrentQuestionIndex(), 2);
    EXPECT_EQ(Form->ItemGeneration(), generation);
    EXPECT_EQ(Form->ReviewPopupButton()->text(), QStringLiteral("Review All"));
}

TEST_F(ExamNavigationWalk, TestletPartsShowTheirControls)
{
    // Settings 0 is used here, unlike the snapshot walk.
    ASSERT_TRUE(Load(TwoSets(0)));
    const auto shown = [this](QWidget* widget) { return widget->isVisibleTo(Form.get()); };
    TViewFrame* view = Form->FrameCollection()->FillInTheBlankViewFrame();
    // Position 1 is the testlet's case study page. There the CaseStudy action is off until
    // Exhibits switches the view mode, and then it switches back.
    GoTo(1);
    EXPECT_EQ(Form->ViewState(), vsCaseStudy);
    EXPECT_FALSE(Form->acCaseStudy->isEnabled());
    Form->acExhibits->trigger();
    EXPECT_EQ(Form->CaseStudyFrame()->CaseViewMode(), cvmExhibit);
    EXPECT_TRUE(Form->acCaseStudy->isEnabled());
    Form->acCaseStudy->trigger();
    EXPECT_EQ(Form->CaseStudyFrame()->CaseViewMode(), cvmCase);

    // Inside a testlet question, each part action swaps which widget is visible: the case frame,
    // the description for instructions, or the question view. Returning to the question part shows
    // the answer as typed.
    GoTo(2);
    Edit()->setText(QStringLiteral("Paris"));
    Form->acCaseStudy->trigger();
    EXPECT_EQ(Form->CaseStudyQuestionViewState(), cvsCaseStudy);
    EXPECT_TRUE(shown(Form->CaseStudyFrame()));
    EXPECT_EQ(Form->CaseStudyFrame()->CaseViewMode(), cvmCase);
    EXPECT_FALSE(shown(view));
    Form->acExhibits->trigger();
    EXPECT_EQ(Form->CaseStudyQuestionViewState(), cvsExhibit);
    EXPECT_EQ(Form->CaseStudyFrame()->CaseViewMode(), cvmExhibit);
    Form->SetCaseStudyQuestionViewState(cvsInstruction);
    EXPECT_TRUE(shown(Form->RVDescription()));
    EXPECT_FALSE(shown(Form->CaseStudyFrame()));
    Form->acQuestion->trigger();
    EXPECT_EQ(Form->CaseStudyQuestionViewState(), cvsQuestion);
    EXPECT_TRUE(shown(view));
    EXPECT_EQ(Edit()->text(), QStringLiteral("Paris"));
    // The part switches above are expected to leave the parent panel update counter at zero.
    EXPECT_EQ(Form->ParentPanelUpdateCounter(), 0);

    // Leaving from the case study part opens the next item on its question part, not on the part
    // last shown.
    Form->acCaseStudy->trigger();
    Form->acNextItem->trigger();
    EXPECT_EQ(Form->CaseStudyQuestionViewState(), cvsQuestion);
    EXPECT_TRUE(shown(view));
}

TEST_F(ExamNavigationWalk, ResetAsksAndActsOnlyOnTheSameItem)
{
    ASSERT_TRUE(Load(TwoSets(0)));
    GoTo(2);
    Edit()->setText(QStringLiteral("Paris"));
    // With no answer queued, the recorder's reply is not Yes, and the answer must stay.
    Form->acReset->trigger();
    ASSERT_EQ(Boxes.Requests.size(), 1u);
    EXPECT_EQ(Boxes.Requests[0].Caption, QuestionTypeTitle(qtFillInTheBlank));
    EXPECT_EQ(Boxes.Requests[0].Text,
        QStringLiteral("Are you sure you want to remove all changes you have made to this question?"));
    EXPECT_EQ(Edit()->text(), QStringLiteral("Paris")) << "No keeps the answer";

    // The queued action runs while the box is open and moves on to item 3. A Yes that arrives
    // after the item changed must clear neither item, so the answer at 2 survives.
    Boxes.Answers = { IDYES };
    Boxes.Actions = { [this] { Form->acNextItem->trigger(); } };
    Form->acReset->trigger();
    EXPECT_EQ(Form->CurrentQuestionIndex(), 3);
    Form->acPreviousItem->trigger();
    EXPECT_EQ(Edit()->text(), QStringLiteral("Paris")) << "the box met another item";

    // Reset from the case study part returns to the question part and, on Yes, clears the answer.
    Form->acCaseStudy->trigger();
    Boxes.Answers = { IDYES };
    Form->acReset->trigger();
    EXPECT_EQ(Form->CaseStudyQuestionViewState(), cvsQuestion);
    EXPECT_TRUE(Edit()->text().isEmpty());
}

TEST_F(ExamNavigationWalk, ShowAnswerOnlyWhenFinishedOrAllowed)
{
    struct TRow {
        const char* Name;
        int32_t Settings;
        bool Finished;
        bool Toggles;
    };
    // Show Answer toggles when bit 5 is in the settings or the exam is finished, and does nothing
    // with neither. The shortcut is Ctrl+S in every case.
    const TRow rows[] = {
        { "Neither", 0, false, false },
        { "BitFive", Bit(5), false, true },
        { "Finished", 0, true, true },
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        Form = CreateQorForm<TExamForm>();
        ASSERT_TRUE(Load(TwoSets(row.Settings)));
        GoTo(2);
        // The finished flag is set after moving to position 2, so the move itself runs unfinished.
        Form->SetExamFinishedFlag(row.Finished);
        TViewFrame* view = Form->FrameCollection()->VisibleFrame();
        ASSERT_NE(view, nullptr);
        const bool before = view->AnswerIsVisible();
        Form->acShowAnswer->trigger();
        EXPECT_EQ(view->AnswerIsVisible(), row.Toggles ? !before : before);
        EXPECT_EQ(Form->acShowAnswer->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    }
}

TEST_F(ExamNavigationWalk, EveryPathThatLeavesAnItemStoresItsAnswer)
{
    struct TRow {
        const char* Name;
        std::function<void(ExamNavigationWalk&)> Leave;
    };
    // Every way of leaving position 3 must store the answer and the mark. Merely opening the
    // review menu also counts as leaving.
    const TRow rows[] = {
        { "Next", [](ExamNavigationWalk& t) { t.Form->acNextItem->trigger(); } },
        { "Previous", [](ExamNavigationWalk& t) { t.Form->acPreviousItem->trigger(); } },
        { "GridPick",
            [](ExamNavigationWalk& t) {
                t.Form->acReview->trigger();
                t.Pick(2);
            } },
        { "ReviewMenu", [](ExamNavigationWalk& t) { t.OpenReviewMenu(); } },
        { "ReviewAll", [](ExamNavigationWalk& t) { t.Form->acReviewAll->trigger(); } },
        { "ReviewIncomplete", [](ExamNavigationWalk& t) { t.Form->acReviewIncomplete->trigger(); } },
        { "TestletParts",
            [](ExamNavigationWalk& t) {
                t.Form->acCaseStudy->trigger();
                t.Form->acExhibits->trigger();
                t.Form->acQuestion->trigger();
                t.Form->acNextItem->trigger();
            } },
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        Form = CreateQorForm<TExamForm>();
        ASSERT_TRUE(Load(TwoSets(Bit(3))));
        GoTo(3);
        Edit()->setText(QStringLiteral("Paris"));
        Form->MarkCheckBox->setChecked(true);
        row.Leave(*this);
        // After leaving, the stored item must be complete and marked, and must have a review
        // string and a non-empty saved state.
        const TQuestionTableItem& item = Item(3);
        EXPECT_FALSE(item.Incomplete());
        EXPECT_TRUE(item.Marked());
        EXPECT_FALSE(item.ReviewString().isEmpty());
        ASSERT_NE(item.State(), nullptr);
        EXPECT_GT(item.State()->Size(), 0);
    }
}

TEST_F(ExamNavigationWalk, ATenThousandDeepTreeIsLeftAndFoundAgain)
{
    // Each structure node under the one before; Bolt belongs at the bottom,
    // Nut half way down.
    constexpr int kDepth = 10000;
    // Each structure node is parented to the one before it, and the first gets -1.
    TQuestionBuilder chain(qtCreateTree);
    chain.Titles(QStringLiteral("Parts"), QStringLiteral("Assembly"));
    for (int node = 0; node < kDepth; ++node)
        chain.Node(QStringLiteral("Stage %1").arg(node), node - 1);
    chain.Item(QStringLiteral("Bolt"), kDepth - 1).Item(QStringLiteral("Nut"), kDepth / 2);
    TExamEntryBuilder entry;
    entry.Title(QStringLiteral("Plant")).Settings(0);
    // A blank precedes the tree, so one Next reaches the tree at index 1.
    ASSERT_TRUE(Load(TLaunchDataBuilder(entry).List().Question(Blank()).Question(chain).Bytes()));
    Form->acNextItem->trigger();
    ASSERT_EQ(Form->CurrentQuestionType(), qtCreateTree);

    TCreateATreeAnswerFrame& tree = *Form->FrameCollection()->CreateATreeViewFrame()->TreeFrame();
    ASSERT_EQ(tree.TargetNodeCount(), kDepth);
    // Moves the first source item, Bolt, onto the deepest target node.
    const PVirtualNode bottom = tree.GetTargetNode(kDepth - 1)->TreeNode;
    tree.TargetTree->SetFocusedNode(bottom);
    tree.SourceTree->SetFocusedNode(tree.SourceTree->GetFirst());
    tree.acMove->trigger();
    ASSERT_EQ(tree.GetSourceNode(0)->BelongToNode, tree.GetTargetNode(kDepth - 1));

    // Previous leaves the tree, and Next then leaves the blank to reopen it. Each pass must find
    // the tree item scored and stored.
    for (const bool back : { true, false }) {
        SCOPED_TRACE(back ? "Previous" : "Next");
        (back ? Form->acPreviousItem : Form->acNextItem)->trigger();
        // Bolt right, Nut not placed: half of 5, halves to even.
        const TQuestionTableItem& item = Item(1);
        EXPECT_EQ(item.UserScore(), 2);
        EXPECT_EQ(item.ReviewString(), QStringLiteral("Create a Tree"));
        ASSERT_NE(item.State(), nullptr);
        EXPECT_GT(item.State()->Size(), 0);
    }
    // On reopening, the tree is restored from storage: Bolt is under the deepest node and focused,
    // and only one source root, Nut, is left.
    ASSERT_EQ(Form->CurrentQuestionIndex(), 1);
    const PVirtualNode placed = tree.GetSourceNode(0)->TreeNode;
    EXPECT_EQ(tree.GetSourceNode(0)->BelongToNode, tree.GetTargetNode(kDepth - 1));
    EXPECT_EQ(placed->Parent(), tree.GetTargetNode(kDepth - 1)->TreeNode);
    EXPECT_EQ(tree.TargetTree->FocusedNode(), placed);
    EXPECT_EQ(tree.SourceTree->RootNodeCount(), 1);
    EXPECT_EQ(tree.GetUserScore(5), 2);
}

TEST_F(ExamNavigationWalk, Screenshot)
{
    // Skips unless an output folder is named, and creates that folder if it is missing.
    if (qEnvironmentVariableIsEmpty("QOR_SCREENSHOT_DIR"))
        GTEST_SKIP() << "QOR_SCREENSHOT_DIR is not set";
    const QDir folder(qEnvironmentVariable("QOR_SCREENSHOT_DIR"));
    QDir().mkpath(folder.path());
    ASSERT_TRUE(Load(TwoSets(Bit(3))));
    // Drives the form to the incomplete snapshot's second listed item and then opens the grid, so
    // the image shows snapshot review on the grid.
    Form->show();
    GoTo(2);
    Form->MarkCheckBox->setChecked(true);
    GoTo(3);
    Edit()->setText(QStringLiteral("Paris"));
    OpenReviewMenu();
    Form->acReviewIncomplete->trigger();
    Form->acNextItem->trigger();
    OpenReviewMenu();
    Form->acReview->trigger();
    // Processes pending events so the form is laid out and painted before grab().
    QApplication::processEvents();
    EXPECT_TRUE(Form->grab().save(folder.filePath(QStringLiteral("exam-snapshot-review.png"))));
}

} // namespace
