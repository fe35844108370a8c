#pragma once

#include "views/SelectAndPlaceFormUnit.h"
#include "views/ViewFrameUnit.h"

#include <QPointer>

class QPushButton;

// The views of select-and-place and point-and-shoot questions: the question
// text with a button that opens the placing window, which holds the
// response for the frame's whole life; the frame forwards scoring, review
// texts and the saved state to it. The answer picture shows in the review
// box.
class TPlacingViewFrame : public TViewFrame
{
    Q_OBJECT

public:
    ~TPlacingViewFrame() override;

    TSelectAndPlaceForm* SelectAndPlaceForm() const { return FSelectAndPlaceForm; }
    // The button of the current document, if any.
    QPushButton* OpenButton() const { return FOpenButton; }

    TRichView* GetRichView() const override { return FQuestionRichView; }
    void SaveState(TStream* ADestStream) override;
    void Reset() override;
    void Clear() override;
    void CloseModalWindows() override;

protected:
    // ACaptionKey names the button and the window; AExtraRussianWidth is
    // added to the button under the built-in Russian table.
    TPlacingViewFrame(QWidget* AOwner, const QString& ACaptionKey, int AExtraRussianWidth);

    void CreateControls() override;
    void LoadQuestionProperties(TQuestion& AQuestion) override;
    TMemoryStream& GetQuestionContentStream(TQuestion& AQuestion) override;
    void AddQuestionBody(TQuestion& AQuestion) override;
    void AddCorrectAnswer(TRVTableCell& ACell, TMemoryStream& AAnswerData) override;
    QString GetReviewString() const override;
    int32_t GetUserScore() const override;
    QString GetUserResponseForReview() const override;
    void LoadState(TStream& ASourceStream) override;
    bool ReleasePictures() override;
    bool RestorePictures() override;

    // The window opens from the button: at once, or once the click has
    // been handled.
    virtual void OpenButtonClick() = 0;
    void ShowPlacingWindow();

private:
    QString FCaptionKey;
    int FExtraRussianWidth = 0;
    TRichView* FQuestionRichView = nullptr;
    QPointer<TSelectAndPlaceForm> FSelectAndPlaceForm;
    QPointer<QPushButton> FOpenButton;
};

// Select and place (type 2); the window opens once the click is handled.
class TSelectAndPlaceViewFrame : public TPlacingViewFrame
{
    Q_OBJECT

public:
    explicit TSelectAndPlaceViewFrame(QWidget* AOwner = nullptr);

protected:
    void OpenButtonClick() override;
};

// Point and shoot (type 3); the window opens from the click itself.
class TPointAndShootViewFrame : public TPlacingViewFrame
{
    Q_OBJECT

public:
    explicit TPointAndShootViewFrame(QWidget* AOwner = nullptr);

protected:
    void OpenButtonClick() override;
};
