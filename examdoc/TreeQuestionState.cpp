/*
 * Writes and reads the saved-state blobs of the tree questions, cleans stored indexes against the
 * question's item and node counts, and scores the cleaned answers. The writer and reader follow
 * the same order per layout, so a blob must be read with the layout it was written with. The
 * Within functions drop or fill indexes before the view or the scorers see them, and all three
 * scorers end in Score.
 */
#include "TreeQuestionState.h"

#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorRoutine.h"
#include "foundation/QorStream.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace {

// Marks an item placed under no node, and an item without a right node during scoring.
constexpr int32_t kNone = -1;

bool Names(int32_t index, size_t count)
{
    // Checking for negative first keeps the unsigned cast from turning -1 into a huge index:
    // Names(-1, 5) and Names(5, 5) are false, Names(4, 5) is true.
    return index >= 0 && size_t(index) < count;
}

// Indexes naming no item dropped, repeats kept.
TIntArray ItemsNamedWithin(size_t itemCount, const TIntArray& list)
{
    TIntArray items;
    std::copy_if(list.begin(), list.end(), std::back_inserter(items),
        [itemCount](int32_t item) { return Names(item, itemCount); });
    return items;
}

TIntArray Sorted(TIntArray values)
{
    std::sort(values.begin(), values.end());
    return values;
}

void WriteList(const TIntArray& values, TStream& stream)
{
    // The count comes first as an int32, the form ReadList expects.
    WriteInteger(int32_t(values.size()), stream);
    for (const int32_t value : values)
        WriteInteger(value, stream);
}

// A count of int32 entries held against what the blob still holds.
TIntArray ReadList(TStream& stream)
{
    const int32_t count = ReadInteger(stream);
    // Dividing keeps a huge count from overflowing: with 10 bytes left at most 2 entries fit. The
    // refusal comes before the vector is sized, and the EReadError becomes nullopt in
    // ReadTreeAnswerState.
    if (count < 0 || count > stream.Remaining() / int64_t(sizeof(int32_t)))
        throw EReadError();
    TIntArray values(size_t(count), 0);
    for (int32_t& value : values)
        value = ReadInteger(stream);
    return values;
}

// max(n, 0) / a of the complexity level, halves to even; all of it for a = 0.
int32_t Score(int64_t n, int64_t a, int32_t complexityLevel)
{
    // With nothing to earn the full level is given; otherwise a negative n counts as 0, so n = 3,
    // a = 4 and level 10 give 7.5, which rounds to 8.
    if (a == 0)
        return complexityLevel;
    return RoundRatioHalfEven(std::max<int64_t>(n, 0), a, complexityLevel);
}

} // namespace

TTreeAnswerLayout TreeAnswerLayout(TQuestionType questionType, TDragDropType dragDropType, bool reorderOnly)
{
    // Build-list questions choose by reorderOnly; every other type chooses by drag-drop type, and
    // only dtMultiplyInstance gives MultiplyInstance.
    if (questionType == qtBuildListAndReorder)
        return reorderOnly ? TTreeAnswerLayout::ReorderOnly : TTreeAnswerLayout::BuildList;
    return dragDropType == dtMultiplyInstance ? TTreeAnswerLayout::MultiplyInstance
                                              : TTreeAnswerLayout::SingleInstance;
}

void WriteTreeAnswerState(TTreeAnswerLayout layout, const TTreeAnswerState& state, TStream& stream)
{
    if (layout == TTreeAnswerLayout::MultiplyInstance) {
        WriteInteger(int32_t(state.ItemsOfNode.size()), stream);
        for (const TIntArray& items : state.ItemsOfNode)
            WriteList(items, stream);
    } else {
        WriteList(state.Entries, stream);
    }
    // Reorder-only has a single list and so no target focus; this order must match
    // ReadTreeAnswerState.
    if (layout != TTreeAnswerLayout::ReorderOnly)
        WriteInteger(state.TargetFocus, stream);
    WriteInteger(state.SourceFocus, stream);
    WriteBoolean(state.WasActivity, stream);
}

std::optional<TTreeAnswerState> ReadTreeAnswerState(TTreeAnswerLayout layout, TStream& stream)
{
    // Reads from the start whatever the current position, so a stream just written can be passed
    // straight in.
    stream.SetPosition(0);
    try {
        TTreeAnswerState state;
        if (layout == TTreeAnswerLayout::MultiplyInstance) {
            // Every node's list takes at least its count.
            const int32_t nodes = ReadInteger(stream);
            // Each node list takes at least its own 4-byte count, so more nodes than Remaining / 4
            // cannot be held; refused before the resize allocates.
            if (nodes < 0 || nodes > stream.Remaining() / int64_t(sizeof(int32_t)))
                return std::nullopt;
            state.ItemsOfNode.resize(size_t(nodes));
            for (TIntArray& items : state.ItemsOfNode)
                items = ReadList(stream);
        } else {
            state.Entries = ReadList(stream);
        }
        if (layout != TTreeAnswerLayout::ReorderOnly)
            state.TargetFocus = ReadInteger(stream);
        state.SourceFocus = ReadInteger(stream);
        state.WasActivity = ReadBoolean(stream);
        return state;
    } catch (const EReadError&) {
        return std::nullopt;
    }
}

TIntArray NodeOfItemWithin(size_t itemCount, size_t nodeCount, const TIntArray& entries)
{
    // With 3 items, 2 nodes and entries {1, 5}: item 0 gets 1, item 1 gets -1 because 5 names no
    // node, and item 2 stays -1 for lack of an entry.
    TIntArray nodeOfItem(itemCount, kNone);
    for (size_t i = 0; i < std::min(itemCount, entries.size()); ++i)
        if (Names(entries[i], nodeCount))
            nodeOfItem[i] = entries[i];
    return nodeOfItem;
}

std::vector<TIntArray> ItemsOfNodeWithin(size_t nodeCount, size_t itemCount, const std::vector<TIntArray>& lists)
{
    std::vector<TIntArray> itemsOfNode(nodeCount);
    // Nodes beyond the stored lists keep the empty lists they were built with.
    for (size_t j = 0; j < std::min(nodeCount, lists.size()); ++j)
        itemsOfNode[j] = ItemListWithin(itemCount, lists[j]);
    return itemsOfNode;
}

std::vector<TIntArray> CorrectItemsOfNodeWithin(
    size_t nodeCount, size_t itemCount, const std::vector<TIntArray>& lists)
{
    std::vector<TIntArray> itemsOfNode(nodeCount);
    for (size_t j = 0; j < std::min(nodeCount, lists.size()); ++j)
        itemsOfNode[j] = ItemsNamedWithin(itemCount, lists[j]);
    return itemsOfNode;
}

TIntArray ItemListWithin(size_t itemCount, const TIntArray& list)
{
    // Marks rather than searches: both lists may be long.
    std::vector<bool> listed(itemCount, false);
    TIntArray items;
    for (const int32_t item : list)
        if (Names(item, itemCount) && !listed[size_t(item)]) {
            listed[size_t(item)] = true;
            items.push_back(item);
        }
    return items;
}

TIntArray ReorderListWithin(size_t itemCount, const TIntArray& list)
{
    TIntArray items = ItemListWithin(itemCount, list);
    // With 4 items, {2, 2} becomes {2} and then {2, 0, 1, 3}.
    std::vector<bool> listed(itemCount, false);
    for (const int32_t item : items)
        listed[size_t(item)] = true;
    for (size_t i = 0; i < itemCount; ++i)
        if (!listed[i])
            items.push_back(int32_t(i));
    return items;
}

TIntArray CorrectOrderWithin(size_t itemCount, const TIntArray& answer, bool answerBlockEmpty, bool reorderOnly)
{
    // ReorderListWithin of an empty list gives the order 0 to itemCount - 1.
    if (answerBlockEmpty)
        return reorderOnly ? ReorderListWithin(itemCount, {}) : TIntArray();
    return ItemsNamedWithin(itemCount, answer);
}

int32_t CreateTreeSingleScore(const TIntArray& placedNodeOfItem, const TIntArray& rightNodeOfItem,
    int32_t complexityLevel)
{
    int64_t a = 0;
    int64_t n = 0;
    // Only the placed array is walked, and right entries beyond it are ignored. Placed {0, 1, -1}
    // against right {0, 1, 1} gives a = 3 and n = 2, so level 10 scores 20 / 3, about 6.7,
    // rounding to 7.
    for (size_t i = 0; i < placedNodeOfItem.size(); ++i) {
        const int32_t placed = placedNodeOfItem[i];
        const int32_t right = i < rightNodeOfItem.size() ? rightNodeOfItem[i] : kNone;
        if (right != kNone) {
            ++a;
            if (placed != kNone)
                n += placed == right ? 1 : -1;
        } else if (placed != kNone) {
            ++a;
        }
    }
    return Score(n, a, complexityLevel);
}

int32_t CreateTreeMultipleScore(const std::vector<TIntArray>& placedItemsOfNode,
    const std::vector<TIntArray>& rightItemsOfNode, int32_t complexityLevel)
{
    int64_t a = 0;
    int64_t n = 0;
    // Right lists of nodes beyond the placed lists add nothing to a.
    for (size_t j = 0; j < placedItemsOfNode.size(); ++j) {
        const TIntArray& placed = placedItemsOfNode[j];
        std::vector<bool> correctlyAdded(placed.size(), false);
        // Each item's first place in the list, looked up rather than searched
        // for: a node may hold every item.
        std::unordered_map<int32_t, size_t> firstPlace;
        // emplace keeps the first position, so a later repeat of a placed item stays unmatched and
        // costs one.
        firstPlace.reserve(placed.size());
        for (size_t k = 0; k < placed.size(); ++k)
            firstPlace.emplace(placed[k], k);
        if (j < rightItemsOfNode.size())
            for (const int32_t right : rightItemsOfNode[j]) {
                ++a;
                const auto found = firstPlace.find(right);
                if (found != firstPlace.end()) {
                    ++n;
                    correctlyAdded[found->second] = true;
                }
            }
        // Right {1, 2} and placed {1, 3, 1} give a = 2 and n = 1, then the 3 and the second 1
        // subtract two, leaving -1, which scores 0.
        n -= std::count(correctlyAdded.begin(), correctlyAdded.end(), false);
    }
    return Score(n, a, complexityLevel);
}

int32_t BuildListScore(const TIntArray& list, const TIntArray& rightOrder, bool inOrder, int32_t complexityLevel)
{
    // Looked up in sorted copies: both lists may be long.
    const TIntArray listed = Sorted(list);
    const TIntArray right = Sorted(rightOrder);
    int64_t a = 0;
    int64_t n = 0;
    // Right {0, 1, 2} and list {1, 2, 0} give a = 2; only (1, 2) is among the list's pairs, so n =
    // 1 and level 10 scores 5.
    if (inOrder && rightOrder.size() >= 2) {
        std::vector<std::pair<int32_t, int32_t>> pairs;
        for (size_t k = 0; k + 1 < list.size(); ++k)
            pairs.emplace_back(list[k], list[k + 1]);
        std::sort(pairs.begin(), pairs.end());
        for (size_t i = 0; i + 1 < rightOrder.size(); ++i) {
            ++a;
            if (std::binary_search(pairs.begin(), pairs.end(), std::pair(rightOrder[i], rightOrder[i + 1])))
                ++n;
        }
    } else {
        for (const int32_t item : rightOrder) {
            ++a;
            if (std::binary_search(listed.begin(), listed.end(), item))
                ++n;
        }
    }
    // Every list entry outside the right order costs one in both modes, each repeat included.
    for (const int32_t item : list)
        if (!std::binary_search(right.begin(), right.end(), item))
            --n;
    return Score(n, a, complexityLevel);
}

QString TreeQuestionReviewString(TQuestionType questionType, bool wasActivity)
{
    return wasActivity ? QuestionTypeTitle(questionType) : QString();
}

QString TreeQuestionResponseForReview(TQuestionType questionType, bool wasActivity)
{
    // An untouched question gives an empty title and so "[]", which is shown as the localised none
    // text.
    const QString response = u'[' + TreeQuestionReviewString(questionType, wasActivity) + u']';
    return response == QLatin1String("[]") ? LocalizedString(QStringLiteral("NONE_RESPONSE")) : response;
}
