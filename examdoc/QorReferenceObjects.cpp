/*
 * Builds an index of an exam file's question records by stream position, passing over record
 * contents instead of keeping them. A plain container's Scan reads an int32 count and, for each
 * question, records where it starts, its stored type byte and the section id returned by
 * TQuestion::PassQuestionRecord. TCaseStudyExamRef::Scan reads a set count. For each set it picks
 * a plain or testlet entry from the set type byte, reads that set's header and then lets the set
 * scan its own questions. Question counts of a case-study exam are sums over its sets.
 */
#include "QorReferenceObjects.h"

#include "QorCaseStudyPageDataUnit.h"
#include "QorQuestion.h"
#include "RecordChecks.h"
#include "foundation/QorStream.h"
#include "platform/Exceptions.h"

namespace {

// Type byte, section, complexity, exhibit count and two empty blocks; in
// version 21 the size field comes first.
int64_t MinQuestionRecordSize(int formatVersion)
{
    // One byte plus three and two int32 fields gives 21 bytes, or 25 in version 21 with the
    // leading size field.
    const int64_t record = 1 + 3 * 4 + 2 * 4;
    return formatVersion == kQorFileVersion21 ? record + 4 : record;
}

// Set type byte, time limit and question count.
constexpr int64_t kMinSetRecordSize = 1 + 4 + 4;
// Clears bit 7, so a stored 0x85 is passed on as type 5.
constexpr uint8_t kQuestionTypeMask = 0x7F;

} // namespace

// TQuestionContainerRef

TQuestionContainerRef::TQuestionContainerRef() = default;
TQuestionContainerRef::~TQuestionContainerRef() = default;

int TQuestionContainerRef::GetQuestionCount() const
{
    return int(FQuestions.size());
}

int TQuestionContainerRef::GetQuestionCountForSection(int32_t ASectionID) const
{
    // Plain linear count; a question with no section matches only when ASectionID is -1.
    int count = 0;
    for (const auto& question : FQuestions)
        if (question->SectionID() == ASectionID)
            ++count;
    return count;
}

void TQuestionContainerRef::Scan(TStream& ASourceStream)
{
    const int32_t count = ReadCount(ASourceStream, MinQuestionRecordSize(FFormatVersion));
    for (int32_t i = 0; i < count; ++i) {
        auto question = std::make_unique<TQuestionRef>();
        question->SetFormatVersion(FFormatVersion);
        // Taken before the size field is skipped, so in version 21 the position points at that
        // field rather than at the type byte.
        question->SetStreamPos(ASourceStream.Position());
        if (FFormatVersion == kQorFileVersion21)
            SkipChecked(ASourceStream, 4);
        const uint8_t type = ReadByte(ASourceStream);
        // The stored type keeps bit 7; only the copy passed to PassQuestionRecord is masked.
        question->SetQuestionType(type);
        // PassQuestionRecord leaves the stream at the next record, so records must be visited in
        // order.
        question->SetSectionID(TQuestion::PassQuestionRecord(type & kQuestionTypeMask, ASourceStream));
        AddQuestionRef(std::move(question));
    }
}

void TQuestionContainerRef::AddQuestionRef(std::unique_ptr<TQuestionRef> AQuestionRef)
{
    FQuestions.push_back(std::move(AQuestionRef));
}

TQuestionRef& TQuestionContainerRef::GetQuestionRef(int AIndex) const
{
    if (AIndex < 0 || size_t(AIndex) >= FQuestions.size())
        throw ERangeError();
    return *FQuestions[size_t(AIndex)];
}

// TCaseStudyExamRef

TCaseStudyExamRef::TCaseStudyExamRef() = default;
TCaseStudyExamRef::~TCaseStudyExamRef() = default;

int TCaseStudyExamRef::GetQuestionCount() const
{
    // The exam's own question list plays no part here; only the sets' questions are counted.
    int count = 0;
    for (const auto& set : FQuestionSets)
        count += set->GetQuestionCount();
    return count;
}

int TCaseStudyExamRef::GetQuestionCountForSection(int32_t ASectionID) const
{
    int count = 0;
    for (const auto& set : FQuestionSets)
        count += set->GetQuestionCountForSection(ASectionID);
    return count;
}

void TCaseStudyExamRef::Scan(TStream& ASourceStream)
{
    const int32_t count = ReadCount(ASourceStream, kMinSetRecordSize);
    for (int32_t i = 0; i < count; ++i) {
        // Taken before the type byte is read, so each set's StreamPos points at its type byte.
        const int64_t position = ASourceStream.Position();
        std::unique_ptr<TQuestionSetRef> set;
        switch (ReadByte(ASourceStream)) {
        case qstQuestionSet:
            set = std::make_unique<TQuestionSetRef>();
            break;
        case qstTestlet:
            set = std::make_unique<TTestletRef>();
            break;
        default:
            // Nothing tells how long a block of another kind is.
            RaiseIncorrectFileFormat();
        }
        // Sets inherit the exam's version so their question records are sized the same way.
        set->SetFormatVersion(FormatVersion());
        set->SetStreamPos(position);
        // The header comes first because the set's question count follows it in the stream.
        set->ReadSetHeader(ASourceStream);
        set->Scan(ASourceStream);
        AddQuestionSetRef(std::move(set));
    }
}

TQuestionSetRef& TCaseStudyExamRef::GetQuestionSetRef(int AIndex) const
{
    if (AIndex < 0 || size_t(AIndex) >= FQuestionSets.size())
        throw ERangeError();
    return *FQuestionSets[size_t(AIndex)];
}

void TCaseStudyExamRef::AddQuestionSetRef(std::unique_ptr<TQuestionSetRef> AQuestionSetRef)
{
    FQuestionSets.push_back(std::move(AQuestionSetRef));
}

// TQuestionSetRef

void TQuestionSetRef::ReadSetHeader(TStream& ASourceStream)
{
    FTimeLimitMin = ReadInteger(ASourceStream);
}

TQuestionSetType TQuestionSetRef::GetQuestionSetType() const
{
    return qstQuestionSet;
}

// TTestletRef

void TTestletRef::ReadSetHeader(TStream& ASourceStream)
{
    // The time limit comes first, as for a plain set, then the testlet fields.
    TQuestionSetRef::ReadSetHeader(ASourceStream);
    // Taken before the title, so reading the case material later can start at the title.
    FCaseStudyDataStreamPos = ASourceStream.Position();
    ReadStringEncoded(ASourceStream, FTitle);
    // The int32 exhibit count, then the exhibit and overview blocks, are passed over in the order
    // TQorTestlet reads them.
    SkipChecked(ASourceStream, 4);
    SkipBlockChecked(ASourceStream);
    SkipBlockChecked(ASourceStream);
    const int32_t pageCount = TCaseStudyPageData::ReadPageCount(ASourceStream);
    for (int32_t i = 0; i < pageCount; ++i)
        TCaseStudyPageData::PastCaseItem(ASourceStream);
}

TQuestionSetType TTestletRef::GetQuestionSetType() const
{
    return qstTestlet;
}
