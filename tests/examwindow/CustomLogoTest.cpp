/*
 * Tests TCustomLogo by loading blocks made with TLogoBlockBuilder through an in-memory stream,
 * then checking its accessors, the HTML tag from GetGustomLogoForHtml and the picture file that
 * call writes. Several tests load two blocks into one logo to pin down what a later block keeps
 * from an earlier one: a disabled block, one without a picture, one whose picture cannot be shown,
 * and one cut short. The last test checks that TTemplatePreprocessor gives the logo's tag as the
 * custom logo placeholder value only while the logo is enabled.
 */
#include "examwindow/CustomLogo.h"
#include "examwindow/HypertextPreprocessor.h"
#include "platform/Exceptions.h"
#include "tests/support/Bytes.h"
#include "tests/support/ReportTemplateBuilder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Wraps the block in a TMemoryStream so that a test can load builder bytes in one call. The same
// logo may be loaded more than once to test what later blocks overwrite.
void Load(TCustomLogo& logo, const QByteArray& block)
{
    TMemoryStream stream(block);
    logo.LoadFromStream(stream);
}

// Returns the marker "<missing>" when the file cannot be opened. A missing file then shows in the
// failure message and does not match an empty expected picture.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// Each accepted class name is paired with the format that PictureFile encodes. Every field of the
// block must come back, including the decoded 8 by 6 size and the raw bytes, kept unchanged in
// ImageData()->Data.
TEST(CustomLogo, ReadsEachOfTheFourClasses)
{
    struct Row
    {
        const char* className;
        const char* format;
    };
    const Row rows[] = {
        { "TGIFImage", "gif" }, { "TJPEGImage", "jpeg" }, { "TPngImage", "png" }, { "TBitmap", "bmp" },
    };
    for (const Row& row : rows) {
        const QByteArray picture = PictureFile(row.format, 8, 6);
        TCustomLogo logo;
        Load(logo, TLogoBlockBuilder()
                       .Title(QStringLiteral("Acme"))
                       .Path(QStringLiteral("C:\\logo"))
                       .Picture(QLatin1String(row.className), picture)
                       .Record());
        // Streaming the class name into each expectation labels which row failed.
        EXPECT_TRUE(logo.Enabled()) << row.className;
        EXPECT_EQ(logo.CustomTitle(), QStringLiteral("Acme")) << row.className;
        EXPECT_EQ(logo.ImagePath(), QStringLiteral("C:\\logo")) << row.className;
        EXPECT_EQ(logo.ImageType(), QLatin1String(row.className)) << row.className;
        EXPECT_TRUE(logo.ImageLoaded()) << row.className;
        ASSERT_NE(logo.ImageData(), nullptr) << row.className;
        EXPECT_EQ(logo.ImageData()->Image.size(), QSize(8, 6)) << row.className;
        EXPECT_EQ(logo.ImageData()->Data, picture) << row.className;
    }
}

// Each row loads a usable 8 by 6 PNG first, then a second block whose picture is unusable: an
// unknown class, PNG bytes under the GIF class, a truncated PNG, no bytes, or a bitmap with some
// header bytes overwritten. The second block's title still applies, but no picture may remain, so
// the tag is empty.
TEST(CustomLogo, APictureThatCannotBeShownLeavesNone)
{
    struct Row
    {
        const char* name;
        QString className;
        QByteArray picture;
    };
    const Row rows[] = {
        { "UnknownClass", QStringLiteral("TMetafile"), PictureFile("png", 8, 6) },
        { "OtherClassesBytes", QStringLiteral("TGIFImage"), PictureFile("png", 8, 6) },
        { "CutShort", QStringLiteral("TPngImage"), PictureFile("png", 8, 6).left(40) },
        { "Nothing", QStringLiteral("TJPEGImage"), QByteArray() },
        { "Huge", QStringLiteral("TBitmap"), PictureFile("bmp", 1, 1).replace(18, 8, HexBytes("FF FF 00 00 FF FF 00 00")) },
    };
    for (const Row& row : rows) {
        TCustomLogo logo;
        // Loading a good picture first shows that the failed block clears a loaded picture, not
        // merely that it fails to set one.
        Load(logo, TLogoBlockBuilder().Picture(QStringLiteral("TPngImage"), PictureFile("png", 8, 6)).Record());
        Load(logo, TLogoBlockBuilder().Title(QStringLiteral("T2")).Picture(row.className, row.picture).Record());
        EXPECT_TRUE(logo.Enabled()) << row.name;
        EXPECT_EQ(logo.CustomTitle(), QStringLiteral("T2")) << row.name;
        EXPECT_FALSE(logo.ImageLoaded()) << row.name;
        EXPECT_EQ(logo.ImageData(), nullptr) << row.name;
        EXPECT_EQ(logo.GetGustomLogoForHtml(QDir::tempPath()), QString()) << row.name;
    }
}

// A disabled block only turns Enabled off. Title, type and the picture stay, and the pointer
// comparison shows the TLogoGraphic object is not even replaced.
TEST(CustomLogo, ADisabledBlockKeepsTheEarlierTitleAndPicture)
{
    TCustomLogo logo;
    Load(logo, TLogoBlockBuilder().Title(QStringLiteral("T1")).Picture(QStringLiteral("TPngImage"), PictureFile("png", 8, 6)).Record());
    const TLogoGraphic* picture = logo.ImageData();
    Load(logo, TLogoBlockBuilder().Disabled().Record());
    EXPECT_FALSE(logo.Enabled());
    EXPECT_EQ(logo.CustomTitle(), QStringLiteral("T1"));
    EXPECT_EQ(logo.ImageType(), QStringLiteral("TPngImage"));
    EXPECT_TRUE(logo.ImageLoaded());
    EXPECT_EQ(logo.ImageData(), picture);
}

// A block naming TPngImage but carrying no picture makes ImageLoaded false. Yet it leaves the
// earlier GIF in ImageData, and the tag and the written file still use that GIF.
TEST(CustomLogo, ABlockWithoutPictureKeepsTheEarlierOneForTheTag)
{
    QTemporaryDir folder;
    TCustomLogo logo;
    const QByteArray gif = PictureFile("gif", 8, 6);
    Load(logo, TLogoBlockBuilder().Picture(QStringLiteral("TGIFImage"), gif).Record());
    Load(logo, TLogoBlockBuilder().Title(QStringLiteral("T2")).NoPicture(QStringLiteral("TPngImage")).Record());
    EXPECT_EQ(logo.CustomTitle(), QStringLiteral("T2"));
    EXPECT_FALSE(logo.ImageLoaded());
    ASSERT_NE(logo.ImageData(), nullptr);
    // The file is named after the picture it holds.
    const QString file = folder.filePath(QStringLiteral("custom_logo.gif"));
    // The tag carries the picture's own 8 by 6 size, since it is under 100 high and is not scaled,
    // plus the absolute path of the written file. The file holds the original GIF bytes unchanged.
    EXPECT_EQ(logo.GetGustomLogoForHtml(folder.path()),
              QStringLiteral("<center><img width=\"8\" height=\"6\" src=\"%1\"></center>").arg(file));
    EXPECT_EQ(FileBytes(file), gif);
}

// Dropping the last byte of an otherwise valid block must make LoadFromStream throw EReadError.
// Title, type and picture must then keep their earlier values, so a failed load has no partial
// effect.
TEST(CustomLogo, ACutShortBlockChangesNothing)
{
    TCustomLogo logo;
    Load(logo, TLogoBlockBuilder().Title(QStringLiteral("T1")).Picture(QStringLiteral("TPngImage"), PictureFile("png", 8, 6)).Record());
    const QByteArray next = TLogoBlockBuilder().Title(QStringLiteral("T2")).NoPicture(QStringLiteral("TBitmap")).Record();
    TMemoryStream stream(next.chopped(1));
    EXPECT_THROW(logo.LoadFromStream(stream), EReadError);
    EXPECT_EQ(logo.CustomTitle(), QStringLiteral("T1"));
    EXPECT_EQ(logo.ImageType(), QStringLiteral("TPngImage"));
    EXPECT_TRUE(logo.ImageLoaded());
}

// Pictures up to 100 pixels high keep their size. Taller ones get height 100 and width
// width*100/height, rounded half to even: 200x400 gives 50, 333x200 gives 166.5, which becomes
// 166, and 3x200 gives 1.5, which becomes 2. The file extension follows the class, for example jpg
// for TJPEGImage.
TEST(CustomLogo, TagScalesToAHundredPixelsHigh)
{
    struct Row
    {
        const char* name;
        const char* className;
        const char* format;
        const char* fileName;
        QSize picture;
        QSize tagged;
    };
    const Row rows[] = {
        { "SmallUnchanged", "TPngImage", "png", "custom_logo.png", { 80, 60 }, { 80, 60 } },
        { "ExactlyAHundred", "TBitmap", "bmp", "custom_logo.bmp", { 30, 100 }, { 30, 100 } },
        { "Tall", "TJPEGImage", "jpeg", "custom_logo.jpg", { 200, 400 }, { 50, 100 } },
        { "HalfRoundsToEven", "TPngImage", "png", "custom_logo.png", { 333, 200 }, { 166, 100 } },
        { "HalfRoundsToEvenUp", "TPngImage", "png", "custom_logo.png", { 3, 200 }, { 2, 100 } },
    };
    QTemporaryDir temporary;
    // The folder name holds an ampersand, so the src attribute must show it as &amp; while the
    // file is written under the real name.
    const QString folder = temporary.filePath(QStringLiteral("a&b"));
    QDir().mkdir(folder);
    for (const Row& row : rows) {
        TCustomLogo logo;
        const QByteArray picture = PictureFile(row.format, row.picture.width(), row.picture.height());
        Load(logo, TLogoBlockBuilder().Picture(QLatin1String(row.className), picture).Record());
        // The expected src is the unescaped temporary path plus the escaped folder name. This
        // assumes the temporary path itself holds nothing that needs escaping.
        const QString escapedPath = temporary.path() + QStringLiteral("/a&amp;b/") + QLatin1String(row.fileName);
        EXPECT_EQ(logo.GetGustomLogoForHtml(folder),
                  QStringLiteral("<center><img width=\"%1\" height=\"%2\" src=\"%3\"></center>")
                      .arg(row.tagged.width())
                      .arg(row.tagged.height())
                      .arg(escapedPath))
            << row.name;
        EXPECT_EQ(FileBytes(folder + u'/' + QLatin1String(row.fileName)), picture) << row.name;
    }
}

// CopyLogoGraphic must return a distinct object with the same class name, image and bytes. It
// returns nullptr for a null source or for a class name it does not accept, here TIcon.
TEST(CustomLogo, CopyLogoGraphic)
{
    TCustomLogo logo;
    Load(logo, TLogoBlockBuilder().Picture(QStringLiteral("TPngImage"), PictureFile("png", 8, 6)).Record());
    const std::unique_ptr<TLogoGraphic> copy = CopyLogoGraphic(QStringLiteral("TPngImage"), logo.ImageData());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), logo.ImageData());
    EXPECT_EQ(copy->ClassName, QStringLiteral("TPngImage"));
    EXPECT_EQ(copy->Image, logo.ImageData()->Image);
    EXPECT_EQ(copy->Data, logo.ImageData()->Data);
    EXPECT_EQ(CopyLogoGraphic(QStringLiteral("TPngImage"), nullptr), nullptr);
    EXPECT_EQ(CopyLogoGraphic(QStringLiteral("TIcon"), logo.ImageData()), nullptr);
}

// The lambda builds a fresh preprocessor on each call, so the value reflects the logo's current
// state. The placeholder pair is read as the last entry that FillPreprocessorVars adds. Its value
// equals the logo's tag while enabled and is empty after a disabled block.
TEST(CustomLogo, TemplatePlaceholderOnlyForAnEnabledLogo)
{
    QTemporaryDir folder;
    TCustomLogo logo;
    Load(logo, TLogoBlockBuilder().Picture(QStringLiteral("TPngImage"), PictureFile("png", 8, 6)).Record());
    const auto logoValue = [&] {
        TTemplatePreprocessor preprocessor;
        preprocessor.CustomLogoLink = &logo;
        preprocessor.LogoDirectory = folder.path();
        preprocessor.FillPreprocessorVars();
        return preprocessor.PreprocessorVars().back();
    };
    EXPECT_EQ(logoValue().first, QStringLiteral("<%CUSTOM_LOGO%>"));
    EXPECT_EQ(logoValue().second, logo.GetGustomLogoForHtml(folder.path()));
    Load(logo, TLogoBlockBuilder().Disabled().Record());
    EXPECT_EQ(logoValue().second, QString());
}
