#pragma once

#include "examdoc/QorQuestion.h"
#include "foundation/UIStateForm.h"
#include "platform/PictureSize.h"
#include "platform/Stream.h"
#include "platform/richtext/RVDocument.h"
#include "views/QorObjectPlace.h"

#include <QByteArray>
#include <QImage>
#include <QMargins>
#include <QPoint>
#include <QSize>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QFrame;
class QPushButton;
class QWidget;
class TPositionedLayer;
class TScrollView32;

// How the placing window shows its picture on a screen.
struct TPlacingWindowFit
{
    QSize ClientSize;
    // The view's scroll bars, on only along what the window cuts off.
    bool HorizontalScrollBar = false;
    bool VerticalScrollBar = false;
};

// The client the whole picture asks for (AWantedClient) while the window,
// frame included (AFrame), fits the available area; otherwise the client cut
// to that area, scrolling where it cuts. A scroll bar takes its extent
// (AScrollBarExtent: the vertical bar's width, the horizontal bar's height)
// from the view and is given it back while the area has room. The client is
// never below AMinimumClient (as far as the picture asks for that much), so
// that the buttons stay whole on any screen.
TPlacingWindowFit FitPlacingWindow(const QSize& AWantedClient, const QSize& AMinimumClient, const QMargins& AFrame,
    const QSize& AAvailable, const QSize& AScrollBarExtent);

// The window a select-and-place or point-and-shoot question is answered in:
// the question's picture with its objects and targets to drag objects
// between, or with an aim mark to set. It holds the response, scores it,
// keeps it as a saved-state blob and draws the answer picture. Every change
// applies at once; OK only closes the window.
class TSelectAndPlaceForm : public TUIStateForm
{
    Q_OBJECT

public:
    explicit TSelectAndPlaceForm(QWidget* AOwner = nullptr);
    ~TSelectAndPlaceForm() override;

    // Forgets the question: no places, layers or picture, single instance,
    // select and place, the aim at its default point, no activity, not in
    // review.
    void Clear();
    void LoadQuestion(TImageQuestion& AQuestion);
    // 1 GIF, 2 JPEG; the picture shows scaled where it is too large to show
    // as it is. An empty stream, another type or a picture that cannot be
    // shown leaves the picture empty, the window at its design size, and
    // says so where the picture would be.
    void LoadBackgroundImage(TMemoryStream& ASourceStream, uint8_t AImageType);
    void LoadObjectPlacesData(const std::vector<TObjectPlaceRecord>& APlaces);
    void StoreCorrectAnswerData(TImageQuestion& AQuestion);
    // Nothing for an index beyond the places.
    TObjectPlace* GetObjectPlace(int AIndex) const;
    int PlaceCount() const { return int(FObjectPlaceList.size()); }
    int32_t GetUserScore(int32_t AComplexityLevel) const;
    bool PointAndShotIsRight() const;
    // The correct answer, drawn over the background (ScrollView's bitmap)
    // where the answer picture shows.
    TRVPictureOverlay AnswerOverlay() const;
    // Replaces the stream's content by the blob; a null stream is ignored.
    void SaveState(TStream* ADestStream) const;
    // A null or empty stream, or a blob that does not read, changes nothing.
    void LoadState(TStream* ASourceStream);
    void Reset();
    // Lets go of the decoded picture while the window's view is hidden;
    // RestorePicture decodes it again. The places, the aim and the response
    // stay as they are.
    void ReleasePicture();
    void RestorePicture();
    bool PictureIsReleased() const { return FPictureReleased; }
    // How the shown picture maps to the question's picture pixels.
    const TPictureScale& Scale() const { return FScale; }

    bool AnswerIsVisible() const { return FAnswerIsVisible; }
    void SetAnswerIsVisible(bool AValue) { FAnswerIsVisible = AValue; }
    bool WasActivity() const { return FWasActivity; }
    TQuestionType QuestionType() const { return FQuestionType; }
    TDragDropType DragDropType() const { return FDragDropType; }
    QPoint CurrentAimPosition() const { return FCurrentAimPosition; }
    TPositionedLayer* AimLayer() const { return FAimLayer; }
    TPositionedLayer* TargetMarkerLayer() const { return FTargetMarkerLayer; }
    TPositionedLayer* SourceMarkerLayer() const { return FSourceMarkerLayer; }
    bool IsDragging() const { return FIsDragging; }

    QWidget* ButtonsPanel = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* ResetButton = nullptr;
    QFrame* BottomLine = nullptr;
    QWidget* WhitePanel = nullptr;
    TScrollView32* ScrollView = nullptr;

    void ResetButtonClick();
    // APoint in shown pixels, as the view reports it.
    void ScrollViewMouseDown(Qt::MouseButton AButton, const QPoint& APoint, TPositionedLayer* ALayer);
    void ScrollViewMouseMove(const QPoint& APoint, TPositionedLayer* ALayer);
    void ScrollViewMouseUp(Qt::MouseButton AButton, const QPoint& APoint, TPositionedLayer* ALayer);

protected:
    void FormShow();
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceControls();
    // The window as its picture asks, widened to hold its buttons and cut to
    // its screen.
    void FitToButtons();
    // The window's frame, or its owner's while its own is not known yet.
    QMargins FrameMargins() const;
    // Shows the picture and binds the places' layers to it.
    void ShowPicture(QImage APicture);
    // APoint in picture pixels.
    void MoveAim(const QPoint& APoint);
    // The aim at its default point, shown there when there is a mark.
    void ResetAim();
    // The place a layer shows, as image or as empty slot; nothing for a
    // marker or a layer of no place.
    TObjectPlace* PlaceOfLayer(const TPositionedLayer* ALayer) const;
    TPositionedLayer* AddEmptySlotLayer(TObjectPlace& APlace);
    void DeleteEmptySlotLayer(TObjectPlace& APlace);
    void DrawObjectOnTarget(TObjectPlace& AObject, TObjectPlace& ATarget);
    void PlaceObject(TObjectPlace& AObject, TObjectPlace& APlace);
    void DropObject(TObjectPlace& AObject, TObjectPlace& APlace, const TPositionedLayer* ALayer);
    void ShowMarker(TPositionedLayer* AMarker, const QRect& ARect);
    void EndDrag();
    void ResetPlaces();
    std::vector<TObjectPlaceRecord> PlaceRecords() const;
    TIntArray Holdings() const;

    bool FAnswerIsVisible = false;
    QSize FPictureClientSize;
    TPictureScale FScale;
    // The picture's block, kept to decode it again after a release.
    QByteArray FPictureBytes;
    uint8_t FImageType = 0;
    bool FPictureReleased = false;
    TDragDropType FDragDropType = dtSingleInstance;
    TQuestionType FQuestionType = qtSelectAndPlace;
    bool FWasActivity = false;
    std::vector<std::unique_ptr<TObjectPlace>> FObjectPlaceList;
    TPositionedLayer* FTargetMarkerLayer = nullptr;
    TPositionedLayer* FSourceMarkerLayer = nullptr;
    TPositionedLayer* FAimLayer = nullptr;
    bool FIsDragging = false;
    // The object being dragged.
    TObjectPlace* FDraggedObject = nullptr;
    QPoint FCurrentAimPosition;
    std::optional<TQuestionRect> FAnswerRect;
};
