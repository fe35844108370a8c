#include "SplitterViewFrameUnit.h"

#include "foundation/QorClientLocalizationStore.h"
#include "foundation/RichViewRoutines.h"
#include "foundation/RichViewSetup.h"
#include "platform/richtext/RichView.h"

#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kInitialQuestionHeight = 173;
constexpr int kSplitterWidth = 3;
constexpr int kAnswerTextStyle = 7;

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
    RichView->setMinimumHeight(0);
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
    HorizontalSplitter->setChildrenCollapsible(false);
    HorizontalSplitter->addWidget(RichView);
    HorizontalSplitter->addWidget(FLowerArea);
    // The question keeps its height when the frame is resized.
    HorizontalSplitter->setStretchFactor(0, 0);
    HorizontalSplitter->setStretchFactor(1, 1);
    HorizontalSplitter->setSizes({ kInitialQuestionHeight, QWIDGETSIZE_MAX });
    connect(HorizontalSplitter, &QSplitter::splitterMoved, this, &TSplitterViewFrame::HorizontalSplitterMoved);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(HorizontalSplitter);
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
    ReadContentBlock(GetQuestionContentStream(AQuestion), ExplanationData());
    AddAnswerBlock();
    AddExplanationBlock();
}

void TSplitterViewFrame::AddAnswerBlock()
{
    FExplanationRichView->SetColor(clWindow);
    auto table = std::make_unique<TRVTable>(1, 1);
    TRVTableCell& cell = table->Cell(0, 0);
    cell.Clear();
    SetInfoTableStyle(*table);
    cell.VisibleBorders.Bottom = false;
    cell.Document.AddNL(LocalizedString(QStringLiteral("ANSWER_BEGIN")), kAnswerTextStyle, 0);
    AddCorrectAnswer(cell, AnswerData());
    FExplanationRichView->Document().AddTable(QStringLiteral("AnswerBlock"), std::move(table), 0);
}

void TSplitterViewFrame::AddExplanationBlock()
{
    std::unique_ptr<TRVTable> table = CreateChoiceTable(*FExplanationRichView, ExplanationData(), true, clBlack);
    SetInfoTableStyle(*table);
    table->Cell(0, 0).VisibleBorders.Top = false;
    FExplanationRichView->Document().AddTable(QStringLiteral("ExplanationBlock"), std::move(table), 0);
    FExplanationRichView->Format();
}

void TSplitterViewFrame::UpdateAnswerVisibility()
{
    FLowerArea->setCurrentWidget(AnswerIsVisible() ? static_cast<QWidget*>(FExplanationRichView) : AnswerArea);
}

void TSplitterViewFrame::Clear()
{
    TViewFrame::Clear();
    FExplanationRichView->Clear();
    UpdateAnswerVisibility();
}

int TSplitterViewFrame::GetSplitterHeight() const
{
    return HorizontalSplitter->sizes().value(0);
}

void TSplitterViewFrame::SetSplitterHeight(int AHeight)
{
    const QList<int> sizes = HorizontalSplitter->sizes();
    const int total = std::max(sizes.value(0) + sizes.value(1), AHeight);
    HorizontalSplitter->setSizes({ AHeight, total - AHeight });
}

void TSplitterViewFrame::HorizontalSplitterMoved()
{
    DoSplitterMoved(this, GetSplitterHeight());
}
