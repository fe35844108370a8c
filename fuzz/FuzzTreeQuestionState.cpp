// A tree question's saved state as the view and the printouts take it from
// the candidate's answers: the first byte chooses the layout (its value
// modulo 4), the next two are the question's item and structure-node
// counts, the rest the blob. A blob that reads writes bytes that read back
// the same; held against the question its entries name only items and
// nodes there are; and any answer scores within the complexity level, all
// of it when scored against itself once held against the question.

#include "examdoc/TreeQuestionState.h"
#include "foundation/QorStream.h"

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

constexpr int32_t kLevel = 1000;

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool InRange(int32_t score)
{
    return score >= 0 && score <= kLevel;
}

// Distinct indexes of the count.
bool IsItemList(const TIntArray& list, size_t count)
{
    std::vector<bool> seen(count, false);
    for (const int32_t index : list) {
        if (index < 0 || size_t(index) >= count || seen[size_t(index)])
            return false;
        seen[size_t(index)] = true;
    }
    return true;
}

QByteArray Written(TTreeAnswerLayout layout, const TTreeAnswerState& state)
{
    TMemoryStream stream;
    WriteTreeAnswerState(layout, state, stream);
    return stream.Bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const auto layout = TTreeAnswerLayout(data[0] % 4);
    const size_t items = data[1];
    const size_t nodes = data[2];
    TMemoryStream stream(QByteArray(reinterpret_cast<const char*>(data) + 3, qsizetype(size) - 3));
    const std::optional<TTreeAnswerState> state = ReadTreeAnswerState(layout, stream);
    if (!state)
        return 0;
    const QByteArray written = Written(layout, *state);
    TMemoryStream again(written);
    Check(ReadTreeAnswerState(layout, again) == state);
    Check(again.Position() == written.size());

    switch (layout) {
    case TTreeAnswerLayout::SingleInstance: {
        const TIntArray nodeOfItem = NodeOfItemWithin(items, nodes, state->Entries);
        Check(nodeOfItem.size() == items);
        for (const int32_t node : nodeOfItem)
            Check(node == -1 || (node >= 0 && size_t(node) < nodes));
        Check(InRange(CreateTreeSingleScore(state->Entries, state->Entries, kLevel)));
        Check(InRange(CreateTreeSingleScore(nodeOfItem, state->Entries, kLevel)));
        Check(CreateTreeSingleScore(nodeOfItem, nodeOfItem, kLevel) == kLevel);
        break;
    }
    case TTreeAnswerLayout::MultiplyInstance: {
        const std::vector<TIntArray> itemsOfNode = ItemsOfNodeWithin(nodes, items, state->ItemsOfNode);
        Check(itemsOfNode.size() == nodes);
        for (const TIntArray& list : itemsOfNode)
            Check(IsItemList(list, items));
        Check(InRange(CreateTreeMultipleScore(state->ItemsOfNode, state->ItemsOfNode, kLevel)));
        Check(InRange(CreateTreeMultipleScore(itemsOfNode, state->ItemsOfNode, kLevel)));
        Check(CreateTreeMultipleScore(itemsOfNode, itemsOfNode, kLevel) == kLevel);
        break;
    }
    case TTreeAnswerLayout::BuildList:
    case TTreeAnswerLayout::ReorderOnly: {
        const TIntArray list = ItemListWithin(items, state->Entries);
        Check(IsItemList(list, items));
        const TIntArray reordered = ReorderListWithin(items, state->Entries);
        Check(IsItemList(reordered, items) && reordered.size() == items);
        Check(std::equal(list.begin(), list.end(), reordered.begin()));
        for (const bool inOrder : { false, true }) {
            Check(InRange(BuildListScore(state->Entries, state->Entries, inOrder, kLevel)));
            Check(InRange(BuildListScore(list, state->Entries, inOrder, kLevel)));
            Check(BuildListScore(list, list, inOrder, kLevel) == kLevel);
            Check(BuildListScore(reordered, reordered, inOrder, kLevel) == kLevel);
        }
        break;
    }
    }
    return 0;
}
