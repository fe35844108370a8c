#include "QuestionPrint.h"

#include "examdoc/FillInTheBlankState.h"
#include "examdoc/MultipleChoiceState.h"
#include "examdoc/PictureDecoder.h"
#include "foundation/QorClientLocalizationStore.h"
#include "foundation/RichViewSetup.h"
#include "platform/richtext/RichView.h"

namespace {

constexpr int kValueStyle = 0;
constexpr int kHeadingStyle = 1;
constexpr int kLineParaStyle = 0;
constexpr int kPictureParaStyle = 8;
constexpr int kExhibitParaStyle = 0;
constexpr int kContinuePara = -1;
const QString kItemTag = QStringLiteral("0");

QString Text(const char* key)
{
    return LocalizedString(QString::fromLatin1(key));
}

} // namespace

TQuestionPrinter::TQuestionPrinter(TQuestion& AQuestion, TRichView& ARichView)
    : FQuestion(AQuestion)
    , FRichView(ARichView)
{
}

TQuestionPrinter::~TQuestionPrinter() = default;

void TQuestionPrinter::GetPrintPreview(TQorPrintOptions APrintOptions, int AOrderNumber, bool AIsCorrect,
    TStream* AResponseStream, const QString& ASectionTitle)
{
    if (APrintOptions.Contains(qpoQuestion))
        PrintQuestionText(AOrderNumber);
    if (APrintOptions.Contains(qpoItemCaseStudy))
        PrintCaseStudy();
    if (FQuestion.ExhibitCount() > 0 && APrintOptions.Contains(qpoExhibits))
        PrintExhibits(false);
    if (APrintOptions.Contains(qpoQuestion))
        PrintQuestionChoices(AResponseStream);
    if (APrintOptions.Contains(qpoCorrectAnswer))
        PrintCorrectAnswer(AResponseStream);
    if (APrintOptions.Contains(qpoUserResponse))
        PrintCandidateResponse(AIsCorrect, AResponseStream);
    if (APrintOptions.Contains(qpoQuestionSection)) {
        AddHeading(Text("SECTION") + QStringLiteral(": "));
        AppendValue(ASectionTitle);
    }
    if (APrintOptions.Contains(qpoExplanation)) {
        AddHeading(QStringLiteral("Explanation"));
        PrintExplanation();
    }
}

void TQuestionPrinter::PrintQuestionText(int AOrderNumber)
{
    AddBlockInline(TextBlock(0), AOrderNumber);
    AddBlankLine(kHeadingStyle);
}

void TQuestionPrinter::PrintCaseStudy() { }

void TQuestionPrinter::PrintExhibits(bool AIsCaseStudy)
{
    if (FQuestion.ExhibitData().Size() == 0)
        return;
    const bool titled = FQuestion.ExhibitCount() > 1 || AIsCaseStudy;
    for (const TExhibitRecord& record : FQuestion.GetExhibits()) {
        AddHeading(titled ? record.Title + u' ' + Text("EXHIBIT_AFTER_FOR_PRINT") : Text("EXHIBIT_BEGIN_FOR_PRINT"));
        if (record.PictureKind != kExhibitGif && record.PictureKind != kExhibitJpeg)
            continue;
        AddPictureLine(DecodeExhibitPicture(record), kExhibitParaStyle);
        AddBlankLine(kValueStyle);
    }
}

void TQuestionPrinter::PrintQuestionChoices(TStream* /*AResponseStream*/) { }

void TQuestionPrinter::PrintCorrectAnswer(TStream* /*AResponseStream*/)
{
    AddHeading(Text("CORRECT_ANSWER_FOR_PRINT") + u' ');
}

void TQuestionPrinter::PrintCandidateResponse(bool /*AIsCorrect*/, TStream* /*AResponseStream*/)
{
    AddHeading(Text("CANDIDATE_RESPONSE_FOR_PRINT") + QStringLiteral(": "));
}

void TQuestionPrinter::PrintExplanation()
{
    AddBlankLine(kHeadingStyle);
    AddBlockInline(TextBlock(ExplanationBlockIndex()), 0);
}

QByteArray TQuestionPrinter::TextBlock(size_t AIndex)
{
    if (!FTextBlocks)
        FTextBlocks = FQuestion.GetTextBlocks();
    return AIndex < FTextBlocks->size() ? (*FTextBlocks)[AIndex] : QByteArray();
}

size_t TQuestionPrinter::ExplanationBlockIndex()
{
    return 1;
}

void TQuestionPrinter::AddBlockInline(const QByteArray& ABlock, int ANumber)
{
    TMemoryStream block(ABlock);
    AddQuestionBlock(FRichView, block, true, ANumber);
}

void TQuestionPrinter::AddHeading(const QString& AText)
{
    FRichView.Document().AddNL(AText, kHeadingStyle, kLineParaStyle, kItemTag);
}

void TQuestionPrinter::AppendValue(const QString& AText)
{
    FRichView.Document().AddNL(AText, kValueStyle, kContinuePara, kItemTag);
}

void TQuestionPrinter::AddBlankLine(int AStyleNo)
{
    FRichView.Document().AddNL(QString(), AStyleNo, kLineParaStyle, kItemTag);
}

void TQuestionPrinter::AddPictureLine(const QImage& APicture, int AParaNo)
{
    FRichView.Document().AddPicture(QString(), APicture, AParaNo);
}

QString TQuestionPrinter::Mark(bool AIsCorrect)
{
    return Text(AIsCorrect ? "CORRECT_MARK" : "INCORRECT_MARK");
}

QString TQuestionPrinter::ResponseOrNone(const QString& AResponse)
{
    return AResponse.isEmpty() ? Text("NONE_RESPONSE") : AResponse;
}

TMultipleChoicePrinter::TMultipleChoicePrinter(TMultipleChoiceQuestion& AQuestion, TRichView& ARichView)
    : TQuestionPrinter(AQuestion, ARichView)
    , FChoiceQuestion(AQuestion)
{
}

void TMultipleChoicePrinter::PrintCaseStudy()
{
    if (!FChoiceQuestion.HasCaseStudy())
        return;
    AddHeading(FChoiceQuestion.CaseStudyTitle() + u' ' + Text("CASE_STUDY_FOR_PRINT"));
    AddBlockInline(TextBlock(1), -1);
    AddBlankLine(kHeadingStyle);
}

void TMultipleChoicePrinter::PrintQuestionChoices(TStream* AResponseStream)
{
    std::vector<TChoice>& choices = Choices();
    const std::optional<TIntArray> order = SavedOrder(AResponseStream);
    for (size_t position = 0; position < choices.size(); ++position) {
        TChoice& choice = choices[order ? size_t((*order)[position] - 1) : position];
        std::unique_ptr<TRVTable> table = AddQuestionBlock(FRichView, choice.FChoiceData, false, 0);
        table->Cell(0, 0).Document.AddNL(ChoiceLetter(int(position)) + u'.', kValueStyle, kLineParaStyle, kItemTag);
        FRichView.Document().AddTable(QString(), std::move(table), kLineParaStyle);
    }
    AddBlankLine(kHeadingStyle);
}

void TMultipleChoicePrinter::PrintCorrectAnswer(TStream* AResponseStream)
{
    TQuestionPrinter::PrintCorrectAnswer(AResponseStream);
    const std::optional<TIntArray> order = SavedOrder(AResponseStream);
    AppendValue(order ? FChoiceQuestion.CorrectAnswerInDisplayLetters(*order) : FChoiceQuestion.CorrectAnswerString());
}

void TMultipleChoicePrinter::PrintCandidateResponse(bool AIsCorrect, TStream* AResponseStream)
{
    TQuestionPrinter::PrintCandidateResponse(AIsCorrect, AResponseStream);
    QString response;
    if (AResponseStream && AResponseStream->Size() > 0)
        if (const std::optional<TMultipleChoiceState> state
            = ReadMultipleChoiceState(*AResponseStream, int32_t(Choices().size())))
            response = state->Response;
    AppendValue(ResponseOrNone(response));
    AppendValue(QStringLiteral(" (") + Mark(AIsCorrect) + u')');
}

size_t TMultipleChoicePrinter::ExplanationBlockIndex()
{
    return FirstChoiceBlockIndex() + Choices().size();
}

size_t TMultipleChoicePrinter::FirstChoiceBlockIndex() const
{
    return FChoiceQuestion.HasCaseStudy() ? 2 : 1;
}

std::vector<TChoice>& TMultipleChoicePrinter::Choices()
{
    if (!FChoices)
        FChoices = FChoiceQuestion.GetChoices();
    return *FChoices;
}

std::optional<TIntArray> TMultipleChoicePrinter::SavedOrder(TStream* AResponseStream)
{
    if (!AResponseStream || AResponseStream->Size() == 0)
        return std::nullopt;
    // The view saves one order entry per choice it showed: those the content holds.
    const std::optional<TMultipleChoiceState> state
        = ReadMultipleChoiceState(*AResponseStream, int32_t(Choices().size()));
    if (!state)
        return std::nullopt;
    return state->Order;
}

TFillInTheBlankPrinter::TFillInTheBlankPrinter(TFillInTheBlankQuestion& AQuestion, TRichView& ARichView)
    : TQuestionPrinter(AQuestion, ARichView)
    , FBlankQuestion(AQuestion)
{
}

void TFillInTheBlankPrinter::PrintCorrectAnswer(TStream* AResponseStream)
{
    TQuestionPrinter::PrintCorrectAnswer(AResponseStream);
    const QStringList accepted = FBlankQuestion.GetCorrectAnswers();
    if (!accepted.isEmpty())
        AppendValue(FillInTheBlankCorrectAnswer(accepted, Text("FILL_IN_THE_BLANK_ANSWER_UNION_OR")));
}

void TFillInTheBlankPrinter::PrintCandidateResponse(bool AIsCorrect, TStream* AResponseStream)
{
    TQuestionPrinter::PrintCandidateResponse(AIsCorrect, AResponseStream);
    QString response;
    if (AResponseStream && AResponseStream->Size() > 0)
        response = ReadFillInTheBlankState(*AResponseStream).value_or(QString());
    AppendValue(ResponseOrNone(response));
    AppendValue(QStringLiteral(" (") + Mark(AIsCorrect) + u')');
}

std::unique_ptr<TQuestionPrinter> CreateQuestionPrinter(TQuestion& AQuestion, TRichView& ARichView)
{
    switch (AQuestion.QuestionType()) {
    case qtMultipleChoiceSingle:
    case qtMultipleChoiceMultiple:
        if (auto* question = dynamic_cast<TMultipleChoiceQuestion*>(&AQuestion))
            return std::make_unique<TMultipleChoicePrinter>(*question, ARichView);
        break;
    case qtFillInTheBlank:
        if (auto* question = dynamic_cast<TFillInTheBlankQuestion*>(&AQuestion))
            return std::make_unique<TFillInTheBlankPrinter>(*question, ARichView);
        break;
    default:
        break;
    }
    return std::make_unique<TQuestionPrinter>(AQuestion, ARichView);
}

void GetPrintPreview(TQuestion& AQuestion, TRichView& ARichView, TQorPrintOptions APrintOptions, int AOrderNumber,
    bool AIsCorrect, TStream* AResponseStream, const QString& ASectionTitle)
{
    CreateQuestionPrinter(AQuestion, ARichView)
        ->GetPrintPreview(APrintOptions, AOrderNumber, AIsCorrect, AResponseStream, ASectionTitle);
}
