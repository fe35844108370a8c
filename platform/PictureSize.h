#pragma once

#include <QByteArray>
#include <QSize>

class QImageReader;

// The size of the image the reader's decoder will allocate for these bytes:
// what its size query reports, and for a GIF the larger logical screen its
// header names, since the GIF decoder paints every frame on a canvas of that
// size while the query names only the frame. Invalid when the query fails.
QSize DecodedPictureSize(QImageReader& reader, const QByteArray& bytes);
