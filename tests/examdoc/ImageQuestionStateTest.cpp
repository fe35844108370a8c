/*
 * Tests the saved answer blobs and the scoring rules of the select-and-place, point-and-shoot and
 * hot-area questions. Golden bytes are written and read back through the Written and Read helpers,
 * and blobs that are cut short or hold impossible values must read as std::nullopt. Other tests
 * cover how PictureRect clamps stored rectangles to kPictureRectReach, how saved holdings and
 * marks are repaired to fit the places or areas, how scores round halves to even, and which review
 * strings a touched or untouched question gives. Places supplies a row of non-overlapping
 * rectangles for the holdings tests.
 */
#include "examdoc/ImageQuestionState.h"
#include "tests/support/Bytes.h"
#include "tests/support/ClientStoreFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

// Short names so that a list of places reads as its kinds, such as { O, O, T, T }.
constexpr uint8_t O = TObjectPlaceRecord::kObject;
constexpr uint8_t T = TObjectPlaceRecord::kPlace;

// Each entry gets a 40 by 30 rectangle, with left edges 50 apart: for { O, O, T, T } the left
// edges are 0, 50, 100 and 150, so no two rectangles touch.
std::vector<TObjectPlaceRecord> Places(std::initializer_list<uint8_t> kinds)
{
    std::vector<TObjectPlaceRecord> places;
    int32_t left = 0;
    for (const uint8_t kind : kinds) {
        places.push_back({ kind, 0, { left, 0, left + 40, 30 } });
        left += 50;
    }
    return places;
}

// The State type is deduced from the writer function passed in, so one helper serves all three
// blob kinds.
template <typename State> QByteArray Written(const State& state, void (*write)(const State&, TStream&))
{
    TMemoryStream stream;
    write(state, stream);
    return stream.Bytes();
}

// Returns whatever the reader gives back, which is std::nullopt when it rejects the bytes.
template <typename State> std::optional<State> Read(const QByteArray& bytes, std::optional<State> (*read)(TStream&))
{
    TMemoryStream stream(bytes);
    // Readers start from the blob's start wherever the stream stands.
    stream.Seek(0, TSeekOrigin::soEnd);
    return read(stream);
}

} // namespace

// A blob is a four-byte little-endian count, four bytes per holding, then one activity byte. Three
// holdings give 4 + 12 + 1 = 17 bytes, and the holding -1 is written as FF FF FF FF.
TEST(ImageQuestionBlobs, SelectAndPlaceIsCountHoldingsAndActivity)
{
    const struct {
        const char* name;
        TSelectAndPlaceState state;
        const char* golden;
    } rows[] = {
        { "three places", { { -1, 0, 2 }, true }, "03 00 00 00 FF FF FF FF 00 00 00 00 02 00 00 00 01" },
        { "no places", { {}, false }, "00 00 00 00 00" },
    };
    for (const auto& row : rows) {
        const QByteArray golden = HexBytes(row.golden);
        EXPECT_EQ(golden.size(), 4 + 4 * int(row.state.Holdings.size()) + 1) << row.name;
        EXPECT_EQ(Written(row.state, WriteSelectAndPlaceState), golden) << row.name;
        EXPECT_EQ(Read(golden, ReadSelectAndPlaceState), row.state) << row.name;
    }
}

TEST(ImageQuestionBlobs, PointAndShootIsAimLocationAndActivity)
{
    // The square reaches 12 before and 13 after the aim on each axis: 30 - 12 = 18, 7 - 12 = -5,
    // 30 + 13 = 43 and 7 + 13 = 20.
    const TPointAndShootState state { { 30, 7 }, AimSquare({ 30, 7 }), true };
    // 18.0, -5.0, 43.0 and 20.0 as little-endian doubles.
    const QByteArray golden = HexBytes("1E 00 00 00 07 00 00 00"
                                       " 00 00 00 00 00 00 32 40  00 00 00 00 00 00 14 C0"
                                       " 00 00 00 00 00 80 45 40  00 00 00 00 00 00 34 40  01");
    // 41 bytes are two int32 aim coordinates (8), four doubles (32) and the activity byte (1).
    EXPECT_EQ(golden.size(), 41);
    EXPECT_EQ(Written(state, WritePointAndShootState), golden);
    EXPECT_EQ(Read(golden, ReadPointAndShootState), state);
    // A default-built state must also survive the round trip.
    const TPointAndShootState untouched;
    EXPECT_EQ(Read(Written(untouched, WritePointAndShootState), ReadPointAndShootState), untouched);
}

TEST(ImageQuestionBlobs, HotAreaIsCountMarksAndActivity)
{
    const THotAreaState state { { true, false, true }, true };
    // A four-byte count, one byte per mark, then the activity byte.
    const QByteArray golden = HexBytes("03 00 00 00 01 00 01 01");
    EXPECT_EQ(golden.size(), 3 + 5);
    EXPECT_EQ(Written(state, WriteHotAreaState), golden);
    EXPECT_EQ(Read(golden, ReadHotAreaState), state);
    // Any nonzero byte reads as true: 02 and FF come back as checked marks and 07 as activity.
    EXPECT_EQ(Read(HexBytes("03 00 00 00 02 00 FF 07"), ReadHotAreaState), state);
}

// Each of these blobs must restore nothing at all rather than a partly filled state.
TEST(ImageQuestionBlobs, BrokenBlobsRestoreNothing)
{
    const struct {
        const char* name;
        const char* selectAndPlace;
        const char* hotArea;
    } countedRows[] = {
        { "empty", "", "" },
        { "count beyond the bytes", "FF FF FF 7F 01 00 00 00 01", "FF FF FF 7F 01 01" },
        { "negative count", "FF FF FF FF 01", "FF FF FF FF 01" },
        { "activity missing", "01 00 00 00 01 00 00 00", "02 00 00 00 01 01" },
    };
    for (const auto& row : countedRows) {
        EXPECT_EQ(Read(HexBytes(row.selectAndPlace), ReadSelectAndPlaceState), std::nullopt) << row.name;
        EXPECT_EQ(Read(HexBytes(row.hotArea), ReadHotAreaState), std::nullopt) << row.name;
    }
    // Only the last byte, the activity flag, is missing from the 40-byte prefix.
    const QByteArray whole = Written(TPointAndShootState {}, WritePointAndShootState);
    EXPECT_EQ(Read(whole.left(40), ReadPointAndShootState), std::nullopt);
    // A coordinate that is not finite, or is finite but far beyond any int, makes the whole blob
    // unreadable.
    for (const double bad :
        { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300 }) {
        const TPointAndShootState state { { 1, 1 }, { 0, 0, bad, 0 }, true };
        EXPECT_EQ(Read(Written(state, WritePointAndShootState), ReadPointAndShootState), std::nullopt) << bad;
    }
}

// A TQuestionRect holds left, top, right and bottom. The first row's { 10, 20, 40, 60 } becomes a
// QRect at (10, 20) that is 30 wide and 40 high. Edges are clamped to -R..R, so a right edge of
// INT32_MAX with left 100 gives width R - 100. A rectangle that is flipped, or that lies wholly
// past R after clamping, comes out empty.
TEST(PictureRects, ExamDataStaysWhereSizesFitAnInt)
{
    constexpr int R = kPictureRectReach;
    const struct {
        const char* name;
        TQuestionRect rect;
        QRect expected;
    } rows[] = {
        { "on the picture", { 10, 20, 40, 60 }, QRect(10, 20, 30, 40) },
        { "the whole int32 plane", { INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX }, QRect(-R, -R, 2 * R, 2 * R) },
        { "a huge width", { 100, 40, INT32_MAX, 60 }, QRect(100, 40, R - 100, 20) },
        { "flipped across the plane", { INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN }, QRect() },
        { "a pixel beyond reach", { INT32_MAX - 1, 0, INT32_MAX, 1 }, QRect() },
        { "empty", { 5, 5, 5, 9 }, QRect() },
    };
    for (const auto& row : rows) {
        const QRect rect = PictureRect(row.rect);
        // Only emptiness is compared for empty rows, since empty QRects can differ in position.
        EXPECT_EQ(rect.isEmpty(), row.expected.isEmpty()) << row.name;
        if (!row.expected.isEmpty()) {
            EXPECT_EQ(rect, row.expected) << row.name;
        }
        // QRect's right() and bottom() sit one pixel inside the far edges, hence the + 1 before
        // checking that every edge stays within R.
        EXPECT_LE(std::max({ std::abs(rect.left()), std::abs(rect.top()), std::abs(rect.right() + 1),
                      std::abs(rect.bottom() + 1) }),
            R)
            << row.name;
    }
}

// RightHoldings cuts or pads the stored answer to the number of places, padding with -1. Any entry
// that does not name an object, whether a target index, an index past the places or a value below
// -1, becomes -1.
TEST(SelectAndPlace, CorrectAnswerNamesObjectsOfTheListOnly)
{
    const std::vector<TObjectPlaceRecord> places = Places({ O, O, T, T });
    const struct {
        const char* name;
        TIntArray answer;
        TIntArray right;
    } rows[] = {
        { "as stored", { -1, -1, 1, 0 }, { -1, -1, 1, 0 } },
        { "entries beyond the places", { -1, -1, 1, 0, 1, 0 }, { -1, -1, 1, 0 } },
        { "fewer entries than places", { -1, -1, 1 }, { -1, -1, 1, -1 } },
        { "a target, an index beyond, a negative", { -1, -1, 3, 4 }, { -1, -1, -1, -1 } },
        { "below -1", { -1, -1, -7, 1 }, { -1, -1, -1, 1 } },
    };
    for (const auto& row : rows)
        EXPECT_EQ(RightHoldings(places, row.answer), row.right) << row.name;
}

TEST(SelectAndPlace, ScoreCountsTargetsAndRoundsHalvesToEven)
{
    // Objects 0 to 2, targets 3 to 5; holdings list the targets only, the
    // objects' homes follow from them.
    const std::vector<TObjectPlaceRecord> places = Places({ O, O, O, T, T, T });
    // Builds full holdings: every object starts in its own home slot, and an object placed on a
    // target leaves its home empty. The targets {0, 2, -1} give {-1, 1, -1, 0, 2, -1}.
    const auto holdings = [](TIntArray targets) {
        TIntArray all { 0, 1, 2 };
        for (const int32_t held : targets)
            if (held >= 0)
                all[size_t(held)] = -1;
        all.insert(all.end(), targets.begin(), targets.end());
        return all;
    };
    // In the rounding rows, one of two targets that should be filled is right. That is half the
    // complexity: 0.5 at complexity 1 rounds to 0, and 1.5 at complexity 3 rounds to 2.
    const struct {
        const char* name;
        TIntArray right;
        TIntArray targets;
        int32_t complexity;
        int32_t score;
    } rows[] = {
        { "one right, one wrong, one empty", { 0, 1, 2 }, { 0, 2, -1 }, 3, 0 },
        { "two right, one empty", { 0, 1, 2 }, { 0, 1, -1 }, 3, 2 },
        { "half rounds down to even", { 0, 1, -1 }, { 0, -1, -1 }, 1, 0 },
        { "one and a half rounds up to even", { 0, 1, -1 }, { 0, -1, -1 }, 3, 2 },
        { "all right", { 0, 1, 2 }, { 0, 1, 2 }, 5, 5 },
        { "more wrong than right is never negative", { 0, 1, -1 }, { 1, 0, 2 }, 5, 0 },
        { "an object on a target that should stay empty", { 0, 1, -1 }, { 0, 1, 2 }, 6, 2 },
        { "every target empty and nothing placed", { -1, -1, -1 }, { -1, -1, -1 }, 5, 5 },
        { "every target empty but one object placed", { -1, -1, -1 }, { -1, 2, -1 }, 5, 0 },
    };
    for (const auto& row : rows) {
        // The right answer covers every place, and the objects' own slots are -1 in it, so three
        // -1 entries go in front of the targets.
        TIntArray right { -1, -1, -1 };
        right.insert(right.end(), row.right.begin(), row.right.end());
        EXPECT_EQ(SelectAndPlaceScore(places, holdings(row.targets), right, row.complexity), row.score) << row.name;
    }
}

// Under dtSingleInstance each object must end up in exactly one place. A second target that holds
// an object already placed is emptied, a target that holds an object still at home is emptied,
// values that name no object are dropped, and an object left nowhere returns home. Under
// dtMultiplyInstance the objects go back to their homes and may also sit on several targets.
TEST(SelectAndPlace, SavedHoldingsRestoreWhatThePlacesAllow)
{
    const std::vector<TObjectPlaceRecord> places = Places({ O, O, T, T });
    const struct {
        const char* name;
        TDragDropType type;
        TIntArray saved;
        TIntArray restored;
    } rows[] = {
        { "as saved", dtSingleInstance, { -1, 1, 0, -1 }, { -1, 1, 0, -1 } },
        { "objects swapped into each other's home", dtSingleInstance, { 1, 0, -1, -1 }, { 1, 0, -1, -1 } },
        { "entries beyond the places", dtSingleInstance, { -1, 1, 0, -1, 1, 1 }, { -1, 1, 0, -1 } },
        { "one object in two targets", dtSingleInstance, { -1, 1, 0, 0 }, { -1, 1, 0, -1 } },
        { "an object at home and on a target", dtSingleInstance, { 0, 1, 0, -1 }, { 0, 1, -1, -1 } },
        { "values that name no object", dtSingleInstance, { -1, 1, 3, 9 }, { 0, 1, -1, -1 } },
        { "an object left nowhere goes home", dtSingleInstance, { 1 }, { 0, 1, -1, -1 } },
        { "one object on several targets", dtMultiplyInstance, { -1, 0, 1, 1 }, { 0, 1, 1, 1 } },
        { "a target naming a target", dtMultiplyInstance, { 0, 1, 3, 0 }, { 0, 1, -1, 0 } },
    };
    for (const auto& row : rows) {
        const TIntArray restored = RestoreHoldings(places, row.type, row.saved);
        EXPECT_EQ(restored, row.restored) << row.name;
        // Checks the single-instance rule directly: objects 0 and 1 each appear exactly once in
        // every restored list.
        if (row.type == dtSingleInstance) {
            for (const int32_t object : { 0, 1 })
                EXPECT_EQ(std::count(restored.begin(), restored.end(), object), 1) << row.name << " object " << object;
        }
    }
    // Empty saved holdings restore to the home layout, in which each object fills its own slot and
    // every target is -1.
    EXPECT_EQ(RestoreHoldings(places, dtSingleInstance, {}), HomeHoldings(places));
    EXPECT_EQ(HomeHoldings(places), (TIntArray { 0, 1, -1, -1 }));
}

// A move counts only when the target lies on the picture, where the right and bottom edges
// themselves count. Aiming at the current position is not a move, and without a picture nothing
// moves.
TEST(PointAndShoot, AimStaysOnThePictureEdgesIncluded)
{
    const QSize picture(100, 80);
    const struct {
        const char* name;
        QPoint target;
        QSize picture;
        bool moves;
    } rows[] = {
        { "right edge", { 100, 40 }, picture, true },
        { "beyond the right edge", { 101, 40 }, picture, false },
        { "bottom edge", { 50, 80 }, picture, true },
        { "beyond the bottom edge", { 50, 81 }, picture, false },
        { "top left corner", { 0, 0 }, picture, true },
        { "left of the picture", { -1, 5 }, picture, false },
        { "where it stands", kDefaultAimPosition, picture, false },
        { "without a picture", { 0, 0 }, QSize(0, 0), false },
    };
    for (const auto& row : rows)
        EXPECT_EQ(AimMoves(kDefaultAimPosition, row.target, row.picture), row.moves) << row.name;
    const TAimLocation square = AimSquare(kDefaultAimPosition);
    // The default aim sits at 14, 14, so its square runs from 14 - 12 = 2 to 14 + 13 = 27.
    EXPECT_EQ(square, (TAimLocation { 2, 2, 27, 27 }));
}

// The left and top edges of the rectangle are inside and the right and bottom edges are not, so
// (29, 39) is right while (30, 25) and (15, 40) are not. The score is the whole complexity or 0.
TEST(PointAndShoot, RightOnlyInsideTheRectangleAndOnlyOnceAimed)
{
    const TQuestionRect rect { 10, 20, 30, 40 };
    const struct {
        const char* name;
        QPoint aim;
        std::optional<TQuestionRect> rect;
        bool right;
    } rows[] = {
        { "top left corner", { 10, 20 }, rect, true },
        { "last pixel inside", { 29, 39 }, rect, true },
        { "on the right edge", { 30, 25 }, rect, false },
        { "on the bottom edge", { 15, 40 }, rect, false },
        { "left of it", { 9, 25 }, rect, false },
        { "without a rectangle", { 0, 0 }, std::nullopt, false },
    };
    for (const auto& row : rows) {
        EXPECT_EQ(PointAndShotIsRight(row.aim, row.rect), row.right) << row.name;
        EXPECT_EQ(PointAndShootScore({ row.aim, {}, true }, row.rect, 5), row.right ? 5 : 0) << row.name;
    }
    // A rectangle over the corner where the untouched aim stands.
    const TQuestionRect corner { 0, 0, 50, 50 };
    const TPointAndShootState untouched;
    EXPECT_EQ(untouched.AimPosition, QPoint(14, 14));
    // The untouched state scores 0 even though its aim lies inside the rectangle. A state at the
    // same spot built with its activity flag set scores 5.
    EXPECT_EQ(PointAndShootScore(untouched, corner, 5), 0);
    EXPECT_EQ(PointAndShootScore({ kDefaultAimPosition, {}, true }, corner, 5), 5);
    EXPECT_EQ(PointAndShootScore({ kDefaultAimPosition, {}, true }, std::nullopt, 5), 0);
}

// The rows agree with complexity times (right areas marked minus wrong areas marked) over the
// number of right areas, floored at 0 and rounded half to even. In the first row that is 6 * (2 -
// 1) / 3 = 2. With no right areas the score is 0.
TEST(HotArea, ScoreNeedsRightAreasAndRoundsHalvesToEven)
{
    const struct {
        const char* name;
        TBoolArray right;
        TBoolArray checked;
        int32_t complexity;
        int32_t score;
    } rows[] = {
        { "two of three right and one wrong", { true, true, true, false }, { true, true, false, true }, 6, 2 },
        { "everything on two right and three wrong", { true, true, false, false, false },
            { true, true, true, true, true }, 5, 0 },
        { "no right areas, some marked", { false, false }, { true, false }, 5, 0 },
        { "no right areas, none marked", { false, false }, { false, false }, 5, 0 },
        { "no areas", {}, {}, 5, 0 },
        { "half rounds down to even", { true, true }, { true, false }, 1, 0 },
        { "one and a half rounds up to even", { true, true }, { true, false }, 3, 2 },
        { "all right", { true, false, true }, { true, false, true }, 7, 7 },
    };
    for (const auto& row : rows)
        EXPECT_EQ(HotAreaScore(row.checked, row.right, row.complexity), row.score) << row.name;
}

// Both functions fit the saved flags to the area count: extra flags are dropped and missing ones
// are read as false.
TEST(HotArea, FlagsBeyondTheAreasAreIgnored)
{
    const struct {
        const char* name;
        TBoolArray flags;
        TBoolArray perArea;
    } rows[] = {
        { "as many as areas", { true, false, true }, { true, false, true } },
        { "more than areas", { false, true, true, true, true }, { false, true, true } },
        { "fewer than areas", { true }, { true, false, false } },
    };
    for (const auto& row : rows) {
        EXPECT_EQ(RightAreas(3, row.flags), row.perArea) << row.name;
        EXPECT_EQ(RestoreHotAreaMarks(3, row.flags), row.perArea) << row.name;
    }
}

// A question that was never touched gives an empty review string and "[None]" as its response. A
// touched one gives its type name, bracketed in the response.
TEST(ImageQuestionReview, TypeNameOnceTouchedElseNone)
{
    TClientStoreFixture store;
    const struct {
        TQuestionType type;
        bool wasActivity;
        const char* review;
        const char* response;
    } rows[] = {
        { qtHotArea, true, "Hot Area", "[Hot Area]" },
        { qtHotArea, false, "", "[None]" },
        { qtSelectAndPlace, true, "Select and Place", "[Select and Place]" },
        { qtPointAndShoot, true, "Point and Shoot", "[Point and Shoot]" },
        { qtPointAndShoot, false, "", "[None]" },
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ImageQuestionReviewString(row.type, row.wasActivity), QLatin1String(row.review)) << row.review;
        EXPECT_EQ(ImageQuestionResponseForReview(row.type, row.wasActivity), QLatin1String(row.response))
            << row.response;
    }
}
