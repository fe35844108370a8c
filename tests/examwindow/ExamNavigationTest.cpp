#include "examwindow/ExamNavigation.h"

#include <gtest/gtest.h>


namespace {

TNavigationInput Standard(int current, int count)
{
    TNavigationInput in;
    in.ViewState = vsQuestion;
    in.CurrentIndex = current;
    in.TableCount = count;
    in.SetCount = 1;
    return in;
}

TNavigationInput CaseStudy(int set, int sets, int current, int count, bool finished)
{
    TNavigationInput in;
    in.CaseStudyExam = true;
    in.Finished = finished;
    in.ViewState = vsQuestion;
    in.SetIndex = set;
    in.SetCount = sets;
    in.CurrentIndex = current;
    in.TableCount = count;
    return in;
}

TNavigationInput Snapshot(TNavigationInput in, int index, int count)
{
    in.SnapshotReview = true;
    in.SnapshotIndex = index;
    in.SnapshotCount = count;
    return in;
}

TNavigationInput InState(TNavigationInput in, TViewState state)
{
    in.ViewState = state;
    return in;
}

struct TStepRow {
    const char* Name;
    TNavigationInput Input;
    bool Previous;
    bool Next;
};

class NavigationSteps : public ::testing::TestWithParam<TStepRow> { };

TEST_P(NavigationSteps, EnablePreviousAndNext)
{
    const TNavigationEnabling out = NavigationEnabling(GetParam().Input);
    EXPECT_EQ(out.Previous, GetParam().Previous);
    EXPECT_EQ(out.Next, GetParam().Next);
}

const TStepRow kStepRows[] = {
    { "StandardFirst", Standard(0, 3), false, true },
    { "StandardMiddle", Standard(1, 3), true, true },
    { "StandardLast", Standard(2, 3), true, false },
    { "StandardSingle", Standard(0, 1), false, false },
    { "StandardFinishedLast", [] {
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

INSTANTIATE_TEST_SUITE_P(Table, NavigationSteps, ::testing::ValuesIn(kStepRows),
    [](const ::testing::TestParamInfo<TStepRow>& info) { return std::string(info.param.Name); });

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
    TNavigationInput in = CaseStudy(0, 1, 2, 5, row.Finished);
    in.ViewState = row.State;
    in.CurrentQuestionType = row.Type;
    in.QuestionPart = row.Part;
    in.CaseViewMode = row.Mode;
    const TNavigationEnabling out = NavigationEnabling(in);
    const bool actual[6] = { out.Instructions, out.CaseStudy, out.Question, out.Exhibits, out.Reset, out.PrintItem };
    const char* names[6] = { "Instructions", "CaseStudy", "Question", "Exhibits", "Reset", "PrintItem" };
    for (int action = 0; action < 6; ++action)
        EXPECT_EQ(actual[action], row.Expected[action]) << names[action];
}

const TPartRow kPartRows[] = {
    { "PlainQuestion", vsQuestion, qtFillInTheBlank, cvsQuestion, cvmCase, false,
        { false, false, false, false, false, false } },
    { "SpecialQuestion", vsQuestion, qtHotArea, cvsQuestion, cvmCase, false, { true, false, false, false, true, false } },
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
    { "CaseStudyItemOnCases", vsCaseStudy, 0, cvsQuestion, cvmCase, false, { false, false, false, true, false, false } },
    { "CaseStudyItemOnExhibits", vsCaseStudy, 0, cvsQuestion, cvmExhibit, false,
        { false, true, false, false, false, false } },
    { "Overview", vsCaseStudyOverview, 0, cvsQuestion, cvmCase, false, { false, false, false, false, false, false } },
    { "ReviewGrid", vsCaseStudyReview, qtHotArea, cvsQuestion, cvmCase, false,
        { false, false, false, false, false, false } },
};

INSTANTIATE_TEST_SUITE_P(Table, NavigationParts, ::testing::ValuesIn(kPartRows),
    [](const ::testing::TestParamInfo<TPartRow>& info) { return std::string(info.param.Name); });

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

} // namespace
