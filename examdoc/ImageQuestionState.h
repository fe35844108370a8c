#pragma once

#include "examdoc/QorQuestion.h"
#include "foundation/QorType.h"
#include "platform/Stream.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The responses of the three picture questions (select and place, point and
// shoot, hot area) apart from their windows: the saved-state blobs, the
// correct answers resolved against the places, and the scoring. The views
// and the printed reports share them.
//
// The place and area lists come from TImageQuestion. Whatever else comes
// from exam data or a saved blob is trusted only after it has been held
// against those lists: an entry beyond them, or a value that names no
// object, is ignored.

// A rectangle from exam data (right and bottom just outside it) in picture
// pixels, each coordinate kept within kPictureRectReach of the origin: far
// outside any picture that can be shown, and near enough that no size, side
// or sum of two coordinates overflows an int. Empty when flipped.
constexpr int32_t kPictureRectReach = 1 << 28;
QRect PictureRect(const TQuestionRect& rect);

// Select and place.
//
// A holding list has one entry per place: the index of the object the place
// holds, -1 for none. An object at home holds itself.

// Every object at home, every other place empty: a freshly loaded or reset
// question.
TIntArray HomeHoldings(const std::vector<TObjectPlaceRecord>& places);
// Per place, the object that belongs there (-1 for none) after the correct
// answer's entries: value i names the object of place i.
TIntArray RightHoldings(const std::vector<TObjectPlaceRecord>& places, const TIntArray& answer);
// Over the target places only: a counts every target with a right object or
// with an object, n gains 1 for a right object and loses 1 for a wrong one
// or for any object on a target that should stay empty. a = 0 earns the
// complexity level, else max(n, 0) / a of it, halves rounded to even.
int32_t SelectAndPlaceScore(const std::vector<TObjectPlaceRecord>& places, const TIntArray& holdings,
    const TIntArray& right, int32_t complexityLevel);

// The blob: int32 count, count int32 holdings, the activity byte (4 + 4n + 1
// bytes).
struct TSelectAndPlaceState
{
    TIntArray Holdings;
    bool WasActivity = false;

    friend bool operator==(const TSelectAndPlaceState&, const TSelectAndPlaceState&) = default;
};
// Written at the stream's position.
void WriteSelectAndPlaceState(const TSelectAndPlaceState& state, TStream& stream);
// From the stream's start; nothing for a blob cut short or a negative count
// (a count beyond the bytes is refused before anything is allocated). The
// holdings come back as stored: RestoreHoldings puts them on the places.
std::optional<TSelectAndPlaceState> ReadSelectAndPlaceState(TStream& stream);
// The holdings a saved list gives the places of a freshly loaded question.
// Entries beyond the places, values that name no object, and entries on
// places that are neither objects nor targets are ignored. Single instance:
// an object goes where the first entry naming it puts it, a later entry
// naming it again is ignored, and an object that no entry left anywhere
// returns home (sending home, in turn, whatever other object sat there).
// Multiply instance: objects stay at home, and only targets take entries.
TIntArray RestoreHoldings(
    const std::vector<TObjectPlaceRecord>& places, TDragDropType dragDropType, const TIntArray& saved);

// Point and shoot.

// Where the aim stands before the candidate aims.
constexpr QPoint kDefaultAimPosition(14, 14);

// A positioned layer's location in picture pixels, as the blob keeps it.
struct TAimLocation
{
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;

    friend bool operator==(const TAimLocation&, const TAimLocation&) = default;
};

// The 25 x 25 mark centred on an aim point.
TAimLocation AimSquare(const QPoint& aim);
// Whether the aim moves from current to target on a picture: not onto
// itself, not without a picture, and only within 0 to the width and 0 to
// the height, both ends included.
bool AimMoves(const QPoint& current, const QPoint& target, const QSize& picture);

// The candidate's aim and the blob: aim x and y as int32, the aim mark's
// location as four doubles (zero without a mark), the activity byte (41
// bytes). A default state is what a cleared or reset window holds.
struct TPointAndShootState
{
    QPoint AimPosition = kDefaultAimPosition;
    TAimLocation AimLocation;
    bool WasActivity = false;

    friend bool operator==(const TPointAndShootState&, const TPointAndShootState&) = default;
};
// Written at the stream's position.
void WritePointAndShootState(const TPointAndShootState& state, TStream& stream);
// From the stream's start; nothing for a blob cut short or a location no
// layer can take (not finite, or beyond the int32 range).
std::optional<TPointAndShootState> ReadPointAndShootState(TStream& stream);

// The aim lies in the answer rectangle, left and top included, right and
// bottom not; without a rectangle no aim is right.
bool PointAndShotIsRight(const QPoint& aim, const std::optional<TQuestionRect>& answerRect);
// The complexity level for a right aim, else 0; 0 until the candidate has
// aimed, wherever the untouched aim stands.
int32_t PointAndShootScore(
    const TPointAndShootState& state, const std::optional<TQuestionRect>& answerRect, int32_t complexityLevel);

// Hot area.

// Per area whether it belongs to the answer, from the correct answer's
// flags; flags beyond the areas are ignored, areas beyond the flags are not
// right.
TBoolArray RightAreas(size_t areaCount, const TBoolArray& answer);
// a counts the right areas, n gains 1 for each marked right area and loses
// 1 for each marked wrong one. a = 0 earns nothing, else max(n, 0) / a of
// the complexity level, halves rounded to even.
int32_t HotAreaScore(const TBoolArray& checked, const TBoolArray& right, int32_t complexityLevel);

// The blob: int32 count, one Boolean byte per area, the activity byte
// (n + 5 bytes).
struct THotAreaState
{
    TBoolArray Checked;
    bool WasActivity = false;

    friend bool operator==(const THotAreaState&, const THotAreaState&) = default;
};
// Written at the stream's position.
void WriteHotAreaState(const THotAreaState& state, TStream& stream);
// From the stream's start; nothing for a blob cut short or a negative count.
// Any non-zero byte is a mark.
std::optional<THotAreaState> ReadHotAreaState(TStream& stream);
// The marks a saved list gives areaCount areas: those beyond the areas are
// ignored, areas beyond the list stay unmarked.
TBoolArray RestoreHotAreaMarks(size_t areaCount, const TBoolArray& saved);

// Review texts of the three types: the localised type name once the
// candidate has placed, aimed or marked, else empty; and that name in
// square brackets, or the text of "NONE_RESPONSE" for an untouched question.
QString ImageQuestionReviewString(TQuestionType questionType, bool wasActivity);
QString ImageQuestionResponseForReview(TQuestionType questionType, bool wasActivity);
