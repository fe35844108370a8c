/*
 * Turns the exam window's view state, finished flag and settings bits into a full description of
 * its controls: which are shown or enabled, their captions, and the new left edges of the button
 * and pane rows. ApplyViewState reads only its input and the localization store, and returns a
 * fresh layout for the window to apply. Positions are chained from left to right with 5-pixel
 * gaps, each left taken from the left and width of the control before it. A change to one width
 * therefore shifts every control after it.
 */
#include "ExamViewState.h"

#include "examdoc/ExamListContainer.h"
#include "foundation/QorClientLocalizationStore.h"

namespace {

bool Bit(int32_t settings, TExamSettingsBit bit)
{
    // The settings are shifted as unsigned, so a value with its top bit set still shifts
    // predictably. For example, bit 3 of 8 is true.
    return (uint32_t(settings) >> bit) & 1u;
}

bool In(TViewState state, std::initializer_list<TViewState> states)
{
    for (TViewState candidate : states)
        if (candidate == state)
            return true;
    return false;
}

// Relies on the declaration order of TViewState: a range such as vsQuestion to vsScoreReport
// includes every state declared between the two.
bool Between(TViewState state, TViewState first, TViewState last)
{
    return state >= first && state <= last;
}

} // namespace

bool IsSpecialQuestionType(TQuestionType type)
{
    return type == qtCreateTree || type == qtBuildListAndReorder || type == qtDropAndConnect || type == qtHotArea;
}

TViewStateLayout ApplyViewState(const TViewStateInput& input)
{
    const TViewState s = input.ViewState;
    const bool f = input.Finished;
    const bool special = IsSpecialQuestionType(input.CurrentQuestionType);
    const bool printingAllowed = !Bit(input.Settings, esPrintingDisabled);
    // Without a TextWidth, captions measure 0 and the review button gets only its 50-pixel
    // padding.
    const auto textWidth = [&](const QString& text) { return input.TextWidth ? input.TextWidth(text) : 0; };
    TViewStateLayout out;

    out.FontSizeControls = !In(s, { vsReview, vsCaseStudyReview, vsScoreReport });
    // On a plain question, Previous appears only once the exam is finished or when the settings
    // allow going back.
    out.Previous.Visible = In(s, { vsDescription, vsCaseStudyOverview, vsCaseStudy, vsCaseStudyQuestion })
        || (s == vsQuestion && (f || Bit(input.Settings, esPreviousAllowed)));
    const bool itemState = In(s, { vsQuestion, vsCaseStudyOverview, vsCaseStudy, vsCaseStudyQuestion });
    out.Next.Visible = itemState;
    out.Mark.Visible = itemState;
    out.Mark.Enabled = !f && In(s, { vsQuestion, vsCaseStudyQuestion });
    out.ItemNumber = In(s, { vsCaseStudyOverview, vsCaseStudy, vsCaseStudyQuestion });
    // The timer shows only while the exam runs, when the settings enable it, and in the states
    // from question through score report.
    out.Timer = !f && Bit(input.Settings, esTimer) && Between(s, vsQuestion, vsScoreReport);
    out.Description
        = s == vsDescription || (s == vsCaseStudyQuestion && input.CaseStudyQuestionViewState == cvsInstruction);
    out.Overview = s == vsCaseStudyOverview;
    // Only the case-study states set the frame. In other states CaseViewMode keeps its default of
    // cvmCase.
    if (s == vsCaseStudy) {
        out.CaseStudyFrame = true;
    } else if (s == vsCaseStudyQuestion) {
        out.CaseStudyFrame
            = input.CaseStudyQuestionViewState == cvsCaseStudy || input.CaseStudyQuestionViewState == cvsExhibit;
        out.CaseViewMode = input.CaseStudyQuestionViewState == cvsExhibit ? cvmExhibit : cvmCase;
    }
    out.ReviewGrid = In(s, { vsReview, vsCaseStudyReview });
    out.ScoreReport = s == vsScoreReport && Bit(input.Settings, esScoreReport);
    out.ResultsSentPage = f && s == vsScoreReport && !Bit(input.Settings, esScoreReport);
    out.ReviewButtonCaption = input.ReviewButtonCaption;
    // The review grid and the score report use the localized "acReview" caption. Other states keep
    // the caption the window passed in.
    if (out.ReviewGrid || out.ScoreReport)
        out.ReviewButtonCaption = LocalizedString(QStringLiteral("acReview"));
    // vsQuestion and vsNotDefined leave QuestionViews at Keep, so the window does not touch the
    // question views there.
    if (s == vsCaseStudyQuestion)
        out.QuestionViews = input.CaseStudyQuestionViewState == cvsQuestion ? TQuestionViewsRule::ShowVisible
                                                                            : TQuestionViewsRule::HideVisible;
    else if (s != vsQuestion && s != vsNotDefined)
        out.QuestionViews = TQuestionViewsRule::NoneVisible;

    // The review button stays hidden on the description page even when the settings allow review.
    out.ReviewButton.Visible = s != vsDescription && Bit(input.Settings, esReviewAllowed);
    out.PrintItem.Visible = f && printingAllowed && In(s, { vsQuestion, vsCaseStudyQuestion });
    out.PrintReport.Visible = s == vsScoreReport && printingAllowed;
    out.ScoreReportButton.Visible = f && Between(s, vsQuestion, vsCaseStudyReview);
    out.Pause.Visible = false;
    out.End.Visible = Between(s, vsQuestion, vsScoreReport);

    // A running plain question shows the comment panel only for types that are not special,
    // because special types use that line for their buttons.
    out.CommentPanel = In(s, { vsDescription, vsReview, vsCaseStudyReview, vsScoreReport })
        || (s == vsQuestion && (f || !special)) || (s == vsCaseStudyQuestion && f);
    out.UserResponse = In(s, { vsQuestion, vsCaseStudyQuestion }) && f;
    out.Comment = (s == vsQuestion && !f) || (s == vsScoreReport && Bit(input.Settings, esViewAnswersAfterExam))
        || s == vsDescription;
    out.ReviewLegend = In(s, { vsReview, vsCaseStudyReview });
    // A running question of a special type borrows the case-study buttons panel, the instructions
    // and Reset.
    const bool specialPanel = s == vsQuestion && !f && special;
    out.CaseStudyButtonsPanel = specialPanel || In(s, { vsCaseStudyOverview, vsCaseStudy, vsCaseStudyQuestion });
    out.Instructions.Visible = specialPanel || In(s, { vsCaseStudyOverview, vsCaseStudyQuestion });
    out.CaseStudy.Visible = In(s, { vsCaseStudy, vsCaseStudyQuestion });
    out.Question.Visible = s == vsCaseStudyQuestion;
    out.Exhibits.Visible = In(s, { vsCaseStudy, vsCaseStudyQuestion }) && input.CaseStudyFrameHasExhibits;
    out.Reset.Visible = specialPanel || (s == vsCaseStudyQuestion && !f);

    // In other states PreviousCaption stays empty.
    if (s == vsDescription)
        out.PreviousCaption = LocalizedString(QStringLiteral("BEGIN_EXAM_BUTTON_CAPTION"));
    else if (itemState)
        out.PreviousCaption = LocalizedString(QStringLiteral("PREVIOUS_BUTTON_CAPTION"));
    out.Previous.Left = input.PreviousLeft;
    // Next sits to the right of Previous whenever Previous may be shown; otherwise it takes
    // Previous's place. With the defaults this is 5 + 85 + 5 = 95.
    const int nextLeft = (f || Bit(input.Settings, esPreviousAllowed) || input.CaseStudyExam)
        ? input.PreviousLeft + input.PreviousWidth + 5
        : input.PreviousLeft;
    out.Next.Left = nextLeft;

    out.ReviewButtonWidth = textWidth(out.ReviewButtonCaption) + 50;
    // With the defaults, Review follows Next at 95 + 85 + 5 = 185. When Next is hidden, Review
    // starts at 5.
    const int reviewLeft = out.Next.Visible ? nextLeft + input.NextWidth + 5 : 5;
    out.ReviewButton.Left = reviewLeft;
    const int reviewRight = reviewLeft + out.ReviewButtonWidth;
    out.PrintItem.Left = reviewRight + 5;
    // PrintItem always starts after the review button's right edge, even when that button is
    // hidden. PrintReport instead takes the review button's place when it is hidden.
    out.PrintReport.Left = out.ReviewButton.Visible ? reviewRight + 5 : reviewLeft;

    const int instructionsRight = input.InstructionsLeft + input.InstructionsWidth;
    std::optional<int> caseStudyLeft;
    std::optional<int> questionLeft;
    std::optional<int> exhibitsLeft;
    // In vsCaseStudy the case-study pane starts where the instructions would, since they are
    // hidden there. In the question subview it follows the instructions. With the defaults the
    // panes start at 95, 185 and 275.
    if (s == vsCaseStudy) {
        caseStudyLeft = input.InstructionsLeft;
        exhibitsLeft = *caseStudyLeft + input.CaseStudyWidth + 5;
    } else if (s == vsCaseStudyQuestion) {
        caseStudyLeft = instructionsRight + 5;
        questionLeft = *caseStudyLeft + input.CaseStudyWidth + 5;
        exhibitsLeft = *questionLeft + input.QuestionWidth + 5;
    }
    // Outside the two case-study states these lefts stay unset, so the window leaves those panes
    // where they are.
    out.CaseStudy.Left = caseStudyLeft;
    out.Question.Left = questionLeft;
    out.Exhibits.Left = exhibitsLeft;
    out.Reset.Left = 5;
    // Reset goes after the rightmost visible pane, for example 275 + 85 + 5 = 365. With no pane
    // visible it stays at 5.
    if (out.Exhibits.Visible && exhibitsLeft)
        out.Reset.Left = *exhibitsLeft + input.ExhibitsWidth + 5;
    else if (out.Question.Visible && questionLeft)
        out.Reset.Left = *questionLeft + input.QuestionWidth + 5;
    else if (out.CaseStudy.Visible && caseStudyLeft)
        out.Reset.Left = *caseStudyLeft + input.CaseStudyWidth + 5;
    else if (out.Instructions.Visible)
        out.Reset.Left = instructionsRight + 5;

    // In other states CommentText stays unset.
    if (s == vsDescription)
        out.CommentText = LocalizedString(QStringLiteral("START_EXAM_MESSAGE"));
    else if (s == vsScoreReport && Bit(input.Settings, esViewAnswersAfterExam))
        out.CommentText = LocalizedString(QStringLiteral("VIEW_ANSWERS_COMMENT"));

    // The caption depends first on whether the exam is finished, then on whether it is a
    // case-study exam and whether the last set is current.
    if (f)
        out.EndCaption = LocalizedString(QStringLiteral("EXIT_BUTTON_CAPTION"));
    else if (!input.CaseStudyExam || input.LastSetCurrent)
        out.EndCaption = LocalizedString(QStringLiteral("EXAM_END_BUTTON_CAPTION"));
    else
        out.EndCaption = LocalizedString(QStringLiteral("END_BUTTON_CAPTION"));
    return out;
}
