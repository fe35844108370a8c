/*
 * Reads and writes the question lists of an exam. Each list holds a time limit, a set type, one
 * stream position per question and a block of real exam and question numbers, and the exam-level
 * object wraps a count of lists between empty blocks. The readers build everything in locals and
 * set members only after the whole record has parsed, so a read that throws leaves the object as
 * it was. The write methods produce the layout that the read methods expect, writing a zero
 * integer for each empty block.
 */
#include "QorQuestionsList.h"

#include "examdoc/RecordChecks.h"
#include "foundation/QorStream.h"
#include "platform/Exceptions.h"

#include <climits>

namespace {

// These are the bytes per question position (one int64), per number pair (two int32) and for the
// empty block that closes the numbers block (one zero int32).
constexpr int64_t kStreamPosSize = 8;
constexpr int64_t kNumberPairSize = 8;
constexpr int64_t kEmptyBlockSize = 4;

using TQuestions = std::vector<std::unique_ptr<TQuestionsListItem>>;

// The numbers block is read whole and parsed inside its own bytes, so a
// block that contradicts the question count cannot reach past its end. A
// block longer than the pairs and the reserved block need is accepted.
void ReadNumbersBlock(TStream& stream, const TQuestions& questions)
{
    // A length of zero or less means the list carries no numbers, so each question keeps the
    // numbers it was created with.
    const int32_t length = ReadInteger(stream);
    if (length <= 0)
        return;
    // The product is taken in 64 bits so that a huge count cannot wrap; three questions need at
    // least 28 bytes.
    if (length < kNumberPairSize * int64_t(questions.size()) + kEmptyBlockSize)
        RaiseIncorrectFileFormat();
    if (length > stream.Remaining())
        throw EReadError();
    TMemoryStream block;
    block.CopyFrom(stream, length);
    ParseBlockContent(block, [&questions](TStream& content) {
        for (const auto& question : questions) {
            question->SetRealExamNumber(ReadInteger(content));
            question->SetRealQuestionNumber(ReadInteger(content));
        }
        SkipBlockChecked(content);
    });
}

} // namespace

TQuestionsList::TQuestionsList() = default;
TQuestionsList::~TQuestionsList() = default;

void TQuestionsList::ReadFromStream(TStream& AStream)
{
    SkipBlockChecked(AStream);
    const int32_t timeLimit = ReadInteger(AStream);
    const int32_t count = ReadCountOrNone(AStream, kStreamPosSize);
    // Only the low byte of the integer becomes the set type.
    const auto setType = TQuestionSetType(uint8_t(ReadInteger(AStream)));
    TQuestions questions;
    questions.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        auto question = std::make_unique<TQuestionsListItem>();
        question->SetStreamPos(ReadInt64(AStream));
        questions.push_back(std::move(question));
    }
    ReadNumbersBlock(AStream, questions);
    FTimeLimitMin = timeLimit;
    FQuestionSetType = setType;
    FQuestions = std::move(questions);
}

void TQuestionsList::WriteToStream(TStream& AStream) const
{
    // This is checked first, and it also keeps the count written below within 32 bits.
    if (kNumberPairSize * int64_t(FQuestions.size()) + kEmptyBlockSize > INT32_MAX)
        throw ERangeError();
    WriteZeroInteger(AStream);
    WriteInteger(FTimeLimitMin, AStream);
    WriteInteger(int32_t(FQuestions.size()), AStream);
    WriteInteger(FQuestionSetType, AStream);
    for (const auto& question : FQuestions)
        WriteInt64(question->StreamPos(), AStream);
    // Two questions give 20: 16 bytes of pairs plus the four of the zero integer written last,
    // which is the empty block that the reader skips inside this block.
    WriteInteger(int32_t(kNumberPairSize * int64_t(FQuestions.size()) + kEmptyBlockSize), AStream);
    for (const auto& question : FQuestions) {
        WriteInteger(question->RealExamNumber(), AStream);
        WriteInteger(question->RealQuestionNumber(), AStream);
    }
    WriteZeroInteger(AStream);
}

TQuestionsListItem& TQuestionsList::NewQuestion()
{
    FQuestions.push_back(std::make_unique<TQuestionsListItem>());
    return *FQuestions.back();
}

TQuestionsListItem& TQuestionsList::Questions(int AIndex) const
{
    if (AIndex < 0 || AIndex >= Count())
        throw ERangeError();
    return *FQuestions[size_t(AIndex)];
}

TExamQuestionLists::TExamQuestionLists() = default;
TExamQuestionLists::~TExamQuestionLists() = default;

void TExamQuestionLists::ReadFromStream(TStream& AStream)
{
    SkipBlockChecked(AStream);
    const auto fileType = TQorFileType(uint8_t(ReadInteger(AStream)));
    const int32_t examIndex = ReadInteger(AStream);
    const int32_t count = ReadCountOrNone(AStream, TQuestionsList::kMinRecordSize);
    std::vector<std::unique_ptr<TQuestionsList>> lists;
    lists.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        auto list = std::make_unique<TQuestionsList>();
        list->ReadFromStream(AStream);
        lists.push_back(std::move(list));
    }
    SkipBlockChecked(AStream);
    FQorFileType = fileType;
    FExamIndex = examIndex;
    // The read lists are added after any lists already held, so call Clear first to replace them.
    for (auto& list : lists)
        FQuestionLists.push_back(std::move(list));
}

void TExamQuestionLists::WriteToStream(TStream& AStream) const
{
    if (FQuestionLists.size() > size_t(INT32_MAX))
        throw ERangeError();
    WriteZeroInteger(AStream);
    WriteInteger(FQorFileType, AStream);
    WriteInteger(FExamIndex, AStream);
    WriteInteger(int32_t(FQuestionLists.size()), AStream);
    for (const auto& list : FQuestionLists)
        list->WriteToStream(AStream);
    WriteZeroInteger(AStream);
}

TQuestionsList& TExamQuestionLists::NewQuestionsList()
{
    FQuestionLists.push_back(std::make_unique<TQuestionsList>());
    return *FQuestionLists.back();
}

void TExamQuestionLists::Clear()
{
    FQuestionLists.clear();
}

TQuestionsList& TExamQuestionLists::QuestionLists(int AIndex) const
{
    if (AIndex < 0 || AIndex >= Count())
        throw ERangeError();
    return *FQuestionLists[size_t(AIndex)];
}
