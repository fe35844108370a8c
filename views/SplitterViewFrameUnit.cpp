/*
 * Lays out the views whose answer controls sit below the question. A vertical QSplitter holds the
 * question rich view on top and, below it, a stack that switches between the answer area and a
 * separate review rich view. The question's height lives in FQuestionHeight and is applied to the
 * splitter on creation, on every resize and from SetSplitterHeight; a drag reads it back and
 * reports it through DoSplitterMoved. The review document is built into its own view on every
 * load, and UpdateAnswerVisibility only switches the stack, so RemoveAnswerBlock has nothing to
 * remove.
 */
#include "SplitterViewFrameUnit.h"

#include "foundation/QorClientLocalizationStore.h"
#include "foundation/RichViewRoutines.h"
#include "foundation/RichViewSetup.h"
#include "platform/richtext/RichView.h"

#include <QResizeEvent>
#include <QSplitter>
#include <QStackedWidget>

#include <algorithm>

namespace {

constexpr int kSplitterWidth = 3;

} // namespace

TSplitterViewFrame::TSplitterViewFrame(QWidget* AOwner)
    : TViewFrame(AOwner)
{
}

void TSplitterViewFrame::CreateControls()
{
    RichView = new TRichView;
    RichView->setObjectName(QStringLiteral("RichView"));
    // The manager keeps the height at 30 or more; the drag itself is free.
    RichView->setMinimumHeight(1);
    AnswerArea = new QWidget;
    AnswerArea->setObjectName(QStringLiteral("AnswerArea"));
    FExplanationRichView = new TRichView;
    FExplanationRichView->setObjectName(QStringLiteral("ExplanationRichView"));
    ::SetupRichView(*FExplanationRichView, true);
    FLowerArea = new QStackedWidget;
    FLowerArea->addWidget(AnswerArea);
    FLowerArea->addWidget(FExplanationRichView);

    HorizontalSplitter = new QSplitter(Qt::Vertical, this);
    HorizontalSplitter->setObjectName(QStringLiteral("HorizontalSplitter"));
    HorizontalSplitter->setHandleWidth(kSplitterWidth);
    // With collapsing off, a drag cannot hide either pane completely.
    HorizontalSplitter->setChildrenCollapsible(false);
    HorizontalSplitter->addWidget(RichView);
    HorizontalSplitter->addWidget(FLowerArea);
    // The question keeps its height when the frame is resized.
    HorizontalSplitter->setStretchFactor(0, 0);
    HorizontalSplitter->setStretchFactor(1, 1);
    connect(HorizontalSplitter, &QSplitter::splitterMoved, this, &TSplitterViewFrame::HorizontalSplitterMoved);
    // Run here with whatever height the new splitter has; the clamp in ApplySplitterHeight keeps
    // the lower size from going negative.
    ApplySplitterHeight();
}

void TSplitterViewFrame::resizeEvent(QResizeEvent* event)
{
    TViewFrame::resizeEvent(event);
    // The splitter is in no layout, so its geometry is set by hand to the whole frame. The height
    // is applied again so the question keeps FQuestionHeight rather than a proportional share.
    HorizontalSplitter->setGeometry(rect());
    ApplySplitterHeight();
}

void TSplitterViewFrame::SetStyle(TRVStyle* AStyle)
{
    TViewFrame::SetStyle(AStyle);
    FExplanationRichView->SetStyle(AStyle);
}

TMemoryStream& TSplitterViewFrame::GetQuestionContentStream(TQuestion& AQuestion)
{
    return AQuestion.StreamWithQuestionText();
}

void TSplitterViewFrame::LoadExplanation(TQuestion& AQuestion)
{
    // Reads the block after the question text, because AddQuestionText has already taken the first
    // block from the same stream.
    ReadContentBlock(GetQuestionContentStream(AQuestion), ExplanationData());
    // Both blocks are built whatever the answer's visibility, unlike the base, which builds them
    // only while visible.
    AddAnswerBlock();
    AddExplanationBlock();
}

void TSplitterViewFrame::AddAnswerBlock()
{
    FExplanationRichView->SetColor(clWindow);
    std::unique_ptr<TRVTable> table = NewAnswerTable();
    AddCorrectAnswer(table->Cell(0, 0), AnswerData());
    FExplanationRichView->Document().AddTable(QStringLiteral("AnswerBlock"), std::move(table), 0);
}

void TSplitterViewFrame::AddExplanationBlock()
{
    FExplanationRichView->Document().AddTable(
        QStringLiteral("ExplanationBlock"), NewExplanationTable(*FExplanationRichView), 0);
    FExplanationRichView->Format();
}

void TSplitterViewFrame::UpdateAnswerVisibility()
{
    // The review document is never added or removed here; only the visible page changes.
    FLowerArea->setCurrentWidget(AnswerIsVisible() ? static_cast<QWidget*>(FExplanationRichView) : AnswerArea);
}

void TSplitterViewFrame::Clear()
{
    TViewFrame::Clear();
    FExplanationRichView->Clear();
    UpdateAnswerVisibility();
}

void TSplitterViewFrame::SetSplitterHeight(int AHeight)
{
    FQuestionHeight = AHeight;
    ApplySplitterHeight();
}

void TSplitterViewFrame::ApplySplitterHeight()
{
    const int room = HorizontalSplitter->height() - HorizontalSplitter->handleWidth();
    // Example: a splitter 400 high with a 3-pixel handle and a question height of 173 gives sizes
    // 173 and 224; at 150 high the lower pane gets 0.
    HorizontalSplitter->setSizes({ FQuestionHeight, std::max(room - FQuestionHeight, 0) });
}

void TSplitterViewFrame::HorizontalSplitterMoved()
{
    // value(0) gives 0 if the splitter reports no sizes.
    FQuestionHeight = HorizontalSplitter->sizes().value(0);
    DoSplitterMoved(this, FQuestionHeight);
}
