#pragma once

#include "examdoc/QorQuestion.h"
#include "views/DesktopCalculator.h"
#include "views/CreateATreeViewFrameUnit.h"
#include "views/DropAndConnectViewFrameUnit.h"
#include "views/FillInTheBlankViewFrameUnit.h"
#include "views/HotAreaViewFrameUnit.h"
#include "views/MultipleChoiceViewFrameUnit.h"
#include "views/QorFrameCollection.h"
#include "views/SelectAndPlaceViewFrameUnit.h"
#include "views/ViewFrameUnit.h"

#include <QPointer>

#include <memory>
#include <vector>

class TRVStyle;

// The question views of one exam window: one frame per view class in the
// question panel, the frame for a question type, one frame shown at a time,
// the visibility settings passed to every frame, one splitter height for
// the views that have a splitter, and the calculator they share.
class TManagerFrameCollection : public TQorFrameCollection
{
    Q_OBJECT

public:
    // AParentControl: the question panel, a child of the exam window;
    // EInvalidCast for a control without a parent. The calculator is ended
    // with the manager.
    explicit TManagerFrameCollection(QWidget* AParentControl,
        std::unique_ptr<TDesktopCalculator> ACalculator = std::make_unique<TDesktopCalculator>());
    ~TManagerFrameCollection() override;

    // The exam's style sheet; frames take it when they are created.
    TRVStyle* Style() const { return FStyle; }
    void SetStyle(TRVStyle* AStyle) { FStyle = AStyle; }

    void InitializeFrames() override;
    // Raises EQorUnknownQuestionType for a type without a view.
    TViewFrame* GetFrameObjectByQuestionType(TQuestionType AType) const;
    TViewFrame* VisibleFrame() const;
    void SetVisibleFrame(TViewFrame* AFrame) { TQorFrameCollection::SetVisibleFrame(AFrame); }

    void SetAnswerIsVisible(bool AValue);
    bool AnswerIsVisible() const { return FAnswerIsVisible; }
    // Each frame's header row follows from its next LoadObject.
    void SetCalcButtonIsVisible(bool AValue);
    void SetShowAnswerButtonIsVisible(bool AValue);

    void Clear() override;
    // Ends the shared calculator: the attempt is over.
    void CloseCalculator() override;
    void CloseModalWindows();
    void ToInitialState() override {}
    // Below 30 becomes 30.
    void SetSplitterHeight(int AHeight) override;
    // The hot-area frame's, once there is one.
    int GetSplitterHeight() const override;

    TMultipleChoiceViewFrame* MultipleChoiceViewFrame() const { return FMultipleChoiceViewFrame; }
    TFillInTheBlankViewFrame* FillInTheBlankViewFrame() const { return FFillInTheBlankViewFrame; }
    TSelectAndPlaceViewFrame* SelectAndPlaceViewFrame() const { return FSelectAndPlaceViewFrame; }
    TPointAndShootViewFrame* PointAndShootViewFrame() const { return FPointAndShootViewFrame; }
    THotAreaViewFrame* HotAreaViewFrame() const { return FHotAreaViewFrame; }
    TDropAndConnectViewFrame* DropAndConnectViewFrame() const { return FDropAndConnectViewFrame; }
    TCreateATreeViewFrame* CreateATreeViewFrame() const { return FCreateATreeViewFrame; }
    // In creation order.
    std::vector<TViewFrame*> Frames() const;
    TDesktopCalculator* Calculator() const { return FCalculator.get(); }

protected:
    // Puts a new frame in the question panel, filling it and hidden, with
    // the style sheet, the calculator and the splitter binding, and adds it
    // to the list.
    template <typename T>
    T* AddFrame(std::unique_ptr<T> AFrame)
    {
        T* frame = AFrame.release();
        SetUpFrame(frame);
        return frame;
    }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetUpFrame(TViewFrame* AFrame);
    void FitFrames();

    QWidget* FParentPanel = nullptr;
    TRVStyle* FStyle = nullptr;
    bool FAnswerIsVisible = false;
    std::vector<QPointer<TViewFrame>> FFrames;
    QPointer<TMultipleChoiceViewFrame> FMultipleChoiceViewFrame;
    QPointer<TFillInTheBlankViewFrame> FFillInTheBlankViewFrame;
    QPointer<TSelectAndPlaceViewFrame> FSelectAndPlaceViewFrame;
    QPointer<TPointAndShootViewFrame> FPointAndShootViewFrame;
    QPointer<THotAreaViewFrame> FHotAreaViewFrame;
    QPointer<TDropAndConnectViewFrame> FDropAndConnectViewFrame;
    QPointer<TCreateATreeViewFrame> FCreateATreeViewFrame;
    int FSplitterHeight = 100;
    std::unique_ptr<TDesktopCalculator> FCalculator;
};
