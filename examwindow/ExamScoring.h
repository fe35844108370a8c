#pragma once

#include "examdoc/ExamListContainer.h"
#include "examwindow/QorHistoryItem.h"
#include "examwindow/QorQuestionsList.h"
#include "examwindow/QuestionTableItem.h"
#include "platform/Guid.h"
#include "platform/Stream.h"

#include <cstdint>
#include <vector>

// The attempt's score on the scale 0 to 1000: the user scores of the items
// that are not incomplete against the complexities of all items; 0 without
// any complexity.
int32_t CandidateScore(const std::vector<const TQuestionTableItemCollection*>& ATables);

// One row per section of the entry, in its order, counting the items of the
// table that belong to it and the share of them answered right.
void AddSectionRows(TQorHistoryItem& AHistoryItem, const TExamListItem& AEntry,
    const TQuestionTableItemCollection& ATable);

// The message that carries an attempt's results to the testing server. A
// standard exam has one table and writes no count before it.
struct TResultMessage {
    TGUID ExamGUID {};
    TQorHistoryItem* HistoryItem = nullptr;
    const TExamListItem* Entry = nullptr;
    const TExamQuestionLists* QuestionLists = nullptr;
    bool CaseStudy = false;
    std::vector<const TQuestionTableItemCollection*> Tables;
    TGUID CandidateGUID {};
};

void WriteResultMessage(const TResultMessage& AMessage, TStream& AStream);

// What one tick of the count-down does: either it counts one more second,
// or the time is over.
struct TTimerTick {
    bool Expired = false;
    int ElapsedSec = 0;
    int RemainingSec = 0;
};

TTimerTick NextTimerTick(int AElapsedSec, int ATimeLimitSec);

// The remaining time shows in red from three minutes on.
bool TimeRemainingIsShort(int ASeconds);
