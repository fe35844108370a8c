/*
 * Reads, writes, sizes and checks the stored records of exam questions, with one class per family
 * of question types and TQuestion holding the fields every record shares. A record is the shared
 * header and blocks handled by TQuestion, then the fields of the subclass; each WriteToStream
 * writes them in the order its ReadFromStream reads them. Each subclass's ReadFromStream ends by
 * calling CheckContent, so a malformed block throws while loading rather than on later use. The
 * payload of each family lives in raw memory blocks that the Get methods parse on demand and the
 * Set methods rebuild whole through RebuildBlock. GetQuestionClass maps a type byte to a class,
 * whose PassDataReading skips a record without building an object and returns its section ID.
 */
#include "QorQuestion.h"

#include "RecordChecks.h"
#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorExceptions.h"
#include "foundation/QorStream.h"
#include "platform/AnsiCodePage.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace {

// Smallest encodings, for holding counts against the bytes that remain.
constexpr int64_t kIntegerSize = 4;
constexpr int64_t kEmptyStringSize = 4;
constexpr int64_t kEmptyBlockSize = 4;
// Four 4-byte integers in the order ReadRect reads them.
constexpr int64_t kRectSize = 16;

// Both GetQuestionClass and SetQuestionType end here for a type byte they do not accept.
[[noreturn]] void RaiseUnknownQuestionType()
{
    throw EQorUnknownQuestionType(LocalizedString(QStringLiteral("UNKNOWN_QUESTION_TYPE")));
}

// Callers sum sizes in int64 and narrow them here, so a record over INT32_MAX bytes throws
// ERangeError instead of wrapping to a negative size prefix.
int32_t CheckedRecordSize(int64_t size)
{
    if (size > INT32_MAX)
        throw ERangeError();
    return int32_t(size);
}

QString ReadPlainString(TStream& stream)
{
    QString text;
    ReadString(stream, text);
    return text;
}

// Left, Top, Right, Bottom is the stored order; WriteRect must keep the same order.
TQuestionRect ReadRect(TStream& stream)
{
    TQuestionRect rect;
    rect.Left = ReadInteger(stream);
    rect.Top = ReadInteger(stream);
    rect.Right = ReadInteger(stream);
    rect.Bottom = ReadInteger(stream);
    return rect;
}

void WriteRect(const TQuestionRect& rect, TStream& stream)
{
    WriteInteger(rect.Left, stream);
    WriteInteger(rect.Top, stream);
    WriteInteger(rect.Right, stream);
    WriteInteger(rect.Bottom, stream);
}

// Counts are stored as int32; a larger container throws ERangeError instead of writing a truncated
// count.
void WriteCount(size_t count, TStream& stream)
{
    if (count > size_t(INT32_MAX))
        throw ERangeError();
    WriteInteger(int32_t(count), stream);
}

// Blocks are rebuilt whole: emptied, written, left at position 0.
template <typename Write> void RebuildBlock(TMemoryStream& block, Write&& write)
{
    // Clearing first keeps bytes of a longer earlier content from trailing the new data; position
    // 0 lets the next reader start at the front.
    block.Clear();
    write(static_cast<TStream&>(block));
    block.SetPosition(0);
}

// Length prefix, then the raw bytes; GetTextBlocks reads this form back with ReadStream.
void WriteBlock(const QByteArray& bytes, TStream& stream)
{
    WriteCount(size_t(bytes.size()), stream);
    stream.WriteBuffer(bytes.constData(), bytes.size());
}

// A text stream is sized blocks and nothing else; bytes that do not form a
// whole block are a format error.
void CheckTextBlocks(TMemoryStream& text)
{
    ParseBlockContent(text, [](TStream& stream) {
        while (stream.Remaining() > 0)
            SkipBlockChecked(stream);
    });
}

TIntArray ReadIntList(TStream& stream)
{
    // ReadCount gets the 4-byte minimum per entry so the count is held against the bytes left
    // before the array is sized.
    TIntArray values(size_t(ReadCount(stream, kIntegerSize)));
    for (int32_t& value : values)
        value = ReadInteger(stream);
    return values;
}

void WriteIntList(const TIntArray& values, TStream& stream)
{
    WriteIntArray(values, stream);
}

} // namespace

// TQuestion

TQuestion::TQuestion() = default;
TQuestion::~TQuestion() = default;

// Several type bytes share one class, which then tells them apart by FQuestionType.
TQuestionClass TQuestion::GetQuestionClass(uint8_t AQuestionType)
{
    switch (AQuestionType) {
    case qtMultipleChoiceSingle:
    case qtMultipleChoiceMultiple:
        return &TMultipleChoiceQuestion::ClassInfo;
    case qtSelectAndPlace:
    case qtPointAndShoot:
    case qtHotArea:
        return &TImageQuestion::ClassInfo;
    case qtCreateTree:
    case qtBuildListAndReorder:
        return &TTreeQuestion::ClassInfo;
    case qtDropAndConnect:
        return &TDropAndConnectQuestion::ClassInfo;
    case qtFillInTheBlank:
        return &TFillInTheBlankQuestion::ClassInfo;
    // RaiseUnknownQuestionType never returns, so the function needs no return after the switch.
    default:
        RaiseUnknownQuestionType();
    }
}

// The caller has already read the type byte and passes it in, so the stream must stand just after
// it.
int32_t TQuestion::PassQuestionRecord(uint8_t AQuestionType, TStream& ASourceStream)
{
    return GetQuestionClass(AQuestionType)->PassDataReading(ASourceStream);
}

int32_t TQuestion::PassDataReading(TStream& ASourceStream)
{
    // Same order as ReadFromStream: section ID kept, complexity skipped as four bytes, exhibit
    // count kept to decide whether an exhibit block follows.
    const int32_t sectionID = ReadInteger(ASourceStream);
    SkipChecked(ASourceStream, kIntegerSize);
    const int32_t exhibitCount = ReadInteger(ASourceStream);
    // Two blocks are skipped unconditionally: the question data block and the block after it.
    SkipBlockChecked(ASourceStream);
    SkipBlockChecked(ASourceStream);
    // A zero or negative exhibit count means no exhibit block, as in ReadFromStream.
    if (exhibitCount > 0)
        SkipBlockChecked(ASourceStream);
    return sectionID;
}

int TQuestion::GetTextBlockCount() const
{
    // Question text plus one more; the multiple-choice class adds its choices and case study.
    return 2;
}

int32_t TQuestion::GetQuestionSize() const
{
    // 13 is the type byte plus the three int32 fields WriteToStream writes; the size prefix itself
    // is not counted. The optional blocks are added under the same conditions that WriteToStream
    // writes them, and the two must stay in step.
    int64_t size = 13 + StreamRecordSize(FQuestionData);
    if (FAnswerDataExists)
        size += StreamRecordSize(FCorrectAnswerData);
    if (FExhibitCount > 0)
        size += StreamRecordSize(FExhibitData);
    return CheckedRecordSize(size);
}

void TQuestion::SetQuestionType(TQuestionType AQuestionType)
{
    // IsOwnQuestionType is overridden per class, so a known type byte of another family is still
    // rejected.
    if (!IsOwnQuestionType(AQuestionType))
        RaiseUnknownQuestionType();
    FQuestionType = AQuestionType;
}

TMemoryStream& TQuestion::GetStreamWithQuestionText()
{
    // Image, tree and drop-and-connect questions return a stream of their own; CheckContent,
    // GetTextBlocks and SetTextBlocks all go through this getter.
    return FQuestionData;
}

void TQuestion::ReadFromStream(TStream& ASourceStream)
{
    // Reads start after the size prefix and type byte. FAnswerDataExists must already hold the
    // value used when the record was written, since it decides whether the answer block is read.
    FSectionID = ReadInteger(ASourceStream);
    FComplexityLevel = ReadInteger(ASourceStream);
    FExhibitCount = ReadInteger(ASourceStream);
    ReadStreamEncoded(ASourceStream, FQuestionData);
    if (FAnswerDataExists)
        ReadStreamEncoded(ASourceStream, FCorrectAnswerData);
    if (FExhibitCount > 0)
        ReadStreamEncoded(ASourceStream, FExhibitData);
}

void TQuestion::WriteToStream(TStream& ADestStream)
{
    // Without the size prefix the record starts at the type byte.
    if (!FDontWriteQuestionSize)
        WriteInteger(GetQuestionSize(), ADestStream);
    WriteByte(FQuestionType, ADestStream);
    WriteInteger(FSectionID, ADestStream);
    WriteInteger(FComplexityLevel, ADestStream);
    WriteInteger(FExhibitCount, ADestStream);
    WriteStreamEncoded(FQuestionData, ADestStream);
    if (FAnswerDataExists)
        WriteStreamEncoded(FCorrectAnswerData, ADestStream);
    if (FExhibitCount > 0)
        WriteStreamEncoded(FExhibitData, ADestStream);
}

void TQuestion::CheckContent()
{
    // A negative count leaves ReadFromStream with no exhibit block to read, but it is still
    // rejected here as a format error.
    if (FExhibitCount < 0)
        RaiseIncorrectFileFormat();
    if (FExhibitCount > 0 && FExhibitData.Size() > 0) {
        const int32_t count = FExhibitCount;
        ParseBlockContent(FExhibitData, [count](TStream& stream) {
            // Each exhibit needs at least 4 + 1 + 4 = 9 bytes, computed in int64 through the
            // constants; a count of 3 with 20 bytes left needs 27 and fails before the loop.
            if (count * (kEmptyStringSize + 1 + kEmptyBlockSize) > stream.Remaining())
                RaiseIncorrectFileFormat();
            for (int32_t i = 0; i < count; ++i) {
                // Per exhibit: title block, one picture-kind byte, picture block.
                SkipBlockChecked(stream);
                SkipChecked(stream, 1);
                SkipBlockChecked(stream);
            }
        });
    }
    // The text stream must be nothing but whole sized blocks.
    CheckTextBlocks(GetStreamWithQuestionText());
}

// The block holds no count of its own; the caller passes the stored exhibit count.
std::vector<TExhibitRecord> ReadExhibitBlock(TMemoryStream& block, int32_t count)
{
    if (count <= 0 || block.Size() == 0)
        return {};
    return ParseBlockContent(block, [count](TStream& stream) {
        // The same 9-byte minimum as CheckContent, checked before the vector of count entries is
        // built.
        if (count * (kEmptyStringSize + 1 + kEmptyBlockSize) > stream.Remaining())
            RaiseIncorrectFileFormat();
        std::vector<TExhibitRecord> exhibits(static_cast<size_t>(count));
        for (TExhibitRecord& exhibit : exhibits) {
            exhibit.Title = ReadPlainString(stream);
            exhibit.PictureKind = ReadByte(stream);
            // Each picture is a nested block, copied out as plain bytes.
            TMemoryStream picture;
            ReadStream(stream, picture);
            exhibit.Picture = picture.Bytes();
        }
        return exhibits;
    });
}

void WriteExhibitBlock(const std::vector<TExhibitRecord>& exhibits, TMemoryStream& block)
{
    // Checked before the block is cleared, so a too-large list leaves the block as it was.
    if (exhibits.size() > size_t(INT32_MAX))
        throw ERangeError();
    RebuildBlock(block, [&](TStream& stream) {
        for (const TExhibitRecord& exhibit : exhibits) {
            WriteString(exhibit.Title, stream);
            WriteByte(exhibit.PictureKind, stream);
            WriteBlock(exhibit.Picture, stream);
        }
    });
}

std::vector<TExhibitRecord> TQuestion::GetExhibits()
{
    return ReadExhibitBlock(FExhibitData, FExhibitCount);
}

void TQuestion::SetExhibits(const std::vector<TExhibitRecord>& exhibits)
{
    WriteExhibitBlock(exhibits, FExhibitData);
    // The block carries no count, so FExhibitCount must change along with it; GetExhibits reads
    // exactly that many entries.
    FExhibitCount = int32_t(exhibits.size());
}

std::vector<QByteArray> TQuestion::GetTextBlocks()
{
    // No count precedes the blocks: they are read until the stream ends, each returned as raw
    // bytes.
    return ParseBlockContent(GetStreamWithQuestionText(), [](TStream& stream) {
        std::vector<QByteArray> blocks;
        while (stream.Remaining() > 0) {
            TMemoryStream block;
            ReadStream(stream, block);
            blocks.push_back(block.Bytes());
        }
        return blocks;
    });
}

void TQuestion::SetTextBlocks(const std::vector<QByteArray>& blocks)
{
    // The whole text stream is replaced; blocks are written back to back with no count.
    RebuildBlock(GetStreamWithQuestionText(), [&](TStream& stream) {
        for (const QByteArray& block : blocks)
            WriteBlock(block, stream);
    });
}

// TMultipleChoiceQuestion

const TQuestionClassInfo TMultipleChoiceQuestion::ClassInfo { &TMultipleChoiceQuestion::Create,
    &TMultipleChoiceQuestion::PassDataReading };

TMultipleChoiceQuestion::TMultipleChoiceQuestion()
    : FCaseStudyTitle(LocalizedString(QStringLiteral("CASE_STUDY_TITLE")))
{
}

std::unique_ptr<TQuestion> TMultipleChoiceQuestion::Create()
{
    return std::make_unique<TMultipleChoiceQuestion>();
}

int32_t TMultipleChoiceQuestion::PassDataReading(TStream& ASourceStream)
{
    const int32_t sectionID = TQuestion::PassDataReading(ASourceStream);
    // Four bytes for the choice count plus three for the flags, as WriteToStream writes them; the
    // case-study title block follows.
    SkipChecked(ASourceStream, kIntegerSize + 3);
    SkipBlockChecked(ASourceStream);
    return sectionID;
}

int TMultipleChoiceQuestion::GetTextBlockCount() const
{
    // A stored count near the int32 limit must not wrap.
    return int(std::min<int64_t>(2 + int64_t(FChoiceCount) + (FHasCaseStudy ? 1 : 0), INT_MAX));
}

int32_t TMultipleChoiceQuestion::GetQuestionSize() const
{
    // 7 is the choice-count integer plus three one-byte flags, added to the title record.
    return CheckedRecordSize(int64_t(TQuestion::GetQuestionSize()) + StringRecordSize(FCaseStudyTitle) + 7);
}

void TMultipleChoiceQuestion::ReadFromStream(TStream& ASourceStream)
{
    TQuestion::ReadFromStream(ASourceStream);
    FChoiceCount = ReadInteger(ASourceStream);
    FAllowReorderChoice = ReadBoolean(ASourceStream);
    FLimitRightChoiceCount = ReadBoolean(ASourceStream);
    FHasCaseStudy = ReadBoolean(ASourceStream);
    ReadStringEncoded(ASourceStream, FCaseStudyTitle);
    // This class has no CheckContent of its own, so only the shared checks run.
    CheckContent();
}

void TMultipleChoiceQuestion::WriteToStream(TStream& ADestStream)
{
    TQuestion::WriteToStream(ADestStream);
    WriteInteger(FChoiceCount, ADestStream);
    WriteBoolean(FAllowReorderChoice, ADestStream);
    WriteBoolean(FLimitRightChoiceCount, ADestStream);
    WriteBoolean(FHasCaseStudy, ADestStream);
    WriteStringEncoded(FCaseStudyTitle, ADestStream);
}

QString TMultipleChoiceQuestion::CorrectAnswerString()
{
    // The answer block holds raw ANSI letters with no prefix, 'A' naming the first stored choice.
    return AnsiToUnicode(CorrectAnswerData().Bytes());
}

void TMultipleChoiceQuestion::SetCorrectAnswerString(const QString& letters)
{
    const QByteArray bytes = UnicodeToAnsi(letters);
    // No length prefix is written; the block size is the letter count.
    RebuildBlock(CorrectAnswerData(), [&](TStream& stream) { stream.WriteBuffer(bytes.constData(), bytes.size()); });
}

bool TMultipleChoiceQuestion::IsStoredChoiceCorrect(const QString& stored, int64_t AIndex) const
{
    // Only the first kChoiceLetterCount choices have a letter; with stored "AC", index 2 maps to
    // 'C' and is correct, and a negative index is never correct.
    const int64_t lettered = std::min<int64_t>(FChoiceCount, kChoiceLetterCount);
    return AIndex >= 0 && AIndex < lettered && stored.contains(QChar(u'A' + int(AIndex)));
}

bool TMultipleChoiceQuestion::IsChoiceCorrect(int AIndex)
{
    return IsStoredChoiceCorrect(CorrectAnswerString(), AIndex);
}

QString TMultipleChoiceQuestion::CorrectAnswerInDisplayLetters(const TIntArray& choiceOrder)
{
    const QString stored = CorrectAnswerString();
    QString display;
    const size_t lettered = std::min<size_t>(choiceOrder.size(), kChoiceLetterCount);
    for (size_t position = 0; position < lettered; ++position)
        if (IsStoredChoiceCorrect(stored, int64_t(choiceOrder[position]) - 1))
            display.append(QChar(u'A' + int(position)));
    return display;
}

std::vector<TChoice> TMultipleChoiceQuestion::GetChoices()
{
    if (QuestionData().Size() == 0)
        return {};
    // Read once, before parsing, so every choice's flag is looked up in the same string.
    const QString stored = CorrectAnswerString();
    return ParseBlockContent(QuestionData(), [&](TStream& stream) {
        // The first block is the question text; a case-study block follows only when the flag is
        // set.
        SkipBlockChecked(stream);
        if (FHasCaseStudy && stream.Remaining() > 0)
            SkipBlockChecked(stream);
        // Choices are added as their blocks come, never sized by the count.
        std::vector<TChoice> choices;
        // A count of 4 with three blocks left yields three choices.
        while (int64_t(choices.size()) < FChoiceCount && stream.Remaining() > 0) {
            TChoice& choice = choices.emplace_back();
            choice.ReadFromStream(stream);
            // After emplace_back, size minus one is the index of the choice just read.
            choice.FCorrect = IsStoredChoiceCorrect(stored, int64_t(choices.size()) - 1);
        }
        return choices;
    });
}

bool TMultipleChoiceQuestion::IsOwnQuestionType(TQuestionType AQuestionType) const
{
    return AQuestionType == qtMultipleChoiceSingle || AQuestionType == qtMultipleChoiceMultiple;
}

// TFillInTheBlankQuestion

const TQuestionClassInfo TFillInTheBlankQuestion::ClassInfo { &TFillInTheBlankQuestion::Create,
    &TFillInTheBlankQuestion::PassDataReading };

TFillInTheBlankQuestion::TFillInTheBlankQuestion() = default;

std::unique_ptr<TQuestion> TFillInTheBlankQuestion::Create()
{
    return std::make_unique<TFillInTheBlankQuestion>();
}

int32_t TFillInTheBlankQuestion::PassDataReading(TStream& ASourceStream)
{
    const int32_t sectionID = TQuestion::PassDataReading(ASourceStream);
    // The correct-answer count and three one-byte flags, as WriteToStream writes them.
    SkipChecked(ASourceStream, kIntegerSize + 3);
    return sectionID;
}

int32_t TFillInTheBlankQuestion::GetQuestionSize() const
{
    // 7 is the same count integer and three flags.
    return CheckedRecordSize(int64_t(TQuestion::GetQuestionSize()) + 7);
}

void TFillInTheBlankQuestion::ReadFromStream(TStream& ASourceStream)
{
    TQuestion::ReadFromStream(ASourceStream);
    FCorrectAnswerCount = ReadInteger(ASourceStream);
    FCaseSensitive = ReadBoolean(ASourceStream);
    FIgnoreMultipleSpaces = ReadBoolean(ASourceStream);
    FTrimUserResponse = ReadBoolean(ASourceStream);
    CheckContent();
}

void TFillInTheBlankQuestion::WriteToStream(TStream& ADestStream)
{
    TQuestion::WriteToStream(ADestStream);
    WriteInteger(FCorrectAnswerCount, ADestStream);
    WriteBoolean(FCaseSensitive, ADestStream);
    WriteBoolean(FIgnoreMultipleSpaces, ADestStream);
    WriteBoolean(FTrimUserResponse, ADestStream);
}

QStringList TFillInTheBlankQuestion::GetCorrectAnswers()
{
    if (CorrectAnswerData().Size() == 0)
        return {};
    const int32_t count = FCorrectAnswerCount;
    return ParseBlockContent(CorrectAnswerData(), [count](TStream& stream) {
        QStringList answers;
        // Reading stops at the stored count or at the end of the block; a zero or negative count
        // yields an empty list.
        while (answers.size() < count && stream.Remaining() > 0)
            answers.append(ReadPlainString(stream));
        return answers;
    });
}

void TFillInTheBlankQuestion::SetCorrectAnswers(const QStringList& answers)
{
    RebuildBlock(CorrectAnswerData(), [&](TStream& stream) {
        for (const QString& answer : answers)
            WriteString(answer, stream);
    });
    // The block holds only the strings, so the count is kept in this field for GetCorrectAnswers.
    FCorrectAnswerCount = int32_t(answers.size());
}

void TFillInTheBlankQuestion::CheckContent()
{
    TQuestion::CheckContent();
    // Parsed only for the exceptions a malformed answer block raises; the result is dropped.
    GetCorrectAnswers();
}

bool TFillInTheBlankQuestion::IsOwnQuestionType(TQuestionType AQuestionType) const
{
    return AQuestionType == qtFillInTheBlank;
}

// TDropAndConnectQuestion

const TQuestionClassInfo TDropAndConnectQuestion::ClassInfo { &TDropAndConnectQuestion::Create,
    &TDropAndConnectQuestion::PassDataReading };

TDropAndConnectQuestion::TDropAndConnectQuestion()
    : FConnectorWindowCaption(LocalizedString(QStringLiteral("CONNECTORS")))
{
}

std::unique_ptr<TQuestion> TDropAndConnectQuestion::Create()
{
    return std::make_unique<TDropAndConnectQuestion>();
}

int32_t TDropAndConnectQuestion::PassDataReading(TStream& ASourceStream)
{
    const int32_t sectionID = TQuestion::PassDataReading(ASourceStream);
    // Question text stream, answer-state stream and caption blocks, then the box height and width
    // integers.
    SkipBlockChecked(ASourceStream);
    SkipBlockChecked(ASourceStream);
    SkipBlockChecked(ASourceStream);
    SkipChecked(ASourceStream, 2 * kIntegerSize);
    return sectionID;
}

int32_t TDropAndConnectQuestion::GetQuestionSize() const
{
    // 8 is the box height and width integers.
    return CheckedRecordSize(int64_t(TQuestion::GetQuestionSize()) + StreamRecordSize(FQuestionTextStream)
        + StreamRecordSize(FAnswerStateDataStream) + StringRecordSize(FConnectorWindowCaption) + 8);
}

TMemoryStream& TDropAndConnectQuestion::GetStreamWithQuestionText()
{
    return FQuestionTextStream;
}

void TDropAndConnectQuestion::ReadFromStream(TStream& ASourceStream)
{
    TQuestion::ReadFromStream(ASourceStream);
    ReadStreamEncoded(ASourceStream, FQuestionTextStream);
    ReadStreamEncoded(ASourceStream, FAnswerStateDataStream);
    ReadStringEncoded(ASourceStream, FConnectorWindowCaption);
    FBoxHeight = ReadInteger(ASourceStream);
    FBoxWidth = ReadInteger(ASourceStream);
    CheckContent();
}

void TDropAndConnectQuestion::WriteToStream(TStream& ADestStream)
{
    TQuestion::WriteToStream(ADestStream);
    WriteStreamEncoded(FQuestionTextStream, ADestStream);
    WriteStreamEncoded(FAnswerStateDataStream, ADestStream);
    WriteStringEncoded(FConnectorWindowCaption, ADestStream);
    WriteInteger(FBoxHeight, ADestStream);
    WriteInteger(FBoxWidth, ADestStream);
}

TDropAndConnectObjects TDropAndConnectQuestion::GetObjects()
{
    if (QuestionData().Size() == 0)
        return {};
    return ParseBlockContent(QuestionData(), [](TStream& stream) {
        TDropAndConnectObjects objects;
        // Each connector needs at least 5 bytes: an empty caption string and the type byte.
        objects.Connectors.resize(size_t(ReadCount(stream, kEmptyStringSize + 1)));
        for (TDropConnectorRecord& connector : objects.Connectors) {
            connector.Caption = ReadPlainString(stream);
            connector.ConnectorType = ReadByte(stream);
        }
        // Boxes follow the connectors, each at least an empty string.
        const int32_t boxCount = ReadCount(stream, kEmptyStringSize);
        objects.Boxes.reserve(boxCount);
        for (int32_t i = 0; i < boxCount; ++i)
            objects.Boxes.append(ReadPlainString(stream));
        return objects;
    });
}

void TDropAndConnectQuestion::SetObjects(const TDropAndConnectObjects& objects)
{
    RebuildBlock(QuestionData(), [&](TStream& stream) {
        // Same order as GetObjects reads: connector count and entries, then box count and names.
        WriteCount(objects.Connectors.size(), stream);
        for (const TDropConnectorRecord& connector : objects.Connectors) {
            WriteString(connector.Caption, stream);
            WriteByte(connector.ConnectorType, stream);
        }
        WriteCount(size_t(objects.Boxes.size()), stream);
        for (const QString& box : objects.Boxes)
            WriteString(box, stream);
    });
}

std::vector<TRelationshipRecord> TDropAndConnectQuestion::GetCorrectRelationships()
{
    if (CorrectAnswerData().Size() == 0)
        return {};
    return ParseBlockContent(CorrectAnswerData(), [](TStream& stream) {
        // 13 bytes minimum per relationship: three integers and one boolean byte.
        std::vector<TRelationshipRecord> relationships(size_t(ReadCount(stream, 3 * kIntegerSize + 1)));
        for (TRelationshipRecord& relationship : relationships) {
            relationship.Box1 = ReadInteger(stream);
            relationship.Box2 = ReadInteger(stream);
            relationship.Connector = ReadInteger(stream);
            relationship.Direct = ReadBoolean(stream);
        }
        return relationships;
    });
}

void TDropAndConnectQuestion::SetCorrectRelationships(const std::vector<TRelationshipRecord>& relationships)
{
    RebuildBlock(CorrectAnswerData(), [&](TStream& stream) {
        WriteCount(relationships.size(), stream);
        for (const TRelationshipRecord& relationship : relationships) {
            WriteInteger(relationship.Box1, stream);
            WriteInteger(relationship.Box2, stream);
            WriteInteger(relationship.Connector, stream);
            WriteBoolean(relationship.Direct, stream);
        }
    });
}

TDiagramPositions TDropAndConnectQuestion::GetAnswerState()
{
    if (FAnswerStateDataStream.Size() == 0)
        return {};
    // One label position per relationship; both other blocks are parsed again on every call.
    return GetAnswerState(size_t(GetObjects().Boxes.size()), GetCorrectRelationships().size());
}

TDiagramPositions TDropAndConnectQuestion::GetAnswerState(size_t boxCount, size_t labelCount)
{
    if (FAnswerStateDataStream.Size() == 0)
        return {};
    return ParseBlockContent(FAnswerStateDataStream, [&](TStream& stream) {
        // The block has no count of its own: the other two blocks give it,
        // and the positions it lacks are left out.
        constexpr int64_t kPointSize = 2 * kIntegerSize;
        TDiagramPositions positions;
        const std::pair<std::vector<QPoint>*, size_t> lists[]
            = { { &positions.Boxes, boxCount }, { &positions.Labels, labelCount } };
        // Boxes are filled first, then labels; with 2 boxes, 1 label and 20 bytes, both boxes take
        // 16 bytes and the 4 left are too few for a label, so labels stay empty.
        for (const auto& [points, count] : lists)
            while (points->size() < count && stream.Remaining() >= kPointSize) {
                // x is read into a local because the order in which function arguments are
                // evaluated is unspecified, and two reads in one argument list could take y first.
                const int32_t x = ReadInteger(stream);
                points->emplace_back(x, ReadInteger(stream));
            }
        return positions;
    });
}

void TDropAndConnectQuestion::SetAnswerState(const TDiagramPositions& positions)
{
    RebuildBlock(FAnswerStateDataStream, [&](TStream& stream) {
        // No counts are written; the reader takes them from the other two blocks, so extra
        // positions beyond those counts are ignored on read.
        for (const std::vector<QPoint>* points : { &positions.Boxes, &positions.Labels })
            for (const QPoint& point : *points) {
                WriteInteger(point.x(), stream);
                WriteInteger(point.y(), stream);
            }
    });
}

void TDropAndConnectQuestion::CheckContent()
{
    TQuestion::CheckContent();
    // Each parse runs only for the exceptions a malformed block raises.
    GetObjects();
    GetCorrectRelationships();
    GetAnswerState();
}

bool TDropAndConnectQuestion::IsOwnQuestionType(TQuestionType AQuestionType) const
{
    return AQuestionType == qtDropAndConnect;
}

// TImageQuestion

const TQuestionClassInfo TImageQuestion::ClassInfo { &TImageQuestion::Create, &TImageQuestion::PassDataReading };

TImageQuestion::TImageQuestion() = default;

std::unique_ptr<TQuestion> TImageQuestion::Create()
{
    return std::make_unique<TImageQuestion>();
}

int32_t TImageQuestion::PassDataReading(TStream& ASourceStream)
{
    const int32_t sectionID = TQuestion::PassDataReading(ASourceStream);
    SkipBlockChecked(ASourceStream);
    // Image type byte and drag-drop byte.
    SkipChecked(ASourceStream, 2);
    SkipBlockChecked(ASourceStream);
    return sectionID;
}

int32_t TImageQuestion::GetQuestionSize() const
{
    // 2 is those two bytes.
    return CheckedRecordSize(int64_t(TQuestion::GetQuestionSize()) + StreamRecordSize(FQuestionTextStream)
        + StreamRecordSize(FBackgroundImage) + 2);
}

TMemoryStream& TImageQuestion::GetStreamWithQuestionText()
{
    return FQuestionTextStream;
}

void TImageQuestion::ReadFromStream(TStream& ASourceStream)
{
    TQuestion::ReadFromStream(ASourceStream);
    ReadStreamEncoded(ASourceStream, FQuestionTextStream);
    FImageType = ReadByte(ASourceStream);
    // Cast with no range check here; CheckContent checks it only for select and place.
    FDragDropType = TDragDropType(ReadByte(ASourceStream));
    ReadStreamEncoded(ASourceStream, FBackgroundImage);
    CheckContent();
}

void TImageQuestion::WriteToStream(TStream& ADestStream)
{
    TQuestion::WriteToStream(ADestStream);
    WriteStreamEncoded(FQuestionTextStream, ADestStream);
    WriteByte(FImageType, ADestStream);
    WriteByte(FDragDropType, ADestStream);
    WriteStreamEncoded(FBackgroundImage, ADestStream);
}

std::vector<TObjectPlaceRecord> TImageQuestion::GetObjectPlaces()
{
    if (QuestionData().Size() == 0)
        return {};
    return ParseBlockContent(QuestionData(), [](TStream& stream) {
        // 21 bytes minimum per item: kind byte, group integer and a 16-byte rect.
        std::vector<TObjectPlaceRecord> items(size_t(ReadCount(stream, 1 + kIntegerSize + kRectSize)));
        for (TObjectPlaceRecord& item : items) {
            item.Kind = ReadByte(stream);
            item.GroupIndex = ReadInteger(stream);
            item.Rect = ReadRect(stream);
        }
        return items;
    });
}

void TImageQuestion::SetObjectPlaces(const std::vector<TObjectPlaceRecord>& items)
{
    RebuildBlock(QuestionData(), [&](TStream& stream) {
        WriteCount(items.size(), stream);
        for (const TObjectPlaceRecord& item : items) {
            WriteByte(item.Kind, stream);
            WriteInteger(item.GroupIndex, stream);
            WriteRect(item.Rect, stream);
        }
    });
}

TIntArray TImageQuestion::GetPlacementAnswer()
{
    if (CorrectAnswerData().Size() == 0)
        return {};
    return ParseBlockContent(CorrectAnswerData(), [](TStream& stream) { return ReadIntList(stream); });
}

void TImageQuestion::SetPlacementAnswer(const TIntArray& placement)
{
    RebuildBlock(CorrectAnswerData(), [&](TStream& stream) { WriteIntList(placement, stream); });
}

std::optional<TQuestionRect> TImageQuestion::GetAnswerRect()
{
    if (CorrectAnswerData().Size() == 0)
        return std::nullopt;
    // The block holds exactly one rect; nullopt only when the block is empty.
    return ParseBlockContent(CorrectAnswerData(), [](TStream& stream) { return ReadRect(stream); });
}

void TImageQuestion::SetAnswerRect(const TQuestionRect& rect)
{
    RebuildBlock(CorrectAnswerData(), [&](TStream& stream) { WriteRect(rect, stream); });
}

std::vector<TQuestionRect> TImageQuestion::GetHotAreas()
{
    if (QuestionData().Size() == 0)
        return {};
    return ParseBlockContent(QuestionData(), [](TStream& stream) {
        std::vector<TQuestionRect> areas(size_t(ReadCount(stream, kRectSize)));
        for (TQuestionRect& area : areas)
            area = ReadRect(stream);
        return areas;
    });
}

void TImageQuestion::SetHotAreas(const std::vector<TQuestionRect>& areas)
{
    RebuildBlock(QuestionData(), [&](TStream& stream) {
        WriteCount(areas.size(), stream);
        for (const TQuestionRect& area : areas)
            WriteRect(area, stream);
    });
}

TBoolArray TImageQuestion::GetHotAreaAnswer()
{
    if (CorrectAnswerData().Size() == 0)
        return {};
    return ParseBlockContent(CorrectAnswerData(), [](TStream& stream) {
        // Each boolean needs at least one byte.
        TBoolArray answer(static_cast<size_t>(ReadCount(stream, 1)), false);
        for (size_t i = 0; i < answer.size(); ++i)
            answer[i] = ReadBoolean(stream);
        return answer;
    });
}

void TImageQuestion::SetHotAreaAnswer(const TBoolArray& answer)
{
    RebuildBlock(CorrectAnswerData(), [&](TStream& stream) {
        WriteCount(answer.size(), stream);
        for (bool right : answer)
            WriteBoolean(right, stream);
    });
}

void TImageQuestion::CheckContent()
{
    TQuestion::CheckContent();
    // QuestionData and CorrectAnswerData have a different layout per type, so the type picks the
    // parsers; QuestionData holds object places for select and place but rectangles for hot areas.
    switch (FQuestionType) {
    case qtSelectAndPlace:
        // Only select and place acts on the byte; the other types carry it.
        if (FDragDropType != dtSingleInstance && FDragDropType != dtMultiplyInstance)
            RaiseIncorrectFileFormat();
        GetObjectPlaces();
        GetPlacementAnswer();
        break;
    case qtPointAndShoot:
        GetAnswerRect();
        break;
    case qtHotArea:
        GetHotAreas();
        GetHotAreaAnswer();
        break;
    }
}

bool TImageQuestion::IsOwnQuestionType(TQuestionType AQuestionType) const
{
    return AQuestionType == qtSelectAndPlace || AQuestionType == qtPointAndShoot || AQuestionType == qtHotArea;
}

// TTreeQuestion

const TQuestionClassInfo TTreeQuestion::ClassInfo { &TTreeQuestion::Create, &TTreeQuestion::PassDataReading };

TTreeQuestion::TTreeQuestion()
    : FSourceTitle(LocalizedString(QStringLiteral("ANSWER_CHOICES_TITLE_PROPERTY")))
{
}

std::unique_ptr<TQuestion> TTreeQuestion::Create()
{
    return std::make_unique<TTreeQuestion>();
}

int32_t TTreeQuestion::PassDataReading(TStream& ASourceStream)
{
    const int32_t sectionID = TQuestion::PassDataReading(ASourceStream);
    // Drag-drop byte, then source title, target title and text stream blocks, then the two flag
    // bytes.
    SkipChecked(ASourceStream, 1);
    SkipBlockChecked(ASourceStream);
    SkipBlockChecked(ASourceStream);
    SkipBlockChecked(ASourceStream);
    SkipChecked(ASourceStream, 2);
    return sectionID;
}

int32_t TTreeQuestion::GetQuestionSize() const
{
    // 3 is the drag-drop byte and the two flags.
    return CheckedRecordSize(int64_t(TQuestion::GetQuestionSize()) + StringRecordSize(FSourceTitle)
        + StringRecordSize(FTargetTitle) + StreamRecordSize(FQuestionTextStream) + 3);
}

void TTreeQuestion::SetQuestionType(TQuestionType AQuestionType)
{
    // The base call runs first so an unknown type throws before the title changes; each call
    // resets the target title to the type's localized default.
    TQuestion::SetQuestionType(AQuestionType);
    FTargetTitle = LocalizedString(AQuestionType == qtCreateTree ? QStringLiteral("TREE_STRUCTURE_TITLE_PROPERTY")
                                                                 : QStringLiteral("ORDERED_LIST_TITLE_PROPERTY"));
}

TMemoryStream& TTreeQuestion::GetStreamWithQuestionText()
{
    return FQuestionTextStream;
}

void TTreeQuestion::ReadFromStream(TStream& ASourceStream)
{
    TQuestion::ReadFromStream(ASourceStream);
    FDragDropType = TDragDropType(ReadByte(ASourceStream));
    ReadStringEncoded(ASourceStream, FSourceTitle);
    ReadStringEncoded(ASourceStream, FTargetTitle);
    ReadStreamEncoded(ASourceStream, FQuestionTextStream);
    FOrderIsImportant = ReadBoolean(ASourceStream);
    FReorderOnly = ReadBoolean(ASourceStream);
    CheckContent();
}

void TTreeQuestion::WriteToStream(TStream& ADestStream)
{
    TQuestion::WriteToStream(ADestStream);
    WriteByte(FDragDropType, ADestStream);
    WriteStringEncoded(FSourceTitle, ADestStream);
    WriteStringEncoded(FTargetTitle, ADestStream);
    WriteStreamEncoded(FQuestionTextStream, ADestStream);
    WriteBoolean(FOrderIsImportant, ADestStream);
    WriteBoolean(FReorderOnly, ADestStream);
}

namespace {

// Nodes are filled only for create-tree questions; items are present for both tree types.
struct TTreeData {
    std::vector<TTreeNodeRecord> Nodes;
    QStringList Items;
};

TTreeData ReadTreeData(TMemoryStream& block, bool withNodes)
{
    // An empty block gives no nodes and no items.
    if (block.Size() == 0)
        return {};
    return ParseBlockContent(block, [withNodes](TStream& stream) {
        TTreeData data;
        if (withNodes) {
            // Each node needs at least 13 bytes: an empty caption, the image and parent integers
            // and the flag byte.
            data.Nodes.resize(size_t(ReadCount(stream, kEmptyStringSize + 2 * kIntegerSize + 1)));
            for (TTreeNodeRecord& node : data.Nodes) {
                node.Caption = ReadPlainString(stream);
                node.ImageIndex = ReadInteger(stream);
                node.AcceptsItems = ReadBoolean(stream);
                node.ParentIndex = ReadInteger(stream);
            }
        }
        const int32_t itemCount = ReadCount(stream, kEmptyStringSize);
        data.Items.reserve(itemCount);
        for (int32_t i = 0; i < itemCount; ++i)
            data.Items.append(ReadPlainString(stream));
        return data;
    });
}

} // namespace

std::vector<TTreeNodeRecord> TTreeQuestion::GetStructureNodes()
{
    // Only create-tree questions store nodes; other types return empty without parsing.
    if (FQuestionType != qtCreateTree)
        return {};
    return ReadTreeData(QuestionData(), true).Nodes;
}

QStringList TTreeQuestion::GetAnswerItems()
{
    // withNodes must match the type, since nodes precede the items only for create-tree questions.
    return ReadTreeData(QuestionData(), FQuestionType == qtCreateTree).Items;
}

void TTreeQuestion::SetTreeData(const std::vector<TTreeNodeRecord>& nodes, const QStringList& items)
{
    RebuildBlock(QuestionData(), [&](TStream& stream) {
        // For build-list questions the nodes argument is dropped, keeping the layout ReadTreeData
        // expects.
        if (FQuestionType == qtCreateTree) {
            WriteCount(nodes.size(), stream);
            for (const TTreeNodeRecord& node : nodes) {
                WriteString(node.Caption, stream);
                WriteInteger(node.ImageIndex, stream);
                WriteBoolean(node.AcceptsItems, stream);
                WriteInteger(node.ParentIndex, stream);
            }
        }
        WriteCount(size_t(items.size()), stream);
        for (const QString& item : items)
            WriteString(item, stream);
    });
}

TIntArray TTreeQuestion::GetItemNodeAnswer()
{
    if (CorrectAnswerData().Size() == 0)
        return {};
    // Single-instance form: one node index per item.
    return ParseBlockContent(CorrectAnswerData(), [](TStream& stream) { return ReadIntList(stream); });
}

void TTreeQuestion::SetItemNodeAnswer(const TIntArray& nodeOfItem)
{
    RebuildBlock(CorrectAnswerData(), [&](TStream& stream) { WriteIntList(nodeOfItem, stream); });
}

std::vector<TIntArray> TTreeQuestion::GetNodeItemsAnswer()
{
    if (CorrectAnswerData().Size() == 0)
        return {};
    return ParseBlockContent(CorrectAnswerData(), [](TStream& stream) {
        // Multiply-instance form: per node, a list of items; each inner list needs at least its
        // own 4-byte count.
        std::vector<TIntArray> itemsOfNode(static_cast<size_t>(ReadCount(stream, kIntegerSize)));
        for (TIntArray& items : itemsOfNode)
            items = ReadIntList(stream);
        return itemsOfNode;
    });
}

void TTreeQuestion::SetNodeItemsAnswer(const std::vector<TIntArray>& itemsOfNode)
{
    RebuildBlock(CorrectAnswerData(), [&](TStream& stream) {
        WriteCount(itemsOfNode.size(), stream);
        for (const TIntArray& items : itemsOfNode)
            WriteIntList(items, stream);
    });
}

TIntArray TTreeQuestion::GetOrderAnswer()
{
    if (CorrectAnswerData().Size() == 0)
        return {};
    // Build-list form: one list giving the order of items.
    return ParseBlockContent(CorrectAnswerData(), [](TStream& stream) { return ReadIntList(stream); });
}

void TTreeQuestion::SetOrderAnswer(const TIntArray& order)
{
    RebuildBlock(CorrectAnswerData(), [&](TStream& stream) { WriteIntList(order, stream); });
}

void TTreeQuestion::CheckContent()
{
    TQuestion::CheckContent();
    // Parsed only for the exceptions a malformed question block raises.
    ReadTreeData(QuestionData(), FQuestionType == qtCreateTree);
    if (FQuestionType == qtBuildListAndReorder) {
        GetOrderAnswer();
        return;
    }
    // The byte decides the form of the answer block of a tree.
    if (FDragDropType != dtSingleInstance && FDragDropType != dtMultiplyInstance)
        RaiseIncorrectFileFormat();
    // Single instance stores one list of item-to-node indices; multiply instance stores a list of
    // items per node.
    if (FDragDropType == dtSingleInstance)
        GetItemNodeAnswer();
    else
        GetNodeItemsAnswer();
}

bool TTreeQuestion::IsOwnQuestionType(TQuestionType AQuestionType) const
{
    return AQuestionType == qtCreateTree || AQuestionType == qtBuildListAndReorder;
}
