/*
 * Finds the canvas size a decoder will allocate for picture bytes, and maps points and rectangles
 * between a picture's own pixels and the pixels it is shown at, each axis with integer arithmetic
 * in 64 bits and explicit rounding.
 */
#include "PictureSize.h"

#include <QImageReader>

#include <algorithm>
#include <cstdint>
#include <limits>

QSize DecodedPictureSize(QImageReader& reader, const QByteArray& bytes)
{
    const QSize size = reader.size();
    // The decoder does not insist on the signature, so neither does this.
    if (!size.isValid() || reader.format() != "gif" || bytes.size() < 10)
        return size;
    const auto byteAt = [&bytes](int i) { return int(uint8_t(bytes[i])); };
    // Bytes 6 to 9 of a GIF header hold two little-endian sizes; expandedTo only lets the reported
    // size grow to them, never shrink.
    return size.expandedTo(QSize(byteAt(6) | byteAt(7) << 8, byteAt(8) | byteAt(9) << 8));
}

namespace {

int64_t FloorDiv(int64_t numerator, int64_t denominator)
{
    const int64_t quotient = numerator / denominator;
    // Division truncates toward zero, so a negative quotient with a remainder is lowered by one:
    // -7/2 gives -3, then -4.
    return quotient - int64_t(numerator % denominator != 0 && numerator < 0);
}

int ToInt(int64_t value)
{
    return int(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The pixel of to pixels across whose middle lies where the middle of pixel
// of from pixels across does.
int MapPixel(int pixel, int from, int to)
{
    if (from <= 0 || to <= 0 || from == to)
        return pixel;
    // The middle of pixel p is p+0.5; doubling keeps it whole before scaling by to/from and
    // flooring. From 3 to 6, pixel 1: 3*6/6 = 3; from 6 to 3, pixel 3: 7*3/12 = 1.
    return ToInt(FloorDiv((2 * int64_t(pixel) + 1) * to, 2 * int64_t(from)));
}

// The edge of to pixels across nearest to edge of from pixels across.
int64_t MapEdge(int64_t edge, int from, int to)
{
    if (from <= 0 || to <= 0 || from == to)
        return edge;
    // Rounds edge*to/from to the nearest integer, halves upward: edge 1 from 4 to 6 is 1.5, and
    // (12+4)/8 gives 2.
    return FloorDiv(2 * edge * to + from, 2 * int64_t(from));
}

QRect MapRect(const QRect& rect, const QSize& from, const QSize& to)
{
    // Right and bottom map as the edge one past the last pixel and step back one, so two
    // rectangles sharing an edge still share it.
    return QRect(QPoint(ToInt(MapEdge(rect.left(), from.width(), to.width())),
                     ToInt(MapEdge(rect.top(), from.height(), to.height()))),
        QPoint(ToInt(MapEdge(int64_t(rect.right()) + 1, from.width(), to.width()) - 1),
            ToInt(MapEdge(int64_t(rect.bottom()) + 1, from.height(), to.height()) - 1)));
}

} // namespace

TPictureScale::TPictureScale(const QSize& picture, const QSize& shown)
{
    // With either size empty both stay empty, and every mapping then returns its input unchanged.
    if (picture.isEmpty() || shown.isEmpty())
        return;
    FPicture = picture;
    FShown = shown;
}

QPoint TPictureScale::ToShown(const QPoint& point) const
{
    return { MapPixel(point.x(), FPicture.width(), FShown.width()),
        MapPixel(point.y(), FPicture.height(), FShown.height()) };
}

QPoint TPictureScale::ToPicture(const QPoint& point) const
{
    return { MapPixel(point.x(), FShown.width(), FPicture.width()),
        MapPixel(point.y(), FShown.height(), FPicture.height()) };
}

QRect TPictureScale::ToShown(const QRect& rect) const
{
    return MapRect(rect, FPicture, FShown);
}

QRect TPictureScale::ToPicture(const QRect& rect) const
{
    return MapRect(rect, FShown, FPicture);
}
