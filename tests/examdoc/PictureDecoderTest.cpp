#include "examdoc/PictureDecoder.h"
#include "tests/support/Bytes.h"
#include "tests/support/RVFFixtures.h"

#include <gtest/gtest.h>

TEST(QuestionPicture, DecodesAsTheImageTypeSaysAndNothingBeyondTheBudget)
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
    } rows[] = {
        { "GIF", gif, 1, { 30, 20 } },
        { "JPEG", jpeg, 2, { 17, 9 } },
        { "an unknown type", gif, 0, { 0, 0 } },
        { "another unknown type", jpeg, 3, { 0, 0 } },
        { "an empty block", {}, 1, { 0, 0 } },
        { "a picture too large to show", huge, 1, { 0, 0 } },
        { "a JPEG too wide", ShadedJpegBytes({ 16385, 8 }), 2, { 0, 0 } },
    };
    for (const auto& row : rows) {
        const QImage image = DecodeQuestionPicture(row.bytes, row.imageType);
        EXPECT_EQ(image.isNull(), row.decoded.isEmpty()) << row.name;
        EXPECT_EQ(image.size(), row.decoded) << row.name;
    }
}

TEST(QuestionPicture, UndecodableBlockRaisesAReadableError)
{
    const struct {
        const char* name;
        QByteArray bytes;
        uint8_t imageType;
        const char* message;
    } rows[] = {
        { "garbage as GIF", QByteArray("not a picture at all"), 1, "The GIF picture of the question cannot be read" },
        { "GIF bytes as JPEG", PictureBytes(TPictureFormat::Gif, QSize(4, 4)), 2,
            "The JPEG picture of the question cannot be read" },
    };
    for (const auto& row : rows) {
        try {
            DecodeQuestionPicture(row.bytes, row.imageType);
            ADD_FAILURE() << row.name << ": no error";
        } catch (const EInvalidGraphic& error) {
            EXPECT_TRUE(error.Message().contains(QLatin1String(row.message))) << row.name << ": " << error.what();
        }
    }
}
