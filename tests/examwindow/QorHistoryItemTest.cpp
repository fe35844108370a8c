/*
 * Tests the exam history record by writing it to memory streams and comparing the output with
 * fixed bytes. A plain write leaves the "full exam information saved" flag false and its start
 * position 0. A write given an extra information stream appends that stream scrambled and records
 * the offset where it begins, and the next plain write resets both. Section rows are created
 * through the record, kept in creation order and reached by a range-checked index.
 */
#include "examwindow/QorHistoryItem.h"
#include "platform/Exceptions.h"
#include "tests/support/Bytes.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The digest text of 32 "0", scrambled.
const char* const kZeroDigest = "22 00 00 00 FF FF 30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F"
                                "20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F";

// The record of a new result record without the information flag.
QByteArray NewRecord()
{
    // Holds only the bytes shared by the empty-record cases, so callers append the final flag byte
    // themselves: 00 when no information stream follows, 01 when one does.
    return HexBytes("00 00 00 00 00 00 00 00 00 00 00 00"                         // names
                    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"             // date, time
                    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00")            // times, scores, computer
        + HexBytes(kZeroDigest) + HexBytes("00 00 00 00 00 00");                  // grade, not finish, sections
}

} // namespace

TEST(QorHistoryItem, RecordGoldenBytes)
{
    // Each row pairs a setup lambda with the exact bytes WriteToStream must produce; name is
    // streamed into each failure message to tell the rows apart.
    struct Row
    {
        const char* name;
        std::function<void(TQorHistoryItem&)> fill;
        QByteArray bytes;
    };
    // The first row leaves the record untouched to pin the defaults; the second sets every field
    // and adds one section, so the section block appears before the final flag byte.
    const Row rows[] = {
        { "NewRecord", [](TQorHistoryItem&) {}, NewRecord() + HexBytes("00") },
        { "Filled",
          [](TQorHistoryItem& record) {
              record.SetExamName(QStringLiteral("Math"));
              record.SetCandidateName(QStringLiteral("Иван"));
              record.SetExamDate(45000.5);
              record.SetExamTime(45000.5);
              record.SetElapsedSec(90);
              record.SetPassingScore(700);
              record.SetCandidateScore(800);
              record.SetComputerName(QStringLiteral("PC"));
              record.SetGrade(true);
              record.SetNotFinish(true);
              // The returned reference belongs to the record, so the setters below change what
              // WriteToStream emits for that section.
              TSectionHistoryItem& section = record.NewSectionHistoryItem();
              section.SetSectionTitle(QStringLiteral("Net"));
              section.SetQuestionCount(4);
              section.SetPercentCorrect(75);
          },
          HexBytes("06 00 00 00 FF FF 4D 60 76 6B"                         // "Math"
                   "00 00 00 00"                                           // no exam number
                   "0A 00 00 00 FF FF D0 99 D2 B1 D4 B5 D6 BA"             // "Иван"
                   "00 00 00 00 10 F9 E5 40 00 00 00 00 10 F9 E5 40"       // 45000.5 twice
                   "5A 00 00 00 BC 02 00 00 20 03 00 00"                   // 90 s, 700, 800
                   "04 00 00 00 FF FF 50 42")                              // "PC"
              + HexBytes(kZeroDigest)
              + HexBytes("01 01 01 00 00 00"                               // passed, not finished, 1 section
                         "05 00 00 00 FF FF 4E 64 76 04 00 00 00 4B 00 00 00" // "Net", 4, 75
                         "00") },
    };
    // A fresh record and stream per row keep one row's fields or bytes from leaking into the next.
    for (const Row& row : rows) {
        TQorHistoryItem record;
        row.fill(record);
        TMemoryStream stream;
        record.WriteToStream(stream);
        EXPECT_EQ(stream.Bytes(), row.bytes) << row.name;
        // Setting every field still leaves the information flag false and the position 0, because
        // no information stream was passed.
        EXPECT_FALSE(record.FullExamInfoIsSaved()) << row.name;
        EXPECT_EQ(record.FullExamInfoStartPosition(), 0u) << row.name;
    }
}

TEST(QorHistoryItem, ExamInformationFollowsScrambledAndItsPositionIsKept)
{
    TQorHistoryItem record;
    // The stream already holds three bytes and is positioned at its end, so the record is written
    // after them and the stored start position must count them.
    TMemoryStream stream(HexBytes("EE EE EE"));
    stream.Seek(0, TSeekOrigin::soEnd);
    TMemoryStream information(QByteArray("ABC"));
    // With an information stream the write appends it after the record, and the expected tail
    // differs from the plain text, so its content is scrambled rather than copied.
    record.WriteToStream(stream, &information);
    const QByteArray expected = NewRecord() + HexBytes("01");
    EXPECT_EQ(stream.Bytes(), HexBytes("EE EE EE") + expected + HexBytes("03 00 00 00 41 43 41"));
    EXPECT_TRUE(record.FullExamInfoIsSaved());
    // Worked: three prefix bytes plus the record's own bytes, flag included, give the offset where
    // the appended information block starts.
    EXPECT_EQ(record.FullExamInfoStartPosition(), uint32_t(3 + expected.size()));

    // A second write without information resets both the flag and the position, so they always
    // describe the latest write only.
    TMemoryStream again;
    record.WriteToStream(again);
    EXPECT_FALSE(record.FullExamInfoIsSaved());
    EXPECT_EQ(record.FullExamInfoStartPosition(), 0u);
}

TEST(QorHistoryItem, SectionRowsInOrder)
{
    TQorHistoryItem record;
    EXPECT_EQ(record.SectionHistoryItemCount(), 0);
    TSectionHistoryItem& first = record.NewSectionHistoryItem();
    TSectionHistoryItem& second = record.NewSectionHistoryItem();
    // A new section starts with an empty title, a question count of 0 and a percentage of 0.
    EXPECT_TRUE(second.SectionTitle().isEmpty());
    EXPECT_EQ(second.QuestionCount(), 0);
    EXPECT_EQ(second.PercentCorrect(), 0);
    EXPECT_EQ(record.SectionHistoryItemCount(), 2);
    // Comparing addresses shows that the getter hands back the very objects created earlier, in
    // creation order, and that the first one did not move when the second was added.
    EXPECT_EQ(&record.GetSectionHistoryItem(0), &first);
    EXPECT_EQ(&record.GetSectionHistoryItem(1), &second);
    // Both -1 and the count throw ERangeError, so the valid indices are 0 to Count-1.
    for (const int index : { -1, 2 })
        EXPECT_THROW(record.GetSectionHistoryItem(index), ERangeError) << index;
}
