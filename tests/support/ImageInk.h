#pragma once

#include <QImage>
#include <QRect>

// The smallest rectangle inside area holding every pixel that is not the
// background.
inline QRect Ink(const QImage& image, const QRect& area, QRgb background)
{
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != background)
                ink |= QRect(x, y, 1, 1);
    return ink;
}
