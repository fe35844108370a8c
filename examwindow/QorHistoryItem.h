#pragma once

#include "platform/DateTime.h"
#include "platform/MD5Digest.h"
#include "platform/Stream.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// One section row of a result record.
class TSectionHistoryItem
{
public:
    const QString& SectionTitle() const { return FSectionTitle; }
    void SetSectionTitle(const QString& value) { FSectionTitle = value; }
    // Items of the section.
    int32_t QuestionCount() const { return FQuestionCount; }
    void SetQuestionCount(int32_t value) { FQuestionCount = value; }
    // 0 to 100.
    int32_t PercentCorrect() const { return FPercentCorrect; }
    void SetPercentCorrect(int32_t value) { FPercentCorrect = value; }

private:
    QString FSectionTitle;
    int32_t FQuestionCount = 0;
    int32_t FPercentCorrect = 0;
};

// The result record of one attempt, built when the attempt finishes. The
// client only writes it; the testing server reads it. Its texts travel as
// scrambled strings.
class TQorHistoryItem
{
public:
    TQorHistoryItem();
    ~TQorHistoryItem();
    TQorHistoryItem(const TQorHistoryItem&) = delete;
    TQorHistoryItem& operator=(const TQorHistoryItem&) = delete;

    // Writes the record, then a flag telling whether AFullExamInfoStream
    // follows as a scrambled sized block, and the block when it does.
    // Records the flag in FullExamInfoIsSaved and the block's position in
    // FullExamInfoStartPosition (0 without one).
    void WriteToStream(TStream& ADestStream, TStream* AFullExamInfoStream = nullptr);

    TSectionHistoryItem& NewSectionHistoryItem();
    // ERangeError outside the rows.
    TSectionHistoryItem& GetSectionHistoryItem(int AIndex) const;
    int SectionHistoryItemCount() const { return int(FSectionHistoryItems.size()); }

    const QString& ExamName() const { return FExamName; }
    void SetExamName(const QString& value) { FExamName = value; }
    const QString& ExamNumber() const { return FExamNumber; }
    void SetExamNumber(const QString& value) { FExamNumber = value; }
    // Written as 32 upper-case hexadecimal digits, two per byte in memory order.
    const TMD5Digest& ExamMD5() const { return FExamMD5; }
    void SetExamMD5(const TMD5Digest& value) { FExamMD5 = value; }
    // 0 to 1000.
    int32_t PassingScore() const { return FPassingScore; }
    void SetPassingScore(int32_t value) { FPassingScore = value; }
    // Ended by the time limit or by closing the window rather than by End.
    bool NotFinish() const { return FNotFinish; }
    void SetNotFinish(bool value) { FNotFinish = value; }
    TDateTime ExamDate() const { return FExamDate; }
    void SetExamDate(TDateTime value) { FExamDate = value; }
    TDateTime ExamTime() const { return FExamTime; }
    void SetExamTime(TDateTime value) { FExamTime = value; }
    const QString& ComputerName() const { return FComputerName; }
    void SetComputerName(const QString& value) { FComputerName = value; }
    const QString& CandidateName() const { return FCandidateName; }
    void SetCandidateName(const QString& value) { FCandidateName = value; }
    // 0 to 1000.
    int32_t CandidateScore() const { return FCandidateScore; }
    void SetCandidateScore(int32_t value) { FCandidateScore = value; }
    // Passed.
    bool Grade() const { return FGrade; }
    void SetGrade(bool value) { FGrade = value; }
    int32_t ElapsedSec() const { return FElapsedSec; }
    void SetElapsedSec(int32_t value) { FElapsedSec = value; }

    bool FullExamInfoIsSaved() const { return FFullExamInfoIsSaved; }
    uint32_t FullExamInfoStartPosition() const { return FFullExamInfoStartPosition; }

private:
    QString FExamName;
    QString FExamNumber;
    TMD5Digest FExamMD5 {};
    int32_t FPassingScore = 0;
    bool FNotFinish = false;
    TDateTime FExamDate = 0;
    TDateTime FExamTime = 0;
    QString FComputerName;
    QString FCandidateName;
    int32_t FCandidateScore = 0;
    bool FGrade = false;
    int32_t FElapsedSec = 0;
    std::vector<std::unique_ptr<TSectionHistoryItem>> FSectionHistoryItems;
    bool FFullExamInfoIsSaved = false;
    uint32_t FFullExamInfoStartPosition = 0;
};
