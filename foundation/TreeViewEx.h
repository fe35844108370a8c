#pragma once

#include "platform/richtext/RVStyle.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QFontMetrics;
class QPainter;
class TTreeNodeAccessible;
class TTreeViewAccessible;

// The tree's role in a two-tree question: a target receives answers, a
// source holds the choices and takes them back.
enum TPanelType { ptTarget, ptSource };

// Where AddNewNode puts the new node, relative to the node it is given.
enum TVTNodeAttachMode { amInsertBefore, amInsertAfter, amAddChildFirst, amAddChildLast };

// Where a drop lands on the node under the pointer: its upper or lower
// quarter, its middle, or empty space.
enum TDropMode { dmNowhere, dmAbove, dmOnNode, dmBelow };

// What every node carries.
struct TTreeNodeData
{
    // Set while painting: the first visible row is unshaded, each later row
    // the opposite of the one above.
    bool shaded = false;
    int32_t ImageIndex = -1;
    QString Caption;
    // Part of the tree's fixed structure: never dragged.
    bool IsStructureNode = false;
    // In a target tree: a dragged node may be dropped onto this one.
    bool CanAcceptNode = false;
    int32_t Tag = 0;
};

class TCustomTreeViewEx;

class TVirtualNode
{
public:
    TTreeNodeData Data;

    // nullptr for a top-level node.
    TVirtualNode* Parent() const;
    int ChildCount() const { return int(FChildren.size()); }
    TVirtualNode* Child(int index) const { return FChildren[size_t(index)].get(); }
    TVirtualNode* FirstChild() const { return FChildren.empty() ? nullptr : FChildren.front().get(); }
    TVirtualNode* LastChild() const { return FChildren.empty() ? nullptr : FChildren.back().get(); }
    TVirtualNode* NextSibling() const;
    TVirtualNode* PrevSibling() const;
    // Position among its siblings.
    int Index() const { return FIndex; }
    bool Expanded() const { return FExpanded; }
    int NodeHeight() const { return FNodeHeight; }
    // Levels above it: 0 for a top-level node.
    int Level() const;

private:
    friend class TCustomTreeViewEx;

    TVirtualNode* FParent = nullptr;
    std::vector<std::unique_ptr<TVirtualNode>> FChildren;
    int FIndex = 0;
    bool FExpanded = false;
    int FNodeHeight = 18;
    // The caption and wrap width the last measurement was taken for.
    QString FMeasuredCaption;
    int FMeasuredWidth = -1;
    QSize FMeasuredSize;
};

using PVirtualNode = TVirtualNode*;

// A drop of a dragged node: Target's owner acts on it.
struct TTreeDropInfo
{
    TCustomTreeViewEx* Source = nullptr;
    // The dragged node: the focused node of Source.
    PVirtualNode SourceNode = nullptr;
    TCustomTreeViewEx* Target = nullptr;
    // nullptr over empty space.
    PVirtualNode TargetNode = nullptr;
    TDropMode Mode = dmNowhere;
    // In Target's viewport.
    QPoint Point;
};

// What OnDrawNode is told: the node's row and text area in the painter's
// coordinates.
struct TVTPaintInfo
{
    QPainter* Canvas = nullptr;
    PVirtualNode Node = nullptr;
    QRect CellRect;
    QRect ContentRect;
};

// The parts of the tree's look that its owner chooses.
struct TVirtualTreeOptions
{
    bool ShowButtons = true;
    bool ShowRoot = true;
    bool ShowTreeLines = true;
    bool HideSelection = false;
    bool FullRowSelect = false;

    friend bool operator==(const TVirtualTreeOptions&, const TVirtualTreeOptions&) = default;
};

constexpr TColor kShadeColor = 0xE7E7E7;
constexpr TColor kDarkShadeColor = 0x969696;

// The width captions are wrapped to, before the 1-pixel inset at each side.
int TreeTextWidth(int textLeft, int clientWidth, int horizontalOffset, int margin, int minimalNodeWidth);
// A caption's word-wrapped size in width, measured as it is drawn: "&" is
// an ordinary character. An empty caption has no height.
QSize MeasureCaption(const QFontMetrics& metrics, const QString& caption, int width);
// The least height of a row in the font: that of a line of sample text.
int SampleLineHeight(const QFontMetrics& metrics);
// Measured caption height + 4, at least the sample line's height.
int NodeHeightFor(int sampleLineHeight, int captionHeight);
int NodeHeightFor(const QFontMetrics& metrics, int captionHeight);
bool NodeDragAllowed(const TTreeNodeData& data);
// Whether a drop at a point is accepted before the drag-over event has its
// say; nodeUnderPoint is nullptr over empty space.
bool DragOverAccepted(TPanelType panelType, bool isCreateTree, const TTreeNodeData* nodeUnderPoint);

// How one node is painted; Fill is clNone where the tree's colour shows.
struct TNodeColors
{
    TColor Fill = clNone;
    TColor Text = clWindowText;

    friend bool operator==(const TNodeColors&, const TNodeColors&) = default;
};

struct TNodeColorState
{
    int ColorSchemeMode = 0;
    TPanelType PanelType = ptTarget;
    bool TreeFocused = false;
    bool HideSelection = false;
    bool Shaded = false;
    bool Focused = false;
    bool DropTarget = false;
    TColor TreeColor = clWindow;
    TColor FocusedSelectionColor = clHighlight;
    TColor UnfocusedSelectionColor = clBtnFace;
};

TNodeColors NodeColors(const TNodeColorState& state);

// A tree whose rows are as tall as their word-wrapped captions, with rows
// shaded alternately. Nodes are dragged within the tree and to its partner
// trees by the trees' own mouse handling: the tree the drag started in
// follows the pointer, asks the tree under it whether it accepts a drop
// there, and on release that tree emits DragDrop for its owner to act on.
class TCustomTreeViewEx : public QAbstractScrollArea
{
    Q_OBJECT

public:
    using TDrawNodeEvent = std::function<void(TCustomTreeViewEx& tree, const TVTPaintInfo& paintInfo)>;
    using TGetNodeWidthEvent
        = std::function<void(TCustomTreeViewEx& tree, const QFontMetrics& metrics, int& width, PVirtualNode node)>;
    using TDragAllowedEvent = std::function<void(TCustomTreeViewEx& tree, PVirtualNode node, bool& allowed)>;
    using TDragOverEvent = std::function<void(TCustomTreeViewEx& tree, TCustomTreeViewEx* source, PVirtualNode node,
        const QPoint& point, TDropMode mode, bool& accept)>;
    using TGetImageIndexEvent = std::function<void(TCustomTreeViewEx& tree, PVirtualNode node, int& imageIndex)>;

    explicit TCustomTreeViewEx(QWidget* parent = nullptr);
    ~TCustomTreeViewEx() override;

    int ColorSchemeMode() const { return FColorSchemeMode; }
    void SetColorSchemeMode(int value);
    int MinimalNodeWidth() const { return FMinimalNodeWidth; }
    void SetMinimalNodeWidth(int value) { FMinimalNodeWidth = value; }
    bool AllowUpdateHeight() const { return FAllowUpdateHeight; }
    void SetAllowUpdateHeight(bool value) { FAllowUpdateHeight = value; }
    TPanelType PanelType() const { return FPanelType; }
    void SetPanelType(TPanelType value);
    bool IsCreateTree() const { return FIsCreateTree; }
    void SetIsCreateTree(bool value) { FIsCreateTree = value; }
    int Indent() const { return FIndent; }
    void SetIndent(int value);
    int Margin() const { return FMargin; }
    void SetMargin(int value);
    // The background; system colours follow the palette.
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    void SetFocusedSelectionColor(TColor value);
    void SetUnfocusedSelectionColor(TColor value);
    // Not owned; nullptr shows no images.
    const QList<QPixmap>* Images() const { return FImages; }
    void SetImages(const QList<QPixmap>* images);

    void SetOnDrawNode(TDrawNodeEvent handler) { FOnDrawNode = std::move(handler); }
    void SetOnGetNodeWidth(TGetNodeWidthEvent handler) { FOnGetNodeWidth = std::move(handler); }
    // Fires for every node that could be dragged; its answer is not used.
    void SetOnDragAllowed(TDragAllowedEvent handler) { FOnDragAllowed = std::move(handler); }
    // Has the last word on whether a drop is accepted.
    void SetOnDragOver(TDragOverEvent handler) { FOnDragOver = std::move(handler); }
    // Changes the image a node shows; the node's ImageIndex otherwise.
    void SetOnGetImageIndex(TGetImageIndexEvent handler) { FOnGetImageIndex = std::move(handler); }

    // Trees that nodes of this one may be dragged to, and back: each pair
    // knows the other.
    static void LinkDragPartners(TCustomTreeViewEx& tree1, TCustomTreeViewEx& tree2);

    // Painting and scroll bars wait for the last EndUpdate.
    void BeginUpdate();
    void EndUpdate();

    // node nullptr stands for the invisible root: the new node becomes a
    // top-level node first or last (before or after act as last).
    PVirtualNode AddNewNode(PVirtualNode node, TVTNodeAttachMode mode, const QString& caption, int imageIndex,
        bool isStrucutreNode, bool canAcceptNode, int tag, bool expandParent);
    void DeleteNode(PVirtualNode node);
    void Clear();

    int RootNodeCount() const { return FRoot->ChildCount(); }
    int TotalCount() const;
    PVirtualNode GetFirst() const { return FRoot->FirstChild(); }
    // Tree order, collapsed branches too.
    PVirtualNode GetNext(PVirtualNode node) const;
    // The node at a position of tree order, nullptr past the last.
    PVirtualNode GetNodeAtIndex(int index) const;
    int AbsoluteIndex(PVirtualNode node) const;
    PVirtualNode FindNode(const std::function<bool(PVirtualNode)>& predicate) const;
    // The rows from top to bottom: nodes whose ancestors are all expanded.
    const std::vector<PVirtualNode>& VisibleNodes() const;
    // The node whose row holds the viewport point, nullptr over empty space.
    PVirtualNode GetNodeAt(const QPoint& point) const;

    void SetExpanded(PVirtualNode node, bool expanded);
    void FullExpand();
    PVirtualNode FocusedNode() const { return FFocusedNode; }
    // The focused node is the one selected; the view does not scroll.
    void SetFocusedNode(PVirtualNode node);
    void ScrollIntoView(PVirtualNode node);
    PVirtualNode DropTargetNode() const { return FDropTargetNode; }
    bool Dragging() const { return FDragging; }

    void UpdateAllNodeHeight();
    int GetNodeWidth(PVirtualNode node) const;
    bool DragAllowed(PVirtualNode node);
    // Whether a node dragged from source may drop at a viewport point.
    bool DragOver(TCustomTreeViewEx* source, const QPoint& point);

    // The node's rows in content coordinates, and its text area.
    QRect NodeRect(PVirtualNode node) const;
    QRect TextRect(PVirtualNode node) const;
    // All rows at their full width.
    QSize ContentSize() const;
    // Rows meeting area (content coordinates) onto painter at the origin.
    void PaintContent(QPainter& painter, const QRect& area) const;
    QImage RenderContent() const;

Q_SIGNALS:
    void DragDrop(const TTreeDropInfo& drop);
    void Expanded(PVirtualNode node);
    void Collapsed(PVirtualNode node);
    void FocusChanged(PVirtualNode node);
    void NodeDoubleClicked(PVirtualNode node);
    // Every release of a button over the viewport; node is nullptr over
    // empty space.
    void MouseUp(Qt::MouseButton button, const QPoint& point, PVirtualNode node);

protected:
    TVirtualTreeOptions FOptions;
    void ApplyOptions();

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class TTreeNodeAccessible;
    friend class TTreeViewAccessible;

    struct TRow
    {
        PVirtualNode Node;
        int Top;
        int Level;
    };

    static void DestroyBranch(std::unique_ptr<TVirtualNode> branch);
    // Tree order, with each node's level; visibleOnly skips collapsed branches.
    void ForEachNode(bool visibleOnly, const std::function<void(PVirtualNode, int)>& action) const;

    void StructureChanged();
    void RebuildRows() const;
    int RowOf(PVirtualNode node) const;
    int RowAt(int contentY) const;
    int TextLeft(PVirtualNode node, int level) const;
    // Brings the node's height to its caption wrapped at its current width,
    // measuring the caption only when it or the width changed.
    void UpdateNodeHeight(PVirtualNode node, int level, const QFontMetrics& metrics, int clientWidth, int offset);
    // Updates the height of every node, or of the visible ones only.
    void UpdateNodeHeights(bool visibleOnly);
    int MinimalNodeHeight() const;
    int NodeWidthAt(PVirtualNode node, int level) const;
    int ImageIndexOf(PVirtualNode node) const;
    void UpdateScrollBars();
    int ClientWidth() const;
    QPoint ContentOffset() const;
    void Repaint();
    bool IsInside(PVirtualNode node, PVirtualNode branch) const;
    void PaintRow(QPainter& painter, const TRow& row, bool shaded, bool treeFocused) const;
    void PaintLines(QPainter& painter, const TRow& row) const;
    bool OnButton(PVirtualNode node, const QPoint& contentPoint) const;
    TCustomTreeViewEx* TreeAt(const QPoint& globalPoint) const;
    void SetDropTarget(PVirtualNode node);
    void DragMove(const QPoint& globalPoint);
    void EndDrag(bool drop);

    // A node's interface for assistive technology, made on first request.
    QAccessibleInterface* NodeAccessible(PVirtualNode node) const;
    // The child of parent (nullptr: the top level) whose branch holds the
    // row at a global point.
    QAccessibleInterface* AccessibleChildAt(PVirtualNode parent, const QPoint& globalPoint) const;
    // Drops the interfaces of branch's nodes (nullptr: all) before the nodes go.
    void ForgetNodeAccessibles(PVirtualNode branch);
    void NotifyAccessibility(PVirtualNode node, QAccessible::Event event);
    void NotifyNodeExpanded(PVirtualNode node);

    std::unique_ptr<TVirtualNode> FRoot;
    int FColorSchemeMode = 0;
    int FMinimalNodeWidth = 80;
    bool FAllowUpdateHeight = true;
    TPanelType FPanelType = ptTarget;
    bool FIsCreateTree = true;
    int FIndent = 23;
    int FMargin = 4;
    TColor FColor = clWindow;
    TColor FFocusedSelectionColor = clHighlight;
    TColor FUnfocusedSelectionColor = clBtnFace;
    const QList<QPixmap>* FImages = nullptr;
    TDrawNodeEvent FOnDrawNode;
    TGetNodeWidthEvent FOnGetNodeWidth;
    TDragAllowedEvent FOnDragAllowed;
    TDragOverEvent FOnDragOver;
    TGetImageIndexEvent FOnGetImageIndex;
    std::vector<QPointer<TCustomTreeViewEx>> FDragPartners;

    int FUpdateCount = 0;
    PVirtualNode FFocusedNode = nullptr;
    PVirtualNode FDropTargetNode = nullptr;
    TDropMode FDropMode = dmNowhere;

    // The visible rows, rebuilt on demand after a change.
    mutable bool FRowsValid = false;
    mutable std::vector<TRow> FRows;
    mutable std::vector<PVirtualNode> FVisibleNodes;
    mutable int FContentHeight = 0;
    mutable int FContentWidth = 0;
    // SampleLineHeight in the tree's font, -1 until asked for after a font change.
    mutable int FMinimalNodeHeight = -1;

    // The drag this tree started: pressed, then moved past the drag distance.
    bool FPressed = false;
    QPoint FPressPoint;
    bool FDragging = false;
    PVirtualNode FDragNode = nullptr;
    QPointer<TCustomTreeViewEx> FDragTarget;
    // Where the pointer was last, in the target's viewport.
    QPoint FDragPoint;
    bool FDragAccepted = false;

    mutable std::unordered_map<PVirtualNode, QAccessible::Id> FNodeAccessibles;
};

// The tree as windows place it, with its options open to them.
class TTreeViewEx : public TCustomTreeViewEx
{
    Q_OBJECT

public:
    using TCustomTreeViewEx::TCustomTreeViewEx;

    const TVirtualTreeOptions& TreeOptions() const { return FOptions; }
    void SetTreeOptions(const TVirtualTreeOptions& value);
};
