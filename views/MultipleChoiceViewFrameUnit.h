#pragma once

#include "examdoc/MultipleChoiceState.h"
#include "foundation/QorRoutine.h"
#include "views/ViewFrameUnit.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;

// The view of multiple-choice questions: radio buttons for one answer (type
// 0), check boxes for several (type 1), the choices in stored or shuffled
// order, and a Case Study button when the question has one. Scoring is all
// or nothing; the correct answer, the response and the review texts are
// display letters.
class TMultipleChoiceViewFrame : public TViewFrame
{
    Q_OBJECT

public:
    explicit TMultipleChoiceViewFrame(QWidget* AOwner = nullptr);
    ~TMultipleChoiceViewFrame() override;

    // False when there is no choice at the display position.
    bool GetChoiceChecked(int AIndex) const;
    // Never runs the limit check.
    void SetChoiceChecked(int AIndex, bool AValue);
    // Whether the display order differs from the stored one.
    bool AreChoicesReorderd() const;
    // Shuffle the choices of questions that allow it; false at creation.
    bool MakeChoiceReorder() const { return FMakeChoiceReorder; }
    void SetMakeChoiceReorder(bool value) { FMakeChoiceReorder = value; }
    // The correct answer in display letters, ascending.
    QString CorrectAnswer() const { return GetCorrectAnswer(); }

    // The choices shown: the question's count, as far as its content holds them.
    int32_t ChoiceCount() const { return FChoiceCount; }
    const TIntArray& ChoiceOrder() const { return FChoiceOrder; }
    // The draw the shuffle takes its numbers from; a seam for tests.
    void SetRandomDraw(TRandomDraw draw) { FRandomDraw = std::move(draw); }

    TRichView* GetRichView() const override { return FQuestionRichView; }
    void SaveState(TStream* ADestStream) override;
    void Reset() override;
    void Clear() override;

protected:
    void CreateControls() override;
    void SetupRichView() override;
    void CreateStreams() override;
    void FreeStreams() override;
    void LoadQuestionProperties(TQuestion& AQuestion) override;
    void PrepareQuestion(TQuestion& AQuestion, TStream* AStateStream) override;
    void ReadStateBeforeBuild(TQuestion& AQuestion, TStream* AStateStream) override;
    void BuildDocument(TQuestion& AQuestion) override;
    void AddQuestionBody(TQuestion& AQuestion) override;
    void AddCorrectAnswer(TRVTableCell& ACell, TMemoryStream& AAnswerData) override;
    QString GetCorrectAnswer() const override { return FCorrectAnswer; }
    void UpdateAnswerVisibility() override;
    QString GetReviewString() const override;
    int32_t GetUserScore() const override;
    QString GetUserResponseForReview() const override;
    void LoadState(TStream& ASourceStream) override;

private:
    void AddCaseStudyRow();
    void AddChoiceRow(int position, TChoice& choice);
    // The response: the letters of the checked positions in ascending
    // order, only the first one for a single answer.
    QString ResponseLetters() const;
    int CheckedCount() const;
    bool LimitAllowsAnotherCheck() const;
    void ShowLimitWarning();
    void ChoiceControlClick(int position);
    void RowMouseDown(int itemNo);
    void CaseStudyButtonClick();

    TRichView* FQuestionRichView = nullptr;
    int32_t FChoiceCount = 0;
    bool FAllowReorderChoices = false;
    bool FLimitRightChoiceCount = false;
    QString FCorrectAnswer;
    bool FHasCaseStudy = false;
    QString FCaseStudyTitle;
    std::unique_ptr<TMemoryStream> FCaseStudyData;
    std::vector<QPointer<QAbstractButton>> FControls;
    TIntArray FChoiceOrder;
    int FFirstChoiceRVItemNumber = 0;
    bool FMakeChoiceReorder = false;
    TRandomDraw FRandomDraw = RandomDraw;
};
