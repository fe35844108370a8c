/*
 * Reads and writes the saved answer of a drop-and-connect question, scores a candidate's
 * relationships against the right ones, and draws the correct diagram. The blob writer and reader
 * must keep the same field order, and the reader needs the question's box count because the blob
 * stores none. ShownDiagramObjects and NamesUnshownDiagramObject apply the same first-1000 cut, so
 * the score ignores what no canvas shows. CorrectDiagramPicture clamps sizes and positions through
 * BoxSideInRange and DiagramPointInRange. Where the layout has no position, it falls back to grid
 * box positions and centred labels.
 */
#include "DropAndConnectState.h"

#include "foundation/QorRoutine.h"
#include "foundation/QorStream.h"
#include "platform/Exceptions.h"

#include <QFontMetrics>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace {

// Bytes of a stored point: two int32 coordinates. The reader uses this to bound the box count
// before reserving.
constexpr int64_t kPointSize = 8;
// Bytes of one stored relationship: three int32 indexes (12), the direction byte (1) and the label
// point (8), so 12 + 1 + 8 = 21.
constexpr int64_t kRelationshipSize = 21;
// Upper bound for a box width or height in BoxSideInRange.
constexpr int32_t kMaxBoxSide = 4096;

void WritePoint(const QPoint& point, TStream& stream)
{
    WriteInteger(point.x(), stream);
    WriteInteger(point.y(), stream);
}

QPoint ReadPoint(TStream& stream)
{
    // x is read in its own statement so it comes off the stream before y, in the order WritePoint
    // wrote them.
    const int32_t x = ReadInteger(stream);
    return { x, ReadInteger(stream) };
}

// The ordered pair (from, to) of a relationship with a direction.
std::pair<int32_t, int32_t> FromTo(const TRelationshipRecord& record)
{
    // A record (Box1 = 5, Box2 = 2, Direct = false) gives (2, 5), the same pair as (Box1 = 2, Box2
    // = 5, Direct = true).
    return record.Direct ? std::pair(record.Box1, record.Box2) : std::pair(record.Box2, record.Box1);
}

} // namespace

void WriteDropAndConnectState(const TDropAndConnectState& state, TStream& stream)
{
    // No box count is written; the reader takes it from the question as boxCount, so there must be
    // one point per box of the question.
    for (const QPoint& box : state.Boxes)
        WritePoint(box, stream);
    // The fields below follow the order ReadDropAndConnectState reads them, and changing one side
    // alone breaks every saved blob.
    WriteInteger(int32_t(state.Relationships.size()), stream);
    for (const TDiagramRelationship& relationship : state.Relationships) {
        WriteInteger(relationship.Record.Box1, stream);
        WriteInteger(relationship.Record.Box2, stream);
        WriteInteger(relationship.Record.Connector, stream);
        WriteBoolean(relationship.Record.Direct, stream);
        WritePoint(relationship.Label, stream);
    }
    WriteInteger(state.SelectedBox1, stream);
    WriteInteger(state.SelectedBox2, stream);
    WriteInteger(state.SelectedRelationship, stream);
    WriteBoolean(state.WasActivity, stream);
}

std::optional<TDropAndConnectState> ReadDropAndConnectState(TStream& stream, size_t boxCount)
{
    // Reading starts at the stream's start, whatever position the stream is at.
    stream.SetPosition(0);
    try {
        // Refuses a box count the remaining bytes cannot hold, before reserving: with 100 bytes
        // left, at most 12 boxes fit (100 / 8).
        if (int64_t(boxCount) > stream.Remaining() / kPointSize)
            return std::nullopt;
        TDropAndConnectState state;
        state.Boxes.reserve(boxCount);
        for (size_t i = 0; i < boxCount; ++i)
            state.Boxes.push_back(ReadPoint(stream));
        const int32_t count = ReadInteger(stream);
        // Same guard for relationships: with 50 bytes left, a count above 2 (50 / 21) is refused
        // before resize allocates.
        if (count < 0 || count > stream.Remaining() / kRelationshipSize)
            return std::nullopt;
        state.Relationships.resize(size_t(count));
        for (TDiagramRelationship& relationship : state.Relationships) {
            relationship.Record.Box1 = ReadInteger(stream);
            relationship.Record.Box2 = ReadInteger(stream);
            relationship.Record.Connector = ReadInteger(stream);
            relationship.Record.Direct = ReadBoolean(stream);
            relationship.Label = ReadPoint(stream);
        }
        state.SelectedBox1 = ReadInteger(stream);
        state.SelectedBox2 = ReadInteger(stream);
        state.SelectedRelationship = ReadInteger(stream);
        state.WasActivity = ReadBoolean(stream);
        return state;
    } catch (const EReadError&) {
        return std::nullopt;
    }
}

TDropAndConnectObjects ShownDiagramObjects(TDropAndConnectObjects objects)
{
    // Drops every connector and box past the limits. The argument is taken by value and the
    // trimmed copy is returned.
    if (objects.Connectors.size() > kMaxDiagramConnectors)
        objects.Connectors.resize(kMaxDiagramConnectors);
    if (size_t(objects.Boxes.size()) > kMaxDiagramBoxes)
        objects.Boxes.resize(qsizetype(kMaxDiagramBoxes));
    return objects;
}

bool NamesUnshownDiagramObject(const TRelationshipRecord& record)
{
    // Only an index at or past the limit counts as unshown; a negative index such as -1 does not.
    const auto unshown = [](int32_t index, size_t limit) { return index >= 0 && size_t(index) >= limit; };
    return unshown(record.Box1, kMaxDiagramBoxes) || unshown(record.Box2, kMaxDiagramBoxes)
        || unshown(record.Connector, kMaxDiagramConnectors);
}

bool IsCorrectRelationship(const TRelationshipRecord& candidate, bool hasDirection, const TRelationshipRecord& right)
{
    // Records with different connectors never match, whatever their boxes are.
    if (candidate.Connector != right.Connector)
        return false;
    if (hasDirection)
        return FromTo(candidate) == FromTo(right);
    // Without a direction, boxes (2, 5) match both (2, 5) and (5, 2).
    return (candidate.Box1 == right.Box1 && candidate.Box2 == right.Box2)
        || (candidate.Box1 == right.Box2 && candidate.Box2 == right.Box1);
}

int32_t DropAndConnectScore(const std::vector<TRelationshipRecord>& candidate,
    const std::vector<TRelationshipRecord>& allRight, const std::vector<bool>& directions, int32_t complexityLevel)
{
    std::vector<TRelationshipRecord> right;
    std::copy_if(allRight.begin(), allRight.end(), std::back_inserter(right),
        [](const TRelationshipRecord& record) { return !NamesUnshownDiagramObject(record); });
    // When no right relationship is left after filtering, the full complexity level is earned
    // whatever the candidate drew.
    if (right.empty())
        return complexityLevel;
    // matched marks the right relationships already taken, so a duplicate in the candidate list
    // cannot match the same one again and costs 1 instead.
    std::vector<bool> matched(right.size(), false);
    int64_t n = 0;
    for (const TRelationshipRecord& relationship : candidate) {
        if (NamesUnshownDiagramObject(relationship))
            continue;
        // A connector index outside directions leaves found false, so that relationship costs 1.
        const bool known = relationship.Connector >= 0 && size_t(relationship.Connector) < directions.size();
        bool found = false;
        for (size_t i = 0; known && !found && i < right.size(); ++i)
            if (!matched[i]
                && IsCorrectRelationship(relationship, directions[size_t(relationship.Connector)], right[i])) {
                matched[i] = true;
                found = true;
            }
        n += found ? 1 : -1;
    }
    // Example: with 4 right relationships, 3 matches and 1 miss give n = 2, and at complexity
    // level 10 the score is 2 / 4 * 10 = 5. With n = 1 the ratio gives 2.5, which rounds to 2. A
    // negative n scores 0.
    return RoundRatioHalfEven(std::max<int64_t>(n, 0), int64_t(right.size()), complexityLevel);
}

QPoint CentredLabelPosition(const QRect& box1, const QRect& box2, const QSize& label)
{
    // Halves to even, as the default rounding mode gives them.
    const auto centred = [](double a, double aSize, double b, double bSize, double labelSize) {
        // Example: box1 at x 0 with width 100 and box2 at x 200 with width 100 have middles 50 and
        // 250. Halfway is 150, and subtracting half of a 40-wide label gives 130.
        const double middle = ((a + aSize / 2) + (b + bSize / 2)) / 2 - labelSize / 2;
        // Clamping before lrint keeps the result within int. lrint rounds 2.5 to 2 in the default
        // mode, and a result of -4 becomes 4.
        return int(std::abs(std::lrint(std::clamp(middle, -double(INT32_MAX), double(INT32_MAX)))));
    };
    return { centred(box1.x(), box1.width(), box2.x(), box2.width(), label.width()),
        centred(box1.y(), box1.height(), box2.y(), box2.height(), label.height()) };
}

QImage CorrectDiagramPicture(const TConnectorList& connectors, const QStringList& boxCaptions, int32_t boxWidth,
    int32_t boxHeight, const std::vector<TRelationshipRecord>& right, const TDiagramPositions& positions)
{
    // Sides from exam data are clamped to 1..4096 before any box is built.
    const int32_t width = BoxSideInRange(boxWidth);
    const int32_t height = BoxSideInRange(boxHeight);
    std::vector<TBoxInfo> boxes;
    boxes.reserve(size_t(boxCaptions.size()));
    for (qsizetype i = 0; i < boxCaptions.size(); ++i) {
        // Each caption gets a box. Its position is the stored one, clamped, or a default grid
        // position by index where the layout lists fewer boxes.
        const QPoint position = size_t(i) < positions.Boxes.size() ? DiagramPointInRange(positions.Boxes[size_t(i)])
                                                                   : DefaultBoxPosition(int(i), width, height);
        boxes.push_back({ boxCaptions[i], position.x(), position.y(), width, height, 0 });
    }
    const QFontMetrics metrics(DiagramFont());
    std::vector<TRelationshipInfo> relationships;
    for (size_t i = 0; i < right.size(); ++i) {
        const TRelationshipRecord& record = right[i];
        const auto exists = [](int32_t index, size_t count) { return index >= 0 && size_t(index) < count; };
        // A relationship naming a missing box or connector is skipped, not drawn.
        if (!exists(record.Box1, boxes.size()) || !exists(record.Box2, boxes.size())
            || !exists(record.Connector, connectors.size()))
            continue;
        TRelationshipInfo info;
        info.Box1Index = record.Box1;
        info.Box2Index = record.Box2;
        info.ConnectorIndex = record.Connector;
        info.Direct = record.Direct;
        // Labels are indexed by the relationship's place in right, not among the kept ones, so a
        // skipped relationship does not shift later labels.
        const QPoint label = i < positions.Labels.size()
            ? DiagramPointInRange(positions.Labels[i])
            : CentredLabelPosition(boxes[size_t(record.Box1)].BoundsRect(), boxes[size_t(record.Box2)].BoundsRect(),
                connectors[size_t(record.Connector)]->GetConnectorSize(metrics));
        info.X = label.x();
        info.Y = label.y();
        relationships.push_back(info);
    }
    return DrawDiagramBitmap(connectors, boxes, relationships);
}

int32_t BoxSideInRange(int32_t side)
{
    // Example: 0 becomes 1 and 10000 becomes 4096.
    return std::clamp(side, 1, kMaxBoxSide);
}

QPoint DiagramPointInRange(const QPoint& point)
{
    // Each coordinate is clamped on its own: (200000, -5) becomes (100000, -5).
    return { std::clamp(point.x(), -kMaxDiagramCoordinate, kMaxDiagramCoordinate),
        std::clamp(point.y(), -kMaxDiagramCoordinate, kMaxDiagramCoordinate) };
}
