#include "ExhibitRecords.h"

#include "examdoc/RecordChecks.h"
#include "foundation/QorStream.h"
#include "platform/PictureSize.h"
#include "platform/WindowPlacement.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// The smallest record: an empty name, the kind byte and an empty block.
constexpr int64_t kMinRecordSize = 4 + 1 + 4;

constexpr int64_t kDecodedBytesPerPixel = 4;
// Far more than any real compression reaches: a header announcing more
// pixels than this per byte of its file is bogus.
constexpr int64_t kMaxPixelsPerByte = 16384;
// The JPEG decoder scales by eighths, rounding the sides up.
constexpr int64_t kJpegScaleSteps = 8;

// The gap around the single window's picture area; below it the Close
// button's row takes the button and two more gaps.
constexpr int kExhibitMargin = 7;
constexpr int kExhibitHorizontalFrame = 2 * kExhibitMargin;
constexpr int kExhibitVerticalFrame = 3 * kExhibitMargin;
// The tabbed window: the room that the page control, its tab row and the
// Close button's row take around a page, and how much larger than a page
// the window is made.
constexpr int kTabbedHorizontalRoom = 20;
constexpr int kTabbedVerticalRoom = 68;
constexpr int kTabbedSlack = 4;

int NinetyPercent(int length)
{
    return int(int64_t(length) * 9 / 10);
}

int FortyPercent(int length)
{
    return int(int64_t(length) * 2 / 5);
}

// One side of the single window: the picture and its frame when that stays
// under the limit, but not below the minimum; else the limit.
int ExhibitSide(int64_t pictureWithFrame, int minimum, int limit)
{
    if (pictureWithFrame < limit)
        return int(std::max<int64_t>(minimum, pictureWithFrame));
    return limit;
}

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

} // namespace

TExhibitRecord ReadExhibitRecord(TStream& stream)
{
    try {
        TExhibitRecord record;
        ReadString(stream, record.Title);
        record.PictureKind = ReadByte(stream);
        if (ExhibitHasPicture(record)) {
            TMemoryStream block;
            ReadStream(stream, block);
            record.Picture = block.Bytes();
        } else {
            SkipBlockChecked(stream);
        }
        return record;
    } catch (const EReadError&) {
        RaiseIncorrectFileFormat();
    }
}

std::vector<TExhibitRecord> ReadExhibitRecords(TStream& stream, int32_t count)
{
    if (count < 0 || count * kMinRecordSize > stream.Remaining())
        RaiseIncorrectFileFormat();
    std::vector<TExhibitRecord> records;
    records.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        records.push_back(ReadExhibitRecord(stream));
    return records;
}

bool ExhibitHasPicture(const TExhibitRecord& record)
{
    return record.PictureKind == kExhibitGif || record.PictureKind == kExhibitJpeg;
}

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
    const QString kind = PictureKindName(record.PictureKind);
    QByteArray bytes = record.Picture;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, record.PictureKind == kExhibitGif ? "gif" : "jpeg");
    // Only the decoder of the record's kind: a JPEG file in a GIF record is
    // as undecodable as any other stranger.
    reader.setAutoDetectImageFormat(false);
    reader.setAllocationLimit(int(kExhibitDecodeBudget >> 20));
    const QSize size = DecodedPictureSize(reader, bytes);
    const auto tooLarge = [&](const QSize& pictureSize) {
        return EInvalidGraphic(QStringLiteral("The %1 picture of exhibit \"%2\" is too large to show (%3 x %4 pixels).")
                                   .arg(kind, record.Title)
                                   .arg(pictureSize.width())
                                   .arg(pictureSize.height()));
    };
    if (size.isValid()) {
        const std::optional<QSize> decodeSize = ExhibitDecodeSize(size, record.PictureKind, bytes.size());
        if (!decodeSize)
            throw tooLarge(size);
        if (*decodeSize != size)
            reader.setScaledSize(*decodeSize);
    }
    const QImage image = reader.read();
    if (image.isNull())
        throw EInvalidGraphic(QStringLiteral("The %1 picture of exhibit \"%2\" cannot be read: %3.")
                                  .arg(kind, record.Title, reader.errorString()));
    // Whatever a decoder made of a header it misread, no picture beyond the
    // limits reaches the windows.
    if (std::max(image.width(), image.height()) > kMaxExhibitPictureSide
        || qint64(image.width()) * image.height() * 4 > kExhibitDecodeBudget)
        throw tooLarge(image.size());
    return image;
}

TScreenMetrics ScreenMetricsOf(const QWidget* widget)
{
    QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    return { screen->availableGeometry(), screen->geometry(), screen->availableVirtualGeometry() };
}

QPoint MultipleExhibitFormPosition(const TScreenMetrics& screen, const QSize& frame)
{
    return CenteredDialogPosition(screen.Desktop, frame);
}

TExhibitFormSize ExhibitFormSize(const QSize& picture, const QSize& workArea, int closeButtonHeight)
{
    const int verticalFrame = closeButtonHeight + kExhibitVerticalFrame;
    TExhibitFormSize result;
    result.Client.setWidth(ExhibitSide(int64_t(picture.width()) + kExhibitHorizontalFrame,
        FortyPercent(workArea.width()), NinetyPercent(workArea.width())));
    result.Client.setHeight(ExhibitSide(
        int64_t(picture.height()) + verticalFrame, FortyPercent(workArea.height()), NinetyPercent(workArea.height())));
    result.Bordered = picture.width() > result.Client.width() - kExhibitHorizontalFrame
        || picture.height() > result.Client.height() - verticalFrame;
    return result;
}

std::optional<TMultipleExhibitFormSize> MultipleExhibitFormSize(
    const std::vector<QSize>& pictures, const QSize& workArea, const QSize& screen)
{
    if (pictures.empty())
        return std::nullopt;
    int64_t maxWidth = 0;
    int64_t maxHeight = 0;
    for (const QSize& picture : pictures) {
        maxWidth = std::max<int64_t>(maxWidth, picture.width());
        maxHeight = std::max<int64_t>(maxHeight, picture.height());
    }
    const int limitWidth = NinetyPercent(workArea.width());
    const int limitHeight = NinetyPercent(workArea.height());
    TMultipleExhibitFormSize result;
    result.Client.setWidth(maxWidth + kTabbedHorizontalRoom < limitWidth
            ? int(std::max<int64_t>(maxWidth + kTabbedHorizontalRoom + kTabbedSlack, FortyPercent(screen.width())))
            : limitWidth + kTabbedSlack);
    result.Client.setHeight(maxHeight + kTabbedVerticalRoom < limitHeight
            ? int(std::max<int64_t>(maxHeight + kTabbedVerticalRoom + kTabbedSlack, FortyPercent(screen.height())))
            : limitHeight + kTabbedSlack);
    for (const QSize& picture : pictures)
        result.Bordered.push_back(picture.width() > result.Client.width() - kTabbedHorizontalRoom
            || picture.height() > result.Client.height() - kTabbedVerticalRoom);
    return result;
}
