#pragma once

#include "views/DropAndConnectEngineUnit.h"
#include "views/SplitterViewFrameUnit.h"

#include <memory>

class QAction;
class QMenu;
class TFlatScrollBox;

// The view of drop-and-connect questions: the question above the canvas on
// which the candidate joins boxes with connectors. The engine holds the
// response; the frame forwards scoring, review texts and the saved state to
// it. The review box shows a picture of the correct diagram, drawn only
// once the candidate can see it: a correct answer of many relationships
// costs nothing on the visits that keep it hidden.
class TDropAndConnectViewFrame : public TSplitterViewFrame {
    Q_OBJECT

public:
    explicit TDropAndConnectViewFrame(QWidget* AOwner = nullptr);
    ~TDropAndConnectViewFrame() override;

    void SaveState(TStream* ADestStream) override;
    void Reset() override;
    void Clear() override;
    void SetColorSchemeMode(int AMode) override;

    TDropAndConnectEngine* Engine() const { return FDropAndConnectEngine.get(); }

    TFlatScrollBox* DragArea = nullptr;
    QMenu* RelationshipPopupMenu = nullptr;
    QAction* mnuRelationshipReverse = nullptr;
    QAction* mnuRelationshipDelete = nullptr;

protected:
    void CreateControls() override;
    void AddQuestionBody(TQuestion& AQuestion) override;
    void AddCorrectAnswer(TRVTableCell& ACell, TMemoryStream& AAnswerData) override;
    int32_t GetUserScore() const override;
    QString GetReviewString() const override;
    QString GetUserResponseForReview() const override;
    void LoadState(TStream& ASourceStream) override;
    void UpdateAnswerVisibility() override;
    void showEvent(QShowEvent* event) override;

private:
    // Builds the review box again with the picture, once it shows.
    void DrawOwedAnswerPicture();

    void mnuRelationshipReverseClick();
    void mnuRelationshipDeleteClick();

    std::unique_ptr<TDropAndConnectEngine> FDropAndConnectEngine;
    bool FAnswerPictureOwed = false;
};
