/*
 * Checks the drop-and-connect answer in four ways: its stored blob is written and read back
 * against bytes worked out by hand, and blobs that are short or out of step must be refused. It
 * scores a candidate's relationships against the right ones, places a label between two boxes, and
 * draws the correct-answer picture. The blob tests go through the local Read helper, which hands
 * ReadDropAndConnectState a stream standing at its end. Scoring runs as a parameter table that
 * shares one connector-direction list. The picture tests hold a TClientStoreFixture while they
 * draw.
 */
#include "examdoc/DropAndConnectState.h"
#include "tests/support/Bytes.h"
#include "tests/support/ClientStoreFixture.h"

#include <gtest/gtest.h>

namespace {

// Three boxes and two relationships, the second one selected.
const TDropAndConnectState kSample { { { 5, 5 }, { 100, 5 }, { 5, 80 } },
    { { { 0, 1, 0, true }, { 40, 20 } }, { { 2, 1, 1, false }, { 50, 60 } } }, -1, -1, 1, false };

// The exact bytes WriteDropAndConnectState gives for kSample; the first test compares in both
// directions against them, so any change to the layout must change this table too.
const QByteArray kSampleBytes = HexBytes("05 00 00 00 05 00 00 00 64 00 00 00 05 00 00 00 05 00 00 00 50 00 00 00 "
                                         "02 00 00 00 "
                                         "00 00 00 00 01 00 00 00 00 00 00 00 01 28 00 00 00 14 00 00 00 "
                                         "02 00 00 00 01 00 00 00 01 00 00 00 00 32 00 00 00 3C 00 00 00 "
                                         "FF FF FF FF FF FF FF FF 01 00 00 00 00");

// Gives the reader's result for bytes taken as a blob of boxCount boxes; nullopt marks a blob that
// cannot be read.
std::optional<TDropAndConnectState> Read(const QByteArray& bytes, size_t boxCount)
{
    TMemoryStream stream(bytes);
    // The reader starts from the blob's start wherever the stream stands.
    stream.Seek(0, TSeekOrigin::soEnd);
    return ReadDropAndConnectState(stream, boxCount);
}

TEST(DropAndConnectState, BlobOfThreeBoxesAndTwoRelationshipsIsWorkedOutByHand)
{
    TMemoryStream stream;
    WriteDropAndConnectState(kSample, stream);
    // The size is counted from the layout: 8 bytes for each of three boxes, 21 for each of two
    // relationships and 17 fixed bytes, 24 + 42 + 17 = 83 in all.
    ASSERT_EQ(kSampleBytes.size(), 8 * 3 + 21 * 2 + 17);
    EXPECT_EQ(stream.Bytes(), kSampleBytes);
    // The box count comes from the caller, not the blob; with 3 every field lines up and the
    // sample comes back equal.
    EXPECT_EQ(Read(kSampleBytes, 3), kSample);
}

TEST(DropAndConnectState, BlobsThatCannotBeReadGiveNothing)
{
    // Dropping the last byte leaves the final field short, so the read fails instead of filling it
    // in.
    EXPECT_FALSE(Read(kSampleBytes.left(kSampleBytes.size() - 1), 3));
    // Eleven boxes would need 88 bytes of positions, more than the 83 there are.
    EXPECT_FALSE(Read(kSampleBytes, 11));
    // Read for another box count, the fields fall out of step.
    EXPECT_FALSE(Read(kSampleBytes, 2));
    // An empty blob fails even with no boxes, because the fixed fields after the boxes must still
    // be present.
    EXPECT_FALSE(Read(QByteArray(), 0));
    // A relationship count far beyond the bytes, and a negative one.
    EXPECT_FALSE(Read(HexBytes("FF FF FF 7F FF FF FF FF FF FF FF FF FF FF FF FF 00"), 0));
    EXPECT_FALSE(Read(HexBytes("FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF 00"), 0));
    // With no boxes these 17 bytes are the whole blob, the fixed part of the size count; the read
    // succeeds with empty box and relationship lists.
    EXPECT_EQ(Read(HexBytes("00 00 00 00 FF FF FF FF FF FF FF FF FF FF FF FF 01"), 0),
        (TDropAndConnectState { {}, {}, -1, -1, -1, true }));
}

// As the other question types read their answers: the fields the layout
// names, whatever follows them left.
TEST(DropAndConnectState, BytesAfterTheLastFieldAreLeft)
{
    // Each row appends bytes that could pass for another field; the read must still give kSample,
    // so the reader stops after the last field of the layout.
    const struct {
        const char* name;
        QByteArray after;
    } rows[] = {
        { "one byte", QByteArray(1, '\x7F') },
        { "another box's position", HexBytes("05 00 00 00 50 00 00 00") },
        { "another relationship", QByteArray(21, '\xFF') },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Read(kSampleBytes + row.after, 3), kSample);
    }
}

// Connector 0 has no direction, connector 1 has one; a third index names
// no connector.
const std::vector<bool> kDirections { false, true };

// One scoring case: the candidate's and the right relationships, the complexity the score is out
// of, and the expected score; Name becomes the test's name.
struct TScoreRow {
    const char* Name;
    std::vector<TRelationshipRecord> Candidate;
    std::vector<TRelationshipRecord> Right;
    int32_t Complexity;
    int32_t Score;
};

class DropAndConnectScoring : public testing::TestWithParam<TScoreRow> { };

TEST_P(DropAndConnectScoring, MatchesAndScores)
{
    const TScoreRow& row = GetParam();
    // Every row scores with kDirections, so whether a relationship's order matters follows its
    // connector index.
    EXPECT_EQ(DropAndConnectScore(row.Candidate, row.Right, kDirections, row.Complexity), row.Score);
}

// Worked from the rows: one right of two at complexity 3 is 1.5, which rounds half to even to 2,
// while at complexity 1 it is 0.5 and rounds to 0. A wrong relationship cancels a right one. Right
// relationships that name box or connector 1000 are dropped, while 999 still counts.
const TScoreRow kScoreRows[] = {
    { "UndirectedInEitherOrder", { { 1, 0, 0, true } }, { { 0, 1, 0, false } }, 4, 4 },
    { "DirectedSameWay", { { 0, 1, 1, true } }, { { 0, 1, 1, true } }, 4, 4 },
    { "DirectedReversed", { { 0, 1, 1, false } }, { { 0, 1, 1, true } }, 4, 0 },
    { "DirectedReversedMatchesTheOtherWay", { { 0, 1, 1, false } }, { { 1, 0, 1, true } }, 4, 4 },
    { "RightRecordNotDirectRunsBackwards", { { 1, 0, 1, true } }, { { 0, 1, 1, false } }, 4, 4 },
    { "OtherConnectorCountsAgainst", { { 0, 1, 0, true }, { 0, 1, 1, true } }, { { 0, 1, 1, true } }, 4, 0 },
    { "OneOfTwoAtOneIsHalfToEvenZero", { { 0, 1, 0, true } }, { { 0, 1, 0, true }, { 1, 2, 0, true } }, 1, 0 },
    { "OneOfTwoAtThreeIsHalfToEvenTwo", { { 0, 1, 0, true } }, { { 0, 1, 0, true }, { 1, 2, 0, true } }, 3, 2 },
    { "TwoRightOneWrongOfThree", { { 0, 1, 0, true }, { 1, 2, 0, true }, { 0, 2, 1, true } },
        { { 0, 1, 0, true }, { 1, 2, 0, true }, { 2, 3, 0, true } }, 6, 2 },
    { "MoreWrongThanRight", { { 0, 1, 0, true }, { 0, 2, 0, true }, { 0, 3, 0, true } }, { { 0, 1, 0, true } }, 5, 0 },
    { "NoRightRelationshipsEarnEverything", { { 0, 1, 0, true } }, {}, 5, 5 },
    { "CopiesOfARightOneNeverLiftTheScore", { { 0, 1, 0, true }, { 1, 0, 0, true }, { 0, 1, 0, true } },
        { { 0, 1, 0, true }, { 1, 2, 0, true } }, 4, 0 },
    { "TwoRightCopiesMatchTwice", { { 0, 1, 0, true }, { 0, 1, 0, true } }, { { 0, 1, 0, true }, { 1, 0, 0, true } }, 4,
        4 },
    { "UnknownIndexesNeverMatchButCount", { { 0, 1, 0, true }, { 0, 1, 2, true } },
        { { 0, 1, 0, true }, { 0, 1, 2, true }, { 7, 9, 0, true } }, 3, 0 },
    { "RightOnesToABoxBeyondTheShownAreLeftOut", { { 0, 1, 0, true } },
        { { 0, 1, 0, true }, { 0, 1000, 0, true }, { 1200, 3, 0, false } }, 5, 5 },
    { "RightOnesByAConnectorBeyondTheShownAreLeftOut", { { 0, 1, 0, true } },
        { { 0, 1, 0, true }, { 0, 1, 1000, true } }, 5, 5 },
    { "TheLastShownBoxAndConnectorStillCount", { { 0, 1, 0, true } },
        { { 0, 1, 0, true }, { 0, 999, 0, true }, { 0, 1, 999, true } }, 6, 2 },
    { "NothingButUnshownRightOnesEarnsEverything", { { 0, 1, 0, true } }, { { 0, 1000, 0, true } }, 5, 5 },
};

// The last argument names each test after its row, so a failing row shows by name; names must stay
// unique and usable as test identifiers.
INSTANTIATE_TEST_SUITE_P(Table, DropAndConnectScoring, ::testing::ValuesIn(kScoreRows),
    [](const ::testing::TestParamInfo<TScoreRow>& info) { return std::string(info.param.Name); });

TEST(CentredLabelPosition, HalvesToEvenAndNegativeCoordinatesTurnPositive)
{
    // Middles 50 and 145 meet at 97.5; a label of 15 x 11 puts its corner at
    // 90 and 34.5, which rounds to 34.
    EXPECT_EQ(CentredLabelPosition({ 5, 5, 90, 70 }, { 100, 5, 90, 70 }, { 15, 11 }), QPoint(90, 34));
    // Middles 10 and 25 meet at 17.5, both at height 10; a 120 x 30 label puts its corner at -42.5
    // and -5, which round half to even to -42 and -5 and then lose their signs.
    EXPECT_EQ(CentredLabelPosition({ 5, 5, 10, 10 }, { 20, 5, 10, 10 }, { 120, 30 }), QPoint(42, 5));
}

class CorrectDiagram : public testing::Test {
protected:
    // Builds a fresh list on each call, because the list holds unique_ptrs and cannot be copied;
    // one connector, captioned "drives".
    TConnectorList Connectors() const
    {
        TConnectorList connectors;
        connectors.push_back(std::make_unique<TConnector>());
        connectors.back()->SetCaption(QStringLiteral("drives"));
        return connectors;
    }

    TClientStoreFixture FStore;
    const QStringList FBoxes { QStringLiteral("Engine"), QStringLiteral("Wheel") };
};

TEST_F(CorrectDiagram, BoxesWithoutPositionsStandOnTheGridAndLabelsBetweenThem)
{
    const TConnectorList connectors = Connectors();
    const std::vector<TRelationshipRecord> right { { 0, 1, 0, true } };
    // Empty positions leave the layout to the picture. The second picture passes the grid places
    // {5, 5} and {5, 80} with the label centred between the two 90 x 70 boxes, so equal images
    // show those are the defaults.
    const QImage withoutPositions = CorrectDiagramPicture(connectors, FBoxes, 90, 70, right, {});
    const QPoint label = CentredLabelPosition(
        { 5, 5, 90, 70 }, { 5, 80, 90, 70 }, connectors[0]->GetConnectorSize(QFontMetrics(DiagramFont())));
    const QImage onTheGrid
        = CorrectDiagramPicture(connectors, FBoxes, 90, 70, right, { { { 5, 5 }, { 5, 80 } }, { label } });
    ASSERT_FALSE(withoutPositions.isNull());
    EXPECT_EQ(withoutPositions, onTheGrid);
}

TEST_F(CorrectDiagram, RecordsNamingNothingAreLeftOut)
{
    const TConnectorList connectors = Connectors();
    const TDiagramPositions positions { { { 5, 5 }, { 200, 5 } }, { { 120, 20 }, { 120, 20 }, { 120, 20 } } };
    const QImage expected = CorrectDiagramPicture(connectors, FBoxes, 90, 70, { { 0, 1, 0, true } }, positions);
    // Only two boxes and one connector exist, so the records naming box 2 or connector 1 draw
    // nothing, and the picture equals the one with the single valid record.
    EXPECT_EQ(CorrectDiagramPicture(
                  connectors, FBoxes, 90, 70, { { 0, 1, 0, true }, { 0, 2, 0, true }, { 0, 1, 1, true } }, positions),
        expected);
}

} // namespace
