/*
 * Shows a picture in a scroll area with a layer collection over it. Picture pixels map to the
 * viewport through Offset, which centres a picture smaller than the viewport and otherwise follows
 * the scroll bars. The collection's reports reach AreaChanged, which repaints the mapped rectangle
 * at once or, between BeginUpdate and EndUpdate, gathers it into a region flushed at the outermost
 * EndUpdate. paintEvent fills the background and draws the empty text, the picture, then the
 * visible layers bottom first. Mouse handlers map the position into picture pixels and emit it
 * with the topmost layer there.
 */
#include "ScrollView32.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QtDebug>

#include <cmath>
#include <exception>

namespace {

// Locations come from question data: far-out ones are cut here so that
// moving them into the viewport cannot overflow.
constexpr int kCoordinateLimit = 1 << 24;
// A square of side 2^25 around the origin: after the cut, adding a viewport offset stays far from
// int overflow.
const QRect kCoordinateBounds(-kCoordinateLimit, -kCoordinateLimit, 2 * kCoordinateLimit, 2 * kCoordinateLimit);

// No exception may leave an event handler: log it and go on.
template <typename F> void Guarded(const char* where, F&& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        qWarning("TScrollView32::%s: %s", where, error.what());
    } catch (...) {
        qWarning("TScrollView32::%s: unknown error", where);
    }
}

constexpr int kScrollStep = 20;

} // namespace

TScrollView32::TScrollView32(QWidget* parent)
    : QAbstractScrollArea(parent)
    , FLayers([this](const QRect& area) { AreaChanged(area); })
{
    // Without tracking, MouseMove would only come while a button is held.
    viewport()->setMouseTracking(true);
    // Every pixel is painted: the picture, the layers and the colour around.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

void TScrollView32::SetBitmap(QImage bitmap)
{
    // Read before converting, since the premultiplied format always has an alpha channel.
    FBitmapOpaque = !bitmap.hasAlphaChannel();
    FBitmap = std::move(bitmap).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    UpdateScrollBars();
    viewport()->update();
}

void TScrollView32::SetEmptyText(const QString& text)
{
    if (text == FEmptyText)
        return;
    FEmptyText = text;
    setAccessibleDescription(text);
    viewport()->update();
}

void TScrollView32::SetColor(TColor color)
{
    FColor = color;
    viewport()->update();
}

void TScrollView32::BeginUpdate()
{
    ++FUpdateCount;
}

void TScrollView32::EndUpdate()
{
    // An EndUpdate with no BeginUpdate is ignored. With two BeginUpdate calls, the first EndUpdate
    // only counts down to 1.
    if (FUpdateCount == 0 || --FUpdateCount > 0)
        return;
    // Each rectangle is mapped with the offset at flush time, so scrolling in between is taken
    // into account.
    for (const QRect& area : FPendingArea)
        viewport()->update(BitmapToControl(area));
    FPendingArea = QRegion();
}

void TScrollView32::AreaChanged(const QRect& area)
{
    if (FUpdateCount > 0)
        FPendingArea += area.intersected(kCoordinateBounds);
    else
        viewport()->update(BitmapToControl(area));
}

QPoint TScrollView32::Offset() const
{
    const QSize room = viewport()->size();
    // A picture 300 wide in a 500-wide viewport sits at x 100; one 800 wide scrolled to 120 sits
    // at -120.
    const auto axis
        = [](int picture, int room, int scrolled) { return picture < room ? (room - picture) / 2 : -scrolled; };
    return { axis(FBitmap.width(), room.width(), horizontalScrollBar()->value()),
        axis(FBitmap.height(), room.height(), verticalScrollBar()->value()) };
}

QPoint TScrollView32::ControlToBitmap(const QPoint& point) const
{
    return point - Offset();
}

QRect TScrollView32::BitmapToControl(const QRect& rect) const
{
    return rect.intersected(kCoordinateBounds).translated(Offset());
}

void TScrollView32::UpdateScrollBars()
{
    const QSize room = viewport()->size();
    // An arrow key or a wheel notch moves the picture visibly, as in Qt's own
    // scroll areas.
    horizontalScrollBar()->setSingleStep(kScrollStep);
    verticalScrollBar()->setSingleStep(kScrollStep);
    horizontalScrollBar()->setPageStep(room.width());
    // The range is the overhang, 0 when the picture fits: 800 in 500 gives 0 to 300.
    horizontalScrollBar()->setRange(0, std::max(0, FBitmap.width() - room.width()));
    verticalScrollBar()->setPageStep(room.height());
    verticalScrollBar()->setRange(0, std::max(0, FBitmap.height() - room.height()));
}

void TScrollView32::paintEvent(QPaintEvent* event)
{
    Guarded("paintEvent", [&] {
        // The painter is clipped to the region already.
        const QRegion& region = event->region();
        QPainter painter(viewport());
        const QRect pictureRect = BitmapToControl(FBitmap.rect());
        // A picture with transparency shows the colour through.
        const QRegion around = FBitmapOpaque ? region.subtracted(pictureRect) : region;
        if (!around.isEmpty()) {
            const QColor color = ColorToQColor(FColor, palette());
            for (const QRect& rect : around)
                painter.fillRect(rect, color);
        }
        if (FBitmap.isNull() && !FEmptyText.isEmpty()) {
            // Readable on any colour the view is given.
            const bool dark = ColorToQColor(FColor, palette()).lightness() < 128;
            painter.setPen(dark ? Qt::white : Qt::black);
            painter.drawText(viewport()->rect(), Qt::AlignCenter | Qt::TextWordWrap, FEmptyText);
        }
        const QPoint offset = Offset();
        // Each viewport rectangle is drawn from the same rectangle of the picture, shifted back by
        // the offset.
        for (const QRect& rect : region.intersected(pictureRect))
            painter.drawImage(rect, FBitmap, rect.translated(-offset));
        for (int i = 0; i < FLayers.Count(); ++i) {
            TPositionedLayer* layer = FLayers.Items(i);
            // Layers with an empty location or outside the region are skipped; later layers paint
            // over earlier ones.
            if (!layer->Visible() || layer->Location().isEmpty())
                continue;
            const QRect rect = BitmapToControl(layer->Location());
            if (!region.intersects(rect))
                continue;
            // Pen, brush and clip changes made by one layer do not leak into the next.
            painter.save();
            layer->Paint(painter, rect);
            painter.restore();
        }
    });
}

void TScrollView32::resizeEvent(QResizeEvent*)
{
    Guarded("resizeEvent", [&] { UpdateScrollBars(); });
}

void TScrollView32::scrollContentsBy(int, int)
{
    // The deltas are ignored: Offset reads the bars directly, so a full repaint is enough.
    Guarded("scrollContentsBy", [&] { viewport()->update(); });
}

QPoint TScrollView32::PicturePoint(const QMouseEvent& event) const
{
    const QPointF position = event.position();
    // floor, unlike a cast, maps -0.5 to -1, so points just left of or above the origin do not
    // fold onto it.
    return ControlToBitmap(QPoint(int(std::floor(position.x())), int(std::floor(position.y()))));
}

void TScrollView32::mousePressEvent(QMouseEvent* event)
{
    Guarded("mousePressEvent", [&] {
        const QPoint point = PicturePoint(*event);
        Q_EMIT MouseDown(event->button(), point, FLayers.FindLayerAtPos(point));
    });
}

void TScrollView32::mouseMoveEvent(QMouseEvent* event)
{
    Guarded("mouseMoveEvent", [&] {
        const QPoint point = PicturePoint(*event);
        Q_EMIT MouseMove(point, FLayers.FindLayerAtPos(point));
    });
}

void TScrollView32::mouseReleaseEvent(QMouseEvent* event)
{
    Guarded("mouseReleaseEvent", [&] {
        const QPoint point = PicturePoint(*event);
        Q_EMIT MouseUp(event->button(), point, FLayers.FindLayerAtPos(point));
    });
}

bool TScrollView32::viewportEvent(QEvent* event)
{
    // MouseLeave is emitted on Leave; every event still goes on to the base class.
    if (event->type() == QEvent::Leave)
        Guarded("viewportEvent", [&] { Q_EMIT MouseLeave(); });
    return QAbstractScrollArea::viewportEvent(event);
}
