#pragma once

#include "views/ViewFrameUnit.h"

class QSplitter;
class QStackedWidget;

// The layout of the views that answer below the question: the question
// document on top, a splitter the candidate drags, and the answer area
// below, whose place the review document takes while the answer is
// visible. The review document is built with every question; dragging the
// splitter fires OnSplitterMoved with the question document's height.
class TSplitterViewFrame : public TViewFrame
{
    Q_OBJECT

public:
    explicit TSplitterViewFrame(QWidget* AOwner = nullptr);

    TRichView* GetRichView() const override { return RichView; }
    TRichView* ExplanationRichView() const { return FExplanationRichView; }
    void SetStyle(TRVStyle* AStyle) override;
    void SetSplitterHeight(int AHeight) override;
    void Clear() override;

    TRichView* RichView = nullptr;
    QSplitter* HorizontalSplitter = nullptr;
    // Where a view puts its answer controls.
    QWidget* AnswerArea = nullptr;

protected:
    void CreateControls() override;
    TMemoryStream& GetQuestionContentStream(TQuestion& AQuestion) override;
    void LoadExplanation(TQuestion& AQuestion) override;
    void AddAnswerBlock() override;
    void AddExplanationBlock() override;
    void RemoveAnswerBlock() override {}
    void UpdateAnswerVisibility() override;
    int GetSplitterHeight() const override { return FQuestionHeight; }
    void resizeEvent(QResizeEvent* event) override;

private:
    void HorizontalSplitterMoved();
    // Gives the question document its height within the frame's.
    void ApplySplitterHeight();

    TRichView* FExplanationRichView = nullptr;
    // Holds the answer area and the review document, one shown at a time.
    QStackedWidget* FLowerArea = nullptr;
    // Kept apart from the splitter's own sizes, which a hidden frame's
    // splitter squeezes into whatever size it has at the moment.
    int FQuestionHeight = 173;
};
