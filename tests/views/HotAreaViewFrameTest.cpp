/*
 * Exercises the hot-area view frame. Questions are built with a white JPEG and rectangular areas,
 * then loaded into a frame from the ViewFrameTest fixture. Clicks and moves go to the scroll
 * view's viewport at the points where picture pixels show, using BitmapToControl. The tests check
 * each object place's Checked flag, the score, the review texts, the pixels painted by the hover
 * and mark layers, and the answer picture in the explanation view. They also cover saved state,
 * Reset and Clear. A table-driven suite holds the scoring cases; separate tests cover overlap, a
 * scaled picture, int32-extreme areas and an optional screenshot.
 */
#include "ViewFrameFixtures.h"

#include "examdoc/ImageQuestionState.h"
#include "platform/layers/ScrollView32.h"
#include "tests/support/ExamDataBuilder.h"
#include "tests/support/RVFFixtures.h"
#include "views/HotAreaViewFrameUnit.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Every area the tests build with Square fits inside this picture: Square(4) ends at x 200 of 240.
// The point (120, 50) that the hostile-area test uses lies in it too.
constexpr QSize kPictureSize(240, 100);

// The tests compare pixels to white within 1 or 2, so the picture is saved at quality 100 to keep
// the decoded pixels near pure white.
QByteArray WhiteJpeg()
{
    QImage image(kPictureSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 100);
    return bytes;
}

// Side by side, 30 pixels square, 10 apart.
TQuestionRect Square(int index)
{
    // Right and Bottom are exclusive, so a width of 30 is Right − Left. For example, Square(2) is
    // {90, 10, 120, 40}, and the next square starts 10 pixels after it at 130.
    return { 10 + 40 * index, 10, 40 + 40 * index, 40 };
}

// Areas and flags pair by index, so right needs at least areas.size() entries. imageType goes to
// Picture as given; NoPictureTakesNoClicksYetScores passes 5 and gets a frame with no bitmap.
std::unique_ptr<TQuestion> HotAreaQuestion(const std::vector<TQuestionRect>& areas, const TBoolArray& right,
    int32_t complexity = 1, uint8_t imageType = 2)
{
    TQuestionBuilder builder(qtHotArea);
    builder.Complexity(complexity)
        .Text(Doc(QStringLiteral("Click the valves.")), Doc(QStringLiteral("Both leak.")))
        .Picture(imageType, WhiteJpeg());
    for (size_t i = 0; i < areas.size(); ++i)
        builder.HotArea(areas[i], right[i]);
    return builder.Build();
}

// A click on an area, or outside every one with -1.
struct TClick
{
    // An index into Square positions; -1 clicks at (5, 80), below every square, which spans y 10
    // to 39.
    int Area;
    Qt::MouseButton Button = Qt::LeftButton;
};

// One scoring case. Right holds the flag for each area, and Clicks run in order after AnswerShown
// has been applied. Marked, Score, Review and Response are the expected Checked flags, UserScore,
// ReviewString and UserResponseForReview.
struct THotAreaRow
{
    const char* Name;
    TBoolArray Right;
    std::vector<TClick> Clicks;
    int32_t Complexity;
    bool AnswerShown;
    TBoolArray Marked;
    int32_t Score;
    QString Review;
    QString Response;
};

class HotAreaView : public ViewFrameTest
{
protected:
    std::unique_ptr<THotAreaViewFrame> Loaded(TQuestion& question, TStream* state = nullptr)
    {
        auto frame = MakeFrame<THotAreaViewFrame>();
        // A given state stream is read back into the marks, as BlobRoundTripAndReset relies on;
        // the final false leaves the answer hidden until a test shows it.
        frame->LoadObject(&question, QStringLiteral("1"), QString(), state, true, false);
        return frame;
    }

    // Where a picture pixel shows in the viewport.
    static QPoint Shown(const THotAreaViewFrame& frame, const QPoint& picturePoint)
    {
        // A 1×1 rectangle is mapped so its top-left is the viewport point of that one pixel,
        // whether the picture is scrolled or scaled.
        return frame.ScrollView->BitmapToControl(QRect(picturePoint, QSize(1, 1))).topLeft();
    }

    static void Click(const THotAreaViewFrame& frame, const QPoint& picturePoint, Qt::MouseButton button)
    {
        QTest::mouseClick(frame.ScrollView->viewport(), button, {}, Shown(frame, picturePoint));
    }

    static TBoolArray Marks(const THotAreaViewFrame& frame)
    {
        TBoolArray marks;
        // One flag per object place, in area order, so the result compares directly with a row's
        // TBoolArray.
        for (int i = 0; i < frame.ObjectPlaceCount(); ++i)
            marks.push_back(frame.GetObjectPlace(i).Checked);
        return marks;
    }

    static QRgb Pixel(const THotAreaViewFrame& frame, const QPoint& picturePoint)
    {
        // Grabbing the viewport captures the hover and mark layers painted over the bitmap, not
        // just the bitmap itself.
        return frame.ScrollView->viewport()->grab().toImage().pixel(Shown(frame, picturePoint));
    }
};

class HotAreaRows : public HotAreaView, public testing::WithParamInterface<THotAreaRow>
{
};

TEST_P(HotAreaRows, ClicksMarkScoreAndDescribe)
{
    const THotAreaRow& row = GetParam();
    std::vector<TQuestionRect> areas;
    for (size_t i = 0; i < row.Right.size(); ++i)
        areas.push_back(Square(int(i)));
    const std::unique_ptr<TQuestion> question = HotAreaQuestion(areas, row.Right, row.Complexity);
    auto frame = Loaded(*question);
    // Visibility is set before any click, so WhileTheAnswerIsShown checks that clicks are ignored
    // while the answer shows.
    frame->SetAnswerIsVisible(row.AnswerShown);
    for (const TClick& click : row.Clicks) {
        // This aims at the centre of the area's 30×30 square. For area 1 that is QRect(50, 10, 30,
        // 30).center() = (64, 24).
        const QPoint point = click.Area < 0 ? QPoint(5, 80) : QRect(Square(click.Area).Left, 10, 30, 30).center();
        Click(*frame, point, click.Button);
    }
    EXPECT_EQ(Marks(*frame), row.Marked);
    EXPECT_EQ(frame->UserScore(), row.Score);
    EXPECT_EQ(frame->ReviewString(), row.Review);
    EXPECT_EQ(frame->UserResponseForReview(), row.Response);
}

// Answered rows expect the review "Hot Area" and the response "[Hot Area]"; untouched rows expect
// an empty review and "[None]".
const QString kHotArea = QStringLiteral("Hot Area");
const QString kAnswered = QStringLiteral("[Hot Area]");
const QString kNone = QStringLiteral("[None]");

const THotAreaRow kRows[] = {
    { "TwoOfThreeRightAndOneWrong", { true, true, true, false }, { { 0 }, { 1 }, { 3 } }, 6, false,
        { true, true, false, true }, 2, kHotArea, kAnswered },
    { "EverythingOnTwoRightThreeWrong", { true, true, false, false, false }, { { 0 }, { 1 }, { 2 }, { 3 }, { 4 } },
        5, false, { true, true, true, true, true }, 0, kHotArea, kAnswered },
    { "NoRightAreasEarnNothing", { false, false }, { { 0 } }, 4, false, { true, false }, 0, kHotArea, kAnswered },
    { "AllRight", { true, false, true }, { { 0 }, { 2 } }, 4, false, { true, false, true }, 4, kHotArea, kAnswered },
    { "HalfRoundsDownToEven", { true, true }, { { 0 } }, 1, false, { true, false }, 0, kHotArea, kAnswered },
    { "HalfRoundsUpToEven", { true, true }, { { 1 } }, 3, false, { false, true }, 2, kHotArea, kAnswered },
    { "OnAndOffAgainStillAnswered", { true }, { { 0 }, { 0 } }, 1, false, { false }, 0, kHotArea, kAnswered },
    { "Untouched", { true, false }, {}, 1, false, { false, false }, 0, QString(), kNone },
    { "RightMiddleAndOutsideClicks", { true }, { { 0, Qt::RightButton }, { 0, Qt::MiddleButton }, { -1 } }, 1, false,
        { false }, 0, QString(), kNone },
    { "WhileTheAnswerIsShown", { true }, { { 0 } }, 1, true, { false }, 0, QString(), kNone },
};

// Each row runs as its own test, named after its Name, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(Table, HotAreaRows, ::testing::ValuesIn(kRows),
    [](const ::testing::TestParamInfo<THotAreaRow>& info) { return std::string(info.param.Name); });

TEST_F(HotAreaView, OverlappingAreasToggleOnlyTheUpperOne)
{
    const std::unique_ptr<TQuestion> question
        = HotAreaQuestion({ { 10, 10, 70, 70 }, { 40, 40, 100, 90 } }, { true, true });
    auto frame = Loaded(*question);
    Click(*frame, QPoint(50, 50), Qt::LeftButton);
    EXPECT_EQ(Marks(*frame), (TBoolArray { false, true }));
    Click(*frame, QPoint(20, 20), Qt::LeftButton);
    EXPECT_EQ(Marks(*frame), (TBoolArray { true, true }));
    Click(*frame, QPoint(50, 50), Qt::LeftButton);
    EXPECT_EQ(Marks(*frame), (TBoolArray { true, false }));
}

TEST_F(HotAreaView, HoverAndMarksPaintAtTheirAlphas)
{
    const std::unique_ptr<TQuestion> question = HotAreaQuestion({ Square(0), Square(1) }, { true, false });
    auto frame = Loaded(*question);
    // The window must be exposed before the viewport can be grabbed for pixels.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame->window()));
    const QPoint inside(25, 25);
    // x = Left is the first column of the area, where only the outline is drawn.
    const QPoint outline(Square(0).Left, 25);
    // On white, black at some alpha lowers each channel by that alpha, so red alone measures it:
    // the outline at 40 gives 215 and the hover at 30 gives 225.
    const auto grey = [&](const QPoint& at) { return qRed(Pixel(*frame, at)); };
    EXPECT_NEAR(grey(inside), 255, 1);
    EXPECT_NEAR(grey(outline), 255 - 40, 2);

    QTest::mouseMove(frame->ScrollView->viewport(), Shown(*frame, inside));
    EXPECT_EQ(frame->HoverLayer()->Location(), frame->GetObjectPlace(0).ImageLayer->Location());
    EXPECT_NEAR(grey(inside), 255 - 30, 2);
    Click(*frame, inside, Qt::LeftButton);
    // The hover beneath, the mark above it.
    EXPECT_NEAR(grey(inside), 225 * (255 - 60) / 255, 2);

    QTest::mouseMove(frame->ScrollView->viewport(), Shown(*frame, QPoint(5, 80)));
    EXPECT_TRUE(frame->HoverLayer()->Location().isEmpty());
    // With the pointer at (5, 80), outside both squares, the hover is cleared and only the mark's
    // 60 remains: 255 − 60 = 195.
    EXPECT_NEAR(grey(inside), 255 - 60, 2);
    QTest::mouseMove(frame->ScrollView->viewport(), Shown(*frame, QPoint(65, 25)));
    EXPECT_EQ(frame->HoverLayer()->Location(), frame->GetObjectPlace(1).ImageLayer->Location());
    QEvent leave(QEvent::Leave);
    // A Leave event, as when the pointer leaves the viewport, must clear the hover, just as a move
    // outside the areas does.
    QCoreApplication::sendEvent(frame->ScrollView->viewport(), &leave);
    EXPECT_TRUE(frame->HoverLayer()->Location().isEmpty());
}

TEST_F(HotAreaView, AnswerPictureShowsTheRightAreasInGreen)
{
    const std::unique_ptr<TQuestion> question = HotAreaQuestion({ Square(0), Square(1) }, { false, true });
    auto frame = Loaded(*question);
    // The first item of the explanation view is a table, and the answer picture is the last item
    // of its first cell.
    const TRVTableCell& cell = frame->ExplanationRichView()->Document().Items[0].Table->Cell(0, 0);
    const TRVItem& item = cell.Document.Items.back();
    ASSERT_EQ(item.Type, TRVItemType::Picture);
    EXPECT_EQ(item.ParaNo, 8);
    // The view's own picture, shared, with the answer drawn over it.
    EXPECT_EQ(item.Picture.Image.constBits(), frame->ScrollView->Bitmap().constBits());
    const QImage picture = ShownPicture(item.Picture);
    ASSERT_EQ(picture.size(), kPictureSize);
    // White under green 127 at alpha 60, and an outline alone.
    const QColor right = picture.pixelColor(65, 25);
    EXPECT_NEAR(right.red(), 255 - 60, 2);
    // The green channel works out to 255 − 60 + 127 × 60 ÷ 255 ≈ 195 + 29 = 224.
    EXPECT_NEAR(right.green(), 255 - 60 + 127 * 60 / 255, 2);
    EXPECT_NEAR(right.blue(), 255 - 60, 2);
    // Area 0 is wrong, so it gets no fill: its inside stays white and its first column shows only
    // the outline, 215.
    EXPECT_NEAR(picture.pixelColor(25, 25).red(), 255, 1);
    EXPECT_NEAR(picture.pixelColor(10, 25).red(), 255 - 40, 2);
}

// The areas as a polygon through their corners, filled and outlined with a
// translucent pen: what the answer picture must look like, pixel for pixel,
// however it gets drawn. (In an area under three pixels across the pen goes
// over some pixels twice; there it is outlined once.)
TEST_F(HotAreaView, AnswerPictureMatchesTheOutlinedPolygons)
{
    // Square(0) and Square(1), an area overlapping both, and a 3×3 area on which the pen's double
    // strokes matter.
    const std::vector<TQuestionRect> areas = { Square(0), Square(1), { 30, 20, 60, 50 }, { 170, 70, 173, 73 } };
    const TBoolArray right = { true, false, true, true };
    const std::unique_ptr<TQuestion> question = HotAreaQuestion(areas, right);
    auto frame = Loaded(*question);
    QImage expected = frame->ScrollView->Bitmap().copy();
    QPainter painter(&expected);
    for (size_t i = 0; i < areas.size(); ++i) {
        const TQuestionRect& area = areas[i];
        // The last corner of each area is Right − 1 and Bottom − 1, because those edges are
        // exclusive.
        const QPolygon polygon({ QPoint(area.Left, area.Top), QPoint(area.Right - 1, area.Top),
            QPoint(area.Right - 1, area.Bottom - 1), QPoint(area.Left, area.Bottom - 1) });
        // Right areas are filled first, then every area is outlined, so each outline lies over its
        // fill.
        if (right[i]) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 127, 0, 60));
            painter.drawPolygon(polygon);
        }
        painter.setPen(QColor(0, 0, 0, 40));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(polygon);
    }
    painter.end();
    const TRVTableCell& cell = frame->ExplanationRichView()->Document().Items[0].Table->Cell(0, 0);
    // Converting to the expected image's format lets the raw pixel values be compared.
    const QImage picture = ShownPicture(cell.Document.Items.back().Picture).convertToFormat(expected.format());
    ASSERT_EQ(picture.size(), expected.size());
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            ASSERT_EQ(picture.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
}

// On a picture shown scaled (20,000 pixels wide, beyond the largest side)
// each area lies where its picture pixels show: the candidate's click on
// it marks it, and the review shades it there.
TEST_F(HotAreaView, AreasOnAPictureShownScaledLieWhereTheirPixelsShow)
{
    const std::vector<TQuestionRect> areas = { { 19000, 40, 19100, 140 }, { 100, 40, 200, 140 } };
    TQuestionBuilder builder(qtHotArea);
    builder.Complexity(2)
        .Text(Doc(QStringLiteral("Click the valve.")))
        .Picture(1, PictureBytes(TPictureFormat::Gif, { 20000, 200 }))
        .HotArea(areas[0], true)
        .HotArea(areas[1], false);
    const std::unique_ptr<TQuestion> question = builder.Build();
    auto frame = Loaded(*question);
    // The shown width is 16384 of 20000, a scale of 0.8192, so the height of 200 shows as about
    // 163.
    ASSERT_EQ(frame->ScrollView->Bitmap().size(), QSize(16384, 163));
    const QRect far = frame->Scale().ToShown(PictureRect(areas[0]));
    // At that scale, 19000 × 0.8192 ≈ 15565 and 40 × 0.8192 ≈ 33: the area's picture pixels shown
    // scaled.
    EXPECT_EQ(far, QRect(QPoint(15565, 33), QPoint(15646, 113)));
    EXPECT_EQ(frame->GetObjectPlace(0).ImageLayer->Location(), far);
    // The area must be scrolled into the viewport, or the mapped click point would fall outside
    // it.
    frame->ScrollView->horizontalScrollBar()->setValue(far.left() - 100);
    QTest::mouseClick(frame->ScrollView->viewport(), Qt::LeftButton, {},
        frame->ScrollView->BitmapToControl(QRect(far.center(), QSize(1, 1))).topLeft());
    EXPECT_EQ(Marks(*frame), (TBoolArray { true, false }));
    // The one right area is marked at complexity 2, so the score is the full 2.
    EXPECT_EQ(frame->UserScore(), 2);

    frame->SetAnswerIsVisible(true);
    const TRVTableCell& cell = frame->ExplanationRichView()->Document().Items[0].Table->Cell(0, 0);
    const TRVPicture& answer = cell.Document.Items.back().Picture;
    // The image must be shared with the view before Overlay is used to draw the answer onto a copy
    // of part of it.
    ASSERT_EQ(answer.Image.constBits(), frame->ScrollView->Bitmap().constBits());
    // Shaded inside the area, the picture as it is just outside it.
    const QRect around = far.adjusted(-3, -3, 3, 3);
    const QImage before = answer.Image.copy(around).convertToFormat(QImage::Format_RGB32);
    QImage part = before;
    QPainter painter(&part);
    // Overlay draws in picture coordinates, so the painter is shifted to place the copied region
    // at the origin.
    painter.translate(-around.topLeft());
    answer.Overlay(painter, answer.Image);
    painter.end();
    const QPoint middle = part.rect().center();
    EXPECT_NE(part.pixel(middle), before.pixel(middle));
    EXPECT_EQ(part.pixel(1, middle.y()), before.pixel(1, middle.y()));
    EXPECT_EQ(part.pixel(part.width() - 2, middle.y()), before.pixel(part.width() - 2, middle.y()));
}

TEST_F(HotAreaView, NoPictureTakesNoClicksYetScores)
{
    const std::unique_ptr<TQuestion> question = HotAreaQuestion({ Square(0) }, { true }, 2, 5);
    auto frame = Loaded(*question);
    // Passing imageType 5 leaves the frame with no bitmap and no hover layer, yet the area's
    // object place still exists.
    EXPECT_TRUE(frame->ScrollView->Bitmap().isNull());
    EXPECT_EQ(frame->HoverLayer(), nullptr);
    ASSERT_EQ(frame->ObjectPlaceCount(), 1);
    // The area layer is stretched over the whole viewport, so a click at (20, 20) would land on it
    // if clicks were taken.
    frame->GetObjectPlace(0).ImageLayer->SetLocation(QRect(0, 0, 2000, 2000));
    QTest::mouseClick(frame->ScrollView->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(frame->GetObjectPlace(0).Checked);
    EXPECT_FALSE(frame->WasActivity());
    // Index 1 is past the one place and throws ERangeError.
    EXPECT_THROW(frame->GetObjectPlace(1), ERangeError);
}

// Areas from exam data at the ends of the int32 range, flipped or of any
// size, beside an ordinary one: loading, painting, the pointer, scoring and
// the answer picture take them (the sanitizer build checks that no
// arithmetic on them overflows), and an area over the picture's middle
// still marks and shows there.
TEST_F(HotAreaView, HostileAreasLoadPaintMarkScoreAndReview)
{
    // Each hostile area sits at index 1 and is right, beside the ordinary Square(0) at index 0,
    // which is wrong. CoversMiddle says whether (120, 50) lies inside the area.
    const struct {
        const char* Name;
        TQuestionRect Area;
        bool CoversMiddle;
    } rows[] = {
        { "the whole int32 plane", { INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX }, true },
        { "from the origin to the far corner", { 0, 0, INT32_MAX, INT32_MAX }, true },
        { "from the near corner past the middle", { INT32_MIN, INT32_MIN, 130, 60 }, true },
        { "a huge width", { 100, 40, INT32_MAX, 60 }, true },
        { "a huge height", { 100, INT32_MIN, 130, INT32_MAX }, true },
        { "flipped across the plane", { INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN }, false },
        { "a negative size", { 200, 90, -INT32_MAX, -INT32_MAX }, false },
        { "a pixel at the far corner", { INT32_MAX - 1, INT32_MAX - 1, INT32_MAX, INT32_MAX }, false },
        { "a pixel at the near corner", { INT32_MIN, INT32_MIN, INT32_MIN + 1, INT32_MIN + 1 }, false },
        { "empty in the middle", { 120, 50, 120, 50 }, false },
    };
    const QPoint middle(120, 50);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const std::unique_ptr<TQuestion> question = HotAreaQuestion({ Square(0), row.Area }, { false, true });
        auto frame = Loaded(*question);
        ASSERT_EQ(frame->ObjectPlaceCount(), 2);
        QWidget* viewport = frame->ScrollView->viewport();
        // Moving to the picture's two corners and then its middle sends the hover over every
        // area's shown bounds.
        for (const QPoint& corner : { QPoint(0, 0), QPoint(kPictureSize.width() - 1, kPictureSize.height() - 1) })
            QTest::mouseMove(viewport, Shown(*frame, corner));
        QTest::mouseMove(viewport, Shown(*frame, middle));
        Click(*frame, middle, Qt::LeftButton);
        EXPECT_EQ(Marks(*frame), (TBoolArray { false, row.CoversMiddle }));
        // Only a covering area gets marked, so only then does the middle's pixel turn from white.
        EXPECT_EQ(Pixel(*frame, middle) != qRgb(255, 255, 255), row.CoversMiddle);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(viewport, &leave);
        // The default complexity of 1 scores the one right area when it is marked.
        EXPECT_EQ(frame->UserScore(), row.CoversMiddle ? 1 : 0);

        const TRVTableCell& cell = frame->ExplanationRichView()->Document().Items[0].Table->Cell(0, 0);
        const QImage picture = ShownPicture(cell.Document.Items.back().Picture);
        ASSERT_EQ(picture.size(), kPictureSize);
        EXPECT_EQ(picture.pixelColor(middle).red() < 250, row.CoversMiddle);
        frame->SetAnswerIsVisible(true);
        // Shows the answer and paints once more; the only check here is that no arithmetic
        // overflows along the way.
        frame->grab();
    }
}

TEST_F(HotAreaView, BlobRoundTripAndReset)
{
    const std::unique_ptr<TQuestion> question
        = HotAreaQuestion({ Square(0), Square(1), Square(2) }, { true, false, true }, 2);
    auto frame = Loaded(*question);
    // The points (25, 25) and (105, 25) fall in Square(0) and Square(2), which span x 10–39 and
    // 90–119.
    Click(*frame, QPoint(25, 25), Qt::LeftButton);
    Click(*frame, QPoint(105, 25), Qt::LeftButton);
    TMemoryStream blob(QByteArray("stale bytes that go"));
    frame->SaveState(&blob);
    // The saved state is a 32-bit little-endian count followed by one byte per area, 1 when
    // marked. The 19 stale bytes are gone, and the state is exactly 8 bytes.
    EXPECT_EQ(blob.Bytes(), QByteArray("\x03\x00\x00\x00\x01\x00\x01\x01", 8));

    auto restored = Loaded(*question, &blob);
    EXPECT_EQ(Marks(*restored), (TBoolArray { true, false, true }));
    EXPECT_TRUE(restored->WasActivity());
    EXPECT_EQ(restored->UserScore(), 2);

    // A blob of more areas than the question has keeps the ones it has.
    TMemoryStream longer(QByteArray("\x05\x00\x00\x00\x00\x01\x00\x01\x01\x00", 10));
    // After the count of 5, the first three of the following bytes (0, 1, 0) become the marks; the
    // remaining bytes are not used.
    restored->LoadObject(question.get(), QStringLiteral("1"), QString(), &longer, true, false);
    EXPECT_EQ(Marks(*restored), (TBoolArray { false, true, false }));
    EXPECT_FALSE(restored->WasActivity());

    // Reset clears the marks and the review, and a state saved after it keeps the count of 3 with
    // every byte zero.
    frame->Reset();
    EXPECT_EQ(Marks(*frame), (TBoolArray { false, false, false }));
    EXPECT_EQ(frame->ReviewString(), QString());
    frame->SaveState(&blob);
    EXPECT_EQ(blob.Bytes(), QByteArray("\x03\x00\x00\x00\x00\x00\x00\x00", 8));
}

TEST_F(HotAreaView, ClearEmptiesPictureAreasAndLayers)
{
    const std::unique_ptr<TQuestion> question = HotAreaQuestion({ Square(0) }, { true });
    auto frame = Loaded(*question);
    // One area gives two layers: the hover layer, listed first, and the area's own layer.
    EXPECT_EQ(frame->ScrollView->Layers().Count(), 2);
    EXPECT_EQ(frame->ScrollView->Layers().Items(0), frame->HoverLayer());
    EXPECT_EQ(frame->HoverLayer()->Tag(), -7);
    frame->Clear();
    EXPECT_EQ(frame->ScrollView->Layers().Count(), 0);
    EXPECT_EQ(frame->ObjectPlaceCount(), 0);
    EXPECT_TRUE(frame->ScrollView->Bitmap().isNull());
    EXPECT_EQ(frame->HoverLayer(), nullptr);
    EXPECT_EQ(frame->UserScore(), 0);
}

TEST_F(HotAreaView, Screenshot)
{
    // Runs only when QOR_SCREENSHOT_DIR names a folder; the images are written there.
    if (qEnvironmentVariableIsEmpty("QOR_SCREENSHOT_DIR"))
        GTEST_SKIP() << "QOR_SCREENSHOT_DIR is not set";
    const QDir folder(qEnvironmentVariable("QOR_SCREENSHOT_DIR"));
    QDir().mkpath(folder.path());

    // A pipe with five valves along it, the second and fourth leaking.
    QImage image(QSize(460, 160), QImage::Format_RGB32);
    // Five valves, each 60×70 and 85 pixels apart starting at x 30; the odd ones get a drop drawn
    // below them and are the right areas.
    image.fill(QColor(232, 238, 244));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(0, 70, 460, 20, QColor(120, 120, 130));
    std::vector<TQuestionRect> valves;
    for (int i = 0; i < 5; ++i) {
        const QRect valve(30 + 85 * i, 45, 60, 70);
        painter.setPen(QPen(Qt::black, 2));
        painter.setBrush(QColor(180, 60, 40));
        painter.drawEllipse(valve.adjusted(10, 10, -10, -10));
        if (i % 2 == 1) {
            painter.setBrush(QColor(60, 120, 220));
            painter.drawEllipse(QRect(valve.center() + QPoint(-6, 40), QSize(12, 16)));
        }
        // QRect's right() and bottom() are inclusive while TQuestionRect's edges are exclusive,
        // hence the + 1.
        valves.push_back({ valve.left(), valve.top(), valve.right() + 1, valve.bottom() + 1 });
    }
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    TQuestionBuilder builder(qtHotArea);
    builder.Complexity(2)
        .Text(Doc(QStringLiteral("Click the valves that leak.")),
            Doc(QStringLiteral("Drops show under the second and fourth valves.")))
        .Picture(2, jpeg);
    for (size_t i = 0; i < valves.size(); ++i)
        builder.HotArea(valves[i], i % 2 == 1);
    const std::unique_ptr<TQuestion> question = builder.Build();

    auto frame = Loaded(*question);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame->window()));
    // The x values 145 and 230 fall in valves 1 and 2, which span 115–174 and 200–259, so one
    // right and one wrong area are marked.
    Click(*frame, QPoint(145, 80), Qt::LeftButton);
    Click(*frame, QPoint(230, 80), Qt::LeftButton);
    // The point (315, 80) lies in valve 3, so the first screenshot shows its hover.
    QTest::mouseMove(frame->ScrollView->viewport(), Shown(*frame, QPoint(315, 80)));
    ASSERT_EQ(frame->HoverLayer()->Location(), frame->GetObjectPlace(3).ImageLayer->Location());
    // The short waits let the event loop repaint before each grab.
    QTest::qWait(50);
    EXPECT_TRUE(frame->grab().save(folder.filePath(QStringLiteral("hot-area.png"))));
    frame->ShowAnswerButton()->click();
    QTest::qWait(50);
    EXPECT_TRUE(frame->grab().save(folder.filePath(QStringLiteral("hot-area-answer.png"))));
}

} // namespace
