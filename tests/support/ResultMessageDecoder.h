#pragma once

#include "platform/DateTime.h"
#include "platform/Guid.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Reads an attempt's result message back as the testing server would, field
// by field, so that tests check values rather than the writers' output.
// Throws on a short, overlong or malformed message.
struct TDecodedSection {
    QString Title;
    int32_t QuestionCount = 0;
    int32_t PercentCorrect = 0;
};

struct TDecodedHistory {
    QString ExamName;
    QString ExamNumber;
    QString CandidateName;
    TDateTime ExamDate = 0;
    TDateTime ExamTime = 0;
    int32_t ElapsedSec = 0;
    int32_t PassingScore = 0;
    int32_t CandidateScore = 0;
    QString ComputerName;
    QString ExamMD5;
    bool Grade = false;
    bool NotFinish = false;
    std::vector<TDecodedSection> Sections;
    bool FullExamInfo = false;
};

struct TDecodedList {
    int32_t TimeLimitMin = 0;
    int32_t QuestionSetType = 0;
    std::vector<int64_t> StreamPositions;
    std::vector<std::pair<int32_t, int32_t>> RealNumbers;
};

struct TDecodedItem {
    int32_t UserScore = 0;
    int32_t QuestionIndex = 0;
    QString ReviewString;
    bool Incomplete = false;
    bool Marked = false;
    int32_t Complexity = 0;
    std::optional<QByteArray> State;
};

struct TDecodedTable {
    bool Testlet = false;
    std::vector<int32_t> Order;
    std::vector<TDecodedItem> Items;
};

struct TDecodedResult {
    TGUID ExamGUID {};
    TDecodedHistory History;
    QByteArray Entry;
    int32_t FileType = 0;
    int32_t ExamIndex = 0;
    std::vector<TDecodedList> Lists;
    std::optional<int32_t> TableCount;
    std::vector<TDecodedTable> Tables;
    TGUID CandidateGUID {};
};

// AEntry is the exam entry as the launch data carried it; the message must
// repeat it unchanged. A case-study message carries a count of tables.
TDecodedResult DecodeResultMessage(const QByteArray& AMessage, const QByteArray& AEntry, bool ACaseStudy);
