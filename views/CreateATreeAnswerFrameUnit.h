#pragma once

#include "examdoc/QorQuestion.h"
#include "examdoc/TreeQuestionState.h"
#include "foundation/Frame.h"
#include "foundation/TreeViewEx.h"
#include "views/QorCreateATreeTypes.h"

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QSize>

#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QAction;
class QLabel;
class QPushButton;
class TFlatPanel;
class TQorSpeedButton;

// The three ways a tree question is answered.
enum class TTreePresentation { CreateTree, BuildList, ReorderOnly };

TTreePresentation TreePresentation(TQuestionType questionType, bool reorderOnly);

// Where the answer frame's controls go in a panel client of the given size,
// M being the Move button's width. Controls a presentation hides get an
// empty rectangle and stay where they are.
struct TTreeFrameLayout
{
    QRect TargetTree;
    QRect SourceTree;
    QRect TargetTitle;
    QRect SourceTitle;
    QRect MoveButton;
    QRect RemoveButton;

    friend bool operator==(const TTreeFrameLayout&, const TTreeFrameLayout&) = default;
};

TTreeFrameLayout ArrangeTreeFrame(TTreePresentation presentation, const QSize& client, int moveWidth);

// The pictures of the structure tree's nodes: 4 a placed item, 6 and 7 a
// folder closed and open, the others what the question's nodes ask for.
const QList<QPixmap>& TreeNodeImages();
// The up and down arrows of the order buttons.
const QList<QPixmap>& OrderButtonImages();

// The two-pane answer editor of the tree questions. Create a tree: a tree
// of structure nodes at the left under which the candidate places the
// choices listed at the right. Build list: an answer list at the left that
// the candidate fills from the choices and orders. Reorder only: one list
// of all choices that the candidate orders. Items move by dragging, double
// click and the Move and Remove buttons, list items by the arrow buttons.
class TCreateATreeAnswerFrame : public TFrame
{
    Q_OBJECT

public:
    explicit TCreateATreeAnswerFrame(QWidget* AOwner = nullptr);
    ~TCreateATreeAnswerFrame() override;

    void Clear();
    void LoadQuestion(TTreeQuestion& AQuestion);
    int32_t GetUserScore(int32_t AComplexityLevel) const;
    void SaveState(TStream& ADestStream);
    void LoadState(TStream& ASourceStream);
    void Reset();
    // The correct answer as a framed picture of a tree 500 pixels wide; none
    // for a tree beyond the size of a drawn picture.
    QImage CreateAnswerPicture();
    void SetColorSchemeMode(int Value);

    bool WasActivity() const { return FRequireSave; }
    bool ReorderOnly() const { return FReorderOnly; }
    int ColorSchemeMode() const { return FColorSchemeMode; }
    TQuestionType QuestionType() const { return FQuestionType; }
    QString SourceTitle() const;
    QString TargetTitle() const;
    void SetOnContentChanged(std::function<void()> handler) { FOnContentChanged = std::move(handler); }
    TTargetNode* GetTargetNode(int AIndex) const;
    TSourceNode* GetSourceNode(int AIndex) const;
    int TargetNodeCount() const { return int(FTargetNodeList.size()); }
    int SourceNodeCount() const { return int(FSourceNodeList.size()); }

    // The focused node's position in the tree's full traversal order, -1 for none.
    static int GetFocusedPosition(const TCustomTreeViewEx& ATree);
    // Focuses the node at that position; -1 or a position past the last node
    // changes nothing.
    static void FocusPosition(TCustomTreeViewEx& ATree, int APosition);

    TFlatPanel* TreePanel = nullptr;
    QLabel* TargetStaticText = nullptr;
    QLabel* SourceStaticText = nullptr;
    QPushButton* CollapseExpandButton = nullptr;
    QWidget* UpDownButtonPanel = nullptr;
    TQorSpeedButton* UpButton = nullptr;
    TQorSpeedButton* DownButton = nullptr;
    TTreeViewEx* TargetTree = nullptr;
    TTreeViewEx* SourceTree = nullptr;
    QPushButton* CreateATreeMoveButton = nullptr;
    QPushButton* CreateATreeRemoveButton = nullptr;
    QAction* acMove = nullptr;
    QAction* acRemove = nullptr;
    QAction* acMoveUp = nullptr;
    QAction* acMoveDown = nullptr;
    QAction* acCollapseExpand = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Localization();
    // Widens the buttons whose captions need it, the designed widths the least.
    void FitButtonsToCaptions();
    void AdjustControlsForType();
    void ArrangeControls();
    void LoadQuestionData(TTreeQuestion& AQuestion);
    void StoreCorrectAnswer(TTreeQuestion& AQuestion);
    void AddSourceListNode(TSourceNode& AItem, bool AAccepts);
    // The choices list anew with those items in that order.
    void RebuildSourceList(bool AAccepts, const TIntArray& AItems);
    TIntArray AllItems() const;

    int& TreeUpdates(const TTreeViewEx& ATree);
    void BeginTreeUpdate(TTreeViewEx& ATree);
    void EndTreeUpdate(TTreeViewEx& ATree);
    void BeginPanelUpdate();
    void EndPanelUpdate();
    static void FocusTreeNode(TTreeViewEx& ATree, PVirtualNode ANode);
    void DeleteTreeNode(TTreeViewEx& ATree, PVirtualNode ANode, bool AInteractive);
    // The first placed item under the node with that tag.
    static PVirtualNode FindChildWithTag(PVirtualNode ANode, int ATag);
    void ContentChanged();
    // The item or structure node a node's tag names, nullptr for none.
    TSourceNode* ItemOf(PVirtualNode ANode) const;
    TTargetNode* StructureOf(PVirtualNode ANode) const;
    // The list the arrow buttons and reordering drags act on.
    TTreeViewEx& OrderedList() const;

    void PlaceItem(PVirtualNode AItemNode, PVirtualNode ANode, bool AInteractive);
    // The item's node added under the structure node, which must not hold
    // it yet; the item's links or the node's placed list follow. The
    // choices list is left alone.
    PVirtualNode AddPlacedNode(TSourceNode& AItem, TTargetNode& ATarget);
    // A saved placement: refused by a node that takes no items.
    bool PlaceLoadedItem(TSourceNode& AItem, TTargetNode& ATarget);
    void MoveItem(PVirtualNode APlaced, PVirtualNode ANode);
    void RemoveItem(PVirtualNode APlaced, bool AInteractive);
    void AddListItem(PVirtualNode AItemNode, PVirtualNode ANode, bool AInteractive);
    void RemoveListItem(PVirtualNode APlaced, bool AInteractive);
    void ReorderItem(PVirtualNode ANode, PVirtualNode ADropNode);
    void SwapWithNeighbour(TTreeViewEx& AList, PVirtualNode ANode, bool AUp);

    void TargetTreeDragDrop(const TTreeDropInfo& ADrop);
    void SourceTreeDragDrop(const TTreeDropInfo& ADrop);
    void SourceTreeDblClick();
    void TargetTreeCollapsed(PVirtualNode ANode);
    void TargetTreeGetImageIndex(PVirtualNode ANode, int& AImageIndex) const;
    void acMoveExecute();
    void acRemoveExecute();
    void acMoveUpExecute();
    void acMoveDownExecute();
    void acCollapseExpandExecute();
    // The enabling rules of the five actions, run after every change.
    void UpdateActions();

    TTreeAnswerLayout AnswerLayout() const;
    TTreeAnswerState CurrentState() const;
    // The item indexes of a list in its order.
    static TIntArray ListItems(const TCustomTreeViewEx& AList);

    int FColorSchemeMode = 0;
    TQuestionType FQuestionType = qtCreateTree;
    TDragDropType FDragDropType = dtSingleInstance;
    bool FReorderOnly = false;
    bool FOrderIsImportant = true;
    std::vector<std::unique_ptr<TTargetNode>> FTargetNodeList;
    std::vector<std::unique_ptr<TSourceNode>> FSourceNodeList;
    TIntArray FOrderItems;
    bool FRequireSave = false;
    int FUpdateCounter = 0;
    // Nesting of BeginTreeUpdate per tree.
    int FTargetTreeUpdates = 0;
    int FSourceTreeUpdates = 0;
    std::function<void()> FOnContentChanged;
};
