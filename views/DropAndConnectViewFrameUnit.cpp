/*
 * Puts a scroll box into the answer area as the drop-and-connect canvas, builds the relationship
 * menu and creates the engine over them, then passes clearing, loading, scoring, resets, colour
 * changes and saved state on to that engine. The correct-answer picture is drawn only once the
 * question is loaded, the answer is visible and the view is shown. Until then the picture is owed,
 * and a posted call, a show or an answer-visibility update draws it.
 */
#include "DropAndConnectViewFrameUnit.h"

#include "examdoc/ImageQuestionState.h"
#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorComponents.h"
#include "foundation/QorGlobal.h"
#include "foundation/QorMessageDialog.h"
#include "platform/richtext/RichView.h"

#include <QAction>
#include <QMenu>
#include <QVBoxLayout>

namespace {

constexpr int kAnswerPictureParaStyle = 8;

} // namespace

TDropAndConnectViewFrame::TDropAndConnectViewFrame(QWidget* AOwner)
    : TSplitterViewFrame(AOwner)
{
    setObjectName(QStringLiteral("DropAndConnectViewFrame"));
    resize(673, 475);
}

TDropAndConnectViewFrame::~TDropAndConnectViewFrame() = default;

void TDropAndConnectViewFrame::CreateControls()
{
    TSplitterViewFrame::CreateControls();
    DragArea = new TFlatScrollBox(AnswerArea);
    DragArea->setObjectName(QStringLiteral("DragArea"));
    DragArea->SetCtl3D(false);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(12);
    DragArea->setFont(font);
    auto* layout = new QVBoxLayout(AnswerArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DragArea);

    RelationshipPopupMenu = new QMenu(this);
    RelationshipPopupMenu->setObjectName(QStringLiteral("RelationshipPopupMenu"));
    // The engine takes this menu's first action as reverse and its second as delete, so these two
    // actions must keep this order.
    mnuRelationshipReverse = RelationshipPopupMenu->addAction(QStringLiteral("&Reverse Direction"));
    mnuRelationshipReverse->setObjectName(QStringLiteral("mnuRelationshipReverse"));
    mnuRelationshipDelete = RelationshipPopupMenu->addAction(QStringLiteral("&Delete Connection"));
    mnuRelationshipDelete->setObjectName(QStringLiteral("mnuRelationshipDelete"));
    // Each handler runs inside CatchAndShowError, so an error in it is shown to the user rather
    // than leaving the signal.
    connect(mnuRelationshipReverse, &QAction::triggered, this,
        [this] { CatchAndShowError(this, [this] { mnuRelationshipReverseClick(); }); });
    connect(mnuRelationshipDelete, &QAction::triggered, this,
        [this] { CatchAndShowError(this, [this] { mnuRelationshipDeleteClick(); }); });

    // Built after DragArea, which it needs; the box menu is null, which the engine accepts.
    FDropAndConnectEngine = std::make_unique<TDropAndConnectEngine>(this, DragArea, RelationshipPopupMenu, nullptr);
    FDropAndConnectEngine->SetColorSchemeMode(ColorSchemeMode());

    FillConnectorTypeNames();
    if (ClientLocalizationStore)
        ClientLocalizationStore->LocalizeFrame(this);
}

void TDropAndConnectViewFrame::Clear()
{
    // Cleared before anything else, so a posted DrawOwedAnswerPicture that runs after the clear
    // does nothing.
    FAnswerPictureOwed = false;
    TSplitterViewFrame::Clear();
    FDropAndConnectEngine->Clear();
}

void TDropAndConnectViewFrame::AddQuestionBody(TQuestion& AQuestion)
{
    auto& question = QuestionAs<TDropAndConnectQuestion>(AQuestion);
    FDropAndConnectEngine->LoadQuestionData(question);
    // Needs LoadQuestionData with the same question to have run first.
    FDropAndConnectEngine->StoreCorrectAnswerData(question);
}

void TDropAndConnectViewFrame::AddCorrectAnswer(TRVTableCell& ACell, TMemoryStream& /*AAnswerData*/)
{
    // The review box is built with every question, before the load has
    // settled whether the answer shows, and the exam window loads its item
    // while the view is hidden: the picture waits until it can be seen.
    if (!QuestionIsLoaded() || !AnswerIsVisible() || !isVisible()) {
        FAnswerPictureOwed = true;
        // A picture is owed until one of the three conditions is met; the posted call retries, and
        // showEvent and UpdateAnswerVisibility retry too.
        PostForCurrentQuestion([this] { DrawOwedAnswerPicture(); });
        return;
    }
    FAnswerPictureOwed = false;
    const QImage picture = FDropAndConnectEngine->CreateAnswerPicture();
    // A null picture, when there is no correct answer, adds nothing to the cell.
    if (!picture.isNull())
        ACell.Document.AddPicture(
            QStringLiteral("AnswerPicture"), picture, kAnswerPictureParaStyle, TRVVAlign::rvvaBaseline);
}

void TDropAndConnectViewFrame::DrawOwedAnswerPicture()
{
    // Also returns when nothing is owed, so several retries draw the picture at most once.
    if (!FAnswerPictureOwed || !QuestionIsLoaded() || !AnswerIsVisible() || !isVisible())
        return;
    // The explanation view is emptied and both blocks are rebuilt, answer first.
    ExplanationRichView()->Clear();
    AddAnswerBlock();
    AddExplanationBlock();
}

void TDropAndConnectViewFrame::UpdateAnswerVisibility()
{
    // Runs with the answer visibility as it stands before the base class updates it.
    DrawOwedAnswerPicture();
    TSplitterViewFrame::UpdateAnswerVisibility();
}

void TDropAndConnectViewFrame::showEvent(QShowEvent* event)
{
    TSplitterViewFrame::showEvent(event);
    CatchAndShowError(this, [this] { DrawOwedAnswerPicture(); });
}

void TDropAndConnectViewFrame::SetColorSchemeMode(int AMode)
{
    TSplitterViewFrame::SetColorSchemeMode(AMode);
    FDropAndConnectEngine->SetColorSchemeMode(AMode);
}

int32_t TDropAndConnectViewFrame::GetUserScore() const
{
    // Scores zero when no question is loaded.
    if (!QuestionIsLoaded())
        return 0;
    return FDropAndConnectEngine->GetUserScore(ComplexityLevel());
}

QString TDropAndConnectViewFrame::GetReviewString() const
{
    // The answer counts as complete only with a loaded question and at least one relationship on
    // the canvas.
    return ImageQuestionReviewString(qtDropAndConnect, QuestionIsLoaded() && !FDropAndConnectEngine->Incomplete());
}

QString TDropAndConnectViewFrame::GetUserResponseForReview() const
{
    return ImageQuestionResponseForReview(qtDropAndConnect, QuestionIsLoaded() && !FDropAndConnectEngine->Incomplete());
}

void TDropAndConnectViewFrame::Reset()
{
    TSplitterViewFrame::Reset();
    FDropAndConnectEngine->Reset();
}

void TDropAndConnectViewFrame::SaveState(TStream* ADestStream)
{
    // A null stream or no loaded question writes nothing; otherwise the base state goes first and
    // the engine's after it.
    if (!ADestStream || !QuestionIsLoaded())
        return;
    TSplitterViewFrame::SaveState(ADestStream);
    FDropAndConnectEngine->SaveState(*ADestStream);
}

void TDropAndConnectViewFrame::LoadState(TStream& ASourceStream)
{
    FDropAndConnectEngine->LoadState(ASourceStream);
}

void TDropAndConnectViewFrame::mnuRelationshipReverseClick()
{
    // Does nothing when no relationship is selected.
    if (TRelationship* relationship = FDropAndConnectEngine->SelectedRelationship())
        FDropAndConnectEngine->ReverseRelationship(relationship);
}

void TDropAndConnectViewFrame::mnuRelationshipDeleteClick()
{
    if (TRelationship* relationship = FDropAndConnectEngine->SelectedRelationship())
        FDropAndConnectEngine->DeleteRelationship(relationship);
}
