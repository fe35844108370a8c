/*
 * Reads and writes the exam-list record and its parts: the group access mode with its group GUIDs,
 * the sections, and the exam's GUID list. TExamListItem::LoadFromStream calls the parts' loaders
 * in the same order that SaveToStream calls their savers, so a field added to one must go at the
 * same place in the other. Loading appends to the GUID and section lists instead of replacing
 * them. Counts are written as int32 through WriteCount and read back through ReadCount together
 * with the fewest bytes one element takes. The record ends in a size-prefixed extension block that
 * a record may lack.
 */
#include "ExamListContainer.h"

#include "RecordChecks.h"
#include "foundation/QorRoutine.h"
#include "foundation/QorStream.h"

#include <algorithm>
#include <climits>

namespace {

// Bytes of one int32, passed to ReadCount as the per-element minimum of an int list.
constexpr int64_t kIntegerSize = 4;
// Fewest bytes an encoded string takes, counted in the per-section minimum.
constexpr int64_t kEmptyStringSize = 4;
// Payload of the extension block and of the block nested in it, as written.
constexpr int32_t kExtensionSize = 21;
// The attempt-limit flag (1), its count (4) and a trailing zero integer (4) make 9. kExtensionSize
// adds the two range integers and this size field: 4 + 4 + 4 + 9 = 21.
constexpr int32_t kAttemptLimitSize = 9;

void WriteCount(size_t count, TStream& stream)
{
    // Counts are stored as int32, so a list longer than INT32_MAX raises ERangeError rather than
    // writing a wrapped value.
    if (count > size_t(INT32_MAX))
        throw ERangeError();
    WriteInteger(int32_t(count), stream);
}

TIntArray ReadIntList(TStream& stream)
{
    TIntArray values(static_cast<size_t>(ReadCount(stream, kIntegerSize)));
    for (int32_t& value : values)
        value = ReadInteger(stream);
    return values;
}

} // namespace

// TGroupsModeManager

void TGroupsModeManager::LoadFromStream(TStream& ASourceStream)
{
    // The raw int32 is kept even when it names no known mode; IsKnownMode reports that.
    FMode = TGroupsMode(ReadInteger(ASourceStream));
    // GUIDs go into a local list first, so the member is replaced only after every GUID has been
    // read.
    std::vector<TGUID> groups(static_cast<size_t>(ReadCount(ASourceStream, TGUID::kByteSize)));
    for (TGUID& group : groups)
        ReadGUID(ASourceStream, group);
    FGroupsGUIDList = std::move(groups);
    // Skips the reserved block, which SaveToStream writes as a single zero integer.
    SkipBlockChecked(ASourceStream);
}

void TGroupsModeManager::SaveToStream(TStream& ADestStream) const
{
    WriteInteger(FMode, ADestStream);
    WriteCount(FGroupsGUIDList.size(), ADestStream);
    for (const TGUID& group : FGroupsGUIDList)
        WriteGUID(group, ADestStream);
    WriteZeroInteger(ADestStream);
}

bool TGroupsModeManager::IsKnownMode() const
{
    return FMode == gmAnyCandidate || FMode == gmFromAnyGroup || FMode == gmFromSpecificGroup;
}

bool TGroupsModeManager::GroupExists(const TGUID& AGUID) const
{
    return std::find(FGroupsGUIDList.begin(), FGroupsGUIDList.end(), AGUID) != FGroupsGUIDList.end();
}

// TSectionItem

void TSectionItem::LoadFromStream(TStream& ASourceStream)
{
    // The order (id, name, question count) must match SaveToStream.
    FSectionID = ReadInteger(ASourceStream);
    ReadStringEncoded(ASourceStream, FSectionName);
    FQuestionCount = ReadInteger(ASourceStream);
}

void TSectionItem::SaveToStream(TStream& ADestStream) const
{
    WriteInteger(FSectionID, ADestStream);
    WriteStringEncoded(FSectionName, ADestStream);
    WriteInteger(FQuestionCount, ADestStream);
}

// TExamItemGUID

TExamItemGUID::TExamItemGUID(bool AGenerateGUID)
{
    // Without the flag the GUID stays default-constructed, as loaders need before reading into it.
    if (AGenerateGUID)
        FGUID = TGUID::NewGuid();
}

void TExamItemGUID::LoadFromStream(TStream& ASourceStream)
{
    ReadGUID(ASourceStream, FGUID);
}

void TExamItemGUID::SaveToStream(TStream& ADestStream) const
{
    WriteGUID(FGUID, ADestStream);
}

// TExamItemGUIDManager

void TExamItemGUIDManager::LoadFromStream(TStream& ASourceStream)
{
    const int32_t count = ReadCount(ASourceStream, TGUID::kByteSize);
    // Appends to the items already held; the reserve covers the old items plus the new ones.
    FItems.reserve(FItems.size() + size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        auto item = std::make_unique<TExamItemGUID>(false);
        item->LoadFromStream(ASourceStream);
        FItems.push_back(std::move(item));
    }
}

void TExamItemGUIDManager::SaveToStream(TStream& ADestStream) const
{
    WriteCount(FItems.size(), ADestStream);
    for (const auto& item : FItems)
        item->SaveToStream(ADestStream);
}

const TExamItemGUID& TExamItemGUIDManager::Item(int AIndex) const
{
    if (AIndex < 0 || size_t(AIndex) >= FItems.size())
        throw ERangeError();
    return *FItems[size_t(AIndex)];
}

void TExamItemGUIDManager::Add(const TGUID& AGUID)
{
    auto item = std::make_unique<TExamItemGUID>(false);
    item->SetGUID(AGUID);
    FItems.push_back(std::move(item));
}

TGUID TExamItemGUIDManager::CurrentGUID() const
{
    // The last GUID added counts as the current one.
    return FItems.empty() ? TGUID {} : FItems.back()->GUID();
}

// TExamListItem

TExamListItem::TExamListItem() = default;

TSectionItem& TExamListItem::GetExamSection(int Index) const
{
    if (Index < 0 || size_t(Index) >= FSections.size())
        throw ERangeError();
    return *FSections[size_t(Index)];
}

void TExamListItem::LoadFromStream(TStream& ASourceStream)
{
    // The file type and exam mode bytes are cast without a check, so unknown values go back out
    // unchanged through SaveToStream.
    FQorFileType = TQorFileType(ReadByte(ASourceStream));
    FExamFileCRC32 = ReadCardinal(ASourceStream);
    FCreateFileDate = ReadDateTime(ASourceStream);
    // The digest is copied as raw bytes, with its size taken from the array.
    ASourceStream.ReadBuffer(FMD5Hash.data(), int64_t(FMD5Hash.size()));
    FGUIDManager.LoadFromStream(ASourceStream);
    ReadStringEncoded(ASourceStream, FTitle);
    ReadStringEncoded(ASourceStream, FComment);
    FActive = ReadBoolean(ASourceStream);

    // After the settings, one int32 and one block are skipped; SaveToStream writes them as two
    // zero integers.
    FExamSettings = ReadInteger(ASourceStream);
    SkipChecked(ASourceStream, kIntegerSize);
    SkipBlockChecked(ASourceStream);

    FExamMode = TExamMode(ReadByte(ASourceStream));
    FExamIndex = ReadInteger(ASourceStream);
    FSelectedSections = ReadIntList(ASourceStream);
    FNumberOfQuestionsToTake = ReadInteger(ASourceStream);
    FTimeLimit = ReadInteger(ASourceStream);
    FExamCount = ReadInteger(ASourceStream);
    FTotalQuestionsForStandartExam = ReadInteger(ASourceStream);

    // Each section takes at least 12 bytes: the id and the question count (4 each) plus an empty
    // encoded name (4).
    const int32_t sectionCount = ReadCount(ASourceStream, 2 * kIntegerSize + kEmptyStringSize);
    FSections.reserve(FSections.size() + size_t(sectionCount));
    for (int32_t i = 0; i < sectionCount; ++i) {
        auto section = std::make_unique<TSectionItem>();
        section->LoadFromStream(ASourceStream);
        FSections.push_back(std::move(section));
    }
    FCaseStudyExamTimeLimits = ReadIntList(ASourceStream);
    FGroupsModeManager.LoadFromStream(ASourceStream);

    // A true flag sets esStoredOnly; false leaves whatever the settings integer already held for
    // that bit.
    if (ReadBoolean(ASourceStream))
        FExamSettings = int32_t(SetBit(uint32_t(FExamSettings), esStoredOnly));

    TMemoryStream extension;
    // A record with no extension block, or an empty one, keeps its range and attempt-limit values.
    if (ReadStream(ASourceStream, extension) <= 0)
        return;
    ParseBlockContent(extension, [this](TStream& stream) {
        FQuestionRange1 = ReadInteger(stream);
        FQuestionRange2 = ReadInteger(stream);
        const int32_t attemptLimitSize = ReadInteger(stream);
        // A nested size larger than the bytes left is a format error. A size of zero or less means
        // the attempt-limit fields are absent and keep their values.
        if (attemptLimitSize > stream.Remaining())
            RaiseIncorrectFileFormat();
        if (attemptLimitSize <= 0)
            return;
        FAttemptLimit = ReadBoolean(stream);
        FAttemptLimitCount = ReadInteger(stream);
        // Skips the trailing block, which SaveToStream writes as zero.
        SkipBlockChecked(stream);
    });
}

void TExamListItem::SaveToStream(TStream& ADestStream) const
{
    WriteByte(FQorFileType, ADestStream);
    WriteCardinal(FExamFileCRC32, ADestStream);
    WriteDateTime(FCreateFileDate, ADestStream);
    ADestStream.WriteBuffer(FMD5Hash.data(), int64_t(FMD5Hash.size()));
    FGUIDManager.SaveToStream(ADestStream);
    WriteStringEncoded(FTitle, ADestStream);
    WriteStringEncoded(FComment, ADestStream);
    WriteBoolean(FActive, ADestStream);

    WriteInteger(FExamSettings, ADestStream);
    WriteZeroInteger(ADestStream);
    WriteZeroInteger(ADestStream);

    WriteByte(FExamMode, ADestStream);
    WriteInteger(FExamIndex, ADestStream);
    WriteIntArray(FSelectedSections, ADestStream);
    WriteInteger(FNumberOfQuestionsToTake, ADestStream);
    WriteInteger(FTimeLimit, ADestStream);
    WriteInteger(FExamCount, ADestStream);
    WriteInteger(FTotalQuestionsForStandartExam, ADestStream);

    WriteCount(FSections.size(), ADestStream);
    for (const auto& section : FSections)
        section->SaveToStream(ADestStream);
    WriteIntArray(FCaseStudyExamTimeLimits, ADestStream);
    FGroupsModeManager.SaveToStream(ADestStream);

    // The stored-only bit goes out twice: inside the settings integer and as its own boolean.
    WriteBoolean(BitIsSet(uint32_t(FExamSettings), esStoredOnly), ADestStream);

    // The extension is always written with fixed sizes: 21 bytes after this integer and 9 after
    // the nested size.
    WriteInteger(kExtensionSize, ADestStream);
    WriteInteger(FQuestionRange1, ADestStream);
    WriteInteger(FQuestionRange2, ADestStream);
    WriteInteger(kAttemptLimitSize, ADestStream);
    WriteBoolean(FAttemptLimit, ADestStream);
    WriteInteger(FAttemptLimitCount, ADestStream);
    WriteZeroInteger(ADestStream);
}
