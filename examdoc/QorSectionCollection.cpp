/*
 * Keeps the section table as owned entries in file order, each holding its own position as Index.
 * Reading appends entries, writing emits an int32 count and then each entry, and PassDataReading
 * moves past a table without building entries. Lookups by id or title are linear scans. The id
 * kNoSection never matches an entry and stands for the localized no-section name.
 */
#include "QorSectionCollection.h"

#include "RecordChecks.h"
#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorStream.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <climits>

TQorSectionCollection::TQorSectionCollection() = default;
TQorSectionCollection::~TQorSectionCollection() = default;

void TQorSectionCollection::ReadFromStream(TStream& ASourceStream)
{
    const int32_t count = ReadCount(ASourceStream, TQorSection::kMinRecordSize);
    for (int32_t i = 0; i < count; ++i) {
        auto section = std::make_unique<TQorSection>();
        section->ReadFromStream(ASourceStream);
        // Count() is taken before the push, so Index equals the entry's position. Reading into a
        // non-empty table continues numbering after the entries already there.
        section->SetIndex(Count());
        FSections.push_back(std::move(section));
    }
}

void TQorSectionCollection::WriteToStream(TStream& ADestStream) const
{
    // Checked before anything is written, so a table too large for the int32 count leaves the
    // stream untouched.
    if (FSections.size() > size_t(INT32_MAX))
        throw ERangeError();
    WriteInteger(int32_t(FSections.size()), ADestStream);
    for (const auto& section : FSections)
        section->WriteToStream(ADestStream);
}

void TQorSectionCollection::PassDataReading(TStream& ASourceStream)
{
    const int32_t count = ReadCount(ASourceStream, TQorSection::kMinRecordSize);
    for (int32_t i = 0; i < count; ++i)
        TQorSection::PassDataReading(ASourceStream);
}

TQorSection& TQorSectionCollection::GetSection(int AIndex) const
{
    if (AIndex < 0 || size_t(AIndex) >= FSections.size())
        throw ERangeError();
    return *FSections[size_t(AIndex)];
}

TQorSection& TQorSectionCollection::AddNewSection(const QString& ASectionTitle)
{
    // Starting at 0 makes the first id 1 for an empty table, or for one holding only negative ids;
    // with ids 3 and 7 the new id is 8.
    int32_t largest = 0;
    for (const auto& section : FSections)
        largest = std::max(largest, section->SectionID());
    // Prevents largest + 1 from overflowing int32.
    if (largest == INT32_MAX)
        throw ERangeError();
    auto section = std::make_unique<TQorSection>();
    section->SetSectionID(largest + 1);
    section->SetSectionTitle(ASectionTitle);
    section->SetIndex(Count());
    FSections.push_back(std::move(section));
    return *FSections.back();
}

void TQorSectionCollection::Clear()
{
    FSections.clear();
}

TQorSection* TQorSectionCollection::GetSectionByID(int32_t ASectionID) const
{
    const int index = GetSectionIndex(ASectionID);
    return index < 0 ? nullptr : FSections[size_t(index)].get();
}

int TQorSectionCollection::GetSectionIndex(int32_t ASectionID) const
{
    // Returned before the scan, so an entry whose id is -1 is never found by id.
    if (ASectionID == TQorSection::kNoSection)
        return -1;
    for (size_t i = 0; i < FSections.size(); ++i)
        if (FSections[i]->SectionID() == ASectionID)
            return int(i);
    return -1;
}

QString TQorSectionCollection::GetSectionTitle(int32_t ASectionID) const
{
    if (ASectionID == TQorSection::kNoSection)
        return LocalizedString(QStringLiteral("NULL_SECTION_NAME"));
    const TQorSection* section = GetSectionByID(ASectionID);
    // An id missing from the table yields an empty title rather than an error.
    return section ? section->SectionTitle() : QString();
}

int32_t TQorSectionCollection::GetSectionID(const QString& ASectionTitle) const
{
    // With duplicate titles the first entry in table order wins.
    for (const auto& section : FSections)
        if (section->SectionTitle() == ASectionTitle)
            return section->SectionID();
    return TQorSection::kNoSection;
}

bool TQorSectionCollection::IsPresentSectionWithName(const QString& ASectionTitle) const
{
    return GetSectionID(ASectionTitle) != TQorSection::kNoSection;
}

void TQorSectionCollection::FillSectionList(QStringList& AStringList) const
{
    AStringList.clear();
    // The no-section name takes slot 0, so list item i + 1 is the title of section index i.
    AStringList.append(LocalizedString(QStringLiteral("NULL_SECTION_NAME")));
    for (const auto& section : FSections)
        AStringList.append(section->SectionTitle());
}
