/*
 * Checks exam scoring against small hand-built item tables: the whole-candidate score, per-section
 * history rows and the countdown timer. Table turns (complexity, user score, incomplete, section)
 * tuples into a TQuestionTableItemCollection that CandidateScore and AddSectionRows read, while
 * the timer cases feed each tick's ElapsedSec back into NextTimerTick, starting from zero.
 */
#include "examwindow/ExamScoring.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

namespace {

// Each tuple becomes one item in input order; the collection is returned by unique_ptr so tests
// can pass raw pointers to CandidateScore and keep ownership.
std::unique_ptr<TQuestionTableItemCollection> Table(
    const std::vector<std::tuple<int32_t, int32_t, bool, int32_t>>& items)
{
    auto table = std::make_unique<TQuestionTableItemCollection>();
    for (const auto& [complexity, userScore, incomplete, section] : items) {
        TQuestionTableItem& item = table->NewQuestionTableItem();
        item.SetComplexity(complexity);
        item.SetUserScore(userScore);
        item.SetIncomplete(incomplete);
        item.SetSectionID(section);
    }
    return table;
}

TEST(CandidateScoreTest, CountsAnsweredItemsAgainstAllComplexity)
{
    const auto answered = Table({ { 8, 1, false, 1 }, { 8, 0, false, 1 } });
    // The expected values fit the sum of user scores over the sum of complexity, scaled to 1000
    // and truncated: here 1 of 16 gives 62.
    EXPECT_EQ(CandidateScore({ answered.get() }), 62);
    const auto incomplete = Table({ { 8, 8, true, 1 }, { 8, 8, false, 1 } });
    // The incomplete item's score of 8 is left out but its complexity still counts, so 8 of 16
    // gives 500.
    EXPECT_EQ(CandidateScore({ incomplete.get() }), 500);
    const auto worthless = Table({ { 0, 0, true, 1 }, { 0, 0, false, 1 } });
    // A total complexity of zero must yield 0 rather than a division by zero.
    EXPECT_EQ(CandidateScore({ worthless.get() }), 0);
    // Scores and complexity add up across both tables: (1+0+0+8) over 32 gives 281.
    EXPECT_EQ(CandidateScore({ answered.get(), incomplete.get() }), 281);
}

TEST(SectionRowsTest, CountsEachSectionOfTheEntryAndLeavesAnEmptyOneAtZero)
{
    TExamListItem entry;
    for (const auto& [id, name] : { std::pair(1, "Net"), std::pair(2, "Empty") }) {
        auto section = std::make_unique<TSectionItem>();
        section->SetSectionID(id);
        section->SetSectionName(QString::fromLatin1(name));
        entry.AddSection(std::move(section));
    }
    std::vector<std::tuple<int32_t, int32_t, bool, int32_t>> items;
    // Fifteen of the 24 section-1 items score their full complexity of 2 and nine score 1; the
    // expected 62 matches 15 of 24 fully right items, not 39 of 48 points.
    for (int index = 0; index < 24; ++index)
        items.emplace_back(2, index < 15 ? 2 : 1, false, 1);
    // Section 7 is not in the entry, so this item must count toward neither row.
    items.emplace_back(3, 0, true, 7);
    const auto table = Table(items);
    TQorHistoryItem record;
    AddSectionRows(record, entry, *table);
    ASSERT_EQ(record.SectionHistoryItemCount(), 2);
    EXPECT_EQ(record.GetSectionHistoryItem(0).SectionTitle(), QStringLiteral("Net"));
    EXPECT_EQ(record.GetSectionHistoryItem(0).QuestionCount(), 24);
    EXPECT_EQ(record.GetSectionHistoryItem(0).PercentCorrect(), 62);
    // Section 2 has no items, and its percent stays 0 instead of dividing by zero.
    EXPECT_EQ(record.GetSectionHistoryItem(1).QuestionCount(), 0);
    EXPECT_EQ(record.GetSectionHistoryItem(1).PercentCorrect(), 0);
}

struct TTimerRow {
    const char* Name;
    int LimitSec;
    int Ticks;
    bool Expired;
    int Remaining;
    bool Short;
};

class TimerTickTest : public ::testing::TestWithParam<TTimerRow> { };

TEST_P(TimerTickTest, CountsDownAndExpiresOnTheTickAfterTheLimit)
{
    const TTimerRow& row = GetParam();
    int elapsed = 0;
    TTimerTick tick;
    for (int count = 0; count < row.Ticks; ++count) {
        tick = NextTimerTick(elapsed, row.LimitSec);
        // Expiry may come only on the row's last tick; an earlier one fails the case.
        if (tick.Expired) {
            ASSERT_EQ(count + 1, row.Ticks);
        }
        elapsed = tick.ElapsedSec;
    }
    EXPECT_EQ(tick.Expired, row.Expired);
    if (!row.Expired) {
        EXPECT_EQ(tick.RemainingSec, row.Remaining);
        EXPECT_EQ(TimeRemainingIsShort(tick.RemainingSec), row.Short);
    }
}

// A limit of 60 counts down to 0 on tick 60 and expires on tick 61; for 240, 181 left is not short
// and 180 is, so the short threshold is 180 inclusive.
const TTimerRow kTimerRows[] = {
    { "MinuteAfterFirstTick", 60, 1, false, 59, true },
    { "MinuteAtLastSecond", 60, 60, false, 0, true },
    { "MinuteExpiresOnTick61", 60, 61, true, 0, true },
    { "FourMinutesNotYetRed", 240, 59, false, 181, false },
    { "FourMinutesRedAtThreeLeft", 240, 60, false, 180, true },
    { "ZeroLimitExpiresOnFirstTick", 0, 1, true, 0, true },
};

INSTANTIATE_TEST_SUITE_P(Rows, TimerTickTest, ::testing::ValuesIn(kTimerRows),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(TimerTickTest, LimitShowsRedFromTheStartAtOneMinute)
{
    EXPECT_TRUE(TimeRemainingIsShort(60));
    EXPECT_FALSE(TimeRemainingIsShort(181));
}

} // namespace
