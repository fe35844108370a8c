#include "PictureDecoder.h"

#include "platform/PictureSize.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

namespace {

constexpr int64_t kDecodedBytesPerPixel = 4;
// Far more than any real compression reaches: a header announcing more
// pixels than this per byte of its file is bogus.
constexpr int64_t kMaxPixelsPerByte = 16384;
// The JPEG decoder scales by eighths, rounding the sides up.
constexpr int64_t kJpegScaleSteps = 8;

constexpr uint8_t kQuestionGif = 1;
constexpr uint8_t kQuestionJpeg = 2;

bool FitsDecodeBudget(int64_t width, int64_t height)
{
    return width * height * kDecodedBytesPerPixel <= kExhibitDecodeBudget;
}

int64_t JpegScaledSide(int64_t side, int64_t steps)
{
    return (side * steps + kJpegScaleSteps - 1) / kJpegScaleSteps;
}

QString PictureKindName(uint8_t kind)
{
    return kind == kExhibitGif ? QStringLiteral("GIF") : QStringLiteral("JPEG");
}

// What became of a picture block: the image, or the size that made it too
// large to show, or the decoder's complaint.
struct TDecodedPicture
{
    QImage Image;
    std::optional<QSize> TooLarge;
    QString Error;
};

TDecodedPicture DecodeGuarded(QByteArray bytes, uint8_t kind)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, kind == kExhibitGif ? "gif" : "jpeg");
    // Only the decoder of the record's kind: a JPEG file in a GIF record is
    // as undecodable as any other stranger.
    reader.setAutoDetectImageFormat(false);
    reader.setAllocationLimit(int(kExhibitDecodeBudget >> 20));
    const QSize size = DecodedPictureSize(reader, bytes);
    if (size.isValid()) {
        const std::optional<QSize> decodeSize = ExhibitDecodeSize(size, kind, bytes.size());
        if (!decodeSize)
            return { {}, size, {} };
        if (*decodeSize != size)
            reader.setScaledSize(*decodeSize);
    }
    QImage image = reader.read();
    if (image.isNull())
        return { {}, std::nullopt, reader.errorString() };
    // Whatever a decoder made of a header it misread, no picture beyond the
    // limits gets further.
    if (std::max(image.width(), image.height()) > kMaxExhibitPictureSide
        || qint64(image.width()) * image.height() * kDecodedBytesPerPixel > kExhibitDecodeBudget)
        return { {}, image.size(), {} };
    return { std::move(image), std::nullopt, {} };
}

} // namespace

std::optional<QSize> ExhibitDecodeSize(const QSize& picture, uint8_t kind, int64_t fileBytes)
{
    const int64_t width = picture.width();
    const int64_t height = picture.height();
    if (width > kMaxExhibitPictureSide || height > kMaxExhibitPictureSide
        || width * height > kMaxPixelsPerByte * fileBytes)
        return std::nullopt;
    if (FitsDecodeBudget(width, height))
        return picture;
    if (kind != kExhibitJpeg)
        return std::nullopt;
    for (int64_t steps = kJpegScaleSteps - 1; steps > 0; --steps) {
        if (FitsDecodeBudget(JpegScaledSide(width, steps), JpegScaledSide(height, steps))) {
            // A pixel short of that eighth: asked for it exactly, the
            // decoder's rounding may pick the next larger one.
            return QSize(int((width * steps - 1) / kJpegScaleSteps), int((height * steps - 1) / kJpegScaleSteps));
        }
    }
    return std::nullopt;
}

QImage DecodeExhibitPicture(const TExhibitRecord& record)
{
    TDecodedPicture decoded = DecodeGuarded(record.Picture, record.PictureKind);
    const QString kind = PictureKindName(record.PictureKind);
    if (decoded.TooLarge)
        throw EInvalidGraphic(QStringLiteral("The %1 picture of exhibit \"%2\" is too large to show (%3 x %4 pixels).")
                                  .arg(kind, record.Title)
                                  .arg(decoded.TooLarge->width())
                                  .arg(decoded.TooLarge->height()));
    if (decoded.Image.isNull())
        throw EInvalidGraphic(QStringLiteral("The %1 picture of exhibit \"%2\" cannot be read: %3.")
                                  .arg(kind, record.Title, decoded.Error));
    return std::move(decoded.Image);
}

QImage DecodeQuestionPicture(const QByteArray& bytes, uint8_t imageType)
{
    if (bytes.isEmpty() || (imageType != kQuestionGif && imageType != kQuestionJpeg))
        return {};
    const uint8_t kind = imageType == kQuestionGif ? kExhibitGif : kExhibitJpeg;
    TDecodedPicture decoded = DecodeGuarded(bytes, kind);
    if (decoded.TooLarge)
        return {};
    if (decoded.Image.isNull())
        throw EInvalidGraphic(QStringLiteral("The %1 picture of the question cannot be read: %2.")
                                  .arg(PictureKindName(kind), decoded.Error));
    return std::move(decoded.Image);
}
