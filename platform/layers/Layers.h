#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class TLayerCollection;
class TPositionedLayer;

// Draws a layer: the painter paints on the view, rect is the layer's
// location there.
using TLayerPaintEvent = std::function<void(TPositionedLayer& layer, QPainter& buffer, const QRect& rect)>;

// A layer over the picture at a rectangle in picture pixels. It draws only
// inside that rectangle, so a change repaints no more than the rectangle.
// Its collection owns it.
class TPositionedLayer
{
public:
    virtual ~TPositionedLayer() = default;
    TPositionedLayer(const TPositionedLayer&) = delete;
    TPositionedLayer& operator=(const TPositionedLayer&) = delete;

    int Tag() const { return FTag; }
    void SetTag(int tag) { FTag = tag; }
    QRect Location() const { return FLocation; }
    void SetLocation(const QRect& location);
    bool Visible() const { return FVisible; }
    void SetVisible(bool visible);
    void SetOnPaint(TLayerPaintEvent onPaint);
    void BringToFront();
    // Repaints the layer after something its paint hook draws has changed.
    void Changed();
    // Whether the point (picture pixels) lies in the location; an empty
    // location holds none.
    bool HitTest(const QPoint& point) const;

    virtual void Paint(QPainter& buffer, const QRect& rect);

protected:
    friend class TLayerCollection;
    explicit TPositionedLayer(TLayerCollection& collection)
        : FCollection(collection)
    {
    }

private:
    TLayerCollection& FCollection;
    QRect FLocation;
    int FTag = 0;
    bool FVisible = true;
    TLayerPaintEvent FOnPaint;
};

// A positioned layer showing a picture, or a part of one, stretched over its
// location, under what its paint hook draws. The picture is shared, not
// copied, so that many layers can show parts of one picture.
class TBitmapLayer : public TPositionedLayer
{
public:
    const QImage& Bitmap() const { return FBitmap; }
    // The part of the bitmap that shows.
    QRect BitmapPart() const { return FBitmapPart; }
    // Kept as ARGB32 premultiplied: a bitmap already so is shared as it is.
    void SetBitmap(const QImage& bitmap);
    // Shows only the part of the bitmap inside part; none when nothing is.
    void SetBitmap(const QImage& bitmap, const QRect& part);

    void Paint(QPainter& buffer, const QRect& rect) override;

protected:
    friend class TLayerCollection;
    using TPositionedLayer::TPositionedLayer;

private:
    QImage FBitmap;
    QRect FBitmapPart;
};

// The z-ordered layers of a view, bottom first. Every change that shows
// reports the picture rectangle it touches.
class TLayerCollection
{
public:
    using TAreaChanged = std::function<void(const QRect& area)>;

    explicit TLayerCollection(TAreaChanged onAreaChanged = {});
    TLayerCollection(const TLayerCollection&) = delete;
    TLayerCollection& operator=(const TLayerCollection&) = delete;

    // A new layer on top, visible, with an empty location.
    template <typename T> T* Add()
    {
        FItems.push_back(std::unique_ptr<T>(new T(*this)));
        return static_cast<T*>(FItems.back().get());
    }
    // Frees the layer.
    void Delete(TPositionedLayer* layer);
    void Clear();
    int Count() const { return int(FItems.size()); }
    // Bottom first.
    TPositionedLayer* Items(int index) const { return FItems.at(size_t(index)).get(); }
    // The topmost visible layer whose location holds the point (picture
    // pixels), nullptr for none.
    TPositionedLayer* FindLayerAtPos(const QPoint& point) const;

private:
    friend class TPositionedLayer;
    int IndexOf(const TPositionedLayer* layer) const;
    void AreaChanged(const QRect& area) const;
    void MoveToFront(const TPositionedLayer* layer);

    std::vector<std::unique_ptr<TPositionedLayer>> FItems;
    TAreaChanged FOnAreaChanged;
};
