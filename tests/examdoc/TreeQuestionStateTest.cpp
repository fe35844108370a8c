/*
 * Tests the tree-question state helpers: answer states written in each TTreeAnswerLayout and read
 * back byte for byte, reads that refuse cut-short or impossible data, clamping of stored indexes
 * to the item and node counts, scoring, and the review text. Blobs are 32-bit little-endian counts
 * and indexes closed by one flag byte, and a failed read gives an empty optional.
 */
#include "examdoc/TreeQuestionState.h"
#include "tests/support/Bytes.h"
#include "tests/support/ClientStoreFixture.h"

#include <gtest/gtest.h>

namespace {

using L = TTreeAnswerLayout;

// Items A, B, C, D are 0, 1, 2, 3; X and Z are foreign to the right answer.
constexpr int32_t A = 0, B = 1, C = 2, D = 3, X = 4, Y = 5, Z = 6;

// Writes state to a fresh memory stream and returns all its bytes for comparison with a golden
// row.
QByteArray Written(L layout, const TTreeAnswerState& state)
{
    TMemoryStream stream;
    WriteTreeAnswerState(layout, state, stream);
    return stream.Bytes();
}

std::optional<TTreeAnswerState> Read(L layout, const QByteArray& bytes)
{
    TMemoryStream stream(bytes);
    // The read starts with the stream at its end, as after writing, so a passing round trip shows
    // ReadTreeAnswerState does not rely on the position it is handed.
    stream.Seek(0, TSeekOrigin::soEnd);
    return ReadTreeAnswerState(layout, stream);
}

} // namespace

TEST(TreeQuestionBlobs, FourLayoutsWrittenAndReadBack)
{
    // Rows list values in write order: single instance is count 2, nodes -1 and 2, foci 5 and 0,
    // then flag 01. Reorder only stores just its second focus, so the -1 first focus must come
    // from the reader, not from the bytes.
    const struct {
        const char* name;
        L layout;
        TTreeAnswerState state;
        const char* golden;
    } rows[] = {
        { "single instance: item 1 under node 2, focus 5 and 0", L::SingleInstance, { { -1, 2 }, {}, 5, 0, true },
            "02 00 00 00 FF FF FF FF 02 00 00 00 05 00 00 00 00 00 00 00 01" },
        { "multiply instance: node 0 holds 1 then 0, node 1 nothing", L::MultiplyInstance,
            { {}, { { 1, 0 }, {} }, 3, -1, false },
            "02 00 00 00 02 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 03 00 00 00 FF FF FF FF 00" },
        { "build list: 2 then 0, focus on the second list row", L::BuildList, { { 2, 0 }, {}, 1, 2, true },
            "02 00 00 00 02 00 00 00 00 00 00 00 01 00 00 00 02 00 00 00 01" },
        { "reorder only: one focus", L::ReorderOnly, { { 1, 0, 2 }, {}, -1, 2, false },
            "03 00 00 00 01 00 00 00 00 00 00 00 02 00 00 00 02 00 00 00 00" },
    };
    for (const auto& row : rows) {
        const QByteArray golden = HexBytes(row.golden);
        EXPECT_EQ(Written(row.layout, row.state), golden) << row.name;
        EXPECT_EQ(Read(row.layout, golden), row.state) << row.name;
        // Losing the last byte must make the read fail in every layout.
        EXPECT_FALSE(Read(row.layout, golden.left(golden.size() - 1))) << row.name << ": cut short";
    }
}

// A count of 0x7FFFFFFF with only four bytes left, or the negative count -2, must each give no
// state.
TEST(TreeQuestionBlobs, HostileCountsAreRefusedBeforeAllocating)
{
    EXPECT_FALSE(Read(L::BuildList, HexBytes("FF FF FF 7F 00 00 00 00")));
    EXPECT_FALSE(Read(L::MultiplyInstance, HexBytes("FF FF FF 7F 00 00 00 00")));
    EXPECT_FALSE(Read(L::SingleInstance, HexBytes("FE FF FF FF 00 00 00 00 00 00 00 00 00")));
}

// NodeOfItemWithin gives one node per item: node 2 and -5 lie outside 2 nodes and become -1, the
// extra fourth entry is dropped, and a short list is padded with -1.
TEST(TreeQuestionEntries, IndexesThatDoNotFitAreIgnored)
{
    // 3 items, 2 nodes.
    EXPECT_EQ(NodeOfItemWithin(3, 2, { 1, 2, -5, 0 }), (TIntArray { 1, -1, -1 }));
    EXPECT_EQ(NodeOfItemWithin(3, 2, { 0 }), (TIntArray { 0, -1, -1 }));
    // Node lists keep each in-range item once, in first-seen order: {2, 7, 2, 0} becomes {2, 0},
    // {-1} empties, and the third node's list is cut.
    EXPECT_EQ(ItemsOfNodeWithin(2, 3, { { 2, 7, 2, 0 }, { -1 }, { 1 } }), (std::vector<TIntArray> { { 2, 0 }, {} }));
    EXPECT_EQ(ItemListWithin(3, { 2, 3, 2, -1, 0 }), (TIntArray { 2, 0 }));
    // Valid reorder entries keep their order and each missing item follows, lowest first: {2, 9,
    // 0} over 4 items gives 2, 0, 1, 3.
    EXPECT_EQ(ReorderListWithin(4, { 2, 9, 0 }), (TIntArray { 2, 0, 1, 3 }));
    // An empty stored order yields every item in turn when both flags are true and nothing when
    // the second is false; a stored order keeps only indexes below the count.
    EXPECT_EQ(CorrectOrderWithin(3, {}, true, true), (TIntArray { 0, 1, 2 }));
    EXPECT_EQ(CorrectOrderWithin(3, {}, true, false), TIntArray());
    EXPECT_EQ(CorrectOrderWithin(3, { 2, 5, 1 }, false, true), (TIntArray { 2, 1 }));
}

TEST(TreeQuestionEntries, ACorrectAnswerKeepsItsRepeats)
{
    // Unlike the candidate lists, correct answers keep repeats: {1, 1, 5, 0} loses only the 5, and
    // node 0 keeps 2, 2, 0.
    EXPECT_EQ(CorrectOrderWithin(3, { 1, 1, 5, 0 }, false, false), (TIntArray { 1, 1, 0 }));
    EXPECT_EQ(CorrectItemsOfNodeWithin(2, 3, { { 2, 7, 2, 0 }, { -1 }, { 1 } }),
        (std::vector<TIntArray> { { 2, 2, 0 }, {} }));
}

namespace {

// A stored correct order, and a node's stored correct list, as the views
// hold them against 7 items.
TIntArray Right(const TIntArray& stored)
{
    // Both flags false keeps every stored index below 7, repeats included.
    return CorrectOrderWithin(7, stored, false, false);
}

std::vector<TIntArray> RightOfNode(const TIntArray& stored)
{
    return CorrectItemsOfNodeWithin(1, 7, { stored });
}

} // namespace

TEST(TreeQuestionScores, EachCaseAsTheCandidateLeavesIt)
{
    // Scores are out of CL = 6 so fractions show. The expected values match a wrong or extra entry
    // cancelling a right one: two right and one elsewhere of three give 6 * (2 - 1) / 3 = 2, and
    // ABCDX keeps pairs AB, BC and CD but adds DX, so 6 * (3 - 1) / 3 = 4.
    constexpr int32_t CL = 6;
    const struct {
        const char* name;
        int32_t score;
        int32_t expected;
    } rows[] = {
        // Three items belong under nodes 0, 0 and 1: two right, one elsewhere: a 3, n 1.
        { "single: 2 right, 1 elsewhere", CreateTreeSingleScore({ 0, 0, 0 }, { 0, 0, 1 }, CL), 2 },
        { "single: one not placed", CreateTreeSingleScore({ 0, 0, -1 }, { 0, 0, 1 }, CL), 4 },
        { "single: an item without a node placed raises a", CreateTreeSingleScore({ 0, 1 }, { 0, -1 }, CL), 3 },
        { "single: no right placements, nothing placed", CreateTreeSingleScore({ -1, -1 }, { -1, -1 }, CL), CL },
        { "multiple: {X, Y} holding {X, Z}", CreateTreeMultipleScore({ { X, Z } }, { { X, Y } }, CL), 0 },
        { "multiple: {X, Y} holding {Y, X}", CreateTreeMultipleScore({ { Y, X }, {} }, { { X, Y }, {} }, CL), CL },
        { "multiple: {X, Y} holding {X}", CreateTreeMultipleScore({ { X } }, { { X, Y } }, CL), 3 },
        { "unordered {A, B}: {B, A}", BuildListScore({ B, A }, { A, B }, false, CL), CL },
        { "unordered {A, B}: {A}", BuildListScore({ A }, { A, B }, false, CL), 3 },
        { "unordered {A, B}: {A, B, C}", BuildListScore({ A, B, C }, { A, B }, false, CL), 3 },
        { "in order ABCD: ABCD", BuildListScore({ A, B, C, D }, { A, B, C, D }, true, CL), CL },
        { "in order ABCD: BCDA", BuildListScore({ B, C, D, A }, { A, B, C, D }, true, CL), 4 },
        { "in order ABCD: ABCDX", BuildListScore({ A, B, C, D, X }, { A, B, C, D }, true, CL), 4 },
        { "in order ABCD: nothing", BuildListScore({}, { A, B, C, D }, true, CL), 0 },
        { "in order, one right item: empty list", BuildListScore({}, { A }, true, CL), 0 },
        { "in order, one right item: right list", BuildListScore({ A }, { A }, true, CL), CL },
        { "in order, one right item: wrong list", BuildListScore({ B }, { A }, true, CL), 0 },
        { "halves to even: 1/4 of 6 is 1.5", BuildListScore({ A }, { A, B, C, D }, false, CL), 2 },
        // A correct answer that repeats an entry is scored as stored. In
        // order B B A has the pairs B-B and B-A; a list holds B only once.
        { "in order BBA: BA keeps one pair of two", BuildListScore({ B, A }, Right({ B, B, A }), true, CL), 3 },
        { "in order BBA: AB", BuildListScore({ A, B }, Right({ B, B, A }), true, CL), 0 },
        { "in order ABBC: ABC keeps two pairs of three", BuildListScore({ A, B, C }, Right({ A, B, B, C }), true, CL),
            4 },
        { "in order BB: B", BuildListScore({ B }, Right({ B, B }), true, CL), 0 },
        { "unordered BBA: BA", BuildListScore({ B, A }, Right({ B, B, A }), false, CL), CL },
        { "unordered BBA: B", BuildListScore({ B }, Right({ B, B, A }), false, CL), 4 },
        { "unordered BBA: A", BuildListScore({ A }, Right({ B, B, A }), false, CL), 2 },
        { "unordered BBA: BAC", BuildListScore({ B, A, C }, Right({ B, B, A }), false, CL), 4 },
        { "multiple: {X, X} holding {X}", CreateTreeMultipleScore({ { X } }, RightOfNode({ X, X }), CL), CL },
        { "multiple: {X, X} holding {X, Y}", CreateTreeMultipleScore({ { X, Y } }, RightOfNode({ X, X }), CL), 3 },
        { "multiple: {X, X} holding {Y}", CreateTreeMultipleScore({ { Y } }, RightOfNode({ X, X }), CL), 0 },
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.score, row.expected) << row.name;
}

// Only a true flag yields the type name; the review response puts it in brackets, or reads [None]
// otherwise.
TEST(TreeQuestionReview, TypeNameOnlyAfterActivity)
{
    TClientStoreFixture store;
    EXPECT_EQ(TreeQuestionReviewString(qtCreateTree, true), QStringLiteral("Create a Tree"));
    EXPECT_EQ(TreeQuestionReviewString(qtBuildListAndReorder, true), QStringLiteral("Build List and Reorder"));
    EXPECT_EQ(TreeQuestionReviewString(qtCreateTree, false), QString());
    EXPECT_EQ(TreeQuestionResponseForReview(qtBuildListAndReorder, true), QStringLiteral("[Build List and Reorder]"));
    EXPECT_EQ(TreeQuestionResponseForReview(qtCreateTree, false), QStringLiteral("[None]"));
}
