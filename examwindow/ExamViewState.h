#pragma once

#include "examdoc/QorQuestion.h"
#include "foundation/QorType.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// Everything the exam window's controls depend on when the view state
// changes. Lefts and widths are those the controls have now.
struct TViewStateInput {
    TViewState ViewState = vsNotDefined;
    bool Finished = false;
    int32_t Settings = 0;
    TQuestionType CurrentQuestionType = 0;
    bool CaseStudyExam = false;
    bool LastSetCurrent = false;
    TCaseStudyQuestionViewState CaseStudyQuestionViewState = cvsQuestion;
    bool CaseStudyFrameHasExhibits = false;
    QString ReviewButtonCaption;
    int PreviousLeft = 5;
    int PreviousWidth = 85;
    int NextWidth = 85;
    int InstructionsLeft = 5;
    int InstructionsWidth = 85;
    int CaseStudyWidth = 85;
    int QuestionWidth = 85;
    int ExhibitsWidth = 85;
    // The width of a caption as drawn with the window's font.
    std::function<int(const QString&)> TextWidth;
};

// One control: shown, enabled and, where the pass moves it, its new left.
struct TControlPlacement {
    bool Visible = false;
    bool Enabled = true;
    std::optional<int> Left;
};

// What the question views do: keep their visibility, show or hide the
// visible one, or have none visible.
enum class TQuestionViewsRule { Keep, ShowVisible, HideVisible, NoneVisible };

struct TViewStateLayout {
    bool FontSizeControls = false;
    TControlPlacement Previous;
    QString PreviousCaption;
    TControlPlacement Next;
    TControlPlacement Mark;
    bool ItemNumber = false;
    bool Timer = false;
    bool Description = false;
    bool Overview = false;
    bool CaseStudyFrame = false;
    TCaseViewMode CaseViewMode = cvmCase;
    bool ReviewGrid = false;
    bool ScoreReport = false;
    // The page that says where the results went, in place of the report.
    bool ResultsSentPage = false;
    TQuestionViewsRule QuestionViews = TQuestionViewsRule::Keep;
    TControlPlacement ReviewButton;
    QString ReviewButtonCaption;
    int ReviewButtonWidth = 0;
    TControlPlacement PrintItem;
    TControlPlacement PrintReport;
    TControlPlacement ScoreReportButton;
    TControlPlacement Pause;
    TControlPlacement End;
    QString EndCaption;
    bool CommentPanel = false;
    bool UserResponse = false;
    bool Comment = false;
    std::optional<QString> CommentText;
    bool ReviewLegend = false;
    bool CaseStudyButtonsPanel = false;
    TControlPlacement Instructions;
    TControlPlacement CaseStudy;
    TControlPlacement Question;
    TControlPlacement Exhibits;
    TControlPlacement Reset;
    int ResetTop = 6;
};

// Question types whose views keep the comment line free for buttons.
bool IsSpecialQuestionType(TQuestionType type);

// The visibility, captions and places of every control of the exam window.
TViewStateLayout ApplyViewState(const TViewStateInput& input);
