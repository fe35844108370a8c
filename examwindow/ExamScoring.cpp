#include "ExamScoring.h"

#include "foundation/QorStream.h"
#include "platform/Exceptions.h"

#include <climits>

namespace {

// Wide enough for a sum of 32-bit scores times the scale.
__extension__ typedef __int128 TWide;

} // namespace

int32_t RoundRatioHalfEven(int64_t ANumerator, int64_t ADenominator, int64_t AScale)
{
    if (ADenominator <= 0)
        throw ERangeError();
    const TWide numerator = TWide(ANumerator) * AScale;
    TWide quotient = numerator / ADenominator;
    TWide remainder = numerator % ADenominator;
    if (remainder < 0) {
        remainder += ADenominator;
        --quotient;
    }
    const TWide twice = remainder * 2;
    if (twice > ADenominator || (twice == ADenominator && (quotient & 1) != 0))
        ++quotient;
    if (quotient > INT32_MAX)
        return INT32_MAX;
    if (quotient < INT32_MIN)
        return INT32_MIN;
    return int32_t(quotient);
}

int32_t CandidateScore(const std::vector<const TQuestionTableItemCollection*>& ATables)
{
    int64_t earned = 0;
    int64_t complexity = 0;
    for (const TQuestionTableItemCollection* table : ATables) {
        for (int index = 0; index < table->Count(); ++index) {
            const TQuestionTableItem& item = table->QuestionTableItem(index);
            complexity += item.Complexity();
            if (!item.Incomplete())
                earned += item.UserScore();
        }
    }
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
            if (item.SectionID() != entrySection.SectionID())
                continue;
            ++count;
            if (item.IsCorrect())
                ++correct;
        }
        TSectionHistoryItem& row = AHistoryItem.NewSectionHistoryItem();
        row.SetSectionTitle(entrySection.SectionName());
        if (count > 0) {
            row.SetQuestionCount(int32_t(count));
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
    if (AMessage.CaseStudy)
        WriteInteger(int32_t(AMessage.Tables.size()), AStream);
    for (const TQuestionTableItemCollection* table : AMessage.Tables)
        table->SaveToStream(AStream);
    WriteGUID(AMessage.CandidateGUID, AStream);
}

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
