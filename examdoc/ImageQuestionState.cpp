/*
 * Keeps the responses of the three picture questions apart from their views. Each state struct has
 * a writer that appends at the stream's position and a reader that rewinds through ReadBlob.
 * Scoring uses right answers that RightHoldings or RightAreas first held against the places or
 * areas, and RestoreHoldings and RestoreHotAreaMarks check saved responses the same way. Select
 * and place and hot area share PartialScore's net-right ratio, while point and shoot scores all or
 * nothing.
 */
#include "ImageQuestionState.h"

#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorRoutine.h"
#include "foundation/QorStream.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <cmath>

namespace {

// -1 marks an empty place or an entry missing from a shorter list, and no index is negative, so it
// never names an object.
constexpr int32_t kNoObject = -1;
// The aim mark is 25 pixels square, the aim point its 13th pixel each way.
constexpr int kAimMarkSize = 25;
constexpr int kAimMarkHalf = 12;

int32_t EntryAt(const TIntArray& values, size_t index)
{
    // A list shorter than the places reads as empty at the missing places, so such targets score
    // as left empty.
    return index < values.size() ? values[index] : kNoObject;
}

bool IsObject(const std::vector<TObjectPlaceRecord>& places, int32_t index)
{
    return index >= 0 && size_t(index) < places.size() && places[size_t(index)].Kind == TObjectPlaceRecord::kObject;
}

bool IsTarget(const TObjectPlaceRecord& place)
{
    return place.Kind == TObjectPlaceRecord::kPlace;
}

// A count of entries of entrySize bytes each, held against what the blob
// still holds; nothing when it is negative or more than that.
std::optional<size_t> ReadStateCount(TStream& stream, int64_t entrySize)
{
    const int32_t count = ReadInteger(stream);
    // Dividing the remaining bytes instead of multiplying the count keeps a huge count from
    // overflowing: with 9 bytes left and 4-byte entries, at most 2 pass.
    if (count < 0 || count > stream.Remaining() / entrySize)
        return std::nullopt;
    return size_t(count);
}

// Reads a blob from its start; a blob cut short gives nothing.
template <typename Read> auto ReadBlob(TStream& stream, Read&& read) -> decltype(read())
{
    stream.SetPosition(0);
    try {
        return read();
    } catch (const EReadError&) {
        return std::nullopt;
    }
}

bool LayerCanTake(double coordinate)
{
    return std::isfinite(coordinate) && coordinate >= double(INT32_MIN) && coordinate <= double(INT32_MAX);
}

// max(n, 0) / a of the complexity level, halves to even; a must be positive.
int32_t PartialScore(int64_t n, int64_t a, int32_t complexityLevel)
{
    return RoundRatioHalfEven(std::max<int64_t>(n, 0), a, complexityLevel);
}

} // namespace

QRect PictureRect(const TQuestionRect& rect)
{
    // Clamping first keeps Right - 1 and Bottom - 1 inside int; Left 0 and Right 10 give x 0 to 9,
    // 10 pixels wide.
    const auto coordinate = [](int32_t value) { return std::clamp(value, -kPictureRectReach, kPictureRectReach); };
    return QRect(QPoint(coordinate(rect.Left), coordinate(rect.Top)),
        QPoint(coordinate(rect.Right) - 1, coordinate(rect.Bottom) - 1));
}

TIntArray HomeHoldings(const std::vector<TObjectPlaceRecord>& places)
{
    TIntArray holdings(places.size(), kNoObject);
    for (size_t i = 0; i < places.size(); ++i)
        if (places[i].Kind == TObjectPlaceRecord::kObject)
            holdings[i] = int32_t(i);
    return holdings;
}

TIntArray RightHoldings(const std::vector<TObjectPlaceRecord>& places, const TIntArray& answer)
{
    TIntArray right(places.size(), kNoObject);
    for (size_t i = 0; i < std::min(places.size(), answer.size()); ++i)
        if (IsObject(places, answer[i]))
            right[i] = answer[i];
    return right;
}

int32_t SelectAndPlaceScore(const std::vector<TObjectPlaceRecord>& places, const TIntArray& holdings,
    const TIntArray& right, int32_t complexityLevel)
{
    int64_t a = 0;
    int64_t n = 0;
    for (size_t i = 0; i < places.size(); ++i) {
        if (!IsTarget(places[i]))
            continue;
        const int32_t held = EntryAt(holdings, i);
        const int32_t belongs = EntryAt(right, i);
        // A target that should stay empty and does is left out of a: T1 right 3 holding 3 and T2
        // right 4 holding none give a = 2, n = 1, half the level.
        if (belongs == kNoObject && held == kNoObject)
            continue;
        ++a;
        if (held != kNoObject)
            n += held == belongs ? 1 : -1;
    }
    // So a question without targets, or whose targets should all stay empty and do, earns full
    // marks even untouched.
    if (a == 0)
        return complexityLevel;
    return PartialScore(n, a, complexityLevel);
}

void WriteSelectAndPlaceState(const TSelectAndPlaceState& state, TStream& stream)
{
    WriteInteger(int32_t(state.Holdings.size()), stream);
    for (const int32_t held : state.Holdings)
        WriteInteger(held, stream);
    WriteBoolean(state.WasActivity, stream);
}

std::optional<TSelectAndPlaceState> ReadSelectAndPlaceState(TStream& stream)
{
    return ReadBlob(stream, [&]() -> std::optional<TSelectAndPlaceState> {
        // The count is bounded before resize, so a forged count cannot make the vector grow beyond
        // the blob's own bytes.
        const std::optional<size_t> count = ReadStateCount(stream, sizeof(int32_t));
        if (!count)
            return std::nullopt;
        TSelectAndPlaceState state;
        state.Holdings.resize(*count);
        for (int32_t& held : state.Holdings)
            held = ReadInteger(stream);
        state.WasActivity = ReadBoolean(stream);
        return state;
    });
}

TIntArray RestoreHoldings(
    const std::vector<TObjectPlaceRecord>& places, TDragDropType dragDropType, const TIntArray& saved)
{
    TIntArray holdings = HomeHoldings(places);
    const size_t entries = std::min(places.size(), saved.size());
    // The same object may sit on many targets here, so nothing tracks where an object already is,
    // and object places keep their home holdings.
    if (dragDropType == dtMultiplyInstance) {
        for (size_t i = 0; i < entries; ++i)
            if (IsTarget(places[i]) && (saved[i] == kNoObject || IsObject(places, saved[i])))
                holdings[i] = saved[i];
        return holdings;
    }
    std::vector<bool> placed(places.size(), false);
    for (size_t i = 0; i < places.size(); ++i) {
        // An object's own place may take another object, as when two objects were swapped; places
        // of other kinds keep -1.
        const bool takesEntry = i < entries && (IsTarget(places[i]) || places[i].Kind == TObjectPlaceRecord::kObject);
        const int32_t wanted
            = takesEntry && (saved[i] == kNoObject || IsObject(places, saved[i])) ? saved[i] : holdings[i];
        // Places are visited in order, so the lowest place naming an object keeps it, and a later
        // place naming it again is emptied.
        if (wanted != kNoObject && placed[size_t(wanted)]) {
            holdings[i] = kNoObject;
            continue;
        }
        holdings[i] = wanted;
        if (wanted != kNoObject)
            placed[size_t(wanted)] = true;
    }
    // Objects left nowhere go home; each one home at most once, so the
    // chain of those they send home ends.
    for (size_t object = 0; object < places.size(); ++object) {
        if (!IsObject(places, int32_t(object)) || placed[object])
            continue;
        // Object places 0 and 1 and target 2 with saved [1, 1, -1]: place 0 holds 1, place 1 is
        // emptied as a repeat, and object 0 is left nowhere. Sending 0 home moves out object 1,
        // which lands on its empty home, giving [0, 1, -1].
        size_t home = object;
        int32_t homeless = int32_t(object);
        while (homeless != kNoObject) {
            const int32_t occupant = holdings[home];
            holdings[home] = homeless;
            placed[size_t(homeless)] = true;
            homeless = occupant;
            home = size_t(occupant);
        }
    }
    return holdings;
}

TAimLocation AimSquare(const QPoint& aim)
{
    // Aim (100, 100) gives 88, 88, 113, 113: 88 + 12 is the aim, the 13th pixel of 25.
    const double left = double(aim.x()) - kAimMarkHalf;
    const double top = double(aim.y()) - kAimMarkHalf;
    return { left, top, left + kAimMarkSize, top + kAimMarkSize };
}

bool AimMoves(const QPoint& current, const QPoint& target, const QSize& picture)
{
    // A target exactly on the width or height still moves the aim.
    return !picture.isEmpty() && target != current && target.x() >= 0 && target.x() <= picture.width()
        && target.y() >= 0 && target.y() <= picture.height();
}

void WritePointAndShootState(const TPointAndShootState& state, TStream& stream)
{
    WriteInteger(state.AimPosition.x(), stream);
    WriteInteger(state.AimPosition.y(), stream);
    WriteDouble(state.AimLocation.Left, stream);
    WriteDouble(state.AimLocation.Top, stream);
    WriteDouble(state.AimLocation.Right, stream);
    WriteDouble(state.AimLocation.Bottom, stream);
    WriteBoolean(state.WasActivity, stream);
}

std::optional<TPointAndShootState> ReadPointAndShootState(TStream& stream)
{
    return ReadBlob(stream, [&]() -> std::optional<TPointAndShootState> {
        TPointAndShootState state;
        const int32_t x = ReadInteger(stream);
        const int32_t y = ReadInteger(stream);
        state.AimPosition = QPoint(x, y);
        TAimLocation& location = state.AimLocation;
        location.Left = ReadDouble(stream);
        location.Top = ReadDouble(stream);
        location.Right = ReadDouble(stream);
        location.Bottom = ReadDouble(stream);
        state.WasActivity = ReadBoolean(stream);
        // Every field is read before any check, so a blob cut short gives nothing through ReadBlob
        // before any location is judged.
        if (!LayerCanTake(location.Left) || !LayerCanTake(location.Top) || !LayerCanTake(location.Right)
            || !LayerCanTake(location.Bottom))
            return std::nullopt;
        return state;
    });
}

bool PointAndShotIsRight(const QPoint& aim, const std::optional<TQuestionRect>& answerRect)
{
    // Aim (10, 5) in a rectangle with Left 0 and Right 10 misses, since the right edge lies
    // outside.
    return answerRect && aim.x() >= answerRect->Left && aim.x() < answerRect->Right && aim.y() >= answerRect->Top
        && aim.y() < answerRect->Bottom;
}

int32_t PointAndShootScore(
    const TPointAndShootState& state, const std::optional<TQuestionRect>& answerRect, int32_t complexityLevel)
{
    // This keeps the default aim (14, 14) from scoring when the answer rectangle happens to
    // contain it.
    return state.WasActivity && PointAndShotIsRight(state.AimPosition, answerRect) ? complexityLevel : 0;
}

TBoolArray RightAreas(size_t areaCount, const TBoolArray& answer)
{
    TBoolArray right(areaCount, false);
    std::copy_n(answer.begin(), std::min(areaCount, answer.size()), right.begin());
    return right;
}

int32_t HotAreaScore(const TBoolArray& checked, const TBoolArray& right, int32_t complexityLevel)
{
    int64_t a = 0;
    int64_t n = 0;
    for (size_t i = 0; i < right.size(); ++i) {
        if (right[i])
            ++a;
        // Marks beyond the right list are never looked at: right [1, 0, 1] with marks [1, 1] gives
        // a = 2, n = 0 and no score.
        if (i < checked.size() && checked[i])
            n += right[i] ? 1 : -1;
    }
    // Unlike select and place, a question without right areas earns nothing.
    if (a == 0)
        return 0;
    return PartialScore(n, a, complexityLevel);
}

void WriteHotAreaState(const THotAreaState& state, TStream& stream)
{
    WriteInteger(int32_t(state.Checked.size()), stream);
    for (const bool checked : state.Checked)
        WriteBoolean(checked, stream);
    WriteBoolean(state.WasActivity, stream);
}

std::optional<THotAreaState> ReadHotAreaState(TStream& stream)
{
    return ReadBlob(stream, [&]() -> std::optional<THotAreaState> {
        const std::optional<size_t> count = ReadStateCount(stream, 1);
        if (!count)
            return std::nullopt;
        THotAreaState state;
        state.Checked.resize(*count);
        for (size_t i = 0; i < *count; ++i)
            state.Checked[i] = ReadBoolean(stream);
        state.WasActivity = ReadBoolean(stream);
        return state;
    });
}

TBoolArray RestoreHotAreaMarks(size_t areaCount, const TBoolArray& saved)
{
    return RightAreas(areaCount, saved);
}

QString ImageQuestionReviewString(TQuestionType questionType, bool wasActivity)
{
    return wasActivity ? QuestionTypeTitle(questionType) : QString();
}

QString ImageQuestionResponseForReview(TQuestionType questionType, bool wasActivity)
{
    // Any empty review string, not only a missing activity, brackets into "[]" and so gives the
    // NONE_RESPONSE text.
    const QString response = u'[' + ImageQuestionReviewString(questionType, wasActivity) + u']';
    return response == QLatin1String("[]") ? LocalizedString(QStringLiteral("NONE_RESPONSE")) : response;
}
