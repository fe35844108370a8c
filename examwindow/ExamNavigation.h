#pragma once

#include "examdoc/QorQuestion.h"
#include "foundation/QorType.h"

#include <cstdint>

// Everything the navigation and review actions of the exam window depend on.
// Positions are display positions in the current item table.
struct TNavigationInput {
    bool CaseStudyExam = false;
    bool Finished = false;
    TViewState ViewState = vsNotDefined;
    bool SnapshotReview = false;
    int SnapshotIndex = -1;
    int SnapshotCount = 0;
    int CurrentIndex = -1;
    int TableCount = 0;
    // A case-study set with items before, after the current one.
    bool EarlierSetWithItems = false;
    bool LaterSetWithItems = false;
    TQuestionType CurrentQuestionType = 0;
    // The shown question item could not be loaded into a view.
    bool ItemWithoutView = false;
    TCaseStudyQuestionViewState QuestionPart = cvsQuestion;
    TCaseViewMode CaseViewMode = cvmCase;
    bool SomeCellIncomplete = false;
    bool SomeCellMarked = false;
};

// Which actions apply now; those always enabled are not listed.
struct TNavigationEnabling {
    bool Previous = false;
    bool Next = false;
    bool PrintItem = false;
    bool ReviewMarked = false;
    bool ReviewIncomplete = false;
    bool Instructions = false;
    bool CaseStudy = false;
    bool Question = false;
    bool Exhibits = false;
    bool Reset = false;
};

TNavigationEnabling NavigationEnabling(const TNavigationInput& input);
