#include "ExhibitRecords.h"

#include "examdoc/RecordChecks.h"
#include "foundation/QorStream.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// The smallest record: an empty name, the kind byte and an empty block.
constexpr int64_t kMinRecordSize = 4 + 1 + 4;

// Limits on what a picture may make us allocate: a side no window could
// show, and a pixel count out of proportion to the file's bytes (a few
// compressed bytes that announce a huge picture).
constexpr int64_t kMaxPicturePixels = 25'000'000;
constexpr int64_t kMaxPixelsPerByte = 16384;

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
    const QSize size = reader.size();
    const int64_t pixels = int64_t(size.width()) * size.height();
    if (size.isValid() && (pixels > kMaxPicturePixels || pixels > kMaxPixelsPerByte * bytes.size()))
        throw EInvalidGraphic(QStringLiteral("The %1 picture of exhibit \"%2\" is too large to show (%3 x %4 pixels).")
                                  .arg(kind, record.Title)
                                  .arg(size.width())
                                  .arg(size.height()));
    const QImage image = reader.read();
    if (image.isNull())
        throw EInvalidGraphic(QStringLiteral("The %1 picture of exhibit \"%2\" cannot be read: %3.")
                                  .arg(kind, record.Title, reader.errorString()));
    return image;
}

TScreenMetrics ScreenMetricsOf(const QWidget* widget)
{
    QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    return { screen->availableGeometry(), screen->geometry() };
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
