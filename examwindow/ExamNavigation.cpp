/*
 * Works out which navigation and review actions of the exam window are enabled, from one snapshot
 * of the window's state. Two helpers decide Previous and Next, and the other actions follow
 * directly from the view state and the shown question part; nothing is kept between calls.
 */
#include "ExamNavigation.h"

#include "examwindow/ExamViewState.h"

namespace {

bool PreviousEnabled(const TNavigationInput& in)
{
    // The description view always allows Previous, even at the first position.
    if (in.ViewState == vsDescription)
        return true;
    // During snapshot review the snapshot position alone decides, ignoring the item table.
    if (in.SnapshotReview)
        return in.SnapshotIndex > 0;
    if (in.CaseStudyExam && in.Finished)
        return in.CurrentIndex > 0 || in.EarlierSetWithItems;
    return in.CurrentIndex > 0;
}

bool NextEnabled(const TNavigationInput& in)
{
    if (in.SnapshotReview)
        return in.SnapshotIndex < in.SnapshotCount - 1;
    // With the defaults, -1 < 0 - 1 is false, so an empty table disables Next.
    const bool itemFollows = in.CurrentIndex < in.TableCount - 1;
    // Before the finish a case-study set is left only through its end.
    if (in.CaseStudyExam && in.Finished)
        return itemFollows || in.LaterSetWithItems;
    return itemFollows;
}

} // namespace

TNavigationEnabling NavigationEnabling(const TNavigationInput& in)
{
    const TViewState s = in.ViewState;
    const bool question = s == vsQuestion;
    const bool testletQuestion = s == vsCaseStudyQuestion;
    const bool special = IsSpecialQuestionType(in.CurrentQuestionType);
    TNavigationEnabling out;
    out.Previous = PreviousEnabled(in);
    out.Next = NextEnabled(in);
    out.PrintItem = in.Finished && (question || testletQuestion);
    out.ReviewMarked = in.SomeCellMarked;
    out.ReviewIncomplete = in.SomeCellIncomplete;
    // Each part button is offered only while that part is not already shown.
    out.Instructions = (question && special) || (testletQuestion && in.QuestionPart != cvsInstruction);
    out.CaseStudy
        = (s == vsCaseStudy && in.CaseViewMode != cvmCase) || (testletQuestion && in.QuestionPart != cvsCaseStudy);
    out.Question = testletQuestion && in.QuestionPart != cvsQuestion;
    out.Exhibits
        = (s == vsCaseStudy && in.CaseViewMode != cvmExhibit) || (testletQuestion && in.QuestionPart != cvsExhibit);
    // Reset needs the item to have loaded into a view.
    out.Reset = ((question && special) || testletQuestion) && !in.ItemWithoutView;
    return out;
}
