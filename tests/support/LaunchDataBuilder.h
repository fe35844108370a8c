#pragma once

#include "tests/support/ExamDataBuilder.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

// The exam data of a launch reply as it follows the attempt GUID: the exam
// entry, the file properties (layout 11), the description when given, the
// question lists, then per list the testlet record (testlet sets only) and
// its questions.
//
//   QByteArray data = TLaunchDataBuilder(TExamEntryBuilder().Settings(0))
//       .List().Question(TQuestionBuilder(qtFillInTheBlank).Answers({ "x" }), 0, 16)
//       .Bytes();
//
// A case-study entry (TExamEntryBuilder::CaseStudy) makes a case-study exam:
// List gives a plain set, Testlet a testlet set.
class TLaunchDataBuilder {
public:
    explicit TLaunchDataBuilder(const TExamEntryBuilder& entry);

    TLaunchDataBuilder& Properties(const TFilePropertiesBuilder& properties);
    // A scrambled sized block; the entry needs settings bit 7 for it to be read.
    TLaunchDataBuilder& Description(const QByteArray& document);
    TLaunchDataBuilder& List(int32_t timeLimit = 0);
    TLaunchDataBuilder& Testlet(const TTestletBuilder& testlet, int32_t timeLimit = 0);
    // Into the last list, with the numbers of the question in the exam file.
    TLaunchDataBuilder& Question(const TQuestionBuilder& question, int32_t realExam = 0, int32_t realQuestion = 0);
    // Record bytes as they are, from the type byte on.
    TLaunchDataBuilder& RawQuestion(const QByteArray& record, int32_t realExam = 0, int32_t realQuestion = 0);

    QByteArray Bytes() const;

private:
    struct TListSpec {
        int32_t TimeLimit = 0;
        bool Testlet = false;
        QByteArray SetRecord;
        std::vector<QByteArray> Questions;
        std::vector<std::pair<int32_t, int32_t>> Numbers;
    };

    QByteArray FEntry;
    bool FCaseStudy = false;
    QByteArray FProperties;
    QByteArray FDescription;
    std::vector<TListSpec> FLists;
};
