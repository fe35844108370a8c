/*
 * Base of the question views: it loads a question into a rich-text document and, on request, shows
 * a review box with the answer and the explanation below it. LoadObject fixes the order: Clear,
 * then the question's properties and data streams, then the hooks that build the header row,
 * question text, body and explanation, then the saved state and formatting, and only then the
 * loaded flag. The review box is always the document's last three items, so toggling the answer
 * appends them or deletes those three. RenewReviewBox rebuilds the box when pictures are released
 * or restored on hide and show. FLoadGeneration goes up on every Clear, so posted actions drop
 * themselves once another question has loaded.
 */
#include "ViewFrameUnit.h"

#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorMessageDialog.h"
#include "foundation/QorRoutine.h"
#include "foundation/QorStream.h"
#include "foundation/RichViewRoutines.h"
#include "foundation/RichViewSetup.h"
#include "platform/richtext/RichView.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFont>
#include <QHideEvent>
#include <QPushButton>
#include <QShowEvent>

namespace {

constexpr int kHeaderButtonHeight = 23;
constexpr int kButtonFontSize = 10;
constexpr int kItemNumberCellHeight = 25;
constexpr int kHeaderBorderHSpacing = 3;
constexpr int kItemNumberParaStyle = 1;
constexpr int kAnswerTextStyle = 7;
constexpr int kLineBreakStyle = 0;
constexpr int kReviewBoxItemCount = 3;
// The answer and the explanation make one box across the document.
constexpr int kReviewBoxWidth = -100;

QString Caption(const char* key)
{
    return LocalizedString(QString::fromLatin1(key));
}

QString ShowAnswerCaption(bool answerIsVisible)
{
    return Caption(answerIsVisible ? "HIDE_ANSWER_BUTTON_CAPTION" : "SHOW_ANSWER_BUTTON_CAPTION");
}

} // namespace

std::optional<QUrl> HyperlinkUrl(const QString& tag)
{
    // Only http or https with a host, or mailto with a path, passes. A tag that fails strict
    // parsing, http without a host, or any other scheme yields nothing, and HyperlinkClick then
    // ignores the click.
    const QUrl url(tag.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme();
    if ((scheme == u"http" || scheme == u"https") && !url.host().isEmpty())
        return url;
    if (scheme == u"mailto" && !url.path().isEmpty())
        return url;
    return std::nullopt;
}

void ReadContentBlock(TStream& content, TMemoryStream& block)
{
    // Cleared first, so an exhausted content stream leaves it empty instead of holding an earlier
    // block. Each call continues from content's current position, and the block is rewound for its
    // reader.
    block.Clear();
    if (content.Remaining() > 0)
        ReadStream(content, block);
    block.SetPosition(0);
}

QFont ViewButtonFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(kButtonFontSize);
    return font;
}

TViewFrame::TViewFrame(QWidget* AOwner)
    : TBaseFrame(AOwner)
    , FUrlOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
}

TViewFrame::~TViewFrame()
{
    FreeStreams();
}

void TViewFrame::AfterConstruction()
{
    // Controls come first because SetupRichView asks GetRichView, which subclasses answer from the
    // controls they create. The streams must exist before any LoadObject, since Clear uses them
    // without a null check.
    CreateControls();
    SetupRichView();
    CreateStreams();
}

void TViewFrame::CreateStreams()
{
    FSavedExhibitData = std::make_unique<TMemoryStream>();
    FAnswerData = std::make_unique<TMemoryStream>();
    FExplanationData = std::make_unique<TMemoryStream>();
}

void TViewFrame::FreeStreams()
{
    FSavedExhibitData.reset();
    FAnswerData.reset();
    FExplanationData.reset();
}

void TViewFrame::SetupRichView()
{
    TRichView* view = GetRichView();
    // A view that has no rich view skips the setup entirely.
    if (!view)
        return;
    ::SetupRichView(*view, true);
    ApplyOuterBorderStyle();
    connect(view, &TRichView::Jump, this, &TViewFrame::HyperlinkClick);
}

void TViewFrame::ApplyOuterBorderStyle()
{
    TRichView* view = GetRichView();
    if (!view)
        return;
    view->setFrameShape(OuterBorderStyle() == bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
    view->setFrameShadow(QFrame::Sunken);
}

TRVStyle* TViewFrame::Style() const
{
    TRichView* view = GetRichView();
    return view ? view->Style() : nullptr;
}

void TViewFrame::SetStyle(TRVStyle* AStyle)
{
    if (TRichView* view = GetRichView())
        view->SetStyle(AStyle);
}

void TViewFrame::LoadObject(TQuestion* ADataObject, const QString& AItemNumber, const QString& ASection,
    TStream* AStateStream, bool AOverrideAnswerIsVisible, bool AAnswerIsVisible)
{
    // Clear bumps the load generation, so actions posted for the previous question drop
    // themselves; the item number is stored after it because AddHeaderRow reads it.
    Clear();
    FItemNumber = AItemNumber;
    FSectionTitle = ASection;
    // The previous question is already cleared even when this throws.
    if (!ADataObject)
        throw EInvalidCast();
    TQuestion& question = *ADataObject;
    LoadQuestionProperties(question);
    PrepareQuestion(question, AStateStream);
    ReadStateBeforeBuild(question, AStateStream);
    BuildDocument(question);
    // The state is read after the document exists, so the controls it fills are there, and before
    // formatting.
    if (AStateStream)
        LoadState(*AStateStream);
    if (TRichView* view = GetRichView())
        view->Format();
    AfterFormat();
    // The flag is set before the override, so SetAnswerIsVisible can add or remove the review box
    // on the built document.
    FQuestionIsLoaded = true;
    if (AOverrideAnswerIsVisible)
        SetAnswerIsVisible(AAnswerIsVisible);
}

void TViewFrame::LoadQuestionProperties(TQuestion& AQuestion)
{
    FQuestionType = AQuestion.QuestionType();
    FComplexityLevel = AQuestion.ComplexityLevel();
    FExhibitCount = AQuestion.ExhibitCount();
    // Answer and exhibit data are copied only when present; otherwise they stay as Clear left
    // them, empty.
    if (AQuestion.AnswerDataExists()) {
        FAnswerData->Clear();
        FAnswerData->CopyFrom(AQuestion.CorrectAnswerData(), 0);
        FAnswerData->SetPosition(0);
    }
    if (FExhibitCount > 0) {
        FSavedExhibitData->Clear();
        FSavedExhibitData->CopyFrom(AQuestion.ExhibitData(), 0);
        FSavedExhibitData->SetPosition(0);
    }
}

TMemoryStream& TViewFrame::GetQuestionContentStream(TQuestion& AQuestion)
{
    return AQuestion.QuestionData();
}

void TViewFrame::BuildDocument(TQuestion& AQuestion)
{
    AddHeaderRow();
    AddQuestionText(AQuestion);
    AddQuestionBody(AQuestion);
    LoadExplanation(AQuestion);
}

QPushButton* TViewFrame::CreateHeaderButton(const QString& name, const QString& caption)
{
    auto* button = new QPushButton(GetRichView()->viewport());
    button->hide();
    button->setObjectName(name);
    button->setFont(ViewButtonFont());
    button->setAutoDefault(false);
    button->setText(caption);
    // Passes 0 as the design width.
    button->setFixedSize(ButtonWidthForCaption(button, 0), kHeaderButtonHeight);
    return button;
}

void TViewFrame::AddHeaderRow()
{
    TRichView& view = *GetRichView();
    // The calculator button needs the flag, a calculator and its availability, all three.
    const bool calculator = FCalcButtonVisible && FCalculator && FCalculator->IsAvailable();
    const bool exhibit = FExhibitCount > 0;
    const bool showAnswer = FShowAnswerButtonVisible;
    const int buttonCount = int(calculator) + int(exhibit) + int(showAnswer);

    // One cell for the number plus one per button. With exhibit and Show Answer there are 3
    // columns: Show Answer in column 1, Exhibit in column 2.
    auto table = std::make_unique<TRVTable>(1, buttonCount + 1);
    TRVTableCell& numberCell = table->Cell(0, 0);
    numberCell.BestHeight = kItemNumberCellHeight;
    numberCell.VAlign = TRVCellVAlign::rvcMiddle;
    numberCell.Clear();
    numberCell.Document.AddNL(FItemNumber, 0, kItemNumberParaStyle);
    for (int col = 1; col <= buttonCount; ++col)
        table->Cell(0, col).Clear();

    // Filled from the last cell leftwards: number, Show Answer, Exhibit,
    // Calculator. A cell is as wide as its button: cells do not grow to
    // hold a control.
    int col = buttonCount;
    const auto place = [&](QPushButton* button) {
        TRVTableCell& cell = table->Cell(0, col--);
        cell.BestWidth = button->width();
        cell.Document.AddControl(button->objectName(), button, 0, TRVVAlign::rvvaBaseline);
    };
    if (calculator) {
        QPushButton* button
            = CreateHeaderButton(QStringLiteral("CalculatorButton"), Caption("CALCULATOR_BUTTON_CAPTION"));
        connect(button, &QPushButton::clicked, this, &TViewFrame::CalculatorButtonClick);
        place(button);
    }
    if (exhibit) {
        QPushButton* button
            = CreateHeaderButton(QStringLiteral("ExhibitButton"), Caption("EXHIBIT_BUTTON_CAPTION"));
        connect(button, &QPushButton::clicked, this, &TViewFrame::ExhibitButtonClick);
        place(button);
    }
    if (showAnswer) {
        QPushButton* button
            = CreateHeaderButton(QStringLiteral("ShowAnswerButton"), ShowAnswerCaption(FAnswerIsVisible));
        // As wide as the wider caption, so that toggling keeps its size.
        button->setFixedWidth(
            SharedButtonWidth({ { button, { ShowAnswerCaption(true), ShowAnswerCaption(false) } } }, 0));
        connect(button, &QPushButton::clicked, this, &TViewFrame::ShowAnswerButtonClick);
        // Kept so SetAnswerIsVisible can change its caption later.
        FShowAnswerButton = button;
        place(button);
    }

    table->Color = clNone;
    table->BorderWidth = 0;
    table->BorderVSpacing = 0;
    table->BorderHSpacing = kHeaderBorderHSpacing;
    view.Document().AddTable(QStringLiteral("HeaderRow"), std::move(table), 0);
    view.Document().AddBreak(1, kLineBreakStyle, clBtnShadow);
}

void TViewFrame::AddQuestionText(TQuestion& AQuestion)
{
    TRichView& view = *GetRichView();
    TMemoryStream& content = GetQuestionContentStream(AQuestion);
    // Rewound so the question text is always the stream's first block; LoadExplanation then reads
    // the block after it.
    content.SetPosition(0);
    TMemoryStream text;
    ReadContentBlock(content, text);
    view.Document().AddTable(QStringLiteral("QuestionText"), CreateChoiceTable(view, text, true, clWindowText), 0);
    view.Document().AddBreak(2, kLineBreakStyle, SpacerColor());
}

void TViewFrame::AddCorrectAnswer(TRVTableCell& ACell, TMemoryStream& /*AAnswerData*/)
{
    // By default the correct answer is the text from GetCorrectAnswer, as a new paragraph in the
    // cell.
    ACell.Document.AddNL(GetCorrectAnswer(), 0, -1);
}

void TViewFrame::LoadExplanation(TQuestion& AQuestion)
{
    // Read even while the answer is hidden, because UpdateAnswerVisibility later builds the box
    // from FExplanationData.
    ReadContentBlock(GetQuestionContentStream(AQuestion), *FExplanationData);
    if (FAnswerIsVisible) {
        AddAnswerBlock();
        AddExplanationBlock();
    }
}

std::unique_ptr<TRVTable> TViewFrame::NewAnswerTable()
{
    auto table = std::make_unique<TRVTable>(1, 1);
    TRVTableCell& cell = table->Cell(0, 0);
    cell.Clear();
    SetInfoTableStyle(*table);
    // The answer cell loses its bottom border and the explanation cell its top, so the two tables
    // join into one box.
    cell.VisibleBorders.Bottom = false;
    table->BestWidth = kReviewBoxWidth;
    cell.Document.AddNL(Caption("ANSWER_BEGIN"), kAnswerTextStyle, 0);
    return table;
}

std::unique_ptr<TRVTable> TViewFrame::NewExplanationTable(TRichView& AView)
{
    std::unique_ptr<TRVTable> table = CreateChoiceTable(AView, *FExplanationData, true, clBlack);
    SetInfoTableStyle(*table);
    table->Cell(0, 0).VisibleBorders.Top = false;
    table->BestWidth = kReviewBoxWidth;
    return table;
}

void TViewFrame::AddAnswerBlock()
{
    TRichView& view = *GetRichView();
    // This break plus the two tables make up the three items that RemoveAnswerBlock deletes.
    view.Document().AddBreak(2, kLineBreakStyle, SpacerColor());
    std::unique_ptr<TRVTable> table = NewAnswerTable();
    TRVTableCell& cell = table->Cell(0, 0);
    // The blank line is added only when there is correct-answer text.
    if (!GetCorrectAnswer().isEmpty())
        cell.Document.AddNL(QStringLiteral(" "), kAnswerTextStyle, -1);
    AddCorrectAnswer(cell, *FAnswerData);
    // No section line when the title is empty or is the localized "without section" text.
    if (!FSectionTitle.isEmpty() && FSectionTitle != Caption("WITHOUT_SECTION"))
        cell.Document.AddNL(Caption("SECTION") + QStringLiteral(": ") + FSectionTitle, kAnswerTextStyle, 0);
    view.Document().AddTable(QStringLiteral("AnswerBlock"), std::move(table), 0);
}

void TViewFrame::AddExplanationBlock()
{
    TRichView& view = *GetRichView();
    view.Document().AddTable(QStringLiteral("ExplanationBlock"), NewExplanationTable(view), 0);
}

void TViewFrame::RemoveAnswerBlock()
{
    TRVDocument& document = GetRichView()->Document();
    // Assumes the box is the last three items. SetAnswerIsVisible reaches this only on a real
    // change, and RenewReviewBox only while the box is shown.
    document.DeleteItems(document.ItemCount() - kReviewBoxItemCount, kReviewBoxItemCount);
}

void TViewFrame::UpdateAnswerVisibility()
{
    TRichView* view = GetRichView();
    if (!view)
        return;
    if (FAnswerIsVisible) {
        AddAnswerBlock();
        AddExplanationBlock();
    } else {
        RemoveAnswerBlock();
    }
    view->Format();
}

void TViewFrame::SetAnswerIsVisible(bool Value)
{
    // Acting only on a change keeps the box from being added twice or removed when absent.
    if (Value == FAnswerIsVisible)
        return;
    FAnswerIsVisible = Value;
    if (FShowAnswerButton)
        FShowAnswerButton->setText(ShowAnswerCaption(Value));
    // Before loading, only the flag and caption change; building the document then reads the flag.
    if (FQuestionIsLoaded)
        UpdateAnswerVisibility();
}

void TViewFrame::hideEvent(QHideEvent* event)
{
    TBaseFrame::hideEvent(event);
    // Only a view hidden by itself lets go of its pictures: one hidden with
    // its window (minimised, closed, or destroyed, its styles already gone)
    // keeps them as they are.
    if (event->spontaneous() || !isHidden())
        return;
    CatchAndShowError(this, [this] {
        if (ReleasePictures())
            RenewReviewBox();
    });
}

void TViewFrame::showEvent(QShowEvent* event)
{
    TBaseFrame::showEvent(event);
    CatchAndShowError(this, [this] {
        if (RestorePictures())
            RenewReviewBox();
    });
}

void TViewFrame::RenewReviewBox()
{
    TRichView* view = GetRichView();
    if (!view || !FQuestionIsLoaded || !FAnswerIsVisible)
        return;
    // Deleting and re-adding the box would otherwise move the scroll position, so it is restored
    // after formatting.
    const int scrolled = view->VScrollPos();
    RemoveAnswerBlock();
    AddAnswerBlock();
    AddExplanationBlock();
    view->Format();
    view->SetVScrollPos(scrolled);
}

void TViewFrame::DoSplitterMoved(QObject* ASender, int APosition)
{
    if (FOnSplitterMoved)
        FOnSplitterMoved(ASender, APosition);
}

void TViewFrame::SaveState(TStream* ADestStream)
{
    if (!ADestStream || !FQuestionIsLoaded)
        return;
    // The base view's state is an empty stream.
    ADestStream->SetSize(0);
    ADestStream->SetPosition(0);
}

void TViewFrame::Clear()
{
    // Invalidates every action posted for the question being cleared.
    ++FLoadGeneration;
    FQuestionIsLoaded = false;
    if (TRichView* view = GetRichView())
        view->Clear();
    FShowAnswerButton = nullptr;
    FOpenedExhibitWindow = nullptr;
    FSavedExhibitData->Clear();
    FAnswerData->Clear();
    FExplanationData->Clear();
}

void TViewFrame::CloseModalWindows()
{
    if (FOpenedExhibitWindow)
        FOpenedExhibitWindow->done(QDialog::Accepted);
    // Cleared whether or not a window was open.
    FOpenedExhibitWindow = nullptr;
}

void TViewFrame::SetScrollToBegin()
{
    if (TRichView* view = GetRichView()) {
        view->SetVScrollPos(0);
        view->SetHScrollPos(0);
    }
}

void TViewFrame::SetColorSchemeMode(int AMode)
{
    FColorSchemeMode = AMode;
    if (TRichView* view = GetRichView()) {
        SetViewColors(*view, AMode);
        if (FQuestionIsLoaded)
            view->Format();
    }
}

void TViewFrame::Reformat()
{
    if (TRichView* view = GetRichView())
        view->Format();
}

TColor TViewFrame::SpacerColor() const
{
    return FColorSchemeMode == 1 ? clBlack : clWindow;
}

void TViewFrame::PostForCurrentQuestion(std::function<void()> action)
{
    // Example: an exhibit click posts an action, then a new question loads before the queue runs.
    // Clear has raised FLoadGeneration, so the action does nothing.
    const uint64_t generation = FLoadGeneration;
    QMetaObject::invokeMethod(
        this,
        [this, generation, action = std::move(action)] {
            if (generation == FLoadGeneration)
                CatchAndShowError(this, action);
        },
        Qt::QueuedConnection);
}

void TViewFrame::CalculatorButtonClick()
{
    if (FCalculator)
        FCalculator->Show();
}

void TViewFrame::ExhibitButtonClick()
{
    // Posted, so the exhibit window opens after the click is handled and only for the question it
    // was clicked on.
    PostForCurrentQuestion(
        [this] { ShowExhibits(this, *FSavedExhibitData, FExhibitCount, &FOpenedExhibitWindow); });
}

void TViewFrame::ShowAnswerButtonClick()
{
    // Toggling goes through SetAnswerIsVisible, which also retitles this button.
    CatchAndShowError(this, [this] { SetAnswerIsVisible(!FAnswerIsVisible); });
}

void TViewFrame::HyperlinkClick(const QString& tag)
{
    // A tag that HyperlinkUrl rejects, or a missing opener, leaves the click with no effect.
    if (const std::optional<QUrl> url = HyperlinkUrl(tag); url && FUrlOpener)
        FUrlOpener(*url);
}
