#pragma once

#include "examdoc/QorDragObject.h"
#include "examdoc/QorQuestion.h"
#include "platform/Stream.h"

#include <QImage>
#include <QPoint>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// The response of a drop-and-connect question apart from its canvas: the
// saved-state blob, the matching and scoring of relationships, and the
// picture of the correct diagram. The view and the printed reports share
// them.
//
// Box and connector indexes from exam data or a blob are held against the
// question's lists wherever something is looked up: an index beyond them
// names nothing.

// A relationship as the blob keeps it: the three indexes, its direction and
// where its label stands.
struct TDiagramRelationship {
    TRelationshipRecord Record;
    QPoint Label;

    friend bool operator==(const TDiagramRelationship&, const TDiagramRelationship&) = default;
};

// The blob: per box of the question its left and top; the relationship
// count; per relationship three int32 indexes, the direction byte and the
// label's left and top; the first and second selected box and the selected
// relationship (-1 for none); the activity byte. 8B + 21R + 17 bytes.
struct TDropAndConnectState {
    std::vector<QPoint> Boxes;
    std::vector<TDiagramRelationship> Relationships;
    int32_t SelectedBox1 = -1;
    int32_t SelectedBox2 = -1;
    int32_t SelectedRelationship = -1;
    bool WasActivity = false;

    friend bool operator==(const TDropAndConnectState&, const TDropAndConnectState&) = default;
};
// Written at the stream's position.
void WriteDropAndConnectState(const TDropAndConnectState& state, TStream& stream);
// From the stream's start, for a question of boxCount boxes: every box the
// question lists, shown or not (the blob does not count them). The fields
// are read as the layout names them and bytes after the last are left, as
// for the other question types. Nothing for a blob that ends before its last
// field or has a negative count (a count beyond the bytes is refused before
// anything is allocated). Indexes come back as stored.
std::optional<TDropAndConnectState> ReadDropAndConnectState(TStream& stream, size_t boxCount);

// A canvas holds at most this many boxes and connectors; exam data may list
// more. The view, its score and the printouts take the first ones alike, and
// alike leave out whatever names one beyond them, while the blob keeps a
// position for every box of the question.
constexpr size_t kMaxDiagramBoxes = 1000;
constexpr size_t kMaxDiagramConnectors = 1000;
// The boxes and connectors of the question that a canvas shows.
TDropAndConnectObjects ShownDiagramObjects(TDropAndConnectObjects objects);
// Whether the relationship names a box or connector beyond the first ones,
// which no canvas shows and so no candidate can draw.
bool NamesUnshownDiagramObject(const TRelationshipRecord& record);

// Whether the candidate's relationship is the right one: the same connector
// and, for a connector with a direction, the same boxes from and to, else
// the same two boxes in either order.
bool IsCorrectRelationship(const TRelationshipRecord& candidate, bool hasDirection, const TRelationshipRecord& right);
// n gains 1 for each of the candidate's relationships that matches a right
// one not matched yet (the first in list order) and loses 1 for every other,
// a copy of one already matched included. R = 0 right relationships earn the
// complexity level whatever was drawn; else max(n, 0) / R of it, halves to
// even. directions tells per connector index whether it has a direction; a
// relationship of a connector beyond it matches nothing. Relationships that
// name an object no canvas shows count on neither side, as the view and the
// printouts leave them out.
int32_t DropAndConnectScore(const std::vector<TRelationshipRecord>& candidate,
    const std::vector<TRelationshipRecord>& right, const std::vector<bool>& directions, int32_t complexityLevel);

// Where a new label goes: its middle halfway between the boxes' middles,
// rounded half to even, a negative coordinate taken as its absolute value.
QPoint CentredLabelPosition(const QRect& box1, const QRect& box2, const QSize& label);

// The correct diagram drawn by DrawDiagramBitmap: boxes at their positions
// in the correct layout, or on the grid where the layout has none; labels
// at theirs, or centred between their boxes. A right relationship naming a
// box or connector that does not exist is left out.
QImage CorrectDiagramPicture(const TConnectorList& connectors, const QStringList& boxCaptions, int32_t boxWidth,
    int32_t boxHeight, const std::vector<TRelationshipRecord>& right, const TDiagramPositions& positions);

// A box side the canvas and the picture can hold: exam data gives any int32.
int32_t BoxSideInRange(int32_t side);
// A position the canvas can hold, each coordinate within +-kMaxDiagramCoordinate.
QPoint DiagramPointInRange(const QPoint& point);
constexpr int32_t kMaxDiagramCoordinate = 100000;
