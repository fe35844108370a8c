#pragma once

#include "foundation/QorType.h"
#include "platform/Stream.h"

#include <cstdint>
#include <memory>
#include <vector>

// The questions the server put into an attempt. The lists come in the
// launch reply and go back, unchanged, in the result message.

// One question of the attempt.
class TQuestionsListItem
{
public:
    // Where the question record stands in the exam file on the server.
    int64_t StreamPos() const { return FStreamPos; }
    void SetStreamPos(int64_t value) { FStreamPos = value; }
    // The numbers of the exam and of the question inside the exam file.
    int32_t RealExamNumber() const { return FRealExamNumber; }
    void SetRealExamNumber(int32_t value) { FRealExamNumber = value; }
    int32_t RealQuestionNumber() const { return FRealQuestionNumber; }
    void SetRealQuestionNumber(int32_t value) { FRealQuestionNumber = value; }

private:
    int64_t FStreamPos = 0;
    int32_t FRealExamNumber = 0;
    int32_t FRealQuestionNumber = 0;
};

// One case-study set or one part of a standard exam. The record: a reserved
// block, the time limit, the question count N, the set type as int32, N
// stream positions, then a sized block of N number pairs followed by a
// reserved block.
class TQuestionsList
{
public:
    // The record of a list without questions whose numbers block is empty.
    static constexpr int64_t kMinRecordSize = 5 * 4;

    TQuestionsList();
    ~TQuestionsList();
    TQuestionsList(const TQuestionsList&) = delete;
    TQuestionsList& operator=(const TQuestionsList&) = delete;

    // A question count or numbers block the remaining bytes contradict is a
    // format error. A negative count reads no questions; a numbers block of
    // length 0 or less leaves their numbers 0.
    void ReadFromStream(TStream& AStream);
    void WriteToStream(TStream& AStream) const;

    TQuestionsListItem& NewQuestion();
    int Count() const { return int(FQuestions.size()); }
    // ERangeError outside the questions.
    TQuestionsListItem& Questions(int AIndex) const;

    // Minutes.
    int32_t TimeLimitMin() const { return FTimeLimitMin; }
    void SetTimeLimitMin(int32_t value) { FTimeLimitMin = value; }
    TQuestionSetType QuestionSetType() const { return FQuestionSetType; }
    void SetQuestionSetType(TQuestionSetType value) { FQuestionSetType = value; }

private:
    int32_t FTimeLimitMin = 0;
    TQuestionSetType FQuestionSetType = qstQuestionSet;
    std::vector<std::unique_ptr<TQuestionsListItem>> FQuestions;
};

// All question lists of an attempt. The record: a reserved block, the file
// type and the exam index as int32, the list count, the lists, and a
// reserved block.
class TExamQuestionLists
{
public:
    TExamQuestionLists();
    ~TExamQuestionLists();
    TExamQuestionLists(const TExamQuestionLists&) = delete;
    TExamQuestionLists& operator=(const TExamQuestionLists&) = delete;

    // Appends the lists read to those already held.
    void ReadFromStream(TStream& AStream);
    void WriteToStream(TStream& AStream) const;

    TQuestionsList& NewQuestionsList();
    void Clear();
    int Count() const { return int(FQuestionLists.size()); }
    // ERangeError outside the lists.
    TQuestionsList& QuestionLists(int AIndex) const;

    // Index of the exam inside the exam file.
    int32_t ExamIndex() const { return FExamIndex; }
    void SetExamIndex(int32_t value) { FExamIndex = value; }
    TQorFileType QorFileType() const { return FQorFileType; }
    void SetQorFileType(TQorFileType value) { FQorFileType = value; }

private:
    int32_t FExamIndex = 0;
    TQorFileType FQorFileType = qftStandard;
    std::vector<std::unique_ptr<TQuestionsList>> FQuestionLists;
};
