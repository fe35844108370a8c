#pragma once

#include "views/SplitterViewFrameUnit.h"

class TCreateATreeAnswerFrame;

// The view of create-a-tree and build-list-and-reorder questions: the
// question above the tree answer frame. The review box shows the correct
// tree or list as a picture under the frame's title.
class TCreateATreeViewFrame : public TSplitterViewFrame
{
    Q_OBJECT

public:
    explicit TCreateATreeViewFrame(QWidget* AOwner = nullptr);

    void SaveState(TStream* ADestStream) override;
    void Reset() override;
    void Clear() override;
    void SetScrollToBegin() override;
    void SetColorSchemeMode(int AMode) override;

    TCreateATreeAnswerFrame* TreeFrame() const { return FTreeFrame; }

protected:
    void CreateControls() override;
    void AddQuestionBody(TQuestion& AQuestion) override;
    void AddCorrectAnswer(TRVTableCell& ACell, TMemoryStream& AAnswerData) override;
    int32_t GetUserScore() const override;
    QString GetReviewString() const override;
    QString GetUserResponseForReview() const override;
    void LoadState(TStream& ASourceStream) override;

private:
    TCreateATreeAnswerFrame* FTreeFrame = nullptr;
};
