/*
 * Builds exam files in memory with the test builders, scans them with TQorReader and checks what
 * the scan yields: the header version and trailer checks, the index of exams, question sets and
 * questions, the errors raised for malformed input, progress events, style data and the section
 * table. Most tests follow one path: a builder or SealExamFile produces bytes, Scanned wraps them
 * in a memory stream and runs Scan, and the refs of the resulting index are compared with the
 * builder's own values. Questions and testlets are then read back through the index and rewritten,
 * so that matching the builder's record proves each ref leads to the right bytes. Parameterised
 * tests run once for the version-11 layout and once for the version-21 layout.
 */
#include "examdoc/QorReader.h"
#include "foundation/CRC32Fast.h"
#include "foundation/QorExceptions.h"
#include "foundation/QorStream.h"
#include "platform/Exceptions.h"
#include "tests/support/Bytes.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/ExamDataBuilder.h"
#include "tests/support/RVFFixtures.h"
#include "tests/support/StyleBlockBuilder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// The properties block of both layouts with every field empty or zero.
const char* const kEmptyProperties = "00"          // qftStandard
                                     "00 00 00 00" // exam number
                                     "00 00 00 00" // exam title
                                     "00 00 00 00" // passing score
                                     "00 00 00 00" // time limit
                                     "00 00 00 00" // file version
                                     "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                                     "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" // four dates
                                     "00 00"        // no description, no password
                                     "00 00 00 00"; // reserved block

// Styles, description, sections and exams, all empty.
const char* const kEmptyTables = "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";

// The reader owns the memory stream it is given. Any exception from Scan reaches the caller, which
// is how the refusal tests observe errors. onlyProperties is passed straight through to Scan.
std::unique_ptr<TQorReader> Scanned(const QByteArray& bytes, bool onlyProperties = false)
{
    auto reader = std::make_unique<TQorReader>(std::make_unique<TMemoryStream>(bytes));
    reader->Scan(onlyProperties);
    return reader;
}

// Version-21 files store each question behind a size (see IntAt at the question's StreamPos).
// Switching that size off makes the output comparable with TQuestionBuilder::Record, which has no
// size, for both versions.
QByteArray Rewritten(TQuestion& question)
{
    question.SetDontWriteQuestionSize(true);
    TMemoryStream stream;
    question.WriteToStream(stream);
    return stream.Bytes();
}

// Writes a whole question set, such as a testlet, so it can be compared with
// TTestletBuilder::Record.
QByteArray Rewritten(TQorQuestionSet& set)
{
    TMemoryStream stream;
    set.WriteToStream(stream);
    return stream.Bytes();
}

// Reads one 32-bit integer at an arbitrary offset. It is used for the version-21 trailer size and
// for the size that precedes each version-21 question; the hand-written files show the byte order,
// where "57 00 00 00" is 87.
int32_t IntAt(const QByteArray& bytes, int64_t position)
{
    TMemoryStream stream(bytes);
    stream.SetPosition(position);
    return ReadInteger(stream);
}

// Shared question builders. Their sections are 3, 7, 3 and 7, and kDiagram has none, which the
// reader counts under section -1. kFillIn is used twice in SampleFile, so section 3 ends with
// three questions in all.
const TQuestionBuilder kFillIn = TQuestionBuilder(qtFillInTheBlank).Section(3).Answers({ "4", "four" });
const TQuestionBuilder kChoice
    = TQuestionBuilder(qtMultipleChoiceSingle).Section(7).Text("Q", "E").Choices({ "a", "b" }, "A");
const TQuestionBuilder kHotArea = TQuestionBuilder(qtHotArea).Section(3).HotArea({ 0, 0, 5, 5 }, true);
const TQuestionBuilder kList
    = TQuestionBuilder(qtBuildListAndReorder).Section(7).Item("x").Item("y").Order({ 1, 0 });
const TQuestionBuilder kDiagram = TQuestionBuilder(qtDropAndConnect).Connector("to").Box("A", { 1, 1 });

// The testlet's 40-minute limit and its title are what the index reports for it. The second page
// has two child pages, so the page tree is read below its top level.
TTestletBuilder SampleTestlet()
{
    return TTestletBuilder()
        .TimeLimit(40)
        .Title("Harrowfield")
        .Exhibit("Map", 0, "GIF89a")
        .Overview(TextRVF({ "-8 1 3", "0 1 0 0 0 0", "Overview" }))
        .Page({ "Background", "b", {} })
        .Page({ "Requirements", {}, { { "Now", "n", {} }, { "Later", "l", {} } } });
}

// Two exams, standard and case study, with a plain set, a testlet and an
// empty set; sections 3 and 7 and questions of no section.
TExamFileBuilder SampleFile(int version)
{
    // Counts this file yields: the standard exam holds 3 questions. The case-study exam holds 3
    // sets: a 15-minute set with one question, the 40-minute testlet with two, and an empty
    // 5-minute set. That gives 6 questions: 3 in section 3, 2 in section 7 and 1 with no section.
    return TExamFileBuilder(version)
        .Properties(TFilePropertiesBuilder().CaseStudy().Exam("70-1", "Sample").PassingScore(700))
        .Description(TextRVF({ "-8 1 3", "0 1 0 0 0 0", "Welcome" }))
        .Section(3, "Basics")
        .Section(7, "Advanced")
        .StandardExam("Standard")
        .Question(kFillIn)
        .Question(kChoice)
        .Question(kHotArea)
        .CaseStudyExam("Cases")
        .QuestionSet(15)
        .Question(kList)
        .Testlet(SampleTestlet())
        .Question(kDiagram)
        .Question(kFillIn)
        .QuestionSet(5);
}

// Each test gets its own store fixture, constructed before the test body and destroyed after it.
class ExamFileReader : public testing::Test
{
protected:
    TClientStoreFixture FStore;
};

// Runs with versions 11 and 21, as instantiated below the parameterised tests.
class ExamFileVersions : public ExamFileReader, public testing::WithParamInterface<int>
{
};

} // namespace

// 4 header bytes, 59 property bytes and 16 table bytes make 79 body bytes; the 8 trailer bytes
// bring the file to 87.
TEST_F(ExamFileReader, HandWrittenVersion21File)
{
    const QByteArray file = HexBytes("85 A8 02 01") + HexBytes(kEmptyProperties) + HexBytes(kEmptyTables)
        + HexBytes("57 00 00 00"   // the file's size, 87
                   "4A 17 2C 77"); // its CRC-32, these four bytes included
    ASSERT_EQ(file.size(), 87);
    // Matching the hand-written trailer confirms SealExamFile, which the other tests rely on for
    // sealing bodies.
    EXPECT_EQ(SealExamFile(21, file.left(79)), file);

    const std::unique_ptr<TQorReader> reader = Scanned(file);
    EXPECT_EQ(reader->FileFormatVersion(), 21);
    EXPECT_EQ(reader->FileSize(), 87);
    EXPECT_EQ(reader->ExamCount(), 0);
    EXPECT_EQ(reader->SectionCollection().Count(), 0);
    // The scan stops where the trailer begins, so the trailer is never taken for records.
    EXPECT_EQ(reader->ContentStream()->Position(), 79);
}

TEST_F(ExamFileReader, HandWrittenVersion11File)
{
    // The version-11 trailer is a single integer: 83 - 4 = 79, which is 0x4F. There is no CRC.
    const QByteArray file = HexBytes("85 A8 01 01") + HexBytes(kEmptyProperties) + HexBytes(kEmptyTables)
        + HexBytes("4F 00 00 00"); // the file's size - 4
    ASSERT_EQ(file.size(), 83);
    EXPECT_EQ(SealExamFile(11, file.left(79)), file);

    const std::unique_ptr<TQorReader> reader = Scanned(file);
    EXPECT_EQ(reader->FileFormatVersion(), 11);
    EXPECT_EQ(reader->ExamCount(), 0);
}

// The version is major x 10 + minor whatever the minor byte; only 11 and 21
// have a layout.
TEST_F(ExamFileReader, SignatureAndVersion)
{
    // The version is major x 10 + minor. For example, "1.11" gives 10 + 11 = 21 and "25.5" gives
    // 255. Values above 21 are newer versions; lower values other than 11 and 21, such as 2.0 = 20
    // or 0.12 = 12, are format errors. So is any wrong signature byte, whatever the version bytes
    // say.
    enum class TOutcome { Version11, Version21, Format, NextVersion };
    const struct
    {
        const char* Name;
        const char* Header;
        TOutcome Outcome;
    } cases[] = {
        { "2.1", "85 A8 02 01", TOutcome::Version21 },
        { "1.1", "85 A8 01 01", TOutcome::Version11 },
        { "0.11 reads as 11", "85 A8 00 0B", TOutcome::Version11 },
        { "1.11 reads as 21", "85 A8 01 0B", TOutcome::Version21 },
        { "0.21 reads as 21", "85 A8 00 15", TOutcome::Version21 },
        { "2.2 is newer", "85 A8 02 02", TOutcome::NextVersion },
        { "3.0 is newer", "85 A8 03 00", TOutcome::NextVersion },
        { "25.5 is newer", "85 A8 19 05", TOutcome::NextVersion },
        { "2.10 is newer", "85 A8 02 0A", TOutcome::NextVersion },
        { "1.254 is newer", "85 A8 01 FE", TOutcome::NextVersion },
        { "0.22 is newer", "85 A8 00 16", TOutcome::NextVersion },
        { "second signature byte", "85 A9 02 01", TOutcome::Format },
        { "first signature byte", "84 A8 02 01", TOutcome::Format },
        { "2.0 has no layout", "85 A8 02 00", TOutcome::Format },
        { "1.0 has no layout", "85 A8 01 00", TOutcome::Format },
        { "1.5 has no layout", "85 A8 01 05", TOutcome::Format },
        { "0.0 has no layout", "85 A8 00 00", TOutcome::Format },
        { "0.12 has no layout", "85 A8 00 0C", TOutcome::Format },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A whole file, sealed as its version wants it where it has one.
        const int sealAs = c.Outcome == TOutcome::Version11 ? 11 : 21;
        const QByteArray file
            = SealExamFile(sealAs, HexBytes(c.Header) + HexBytes(kEmptyProperties) + HexBytes(kEmptyTables));
        switch (c.Outcome) {
        case TOutcome::Version11:
            EXPECT_EQ(Scanned(file)->FileFormatVersion(), 11);
            break;
        case TOutcome::Version21:
            EXPECT_EQ(Scanned(file)->FileFormatVersion(), 21);
            break;
        case TOutcome::Format:
            // An exception of any other type escapes this catch and fails the test, so the type of
            // the error is checked as well as its message.
            try {
                Scanned(file);
                ADD_FAILURE() << "accepted";
            } catch (const EQorIncorrectFileFormat& error) {
                EXPECT_EQ(error.Message(), QStringLiteral("Invalid file format or corrupted file."));
            }
            break;
        case TOutcome::NextVersion:
            try {
                Scanned(file);
                ADD_FAILURE() << "accepted";
            } catch (const EQorFileFormatNextVersion& error) {
                EXPECT_EQ(error.Message(), QStringLiteral("The exam file was created by a newer version of the Qor "
                                                          "Testing System. Please update the program."));
            }
            break;
        }
    }
}

// The description is padded so the file is exactly 1000 bytes; its trailer is 996, which is 0x3E4,
// stored as E4 03 00 00.
TEST_F(ExamFileReader, Version11TrailerIsTheSizeLessFour)
{
    const QByteArray base = TExamFileBuilder(11).Bytes();
    const QByteArray file = TExamFileBuilder(11).Description(QByteArray(1000 - base.size(), 'd')).Bytes();
    ASSERT_EQ(file.size(), 1000);
    EXPECT_EQ(file.right(4), HexBytes("E4 03 00 00"));
    EXPECT_NO_THROW(Scanned(file));

    // 1001 bytes with the same trailer, and 1000 bytes with another.
    const QByteArray longer = file.left(996) + "x" + file.right(4);
    EXPECT_THROW(Scanned(longer), EQorIncorrectFileFormat);
    for (const char* trailer : { "E3 03 00 00", "E8 03 00 00", "E4 03 00 80" })
        EXPECT_THROW(Scanned(file.left(996) + HexBytes(trailer)), EQorIncorrectFileFormat) << trailer;
}

TEST_F(ExamFileReader, Version21TrailerIsTheSizeAndTheCRCOfItAll)
{
    const QByteArray file = SampleFile(21).Bytes();
    // The file's full size sits 8 bytes from the end and the CRC sits in the last 4; the CRC
    // recomputed over the stream must equal the stored value.
    EXPECT_EQ(IntAt(file, file.size() - 8), file.size());
    TMemoryStream stream(file);
    stream.SetPosition(file.size() - 4);
    const uint32_t stored = ReadCardinal(stream);
    EXPECT_EQ(StreamCRC32(stream, 0), stored);
    EXPECT_NO_THROW(Scanned(file));
}

// The records must end where the trailer begins, even when the trailer
// itself is right for the file.
TEST_P(ExamFileVersions, BytesBetweenRecordsAndTrailerAreRefused)
{
    const int version = GetParam();
    const QByteArray body = SampleFile(version).Body();
    // The unchanged body is read. An extra byte is refused even though SealExamFile gives it a
    // matching trailer. A body one byte short cuts the last record; any Exception is accepted
    // there, since a read error and a format error are both possible.
    EXPECT_NO_THROW(Scanned(SealExamFile(version, body)));
    EXPECT_THROW(Scanned(SealExamFile(version, body + "x")), EQorIncorrectFileFormat);
    EXPECT_THROW(Scanned(SealExamFile(version, body.left(body.size() - 1))), Exception);
}

TEST_P(ExamFileVersions, IndexOfStandardAndCaseStudyExams)
{
    const int version = GetParam();
    const QByteArray file = SampleFile(version).Bytes();
    const std::unique_ptr<TQorReader> reader = Scanned(file);

    EXPECT_EQ(reader->FileFormatVersion(), version);
    EXPECT_EQ(reader->QorFileProperties().FileType(), qftCaseStudy);
    EXPECT_EQ(reader->QorFileProperties().ExamTitle(), QStringLiteral("Sample"));
    EXPECT_EQ(reader->QorFileProperties().PassingScore(), 700);
    EXPECT_EQ(reader->DescriptionStream().Bytes(), TextRVF({ "-8 1 3", "0 1 0 0 0 0", "Welcome" }));
    // The stream holds the 8 bytes of the builder's default style block, two zero counts, without
    // the 4-byte size that precedes them in the file.
    EXPECT_EQ(reader->StyleDataStream().Bytes(), HexBytes("00 00 00 00 00 00 00 00"));

    ASSERT_EQ(reader->ExamCount(), 2);
    TExamRef& standard = reader->GetExamRef(0);
    // For a standard exam this returns null rather than throwing; only an index outside the exam
    // list throws.
    EXPECT_EQ(reader->GetCaseStudyExamRef(0), nullptr);
    // Exam titles exist only in the version-21 layout; version 11 leaves them empty.
    EXPECT_EQ(standard.ExamTitle(), version == 21 ? QStringLiteral("Standard") : QString());
    // An exam's StreamPos points at its type byte: 0 for standard, 1 for case study.
    EXPECT_EQ(uint8_t(file.at(qsizetype(standard.StreamPos()))), 0);
    EXPECT_EQ(standard.FormatVersion(), version);
    EXPECT_EQ(standard.QuestionCount(), 3);
    EXPECT_EQ(reader->GetQuestionSetCount(0), 0);

    TCaseStudyExamRef* cases = reader->GetCaseStudyExamRef(1);
    ASSERT_NE(cases, nullptr);
    EXPECT_EQ(cases->ExamTitle(), version == 21 ? QStringLiteral("Cases") : QString());
    EXPECT_EQ(uint8_t(file.at(qsizetype(cases->StreamPos()))), 1);
    EXPECT_EQ(cases->TotalTimeLimit(), 0);
    ASSERT_EQ(reader->GetQuestionSetCount(1), 3);
    // Summed over the three sets: 1 + 2 + 0 = 3.
    EXPECT_EQ(reader->GetQuestionCount(1), 3);
    const int setQuestions[] = { 1, 2, 0 };
    const TQuestionSetType setTypes[] = { qstQuestionSet, qstTestlet, qstQuestionSet };
    const int32_t setMinutes[] = { 15, 40, 5 };
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        TQuestionSetRef& set = cases->GetQuestionSetRef(s);
        EXPECT_EQ(reader->GetQuestionCount(1, s), setQuestions[s]);
        EXPECT_EQ(set.QuestionSetType(), setTypes[s]);
        EXPECT_EQ(set.TimeLimitMin(), setMinutes[s]);
        // A set's StreamPos points at its type byte, whose value matches TQuestionSetType.
        EXPECT_EQ(uint8_t(file.at(qsizetype(set.StreamPos()))), uint8_t(setTypes[s]));
        EXPECT_EQ(set.FormatVersion(), version);
    }
    auto& testlet = dynamic_cast<TTestletRef&>(cases->GetQuestionSetRef(1));
    EXPECT_EQ(testlet.Title(), QStringLiteral("Harrowfield"));
    // A set record starts with a type byte and a 4-byte time limit, as in "02 14 00 00 00" below,
    // so the testlet's own data begins 5 bytes later.
    EXPECT_EQ(testlet.CaseStudyDataStreamPos(), testlet.StreamPos() + 5);

    EXPECT_EQ(reader->TotalQuestionCount(), 6);
    EXPECT_EQ(reader->GetQuestionCountForSection(3), 3);
    EXPECT_EQ(reader->GetQuestionCountForSection(7), 2);
    // Section -1 counts the questions that have no section; here that is kDiagram alone.
    EXPECT_EQ(reader->GetQuestionCountForSection(-1), 1);
    EXPECT_EQ(reader->GetQuestionCountForSection(4), 0);
    // 3 + 2 = 5. An empty selection counts nothing.
    EXPECT_EQ(reader->GetQuestionCountForSelectedSections({ 3, 7 }), 5);
    EXPECT_EQ(reader->GetQuestionCountForSelectedSections({}), 0);
}

// Each entry leads back to its record: a question read through the index
// writes the record the builder wrote.
TEST_P(ExamFileVersions, QuestionsAndTestletsReadOnDemand)
{
    const int version = GetParam();
    const QByteArray file = SampleFile(version).Bytes();
    const std::unique_ptr<TQorReader> reader = Scanned(file);

    // Lists every question of SampleFile in file order together with the builder that wrote it.
    const std::vector<std::pair<const TQuestionRef*, const TQuestionBuilder*>> expected = {
        { &reader->GetExamRef(0).GetQuestionRef(0), &kFillIn },
        { &reader->GetExamRef(0).GetQuestionRef(1), &kChoice },
        { &reader->GetExamRef(0).GetQuestionRef(2), &kHotArea },
        { &reader->GetCaseStudyExamRef(1)->GetQuestionSetRef(0).GetQuestionRef(0), &kList },
        { &reader->GetCaseStudyExamRef(1)->GetQuestionSetRef(1).GetQuestionRef(0), &kDiagram },
        { &reader->GetCaseStudyExamRef(1)->GetQuestionSetRef(1).GetQuestionRef(1), &kFillIn },
    };
    for (const auto& [ref, builder] : expected) {
        const QByteArray record = builder->Record();
        // The trace names the question type byte so a failure points at one question.
        SCOPED_TRACE(int(record[0]));
        EXPECT_EQ(ref->FormatVersion(), version);
        EXPECT_EQ(ref->QuestionType(), uint8_t(record[0]));
        EXPECT_EQ(ref->SectionID(), builder->Build()->SectionID());
        if (version == 21) {
            // In version 21 StreamPos points at the size in front of the record, not at the type
            // byte.
            EXPECT_EQ(IntAt(file, ref->StreamPos()), record.size());
        }
        // Both ways of reading back, by ref and by raw position, must rebuild the same record.
        EXPECT_EQ(Rewritten(*reader->GetQuestion(*ref)), record);
        EXPECT_EQ(Rewritten(*reader->GetQuestion(ref->StreamPos())), record);
    }

    // Only set 1 of exam 1 is a testlet. Plain sets and standard exams give null, and only a set
    // index outside the list throws.
    const std::unique_ptr<TQorTestlet> testlet = reader->GetTestlet(1, 1);
    ASSERT_NE(testlet, nullptr);
    EXPECT_EQ(Rewritten(*testlet), SampleTestlet().Record());
    EXPECT_EQ(reader->GetTestlet(1, 0), nullptr);
    EXPECT_EQ(reader->GetTestlet(1, 2), nullptr);
    EXPECT_EQ(reader->GetTestlet(0, 0), nullptr);
    EXPECT_THROW(reader->GetTestlet(1, 3), ERangeError);
}

// A flipped bit anywhere in a version-21 file breaks its CRC; only the
// version bytes may instead announce a newer version.
TEST_F(ExamFileReader, EveryFlippedBitOfAVersion21FileIsReported)
{
    // A small version-21 file with a section, both exam types, a testlet and two questions, kept
    // small because the loop below scans it 8 times per byte.
    const QByteArray file = TExamFileBuilder(21)
                                .Section(1, "S")
                                .StandardExam("E")
                                .Question(TQuestionBuilder(qtFillInTheBlank).Section(1).Answers({ "a" }))
                                .CaseStudyExam("C")
                                .Testlet(TTestletBuilder().Title("T").Page({ "P", "p", {} }))
                                .Question(TQuestionBuilder(qtPointAndShoot).AnswerRect({ 1, 2, 3, 4 }))
                                .Bytes();
    ASSERT_NO_THROW(Scanned(file));
    for (qsizetype position = 0; position < file.size(); ++position) {
        for (int bit = 0; bit < 8; ++bit) {
            SCOPED_TRACE(testing::Message() << "byte " << position << " bit " << bit);
            QByteArray damaged = file;
            // Each damaged copy differs from the file by exactly one bit.
            damaged[position] = char(damaged[position] ^ (1 << bit));
            try {
                Scanned(damaged);
                ADD_FAILURE() << "accepted";
            } catch (const EQorIncorrectFileFormat&) {
            } catch (const EQorFileFormatNextVersion&) {
                // Bytes 2 and 3 hold the major and minor version. Flipping bit 1 of minor 1 gives
                // 2.3 = 23, a newer version; flipping bit 0 gives 2.0 = 20, a format error.
                EXPECT_TRUE(position == 2 || position == 3);
            }
        }
    }
}

TEST_P(ExamFileVersions, EveryTruncationIsReported)
{
    const int version = GetParam();
    const QByteArray file = SampleFile(version).Bytes();
    for (qsizetype length = 0; length < file.size(); ++length) {
        SCOPED_TRACE(length);
        const QByteArray cut = file.left(length);
        // A prefix shorter than 4 bytes cannot hold the header and fails as a read error; every
        // longer prefix is refused as a format error.
        if (length < 4)
            EXPECT_THROW(Scanned(cut), EReadError);
        else
            EXPECT_THROW(Scanned(cut), EQorIncorrectFileFormat);
    }
}

TEST_P(ExamFileVersions, OnlyPropertiesStopsAfterThemAndChecksNoTrailer)
{
    const int version = GetParam();
    const QByteArray body = SampleFile(version).Body();
    const QByteArray properties
        = TFilePropertiesBuilder().CaseStudy().Exam("70-1", "Sample").PassingScore(700).Record(version);
    std::vector<std::pair<int64_t, int64_t>> events;
    // These three inputs are the sealed file, the body with no trailer, and the body cut right
    // after the properties. All three are read alike, showing that a properties-only scan neither
    // checks the trailer nor reads past the properties.
    for (const QByteArray& file : { SealExamFile(version, body), body, body.left(4 + properties.size()) }) {
        TQorReader reader(std::make_unique<TMemoryStream>(file));
        reader.SetOnStreamProcessingLink([&](int64_t size, int64_t position) { events.emplace_back(size, position); });
        reader.Scan(true);
        EXPECT_EQ(reader.QorFileProperties().ExamNumber(), QStringLiteral("70-1"));
        EXPECT_EQ(reader.ContentStream()->Position(), 4 + properties.size());
        EXPECT_EQ(reader.ExamCount(), 0);
        EXPECT_EQ(reader.SectionCollection().Count(), 0);
    }
    // A properties-only scan raises no progress events.
    EXPECT_TRUE(events.empty());
}

TEST_P(ExamFileVersions, RecordsThatDoNotFitAreRefused)
{
    const int version = GetParam();
    // Version-21 exam records carry an encoded title after the type byte; version 11 has none, so
    // the raw records differ.
    const QByteArray titled = version == 21 ? QByteArray(TRecordBytes().EncodedStr("X")) : QByteArray();
    const struct
    {
        const char* Name;
        TExamFileBuilder File;
    } cases[] = {
        { "set type 2", TExamFileBuilder(version).CaseStudyExam().RawBlock(HexBytes("02 14 00 00 00")) },
        { "set type 255", TExamFileBuilder(version).CaseStudyExam().RawBlock(HexBytes("FF 14 00 00 00")) },
        { "question count beyond the file",
          TExamFileBuilder(version).RawExam(TRecordBytes().Byte(0).Raw(titled).Int(1000)) },
        { "negative question count", TExamFileBuilder(version).RawExam(TRecordBytes().Byte(0).Raw(titled).Int(-1)) },
        { "set count beyond the file",
          TExamFileBuilder(version).RawExam(TRecordBytes().Byte(1).Raw(titled).Int(0x10000000)) },
        { "page count beyond the file",
          TExamFileBuilder(version).CaseStudyExam().RawBlock(
              TRecordBytes().Byte(1).Int(20).EncodedStr("T").Int(0).Int(0).Int(0).Int(500)) },
        { "page tree too deep",
          TExamFileBuilder(version).CaseStudyExam().Testlet(
              TTestletBuilder().Page([] {
                  // Wrapping the leaf kMaxPageDepth times gives a tree one level deeper than the
                  // limit allows.
                  TPageSpec page { "leaf", "t", {} };
                  for (int i = 0; i < TCaseStudyPageData::kMaxPageDepth; ++i)
                      page = TPageSpec { "p", {}, { page } };
                  return page;
              }())) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_THROW(Scanned(c.File.Bytes()), EQorIncorrectFileFormat);
    }

    // The counts of the file itself.
    // Header, properties, style data of two zero counts and an empty description.
    const QByteArray head = TExamFileBuilder(version).Body().left(4 + 59 + 12 + 4);
    // Cases in order: a negative section count, then a section count far too large, then an exam
    // count far too large.
    EXPECT_THROW(Scanned(SealExamFile(version, head + TRecordBytes().Int(-1).Int(0))), EQorIncorrectFileFormat);
    EXPECT_THROW(Scanned(SealExamFile(version, head + TRecordBytes().Int(0x7FFFFFFF).Int(0))),
                 EQorIncorrectFileFormat);
    EXPECT_THROW(Scanned(SealExamFile(version, head + TRecordBytes().Int(0).Int(0x7FFFFFFF))),
                 EQorIncorrectFileFormat);
}

TEST_P(ExamFileVersions, UnknownExamType)
{
    const int version = GetParam();
    const QByteArray titled = version == 21 ? QByteArray(TRecordBytes().EncodedStr("X")) : QByteArray();
    try {
        // Exam type 2 raises its own error rather than the general format error.
        Scanned(TExamFileBuilder(version).RawExam(TRecordBytes().Byte(2).Raw(titled).Int(0)).Bytes());
        ADD_FAILURE() << "accepted";
    } catch (const EQorUnknownExamType& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Unknown exam type."));
    }
}

// Bit 7 of a type byte is ignored by the index and refused by the reader.
TEST_P(ExamFileVersions, TypeByteWithBitSeven)
{
    const int version = GetParam();
    // The type byte comes after the 4-byte size in version 21 and first in version 11.
    QByteArray record = version == 21 ? kFillIn.SizedRecord() : kFillIn.Record();
    const int typeAt = version == 21 ? 4 : 0;
    record[typeAt] = char(0x80 | qtFillInTheBlank);
    const std::unique_ptr<TQorReader> reader
        = Scanned(TExamFileBuilder(version).StandardExam().RawQuestion(record).Question(kChoice).Bytes());
    const TQuestionRef& ref = reader->GetExamRef(0).GetQuestionRef(0);
    // 0x80 | qtFillInTheBlank reads back as 136. The index keeps the raw byte and still finds the
    // section.
    EXPECT_EQ(ref.QuestionType(), 136);
    EXPECT_EQ(ref.SectionID(), 3);
    // Only reading the question refuses the type byte. The next question is still read correctly,
    // so the index found the record's end anyway.
    EXPECT_THROW(reader->GetQuestion(ref), EQorUnknownQuestionType);
    EXPECT_EQ(Rewritten(*reader->GetQuestion(reader->GetExamRef(0).GetQuestionRef(1))), kChoice.Record());
}

TEST_P(ExamFileVersions, UnknownQuestionTypeStopsTheScan)
{
    const int version = GetParam();
    QByteArray record = version == 21 ? kFillIn.SizedRecord() : kFillIn.Record();
    // Type 6 is refused by the scan itself, unlike the bit-7 case, which passes the index.
    record[version == 21 ? 4 : 0] = char(6);
    EXPECT_THROW(Scanned(TExamFileBuilder(version).StandardExam().RawQuestion(record).Bytes()),
                 EQorUnknownQuestionType);
}

TEST_P(ExamFileVersions, ProgressEvents)
{
    const int version = GetParam();
    const QByteArray file = SampleFile(version).Bytes();
    const int64_t properties
        = TFilePropertiesBuilder().CaseStudy().Exam("70-1", "Sample").PassingScore(700).Record(version).size();
    const int64_t description = TextRVF({ "-8 1 3", "0 1 0 0 0 0", "Welcome" }).size();
    // Style data is a 4-byte size and 8 bytes.
    const int64_t styles = 4 + 8;
    // The count, then per section its ID, a 4-byte length, 2 bytes and the title bytes: "Basics"
    // is 6 and "Advanced" is 8.
    const int64_t sections = 4 + (4 + 4 + 2 + 6) + (4 + 4 + 2 + 8);
    const int64_t trailer = version == 21 ? 8 : 4;

    std::vector<std::pair<int64_t, int64_t>> events;
    TQorReader reader(std::make_unique<TMemoryStream>(file));
    reader.SetOnStreamProcessingLink([&](int64_t size, int64_t position) { events.emplace_back(size, position); });
    reader.Scan();

    const int64_t size = file.size();
    const int64_t atStyles = 4 + properties;
    const int64_t atDescription = atStyles + styles;
    const int64_t atSections = atDescription + 4 + description;
    const int64_t atExams = atSections + sections;
    // One event precedes each table: styles, description, sections and exams. A final event marks
    // the end of the records, where the trailer starts. Each event reports the whole file size.
    const std::vector<std::pair<int64_t, int64_t>> expected = {
        { size, atStyles }, { size, atDescription }, { size, atSections }, { size, atExams }, { size, size - trailer },
    };
    EXPECT_EQ(events, expected);
}

TEST_P(ExamFileVersions, StyleDataAppliedToAStyleSheet)
{
    const int version = GetParam();
    TFontInfo text;
    text.Size = 14;
    TParaInfo para;
    para.SpaceBefore = 6;
    const QByteArray styleData = StyleBlock({ text }, { para });
    const QByteArray file = TExamFileBuilder(version).Styles(styleData).Bytes();

    EXPECT_EQ(Scanned(file)->StyleDataStream().Bytes(), styleData);

    TRVStyle sheet;
    // Pads the sheet with extra styles to show that the scan trims them.
    while (sheet.TextStyles.size() < 20)
        sheet.TextStyles.emplace_back();
    TQorReader reader(std::make_unique<TMemoryStream>(file));
    reader.SetStyle(&sheet);
    reader.Scan();
    // When a sheet is given, the style data goes into the sheet and the stream is left empty.
    EXPECT_EQ(reader.StyleDataStream().Size(), 0);
    // The sheet is cut back to its own styles, and the one style from the file is appended.
    ASSERT_EQ(sheet.TextStyles.size(), size_t(kRVOwnStyleCount + 1));
    EXPECT_EQ(sheet.TextStyles.back().Size, 14);
    EXPECT_EQ(sheet.ParaStyles.back().SpaceBefore, 6);

    // An empty style block still leaves the sheet with only its own styles.
    TRVStyle untouched;
    while (untouched.TextStyles.size() < 20)
        untouched.TextStyles.emplace_back();
    while (untouched.ParaStyles.size() < 20)
        untouched.ParaStyles.emplace_back();
    TQorReader empty(std::make_unique<TMemoryStream>(TExamFileBuilder(version).Styles({}).Bytes()));
    empty.SetStyle(&untouched);
    empty.Scan();
    EXPECT_EQ(untouched.TextStyles.size(), size_t(kRVOwnStyleCount));
    EXPECT_EQ(untouched.ParaStyles.size(), size_t(kRVOwnStyleCount));

    // Style data that the sheet cannot take stops the scan.
    TRVStyle other;
    TQorReader broken(std::make_unique<TMemoryStream>(
        TExamFileBuilder(version).Styles(StyleData({ QByteArray("TPFX") }, {})).Bytes()));
    broken.SetStyle(&other);
    // Any Exception is accepted, since the sheet, not the reader, refuses the data.
    EXPECT_THROW(broken.Scan(), Exception);
}

TEST_P(ExamFileVersions, ScanningTwiceGivesTheSameIndex)
{
    const int version = GetParam();
    const std::unique_ptr<TQorReader> reader = Scanned(SampleFile(version).Bytes());
    // A second Scan rebuilds the index rather than appending to it, so all counts stay as after
    // the first.
    reader->Scan();
    EXPECT_EQ(reader->ExamCount(), 2);
    EXPECT_EQ(reader->TotalQuestionCount(), 6);
    EXPECT_EQ(reader->SectionCollection().Count(), 2);
    EXPECT_EQ(reader->DescriptionStream().Bytes(), TextRVF({ "-8 1 3", "0 1 0 0 0 0", "Welcome" }));
}

INSTANTIATE_TEST_SUITE_P(Versions, ExamFileVersions, testing::Values(11, 21));

TEST_F(ExamFileReader, IndexesOutsideTheListsAreRangeErrors)
{
    const std::unique_ptr<TQorReader> reader = Scanned(SampleFile(21).Bytes());
    EXPECT_THROW(reader->GetExamRef(2), ERangeError);
    EXPECT_THROW(reader->GetExamRef(-1), ERangeError);
    EXPECT_THROW(reader->GetCaseStudyExamRef(2), ERangeError);
    // The standard exam has no sets, so even set 0 is out of range; set 3 is one past the
    // case-study exam's three sets.
    EXPECT_THROW(reader->GetQuestionCount(0, 0), ERangeError);
    EXPECT_THROW(reader->GetQuestionCount(1, 3), ERangeError);
    EXPECT_THROW(reader->GetExamRef(0).GetQuestionRef(3), ERangeError);
    EXPECT_THROW(reader->GetCaseStudyExamRef(1)->GetQuestionSetRef(-1), ERangeError);
}

TEST_F(ExamFileReader, FilesAndStreams)
{
    const QByteArray bytes = SampleFile(21).Bytes();
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("exam.qor"));
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    TQorReader fromFile(name);
    EXPECT_EQ(fromFile.FileName(), name);
    // The file is opened by the constructor, so the size is known before any scan.
    EXPECT_EQ(fromFile.FileSize(), bytes.size());
    EXPECT_TRUE(fromFile.OwnsContentStream());
    fromFile.Scan();
    EXPECT_EQ(fromFile.TotalQuestionCount(), 6);
    EXPECT_EQ(Rewritten(*fromFile.GetQuestion(fromFile.GetExamRef(0).GetQuestionRef(1))), kChoice.Record());

    // A missing file fails in the constructor, not in Scan.
    EXPECT_THROW(TQorReader { dir.filePath(QStringLiteral("missing.qor")) }, EFOpenError);

    TMemoryStream stream(bytes);
    stream.SetPosition(10);
    // The reader borrows this stream. Construction rewinds it to 0 even though it was left at
    // position 10.
    TQorReader fromStream(stream);
    EXPECT_TRUE(fromStream.FileName().isEmpty());
    EXPECT_FALSE(fromStream.OwnsContentStream());
    EXPECT_EQ(stream.Position(), 0);
    fromStream.Scan();
    EXPECT_EQ(fromStream.ExamCount(), 2);
}

TEST_F(ExamFileReader, ProgressNotificationsOfOtherComponents)
{
    TQorReader reader(std::make_unique<TMemoryStream>(SampleFile(21).Bytes()));
    std::vector<std::pair<int64_t, int64_t>> events;
    TMemoryStream other(QByteArray(50, 'x'));
    // This call comes before any link is set, so it produces no event.
    reader.OnProgressNotifyProc(nullptr, other, false);
    reader.SetOnStreamProcessingLink([&](int64_t size, int64_t position) { events.emplace_back(size, position); });
    other.SetPosition(20);
    reader.OnProgressNotifyProc(nullptr, other, true);
    reader.OnProgressNotifyProc(nullptr, other, false);
    reader.OnProgressNotifyProc(nullptr, other, false);
    // The true call reports the other stream's size and position, 50 and 20. The false calls
    // report -1 and a count, here 2 then 3.
    const std::vector<std::pair<int64_t, int64_t>> expected = { { 50, 20 }, { -1, 2 }, { -1, 3 } };
    EXPECT_EQ(events, expected);
}

// Sections

TEST_F(ExamFileReader, SectionTableRecords)
{
    TQorSectionCollection sections;
    sections.AddNewSection("AB");
    sections.AddNewSection({});
    TMemoryStream stream;
    sections.WriteToStream(stream);
    const QByteArray bytes = stream.Bytes();
    // The count, then per section its ID, a length and the title. The title is written scrambled
    // after FF FF; the empty title has length 0 and no bytes.
    EXPECT_EQ(bytes, HexBytes("02 00 00 00"
                              "01 00 00 00 04 00 00 00 FF FF 41 43" // 1, "AB" scrambled
                              "02 00 00 00 00 00 00 00"));          // 2, empty

    // The appended "tail" shows that reading stops exactly at the end of the table.
    TMemoryStream read(bytes + "tail");
    TQorSectionCollection copy;
    copy.ReadFromStream(read);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.GetSection(0).SectionTitle(), QStringLiteral("AB"));
    EXPECT_EQ(copy.GetSection(1).SectionID(), 2);
    EXPECT_EQ(copy.GetSection(1).Index(), 1);
    TMemoryStream skipped(bytes + "tail");
    // Skipping the table without building sections must stop at the same position.
    TQorSectionCollection::PassDataReading(skipped);
    EXPECT_EQ(skipped.Position(), read.Position());
    EXPECT_EQ(read.Position(), bytes.size());

    // The first input has a negative count. The second claims 3 sections but holds one empty
    // section and nothing more. Reading and skipping must both refuse each input.
    for (const QByteArray& damaged : { HexBytes("FF FF FF FF"), HexBytes("03 00 00 00 01 00 00 00 00 00 00 00") }) {
        TMemoryStream bad(damaged);
        EXPECT_THROW(TQorSectionCollection().ReadFromStream(bad), EQorIncorrectFileFormat);
        TMemoryStream badSkip(damaged);
        EXPECT_THROW(TQorSectionCollection::PassDataReading(badSkip), EQorIncorrectFileFormat);
    }
}

TEST_F(ExamFileReader, SectionLookups)
{
    TQorSectionCollection sections;
    // The first section of an empty collection gets ID 1.
    EXPECT_EQ(sections.AddNewSection("First").SectionID(), 1);
    sections.Clear();
    sections.AddNewSection("Three").SetSectionID(3);
    sections.AddNewSection("Seven").SetSectionID(7);
    // A new section gets the highest ID present plus one: 7 + 1 = 8.
    EXPECT_EQ(sections.AddNewSection("Eight").SectionID(), 8);
    sections.AddNewSection("Seven").SetSectionID(9);
    EXPECT_EQ(sections.GetSection(3).Index(), 3);

    EXPECT_EQ(sections.GetSectionByID(7), &sections.GetSection(1));
    EXPECT_EQ(sections.GetSectionByID(-1), nullptr);
    EXPECT_EQ(sections.GetSectionByID(4), nullptr);
    EXPECT_EQ(sections.GetSectionIndex(8), 2);
    EXPECT_EQ(sections.GetSectionIndex(-1), -1);
    EXPECT_EQ(sections.GetSectionIndex(5), -1);
    // Name lookup is case-sensitive and returns the first of duplicate names, here ID 7 rather
    // than 9.
    EXPECT_EQ(sections.GetSectionID("Seven"), 7);
    EXPECT_EQ(sections.GetSectionID("seven"), -1);
    EXPECT_TRUE(sections.IsPresentSectionWithName("Eight"));
    EXPECT_FALSE(sections.IsPresentSectionWithName("Nine"));
    EXPECT_EQ(sections.GetSectionTitle(3), QStringLiteral("Three"));
    // ID -1 is titled "(none)"; an ID that is not present gives an empty title.
    EXPECT_EQ(sections.GetSectionTitle(-1), QStringLiteral("(none)"));
    EXPECT_EQ(sections.GetSectionTitle(5), QString());
    EXPECT_THROW(sections.GetSection(4), ERangeError);

    QStringList list { "stale" };
    sections.FillSectionList(list);
    // The list is replaced, not appended to. It starts with "(none)" and then gives every title in
    // collection order, duplicates included.
    EXPECT_EQ(list, QStringList({ "(none)", "Three", "Seven", "Eight", "Seven" }));
}

TEST_F(ExamFileReader, SectionsOfAFile)
{
    // Sections keep their file order, and each Index equals its position in the collection.
    const std::unique_ptr<TQorReader> reader = Scanned(SampleFile(11).Bytes());
    TQorSectionCollection& sections = reader->SectionCollection();
    ASSERT_EQ(sections.Count(), 2);
    EXPECT_EQ(sections.GetSection(0).SectionID(), 3);
    EXPECT_EQ(sections.GetSection(0).SectionTitle(), QStringLiteral("Basics"));
    EXPECT_EQ(sections.GetSection(1).Index(), 1);
    EXPECT_EQ(sections.GetSectionTitle(7), QStringLiteral("Advanced"));
}

// Inputs the fuzzer found or started from: none may escape with anything
// but the program's own errors.
TEST_F(ExamFileReader, FuzzCorpusScansWithoutCrashing)
{
    const QDir corpus(QStringLiteral(QOR_SOURCE_DIR "/fuzz/corpus/exam_file"));
    const QStringList names = corpus.entryList(QDir::Files);
    EXPECT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Files named "seed-" must scan cleanly. Others may throw the program's Exception, but any
        // other exception escapes this catch and fails the test.
        try {
            Scanned(bytes);
        } catch (const Exception&) {
            EXPECT_FALSE(name.startsWith(QStringLiteral("seed-")));
        }
    }
}
