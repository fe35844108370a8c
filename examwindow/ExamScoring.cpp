/*
 * Computes an attempt's results and writes them out: the overall score from the question tables,
 * one history row per exam section, the result message written to a stream, and one step of the
 * exam count-down. The functions share no state. Each reads only its arguments, and
 * WriteResultMessage writes the message's parts in a fixed order.
 */
#include "ExamScoring.h"

#include "foundation/QorRoutine.h"
#include "foundation/QorStream.h"

int32_t CandidateScore(const std::vector<const TQuestionTableItemCollection*>& ATables)
{
    // Sums are kept in 64 bits so that the scores and complexities of many items add up without
    // overflow before the ratio is taken.
    int64_t earned = 0;
    int64_t complexity = 0;
    for (const TQuestionTableItemCollection* table : ATables) {
        for (int index = 0; index < table->Count(); ++index) {
            const TQuestionTableItem& item = table->QuestionTableItem(index);
            complexity += item.Complexity();
            // An incomplete item still adds its complexity but earns nothing, so it lowers the
            // score. For example, 10 earned against a total complexity of 20 gives 500.
            if (!item.Incomplete())
                earned += item.UserScore();
        }
    }
    // With no tables, or with complexities that add up to zero or less, the score is 0 and no
    // division is done.
    if (complexity <= 0)
        return 0;
    return RoundRatioHalfEven(earned, complexity, 1000);
}

void AddSectionRows(TQorHistoryItem& AHistoryItem, const TExamListItem& AEntry,
    const TQuestionTableItemCollection& ATable)
{
    for (int section = 0; section < AEntry.SectionsCount(); ++section) {
        const TSectionItem& entrySection = AEntry.GetExamSection(section);
        int64_t count = 0;
        int64_t correct = 0;
        for (int index = 0; index < ATable.Count(); ++index) {
            const TQuestionTableItem& item = ATable.QuestionTableItem(index);
            // Items are matched to sections by section ID. An item whose ID matches none of the
            // entry's sections is counted in no row.
            if (item.SectionID() != entrySection.SectionID())
                continue;
            ++count;
            if (item.IsCorrect())
                ++correct;
        }
        TSectionHistoryItem& row = AHistoryItem.NewSectionHistoryItem();
        row.SetSectionTitle(entrySection.SectionName());
        // A section with no items still gets a row with its title, but its question count and
        // percent are left as they are, which avoids dividing by zero.
        if (count > 0) {
            row.SetQuestionCount(int32_t(count));
            // For example, 2 correct of 3 gives 200/3 = 66.7, rounded to 67.
            row.SetPercentCorrect(RoundRatioHalfEven(correct, count, 100));
        }
    }
}

void WriteResultMessage(const TResultMessage& AMessage, TStream& AStream)
{
    WriteGUID(AMessage.ExamGUID, AStream);
    AMessage.HistoryItem->WriteToStream(AStream);
    AMessage.Entry->SaveToStream(AStream);
    AMessage.QuestionLists->WriteToStream(AStream);
    // Only a case-study exam writes the table count before its tables.
    if (AMessage.CaseStudy)
        WriteInteger(int32_t(AMessage.Tables.size()), AStream);
    for (const TQuestionTableItemCollection* table : AMessage.Tables)
        table->SaveToStream(AStream);
    WriteGUID(AMessage.CandidateGUID, AStream);
}

// At or past the limit the tick is expired, keeps the elapsed time unchanged and leaves the
// remaining time at 0. Otherwise it counts one second: elapsed 59 with a limit of 60 gives elapsed
// 60, remaining 0, not yet expired. The next tick then expires.
TTimerTick NextTimerTick(int AElapsedSec, int ATimeLimitSec)
{
    TTimerTick tick;
    if (AElapsedSec >= ATimeLimitSec) {
        tick.Expired = true;
        tick.ElapsedSec = AElapsedSec;
        return tick;
    }
    tick.ElapsedSec = AElapsedSec + 1;
    tick.RemainingSec = ATimeLimitSec - tick.ElapsedSec;
    return tick;
}

bool TimeRemainingIsShort(int ASeconds)
{
    return ASeconds <= 180;
}
