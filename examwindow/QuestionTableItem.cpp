/*
 * Keeps the items of one list in load order and beside them an order array in which entry i is the
 * load position of the item shown at display position i. Every display-position accessor and the
 * saved record go through that array, so the server receives the items as the candidate saw them.
 * NewQuestionTableItem appends to both arrays and Clear empties both, so they always have the same
 * length. RandomizeOrder permutes only the order array and leaves the items where they were
 * loaded.
 */
#include "QuestionTableItem.h"

#include "foundation/QorStream.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <climits>

TQuestionTableItem::TQuestionTableItem() = default;
TQuestionTableItem::~TQuestionTableItem() = default;

void TQuestionTableItem::SaveToStream(TStream& AStream) const
{
    // The field order here is the record the server reads. The has-state flag comes before State
    // so the reader knows whether a sized block follows; an item never left writes false and
    // nothing after it.
    WriteInteger(FUserScore, AStream);
    WriteInteger(FQuestionIndex, AStream);
    WriteString(FReviewString, AStream);
    WriteBoolean(FIncomplete, AStream);
    WriteBoolean(FMarked, AStream);
    WriteInteger(FComplexity, AStream);
    WriteBoolean(FState != nullptr, AStream);
    if (FState)
        WriteStream(*FState, AStream);
}

TQuestionTableItemCollection::TQuestionTableItemCollection() = default;
TQuestionTableItemCollection::~TQuestionTableItemCollection() = default;

TQuestionTableItem& TQuestionTableItemCollection::NewQuestionTableItem()
{
    // The cap keeps the new load position representable as an int32 entry of the order array.
    if (FQuestionTable.size() >= size_t(INT32_MAX))
        throw ERangeError();
    FQuestionTable.push_back(std::make_unique<TQuestionTableItem>());
    // The new item is shown last: after three calls the order is 0, 1, 2.
    FQuestionOrder.push_back(int32_t(FQuestionTable.size() - 1));
    return *FQuestionTable.back();
}

void TQuestionTableItemCollection::Clear()
{
    FQuestionTable.clear();
    FQuestionOrder.clear();
}

TQuestionTableItem& TQuestionTableItemCollection::QuestionTableItem(int AIndex) const
{
    if (AIndex < 0 || AIndex >= Count())
        throw ERangeError();
    // Display position maps through the order: with order {2, 0, 1}, index 0 returns the item
    // loaded third.
    return *FQuestionTable[size_t(FQuestionOrder[size_t(AIndex)])];
}

TQuestionTableItem& TQuestionTableItemCollection::QuestionTableWithOutOrder(int AIndex) const
{
    // The same bound as for display positions holds, because the order array and the table always
    // have equal length.
    if (AIndex < 0 || AIndex >= Count())
        throw ERangeError();
    return *FQuestionTable[size_t(AIndex)];
}

int TQuestionTableItemCollection::IncompleteCount() const
{
    // Counted over the whole table; the display order does not change the result.
    return int(std::count_if(
        FQuestionTable.begin(), FQuestionTable.end(), [](const auto& item) { return item->Incomplete(); }));
}

int TQuestionTableItemCollection::MarkedCount() const
{
    return int(
        std::count_if(FQuestionTable.begin(), FQuestionTable.end(), [](const auto& item) { return item->Marked(); }));
}

void TQuestionTableItemCollection::RandomizeOrder(const TRandomDraw& ADraw)
{
    if (!FTestlet) {
        ShuffleIntArray(FQuestionOrder, ADraw);
        return;
    }
    // Example: order {0, 1, 2, 3, 4} shuffles only {2, 3, 4} and writes it back from position 2;
    // with two or fewer entries there is nothing to shuffle.
    constexpr size_t kFixedPages = 2;
    if (FQuestionOrder.size() <= kFixedPages)
        return;
    TIntArray questions(FQuestionOrder.begin() + kFixedPages, FQuestionOrder.end());
    ShuffleIntArray(questions, ADraw);
    std::copy(questions.begin(), questions.end(), FQuestionOrder.begin() + kFixedPages);
}

void TQuestionTableItemCollection::SaveToStream(TStream& AStream) const
{
    WriteBoolean(FTestlet, AStream);
    // The order goes out before the items so that a reader can map each saved item back to its
    // load position.
    WriteInteger(int32_t(Count()), AStream);
    for (const int32_t index : FQuestionOrder)
        WriteInteger(index, AStream);
    for (int i = 0; i < Count(); ++i)
        QuestionTableItem(i).SaveToStream(AStream);
}
