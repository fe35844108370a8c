/*
 * Reads rich-text style lists from a memory stream, finds or adds text styles, sets three table
 * presets, reads a choice's block and draws a red target mark onto an image. A style list is an
 * int32 count followed by one property block per style, text styles first and paragraph styles
 * second. Each block is parsed by a component reader over the stream's memory, and the stream is
 * then moved to just past what the reader consumed. The mark is a 25-pixel cross and circle drawn
 * on a scratch copy, then copied back only where it overlaps the image.
 */
#include "RichViewRoutines.h"

#include "foundation/QorStream.h"
#include "platform/richtext/ComponentStream.h"
#include "platform/richtext/RVStyleProperties.h"

#include <QByteArray>
#include <QColor>

#include <algorithm>
#include <cstring>
#include <span>

namespace {

template <typename Item>
void ReadPropertyBlock(Item& item, TStream& stream)
{
    const int64_t start = stream.Position();
    std::span<const uint8_t> bytes = stream.MemoryAtPosition();
    QByteArray copy;
    // A stream that keeps no memory is read to its end into a copy, and the reader works over that
    // copy instead.
    if (bytes.empty() && stream.Remaining() > 0) {
        copy.resize(qsizetype(stream.Remaining()));
        stream.ReadBuffer(copy.data(), copy.size());
        bytes = { reinterpret_cast<const uint8_t*>(copy.constData()), size_t(copy.size()) };
    }
    TComponentReader reader(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    // Whatever the reader took beyond the block is given back to the stream.
    const auto giveBack = [&] { stream.SetPosition(start + reader.Position()); };
    try {
        // The position is restored on failure too, so a caller that catches the error finds the
        // stream just after what the reader consumed.
        ReadStyleProperties(item, reader);
    } catch (...) {
        giveBack();
        throw;
    }
    giveBack();
}

template <typename Item>
void ReadStyles(std::vector<Item>& styles, TMemoryStream& stream)
{
    // Nothing is reserved for the count: a style is added only as its block
    // comes, so a false count costs no memory.
    const int32_t count = ReadInteger(stream);
    // A count of zero or below adds nothing.
    for (int32_t i = 0; i < count; ++i) {
        styles.emplace_back();
        ReadComponentProperties(styles.back(), stream);
    }
}

constexpr int kTargetMarkSize = 25;
constexpr int kTargetMarkCentre = 12;
constexpr int kTargetMarkRadius = 10;

void DrawMark(QImage& scratch)
{
    const QColor red(0xFF, 0x00, 0x00);
    // A full-width cross through the centre pixel 12, 12.
    for (int i = 0; i < kTargetMarkSize; ++i) {
        scratch.setPixelColor(kTargetMarkCentre, i, red);
        scratch.setPixelColor(i, kTargetMarkCentre, red);
    }
    // The outline of the circle in the box 2, 2 to 23, 23 (right and bottom
    // excluded), traced octant by octant so that every pixel is exact.
    int x = kTargetMarkRadius;
    int y = 0;
    // Midpoint steps from (10, 0): the error runs -9, -6, -1, 6, so x stays 10 for y from 0 to 3
    // and first drops to 9 at y = 4, with the error then -3.
    int error = 1 - kTargetMarkRadius;
    while (x >= y) {
        // Each step plots one octant point and its seven mirror images, which is why the loop
        // stops once x falls below y.
        const int points[][2] = { { x, y }, { y, x }, { -y, x }, { -x, y }, { -x, -y }, { -y, -x }, { y, -x },
            { x, -y } };
        for (const auto& point : points)
            scratch.setPixelColor(kTargetMarkCentre + point[0], kTargetMarkCentre + point[1], red);
        ++y;
        if (error < 0) {
            error += 2 * y + 1;
        } else {
            --x;
            error += 2 * (y - x) + 1;
        }
    }
}

} // namespace

void LoadRVStyles(TRVStyle& style, TMemoryStream& stream)
{
    stream.SetPosition(0);
    // Styles beyond kRVOwnStyleCount are dropped first, so a load replaces earlier loaded styles
    // rather than adding to them; text styles come before paragraph styles in the stream.
    TrimRVStyles(style);
    ReadStyles(style.TextStyles, stream);
    ReadStyles(style.ParaStyles, stream);
}

void TrimRVStyles(TRVStyle& style)
{
    if (style.TextStyles.size() > size_t(kRVOwnStyleCount))
        style.TextStyles.resize(size_t(kRVOwnStyleCount));
    if (style.ParaStyles.size() > size_t(kRVOwnStyleCount))
        style.ParaStyles.resize(size_t(kRVOwnStyleCount));
}

void ReadComponentProperties(TFontInfo& item, TStream& stream)
{
    ReadPropertyBlock(item, stream);
}

void ReadComponentProperties(TParaInfo& item, TStream& stream)
{
    ReadPropertyBlock(item, stream);
}

int FindOrAddTextStyle(TRVStyle& style, int baseStyleNo, const TFontInfo& textStyle)
{
    const int found = style.FindTextStyle(textStyle, baseStyleNo);
    if (found >= 0)
        return found;
    // A new style is marked Unicode and non-standard, and its index is the last one, so with 5
    // styles present the result is 5.
    TFontInfo added = textStyle;
    added.Unicode = true;
    added.Standard = false;
    style.TextStyles.push_back(std::move(added));
    return int(style.TextStyles.size()) - 1;
}

namespace {

// The presets differ only in these numbers: no table border, no cell spacing.
void SetBorderlessTable(TRVTable& table, int borderHSpacing, int borderVSpacing, int cellPadding)
{
    table.BorderWidth = 0;
    table.BorderHSpacing = borderHSpacing;
    table.BorderVSpacing = borderVSpacing;
    table.CellHSpacing = 0;
    table.CellVSpacing = 0;
    table.CellPadding = cellPadding;
}

} // namespace

void SetQuestionTableStyle(TRVTable& table)
{
    SetBorderlessTable(table, 0, 2, 0);
}

void SetPlainTableStyle(TRVTable& table)
{
    SetBorderlessTable(table, 5, 2, 0);
}

void SetInfoTableStyle(TRVTable& table)
{
    SetBorderlessTable(table, 0, 0, 4);
    table.Color = clInfoBk;
    // Only a table with at least one cell gets its first cell coloured.
    if (table.RowCount() > 0 && table.ColCount() > 0)
        table.Cell(0, 0).Color = clInfoBk;
    table.CellBorderWidth = 1;
    table.CellBorderStyle = TRVTableBorderStyle::rvtbColor;
    table.CellBorderColor = clBtnShadow;
}

void TChoice::ReadFromStream(TStream& stream)
{
    ReadStream(stream, FChoiceData);
}

void DrawTargetMark(QImage& bitmap, const QImage& bound, const QRect& rect)
{
    // Clipped to the smaller of the two images, so the mark never lands where bound does not
    // reach.
    const int64_t width = std::min(bound.width(), bitmap.width());
    const int64_t height = std::min(bound.height(), bitmap.height());
    const int64_t left = rect.left();
    const int64_t top = rect.top();
    // A mark lying wholly outside the clip area draws nothing.
    if (left >= width || top >= height || left + kTargetMarkSize <= 0 || top + kTargetMarkSize <= 0)
        return;
    // The row copy below moves four bytes per pixel, so the bitmap is made 32-bit first.
    if (bitmap.depth() != 32)
        bitmap.convertTo(QImage::Format_ARGB32_Premultiplied);
    // What lies outside the bitmap comes in as zeros.
    QImage scratch = bitmap.copy(int(left), int(top), kTargetMarkSize, kTargetMarkSize);
    DrawMark(scratch);
    // Only the overlapping part is copied back: at left = -5, scratch columns 5 to 24 go to bitmap
    // columns 0 to 19.
    const int64_t firstColumn = std::max<int64_t>(0, -left);
    const int64_t endColumn = std::min<int64_t>(kTargetMarkSize, width - left);
    const int64_t endRow = std::min<int64_t>(kTargetMarkSize, height - top);
    for (int64_t y = std::max<int64_t>(0, -top); y < endRow; ++y)
        std::memcpy(bitmap.scanLine(int(top + y)) + (left + firstColumn) * 4,
                    scratch.constScanLine(int(y)) + firstColumn * 4, size_t(endColumn - firstColumn) * 4);
}
