#include "PictureSize.h"

#include <QImageReader>

QSize DecodedPictureSize(QImageReader& reader, const QByteArray& bytes)
{
    const QSize size = reader.size();
    // The decoder does not insist on the signature, so neither does this.
    if (!size.isValid() || reader.format() != "gif" || bytes.size() < 10)
        return size;
    const auto byteAt = [&bytes](int i) { return int(uint8_t(bytes[i])); };
    return size.expandedTo(QSize(byteAt(6) | byteAt(7) << 8, byteAt(8) | byteAt(9) << 8));
}
