/*
 * Keeps a view's z-ordered overlay layers and turns each visible change into a rectangle report. A
 * layer calls back into its collection's AreaChanged, which passes non-empty rectangles to the
 * callback given at construction. The collection owns the layers through unique_ptrs; Delete and
 * Clear report each visible layer's area before destroying it, so the view repaints where it was.
 */
#include "Layers.h"

#include <QPainter>

#include <algorithm>

void TPositionedLayer::SetLocation(const QRect& location)
{
    // A visible layer reports both its old and its new rectangle, so the place it leaves is
    // repainted as well; a hidden one reports nothing.
    if (location == FLocation)
        return;
    if (FVisible) {
        FCollection.AreaChanged(FLocation);
        FCollection.AreaChanged(location);
    }
    FLocation = location;
}

void TPositionedLayer::SetVisible(bool visible)
{
    if (visible == FVisible)
        return;
    // Reported on both showing and hiding, since either changes what the rectangle shows.
    FVisible = visible;
    FCollection.AreaChanged(FLocation);
}

void TPositionedLayer::SetOnPaint(TLayerPaintEvent onPaint)
{
    FOnPaint = std::move(onPaint);
    Changed();
}

void TPositionedLayer::BringToFront()
{
    FCollection.MoveToFront(this);
}

void TPositionedLayer::Changed()
{
    if (FVisible)
        FCollection.AreaChanged(FLocation);
}

bool TPositionedLayer::HitTest(const QPoint& point) const
{
    // QRect::contains() would take a flipped rectangle for its mirror image.
    return !FLocation.isEmpty() && FLocation.contains(point);
}

void TPositionedLayer::Paint(QPainter& buffer, const QRect& rect)
{
    if (FOnPaint)
        FOnPaint(*this, buffer, rect);
}

void TBitmapLayer::SetBitmap(const QImage& bitmap)
{
    SetBitmap(bitmap, bitmap.rect());
}

void TBitmapLayer::SetBitmap(const QImage& bitmap, const QRect& part)
{
    FBitmap = bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The part is cut to the bitmap: part (-10, -10, 50, 50) on a 20 by 20 bitmap becomes (0, 0,
    // 20, 20).
    FBitmapPart = part.intersected(FBitmap.rect());
    Changed();
}

void TBitmapLayer::Paint(QPainter& buffer, const QRect& rect)
{
    // The bitmap part is stretched over rect, and the paint hook draws above it.
    if (!FBitmapPart.isEmpty())
        buffer.drawImage(rect, FBitmap, FBitmapPart);
    TPositionedLayer::Paint(buffer, rect);
}

TLayerCollection::TLayerCollection(TAreaChanged onAreaChanged)
    : FOnAreaChanged(std::move(onAreaChanged))
{
}

int TLayerCollection::IndexOf(const TPositionedLayer* layer) const
{
    const auto found
        = std::find_if(FItems.begin(), FItems.end(), [layer](const auto& item) { return item.get() == layer; });
    return found == FItems.end() ? -1 : int(found - FItems.begin());
}

void TLayerCollection::Delete(TPositionedLayer* layer)
{
    const int index = IndexOf(layer);
    if (index < 0)
        return;
    // The area is reported while the layer still exists; erasing its unique_ptr destroys it.
    layer->Changed();
    FItems.erase(FItems.begin() + index);
}

void TLayerCollection::Clear()
{
    for (const auto& layer : FItems)
        layer->Changed();
    FItems.clear();
}

TPositionedLayer* TLayerCollection::FindLayerAtPos(const QPoint& point) const
{
    // The search runs from the top down, so the topmost matching layer wins.
    const auto found = std::find_if(FItems.rbegin(), FItems.rend(),
        [&point](const auto& layer) { return layer->Visible() && layer->HitTest(point); });
    return found == FItems.rend() ? nullptr : found->get();
}

void TLayerCollection::AreaChanged(const QRect& area) const
{
    // An empty area, such as a new layer's, is never reported.
    if (FOnAreaChanged && !area.isEmpty())
        FOnAreaChanged(area);
}

void TLayerCollection::MoveToFront(const TPositionedLayer* layer)
{
    const int index = IndexOf(layer);
    if (index < 0 || index == Count() - 1)
        return;
    // Rotating keeps the others in order: bringing B forward in A, B, C, D gives A, C, D, B.
    std::rotate(FItems.begin() + index, FItems.begin() + index + 1, FItems.end());
    FItems.back()->Changed();
}
