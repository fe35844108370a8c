/*
 * Reads and writes the server's lists of students, groups, teachers and student-group relations,
 * and hashes passwords so the client can check them against the stored hashes. Each record's
 * LoadFromStream reads its fields inside ReadReplyData and ends by skipping a reserved block. Its
 * SaveToStream writes the same fields in the same order and a zero integer for that block. Every
 * container loads through LoadList, which reads into a fresh vector and swaps it in only after the
 * whole list, trailing block included, has been read. Lookups scan the list in order and stop at
 * the first match.
 */
#include "QorCandidateContainer.h"

#include "examdoc/RecordChecks.h"
#include "foundation/CRC32Fast.h"
#include "foundation/QorStream.h"
#include "platform/AnsiCodePage.h"
#include "platform/Exceptions.h"

namespace {

// Smallest records: the GUIDs, empty strings and empty reserved blocks.
constexpr int64_t kMinCandidateRecord = 16 + 4 + 4 + 1 + 4;
// Group: GUID, the lengths of an empty name and description, and the reserved block. Teacher:
// GUID, empty name, old hash and an empty sized block. Relation: three GUIDs and the reserved
// block.
constexpr int64_t kMinGroupRecord = 16 + 4 + 4 + 4;
constexpr int64_t kMinRelationRecord = 16 + 16 + 16 + 4;
constexpr int64_t kMinTeacherRecord = 16 + 4 + 4 + 4;

// Only A to Z are mapped, by adding 0x20, so 'Q' becomes 'q'; every other unit, accented letters
// included, is returned unchanged.
char16_t FoldAsciiCase(char16_t unit)
{
    return unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit;
}

using TCountReader = int32_t (*)(TStream&, int64_t);

// The minimum record size goes to readCount so that it can hold the count against the bytes that
// remain. A record that keep rejects has still been read in full, so the stream stays positioned
// at the next record.
template <typename T, typename Keep>
void LoadList(
    TStream& stream, int64_t minRecordSize, std::vector<std::unique_ptr<T>>& items, TCountReader readCount, Keep keep)
{
    // Records collect here, so that the container is only touched by the final swap.
    std::vector<std::unique_ptr<T>> loaded;
    ReadReplyData([&] {
        // The leading integer is the list signature that SaveToStream writes; it is passed over
        // unread.
        SkipInteger(stream);
        const int32_t count = readCount(stream, minRecordSize);
        for (int32_t i = 0; i < count; ++i) {
            // No new GUID is generated, because LoadFromStream overwrites it from the record.
            auto item = std::make_unique<T>(false);
            item->LoadFromStream(stream);
            if (keep(*item))
                loaded.push_back(std::move(item));
        }
        // This matches the zero integer that SaveToStream writes after the last record.
        SkipBlockChecked(stream);
    });
    // Reached only when reading has not thrown, so a list that fails partway leaves the old items
    // in place.
    items.swap(loaded);
}

template <typename T>
void LoadList(
    TStream& stream, int64_t minRecordSize, std::vector<std::unique_ptr<T>>& items, TCountReader readCount = ReadCount)
{
    // This overload keeps every record read.
    LoadList(stream, minRecordSize, items, readCount, [](const T&) { return true; });
}

} // namespace

// Unsigned arithmetic makes the wrap modulo 2^32 defined. Worked example for "a": i = 1 and c =
// 97, so h = 128 * 97 + 1 = 12417.
uint32_t CandidatePasswordHash(const QString& password)
{
    uint32_t h = 128;
    uint32_t i = 0;
    for (const QChar unit : password) {
        ++i;
        h = h * (uint32_t(unit.unicode()) * i) + i * i;
    }
    return h;
}

// The factors are unsigned, so 12u - i past position 12 and 77u - c above 'M' wrap instead of
// overflowing. The final subtraction also wraps before the result is converted to the signed field
// that TTeacher stores.
int32_t TeacherOldFormatPasswordHash(const QString& password)
{
    uint32_t h = 220300;
    uint32_t i = 0;
    for (const QChar unit : password) {
        ++i;
        const uint32_t c = unit.unicode();
        const uint32_t twice = 2 * c * i;
        h = twice * twice * h * (12u - i) * (77u - c);
    }
    return int32_t(h - uint32_t(password.size()));
}

uint32_t TeacherNewFormatPasswordHash(const QString& password)
{
    // The conversion to the system ANSI code page decides the bytes that are hashed, so the same
    // text can give a different hash under another code page.
    const QByteArray bytes = UnicodeToAnsi(password);
    // UpdateCRC32 starts from the usual all-ones register, and CompleteCRC32 finishes the sum.
    return CompleteCRC32(
        UpdateCRC32(0xFFFFFFFFu, reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size()));
}

bool SamePeopleName(const QString& a, const QString& b)
{
    // The sizes are counted in UTF-16 units, so texts of different length are never equal,
    // whatever their case.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (FoldAsciiCase(a.at(i).unicode()) != FoldAsciiCase(b.at(i).unicode()))
            return false;
    }
    return true;
}

// With false the GUID keeps its default value; loaders pass false because the record supplies it.
TCandidate::TCandidate(bool AInitialiezGUID)
{
    if (AInitialiezGUID)
        FGUID = TGUID::NewGuid();
}

// The field order must match SaveToStream. FID is not part of the record and keeps whatever value
// it had.
void TCandidate::LoadFromStream(TStream& ASourceStream)
{
    ReadReplyData([&] {
        ReadGUID(ASourceStream, FGUID);
        ReadString(ASourceStream, FName);
        FPasswordHash = ReadCardinal(ASourceStream);
        FDisabled = ReadBoolean(ASourceStream);
        SkipBlockChecked(ASourceStream);
    });
}

void TCandidate::SaveToStream(TStream& ADestStream) const
{
    WriteGUID(FGUID, ADestStream);
    WriteString(FName, ADestStream);
    WriteCardinal(FPasswordHash, ADestStream);
    WriteBoolean(FDisabled, ADestStream);
    // An empty reserved block, which LoadFromStream passes over with SkipBlockChecked.
    WriteZeroInteger(ADestStream);
}

// The empty password hashes to 128, so a student with that stored hash accepts an empty entry.
bool TCandidate::CheckPassword(const QString& APasswordString) const
{
    return CandidatePasswordHash(APasswordString) == FPasswordHash;
}

void TCandidate::SetPassword(const QString& APasswordString)
{
    FPasswordHash = CandidatePasswordHash(APasswordString);
}

TGroup::TGroup(bool AInitializeGUID)
{
    if (AInitializeGUID)
        FGUID = TGUID::NewGuid();
}

void TGroup::LoadFromStream(TStream& ASourceStream)
{
    ReadReplyData([&] {
        ReadGUID(ASourceStream, FGUID);
        ReadString(ASourceStream, FName);
        ReadString(ASourceStream, FDescription);
        SkipBlockChecked(ASourceStream);
    });
}

void TGroup::SaveToStream(TStream& ADestStream) const
{
    WriteGUID(FGUID, ADestStream);
    WriteString(FName, ADestStream);
    WriteString(FDescription, ADestStream);
    WriteZeroInteger(ADestStream);
}

TCGRelation::TCGRelation(bool AInitializeGUID)
{
    if (AInitializeGUID)
        FGUID = TGUID::NewGuid();
}

void TCGRelation::LoadFromStream(TStream& ASourceStream)
{
    ReadReplyData([&] {
        ReadGUID(ASourceStream, FGUID);
        ReadGUID(ASourceStream, FCandidateGUID);
        ReadGUID(ASourceStream, FGroupGUID);
        SkipBlockChecked(ASourceStream);
    });
}

void TCGRelation::SaveToStream(TStream& ADestStream) const
{
    WriteGUID(FGUID, ADestStream);
    WriteGUID(FCandidateGUID, ADestStream);
    WriteGUID(FGroupGUID, ADestStream);
    WriteZeroInteger(ADestStream);
}

TTeacher::TTeacher(bool AInitializeGUID)
{
    if (AInitializeGUID)
        FGUID = TGUID::NewGuid();
}

// The teacher's new-format hash and flag travel in a nested sized block after the old hash. An
// empty or absent block (size 0) means only the old hash is set.
void TTeacher::LoadFromStream(TStream& ASourceStream)
{
    ReadReplyData([&] {
        ReadGUID(ASourceStream, FGUID);
        ReadString(ASourceStream, FTeacherName);
        FTeacherPassword = ReadInteger(ASourceStream);
        TMemoryStream block;
        if (ReadStream(ASourceStream, block) > 0) {
            FTeacherNewFormatPassword = ReadCardinal(block);
            FIsNewFormatPassword = ReadBoolean(block);
            // Passes the block's own trailing reserved block.
            SkipBlockChecked(block);
        } else {
            FTeacherNewFormatPassword = 0;
            FIsNewFormatPassword = false;
        }
    });
}

// The nested block is built first, so that WriteStream can write it together with its size.
void TTeacher::SaveToStream(TStream& ADestStream) const
{
    TMemoryStream block;
    WriteCardinal(FTeacherNewFormatPassword, block);
    WriteBoolean(FIsNewFormatPassword, block);
    WriteZeroInteger(block);
    WriteGUID(FGUID, ADestStream);
    WriteString(FTeacherName, ADestStream);
    WriteInteger(FTeacherPassword, ADestStream);
    WriteStream(block, ADestStream);
}

// The flag decides which hash is compared; the other is ignored.
bool TTeacher::CheckPassword(const QString& APassString) const
{
    if (FIsNewFormatPassword)
        return TeacherNewFormatPasswordHash(APassString) == FTeacherNewFormatPassword;
    return TeacherOldFormatPasswordHash(APassString) == FTeacherPassword;
}

void TTeacher::SetPassword(const QString& APassString)
{
    // The old hash is kept current as well, so a record saved afterwards carries both.
    FTeacherPassword = TeacherOldFormatPasswordHash(APassString);
    FTeacherNewFormatPassword = TeacherNewFormatPasswordHash(APassString);
    FIsNewFormatPassword = true;
    // Only memory holds the plain text; SaveToStream does not write it.
    FPassword = APassString;
}

template <typename T>
T* TPeopleContainer<T>::Item(int AIndex) const
{
    if (AIndex < 0 || AIndex >= Count())
        throw ERangeError();
    return FItems[size_t(AIndex)].get();
}

template <typename T>
void TPeopleContainer<T>::SaveToStream(TStream& ADestStream) const
{
    // The layout is signature, count, records and a zero block, matching what LoadList reads.
    WriteInteger(kPeopleListSignature, ADestStream);
    WriteInteger(Count(), ADestStream);
    for (const auto& item : FItems)
        item->SaveToStream(ADestStream);
    WriteZeroInteger(ADestStream);
}

// The members of the template are defined in this file, so every list type the program uses is
// instantiated here.
template class TPeopleContainer<TCandidate>;
template class TPeopleContainer<TGroup>;
template class TPeopleContainer<TTeacher>;
template class TPeopleContainer<TCGRelation>;

void TCandidateContainer::LoadFromStream(TStream& ASourceStream)
{
    LoadList(ASourceStream, kMinCandidateRecord, FItems);
}

TCandidate* TCandidateContainer::GetCandidate(const TGUID& AGUID) const
{
    for (const auto& candidate : FItems) {
        if (candidate->GUID() == AGUID)
            return candidate.get();
    }
    return nullptr;
}

// Names are compared with SamePeopleName, so "Anna" and "ANNA" count as the same.
bool TCandidateContainer::CandidateNameExists(const QString& AName) const
{
    for (const auto& candidate : FItems) {
        if (SamePeopleName(candidate->Name(), AName))
            return true;
    }
    return false;
}

void TGroupContainer::LoadFromStream(TStream& ASourceStream)
{
    LoadList(ASourceStream, kMinGroupRecord, FItems);
}

TGroup* TGroupContainer::GetGroup(const TGUID& AGUID) const
{
    for (const auto& group : FItems) {
        if (group->GUID() == AGUID)
            return group.get();
    }
    return nullptr;
}

bool TGroupContainer::GroupNameExists(const QString& AName) const
{
    for (const auto& group : FItems) {
        if (SamePeopleName(group->Name(), AName))
            return true;
    }
    return false;
}

void TTeacherContainer::LoadFromStream(TStream& ASourceStream, bool AIgnoreTeacher)
{
    LoadList(ASourceStream, kMinTeacherRecord, FItems, ReadCount, [AIgnoreTeacher](const TTeacher& teacher) {
        // Unlike the name checks, this comparison is exact and case-sensitive, so a teacher named
        // "teacher" is kept.
        return AIgnoreTeacher || teacher.TeacherName() != QStringView(kServerTeacherName);
    });
}

void TCGRelationsContainer::LoadFromStream(TStream& ASourceStream)
{
    LoadList(ASourceStream, kMinRelationRecord, FItems, ReadCountOrNone);
}

bool TCGRelationsContainer::CandidateExists(const TGUID& AGUID) const
{
    for (const auto& relation : FItems) {
        if (relation->CandGUID() == AGUID)
            return true;
    }
    return false;
}

// The pointers belong to the container and stop being valid once Clear or a later LoadFromStream
// drops the list.
std::vector<TCGRelation*> TCGRelationsContainer::EnumRelationsByGroupGuid(const TGUID& AGUID) const
{
    std::vector<TCGRelation*> relations;
    for (const auto& relation : FItems) {
        if (relation->GroupGUID() == AGUID)
            relations.push_back(relation.get());
    }
    return relations;
}

TGUID TCGRelationsContainer::GetGroupGUIDByCandidateGUID(const TGUID& ACandidateGUID) const
{
    for (const auto& relation : FItems) {
        if (relation->CandGUID() == ACandidateGUID)
            return relation->GroupGUID();
    }
    return TGUID();
}
