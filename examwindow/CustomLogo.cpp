/*
 * Decodes the picture a logo block carries and writes it out for the exam-list page. A fixed table
 * ties each accepted class name to the one image format its bytes must decode as and to the file
 * name it is saved under. LoadFromStream reads the block, LoadLogoGraphic decodes through the
 * table, and GetGustomLogoForHtml saves the kept bytes under the table's file name and builds the
 * img tag.
 */
#include "CustomLogo.h"

#include "examwindow/HypertextPreprocessor.h"
#include "foundation/QorRoutine.h"
#include "foundation/QorStream.h"
#include "foundation/Routines.h"

#include <QBuffer>
#include <QImageReader>

namespace {

struct TLogoClass
{
    const char* ClassName;
    const char* Format;
    const char* FileName;
};

// FindLogoClass matches these names exactly, case included; a class outside the table yields no
// picture.
constexpr TLogoClass kLogoClasses[] = {
    { "TGIFImage", "gif", "custom_logo.gif" },
    { "TJPEGImage", "jpeg", "custom_logo.jpg" },
    { "TPngImage", "png", "custom_logo.png" },
    { "TBitmap", "bmp", "custom_logo.bmp" },
};

const TLogoClass* FindLogoClass(const QString& className)
{
    for (const TLogoClass& logoClass : kLogoClasses)
        if (className == QLatin1String(logoClass.ClassName))
            return &logoClass;
    return nullptr;
}

} // namespace

// Keeps the aspect ratio: a 300 by 150 picture shows at 200 by 100, while one 80 high keeps its
// own size.
QSize LogoDisplaySize(const QSize& pictureSize)
{
    if (pictureSize.height() <= 100)
        return pictureSize;
    return { RoundRatioHalfEven(pictureSize.width(), pictureSize.height(), 100), 100 };
}

std::unique_ptr<TLogoGraphic> LoadLogoGraphic(const QString& className, const QByteArray& data)
{
    const TLogoClass* logoClass = FindLogoClass(className);
    if (!logoClass)
        return nullptr;
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, logoClass->Format);
    // With detection off, bytes of another format fail to decode instead of being accepted under
    // the wrong class.
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return nullptr;
    return std::make_unique<TLogoGraphic>(TLogoGraphic { className, data, std::move(image) });
}

std::unique_ptr<TLogoGraphic> CopyLogoGraphic(const QString& AImageType, const TLogoGraphic* AGraphic)
{
    if (!AGraphic)
        return nullptr;
    return LoadLogoGraphic(AImageType, AGraphic->Data);
}

void TCustomLogo::LoadFromStream(TStream& stream)
{
    if (!ReadBoolean(stream)) {
        FEnabled = false;
        return;
    }
    QString title;
    QString path;
    QString type;
    // Read into locals first, so a stream cut short throws before any field changes.
    ReadString(stream, title);
    ReadString(stream, path);
    ReadString(stream, type);
    const bool pictureFollows = ReadBoolean(stream);
    FEnabled = true;
    FCustomTitle = title;
    FImagePath = path;
    FImageType = type;
    if (pictureFollows) {
        // Cleared before the class check, so a picture of an unknown class leaves none rather than
        // the earlier one.
        FImageData.reset();
        if (FindLogoClass(type)) {
            QByteArray picture(qsizetype(stream.Remaining()), Qt::Uninitialized);
            stream.ReadBuffer(picture.data(), picture.size());
            FImageData = LoadLogoGraphic(type, picture);
        }
    }
    FImageLoaded = pictureFollows && FImageData;
}

QString TCustomLogo::GetGustomLogoForHtml(const QString& directory) const
{
    if (!FImageData)
        return {};
    // The lookup finds a class: FImageData is filled only by LoadLogoGraphic, which returns
    // nullptr for classes outside the table.
    const QString fileName = AddTrailingBackslash(directory) + QLatin1String(FindLogoClass(FImageData->ClassName)->FileName);
    const QSize size = LogoDisplaySize(FImageData->Image.size());
    // The file gets the received bytes unchanged, not a re-encoding of the decoded image.
    TMemoryStream(FImageData->Data).SaveToFile(fileName);
    return QStringLiteral("<center><img width=\"%1\" height=\"%2\" src=\"%3\"></center>")
        .arg(size.width())
        .arg(size.height())
        .arg(HtmlEscaped(fileName));
}
