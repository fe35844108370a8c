/*
 * Tests the binary records exchanged with the server. The candidate selection and new-candidate
 * records are compared with byte tables and read back. Records that lose their last byte throw
 * EQorIncorrectFileFormat. An exam-list reply from the test server is read and written back to the
 * same bytes, both from a copied stream and from a moved one. ReplyWithCounts builds a minimal
 * reply for probing how out-of-range exam and relation counts are handled.
 */
#include "foundation/QorExceptions.h"
#include "foundation/QorStream.h"
#include "netclient/QorServerRecords.h"
#include "tests/support/Bytes.h"
#include "tests/support/ClientStoreFixture.h"
#include "tools/testserver/TestServer.h"

#include <gtest/gtest.h>

namespace {

// Serializes the record into a fresh memory stream and returns exactly the bytes written.
QByteArray SelectionBytes(const TCandidateSelection& selection)
{
    TMemoryStream stream;
    WriteCandidateSelection(selection, stream);
    return stream.Bytes();
}

QByteArray NewCandidateBytes(const TNewCandidate& candidate)
{
    TMemoryStream stream;
    WriteNewCandidate(candidate, stream);
    return stream.Bytes();
}

// Only D1 is set and the rest stays default, so this GUID differs from SampleGuid and from an
// empty TGUID.
TGUID OtherGuid()
{
    TGUID guid;
    guid.D1 = 0x01;
    return guid;
}

// An exam-list reply without exams, people or logo, but for the counts of
// its exams and relations.
QByteArray ReplyWithCounts(const char* examCount, const char* relationCount)
{
    const QByteArray emptyList = HexBytes("FB AC CE 00 00 00 00 00 00 00 00 00");
    // Each row varies only the two count fields; every other byte of the reply stays fixed.
    return HexBytes(examCount) + emptyList + emptyList + HexBytes("FB AC CE 00") + HexBytes(relationCount)
        + HexBytes("00 00 00 00") // reserved
        + HexBytes("01 00 00 00 01") // score mode, allow-add flag
        + emptyList + HexBytes("00"); // no logo
}

} // namespace

TEST(CandidateSelectionRecord, GoldenBytesReadBack)
{
    const struct
    {
        const char* name;
        TCandidateSelection selection;
        const char* hex;
    } rows[] = {
        { "StudentOfAGroupWithPassword", { true, OtherGuid(), SampleGuid(), QStringLiteral("pw") },
          "01 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
          " 33 22 11 00 55 44 77 66 88 99 AA BB CC DD EE FF 04 00 00 00 FF FF 70 77 00 00 00 00" },
        // The group GUID is left out, whatever the record holds.
        { "StudentInNoGroupNoPassword", { false, OtherGuid(), SampleGuid(), QString() },
          "00 33 22 11 00 55 44 77 66 88 99 AA BB CC DD EE FF 00 00 00 00 00 00 00 00" },
    };
    // For each row, the record must serialize to the listed bytes, read back to the same values,
    // and be consumed to its last byte.
    for (const auto& row : rows) {
        const QByteArray bytes = SelectionBytes(row.selection);
        EXPECT_EQ(bytes, HexBytes(row.hex)) << row.name;
        TMemoryStream stream(bytes);
        const TCandidateSelection read = ReadCandidateSelection(stream);
        EXPECT_EQ(read.InGroup, row.selection.InGroup) << row.name;
        // The group GUID is compared only when InGroup is set. Otherwise the reader must return a
        // default TGUID even though the written record held OtherGuid.
        EXPECT_EQ(read.GroupGUID, row.selection.InGroup ? row.selection.GroupGUID : TGUID()) << row.name;
        EXPECT_EQ(read.CandidateGUID, row.selection.CandidateGUID) << row.name;
        EXPECT_EQ(read.Password, row.selection.Password) << row.name;
        EXPECT_EQ(stream.Position(), stream.Size()) << row.name;
    }
}

TEST(NewCandidateRecord, GoldenBytesReadBack)
{
    const struct
    {
        const char* name;
        TNewCandidate candidate;
        const char* hex;
    } rows[] = {
        { "NoGroupNoPassword", { QString(), QStringLiteral("Eve"), DontAddToGroup, QStringLiteral("ignored"), OtherGuid() },
          "00 00 00 00 05 00 00 00 FF FF 45 76 65 00 00 00 00" },
        { "NewGroup", { QStringLiteral(" p"), QStringLiteral("Eve"), AddToNewGroup, QStringLiteral(" G "), OtherGuid() },
          "04 00 00 00 FF FF 20 70 05 00 00 00 FF FF 45 76 65 01 00 00 00 05 00 00 00 FF FF 20 47 20" },
        { "ExistingGroup", { QString(), QStringLiteral("\u00C9"), AddToExistingGroup, QStringLiteral("ignored"), SampleGuid() },
          "00 00 00 00 04 00 00 00 FF FF C3 89 02 00 00 00 33 22 11 00 55 44 77 66 88 99 AA BB CC DD EE FF" },
    };
    for (const auto& row : rows) {
        const QByteArray bytes = NewCandidateBytes(row.candidate);
        EXPECT_EQ(bytes, HexBytes(row.hex)) << row.name;
        TMemoryStream stream(bytes);
        const TNewCandidate read = ReadNewCandidate(stream);
        EXPECT_EQ(read.Password, row.candidate.Password) << row.name;
        EXPECT_EQ(read.Name, row.candidate.Name) << row.name;
        EXPECT_EQ(read.AddToGroup, row.candidate.AddToGroup) << row.name;
        EXPECT_EQ(stream.Position(), stream.Size()) << row.name;
    }
}

TEST(ServerRecords, ShortRecordsAreFormatErrors)
{
    TClientStoreFixture store;
    const QByteArray selection = SelectionBytes({ true, OtherGuid(), SampleGuid(), QStringLiteral("pw") });
    const QByteArray candidate
        = NewCandidateBytes({ QString(), QStringLiteral("Eve"), AddToExistingGroup, QString(), SampleGuid() });
    // Dropping only the final byte must already make each reader throw, not return a partly filled
    // record.
    TMemoryStream cutSelection(selection.left(selection.size() - 1));
    EXPECT_THROW(ReadCandidateSelection(cutSelection), EQorIncorrectFileFormat);
    TMemoryStream cutCandidate(candidate.left(candidate.size() - 1));
    EXPECT_THROW(ReadNewCandidate(cutCandidate), EQorIncorrectFileFormat);
}

TEST(ExamListReply, ReadsWholeAndWritesTheSameBytes)
{
    TTestServer server;
    FillDemoData(server);
    server.SetLogo({ true, QStringLiteral("C"), QString(), QStringLiteral("TGIFImage"), QByteArrayLiteral("GIF") });
    const QByteArray body = server.ExamListReplyBody();
    TMemoryStream stream(body);
    TExamListReply reply;
    // The demo data gives 2 exams, 4 candidates, 2 groups, 3 relations and 1 teacher. The logo
    // block is kept as its raw bytes, rewound to 0.
    ReadExamListReply(stream, reply);
    EXPECT_EQ(reply.Exams.size(), 2u);
    EXPECT_EQ(reply.Candidates.Count(), 4);
    EXPECT_EQ(reply.Groups.Count(), 2);
    EXPECT_EQ(reply.Relations.Count(), 3);
    EXPECT_EQ(reply.Teachers.Count(), 1);
    EXPECT_EQ(reply.ScoreMode, 1);
    EXPECT_FALSE(reply.AllowAddCandidatesWithoutPassword);
    EXPECT_EQ(reply.CustomLogoBlock.Bytes(),
        HexBytes("01 03 00 00 00 FF FF 43 00 00 00 00 0B 00 00 00 FF FF 54 47 49 46 49 6D 61 67 65 01 47 49 46"));
    EXPECT_EQ(reply.CustomLogoBlock.Position(), 0);
    TMemoryStream written;
    WriteExamListReply(reply, written);
    // Writing the parsed reply reproduces the body exactly, so reading and writing this reply undo
    // each other.
    EXPECT_EQ(written.Bytes(), body);
}

TEST(ExamListReply, ReadFromAMovedStreamTheLogoBlockTakesItsBytes)
{
    TClientStoreFixture store;
    TTestServer server;
    FillDemoData(server);
    server.SetLogo({ true, QStringLiteral("C"), QString(), QStringLiteral("TGIFImage"), QByteArrayLiteral("GIF") });
    const QByteArray body = server.ExamListReplyBody();
    TMemoryStream copied(body);
    TExamListReply expected;
    ReadExamListReply(copied, expected);

    TMemoryStream moved(body);
    TExamListReply reply;
    // Reading from an rvalue stream leaves that stream empty, yet it gives the same logo bytes and
    // counts as reading from a copy.
    ReadExamListReply(std::move(moved), reply);
    EXPECT_EQ(moved.Size(), 0);
    EXPECT_EQ(reply.CustomLogoBlock.Bytes(), expected.CustomLogoBlock.Bytes());
    EXPECT_EQ(reply.CustomLogoBlock.Position(), 0);
    EXPECT_EQ(reply.Candidates.Count(), expected.Candidates.Count());
    EXPECT_EQ(reply.Teachers.Count(), expected.Teachers.Count());

    // A body without demo data or a logo, missing its last byte, must still throw when passed by
    // move. The moved-from stream then keeps all of its bytes.
    const QByteArray withoutLogo = TTestServer().ExamListReplyBody().chopped(1);
    TMemoryStream cut(withoutLogo);
    TExamListReply none;
    EXPECT_THROW(ReadExamListReply(std::move(cut), none), EQorIncorrectFileFormat);
    EXPECT_EQ(cut.Bytes(), withoutLogo);
}

TEST(ExamListReply, WithoutItsLogoFlagIsAFormatError)
{
    TClientStoreFixture store;
    const QByteArray body = TTestServer().ExamListReplyBody();
    TMemoryStream cut(body.left(body.size() - 1));
    TExamListReply reply;
    EXPECT_THROW(ReadExamListReply(cut, reply), EQorIncorrectFileFormat);
}

TEST(ExamListReply, NegativeExamAndRelationCountsReadAsNone)
{
    TClientStoreFixture store;
    struct Row
    {
        const char* Name;
        const char* ExamCount;
        const char* RelationCount;
        bool Damaged;
    };
    // A negative count reads as no entries, and the rest of the reply still parses. A count larger
    // than the bytes that remain throws instead of reading past the end.
    const Row rows[] = {
        { "negative exam count", "FF FF FF FF", "00 00 00 00", false },
        { "negative relation count", "00 00 00 00", "FE FF FF FF", false },
        { "exam count beyond the reply", "FF FF FF 7F", "00 00 00 00", true },
        { "relation count beyond the reply", "00 00 00 00", "FF FF FF 7F", true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        TMemoryStream stream(ReplyWithCounts(row.ExamCount, row.RelationCount));
        TExamListReply reply;
        if (row.Damaged) {
            EXPECT_THROW(ReadExamListReply(stream, reply), EQorIncorrectFileFormat);
            continue;
        }
        ReadExamListReply(stream, reply);
        EXPECT_TRUE(reply.Exams.empty());
        EXPECT_EQ(reply.Relations.Count(), 0);
        EXPECT_EQ(reply.ScoreMode, 1);
        EXPECT_TRUE(reply.AllowAddCandidatesWithoutPassword);
        EXPECT_EQ(reply.CustomLogoBlock.Bytes(), HexBytes("00"));
    }
}
