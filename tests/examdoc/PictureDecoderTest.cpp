/*
 * Tests DecodeQuestionPicture, which turns a question's picture bytes and its image-type byte into
 * an image, a scale and, on failure, a problem text. Type 1 is read as GIF and type 2 as JPEG; any
 * other type, or an empty block, yields no image. Pictures larger than a picture can show are
 * decoded at a reduced size, and the scale then keeps both the picture's own size and the size
 * shown. Bytes that cannot be decoded give a null image and a message naming the format and the
 * cause, except that an empty block gives no message at all.
 */
#include "examdoc/PictureDecoder.h"
#include "tests/support/Bytes.h"
#include "tests/support/RVFFixtures.h"

#include <gtest/gtest.h>

TEST(QuestionPicture, DecodesAsTheImageTypeSaysAndScalesWhatIsTooLargeToShowAsItIs)
{
    // A GIF screen of 30000 x 30000 announced in a few bytes.
    QByteArray huge = PictureBytes(TPictureFormat::Gif, QSize(2, 2));
    huge.replace(6, 4, HexBytes("30 75 30 75"));
    huge.replace(24, 4, HexBytes("30 75 30 75"));
    const QByteArray gif = PictureBytes(TPictureFormat::Gif, QSize(30, 20));
    const QByteArray jpeg = PictureBytes(TPictureFormat::Jpeg, QSize(17, 9));
    const struct {
        const char* name;
        QByteArray bytes;
        uint8_t imageType;
        QSize decoded;
        QSize own;
    } rows[] = {
        { "GIF", gif, 1, { 30, 20 }, { 30, 20 } },
        { "JPEG", jpeg, 2, { 17, 9 }, { 17, 9 } },
        { "an unknown type", gif, 0, { 0, 0 }, {} },
        { "another unknown type", jpeg, 3, { 0, 0 }, {} },
        { "an empty block", {}, 1, { 0, 0 }, {} },
        { "a picture too large to show", huge, 1, { 0, 0 }, {} },
        // Seven eighths, a pixel short, as the decoder scales by eighths.
        { "a JPEG wider than a picture shows", ShadedJpegBytes({ 16385, 8 }), 2, { 14336, 6 }, { 16385, 8 } },
        { "a JPEG higher than a picture shows", ShadedJpegBytes({ 200, 20000 }, false), 2, { 149, 14999 },
            { 200, 20000 } },
        // Its proportions within the largest side.
        { "a GIF higher than a picture shows", PictureBytes(TPictureFormat::Gif, { 200, 20000 }), 1, { 163, 16384 },
            { 200, 20000 } },
        { "a GIF wider than a picture shows", PictureBytes(TPictureFormat::Gif, { 20000, 200 }), 1, { 16384, 163 },
            { 20000, 200 } },
    };
    for (const auto& row : rows) {
        const TQuestionPicture picture = DecodeQuestionPicture(row.bytes, row.imageType);
        // Picture() is always the size the file declares. Shown() is the decoded size, or an empty
        // QSize when nothing was decoded.
        EXPECT_EQ(picture.Image.isNull(), row.decoded.isEmpty()) << row.name;
        EXPECT_EQ(picture.Image.size(), row.decoded) << row.name;
        EXPECT_EQ(picture.Scale.Picture(), row.own) << row.name;
        EXPECT_EQ(picture.Scale.Shown(), row.own.isEmpty() ? QSize() : row.decoded) << row.name;
    }
}

TEST(QuestionPicture, UndecodableBlockGivesNoPictureAndAReadableProblem)
{
    QByteArray huge = PictureBytes(TPictureFormat::Gif, QSize(2, 2));
    huge.replace(6, 4, HexBytes("30 75 30 75"));
    huge.replace(24, 4, HexBytes("30 75 30 75"));
    const struct {
        const char* name;
        QByteArray bytes;
        uint8_t imageType;
        const char* problem;
    } rows[] = {
        { "garbage as GIF", QByteArray("not a picture at all"), 1, "The GIF picture of the question cannot be read" },
        { "GIF bytes as JPEG", PictureBytes(TPictureFormat::Gif, QSize(4, 4)), 2,
            "The JPEG picture of the question cannot be read" },
        { "a picture too large to show", huge, 1,
            "The GIF picture of the question is too large to show (30000 x 30000 pixels)." },
        { "an unknown type", PictureBytes(TPictureFormat::Gif, QSize(4, 4)), 7,
            "The picture of the question is of an unknown type (7)." },
        { "no block", {}, 1, "" },
    };
    for (const auto& row : rows) {
        const TQuestionPicture picture = DecodeQuestionPicture(row.bytes, row.imageType);
        EXPECT_TRUE(picture.Image.isNull()) << row.name;
        // An empty problem in a row means the decoder must report nothing, which here is only the
        // case of no block.
        if (*row.problem)
            EXPECT_TRUE(picture.Problem.contains(QLatin1String(row.problem)))
                << row.name << ": " << picture.Problem.toStdString();
        else
            EXPECT_TRUE(picture.Problem.isEmpty()) << row.name;
    }
}
