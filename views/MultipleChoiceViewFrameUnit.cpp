/*
 * Shows a multiple-choice question as a rich-text document: an optional row with a case-study
 * button, then one table row per choice holding a radio button or check box, a letter and the
 * choice text. FChoiceOrder maps display positions to stored choices: position p, counted from 0,
 * shows stored choice FChoiceOrder[p], counted from 1. Letters, FControls and the correct answer
 * all count in display positions. The saved state is that order followed by the checked letters.
 * ReadStateBeforeBuild restores the order and LoadState restores the checks. Scoring is all or
 * nothing on the exact letter string.
 */
#include "MultipleChoiceViewFrameUnit.h"

#include "examdoc/RecordChecks.h"
#include "foundation/LocalizationUtils.h"
#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorMessageDialog.h"
#include "foundation/QorStream.h"
#include "foundation/RichViewRoutines.h"
#include "foundation/RichViewSetup.h"
#include "platform/richtext/RichView.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Bytes per stored integer: a state for 5 choices needs at least 20 bytes of order before its
// response string.
constexpr int kIntegerSize = 4;
constexpr QSize kChoiceControlSize(14, 16);
constexpr QSize kCaseStudyButtonSize(120, 23);
constexpr int kCaseStudyButtonParaStyle = 8;
constexpr int kAnswerTextStyle = 7;
constexpr int kLineBreakStyle = 0;
// Column indices in a choice row's table: 0 holds the control, 1 the letter and 2 the choice text.
constexpr int kLetterCell = 1;
constexpr int kTextCell = 2;

// A checked radio button can be unchecked only outside its exclusive group.
void SetButtonChecked(QAbstractButton& button, bool checked)
{
    // When nothing changes, no signal fires and the group is left alone.
    if (button.isChecked() == checked)
        return;
    // Exclusivity is switched off only for the uncheck and switched back on right away, so the
    // button stays in its group.
    if (!checked && button.autoExclusive()) {
        button.setAutoExclusive(false);
        button.setChecked(false);
        button.setAutoExclusive(true);
        return;
    }
    button.setChecked(checked);
}

// How many choices the content holds after the question text and the case
// study: the stored count, as far as there are blocks for it.
int32_t AvailableChoiceCount(TMemoryStream& content, int32_t storedCount, bool hasCaseStudy)
{
    // Rewinds the stream, then skips the question text block and, with a case study, its block as
    // well.
    content.SetPosition(0);
    for (int skipped = 0; skipped < (hasCaseStudy ? 2 : 1) && content.Remaining() > 0; ++skipped)
        SkipBlockChecked(content);
    int32_t count = 0;
    // Counts choice blocks up to the stored count while bytes remain: a stored count of 4 with
    // only 3 blocks left gives 3, and blocks beyond the fourth are not counted.
    while (count < storedCount && content.Remaining() > 0) {
        SkipBlockChecked(content);
        ++count;
    }
    return count;
}

} // namespace

std::optional<TMultipleChoiceState> ReadMultipleChoiceState(TStream& stream, int32_t choiceCount)
{
    // The state is read from the stream's start. Its integers must cover choiceCount entries, so a
    // stream that is too short is rejected before any read.
    stream.SetPosition(0);
    if (choiceCount < 0 || stream.Size() < int64_t(choiceCount) * kIntegerSize)
        return std::nullopt;
    TMultipleChoiceState state;
    state.Order.reserve(size_t(choiceCount));
    std::vector<bool> seen(size_t(choiceCount), false);
    for (int32_t i = 0; i < choiceCount; ++i) {
        const int32_t number = ReadInteger(stream);
        // Each number must lie in 1..choiceCount and appear only once, so the order is a
        // permutation: for 3 choices, [2, 3, 1] passes while [1, 1, 3] and [0, 2, 3] fail.
        if (number < 1 || number > choiceCount || seen[size_t(number - 1)])
            return std::nullopt;
        seen[size_t(number - 1)] = true;
        state.Order.push_back(number);
    }
    try {
        // The response string follows the order. If it fails to read, the whole state is rejected.
        ReadString(stream, state.Response);
    } catch (const EReadError&) {
        return std::nullopt;
    }
    return state;
}

void WriteMultipleChoiceState(const TMultipleChoiceState& state, TStream& stream)
{
    // No count is written, because the reader takes it from the question. The order therefore has
    // to hold exactly FChoiceCount numbers for a later read to line up.
    for (const int32_t number : state.Order)
        WriteInteger(number, stream);
    WriteString(state.Response, stream);
}

QString ChoiceLetter(int position)
{
    // Position 0 is A, and position 2 is C.
    return QString(QChar(char16_t(u'A' + position)));
}

TMultipleChoiceViewFrame::TMultipleChoiceViewFrame(QWidget* AOwner)
    : TViewFrame(AOwner)
{
    setObjectName(QStringLiteral("MultipleChoiceViewFrame"));
}

TMultipleChoiceViewFrame::~TMultipleChoiceViewFrame()
{
    FreeStreams();
}

void TMultipleChoiceViewFrame::CreateControls()
{
    FQuestionRichView = new TRichView(this);
    FQuestionRichView->setObjectName(QStringLiteral("QuestionRichView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FQuestionRichView);
}

void TMultipleChoiceViewFrame::SetupRichView()
{
    TViewFrame::SetupRichView();
    // Every mouse press on a document item goes to RowMouseDown, which acts only on choice rows.
    connect(FQuestionRichView, &TRichView::ItemMouseDown, this,
        [this](int itemNo, Qt::MouseButton, const QPoint&) { RowMouseDown(itemNo); });
}

void TMultipleChoiceViewFrame::CreateStreams()
{
    TViewFrame::CreateStreams();
    // Made after the base's streams and freed before them in FreeStreams. Clear empties it, so it
    // has to exist by then.
    FCaseStudyData = std::make_unique<TMemoryStream>();
}

void TMultipleChoiceViewFrame::FreeStreams()
{
    FCaseStudyData.reset();
    TViewFrame::FreeStreams();
}

void TMultipleChoiceViewFrame::Clear()
{
    TViewFrame::Clear();
    // The controls go with the document.
    FControls.clear();
    FChoiceOrder.clear();
    FCaseStudyData->Clear();
}

void TMultipleChoiceViewFrame::LoadQuestionProperties(TQuestion& AQuestion)
{
    auto& question = QuestionAs<TMultipleChoiceQuestion>(AQuestion);
    TViewFrame::LoadQuestionProperties(AQuestion);
    // The choice count is capped at the number of blocks the content really holds, so the reads in
    // AddQuestionBody stay within the stream.
    FChoiceCount = AvailableChoiceCount(
        GetQuestionContentStream(AQuestion), question.ChoiceCount(), question.HasCaseStudy());
    FAllowReorderChoices = question.AllowReorderChoice();
    FHasCaseStudy = question.HasCaseStudy();
    FCaseStudyTitle = question.CaseStudyTitle();
    FLimitRightChoiceCount = question.LimitRightChoiceCount();
}

void TMultipleChoiceViewFrame::PrepareQuestion(TQuestion& /*AQuestion*/, TStream* /*AStateStream*/)
{
    // Starts from the identity order 1..n, shuffled only when the question allows it and
    // FMakeChoiceReorder also asks for it.
    FChoiceOrder.resize(size_t(FChoiceCount));
    for (int32_t i = 0; i < FChoiceCount; ++i)
        FChoiceOrder[size_t(i)] = i + 1;
    if (FAllowReorderChoices && FMakeChoiceReorder)
        ShuffleIntArray(FChoiceOrder, FRandomDraw);
}

void TMultipleChoiceViewFrame::ReadStateBeforeBuild(TQuestion& /*AQuestion*/, TStream* AStateStream)
{
    // Without a saved state, the order already in FChoiceOrder stands.
    if (!AStateStream || AStateStream->Size() == 0)
        return;
    // A state that does not fit the question is ignored whole: fresh order.
    if (const std::optional<TMultipleChoiceState> state = ReadMultipleChoiceState(*AStateStream, FChoiceCount))
        FChoiceOrder = state->Order;
}

void TMultipleChoiceViewFrame::BuildDocument(TQuestion& AQuestion)
{
    // Takes the question's stored correct answer before the base builds the document.
    // AddQuestionBody sets it again, in display letters.
    FCorrectAnswer = QuestionAs<TMultipleChoiceQuestion>(AQuestion).CorrectAnswerString();
    TViewFrame::BuildDocument(AQuestion);
}

void TMultipleChoiceViewFrame::AddQuestionBody(TQuestion& AQuestion)
{
    auto& question = QuestionAs<TMultipleChoiceQuestion>(AQuestion);
    TMemoryStream& content = GetQuestionContentStream(AQuestion);
    // The case-study block is read before the choices, following the layout that
    // AvailableChoiceCount walks.
    if (FHasCaseStudy) {
        ReadContentBlock(content, *FCaseStudyData);
        AddCaseStudyRow();
    }
    // Each choice row adds one item, so the row at display position p is item
    // FFirstChoiceRVItemNumber + p. UpdateAnswerVisibility finds the rows this way.
    FFirstChoiceRVItemNumber = FQuestionRichView->ItemCount();
    std::vector<TChoice> choices(static_cast<size_t>(FChoiceCount));
    // Choices are read in stored order along with their correctness, then laid out by
    // FChoiceOrder. With the order [3, 1, 2], A shows stored choice 3, B choice 1 and C choice 2.
    for (int32_t k = 0; k < FChoiceCount; ++k) {
        ReadContentBlock(content, choices[size_t(k)].FChoiceData);
        choices[size_t(k)].FCorrect = question.IsChoiceCorrect(k);
    }
    for (int32_t position = 0; position < FChoiceCount; ++position)
        AddChoiceRow(position, choices[size_t(FChoiceOrder[size_t(position)] - 1)]);
    // The correct letters follow the same order, so they match the letters the candidate sees.
    FCorrectAnswer = question.CorrectAnswerInDisplayLetters(FChoiceOrder);
}

void TMultipleChoiceViewFrame::AddCaseStudyRow()
{
    TRVDocument& document = FQuestionRichView->Document();
    auto table = std::make_unique<TRVTable>(1, 1);
    TRVTableCell& cell = table->Cell(0, 0);
    cell.Clear();
    SetPlainTableStyle(*table);
    table->Color = clWindow;
    // The button is created hidden on the viewport and handed to the table cell as a control.
    auto* button = new QPushButton(FQuestionRichView->viewport());
    button->hide();
    button->setObjectName(QStringLiteral("CaseStudyButton"));
    button->setFont(ViewButtonFont());
    button->setAutoDefault(false);
    button->setText(LocalizedString(QStringLiteral("CASE_STUDY_BUTTON_CAPTION")));
    button->setFixedSize(kCaseStudyButtonSize);
    connect(button, &QPushButton::clicked, this, &TMultipleChoiceViewFrame::CaseStudyButtonClick);
    cell.Document.AddControl(button->objectName(), button, kCaseStudyButtonParaStyle, TRVVAlign::rvvaBaseline);
    document.AddTable(QStringLiteral("CaseStudyRow"), std::move(table), 0);
    // A spacer break separates the case study from the choices.
    document.AddBreak(2, kLineBreakStyle, SpacerColor());
}

void TMultipleChoiceViewFrame::AddChoiceRow(int position, TChoice& choice)
{
    TRichView& view = *FQuestionRichView;
    const QString letter = ChoiceLetter(position);
    // Plain window text while the answer is hidden. Once it is shown, green marks a correct choice
    // and red a wrong one.
    const TColor colour = !AnswerIsVisible() ? clWindowText : choice.FCorrect ? clGreen : clRed;
    std::unique_ptr<TRVTable> table = CreateChoiceTable(view, choice.FChoiceData, false, colour);
    int letterStyle = 0;
    // The letter gets a coloured copy of the first text style, or of a default font when the sheet
    // has none. FindOrAddTextStyle returns the style's index.
    if (AnswerIsVisible()) {
        TRVStyle& sheet = *view.Style();
        TFontInfo coloured = sheet.TextStyles.empty() ? TFontInfo() : sheet.TextStyles.front();
        coloured.Color = colour;
        letterStyle = FindOrAddTextStyle(sheet, 0, coloured);
    }
    table->Cell(0, kLetterCell).Document.AddNL(letter + u'.', letterStyle, 0);

    QAbstractButton* control;
    // Single-answer questions get radio buttons and the others get check boxes. ChoiceControlClick
    // checks each box click against the limit.
    if (QuestionType() == qtMultipleChoiceSingle) {
        control = new QRadioButton(view.viewport());
    } else {
        control = new QCheckBox(view.viewport());
        connect(control, &QAbstractButton::clicked, this, [this, position] { ChoiceControlClick(position); });
    }
    control->hide();
    control->setObjectName(QStringLiteral("Choice") + letter);
    // The caption is only the accelerator: the control is too small to show it.
    control->setText(u'&' + letter);
    // Assistive tools get the letter and the choice text.
    control->setAccessibleName(letter + QStringLiteral(". ") + table->Cell(0, kTextCell).Document.PlainText());
    control->setFixedSize(kChoiceControlSize);
    // The controls are disabled while the answer is shown.
    control->setEnabled(!AnswerIsVisible());
    table->Cell(0, 0).Document.AddControl(control->objectName(), control, 0, TRVVAlign::rvvaBaseline);
    // FControls is indexed by display position, like the letters.
    FControls.emplace_back(control);

    const int itemNo = view.Document().AddTable(QStringLiteral("Choice"), std::move(table), 0);
    // The tag is the display position counted from 1, and RowMouseDown reads it to find the row's
    // control.
    view.Document().Items[size_t(itemNo)].Tag = QString::number(position + 1);
}

void TMultipleChoiceViewFrame::AddCorrectAnswer(TRVTableCell& ACell, TMemoryStream& /*AAnswerData*/)
{
    // With no correct choices, the cell shows a space followed by the localized none text.
    const QString text = FCorrectAnswer.isEmpty()
        ? QStringLiteral(" ") + LocalizedString(QStringLiteral("NONE_RESPONSE"))
        : FCorrectAnswer;
    ACell.Document.AddNL(text, kAnswerTextStyle, -1);
}

void TMultipleChoiceViewFrame::UpdateAnswerVisibility()
{
    const bool visible = AnswerIsVisible();
    TRVDocument& document = FQuestionRichView->Document();
    // Enables or disables each control and recolours its row's letter and text cells.
    for (size_t position = 0; position < FControls.size(); ++position) {
        if (FControls[position])
            FControls[position]->setEnabled(!visible);
        const int itemNo = FFirstChoiceRVItemNumber + int(position);
        // Stops once the rows run past the document, and skips items that are not tables wide
        // enough to be choice rows.
        if (itemNo >= document.ItemCount())
            break;
        TRVTable* table = document.Items[size_t(itemNo)].Table.get();
        if (!table || table->ColCount() <= kTextCell)
            continue;
        // Correctness comes from FCorrectAnswer's display letters. It agrees with AddChoiceRow's
        // colouring because both follow FChoiceOrder.
        const TColor colour = !visible ? clWindowText
            : FCorrectAnswer.contains(ChoiceLetter(int(position))) ? clGreen
                                                                      : clRed;
        RecolorCell(*FQuestionRichView, table->Cell(0, kLetterCell), colour);
        RecolorCell(*FQuestionRichView, table->Cell(0, kTextCell), colour);
    }
    TViewFrame::UpdateAnswerVisibility();
}

bool TMultipleChoiceViewFrame::GetChoiceChecked(int AIndex) const
{
    // False for an index outside FControls or for a control that is already gone.
    return AIndex >= 0 && size_t(AIndex) < FControls.size() && FControls[size_t(AIndex)]
        && FControls[size_t(AIndex)]->isChecked();
}

void TMultipleChoiceViewFrame::SetChoiceChecked(int AIndex, bool AValue)
{
    if (AIndex >= 0 && size_t(AIndex) < FControls.size() && FControls[size_t(AIndex)])
        SetButtonChecked(*FControls[size_t(AIndex)], AValue);
}

bool TMultipleChoiceViewFrame::AreChoicesReorderd() const
{
    // True when any display position holds a choice other than its own: [1, 2, 3] is not
    // reordered, [1, 3, 2] is.
    for (size_t i = 0; i < FChoiceOrder.size(); ++i)
        if (FChoiceOrder[i] != int32_t(i + 1))
            return true;
    return false;
}

QString TMultipleChoiceViewFrame::ResponseLetters() const
{
    QString letters;
    // Collects the checked letters in display order, so B and D checked gives BD. A single-answer
    // question yields at most its first checked letter.
    for (size_t position = 0; position < FControls.size(); ++position) {
        if (!GetChoiceChecked(int(position)))
            continue;
        letters += ChoiceLetter(int(position));
        if (QuestionType() == qtMultipleChoiceSingle)
            break;
    }
    return letters;
}

int TMultipleChoiceViewFrame::CheckedCount() const
{
    int count = 0;
    for (size_t position = 0; position < FControls.size(); ++position)
        count += GetChoiceChecked(int(position)) ? 1 : 0;
    return count;
}

bool TMultipleChoiceViewFrame::LimitAllowsAnotherCheck() const
{
    // With the limit on, another check is allowed only while fewer boxes are checked than there
    // are correct letters. With AC correct, that means two checks at most.
    return !FLimitRightChoiceCount || CheckedCount() < FCorrectAnswer.size();
}

QString TMultipleChoiceViewFrame::GetReviewString() const
{
    if (!QuestionIsLoaded())
        return {};
    const QString letters = ResponseLetters();
    // Nothing checked answers a question without correct choices.
    if (letters.isEmpty() && FCorrectAnswer.isEmpty())
        return QStringLiteral("[None]");
    return letters;
}

int32_t TMultipleChoiceViewFrame::GetUserScore() const
{
    if (!QuestionIsLoaded())
        return 0;
    // All or nothing: the checked letters must equal FCorrectAnswer exactly, and then the score is
    // the question's complexity level.
    return ResponseLetters() == FCorrectAnswer ? ComplexityLevel() : 0;
}

QString TMultipleChoiceViewFrame::GetUserResponseForReview() const
{
    if (!QuestionIsLoaded())
        return {};
    const QString letters = ResponseLetters();
    // An empty response shows as the localized none text.
    return letters.isEmpty() ? LocalizedString(QStringLiteral("NONE_RESPONSE")) : letters;
}

void TMultipleChoiceViewFrame::LoadState(TStream& ASourceStream)
{
    if (ASourceStream.Size() == 0)
        return;
    // Resets first, so a state that fails to read leaves every choice unchecked.
    Reset();
    const std::optional<TMultipleChoiceState> state = ReadMultipleChoiceState(ASourceStream, FChoiceCount);
    if (!state)
        return;
    // The saved letters are display letters, matched against the order ReadStateBeforeBuild
    // restored. A maps to position 0, letters beyond the controls are skipped, and a single-answer
    // question takes only the first usable letter.
    for (const QChar letter : state->Response.trimmed()) {
        const int position = int(letter.unicode()) - 'A';
        if (position < 0 || size_t(position) >= FControls.size())
            continue;
        SetChoiceChecked(position, true);
        if (QuestionType() == qtMultipleChoiceSingle)
            break;
    }
}

void TMultipleChoiceViewFrame::SaveState(TStream* ADestStream)
{
    // Nothing is written without a stream or a loaded question. The base's state goes before the
    // order and the letters.
    if (!ADestStream || !QuestionIsLoaded())
        return;
    TViewFrame::SaveState(ADestStream);
    WriteMultipleChoiceState({ FChoiceOrder, ResponseLetters() }, *ADestStream);
}

void TMultipleChoiceViewFrame::Reset()
{
    // Unchecks through SetButtonChecked, which can also uncheck a radio button.
    for (size_t position = 0; position < FControls.size(); ++position)
        SetChoiceChecked(int(position), false);
}

void TMultipleChoiceViewFrame::ShowLimitWarning()
{
    // The box is shown once the click has been handled: should the attempt
    // end while it is open, the control clicked may be freed meanwhile.
    PostForCurrentQuestion([this] {
        // Any mouse grab is released before the box opens.
        if (QWidget* grabber = QWidget::mouseGrabber())
            grabber->releaseMouse();
        ShowWarningCaption(this, LocalizedString(QStringLiteral("MULTIPLE_CHOICE")),
            Format(LocalizedString(QStringLiteral("MULTIPLE_CHOICE_MAXIMUM_CHECKED")),
                { int64_t(FCorrectAnswer.size()) }));
    });
}

// Connected only to check boxes, and runs after the click has already changed the check.
void TMultipleChoiceViewFrame::ChoiceControlClick(int position)
{
    // Unchecked before the box shows, so that a response saved while it is
    // open never holds a check too many.
    if (!FLimitRightChoiceCount || !GetChoiceChecked(position) || CheckedCount() <= FCorrectAnswer.size())
        return;
    // With AC correct and both A and C checked, checking B makes three checks, so B is unchecked
    // again and the warning is shown.
    SetChoiceChecked(position, false);
    ShowLimitWarning();
}

// A press on a choice row acts as a click on its control. The row's control is found through the
// item's tag.
void TMultipleChoiceViewFrame::RowMouseDown(int itemNo)
{
    const TRVDocument& document = FQuestionRichView->Document();
    if (!QuestionIsLoaded() || itemNo < 0 || itemNo >= document.ItemCount())
        return;
    bool isNumber = false;
    const int k = document.Items[size_t(itemNo)].Tag.toInt(&isNumber);
    // Items without a number tag, such as the case-study row, and tags beyond the choices are
    // ignored. A disabled control means the answer is shown.
    if (!isNumber || k < 1 || k > FChoiceCount || size_t(k) > FControls.size())
        return;
    QAbstractButton* control = FControls[size_t(k - 1)];
    if (!control || !control->isEnabled())
        return;
    // A radio button toggles, so pressing the row of the checked one unchecks it. A checked box is
    // unchecked. An unchecked box is checked only within the limit, and otherwise the warning
    // shows. The limit is tested here because setChecked emits no clicked signal, so
    // ChoiceControlClick does not run for row presses.
    if (QuestionType() == qtMultipleChoiceSingle || control->isChecked())
        SetButtonChecked(*control, !control->isChecked());
    else if (LimitAllowsAnotherCheck())
        SetButtonChecked(*control, true);
    else
        ShowLimitWarning();
}

void TMultipleChoiceViewFrame::CaseStudyButtonClick()
{
    // Opened through PostForCurrentQuestion, like the limit warning, rather than inside the click
    // itself.
    PostForCurrentQuestion([this] {
        ShowCaseStudy(this, Style(), FCaseStudyTitle, SavedExhibitData(), ExhibitCount(), *FCaseStudyData,
            ColorSchemeMode(), &OpenedExhibitWindow());
    });
}
