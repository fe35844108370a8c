/*
 * Tests the records and lists of students, groups, student-group relations and teachers. The
 * password hashes are checked against fixed values with the ANSI code page pinned, and each
 * record's golden bytes are checked on writing and on reading back. Lists are read as a signature,
 * a count, the records and a reserved block, and the tests cover lookups by GUID and by name with
 * only ASCII letters folded. Truncated or impossible lists must raise EQorIncorrectFileFormat
 * without changing what the container already held. A teacher record's sized extension block
 * decides whether the old hash or the CRC-based one checks passwords.
 */
#include "foundation/QorExceptions.h"
#include "foundation/QorStream.h"
#include "examdoc/QorCandidateContainer.h"
#include "platform/AnsiCodePage.h"
#include "platform/Exceptions.h"
#include "tests/support/Bytes.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Only D1 varies between these GUIDs, and D4 gets a fixed tail so that the golden bytes show every
// field's position.
TGUID Guid(uint8_t first)
{
    TGUID guid;
    guid.D1 = first;
    guid.D4 = { 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF };
    return guid;
}

// Sets the process's ANSI code page for one test.
class CodePage
{
public:
    // The current code page is saved before the new one is set, and the destructor puts it back
    // even when an expectation fails.
    explicit CodePage(const QString& name)
        : FPrevious(AnsiCodePage())
    {
        SetAnsiCodePage(name);
    }
    ~CodePage() { SetAnsiCodePage(FPrevious); }

private:
    QString FPrevious;
};

struct HashCase
{
    const char* name;
    QString text;
    uint32_t candidate;
    int32_t teacherOld;
    uint32_t teacherNew;
};

class PasswordHashes : public testing::TestWithParam<HashCase> {};

TEST_P(PasswordHashes, MatchTheServersHashes)
{
    // The teacher hashes work on the ANSI bytes of the text, so the NonAscii row only holds under
    // code page 1252.
    const CodePage codePage(QStringLiteral("CP1252"));
    // For the Empty row neither loop runs, which leaves 128 and 220300, and the CRC-32 of no bytes
    // is 0. The NonAscii row is the one-unit candidate case with c = E9: 128 * 0xE9 + 1.
    EXPECT_EQ(CandidatePasswordHash(GetParam().text), GetParam().candidate);
    EXPECT_EQ(TeacherOldFormatPasswordHash(GetParam().text), GetParam().teacherOld);
    EXPECT_EQ(TeacherNewFormatPasswordHash(GetParam().text), GetParam().teacherNew);
}

// Student: h = 128; h = h * (c * i) + i * i. "a": 128 * 97 + 1 = 12417.
// Teacher, old: h = 220300; h = (2ci)^2 * h * (12 - i) * (77 - c); minus n.
// "a": 194^2 * 220300 * 11 * -20 = -1824066376000, which is 1294724800
// modulo 2^32, minus 1.
// Teacher, new: CRC-32 of the ANSI bytes.
INSTANTIATE_TEST_SUITE_P(Texts, PasswordHashes, testing::Values(
    HashCase { "Empty", QString(), 128, 220300, 0 },
    HashCase { "A", QStringLiteral("a"), 12417, 1294724799, 0xE8B7BE43u },
    HashCase { "Abc", QStringLiteral("abc"), 722819601, 581500925, 0x352441C2u },
    // Even factors pile up until h is 0 modulo 2^32 here, well before the twelfth unit.
    HashCase { "Digits", QStringLiteral("123456789"), 3975615569u, -9, 0xCBF43926u },
    // The twelfth unit makes the old teacher hash 0, so every longer text gives -n.
    HashCase { "TwelveUnits", QStringLiteral("abcdefghijkl"), 2744145312u, -12, 0xF6781B24u },
    HashCase { "ThirteenUnits", QStringLiteral("abcdefghijklm"), 1508504393u, -13, 0xDDF46EA2u },
    // U+00E9 is one byte, E9, in code page 1252.
    HashCase { "NonAscii", QStringLiteral("\u00E9"), 128 * 0xE9 + 1, 1479866943, 0x0BD4B551u }),
    [](const testing::TestParamInfo<HashCase>& info) { return info.param.name; });

// An empty password is accepted only while the hash is the no-password value. SetPassword stores
// the hash listed for "abc" in the hash table, and the check is case-sensitive.
TEST(Candidate, PasswordCheck)
{
    TCandidate candidate;
    candidate.SetPasswordHash(kNoCandidatePasswordHash);
    EXPECT_TRUE(candidate.CheckPassword(QString())) << "128 means no password";
    candidate.SetPassword(QStringLiteral("abc"));
    EXPECT_EQ(candidate.PasswordHash(), 722819601u);
    EXPECT_TRUE(candidate.CheckPassword(QStringLiteral("abc")));
    EXPECT_FALSE(candidate.CheckPassword(QStringLiteral("ABC")));
    EXPECT_FALSE(candidate.CheckPassword(QString()));
}

TEST(Candidate, ImageIndexFollowsDisabled)
{
    TCandidate candidate;
    EXPECT_EQ(candidate.ImageIndex(), 1);
    candidate.SetDisabled(true);
    EXPECT_EQ(candidate.ImageIndex(), 8);
}

// The bool argument decides whether a new record draws a GUID. A new teacher starts with the
// old-format hash in force and a zero new hash.
TEST(Candidate, NewRecordsGetAGuidOnlyWhenAsked)
{
    EXPECT_TRUE(TCandidate(false).GUID().IsNull());
    EXPECT_FALSE(TCandidate(true).GUID().IsNull());
    EXPECT_FALSE(TGroup(true).GUID().IsNull());
    EXPECT_FALSE(TCGRelation(true).GUID().IsNull());
    const TTeacher teacher(true);
    EXPECT_FALSE(teacher.GUID().IsNull());
    EXPECT_FALSE(teacher.IsNewFormatPassword());
    EXPECT_EQ(teacher.TeacherNewFormatPassword(), 0u);
}

struct TeacherCheckCase
{
    const char* name;
    const char* extensionBlock; // the sized block after the old hash
    bool newFormat;
    bool acceptsAbc;
    bool acceptsXyz;
};

class TeacherCheck : public testing::TestWithParam<TeacherCheckCase> {};

TEST_P(TeacherCheck, UsesTheHashTheRecordSays)
{
    // Builds a teacher record by hand: GUID, name, the old hash of "abc", then the extension block
    // under test.
    TMemoryStream record;
    WriteGUID(Guid(1), record);
    WriteString(QStringLiteral("Ms Smith"), record);
    WriteInteger(TeacherOldFormatPasswordHash(QStringLiteral("abc")), record);
    record.WriteBuffer(HexBytes(GetParam().extensionBlock).constData(), HexBytes(GetParam().extensionBlock).size());
    record.SetPosition(0);
    TTeacher teacher;
    teacher.LoadFromStream(record);
    // The whole record must be consumed, including any bytes of a longer block, so that the next
    // record in a list would start at the right place.
    EXPECT_EQ(record.Position(), record.Size());
    EXPECT_EQ(teacher.IsNewFormatPassword(), GetParam().newFormat);
    EXPECT_EQ(teacher.CheckPassword(QStringLiteral("abc")), GetParam().acceptsAbc);
    EXPECT_EQ(teacher.CheckPassword(QStringLiteral("xyz")), GetParam().acceptsXyz);
}

// An extension block is a four-byte size followed by that many bytes: the four-byte new hash, a
// one-byte in-force flag and four reserved bytes, 4 + 1 + 4 = 9. A size of 0 carries none of them,
// and the size 11 row carries two more bytes, which are skipped.
INSTANTIATE_TEST_SUITE_P(Records, TeacherCheck, testing::Values(
    // No extension: the old hash, which matches "abc".
    TeacherCheckCase { "EmptyBlockUsesOldHash", "00 00 00 00", false, true, false },
    // The CRC of "xyz" is present but not in force.
    TeacherCheckCase { "NewValueNotInForceUsesOldHash", "09 00 00 00 67 BA 8E EB 00 00 00 00 00", false, true, false },
    // The CRC of "xyz" in force: the old hash of "abc" no longer counts.
    TeacherCheckCase { "NewFormatInForce", "09 00 00 00 67 BA 8E EB 01 00 00 00 00", true, false, true },
    // A later version's field after the reserved block is passed over.
    TeacherCheckCase { "LongerBlockFromALaterVersion", "0B 00 00 00 67 BA 8E EB 01 00 00 00 00 AA BB", true, false, true }),
    [](const testing::TestParamInfo<TeacherCheckCase>& info) { return info.param.name; });

TEST(Teacher, SetPasswordStoresBothHashes)
{
    const CodePage codePage(QStringLiteral("CP1252"));
    TTeacher teacher;
    teacher.SetPassword(QStringLiteral("abc"));
    EXPECT_TRUE(teacher.IsNewFormatPassword());
    // These are the old and new values listed for "abc" in the hash table, and the plain password
    // is kept as well.
    EXPECT_EQ(teacher.TeacherPassword(), 581500925);
    EXPECT_EQ(teacher.TeacherNewFormatPassword(), 0x352441C2u);
    EXPECT_EQ(teacher.Password(), QStringLiteral("abc"));
    EXPECT_TRUE(teacher.CheckPassword(QStringLiteral("abc")));
    EXPECT_FALSE(teacher.CheckPassword(QStringLiteral("abd")));
}

struct NameCase
{
    QString a;
    QString b;
    bool same;
};

class Names : public testing::TestWithParam<NameCase> {};

TEST_P(Names, FoldOnlyAsciiLetters)
{
    // Called in both orders so that the comparison is shown to be symmetric.
    EXPECT_EQ(SamePeopleName(GetParam().a, GetParam().b), GetParam().same);
    EXPECT_EQ(SamePeopleName(GetParam().b, GetParam().a), GetParam().same);
}

// Only A-Z and a-z fold together. The characters '@', '`', '[' and '{' sit just before A and a or
// just after Z and z, so folding that went beyond the letters would wrongly match them. Accented
// and Cyrillic capitals stay distinct.
INSTANTIATE_TEST_SUITE_P(Pairs, Names, testing::Values(
    NameCase { QStringLiteral("STUDENT"), QStringLiteral("student"), true },
    NameCase { QStringLiteral("Ann Lee"), QStringLiteral("aNN lEE"), true },
    NameCase { QStringLiteral("\u00C4rger"), QStringLiteral("\u00E4rger"), false },
    NameCase { QStringLiteral("\u0418\u0432\u0430\u043D"), QStringLiteral("\u0438\u0432\u0430\u043D"), false },
    NameCase { QStringLiteral("abc"), QStringLiteral("abd"), false },
    NameCase { QStringLiteral("ab"), QStringLiteral("abc"), false },
    NameCase { QStringLiteral("a@"), QStringLiteral("a`"), false }, // one below A and one below a
    NameCase { QStringLiteral("[z]"), QStringLiteral("{Z}"), false },
    NameCase { QString(), QString(), true }));

TEST(PeopleRecords, CandidateGoldenBytes)
{
    TCandidate candidate;
    candidate.SetGUID(Guid(0x33));
    candidate.SetName(QStringLiteral("Bo"));
    candidate.SetPasswordHash(128);
    candidate.SetDisabled(true);
    // The GUID's D1 comes first, little-endian. Each text is written as a four-byte length that
    // counts two bytes before the text as well as the text, so "Bo" has length 4.
    const QByteArray expected = HexBytes(
        "33 00 00 00 00 00 00 00 88 99 AA BB CC DD EE FF" // GUID
        "04 00 00 00 FF FF 42 6F" // "Bo"
        "80 00 00 00" // PasswordHash 128
        "01" // Disabled
        "00 00 00 00"); // reserved
    TMemoryStream written;
    candidate.SaveToStream(written);
    EXPECT_EQ(written.Bytes(), expected);

    TMemoryStream source(expected);
    TCandidate read;
    read.LoadFromStream(source);
    EXPECT_EQ(read.GUID(), Guid(0x33));
    EXPECT_EQ(read.Name(), QStringLiteral("Bo"));
    EXPECT_EQ(read.PasswordHash(), 128u);
    EXPECT_TRUE(read.Disabled());
    // Reading stops exactly at the end of the record, with the reserved block consumed.
    EXPECT_EQ(source.Position(), source.Size());
}

TEST(PeopleRecords, GroupRelationAndTeacherGoldenBytes)
{
    TGroup group;
    group.SetGUID(Guid(1));
    group.SetName(QStringLiteral("G"));
    TMemoryStream groupBytes;
    group.SaveToStream(groupBytes);
    // A group is its GUID, name and description, then a reserved block. An empty description
    // writes only a zero length.
    EXPECT_EQ(groupBytes.Bytes(), HexBytes("01 00 00 00 00 00 00 00 88 99 AA BB CC DD EE FF"
                                          "03 00 00 00 FF FF 47" // Name "G"
                                          "00 00 00 00" // empty Description
                                          "00 00 00 00"));

    TCGRelation relation;
    relation.SetGUID(Guid(1));
    relation.SetCandGUID(Guid(2));
    relation.SetGroupGUID(Guid(3));
    TMemoryStream relationBytes;
    relation.SaveToStream(relationBytes);
    EXPECT_EQ(relationBytes.Bytes(), HexBytes("01 00 00 00 00 00 00 00 88 99 AA BB CC DD EE FF"
                                             "02 00 00 00 00 00 00 00 88 99 AA BB CC DD EE FF" // student
                                             "03 00 00 00 00 00 00 00 88 99 AA BB CC DD EE FF" // group
                                             "00 00 00 00"));
    TMemoryStream relationSource(relationBytes.Bytes());
    TCGRelation readRelation;
    readRelation.LoadFromStream(relationSource);
    EXPECT_EQ(readRelation.CandGUID(), Guid(2));
    EXPECT_EQ(readRelation.GroupGUID(), Guid(3));

    TTeacher teacher;
    teacher.SetGUID(Guid(4));
    teacher.SetTeacherName(QStringLiteral("T"));
    // The old hash is signed, so -2 is written as FE FF FF FF. The extension block follows with
    // the new hash 0x11223344 and the in-force flag.
    teacher.SetTeacherPassword(-2);
    teacher.SetTeacherNewFormatPassword(0x11223344);
    teacher.SetIsNewFormatPassword(true);
    TMemoryStream teacherBytes;
    teacher.SaveToStream(teacherBytes);
    EXPECT_EQ(teacherBytes.Bytes(), HexBytes("04 00 00 00 00 00 00 00 88 99 AA BB CC DD EE FF"
                                            "03 00 00 00 FF FF 54" // "T"
                                            "FE FF FF FF" // old hash -2
                                            "09 00 00 00 44 33 22 11 01 00 00 00 00"));
}

// A list of the four kinds: signature, count, records, reserved block.
template <typename Container, typename Fill>
QByteArray ListBytes(Fill fill)
{
    // Lists are produced by the container's own SaveToStream from whatever the callback added, so
    // the loaders read the exact layout the writers give.
    Container container;
    fill(container);
    TMemoryStream stream;
    container.SaveToStream(stream);
    return stream.Bytes();
}

QByteArray TwoCandidates()
{
    // Ann gets a real password and BOB the no-password hash, and the two names differ in case so
    // that the name lookups are exercised.
    return ListBytes<TCandidateContainer>([](TCandidateContainer& c) {
        auto ann = std::make_unique<TCandidate>();
        ann->SetGUID(Guid(1));
        ann->SetName(QStringLiteral("Ann"));
        ann->SetPassword(QStringLiteral("pw"));
        c.Add(std::move(ann));
        auto bob = std::make_unique<TCandidate>();
        bob->SetGUID(Guid(2));
        bob->SetName(QStringLiteral("BOB"));
        bob->SetPasswordHash(kNoCandidatePasswordHash);
        c.Add(std::move(bob));
    });
}

TEST(PeopleLists, EmptyListGoldenBytes)
{
    // Twelve bytes: the four-byte signature, a zero count and a reserved block of size zero.
    EXPECT_EQ(ListBytes<TGroupContainer>([](TGroupContainer&) {}), HexBytes("FB AC CE 00 00 00 00 00 00 00 00 00"));
}

TEST(PeopleLists, CandidatesReadInServerOrderWithLookUps)
{
    TCandidateContainer candidates;
    // The four extra bytes after the list show that loading stops at the list's end.
    TMemoryStream source(TwoCandidates() + QByteArrayLiteral("next"));
    candidates.LoadFromStream(source);
    EXPECT_EQ(source.Size() - source.Position(), 4) << "leaves the position after the list";
    ASSERT_EQ(candidates.Count(), 2);
    EXPECT_EQ(candidates.GetCandidateItem(0)->Name(), QStringLiteral("Ann"));
    EXPECT_EQ(candidates.GetCandidateItem(1)->Name(), QStringLiteral("BOB"));
    // An index past the count throws ERangeError. A GUID lookup returns the very item held in the
    // list, or nullptr when no record has that GUID.
    EXPECT_THROW(candidates.GetCandidateItem(2), ERangeError);
    EXPECT_EQ(candidates.GetCandidate(Guid(2)), candidates.GetCandidateItem(1));
    EXPECT_EQ(candidates.GetCandidate(Guid(9)), nullptr);
    EXPECT_TRUE(candidates.CandidateNameExists(QStringLiteral("bob")));
    EXPECT_TRUE(candidates.CandidateNameExists(QStringLiteral("ANN")));
    EXPECT_FALSE(candidates.CandidateNameExists(QStringLiteral("Anne")));
    EXPECT_TRUE(candidates.GetCandidateItem(0)->CheckPassword(QStringLiteral("pw")));
    EXPECT_TRUE(candidates.GetCandidateItem(1)->CheckPassword(QString()));
}

TEST(PeopleLists, SignatureIsNotChecked)
{
    QByteArray bytes = TwoCandidates();
    // A damaged first signature byte still loads, since the signature is read and not compared.
    bytes[0] = 0x00;
    TCandidateContainer candidates;
    TMemoryStream source(bytes);
    candidates.LoadFromStream(source);
    EXPECT_EQ(candidates.Count(), 2);
}

TEST(PeopleLists, CountZeroEmptiesTheContainer)
{
    TCandidateContainer candidates;
    TMemoryStream first(TwoCandidates());
    candidates.LoadFromStream(first);
    TMemoryStream empty(HexBytes("FB AC CE 00 00 00 00 00 00 00 00 00"));
    // A count of zero replaces the two candidates loaded before rather than adding to them.
    candidates.LoadFromStream(empty);
    EXPECT_EQ(candidates.Count(), 0);
}

TEST(PeopleLists, EveryTruncationIsAFormatErrorAndKeepsThePreviousList)
{
    const QByteArray bytes = TwoCandidates();
    // Every prefix shorter than the whole list fails, and each time the two candidates from the
    // complete load must survive untouched.
    for (int length = 0; length < bytes.size(); ++length) {
        TCandidateContainer candidates;
        TMemoryStream first(bytes);
        candidates.LoadFromStream(first);
        TMemoryStream truncated(bytes.left(length));
        EXPECT_THROW(candidates.LoadFromStream(truncated), EQorIncorrectFileFormat) << "length " << length;
        ASSERT_EQ(candidates.Count(), 2) << "length " << length;
        EXPECT_EQ(candidates.GetCandidateItem(1)->Name(), QStringLiteral("BOB"));
    }
}

struct HostileCase
{
    const char* name;
    const char* bytes;
};

class HostileLists : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileLists, RaiseTheFormatErrorWithoutAllocating)
{
    TCandidateContainer candidates;
    TMemoryStream source(HexBytes(GetParam().bytes));
    EXPECT_THROW(candidates.LoadFromStream(source), EQorIncorrectFileFormat);
    // Each row either declares more than its bytes hold, gives a negative count, or stops before
    // the list's reserved block. Whatever the case, the container ends empty.
    EXPECT_EQ(candidates.Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Lists, HostileLists, testing::Values(
    HostileCase { "HugeCount", "FB AC CE 00 FF FF FF 7F 00 00 00 00" },
    HostileCase { "NegativeCount", "FB AC CE 00 FF FF FF FF 00 00 00 00" },
    HostileCase { "CountBeyondTheRecords", "FB AC CE 00 02 00 00 00"
                                           "01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 00 00 00 00 00 00 00 00"
                                           "00 00 00 00" },
    HostileCase { "HugeNameLength", "FB AC CE 00 01 00 00 00"
                                    "01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 FF FF FF 7F FF FF 41"
                                    "80 00 00 00 00 00 00 00 00 00 00 00 00" },
    HostileCase { "HugeReservedBlockInARecord", "FB AC CE 00 01 00 00 00"
                                                "01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 00 00 00 00"
                                                "00 00 00 10 00 00 00 00" },
    HostileCase { "HugeReservedBlockAfterTheList", "FB AC CE 00 00 00 00 00 FF FF FF 7F" },
    HostileCase { "NoReservedBlock", "FB AC CE 00 00 00 00 00" }),
    [](const testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

TEST(PeopleLists, TeacherRecordWithAShortExtensionIsAFormatError)
{
    TMemoryStream record;
    WriteGUID(Guid(1), record);
    WriteString(QStringLiteral("T"), record);
    WriteInteger(0, record);
    // The block claims 2 bytes, too few for the hash and flag that a size of 9 carries.
    record.WriteBuffer(HexBytes("02 00 00 00 01 02").constData(), 6);
    record.SetPosition(0);
    TTeacher teacher;
    EXPECT_THROW(teacher.LoadFromStream(record), EQorIncorrectFileFormat);
}

QByteArray Teachers()
{
    // Three teachers, where the first two names differ only in case.
    return ListBytes<TTeacherContainer>([](TTeacherContainer& c) {
        for (const char* name : { "Teacher", "teacher", "Ms Lee" }) {
            auto teacher = std::make_unique<TTeacher>();
            teacher->SetTeacherName(QString::fromLatin1(name));
            c.Add(std::move(teacher));
        }
    });
}

TEST(PeopleLists, TheClientKeepsEveryTeacher)
{
    TTeacherContainer teachers;
    TMemoryStream source(Teachers());
    teachers.LoadFromStream(source);
    EXPECT_EQ(teachers.Count(), 3);
}

TEST(PeopleLists, WithoutIgnoreTheServersOwnTeacherIsDropped)
{
    TTeacherContainer teachers;
    TMemoryStream source(Teachers());
    // With false, only the record named exactly "Teacher" is left out: the lower-case one stays,
    // and the stream is still read to its end.
    teachers.LoadFromStream(source, false);
    ASSERT_EQ(teachers.Count(), 2);
    EXPECT_EQ(teachers.GetTeacherItem(0)->TeacherName(), QStringLiteral("teacher"));
    EXPECT_EQ(teachers.GetTeacherItem(1)->TeacherName(), QStringLiteral("Ms Lee"));
    EXPECT_EQ(source.Position(), source.Size());
}

TEST(PeopleLists, GroupsAndRelations)
{
    TGroupContainer groups;
    TMemoryStream groupSource(ListBytes<TGroupContainer>([](TGroupContainer& c) {
        auto group = std::make_unique<TGroup>();
        group->SetGUID(Guid(10));
        group->SetName(QStringLiteral("Class A"));
        group->SetDescription(QStringLiteral("Morning"));
        c.Add(std::move(group));
    }));
    groups.LoadFromStream(groupSource);
    ASSERT_EQ(groups.Count(), 1);
    EXPECT_EQ(groups.GetGroup(Guid(10))->Description(), QStringLiteral("Morning"));
    // Group names match with ASCII case folded, and a default TGUID finds no group.
    EXPECT_TRUE(groups.GroupNameExists(QStringLiteral("CLASS a")));
    EXPECT_FALSE(groups.GroupNameExists(QStringLiteral("Class B")));
    EXPECT_EQ(groups.GetGroup(TGUID()), nullptr);

    TCGRelationsContainer relations;
    TMemoryStream relationSource(ListBytes<TCGRelationsContainer>([](TCGRelationsContainer& c) {
        // Student 1 belongs to groups 10 and 11. The ids run from 100 in list order, so the
        // relations to group 11 are 101 (student 2) and 102 (student 1), and lookups return them
        // in that order.
        const std::pair<uint8_t, uint8_t> pairs[] = { { 1, 10 }, { 2, 11 }, { 1, 11 }, { 3, 10 } };
        uint8_t id = 100;
        for (auto [student, group] : pairs) {
            auto relation = std::make_unique<TCGRelation>();
            relation->SetGUID(Guid(id++));
            relation->SetCandGUID(Guid(student));
            relation->SetGroupGUID(Guid(group));
            c.Add(std::move(relation));
        }
    }));
    relations.LoadFromStream(relationSource);
    ASSERT_EQ(relations.Count(), 4);
    EXPECT_TRUE(relations.CandidateExists(Guid(3)));
    EXPECT_FALSE(relations.CandidateExists(Guid(4)));
    EXPECT_EQ(relations.GetGroupGUIDByCandidateGUID(Guid(1)), Guid(10)) << "the first relation wins";
    EXPECT_TRUE(relations.GetGroupGUIDByCandidateGUID(Guid(4)).IsNull());
    const std::vector<TCGRelation*> ofGroup11 = relations.EnumRelationsByGroupGuid(Guid(11));
    ASSERT_EQ(ofGroup11.size(), 2u);
    EXPECT_EQ(ofGroup11[0]->GUID(), Guid(101));
    EXPECT_EQ(ofGroup11[1]->GUID(), Guid(102));
    EXPECT_TRUE(relations.EnumRelationsByGroupGuid(Guid(12)).empty());
}

} // namespace
