/*
 * Tests the question table item and its collection: the item's defaults, its IsCorrect rule and
 * its saved bytes, then the collection's growth in load order, its counters, its index checks, its
 * saved bytes and the shuffling of its question order. The shuffle takes its random numbers from
 * an injected draw function. Here the draw is scripted, so each order is repeatable and the bound
 * of every call is recorded and checked.
 */
#include "examwindow/QuestionTableItem.h"
#include "platform/Exceptions.h"
#include "tests/support/Bytes.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A fresh stream means the returned bytes are only the item's own record.
QByteArray Saved(const TQuestionTableItem& item)
{
    TMemoryStream stream;
    item.SaveToStream(stream);
    return stream.Bytes();
}

QByteArray Saved(const TQuestionTableItemCollection& collection)
{
    TMemoryStream stream;
    collection.SaveToStream(stream);
    return stream.Bytes();
}

// The state stream lives on the heap and is handed over as a unique_ptr, so SetState takes
// ownership of it.
std::unique_ptr<TMemoryStream> StateOf(const QByteArray& bytes)
{
    return std::make_unique<TMemoryStream>(bytes);
}

// Hands out the scripted draws and records the bound of each.
struct TScriptedDraw
{
    // The values to return, one per call, in order.
    std::vector<int> Draws;
    // The bound passed to each call, in call order, for comparison with the expected bounds.
    std::vector<int> Bounds;

    // The lambda captures this, so the TScriptedDraw must outlive the shuffle that calls it. The
    // n-th call returns Draws[n-1], and at() throws std::out_of_range if the shuffle draws more
    // often than scripted.
    TRandomDraw Draw()
    {
        return [this](int bound) {
            Bounds.push_back(bound);
            return Draws.at(Bounds.size() - 1);
        };
    }
};

// Items whose QuestionIndex is 10 plus their load position.
void AddItems(TQuestionTableItemCollection& collection, int count)
{
    // Offsetting by 10 keeps each QuestionIndex distinct from every order position, so a test can
    // read back which loaded item sits at each ordered slot.
    for (int i = 0; i < count; ++i)
        collection.NewQuestionTableItem().SetQuestionIndex(10 + i);
}

} // namespace

TEST(QuestionTableItem, NewItemDefaults)
{
    // Apart from zeros and an empty text, a new item starts incomplete, unmarked, with no state
    // and in vsQuestion view.
    const TQuestionTableItem item;
    EXPECT_EQ(item.QuestionType(), 0);
    EXPECT_EQ(item.ExamIndex(), 0);
    EXPECT_EQ(item.BlockIndex(), 0);
    EXPECT_EQ(item.QuestionIndex(), 0);
    EXPECT_EQ(item.SectionID(), 0);
    EXPECT_EQ(item.Complexity(), 0);
    EXPECT_EQ(item.UserScore(), 0);
    EXPECT_TRUE(item.ReviewString().isEmpty());
    EXPECT_TRUE(item.Incomplete());
    EXPECT_FALSE(item.Marked());
    EXPECT_EQ(item.State(), nullptr);
    EXPECT_EQ(item.ViewState(), vsQuestion);
}

TEST(QuestionTableItem, IsCorrectExactlyWhenTheScoreIsTheComplexity)
{
    struct Row
    {
        const char* name;
        int32_t score;
        int32_t complexity;
        bool correct;
    };
    // An item is correct exactly when its score equals its complexity, so a score of 0 out of 0
    // counts as correct.
    const Row rows[] = {
        { "NoPointsToEarn", 0, 0, true },
        { "AllPoints", 5, 5, true },
        { "PartOfThePoints", 3, 5, false },
        { "Nothing", 0, 5, false },
    };
    for (const Row& row : rows) {
        TQuestionTableItem item;
        item.SetUserScore(row.score);
        item.SetComplexity(row.complexity);
        EXPECT_EQ(item.IsCorrect(), row.correct) << row.name;
    }
}

TEST(QuestionTableItem, RecordGoldenBytes)
{
    struct Row
    {
        const char* name;
        std::function<void(TQuestionTableItem&)> fill;
        const char* bytes;
    };
    // The first row also sets fields outside the record, so its bytes prove those fields are not
    // saved; the NeverShown and EmptyState rows differ only in the state, showing that no state
    // and an empty state stream are saved differently.
    const Row rows[] = {
        { "AnsweredWithState",
          [](TQuestionTableItem& item) {
              item.SetUserScore(5);
              item.SetQuestionIndex(2);
              item.SetReviewString(QStringLiteral("AC"));
              item.SetIncomplete(false);
              item.SetMarked(true);
              item.SetComplexity(5);
              item.SetState(StateOf(HexBytes("01 02 03")));
              // Not part of the record.
              item.SetQuestionType(8);
              item.SetExamIndex(3);
              item.SetBlockIndex(1);
              item.SetSectionID(7);
              item.SetViewState(vsCaseStudyQuestion);
          },
          "05 00 00 00 02 00 00 00 04 00 00 00 FF FF 41 43 00 01 05 00 00 00 01 03 00 00 00 01 02 03" },
        { "NeverShown", [](TQuestionTableItem& item) { item.SetComplexity(2); },
          "00 00 00 00 00 00 00 00 00 00 00 00 01 00 02 00 00 00 00" },
        { "EmptyState", [](TQuestionTableItem& item) { item.SetState(StateOf({})); },
          "00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 00 00 01 00 00 00 00" },
        { "NonAsciiReviewText", [](TQuestionTableItem& item) { item.SetReviewString(QStringLiteral("Ж")); },
          "00 00 00 00 00 00 00 00 04 00 00 00 FF FF D0 96 01 00 00 00 00 00 00" },
    };
    for (const Row& row : rows) {
        TQuestionTableItem item;
        row.fill(item);
        EXPECT_EQ(Saved(item), HexBytes(row.bytes)) << row.name;
    }
}

TEST(QuestionTableItemCollection, GrowsInLoadOrderAndCounts)
{
    TQuestionTableItemCollection collection;
    EXPECT_FALSE(collection.Testlet());
    EXPECT_EQ(collection.TimeLimit(), 0);
    AddItems(collection, 3);
    EXPECT_EQ(collection.Count(), 3);
    // New items extend QuestionOrder as the identity order, so the ordered and load-position
    // accessors return the same objects until a shuffle.
    EXPECT_EQ(collection.QuestionOrder(), (TIntArray { 0, 1, 2 }));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(&collection.QuestionTableItem(i), &collection.QuestionTableWithOutOrder(i)) << i;
    collection.QuestionTableWithOutOrder(0).SetIncomplete(false);
    collection.QuestionTableWithOutOrder(1).SetMarked(true);
    collection.QuestionTableWithOutOrder(2).SetMarked(true);
    // Items start incomplete, so completing one of three leaves 2; marking two of three gives 2.
    EXPECT_EQ(collection.IncompleteCount(), 2);
    EXPECT_EQ(collection.MarkedCount(), 2);
    for (const int index : { -1, 3 }) {
        EXPECT_THROW(collection.QuestionTableItem(index), ERangeError) << index;
        EXPECT_THROW(collection.QuestionTableWithOutOrder(index), ERangeError) << index;
    }

    // Clear empties both the items and the order, so the next addition starts the order again at
    // 0.
    collection.Clear();
    EXPECT_EQ(collection.Count(), 0);
    EXPECT_TRUE(collection.QuestionOrder().empty());
    EXPECT_EQ(collection.IncompleteCount(), 0);
    AddItems(collection, 1);
    EXPECT_EQ(collection.QuestionOrder(), (TIntArray { 0 }));
}

TEST(QuestionTableItemCollection, RandomizeOrder)
{
    struct Row
    {
        const char* name;
        bool testlet;
        int items;
        std::vector<int> draws;
        std::vector<int> bounds;
        TIntArray order;
    };
    // Worked trace for WholeList: drawing 2 of bound 3 places item 2, drawing 0 of bound 2 places
    // item 0, and the last draw of bound 1 places item 1, giving 2, 0, 1. In a testlet the first
    // two positions stay fixed and only the rest are drawn: five items give bounds 3, 2, 1, and
    // two or fewer items draw nothing.
    const Row rows[] = {
        { "WholeList", false, 3, { 2, 0, 0 }, { 3, 2, 1 }, { 2, 0, 1 } },
        { "TestletKeepsItsPages", true, 5, { 1, 1, 0 }, { 3, 2, 1 }, { 0, 1, 3, 4, 2 } },
        { "TestletOfOneQuestion", true, 3, { 0 }, { 1 }, { 0, 1, 2 } },
        { "TestletOfItsPagesOnly", true, 2, {}, {}, { 0, 1 } },
        { "EmptyTestlet", true, 0, {}, {}, {} },
    };
    for (const Row& row : rows) {
        TQuestionTableItemCollection collection;
        collection.SetTestlet(row.testlet);
        AddItems(collection, row.items);
        TScriptedDraw draw { row.draws, {} };
        // Every random choice comes from the passed function, so the scripted draws fully fix the
        // resulting order.
        collection.RandomizeOrder(draw.Draw());
        EXPECT_EQ(draw.Bounds, row.bounds) << row.name;
        EXPECT_EQ(collection.QuestionOrder(), row.order) << row.name;
        for (int i = 0; i < row.items; ++i)
            EXPECT_EQ(collection.QuestionTableItem(i).QuestionIndex(), 10 + row.order[size_t(i)]) << row.name;
    }
}

TEST(QuestionTableItemCollection, RecordGoldenBytes)
{
    TQuestionTableItemCollection empty;
    // The two empty records differ only in their first byte when the testlet flag is set.
    EXPECT_EQ(Saved(empty), HexBytes("00 00 00 00 00"));
    empty.SetTestlet(true);
    EXPECT_EQ(Saved(empty), HexBytes("01 00 00 00 00"));

    TQuestionTableItemCollection testlet;
    testlet.SetTestlet(true);
    AddItems(testlet, 5);
    TScriptedDraw draw { { 1, 1, 0 }, {} };
    // This is the same shuffle as the TestletKeepsItsPages row; the saved bytes hold the order
    // array, then each item in shuffled order rather than load order.
    testlet.RandomizeOrder(draw.Draw());
    EXPECT_EQ(Saved(testlet), HexBytes("01 05 00 00 00"
                                       "00 00 00 00 01 00 00 00 03 00 00 00 04 00 00 00 02 00 00 00"
                                       "00 00 00 00 0A 00 00 00 00 00 00 00 01 00 00 00 00 00 00"
                                       "00 00 00 00 0B 00 00 00 00 00 00 00 01 00 00 00 00 00 00"
                                       "00 00 00 00 0D 00 00 00 00 00 00 00 01 00 00 00 00 00 00"
                                       "00 00 00 00 0E 00 00 00 00 00 00 00 01 00 00 00 00 00 00"
                                       "00 00 00 00 0C 00 00 00 00 00 00 00 01 00 00 00 00 00 00"));
}
