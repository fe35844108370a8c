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

bool FitsShownSide(int64_t width, int64_t height)
{
    return width <= kMaxExhibitPictureSide && height <= kMaxExhibitPictureSide;
}

// What became of a picture block: the image and the picture's own size, or
// the size that made it too large to show, or the decoder's complaint.
struct TDecodedPicture
{
    QImage Image;
    QSize Own;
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
            return { {}, size, size, {} };
        if (*decodeSize != size)
            reader.setScaledSize(*decodeSize);
    }
    QImage image = reader.read();
    if (image.isNull())
        return { {}, size, std::nullopt, reader.errorString() };
    // Whatever a decoder made of a header it misread, no picture beyond the
    // limits gets further.
    if (!FitsShownSide(image.width(), image.height()) || !FitsDecodeBudget(image.width(), image.height()))
        return { {}, size, image.size(), {} };
    const QSize own = size.isValid() ? size : image.size();
    return { std::move(image), own, std::nullopt, {} };
}

} // namespace

std::optional<QSize> ExhibitDecodeSize(const QSize& picture, uint8_t kind, int64_t fileBytes)
{
    const int64_t width = picture.width();
    const int64_t height = picture.height();
    if (width * height > kMaxPixelsPerByte * fileBytes)
        return std::nullopt;
    if (FitsDecodeBudget(width, height) && FitsShownSide(width, height))
        return picture;
    if (kind != kExhibitJpeg) {
        if (!FitsDecodeBudget(width, height))
            return std::nullopt;
        const int64_t longest = std::max(width, height);
        return QSize(int(std::max<int64_t>(1, width * kMaxExhibitPictureSide / longest)),
            int(std::max<int64_t>(1, height * kMaxExhibitPictureSide / longest)));
    }
    for (int64_t steps = kJpegScaleSteps - 1; steps > 0; --steps) {
        const int64_t scaledWidth = JpegScaledSide(width, steps);
        const int64_t scaledHeight = JpegScaledSide(height, steps);
        if (FitsDecodeBudget(scaledWidth, scaledHeight) && FitsShownSide(scaledWidth, scaledHeight)) {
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

TQuestionPicture DecodeQuestionPicture(const QByteArray& bytes, uint8_t imageType)
{
    if (bytes.isEmpty())
        return {};
    if (imageType != kQuestionGif && imageType != kQuestionJpeg)
        return { {}, {}, QStringLiteral("The picture of the question is of an unknown type (%1).").arg(imageType) };
    const uint8_t kind = imageType == kQuestionGif ? kExhibitGif : kExhibitJpeg;
    TDecodedPicture decoded = DecodeGuarded(bytes, kind);
    if (decoded.TooLarge)
        return { {}, {},
            QStringLiteral("The %1 picture of the question is too large to show (%2 x %3 pixels).")
                .arg(PictureKindName(kind))
                .arg(decoded.TooLarge->width())
                .arg(decoded.TooLarge->height()) };
    if (decoded.Image.isNull())
        return { {}, {},
            QStringLiteral("The %1 picture of the question cannot be read: %2.")
                .arg(PictureKindName(kind), decoded.Error) };
    const TPictureScale scale(decoded.Own, decoded.Image.size());
    return { std::move(decoded.Image), scale, {} };
}
