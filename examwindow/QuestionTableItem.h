#pragma once

#include "examdoc/QorQuestion.h"
#include "foundation/QorRoutine.h"
#include "foundation/QorType.h"
#include "platform/Stream.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// The answer state of one item of an attempt. The exam window copies the
// view's results into it each time the candidate leaves the item; the
// testing server reads the record it writes.
class TQuestionTableItem
{
public:
    TQuestionTableItem();
    ~TQuestionTableItem();
    TQuestionTableItem(const TQuestionTableItem&) = delete;
    TQuestionTableItem& operator=(const TQuestionTableItem&) = delete;

    // UserScore, QuestionIndex, ReviewString, Incomplete, Marked, Complexity,
    // then the has-state flag and, when set, State as a sized block.
    void SaveToStream(TStream& AStream) const;

    TQuestionType QuestionType() const { return FQuestionType; }
    void SetQuestionType(TQuestionType value) { FQuestionType = value; }
    int32_t ExamIndex() const { return FExamIndex; }
    void SetExamIndex(int32_t value) { FExamIndex = value; }
    int32_t BlockIndex() const { return FBlockIndex; }
    void SetBlockIndex(int32_t value) { FBlockIndex = value; }
    int32_t QuestionIndex() const { return FQuestionIndex; }
    void SetQuestionIndex(int32_t value) { FQuestionIndex = value; }
    int32_t SectionID() const { return FSectionID; }
    void SetSectionID(int32_t value) { FSectionID = value; }
    int32_t Complexity() const { return FComplexity; }
    void SetComplexity(int32_t value) { FComplexity = value; }
    int32_t UserScore() const { return FUserScore; }
    void SetUserScore(int32_t value) { FUserScore = value; }
    const QString& ReviewString() const { return FReviewString; }
    void SetReviewString(const QString& value) { FReviewString = value; }
    bool Incomplete() const { return FIncomplete; }
    void SetIncomplete(bool value) { FIncomplete = value; }
    bool Marked() const { return FMarked; }
    void SetMarked(bool value) { FMarked = value; }
    // The view's saved state; none until the item is first left.
    TMemoryStream* State() const { return FState.get(); }
    void SetState(std::unique_ptr<TMemoryStream> value) { FState = std::move(value); }
    TViewState ViewState() const { return FViewState; }
    void SetViewState(TViewState value) { FViewState = value; }

    bool IsCorrect() const { return FUserScore == FComplexity; }

private:
    TQuestionType FQuestionType = 0;
    int32_t FExamIndex = 0;
    int32_t FBlockIndex = 0;
    int32_t FQuestionIndex = 0;
    int32_t FSectionID = 0;
    int32_t FComplexity = 0;
    int32_t FUserScore = 0;
    QString FReviewString;
    bool FIncomplete = true;
    bool FMarked = false;
    std::unique_ptr<TMemoryStream> FState;
    TViewState FViewState = vsQuestion;
};

// The items of one question list (the whole exam or one case-study set) and
// the order in which they are shown. Item i of the exam window is display
// position i, reached through QuestionTableItem.
class TQuestionTableItemCollection
{
public:
    TQuestionTableItemCollection();
    ~TQuestionTableItemCollection();
    TQuestionTableItemCollection(const TQuestionTableItemCollection&) = delete;
    TQuestionTableItemCollection& operator=(const TQuestionTableItemCollection&) = delete;

    // Appends a new item and shows it last, so a fresh collection shows its
    // items in load order.
    TQuestionTableItem& NewQuestionTableItem();
    void Clear();

    int Count() const { return int(FQuestionTable.size()); }
    // The item at display position AIndex; ERangeError outside the items.
    TQuestionTableItem& QuestionTableItem(int AIndex) const;
    // The item at load position AIndex; ERangeError outside the items.
    TQuestionTableItem& QuestionTableWithOutOrder(int AIndex) const;
    int IncompleteCount() const;
    int MarkedCount() const;

    // Shuffles the display order; a testlet keeps its overview and case-study
    // pages at positions 0 and 1.
    void RandomizeOrder(const TRandomDraw& ADraw = RandomDraw);

    // Testlet, the item count, the display order, then the items in display
    // order.
    void SaveToStream(TStream& AStream) const;

    bool Testlet() const { return FTestlet; }
    void SetTestlet(bool value) { FTestlet = value; }
    // Minutes.
    int32_t TimeLimit() const { return FTimeLimit; }
    void SetTimeLimit(int32_t value) { FTimeLimit = value; }
    // Entry i is the load position of the item shown at display position i.
    const TIntArray& QuestionOrder() const { return FQuestionOrder; }

private:
    bool FTestlet = false;
    int32_t FTimeLimit = 0;
    TIntArray FQuestionOrder;
    std::vector<std::unique_ptr<TQuestionTableItem>> FQuestionTable;
};
