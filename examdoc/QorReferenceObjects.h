#pragma once

#include "foundation/QorType.h"
#include "platform/Stream.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// The index of an exam file by stream position: where each exam, question
// set and question record begins, so that a question or a testlet can be
// read on demand. Entries own their sub-entries.

constexpr int kQorFileVersion11 = 11;
constexpr int kQorFileVersion21 = 21;

// One question record; in version 21 StreamPos is the position of the
// record's size field, before it the position of its type byte.
class TQuestionRef
{
public:
    TQuestionRef() = default;

    int64_t StreamPos() const { return FStreamPos; }
    void SetStreamPos(int64_t value) { FStreamPos = value; }
    int32_t SectionID() const { return FSectionID; }
    void SetSectionID(int32_t value) { FSectionID = value; }
    // As stored: bit 7, which the index ignores, is kept.
    uint8_t QuestionType() const { return FQuestionType; }
    void SetQuestionType(uint8_t value) { FQuestionType = value; }
    int FormatVersion() const { return FFormatVersion; }
    void SetFormatVersion(int value) { FFormatVersion = value; }

private:
    int64_t FStreamPos = 0;
    int32_t FSectionID = -1;
    uint8_t FQuestionType = 0;
    int FFormatVersion = kQorFileVersion11;
};

// Anything that holds question records.
class TQuestionContainerRef
{
public:
    TQuestionContainerRef();
    virtual ~TQuestionContainerRef();
    TQuestionContainerRef(const TQuestionContainerRef&) = delete;
    TQuestionContainerRef& operator=(const TQuestionContainerRef&) = delete;

    virtual int GetQuestionCount() const;
    int QuestionCount() const { return GetQuestionCount(); }
    virtual int GetQuestionCountForSection(int32_t ASectionID) const;
    // int32 q, then q question records, each passed over and indexed.
    virtual void Scan(TStream& ASourceStream);

    void AddQuestionRef(std::unique_ptr<TQuestionRef> AQuestionRef);
    // The container's own entries; raises ERangeError outside them.
    TQuestionRef& GetQuestionRef(int AIndex) const;

    int64_t StreamPos() const { return FStreamPos; }
    void SetStreamPos(int64_t value) { FStreamPos = value; }
    int FormatVersion() const { return FFormatVersion; }
    void SetFormatVersion(int value) { FFormatVersion = value; }

private:
    std::vector<std::unique_ptr<TQuestionRef>> FQuestions;
    int64_t FStreamPos = 0;
    int FFormatVersion = kQorFileVersion11;
};

// A standard exam; StreamPos is the position of its exam type byte.
class TExamRef : public TQuestionContainerRef
{
public:
    // Empty before version 21, whose exam records carry a title.
    const QString& ExamTitle() const { return FExamTitle; }
    void SetExamTitle(const QString& value) { FExamTitle = value; }

private:
    QString FExamTitle;
};

class TQuestionSetRef;

// A case-study exam: its questions are those of its sets.
class TCaseStudyExamRef : public TExamRef
{
public:
    TCaseStudyExamRef();
    ~TCaseStudyExamRef() override;

    int GetQuestionCount() const override;
    int GetQuestionCountForSection(int32_t ASectionID) const override;
    // int32 s, then s blocks: set type byte, header, questions.
    void Scan(TStream& ASourceStream) override;

    int QuestionSetCount() const { return int(FQuestionSets.size()); }
    // Raises ERangeError outside the sets.
    TQuestionSetRef& GetQuestionSetRef(int AIndex) const;
    void AddQuestionSetRef(std::unique_ptr<TQuestionSetRef> AQuestionSetRef);

    // Not computed from the sets; it stays 0.
    int32_t TotalTimeLimit() const { return FTotalTimeLimit; }

private:
    std::vector<std::unique_ptr<TQuestionSetRef>> FQuestionSets;
    int32_t FTotalTimeLimit = 0;
};

// A block of a case-study exam; StreamPos is the position of its set type byte.
class TQuestionSetRef : public TQuestionContainerRef
{
public:
    // The header after the set type byte.
    virtual void ReadSetHeader(TStream& ASourceStream);
    virtual TQuestionSetType GetQuestionSetType() const;
    TQuestionSetType QuestionSetType() const { return GetQuestionSetType(); }

    int32_t TimeLimitMin() const { return FTimeLimitMin; }
    void SetTimeLimitMin(int32_t value) { FTimeLimitMin = value; }

private:
    int32_t FTimeLimitMin = 0;
};

class TTestletRef : public TQuestionSetRef
{
public:
    // Reads the title and passes over the rest of the case material.
    void ReadSetHeader(TStream& ASourceStream) override;
    TQuestionSetType GetQuestionSetType() const override;

    // The position of the testlet's title.
    int64_t CaseStudyDataStreamPos() const { return FCaseStudyDataStreamPos; }
    const QString& Title() const { return FTitle; }

private:
    int64_t FCaseStudyDataStreamPos = 0;
    QString FTitle;
};
