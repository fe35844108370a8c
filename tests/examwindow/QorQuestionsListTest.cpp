/*
 * Tests the binary record of an exam's question lists. A single list and a whole lists record are
 * written and compared with golden bytes, then read back field by field. A parameterized suite
 * feeds hand-built records to ReadFromStream. Each record must either be consumed exactly and
 * rewrite to a normalized form, or fail with a format error or a read error while leaving the
 * lists already held unchanged. Reading appends to the lists already present, and only Clear
 * empties them.
 */
#include "examwindow/QorQuestionsList.h"
#include "foundation/QorExceptions.h"
#include "platform/Exceptions.h"
#include "tests/support/Bytes.h"
#include "tests/support/ClientStoreFixture.h"

#include <gtest/gtest.h>

namespace {

// A list of 30 minutes without questions.
const char* const kEmptyList = "00 00 00 00 1E 00 00 00 00 00 00 00 00 00 00 00 04 00 00 00 00 00 00 00";
// A testlet of one question at 4096, question 16 of exam 0.
const char* const kOneQuestionTestlet = "00 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00"
                                        "00 10 00 00 00 00 00 00"
                                        "0C 00 00 00 00 00 00 00 10 00 00 00 00 00 00 00";
// A question set of one question at 4096 whose numbers are 0.
const char* const kOneQuestionUnnumbered = "00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00"
                                           "00 10 00 00 00 00 00 00"
                                           "0C 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";

// The lists record of a standard exam 0 holding the one list given.
QByteArray StandardLists(const char* list)
{
    // The prefix and suffix are fixed, so rows built with this helper differ only in the list
    // bytes, and a row's expected rewrite can be built the same way from the normalized list.
    return HexBytes("00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00") + HexBytes(list) + HexBytes("00 00 00 00");
}

// A fresh stream means the returned bytes are exactly what WriteToStream produced, with nothing
// before them.
QByteArray Written(const TExamQuestionLists& lists)
{
    TMemoryStream stream;
    lists.WriteToStream(stream);
    return stream.Bytes();
}

// Tells which exception a row expects: None for a successful read, Format for
// EQorIncorrectFileFormat and Read for EReadError.
enum class TFailure { None, Format, Read };

struct ReadCase
{
    const char* name;
    QByteArray record;
    TFailure failure;
    // What the lists read write back; empty for a failure.
    QByteArray rewritten;
};

// Lets googletest show a parameter by its name in failure output instead of dumping the
// QByteArray.
void PrintTo(const ReadCase& row, std::ostream* os)
{
    *os << row.name;
}

// Each parameterized case gets its own TClientStoreFixture, built before the case runs and
// destroyed after it.
class QuestionListsReading : public testing::TestWithParam<ReadCase>
{
protected:
    TClientStoreFixture FStore;
};

} // namespace

TEST(QuestionLists, ListRecordGoldenBytes)
{
    // Only the time limit is set, so these bytes pin the default layout of an empty list.
    TQuestionsList empty;
    empty.SetTimeLimitMin(30);
    TMemoryStream emptyStream;
    empty.WriteToStream(emptyStream);
    EXPECT_EQ(emptyStream.Bytes(), HexBytes(kEmptyList));

    TQuestionsList testlet;
    // One question in a testlet pins how the set type, the stream position and the real question
    // number are encoded; the real exam number stays 0.
    testlet.SetQuestionSetType(qstTestlet);
    TQuestionsListItem& question = testlet.NewQuestion();
    question.SetStreamPos(4096);
    question.SetRealQuestionNumber(16);
    TMemoryStream testletStream;
    testlet.WriteToStream(testletStream);
    EXPECT_EQ(testletStream.Bytes(), HexBytes(kOneQuestionTestlet));
}

TEST(QuestionLists, ListsRecordGoldenBytesReadBackAndAppend)
{
    // Built from the two list records pinned above plus a header and a trailing block, so the list
    // encoding inside the lists record must match the standalone one.
    const QByteArray golden = HexBytes("00 00 00 00 01 00 00 00 03 00 00 00 02 00 00 00") + HexBytes(kEmptyList)
        + HexBytes(kOneQuestionTestlet) + HexBytes("00 00 00 00");
    TExamQuestionLists lists;
    lists.SetQorFileType(qftCaseStudy);
    lists.SetExamIndex(3);
    lists.NewQuestionsList().SetTimeLimitMin(30);
    TQuestionsList& testlet = lists.NewQuestionsList();
    testlet.SetQuestionSetType(qstTestlet);
    testlet.NewQuestion().SetStreamPos(4096);
    // Questions(0) gives a writable reference to the question NewQuestion just added, so the
    // number is set on that same object.
    testlet.Questions(0).SetRealQuestionNumber(16);
    EXPECT_EQ(Written(lists), golden);

    TExamQuestionLists read;
    TMemoryStream stream(golden);
    read.ReadFromStream(stream);
    // The read must stop exactly at the end of the golden bytes, neither leaving bytes unread nor
    // reading past them.
    EXPECT_EQ(stream.Position(), golden.size());
    EXPECT_EQ(read.QorFileType(), qftCaseStudy);
    EXPECT_EQ(read.ExamIndex(), 3);
    ASSERT_EQ(read.Count(), 2);
    EXPECT_EQ(read.QuestionLists(0).TimeLimitMin(), 30);
    EXPECT_EQ(read.QuestionLists(0).Count(), 0);
    // The first list was given only a time limit, so its set type reads back as the default
    // qstQuestionSet.
    EXPECT_EQ(read.QuestionLists(0).QuestionSetType(), qstQuestionSet);
    const TQuestionsList& readTestlet = read.QuestionLists(1);
    EXPECT_EQ(readTestlet.QuestionSetType(), qstTestlet);
    ASSERT_EQ(readTestlet.Count(), 1);
    EXPECT_EQ(readTestlet.Questions(0).StreamPos(), 4096);
    EXPECT_EQ(readTestlet.Questions(0).RealExamNumber(), 0);
    EXPECT_EQ(readTestlet.Questions(0).RealQuestionNumber(), 16);
    // Bounds follow Count at both levels: -1 and the count throw ERangeError.
    for (const int index : { -1, 1 })
        EXPECT_THROW(readTestlet.Questions(index), ERangeError) << index;
    EXPECT_THROW(read.QuestionLists(2), ERangeError);

    // Reading the same bytes again appends rather than replaces, so the count goes from 2 to 4;
    // only Clear brings it back to 0.
    stream.SetPosition(0);
    read.ReadFromStream(stream);
    EXPECT_EQ(read.Count(), 4);
    read.Clear();
    EXPECT_EQ(read.Count(), 0);
}

TEST_P(QuestionListsReading, ReadsWithinTheRecord)
{
    const ReadCase& row = GetParam();
    TExamQuestionLists lists;
    // Seeding one list lets each failure branch check that a bad record adds nothing: the count
    // must still be 1.
    lists.NewQuestionsList();
    TMemoryStream stream(row.record);
    try {
        lists.ReadFromStream(stream);
    } catch (const EQorIncorrectFileFormat& error) {
        EXPECT_EQ(row.failure, TFailure::Format);
        EXPECT_EQ(error.Message(), QStringLiteral("Invalid file format or corrupted file."));
        EXPECT_EQ(lists.Count(), 1);
        return;
    } catch (const EReadError&) {
        EXPECT_EQ(row.failure, TFailure::Read);
        EXPECT_EQ(lists.Count(), 1);
        return;
    }
    // Stops the case here if the row expected an exception but the read succeeded.
    ASSERT_EQ(row.failure, TFailure::None);
    EXPECT_EQ(stream.Position(), row.record.size());
    // A fresh object is read for the rewrite so the seeded empty list does not appear in the
    // rewritten bytes.
    TExamQuestionLists readOnly;
    TMemoryStream again(row.record);
    readOnly.ReadFromStream(again);
    EXPECT_EQ(Written(readOnly), row.rewritten);
}

// The succeeding rows show what the reader tolerates and normalizes: skipped reserved blocks, type
// fields kept to their low byte, negative counts read as none, and a numbers block that is empty,
// negative or longer than needed; each is rewritten in canonical form. Counts too large for the
// remaining bytes, a numbers block too short for its pairs and an inner reserved block past the
// numbers block raise the format error. A declared length past the stream end and a record cut one
// byte short raise EReadError.
INSTANTIATE_TEST_SUITE_P(Rows, QuestionListsReading, testing::Values(
    ReadCase { "ReservedBlocksAreSkipped",
               HexBytes("02 00 00 00 AA BB 00 00 00 00 00 00 00 00 01 00 00 00"
                        "01 00 00 00 CC 1E 00 00 00 00 00 00 00 00 00 00 00 04 00 00 00 00 00 00 00"
                        "03 00 00 00 01 02 03"),
               TFailure::None, StandardLists(kEmptyList) },
    ReadCase { "TypesKeepTheirLowByte",
               HexBytes("00 00 00 00 01 02 00 00 00 00 00 00 01 00 00 00"
                        "00 00 00 00 00 00 00 00 00 00 00 00 01 01 00 00 04 00 00 00 00 00 00 00"
                        "00 00 00 00"),
               TFailure::None,
               HexBytes("00 00 00 00 01 00 00 00 00 00 00 00 01 00 00 00"
                        "00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 04 00 00 00 00 00 00 00"
                        "00 00 00 00") },
    ReadCase { "NegativeListCountReadsNone", HexBytes("00 00 00 00 00 00 00 00 00 00 00 00 FF FF FF FF 00 00 00 00"),
               TFailure::None, HexBytes("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00") },
    ReadCase { "NegativeQuestionCountReadsNone",
               StandardLists("00 00 00 00 00 00 00 00 FF FF FF FF 00 00 00 00 04 00 00 00 00 00 00 00"),
               TFailure::None,
               StandardLists("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 04 00 00 00 00 00 00 00") },
    ReadCase { "EmptyNumbersBlockLeavesTheNumbersZero",
               StandardLists("00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 10 00 00 00 00 00 00"
                             "00 00 00 00"),
               TFailure::None, StandardLists(kOneQuestionUnnumbered) },
    ReadCase { "NegativeNumbersBlockLeavesTheNumbersZero",
               StandardLists("00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 10 00 00 00 00 00 00"
                             "FF FF FF FF"),
               TFailure::None, StandardLists(kOneQuestionUnnumbered) },
    ReadCase { "LongerNumbersBlockIsPassedWhole",
               StandardLists("00 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00 00 10 00 00 00 00 00 00"
                             "14 00 00 00 00 00 00 00 10 00 00 00 00 00 00 00 EE EE EE EE EE EE EE EE"),
               TFailure::None, StandardLists(kOneQuestionTestlet) },
    ReadCase { "InnerReservedBlockIsSkipped",
               StandardLists("00 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00 00 10 00 00 00 00 00 00"
                             "10 00 00 00 00 00 00 00 10 00 00 00 04 00 00 00 AA AA AA AA"),
               TFailure::None, StandardLists(kOneQuestionTestlet) },
    ReadCase { "HugeListCount", HexBytes("00 00 00 00 00 00 00 00 00 00 00 00 FF FF FF 7F 00 00 00 00"),
               TFailure::Format, {} },
    ReadCase { "ListCountBeyondTheBytes",
               HexBytes("00 00 00 00 00 00 00 00 00 00 00 00 02 00 00 00") + HexBytes(kEmptyList)
                   + HexBytes("00 00 00 00"),
               TFailure::Format, {} },
    ReadCase { "HugeQuestionCount",
               StandardLists("00 00 00 00 00 00 00 00 FF FF FF 7F 00 00 00 00 04 00 00 00 00 00 00 00"),
               TFailure::Format, {} },
    ReadCase { "QuestionCountBeyondTheBytes",
               StandardLists("00 00 00 00 00 00 00 00 03 00 00 00 00 00 00 00 00 10 00 00 00 00 00 00"
                             "00 00 00 00"),
               TFailure::Format, {} },
    ReadCase { "NumbersBlockShorterThanThePairs",
               StandardLists("00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 10 00 00 00 00 00 00"
                             "08 00 00 00 00 00 00 00 10 00 00 00"),
               TFailure::Format, {} },
    ReadCase { "InnerReservedBlockBeyondTheNumbersBlock",
               StandardLists("00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 10 00 00 00 00 00 00"
                             "0C 00 00 00 00 00 00 00 10 00 00 00 05 00 00 00"),
               TFailure::Format, {} },
    ReadCase { "NumbersBlockBeyondTheBytes",
               StandardLists("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 F0 FF FF 7F 00 00 00 00"),
               TFailure::Read, {} },
    ReadCase { "ReservedBlockBeyondTheBytes", HexBytes("10 00 00 00 00 00 00 00"), TFailure::Read, {} },
    ReadCase { "CutShort", StandardLists(kOneQuestionTestlet).chopped(1), TFailure::Read, {} }));
