/*
 * Builds the question document for the placing views and hands the response to a placing window
 * that the frame owns. CreateControls makes the rich view and the window once per frame. On each
 * load, AddQuestionBody adds a one-cell table holding the open button and loads the question into
 * the window. The window then holds the response that scoring, the review texts and the saved
 * state read back. The answer picture in the review box comes from the window's own bitmap, so
 * releasing and restoring that picture decides what the box can show. The two concrete frames
 * differ only in their caption key, their extra Russian width and when the window opens.
 */
#include "SelectAndPlaceViewFrameUnit.h"

#include "examdoc/ImageQuestionState.h"
#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorGlobal.h"
#include "foundation/QorMessageDialog.h"
#include "foundation/QorRoutine.h"
#include "foundation/RichViewRoutines.h"
#include "platform/layers/ScrollView32.h"
#include "platform/richtext/RichView.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kOpenButtonHeight = 23;
// The width a button was designed with: its caption's width and this.
constexpr int kButtonTextPadding = 10;
constexpr int kOpenButtonParaStyle = 8;
constexpr int kAnswerPictureParaStyle = 8;
constexpr int kAnswerTextStyle = 7;
constexpr int kLineBreakStyle = 0;
// The built-in Russian table, whose caption the button was designed wider for.
constexpr int kRussianLanguageIndex = 3;
constexpr int kSelectAndPlaceRussianExtraWidth = 35;

// Answers false while there is no localization store, so no extra width is added then.
bool RussianIsCurrent()
{
    return ClientLocalizationStore
        && ClientLocalizationStore->GetCurrentLanguageIndexWithOutAuto() == kRussianLanguageIndex;
}

} // namespace

TPlacingViewFrame::TPlacingViewFrame(QWidget* AOwner, const QString& ACaptionKey, int AExtraRussianWidth)
    : TViewFrame(AOwner)
    , FCaptionKey(ACaptionKey)
    , FExtraRussianWidth(AExtraRussianWidth)
{
}

TPlacingViewFrame::~TPlacingViewFrame()
{
    // FSelectAndPlaceForm is a QPointer: if the form is already gone it reads null here, and
    // deleting null does nothing.
    delete FSelectAndPlaceForm;
}

void TPlacingViewFrame::CreateControls()
{
    FQuestionRichView = new TRichView(this);
    FQuestionRichView->setObjectName(QStringLiteral("QuestionRichView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FQuestionRichView);
    // Created once per frame with the frame as parent; Clear and LoadQuestion reuse it for every
    // question, so it is the one place the response lives.
    FSelectAndPlaceForm = new TSelectAndPlaceForm(this);
}

void TPlacingViewFrame::LoadQuestionProperties(TQuestion& AQuestion)
{
    QuestionAs<TImageQuestion>(AQuestion);
    TViewFrame::LoadQuestionProperties(AQuestion);
}

TMemoryStream& TPlacingViewFrame::GetQuestionContentStream(TQuestion& AQuestion)
{
    return QuestionAs<TImageQuestion>(AQuestion).QuestionTextStream();
}

void TPlacingViewFrame::AddQuestionBody(TQuestion& AQuestion)
{
    TRVDocument& document = FQuestionRichView->Document();
    auto table = std::make_unique<TRVTable>(1, 1);
    table->Color = clWindow;
    SetPlainTableStyle(*table);
    TRVTableCell& cell = table->Cell(0, 0);
    cell.Clear();
    auto* button = new QPushButton(FQuestionRichView->viewport());
    // Hidden at creation; the control item added to the cell below is what puts it into the
    // document.
    button->hide();
    button->setObjectName(QStringLiteral("OpenButton"));
    button->setFont(ViewButtonFont());
    button->setAutoDefault(false);
    const QString caption = LocalizedString(FCaptionKey);
    button->setText(caption);
    // A caption 80 pixels wide gives 80 + 10 = 90; under Russian, select-and-place adds 35 for
    // 125, while point-and-shoot adds 0.
    const int designWidth
        = GetTextWidthInWindow(caption, button) + kButtonTextPadding + (RussianIsCurrent() ? FExtraRussianWidth : 0);
    button->setFixedSize(ButtonWidthForCaption(button, designWidth), kOpenButtonHeight);
    // The click goes through CatchAndShowError, so an exception while opening is handled there
    // rather than leaving the slot.
    connect(button, &QPushButton::clicked, this, [this] { CatchAndShowError(this, [this] { OpenButtonClick(); }); });
    cell.Document.AddControl(button->objectName(), button, kOpenButtonParaStyle, TRVVAlign::rvvaBaseline);
    // Held only as a QPointer to this document's button; Clear drops it between questions.
    FOpenButton = button;
    document.AddTable(QStringLiteral("OpenButtonRow"), std::move(table), 0);
    document.AddBreak(2, kLineBreakStyle, SpacerColor());
    // The window loads the question after the button row is in the document.
    FSelectAndPlaceForm->LoadQuestion(QuestionAs<TImageQuestion>(AQuestion));
}

void TPlacingViewFrame::AddCorrectAnswer(TRVTableCell& ACell, TMemoryStream& /*AAnswerData*/)
{
    // The window's own picture, shared, with the answer drawn over it.
    const QImage& picture = FSelectAndPlaceForm->ScrollView->Bitmap();
    // A null bitmap means either a picture that could not be shown or one released while the view
    // was hidden. Only the first case adds the message. The released case adds nothing until
    // showEvent restores the picture and RenewReviewBox builds the box again.
    if (!picture.isNull())
        ACell.Document.AddOverlaidPicture(
            QStringLiteral("AnswerPicture"), picture, FSelectAndPlaceForm->AnswerOverlay(), kAnswerPictureParaStyle);
    else if (!FSelectAndPlaceForm->PictureIsReleased())
        ACell.Document.AddNL(LocalizedString(QStringLiteral("PICTURE_CANNOT_BE_SHOWN")), kAnswerTextStyle, 0);
}

bool TPlacingViewFrame::ReleasePictures()
{
    // False when there is nothing to let go, so hideEvent does not rebuild the review box for
    // nothing.
    if (FSelectAndPlaceForm->PictureIsReleased() || FSelectAndPlaceForm->ScrollView->Bitmap().isNull())
        return false;
    FSelectAndPlaceForm->ReleasePicture();
    return true;
}

bool TPlacingViewFrame::RestorePictures()
{
    // True only after a real restore, which is what makes showEvent rebuild the review box.
    if (!FSelectAndPlaceForm->PictureIsReleased())
        return false;
    FSelectAndPlaceForm->RestorePicture();
    return true;
}

QString TPlacingViewFrame::GetReviewString() const
{
    // Before a question is loaded the window's state belongs to no question, so these three return
    // empty or zero.
    if (!QuestionIsLoaded())
        return {};
    return ImageQuestionReviewString(QuestionType(), FSelectAndPlaceForm->WasActivity());
}

int32_t TPlacingViewFrame::GetUserScore() const
{
    if (!QuestionIsLoaded())
        return 0;
    return FSelectAndPlaceForm->GetUserScore(ComplexityLevel());
}

QString TPlacingViewFrame::GetUserResponseForReview() const
{
    if (!QuestionIsLoaded())
        return {};
    return ImageQuestionResponseForReview(QuestionType(), FSelectAndPlaceForm->WasActivity());
}

void TPlacingViewFrame::LoadState(TStream& ASourceStream)
{
    // No loaded-question check here: LoadObject calls this before it marks the question loaded.
    FSelectAndPlaceForm->LoadState(&ASourceStream);
}

void TPlacingViewFrame::SaveState(TStream* ADestStream)
{
    if (!ADestStream || !QuestionIsLoaded())
        return;
    // The base SaveState is not called; the window replaces the stream's content with its own
    // blob.
    FSelectAndPlaceForm->SaveState(ADestStream);
}

void TPlacingViewFrame::Reset()
{
    TViewFrame::Reset();
    FSelectAndPlaceForm->Reset();
}

void TPlacingViewFrame::Clear()
{
    TViewFrame::Clear();
    // Dropped with the document, so OpenButton() stays null until the next AddQuestionBody.
    FOpenButton = nullptr;
    FSelectAndPlaceForm->Clear();
}

void TPlacingViewFrame::CloseModalWindows()
{
    TViewFrame::CloseModalWindows();
    if (FSelectAndPlaceForm->isVisible())
        FSelectAndPlaceForm->done(QDialog::Accepted);
}

void TPlacingViewFrame::ShowPlacingWindow()
{
    // Modal: this does not return until the window is closed.
    FSelectAndPlaceForm->exec();
}

TSelectAndPlaceViewFrame::TSelectAndPlaceViewFrame(QWidget* AOwner)
    : TPlacingViewFrame(AOwner, QStringLiteral("SELECT_AND_PLACE"), kSelectAndPlaceRussianExtraWidth)
{
    setObjectName(QStringLiteral("SelectAndPlaceViewFrame"));
}

void TSelectAndPlaceViewFrame::OpenButtonClick()
{
    CenterOverActiveWindow(SelectAndPlaceForm());
    // Both frames pass the frame's answer visibility to the window before it opens.
    SelectAndPlaceForm()->SetAnswerIsVisible(AnswerIsVisible());
    // Posted, so the window opens only after the click has been handled; if another question loads
    // first, the posted call is dropped.
    PostForCurrentQuestion([this] { ShowPlacingWindow(); });
}

TPointAndShootViewFrame::TPointAndShootViewFrame(QWidget* AOwner)
    : TPlacingViewFrame(AOwner, QStringLiteral("POINT_AND_SHOT"), 0)
{
    setObjectName(QStringLiteral("PointAndShootViewFrame"));
}

void TPointAndShootViewFrame::OpenButtonClick()
{
    CenterOverActiveWindow(SelectAndPlaceForm());
    SelectAndPlaceForm()->SetAnswerIsVisible(AnswerIsVisible());
    // Opens from the click itself, blocking inside the click handler until the window closes.
    ShowPlacingWindow();
}
