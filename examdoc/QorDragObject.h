#pragma once

#include "platform/Stream.h"
#include "platform/richtext/RVStyle.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLine>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The building blocks of a drop-and-connect diagram: connectors, boxes, and
// relationships (a connector joining two boxes, drawn as two segments that
// meet at a caption label), together with the geometry both the live canvas
// and the answer picture use.
//
// The live objects here are plain data with their geometry: the canvas of
// the views shows them and forwards the candidate's mouse, and each one
// calls its OnChanged after any change to what it shows, so that the widget
// mirroring it repaints or moves. Lines always lie beneath the boxes and the
// labels.
//
// Rectangles are taken as left, top, width and height; a box's right edge is
// left + width, as on the original platform (not QRect::right()).

// One byte of the question data; values above 4 are kept as they come.
enum TConnectorType : uint8_t {
    ctNotDirectional = 0,
    ctDirectional = 1,
    ctOneToOne = 2,
    ctOneToMany = 3,
    ctManyToMany = 4,
};

// The language keys of the type names, indexed by TConnectorType.
extern const std::array<const char*, 5> kConnectorTypeKeys;

// Fills the table of the type names in the current language; until then the
// names are empty.
void FillConnectorTypeNames();
// The name of a type from the table; empty for a value above 4.
QString ConnectorTypeName(TConnectorType connectorType);

class TConnector {
public:
    static constexpr int kMaxCaptionLength = 100;

    const QString& Caption() const { return FCaption; }
    // Trimmed, then cut to its first 100 UTF-16 units, never inside a
    // surrogate pair.
    void SetCaption(const QString& value);
    TConnectorType ConnectorType() const { return FConnectorType; }
    // Types 2 to 4 take their localised name as the caption.
    void SetConnectorType(TConnectorType value);
    bool HasDirection() const { return FHasDirection; }
    int32_t Index = 0;
    // 0 normal colours, 1 white on dark.
    int32_t ColorSchemeMode = 0;

    // One line of the caption in the font of metrics, with the arrows of a
    // directional connector.
    QSize GetConnectorSize(const QFontMetrics& metrics) const;
    // The entry of the question data: string caption, byte type.
    void WriteToStream(TStream& ADestStream) const;

private:
    QString FCaption;
    TConnectorType FConnectorType = ctNotDirectional;
    bool FHasDirection = false;
};

using TConnectorList = std::vector<std::unique_ptr<TConnector>>;

// What the live objects share: visibility, the colour scheme and the
// change notice of the widget that shows them.
class TDiagramControl {
public:
    std::function<void()> OnChanged;

    bool Visible() const { return FVisible; }
    void SetVisible(bool value);

protected:
    void Changed() const;

private:
    bool FVisible = true;
};

// One box on the drag area.
class TBoxControl : public TDiagramControl {
public:
    int32_t Index = 0;
    int32_t ColorSchemeMode = 0;

    bool Selected() const { return FSelected; }
    // A change only when the value differs.
    void SetSelected(bool value);
    const QString& BoxCaption() const { return FBoxCaption; }
    void SetBoxCaption(const QString& value);
    const QFont& Font() const { return FFont; }
    void SetFont(const QFont& value);

    int32_t Left() const { return FBounds.x(); }
    int32_t Top() const { return FBounds.y(); }
    int32_t Width() const { return FBounds.width(); }
    int32_t Height() const { return FBounds.height(); }
    QPoint Position() const { return FBounds.topLeft(); }
    void SetPosition(const QPoint& value);
    void SetSize(int32_t width, int32_t height);
    QRect BoundsRect() const { return FBounds; }

    // The box with its client area moved to position; the selected face
    // unless ignoreSel.
    void PaintTo(QPainter& painter, const QPoint& position, bool ignoreSel) const;

private:
    bool FSelected = false;
    QString FBoxCaption;
    QFont FFont;
    QRect FBounds;
};

// One straight segment between two points of the drag area.
class TSimpleLine : public TDiagramControl {
public:
    int32_t X1() const { return FLine.x1(); }
    int32_t Y1() const { return FLine.y1(); }
    int32_t X2() const { return FLine.x2(); }
    int32_t Y2() const { return FLine.y2(); }
    void SetX1(int32_t value);
    void SetY1(int32_t value);
    void SetX2(int32_t value);
    void SetY2(int32_t value);
    // Left = X1, Top = Y1, Right = X2, Bottom = Y2, not normalised: a
    // QLine holds exactly that, start point first.
    QLine MyBoundsRect() const { return FLine; }
    void SetMyBoundsRect(const QLine& value);
    QPoint MyTopLeft() const { return FLine.p1(); }
    QPoint MyBottomRight() const { return FLine.p2(); }

    // The control's place: the span of the end points, 2 pixels wider on
    // every side.
    QRect BoundsRect() const;

    int32_t ColorSchemeMode = 0;
    int PenWidth = 2;
    TColor PenColor = clWindowText;

    // What the segment, in the drag area's coordinates, is painted with:
    // black in scheme 0, white in scheme 1, else the pen's colour.
    QPen Pen() const;

private:
    void SetLine(const QLine& value);

    QLine FLine;
};

// The auto-sized caption label of a relationship.
class TCaptionLabel : public TDiagramControl {
public:
    TCaptionLabel();

    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& value);
    const QFont& Font() const { return FFont; }
    void SetFont(const QFont& value);
    // Invalid until a colour scheme sets it: the text colour of the palette.
    const QColor& FontColor() const { return FFontColor; }
    void SetFontColor(const QColor& value);
    QPoint Position() const { return FPosition; }
    void SetPosition(const QPoint& value);
    int32_t Tag = 0;

    // As large as one line of the caption in the font, measured once for
    // each caption and font it gets.
    QSize Size() const;
    QRect BoundsRect() const { return { FPosition, Size() }; }

private:
    QString FCaption;
    QFont FFont;
    QColor FFontColor;
    QPoint FPosition;
    mutable std::optional<QSize> FMeasuredSize;
};

// The eight anchor points of a box, clockwise from the top-left corner:
// corners and the middles of the sides, halves rounded to even.
std::array<QPoint, 8> AnchorPoints(const QRect& box);
// The number of the anchor nearest to point; the lower number on a tie.
int NearestAnchor(const QRect& box, const QPoint& point);

// Where the two segments of a relationship run. The right line leaves the
// label's right side for the right-hand box, the left line its left side
// for the other box; SwapDirection tells that Box1 is the right-hand box,
// which it also is when both boxes' anchors stand at the same X.
struct TRelationshipRoute {
    QLine RightLine;
    QLine LeftLine;
    bool SwapDirection = false;
};
TRelationshipRoute RouteRelationship(const QRect& box1, const QRect& box2, const QRect& label);

// A connector joining two boxes of the drag area. The boxes and the
// connector belong to the engine; the lines and the label to the
// relationship, created hidden.
class TRelationship {
public:
    TRelationship();

    int32_t Index() const { return FIndex; }
    // Also the label's tag.
    void SetIndex(int32_t value);
    TBoxControl* Box1 = nullptr;
    TBoxControl* Box2 = nullptr;
    TConnector* Connector = nullptr;
    // Runs from Box1 to Box2.
    bool Direct = false;
    // Box1 lay on the label's right at the last Update.
    bool SwapDirection = false;
    TSimpleLine Line1;
    TSimpleLine Line2;
    TCaptionLabel CaptionLabel;

    int32_t ColorSchemeMode() const { return FColorSchemeMode; }
    // Given to both lines; the label's text turns black for 0 and white
    // for 1.
    void SetColorSchemeMode(int32_t value);

    // Routes the lines from the label to the boxes, Line1 on the right and
    // Line2 on the left, shows them and sets the label's caption. Nothing
    // happens before both boxes and the connector are set.
    void Update();
    // forward = ADirect XOR ASwapDirection: the relationship points to the
    // right-hand box.
    static QString GetLabelCaption(const TConnector& AConnector, bool ASwapDirection, bool ADirect);
    // Box1's, Box2's and the connector's index, Direct, and with position
    // the label's left and top.
    void SaveToStream(TStream& ADestStream, bool AWithPosition) const;

private:
    int32_t FIndex = 0;
    int32_t FColorSchemeMode = 0;
};

// A box of a finished diagram.
struct TBoxInfo {
    QString Caption;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t ColorSchemeMode = 0;

    QRect BoundsRect() const { return { X, Y, Width, Height }; }
    int32_t Right() const { return X + Width; }
    int32_t Bottom() const { return Y + Height; }
    QPoint Position() const { return { X, Y }; }
};

// A relationship of a finished diagram. Its boxes and connector are named
// by their indexes in the lists given to DrawDiagramBitmap.
struct TRelationshipInfo {
    int32_t Box1Index = 0;
    int32_t Box2Index = 0;
    int32_t ConnectorIndex = 0;
    bool Direct = false;
    // Set by Route.
    bool SwapDirection = false;
    // The label's top-left.
    int32_t X = 0;
    int32_t Y = 0;
    QSize LabelSize;
    int32_t ColorSchemeMode = 0;

    int32_t Right() const { return X + LabelSize.width(); }
    int32_t Bottom() const { return Y + LabelSize.height(); }
    QRect LabelRect() const { return { X, Y, LabelSize.width(), LabelSize.height() }; }

    // The lines from the label to the boxes; sets SwapDirection.
    TRelationshipRoute Route(const TBoxInfo& box1, const TBoxInfo& box2);
    // The label's caption, once routed.
    QString Caption(const TConnector& connector) const;
};

// The font of the diagram picture: Liberation Sans 9.
QFont DiagramFont();

// Boxes fill columns of four from the top-left, 5 pixels apart.
QPoint DefaultBoxPosition(int i, int boxWidth, int boxHeight);

// Whether a picture drawn to the size exam data gives may be made: positions
// and counts come from the server, so larger ones are left out.
bool DrawnPictureFits(int64_t width, int64_t height);

// A box of the picture: a push-button frame, the face, and the caption
// centred and word-wrapped in Liberation Sans 9.
void DrawBox(QPainter& painter, const QString& caption, const QRect& rect);

// Sets the pixels of a line two pixels wide, its ends cut square, in a
// picture of 32-bit pixels, as much of it as lies inside: a painter
// outlines and fills each line, which for the many long lines of a large
// diagram costs several times as much. Across its run the line takes as
// many pixels as cover its width measured square to it. Only the rows
// from top up to bottom are set, for a caller that draws in bands.
void SetDiagramLinePixels(QImage& image, const QLine& line, QRgb color, int top = 0, int bottom = INT_MAX);

// The diagram with a 10-pixel margin and a frame; 20 x 20 without boxes. A
// relationship whose box or connector index names nothing is left out. A
// diagram too large to draw as it is (DrawnPictureFits) is drawn scaled down
// to fit, as far as to a 128th; one larger still gives no picture.
QImage DrawDiagramBitmap(const TConnectorList& connectors, const std::vector<TBoxInfo>& boxes,
    const std::vector<TRelationshipInfo>& relationships);
