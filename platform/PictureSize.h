#pragma once

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QSize>

class QImageReader;

// The size of the image the reader's decoder will allocate for these bytes:
// what its size query reports, and for a GIF the larger logical screen its
// header names, since the GIF decoder paints every frame on a canvas of that
// size while the query names only the frame. Invalid when the query fails.
QSize DecodedPictureSize(QImageReader& reader, const QByteArray& bytes);

// How a picture shown at another size than its own maps between the two:
// shown pixels are what a view draws and the pointer hits, picture pixels
// what exam data, saved answers and scores count in. Each axis scales on
// its own. Without two sizes that are not empty it maps nothing.
class TPictureScale
{
public:
    TPictureScale() = default;
    TPictureScale(const QSize& picture, const QSize& shown);

    QSize Picture() const { return FPicture; }
    QSize Shown() const { return FShown; }

    // A pixel goes to the pixel that holds its middle; a point a shown pixel
    // makes goes back to the same shown pixel.
    QPoint ToShown(const QPoint& point) const;
    QPoint ToPicture(const QPoint& point) const;
    // A rectangle by its edges, each to the nearest edge, so that rectangles
    // that meet still meet; one that a shown rectangle makes goes back to
    // that rectangle.
    QRect ToShown(const QRect& rect) const;
    QRect ToPicture(const QRect& rect) const;

private:
    QSize FPicture;
    QSize FShown;
};
