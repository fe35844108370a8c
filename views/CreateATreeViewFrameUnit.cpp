/*
 * Builds the view of tree questions and hands nearly all answer work to one
 * TCreateATreeAnswerFrame that fills the splitter's answer area with no margins. Most overrides
 * run the base class's step first and then the frame's, so both are cleared, reset or themed
 * together. Every method but the constructor dereferences FTreeFrame, which stays null until
 * CreateControls has run. Scores and review strings count only when a question is loaded, and the
 * review strings also depend on whether the candidate acted.
 */
#include "CreateATreeViewFrameUnit.h"

#include "examdoc/TreeQuestionState.h"
#include "foundation/QorClientLocalizationStore.h"
#include "platform/richtext/RichView.h"
#include "views/CreateATreeAnswerFrameUnit.h"

#include <QVBoxLayout>

namespace {

// Text style indexes for the message and the title, and the paragraph style index, used in the
// review cell's document.
constexpr int kMessageTextStyle = 0;
constexpr int kTitleTextStyle = 1;
constexpr int kAnswerParaStyle = 10;

} // namespace

TCreateATreeViewFrame::TCreateATreeViewFrame(QWidget* AOwner)
    : TSplitterViewFrame(AOwner)
{
    setObjectName(QStringLiteral("CreateATreeViewFrame"));
    resize(596, 454);
}

void TCreateATreeViewFrame::CreateControls()
{
    TSplitterViewFrame::CreateControls();
    FTreeFrame = new TCreateATreeAnswerFrame(AnswerArea);
    auto* layout = new QVBoxLayout(AnswerArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FTreeFrame);
}

void TCreateATreeViewFrame::Clear()
{
    TSplitterViewFrame::Clear();
    FTreeFrame->Clear();
}

void TCreateATreeViewFrame::AddQuestionBody(TQuestion& AQuestion)
{
    FTreeFrame->LoadQuestion(QuestionAs<TTreeQuestion>(AQuestion));
}

void TCreateATreeViewFrame::AddCorrectAnswer(TRVTableCell& ACell, TMemoryStream& /*AAnswerData*/)
{
    const QImage picture = FTreeFrame->CreateAnswerPicture();
    // A reorder-only build-list question shows a single list of all choices, so that list's title
    // heads the picture; every other case uses the answer side's title.
    const bool reorderOnly = FTreeFrame->QuestionType() == qtBuildListAndReorder && FTreeFrame->ReorderOnly();
    const QString title = reorderOnly ? FTreeFrame->SourceTitle() : FTreeFrame->TargetTitle();
    ACell.Document.AddNL(title + u':', kTitleTextStyle, kAnswerParaStyle, QStringLiteral("0"));
    // A null picture means the tree was too large to draw, so a localized message stands in its
    // place.
    if (picture.isNull())
        ACell.Document.AddNL(
            LocalizedString(QStringLiteral("ANSWER_PICTURE_TOO_LARGE")), kMessageTextStyle, kAnswerParaStyle);
    else
        ACell.Document.AddPicture(
            QStringLiteral("AnswerPicture"), picture, kAnswerParaStyle, TRVVAlign::rvvaBaseline);
}

int32_t TCreateATreeViewFrame::GetUserScore() const
{
    if (!QuestionIsLoaded())
        return 0;
    return FTreeFrame->GetUserScore(ComplexityLevel());
}

QString TCreateATreeViewFrame::GetReviewString() const
{
    if (!QuestionIsLoaded())
        return {};
    return TreeQuestionReviewString(QuestionType(), FTreeFrame->WasActivity());
}

QString TCreateATreeViewFrame::GetUserResponseForReview() const
{
    // Unlike GetReviewString, this still builds a string with no question loaded and treats it as
    // no activity.
    return TreeQuestionResponseForReview(QuestionType(), QuestionIsLoaded() && FTreeFrame->WasActivity());
}

void TCreateATreeViewFrame::Reset()
{
    TSplitterViewFrame::Reset();
    FTreeFrame->Reset();
}

void TCreateATreeViewFrame::SaveState(TStream* ADestStream)
{
    // Writes nothing without both a stream and a question, so the base state is written and then
    // the frame's, or neither is.
    if (!ADestStream || !QuestionIsLoaded())
        return;
    TSplitterViewFrame::SaveState(ADestStream);
    FTreeFrame->SaveState(*ADestStream);
}

void TCreateATreeViewFrame::LoadState(TStream& ASourceStream)
{
    FTreeFrame->LoadState(ASourceStream);
}

void TCreateATreeViewFrame::SetScrollToBegin()
{
    TSplitterViewFrame::SetScrollToBegin();
    ExplanationRichView()->SetVScrollPos(0);
    ExplanationRichView()->SetHScrollPos(0);
}

void TCreateATreeViewFrame::SetColorSchemeMode(int AMode)
{
    TSplitterViewFrame::SetColorSchemeMode(AMode);
    // Passes the mode the base class settled on, not AMode itself.
    FTreeFrame->SetColorSchemeMode(ColorSchemeMode());
}
