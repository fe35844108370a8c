#pragma once

#include "platform/PictureSize.h"
#include "platform/richtext/RVDocument.h"
#include "views/SplitterViewFrameUnit.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <memory>
#include <vector>

class QPainter;
class TPositionedLayer;
class TScrollView32;

// The view of hot-area questions: the question above a picture with
// rectangular areas that the candidate marks and unmarks by clicking. The
// review box shows the picture with the right areas in green.
class THotAreaViewFrame : public TSplitterViewFrame
{
    Q_OBJECT

public:
    // One area: its layer on the picture, and whether the candidate marked
    // it and whether it belongs to the answer.
    struct TObjectPlace
    {
        int Index = 0;
        TPositionedLayer* ImageLayer = nullptr;
        int PlaceType = 3;
        bool Checked = false;
        bool RightChecked = false;
    };

    explicit THotAreaViewFrame(QWidget* AOwner = nullptr);
    ~THotAreaViewFrame() override;

    void SaveState(TStream* ADestStream) override;
    void Reset() override;
    void Clear() override;
    void SetScrollToBegin() override;
    void SetColorSchemeMode(int AMode) override;

    // ERangeError for an index beyond the areas.
    TObjectPlace& GetObjectPlace(int AIndex) const;
    int ObjectPlaceCount() const { return int(FObjectPlaceList.size()); }
    TPositionedLayer* HoverLayer() const { return FHotAreaHoverLayer; }
    const TPictureScale& Scale() const { return FScale; }
    bool WasActivity() const { return FWasActivity; }

    TScrollView32* ScrollView = nullptr;

protected:
    void CreateControls() override;
    void AddQuestionBody(TQuestion& AQuestion) override;
    void AddCorrectAnswer(TRVTableCell& ACell, TMemoryStream& AAnswerData) override;
    int32_t GetUserScore() const override;
    QString GetReviewString() const override;
    QString GetUserResponseForReview() const override;
    void LoadState(TStream& ASourceStream) override;
    bool ReleasePictures() override;
    bool RestorePictures() override;

private:
    void LoadBackgroundImage(TMemoryStream& APicture, uint8_t AImageType);
    void LoadObjectPlacesData(const std::vector<TQuestionRect>& AAreas);
    void StoreCorrectAnswerData(const TBoolArray& AAnswer);
    void AddObjectPlace(int APlaceType, const TQuestionRect& ARect);
    void CreateHoverLayer();
    // The right areas in green and every area outlined, over the picture.
    TRVPictureOverlay AnswerOverlay() const;
    void ObjectPlaceLayerPaint(TPositionedLayer& ALayer, QPainter& ABuffer, const QRect& ARect) const;
    // Whether the picture takes the pointer: shown, and not empty.
    bool PictureTakesPointer() const;

    void ScrollViewMouseDown(Qt::MouseButton AButton, const QPoint& APoint, TPositionedLayer* ALayer);
    void ScrollViewMouseMove(const QPoint& APoint, TPositionedLayer* ALayer);
    void ScrollViewMouseUp(Qt::MouseButton AButton, const QPoint& APoint, TPositionedLayer* ALayer);
    void ScrollViewMouseLeave();

    std::vector<std::unique_ptr<TObjectPlace>> FObjectPlaceList;
    // How the shown picture maps to the question's picture pixels, in which
    // the areas count.
    TPictureScale FScale;
    // The picture's block, kept to decode it again after a release.
    QByteArray FPictureBytes;
    uint8_t FImageType = 0;
    bool FPictureReleased = false;
    TPositionedLayer* FHotAreaHoverLayer = nullptr;
    bool FWasActivity = false;
};
