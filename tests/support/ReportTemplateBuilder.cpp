/*
 * Builds byte records for report-template tests: folder records that hold file entries,
 * sub-folders or entries of unknown kinds, chains of nested folders, a logo block with or without
 * a picture, and small picture files. Every builder returns itself from its setters so that calls
 * can be chained, and writes its record only when Record() is called, using TRecordBytes. GIF
 * files are written here by hand; every other format comes from Qt's image writers.
 */
#include "ReportTemplateBuilder.h"

#include "tests/support/ExamDataBuilder.h"

#include <QBuffer>
#include <QImage>

namespace {

// Qt writes no GIF: a two-colour GIF whose LZW codes are all literals, a
// clear code before every second pixel keeping them 3 bits wide.
QByteArray GifFile(int width, int height)
{
    QByteArray file("GIF89a");
    const auto word = [&file](int value) {
        file.append(char(value & 0xFF));
        file.append(char(value >> 8 & 0xFF));
    };
    word(width);
    word(height);
    file.append("\xF0\x00\x00", 3);               // two global colours
    file.append("\x00\x00\x00\xFF\xFF\xFF", 6);   // black, white
    file.append('\x2C');
    word(0);
    word(0);
    word(width);
    word(height);
    file.append('\x00');
    file.append('\x02');                          // minimum code size

    constexpr int kClear = 4;
    constexpr int kEnd = 5;
    constexpr int kWhite = 1;
    QByteArray codes;
    uint32_t bits = 0;
    int bitCount = 0;
    const auto put = [&](int code) {
        bits |= uint32_t(code) << bitCount;
        bitCount += 3;
        while (bitCount >= 8) {
            codes.append(char(bits & 0xFF));
            bits >>= 8;
            bitCount -= 8;
        }
    };
    // Computed in 64 bits so that large width × height products don't overflow int.
    const int64_t pixels = int64_t(width) * height;
    for (int64_t i = 0; i < pixels; ++i) {
        if (i % 2 == 0)
            put(kClear);
        // Every pixel is code 1, the second colour in the table, so the whole image is one colour.
        put(kWhite);
    }
    put(kEnd);
    if (bitCount > 0)
        codes.append(char(bits & 0xFF));
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray chunk = codes.mid(at, 255);
        file.append(char(chunk.size()));
        file.append(chunk);
    }
    file.append('\x00');
    file.append('\x3B');
    return file;
}

} // namespace

TFolderRecordBuilder::TFolderRecordBuilder(const QString& name)
    : FName(name)
{
}

TFolderRecordBuilder& TFolderRecordBuilder::File(const QString& name, const QByteArray& content)
{
    // Entry kind 0 followed by the name and the content.
    FEntries.push_back(TRecordBytes().Byte(0).Str(name).Block(content));
    return *this;
}

TFolderRecordBuilder& TFolderRecordBuilder::Folder(const TFolderRecordBuilder& folder)
{
    // Entry kind 1 followed by the nested folder's full record, built when this entry is added, so
    // later changes to that builder do not show here.
    FEntries.push_back(TRecordBytes().Byte(1).Raw(folder.Record()));
    return *this;
}

TFolderRecordBuilder& TFolderRecordBuilder::Folder(const QByteArray& record)
{
    FEntries.push_back(TRecordBytes().Byte(1).Raw(record));
    return *this;
}

TFolderRecordBuilder& TFolderRecordBuilder::UnknownEntry(uint8_t kind)
{
    // Only the kind byte is written, with no payload after it.
    FEntries.push_back(TRecordBytes().Byte(kind));
    return *this;
}

TFolderRecordBuilder& TFolderRecordBuilder::Count(int32_t count)
{
    // Overrides the written entry count, so a record's count can disagree with the entries that
    // actually follow it.
    FCount = count;
    return *this;
}

QByteArray TFolderRecordBuilder::Record() const
{
    // Without Count(), the count is the number of entries added.
    QByteArray record = TRecordBytes().Str(FName).Int(FCount.value_or(int32_t(FEntries.size())));
    for (const QByteArray& entry : FEntries)
        record += entry;
    return record;
}

QByteArray NestedFolderRecord(int levels, const TFolderRecordBuilder& innermost)
{
    QByteArray record;
    // Writes levels − 1 wrappers from the outside in, each named d<level> and holding one folder
    // entry. With levels 3 the record is d2, d1 and then the innermost; with levels of 1 or fewer
    // it is just the innermost record.
    for (int level = levels - 1; level >= 1; --level)
        record += TRecordBytes().Str(QStringLiteral("d%1").arg(level)).Int(1).Byte(1);
    return record + innermost.Record();
}

TLogoBlockBuilder& TLogoBlockBuilder::Disabled()
{
    FEnabled = false;
    return *this;
}

TLogoBlockBuilder& TLogoBlockBuilder::Title(const QString& title)
{
    FTitle = title;
    return *this;
}

TLogoBlockBuilder& TLogoBlockBuilder::Path(const QString& path)
{
    FPath = path;
    return *this;
}

TLogoBlockBuilder& TLogoBlockBuilder::Picture(const QString& className, const QByteArray& file)
{
    FClassName = className;
    FPictureFollows = true;
    FPicture = file;
    return *this;
}

TLogoBlockBuilder& TLogoBlockBuilder::NoPicture(const QString& className)
{
    FClassName = className;
    FPictureFollows = false;
    FPicture.clear();
    return *this;
}

QByteArray TLogoBlockBuilder::Record() const
{
    // A disabled block is just the false flag, and no other field is written.
    if (!FEnabled)
        return TRecordBytes().Bool(false);
    // After NoPicture the bytes were cleared, so Raw appends nothing after the false flag.
    return TRecordBytes().Bool(true).Str(FTitle).Str(FPath).Str(FClassName).Bool(FPictureFollows).Raw(FPicture);
}

QByteArray PictureFile(const char* format, int width, int height)
{
    // GIF is written by GifFile instead of QImage::save. Every other format is a white image saved
    // by Qt, with the save result left unchecked.
    if (qstrcmp(format, "gif") == 0)
        return GifFile(width, height);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return file;
}
