#pragma once

#include "examdoc/QorQuestion.h"
#include "foundation/QorType.h"
#include "platform/Stream.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The responses of the tree questions (create a tree, build list and
// reorder) apart from their windows: the saved-state blobs, the correct
// answers held against the question's nodes and items, and the scoring.
//
// Items and structure nodes are named by their index in the question. An
// index from exam data or a saved blob that names no item or node is
// ignored, so a damaged answer can lower a score but never break the view.

// The four forms a tree question's answer and blob take.
enum class TTreeAnswerLayout { SingleInstance, MultiplyInstance, BuildList, ReorderOnly };

TTreeAnswerLayout TreeAnswerLayout(TQuestionType questionType, TDragDropType dragDropType, bool reorderOnly);

// The blob, little-endian:
// - single instance: int32 N, N node indexes (-1 for an item not placed),
//   the target and source focus, the activity byte;
// - multiply instance: int32 T, per structure node an int32 k and k item
//   indexes in placing order, the target and source focus, the activity byte;
// - build list: int32 M, M item indexes in list order, the target (answer
//   list) and source focus, the activity byte;
// - reorder only: int32 M, M item indexes in list order, the focus of the
//   one list (kept as SourceFocus), the activity byte.
// A focus is the focused node's position in the tree's full traversal order
// (collapsed branches counted), -1 for none.
struct TTreeAnswerState
{
    // Single instance: per item the structure node it is placed under, -1
    // for none. The lists: the item indexes in list order.
    TIntArray Entries;
    // Multiply instance: per structure node the items placed under it.
    std::vector<TIntArray> ItemsOfNode;
    int32_t TargetFocus = -1;
    int32_t SourceFocus = -1;
    bool WasActivity = false;

    friend bool operator==(const TTreeAnswerState&, const TTreeAnswerState&) = default;
};

// Written at the stream's position.
void WriteTreeAnswerState(TTreeAnswerLayout layout, const TTreeAnswerState& state, TStream& stream);
// From the stream's start; nothing for a blob cut short or a negative count
// (a count beyond the bytes is refused before anything is allocated). The
// entries come back as stored: the Restore functions hold them against the
// question.
std::optional<TTreeAnswerState> ReadTreeAnswerState(TTreeAnswerLayout layout, TStream& stream);

// Per item the node it goes under, from per-item entries: entries beyond
// the items are dropped, items beyond the entries and entries naming no
// node give -1. Serves the saved placements and the correct answer alike.
TIntArray NodeOfItemWithin(size_t itemCount, size_t nodeCount, const TIntArray& entries);
// Per node the items under it: lists beyond the nodes are dropped, nodes
// beyond the lists get none, and within a list indexes naming no item and
// repeats are dropped.
std::vector<TIntArray> ItemsOfNodeWithin(size_t nodeCount, size_t itemCount, const std::vector<TIntArray>& lists);
// The correct lists of a multiply-instance question: as ItemsOfNodeWithin,
// but a repeated item stays, since the scoring counts every entry of a
// correct list.
std::vector<TIntArray> CorrectItemsOfNodeWithin(
    size_t nodeCount, size_t itemCount, const std::vector<TIntArray>& lists);
// A list of items: indexes naming no item and repeats are dropped.
TIntArray ItemListWithin(size_t itemCount, const TIntArray& list);
// The one list of a reorder-only question: as ItemListWithin, then every
// item the list misses appended in item order, so none is lost.
TIntArray ReorderListWithin(size_t itemCount, const TIntArray& list);
// The correct order of a build-list question: the stored order with the
// indexes that name no item dropped. A repeated item stays where it stands:
// the scoring counts every entry and every consecutive pair, so the repeat
// changes what a full answer is worth. Without an answer block a
// reorder-only question's given order is right, a built list has none.
TIntArray CorrectOrderWithin(size_t itemCount, const TIntArray& answer, bool answerBlockEmpty, bool reorderOnly);

// Scores: a is what a full answer is worth, n what the candidate earned;
// a = 0 earns the complexity level, else max(n, 0) / a of it, halves to even.
//
// Single instance, per item: with a right node a + 1, n + 1 under it and
// n - 1 under another; without one a + 1 when placed anyway.
int32_t CreateTreeSingleScore(const TIntArray& placedNodeOfItem, const TIntArray& rightNodeOfItem,
    int32_t complexityLevel);
// Multiply instance, per node: a + 1 per right item, n + 1 per right item
// placed under it, n - 1 per placed item that is not right there.
int32_t CreateTreeMultipleScore(const std::vector<TIntArray>& placedItemsOfNode,
    const std::vector<TIntArray>& rightItemsOfNode, int32_t complexityLevel);
// In order: a + 1 per consecutive pair of the right order, n + 1 when the
// pair stands side by side in that order in the list. A right order of
// fewer than two items has no pairs and is scored as order not important,
// so that an empty list cannot earn full points. Order not important: a + 1
// per right item, n + 1 when the list holds it. Both: n - 1 per list item
// the right order lacks.
int32_t BuildListScore(const TIntArray& list, const TIntArray& rightOrder, bool inOrder, int32_t complexityLevel);

// Review texts: the localised type name once the candidate has changed
// something, else empty; and that name in square brackets, or the text of
// "NONE_RESPONSE" for an untouched question.
QString TreeQuestionReviewString(TQuestionType questionType, bool wasActivity);
QString TreeQuestionResponseForReview(TQuestionType questionType, bool wasActivity);
