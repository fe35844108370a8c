/*
 * A self-drawn tree of owned nodes on a scroll area, with word-wrapped captions, row colours by
 * panel role, drag and drop between linked trees, and one accessibility interface per node. Nodes
 * hang under a hidden root through unique_ptr, and each keeps its index among its siblings,
 * renumbered after every insert and delete. Changes mark a cached row list stale (FRowsValid), and
 * RebuildRows refills it lazily from the expanded nodes before painting, hit testing or scrolling.
 * Node heights are measured separately by UpdateNodeHeights and only read by the rebuild.
 * BeginUpdate and EndUpdate hold back repaints, scroll-bar updates and reorder events.
 */
#include "TreeViewEx.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <exception>

namespace {

// A measurement needs some height to wrap into; the result is not clipped.
constexpr int kMeasureHeight = 1 << 20;
constexpr int kButtonSize = 9;
// How near the top or bottom edge a drag scrolls the tree it is over.
constexpr int kAutoScrollEdge = 8;

// The height of one line of this sample is the minimum row height for every node.
const QString kHeightSample = QStringLiteral("abcdmABCDM");

// Runs an event handler's body; nothing may leave a Qt handler.
template <typename F>
void Guarded(F&& body)
{
    // Only std::exception and its subclasses are caught; the message goes to the Qt warning log
    // and the handler returns normally.
    try {
        body();
    } catch (const std::exception& e) {
        qWarning("Tree view: %s", e.what());
    }
}

} // namespace

// Each popped node's children are moved onto the stack before the node is destroyed at the end of
// the iteration, so every destruction finds an empty child list and never recurses.
void TCustomTreeViewEx::DestroyBranch(std::unique_ptr<TVirtualNode> branch)
{
    // Iteratively, so that a tree as deep as its data allows cannot
    // exhaust the stack.
    std::vector<std::unique_ptr<TVirtualNode>> pending;
    pending.push_back(std::move(branch));
    while (!pending.empty()) {
        std::unique_ptr<TVirtualNode> node = std::move(pending.back());
        pending.pop_back();
        for (std::unique_ptr<TVirtualNode>& child : node->FChildren)
            pending.push_back(std::move(child));
    }
}

// The hidden root is never reported: a top-level node, whose FParent is the root, gets nullptr,
// and so does the root itself.
TVirtualNode* TVirtualNode::Parent() const
{
    return FParent && FParent->FParent ? FParent : nullptr;
}

// FIndex must match the node's position in its parent's list; AddNewNode and DeleteNode renumber
// the siblings to keep it so.
TVirtualNode* TVirtualNode::NextSibling() const
{
    if (!FParent || FIndex + 1 >= FParent->ChildCount())
        return nullptr;
    return FParent->Child(FIndex + 1);
}

TVirtualNode* TVirtualNode::PrevSibling() const
{
    if (!FParent || FIndex == 0)
        return nullptr;
    return FParent->Child(FIndex - 1);
}

// Top-level nodes are level 0 and their children level 1, because Parent() stops below the root.
int TVirtualNode::Level() const
{
    int level = 0;
    for (const TVirtualNode* node = Parent(); node; node = node->Parent())
        ++level;
    return level;
}

// The space from the text's left edge to the viewport's right edge less the margin, in content
// coordinates, but never less than minimalNodeWidth. For example, textLeft 40, clientWidth 300,
// offset 0 and margin 4 give right 295 and width 255.
int TreeTextWidth(int textLeft, int clientWidth, int horizontalOffset, int margin, int minimalNodeWidth)
{
    const int right = clientWidth + horizontalOffset - margin - 1;
    return std::max(right - textLeft, minimalNodeWidth);
}

// An empty caption measures 0×0. Otherwise the result is the wrapped bounding size at the given
// width (at least 1), so a word that cannot break can come out wider than the width.
QSize MeasureCaption(const QFontMetrics& metrics, const QString& caption, int width)
{
    if (caption.isEmpty())
        return { 0, 0 };
    return metrics.boundingRect(QRect(0, 0, std::max(width, 1), kMeasureHeight), Qt::TextWordWrap, caption).size();
}

int SampleLineHeight(const QFontMetrics& metrics)
{
    return metrics.size(0, kHeightSample).height();
}

// Two pixels of padding above and below the caption, but never less than one sample line. For
// example, sample 16 with caption 30 gives 34, and with caption 10 gives 16.
int NodeHeightFor(int sampleLineHeight, int captionHeight)
{
    return std::max(captionHeight + 4, sampleLineHeight);
}

int NodeHeightFor(const QFontMetrics& metrics, int captionHeight)
{
    return NodeHeightFor(SampleLineHeight(metrics), captionHeight);
}

bool NodeDragAllowed(const TTreeNodeData& data)
{
    return !data.IsStructureNode;
}

// With no node under the point, a source panel always accepts and any other panel accepts only
// when it is not a create tree. Over a node, a source panel always accepts and any other panel
// accepts only where the node accepts nodes.
bool DragOverAccepted(TPanelType panelType, bool isCreateTree, const TTreeNodeData* nodeUnderPoint)
{
    if (!nodeUnderPoint)
        return panelType == ptSource || !isCreateTree;
    return panelType == ptSource || nodeUnderPoint->CanAcceptNode;
}

// The plain row comes first: schemes 0 and 1 shade the rows marked Shaded, other schemes never do,
// and scheme 1 draws white text. Rows that are neither focused nor a drop target keep these
// colours.
TNodeColors NodeColors(const TNodeColorState& state)
{
    const TColor shade
        = state.ColorSchemeMode == 0 ? kShadeColor : (state.ColorSchemeMode == 1 ? kDarkShadeColor : clNone);
    const TColor schemeText = state.ColorSchemeMode == 1 ? clWhite : clWindowText;
    const TColor shadedFill = state.Shaded ? shade : clNone;
    TNodeColors colors { shadedFill, schemeText };
    if (!state.Focused && !state.DropTarget)
        return colors;

    // The selection as the tree paints it before the panel's own rules.
    if (state.TreeFocused)
        colors = { state.FocusedSelectionColor, clHighlightText };
    else if (!state.HideSelection)
        colors.Fill = state.UnfocusedSelectionColor;

    // In a focused tree, a source panel's drop target that is not the focused node looks
    // unselected, on its shade or else on clWindow.
    if (state.TreeFocused) {
        if (state.DropTarget && !state.Focused && state.PanelType == ptSource)
            colors = { shadedFill != clNone ? shadedFill : clWindow, schemeText };
    } else if (state.HideSelection) {
        // In an unfocused tree that hides its selection, only a target panel's drop target takes
        // the highlight colours.
        if (state.DropTarget && state.PanelType == ptTarget)
            colors = { clHighlight, clHighlightText };
        else if (state.PanelType == ptSource && shadedFill != clNone)
            colors.Fill = shadedFill;
    } else if (state.DropTarget) {
        // In an unfocused tree that shows its selection, a target panel's drop target keeps the
        // selection fill with highlight text. A source panel's drop target keeps the selection
        // fill only when it is also focused, and otherwise takes its shade or the tree colour.
        if (state.PanelType == ptTarget)
            colors.Text = clHighlightText;
        else
            colors.Fill = state.Focused ? state.UnfocusedSelectionColor
                                        : (shadedFill != clNone ? shadedFill : state.TreeColor);
    } else {
        // The focused node of an unfocused tree that shows its selection gets the unfocused
        // selection fill with highlight text.
        colors.Text = clHighlightText;
    }
    return colors;
}

// One node as assistive technology sees it: a tree item whose children
// are the node's children. The tree drops it before the node goes.
class TTreeNodeAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    // The tree is held through a QPointer, so every query gives an empty or invalid answer once
    // the tree is gone. The node pointer stays usable only while the tree keeps this interface
    // registered (see ForgetNodeAccessibles).
    TTreeNodeAccessible(const TCustomTreeViewEx* tree, PVirtualNode node)
        : FTree(const_cast<TCustomTreeViewEx*>(tree))
        , FNode(node)
    {
    }

    bool isValid() const override { return FTree; }
    // A node has no QObject of its own; events about it are posted through this interface (see
    // NotifyAccessibility).
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return FTree ? FTree->window()->windowHandle() : nullptr; }

    QAccessibleInterface* parent() const override
    {
        if (!FTree)
            return nullptr;
        // For a top-level node, the tree widget's own interface is the parent.
        const PVirtualNode parent = FNode->Parent();
        return parent ? FTree->NodeAccessible(parent) : QAccessible::queryAccessibleInterface(FTree);
    }

    int childCount() const override { return FTree ? FNode->ChildCount() : 0; }

    QAccessibleInterface* child(int index) const override
    {
        if (!FTree || index < 0 || index >= FNode->ChildCount())
            return nullptr;
        return FTree->NodeAccessible(FNode->Child(index));
    }

    int indexOfChild(const QAccessibleInterface* child) const override { return IndexUnder(FTree, FNode, child); }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        return FTree ? FTree->AccessibleChildAt(FNode, QPoint(x, y)) : nullptr;
    }

    QAccessible::Role role() const override { return QAccessible::TreeItem; }
    void setText(QAccessible::Text, const QString&) override { }

    QString text(QAccessible::Text type) const override
    {
        return FTree && type == QAccessible::Name ? FNode->Data.Caption : QString();
    }

    QAccessible::State state() const override
    {
        QAccessible::State result;
        if (!FTree) {
            result.invalid = true;
            return result;
        }
        result.selectable = true;
        result.focusable = true;
        // Selection follows the focused node alone; there is no multi-selection.
        result.selected = FNode == FTree->FocusedNode();
        result.focused = result.selected && FTree->hasFocus();
        result.expandable = FNode->ChildCount() > 0;
        result.expanded = result.expandable && FNode->Expanded();
        result.collapsed = result.expandable && !FNode->Expanded();
        // A node under a collapsed ancestor has no row, so it is reported invisible.
        result.invisible = !FTree->isVisible() || UnderCollapsedNode();
        result.disabled = !FTree->isEnabled();
        return result;
    }

    QRect rect() const override
    {
        if (!FTree)
            return {};
        const QRect text = FTree->TextRect(FNode);
        if (text.isNull())
            return {};
        // TextRect is in content coordinates; shifting by minus the scroll offset gives viewport
        // coordinates, and mapToGlobal then gives screen coordinates.
        return text.translated(FTree->viewport()->mapToGlobal(-FTree->ContentOffset()));
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        if (FTree && FNode->ChildCount() > 0)
            return { setFocusAction(), toggleAction() };
        return { setFocusAction() };
    }

    void doAction(const QString& name) override
    {
        // A node hidden under a collapsed ancestor cannot take focus, and the toggle action
        // applies only to nodes with children.
        if (!FTree || !FTree->isEnabled())
            return;
        if (name == setFocusAction() && !UnderCollapsedNode()) {
            FTree->setFocus(Qt::OtherFocusReason);
            FTree->SetFocusedNode(FNode);
            FTree->ScrollIntoView(FNode);
        } else if (name == toggleAction() && FNode->ChildCount() > 0) {
            FTree->SetExpanded(FNode, !FNode->Expanded());
        }
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // The position of child among parent's children (nullptr: the top level).
    static int IndexUnder(const TCustomTreeViewEx* tree, PVirtualNode parent, const QAccessibleInterface* child)
    {
        // Only interfaces of this tree's nodes directly under the given parent are counted; any
        // other interface gives -1.
        const auto* node = dynamic_cast<const TTreeNodeAccessible*>(child);
        if (!tree || !node || node->FTree != tree || node->FNode->Parent() != parent)
            return -1;
        return node->FNode->Index();
    }

private:
    bool UnderCollapsedNode() const
    {
        for (PVirtualNode ancestor = FNode->Parent(); ancestor; ancestor = ancestor->Parent())
            if (!ancestor->Expanded())
                return true;
        return false;
    }

    QPointer<TCustomTreeViewEx> FTree;
    PVirtualNode FNode;
};

// The tree: its top-level nodes are its children, its scroll bars are not.
class TTreeViewAccessible : public QAccessibleWidget
{
public:
    explicit TTreeViewAccessible(TCustomTreeViewEx* tree)
        : QAccessibleWidget(tree, QAccessible::Tree)
    {
    }

    int childCount() const override { return Tree()->RootNodeCount(); }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Child interfaces are created on demand and cached by the tree (see NodeAccessible).
        return Tree()->NodeAccessible(Tree()->FRoot->Child(index));
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return TTreeNodeAccessible::IndexUnder(Tree(), nullptr, child);
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        return Tree()->AccessibleChildAt(nullptr, QPoint(x, y));
    }

    QAccessibleInterface* focusChild() const override
    {
        const PVirtualNode focused = Tree()->FocusedNode();
        // No child is focused while the widget lacks keyboard focus, even if a node is marked
        // focused.
        return Tree()->hasFocus() && focused ? Tree()->NodeAccessible(focused) : nullptr;
    }

private:
    TCustomTreeViewEx* Tree() const { return static_cast<TCustomTreeViewEx*>(widget()); }
};

namespace {

// Once installed, the factory gives every TCustomTreeViewEx the tree interface below, and other
// objects fall through to Qt's own factories.
QAccessibleInterface* TreeViewAccessibleFactory(const QString&, QObject* object)
{
    if (auto* tree = qobject_cast<TCustomTreeViewEx*>(object))
        return new TTreeViewAccessible(tree);
    return nullptr;
}

} // namespace

TCustomTreeViewEx::TCustomTreeViewEx(QWidget* parent)
    : QAbstractScrollArea(parent)
    , FRoot(std::make_unique<TVirtualNode>())
{
    // The static initialiser installs the factory only for the first tree built in the process.
    static const bool accessible = (QAccessible::installFactory(TreeViewAccessibleFactory), true);
    Q_UNUSED(accessible);
    // The hidden root is marked expanded because its children are always on show.
    FRoot->FExpanded = true;
    QFont treeFont(QStringLiteral("Liberation Sans"));
    treeFont.setPointSize(10);
    setFont(treeFont);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills every exposed area itself, so Qt need not clear the viewport first.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
}

TCustomTreeViewEx::~TCustomTreeViewEx()
{
    // The interfaces are deleted before the nodes they point at.
    ForgetNodeAccessibles(nullptr);
    DestroyBranch(std::move(FRoot));
}

void TCustomTreeViewEx::SetColorSchemeMode(int value)
{
    FColorSchemeMode = value;
    Repaint();
}

void TCustomTreeViewEx::SetPanelType(TPanelType value)
{
    if (FPanelType == value)
        return;
    FPanelType = value;
    ApplyOptions();
}

void TCustomTreeViewEx::SetIndent(int value)
{
    // Indent and margin move every text's left edge, so rows and scroll ranges are rebuilt; node
    // heights are not measured again here.
    FIndent = value;
    StructureChanged();
}

void TCustomTreeViewEx::SetMargin(int value)
{
    FMargin = value;
    StructureChanged();
}

void TCustomTreeViewEx::SetColor(TColor value)
{
    FColor = value;
    Repaint();
}

void TCustomTreeViewEx::SetFocusedSelectionColor(TColor value)
{
    FFocusedSelectionColor = value;
    Repaint();
}

void TCustomTreeViewEx::SetUnfocusedSelectionColor(TColor value)
{
    FUnfocusedSelectionColor = value;
    Repaint();
}

void TCustomTreeViewEx::SetImages(const QList<QPixmap>* images)
{
    FImages = images;
    StructureChanged();
}

void TCustomTreeViewEx::ApplyOptions()
{
    StructureChanged();
}

void TCustomTreeViewEx::LinkDragPartners(TCustomTreeViewEx& tree1, TCustomTreeViewEx& tree2)
{
    // Each call links both directions; duplicates are not filtered. Partners are held by QPointer,
    // so a destroyed partner is skipped in TreeAt.
    tree1.FDragPartners.emplace_back(&tree2);
    tree2.FDragPartners.emplace_back(&tree1);
}

void TCustomTreeViewEx::BeginUpdate()
{
    ++FUpdateCount;
}

void TCustomTreeViewEx::EndUpdate()
{
    // An EndUpdate at count zero does nothing. The outermost one rebuilds, repaints and sends a
    // single reorder event for every change made in between.
    if (FUpdateCount > 0 && --FUpdateCount == 0) {
        StructureChanged();
        NotifyAccessibility(nullptr, QAccessible::ObjectReorder);
    }
}

PVirtualNode TCustomTreeViewEx::AddNewNode(PVirtualNode node, TVTNodeAttachMode mode, const QString& caption,
    int imageIndex, bool isStrucutreNode, bool canAcceptNode, int tag, bool expandParent)
{
    // Without a node, the new one goes to the top level: first for amAddChildFirst, last
    // otherwise. With a node, amInsertBefore and amInsertAfter place it beside that node, and any
    // other mode makes it the node's first or last child.
    TVirtualNode* parent = FRoot.get();
    int index = FRoot->ChildCount();
    if (!node) {
        if (mode == amAddChildFirst)
            index = 0;
    } else if (mode == amInsertBefore || mode == amInsertAfter) {
        parent = node->FParent;
        index = node->FIndex + (mode == amInsertAfter ? 1 : 0);
    } else {
        parent = node;
        index = mode == amAddChildFirst ? 0 : node->ChildCount();
    }
    auto created = std::make_unique<TVirtualNode>();
    PVirtualNode result = created.get();
    result->FParent = parent;
    result->Data = { false, imageIndex, caption, isStrucutreNode, canAcceptNode, tag };
    parent->FChildren.insert(parent->FChildren.begin() + index, std::move(created));
    // Siblings from the insertion point on are renumbered. For example, inserting after index 2 of
    // four children puts the new node at 3 and moves the old 3 to 4.
    for (int i = index; i < parent->ChildCount(); ++i)
        parent->Child(i)->FIndex = i;
    StructureChanged();
    NotifyAccessibility(nullptr, QAccessible::ObjectReorder);
    // A top-level node's parent is the root, which stays expanded and is never toggled.
    if (expandParent && parent != FRoot.get())
        SetExpanded(parent, true);
    return result;
}

// Walks FParent up to the root, so a node counts as inside itself and a null node is inside
// nothing.
bool TCustomTreeViewEx::IsInside(PVirtualNode node, PVirtualNode branch) const
{
    for (; node; node = node->FParent)
        if (node == branch)
            return true;
    return false;
}

void TCustomTreeViewEx::DeleteNode(PVirtualNode node)
{
    if (!node || node == FRoot.get())
        return;
    // The focus, the drop target and any drag that refer to the branch are dropped first, and its
    // interfaces are deleted before the nodes, so no pointer into freed nodes survives.
    if (IsInside(FFocusedNode, node))
        FFocusedNode = nullptr;
    if (IsInside(FDropTargetNode, node))
        FDropTargetNode = nullptr;
    if (IsInside(FDragNode, node))
        EndDrag(false);
    ForgetNodeAccessibles(node);
    TVirtualNode* parent = node->FParent;
    const int index = node->FIndex;
    // The slot is emptied first and then erased; the siblings after it shift down by one and are
    // renumbered.
    DestroyBranch(std::move(parent->FChildren[size_t(index)]));
    parent->FChildren.erase(parent->FChildren.begin() + index);
    for (int i = index; i < parent->ChildCount(); ++i)
        parent->Child(i)->FIndex = i;
    StructureChanged();
    NotifyAccessibility(nullptr, QAccessible::ObjectReorder);
}

void TCustomTreeViewEx::Clear()
{
    if (FDragNode)
        EndDrag(false);
    FFocusedNode = nullptr;
    FDropTargetNode = nullptr;
    ForgetNodeAccessibles(nullptr);
    // The children are moved out before they are destroyed, so the root's list is already empty by
    // then.
    std::vector<std::unique_ptr<TVirtualNode>> nodes = std::move(FRoot->FChildren);
    FRoot->FChildren.clear();
    for (std::unique_ptr<TVirtualNode>& node : nodes)
        DestroyBranch(std::move(node));
    StructureChanged();
    NotifyAccessibility(nullptr, QAccessible::ObjectReorder);
}

// Counts every node, collapsed branches included, by walking the whole pre-order sequence, so the
// cost grows with the size of the tree.
int TCustomTreeViewEx::TotalCount() const
{
    int count = 0;
    for (PVirtualNode node = GetFirst(); node; node = GetNext(node))
        ++count;
    return count;
}

// Pre-order: the first child, otherwise the next sibling of the node or of its nearest ancestor
// that has one. Collapsed branches are entered too. Returns null after the last node.
PVirtualNode TCustomTreeViewEx::GetNext(PVirtualNode node) const
{
    if (!node)
        return nullptr;
    if (node->ChildCount() > 0)
        return node->FirstChild();
    for (; node && node != FRoot.get(); node = node->FParent)
        if (PVirtualNode sibling = node->NextSibling())
            return sibling;
    return nullptr;
}

// Counts over all nodes, not just the visible rows; a negative index or one past the end gives
// null.
PVirtualNode TCustomTreeViewEx::GetNodeAtIndex(int index) const
{
    if (index < 0)
        return nullptr;
    PVirtualNode node = GetFirst();
    for (; node && index > 0; --index)
        node = GetNext(node);
    return node;
}

// The position in the same full pre-order walk, or -1 when the node is not in this tree.
int TCustomTreeViewEx::AbsoluteIndex(PVirtualNode node) const
{
    int index = 0;
    for (PVirtualNode current = GetFirst(); current; current = GetNext(current), ++index)
        if (current == node)
            return index;
    return -1;
}

PVirtualNode TCustomTreeViewEx::FindNode(const std::function<bool(PVirtualNode)>& predicate) const
{
    for (PVirtualNode node = GetFirst(); node; node = GetNext(node))
        if (predicate(node))
            return node;
    return nullptr;
}

// The vector belongs to the tree and is refilled by the next rebuild, so a reference kept across
// structural changes sees new contents.
const std::vector<PVirtualNode>& TCustomTreeViewEx::VisibleNodes() const
{
    RebuildRows();
    return FVisibleNodes;
}

PVirtualNode TCustomTreeViewEx::GetNodeAt(const QPoint& point) const
{
    // point is in viewport coordinates; adding the scroll offset makes it a content position.
    const int row = RowAt(point.y() + ContentOffset().y());
    return row < 0 ? nullptr : FRows[size_t(row)].Node;
}

void TCustomTreeViewEx::SetExpanded(PVirtualNode node, bool expanded)
{
    if (!node || node->FExpanded == expanded)
        return;
    node->FExpanded = expanded;
    if (!expanded) {
        // What the collapse hides cannot stay focused or be dropped onto.
        if (FFocusedNode != node && IsInside(FFocusedNode, node))
            SetFocusedNode(node);
        if (FDropTargetNode != node && IsInside(FDropTargetNode, node))
            SetDropTarget(nullptr);
    }
    // Rows are marked stale before the notifications, so handlers of Expanded or Collapsed that
    // ask for rows get the new layout.
    FRowsValid = false;
    // Assistive tools learn of the toggle even when no row is rebuilt yet.
    NotifyNodeExpanded(node);
    if (expanded)
        Q_EMIT Expanded(node);
    else
        Q_EMIT Collapsed(node);
    // A toggle changes no wrap width but those of the rows it shows and of
    // the node itself, whose image may follow its state; the rows on show
    // are checked all the same, for what callers changed since the last
    // measurement. Hidden rows are brought up to date once they show.
    if (FAllowUpdateHeight)
        UpdateNodeHeights(true);
    StructureChanged();
}

void TCustomTreeViewEx::FullExpand()
{
    // Inside the update, each expansion only marks rows stale; the rebuild and the reorder event
    // happen once, at EndUpdate. GetNext enters collapsed branches, so every depth is expanded in
    // one pass.
    BeginUpdate();
    for (PVirtualNode node = GetFirst(); node; node = GetNext(node))
        if (node->ChildCount() > 0)
            SetExpanded(node, true);
    EndUpdate();
}

void TCustomTreeViewEx::SetFocusedNode(PVirtualNode node)
{
    // This neither scrolls nor takes keyboard focus; callers add ScrollIntoView. A null node
    // clears the focus.
    if (FFocusedNode == node)
        return;
    FFocusedNode = node;
    Repaint();
    NotifyAccessibility(node, QAccessible::Selection);
    if (hasFocus())
        NotifyAccessibility(node, QAccessible::Focus);
    Q_EMIT FocusChanged(node);
}

void TCustomTreeViewEx::ScrollIntoView(PVirtualNode node)
{
    const QRect rect = NodeRect(node);
    // A hidden node gives a null rect, and nothing scrolls.
    if (rect.isNull())
        return;
    QScrollBar* bar = verticalScrollBar();
    const int height = viewport()->height();
    // A row above the view is aligned to the top, and a row below it to the bottom, or to its top
    // when it is taller than the view. For example, with view height 200, value 100 and a row from
    // 500 to 529, the value becomes min(500, 330) = 330.
    if (rect.top() < bar->value())
        bar->setValue(rect.top());
    else if (rect.bottom() >= bar->value() + height)
        bar->setValue(std::min(rect.top(), rect.bottom() + 1 - height));
}

void TCustomTreeViewEx::UpdateAllNodeHeight()
{
    // Measures every node, collapsed ones included, and only when FAllowUpdateHeight is set.
    if (!FAllowUpdateHeight)
        return;
    UpdateNodeHeights(false);
    StructureChanged();
}

void TCustomTreeViewEx::UpdateNodeHeights(bool visibleOnly)
{
    const QFontMetrics metrics(font());
    const int clientWidth = ClientWidth();
    const int offset = horizontalScrollBar()->value();
    ForEachNode(visibleOnly,
        [&](PVirtualNode node, int level) { UpdateNodeHeight(node, level, metrics, clientWidth, offset); });
}

void TCustomTreeViewEx::UpdateNodeHeight(
    PVirtualNode node, int level, const QFontMetrics& metrics, int clientWidth, int offset)
{
    // The width is 2 less than the text area, matching the one-pixel inset of the painted caption.
    const int width = TreeTextWidth(TextLeft(node, level), clientWidth, offset, FMargin, FMinimalNodeWidth) - 2;
    // The measurement is cached per node by width and caption text, so only changed nodes are
    // measured again.
    if (node->FMeasuredWidth != width || node->FMeasuredCaption != node->Data.Caption) {
        node->FMeasuredSize = MeasureCaption(metrics, node->Data.Caption, width);
        node->FMeasuredWidth = width;
        node->FMeasuredCaption = node->Data.Caption;
    }
    // The height is recomputed every time, since the minimal height may have changed after a font
    // change.
    node->FNodeHeight = NodeHeightFor(MinimalNodeHeight(), node->FMeasuredSize.height());
}

int TCustomTreeViewEx::MinimalNodeHeight() const
{
    // Computed lazily; -1 marks it stale, which the font-change handler sets.
    if (FMinimalNodeHeight < 0)
        FMinimalNodeHeight = SampleLineHeight(QFontMetrics(font()));
    return FMinimalNodeHeight;
}

int TCustomTreeViewEx::GetNodeWidth(PVirtualNode node) const
{
    return NodeWidthAt(node, node->Level());
}

int TCustomTreeViewEx::NodeWidthAt(PVirtualNode node, int level) const
{
    const QFontMetrics metrics(font());
    const int width = TreeTextWidth(
                          TextLeft(node, level), ClientWidth(), horizontalScrollBar()->value(), FMargin, FMinimalNodeWidth)
        - 2;
    // Uses the same cache as UpdateNodeHeight, so a width measured here also serves the next
    // height update.
    if (node->FMeasuredWidth != width || node->FMeasuredCaption != node->Data.Caption) {
        node->FMeasuredSize = MeasureCaption(metrics, node->Data.Caption, width);
        node->FMeasuredWidth = width;
        node->FMeasuredCaption = node->Data.Caption;
    }
    // The measured text width plus the 2-pixel inset, which the FOnGetNodeWidth handler may
    // change.
    int result = node->FMeasuredSize.width() + 2;
    if (FOnGetNodeWidth)
        FOnGetNodeWidth(const_cast<TCustomTreeViewEx&>(*this), metrics, result, node);
    return result;
}

bool TCustomTreeViewEx::DragAllowed(PVirtualNode node)
{
    if (!node)
        return false;
    bool allowed = true;
    if (FOnDragAllowed)
        FOnDragAllowed(*this, node, allowed);
    // The result comes from the node data: structure nodes are never dragged.
    return NodeDragAllowed(node->Data);
}

bool TCustomTreeViewEx::DragOver(TCustomTreeViewEx* source, const QPoint& point)
{
    const int row = RowAt(point.y() + ContentOffset().y());
    const PVirtualNode node = row < 0 ? nullptr : FRows[size_t(row)].Node;
    TDropMode mode = dmNowhere;
    if (node) {
        // The row is split into quarters. For example, height 20 gives quarter 5, so y 0 to 4
        // drops above, 15 to 19 below, and 5 to 14 on the node.
        const int y = point.y() + ContentOffset().y() - FRows[size_t(row)].Top;
        const int quarter = node->FNodeHeight / 4;
        mode = y < quarter ? dmAbove : (y >= node->FNodeHeight - quarter ? dmBelow : dmOnNode);
    }
    bool accept = DragOverAccepted(FPanelType, FIsCreateTree, node ? &node->Data : nullptr);
    // The handler may change the mode or the acceptance. A refused drag clears the target, so no
    // node is highlighted.
    if (FOnDragOver)
        FOnDragOver(*this, source, node, point, mode, accept);
    SetDropTarget(accept ? node : nullptr);
    FDropMode = accept ? mode : dmNowhere;
    // Within 8 pixels of the top or bottom edge, each drag-over call scrolls one step, so
    // scrolling happens only as move events arrive.
    if (point.y() < kAutoScrollEdge)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (point.y() >= viewport()->height() - kAutoScrollEdge)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    return accept;
}

QRect TCustomTreeViewEx::NodeRect(PVirtualNode node) const
{
    const int row = RowOf(node);
    if (row < 0)
        return {};
    // Content coordinates, as wide as the content or the visible width, whichever is larger, so
    // full-row fills reach the right edge. Nodes without a row give a null rect.
    const int width = std::max(FContentWidth, ClientWidth() + horizontalScrollBar()->value());
    return QRect(0, FRows[size_t(row)].Top, width, node->FNodeHeight);
}

QRect TCustomTreeViewEx::TextRect(PVirtualNode node) const
{
    const QRect row = NodeRect(node);
    if (row.isNull())
        return {};
    // The text area starts after the indent and image and runs to the same right edge that
    // PaintRow uses.
    const int left = TextLeft(node, node->Level());
    return QRect(left, row.top(),
        TreeTextWidth(left, ClientWidth(), horizontalScrollBar()->value(), FMargin, FMinimalNodeWidth),
        row.height());
}

QSize TCustomTreeViewEx::ContentSize() const
{
    RebuildRows();
    return { FContentWidth, FContentHeight };
}

void TCustomTreeViewEx::PaintContent(QPainter& painter, const QRect& area) const
{
    RebuildRows();
    painter.save();
    painter.setFont(font());
    const bool treeFocused = hasFocus();
    // Starts at the row holding the area's top (or at the first row when the area begins above all
    // rows) and stops at the first row that begins below the area.
    for (size_t i = size_t(std::max(RowAt(area.top()), 0)); i < FRows.size() && FRows[i].Top <= area.bottom(); ++i) {
        // Shading follows the visible order afresh at every painting.
        const bool shaded = i % 2 == 1;
        // The parity is stored in the node data, so it reflects the last painting.
        FRows[i].Node->Data.shaded = shaded;
        PaintRow(painter, FRows[i], shaded, treeFocused);
    }
    painter.restore();
}

QImage TCustomTreeViewEx::RenderContent() const
{
    // The whole content rather than just the visible part, on a tree-coloured image at least 1×1,
    // painted with no vertical offset.
    QImage image(ContentSize().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(ColorToQColor(FColor, palette()));
    QPainter painter(&image);
    PaintContent(painter, image.rect());
    return image;
}

void TCustomTreeViewEx::StructureChanged()
{
    FRowsValid = false;
    // Inside BeginUpdate only the flag is reset; the scroll bars and the repaint wait for
    // EndUpdate.
    if (FUpdateCount > 0)
        return;
    UpdateScrollBars();
    viewport()->update();
}

void TCustomTreeViewEx::Repaint()
{
    if (FUpdateCount == 0)
        viewport()->update();
}

void TCustomTreeViewEx::ForEachNode(bool visibleOnly, const std::function<void(PVirtualNode, int)>& action) const
{
    // A pre-order walk that tracks depth. It descends into children (only those of expanded nodes
    // when visibleOnly); otherwise it climbs until an ancestor has a next sibling. Reaching the
    // root ends the walk. Levels start at 0 for the top level.
    PVirtualNode node = GetFirst();
    int level = 0;
    while (node) {
        action(node, level);
        if (node->ChildCount() > 0 && (node->FExpanded || !visibleOnly)) {
            node = node->FirstChild();
            ++level;
            continue;
        }
        while (node != FRoot.get() && !node->NextSibling()) {
            node = node->FParent;
            --level;
        }
        node = node != FRoot.get() ? node->NextSibling() : nullptr;
    }
}

void TCustomTreeViewEx::RebuildRows() const
{
    if (FRowsValid)
        return;
    // Uses each node's stored height as last measured and measures no heights, though NodeWidthAt
    // may measure widths.
    FRows.clear();
    FVisibleNodes.clear();
    int top = 0;
    int width = 0;
    ForEachNode(true, [&](PVirtualNode node, int level) {
        FRows.push_back({ node, top, level });
        FVisibleNodes.push_back(node);
        top += node->FNodeHeight;
        // The content width is the widest right edge of any text plus the margin.
        width = std::max(width, TextLeft(node, level) + NodeWidthAt(node, level) + FMargin);
    });
    FContentHeight = top;
    FContentWidth = width;
    FRowsValid = true;
}

int TCustomTreeViewEx::RowOf(PVirtualNode node) const
{
    RebuildRows();
    // A linear search over the visible rows.
    const auto found = std::find(FVisibleNodes.begin(), FVisibleNodes.end(), node);
    return found == FVisibleNodes.end() ? -1 : int(found - FVisibleNodes.begin());
}

int TCustomTreeViewEx::RowAt(int contentY) const
{
    RebuildRows();
    // Outside the content height there is no row.
    if (contentY < 0 || contentY >= FContentHeight)
        return -1;
    // A binary search for the last row starting at or above contentY. For example, rows at 0, 20
    // and 45 with y 30 give the first Top above it at index 2, so the result is 1.
    const auto after
        = std::upper_bound(FRows.begin(), FRows.end(), contentY, [](int y, const TRow& row) { return y < row.Top; });
    return int(after - FRows.begin()) - 1;
}

int TCustomTreeViewEx::ImageIndexOf(PVirtualNode node) const
{
    if (!FImages)
        return -1;
    int index = node->Data.ImageIndex;
    // The handler may replace the stored index; an index outside the image list shows no image and
    // reserves no space.
    if (FOnGetImageIndex)
        FOnGetImageIndex(const_cast<TCustomTreeViewEx&>(*this), node, index);
    return index >= 0 && index < FImages->size() ? index : -1;
}

int TCustomTreeViewEx::TextLeft(PVirtualNode node, int level) const
{
    // The margin plus one indent per level, with one more when root lines are shown, plus the
    // image width and a 2-pixel gap. For example, margin 4, indent 19, level 1, ShowRoot and a
    // 16-pixel image give 4 + 38 + 18 = 60.
    int left = FMargin + FIndent * (level + (FOptions.ShowRoot ? 1 : 0));
    const int image = ImageIndexOf(node);
    if (image >= 0)
        left += (*FImages)[image].width() + 2;
    return left;
}

int TCustomTreeViewEx::ClientWidth() const
{
    // A hidden tree has not laid its viewport out yet; the printing and
    // answer pictures measure hidden trees.
    return isVisible() ? viewport()->width() : maximumViewportSize().width();
}

QPoint TCustomTreeViewEx::ContentOffset() const
{
    // Content coordinates are viewport coordinates plus this offset.
    return { horizontalScrollBar()->value(), verticalScrollBar()->value() };
}

void TCustomTreeViewEx::UpdateScrollBars()
{
    RebuildRows();
    const QSize view = viewport()->size();
    // Each range runs to the content size less the viewport, and is zero when the content fits; a
    // page is one viewport.
    verticalScrollBar()->setRange(0, std::max(0, FContentHeight - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    horizontalScrollBar()->setRange(0, std::max(0, FContentWidth - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
}

void TCustomTreeViewEx::PaintLines(QPainter& painter, const TRow& row) const
{
    const PVirtualNode node = row.Node;
    // column is the indent column of the node's connector. Without ShowRoot, level 0 gives -1, so
    // top-level nodes then get no lines and no button.
    const int rootColumns = FOptions.ShowRoot ? 1 : 0;
    const int column = row.Level + rootColumns - 1;
    if (column < 0)
        return;
    const auto centre = [this](int column) { return FMargin + column * FIndent + FIndent / 2; };
    const int middle = row.Top + node->FNodeHeight / 2;
    const int bottom = row.Top + node->FNodeHeight - 1;
    const bool hasButton = FOptions.ShowButtons && node->ChildCount() > 0;
    if (FOptions.ShowTreeLines) {
        painter.setPen(QPen(ColorToQColor(clBtnShadow, palette()), 1, Qt::DotLine));
        const int x = centre(column);
        // Only the very first top-level node starts its vertical line at the middle. A node with a
        // next sibling carries the line to the row's bottom; the last sibling stops at the middle.
        const bool first = !node->Parent() && node->FIndex == 0;
        painter.drawLine(x, first ? middle : row.Top, x, node->NextSibling() ? bottom : middle);
        painter.drawLine(x, middle, FMargin + (column + 1) * FIndent - 2, middle);
        // Each ancestor with a later sibling gets a vertical line through this row in its own
        // column, joining it to that sibling.
        int ancestorColumn = column - 1;
        for (PVirtualNode ancestor = node->Parent(); ancestor && ancestorColumn >= 0;
             ancestor = ancestor->Parent(), --ancestorColumn)
            if (ancestor->NextSibling())
                painter.drawLine(centre(ancestorColumn), row.Top, centre(ancestorColumn), bottom);
    }
    if (hasButton) {
        // A 9-pixel box centred on the connector: the rectangle is 8 wide because QPainter's
        // outline adds one pixel. It shows a minus, plus a vertical stroke while collapsed.
        const QRect box(centre(column) - kButtonSize / 2, middle - kButtonSize / 2, kButtonSize - 1, kButtonSize - 1);
        painter.setPen(ColorToQColor(clBtnShadow, palette()));
        painter.setBrush(ColorToQColor(clWindow, palette()));
        painter.drawRect(box);
        painter.setPen(ColorToQColor(clWindowText, palette()));
        const QPoint c = box.center();
        painter.drawLine(c.x() - 2, c.y(), c.x() + 2, c.y());
        if (!node->FExpanded)
            painter.drawLine(c.x(), c.y() - 2, c.x(), c.y() + 2);
        painter.setBrush(Qt::NoBrush);
    }
}

void TCustomTreeViewEx::PaintRow(QPainter& painter, const TRow& row, bool shaded, bool treeFocused) const
{
    const PVirtualNode node = row.Node;
    const int textLeft = TextLeft(node, row.Level);
    const int textWidth
        = TreeTextWidth(textLeft, ClientWidth(), horizontalScrollBar()->value(), FMargin, FMinimalNodeWidth);
    const QRect textRect(textLeft, row.Top, textWidth, node->FNodeHeight);
    const QRect rowRect(
        0, row.Top, std::max(FContentWidth, ClientWidth() + horizontalScrollBar()->value()), node->FNodeHeight);

    TNodeColorState state;
    state.ColorSchemeMode = FColorSchemeMode;
    state.PanelType = FPanelType;
    state.TreeFocused = treeFocused;
    state.HideSelection = FOptions.HideSelection;
    state.Shaded = shaded;
    state.Focused = node == FFocusedNode;
    state.DropTarget = node == FDropTargetNode;
    state.TreeColor = FColor;
    state.FocusedSelectionColor = FFocusedSelectionColor;
    state.UnfocusedSelectionColor = FUnfocusedSelectionColor;
    const TNodeColors colors = NodeColors(state);
    // Full-row select fills the whole row width, otherwise only the text area. clNone leaves the
    // background that paintEvent filled.
    if (colors.Fill != clNone)
        painter.fillRect(FOptions.FullRowSelect ? rowRect : textRect, ColorToQColor(colors.Fill, palette()));

    PaintLines(painter, row);
    const int image = ImageIndexOf(node);
    if (image >= 0) {
        const QPixmap& pixmap = (*FImages)[image];
        painter.drawPixmap(textLeft - pixmap.width() - 2, row.Top + (node->FNodeHeight - pixmap.height()) / 2, pixmap);
    }
    painter.setPen(ColorToQColor(colors.Text, palette()));
    // The one-pixel inset on each side is the 2-pixel allowance taken off the measured width.
    painter.drawText(textRect.adjusted(1, 1, -1, -1), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, node->Data.Caption);
    // The draw handler runs after the standard painting of the row, so it can draw over it.
    if (FOnDrawNode)
        FOnDrawNode(const_cast<TCustomTreeViewEx&>(*this), { &painter, node, rowRect, textRect });
}

bool TCustomTreeViewEx::OnButton(PVirtualNode node, const QPoint& contentPoint) const
{
    // The whole indent column of the connector counts as the button, not only the drawn box.
    const int column = node->Level() + (FOptions.ShowRoot ? 1 : 0) - 1;
    if (!FOptions.ShowButtons || node->ChildCount() == 0 || column < 0)
        return false;
    const int left = FMargin + column * FIndent;
    return contentPoint.x() >= left && contentPoint.x() < left + FIndent;
}

TCustomTreeViewEx* TCustomTreeViewEx::TreeAt(const QPoint& globalPoint) const
{
    // This tree is tried first, then its linked partners, by whether their viewport holds the
    // global point; hidden or destroyed partners are skipped.
    const auto holds = [&globalPoint](const TCustomTreeViewEx* tree) {
        return tree && tree->isVisible() && tree->viewport()->rect().contains(tree->viewport()->mapFromGlobal(globalPoint));
    };
    if (holds(this))
        return const_cast<TCustomTreeViewEx*>(this);
    for (const QPointer<TCustomTreeViewEx>& partner : FDragPartners)
        if (holds(partner))
            return partner;
    return nullptr;
}

void TCustomTreeViewEx::SetDropTarget(PVirtualNode node)
{
    if (FDropTargetNode == node)
        return;
    FDropTargetNode = node;
    Repaint();
}

void TCustomTreeViewEx::DragMove(const QPoint& globalPoint)
{
    TCustomTreeViewEx* target = TreeAt(globalPoint);
    // Runs on the dragging tree. When the pointer leaves a tree, that tree's drop highlight is
    // cleared.
    if (FDragTarget && FDragTarget != target)
        FDragTarget->SetDropTarget(nullptr);
    FDragTarget = target;
    // The target converts the point to its own viewport and decides acceptance. The cursor is set
    // on this tree's viewport, which keeps the mouse grab from the press.
    FDragPoint = target ? target->viewport()->mapFromGlobal(globalPoint) : QPoint();
    FDragAccepted = target && target->DragOver(this, FDragPoint);
    viewport()->setCursor(FDragAccepted ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
}

void TCustomTreeViewEx::EndDrag(bool drop)
{
    // The target is saved because FDragTarget is cleared below. The drop is reported only when it
    // was asked for, the drag was under way and the target accepted.
    const QPointer<TCustomTreeViewEx> target = FDragTarget;
    TTreeDropInfo info;
    if (drop && FDragging && FDragAccepted && target)
        info = { this, FDragNode, target, target->FDropTargetNode, target->FDropMode, FDragPoint };
    // The state is reset before DragDrop is emitted on the target, so a handler that changes
    // either tree finds no drag in progress. The drop highlight is cleared only after the handler.
    FPressed = false;
    FDragging = false;
    FDragNode = nullptr;
    FDragTarget = nullptr;
    FDragAccepted = false;
    viewport()->unsetCursor();
    if (info.Target)
        Q_EMIT info.Target->DragDrop(info);
    if (target)
        target->SetDropTarget(nullptr);
}

QAccessibleInterface* TCustomTreeViewEx::NodeAccessible(PVirtualNode node) const
{
    // One interface per node, created on the first request and registered with Qt, which owns it.
    // The map keeps its id, so later requests return the same object.
    if (const auto found = FNodeAccessibles.find(node); found != FNodeAccessibles.end())
        return QAccessible::accessibleInterface(found->second);
    auto* created = new TTreeNodeAccessible(this, node);
    FNodeAccessibles.emplace(node, QAccessible::registerAccessibleInterface(created));
    return created;
}

QAccessibleInterface* TCustomTreeViewEx::AccessibleChildAt(PVirtualNode parent, const QPoint& globalPoint) const
{
    // Climbs from the node under the point to its ancestor directly under parent (nullptr means
    // the top level); a point over a node outside parent's branch gives null.
    PVirtualNode node = GetNodeAt(viewport()->mapFromGlobal(globalPoint));
    while (node && node->Parent() != parent)
        node = node->Parent();
    return node ? NodeAccessible(node) : nullptr;
}

void TCustomTreeViewEx::ForgetNodeAccessibles(PVirtualNode branch)
{
    // Interfaces exist only once something asked for them.
    for (auto it = FNodeAccessibles.begin(); it != FNodeAccessibles.end();) {
        // With a branch, only the interfaces of nodes inside it are deleted; with nullptr, all of
        // them are.
        if (branch && !IsInside(it->first, branch)) {
            ++it;
            continue;
        }
        QAccessible::deleteAccessibleInterface(it->second);
        it = FNodeAccessibles.erase(it);
    }
}

void TCustomTreeViewEx::NotifyAccessibility(PVirtualNode node, QAccessible::Event event)
{
    // Nothing is built while no assistive tool is active.
    if (!QAccessible::isActive())
        return;
    // A null node stands for the whole tree. Only a reorder is sent for it, and it is held back
    // during updates; EndUpdate sends it instead.
    if (!node) {
        if (event == QAccessible::ObjectReorder && FUpdateCount == 0) {
            QAccessibleEvent reordered(this, event);
            QAccessible::updateAccessibility(&reordered);
        }
        return;
    }
    QAccessibleEvent notice(NodeAccessible(node), event);
    QAccessible::updateAccessibility(&notice);
}

void TCustomTreeViewEx::NotifyNodeExpanded(PVirtualNode node)
{
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    // Both flags are marked changed, because one turns on as the other turns off.
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent notice(NodeAccessible(node), changed);
    QAccessible::updateAccessibility(&notice);
}

bool TCustomTreeViewEx::event(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        // Every caption was measured in the old font.
        FMinimalNodeHeight = -1;
        // A width of -1 never matches, so the next measurement redoes every caption, collapsed
        // ones included.
        ForEachNode(false, [](PVirtualNode node, int) { node->FMeasuredWidth = -1; });
        UpdateAllNodeHeight();
    }
    // The base handler runs after the re-measure, and the frame is drawn after the base class has
    // painted.
    const bool result = QAbstractScrollArea::event(event);
    if (event->type() == QEvent::Paint) {
        // A flat one-pixel frame in the button-shadow colour.
        QPainter painter(this);
        painter.setPen(ColorToQColor(clBtnShadow, palette()));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    return result;
}

void TCustomTreeViewEx::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    // Fills the exposed part with the tree colour, then paints the rows in content coordinates by
    // shifting the painter by the scroll offset.
    painter.fillRect(event->rect(), ColorToQColor(FColor, palette()));
    const QPoint offset = ContentOffset();
    painter.translate(-offset);
    PaintContent(painter, event->rect().translated(offset));
}

void TCustomTreeViewEx::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    Guarded([this] {
        // Captions rewrap at the new width, so heights and then scroll ranges are updated.
        UpdateAllNodeHeight();
        UpdateScrollBars();
    });
}

void TCustomTreeViewEx::scrollContentsBy(int, int)
{
    // Everything is drawn from the scroll-bar values, so a scroll only needs a repaint.
    viewport()->update();
}

void TCustomTreeViewEx::mousePressEvent(QMouseEvent* event)
{
    Guarded([this, event] {
        const QPoint point = event->position().toPoint();
        const PVirtualNode node = GetNodeAt(point);
        if (!node)
            return;
        // A left click in the expand column toggles the node without focusing it. Any other press
        // focuses the node, and only the left button arms a drag.
        if (event->button() == Qt::LeftButton && OnButton(node, point + ContentOffset())) {
            SetExpanded(node, !node->FExpanded);
            return;
        }
        SetFocusedNode(node);
        FPressed = event->button() == Qt::LeftButton;
        FPressPoint = point;
    });
}

void TCustomTreeViewEx::mouseMoveEvent(QMouseEvent* event)
{
    Guarded([this, event] {
        if (!FPressed || !(event->buttons() & Qt::LeftButton))
            return;
        // A drag starts only after moving the system drag distance from the press, and only for a
        // node DragAllowed permits; a refused node stays disarmed until the next press.
        if (!FDragging) {
            if ((event->position().toPoint() - FPressPoint).manhattanLength() < QApplication::startDragDistance())
                return;
            if (!DragAllowed(FFocusedNode)) {
                FPressed = false;
                return;
            }
            FDragging = true;
            FDragNode = FFocusedNode;
        }
        DragMove(event->globalPosition().toPoint());
    });
}

void TCustomTreeViewEx::mouseReleaseEvent(QMouseEvent* event)
{
    Guarded([this, event] {
        // A drag ends with a final move to the release point and then the drop. Otherwise MouseUp
        // reports the button, the viewport point and the node, which is null over empty space.
        if (FDragging) {
            DragMove(event->globalPosition().toPoint());
            EndDrag(true);
            return;
        }
        FPressed = false;
        const QPoint point = event->position().toPoint();
        Q_EMIT MouseUp(event->button(), point, GetNodeAt(point));
    });
}

void TCustomTreeViewEx::mouseDoubleClickEvent(QMouseEvent* event)
{
    Guarded([this, event] {
        const PVirtualNode node = GetNodeAt(event->position().toPoint());
        // Double clicks in the expand column are not reported, as the press before them has
        // already toggled the node.
        if (node && event->button() == Qt::LeftButton && !OnButton(node, event->position().toPoint() + ContentOffset()))
            Q_EMIT NodeDoubleClicked(node);
    });
}

void TCustomTreeViewEx::keyPressEvent(QKeyEvent* event)
{
    Guarded([this, event] {
        // Escape cancels a drag and does nothing else.
        if (event->key() == Qt::Key_Escape && FDragging) {
            EndDrag(false);
            return;
        }
        const std::vector<PVirtualNode>& rows = VisibleNodes();
        if (rows.empty()) {
            QAbstractScrollArea::keyPressEvent(event);
            return;
        }
        // With no focused node, row is -1, so both Up and Down go to the first row: max(-2, 0) and
        // min(0, last) are both 0.
        const int row = FFocusedNode ? RowOf(FFocusedNode) : -1;
        PVirtualNode next = nullptr;
        switch (event->key()) {
        case Qt::Key_Up:
            next = rows[size_t(std::max(row - 1, 0))];
            break;
        case Qt::Key_Down:
            next = rows[size_t(std::min(row + 1, int(rows.size()) - 1))];
            break;
        case Qt::Key_Home:
            next = rows.front();
            break;
        case Qt::Key_End:
            next = rows.back();
            break;
        // Left collapses an expanded node with children, otherwise it moves to the parent, which
        // is null at the top level.
        case Qt::Key_Left:
            if (FFocusedNode && FFocusedNode->FExpanded && FFocusedNode->ChildCount() > 0)
                SetExpanded(FFocusedNode, false);
            else if (FFocusedNode)
                next = FFocusedNode->Parent();
            break;
        // Right expands a collapsed node, or moves into the first child of an expanded one.
        case Qt::Key_Right:
            if (FFocusedNode && FFocusedNode->ChildCount() > 0) {
                if (FFocusedNode->FExpanded)
                    next = FFocusedNode->FirstChild();
                else
                    SetExpanded(FFocusedNode, true);
            }
            break;
        default:
            // Other keys go to the scroll area, which scrolls.
            QAbstractScrollArea::keyPressEvent(event);
            return;
        }
        if (next) {
            SetFocusedNode(next);
            ScrollIntoView(next);
        }
    });
}

void TCustomTreeViewEx::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
    NotifyAccessibility(FFocusedNode, QAccessible::Focus);
}

void TCustomTreeViewEx::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void TTreeViewEx::SetTreeOptions(const TVirtualTreeOptions& value)
{
    // Nothing is rebuilt when the options are unchanged.
    if (FOptions == value)
        return;
    FOptions = value;
    ApplyOptions();
}
