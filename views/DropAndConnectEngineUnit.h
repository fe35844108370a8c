#pragma once

#include "examdoc/DropAndConnectState.h"
#include "examdoc/QorDragObject.h"
#include "examdoc/QorQuestion.h"
#include "platform/Stream.h"
#include "views/DropAndConnectConnectorsFormUnit.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QMenu;

class TFlatScrollBox;
class TVirtualNode;

// The widgets that show the boxes and the relationships' labels on the
// canvas. Each follows its object through the object's OnChanged and only
// paints; the engine takes their mouse. Boxes and labels carry their
// captions as accessible names.

class TDiagramBoxWidget : public QWidget {
    Q_OBJECT

public:
    TDiagramBoxWidget(TBoxControl& ABox, QWidget* AParent);
    ~TDiagramBoxWidget() override;
    TBoxControl& Box() const { return FBox; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Follow();

    TBoxControl& FBox;
};

class TDiagramLabelWidget : public QWidget {
    Q_OBJECT

public:
    TDiagramLabelWidget(TRelationship& ARelationship, QWidget* AParent);
    ~TDiagramLabelWidget() override;
    TRelationship& Relationship() const { return FRelationship; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Follow();

    TRelationship& FRelationship;
};

// Paints the lines of every relationship, under the boxes and the labels,
// and lets every click through to the canvas beneath. Each line stands in
// the cells of a grid that its bounds cover, so that a paint looks only at
// the lines near the area it paints; a line over many cells stands apart.
class TDiagramLineLayer : public QWidget {
    Q_OBJECT

public:
    explicit TDiagramLineLayer(QWidget* AParent);
    ~TDiagramLineLayer() override;

    // The layer follows the line from now on and paints it under all the
    // others; the handle takes it away again.
    int AddUnderTheOthers(TSimpleLine& ALine);
    void Remove(int AHandle);
    void Clear();
    int LineCount() const { return FLineCount; }
    // The visible lines whose bounds meet the area, the lowest first.
    std::vector<const TSimpleLine*> LinesIn(const QRect& AArea) const;
    // Those of them that run through the area, or within their pen's
    // width of it: what a paint of the area draws.
    std::vector<const TSimpleLine*> LinesToPaint(const QRect& AArea) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct TEntry {
        TSimpleLine* Line = nullptr;
        // Lower ones paint first.
        int64_t Depth = 0;
        // A cell's reference to an older version of the entry is stale.
        uint32_t Version = 0;
        QRect Bounds;
        // In cells, inclusive; null for a line that stands apart.
        QRect Cells;
        mutable uint32_t Seen = 0;
    };
    struct TReference {
        int Entry;
        uint32_t Version;
    };

    void Follow(int AHandle);
    // The lines no longer tell the layer of their changes.
    void StopFollowing();
    void Index(int AHandle);
    void Unindex(TEntry& AEntry);
    void DropStaleReferences();

    std::vector<TEntry> FEntries;
    std::vector<int> FFreeEntries;
    std::unordered_map<int64_t, std::vector<TReference>> FCells;
    std::vector<TReference> FApart;
    size_t FReferences = 0;
    size_t FStaleReferences = 0;
    int FLineCount = 0;
    int64_t FNextDepth = 0;
    mutable uint32_t FSearch = 0;
};

// The outline of a dragged box or label, over everything on the canvas.
class TDragOutline : public QWidget {
    Q_OBJECT

public:
    explicit TDragOutline(QWidget* AParent);
    void SetColorSchemeMode(int AMode);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int FColorSchemeMode = 0;
};

// Everything a drop-and-connect canvas shows and does: the boxes, the
// connectors in their window and the relationships the candidate makes, the
// selection of boxes and relationships, dragging, and the answer's score,
// picture and saved state.
//
// A press on a box selects it; Shift adds a second one. Choosing a connector
// in the Connectors window joins the two selected boxes with a relationship,
// drawn as its label with a line from each side to a box. A press on a
// label selects its relationship (shown bold), and the right button opens
// the relationship menu. Boxes and labels are dragged with the left button:
// an outline follows the pointer, and the release moves the control there,
// unless the pointer has left the canvas or is over the Connectors window.
class TDropAndConnectEngine : public QObject {
    Q_OBJECT

public:
    // ARelationshipPopUpMenu's first action reverses, its second deletes;
    // ABoxPopUpMenu may be null.
    TDropAndConnectEngine(
        QWidget* AParentFrame, TFlatScrollBox* ADragArea, QMenu* ARelationshipPopUpMenu, QMenu* ABoxPopUpMenu);
    ~TDropAndConnectEngine() override;

    void Clear();
    void LoadQuestionData(TDropAndConnectQuestion& AQuestion);
    // Boxes back on the grid, every relationship removed; the boxes and the
    // connectors stay.
    void Reset();
    void SetColorSchemeMode(int AMode);

    TBoxControl* CreateNewBox(const QString& ACaption, bool AInteractive);
    void CreateNewConnector(const QString& ACaption, TConnectorType AConnectorType);
    // A relationship identical to an existing one (same connector and boxes,
    // and for a connector with a direction the same direction) is refused
    // when interactive: nullptr. Interactive labels are centred between the
    // boxes, the others go to APosition.
    TRelationship* AddRelationship(TBoxControl* ABox1, TBoxControl* ABox2, bool AInteractive, const QPoint& APosition,
        bool ADirect, TConnector* AConnector);
    void DeleteRelationship(TRelationship* ARelationship);
    void ReverseRelationship(TRelationship* ARelationship);
    // Joins the two selected boxes, or tells the candidate to select two.
    void ConnectorSelected(int AConnectorIndex);

    // ERangeError for an index beyond the list.
    TBoxControl& GetBox(int AIndex) const;
    TConnector& GetConnector(int AIndex) const;
    TRelationship& GetRelationship(int AIndex) const;
    TDiagramBoxWidget& BoxWidget(int AIndex) const;
    TDiagramLabelWidget& LabelWidget(int AIndex) const;

    // After LoadQuestionData with the same question.
    void StoreCorrectAnswerData(TDropAndConnectQuestion& AQuestion);
    // Null without a correct answer.
    QImage CreateAnswerPicture() const;
    int32_t GetUserScore(int32_t AComplexityLevel) const;
    // The blob, with a position for every box of the question: the stream is
    // emptied first.
    void SaveState(TStream& AStateStream);
    // Nothing for an empty blob or one that does not read; relationships
    // naming a box or connector the canvas does not show, and selections
    // naming nothing, are left out.
    void LoadState(TStream& AStateStream);

    int32_t BoxWidth() const { return FBoxWidth; }
    int32_t BoxHeight() const { return FBoxHeight; }
    QString ConnectorWindowCaption() const;
    int BoxCount() const { return int(FBoxList.size()); }
    int ConnectorCount() const { return int(FConnectorList.size()); }
    int RelationshipCount() const { return int(FRelationshipList.size()); }
    TBoxControl* SelectedBox1() const { return FSelectedBox1; }
    TBoxControl* SelectedBox2() const { return FSelectedBox2; }
    TRelationship* SelectedRelationship() const { return FSelectedRelationship; }
    void SetSelectedRelationship(TRelationship* Value);
    int ColorSchemeMode() const { return FColorSchemeMode; }
    bool WasActivity() const { return FWasActivity; }
    bool Incomplete() const { return RelationshipCount() < 1; }
    bool RequireSaving() const { return FRequireSaving; }
    void SetOnContentChanged(std::function<void()> handler) { FOnContentChanged = std::move(handler); }

    TDropAndConnectConnectorsForm* ConnectForm() const { return FConnectForm; }
    // The widget inside the scroll box that holds the boxes, the labels, the
    // lines and the Connectors window.
    QWidget* Canvas() const { return FCanvas; }
    TDiagramLineLayer* LineLayer() const { return FLineLayer; }
    bool IsDragging() const { return FIsDragging; }
    TDragOutline* DragOutline() const { return FDragOutline; }
    void PlaceConnectorsWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The widgets go before their objects; the canvas may have taken them
    // already when the frame ends.
    struct TBoxItem {
        ~TBoxItem();
        std::unique_ptr<TBoxControl> Box;
        QPointer<TDiagramBoxWidget> Widget;
    };
    struct TRelationshipItem {
        ~TRelationshipItem();
        std::unique_ptr<TRelationship> Relationship;
        // Handles in the line layer.
        int Line1 = -1;
        int Line2 = -1;
        QPointer<TDiagramLabelWidget> Label;
    };

    TVirtualNode* AddConnector(const QString& ACaption, TConnectorType AConnectorType);
    TBoxControl* AddBox(const QString& ACaption, const QPoint& APosition);
    // The relationship and its label; its lines come apart.
    TRelationship* NewRelationship();
    // As a relationship the candidate adds: its lines under all the others.
    void StackLinesUnderTheOthers(TRelationshipItem& AItem);
    void RemoveAllRelationships();
    // The layer that takes the next label: the topmost, or a new one over
    // it once it is full.
    QWidget* LabelLayerForANewLabel();
    // The topmost label at a canvas point.
    TDiagramLabelWidget* LabelAt(const QPoint& ACanvasPoint) const;
    // AddRelationship without fitting the canvas to the new label, for a
    // caller that places many and fits once.
    TRelationship* PlaceRelationship(TBoxControl* ABox1, TBoxControl* ABox2, bool AInteractive, const QPoint& APosition,
        bool ADirect, TConnector* AConnector);
    bool RelationshipExists(TBoxControl* ABox1, TBoxControl* ABox2, bool ADirect, TConnector* AConnector) const;
    TRelationshipItem* ItemOf(const TRelationship* ARelationship);
    void ClearBoxSelection();
    void SetLabelBold(TRelationship& ARelationship, bool ABold);
    void UpdateRelationshipsOf(const TBoxControl* ABox);
    void UpdateAllRelationships();
    void ContentChanged();
    void FitCanvas();
    void BeginParentPanelUpdate();
    void EndParentPanelUpdate();
    void ShowConnectorsMessage();

    std::vector<TRelationshipRecord> CandidateRelationships() const;

    bool HandleEvent(QObject* watched, QEvent* event);
    void FocusCanvas();
    void DragAreaMouseDown();
    void BoxMouseDown(TBoxControl& ABox, Qt::KeyboardModifiers AModifiers);
    void LabelMouseDown(TRelationship& ARelationship, Qt::MouseButton AButton, const QPoint& AGlobalPoint);
    // Moves of a box or label with the left button held begin a drag and
    // then move it; any left-button release ends it.
    bool DragMouseEvent(QWidget* AControl, QEvent* AEvent);
    void BeginDrag(QWidget* AControl, const QPoint& AGlobalPoint);
    void DragMove(const QPoint& AGlobalPoint);
    void EndDrag();
    void CancelDrag();
    void SetDragCursor(Qt::CursorShape AShape);
    void RestoreCursor();

    QPointer<QWidget> FParentFrame;
    QPointer<TFlatScrollBox> FDragArea;
    QPointer<QWidget> FCanvas;
    QPointer<TDiagramLineLayer> FLineLayer;
    // Over the boxes, each over the one before, the labels in the order of
    // their relationships. Qt paints siblings by a recursion as deep as
    // their number, and takes a child out of its parent's list by a search:
    // a few hundred labels to a layer keep both small, and clearing deletes
    // the layers whole. They let the mouse through to the canvas and the
    // boxes, which find the labels by where they stand.
    std::vector<QPointer<QWidget>> FLabelLayers;
    QPointer<QMenu> FBoxPopUpMenu;
    QPointer<QMenu> FRelationshipPopUpMenu;
    QPointer<TDropAndConnectConnectorsForm> FConnectForm;
    QPointer<TDragOutline> FDragOutline;
    int FColorSchemeMode = 0;
    bool FWasActivity = false;
    int32_t FBoxWidth = 90;
    int32_t FBoxHeight = 70;
    std::vector<std::unique_ptr<TBoxItem>> FBoxList;
    // Where the boxes of the question beyond those the canvas shows stand in
    // the saved state, which holds every box; the grid until a state says
    // otherwise.
    std::vector<QPoint> FUnshownBoxPositions;
    // The boxes of the loaded question's data, shown or not.
    size_t FQuestionBoxCount = 0;
    TConnectorList FConnectorList;
    std::vector<std::unique_ptr<TRelationshipItem>> FRelationshipList;
    std::function<void()> FOnContentChanged;
    bool FRequireSaving = false;
    TBoxControl* FSelectedBox1 = nullptr;
    TBoxControl* FSelectedBox2 = nullptr;
    TRelationship* FSelectedRelationship = nullptr;
    // The box or label widget the left button went down on; null for the
    // canvas.
    QPointer<QWidget> FPressedControl;
    // The dragged box or label widget.
    QPointer<QWidget> FCurrentDragedControl;
    bool FIsDragging = false;
    bool FAllowDrop = false;
    bool FCursorOverridden = false;
    // In canvas coordinates.
    QRect FDragRect;
    QPoint FDragPoint;
    bool FHasCorrectAnswer = false;
    std::vector<TRelationshipRecord> FCorrectAnswer;
    TDiagramPositions FCorrectPositions;
    int FParentPanelUpdateCounter = 0;
};
