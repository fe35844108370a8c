#pragma once

#include "platform/layers/Layers.h"
#include "platform/richtext/RVStyle.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QRegion>
#include <QString>

// A scrolling view of a picture (its bitmap) under z-ordered layers. The
// picture is centred while it is smaller than the view. Changes repaint only
// the rectangles they touch; mouse events come in picture pixels with the
// topmost visible layer under the pointer.
class TScrollView32 : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit TScrollView32(QWidget* parent = nullptr);

    TLayerCollection& Layers() { return FLayers; }
    const QImage& Bitmap() const { return FBitmap; }
    // Kept as ARGB32 premultiplied; a null image empties the picture. An
    // RGB32 or ARGB32 image handed over (moved in, not shared elsewhere) is
    // converted where it lies, so a large picture is never held twice.
    void SetBitmap(QImage bitmap);
    // Shown in the middle of the view while there is no picture, and told to
    // screen readers; empty for none.
    const QString& EmptyText() const { return FEmptyText; }
    void SetEmptyText(const QString& text);
    // Around the picture; system colours follow the palette.
    TColor Color() const { return FColor; }
    void SetColor(TColor color);

    // Changes between these repaint together at the last EndUpdate().
    void BeginUpdate();
    void EndUpdate();

    // A point of the viewport in picture pixels, and back for rectangles.
    QPoint ControlToBitmap(const QPoint& point) const;
    QRect BitmapToControl(const QRect& rect) const;

Q_SIGNALS:
    // point is in picture pixels; layer is nullptr over no layer.
    void MouseDown(Qt::MouseButton button, const QPoint& point, TPositionedLayer* layer);
    void MouseMove(const QPoint& point, TPositionedLayer* layer);
    void MouseUp(Qt::MouseButton button, const QPoint& point, TPositionedLayer* layer);
    void MouseLeave();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // Where the picture's origin lies in the viewport.
    QPoint Offset() const;
    void UpdateScrollBars();
    void AreaChanged(const QRect& area);
    QPoint PicturePoint(const QMouseEvent& event) const;

    TLayerCollection FLayers;
    QImage FBitmap;
    bool FBitmapOpaque = true;
    TColor FColor = clBtnFace;
    QString FEmptyText;
    int FUpdateCount = 0;
    // What changed inside BeginUpdate()/EndUpdate(), in picture pixels.
    QRegion FPendingArea;
};
