/*
 * Presents a fill-in-the-blank question and scores its typed response. The document holds a
 * one-cell table row with a caption, and a line edit parented to the viewport floats over that
 * row. The edit is moved by hand after every format, scroll or resize. Scoring normalises the
 * response and each accepted answer by the question's rules: trimming, collapsing spaces and
 * folding case. It awards the full complexity on the first match and 0 otherwise. The saved state
 * is the response string, written after the base state.
 */
#include "FillInTheBlankViewFrameUnit.h"

#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorStream.h"
#include "foundation/RichViewRoutines.h"
#include "platform/richtext/RichView.h"

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Only the height survives: PlaceUserResponseEdit keeps the edit's height and recomputes its
// position and width.
constexpr QSize kEditSizeAtCreation(200, 35);
constexpr int kEditFontSize = 10;
constexpr int kEditGapAfterCaption = 15;
constexpr int kEditGapBeforeMargin = 4;
constexpr int kCaptionTextStyle = 1;
constexpr int kCaptionParaStyle = 2;
// Lowers the caption towards the middle of the taller box beside it.
constexpr int kCaptionVShift = -35;
constexpr int kAnswerTextStyle = 2;
constexpr int kLineBreakStyle = 0;

// The font a text style of the sheet shows in.
QFont TextStyleFont(const TRVStyle& sheet, int styleNo)
{
    // A style number outside the sheet falls back to a default record. A size of 0 or less becomes
    // 10 points.
    const TFontInfo style = styleNo < int(sheet.TextStyles.size()) ? sheet.TextStyles[size_t(styleNo)] : TFontInfo();
    QFont font(MapFontFamily(style.FontName));
    font.setPointSize(style.Size > 0 ? style.Size : 10);
    font.setBold(style.Bold);
    font.setItalic(style.Italic);
    font.setUnderline(style.Underline);
    font.setStrikeOut(style.StrikeOut);
    return font;
}

// A box that Tab reaches without selecting its text, so that typing goes on
// after the answer instead of replacing it.
class TUserResponseEdit : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        // The selection and cursor are recorded first. Only a selection that the base focus
        // handling added is undone, so a selection the user had already made is kept.
        const bool selected = hasSelectedText();
        const int cursor = cursorPosition();
        QLineEdit::focusInEvent(event);
        if (!selected && hasSelectedText()) {
            deselect();
            setCursorPosition(cursor);
        }
    }
};

} // namespace

QString NormalizeFillInTheBlankText(const QString& text, const TFillInTheBlankRules& rules)
{
    // Trimming comes before collapsing, so an untrimmed response keeps at most one leading space.
    // Only U+0020 runs collapse: "a   b" becomes "a b", while tabs stay.
    QString result = rules.TrimUserResponse ? TrimControlsAndBlanks(text) : text;
    if (rules.IgnoreMultipleSpaces) {
        QString collapsed;
        collapsed.reserve(result.size());
        for (const QChar c : result)
            if (!(c == u' ' && collapsed.endsWith(u' ')))
                collapsed += c;
        result = collapsed;
    }
    // Letters beyond ASCII count too: the candidate may type in any of the
    // program's languages.
    return rules.CaseSensitive ? result : result.toLower();
}

int32_t FillInTheBlankScore(
    const QString& response, const QStringList& accepted, const TFillInTheBlankRules& rules, int32_t complexity)
{
    const QString normalized = NormalizeFillInTheBlankText(response, rules);
    // Accepted answers pass through the same rules, so a stored answer with extra spaces still
    // matches. An empty list scores 0, and an empty response matches only an empty accepted
    // answer.
    for (const QString& answer : accepted)
        if (NormalizeFillInTheBlankText(answer, rules) == normalized)
            return complexity;
    return 0;
}

QString FillInTheBlankCorrectAnswer(const QStringList& accepted, const QString& separator)
{
    // For the answers "cat" and "dog" with the separator "or", this gives "cat or dog". An empty
    // list gives an empty string.
    return accepted.join(u' ' + separator + u' ');
}

void WriteFillInTheBlankState(const QString& response, TStream& stream)
{
    WriteString(response, stream);
}

std::optional<QString> ReadFillInTheBlankState(TStream& stream)
{
    // Reads from the start of the stream. A read error gives no value instead of raising.
    stream.SetPosition(0);
    QString response;
    try {
        ReadString(stream, response);
    } catch (const EReadError&) {
        return std::nullopt;
    }
    return response;
}

QRect ResponseEditGeometry(const QPoint& rowTopLeft, int captionWidth, int contentWidth, int hScrollPos,
    int rightMargin, int height)
{
    // For a row at x 10, a caption 100 wide, a content width of 600, scroll position 0 and a right
    // margin of 5, the edit spans 125 to 591, which is 466 pixels.
    const int left = rowTopLeft.x() + captionWidth + kEditGapAfterCaption;
    const int right = contentWidth - hScrollPos - rightMargin - kEditGapBeforeMargin;
    return { left, rowTopLeft.y(), right - left, height };
}

TFillInTheBlankViewFrame::TFillInTheBlankViewFrame(QWidget* AOwner)
    : TViewFrame(AOwner)
{
    setObjectName(QStringLiteral("FillInTheBlankViewFrame"));
}

TFillInTheBlankViewFrame::~TFillInTheBlankViewFrame()
{
    // Deleting a child widget detaches it from its parent, so the viewport does not delete it
    // again.
    delete FUserResponseEdit;
}

void TFillInTheBlankViewFrame::CreateControls()
{
    // Never shown: the label only carries the caption's font for measuring.
    TextWidthLabel = new QLabel(this);
    TextWidthLabel->setObjectName(QStringLiteral("TextWidthLabel"));
    TextWidthLabel->hide();

    FQuestionRichView = new TRichView(this);
    FQuestionRichView->setObjectName(QStringLiteral("QuestionRichView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FQuestionRichView);

    // As a child of the viewport, the edit shares the coordinate space of GetItemCoords. It does
    // not scroll with the content by itself.
    FUserResponseEdit = new TUserResponseEdit(FQuestionRichView->viewport());
    FUserResponseEdit->setObjectName(QStringLiteral("UserResponseEdit"));
    QFont font(QStringLiteral("Liberation Mono"));
    font.setPointSize(kEditFontSize);
    FUserResponseEdit->setFont(font);
    FUserResponseEdit->resize(kEditSizeAtCreation);
    FUserResponseEdit->setEnabled(!AnswerIsVisible());
}

void TFillInTheBlankViewFrame::SetupRichView()
{
    // Each of the three signals re-places the edit, so it keeps up with reformatting, scrolling
    // and resizing.
    TViewFrame::SetupRichView();
    // The box is no item of the document: it follows the row by hand.
    for (auto signal : { &TRichView::Formatted, &TRichView::Scrolled, &TRichView::Resized })
        connect(FQuestionRichView, signal, this, &TFillInTheBlankViewFrame::PlaceUserResponseEdit);
}

void TFillInTheBlankViewFrame::Clear()
{
    TViewFrame::Clear();
    FUserResponseEdit->clear();
    FCorrectAnswers.clear();
}

void TFillInTheBlankViewFrame::LoadQuestionProperties(TQuestion& AQuestion)
{
    auto& question = QuestionAs<TFillInTheBlankQuestion>(AQuestion);
    TViewFrame::LoadQuestionProperties(AQuestion);
    FCorrectAnswerCount = question.CorrectAnswerCount();
    FTrimUserResponse = question.TrimUserResponse();
    FIgnoreMultipleSpaces = question.IgnoreMultipleSpaces();
    FCaseSensitive = question.CaseSensitive();
}

void TFillInTheBlankViewFrame::BuildDocument(TQuestion& AQuestion)
{
    // Set before the base build, so GetCorrectAnswer gives this question's answers rather than
    // those of the previous one.
    FCorrectAnswers = QuestionAs<TFillInTheBlankQuestion>(AQuestion).GetCorrectAnswers();
    TViewFrame::BuildDocument(AQuestion);
}

QString TFillInTheBlankViewFrame::ResponseCaption() const
{
    return LocalizedString(QStringLiteral("YOUR_RESPONSE_CAPTION")) + u':';
}

void TFillInTheBlankViewFrame::AddQuestionBody(TQuestion& /*AQuestion*/)
{
    TRVDocument& document = FQuestionRichView->Document();
    auto table = std::make_unique<TRVTable>(1, 1);
    SetPlainTableStyle(*table);
    table->Color = clNone;
    TRVTableCell& cell = table->Cell(0, 0);
    cell.Clear();
    cell.VAlign = TRVCellVAlign::rvcMiddle;
    const int captionItem = cell.Document.AddNL(ResponseCaption(), kCaptionTextStyle, kCaptionParaStyle);
    FUserResponseEdit->setAccessibleName(ResponseCaption());
    // The caption's item index is needed to shift it down towards the middle of the taller edit.
    cell.Document.Items[size_t(captionItem)].VShift = kCaptionVShift;
    // PlaceUserResponseEdit later finds the row by this item number.
    FUserReponseTableItemNo = document.AddTable(QStringLiteral("UserResponseRow"), std::move(table), 0);
    document.AddBreak(2, kLineBreakStyle, SpacerColor());
    FUserResponseEdit->setEnabled(!AnswerIsVisible());
}

void TFillInTheBlankViewFrame::AddCorrectAnswer(TRVTableCell& ACell, TMemoryStream& /*AAnswerData*/)
{
    if (const QString answer = GetCorrectAnswer(); !answer.isEmpty())
        ACell.Document.AddNL(answer, kAnswerTextStyle, -1);
}

void TFillInTheBlankViewFrame::AfterFormat()
{
    PlaceUserResponseEdit();
}

void TFillInTheBlankViewFrame::PlaceUserResponseEdit()
{
    TRichView& view = *FQuestionRichView;
    // This covers the time before a build or after Clear, when the item number does not point at
    // the row.
    if (!FUserResponseEdit || FUserReponseTableItemNo < 0 || FUserReponseTableItemNo >= view.ItemCount())
        return;
    const QRect row = view.GetItemCoords(FUserReponseTableItemNo);
    // A null rectangle means the row is not yet formatted.
    if (row.isNull())
        return;
    // The caption is measured in its own text style's font, so the edit starts just past the
    // caption text.
    TextWidthLabel->setFont(TextStyleFont(*view.Style(), kCaptionTextStyle));
    const int captionWidth = QFontMetrics(TextWidthLabel->font(), view.viewport()).horizontalAdvance(ResponseCaption());
    // The content width is the scroll range plus the visible width. Subtracting the scroll
    // position keeps the right edge in viewport coordinates.
    FUserResponseEdit->setGeometry(ResponseEditGeometry(row.topLeft(), captionWidth,
        view.HScrollMax() + view.ClientWidth(), view.HScrollPos(), view.RightMargin(),
        FUserResponseEdit->height()));
}

QString TFillInTheBlankViewFrame::GetCorrectAnswer() const
{
    return FillInTheBlankCorrectAnswer(FCorrectAnswers, LocalizedString(QStringLiteral("FILL_IN_THE_BLANK_ANSWER_SEP")));
}

void TFillInTheBlankViewFrame::UpdateAnswerVisibility()
{
    TViewFrame::UpdateAnswerVisibility();
    FUserResponseEdit->setEnabled(!AnswerIsVisible());
}

TFillInTheBlankRules TFillInTheBlankViewFrame::Rules() const
{
    return { FTrimUserResponse, FIgnoreMultipleSpaces, FCaseSensitive };
}

QString TFillInTheBlankViewFrame::GetReviewString() const
{
    // Any non-empty text, even only spaces, counts as a response here.
    if (!QuestionIsLoaded() || FUserResponseEdit->text().isEmpty())
        return {};
    return LocalizedString(QStringLiteral("FILL_IN_THE_BLANK"));
}

int32_t TFillInTheBlankViewFrame::GetUserScore() const
{
    if (!QuestionIsLoaded())
        return 0;
    // The raw text is scored; the question's rules decide any trimming.
    return FillInTheBlankScore(FUserResponseEdit->text(), FCorrectAnswers, Rules(), ComplexityLevel());
}

QString TFillInTheBlankViewFrame::GetUserResponseForReview() const
{
    if (!QuestionIsLoaded())
        return {};
    // Always trimmed for review, whatever the rules, and an empty response shows the localized
    // "none" text.
    const QString response = TrimControlsAndBlanks(FUserResponseEdit->text());
    return response.isEmpty() ? LocalizedString(QStringLiteral("NONE_RESPONSE")) : response;
}

void TFillInTheBlankViewFrame::LoadState(TStream& ASourceStream)
{
    // An empty or unreadable state leaves the current text unchanged.
    if (ASourceStream.Size() == 0)
        return;
    if (const std::optional<QString> response = ReadFillInTheBlankState(ASourceStream))
        FUserResponseEdit->setText(*response);
}

void TFillInTheBlankViewFrame::SaveState(TStream* ADestStream)
{
    // With no stream or no question loaded, nothing is written, not even the base state.
    if (!ADestStream || !QuestionIsLoaded())
        return;
    TViewFrame::SaveState(ADestStream);
    WriteFillInTheBlankState(FUserResponseEdit->text(), *ADestStream);
}

void TFillInTheBlankViewFrame::Reset()
{
    // Only the typed response is cleared; the correct answers and the document stay.
    FUserResponseEdit->clear();
}
