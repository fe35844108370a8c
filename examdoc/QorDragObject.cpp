/*
 * Models and draws diagrams of boxes joined by relationships. Each relationship is a caption label
 * between two boxes, with two lines running to the boxes' nearest anchor points and its text
 * chosen by a connector. The control classes hold their state and call Changed, which runs
 * OnChanged. TRelationship::Update routes the lines through RouteRelationship. DrawDiagramBitmap
 * renders stored box and relationship info on its own: it resolves the indices, measures the
 * extent and scales down what is too large. It then writes the lines straight into the pixels band
 * by band, and paints the frame, labels and boxes over them. FillConnectorTypeNames must run
 * before ConnectorTypeName returns localized names.
 */
#include "QorDragObject.h"

#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorStream.h"
#include "platform/TextLines.h"

#include <QHash>
#include <QPalette>
#include <QStaticText>
#include <qdrawutil.h>

#include <algorithm>
#include <cmath>
#include <limits>

// Indexed by TConnectorType; each key is looked up in the localization store.
const std::array<const char*, 5> kConnectorTypeKeys
    = { "UNDIRECTED", "DIRECTED", "ONE_TO_ONE", "ONE_TO_MANY", "MANY_TO_MANY" };

namespace {

// Empty until FillConnectorTypeNames has run.
std::array<QString, 5> ConnectorTypeNames;

// Pictures drawn from exam data stay within this many pixels a side and in
// all; a larger one is not drawn.
constexpr int64_t kMaxPictureSide = 8192;
constexpr int64_t kMaxPicturePixels = 16 * 1024 * 1024;
constexpr int kDiagramMargin = 10;
// A diagram is drawn scaled down to fit the limits as far as this, which
// holds every diagram whose coordinates are in range; beyond, it is not drawn.
constexpr double kMinDiagramScale = 1.0 / 128;
constexpr int kFrameWidth = 2;

// Half of a length, a half rounded to even.
int HalfToEven(int length)
{
    int half = length / 2;
    if (length % 2 != 0 && half % 2 != 0)
        half += length > 0 ? 1 : -1;
    return half;
}

int64_t SquaredDistance(const QPoint& a, const QPoint& b)
{
    // The differences are taken in 64 bits, so points at opposite ends of the int range do not
    // overflow.
    const int64_t dx = int64_t(a.x()) - b.x();
    const int64_t dy = int64_t(a.y()) - b.y();
    return dx * dx + dy * dy;
}

QPoint NearestAnchorPoint(const QRect& box, const QPoint& point)
{
    // On a tie the anchor earliest in AnchorPoints order wins.
    return AnchorPoints(box)[size_t(NearestAnchor(box, point))];
}

// The caption inside a box's face, centred and word-wrapped, its block
// centred on the box's height.
void DrawBoxCaption(QPainter& painter, const QString& caption, const QRect& rect, const QColor& color)
{
    // The caption sits 4 pixels inside each edge, clear of the 2-pixel frame.
    const QRect inner = rect.adjusted(2 * kFrameWidth, 2 * kFrameWidth, -2 * kFrameWidth, -2 * kFrameWidth);
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    const QFontMetrics metrics(painter.font(), painter.device());
    // The measuring rectangle is tall enough that the wrapped text is never clipped when it is
    // measured.
    const int textHeight
        = metrics.boundingRect(QRect(0, 0, inner.width(), std::numeric_limits<int>::max() / 2), flags, caption)
              .height();
    // A block taller than the box starts above its top.
    const int top = rect.top() + rect.height() / 2 - textHeight / 2;
    painter.setPen(color);
    painter.drawText(QRect(QPoint(inner.left(), top), inner.bottomRight()), flags, caption);
}

// The push-button frame with its face 2 pixels in.
void DrawBoxFrame(QPainter& painter, const QRect& rect, const QColor& face)
{
    // A default palette is used, not a widget's own.
    const QPalette palette;
    qDrawWinButton(&painter, rect, palette);
    painter.fillRect(rect.adjusted(kFrameWidth, kFrameWidth, -kFrameWidth, -kFrameWidth), face);
}

} // namespace

QFont DiagramFont()
{
    return QFont(QStringLiteral("Liberation Sans"), 9);
}

void FillConnectorTypeNames()
{
    for (size_t i = 0; i < kConnectorTypeKeys.size(); ++i)
        ConnectorTypeNames[i] = LocalizedString(QLatin1String(kConnectorTypeKeys[i]));
}

QString ConnectorTypeName(TConnectorType connectorType)
{
    // A type past the table gives an empty string.
    return connectorType < ConnectorTypeNames.size() ? ConnectorTypeNames[connectorType] : QString();
}

// TConnector

void TConnector::SetCaption(const QString& value)
{
    QString caption = TrimControlsAndBlanks(value);
    // If the last kept unit would be the high half of a surrogate pair, the cut stops before it,
    // so no half character is left.
    if (caption.size() > kMaxCaptionLength)
        caption.truncate(
            caption.at(kMaxCaptionLength - 1).isHighSurrogate() ? kMaxCaptionLength - 1 : kMaxCaptionLength);
    if (caption != FCaption)
        FCaption = caption;
}

void TConnector::SetConnectorType(TConnectorType value)
{
    // Types past ctManyToMany are stored without touching the caption or the direction flag.
    if (value <= ctManyToMany) {
        // From ctOneToOne on, the localized type name replaces any caption.
        if (value >= ctOneToOne)
            SetCaption(ConnectorTypeName(value));
        FHasDirection = value == ctDirectional || value == ctOneToMany;
    }
    FConnectorType = value;
}

QSize TConnector::GetConnectorSize(const QFontMetrics& metrics) const
{
    // A directional connector is measured with the arrow marks that GetLabelCaption adds around
    // the caption.
    const QString text
        = FConnectorType == ctDirectional ? QStringLiteral("<< ") + FCaption + QStringLiteral(" <<") : FCaption;
    return { metrics.horizontalAdvance(text), metrics.height() };
}

void TConnector::WriteToStream(TStream& ADestStream) const
{
    WriteString(FCaption, ADestStream);
    // The type is written as a single byte.
    WriteByte(FConnectorType, ADestStream);
}

// TDiagramControl

void TDiagramControl::SetVisible(bool value)
{
    // No Changed when the value does not change; most other setters fire it every time.
    if (value == FVisible)
        return;
    FVisible = value;
    Changed();
}

void TDiagramControl::Changed() const
{
    if (OnChanged)
        OnChanged();
}

// TBoxControl

void TBoxControl::SetSelected(bool value)
{
    if (value == FSelected)
        return;
    FSelected = value;
    Changed();
}

void TBoxControl::SetBoxCaption(const QString& value)
{
    FBoxCaption = value;
    Changed();
}

void TBoxControl::SetFont(const QFont& value)
{
    FFont = value;
    Changed();
}

void TBoxControl::SetPosition(const QPoint& value)
{
    FBounds.moveTopLeft(value);
    Changed();
}

void TBoxControl::SetSize(int32_t width, int32_t height)
{
    FBounds.setSize({ width, height });
    Changed();
}

void TBoxControl::PaintTo(QPainter& painter, const QPoint& position, bool ignoreSel) const
{
    // The box is drawn at the given position with its own size, not at FBounds' position.
    const QRect rect(position, FBounds.size());
    // A selected box shows the window colour unless ignoreSel asks for the plain face.
    DrawBoxFrame(painter, rect, ColorToQColor(FSelected && !ignoreSel ? clWindow : clBtnFace));
    painter.save();
    painter.setFont(FFont);
    DrawBoxCaption(painter, FBoxCaption, rect, ColorToQColor(clWindowText));
    painter.restore();
}

// TSimpleLine

void TSimpleLine::SetX1(int32_t value)
{
    // Each setter builds the whole line, so Changed fires once.
    SetLine({ value, FLine.y1(), FLine.x2(), FLine.y2() });
}

void TSimpleLine::SetY1(int32_t value)
{
    SetLine({ FLine.x1(), value, FLine.x2(), FLine.y2() });
}

void TSimpleLine::SetX2(int32_t value)
{
    SetLine({ FLine.x1(), FLine.y1(), value, FLine.y2() });
}

void TSimpleLine::SetY2(int32_t value)
{
    SetLine({ FLine.x1(), FLine.y1(), FLine.x2(), value });
}

void TSimpleLine::SetMyBoundsRect(const QLine& value)
{
    SetLine(value);
}

void TSimpleLine::SetLine(const QLine& value)
{
    FLine = value;
    Changed();
}

QRect TSimpleLine::BoundsRect() const
{
    // Two pixels of margin on every side. For (10,5)-(3,20) the result is left 1, top 3, width 11,
    // height 19.
    const int left = std::min(FLine.x1(), FLine.x2()) - 2;
    const int top = std::min(FLine.y1(), FLine.y2()) - 2;
    const int right = std::max(FLine.x1(), FLine.x2()) + 2;
    const int bottom = std::max(FLine.y1(), FLine.y2()) + 2;
    return { left, top, right - left, bottom - top };
}

QPen TSimpleLine::Pen() const
{
    QColor color = ColorToQColor(PenColor);
    // Schemes 0 and 1 force black or white; any other value keeps PenColor.
    if (ColorSchemeMode == 0)
        color = Qt::black;
    else if (ColorSchemeMode == 1)
        color = Qt::white;
    return QPen(color, PenWidth, Qt::SolidLine, Qt::RoundCap);
}

// TCaptionLabel

TCaptionLabel::TCaptionLabel()
    : FFont(QStringLiteral("Liberation Sans"), 10)
{
}

void TCaptionLabel::SetCaption(const QString& value)
{
    // The cached size is dropped only when the text actually changes.
    if (value != FCaption)
        FMeasuredSize.reset();
    FCaption = value;
    Changed();
}

void TCaptionLabel::SetFont(const QFont& value)
{
    if (value != FFont)
        FMeasuredSize.reset();
    FFont = value;
    Changed();
}

void TCaptionLabel::SetFontColor(const QColor& value)
{
    FFontColor = value;
    Changed();
}

void TCaptionLabel::SetPosition(const QPoint& value)
{
    FPosition = value;
    Changed();
}

QSize TCaptionLabel::Size() const
{
    // The size is measured lazily, with the font's default device metrics, and kept until the
    // caption or the font changes.
    if (!FMeasuredSize) {
        const QFontMetrics metrics(FFont);
        FMeasuredSize = QSize(metrics.horizontalAdvance(FCaption), metrics.height());
    }
    return *FMeasuredSize;
}

// Geometry

std::array<QPoint, 8> AnchorPoints(const QRect& box)
{
    const int left = box.x();
    const int top = box.y();
    // The right and bottom lie one past QRect::right() and bottom(), at x + width and y + height.
    const int right = left + box.width();
    const int bottom = top + box.height();
    const int middleX = left + HalfToEven(box.width());
    const int middleY = top + HalfToEven(box.height());
    // Clockwise from the top-left corner: the corners and the middles of the edges. For (0,0,7,4)
    // the middles are x = 4 and y = 2.
    return { QPoint(left, top), QPoint(middleX, top), QPoint(right, top), QPoint(right, middleY), QPoint(right, bottom),
        QPoint(middleX, bottom), QPoint(left, bottom), QPoint(left, middleY) };
}

int NearestAnchor(const QRect& box, const QPoint& point)
{
    const std::array<QPoint, 8> anchors = AnchorPoints(box);
    int nearest = 0;
    // The strict comparison keeps the first of equally near anchors.
    for (int i = 1; i < int(anchors.size()); ++i)
        if (SquaredDistance(anchors[size_t(i)], point) < SquaredDistance(anchors[size_t(nearest)], point))
            nearest = i;
    return nearest;
}

TRelationshipRoute RouteRelationship(const QRect& box1, const QRect& box2, const QRect& label)
{
    const int middleY = label.y() + HalfToEven(label.height());
    const QPoint left(label.x(), middleY);
    const QPoint right(label.x() + label.width(), middleY);
    // Both boxes are measured from the label's right middle point.
    const QPoint anchor1 = NearestAnchorPoint(box1, right);
    const QPoint anchor2 = NearestAnchorPoint(box2, right);
    TRelationshipRoute route;
    // When box1's anchor is at or right of box2's, box1 takes the right line and box2 the left;
    // otherwise the other way round.
    route.SwapDirection = anchor1.x() >= anchor2.x();
    route.RightLine = QLine(right, route.SwapDirection ? anchor1 : anchor2);
    route.LeftLine = QLine(left, NearestAnchorPoint(route.SwapDirection ? box2 : box1, left));
    return route;
}

QPoint DefaultBoxPosition(int i, int boxWidth, int boxHeight)
{
    // Four boxes to a column: i = 5 is column 1, row 1, at (boxWidth + 10, boxHeight + 10).
    return { (i / 4) * (boxWidth + 5) + 5, (i % 4) * (boxHeight + 5) + 5 };
}

// TRelationship

TRelationship::TRelationship()
{
    // Lines and label stay hidden until Update routes them.
    Line1.SetVisible(false);
    Line2.SetVisible(false);
    CaptionLabel.SetVisible(false);
}

void TRelationship::SetIndex(int32_t value)
{
    FIndex = value;
    // The label's Tag carries the index.
    CaptionLabel.Tag = value;
}

void TRelationship::SetColorSchemeMode(int32_t value)
{
    FColorSchemeMode = value;
    Line1.ColorSchemeMode = value;
    Line2.ColorSchemeMode = value;
    if (value == 0)
        CaptionLabel.SetFontColor(Qt::black);
    else if (value == 1)
        CaptionLabel.SetFontColor(Qt::white);
}

void TRelationship::Update()
{
    // A relationship missing a box or its connector is not routed, and its lines keep their state.
    if (!Box1 || !Box2 || !Connector)
        return;
    const TRelationshipRoute route
        = RouteRelationship(Box1->BoundsRect(), Box2->BoundsRect(), CaptionLabel.BoundsRect());
    SwapDirection = route.SwapDirection;
    // The caption depends on SwapDirection, so it can only be set after routing.
    CaptionLabel.SetCaption(GetLabelCaption(*Connector, SwapDirection, Direct));
    Line1.SetMyBoundsRect(route.RightLine);
    Line2.SetMyBoundsRect(route.LeftLine);
    Line1.SetVisible(true);
    Line2.SetVisible(true);
}

QString TRelationship::GetLabelCaption(const TConnector& AConnector, bool ASwapDirection, bool ADirect)
{
    if (!AConnector.HasDirection())
        return AConnector.Caption();
    // Forward when exactly one of ADirect and ASwapDirection is set; both set gives the backward
    // marks.
    const bool forward = ADirect != ASwapDirection;
    switch (AConnector.ConnectorType()) {
    case ctDirectional:
        return forward ? QStringLiteral(">> ") + AConnector.Caption() + QStringLiteral(" >>")
                       : QStringLiteral("<< ") + AConnector.Caption() + QStringLiteral(" <<");
    case ctOneToMany:
        return LocalizedString(forward ? QStringLiteral("ONE_TO_MANY") : QStringLiteral("MANY_TO_ONE"));
    // Any other type that has a direction shows its caption unchanged.
    default:
        return AConnector.Caption();
    }
}

void TRelationship::SaveToStream(TStream& ADestStream, bool AWithPosition) const
{
    // -1 stands for a missing box or connector.
    WriteInteger(Box1 ? Box1->Index : -1, ADestStream);
    WriteInteger(Box2 ? Box2->Index : -1, ADestStream);
    WriteInteger(Connector ? Connector->Index : -1, ADestStream);
    WriteBoolean(Direct, ADestStream);
    // The label position is written only on request, so a reader must know whether it is present.
    if (AWithPosition) {
        WriteInteger(CaptionLabel.Position().x(), ADestStream);
        WriteInteger(CaptionLabel.Position().y(), ADestStream);
    }
}

// Pictures

TRelationshipRoute TRelationshipInfo::Route(const TBoxInfo& box1, const TBoxInfo& box2)
{
    // Route stores SwapDirection, which Caption reads, so Route has to run first.
    const TRelationshipRoute route = RouteRelationship(box1.BoundsRect(), box2.BoundsRect(), LabelRect());
    SwapDirection = route.SwapDirection;
    return route;
}

QString TRelationshipInfo::Caption(const TConnector& connector) const
{
    return TRelationship::GetLabelCaption(connector, SwapDirection, Direct);
}

void DrawBox(QPainter& painter, const QString& caption, const QRect& rect)
{
    DrawBoxFrame(painter, rect, ColorToQColor(clBtnFace));
    painter.save();
    painter.setFont(DiagramFont());
    DrawBoxCaption(painter, caption, rect, ColorToQColor(clWindowText));
    painter.restore();
}

namespace {

// A relationship whose boxes and connector were found in the lists.
struct TResolvedRelationship {
    TRelationshipInfo Info;
    const TBoxInfo* Box1;
    const TBoxInfo* Box2;
    const TConnector* Connector;
};

template <typename T> const T* ItemAt(const std::vector<T>& items, int32_t index)
{
    // A negative or too large index gives nullptr.
    return index >= 0 && size_t(index) < items.size() ? &items[size_t(index)] : nullptr;
}

struct TExtent {
    int64_t Left = 0;
    int64_t Top = 0;
    int64_t Right = 0;
    int64_t Bottom = 0;

    // Both ends of each axis go into the min and max, so a box with a negative width or height is
    // still covered.
    void Join(int64_t left, int64_t top, int64_t right, int64_t bottom)
    {
        Left = std::min({ Left, left, right });
        Top = std::min({ Top, top, bottom });
        Right = std::max({ Right, left, right });
        Bottom = std::max({ Bottom, top, bottom });
    }
};

} // namespace

void SetDiagramLinePixels(QImage& image, const QLine& line, QRgb color, int top, int bottom)
{
    // Only 32-bit images are written, as one QRgb per pixel; only rows in [top, bottom) are
    // touched.
    if (image.depth() != 32)
        return;
    top = std::max(top, 0);
    bottom = std::min(bottom, image.height());
    if (top >= bottom)
        return;
    constexpr double kWidth = 2;
    const int64_t dx = int64_t(line.x2()) - line.x1();
    const int64_t dy = int64_t(line.y2()) - line.y1();
    const bool alongX = std::abs(dx) >= std::abs(dy);
    // The walk always goes in the positive direction of the main axis, starting from whichever end
    // lies lower on it.
    const bool reversed = (alongX ? dx : dy) < 0;
    const QPoint start = reversed ? line.p2() : line.p1();
    const int64_t run = std::abs(alongX ? dx : dy);
    if (run == 0)
        return;
    const int64_t rise = (alongX ? dy : dx) * (reversed ? -1 : 1);
    // Thickness across the main axis grows with the slope. For 45 degrees, 2 * sqrt(2) rounds to
    // 3.
    const int across = std::max(int(kWidth), int(std::lround(kWidth * std::hypot(double(run), double(rise)) / run)));
    const int64_t first = alongX ? start.x() : start.y();
    const int64_t side = alongX ? start.y() : start.x();
    const int64_t runLimit = alongX ? image.width() : image.height();
    const int64_t sideLimit = alongX ? image.height() : image.width();
    // The steps that can reach the rows; a step or two more either way, as
    // the rows of each step are checked again.
    double firstStep = double(std::max<int64_t>(0, -first));
    // Steps run from 0 up to run - 1 and are clipped to the image along the main axis.
    double lastStep = double(std::min(run, runLimit - first));
    if (!alongX) {
        // Walking along y, a step is a row, so the steps are clipped straight to the band.
        firstStep = std::max(firstStep, double(top - first));
        lastStep = std::min(lastStep, double(bottom - first));
    } else if (rise != 0) {
        // Walking along x, the row at a step is side + step * rise / run; the steps for the band's
        // rows follow by inverting that, with the thickness as slack.
        const double perRow = double(run) / double(rise);
        const double low = double(top - across - side) * perRow;
        const double high = double(bottom + 1 - side) * perRow;
        firstStep = std::max(firstStep, std::min(low, high) - 2);
        lastStep = std::min(lastStep, std::max(low, high) + 2);
    }
    if (firstStep >= lastStep)
        return;
    uchar* const bits = image.bits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    // The nearest pixel to the line at each step, halves away from the
    // start: (2 step rise + run) / (2 run) rounded down, its quotient and
    // remainder carried from step to step, the first worked out in numbers
    // wide enough for any line.
    const int64_t beginStep = int64_t(std::ceil(firstStep));
    const int64_t divisor = 2 * run;
    // C++ division truncates toward zero; shifting a negative rest up by one divisor gives the
    // floor and a non-negative remainder. Example: -3 over 4 gives 0 rest -3, then -1 rest 1. The
    // 128-bit numbers hold 2 * step * rise for any line.
    const auto floorDivide = [divisor](__int128 value, int64_t& remainder) {
        __int128 quotient = value / divisor;
        __int128 rest = value % divisor;
        if (rest < 0) {
            rest += divisor;
            --quotient;
        }
        remainder = int64_t(rest);
        return int64_t(quotient);
    };
    int64_t remainder = 0;
    // For run 4 and rise 1: step 1 gives (2 + 4) / 8 = 0 and step 2 gives (4 + 4) / 8 = 1, the
    // half rounded away from the start.
    int64_t offset = floorDivide(__int128(2) * beginStep * rise + run, remainder);
    int64_t stepRemainder = 0;
    // Since |rise| <= run, each step adds 0 (or -1 for a negative rise) and carries the remainder.
    const int64_t stepOffset = floorDivide(__int128(2) * rise, stepRemainder);
    for (int64_t step = beginStep; step < int64_t(std::ceil(lastStep)); ++step) {
        const int64_t along = first + step;
        const int64_t middle = side + offset;
        offset += stepOffset;
        remainder += stepRemainder;
        if (remainder >= divisor) {
            remainder -= divisor;
            ++offset;
        }
        for (int k = 0; k < across; ++k) {
            // A 2-pixel line covers middle - 1 and middle.
            const int64_t at = middle - 1 + k;
            if (at < 0 || at >= sideLimit)
                continue;
            const int64_t x = alongX ? along : at;
            const int64_t y = alongX ? at : along;
            if (y >= top && y < bottom)
                reinterpret_cast<QRgb*>(bits + y * bytesPerLine)[x] = color;
        }
    }
}

bool DrawnPictureFits(int64_t width, int64_t height)
{
    // The product is only formed after both sides are at most kMaxPictureSide, so it cannot
    // overflow.
    return width <= kMaxPictureSide && height <= kMaxPictureSide && width * height <= kMaxPicturePixels;
}

QImage DrawDiagramBitmap(const TConnectorList& connectors, const std::vector<TBoxInfo>& boxes,
    const std::vector<TRelationshipInfo>& relationships)
{
    const QFont font = DiagramFont();
    // A diagram with no boxes gives just this 20 by 20 margin picture.
    QImage image(kDiagramMargin * 2, kDiagramMargin * 2, QImage::Format_RGB32);
    const QFontMetrics metrics(font, &image);

    std::vector<TResolvedRelationship> resolved;
    resolved.reserve(relationships.size());
    for (const TRelationshipInfo& info : relationships) {
        const TBoxInfo* box1 = ItemAt(boxes, info.Box1Index);
        const TBoxInfo* box2 = ItemAt(boxes, info.Box2Index);
        const std::unique_ptr<TConnector>* connector = ItemAt(connectors, info.ConnectorIndex);
        // A relationship with any index out of range, or a null connector, is left out.
        if (box1 && box2 && connector && *connector)
            resolved.push_back({ info, box1, box2, connector->get() });
    }

    int64_t shiftX = 0;
    int64_t shiftY = 0;
    // The diagram's own size, which a diagram too large to draw as it is
    // is drawn scaled down from.
    QSize drawn = image.size();
    double scale = 1;
    if (!boxes.empty()) {
        // The extent starts at the first box, not at the origin, so an offset diagram is not drawn
        // with empty space.
        TExtent extent { boxes.front().X, boxes.front().Y, boxes.front().X, boxes.front().Y };
        for (const TBoxInfo& box : boxes)
            extent.Join(box.X, box.Y, int64_t(box.X) + box.Width, int64_t(box.Y) + box.Height);
        for (TResolvedRelationship& relationship : resolved) {
            TRelationshipInfo& info = relationship.Info;
            // Each label is measured with the diagram font and stored in the copy, which Route and
            // LabelRect read.
            info.LabelSize = relationship.Connector->GetConnectorSize(metrics);
            extent.Join(
                info.X, info.Y, int64_t(info.X) + info.LabelSize.width(), int64_t(info.Y) + info.LabelSize.height());
        }
        const int64_t width = extent.Right - extent.Left + 2 * kDiagramMargin;
        const int64_t height = extent.Bottom - extent.Top + 2 * kDiagramMargin;
        if (!DrawnPictureFits(width, height)) {
            // Example: 16384 by 1000 gives min(0.5, 8.19, 1.012) = 0.5, so the image is 8192 by
            // 500.
            scale = std::min({ double(kMaxPictureSide) / double(width), double(kMaxPictureSide) / double(height),
                std::sqrt(double(kMaxPicturePixels) / (double(width) * double(height))) });
            if (scale < kMinDiagramScale)
                return {};
        }
        drawn = QSize(int(width), int(height));
        // The sizes are truncated and kept at least 1.
        image = QImage(
            std::max(1, int(double(width) * scale)), std::max(1, int(double(height) * scale)), QImage::Format_RGB32);
        // A failed allocation gives a null image, and the caller gets an empty result.
        if (image.isNull())
            return {};
        // The shift moves the extent's top-left corner to the margin.
        shiftX = kDiagramMargin - extent.Left;
        shiftY = kDiagramMargin - extent.Top;
    }
    image.fill(Qt::white);

    // Every coordinate now lies inside the picture. The lines go first,
    // straight into the pixels, the painter then draws over them.
    const auto moved = [&](const TBoxInfo& box) {
        TBoxInfo result = box;
        result.X = int32_t(box.X + shiftX);
        result.Y = int32_t(box.Y + shiftY);
        return result;
    };
    // A diagram drawn scaled down keeps its lines as thick as at full size.
    const auto scaled = [scale](const QLine& line) {
        // Lines are scaled here because the pixel writer ignores the painter's transform; their
        // thickness stays unscaled.
        if (scale == 1)
            return line;
        return QLine(int(std::lround(line.x1() * scale)), int(std::lround(line.y1() * scale)),
            int(std::lround(line.x2() * scale)), int(std::lround(line.y2() * scale)));
    };
    std::vector<QLine> lines;
    lines.reserve(2 * resolved.size());
    for (TResolvedRelationship& relationship : resolved) {
        TRelationshipInfo& info = relationship.Info;
        // Only the copies in resolved are moved; the caller's info is untouched.
        info.X = int32_t(info.X + shiftX);
        info.Y = int32_t(info.Y + shiftY);
        // Route also sets SwapDirection for the caption drawn below.
        const TRelationshipRoute route = info.Route(moved(*relationship.Box1), moved(*relationship.Box2));
        lines.push_back(scaled(route.RightLine));
        lines.push_back(scaled(route.LeftLine));
    }
    // A band of rows at a time, small enough to stay in the cache: the
    // long lines of a large diagram step from row to row.
    constexpr int kBandRows = 64;
    const QRgb lineColor = ColorToQColor(clWindowText).rgb();
    // For each band, only lines whose rows, with 2 pixels of slack, meet the band are passed on.
    for (int top = 0; top < image.height(); top += kBandRows)
        for (const QLine& line : lines)
            if (std::max(line.y1(), line.y2()) + 2 >= top && std::min(line.y1(), line.y2()) - 2 < top + kBandRows)
                SetDiagramLinePixels(image, line, lineColor, top, top + kBandRows);

    QPainter painter(&image);
    // From here on the painter draws in diagram coordinates, so the frame, labels and boxes shrink
    // with the image.
    painter.scale(scale, scale);
    painter.setPen(ColorToQColor(clBtnShadow));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(0, 0, drawn.width() - 1, drawn.height() - 1);
    painter.setFont(font);
    painter.setPen(ColorToQColor(clWindowText));
    // Laid out once for each caption: the labels of a large diagram repeat
    // the few captions of its connectors.
    QHash<QString, QStaticText> captions;
    for (const TResolvedRelationship& relationship : resolved) {
        const QString caption = relationship.Info.Caption(*relationship.Connector);
        auto laidOut = captions.find(caption);
        if (laidOut == captions.end()) {
            laidOut = captions.insert(caption, QStaticText(caption));
            laidOut->setTextFormat(Qt::PlainText);
            laidOut->prepare(QTransform(), font);
        }
        painter.drawStaticText(relationship.Info.LabelRect().topLeft(), *laidOut);
    }
    // Boxes come last, so they cover the line ends that run to their anchors.
    for (const TBoxInfo& box : boxes)
        DrawBox(painter, box.Caption, moved(box).BoundsRect());
    return image;
}
