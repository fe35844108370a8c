/*
 * Tests TLayerCollection's stacking order and hit testing, along with TScrollView32's painting,
 * repaint regions, bitmap handover and mouse mapping. Layers carry integer tags, so order and hits
 * are compared as plain numbers. Hit tests scan for the last visible layer whose rectangle holds
 * the point. TShownView builds a shown view with a centred picture and a paint-recording event
 * filter, and every table row builds a fresh one so that no repaint from one row leaks into the
 * next. Coordinates are checked in picture pixels and in viewport pixels, which differ by the
 * centring offset and the scroll position.
 */
#include "platform/layers/Layers.h"
#include "platform/layers/ScrollView32.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace {

// The tag is the only identity the assertions use, so each layer in a fixture gets a distinct one.
template <typename T> T* AddLayer(TLayerCollection& layers, const QRect& location, int tag)
{
    T* layer = layers.Add<T>();
    layer->SetLocation(location);
    layer->SetTag(tag);
    return layer;
}

// Lists tags in collection order, index 0 first; the tests show that later entries are drawn and
// hit above earlier ones.
std::vector<int> Tags(const TLayerCollection& layers)
{
    std::vector<int> tags;
    for (int i = 0; i < layers.Count(); ++i)
        tags.push_back(layers.Items(i)->Tag());
    return tags;
}

// Yields nullopt when FindLayerAtPos finds no layer, so a miss and a hit compare directly with the
// rows' expected tags.
std::optional<int> TagAt(const TLayerCollection& layers, const QPoint& point)
{
    const TPositionedLayer* layer = layers.FindLayerAtPos(point);
    return layer ? std::optional<int>(layer->Tag()) : std::nullopt;
}

// Two overlapping areas, a hidden cover over everything, a marker on top and
// two layers whose locations hold nothing.
struct TStackedLayers
{
    TLayerCollection Layers;
    // Covers x and y from 10 to 49; the right and bottom edges at 50 are outside.
    TPositionedLayer* Lower = AddLayer<TBitmapLayer>(Layers, QRect(10, 10, 40, 40), 0);
    // Overlaps Lower from 30 to 49 on both axes and, being added later, wins there.
    TPositionedLayer* Upper = AddLayer<TPositionedLayer>(Layers, QRect(30, 30, 40, 40), 1);
    // Spans everything but is hidden in the constructor, so it only shows that hidden layers are
    // skipped.
    TPositionedLayer* Hidden = AddLayer<TPositionedLayer>(Layers, QRect(0, 0, 200, 200), 2);
    // Its corners are given in reverse, leaving a rectangle with negative width and height that
    // holds no point, not even 110,110.
    TPositionedLayer* Flipped = AddLayer<TPositionedLayer>(Layers, QRect(QPoint(120, 120), QPoint(100, 100)), 3);
    // A zero-size location at the origin, so the point 0,0 finds nothing.
    TPositionedLayer* Hover = AddLayer<TPositionedLayer>(Layers, QRect(0, 0, 0, 0), -7);
    // Added last, so it sits above Upper at 65,65.
    TPositionedLayer* Marker = AddLayer<TPositionedLayer>(Layers, QRect(60, 60, 20, 20), -4);

    // Hidden must be invisible before any test runs a hit test.
    TStackedLayers() { Hidden->SetVisible(false); }
};

// Each row names its point; a nullopt tag means no visible layer holds that point.
TEST(Layers, FindsTheTopmostVisibleLayerUnderAPoint)
{
    const struct
    {
        const char* Name;
        QPoint Point;
        std::optional<int> Tag;
    } rows[] = {
        { "inside the lower area only", { 15, 15 }, 0 },
        { "last pixel of the lower area", { 49, 29 }, 0 },
        { "right edge is outside", { 50, 15 }, std::nullopt },
        { "bottom edge is outside", { 15, 50 }, std::nullopt },
        { "overlap: the later layer wins", { 35, 35 }, 1 },
        { "a marker above an area", { 65, 65 }, -4 },
        { "under a hidden layer only", { 150, 150 }, std::nullopt },
        { "in a flipped rectangle", { 110, 110 }, std::nullopt },
        { "on an empty location", { 0, 0 }, std::nullopt },
        { "outside everything", { -1, -1 }, std::nullopt },
    };
    const TStackedLayers stack;
    for (const auto& row : rows)
        EXPECT_EQ(TagAt(stack.Layers, row.Point), row.Tag) << row.Name;
}

// BringToFront moves Lower to the end of the list, so it now wins the overlap at 35,35.
TEST(Layers, BringToFrontVisibilityAndDeleteChangeTheHit)
{
    TStackedLayers stack;
    stack.Lower->BringToFront();
    EXPECT_EQ(Tags(stack.Layers), (std::vector<int> { 1, 2, 3, -7, -4, 0 }));
    EXPECT_EQ(TagAt(stack.Layers, { 35, 35 }), 0);

    stack.Marker->SetVisible(false);
    // With Marker hidden, Upper (30 to 69) is the top visible layer at 65,65.
    EXPECT_EQ(TagAt(stack.Layers, { 65, 65 }), 1);
    stack.Hidden->SetVisible(true);
    // Hidden now follows Upper in the list (order 1, 2, 3, -7, -4, 0), so it takes 65,65.
    EXPECT_EQ(TagAt(stack.Layers, { 65, 65 }), 2);

    // Only Hidden covered 150,150, so after Delete that point finds nothing.
    stack.Layers.Delete(stack.Hidden);
    EXPECT_EQ(Tags(stack.Layers), (std::vector<int> { 1, 3, -7, -4, 0 }));
    EXPECT_EQ(TagAt(stack.Layers, { 150, 150 }), std::nullopt);
    stack.Layers.Clear();
    EXPECT_EQ(stack.Layers.Count(), 0);
    EXPECT_EQ(stack.Layers.FindLayerAtPos({ 35, 35 }), nullptr);
}

// Records what each paint of the view's viewport covered.
class TPaintSpy : public QObject
{
public:
    // The union of every paint event's region since the last Reset.
    QRegion Painted;
    int Paints = 0;

    void Reset()
    {
        Painted = QRegion();
        Paints = 0;
    }

protected:
    // Returns false so the viewport still paints; the spy only watches.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            Painted += static_cast<QPaintEvent*>(event)->region();
            ++Paints;
        }
        return false;
    }
};

// Builds failure text from a region's rectangles, or "nothing" when it is empty.
std::string Describe(const QRegion& region)
{
    std::string text;
    for (const QRect& rect : region)
        text += QStringLiteral("(%1,%2 %3x%4)")
                    .arg(rect.x())
                    .arg(rect.y())
                    .arg(rect.width())
                    .arg(rect.height())
                    .toStdString();
    return text.empty() ? "nothing" : text;
}

// A solid colour, so a pixel read from a grab tells the picture apart from the background and the
// layers.
QImage Picture(const QSize& size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    return picture;
}

// A 200 x 100 picture centred in a 300 x 200 view: picture pixels sit 50
// pixels right and down of the viewport's. Two areas with paint hooks that
// record their rectangles, and a bitmap layer.
struct TShownView
{
    TPaintSpy Spy;
    // One entry per paint-hook call: the layer's tag and the rectangle handed to the hook, in
    // viewport pixels.
    std::vector<std::pair<int, QRect>> Hooked;
    TScrollView32 View;
    TPositionedLayer* Area = nullptr;
    TPositionedLayer* Far = nullptr;
    TBitmapLayer* Image = nullptr;

    TShownView()
    {
        // With no frame and no scroll bars the viewport is exactly 300 x 200, so the centring
        // offset is exactly (300-200)/2 = 50 and (200-100)/2 = 50.
        View.setFrameShape(QFrame::NoFrame);
        View.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        View.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        View.resize(300, 200);
        View.SetBitmap(Picture({ 200, 100 }));
        const TLayerPaintEvent hook
            = [this](TPositionedLayer& layer, QPainter&, const QRect& rect) { Hooked.emplace_back(layer.Tag(), rect); };
        // Sits at 10,10 in picture pixels, that is 60,60 in the viewport.
        Area = AddLayer<TPositionedLayer>(View.Layers(), QRect(10, 10, 20, 20), 0);
        Area->SetOnPaint(hook);
        Far = AddLayer<TPositionedLayer>(View.Layers(), QRect(150, 60, 20, 20), 1);
        Far->SetOnPaint(hook);
        // Added after Far, so where the two overlap the bitmap is drawn on top.
        Image = AddLayer<TBitmapLayer>(View.Layers(), QRect(100, 10, 30, 30), 2);
        QImage bitmap(30, 30, QImage::Format_ARGB32);
        bitmap.fill(Qt::yellow);
        Image->SetBitmap(bitmap);
        View.show();
    }

    // Runs queued events, among them pending repaints, so the spy sees them before the test
    // checks.
    static void Settle() { QCoreApplication::processEvents(); }

    // Settles first so that the paints of the first show are not counted, then starts recording
    // from an empty state.
    void StartSpying()
    {
        Settle();
        View.viewport()->installEventFilter(&Spy);
        Spy.Reset();
        Hooked.clear();
    }
};

// Expected regions are in viewport pixels: each picture rectangle is moved by 50,50.
TEST(ScrollView32, RepaintsOnlyTheRectanglesThatChanged)
{
    const struct
    {
        const char* Name;
        std::function<void(TShownView&)> Change;
        QRegion Expected;
        std::vector<std::pair<int, QRect>> Hooked;
    } rows[] = {
        { "moving an area repaints where it was and where it is",
            [](TShownView& v) {
                // From 10,10 to 20,60 in the picture, that is 60,60 and 70,110 in the viewport;
                // the hook is called only for the new place.
                v.Area->SetLocation({ 20, 60, 20, 20 });
            },
            QRegion(60, 60, 20, 20) + QRegion(70, 110, 20, 20), { { 0, { 70, 110, 20, 20 } } } },
        { "hiding an area repaints its rectangle", [](TShownView& v) { v.Area->SetVisible(false); },
            QRegion(60, 60, 20, 20), {} },
        { "bringing to front repaints the layer", [](TShownView& v) { v.Area->BringToFront(); },
            QRegion(60, 60, 20, 20), { { 0, { 60, 60, 20, 20 } } } },
        { "a changed hook's drawing repaints the layer", [](TShownView& v) { v.Far->Changed(); },
            QRegion(200, 110, 20, 20), { { 1, { 200, 110, 20, 20 } } } },
        { "a new bitmap repaints the bitmap layer",
            [](TShownView& v) {
                v.Image->SetBitmap(Picture({ 30, 30 }));
            },
            QRegion(150, 60, 30, 30), {} },
        { "moving a hidden layer repaints nothing",
            [](TShownView& v) {
                // The hide's own repaint is settled and forgotten first, so the row checks only
                // the move of an already hidden layer.
                v.Area->SetVisible(false);
                v.Settle();
                v.Spy.Reset();
                v.Area->SetLocation({ 0, 0, 5, 5 });
            },
            QRegion(), {} },
        { "deleting a layer repaints its rectangle", [](TShownView& v) { v.View.Layers().Delete(v.Far); },
            QRegion(200, 110, 20, 20), {} },
        { "changes inside an update repaint at its end",
            [](TShownView& v) {
                // Nothing may paint while the update is open, even after a settle; EndUpdate
                // repaints the old place, the new place and Far together.
                v.View.BeginUpdate();
                v.Area->SetLocation({ 10, 40, 20, 20 });
                v.Far->Changed();
                v.Settle();
                EXPECT_EQ(v.Spy.Paints, 0);
                v.View.EndUpdate();
            },
            QRegion(60, 60, 20, 20) + QRegion(60, 90, 20, 20) + QRegion(200, 110, 20, 20),
            { { 0, { 60, 90, 20, 20 } }, { 1, { 200, 110, 20, 20 } } } },
    };
    for (const auto& row : rows) {
        TShownView shown;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.View));
        shown.StartSpying();
        row.Change(shown);
        shown.Settle();
        // An empty symmetric difference means the painted region is exactly the expected one, so
        // painting too much fails as well.
        EXPECT_TRUE(shown.Spy.Painted.xored(row.Expected).isEmpty())
            << row.Name << ": painted " << Describe(shown.Spy.Painted) << ", expected " << Describe(row.Expected);
        EXPECT_EQ(shown.Hooked, row.Hooked) << row.Name;
    }
}

TEST(ScrollView32, PaintsThePictureAndTheLayersInOrder)
{
    TShownView shown;
    // Fills its rectangle red, so a grabbed pixel shows whether Far's hook drew there.
    shown.Far->SetOnPaint(
        [](TPositionedLayer&, QPainter& buffer, const QRect& rect) { buffer.fillRect(rect, QColor(255, 0, 0)); });
    // Spans 160 to 199 by 70 to 79 in the viewport and overlaps Image (150 to 179 by 60 to 89)
    // around 165,75.
    shown.Far->SetLocation({ 110, 20, 40, 10 });
    const QImage painted = shown.View.viewport()->grab().toImage();
    // 10,10 lies left of and above the picture, so the background shows there.
    EXPECT_EQ(painted.pixelColor(10, 10), shown.View.palette().color(QPalette::Button)) << "around the picture";
    EXPECT_EQ(painted.pixelColor(55, 55), QColor(Qt::darkCyan)) << "the picture";
    EXPECT_EQ(painted.pixelColor(165, 75), QColor(Qt::yellow)) << "the bitmap layer above the hook's";
    EXPECT_EQ(painted.pixelColor(185, 75), QColor(255, 0, 0)) << "the hook's layer beside it";
    shown.Far->BringToFront();
    EXPECT_EQ(shown.View.viewport()->grab().toImage().pixelColor(165, 75), QColor(255, 0, 0)) << "brought to front";
}

// A large picture is held once: handed over, the decoded image becomes the
// view's bitmap where it lies, and the layers showing parts of it share it.
TEST(ScrollView32, AHandedOverPictureIsKeptWithoutACopy)
{
    // Both input formats must end in the same premultiplied format, still on the decoded image's
    // own pixels.
    for (const QImage::Format format : { QImage::Format_RGB32, QImage::Format_ARGB32 }) {
        SCOPED_TRACE(format);
        QImage decoded(64, 48, format);
        decoded.fill(Qt::darkCyan);
        const uchar* const pixels = decoded.constBits();
        TScrollView32 view;
        // The image is moved in; the test expects the view's bitmap to keep the very same pixel
        // storage.
        view.SetBitmap(std::move(decoded));
        EXPECT_EQ(view.Bitmap().format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(view.Bitmap().constBits(), pixels);
        EXPECT_EQ(view.Bitmap().pixelColor(5, 5), QColor(Qt::darkCyan));
        auto* part = view.Layers().Add<TBitmapLayer>();
        // A layer given a part of the view's bitmap is expected to use that same storage too.
        part->SetBitmap(view.Bitmap(), QRect(8, 8, 16, 16));
        EXPECT_EQ(part->Bitmap().constBits(), pixels);
    }
}

QPoint SendMouse(TScrollView32& view, QEvent::Type type, Qt::MouseButton button, const QPoint& viewportPoint)
{
    // A press carries its button as held, a release carries none, and the move here passes
    // NoButton.
    QMouseEvent event(type, viewportPoint, view.viewport()->mapToGlobal(viewportPoint), button,
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &event);
    return viewportPoint;
}

// Layer 0 spans -50 to 19 by 0 to 19 and layer 1 spans 110 to 119 by 60 to 69, both in picture
// pixels. A 400 x 300 picture fills the 200 x 150 viewport, so scrolling by 100,50 maps 15,15 to
// 115,65, inside layer 1. A 100 x 50 picture is centred at an offset of 50,50, so 130,90 maps to
// 80,40, and 10,60 maps to -40,10, which still hits layer 0 outside the picture.
TEST(ScrollView32, MouseEventsComeInPicturePixelsWithTheLayerUnderThePointer)
{
    const struct
    {
        const char* Name;
        QSize Picture;
        QPoint Scrolled;
        QPoint ViewportPoint;
        QPoint PicturePoint;
        std::optional<int> Tag;
    } rows[] = {
        { "a larger picture, not scrolled", { 400, 300 }, { 0, 0 }, { 15, 15 }, { 15, 15 }, 0 },
        { "a larger picture, scrolled", { 400, 300 }, { 100, 50 }, { 15, 15 }, { 115, 65 }, 1 },
        { "scrolled off the layer", { 400, 300 }, { 100, 50 }, { 0, 0 }, { 100, 50 }, std::nullopt },
        { "a smaller picture is centred", { 100, 50 }, { 0, 0 }, { 130, 90 }, { 80, 40 }, std::nullopt },
        { "a smaller picture, left of it", { 100, 50 }, { 0, 0 }, { 10, 60 }, { -40, 10 }, 0 },
    };
    for (const auto& row : rows) {
        TScrollView32 view;
        view.setFrameShape(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(200, 150);
        view.SetBitmap(Picture(row.Picture));
        view.show();
        AddLayer<TPositionedLayer>(view.Layers(), QRect(-50, 0, 70, 20), 0);
        AddLayer<TPositionedLayer>(view.Layers(), QRect(110, 60, 10, 10), 1);
        view.horizontalScrollBar()->setValue(row.Scrolled.x());
        view.verticalScrollBar()->setValue(row.Scrolled.y());
        // Checks the mapping on its own before the signals that carry the same point.
        EXPECT_EQ(view.ControlToBitmap(row.ViewportPoint), row.PicturePoint) << row.Name;

        QSignalSpy downs(&view, &TScrollView32::MouseDown);
        QSignalSpy moves(&view, &TScrollView32::MouseMove);
        QSignalSpy ups(&view, &TScrollView32::MouseUp);
        // The signal's layer argument holds a TPositionedLayer pointer, null when nothing is under
        // the pointer.
        const auto tagOf = [](const QVariant& layer) {
            const auto* hit = layer.value<TPositionedLayer*>();
            return hit ? std::optional<int>(hit->Tag()) : std::nullopt;
        };
        SendMouse(view, QEvent::MouseButtonPress, Qt::RightButton, row.ViewportPoint);
        SendMouse(view, QEvent::MouseMove, Qt::NoButton, row.ViewportPoint);
        SendMouse(view, QEvent::MouseButtonRelease, Qt::RightButton, row.ViewportPoint);
        ASSERT_EQ(downs.size(), 1) << row.Name;
        ASSERT_EQ(moves.size(), 1) << row.Name;
        ASSERT_EQ(ups.size(), 1) << row.Name;
        EXPECT_EQ(downs[0][0].value<Qt::MouseButton>(), Qt::RightButton) << row.Name;
        EXPECT_EQ(downs[0][1].toPoint(), row.PicturePoint) << row.Name;
        EXPECT_EQ(tagOf(downs[0][2]), row.Tag) << row.Name;
        EXPECT_EQ(moves[0][0].toPoint(), row.PicturePoint) << row.Name;
        EXPECT_EQ(tagOf(moves[0][1]), row.Tag) << row.Name;
        EXPECT_EQ(ups[0][0].value<Qt::MouseButton>(), Qt::RightButton) << row.Name;
        EXPECT_EQ(ups[0][1].toPoint(), row.PicturePoint) << row.Name;
        EXPECT_EQ(tagOf(ups[0][2]), row.Tag) << row.Name;
    }
}

// A bare Leave event on the viewport is enough to emit MouseLeave once.
TEST(ScrollView32, LeavingTheViewIsReported)
{
    TScrollView32 view;
    QSignalSpy leaves(&view, &TScrollView32::MouseLeave);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(view.viewport(), &leave);
    EXPECT_EQ(leaves.size(), 1);
}

} // namespace
