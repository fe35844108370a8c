#pragma once

#include "examdoc/FillInTheBlankState.h"
#include "views/ViewFrameUnit.h"

#include <QLineEdit>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class QLabel;

// Where the response box floats over the document: right after the caption
// on the response row, stretching to 4 pixels inside the document's right
// margin. rowTopLeft is the row's place in the viewport; contentWidth the
// scrollable width (the client width while nothing scrolls sideways).
QRect ResponseEditGeometry(const QPoint& rowTopLeft, int captionWidth, int contentWidth, int hScrollPos,
    int rightMargin, int height);

// The view of fill-in-the-blank questions: the question text, a response
// row with a one-line box over the document, and the accepted answers in
// the review box. Scoring is all or nothing.
class TFillInTheBlankViewFrame : public TViewFrame
{
    Q_OBJECT

public:
    explicit TFillInTheBlankViewFrame(QWidget* AOwner = nullptr);
    ~TFillInTheBlankViewFrame() override;

    QLineEdit* UserResponseEdit() const { return FUserResponseEdit; }
    const QStringList& CorrectAnswers() const { return FCorrectAnswers; }
    int32_t CorrectAnswerCount() const { return FCorrectAnswerCount; }
    // The index of the response row among the document's items; -1 before
    // the first question.
    int UserReponseTableItemNo() const { return FUserReponseTableItemNo; }

    TRichView* GetRichView() const override { return FQuestionRichView; }
    void SaveState(TStream* ADestStream) override;
    void Reset() override;
    void Clear() override;

protected:
    void CreateControls() override;
    void SetupRichView() override;
    void LoadQuestionProperties(TQuestion& AQuestion) override;
    void BuildDocument(TQuestion& AQuestion) override;
    void AddQuestionBody(TQuestion& AQuestion) override;
    void AddCorrectAnswer(TRVTableCell& ACell, TMemoryStream& AAnswerData) override;
    void AfterFormat() override;
    QString GetCorrectAnswer() const override;
    void UpdateAnswerVisibility() override;
    QString GetReviewString() const override;
    int32_t GetUserScore() const override;
    QString GetUserResponseForReview() const override;
    void LoadState(TStream& ASourceStream) override;

private:
    void PlaceUserResponseEdit();
    TFillInTheBlankRules Rules() const;
    QString ResponseCaption() const;

    QLabel* TextWidthLabel = nullptr;
    TRichView* FQuestionRichView = nullptr;
    int32_t FCorrectAnswerCount = 0;
    bool FTrimUserResponse = true;
    bool FIgnoreMultipleSpaces = true;
    bool FCaseSensitive = false;
    QPointer<QLineEdit> FUserResponseEdit;
    int FUserReponseTableItemNo = -1;
    QStringList FCorrectAnswers;
};
