/*
 * Runs the answer window for a select-and-place or point-and-shoot picture question. LoadQuestion
 * decodes the picture into the scroll view, builds one TObjectPlace with its own image layer per
 * object or target, and keeps the right answer. Mouse events on the view then drag objects between
 * places or move the aim mark. SaveState and LoadState write and read the holdings or the aim
 * through the question-state routines. GetUserScore and AnswerOverlay compare against the stored
 * answer. Positions are kept in picture pixels, and FScale converts them to shown pixels for the
 * layers.
 */
#include "SelectAndPlaceFormUnit.h"

#include "examdoc/ImageQuestionState.h"
#include "examdoc/PictureDecoder.h"
#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorMessageDialog.h"
#include "foundation/QorRoutine.h"
#include "foundation/RichViewRoutines.h"
#include "platform/MessageBoxSink.h"
#include "platform/layers/ScrollView32.h"

#include <QApplication>
#include <QFrame>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// Client size used while there is no picture to size the window by.
constexpr QSize kDesignClientSize(625, 421);
constexpr int kButtonsPanelHeight = 34;
constexpr int kBottomLineHeight = 2;
constexpr int kWhitePanelBorder = 7;
constexpr QSize kButtonSize(75, 25);
constexpr int kButtonSpacing = 8;

// The marker and aim tags are negative, so GetObjectPlace never takes them for a place index and
// the mouse handlers skip them.
constexpr int kTargetMarkerTag = -4;
constexpr int kSourceMarkerTag = -5;
constexpr int kAimTag = -6;
// Where the aim mark stands when it is made: the square of the default aim.
constexpr QRect kInitialAimSquare(QPoint(2, 2), QPoint(26, 26));
// The aim mark is a 25-pixel square centred on the aimed point: with half 12, point x 100 gives
// columns 88 to 112.
constexpr int kAimMarkSize = 25;
constexpr int kAimMarkHalf = 12;
// A saved aim square (picture pixels) is kept within reach as the places
// are, far outside any picture, so that its sides fit an int.
constexpr double kAimSquareReach = kPictureRectReach;

const QColor kAnswerFrameColour(0, 127, 0);

// A one-pixel frame just inside rect.
void FrameRect(QPainter& painter, const QRect& rect, const QColor& colour)
{
    // An empty rect draws nothing; right() and bottom() are inclusive, so the four lines stay
    // inside rect.
    if (rect.isEmpty())
        return;
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), colour);
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), colour);
    painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), colour);
    painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), colour);
}

// A saved location has exclusive right and bottom edges, QRect inclusive ones: Left 2, Right 27
// gives columns 2 to 26, 25 wide. Values are clamped before lround so they fit an int.
QRect SquareRect(const TAimLocation& location)
{
    const auto coordinate = [](double value) {
        return int(std::lround(std::clamp(value, -kAimSquareReach, kAimSquareReach)));
    };
    return QRect(QPoint(coordinate(location.Left), coordinate(location.Top)),
        QPoint(coordinate(location.Right) - 1, coordinate(location.Bottom) - 1));
}

TAimLocation LocationOf(const QRect& rect)
{
    // Inverse of SquareRect: columns 2 to 26 give Left 2, Right 27.
    return { double(rect.left()), double(rect.top()), double(rect.right()) + 1, double(rect.bottom()) + 1 };
}

QColor SystemWindowColour()
{
    // The same Base colour the form paints its background with, so a blanked slot matches the
    // window around the picture.
    return QApplication::palette().color(QPalette::Base);
}

} // namespace

// Example: wanted 800x600, room 700x700 after the frame, bars 17 thick. The horizontal bar is
// needed (800 > 700). The vertical is not, since 600+17 = 617 ≤ 700. With bars the content is
// 800x617, bounded to 700x617. The minimum is capped at the content size, so it never makes the
// window larger than the content needs.
TPlacingWindowFit FitPlacingWindow(const QSize& AWantedClient, const QSize& AMinimumClient, const QMargins& AFrame,
    const QSize& AAvailable, const QSize& AScrollBarExtent)
{
    const QSize room = AAvailable.shrunkBy(AFrame);
    TPlacingWindowFit fit;
    // Each bar takes room across, which may make the other one needed.
    fit.HorizontalScrollBar = AWantedClient.width() > room.width();
    fit.VerticalScrollBar
        = AWantedClient.height() + (fit.HorizontalScrollBar ? AScrollBarExtent.height() : 0) > room.height();
    // The second horizontal test catches the case where only the vertical bar's width pushes the
    // content past the room.
    fit.HorizontalScrollBar = fit.HorizontalScrollBar
        || AWantedClient.width() + (fit.VerticalScrollBar ? AScrollBarExtent.width() : 0) > room.width();
    const QSize withBars(AWantedClient.width() + (fit.VerticalScrollBar ? AScrollBarExtent.width() : 0),
        AWantedClient.height() + (fit.HorizontalScrollBar ? AScrollBarExtent.height() : 0));
    fit.ClientSize = withBars.boundedTo(room).expandedTo(AMinimumClient.boundedTo(withBars));
    return fit;
}

TSelectAndPlaceForm::TSelectAndPlaceForm(QWidget* AOwner)
    : TUIStateForm(AOwner)
    , FCurrentAimPosition(kDefaultAimPosition)
{
    setObjectName(QStringLiteral("SelectAndPlaceForm"));
    setWindowTitle(QStringLiteral("Select and Place"));
    // A dialog with title, system menu and close button, and no minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint);
    QPalette windowColour = palette();
    // Window takes the Base colour so the border around the picture looks like the picture's empty
    // slots.
    windowColour.setColor(QPalette::Window, windowColour.color(QPalette::Base));
    setPalette(windowColour);
    setAutoFillBackground(true);

    ButtonsPanel = new QWidget(this);
    ButtonsPanel->setObjectName(QStringLiteral("ButtonsPanel"));
    OKButton = new QPushButton(QStringLiteral("OK"), ButtonsPanel);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setFixedSize(kButtonSize);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    ResetButton = new QPushButton(QStringLiteral("&Reset"), ButtonsPanel);
    ResetButton->setObjectName(QStringLiteral("ResetButton"));
    ResetButton->setFixedSize(kButtonSize);
    ResetButton->setAutoDefault(false);
    connect(ResetButton, &QPushButton::clicked, this, &TSelectAndPlaceForm::ResetButtonClick);

    BottomLine = new QFrame(this);
    BottomLine->setObjectName(QStringLiteral("BottomLine"));
    BottomLine->setFrameShape(QFrame::HLine);
    BottomLine->setFrameShadow(QFrame::Sunken);

    WhitePanel = new QWidget(this);
    WhitePanel->setObjectName(QStringLiteral("WhitePanel"));
    ScrollView = new TScrollView32(WhitePanel);
    ScrollView->setObjectName(QStringLiteral("ScrollView"));
    ScrollView->setFrameShape(QFrame::NoFrame);
    // Bars stay off until FitToButtons decides whether the picture needs them.
    ScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollView->SetColor(clWindow);
    // Each mouse signal runs inside CatchAndShowError, so an exception in a handler is shown in
    // this window.
    connect(ScrollView, &TScrollView32::MouseDown, this,
        [this](Qt::MouseButton button, const QPoint& point, TPositionedLayer* layer) {
            CatchAndShowError(this, [&] { ScrollViewMouseDown(button, point, layer); });
        });
    connect(ScrollView, &TScrollView32::MouseMove, this, [this](const QPoint& point, TPositionedLayer* layer) {
        CatchAndShowError(this, [&] { ScrollViewMouseMove(point, layer); });
    });
    connect(ScrollView, &TScrollView32::MouseUp, this,
        [this](Qt::MouseButton button, const QPoint& point, TPositionedLayer* layer) {
            CatchAndShowError(this, [&] { ScrollViewMouseUp(button, point, layer); });
        });

    // Design size until LoadBackgroundImage sizes the window to a picture.
    FPictureClientSize = kDesignClientSize;
    FitToButtons();
}

TSelectAndPlaceForm::~TSelectAndPlaceForm() = default;

void TSelectAndPlaceForm::Clear()
{
    // EndDrag first drops the dragged-object pointer and hides the markers while those layers
    // still exist.
    EndDrag();
    FObjectPlaceList.clear();
    ScrollView->Layers().Clear();
    // Layers().Clear() removed these layers, so the pointers are cleared. ResetAim after this only
    // resets the position.
    FTargetMarkerLayer = nullptr;
    FSourceMarkerLayer = nullptr;
    FAimLayer = nullptr;
    ResetAim();
    ScrollView->SetBitmap(QImage());
    ScrollView->SetEmptyText({});
    FScale = {};
    FPictureBytes.clear();
    FImageType = 0;
    FPictureReleased = false;
    FAnswerIsVisible = false;
    FDragDropType = dtSingleInstance;
    FQuestionType = qtSelectAndPlace;
    FWasActivity = false;
}

void TSelectAndPlaceForm::LoadQuestion(TImageQuestion& AQuestion)
{
    FQuestionType = AQuestion.QuestionType();
    FDragDropType = AQuestion.DragDropType();
    // A question without an answer rectangle has none right, and none
    // inherits the aim of the one before, whatever its picture.
    FAnswerRect.reset();
    ResetAim();
    LoadBackgroundImage(AQuestion.BackgroundImage(), AQuestion.ImageType());
    if (FQuestionType == qtSelectAndPlace)
        LoadObjectPlacesData(AQuestion.GetObjectPlaces());
    if (FQuestionType == qtSelectAndPlace || FQuestionType == qtPointAndShoot)
        StoreCorrectAnswerData(AQuestion);
    FWasActivity = false;
}

void TSelectAndPlaceForm::LoadBackgroundImage(TMemoryStream& ASourceStream, uint8_t AImageType)
{
    FPictureBytes = ASourceStream.Bytes();
    FImageType = AImageType;
    FPictureReleased = false;
    TQuestionPicture picture = DecodeQuestionPicture(FPictureBytes, AImageType);
    // Without a picture FScale is reset, the window gets the design size, the view shows the
    // localized message, and no marker or aim layers are added.
    if (picture.Image.isNull()) {
        if (!picture.Problem.isEmpty())
            qWarning("%s", qUtf8Printable(picture.Problem));
        FScale = {};
        FPictureClientSize = kDesignClientSize;
        FitToButtons();
        ScrollView->SetBitmap(QImage());
        ScrollView->SetEmptyText(LocalizedString(QStringLiteral("PICTURE_CANNOT_BE_SHOWN")));
        return;
    }
    FScale = picture.Scale;
    // Picture plus border on each side, plus the button panel and bottom line: a 400x300 picture
    // gives 414 x (300+34+2+14) = 414x350.
    FPictureClientSize = QSize(picture.Image.width() + 2 * kWhitePanelBorder,
        picture.Image.height() + kButtonsPanelHeight + kBottomLineHeight + 2 * kWhitePanelBorder);
    FitToButtons();
    ScrollView->SetEmptyText({});
    // Handed over, so that the view converts the decoded picture in place.
    ScrollView->SetBitmap(std::move(picture.Image));
    TLayerCollection& layers = ScrollView->Layers();
    if (FQuestionType == qtSelectAndPlace) {
        const auto frame = [](const QColor& colour) {
            return [colour](TPositionedLayer&, QPainter& painter, const QRect& rect) {
                FrameRect(painter, rect, colour);
            };
        };
        // The markers start hidden; ShowMarker brings each one to the front when a drag shows it.
        FTargetMarkerLayer = layers.Add<TPositionedLayer>();
        FTargetMarkerLayer->SetTag(kTargetMarkerTag);
        FTargetMarkerLayer->SetOnPaint(frame(Qt::red));
        FTargetMarkerLayer->SetVisible(false);
        FSourceMarkerLayer = layers.Add<TPositionedLayer>();
        FSourceMarkerLayer->SetTag(kSourceMarkerTag);
        FSourceMarkerLayer->SetOnPaint(frame(Qt::blue));
        FSourceMarkerLayer->SetVisible(false);
    } else if (FQuestionType == qtPointAndShoot) {
        FAimLayer = layers.Add<TPositionedLayer>();
        FAimLayer->SetTag(kAimTag);
        FAimLayer->SetLocation(kInitialAimSquare);
        // The mark mixes with the picture under it, and only there.
        FAimLayer->SetOnPaint([this](TPositionedLayer& layer, QPainter& painter, const QRect& rect) {
            // Draws the mark on a copy of the picture under its square. Only the part inside the
            // picture is drawn. With the square at (-5,-5) the shown part starts at picture (0,0),
            // and drawing starts at (5,5) of the mark.
            const QImage& background = ScrollView->Bitmap();
            const QRect location = layer.Location();
            const QRect shown = location.intersected(background.rect());
            if (shown.isEmpty())
                return;
            QImage mark = background.copy(location);
            DrawTargetMark(mark, mark, QRect(0, 0, kAimMarkSize, kAimMarkSize));
            const QPoint inside = shown.topLeft() - location.topLeft();
            painter.drawImage(rect.topLeft() + inside, mark, QRect(inside, shown.size()));
        });
    }
}

void TSelectAndPlaceForm::LoadObjectPlacesData(const std::vector<TObjectPlaceRecord>& APlaces)
{
    const QImage& background = ScrollView->Bitmap();
    for (const TObjectPlaceRecord& record : APlaces) {
        auto place = std::make_unique<TObjectPlace>();
        // Index equals the position in FObjectPlaceList. It is also the layer tag and the entry
        // number in holdings and right-answer arrays.
        place->Index = int32_t(FObjectPlaceList.size());
        place->SourceRect = PictureRect(record.Rect);
        place->ShownRect = FScale.ToShown(place->SourceRect);
        place->PlaceType = record.Kind;
        place->GroupIndex = record.GroupIndex;
        place->ImageLayer = ScrollView->Layers().Add<TBitmapLayer>();
        // Its part of the picture, stretched over the place; the picture
        // itself is shared by all places.
        place->ImageLayer->SetBitmap(background, place->ShownRect);
        place->ImageLayer->SetLocation(place->ShownRect);
        place->ImageLayer->SetTag(place->Index);
        if (place->IsObject()) {
            // An object starts at home, holding itself and having itself as parent.
            place->HaveObject = place.get();
            place->ParentObject = place.get();
        } else {
            // A target paints the image layers of the objects dropped on it into its own rect, in
            // DrawnObjects order.
            place->ImageLayer->SetOnPaint(
                [target = place.get()](TPositionedLayer&, QPainter& painter, const QRect& rect) {
                    for (TObjectPlace* object : target->DrawnObjects)
                        object->ImageLayer->Paint(painter, rect);
                });
        }
        FObjectPlaceList.push_back(std::move(place));
    }
}

void TSelectAndPlaceForm::StoreCorrectAnswerData(TImageQuestion& AQuestion)
{
    // Empty answer data leaves every RightHaveObject null and FAnswerRect unset, as LoadQuestion
    // left it.
    if (AQuestion.CorrectAnswerData().Size() == 0)
        return;
    if (FQuestionType == qtSelectAndPlace) {
        // right[i] is the index of the object that belongs on place i; GetObjectPlace turns a
        // negative or out-of-range index into none.
        const TIntArray right = RightHoldings(PlaceRecords(), AQuestion.GetPlacementAnswer());
        for (size_t i = 0; i < FObjectPlaceList.size(); ++i)
            FObjectPlaceList[i]->RightHaveObject = GetObjectPlace(right[i]);
    } else {
        FAnswerRect = AQuestion.GetAnswerRect();
    }
}

TObjectPlace* TSelectAndPlaceForm::GetObjectPlace(int AIndex) const
{
    // Tags of markers and the aim are negative, so they return nullptr here.
    if (AIndex < 0 || size_t(AIndex) >= FObjectPlaceList.size())
        return nullptr;
    return FObjectPlaceList[size_t(AIndex)].get();
}

int32_t TSelectAndPlaceForm::GetUserScore(int32_t AComplexityLevel) const
{
    // Point-and-shoot is scored from the aim position and whether the user acted; select-and-place
    // from current holdings against the right ones, -1 for a place with none.
    if (FQuestionType == qtPointAndShoot)
        return PointAndShootScore({ FCurrentAimPosition, {}, FWasActivity }, FAnswerRect, AComplexityLevel);
    TIntArray right;
    for (const auto& place : FObjectPlaceList)
        right.push_back(place->RightHaveObject ? place->RightHaveObject->Index : -1);
    return SelectAndPlaceScore(PlaceRecords(), Holdings(), right, AComplexityLevel);
}

bool TSelectAndPlaceForm::PointAndShotIsRight() const
{
    return ::PointAndShotIsRight(FCurrentAimPosition, FAnswerRect);
}

TRVPictureOverlay TSelectAndPlaceForm::AnswerOverlay() const
{
    // The overlay captures copies of the rects and colour, so later changes to the form do not
    // change an overlay already handed out.
    if (FQuestionType == qtPointAndShoot) {
        if (!FAnswerRect)
            return [](QPainter&, const QImage&) {};
        // Two nested one-pixel frames give a two-pixel green box around the answer rectangle in
        // shown pixels.
        return [rect = FScale.ToShown(PictureRect(*FAnswerRect))](QPainter& painter, const QImage&) {
            FrameRect(painter, rect, kAnswerFrameColour);
            FrameRect(painter, rect.adjusted(-1, -1, 1, 1), kAnswerFrameColour);
        };
    }
    // Each place either shows a part of the picture, the right object's, or
    // is blanked: an object that went elsewhere leaves its home empty.
    struct TPlaceDrawing
    {
        QRect Place;
        std::optional<QRect> RightObject;
    };
    std::vector<TPlaceDrawing> drawings;
    for (const auto& place : FObjectPlaceList) {
        // A place with a right object shows that object's part of the picture stretched over it.
        // In single-instance mode an object's home with no right object is blanked, since its
        // object moved away. In multiple-instance mode objects never leave home and stay drawn.
        if (place->RightHaveObject)
            drawings.push_back({ place->ShownRect, place->RightHaveObject->ShownRect });
        else if (FDragDropType == dtSingleInstance && place->IsObject())
            drawings.push_back({ place->ShownRect, std::nullopt });
    }
    return [drawings = std::move(drawings), blank = SystemWindowColour()](QPainter& painter, const QImage& picture) {
        for (const TPlaceDrawing& drawing : drawings) {
            if (drawing.RightObject)
                painter.drawImage(drawing.Place, picture, *drawing.RightObject);
            else
                painter.fillRect(drawing.Place, blank);
        }
    };
}

void TSelectAndPlaceForm::SaveState(TStream* ADestStream) const
{
    if (!ADestStream)
        return;
    // The stream is emptied and rewound, so the saved state is its whole content.
    ADestStream->SetSize(0);
    ADestStream->SetPosition(0);
    if (FQuestionType == qtPointAndShoot) {
        // The aim square is saved in picture pixels; without an aim layer a default location is
        // written.
        const TAimLocation location = FAimLayer ? LocationOf(FScale.ToPicture(FAimLayer->Location())) : TAimLocation();
        WritePointAndShootState({ FCurrentAimPosition, location, FWasActivity }, *ADestStream);
    } else {
        WriteSelectAndPlaceState({ Holdings(), FWasActivity }, *ADestStream);
    }
}

void TSelectAndPlaceForm::LoadState(TStream* ASourceStream)
{
    // A missing or empty stream, or one that cannot be read, leaves the current state as it is.
    if (!ASourceStream || ASourceStream->Size() == 0)
        return;
    if (FQuestionType == qtPointAndShoot) {
        const std::optional<TPointAndShootState> state = ReadPointAndShootState(*ASourceStream);
        if (!state)
            return;
        // The saved square is placed before MoveAim, so it stays shown when AimMoves rejects the
        // saved position.
        if (FAimLayer)
            FAimLayer->SetLocation(FScale.ToShown(SquareRect(state->AimLocation)));
        MoveAim(state->AimPosition);
        FWasActivity = state->WasActivity;
        return;
    }
    const std::optional<TSelectAndPlaceState> state = ReadSelectAndPlaceState(*ASourceStream);
    if (!state)
        return;
    // Every object goes home first, then the holdings are applied over that start.
    ResetPlaces();
    const TIntArray holdings = RestoreHoldings(PlaceRecords(), FDragDropType, state->Holdings);
    for (size_t i = 0; i < FObjectPlaceList.size(); ++i) {
        TObjectPlace& place = *FObjectPlaceList[i];
        TObjectPlace* held = GetObjectPlace(holdings[i]);
        // In multiple-instance mode objects stay home; only targets get copies drawn on them.
        if (FDragDropType == dtMultiplyInstance) {
            if (held && place.IsTarget())
                DrawObjectOnTarget(*held, place);
            continue;
        }
        // A place holding nothing: an object's home gets an empty-slot layer. The object moves
        // when the place that holds it comes up, and an object held at its own home needs no step.
        if (!held) {
            place.HaveObject = nullptr;
            if (place.IsObject())
                AddEmptySlotLayer(place);
        } else if (held != &place) {
            PlaceObject(*held, place);
        }
    }
    FWasActivity = state->WasActivity;
}

void TSelectAndPlaceForm::Reset()
{
    EndDrag();
    if (FQuestionType == qtPointAndShoot)
        ResetAim();
    else
        ResetPlaces();
    FWasActivity = false;
}

void TSelectAndPlaceForm::ReleasePicture()
{
    // Drops the decoded picture from the view and the place layers. FPictureBytes stays, so
    // RestorePicture can decode it again. A second call, or one with no picture shown, does
    // nothing.
    if (FPictureReleased || ScrollView->Bitmap().isNull())
        return;
    ShowPicture(QImage());
    FPictureReleased = true;
}

void TSelectAndPlaceForm::RestorePicture()
{
    if (!FPictureReleased)
        return;
    FPictureReleased = false;
    QImage picture = DecodeQuestionPicture(FPictureBytes, FImageType).Image;
    // The block decoded before: only a failing allocation can tell
    // otherwise, and then the window says so as for any picture not shown.
    if (picture.isNull())
        ScrollView->SetEmptyText(LocalizedString(QStringLiteral("PICTURE_CANNOT_BE_SHOWN")));
    ShowPicture(std::move(picture));
}

void TSelectAndPlaceForm::ShowPicture(QImage APicture)
{
    // BeginUpdate and EndUpdate wrap the new bitmap and every place layer's part, so they change
    // as one.
    ScrollView->BeginUpdate();
    ScrollView->SetBitmap(std::move(APicture));
    const QImage& background = ScrollView->Bitmap();
    for (const auto& place : FObjectPlaceList) {
        // Each place layer shows a part of the view's bitmap, so each is pointed again at the new
        // one, or emptied with it.
        if (background.isNull())
            place->ImageLayer->SetBitmap(QImage());
        else
            place->ImageLayer->SetBitmap(background, place->ShownRect);
    }
    ScrollView->EndUpdate();
}

void TSelectAndPlaceForm::ResetButtonClick()
{
    CatchAndShowError(this, [this] {
        // Reset only when the user answers Yes.
        if (ShowQuestionCaption(this, windowTitle(), LocalizedString(QStringLiteral("RESET_QUESTION_PROMPT")))
            == IDYES)
            Reset();
    });
}

void TSelectAndPlaceForm::ScrollViewMouseDown(Qt::MouseButton AButton, const QPoint& APoint, TPositionedLayer* ALayer)
{
    // Ignored while the answer is shown, for any button but the left one, and while a drag is
    // already going.
    if (FAnswerIsVisible || AButton != Qt::LeftButton || FIsDragging)
        return;
    if (FQuestionType == qtPointAndShoot) {
        // Without a picture there is no aim mark and nothing to aim at.
        if (!FAimLayer)
            return;
        // The clicked point is converted to picture pixels before MoveAim compares it with the
        // picture.
        MoveAim(FScale.ToPicture(APoint));
        FWasActivity = true;
        return;
    }
    TObjectPlace* object = PlaceOfLayer(ALayer);
    // A drag starts only on an object's own image layer, not on an empty slot, a target or a
    // marker.
    if (!object || !object->IsObject() || ALayer != object->ImageLayer)
        return;
    FIsDragging = true;
    FDraggedObject = object;
    ScrollView->viewport()->setCursor(Qt::DragMoveCursor);
    ShowMarker(FSourceMarkerLayer, object->ImageLayer->Location());
}

void TSelectAndPlaceForm::ScrollViewMouseMove(const QPoint& /*APoint*/, TPositionedLayer* ALayer)
{
    if (FAnswerIsVisible || !FIsDragging)
        return;
    // Off every layer the target marker is hidden, and the move cursor is kept.
    if (!ALayer) {
        if (FTargetMarkerLayer)
            FTargetMarkerLayer->SetVisible(false);
        ScrollView->viewport()->setCursor(Qt::DragMoveCursor);
        return;
    }
    // The markers and aim carry negative tags and are skipped, so the marker last shown stays.
    if (ALayer->Tag() < 0)
        return;
    TObjectPlace* place = PlaceOfLayer(ALayer);
    // Only an object's empty home slot or a target's image can take a drop. The cursor shows
    // whether the place is in the dragged object's group.
    if (!place || !(ALayer == place->SourceEmptyLayer || (place->IsTarget() && ALayer == place->ImageLayer)))
        return;
    ShowMarker(FTargetMarkerLayer, place->ShownRect);
    ScrollView->viewport()->setCursor(
        place->GroupIndex == FDraggedObject->GroupIndex ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
}

void TSelectAndPlaceForm::ScrollViewMouseUp(Qt::MouseButton AButton, const QPoint& APoint, TPositionedLayer* /*ALayer*/)
{
    // A right click releases any mouse grab, whatever the drag state.
    if (AButton == Qt::RightButton)
        if (QWidget* grabber = QWidget::mouseGrabber())
            grabber->releaseMouse();
    if (FAnswerIsVisible || !FIsDragging)
        return;
    TObjectPlace* object = FDraggedObject;
    // EndDrag hides the markers first, so FindLayerAtPos finds the place under them and not a
    // marker lying on top.
    EndDrag();
    // The markers are hidden now: what lies under them counts.
    TPositionedLayer* layer = ScrollView->Layers().FindLayerAtPos(APoint);
    // Dropping on the object's own image layer or outside any place does nothing.
    if (!layer || layer->Tag() < 0 || layer == object->ImageLayer)
        return;
    TObjectPlace* place = PlaceOfLayer(layer);
    if (!place || place->GroupIndex != object->GroupIndex)
        return;
    DropObject(*object, *place, layer);
}

void TSelectAndPlaceForm::FormShow()
{
    QString caption = LocalizedString(
        FQuestionType == qtPointAndShoot ? QStringLiteral("POINT_AND_SHOT") : QStringLiteral("SELECT_AND_PLACE"));
    if (FAnswerIsVisible)
        caption += QStringLiteral(" - ") + LocalizedString(QStringLiteral("YOUR_RESPONSE_CAPTION"));
    setWindowTitle(caption);
    // Reset is disabled while the answer is shown, since mouse handling ignores input then too.
    ResetButton->setEnabled(!FAnswerIsVisible);
    ResetButton->setText(LocalizedString(QStringLiteral("acReset")));
    // Fitted again because the localized captions may change the button widths.
    FitToButtons();
    // It was placed for the size it had before; one as large as the screen
    // may stick out of it by the margin a centred window keeps.
    if (const QScreen* shownOn = screen()) {
        const QRect frame = frameGeometry();
        const QPoint inside = KeepInsideArea(frame, shownOn->availableGeometry()).topLeft();
        if (inside != frame.topLeft())
            move(inside);
    }
    FocusIfPossible(ScrollView);
}

void TSelectAndPlaceForm::showEvent(QShowEvent* event)
{
    TUIStateForm::showEvent(event);
    FormShow();
}

void TSelectAndPlaceForm::resizeEvent(QResizeEvent* event)
{
    TUIStateForm::resizeEvent(event);
    PlaceControls();
}

void TSelectAndPlaceForm::PlaceControls()
{
    const QSize client = size();
    const int buttonsTop = client.height() - kButtonsPanelHeight;
    ButtonsPanel->setGeometry(0, buttonsTop, client.width(), kButtonsPanelHeight);
    // Buttons sit centred in the 34-pixel panel: top (34-25)/2 = 4.
    const int buttonTop = (kButtonsPanelHeight - kButtonSize.height()) / 2;
    // Reset is right-aligned 7 pixels from the edge, and OK sits 8 pixels to its left.
    const int resetLeft = client.width() - kWhitePanelBorder - ResetButton->width();
    ResetButton->move(resetLeft, buttonTop);
    OKButton->move(resetLeft - kButtonSpacing - OKButton->width(), buttonTop);
    BottomLine->setGeometry(0, buttonsTop - kBottomLineHeight, client.width(), kBottomLineHeight);
    // Above the 2-pixel line the white panel takes the rest of the height. The scroll view fills
    // it inset by 7 on each side.
    WhitePanel->setGeometry(0, 0, client.width(), std::max(0, buttonsTop - kBottomLineHeight));
    ScrollView->setGeometry(WhitePanel->rect().adjusted(
        kWhitePanelBorder, kWhitePanelBorder, -kWhitePanelBorder, -kWhitePanelBorder));
}

void TSelectAndPlaceForm::FitToButtons()
{
    for (QPushButton* button : { OKButton, ResetButton })
        button->setFixedWidth(ButtonWidthForCaption(button, kButtonSize.width()));
    const int buttonsWidth = kWhitePanelBorder + OKButton->width() + kButtonSpacing + ResetButton->width() + kWhitePanelBorder;
    // The window is never narrower than the button row: border, OK, spacing, Reset, border.
    const QSize wanted(std::max(FPictureClientSize.width(), buttonsWidth), FPictureClientSize.height());
    // Without a screen the wanted size is used as it is, with no scroll bars.
    TPlacingWindowFit fit { wanted };
    if (const QScreen* shownOn = screen()) {
        const QSize bars(ScrollView->verticalScrollBar()->sizeHint().width(),
            ScrollView->horizontalScrollBar()->sizeHint().height());
        // Room for both bars across the view, besides the buttons.
        const QSize minimum(std::max(buttonsWidth, 2 * kWhitePanelBorder + 2 * bars.width()),
            kButtonsPanelHeight + kBottomLineHeight + 2 * kWhitePanelBorder + 2 * bars.height());
        fit = FitPlacingWindow(wanted, minimum, FrameMargins(), shownOn->availableGeometry().size(), bars);
    }
    ScrollView->setHorizontalScrollBarPolicy(fit.HorizontalScrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    ScrollView->setVerticalScrollBarPolicy(fit.VerticalScrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // PlaceControls is called directly as well, since a fixed size equal to the old one may bring
    // no resize event.
    setFixedSize(fit.ClientSize);
    PlaceControls();
}

QMargins TSelectAndPlaceForm::FrameMargins() const
{
    const auto between = [](const QWidget& window) {
        const QRect frame = window.frameGeometry();
        const QRect client = window.geometry();
        // Margins are the distances between frame and client geometry on each side.
        return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom());
    };
    const QMargins own = between(*this);
    // When this window's own margins are all zero and it has a parent, the parent window's margins
    // are used instead.
    if (!own.isNull() || !parentWidget())
        return own;
    return between(*parentWidget()->window());
}

void TSelectAndPlaceForm::MoveAim(const QPoint& APoint)
{
    // Nothing moves without an aim layer, or when AimMoves rejects the point for the picture's
    // size.
    if (!FAimLayer || !AimMoves(FCurrentAimPosition, APoint, FScale.Picture()))
        return;
    const QPoint shown = FScale.ToShown(APoint);
    // Example: a point shown at (100,50) places the mark at (88,38), 25 square.
    FAimLayer->SetLocation(QRect(shown.x() - kAimMarkHalf, shown.y() - kAimMarkHalf, kAimMarkSize, kAimMarkSize));
    FCurrentAimPosition = APoint;
}

void TSelectAndPlaceForm::ResetAim()
{
    FCurrentAimPosition = kDefaultAimPosition;
    if (FAimLayer)
        FAimLayer->SetLocation(kInitialAimSquare);
}

TObjectPlace* TSelectAndPlaceForm::PlaceOfLayer(const TPositionedLayer* ALayer) const
{
    if (!ALayer)
        return nullptr;
    TObjectPlace* place = GetObjectPlace(ALayer->Tag());
    // The tag gives the index, but only the place's own image or empty-slot layer maps back to it.
    if (!place || (ALayer != place->ImageLayer && ALayer != place->SourceEmptyLayer))
        return nullptr;
    return place;
}

TPositionedLayer* TSelectAndPlaceForm::AddEmptySlotLayer(TObjectPlace& APlace)
{
    // Any earlier empty-slot layer is deleted first, so a place has at most one.
    DeleteEmptySlotLayer(APlace);
    TPositionedLayer* layer = ScrollView->Layers().Add<TPositionedLayer>();
    layer->SetTag(APlace.Index);
    layer->SetLocation(APlace.ShownRect);
    layer->SetOnPaint([](TPositionedLayer&, QPainter& painter, const QRect& rect) {
        painter.fillRect(rect, SystemWindowColour());
    });
    APlace.SourceEmptyLayer = layer;
    return layer;
}

void TSelectAndPlaceForm::DeleteEmptySlotLayer(TObjectPlace& APlace)
{
    if (APlace.SourceEmptyLayer)
        ScrollView->Layers().Delete(APlace.SourceEmptyLayer);
    APlace.SourceEmptyLayer = nullptr;
}

void TSelectAndPlaceForm::DrawObjectOnTarget(TObjectPlace& AObject, TObjectPlace& ATarget)
{
    // A question's picture is a JPEG, opaque, or a GIF, whose pixels are
    // opaque or clear: an object drawn again looks the same as that object
    // brought to the top, so the list never grows beyond the objects.
    std::erase(ATarget.DrawnObjects, &AObject);
    ATarget.DrawnObjects.push_back(&AObject);
    // A target's HaveObject is the object drawn last.
    ATarget.HaveObject = &AObject;
    // Changed makes the target repaint with its new DrawnObjects.
    ATarget.ImageLayer->Changed();
}

void TSelectAndPlaceForm::PlaceObject(TObjectPlace& AObject, TObjectPlace& APlace)
{
    APlace.HaveObject = &AObject;
    AObject.ParentObject = &APlace;
    AObject.ImageLayer->SetLocation(APlace.ShownRect);
    // Brought to the front so the object lies over the place's own layers.
    AObject.ImageLayer->BringToFront();
}

void TSelectAndPlaceForm::DropObject(TObjectPlace& AObject, TObjectPlace& APlace, const TPositionedLayer* ALayer)
{
    // In multiple-instance mode only targets take a drop. The object stays home and a copy is
    // drawn on the target.
    if (FDragDropType == dtMultiplyInstance) {
        if (!APlace.IsTarget())
            return;
        DrawObjectOnTarget(AObject, APlace);
    } else {
        // Single instance: an occupied place refuses the drop. So does an object's image at home,
        // since only its empty slot takes one.
        if (APlace.HaveObject || (APlace.IsObject() && ALayer == APlace.ImageLayer))
            return;
        // Example: object A at home dropped on empty target T. A's home gets an empty-slot layer
        // and holds none. T holds A, A's parent becomes T, and A's layer moves to T. Dropped back
        // on its slot, the slot layer is removed and home holds A again.
        if (TObjectPlace* from = AObject.ParentObject) {
            if (from->IsObject())
                AddEmptySlotLayer(*from);
            from->HaveObject = nullptr;
        }
        if (APlace.IsObject())
            DeleteEmptySlotLayer(APlace);
        PlaceObject(AObject, APlace);
    }
    FWasActivity = true;
}

void TSelectAndPlaceForm::ShowMarker(TPositionedLayer* AMarker, const QRect& ARect)
{
    if (!AMarker)
        return;
    AMarker->SetLocation(ARect);
    AMarker->SetVisible(true);
    AMarker->BringToFront();
}

void TSelectAndPlaceForm::EndDrag()
{
    // The cursor is only reset when a drag was on, so EndDrag can be called at any time.
    if (FIsDragging)
        ScrollView->viewport()->unsetCursor();
    FIsDragging = false;
    FDraggedObject = nullptr;
    for (TPositionedLayer* marker : { FTargetMarkerLayer, FSourceMarkerLayer })
        if (marker)
            marker->SetVisible(false);
}

void TSelectAndPlaceForm::ResetPlaces()
{
    // Each object goes back home with its empty-slot layer removed; each target is emptied and
    // repainted.
    for (const auto& place : FObjectPlaceList) {
        if (place->IsObject()) {
            DeleteEmptySlotLayer(*place);
            place->ImageLayer->SetLocation(place->ShownRect);
            place->HaveObject = place.get();
            place->ParentObject = place.get();
        } else {
            place->HaveObject = nullptr;
            place->DrawnObjects.clear();
            place->ImageLayer->Changed();
        }
    }
}

std::vector<TObjectPlaceRecord> TSelectAndPlaceForm::PlaceRecords() const
{
    std::vector<TObjectPlaceRecord> records;
    records.reserve(FObjectPlaceList.size());
    for (const auto& place : FObjectPlaceList) {
        const QRect& rect = place->SourceRect;
        // Rects go back with exclusive right and bottom: a 20x20 place at (10,10) gives
        // 10,10,30,30 in picture pixels.
        records.push_back({ place->PlaceType, place->GroupIndex,
            { rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1 } });
    }
    return records;
}

TIntArray TSelectAndPlaceForm::Holdings() const
{
    TIntArray holdings;
    holdings.reserve(FObjectPlaceList.size());
    for (const auto& place : FObjectPlaceList)
        holdings.push_back(place->HaveObject ? place->HaveObject->Index : -1);
    return holdings;
}
