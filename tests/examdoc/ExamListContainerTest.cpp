/*
 * Tests the exam list entry record: a new entry's defaults and exact bytes, a full record built
 * field by field and read back, partial extension blocks, loading that appends to lists, and the
 * groups and GUID helpers. Records are read through Read, which can also report where the stream
 * stopped, so a test can check that the whole record was used. Corrupt records come from Patched,
 * which overwrites kNewEntry at the listed offsets, and each must raise either an incorrect-format
 * or a read error. Raw values the client does not know must survive a load and a save unchanged.
 */
#include "examdoc/ExamListContainer.h"
#include "foundation/QorExceptions.h"
#include "foundation/QorRoutine.h"
#include "foundation/QorStream.h"
#include "platform/Exceptions.h"
#include "tests/support/Bytes.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/ExamDataBuilder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Exceptions from LoadFromStream reach the caller, which the error tests rely on; position, when
// given, receives the stream position after the load.
std::unique_ptr<TExamListItem> Read(const QByteArray& bytes, int64_t* position = nullptr)
{
    auto entry = std::make_unique<TExamListItem>();
    TMemoryStream stream(bytes);
    entry->LoadFromStream(stream);
    if (position)
        *position = stream.Position();
    return entry;
}

// The record of a new entry, element by element.
const char* const kNewEntry = "00"                                              // 1 qftStandard
                              "00 00 00 00"                                     // 2 ExamFileCRC32
                              "00 00 00 00 00 00 00 00"                         // 3 CreateFileDate
                              "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" // 4 MD5Hash
                              "00 00 00 00"                                     // 5 no GUIDs
                              "00 00 00 00 00 00 00 00"                         // 6, 7 Title, Comment
                              "01"                                              // 8 Active
                              "9D 03 00 00 00 00 00 00 00 00 00 00"             // 9 925, 0, empty block
                              "00 00 00 00 00"                                  // 10, 11 mode, index
                              "00 00 00 00"                                     // 12 SelectedSections
                              "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" // 13 to 16
                              "00 00 00 00 00 00 00 00"                         // 17, 18 empty lists
                              "00 00 00 00 00 00 00 00 00 00 00 00"             // 19 gmAnyCandidate
                              "00"                                              // 20 bit 10 of 925
                              "15 00 00 00 00 00 00 00 00 00 00 00"             // 21: 21, ranges
                              "09 00 00 00 00 00 00 00 00 00 00 00 00";         //   9, limit, count, 0

// Offsets in kNewEntry.
constexpr int kGuidCountAt = 29;
constexpr int kSettingsBlockAt = 50;
constexpr int kExamModeAt = 54;
constexpr int kSelectedSectionsAt = 59;
constexpr int kSectionsAt = 79;
constexpr int kTimeLimitsAt = 83;
constexpr int kGroupsModeAt = 87;
constexpr int kGroupCountAt = 91;
constexpr int kGroupsReservedAt = 95;
constexpr int kStoredOnlyAt = 99;
constexpr int kExtensionAt = 100;
constexpr int kAttemptLimitBlockAt = 112;
constexpr int kInnermostBlockAt = 121;

// The patch overwrites bytes without changing the record's length, so only the patched field
// differs and every later offset still holds.
QByteArray Patched(int offset, const char* hex)
{
    QByteArray bytes = HexBytes(kNewEntry);
    const QByteArray patch = HexBytes(hex);
    bytes.replace(offset, patch.size(), patch);
    return bytes;
}

class ExamEntry : public testing::Test
{
protected:
    TClientStoreFixture FStore;
};

} // namespace

TEST_F(ExamEntry, NewEntryGoldenBytesAndDefaults)
{
    TExamListItem entry;
    // 925 is the default settings word; the loop checks each named option bit set in it.
    EXPECT_EQ(entry.ExamSettings(), 925);
    for (const int bit : { esRandomizeItemOrder, esPreviousAllowed, esReviewAllowed, esCalculatorButton,
                           esDescriptionPage, esScoreReport, esTimer })
        EXPECT_TRUE(BitIsSet(uint32_t(entry.ExamSettings()), bit)) << bit;
    EXPECT_TRUE(entry.Active());
    EXPECT_EQ(entry.ImageIndex(), 6);
    EXPECT_EQ(entry.GroupsModeManager().Mode(), gmAnyCandidate);
    EXPECT_TRUE(entry.GUID().IsNull());

    // The builder's record of a default entry must equal kNewEntry byte for byte, and reading it
    // must use every byte.
    const QByteArray bytes = TExamEntryBuilder().Record();
    EXPECT_EQ(bytes, HexBytes(kNewEntry));
    int64_t position = 0;
    const auto read = Read(bytes, &position);
    EXPECT_EQ(position, bytes.size());
    EXPECT_EQ(read->ExamSettings(), 925);
    EXPECT_TRUE(read->Active());
    EXPECT_FALSE(read->AttemptLimit());
    EXPECT_EQ(read->AttemptLimitCount(), 0);
    EXPECT_EQ(read->QuestionRange1(), 0);
}

TEST_F(ExamEntry, FullEntryGoldenBytes)
{
    TMD5Digest md5;
    for (size_t i = 0; i < md5.size(); ++i)
        md5[i] = uint8_t(i);
    // Bit 20 has no name here; it shows that unnamed bits are written and read like the named
    // ones.
    const int32_t settings = (1 << esRandomizeItemOrder) | (1 << esStoredOnly) | (1 << 20);
    const QByteArray bytes = TExamEntryBuilder()
                                 .CaseStudy()
                                 .FileFacts(0xCBF43926, 2.5, md5)
                                 .Guid(SampleGuid())
                                 .Title("T")
                                 .Settings(settings)
                                 .Mode(emSelectedSection, 2)
                                 .SelectedSections({ 7 })
                                 .Questions(10, 20)
                                 .TimeLimit(60)
                                 .ExamCount(1)
                                 .Section(7, "S", 3)
                                 .CaseStudyTimeLimits({ 30, 45 })
                                 .Groups(gmFromSpecificGroup, { FilledGuid(0x11) })
                                 .QuestionRange(2, 9)
                                 .AttemptLimit(3)
                                 .Record();
    // The whole record is compared against literal bytes, so any change in field order or width
    // fails here.
    EXPECT_EQ(bytes, HexBytes("01 26 39 F4 CB 00 00 00 00 00 00 04 40"
                              "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"
                              "01 00 00 00 33 22 11 00 55 44 77 66 88 99 AA BB CC DD EE FF"
                              "03 00 00 00 FF FF 54 00 00 00 00 01"
                              "01 04 10 00 00 00 00 00 00 00 00 00"        // bits 0, 10 and 20
                              "01 02 00 00 00 01 00 00 00 07 00 00 00"
                              "0A 00 00 00 3C 00 00 00 01 00 00 00 14 00 00 00"
                              "01 00 00 00 07 00 00 00 03 00 00 00 FF FF 53 03 00 00 00"
                              "02 00 00 00 1E 00 00 00 2D 00 00 00"
                              "02 00 00 00 01 00 00 00 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 00 00 00 00"
                              "01"                                       // bit 10
                              "15 00 00 00 02 00 00 00 09 00 00 00 09 00 00 00 01 03 00 00 00 00 00 00 00"));

    const auto entry = Read(bytes);
    EXPECT_EQ(entry->QorFileType(), qftCaseStudy);
    EXPECT_EQ(entry->ExamFileCRC32(), 0xCBF43926u);
    EXPECT_EQ(entry->MD5Hash(), md5);
    EXPECT_EQ(entry->GUID(), SampleGuid());
    EXPECT_EQ(entry->ExamSettings(), settings);
    EXPECT_EQ(entry->ExamMode(), emSelectedSection);
    EXPECT_EQ(entry->SelectedSections(), (TIntArray { 7 }));
    ASSERT_EQ(entry->SectionsCount(), 1);
    EXPECT_EQ(entry->GetExamSection(0).SectionName(), QStringLiteral("S"));
    EXPECT_EQ(entry->GetExamSection(0).QuestionCount(), 3);
    EXPECT_EQ(entry->CaseStudyExamTimeLimits(), (TIntArray { 30, 45 }));
    EXPECT_TRUE(entry->GroupsModeManager().GroupExists(FilledGuid(0x11)));
    EXPECT_EQ(entry->QuestionRange2(), 9);
    EXPECT_TRUE(entry->AttemptLimit());
    EXPECT_EQ(entry->AttemptLimitCount(), 3);
    TMemoryStream again;
    // Saving the loaded entry must give back the same bytes, which keeps load and save in step.
    entry->SaveToStream(again);
    EXPECT_EQ(again.Bytes(), bytes);
}

TEST_F(ExamEntry, HighSettingsBitsAreCarried)
{
    // 0xFFFFE000 sets every bit from 13 up, and -1 and 1 << 31 include the sign bit; each value
    // must come back unchanged.
    for (const int32_t settings : { int32_t(0xFFFFE000) | 925, -1, 1 << 31 }) {
        const auto entry = Read(TExamEntryBuilder().Settings(settings).Record());
        EXPECT_EQ(entry->ExamSettings(), settings);
    }
}

TEST_F(ExamEntry, StoredOnlyFlagSetsBitTenButNeverClearsIt)
{
    // The stored-only byte turns on bit 10 when it is read: 925 | 1024 gives 1949.
    EXPECT_EQ(Read(Patched(kStoredOnlyAt, "01"))->ExamSettings(), 925 | 1 << 10);
    const QByteArray bitSet = TExamEntryBuilder().Settings(925 | 1 << 10).Record();
    QByteArray flagCleared = bitSet;
    // A cleared byte leaves bit 10 set if the settings word already has it; the byte can only add
    // the bit.
    flagCleared[kStoredOnlyAt] = 0;
    EXPECT_EQ(Read(flagCleared)->ExamSettings(), 925 | 1 << 10);
}

TEST_F(ExamEntry, EmptyExtensionBlockLeavesRangeAndLimit)
{
    // A record cut at the extension and given a zero-length block has nothing inside to read, so
    // the ranges stay 0 and the attempt limit stays off.
    const QByteArray bytes = HexBytes(kNewEntry).left(kExtensionAt) + HexBytes("00 00 00 00");
    const auto entry = Read(bytes);
    EXPECT_EQ(entry->QuestionRange1(), 0);
    EXPECT_EQ(entry->QuestionRange2(), 0);
    EXPECT_FALSE(entry->AttemptLimit());
    EXPECT_EQ(entry->AttemptLimitCount(), 0);
}

TEST_F(ExamEntry, RangesWithoutAttemptLimitLeaveTheLimit)
{
    // This extension holds ranges 4 and 8 but no attempt-limit fields; the load takes the ranges
    // and leaves the limit that was set before it, on with a count of 5.
    const QByteArray bytes = HexBytes(kNewEntry).left(kExtensionAt)
        + HexBytes("0C 00 00 00 04 00 00 00 08 00 00 00 00 00 00 00");
    TExamListItem entry;
    entry.SetAttemptLimit(true);
    entry.SetAttemptLimitCount(5);
    TMemoryStream stream(bytes);
    entry.LoadFromStream(stream);
    EXPECT_EQ(stream.Position(), bytes.size());
    EXPECT_EQ(entry.QuestionRange1(), 4);
    EXPECT_EQ(entry.QuestionRange2(), 8);
    EXPECT_TRUE(entry.AttemptLimit());
    EXPECT_EQ(entry.AttemptLimitCount(), 5);
}

TEST_F(ExamEntry, TitleOutsideTheAnsiCodePageSurvives)
{
    const QString title = QStringLiteral("Экзамен 北京 ✓");
    // Title and comment from outside any single-byte code page must read back unchanged.
    const auto entry = Read(TExamEntryBuilder().Title(title, QStringLiteral("Ünïcode")).Record());
    EXPECT_EQ(entry->Title(), title);
    EXPECT_EQ(entry->Comment(), QStringLiteral("Ünïcode"));
}

TEST_F(ExamEntry, ListsAreAppendedTo)
{
    const QByteArray bytes = TExamEntryBuilder().Guid(FilledGuid(2)).Section(1, "one", 4).Record();
    TExamListItem entry;
    entry.GUIDManager().Add(FilledGuid(1));
    entry.AddSection(std::make_unique<TSectionItem>());
    TMemoryStream stream(bytes);
    // Loading appends GUIDs and sections to what the entry already holds instead of replacing
    // them; GUID() then gives the loaded one, not the one added first.
    entry.LoadFromStream(stream);
    EXPECT_EQ(entry.GUIDManager().ItemCount(), 2);
    EXPECT_EQ(entry.GUID(), FilledGuid(2));
    EXPECT_EQ(entry.SectionsCount(), 2);
    EXPECT_EQ(entry.GetExamSection(1).SectionID(), 1);
    // Index 2 is one past the last section; both out-of-range lookups throw ERangeError.
    EXPECT_THROW(entry.GetExamSection(2), ERangeError);
    EXPECT_THROW(entry.GUIDManager().Item(-1), ERangeError);
}

TEST_F(ExamEntry, GroupExists)
{
    TGroupsModeManager groups;
    // An empty manager finds no group, not even the null GUID.
    EXPECT_FALSE(groups.GroupExists(TGUID {}));
    EXPECT_FALSE(groups.GroupExists(SampleGuid()));
    // Mode, a count of 2, two GUIDs and then a reserved block; the load must use all of it.
    const QByteArray bytes = TRecordBytes().Int(gmFromSpecificGroup).Int(2).Guid(FilledGuid(7)).Guid(SampleGuid())
                                 .Block("reserved");
    TMemoryStream stream(bytes);
    groups.LoadFromStream(stream);
    EXPECT_EQ(stream.Position(), bytes.size());
    EXPECT_EQ(groups.Mode(), gmFromSpecificGroup);
    // The GUID parsed from this text must be one of the two loaded, which ties SampleGuid's stored
    // form to its text form.
    const auto parsed = TGUID::FromString(QStringLiteral("{00112233-4455-6677-8899-aabbccddeeff}"));
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(groups.GroupExists(*parsed));
    EXPECT_FALSE(groups.GroupExists(FilledGuid(8)));
}

TEST_F(ExamEntry, GuidItems)
{
    // false leaves the GUID null; true makes a new one, and two new ones differ. Saved, an item is
    // 16 bytes.
    EXPECT_TRUE(TExamItemGUID(false).GUID().IsNull());
    const TExamItemGUID fresh(true);
    EXPECT_FALSE(fresh.GUID().IsNull());
    EXPECT_NE(fresh.GUID(), TExamItemGUID(true).GUID());
    TMemoryStream stream;
    fresh.SaveToStream(stream);
    EXPECT_EQ(stream.Size(), 16);
}

TEST_F(ExamEntry, EveryShortenedRecordIsAnError)
{
    const QByteArray bytes = TExamEntryBuilder().Guid(SampleGuid()).Title("x").Section(1, "s", 2).Record();
    // Every prefix, from zero bytes to one byte short, must throw, so a cut record is never taken
    // in part.
    for (qsizetype length = 0; length < bytes.size(); ++length)
        EXPECT_THROW(Read(bytes.left(length)), Exception) << length;
}

namespace {

// The exception a corrupt row expects: Format for EQorIncorrectFileFormat, Read for EReadError.
enum class TFailure { Format, Read };

struct CorruptEntry
{
    const char* name;
    QByteArray record;
    TFailure failure;
};

class CorruptEntries : public testing::TestWithParam<CorruptEntry>
{
protected:
    TClientStoreFixture FStore;
};

} // namespace

TEST_P(CorruptEntries, AreRefused)
{
    // Any other exception type escapes these catches and fails the test as an error; a record that
    // loads fails it outright.
    try {
        Read(GetParam().record);
        FAIL() << "accepted";
    } catch (const EQorIncorrectFileFormat& error) {
        EXPECT_EQ(GetParam().failure, TFailure::Format);
        EXPECT_EQ(error.Message(), QStringLiteral("Invalid file format or corrupted file."));
    } catch (const EReadError&) {
        EXPECT_EQ(GetParam().failure, TFailure::Read);
    }
}

// Going by the rows, a count that is too large or negative gives a format error, and a block
// length that runs past the record gives a read error. An extension too short for its ranges is a
// format error, and so is an inner block longer than its extension.
INSTANTIATE_TEST_SUITE_P(Rows, CorruptEntries, testing::Values(
    CorruptEntry { "GuidsBeyondTheRecord", Patched(kGuidCountAt, "FF FF FF 7F"), TFailure::Format },
    CorruptEntry { "NegativeGuidCount", Patched(kGuidCountAt, "FF FF FF FF"), TFailure::Format },
    CorruptEntry { "SettingsBlockBeyondTheRecord", Patched(kSettingsBlockAt, "FF FF FF 7F"), TFailure::Read },
    CorruptEntry { "SelectedSectionsBeyondTheRecord", Patched(kSelectedSectionsAt, "00 00 00 40"), TFailure::Format },
    CorruptEntry { "NegativeSelectedSections", Patched(kSelectedSectionsAt, "FF FF FF FF"), TFailure::Format },
    CorruptEntry { "SectionsBeyondTheRecord", Patched(kSectionsAt, "00 00 00 10"), TFailure::Format },
    CorruptEntry { "TimeLimitsBeyondTheRecord", Patched(kTimeLimitsAt, "00 00 00 10"), TFailure::Format },
    CorruptEntry { "GroupsBeyondTheRecord", Patched(kGroupCountAt, "00 00 00 10"), TFailure::Format },
    CorruptEntry { "GroupsReservedBeyondTheRecord", Patched(kGroupsReservedAt, "00 00 00 10"), TFailure::Read },
    CorruptEntry { "ExtensionBeyondTheRecord", Patched(kExtensionAt, "16"), TFailure::Read },
    CorruptEntry { "ExtensionTooShortForTheRanges",
                   HexBytes(kNewEntry).left(kExtensionAt) + HexBytes("04 00 00 00 01 00 00 00"), TFailure::Format },
    CorruptEntry { "AttemptLimitBeyondTheExtension", Patched(kAttemptLimitBlockAt, "0A"), TFailure::Format },
    CorruptEntry { "InnermostBlockBeyondTheExtension", Patched(kInnermostBlockAt, "01"), TFailure::Format }),
    [](const testing::TestParamInfo<CorruptEntry>& info) { return info.param.name; });

// The client only carries these values back to the server, so a value it
// does not know is kept as it came; only Begin Exam asks for a known groups
// mode.
namespace {

// A record with one field set to a value outside the known ones, and a check of how the loaded
// entry shows that value.
struct RawValueCase
{
    const char* name;
    QByteArray record;
    std::function<void(const TExamListItem&)> check;
};

class RawEntryValues : public testing::TestWithParam<RawValueCase>
{
protected:
    TClientStoreFixture FStore;
};

} // namespace

TEST_P(RawEntryValues, AreKeptAndWrittenBack)
{
    const RawValueCase& row = GetParam();
    int64_t position = 0;
    std::unique_ptr<TExamListItem> entry;
    // The record must load without error, be read to its end, pass the row's check, and save back
    // to the same bytes.
    ASSERT_NO_THROW(entry = Read(row.record, &position));
    EXPECT_EQ(position, row.record.size());
    row.check(*entry);
    TMemoryStream written;
    entry->SaveToStream(written);
    EXPECT_EQ(written.Bytes(), row.record);
}

INSTANTIATE_TEST_SUITE_P(Rows, RawEntryValues, testing::Values(
    RawValueCase { "FileType2", Patched(0, "02"),
                   [](const TExamListItem& entry) { EXPECT_EQ(entry.QorFileType(), TQorFileType(2)); } },
    RawValueCase { "FileType255", Patched(0, "FF"),
                   [](const TExamListItem& entry) { EXPECT_EQ(entry.QorFileType(), TQorFileType(255)); } },
    RawValueCase { "ExamMode6", Patched(kExamModeAt, "06"),
                   [](const TExamListItem& entry) { EXPECT_EQ(entry.ExamMode(), TExamMode(6)); } },
    RawValueCase { "ExamMode200", Patched(kExamModeAt, "C8"),
                   [](const TExamListItem& entry) { EXPECT_EQ(entry.ExamMode(), TExamMode(200)); } },
    RawValueCase { "GroupsMode3", Patched(kGroupsModeAt, "03"), [](const TExamListItem& entry) {
        EXPECT_EQ(entry.GroupsModeManager().Mode(), TGroupsMode(3));
        EXPECT_FALSE(entry.GroupsModeManager().IsKnownMode());
    } },
    RawValueCase { "GroupsMode256", Patched(kGroupsModeAt, "00 01"), [](const TExamListItem& entry) {
        EXPECT_EQ(entry.GroupsModeManager().Mode(), TGroupsMode(256));
        EXPECT_FALSE(entry.GroupsModeManager().IsKnownMode());
    } },
    RawValueCase { "NegativeGroupsMode", Patched(kGroupsModeAt, "FF FF FF FF"), [](const TExamListItem& entry) {
        EXPECT_EQ(entry.GroupsModeManager().Mode(), TGroupsMode(-1));
        EXPECT_FALSE(entry.GroupsModeManager().IsKnownMode());
    } }),
    [](const testing::TestParamInfo<RawValueCase>& info) { return info.param.name; });

TEST_F(ExamEntry, TheThreeGroupsModesAreKnown)
{
    TGroupsModeManager groups;
    // The three named modes are known, unlike the raw values the rows above load.
    for (const TGroupsMode mode : { gmAnyCandidate, gmFromAnyGroup, gmFromSpecificGroup }) {
        groups.SetMode(mode);
        EXPECT_TRUE(groups.IsKnownMode()) << mode;
    }
}
