/*
 * Indexes an exam file and later reads single questions and testlets from it by seeking to
 * positions recorded in that index. Scan checks the signature and version, verifies the trailer,
 * and reads the properties, styles, description and section table in file order. It then builds
 * one TExamRef per exam record, each holding its own stream position. GetQuestion and GetTestlet
 * seek the shared content stream, so they move its position, and they rely on a completed Scan.
 */
#include "QorReader.h"

#include "RecordChecks.h"
#include "foundation/CRC32Fast.h"
#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorExceptions.h"
#include "foundation/QorStream.h"
#include "foundation/RichViewRoutines.h"
#include "platform/Exceptions.h"

namespace {

// The two signature bytes plus the major and minor version bytes.
constexpr int64_t kHeaderSize = 4;
constexpr uint8_t kStandardExam = 0;
constexpr uint8_t kCaseStudyExam = 1;

// Version 21 ends with the size and the CRC, 8 bytes; every other version read here ends with the
// size alone, 4 bytes.
int64_t TrailerSize(int version)
{
    return version == kQorFileVersion21 ? 8 : 4;
}

// Exam type byte, the title in version 21, and the question or set count.
int64_t MinExamRecordSize(int version)
{
    // Passed to ReadCount as the smallest size one exam record can have.
    return version == kQorFileVersion21 ? 1 + 4 + 4 : 1 + 4;
}

} // namespace

// The size is taken once here, and the file name only when the stream is a TFileStream.
TQorReader::TQorReader(TStream& AContentStream)
    : TQorStreamProcessor(AContentStream)
    , FFileSize(AContentStream.Size())
{
    if (const auto* file = dynamic_cast<const TFileStream*>(&AContentStream))
        FFileName = file->FileName();
}

TQorReader::TQorReader(std::unique_ptr<TStream> AContentStream)
    : TQorStreamProcessor(std::move(AContentStream))
{
    FFileSize = ContentStream()->Size();
    if (const auto* file = dynamic_cast<const TFileStream*>(ContentStream()))
        FFileName = file->FileName();
}

TQorReader::TQorReader(const QString& AFileName)
    : TQorReader(std::make_unique<TFileStream>(AFileName, TFileMode::fmOpenRead))
{
    // Overwrites whatever name the owning constructor took from the TFileStream with the name the
    // caller gave.
    FFileName = AFileName;
}

TQorReader::~TQorReader() = default;

void TQorReader::Scan(bool AOnlyProperties)
{
    TStream& stream = *ContentStream();
    // Clearing the earlier results lets Scan run again on the same reader without keeping stale
    // exams or blocks.
    FExams.clear();
    FSectionCollection.Clear();
    FStyleDataStream.Clear();
    FDescriptionStream.Clear();
    stream.SetPosition(0);

    // The version must come first, because VerifyIntegrity sizes the trailer by it and the
    // properties are laid out by it.
    ReadVersion();
    if (!AOnlyProperties)
        VerifyIntegrity();
    // VerifyIntegrity returns to position 4, so the properties are read right after the version
    // bytes in either mode.
    FQorFileProperties.ReadFromStream(stream, FFileFormatVersion);
    if (AOnlyProperties)
        return;

    DoStreamProcessing();
    ReadStyles();
    DoStreamProcessing();
    ReadStreamEncoded(stream, FDescriptionStream);
    DoStreamProcessing();
    FSectionCollection.ReadFromStream(stream);
    DoStreamProcessing();
    ScanExams();
    CheckTrailerPosition();
    DoStreamProcessing();
}

void TQorReader::ReadVersion()
{
    TStream& stream = *ContentStream();
    for (const uint8_t expected : kSignature)
        if (ReadByte(stream) != expected)
            RaiseIncorrectFileFormat();
    const uint8_t major = ReadByte(stream);
    const uint8_t minor = ReadByte(stream);
    // Bytes 2 and 1 give 21, and bytes 1 and 1 give 11.
    FFileFormatVersion = major * 10 + minor;
    if (FFileFormatVersion > kQorFileVersion21)
        throw EQorFileFormatNextVersion(LocalizedString(QStringLiteral("FILE_FORMAT_NEXT_VERSION")));
    // Only these versions have a layout; any other would be read from the
    // wrong places.
    if (FFileFormatVersion != kQorFileVersion11 && FFileFormatVersion != kQorFileVersion21)
        RaiseIncorrectFileFormat();
}

void TQorReader::VerifyIntegrity()
{
    TStream& stream = *ContentStream();
    const int64_t size = stream.Size();
    // Refuses a file too short to hold both header and trailer, under 12 bytes in version 21,
    // before any seek lands at a negative position.
    if (size < kHeaderSize + TrailerSize(FFileFormatVersion))
        RaiseIncorrectFileFormat();
    stream.SetPosition(size - TrailerSize(FFileFormatVersion));
    const int64_t sizeField = ReadInteger(stream);
    if (FFileFormatVersion == kQorFileVersion11) {
        // A version 11 file of 1000 bytes stores 996.
        if (sizeField + 4 != size)
            RaiseIncorrectFileFormat();
    } else {
        if (sizeField != size)
            RaiseIncorrectFileFormat();
        const uint32_t storedCRC = ReadCardinal(stream);
        // The stored value is part of the range: a writer chooses it so
        // that the CRC of the whole file comes out as itself.
        if (StreamCRC32(stream, 0) != storedCRC)
            RaiseIncorrectFileFormat();
    }
    // Back to the start of the properties, since reading the trailer left the position at the end.
    stream.SetPosition(kHeaderSize);
}

void TQorReader::ReadStyles()
{
    TStream& stream = *ContentStream();
    // Without a style sheet, the block stays undecoded in StyleDataStream for the caller.
    if (!FStyle) {
        ReadStreamEncoded(stream, FStyleDataStream);
        return;
    }
    TMemoryStream styles;
    ReadStreamEncoded(stream, styles);
    // Without style data the sheet keeps only its own styles.
    if (styles.Size() > 0)
        LoadRVStyles(*FStyle, styles);
    else
        TrimRVStyles(*FStyle);
}

void TQorReader::ScanExams()
{
    TStream& stream = *ContentStream();
    const int32_t count = ReadCount(stream, MinExamRecordSize(FFileFormatVersion));
    for (int32_t i = 0; i < count; ++i) {
        // Taken before the type byte, so the entry points at the start of its record.
        const int64_t position = stream.Position();
        const uint8_t examType = ReadByte(stream);
        QString title;
        if (FFileFormatVersion == kQorFileVersion21)
            ReadStringEncoded(stream, title);
        std::unique_ptr<TExamRef> exam;
        if (examType == kStandardExam)
            exam = std::make_unique<TExamRef>();
        else if (examType == kCaseStudyExam)
            exam = std::make_unique<TCaseStudyExamRef>();
        else
            throw EQorUnknownExamType(LocalizedString(QStringLiteral("UNKNOWN_EXAM_TYPE")));
        exam->SetStreamPos(position);
        exam->SetExamTitle(title);
        exam->SetFormatVersion(FFileFormatVersion);
        // The entry's own Scan moves the stream to the next exam record.
        exam->Scan(stream);
        FExams.push_back(std::move(exam));
    }
}

void TQorReader::CheckTrailerPosition()
{
    const TStream& stream = *ContentStream();
    // A version 21 file of 5000 bytes must have its records end at 4992; anything else means the
    // counts and the bytes disagree.
    if (stream.Position() != stream.Size() - TrailerSize(FFileFormatVersion))
        RaiseIncorrectFileFormat();
}

TExamRef& TQorReader::GetExamRef(int AIndex) const
{
    if (AIndex < 0 || size_t(AIndex) >= FExams.size())
        throw ERangeError();
    return *FExams[size_t(AIndex)];
}

TCaseStudyExamRef* TQorReader::GetCaseStudyExamRef(int Index) const
{
    // Yields nullptr for a standard exam; an index out of range has already raised ERangeError in
    // GetExamRef.
    return dynamic_cast<TCaseStudyExamRef*>(&GetExamRef(Index));
}

int TQorReader::GetQuestionSetCount(int AExamIndex) const
{
    const TCaseStudyExamRef* exam = GetCaseStudyExamRef(AExamIndex);
    return exam ? exam->QuestionSetCount() : 0;
}

int TQorReader::GetQuestionCount(int AIndex, int AQuestionSetIndex) const
{
    if (AQuestionSetIndex == -1)
        return GetExamRef(AIndex).GetQuestionCount();
    const TCaseStudyExamRef* exam = GetCaseStudyExamRef(AIndex);
    // A set index other than -1 makes sense only for a case-study exam.
    if (!exam)
        throw ERangeError();
    return exam->GetQuestionSetRef(AQuestionSetIndex).GetQuestionCount();
}

int TQorReader::GetQuestionCountForSection(int32_t ASectionID) const
{
    int count = 0;
    for (const auto& exam : FExams)
        count += exam->GetQuestionCountForSection(ASectionID);
    return count;
}

int TQorReader::GetQuestionCountForSelectedSections(const TIntArray& ASelectedSections) const
{
    int count = 0;
    // A section listed twice is counted twice.
    for (const int32_t sectionID : ASelectedSections)
        count += GetQuestionCountForSection(sectionID);
    return count;
}

int TQorReader::GetTotalQuestionCount() const
{
    int count = 0;
    for (const auto& exam : FExams)
        count += exam->GetQuestionCount();
    return count;
}

std::unique_ptr<TQuestion> TQorReader::GetQuestion(int64_t AStreamPos)
{
    return ReadQuestionAt(AStreamPos, FFileFormatVersion);
}

std::unique_ptr<TQuestion> TQorReader::GetQuestion(const TQuestionRef& AQuestionRef)
{
    return ReadQuestionAt(AQuestionRef.StreamPos(), AQuestionRef.FormatVersion());
}

std::unique_ptr<TQuestion> TQorReader::ReadQuestionAt(int64_t AStreamPos, int AFormatVersion)
{
    TStream& stream = *ContentStream();
    stream.SetPosition(AStreamPos);
    // In version 21 the four bytes before the type byte are passed over; in version 11 the record
    // starts at the type byte.
    if (AFormatVersion == kQorFileVersion21)
        SkipChecked(stream, 4);
    const uint8_t type = ReadByte(stream);
    // Raises EQorUnknownQuestionType for a code without a class, before any object is made.
    std::unique_ptr<TQuestion> question = TQuestion::GetQuestionClass(type)->Create();
    question->SetQuestionType(type);
    question->ReadFromStream(stream);
    return question;
}

std::unique_ptr<TQorTestlet> TQorReader::GetTestlet(int AIndex, int AIndex2)
{
    const TCaseStudyExamRef* exam = GetCaseStudyExamRef(AIndex);
    if (!exam)
        return nullptr;
    const TQuestionSetRef& set = exam->GetQuestionSetRef(AIndex2);
    // A set that is not a testlet has no case study to load.
    if (set.GetQuestionSetType() != qstTestlet)
        return nullptr;
    TStream& stream = *ContentStream();
    stream.SetPosition(set.StreamPos());
    // Passes over the set type byte that GetQuestionSetType already reported, so loading starts at
    // the testlet's header.
    SkipChecked(stream, 1);
    auto testlet = std::make_unique<TQorTestlet>();
    testlet->LoadOnlyCaseStudy(stream);
    return testlet;
}
