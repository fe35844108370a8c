/*
 * Shows a hot-area question as a picture in a scroll view, with one positioned layer for each
 * rectangular area and one hover layer that shades the area under the pointer. AddQuestionBody
 * decodes the picture, adds the area layers in question order and sets which areas belong to the
 * answer. Each area layer's tag is its index in FObjectPlaceList, and the paint and mouse handlers
 * find the area through that tag. While the answer is hidden, a left click toggles an area's mark.
 * Scoring, saving and restoring walk the marks in the same order. The picture's bytes are kept so
 * that a released picture can be decoded again.
 */
#include "HotAreaViewFrameUnit.h"

#include "examdoc/ImageQuestionState.h"
#include "examdoc/PictureDecoder.h"
#include "foundation/QorClientLocalizationStore.h"
#include "platform/layers/ScrollView32.h"
#include "platform/richtext/RichView.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Tag of the hover layer. It is negative, so it never equals an area index (areas are tagged from
// 0 upward), and the painter and the click handler never take it for an area.
constexpr int kHoverLayerTag = -7;
// Place type given to every area loaded from the question.
constexpr int kAreaPlaceType = 3;
// Paragraph and text styles for the picture, or the fallback text, that AddCorrectAnswer puts in
// the answer cell.
constexpr int kAnswerPictureParaStyle = 8;
constexpr int kAnswerTextStyle = 7;

// Translucent black fills: a light one (alpha 30) under the pointer and a darker one (alpha 60) on
// a marked area. Outlines use alpha 40, and the right areas in the review get green at alpha 60.
constexpr QColor kHoverFill(0, 0, 0, 30);
constexpr QColor kCheckedFill(0, 0, 0, 60);
constexpr QColor kAreaOutline(0, 0, 0, 40);
constexpr QColor kRightFill(0, 127, 0, 60);

// An area's rectangle as a layer location, kept within reach as the placing
// views' places are; a flipped or empty one holds no point.
QRect AreaLocation(const TQuestionRect& area)
{
    // The area mapped to picture pixels. An empty or flipped rectangle becomes a null one, so its
    // layer is given no location.
    const QRect location = PictureRect(area);
    return location.isEmpty() ? QRect() : location;
}

// An area is shaded inside the closed outline through its corners (the last
// column and row are the outline's) and outlined along it, every pixel once.
// Filled rectangles give the same pixels as the polygon and its translucent
// outline at a fraction of the cost (the raster engine's translucent
// cosmetic pen alone made loading a hundred areas miss a frame). In an area
// under three pixels across, where that pen goes over some pixels twice,
// every outline pixel is blended once.
void PaintArea(QPainter& painter, const QRect& rect, const QColor& fill, bool outline)
{
    // The fill leaves out the last column and row: for a 10 by 10 area at (0,0) it covers 9 by 9
    // pixels from the origin. A fill with zero alpha, such as Qt::transparent, is skipped.
    if (fill.alpha() > 0)
        painter.fillRect(QRect(rect.topLeft(), rect.size() - QSize(1, 1)), fill);
    if (!outline)
        return;
    // The top row is painted first. The bottom row follows only when it is a different row, and
    // the side columns only cover the rows between. For 10 by 10 that makes 10 + 10 + 8 + 8 = 36
    // outline pixels, none painted twice.
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), kAreaOutline);
    if (rect.height() > 1)
        painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), kAreaOutline);
    if (rect.height() > 2) {
        painter.fillRect(QRect(rect.left(), rect.top() + 1, 1, rect.height() - 2), kAreaOutline);
        // With a width of one, the right column is the left one and is not painted again.
        if (rect.width() > 1)
            painter.fillRect(QRect(rect.right(), rect.top() + 1, 1, rect.height() - 2), kAreaOutline);
    }
}

} // namespace

THotAreaViewFrame::THotAreaViewFrame(QWidget* AOwner)
    : TSplitterViewFrame(AOwner)
{
    setObjectName(QStringLiteral("HotAreaViewFrame"));
    resize(584, 455);
}

THotAreaViewFrame::~THotAreaViewFrame() = default;

void THotAreaViewFrame::CreateControls()
{
    // The base creates AnswerArea, which becomes the scroll view's parent, so the base has to run
    // first.
    TSplitterViewFrame::CreateControls();
    ScrollView = new TScrollView32(AnswerArea);
    ScrollView->setObjectName(QStringLiteral("ScrollView"));
    ScrollView->SetColor(clBtnFace);
    ScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollView->setFrameShape(QFrame::Box);
    ScrollView->setFrameShadow(QFrame::Plain);
    auto* layout = new QVBoxLayout(AnswerArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ScrollView);
    // The scroll view reports pointer events together with the layer under the pointer, and these
    // four handlers turn them into marking and hovering.
    connect(ScrollView, &TScrollView32::MouseDown, this, &THotAreaViewFrame::ScrollViewMouseDown);
    connect(ScrollView, &TScrollView32::MouseMove, this, &THotAreaViewFrame::ScrollViewMouseMove);
    connect(ScrollView, &TScrollView32::MouseUp, this, &THotAreaViewFrame::ScrollViewMouseUp);
    connect(ScrollView, &TScrollView32::MouseLeave, this, &THotAreaViewFrame::ScrollViewMouseLeave);
}

void THotAreaViewFrame::Clear()
{
    TSplitterViewFrame::Clear();
    // The places are dropped before the layers are cleared, so no place is left pointing at a
    // cleared layer. The update bracket makes the whole clearing a single repaint.
    FObjectPlaceList.clear();
    ScrollView->BeginUpdate();
    ScrollView->Layers().Clear();
    ScrollView->SetBitmap(QImage());
    ScrollView->SetEmptyText({});
    ScrollView->EndUpdate();
    FScale = {};
    FPictureBytes.clear();
    FImageType = 0;
    FPictureReleased = false;
    // The hover layer went with the cleared layers. A new one is made only when a picture next
    // loads.
    FHotAreaHoverLayer = nullptr;
}

void THotAreaViewFrame::AddQuestionBody(TQuestion& AQuestion)
{
    auto& question = QuestionAs<TImageQuestion>(AQuestion);
    // The picture is loaded first because it sets FScale, which places the areas, and it makes the
    // hover layer. The answer flags come last because they are laid on the places made just
    // before.
    LoadBackgroundImage(question.BackgroundImage(), question.ImageType());
    LoadObjectPlacesData(question.GetHotAreas());
    StoreCorrectAnswerData(question.GetHotAreaAnswer());
    FWasActivity = false;
}

void THotAreaViewFrame::LoadBackgroundImage(TMemoryStream& APicture, uint8_t AImageType)
{
    // The raw block and its type are kept for RestorePictures.
    FPictureBytes = APicture.Bytes();
    FImageType = AImageType;
    TQuestionPicture picture = DecodeQuestionPicture(FPictureBytes, AImageType);
    // A decoding problem is logged. When no image results, the view shows the localized
    // empty-picture text instead.
    if (!picture.Problem.isEmpty())
        qWarning("%s", qUtf8Printable(picture.Problem));
    FScale = picture.Scale;
    ScrollView->SetEmptyText(
        picture.Image.isNull() ? LocalizedString(QStringLiteral("PICTURE_CANNOT_BE_SHOWN")) : QString());
    ScrollView->SetBitmap(std::move(picture.Image));
    // Without a picture no hover layer is made, so FHotAreaHoverLayer stays null and the hover
    // handlers return early.
    if (!ScrollView->Bitmap().isNull())
        CreateHoverLayer();
}

bool THotAreaViewFrame::ReleasePictures()
{
    // There is nothing to release when the picture is already released or none is shown. The flag
    // lets AddCorrectAnswer and RestorePictures tell a picture set aside on purpose from one that
    // failed to load.
    if (FPictureReleased || ScrollView->Bitmap().isNull())
        return false;
    ScrollView->SetBitmap(QImage());
    FPictureReleased = true;
    return true;
}

bool THotAreaViewFrame::RestorePictures()
{
    // Only a picture that this frame released is decoded again, from the kept bytes.
    if (!FPictureReleased)
        return false;
    FPictureReleased = false;
    ScrollView->SetBitmap(DecodeQuestionPicture(FPictureBytes, FImageType).Image);
    // The block decoded before: only a failing allocation can tell
    // otherwise, and then the view says so as for any picture not shown.
    if (ScrollView->Bitmap().isNull())
        ScrollView->SetEmptyText(LocalizedString(QStringLiteral("PICTURE_CANNOT_BE_SHOWN")));
    return true;
}

void THotAreaViewFrame::CreateHoverLayer()
{
    // Tagged with kHoverLayerTag, so ObjectPlaceLayerPaint gives it the hover fill and no outline.
    FHotAreaHoverLayer = ScrollView->Layers().Add<TPositionedLayer>();
    FHotAreaHoverLayer->SetTag(kHoverLayerTag);
    FHotAreaHoverLayer->SetOnPaint([this](TPositionedLayer& layer, QPainter& buffer, const QRect& rect) {
        ObjectPlaceLayerPaint(layer, buffer, rect);
    });
}

void THotAreaViewFrame::LoadObjectPlacesData(const std::vector<TQuestionRect>& AAreas)
{
    for (const TQuestionRect& area : AAreas)
        AddObjectPlace(kAreaPlaceType, area);
}

void THotAreaViewFrame::AddObjectPlace(int APlaceType, const TQuestionRect& ARect)
{
    TPositionedLayer* layer = ScrollView->Layers().Add<TPositionedLayer>();
    // FScale maps the area's location from picture pixels to the shown picture's coordinates, in
    // which the layers are placed.
    layer->SetLocation(FScale.ToShown(AreaLocation(ARect)));
    auto place = std::make_unique<TObjectPlace>();
    // The index is the count before the push, so areas are numbered 0, 1, 2 in question order and
    // each tag equals the area's position in FObjectPlaceList.
    place->Index = ObjectPlaceCount();
    place->ImageLayer = layer;
    place->PlaceType = APlaceType;
    layer->SetTag(place->Index);
    layer->SetOnPaint([this](TPositionedLayer& painted, QPainter& buffer, const QRect& rect) {
        ObjectPlaceLayerPaint(painted, buffer, rect);
    });
    FObjectPlaceList.push_back(std::move(place));
}

void THotAreaViewFrame::StoreCorrectAnswerData(const TBoolArray& AAnswer)
{
    // RightAreas sizes the answer to the areas loaded, and each flag lands on the area with the
    // same index.
    const TBoolArray right = RightAreas(FObjectPlaceList.size(), AAnswer);
    for (size_t i = 0; i < right.size(); ++i)
        FObjectPlaceList[i]->RightChecked = right[i];
}

THotAreaViewFrame::TObjectPlace& THotAreaViewFrame::GetObjectPlace(int AIndex) const
{
    // Negative and too-large indices throw instead of reading past the list.
    if (AIndex < 0 || AIndex >= ObjectPlaceCount())
        throw ERangeError();
    return *FObjectPlaceList[size_t(AIndex)];
}

void THotAreaViewFrame::ObjectPlaceLayerPaint(TPositionedLayer& ALayer, QPainter& ABuffer, const QRect& ARect) const
{
    // The hover layer gets a plain fill. A tag outside the areas paints nothing.
    if (ALayer.Tag() == kHoverLayerTag) {
        PaintArea(ABuffer, ARect, kHoverFill, false);
        return;
    }
    if (ALayer.Tag() < 0 || ALayer.Tag() >= ObjectPlaceCount())
        return;
    const bool checked = FObjectPlaceList[size_t(ALayer.Tag())]->Checked;
    // An unmarked area is only outlined. A marked one is shaded as well.
    PaintArea(ABuffer, ARect, checked ? kCheckedFill : Qt::transparent, true);
}

TRVPictureOverlay THotAreaViewFrame::AnswerOverlay() const
{
    // The locations are copied into the painter, so it does not read the layers that Clear
    // removes. Empty locations are left out.
    std::vector<std::pair<QRect, bool>> areas;
    for (const std::unique_ptr<TObjectPlace>& place : FObjectPlaceList) {
        const QRect location = place->ImageLayer->Location();
        if (!location.isEmpty())
            areas.emplace_back(location, place->RightChecked);
    }
    // The image argument is unused because the locations are already in the coordinates of the
    // shown picture, which is the picture drawn under the overlay.
    return [areas = std::move(areas)](QPainter& painter, const QImage&) {
        for (const auto& [location, right] : areas)
            PaintArea(painter, location, right ? kRightFill : Qt::transparent, true);
    };
}

// With a picture shown, the answer cell gets it with AnswerOverlay drawn on top. With no picture
// it gets the localized text. With the picture released, it gets neither.
void THotAreaViewFrame::AddCorrectAnswer(TRVTableCell& ACell, TMemoryStream& /*AAnswerData*/)
{
    // The view's own picture, shared, with the answer drawn over it.
    if (!ScrollView->Bitmap().isNull())
        ACell.Document.AddOverlaidPicture(QStringLiteral("AnswerPicture"), ScrollView->Bitmap(), AnswerOverlay(),
            kAnswerPictureParaStyle, TRVVAlign::rvvaBaseline);
    else if (!FPictureReleased)
        ACell.Document.AddNL(LocalizedString(QStringLiteral("PICTURE_CANNOT_BE_SHOWN")), kAnswerTextStyle, 0);
}

bool THotAreaViewFrame::PictureTakesPointer() const
{
    // Marking and hovering work only while the answer is hidden and a picture is shown, so a
    // released picture takes no clicks.
    return !AnswerIsVisible() && !ScrollView->Bitmap().isNull();
}

void THotAreaViewFrame::ScrollViewMouseDown(
    Qt::MouseButton AButton, const QPoint& /*APoint*/, TPositionedLayer* ALayer)
{
    // Only a left click on an area layer counts. The hover layer's negative tag and any tag beyond
    // the areas are refused.
    if (!PictureTakesPointer() || AButton != Qt::LeftButton || !ALayer || ALayer->Tag() < 0
        || ALayer->Tag() >= ObjectPlaceCount())
        return;
    TObjectPlace& place = *FObjectPlaceList[size_t(ALayer->Tag())];
    ScrollView->BeginUpdate();
    // The mark is toggled and that one layer repainted within a single update. FWasActivity
    // records that the candidate acted, and the review strings read it.
    place.Checked = !place.Checked;
    place.ImageLayer->Changed();
    ScrollView->EndUpdate();
    FWasActivity = true;
}

void THotAreaViewFrame::ScrollViewMouseMove(const QPoint& /*APoint*/, TPositionedLayer* ALayer)
{
    if (!PictureTakesPointer() || !FHotAreaHoverLayer)
        return;
    // The hover layer takes the location of the layer under the pointer, or an empty rectangle,
    // which hides it, when there is no layer.
    FHotAreaHoverLayer->SetLocation(ALayer ? ALayer->Location() : QRect());
}

void THotAreaViewFrame::ScrollViewMouseUp(
    Qt::MouseButton AButton, const QPoint& /*APoint*/, TPositionedLayer* /*ALayer*/)
{
    // When the right button is released, any widget holding the mouse grab lets it go.
    if (!PictureTakesPointer() || AButton != Qt::RightButton)
        return;
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
}

void THotAreaViewFrame::ScrollViewMouseLeave()
{
    if (!PictureTakesPointer() || !FHotAreaHoverLayer)
        return;
    // Leaving the view hides the hover shade.
    FHotAreaHoverLayer->SetLocation(QRect());
}

int32_t THotAreaViewFrame::GetUserScore() const
{
    // The marked and right flags are collected in place order, so HotAreaScore compares them area
    // by area and weights the result by the question's complexity level.
    TBoolArray checked;
    TBoolArray right;
    for (const std::unique_ptr<TObjectPlace>& place : FObjectPlaceList) {
        checked.push_back(place->Checked);
        right.push_back(place->RightChecked);
    }
    return HotAreaScore(checked, right, ComplexityLevel());
}

QString THotAreaViewFrame::GetReviewString() const
{
    // Both review strings depend only on whether the candidate clicked at all, not on which areas.
    return ImageQuestionReviewString(qtHotArea, FWasActivity);
}

QString THotAreaViewFrame::GetUserResponseForReview() const
{
    return ImageQuestionResponseForReview(qtHotArea, FWasActivity);
}

void THotAreaViewFrame::SaveState(TStream* ADestStream)
{
    // Nothing is written without a stream or a loaded question. The base's state is written first,
    // then the marks and the activity flag.
    if (!ADestStream || !QuestionIsLoaded())
        return;
    TViewFrame::SaveState(ADestStream);
    THotAreaState state;
    for (const std::unique_ptr<TObjectPlace>& place : FObjectPlaceList)
        state.Checked.push_back(place->Checked);
    state.WasActivity = FWasActivity;
    WriteHotAreaState(state, *ADestStream);
}

void THotAreaViewFrame::LoadState(TStream& ASourceStream)
{
    // An empty stream, or one that does not read as hot-area state, leaves the current marks
    // unchanged.
    if (ASourceStream.Size() == 0)
        return;
    const std::optional<THotAreaState> state = ReadHotAreaState(ASourceStream);
    if (!state)
        return;
    // RestoreHotAreaMarks sizes the saved marks to the areas loaded, so each mark goes to the area
    // with the same index.
    const TBoolArray marks = RestoreHotAreaMarks(FObjectPlaceList.size(), state->Checked);
    ScrollView->BeginUpdate();
    for (size_t i = 0; i < marks.size(); ++i) {
        FObjectPlaceList[i]->Checked = marks[i];
        FObjectPlaceList[i]->ImageLayer->Changed();
    }
    ScrollView->EndUpdate();
    FWasActivity = state->WasActivity;
}

void THotAreaViewFrame::Reset()
{
    // Every mark is cleared and repainted within one update, and the activity flag is dropped, so
    // the review strings read as untouched.
    ScrollView->BeginUpdate();
    for (const std::unique_ptr<TObjectPlace>& place : FObjectPlaceList) {
        place->Checked = false;
        place->ImageLayer->Changed();
    }
    ScrollView->EndUpdate();
    FWasActivity = false;
}

void THotAreaViewFrame::SetScrollToBegin()
{
    // The explanation view is also scrolled back to its top-left corner.
    TSplitterViewFrame::SetScrollToBegin();
    ExplanationRichView()->SetVScrollPos(0);
    ExplanationRichView()->SetHScrollPos(0);
}

void THotAreaViewFrame::SetColorSchemeMode(int AMode)
{
    TSplitterViewFrame::SetColorSchemeMode(AMode);
    // Mode 0 and mode 1 set the picture's background. Any other mode keeps the colour already set.
    if (AMode == 0)
        ScrollView->SetColor(clWindow);
    else if (AMode == 1)
        ScrollView->SetColor(clBlack);
}
