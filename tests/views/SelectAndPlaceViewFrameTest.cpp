/*
 * Drives the select-and-place and point-and-shoot view frames through their shared form, using
 * Google Test and Qt Test. Each test builds a question with TQuestionBuilder, loads it into a
 * frame and answers it with simulated mouse and key input on the scroll view's viewport. Results
 * are checked through saved state blobs, scores, review strings and the answer picture in the
 * frame's rich-view document. Fixture helpers map picture points to viewport points, grab what the
 * viewport painted, and run code inside the modal window that the frame's open button shows. A
 * frame is reused across rows, and each Load starts the form again from the loaded question and
 * optional state. Further tests cover sizing the window against the screen, oversized or
 * unreadable pictures, localized captions and messages, and optional screenshots.
 */
#include "ViewFrameFixtures.h"

#include "examdoc/ImageQuestionState.h"
#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorRoutine.h"
#include "platform/layers/ScrollView32.h"
#include "tests/support/ButtonCaptions.h"
#include "tests/support/ExamDataBuilder.h"
#include "tests/support/ImageInk.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/RVFFixtures.h"
#include "views/SelectAndPlaceViewFrameUnit.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QBackingStore>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Size of every small test picture. All object and target rectangles below lie inside its 200 x
// 120, and the red top half covers rows 0 to 59.
constexpr QSize kPicture(200, 120);

// Red above, blue below, so that objects and targets differ.
QByteArray TwoColourJpeg()
{
    // Quality 95 keeps the two halves close to pure red and blue after JPEG compression, which the
    // answer-picture test relies on when it compares colours within 8 per channel.
    QImage image(kPicture, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter(&image).fillRect(0, 0, kPicture.width(), kPicture.height() / 2, Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    return bytes;
}

// Objects A, B, C of group 0 and D of group 1 above; below, the targets
// where each belongs, in the same order, except that D's should stay empty.
// A GIF screen of 30000 x 30000 announced in a few bytes: beyond the
// budget, and a GIF cannot be decoded scaled.
QByteArray HugeGifBytes()
{
    // Starts from a valid 2 x 2 GIF and overwrites the same four bytes at offsets 6 and 24. The
    // file stays tiny but announces the size described above, so loading must refuse it instead of
    // decoding it.
    QByteArray huge = PictureBytes(TPictureFormat::Gif, QSize(2, 2));
    huge.replace(6, 4, QByteArray::fromHex("30753075"));
    huge.replace(24, 4, QByteArray::fromHex("30753075"));
    return huge;
}

// Each point is the centre of its rectangle in PlacingQuestion. For example, object A {10, 10, 40,
// 40} has centre (25, 25), and its target {10, 60, 40, 90} has centre (25, 75). Each later slot
// lies 40 pixels to the right.
constexpr QPoint kA(25, 25), kB(65, 25), kC(105, 25), kD(145, 25);
constexpr QPoint kTargetA(25, 75), kTargetB(65, 75), kTargetC(105, 75), kTargetD(145, 75);

// Returned unbuilt so callers can still add MultipleInstances, another Picture or more places
// before Build. The last argument of Place gives the index of the object that belongs there, and
// D's target has none. In the saved holdings the four objects' home places come first (0-3), then
// the four targets (4-7).
TQuestionBuilder PlacingQuestion()
{
    return TQuestionBuilder(qtSelectAndPlace)
        .Complexity(3)
        .Text(Doc(QStringLiteral("Put each tool in its box.")), Doc(QStringLiteral("Boxes by size.")))
        .Picture(2, TwoColourJpeg())
        .Object(0, { 10, 10, 40, 40 })
        .Object(0, { 50, 10, 80, 40 })
        .Object(0, { 90, 10, 120, 40 })
        .Object(1, { 130, 10, 160, 40 })
        .Place(0, { 10, 60, 40, 90 }, 0)
        .Place(0, { 50, 60, 80, 90 }, 1)
        .Place(0, { 90, 60, 120, 90 }, 2)
        .Place(1, { 130, 60, 160, 90 });
}

// A hit inside the answer rectangle scores the complexity, 4, which the point-and-shoot tests
// expect throughout.
std::unique_ptr<TQuestion> ShootingQuestion()
{
    return TQuestionBuilder(qtPointAndShoot)
        .Complexity(4)
        .Text(Doc(QStringLiteral("Click the valve.")))
        .Picture(1, PictureBytes(TPictureFormat::Gif, kPicture))
        .AnswerRect({ 50, 40, 100, 80 })
        .Build();
}

// Saves the frame's state and reads the select-and-place blob back. Holdings has one entry per
// place: the index of the object shown there, or -1 when it is empty. An unreadable blob yields
// {-99}, which matches no expected row, so a failed read shows as a mismatch.
TIntArray SavedHoldings(TViewFrame& frame)
{
    TMemoryStream state;
    frame.SaveState(&state);
    const std::optional<TSelectAndPlaceState> blob = ReadSelectAndPlaceState(state);
    return blob ? blob->Holdings : TIntArray { -99 };
}

// Fixture shared by the window tests. FBoxes intercepts message boxes so that Reset can be
// answered without a real dialog.
class PlacingViewTest : public ViewFrameTest
{
protected:
    // Templated so one helper loads both frame types. It passes the question, an optional saved
    // state and the finished flag, then returns the frame's form. The tests keep using a form
    // reference across reloads, so they rely on the frame returning the same form each time.
    template <typename T>
    TSelectAndPlaceForm& Load(T& frame, TQuestion& question, bool finished = false, TStream* state = nullptr)
    {
        frame.LoadObject(&question, QStringLiteral("1"), QString(), state, true, finished);
        return *frame.SelectAndPlaceForm();
    }

    // Maps a one-pixel picture rectangle through the scroll view, so the result includes the
    // current scroll offset and any display scaling. The top-left of the mapped rectangle is the
    // viewport pixel that the picture point lands on.
    static QPoint ViewPoint(TSelectAndPlaceForm& form, const QPoint& picturePoint)
    {
        return form.ScrollView->BitmapToControl(QRect(picturePoint, QSize(1, 1))).topLeft();
    }

    // What the window shows of a rectangle of the picture.
    static QImage Shown(TSelectAndPlaceForm& form, const QRect& pictureRect)
    {
        // Grabs what the viewport actually painted and converts it to RGB32, so images compare
        // equal regardless of the grab's pixel format. It then crops to the picture rectangle
        // mapped into viewport coordinates.
        return form.ScrollView->viewport()
            ->grab()
            .toImage()
            .convertToFormat(QImage::Format_RGB32)
            .copy(form.ScrollView->BitmapToControl(pictureRect));
    }

    // Places show their parts of the picture itself, never copies of it.
    static void ExpectPlacesShareThePicture(const TSelectAndPlaceForm& form)
    {
        // Comparing constBits pointers, not pixels, checks that each layer refers to the
        // background's own pixel buffer. BitmapPart must equal the place's shown rectangle clipped
        // to the picture, so a place reaching past the edges draws only the part that exists.
        const QImage& background = form.ScrollView->Bitmap();
        for (int i = 0; i < form.PlaceCount(); ++i) {
            const TBitmapLayer& layer = *form.GetObjectPlace(i)->ImageLayer;
            EXPECT_EQ(layer.Bitmap().constBits(), background.constBits()) << i;
            EXPECT_EQ(layer.BitmapPart(), form.GetObjectPlace(i)->ShownRect.intersected(background.rect())) << i;
        }
    }

    static void Drag(TSelectAndPlaceForm& form, const QPoint& from, const QPoint& to)
    {
        // One press, a single move straight to the destination and a release, all given in picture
        // coordinates mapped through ViewPoint. The intermediate move is what makes the source and
        // target markers appear during a drag, as the screenshot test checks.
        QWidget* viewport = form.ScrollView->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, ViewPoint(form, from));
        QTest::mouseMove(viewport, ViewPoint(form, to));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, ViewPoint(form, to));
    }

    // Opens the window from the document's button and runs inWindow while
    // it is open; the frame then closes it. Select and place opens only
    // once the click has been handled, point and shoot from the click.
    static void WhileOpen(TPlacingViewFrame& frame, const std::function<void(TSelectAndPlaceForm&)>& inWindow)
    {
        // Set by the timer body, so a window that never ran its modal loop fails the final
        // expectation.
        bool ran = false;
        TSelectAndPlaceForm& form = *frame.SelectAndPlaceForm();
        // A timer of its own: it fires only in the window's modal loop.
        QTimer timer;
        timer.setSingleShot(true);
        // The form is the timer's context object. After inWindow, CloseModalWindows ends the modal
        // loop, so the click or queued call that opened the window can return.
        QObject::connect(&timer, &QTimer::timeout, &form, [&] {
            ran = true;
            inWindow(form);
            frame.CloseModalWindows();
        });
        // With an interval of 0 the timer fires at the first event processing, which happens
        // inside the window's modal loop. It must therefore be started before the click that opens
        // the window.
        timer.start(0);
        frame.OpenButton()->click();
        // For point and shoot the modal loop runs inside click(), so ran is already true here. For
        // select and place the window has not opened yet, so ran must still be false.
        EXPECT_EQ(ran, form.QuestionType() == qtPointAndShoot);
        // Processing the queued calls opens the select-and-place window, whose modal loop then
        // fires the timer.
        RunQueuedCalls();
        EXPECT_TRUE(ran);
    }

    // Records each message-box request (caption and text) and answers it from Answers in order.
    // The reset test queues IDYES here before clicking Reset.
    TMessageBoxRecorder FBoxes;
};

TEST_F(PlacingViewTest, DragsPlaceObjectsAndScoreThroughTheWindow)
{
    using TDrags = std::vector<std::pair<QPoint, QPoint>>;
    // Each row lists drags in picture coordinates and the holdings, score and activity expected
    // after them. Activity decides whether the review string names the question type or is empty.
    struct Row
    {
        const char* Name;
        TDrags Drags;
        TIntArray Holdings;
        int32_t Score;
        bool Activity;
    };
    // Starting holdings: places 0-3 are the objects' homes, each holding its own object, and the
    // targets 4-7 are empty.
    const TIntArray home { 0, 1, 2, 3, -1, -1, -1, -1 };
    // Worked rows: A onto its target moves index 0 from place 0 to place 4 and scores 1. B on C's
    // target beside a correct A scores 0. All four placed scores 2, because D lies on the target
    // that should stay empty. Refused drags (another group, an occupied target, onto itself, onto
    // another object's picture) keep the home holdings and show no activity. A drag that ends back
    // home still counts as activity.
    const Row rows[] = {
        { "untouched", {}, home, 0, false },
        { "one right of three", { { kA, kTargetA } }, { -1, 1, 2, 3, 0, -1, -1, -1 }, 1, true },
        { "two right of three", { { kA, kTargetA }, { kB, kTargetB } }, { -1, -1, 2, 3, 0, 1, -1, -1 }, 2, true },
        { "right, wrong and empty", { { kA, kTargetA }, { kB, kTargetC } }, { -1, -1, 2, 3, 0, -1, 1, -1 }, 0,
            true },
        { "all right and one on a target kept empty",
            { { kA, kTargetA }, { kB, kTargetB }, { kC, kTargetC }, { kD, kTargetD } },
            { -1, -1, -1, -1, 0, 1, 2, 3 }, 2, true },
        { "another group refused", { { kD, kTargetA } }, home, 0, false },
        { "occupied target refused", { { kA, kTargetA }, { kB, kTargetA } }, { -1, 1, 2, 3, 0, -1, -1, -1 }, 1,
            true },
        { "onto itself refused", { { kA, kA } }, home, 0, false },
        { "into an empty home slot", { { kA, kTargetA }, { kB, kA } }, { 1, -1, 2, 3, 0, -1, -1, -1 }, 1, true },
        { "back home", { { kA, kTargetB }, { kTargetB, kA } }, home, 0, true },
        { "another object's picture refused", { { kA, kB } }, home, 0, false },
    };
    const std::unique_ptr<TQuestion> question = PlacingQuestion().Build();
    const auto frame = MakeFrame<TSelectAndPlaceViewFrame>();
    // The same frame serves every row. Each Load starts from home again, which the later refused
    // rows confirm by expecting home holdings.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        TSelectAndPlaceForm& form = Load(*frame, *question);
        form.show();
        for (const auto& [from, to] : row.Drags)
            Drag(form, from, to);
        // After the drags no drag is left in progress and both markers are hidden, so a release
        // always ends the marker display.
        form.hide();
        EXPECT_FALSE(form.IsDragging());
        EXPECT_FALSE(form.TargetMarkerLayer()->Visible());
        EXPECT_FALSE(form.SourceMarkerLayer()->Visible());
        EXPECT_EQ(SavedHoldings(*frame), row.Holdings);
        EXPECT_EQ(frame->UserScore(), row.Score);
        EXPECT_EQ(frame->ReviewString(), row.Activity ? QStringLiteral("Select and Place") : QString());
        // Each object's picture sits where it is held, and the blob brings it back there.
        TMemoryStream state;
        frame->SaveState(&state);
        // First checks the live form. Then it reloads the question with the saved blob into the
        // same form and checks again, so the layout and the score must both be rebuilt from the
        // holdings alone.
        for (const bool reloaded : { false, true }) {
            if (reloaded)
                Load(*frame, *question, false, &state);
            for (int i = 0; i < form.PlaceCount(); ++i) {
                // held is the object index at place i, and that object's image layer must lie on
                // place i's source rectangle. For example, after A moves onto its target, object
                // 0's layer sits on place 4's rectangle.
                const int held = row.Holdings[size_t(i)];
                if (held >= 0) {
                    EXPECT_EQ(form.GetObjectPlace(held)->ImageLayer->Location(), form.GetObjectPlace(i)->SourceRect)
                        << i << " reloaded " << reloaded;
                }
                // An object's home gets an empty layer exactly when it holds nothing. Targets are
                // skipped because IsObject is false for them.
                if (form.GetObjectPlace(i)->IsObject()) {
                    EXPECT_EQ(form.GetObjectPlace(i)->SourceEmptyLayer != nullptr, held < 0) << i;
                }
            }
            EXPECT_EQ(frame->UserScore(), row.Score);
        }
    }
}

TEST_F(PlacingViewTest, MultipleInstancesFillSeveralTargetsAndResetRepaintsThem)
{
    // With MultipleInstances an object stays at home while copies of it fill targets, so A can
    // fill two targets at once.
    const std::unique_ptr<TQuestion> question = PlacingQuestion().MultipleInstances().Build();
    const auto frame = MakeFrame<TSelectAndPlaceViewFrame>();
    TSelectAndPlaceForm& form = Load(*frame, *question);
    form.show();
    const QImage& background = form.ScrollView->Bitmap();
    const TObjectPlace& a = *form.GetObjectPlace(0);
    const TObjectPlace& targetA = *form.GetObjectPlace(4);
    const TObjectPlace& targetB = *form.GetObjectPlace(5);
    // Captured before any drag, as references for after placing and after reset. They must differ,
    // or the later comparisons prove nothing.
    const QImage objectA = Shown(form, a.SourceRect);
    const QImage emptyTarget = Shown(form, targetA.SourceRect);
    ASSERT_NE(objectA, emptyTarget);

    Drag(form, kA, kTargetA);
    Drag(form, kA, kTargetB);
    // Targets 4 and 5 both hold object 0, and place 0 still holds it too. With A also on B's
    // target, the score is 0.
    EXPECT_EQ(SavedHoldings(*frame), (TIntArray { 0, 1, 2, 3, 0, 0, -1, -1 }));
    EXPECT_EQ(a.ImageLayer->Location(), a.SourceRect);
    EXPECT_EQ(Shown(form, a.SourceRect), objectA);
    EXPECT_EQ(Shown(form, targetA.SourceRect), objectA);
    EXPECT_EQ(Shown(form, targetB.SourceRect), objectA);
    EXPECT_EQ(frame->UserScore(), 0);
    // Even with copies drawn on several targets, every layer still refers to the one background
    // buffer.
    ExpectPlacesShareThePicture(form);

    // Reset asks for confirmation. The recorder answers IDYES, so exactly one request is expected,
    // carrying the window's title and the removal question.
    FBoxes.Answers = { IDYES };
    form.ResetButton->click();
    ASSERT_EQ(FBoxes.Requests.size(), 1u);
    EXPECT_EQ(FBoxes.Requests[0].Caption, form.windowTitle());
    EXPECT_EQ(FBoxes.Requests[0].Text,
        QStringLiteral("Are you sure you want to remove all changes you have made to this question?"));
    EXPECT_EQ(SavedHoldings(*frame), (TIntArray { 0, 1, 2, 3, -1, -1, -1, -1 }));
    // After the reset both targets show the plain picture again. Target 4 matches its earlier
    // capture, and target 5 matches the background's own pixels at that rectangle.
    EXPECT_EQ(Shown(form, targetA.SourceRect), emptyTarget);
    EXPECT_EQ(
        Shown(form, targetB.SourceRect), background.copy(targetB.SourceRect).convertToFormat(QImage::Format_RGB32));
    EXPECT_TRUE(frame->ReviewString().isEmpty());

    // A saved response draws the objects again.
    Drag(form, kB, kTargetA);
    TMemoryStream state;
    frame->SaveState(&state);
    // Reloading with the blob redraws B's picture on target 4, while target 5 stays blank.
    Load(*frame, *question, false, &state);
    EXPECT_EQ(Shown(form, form.GetObjectPlace(4)->SourceRect), Shown(form, form.GetObjectPlace(1)->SourceRect));
    EXPECT_EQ(Shown(form, form.GetObjectPlace(5)->SourceRect), emptyTarget);
}

// However many places cover the picture, they all show it from the one copy
// the window holds.
TEST_F(PlacingViewTest, PlacesShowTheirPartsOfOnePicture)
{
    // Each loop pass adds one target and one object in group 2, so the form has PlacingQuestion's
    // 8 places plus 250.
    constexpr int kPlaces = 250;
    const QRect whole(QPoint(0, 0), kPicture);
    for (const bool multiple : { false, true }) {
        SCOPED_TRACE(multiple ? "multiple instances" : "single instance");
        TQuestionBuilder builder = PlacingQuestion();
        if (multiple)
            builder.MultipleInstances();
        for (int i = 0; i < kPlaces / 2; ++i) {
            // Each target overhangs the picture by 50 on every side, so its BitmapPart must be
            // clipped to the 200 x 120 picture.
            builder.Place(2, { -50, -50, kPicture.width() + 50, kPicture.height() + 50 });
            // Each object covers the whole picture, so the last one drawn lies over everything
            // else and shows the picture's own pixels.
            builder.Object(2, { 0, 0, kPicture.width(), kPicture.height() });
        }
        const std::unique_ptr<TQuestion> question = builder.Build();
        const auto frame = MakeFrame<TSelectAndPlaceViewFrame>();
        TSelectAndPlaceForm& form = Load(*frame, *question);
        ASSERT_EQ(form.PlaceCount(), 8 + kPlaces);
        ExpectPlacesShareThePicture(form);
        // The last object lies over everything else, the picture as it is.
        form.show();
        // Comparing with the bitmap itself confirms that the stacked layers redraw the picture
        // unchanged.
        EXPECT_EQ(Shown(form, whole), form.ScrollView->Bitmap().convertToFormat(QImage::Format_RGB32));
    }
}

// One window serves every point-and-shoot item: an item whose picture does
// not show starts from the default aim, takes no clicks, and neither scores
// nor saves the aim of the item before.
TEST_F(PlacingViewTest, AnItemWithoutAPictureTakesNoAimFromTheOneBefore)
{
    // In this file picture type 1 carries GIF bytes and type 2 JPEG bytes. The row named for an
    // unknown type uses 7 with GIF bytes.
    const struct {
        const char* Name;
        uint8_t ImageType;
        QByteArray Picture;
    } rows[] = {
        { "no picture", 1, QByteArray() },
        { "an unknown picture type", 7, PictureBytes(TPictureFormat::Gif, kPicture) },
        { "a picture too large to show", 1, HugeGifBytes() },
    };
    // aimed is loaded first in each row, so the form holds a real aim and a score of 4 before the
    // item without a picture arrives.
    const std::unique_ptr<TQuestion> aimed = ShootingQuestion();
    const QPoint inAnswer(60, 50);
    const auto frame = MakeFrame<TPointAndShootViewFrame>();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TSelectAndPlaceForm& form = Load(*frame, *aimed);
        form.show();
        QTest::mouseClick(form.ScrollView->viewport(), Qt::LeftButton, {}, ViewPoint(form, inAnswer));
        form.hide();
        // ASSERT, because the rest of the row only means something if the previous item really
        // aimed at (60, 50).
        ASSERT_EQ(form.CurrentAimPosition(), inAnswer);
        ASSERT_EQ(frame->UserScore(), 4);

        // The same answer rectangle, round the aim just taken.
        const std::unique_ptr<TQuestion> blind = TQuestionBuilder(qtPointAndShoot)
                                                     .Complexity(4)
                                                     .Text(Doc(QStringLiteral("Click the valve.")))
                                                     .Picture(row.ImageType, row.Picture)
                                                     .AnswerRect({ 50, 40, 100, 80 })
                                                     .Build();
        // Same form, new item. Its picture does not load, so the bitmap is null and no aim layer
        // exists.
        Load(*frame, *blind);
        ASSERT_TRUE(form.ScrollView->Bitmap().isNull());
        EXPECT_EQ(form.AimLayer(), nullptr);
        // Checked untouched and again after a click at the same viewport point. Both must leave
        // the default aim, no activity, a score of 0 and a review of [None].
        for (const bool clicked : { false, true }) {
            SCOPED_TRACE(clicked ? "clicked" : "untouched");
            if (clicked) {
                form.show();
                QTest::mouseClick(form.ScrollView->viewport(), Qt::LeftButton, {}, ViewPoint(form, inAnswer));
                form.hide();
            }
            EXPECT_EQ(form.CurrentAimPosition(), kDefaultAimPosition);
            EXPECT_FALSE(form.WasActivity());
            EXPECT_EQ(frame->UserScore(), 0);
            EXPECT_EQ(frame->UserResponseForReview(), QStringLiteral("[None]"));
            // The saved blob must carry the default aim too, not the (60, 50) left over from the
            // item before.
            TMemoryStream state;
            frame->SaveState(&state);
            const std::optional<TPointAndShootState> saved = ReadPointAndShootState(state);
            ASSERT_TRUE(saved);
            EXPECT_EQ(saved->AimPosition, kDefaultAimPosition);
            EXPECT_FALSE(saved->WasActivity);
        }
    }
}

TEST_F(PlacingViewTest, AimMovesWithinThePictureAndScoresInsideTheAnswer)
{
    struct Row
    {
        const char* Name;
        QPoint Click;
        QPoint Aim;
        int32_t Score;
    };
    // The answer rectangle {50, 40, 100, 80} takes its left and top edges but not its right and
    // bottom: (50, 40) scores 4, while (100, 60) and (60, 80) score 0. On the 200 x 120 picture, x
    // = 200 still moves the aim, but x = 201 or y = 121 lies outside and leaves the default aim.
    const Row rows[] = {
        { "inside", { 60, 50 }, { 60, 50 }, 4 },
        { "left and top edges", { 50, 40 }, { 50, 40 }, 4 },
        { "right edge", { 100, 60 }, { 100, 60 }, 0 },
        { "bottom edge", { 60, 80 }, { 60, 80 }, 0 },
        { "picture's right edge", { 200, 60 }, { 200, 60 }, 0 },
        { "beyond the picture", { 201, 60 }, kDefaultAimPosition, 0 },
        { "below the picture", { 60, 121 }, kDefaultAimPosition, 0 },
    };
    const std::unique_ptr<TQuestion> question = ShootingQuestion();
    const auto frame = MakeFrame<TPointAndShootViewFrame>();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        TSelectAndPlaceForm& form = Load(*frame, *question);
        // Before any click the 25 x 25 crosshair layer starts at (2, 2).
        EXPECT_EQ(form.AimLayer()->Location(), QRect(2, 2, 25, 25));
        // Calls the mouse-down handler directly with a picture point, so no window needs to be
        // shown or scrolled.
        form.ScrollViewMouseDown(Qt::LeftButton, row.Click, nullptr);
        EXPECT_EQ(form.CurrentAimPosition(), row.Aim);
        // The crosshair is centred on the aim. For example, an aim of (60, 50) puts its top-left
        // at (48, 38).
        EXPECT_EQ(form.AimLayer()->Location(), QRect(row.Aim - QPoint(12, 12), QSize(25, 25)));
        EXPECT_EQ(frame->UserScore(), row.Score);
        // Every row counts as activity, even a click outside the picture that leaves the default
        // aim.
        EXPECT_EQ(frame->UserResponseForReview(), QStringLiteral("[Point and Shoot]"));
    }

    // A fresh load without state clears the aim, giving a score of 0 and a review of [None] until
    // the real click below.
    TSelectAndPlaceForm& form = Load(*frame, *question);
    EXPECT_EQ(frame->UserScore(), 0);
    EXPECT_EQ(frame->UserResponseForReview(), QStringLiteral("[None]"));
    form.show();
    QTest::mouseClick(form.ScrollView->viewport(), Qt::LeftButton, {}, ViewPoint(form, QPoint(70, 60)));
    EXPECT_EQ(form.CurrentAimPosition(), QPoint(70, 60));
    EXPECT_EQ(frame->UserScore(), 4);
    TMemoryStream state;
    frame->SaveState(&state);
    // The point-and-shoot blob written here is 41 bytes long.
    EXPECT_EQ(state.Size(), 41);
    Load(*frame, *question, false, &state);
    EXPECT_EQ(form.CurrentAimPosition(), QPoint(70, 60));
    // Restoring the aim (70, 60) from the blob also redraws the crosshair at (70 - 12, 60 - 12) =
    // (58, 48).
    EXPECT_EQ(form.AimLayer()->Location(), QRect(58, 48, 25, 25));
    EXPECT_EQ(frame->UserScore(), 4);
}

TEST_F(PlacingViewTest, WindowOpensFromTheDocumentAndIgnoresClicksAfterTheExam)
{
    struct Row
    {
        const char* Name;
        bool Shoot;
        bool Finished;
        QString Caption;
    };
    const Row rows[] = {
        { "placing", false, false, QStringLiteral("Select and Place") },
        { "placing after the exam", false, true, QStringLiteral("Select and Place - Your Response") },
        { "shooting", true, false, QStringLiteral("Point and Shoot") },
        { "shooting after the exam", true, true, QStringLiteral("Point and Shoot - Your Response") },
    };
    const std::unique_ptr<TQuestion> placing = PlacingQuestion().Build();
    const std::unique_ptr<TQuestion> shooting = ShootingQuestion();
    const auto placingFrame = MakeFrame<TSelectAndPlaceViewFrame>();
    const auto shootingFrame = MakeFrame<TPointAndShootViewFrame>();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // Both frame types share the TPlacingViewFrame base. The cast gives the conditional one
        // common type, so one loop drives both.
        TPlacingViewFrame& frame
            = row.Shoot ? static_cast<TPlacingViewFrame&>(*shootingFrame) : *placingFrame;
        TSelectAndPlaceForm& form = Load(frame, row.Shoot ? *shooting : *placing, row.Finished);
        ASSERT_NE(frame.OpenButton(), nullptr);
        // The button's text is the window title up to " - ", that is, without the " - Your
        // Response" suffix shown after the exam.
        EXPECT_EQ(frame.OpenButton()->text(), row.Caption.section(QStringLiteral(" - "), 0, 0));
        // Inside the modal window, shooting clicks a hit and placing drags A to its target. Reset
        // is enabled only while the exam is not finished.
        WhileOpen(frame, [&](TSelectAndPlaceForm& shown) {
            EXPECT_TRUE(shown.isModal());
            EXPECT_EQ(shown.windowTitle(), row.Caption);
            EXPECT_EQ(shown.ResetButton->isEnabled(), !row.Finished);
            if (row.Shoot)
                QTest::mouseClick(shown.ScrollView->viewport(), Qt::LeftButton, {}, ViewPoint(shown, QPoint(60, 50)));
            else
                Drag(shown, kA, kTargetA);
        });
        // WhileOpen closed the window, so the form must be hidden again.
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.WasActivity(), !row.Finished);
        // After the exam the input is ignored: no activity and a score of 0. Otherwise the score
        // is 4 for the hit (complexity 4) or 1 for one correct placement.
        EXPECT_EQ(frame.UserScore(), row.Finished ? 0 : row.Shoot ? 4 : 1);
    }
}

TEST(PlacingWindowFitTest, KeepsThePictureSizeWhereItFitsAndScrollsWhereTheScreenCutsIt)
{
    // Scroll bar thickness: the vertical bar takes 17 across and the horizontal bar 15 down, as
    // the rows' arithmetic shows.
    const QSize bars(17, 15);
    // Smallest client size. The two rows with tiny screens fall back to it.
    const QSize minimum(172, 80);
    // The frame adds 8 across and 34 down: 1272 x 990 of a 1280 x 1024 area
    // is left for the client.
    const QMargins frame(4, 30, 4, 4);
    const QSize area(1280, 1024);
    struct Row
    {
        const char* Name;
        QSize Wanted;
        QSize Available;
        TPlacingWindowFit Fit;
    };
    // Worked rows: 2000 x 421 is cut to 1272 wide and gains the horizontal bar, 421 + 15 = 436.
    // With 980 tall, 980 + 15 = 995 exceeds 990, so the height is cut and a vertical bar is added.
    // 625 x 2000 becomes 625 + 17 = 642 wide. 1260 + 17 = 1277 exceeds 1272, so it gets both bars.
    // A 1366 x 768 screen leaves 1358 x 734. A 100-wide screen leaves 92, below the 172 minimum,
    // so the width is 172 with a bar.
    const Row rows[] = {
        { "fits", { 625, 421 }, area, { { 625, 421 }, false, false } },
        { "fits exactly", { 1272, 990 }, area, { { 1272, 990 }, false, false } },
        { "too wide", { 2000, 421 }, area, { { 1272, 436 }, true, false } },
        { "too wide, and its bar makes it too tall", { 2000, 980 }, area, { { 1272, 990 }, true, true } },
        { "too tall", { 625, 2000 }, area, { { 642, 990 }, false, true } },
        { "too tall, and its bar makes it too wide", { 1260, 2000 }, area, { { 1272, 990 }, true, true } },
        { "too wide and too tall", { 8206, 8242 }, area, { { 1272, 990 }, true, true } },
        { "a diagram on a laptop", { 1614, 1250 }, { 1366, 768 }, { { 1358, 734 }, true, true } },
        { "screen narrower than the buttons", { 625, 421 }, { 100, 1024 }, { { 172, 436 }, true, false } },
        { "screen smaller than the frame", { 625, 421 }, { 6, 20 }, { minimum, true, true } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // The fitting is a plain function of sizes, so this test needs no fixture or window. It
        // compares only the three result fields.
        const TPlacingWindowFit fit = FitPlacingWindow(row.Wanted, minimum, frame, row.Available, bars);
        EXPECT_EQ(fit.ClientSize, row.Fit.ClientSize);
        EXPECT_EQ(fit.HorizontalScrollBar, row.Fit.HorizontalScrollBar);
        EXPECT_EQ(fit.VerticalScrollBar, row.Fit.VerticalScrollBar);
    }
}

// A one-colour picture of any size, quick to code and decode.
QByteArray PlainJpeg(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(230, 220, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

// Where a widget lies in its window.
QRect InWindow(const QWidget& widget)
{
    return QRect(widget.mapTo(widget.window(), QPoint()), widget.size());
}

TEST_F(PlacingViewTest, WindowTakesItsWholePictureWhereItFits)
{
    const std::unique_ptr<TQuestion> question = ShootingQuestion();
    const auto frame = MakeFrame<TPointAndShootViewFrame>();
    Load(*frame, *question);
    WhileOpen(*frame, [&](TSelectAndPlaceForm& form) {
        // For the 200 x 120 GIF the window measures 214 x 170, the picture plus 14 across and 50
        // down. The viewport equals the picture, so neither bar shows.
        EXPECT_EQ(form.size(), kPicture + QSize(2 * 7, 34 + 2 + 2 * 7));
        EXPECT_EQ(form.ScrollView->viewport()->size(), kPicture);
        EXPECT_FALSE(form.ScrollView->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(form.ScrollView->verticalScrollBar()->isVisible());
    });
}

// A picture larger than the screen's available area, both ways: the window
// stays on the screen with its buttons, and the picture scrolls so that its
// far corner can be aimed at and placed on.
TEST_F(PlacingViewTest, PictureLargerThanTheScreenScrollsInAWindowOnTheScreen)
{
    const auto shootingFrame = MakeFrame<TPointAndShootViewFrame>();
    const auto placingFrame = MakeFrame<TSelectAndPlaceViewFrame>();
    // The picture is sized from the real screen's available area, 300 wider and 200 taller, so it
    // cannot fit on whichever screen runs the test.
    const QRect area = shootingFrame->SelectAndPlaceForm()->screen()->availableGeometry();
    const QSize picture = area.size() + QSize(300, 200);
    const int right = picture.width();
    const int bottom = picture.height();
    const QByteArray jpeg = PlainJpeg(picture);
    const std::unique_ptr<TQuestion> shooting = TQuestionBuilder(qtPointAndShoot)
                                                    .Complexity(4)
                                                    .Text(Doc(QStringLiteral("Click the far corner.")))
                                                    .Picture(2, jpeg)
                                                    .AnswerRect({ right - 60, bottom - 60, right - 20, bottom - 20 })
                                                    .Build();
    // The object is 30 x 30 with its centre at (right - 85, bottom - 85). The target is 30 x 30
    // with its centre at (right - 35, bottom - 35).
    const std::unique_ptr<TQuestion> placing = TQuestionBuilder(qtSelectAndPlace)
                                                   .Complexity(4)
                                                   .Text(Doc(QStringLiteral("Put the tile in the far corner.")))
                                                   .Picture(2, jpeg)
                                                   .Object(0, { right - 100, bottom - 100, right - 70, bottom - 70 })
                                                   .Place(0, { right - 50, bottom - 50, right - 20, bottom - 20 }, 0)
                                                   .Build();
    struct Row
    {
        const char* Name;
        TPlacingViewFrame& Frame;
        TQuestion& Question;
    };
    const Row rows[] = {
        { "aiming", *shootingFrame, *shooting },
        { "placing", *placingFrame, *placing },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        Load(row.Frame, row.Question);
        bool closedByOK = false;
        WhileOpen(row.Frame, [&](TSelectAndPlaceForm& form) {
            // The whole window frame, title bar included, must lie inside the available area.
            EXPECT_TRUE(area.contains(form.frameGeometry()));
            // What the window paints into is its own size, never the picture's.
            for (const QWidget* child : form.findChildren<QWidget*>())
                EXPECT_TRUE(form.rect().contains(InWindow(*child))) << child->objectName().toStdString();
            // Waits until the window is exposed so that it has a backing store. That store must be
            // the window's size, not the picture's.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
            form.repaint();
            ASSERT_NE(form.backingStore(), nullptr);
            EXPECT_EQ(form.backingStore()->size(), form.size());
            EXPECT_TRUE(QRect(QPoint(), area.size()).contains(QRect(QPoint(), form.backingStore()->size())));
            EXPECT_TRUE(form.ScrollView->horizontalScrollBar()->isVisible());
            EXPECT_TRUE(form.ScrollView->verticalScrollBar()->isVisible());

            QScrollBar* across = form.ScrollView->horizontalScrollBar();
            QScrollBar* down = form.ScrollView->verticalScrollBar();
            // Fully scrolled, the viewport's bottom-right corner is the picture's. So corner minus
            // (40, 40) is picture point (right - 40, bottom - 40), which lies inside the answer
            // rectangle.
            across->setValue(across->maximum());
            down->setValue(down->maximum());
            QWidget* viewport = form.ScrollView->viewport();
            // The viewport's far corner is the picture's now.
            const QPoint corner(viewport->width(), viewport->height());
            if (&row.Frame == shootingFrame.get()) {
                QTest::mouseClick(viewport, Qt::LeftButton, {}, corner - QPoint(40, 40));
                EXPECT_EQ(form.CurrentAimPosition(), QPoint(right - 40, bottom - 40));
                EXPECT_EQ(form.AimLayer()->Location(), QRect(right - 52, bottom - 52, 25, 25));
            } else {
                // corner - (85, 85) is the object's centre and corner - (35, 35) is the target's.
                // During the move the source marker covers the object and the target marker covers
                // the target, both 30 x 30.
                QTest::mousePress(viewport, Qt::LeftButton, {}, corner - QPoint(85, 85));
                QTest::mouseMove(viewport, corner - QPoint(35, 35));
                EXPECT_EQ(form.SourceMarkerLayer()->Location(), QRect(right - 100, bottom - 100, 30, 30));
                EXPECT_EQ(form.TargetMarkerLayer()->Location(), QRect(right - 50, bottom - 50, 30, 30));
                QTest::mouseRelease(viewport, Qt::LeftButton, {}, corner - QPoint(35, 35));
                EXPECT_EQ(form.GetObjectPlace(0)->ImageLayer->Location(), QRect(right - 50, bottom - 50, 30, 30));
            }

            // The keys scroll it too, a visible step at a time.
            QTest::keyClick(form.ScrollView, Qt::Key_Up);
            // Key Up moves the vertical bar by 20 from its maximum.
            EXPECT_EQ(down->value(), down->maximum() - 20);

            const QRect ok = InWindow(*form.OKButton);
            EXPECT_TRUE(form.rect().contains(ok));
            EXPECT_TRUE(area.contains(QRect(form.OKButton->mapToGlobal(QPoint()), form.OKButton->size())));
            // childAt at the button's centre must return the button itself, so nothing covers it.
            // The click must then close the window.
            EXPECT_EQ(form.childAt(ok.center()), form.OKButton);
            QTest::mouseClick(form.OKButton, Qt::LeftButton);
            closedByOK = !form.isVisible();
        });
        EXPECT_TRUE(closedByOK);
        EXPECT_EQ(row.Frame.UserScore(), 4);
        if (&row.Frame == placingFrame.get()) {
            // The only target holds object 0 and the object's home is empty. A score of 4 equals
            // the question's complexity.
            EXPECT_EQ(SavedHoldings(row.Frame), (TIntArray { -1, 0 }));
        }
    }
}

// 9000 x 9000 pixels, beyond the decode budget: shown at seven eighths,
// 7874 x 7874. Made once, as a grey JPEG keeps it cheap.
const QByteArray& OverBudgetJpeg()
{
    // Function-local static, built on first use and shared by both over-budget tests.
    static const QByteArray bytes = ShadedJpegBytes({ 9000, 9000 }, false);
    return bytes;
}

// The window scrolled to its picture's far corner, where the tests aim.
void ScrollToTheEnd(TSelectAndPlaceForm& form)
{
    // Setting both bars to their maxima brings the picture's bottom-right corner into the
    // viewport, where these tests' answers lie.
    form.ScrollView->horizontalScrollBar()->setValue(form.ScrollView->horizontalScrollBar()->maximum());
    form.ScrollView->verticalScrollBar()->setValue(form.ScrollView->verticalScrollBar()->maximum());
}

// What an answer picture shows of an area of the shown picture: the
// picture there with the answer drawn over it, without copying the rest.
QImage OverlaidPart(const TRVPicture& answer, const QRect& area)
{
    // Copies only the area, converted to RGB32 so the result compares with other RGB32 images.
    QImage part = answer.Image.copy(area).convertToFormat(QImage::Format_RGB32);
    QPainter painter(&part);
    // Overlay draws in whole-picture coordinates. Translating by minus the area's top-left shifts
    // that drawing onto the cropped part.
    painter.translate(-area.topLeft());
    answer.Overlay(painter, answer.Image);
    return part;
}

// The picture item of the answer block of a finished item's document.
const TRVPicture* AnswerPicture(const TPlacingViewFrame& frame)
{
    // Looks for the top-level table whose text is AnswerBlock and returns the first picture in its
    // top-left cell. It returns null when there is no such block or no picture in it, which the
    // tests assert against.
    for (const TRVItem& block : frame.GetRichView()->Document().Items)
        if (block.Table && block.Text == QStringLiteral("AnswerBlock"))
            for (const TRVItem& item : block.Table->Cell(0, 0).Document.Items)
                if (item.Type == TRVItemType::Picture)
                    return &item.Picture;
    return nullptr;
}

// A click on the crosshair the candidate sees on a picture shown scaled
// aims at the crosshair's point of the picture: that is what is saved,
// scored and marked in the review.
TEST_F(PlacingViewTest, AimOnAPictureBeyondTheBudgetCountsInThePicturesOwnPixels)
{
    // A picture point inside the answer rectangle {8950, 8960, 8980, 8990}.
    const QPoint crosshair(8963, 8971);
    const std::unique_ptr<TQuestion> question = TQuestionBuilder(qtPointAndShoot)
                                                    .Complexity(4)
                                                    .Text(Doc(QStringLiteral("Click the valve.")))
                                                    .Picture(2, OverBudgetJpeg())
                                                    .AnswerRect({ 8950, 8960, 8980, 8990 })
                                                    .Build();
    const auto frame = MakeFrame<TPointAndShootViewFrame>();
    TSelectAndPlaceForm& form = Load(*frame, *question);
    // The 9000 x 9000 JPEG is shown at 7874 x 7874.
    ASSERT_EQ(form.ScrollView->Bitmap().size(), QSize(7874, 7874));
    // ToShown maps picture pixels to shown pixels: (8963, 8971) becomes (7842, 7849), the point
    // the click aims at.
    const QPoint seen = form.Scale().ToShown(crosshair);
    EXPECT_EQ(seen, QPoint(7842, 7849));
    form.show();
    ScrollToTheEnd(form);
    QTest::mouseClick(form.ScrollView->viewport(), Qt::LeftButton, {}, ViewPoint(form, seen));
    form.hide();
    // The click on the shown point maps back exactly to (8963, 8971), while the crosshair is drawn
    // around the shown point.
    EXPECT_EQ(form.CurrentAimPosition(), crosshair);
    EXPECT_EQ(form.AimLayer()->Location(), QRect(seen - QPoint(12, 12), QSize(25, 25)));
    EXPECT_EQ(frame->UserScore(), 4);

    TMemoryStream state;
    frame->SaveState(&state);
    const std::optional<TPointAndShootState> saved = ReadPointAndShootState(state);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->AimPosition, crosshair);
    // Reloading as finished with the blob keeps the aim in picture pixels and redraws the
    // crosshair at the same shown place.
    Load(*frame, *question, true, &state);
    EXPECT_EQ(form.CurrentAimPosition(), crosshair);
    EXPECT_EQ(form.AimLayer()->Location(), QRect(seen - QPoint(12, 12), QSize(25, 25)));
    EXPECT_EQ(frame->UserScore(), 4);

    // The review frames the answer where the candidate saw it.
    const TRVPicture* answer = AnswerPicture(*frame);
    ASSERT_NE(answer, nullptr);
    // The answer rectangle in shown pixels. Its corners are given inclusively, hence 8979 and
    // 8989. Widening by one pixel on each side takes in the outer frame line.
    const QRect shownAnswer = form.Scale().ToShown(QRect(QPoint(8950, 8960), QPoint(8979, 8989)));
    const QImage part = OverlaidPart(*answer, shownAnswer.adjusted(-1, -1, 1, 1));
    const QRgb green = qRgb(0, 127, 0);
    // The outer two pixel rings at the corners are green, since the frame is drawn twice, while
    // the middle keeps the picture.
    EXPECT_EQ(part.pixel(0, 0), green);
    EXPECT_EQ(part.pixel(1, 1), green);
    EXPECT_EQ(part.pixel(part.width() - 1, part.height() - 1), green);
    EXPECT_NE(part.pixel(part.width() / 2, part.height() / 2), green);
}

// Dragging the object the candidate sees onto the target the candidate
// sees places it, and scores, on a picture shown scaled.
TEST_F(PlacingViewTest, PlaceOnAPictureBeyondTheBudgetCountsInThePicturesOwnPixels)
{
    const TQuestionRect object { 8800, 8800, 8850, 8850 };
    const TQuestionRect target { 8900, 8900, 8950, 8950 };
    const std::unique_ptr<TQuestion> question = TQuestionBuilder(qtSelectAndPlace)
                                                    .Complexity(3)
                                                    .Text(Doc(QStringLiteral("Put the tool in its box.")))
                                                    .Picture(2, OverBudgetJpeg())
                                                    .Object(0, object)
                                                    .Place(0, target, 0)
                                                    .Build();
    const auto frame = MakeFrame<TSelectAndPlaceViewFrame>();
    TSelectAndPlaceForm& form = Load(*frame, *question);
    ASSERT_EQ(form.ScrollView->Bitmap().size(), QSize(7874, 7874));
    const TObjectPlace& tool = *form.GetObjectPlace(0);
    const TObjectPlace& box = *form.GetObjectPlace(1);
    // The question rectangle {8800, 8800, 8850, 8850} becomes a 50 x 50 QRect at (8800, 8800) in
    // picture pixels. ShownRect and the image layer are its scaled version.
    EXPECT_EQ(tool.SourceRect, QRect(8800, 8800, 50, 50));
    EXPECT_EQ(tool.ShownRect, form.Scale().ToShown(tool.SourceRect));
    EXPECT_EQ(tool.ImageLayer->Location(), tool.ShownRect);
    ExpectPlacesShareThePicture(form);
    form.show();
    ScrollToTheEnd(form);
    // Drags between the shown centres. The drop is found in shown coordinates, while the holdings
    // and score are kept in the question's own terms.
    Drag(form, tool.ShownRect.center(), box.ShownRect.center());
    form.hide();
    EXPECT_EQ(SavedHoldings(*frame), (TIntArray { -1, 0 }));
    // Object 0 now lies on its box, and the score equals the complexity, 3.
    EXPECT_EQ(tool.ImageLayer->Location(), box.ShownRect);
    EXPECT_EQ(frame->UserScore(), 3);

    // The review draws the tool's part of the picture on its box.
    Load(*frame, *question, true);
    const TRVPicture* answer = AnswerPicture(*frame);
    ASSERT_NE(answer, nullptr);
    const QImage part = OverlaidPart(*answer, form.GetObjectPlace(1)->ShownRect);
    EXPECT_NE(part, answer->Image.copy(form.GetObjectPlace(1)->ShownRect).convertToFormat(QImage::Format_RGB32));
}

// A picture with a side beyond what a picture shows is shown scaled within
// it, not refused: the window takes its size and the item is answered.
TEST_F(PlacingViewTest, APictureWithASideBeyondTheLargestShowsScaledAndIsAnswered)
{
    const struct {
        const char* Name;
        uint8_t ImageType;
        QByteArray Bytes;
        QSize Own;
        QSize Shown;
    } rows[] = {
        { "a GIF of 200 x 20,000", 1, PictureBytes(TPictureFormat::Gif, { 200, 20000 }), { 200, 20000 },
            { 163, 16384 } },
        { "a GIF of 20,000 x 200", 1, PictureBytes(TPictureFormat::Gif, { 20000, 200 }), { 20000, 200 },
            { 16384, 163 } },
        { "a JPEG of 200 x 20,000", 2, ShadedJpegBytes({ 200, 20000 }, false), { 200, 20000 }, { 149, 14999 } },
    };
    const auto frame = MakeFrame<TPointAndShootViewFrame>();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // The answer at the picture's far end.
        const QPoint aim(row.Own.width() - 20, row.Own.height() - 20);
        const std::unique_ptr<TQuestion> question
            = TQuestionBuilder(qtPointAndShoot)
                  .Complexity(2)
                  .Text(Doc(QStringLiteral("Click the valve.")))
                  .Picture(row.ImageType, row.Bytes)
                  .AnswerRect({ aim.x() - 10, aim.y() - 10, aim.x() + 10, aim.y() + 10 })
                  .Build();
        TSelectAndPlaceForm& form = Load(*frame, *question);
        // Expected shown sizes: 163 x 16384 and 16384 x 163 for the GIFs, 149 x 14999 for the
        // JPEG. EmptyText stays empty because the picture is shown, not refused.
        EXPECT_EQ(form.ScrollView->Bitmap().size(), row.Shown);
        EXPECT_TRUE(form.ScrollView->EmptyText().isEmpty());
        ASSERT_NE(form.AimLayer(), nullptr);
        form.show();
        // The window takes the picture's size as far as the screen lets it.
        const QSize available = form.screen()->availableGeometry().size();
        // In each direction the window must be at least the shown picture's size or half the
        // available area, whichever is smaller.
        EXPECT_GE(form.width(), std::min(row.Shown.width(), available.width() / 2));
        EXPECT_GE(form.height(), std::min(row.Shown.height(), available.height() / 2));
        ScrollToTheEnd(form);
        QTest::mouseClick(form.ScrollView->viewport(), Qt::LeftButton, {}, ViewPoint(form, form.Scale().ToShown(aim)));
        form.hide();
        // Mapping shown pixels back to picture pixels may round. The aim may be off by up to 2 in
        // Manhattan distance and still lie inside the rectangle for a score of 2.
        EXPECT_LE((form.CurrentAimPosition() - aim).manhattanLength(), 2);
        EXPECT_EQ(frame->UserScore(), 2);
    }
}

// A picture that cannot be shown leaves no blank window: the window says
// so where the picture would be, in the candidate's language, and so does
// the review.
TEST_F(PlacingViewTest, APictureThatCannotBeShownSaysSoInTheCandidatesLanguage)
{
    const std::unique_ptr<TQuestion> unreadable = TQuestionBuilder(qtPointAndShoot)
                                                      .Complexity(4)
                                                      .Text(Doc(QStringLiteral("Click the valve.")))
                                                      .Picture(2, QByteArray("not a picture at all"))
                                                      .AnswerRect({ 50, 40, 100, 80 })
                                                      .Build();
    const std::unique_ptr<TQuestion> huge = PlacingQuestion().Picture(1, HugeGifBytes()).Build();
    const auto shootingFrame = MakeFrame<TPointAndShootViewFrame>();
    const auto placingFrame = MakeFrame<TSelectAndPlaceViewFrame>();
    // Runs every built-in language. The message must exist and be translated, not fall back to its
    // key.
    for (const QString& language : BuiltInLanguageTitles()) {
        FStore.Store().SetCurrentLanguage(language);
        const QString message = LocalizedString(QStringLiteral("PICTURE_CANNOT_BE_SHOWN"));
        ASSERT_FALSE(message.isEmpty());
        ASSERT_NE(message, QStringLiteral("PICTURE_CANNOT_BE_SHOWN"));
        const std::pair<TPlacingViewFrame*, TQuestion*> rows[] = {
            { shootingFrame.get(), unreadable.get() },
            { placingFrame.get(), huge.get() },
        };
        for (const auto& [frame, question] : rows) {
            SCOPED_TRACE(language.toStdString() + " " + frame->objectName().toStdString());
            TSelectAndPlaceForm& form = Load(*frame, *question);
            // Both the unreadable JPEG and the oversized GIF leave a null bitmap. The message then
            // serves as both the empty text and the accessible description.
            EXPECT_TRUE(form.ScrollView->Bitmap().isNull());
            EXPECT_EQ(form.ScrollView->EmptyText(), message);
            EXPECT_EQ(form.ScrollView->accessibleDescription(), message);
            form.show();
            // With no picture the window takes 625 x 421.
            EXPECT_EQ(form.size(), QSize(625, 421));
            const QImage shown = form.ScrollView->viewport()->grab().toImage();
            const QRgb background = shown.pixel(0, 0);
            // Ink bounds the pixels that differ from the top-left pixel's colour, that is, the
            // drawn text. Its centre must lie within 20 pixels of the view's centre both ways.
            const QRect ink = Ink(shown, shown.rect(), background);
            // The text, in the middle of the view.
            EXPECT_FALSE(ink.isEmpty());
            EXPECT_LT(std::abs(ink.center().y() - shown.rect().center().y()), 20);
            EXPECT_LT(std::abs(ink.center().x() - shown.rect().center().x()), 20);
            form.hide();
            // Loaded as finished, the review document must contain the same message.
            Load(*frame, *question, true);
            EXPECT_TRUE(DocumentText(frame->GetRichView()->Document()).contains(message));
        }
    }
}

TEST_F(PlacingViewTest, AnswerPictureShowsTheAnswerRectangleFramedTwice)
{
    const std::unique_ptr<TQuestion> question = ShootingQuestion();
    const auto frame = MakeFrame<TPointAndShootViewFrame>();
    Load(*frame, *question, true);
    const TRVPicture* answer = AnswerPicture(*frame);
    ASSERT_NE(answer, nullptr);
    // ShownPicture renders the answer picture as displayed, and it must be the full 200 x 120.
    const QImage picture = ShownPicture(*answer);
    ASSERT_EQ(picture.size(), kPicture);
    const QRgb green = qRgb(0, 127, 0);
    const QImage& background = frame->SelectAndPlaceForm()->ScrollView->Bitmap();
    // The answer rectangle {50, 40, 100, 80} is framed by two green rings. The inner ring lies on
    // its edge pixels, such as (50, 40), (99, 79) and (75, 40) on the top edge. The outer ring
    // lies just outside, at (49, 39) and (100, 80).
    for (const QPoint& framed : { QPoint(50, 40), QPoint(49, 39), QPoint(99, 79), QPoint(100, 80), QPoint(75, 40) })
        EXPECT_EQ(picture.pixel(framed), green) << framed.x() << "," << framed.y();
    // One pixel further in, at (51, 41), or further out, at (48, 38) and (101, 81), the picture is
    // unchanged.
    for (const QPoint& kept : { QPoint(51, 41), QPoint(48, 38), QPoint(101, 81) })
        EXPECT_EQ(picture.pixel(kept), background.pixel(kept)) << kept.x() << "," << kept.y();
}

TEST_F(PlacingViewTest, AnswerPictureShowsEachObjectWhereItBelongs)
{
    const std::unique_ptr<TQuestion> question = PlacingQuestion().Build();
    const auto frame = MakeFrame<TSelectAndPlaceViewFrame>();
    Load(*frame, *question, true);
    const TRVPicture* answer = AnswerPicture(*frame);
    ASSERT_NE(answer, nullptr);
    const QImage picture = ShownPicture(*answer);
    // Objects come from the red top half and targets lie in the blue bottom half. The answer draws
    // A, B and C in red on their targets and D in red at home, while D's target, meant to stay
    // empty, keeps its blue.
    const struct {
        const char* Name;
        QPoint Point;
        QColor Expected;
    } rows[] = {
        { "A on its target", kTargetA, Qt::red },
        { "C on its target", kTargetC, Qt::red },
        { "B on its target", kTargetB, Qt::red },
        { "D at home", kD, Qt::red },
        { "D's target left as it is", kTargetD, Qt::blue },
    };
    for (const auto& row : rows) {
        const QColor shown = picture.pixelColor(row.Point);
        // A tolerance of 8 per channel absorbs the JPEG compression of the red and blue halves.
        EXPECT_NEAR(shown.red(), row.Expected.red(), 8) << row.Name;
        EXPECT_NEAR(shown.green(), row.Expected.green(), 8) << row.Name;
        EXPECT_NEAR(shown.blue(), row.Expected.blue(), 8) << row.Name;
    }
}

// A large picture is held once: the review box shows the window's own
// picture with the answer drawn over it, not a marked copy.
TEST_F(PlacingViewTest, AnswerPictureSharesTheWindowsPicture)
{
    const std::unique_ptr<TQuestion> placing = PlacingQuestion().Build();
    const std::unique_ptr<TQuestion> shooting = ShootingQuestion();
    const auto placingFrame = MakeFrame<TSelectAndPlaceViewFrame>();
    const auto shootingFrame = MakeFrame<TPointAndShootViewFrame>();
    const std::pair<TPlacingViewFrame*, TQuestion*> rows[] = {
        { placingFrame.get(), placing.get() },
        { shootingFrame.get(), shooting.get() },
    };
    for (const auto& [frame, question] : rows) {
        SCOPED_TRACE(frame->objectName().toStdString());
        const TSelectAndPlaceForm& form = Load(*frame, *question, true);
        const TRVPicture* answer = AnswerPicture(*frame);
        ASSERT_NE(answer, nullptr);
        ASSERT_FALSE(form.ScrollView->Bitmap().isNull());
        // The same buffer pointer shows that the review picture is the window's bitmap itself. The
        // answer is drawn over it through Overlay, which must be set.
        EXPECT_EQ(answer->Image.constBits(), form.ScrollView->Bitmap().constBits());
        EXPECT_TRUE(answer->Overlay);
        ExpectPlacesShareThePicture(form);
    }
}

// The open button takes the style's measure of its caption in every
// language, and under the built-in Russian table select and place keeps the
// 35 pixels it was designed wider by.
TEST_F(PlacingViewTest, OpenButtonsFitTheirCaptionsInEveryLanguage)
{
    const std::unique_ptr<TQuestion> placing = PlacingQuestion().Build();
    const std::unique_ptr<TQuestion> shooting = ShootingQuestion();
    const auto placingFrame = MakeFrame<TSelectAndPlaceViewFrame>();
    const auto shootingFrame = MakeFrame<TPointAndShootViewFrame>();
    const struct {
        TPlacingViewFrame* Frame;
        TQuestion* Question;
        const char* Key;
        int RussianExtra;
    } rows[] = {
        { placingFrame.get(), placing.get(), "SELECT_AND_PLACE", 35 },
        { shootingFrame.get(), shooting.get(), "POINT_AND_SHOT", 0 },
    };
    for (const QString& language : BuiltInLanguageTitles()) {
        FStore.Store().SetCurrentLanguage(language);
        ASSERT_EQ(FStore.Store().GetCurrentLanguageTitle(), language);
        // The Russian table is the last of the built-in language titles.
        const bool russian = language == BuiltInLanguageTitles().back();
        for (const auto& row : rows) {
            const std::string where = language.toStdString() + " " + row.Key;
            Load(*row.Frame, *row.Question);
            const QPushButton* button = row.Frame->OpenButton();
            ASSERT_NE(button, nullptr) << where;
            EXPECT_EQ(button->text(), LocalizedString(QLatin1String(row.Key))) << where;
            // The button keeps a fixed height of 23 in every language.
            EXPECT_EQ(button->height(), 23) << where;
            ExpectButtonFitsCaptions(*button, { button->text() }, where);
            // The width must be at least the caption's text width plus 10. For select and place
            // under Russian it must be 35 more.
            EXPECT_GE(
                button->width(), GetTextWidthInWindow(button->text(), button) + 10 + (russian ? row.RussianExtra : 0))
                << where;
        }
    }
}

// A workbench of four tools above the four boxes they go in.
QByteArray WorkbenchJpeg()
{
    // Tools are filled circles 60 across at x = 30 + 90i, y = 25. Boxes are dashed squares of the
    // same size at y = 135, on the lower band that starts at y = 110.
    QImage image(QSize(400, 220), QImage::Format_RGB32);
    image.fill(QColor(236, 228, 210));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(0, 110, 400, 110, QColor(200, 214, 226));
    const QColor tools[] = { QColor(200, 60, 50), QColor(60, 130, 60), QColor(50, 80, 170), QColor(190, 140, 30) };
    for (int i = 0; i < 4; ++i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(tools[i]);
        painter.drawEllipse(QRect(30 + 90 * i, 25, 60, 60));
        painter.setPen(QPen(Qt::darkGray, 2, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(30 + 90 * i, 135, 60, 60));
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    return bytes;
}

TEST_F(PlacingViewTest, Screenshot)
{
    // Skipped unless the environment names an output folder, which is created if missing.
    if (qEnvironmentVariableIsEmpty("QOR_SCREENSHOT_DIR"))
        GTEST_SKIP() << "QOR_SCREENSHOT_DIR is not set";
    const QDir folder(qEnvironmentVariable("QOR_SCREENSHOT_DIR"));
    QDir().mkpath(folder.path());
    const auto save = [&](QWidget& widget, const QString& name) {
        // A short wait lets pending paints finish before the grab.
        QTest::qWait(50);
        EXPECT_TRUE(widget.grab().save(folder.filePath(name)));
    };
    // Centres in picture pixels: slot i at x = 60 + 90i, with row 0 for the tools at y = 55 and
    // row 1 for the boxes at y = 165.
    const auto at = [](int slot, int row) { return QPoint(60 + 90 * slot, row == 0 ? 55 : 165); };

    TQuestionBuilder placing(qtSelectAndPlace);
    placing.Complexity(4)
        .Text(Doc(QStringLiteral("Put each tool in the box of its colour.")),
            Doc(QStringLiteral("The boxes follow the order of the tools.")))
        .Picture(2, WorkbenchJpeg());
    // Object i and target i share group 0, and target i names object i as its own.
    for (int i = 0; i < 4; ++i)
        placing.Object(0, { 30 + 90 * i, 25, 90 + 90 * i, 85 });
    for (int i = 0; i < 4; ++i)
        placing.Place(0, { 30 + 90 * i, 135, 90 + 90 * i, 195 }, i);
    const std::unique_ptr<TQuestion> placingQuestion = placing.Build();
    const auto placingFrame = MakeFrame<TSelectAndPlaceViewFrame>();
    TSelectAndPlaceForm& form = Load(*placingFrame, *placingQuestion);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Places tool 0 correctly, then leaves tool 1 mid-drag over box 2 so the screenshot shows both
    // markers.
    Drag(form, at(0, 0), at(0, 1));
    QWidget* viewport = form.ScrollView->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, ViewPoint(form, at(1, 0)));
    QTest::mouseMove(viewport, ViewPoint(form, at(2, 1)));
    ASSERT_TRUE(form.SourceMarkerLayer()->Visible());
    ASSERT_TRUE(form.TargetMarkerLayer()->Visible());
    save(form, QStringLiteral("select-and-place-drag.png"));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, ViewPoint(form, at(2, 1)));
    form.hide();
    // Reloaded as finished, the frame shows the review with the answer picture.
    Load(*placingFrame, *placingQuestion, true);
    save(*placingFrame, QStringLiteral("select-and-place-answer.png"));

    const std::unique_ptr<TQuestion> shootingQuestion
        = TQuestionBuilder(qtPointAndShoot)
              .Complexity(4)
              .Text(Doc(QStringLiteral("Click the blue tool.")), Doc(QStringLiteral("It is the third.")))
              .Picture(2, WorkbenchJpeg())
              .AnswerRect({ 210, 25, 270, 85 })
              .Build();
    const auto shootingFrame = MakeFrame<TPointAndShootViewFrame>();
    TSelectAndPlaceForm& aiming = Load(*shootingFrame, *shootingQuestion);
    aiming.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&aiming));
    // The aim at (150, 60) lies on the second tool, outside the answer rectangle around the third.
    QTest::mouseClick(aiming.ScrollView->viewport(), Qt::LeftButton, {}, ViewPoint(aiming, QPoint(150, 60)));
    save(aiming, QStringLiteral("point-and-shoot-aim.png"));
    aiming.hide();
    Load(*shootingFrame, *shootingQuestion, true);
    save(*shootingFrame, QStringLiteral("point-and-shoot-answer.png"));
}

} // namespace
