/*
 * Creates one view frame per group of question types on a parent panel. Each frame gets the shared
 * style, the calculator and a splitter callback, and is sized to the panel. Question types map to
 * frames, and the types with no frame raise an error. Broadcast setters go over Frames(), which
 * skips frames already destroyed. An event filter on the panel refits every frame whenever the
 * panel is resized.
 */
#include "QorManagerFrameCollection.h"

#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorExceptions.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int kMinSplitterHeight = 30;

// Runs before the base constructor, so the base never receives a control without a parent. A null
// control or an orphan control throws EInvalidCast.
QWidget* CheckedParentPanel(QWidget* AParentControl)
{
    if (!AParentControl || !AParentControl->parentWidget())
        throw EInvalidCast();
    return AParentControl;
}

} // namespace

TManagerFrameCollection::TManagerFrameCollection(
    QWidget* AParentControl, std::unique_ptr<TDesktopCalculator> ACalculator)
    : TQorFrameCollection(CheckedParentPanel(AParentControl))
    , FParentPanel(AParentControl)
    , FCalculator(std::move(ACalculator))
{
    // The frames fill the panel whatever its size.
    FParentPanel->installEventFilter(this);
}

TManagerFrameCollection::~TManagerFrameCollection() = default;

void TManagerFrameCollection::InitializeFrames()
{
    FMultipleChoiceViewFrame = AddFrame(CreateViewFrame<TMultipleChoiceViewFrame>(FParentPanel));
    FFillInTheBlankViewFrame = AddFrame(CreateViewFrame<TFillInTheBlankViewFrame>(FParentPanel));
    FSelectAndPlaceViewFrame = AddFrame(CreateViewFrame<TSelectAndPlaceViewFrame>(FParentPanel));
    FPointAndShootViewFrame = AddFrame(CreateViewFrame<TPointAndShootViewFrame>(FParentPanel));
    FHotAreaViewFrame = AddFrame(CreateViewFrame<THotAreaViewFrame>(FParentPanel));
    FDropAndConnectViewFrame = AddFrame(CreateViewFrame<TDropAndConnectViewFrame>(FParentPanel));
    FCreateATreeViewFrame = AddFrame(CreateViewFrame<TCreateATreeViewFrame>(FParentPanel));
}

void TManagerFrameCollection::SetUpFrame(TViewFrame* AFrame)
{
    // The frame stays hidden until it is made the visible frame. It starts out covering the whole
    // panel.
    AFrame->hide();
    AFrame->setParent(FParentPanel);
    AFrame->setGeometry(FParentPanel->rect());
    AFrame->SetStyle(FStyle);
    AFrame->SetCalculator(FCalculator.get());
    // The guard turns splitter moves into no-ops once the collection is gone. Otherwise, a move in
    // one frame sets the height on every frame.
    const QPointer<TManagerFrameCollection> manager = this;
    AFrame->SetOnSplitterMoved([manager](QObject*, int ASplitterPos) {
        if (manager)
            manager->SetSplitterHeight(ASplitterPos);
    });
    FFrames.emplace_back(AFrame);
}

std::vector<TViewFrame*> TManagerFrameCollection::Frames() const
{
    std::vector<TViewFrame*> frames;
    // A QPointer is null for a frame already destroyed, so the list holds only live frames.
    for (const QPointer<TViewFrame>& frame : FFrames)
        if (frame)
            frames.push_back(frame);
    return frames;
}

TViewFrame* TManagerFrameCollection::GetFrameObjectByQuestionType(TQuestionType AType) const
{
    switch (AType) {
    // Single- and multiple-answer questions share one frame, as do tree and list-reorder
    // questions. A type whose frame was not created, for example before InitializeFrames runs,
    // falls through to the throw.
    case qtMultipleChoiceSingle:
    case qtMultipleChoiceMultiple:
        if (FMultipleChoiceViewFrame)
            return FMultipleChoiceViewFrame;
        break;
    case qtFillInTheBlank:
        if (FFillInTheBlankViewFrame)
            return FFillInTheBlankViewFrame;
        break;
    case qtSelectAndPlace:
        if (FSelectAndPlaceViewFrame)
            return FSelectAndPlaceViewFrame;
        break;
    case qtPointAndShoot:
        if (FPointAndShootViewFrame)
            return FPointAndShootViewFrame;
        break;
    case qtHotArea:
        if (FHotAreaViewFrame)
            return FHotAreaViewFrame;
        break;
    case qtDropAndConnect:
        if (FDropAndConnectViewFrame)
            return FDropAndConnectViewFrame;
        break;
    case qtCreateTree:
    case qtBuildListAndReorder:
        if (FCreateATreeViewFrame)
            return FCreateATreeViewFrame;
        break;
    default:
        break;
    }
    throw EQorUnknownQuestionType(LocalizedString(QStringLiteral("UNKNOWN_QUESTION_TYPE")));
}

TViewFrame* TManagerFrameCollection::VisibleFrame() const
{
    // Gives nullptr when the frame shown is not a TViewFrame.
    return qobject_cast<TViewFrame*>(TQorFrameCollection::VisibleFrame());
}

void TManagerFrameCollection::SetAnswerIsVisible(bool AValue)
{
    FAnswerIsVisible = AValue;
    for (TViewFrame* frame : Frames())
        frame->SetAnswerIsVisible(AValue);
}

void TManagerFrameCollection::SetCalcButtonIsVisible(bool AValue)
{
    for (TViewFrame* frame : Frames())
        frame->SetCalcButtonVisible(AValue);
}

void TManagerFrameCollection::SetShowAnswerButtonIsVisible(bool AValue)
{
    for (TViewFrame* frame : Frames())
        frame->SetShowAnswerButtonVisible(AValue);
}

void TManagerFrameCollection::Clear()
{
    for (TViewFrame* frame : Frames())
        frame->Clear();
}

void TManagerFrameCollection::CloseCalculator()
{
    for (TViewFrame* frame : Frames())
        frame->CloseCalculator();
    // The shared calculator closes after each frame has closed its own.
    if (FCalculator)
        FCalculator->Close();
}

void TManagerFrameCollection::CloseModalWindows()
{
    for (TViewFrame* frame : Frames())
        frame->CloseModalWindows();
}

void TManagerFrameCollection::SetSplitterHeight(int AHeight)
{
    // Heights below 30 are raised to 30: a drag to 10 gives 30, while 200 stays 200.
    FSplitterHeight = std::max(AHeight, kMinSplitterHeight);
    for (TViewFrame* frame : Frames())
        frame->SetSplitterHeight(FSplitterHeight);
}

int TManagerFrameCollection::GetSplitterHeight() const
{
    // The hot-area frame's height is read while that frame exists. Otherwise the last stored
    // height is returned.
    return FHotAreaViewFrame ? FHotAreaViewFrame->SplitterHeight() : FSplitterHeight;
}

bool TManagerFrameCollection::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FParentPanel && event->type() == QEvent::Resize)
        FitFrames();
    return TQorFrameCollection::eventFilter(watched, event);
}

void TManagerFrameCollection::FitFrames()
{
    for (TViewFrame* frame : Frames())
        frame->setGeometry(FParentPanel->rect());
}
