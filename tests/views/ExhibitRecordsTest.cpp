/*
 * Checks how exhibit records are read from a stream, how their pictures are decoded, and how the
 * exhibit windows are sized and placed. ReadExhibitRecords takes a record count from the caller
 * and returns a title, kind and picture block for each record. It throws EQorIncorrectFileFormat
 * when the bytes cannot hold what they announce. ExhibitDecodeSize weighs a picture's announced
 * size, its kind and its byte count against kExhibitDecodeBudget, and DecodeExhibitPicture follows
 * that judgement, raising EInvalidGraphic with the exhibit's title in the message. The window
 * functions are pure functions of picture and screen sizes, so their tables list only inputs and
 * expected results.
 */
#include "views/ExhibitRecords.h"
#include "foundation/QorExceptions.h"
#include "foundation/QorStream.h"
#include "tests/support/Bytes.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/ExamDataBuilder.h"
#include "tests/support/RVFFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

TEST(ExhibitRecords, ReadsNameKindAndBlockInOrder)
{
    // "A", GIF, 2 bytes; "", kind 7 with 3 bytes; "Pic", JPEG, empty block.
    TMemoryStream stream(HexBytes("01 00 00 00 41  00  02 00 00 00 47 49"
                                  "00 00 00 00  07  03 00 00 00 01 02 03"
                                  "03 00 00 00 50 69 63  01  00 00 00 00"
                                  "EE"));
    const std::vector<TExhibitRecord> records = ReadExhibitRecords(stream, 3);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], (TExhibitRecord { QStringLiteral("A"), kExhibitGif, QByteArray("GI") }));
    // A block of an unknown kind is stepped over: its three bytes are consumed, but the record
    // keeps an empty picture.
    EXPECT_EQ(records[1], (TExhibitRecord { QString(), 7, QByteArray() }));
    EXPECT_EQ(records[2], (TExhibitRecord { QStringLiteral("Pic"), kExhibitJpeg, QByteArray() }));
    // The records take what they announce and no more.
    EXPECT_EQ(stream.Position(), stream.Size() - 1);
    // Only picture kinds count, and a JPEG record with an empty block still counts, while kind 7
    // does not.
    EXPECT_TRUE(ExhibitHasPicture(records[0]));
    EXPECT_FALSE(ExhibitHasPicture(records[1]));
    EXPECT_TRUE(ExhibitHasPicture(records[2]));
}

TEST(ExhibitRecords, ReadsWhatTheQuestionWriterWrites)
{
    const QByteArray gif = PictureBytes(TPictureFormat::Gif, QSize(5, 4));
    const std::unique_ptr<TQuestion> question = TQuestionBuilder(qtMultipleChoiceSingle)
                                                    .Exhibit(QStringLiteral("Net\u00E9work"), kExhibitGif, gif)
                                                    .Exhibit(QStringLiteral("Skipped"), 5, QByteArray("xyz"))
                                                    .Build();
    // Rewound so that reading starts at the first record, whatever position the builder's writes
    // left.
    question->ExhibitData().SetPosition(0);
    const std::vector<TExhibitRecord> records = ReadExhibitRecords(question->ExhibitData(), question->ExhibitCount());
    ASSERT_EQ(records.size(), 2u);
    // A title with a non-ASCII letter must come back unchanged, so the writer's and the reader's
    // text encodings have to agree.
    EXPECT_EQ(records[0].Title, QStringLiteral("Net\u00E9work"));
    EXPECT_EQ(records[0].Picture, gif);
    // The second record keeps its kind of 5 even though that kind is not a picture kind.
    EXPECT_EQ(records[1].PictureKind, 5);
}

TEST(ExhibitRecords, HostileDataIsAFormatErrorBeforeAnythingIsAllocated)
{
    TClientStoreFixture store;
    const struct {
        const char* name;
        const char* hex;
        int32_t count;
    } rows[] = {
        { "negative count", "00 00 00 00 00 00 00 00 00", -1 },
        { "count beyond the bytes", "00 00 00 00 00 00 00 00 00", 1000000000 },
        { "no bytes at all", "", 1 },
        { "name longer than the data", "FF FF FF 7F 41 00 00 00 00 00", 1 },
        { "block longer than the data", "00 00 00 00 01 FF FF FF 7F 00", 1 },
        { "block of another kind longer than the data", "00 00 00 00 09 FF FF FF 7F 00", 1 },
        { "block length cut short", "01 00 00 00 41 00 00 00 00", 1 },
        { "second record cut short", "00 00 00 00 00 02 00 00 00 AA BB  00 00 00 00 00 00 00 00", 2 },
    };
    // Every row must throw the format error; a row that returns records or throws anything else
    // fails. Each count and length is weighed against the bytes left before anything is sized, so
    // a count of a billion on nine bytes fails instead of reserving memory.
    for (const auto& row : rows) {
        TMemoryStream stream(HexBytes(row.hex));
        try {
            ReadExhibitRecords(stream, row.count);
            ADD_FAILURE() << row.name << ": no error";
        } catch (const EQorIncorrectFileFormat& error) {
            // The message is fixed text and does not name what was wrong with the row.
            EXPECT_EQ(error.Message(), QStringLiteral("Invalid file format or corrupted file.")) << row.name;
        }
    }
}

TEST(ExhibitRecords, PicturesDecodeAsTheirKindSays)
{
    const QImage gif
        = DecodeExhibitPicture({ QStringLiteral("g"), kExhibitGif, PictureBytes(TPictureFormat::Gif, QSize(30, 20)) });
    EXPECT_EQ(gif.size(), QSize(30, 20));
    // The helper's pictures start red and then blue, so these two pixels show the GIF was really
    // decoded and not only sized.
    EXPECT_EQ(gif.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(gif.pixel(1, 0), qRgb(0, 0, 255));
    const QImage jpeg
        = DecodeExhibitPicture({ QStringLiteral("j"), kExhibitJpeg, PictureBytes(TPictureFormat::Jpeg, QSize(17, 9)) });
    EXPECT_EQ(jpeg.size(), QSize(17, 9));
}

TEST(ExhibitRecords, DecodeSizeKeepsPicturesWithinTheBudget)
{
    constexpr int64_t kMegabyte = 1 << 20;
    const struct {
        const char* name;
        QSize picture;
        uint8_t kind;
        int64_t fileBytes;
        std::optional<QSize> expected;
    } rows[] = {
        { "a camera's JPEG as it is", { 6000, 4500 }, kExhibitJpeg, 424 * 1024, QSize(6000, 4500) },
        { "a GIF just filling the budget", { 16384, 4096 }, kExhibitGif, kMegabyte, QSize(16384, 4096) },
        { "a GIF one row beyond the budget", { 16384, 4097 }, kExhibitGif, kMegabyte, std::nullopt },
        // Seven eighths of 16384 x 4097 round up to 14336 x 3585, which fit;
        // a pixel less is asked for.
        { "a JPEG one row beyond the budget", { 16384, 4097 }, kExhibitJpeg, kMegabyte, QSize(14335, 3584) },
        { "the largest JPEG at half its size", { 16384, 16384 }, kExhibitJpeg, 4 * kMegabyte, QSize(8191, 8191) },
        // Beyond the largest side: a JPEG by eighths, a GIF to the side.
        { "a JPEG too wide to show as it is", { 16385, 8 }, kExhibitJpeg, kMegabyte, QSize(14336, 6) },
        { "a GIF too high to show as it is", { 8, 16385 }, kExhibitGif, kMegabyte, QSize(7, 16384) },
        { "a GIF too wide and beyond the budget", { 20000, 4000 }, kExhibitGif, kMegabyte, std::nullopt },
        { "as many pixels as the bytes may hold", { 16384, 2 }, kExhibitGif, 2, QSize(16384, 2) },
        { "more pixels than the bytes may hold", { 16384, 2 }, kExhibitGif, 1, std::nullopt },
        { "a large picture in a few bytes", { 10000, 10000 }, kExhibitJpeg, 600, std::nullopt },
    };
    // A JPEG over the budget is scaled by the largest eighth that fits, with the sides rounded up
    // and then one pixel taken off. For 16384 x 16384, 7/8 to 5/8 are too large, but 4/8 gives
    // 8192 x 8192 = 268435456 bytes at 4 a pixel, the same as 16384 x 4096, so 8191 x 8191 is
    // asked for. A GIF is only shrunk to bring a side down to 16384, keeping its ratio, and is
    // refused if it is still over the budget. The byte count caps the pixels too: 16384 x 2 passes
    // on 2 bytes and fails on 1.
    for (const auto& row : rows) {
        EXPECT_EQ(ExhibitDecodeSize(row.picture, row.kind, row.fileBytes), row.expected) << row.name;
        if (const std::optional<QSize> size = ExhibitDecodeSize(row.picture, row.kind, row.fileBytes)) {
            // Any size returned must itself stay within the budget at 4 bytes a pixel.
            EXPECT_LE(int64_t(size->width()) * size->height() * 4, kExhibitDecodeBudget) << row.name;
        }
    }
}

TEST(ExhibitRecords, LargePicturesDecodeScaledWhereTheBudgetAsks)
{
    const struct {
        const char* name;
        uint8_t kind;
        QByteArray bytes;
        QSize decoded;
    } rows[] = {
        { "a camera's JPEG", kExhibitJpeg, ShadedJpegBytes({ 6000, 4500 }), { 6000, 4500 } },
        { "the widest GIF", kExhibitGif, PictureBytes(TPictureFormat::Gif, { 16384, 16 }), { 16384, 16 } },
        { "the widest JPEG beyond the budget", kExhibitJpeg, ShadedJpegBytes({ 16384, 4097 }, false), { 14335, 3584 } },
        { "a GIF a pixel too wide", kExhibitGif, PictureBytes(TPictureFormat::Gif, { 16385, 1 }), { 16384, 1 } },
        { "a JPEG a pixel too wide", kExhibitJpeg, ShadedJpegBytes({ 16385, 8 }), { 14336, 6 } },
    };
    for (const auto& row : rows) {
        // The decoded image takes the size ExhibitDecodeSize chose, so the scaling happens while
        // decoding; a GIF of 16385 x 1 comes out as 16384 x 1.
        const QImage image = DecodeExhibitPicture({ QStringLiteral("Large"), row.kind, row.bytes });
        EXPECT_EQ(image.size(), row.decoded) << row.name;
    }
}

TEST(ExhibitRecords, UndecodablePicturesRaiseAReadableError)
{
    // A GIF screen of 30000 x 30000 announced in a few bytes, and one of
    // 16000 x 16000, within the largest sides.
    QByteArray huge = PictureBytes(TPictureFormat::Gif, QSize(2, 2));
    huge.replace(6, 4, HexBytes("30 75 30 75"));
    huge.replace(24, 4, HexBytes("30 75 30 75"));
    QByteArray bogus = PictureBytes(TPictureFormat::Gif, QSize(2, 2));
    bogus.replace(6, 4, HexBytes("80 3E 80 3E"));
    bogus.replace(24, 4, HexBytes("80 3E 80 3E"));
    const struct {
        const char* name;
        uint8_t kind;
        QByteArray bytes;
        const char* message;
    } rows[] = {
        { "garbage as GIF", kExhibitGif, QByteArray("not a picture at all"),
            "The GIF picture of exhibit \"Bad\" cannot be read" },
        { "garbage as JPEG", kExhibitJpeg, QByteArray("not a picture at all"),
            "The JPEG picture of exhibit \"Bad\" cannot be read" },
        { "empty block", kExhibitGif, QByteArray(), "The GIF picture of exhibit \"Bad\" cannot be read" },
        { "JPEG bytes marked GIF", kExhibitGif, PictureBytes(TPictureFormat::Jpeg, QSize(4, 4)), "cannot be read" },
        { "GIF bytes marked JPEG", kExhibitJpeg, PictureBytes(TPictureFormat::Gif, QSize(4, 4)), "cannot be read" },
        { "huge picture in a few bytes", kExhibitGif, huge, "is too large to show (30000 x 30000 pixels)" },
        { "large picture in a few bytes", kExhibitGif, bogus, "is too large to show (16000 x 16000 pixels)" },
    };
    // Only part of each message is compared. Each one carries the kind's name and the quoted
    // title, and a picture that is too large also carries its announced size, reported before any
    // decoding. Bytes of the other format fail to read rather than falling back to that format.
    for (const auto& row : rows) {
        try {
            DecodeExhibitPicture({ QStringLiteral("Bad"), row.kind, row.bytes });
            ADD_FAILURE() << row.name << ": no error";
        } catch (const EInvalidGraphic& error) {
            EXPECT_TRUE(error.Message().contains(QLatin1String(row.message))) << row.name << ": " << error.what();
        }
    }
}

TEST(ExhibitSizing, SingleWindowGrowsFromFortyToNinetyPercentOfTheWorkArea)
{
    constexpr int kButtonHeight = 23;
    const struct {
        QSize picture;
        QSize workArea;
        TExhibitFormSize expected;
    } rows[] = {
        // Small pictures take 40 %, centred in the room.
        { { 100, 80 }, { 1600, 900 }, { { 640, 360 }, false } },
        // Between the limits the picture and its frame: 7 around, the button row below.
        { { 700, 500 }, { 1600, 900 }, { { 714, 544 }, false } },
        // Larger than 90 %: exactly 90 % and a bordered, scrolling area.
        { { 2000, 1500 }, { 1600, 900 }, { { 1440, 810 }, true } },
        // Very tall or very wide pictures scroll in one direction only.
        { { 100, 5000 }, { 1600, 900 }, { { 640, 810 }, true } },
        { { 5000, 30 }, { 1600, 900 }, { { 1440, 360 }, true } },
        // At the limit the picture just fits the room; one pixel more does not.
        { { 1426, 766 }, { 1600, 900 }, { { 1440, 810 }, false } },
        { { 1427, 100 }, { 1600, 900 }, { { 1440, 360 }, true } },
        { { 100, 767 }, { 1600, 900 }, { { 640, 810 }, true } },
        // Fractions are cut: 1366 x 768 gives 546.4 -> 546, 307.2 -> 307, 1229.4 -> 1229, 691.2 -> 691.
        { { 10, 10 }, { 1366, 768 }, { { 546, 307 }, false } },
        { { 4000, 4000 }, { 1366, 768 }, { { 1229, 691 }, true } },
    };
    // Between the limits the form is the picture plus 14 in width and 44 in height, so 700 x 500
    // gives 714 x 544. On 1600 x 900 the cap is 1440 x 810, so 1426 x 766 fits exactly, while 1427
    // wide or 767 high is bordered. A side over the cap is clamped to 90 %, and the other side
    // stays at its own size or at 40 %.
    for (const auto& row : rows)
        EXPECT_EQ(ExhibitFormSize(row.picture, row.workArea, kButtonHeight), row.expected)
            << row.picture.width() << 'x' << row.picture.height() << " on " << row.workArea.width() << 'x'
            << row.workArea.height();
}

TEST(ExhibitSizing, TabbedWindowIsCentredOnTheDesktopsWorkArea)
{
    const QRect fullHd(0, 0, 1600, 900);
    const struct {
        const char* name;
        TScreenMetrics screen;
        QSize frame;
        QPoint expected;
    } rows[] = {
        { "one screen", { fullHd, fullHd, fullHd }, { 640, 360 }, { 480, 270 } },
        { "a panel along the top", { { 0, 40, 1600, 860 }, fullHd, { 0, 40, 1600, 860 } }, { 640, 360 }, { 480, 290 } },
        // Two screens side by side: the middle of both, whichever the owner is on.
        { "two screens", { fullHd, fullHd, { 0, 0, 3200, 900 } }, { 640, 360 }, { 1280, 270 } },
        { "a screen left of the primary",
            { { -1280, 0, 1280, 1024 }, { -1280, 0, 1280, 1024 }, { -1280, 0, 2880, 1024 } }, { 641, 361 },
            { -161, 331 } },
        { "larger than the desktop", { fullHd, fullHd, fullHd }, { 1700, 1000 }, { -50, -50 } },
    };
    // The frame is centred in the third rectangle of the metrics, with halves cut. With (-1280, 0,
    // 2880, 1024) and a 641 x 361 frame, x = -1280 + (2880 - 641) / 2 = -161 and y = (1024 - 361)
    // / 2 = 331. A frame larger than the area gets negative offsets, -50 and -50 here, and is not
    // pulled back on screen.
    for (const auto& row : rows)
        EXPECT_EQ(MultipleExhibitFormPosition(row.screen, row.frame), row.expected) << row.name;
}

TEST(ExhibitSizing, TabbedWindowTakesTheLargestSidesWithinScreenAndWorkArea)
{
    const QSize fullHd(1600, 900);
    const struct {
        const char* name;
        std::vector<QSize> pictures;
        QSize workArea;
        QSize screen;
        TMultipleExhibitFormSize expected;
    } rows[] = {
        { "two small pictures", { { 300, 200 }, { 500, 100 } }, fullHd, fullHd, { { 640, 360 }, { false, false } } },
        { "between the limits", { { 900, 300 }, { 200, 600 } }, fullHd, fullHd, { { 924, 672 }, { false, false } } },
        { "wider than the work area", { { 1500, 100 }, { 100, 100 } }, fullHd, fullHd,
            { { 1444, 360 }, { true, false } } },
        { "very tall", { { 100, 5000 } }, fullHd, fullHd, { { 640, 814 }, { true } } },
        // The minimum comes from the whole screen, the maximum from the work area.
        { "minimum from the screen", { { 100, 100 } }, { 1000, 500 }, { 2000, 1000 }, { { 800, 400 }, { false } } },
        { "maximum from the work area", { { 1500, 800 } }, { 1600, 860 }, fullHd, { { 1444, 778 }, { true } } },
        // Just under the limit the page holds the picture with 4 to spare.
        { "at the limit", { { 1419, 741 } }, fullHd, fullHd, { { 1443, 813 }, { false } } },
        { "at the limit plus one", { { 1420, 742 } }, fullHd, fullHd, { { 1444, 814 }, { false } } },
        { "beyond the spare", { { 1425, 747 } }, fullHd, fullHd, { { 1444, 814 }, { true } } },
    };
    // The tabbed window adds 24 in width and 72 in height to the largest picture sides over all
    // pages: 900 x 300 and 200 x 600 give 924 x 672. The cap is 90 % of the work area plus 4 (1444
    // x 778 for 1600 x 860), and the minimum is 40 % of the screen (800 x 400 for 2000 x 1000).
    // Bordered holds one flag per picture, in order, so 1420 x 742 reaches the cap 1444 x 814
    // unbordered and 1425 x 747 does not.
    for (const auto& row : rows) {
        const std::optional<TMultipleExhibitFormSize> size
            = MultipleExhibitFormSize(row.pictures, row.workArea, row.screen);
        ASSERT_TRUE(size) << row.name;
        EXPECT_EQ(size->Client, row.expected.Client) << row.name;
        EXPECT_EQ(size->Bordered, row.expected.Bordered) << row.name;
    }
    // With no pictures there is no size at all, rather than a minimum window.
    EXPECT_FALSE(MultipleExhibitFormSize({}, fullHd, fullHd));
}

} // namespace

TEST(ExhibitRecords, GifCanvasLargerThanItsFrameIsJudgedByTheCanvas)
{
    // Found by fuzzing: a 5 x 4 frame on a 1280 x 24832 canvas, which the
    // decoder would allocate whole although the size query names the frame;
    // the decoder takes it even with its signature damaged.
    const struct {
        const char* sample;
    } rows[] = { { "exhibit-gif-frame-beyond-screen" }, { "exhibit-gif-canvas-without-signature" } };
    for (const auto& row : rows) {
        QFile sample(QStringLiteral(QOR_SOURCE_DIR "/tests/data/fuzz/") + QLatin1String(row.sample));
        ASSERT_TRUE(sample.open(QIODevice::ReadOnly)) << row.sample;
        TMemoryStream stream(sample.readAll());
        // ReadInteger runs before ReadExhibitRecords starts, so the count is taken from the front
        // of the sample and the records are read after it.
        const std::vector<TExhibitRecord> records = ReadExhibitRecords(stream, ReadInteger(stream));
        ASSERT_EQ(records.size(), 1u) << row.sample;
        try {
            DecodeExhibitPicture(records[0]);
            ADD_FAILURE() << row.sample << ": no error";
        } catch (const EInvalidGraphic& error) {
            // The message names the canvas size and not the frame's, so the budget check uses the
            // larger of the two, and a damaged signature does not keep the check from running.
            EXPECT_TRUE(error.Message().contains(QLatin1String("is too large to show (1280 x 24832 pixels)")))
                << row.sample << ": " << error.what();
        }
    }
}
