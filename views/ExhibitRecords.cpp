#include "ExhibitRecords.h"

#include "examdoc/RecordChecks.h"
#include "foundation/QorStream.h"
#include "platform/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// The smallest record: an empty name, the kind byte and an empty block.
constexpr int64_t kMinRecordSize = 4 + 1 + 4;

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
