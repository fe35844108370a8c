/*
 * Presents a tree or list question as two trees: a source tree of answer items and a target tree
 * holding structure nodes for create-tree questions, or the built list for list questions. Items
 * move between the trees by drag and drop, double click and the Move, Remove, Up and Down actions.
 * Each move also updates the TSourceNode and TTargetNode records: an item's TreeNode and
 * BelongToNode, and each node's have-nodes list. Scoring, saved state and the answer picture are
 * all read from those records. LoadQuestion must come first: it sets the type flags, places the
 * controls, builds both lists and stores the correct answer, and LoadState then replays a saved
 * answer on top of a Reset. Nested Begin/End tree updates put off node height measuring to the
 * outermost end, and the panel update counter holds back repaints while controls move.
 */
#include "CreateATreeAnswerFrameUnit.h"

#include "examdoc/QorDragObject.h"
#include "examdoc/QorTreeQuestionUtils.h"
#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorComponents.h"
#include "foundation/QorGlobal.h"
#include "foundation/QorMessageDialog.h"
#include "foundation/QorRoutine.h"

#include <QAction>
#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

// Both rectangles start at (6, 36); AdjustControlsForType never shows the collapse button and the
// up/down panel together, so they can share that corner.
constexpr QRect kCollapseExpandButtonRect(6, 36, 75, 23);
constexpr QRect kUpDownButtonPanelRect(6, 36, 18, 37);
constexpr int kTitleTop = 3;
constexpr int kTitleHeight = 32;
constexpr int kButtonHeight = 23;
constexpr int kMoveButtonWidth = 81;
constexpr int kWiderMoveButton = 25;
// Indexes into TreeNodeImages: 4 is the green-marked sheet, 6 and 7 the closed and open folder, 0
// the grey-marked sheet.
constexpr int kPlacedItemImage = 4;
constexpr int kFolderClosedImage = 6;
constexpr int kFolderOpenImage = 7;
constexpr int kListItemImage = 0;
// Stored in each tree's "tag" property by the constructor's tree helper.
constexpr int kTargetTreeTag = 1;
constexpr int kSourceTreeTag = 2;
// Width of the hidden tree that CreateAnswerPicture lays out and paints.
constexpr int kAnswerPictureWidth = 500;

// A rectangle from its edges, the right and bottom ones not included.
QRect Span(int left, int top, int right, int bottom)
{
    // Span(10, 20, 30, 50) gives QRect(10, 20, 20, 30), whose right() is 29 and bottom() 49.
    return QRect(left, top, right - left, bottom - top);
}

QRect TitleOver(const QRect& tree)
{
    // The title starts 2 pixels right of the tree and ends where the tree ends. A tree at x 26
    // with width 200 gets a title from x 28 up to 226 (width 198), 32 pixels high from y 3.
    return Span(tree.left() + 2, kTitleTop, tree.left() + tree.width(), kTitleTop + kTitleHeight);
}

QFont ControlFont(bool bold)
{
    // Titles use the bold form; buttons and trees use the regular one.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(13);
    font.setBold(bold);
    return font;
}

QPixmap DrawnImage(const std::function<void(QPainter&)>& draw)
{
    // Every node image is a 16 by 16 pixmap on a transparent ground, drawn antialiased by the
    // given callback.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return pixmap;
}

QPixmap Folder(bool open)
{
    // A small tab and a body rectangle; the open form adds a lighter slanted flap across the lower
    // part.
    return DrawnImage([open](QPainter& painter) {
        painter.setPen(QColor(150, 110, 20));
        painter.setBrush(QColor(240, 200, 90));
        painter.drawRect(QRectF(1.5, 3.5, 5, 2));
        painter.drawRect(QRectF(1.5, 4.5, 13, 9));
        if (open) {
            painter.setBrush(QColor(252, 226, 140));
            painter.drawPolygon(QPolygonF({ QPointF(3.5, 7.5), QPointF(15.5, 7.5), QPointF(13.5, 13.5), QPointF(1.5, 13.5) }));
        }
    });
}

QPixmap Sheet(const QColor& mark)
{
    // A white page with two bars in the given colour, so that sheets differ only in their mark.
    return DrawnImage([mark](QPainter& painter) {
        painter.setPen(QColor(90, 90, 90));
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(3.5, 1.5, 9, 13));
        painter.setPen(Qt::NoPen);
        painter.setBrush(mark);
        painter.drawRect(QRectF(5, 4, 6, 2));
        painter.drawRect(QRectF(5, 8, 6, 2));
    });
}

QPixmap Shape(const QColor& fill, bool round)
{
    // An 11 pixel square or circle with an outline darker than the fill.
    return DrawnImage([fill, round](QPainter& painter) {
        painter.setPen(fill.darker(150));
        painter.setBrush(fill);
        if (round)
            painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        else
            painter.drawRect(QRectF(2.5, 2.5, 11, 11));
    });
}

QPixmap Arrow(bool up)
{
    // A 9 by 6 triangle pointing up or down, used on the 18 pixel up and down buttons.
    QPixmap pixmap(9, 6);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    if (up)
        painter.drawPolygon(QPolygon({ QPoint(4, 1), QPoint(8, 5), QPoint(0, 5) }));
    else
        painter.drawPolygon(QPolygon({ QPoint(0, 1), QPoint(8, 1), QPoint(4, 5) }));
    return pixmap;
}

// The button shows the action's text and state and runs it when clicked.
void BindButton(QAbstractButton* button, QAction* action)
{
    // Copies the action's current state once; the connection below keeps it in step afterwards, so
    // UpdateActions only has to change the actions.
    button->setText(action->text());
    button->setEnabled(action->isEnabled());
    QObject::connect(action, &QAction::changed, button, [button, action] {
        button->setText(action->text());
        button->setEnabled(action->isEnabled());
    });
    // The click goes through the action, so the button runs the same handler as any other trigger
    // of it.
    QObject::connect(button, &QAbstractButton::clicked, action, &QAction::trigger);
}

} // namespace

TTreePresentation TreePresentation(TQuestionType questionType, bool reorderOnly)
{
    // reorderOnly only matters for qtBuildListAndReorder; every other question type is laid out as
    // a create-tree question.
    if (questionType != qtBuildListAndReorder)
        return TTreePresentation::CreateTree;
    return reorderOnly ? TTreePresentation::ReorderOnly : TTreePresentation::BuildList;
}

// Worked example for a 500 by 300 client with moveWidth 81. halfMove is 40 and upDownRight is 24.
// For CreateTree the centre is 250 and the top is 63, so the target tree spans x 6 to 204 and the
// source tree x 296 to 494, both ending at y 294. The Move button sits at (210, 127), 81 wide, and
// Remove sits at (210, 156).
TTreeFrameLayout ArrangeTreeFrame(TTreePresentation presentation, const QSize& client, int moveWidth)
{
    const int w = client.width();
    const int h = client.height();
    const int halfMove = moveWidth / 2;
    const int upDownRight = kUpDownButtonPanelRect.left() + kUpDownButtonPanelRect.width();
    TTreeFrameLayout layout;
    // Reorder-only shows just the source tree, beside the up/down panel. The other rectangles stay
    // null, and ArrangeControls skips null rectangles, so those hidden controls keep their
    // geometry.
    if (presentation == TTreePresentation::ReorderOnly) {
        layout.SourceTree = Span(upDownRight + 2, kCollapseExpandButtonRect.top(), w - 6, h - 6);
        layout.SourceTitle = TitleOver(layout.SourceTree);
        return layout;
    }
    int centre = w / 2;
    int top = kCollapseExpandButtonRect.top() + kCollapseExpandButtonRect.height() + 4;
    int targetLeft = 6;
    // A built list has no collapse button above it. Its trees start at the button row's top, right
    // of the up/down panel, and the centre is taken in the space after that panel: 24 + (500 - 24)
    // / 2 = 262 for a 500 wide client.
    if (presentation == TTreePresentation::BuildList) {
        centre = upDownRight + (w - upDownRight) / 2;
        top = kCollapseExpandButtonRect.top();
        targetLeft = upDownRight + 2;
    }
    layout.TargetTree = Span(targetLeft, top, centre - halfMove - 6, h - 6);
    layout.SourceTree = Span(centre + halfMove + 6, top, w - 6, h - 6);
    layout.TargetTitle = TitleOver(layout.TargetTree);
    layout.SourceTitle = TitleOver(layout.SourceTree);
    // Half a button above the vertical middle, but never less than 30 pixels below the trees' top.
    // With a height of 120 and top 63 that gives 93 rather than 37.
    const int moveTop = std::max(h / 2 - kButtonHeight, top + 30);
    layout.MoveButton = QRect(centre - halfMove, moveTop, moveWidth, kButtonHeight);
    layout.RemoveButton = QRect(centre - halfMove, moveTop + kButtonHeight + 6, moveWidth, kButtonHeight);
    return layout;
}

const QList<QPixmap>& TreeNodeImages()
{
    // Built once on first use. The trees keep a pointer to this list, so it must live as long as
    // they do, which a function-local static does. The order fixes the image index constants
    // above.
    static const QList<QPixmap> images {
        Sheet(QColor(120, 120, 120)),
        Sheet(QColor(40, 90, 180)),
        Shape(QColor(70, 150, 70), false),
        Shape(QColor(200, 70, 60), true),
        Sheet(QColor(30, 130, 60)),
        Shape(QColor(90, 110, 200), true),
        Folder(false),
        Folder(true),
    };
    return images;
}

const QList<QPixmap>& OrderButtonImages()
{
    // Index 0 is the up arrow and 1 the down arrow, as the speed buttons pick them.
    static const QList<QPixmap> images { Arrow(true), Arrow(false) };
    return images;
}

TCreateATreeAnswerFrame::TCreateATreeAnswerFrame(QWidget* AOwner)
    : TFrame(AOwner)
{
    setObjectName(QStringLiteral("CreateATreeAnswerFrame"));
    // Starting size only. The panel fills the frame through the layout below, and each resize of
    // the panel places the controls again.
    resize(547, 330);

    TreePanel = new TFlatPanel(this);
    TreePanel->setObjectName(QStringLiteral("TreePanel"));
    TreePanel->SetBevelOuter(TPanelBevel::None);
    TreePanel->SetBorderStyle(TFlatBorderStyle::Single);
    TreePanel->SetCtl3D(false);
    // Zero margins make the panel cover the whole frame, so its contentsRect is the client area
    // that ArrangeControls lays out.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(TreePanel);

    const auto staticText = [this](const QString& name) {
        auto* label = new QLabel(TreePanel);
        label->setObjectName(name);
        label->setFont(ControlFont(true));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    };
    TargetStaticText = staticText(QStringLiteral("TargetStaticText"));
    // Starting geometry; ArrangeControls replaces it whenever the layout gives a title rectangle.
    TargetStaticText->setGeometry(8, kTitleTop, 242, kTitleHeight);
    SourceStaticText = staticText(QStringLiteral("SourceStaticText"));
    SourceStaticText->setGeometry(253, kTitleTop, 248, kTitleHeight);

    // Each action runs its member handler through CatchAndShowError with this frame, so every
    // button, key and double click takes the same path.
    const auto action = [this](const QString& name, void (TCreateATreeAnswerFrame::*execute)()) {
        auto* created = new QAction(this);
        created->setObjectName(name);
        connect(created, &QAction::triggered, this,
            [this, execute] { CatchAndShowError(this, [&] { (this->*execute)(); }); });
        return created;
    };
    acMove = action(QStringLiteral("acMove"), &TCreateATreeAnswerFrame::acMoveExecute);
    acRemove = action(QStringLiteral("acRemove"), &TCreateATreeAnswerFrame::acRemoveExecute);
    acMoveUp = action(QStringLiteral("acMoveUp"), &TCreateATreeAnswerFrame::acMoveUpExecute);
    acMoveDown = action(QStringLiteral("acMoveDown"), &TCreateATreeAnswerFrame::acMoveDownExecute);
    acCollapseExpand = action(QStringLiteral("acCollapseExpand"), &TCreateATreeAnswerFrame::acCollapseExpandExecute);

    const auto button = [this](const QString& name, const QRect& rect) {
        auto* created = new QPushButton(TreePanel);
        created->setObjectName(name);
        created->setFont(ControlFont(false));
        created->setGeometry(rect);
        created->setAutoDefault(false);
        return created;
    };
    CollapseExpandButton = button(QStringLiteral("CollapseExpandButton"), kCollapseExpandButtonRect);
    // These buttons start at the origin; ArrangeControls moves them between the trees, and
    // FitButtonsToCaptions may widen them first.
    CreateATreeMoveButton = button(QStringLiteral("CreateATreeMoveButton"), QRect(0, 0, kMoveButtonWidth, kButtonHeight));
    CreateATreeRemoveButton
        = button(QStringLiteral("CreateATreeRemoveButton"), QRect(0, 0, kMoveButtonWidth, kButtonHeight));

    UpDownButtonPanel = new QWidget(TreePanel);
    UpDownButtonPanel->setObjectName(QStringLiteral("UpDownButtonPanel"));
    UpDownButtonPanel->setGeometry(kUpDownButtonPanelRect);
    // Both buttons are 18 pixels square, at tops 0 and 19, which fills the 37 pixel panel exactly.
    const auto speedButton = [this](const QString& name, TQorSpeedButtonType type, int top) {
        auto* created = new TQorSpeedButton(UpDownButtonPanel);
        created->setObjectName(name);
        created->SetSpeedButtonType(type);
        created->setGeometry(0, top, 18, 18);
        created->setIcon(QIcon(OrderButtonImages()[type == qsbUp ? 0 : 1]));
        return created;
    };
    UpButton = speedButton(QStringLiteral("UpButton"), qsbUp, 0);
    DownButton = speedButton(QStringLiteral("DownButton"), qsbDown, 19);

    // Both trees share a font and an indent and keep the highlight colour on the selection when
    // they lose focus.
    const auto tree = [this](const QString& name, int tag) {
        auto* created = new TTreeViewEx(TreePanel);
        created->setObjectName(name);
        created->setProperty("tag", tag);
        created->setFont(ControlFont(false));
        created->SetIndent(23);
        created->SetUnfocusedSelectionColor(clHighlight);
        return created;
    };
    TargetTree = tree(QStringLiteral("TargetTree"), kTargetTreeTag);
    SourceTree = tree(QStringLiteral("SourceTree"), kSourceTreeTag);
    // The source tree is a flat list: no margin, no tree lines.
    SourceTree->SetMargin(0);
    SetTreeLinesVisible(*SourceTree, false);
    SourceTree->SetPanelType(ptSource);
    TCustomTreeViewEx::LinkDragPartners(*TargetTree, *SourceTree);
    // Lets the target tree swap the folder image as nodes open and close and give every placed
    // item the same icon; see TargetTreeGetImageIndex.
    TargetTree->SetOnGetImageIndex([this](TCustomTreeViewEx&, PVirtualNode node, int& imageIndex) {
        TargetTreeGetImageIndex(node, imageIndex);
    });
    connect(TargetTree, &TCustomTreeViewEx::DragDrop, this,
        [this](const TTreeDropInfo& drop) { CatchAndShowError(this, [&] { TargetTreeDragDrop(drop); }); });
    connect(SourceTree, &TCustomTreeViewEx::DragDrop, this,
        [this](const TTreeDropInfo& drop) { CatchAndShowError(this, [&] { SourceTreeDragDrop(drop); }); });
    connect(SourceTree, &TCustomTreeViewEx::NodeDoubleClicked, this,
        [this](PVirtualNode) { CatchAndShowError(this, [this] { SourceTreeDblClick(); }); });
    // The structure tree toggles a node on a double click.
    connect(TargetTree, &TCustomTreeViewEx::NodeDoubleClicked, this, [this](PVirtualNode node) {
        CatchAndShowError(this, [&] {
            // Only a node with children toggles; a double click on a leaf or a placed item does
            // nothing here.
            if (node->ChildCount() > 0)
                TargetTree->SetExpanded(node, !node->Expanded());
        });
    });
    connect(TargetTree, &TCustomTreeViewEx::Collapsed, this,
        [this](PVirtualNode node) { CatchAndShowError(this, [&] { TargetTreeCollapsed(node); }); });
    // Expanding changes the collapse/expand caption, so the actions are refreshed. Collapsing is
    // handled by TargetTreeCollapsed.
    connect(TargetTree, &TCustomTreeViewEx::Expanded, this, [this](PVirtualNode) { UpdateActions(); });
    // A change of focus in either tree changes which of Move, Remove, Up and Down apply.
    for (TTreeViewEx* each : { TargetTree, SourceTree })
        connect(each, &TCustomTreeViewEx::FocusChanged, this, [this](PVirtualNode) { UpdateActions(); });

    BindButton(CollapseExpandButton, acCollapseExpand);
    BindButton(CreateATreeMoveButton, acMove);
    BindButton(CreateATreeRemoveButton, acRemove);
    BindButton(UpButton, acMoveUp);
    BindButton(DownButton, acMoveDown);
    // Tab goes left to right, so that Move and Remove sit between the two
    // trees whose focused nodes they act on.
    QWidget* const tabOrder[] = { CollapseExpandButton, UpButton, DownButton, TargetTree, CreateATreeMoveButton,
        CreateATreeRemoveButton, SourceTree };
    // Links each widget to the next: seven widgets give six setTabOrder calls, from the collapse
    // button to the source tree.
    for (size_t i = 1; i < std::size(tabOrder); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);

    // For any language index above 0, Move and Remove start at 81 + 25 = 106 pixels, which
    // FitButtonsToCaptions then passes to ButtonWidthForCaption as their width.
    if (ClientLocalizationStore && ClientLocalizationStore->GetCurrentLanguageIndexWithOutAuto() > 0) {
        CreateATreeMoveButton->resize(kMoveButtonWidth + kWiderMoveButton, kButtonHeight);
        CreateATreeRemoveButton->resize(kMoveButtonWidth + kWiderMoveButton, kButtonHeight);
    }
    // Captions must be set before FitButtonsToCaptions measures them, which Localization does
    // last.
    Localization();
    UpdateActions();
    // From here on every resize of the panel runs ArrangeControls, through eventFilter.
    TreePanel->installEventFilter(this);
}

TCreateATreeAnswerFrame::~TCreateATreeAnswerFrame()
{
    // Undoes the installEventFilter of the constructor.
    TreePanel->removeEventFilter(this);
}

void TCreateATreeAnswerFrame::Localization()
{
    // The texts go to the actions; BindButton's connection copies them onto the buttons.
    acMove->setText(LocalizedString(QStringLiteral("CreateATreeMoveButton")));
    acRemove->setText(LocalizedString(QStringLiteral("CreateATreeRemoveButton")));
    acCollapseExpand->setText(LocalizedString(QStringLiteral("CollapseExpandButton")));
    // The arrows show no text for a screen reader to read.
    UpButton->setAccessibleName(LocalizedStringOrEnglish(QStringLiteral("MOVE_UP_BUTTON_NAME")));
    DownButton->setAccessibleName(LocalizedStringOrEnglish(QStringLiteral("MOVE_DOWN_BUTTON_NAME")));
    FitButtonsToCaptions();
}

void TCreateATreeAnswerFrame::FitButtonsToCaptions()
{
    // Move and Remove share one width between the trees.
    const int moveWidth = std::max(ButtonWidthForCaption(CreateATreeMoveButton, CreateATreeMoveButton->width()),
        ButtonWidthForCaption(CreateATreeRemoveButton, CreateATreeRemoveButton->width()));
    CreateATreeMoveButton->resize(moveWidth, kButtonHeight);
    CreateATreeRemoveButton->resize(moveWidth, kButtonHeight);
    // Wide enough for each state's caption, so that it does not jump as the
    // focused branch opens and closes; nothing lies to its right.
    const QString shown = CollapseExpandButton->text();
    // The width found for one caption is the starting width for the next. The loop goes through
    // the shown caption and both state captions, and the shown text is put back afterwards.
    int collapseWidth = CollapseExpandButton->width();
    for (const QString& caption : { shown, LocalizedString(QStringLiteral("COLLAPSE_BUTTON_STATE")),
             LocalizedString(QStringLiteral("EXPAND_BUTTON_STATE")) }) {
        CollapseExpandButton->setText(caption);
        collapseWidth = ButtonWidthForCaption(CollapseExpandButton, collapseWidth);
    }
    CollapseExpandButton->setText(shown);
    CollapseExpandButton->resize(collapseWidth, kButtonHeight);
}

bool TCreateATreeAnswerFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Only resizes of the panel lay the controls out again; every event still goes on to TFrame.
    if (watched == TreePanel && event->type() == QEvent::Resize)
        CatchAndShowError(this, [this] { ArrangeControls(); });
    return TFrame::eventFilter(watched, event);
}

QString TCreateATreeAnswerFrame::SourceTitle() const
{
    return SourceStaticText->text();
}

QString TCreateATreeAnswerFrame::TargetTitle() const
{
    return TargetStaticText->text();
}

TTargetNode* TCreateATreeAnswerFrame::GetTargetNode(int AIndex) const
{
    // at() checks the range: an index past the end, or a negative one that turns into a huge
    // size_t, throws std::out_of_range instead of returning null.
    return FTargetNodeList.at(size_t(AIndex)).get();
}

TSourceNode* TCreateATreeAnswerFrame::GetSourceNode(int AIndex) const
{
    return FSourceNodeList.at(size_t(AIndex)).get();
}

// Mode 0 gives both trees the window colour and mode 1 black. Any other mode still reaches the
// trees, but their colour stays as it was.
void TCreateATreeAnswerFrame::SetColorSchemeMode(int Value)
{
    FColorSchemeMode = Value;
    for (TTreeViewEx* tree : { TargetTree, SourceTree }) {
        tree->SetColorSchemeMode(Value);
        if (Value == 0)
            tree->SetColor(clWindow);
        else if (Value == 1)
            tree->SetColor(clBlack);
    }
}

void TCreateATreeAnswerFrame::Clear()
{
    // Empties both trees and all three lists, but leaves the type flags and FRequireSave;
    // LoadQuestion sets those itself.
    TargetTree->Clear();
    SourceTree->Clear();
    FSourceNodeList.clear();
    FTargetNodeList.clear();
    FOrderItems.clear();
    UpdateActions();
}

int& TCreateATreeAnswerFrame::TreeUpdates(const TTreeViewEx& ATree)
{
    // Any tree other than TargetTree maps to the source counter. Returning a reference lets the
    // callers increment and decrement it in place.
    return &ATree == TargetTree ? FTargetTreeUpdates : FSourceTreeUpdates;
}

void TCreateATreeAnswerFrame::BeginTreeUpdate(TTreeViewEx& ATree)
{
    // BeginUpdate is called on every nesting level, but height updates are switched off only on
    // the step from 0 to 1. For Begin, Begin, End, End, heights are switched off once and measured
    // once, at the last End.
    ATree.BeginUpdate();
    if (TreeUpdates(ATree)++ == 0)
        ATree.SetAllowUpdateHeight(false);
}

void TCreateATreeAnswerFrame::EndTreeUpdate(TTreeViewEx& ATree)
{
    // Only the outermost end measures: a load places every item inside one
    // update, and measuring the whole tree per item made it quadratic.
    if (TreeUpdates(ATree) > 0 && --TreeUpdates(ATree) == 0) {
        ATree.SetAllowUpdateHeight(true);
        ATree.UpdateAllNodeHeight();
    }
    ATree.EndUpdate();
}

void TCreateATreeAnswerFrame::BeginPanelUpdate()
{
    // Repaints are held back only if the panel was visible at the outermost begin; the outermost
    // end turns them on again either way.
    if (FUpdateCounter++ == 0 && TreePanel->isVisible())
        TreePanel->setUpdatesEnabled(false);
}

void TCreateATreeAnswerFrame::EndPanelUpdate()
{
    if (FUpdateCounter > 0 && --FUpdateCounter == 0)
        TreePanel->setUpdatesEnabled(true);
}

void TCreateATreeAnswerFrame::FocusTreeNode(TTreeViewEx& ATree, PVirtualNode ANode)
{
    // A null node clears the tree's focus; only a real node is scrolled to.
    ATree.SetFocusedNode(ANode);
    if (ANode)
        ATree.ScrollIntoView(ANode);
}

void TCreateATreeAnswerFrame::DeleteTreeNode(TTreeViewEx& ATree, PVirtualNode ANode, bool AInteractive)
{
    if (!ANode)
        return;
    // On an interactive delete the focus first moves to the next sibling, then the previous one,
    // then the parent. This way the row beside the removed one keeps the focus, and the actions
    // still have a node to act on.
    if (AInteractive) {
        PVirtualNode neighbour = ANode->NextSibling();
        if (!neighbour)
            neighbour = ANode->PrevSibling();
        if (!neighbour)
            neighbour = ANode->Parent();
        BeginTreeUpdate(ATree);
        FocusTreeNode(ATree, neighbour);
        EndTreeUpdate(ATree);
    }
    ATree.DeleteNode(ANode);
}

PVirtualNode TCreateATreeAnswerFrame::FindChildWithTag(PVirtualNode ANode, int ATag)
{
    // Structure children carry node indexes in their tags, not items.
    for (int i = 0; ANode && i < ANode->ChildCount(); ++i)
        if (!ANode->Child(i)->Data.IsStructureNode && ANode->Child(i)->Data.Tag == ATag)
            return ANode->Child(i);
    return nullptr;
}

void TCreateATreeAnswerFrame::ContentChanged()
{
    // Marks the answer as changed; CurrentState saves the flag as WasActivity. The callback runs
    // only if one is set.
    FRequireSave = true;
    if (FOnContentChanged)
        FOnContentChanged();
}

TSourceNode* TCreateATreeAnswerFrame::ItemOf(PVirtualNode ANode) const
{
    // A node's tag is the index of its item in FSourceNodeList. Tags outside that range, such as
    // -1, give nullptr.
    if (!ANode || ANode->Data.Tag < 0 || ANode->Data.Tag >= SourceNodeCount())
        return nullptr;
    return FSourceNodeList[size_t(ANode->Data.Tag)].get();
}

TTargetNode* TCreateATreeAnswerFrame::StructureOf(PVirtualNode ANode) const
{
    // A structure node's tag indexes FTargetNodeList. Placed items carry item indexes in the same
    // field, so IsStructureNode must be checked before the tag is used.
    if (!ANode || !ANode->Data.IsStructureNode || ANode->Data.Tag < 0 || ANode->Data.Tag >= TargetNodeCount())
        return nullptr;
    return FTargetNodeList[size_t(ANode->Data.Tag)].get();
}

TTreeViewEx& TCreateATreeAnswerFrame::OrderedList() const
{
    // The ordered list is the target tree only for a built list. Reorder-only questions, and every
    // other type, use the source tree.
    return FQuestionType != qtBuildListAndReorder || FReorderOnly ? *SourceTree : *TargetTree;
}

void TCreateATreeAnswerFrame::LoadQuestion(TTreeQuestion& AQuestion)
{
    // The whole load happens with panel repaints held back; the counter is released before the
    // final UpdateActions.
    BeginPanelUpdate();
    FRequireSave = false;
    Clear();
    // The flags come first: AdjustControlsForType, LoadQuestionData and StoreCorrectAnswer all
    // read them.
    FQuestionType = AQuestion.QuestionType();
    FDragDropType = AQuestion.DragDropType();
    FReorderOnly = AQuestion.ReorderOnly();
    FOrderIsImportant = AQuestion.OrderIsImportant();
    AdjustControlsForType();
    SourceStaticText->setText(AQuestion.SourceTitle());
    TargetStaticText->setText(AQuestion.TargetTitle());
    SourceTree->setAccessibleName(AQuestion.SourceTitle());
    TargetTree->setAccessibleName(AQuestion.TargetTitle());
    LoadQuestionData(AQuestion);
    // Must follow LoadQuestionData, since the correct answer is stored as pointers into the lists
    // it fills.
    StoreCorrectAnswer(AQuestion);
    // Each tree starts focused on its first node, so Move and the other actions can apply at once.
    if (SourceTree->GetFirst())
        FocusTreeNode(*SourceTree, SourceTree->GetFirst());
    if (TargetTree->GetFirst())
        FocusTreeNode(*TargetTree, TargetTree->GetFirst());
    EndPanelUpdate();
    UpdateActions();
}

void TCreateATreeAnswerFrame::AdjustControlsForType()
{
    // Lays out for the new type before the controls are shown or hidden below.
    ArrangeControls();
    const bool reorderOnly = FQuestionType == qtBuildListAndReorder && FReorderOnly;
    if (FQuestionType != qtBuildListAndReorder) {
        TargetStaticText->show();
        CollapseExpandButton->show();
        UpDownButtonPanel->hide();
        SetTreeLinesVisible(*TargetTree, true);
        TargetTree->SetImages(&TreeNodeImages());
        TargetTree->SetIsCreateTree(true);
        TargetTree->SetMargin(4);
    } else if (reorderOnly) {
        UpDownButtonPanel->show();
        TargetStaticText->hide();
        TargetTree->hide();
        CollapseExpandButton->hide();
        CreateATreeMoveButton->hide();
        CreateATreeRemoveButton->hide();
        SourceTree->SetPanelType(ptTarget);
        return;
    } else {
        CollapseExpandButton->hide();
        TargetStaticText->show();
        UpDownButtonPanel->show();
        SetTreeLinesVisible(*TargetTree, false);
        TargetTree->SetImages(nullptr);
        TargetTree->SetIsCreateTree(false);
        TargetTree->SetMargin(0);
    }
    TargetTree->show();
    CreateATreeMoveButton->show();
    CreateATreeRemoveButton->show();
    SourceStaticText->show();
    SourceTree->SetPanelType(ptSource);
}

void TCreateATreeAnswerFrame::ArrangeControls()
{
    BeginPanelUpdate();
    // The layout works in client coordinates; contentsRect leaves out the panel's border, and
    // place() shifts each rectangle by its top-left corner.
    const QRect client = TreePanel->contentsRect();
    const TTreeFrameLayout layout = ArrangeTreeFrame(
        TreePresentation(FQuestionType, FReorderOnly), client.size(), CreateATreeMoveButton->width());
    const auto place = [&client](QWidget* control, const QRect& rect) {
        if (!rect.isNull())
            control->setGeometry(rect.translated(client.topLeft()));
    };
    place(TargetTree, layout.TargetTree);
    place(SourceTree, layout.SourceTree);
    place(TargetStaticText, layout.TargetTitle);
    place(SourceStaticText, layout.SourceTitle);
    place(CreateATreeMoveButton, layout.MoveButton);
    place(CreateATreeRemoveButton, layout.RemoveButton);
    EndPanelUpdate();
}

void TCreateATreeAnswerFrame::LoadQuestionData(TTreeQuestion& AQuestion)
{
    // An empty block leaves the question untouched: only the candidate's
    // changes count as activity.
    if (AQuestion.QuestionData().Size() == 0)
        return;
    if (FQuestionType == qtCreateTree) {
        BeginTreeUpdate(*TargetTree);
        for (const TTreeNodeRecord& record : AQuestion.GetStructureNodes()) {
            auto node = std::make_unique<TTargetNode>();
            // Index is the node's position in FTargetNodeList and becomes its tag, which
            // StructureOf relies on.
            node->Index = TargetNodeCount();
            // A parent that does not come before its child leaves the child at the top level.
            const bool hasParent = record.ParentIndex >= 0 && record.ParentIndex < node->Index;
            // Parents are looked up among the nodes already loaded. With ParentIndex values -1, 0
            // and 5, the first node is top level, the second hangs under the first, and the third
            // (5 is not below 2) goes to the top level.
            PVirtualNode parent = hasParent ? FTargetNodeList[size_t(record.ParentIndex)]->TreeNode : nullptr;
            node->TreeNode = TargetTree->AddNewNode(parent, amAddChildLast, record.Caption, record.ImageIndex, true,
                record.AcceptsItems, node->Index, true);
            FTargetNodeList.push_back(std::move(node));
        }
        EndTreeUpdate(*TargetTree);
    }
    BeginTreeUpdate(*SourceTree);
    // Every answer item starts in the source list, with its tag equal to its index. It takes
    // CanAcceptNode from FReorderOnly, so only a reorder-only list accepts drops onto its items.
    for (const QString& caption : AQuestion.GetAnswerItems()) {
        auto item = std::make_unique<TSourceNode>();
        item->Index = SourceNodeCount();
        item->NodeCaption = caption;
        FSourceNodeList.push_back(std::move(item));
        AddSourceListNode(*FSourceNodeList.back(), FReorderOnly);
    }
    EndTreeUpdate(*SourceTree);
}

void TCreateATreeAnswerFrame::AddSourceListNode(TSourceNode& AItem, bool AAccepts)
{
    // Appended at the root with the placed-item image and its index as tag. A listed item belongs
    // to no node, so BelongToNode is cleared.
    AItem.TreeNode = SourceTree->AddNewNode(
        nullptr, amAddChildLast, AItem.NodeCaption, kPlacedItemImage, false, AAccepts, AItem.Index, false);
    AItem.BelongToNode = nullptr;
}

void TCreateATreeAnswerFrame::RebuildSourceList(bool AAccepts, const TIntArray& AItems)
{
    // Clears and refills the source tree in the given order. Each index must lie within
    // FSourceNodeList; the callers take them from AllItems or from loop counters.
    SourceTree->Clear();
    for (const int32_t item : AItems)
        AddSourceListNode(*FSourceNodeList[size_t(item)], AAccepts);
}

TIntArray TCreateATreeAnswerFrame::AllItems() const
{
    // LoadState, Reset and RebuildSourceList use this to rebuild the full choices list.
    return ReorderListWithin(FSourceNodeList.size(), {});
}

void TCreateATreeAnswerFrame::StoreCorrectAnswer(TTreeQuestion& AQuestion)
{
    const bool empty = AQuestion.CorrectAnswerData().Size() == 0;
    const size_t items = FSourceNodeList.size();
    const size_t nodes = FTargetNodeList.size();
    switch (AnswerLayout()) {
    case TTreeAnswerLayout::SingleInstance: {
        // Single instance: each item gets its one correct node, and an entry below 0 leaves it
        // without one.
        const TIntArray nodeOfItem = NodeOfItemWithin(items, nodes, AQuestion.GetItemNodeAnswer());
        for (size_t i = 0; i < items; ++i)
            FSourceNodeList[i]->CorrectBelongToNode
                = nodeOfItem[i] < 0 ? nullptr : FTargetNodeList[size_t(nodeOfItem[i])].get();
        break;
    }
    case TTreeAnswerLayout::MultiplyInstance: {
        // Multiple instance: each node collects the items that belong under it, and one item may
        // appear under several nodes.
        const std::vector<TIntArray> itemsOfNode
            = CorrectItemsOfNodeWithin(nodes, items, AQuestion.GetNodeItemsAnswer());
        for (size_t j = 0; j < nodes; ++j)
            for (const int32_t item : itemsOfNode[j])
                FTargetNodeList[j]->AddToCorrectHaveNodesList(FSourceNodeList[size_t(item)].get());
        break;
    }
    case TTreeAnswerLayout::BuildList:
    case TTreeAnswerLayout::ReorderOnly:
        // Lists keep only the correct order of item indexes; empty tells CorrectOrderWithin that
        // the question has no answer data.
        FOrderItems = CorrectOrderWithin(items, AQuestion.GetOrderAnswer(), empty, FReorderOnly);
        break;
    }
}

void TCreateATreeAnswerFrame::PlaceItem(PVirtualNode AItemNode, PVirtualNode ANode, bool AInteractive)
{
    TSourceNode* item = ItemOf(AItemNode);
    if (!item || !ANode)
        return;
    // A drop on a placed item counts as a drop on the node that holds it.
    if (!ANode->Data.IsStructureNode)
        ANode = ANode->Parent();
    TTargetNode* target = StructureOf(ANode);
    // The target must be a structure node that accepts items. A folder that refuses them leaves
    // the item where it was.
    if (!target || !ANode->Data.CanAcceptNode)
        return;
    // If the item already sits under that node, no second copy is added, and the focus goes to the
    // one already there.
    PVirtualNode placed = FindChildWithTag(ANode, item->Index);
    if (!placed) {
        // Taken before AddPlacedNode, because in single-instance mode that call points
        // item->TreeNode at the new placed node.
        PVirtualNode listed = item->TreeNode;
        placed = AddPlacedNode(*item, *target);
        if (FDragDropType == dtSingleInstance)
            DeleteTreeNode(*SourceTree, listed, AInteractive);
    }
    // Programmatic placing leaves focus and the changed flag alone; only the candidate's own moves
    // count as activity.
    if (AInteractive) {
        FocusTreeNode(*TargetTree, placed);
        ContentChanged();
        FocusIfPossible(TargetTree);
    }
}

PVirtualNode TCreateATreeAnswerFrame::AddPlacedNode(TSourceNode& AItem, TTargetNode& ATarget)
{
    BeginTreeUpdate(*TargetTree);
    const PVirtualNode placed = TargetTree->AddNewNode(
        ATarget.TreeNode, amAddChildLast, AItem.NodeCaption, kPlacedItemImage, false, true, AItem.Index, true);
    EndTreeUpdate(*TargetTree);
    // In single-instance mode the item follows its one placed copy. In multiple-instance mode the
    // item stays in the source list and the node records it in its have-nodes list.
    if (FDragDropType == dtSingleInstance) {
        AItem.TreeNode = placed;
        AItem.BelongToNode = &ATarget;
    } else {
        ATarget.AddToHaveNodesList(&AItem);
    }
    return placed;
}

void TCreateATreeAnswerFrame::MoveItem(PVirtualNode APlaced, PVirtualNode ANode)
{
    TSourceNode* item = ItemOf(APlaced);
    // Nothing happens for a drop on the node itself, for a dragged structure node, or for a drop
    // on the node that already holds it.
    if (!item || !ANode || APlaced == ANode || APlaced->Data.IsStructureNode || ANode == APlaced->Parent())
        return;
    if (!ANode->Data.IsStructureNode)
        ANode = ANode->Parent();
    TTargetNode* target = StructureOf(ANode);
    if (!target)
        return;
    // A drop onto a sibling turns into a drop onto the shared parent, and FindChildWithTag then
    // finds the dragged node itself. The item stays put and keeps the focus.
    PVirtualNode result = FindChildWithTag(ANode, item->Index);
    if (!result) {
        BeginTreeUpdate(*TargetTree);
        // The node moves as a new copy with the same caption, image and tag, followed by deleting
        // the old one; both happen inside one tree update.
        result = TargetTree->AddNewNode(ANode, amAddChildLast, APlaced->Data.Caption, APlaced->Data.ImageIndex, false,
            true, APlaced->Data.Tag, true);
        if (FDragDropType == dtSingleInstance) {
            item->TreeNode = result;
            item->BelongToNode = target;
        } else {
            // In multiple-instance mode the item leaves the old node's have-nodes list before it
            // joins the new one.
            if (TTargetNode* previous = StructureOf(APlaced->Parent()))
                previous->RemoveFromHaveNodesList(item);
            target->AddToHaveNodesList(item);
        }
        TargetTree->DeleteNode(APlaced);
        EndTreeUpdate(*TargetTree);
    }
    FocusTreeNode(*TargetTree, result);
    ContentChanged();
    FocusIfPossible(TargetTree);
}

void TCreateATreeAnswerFrame::RemoveItem(PVirtualNode APlaced, bool AInteractive)
{
    if (!APlaced || APlaced->Data.IsStructureNode)
        return;
    TSourceNode* item = ItemOf(APlaced);
    // In single-instance mode the item goes back to the end of the choices list; AddSourceListNode
    // also clears its BelongToNode. In multiple-instance mode the copy in the source list never
    // left, so only the node's list changes.
    if (item && FDragDropType == dtSingleInstance) {
        BeginTreeUpdate(*SourceTree);
        AddSourceListNode(*item, false);
        EndTreeUpdate(*SourceTree);
    } else if (item) {
        if (TTargetNode* parent = StructureOf(APlaced->Parent()))
            parent->RemoveFromHaveNodesList(item);
    }
    // Structure nodes were turned away above, so only placed items are deleted here.
    DeleteTreeNode(*TargetTree, APlaced, AInteractive);
    if (AInteractive) {
        ContentChanged();
        FocusIfPossible(TargetTree);
    }
}

void TCreateATreeAnswerFrame::AddListItem(PVirtualNode AItemNode, PVirtualNode ANode, bool AInteractive)
{
    // In reorder-only mode no item enters or leaves the list; only its order changes.
    if (FReorderOnly || !AItemNode)
        return;
    BeginTreeUpdate(*TargetTree);
    // With a node focused in the list, the item goes after it; with none, it goes at the end of
    // the list.
    const PVirtualNode added = TargetTree->AddNewNode(ANode, ANode ? amInsertAfter : amAddChildLast,
        AItemNode->Data.Caption, kListItemImage, false, true, AItemNode->Data.Tag, false);
    EndTreeUpdate(*TargetTree);
    // The item now lives in the built list; its old node in the source tree is deleted below.
    if (TSourceNode* item = ItemOf(AItemNode))
        item->TreeNode = added;
    if (AInteractive) {
        FocusTreeNode(*TargetTree, added);
        FocusIfPossible(TargetTree);
    }
    // Deleted after the list entry exists, so the item always has a node.
    DeleteTreeNode(*SourceTree, AItemNode, AInteractive);
    if (AInteractive)
        ContentChanged();
}

void TCreateATreeAnswerFrame::RemoveListItem(PVirtualNode APlaced, bool AInteractive)
{
    if (FReorderOnly || !APlaced)
        return;
    BeginTreeUpdate(*SourceTree);
    // A removed list item goes back to the end of the choices list, keeping its caption and tag.
    const PVirtualNode listed = SourceTree->AddNewNode(
        nullptr, amAddChildLast, APlaced->Data.Caption, kListItemImage, false, false, APlaced->Data.Tag, false);
    EndTreeUpdate(*SourceTree);
    if (TSourceNode* item = ItemOf(APlaced))
        item->TreeNode = listed;
    if (AInteractive) {
        FocusTreeNode(*SourceTree, listed);
        FocusIfPossible(SourceTree);
    }
    DeleteTreeNode(*TargetTree, APlaced, AInteractive);
    ContentChanged();
}

void TCreateATreeAnswerFrame::ReorderItem(PVirtualNode ANode, PVirtualNode ADropNode)
{
    if (!ANode || !ADropNode || ANode == ADropNode)
        return;
    TTreeViewEx& list = OrderedList();
    // The dragged node goes before the drop node when that node lies above it under the same
    // parent, and after it otherwise. In A B C D, dragging D onto B gives A D B C; dragging A onto
    // C gives B C A D.
    const bool above = ADropNode->Parent() == ANode->Parent() && ADropNode->Index() < ANode->Index();
    BeginTreeUpdate(list);
    // The data is copied before the original is deleted below; the move is an insert of a copy
    // plus a delete.
    const TTreeNodeData data = ANode->Data;
    const PVirtualNode copy = list.AddNewNode(ADropNode, above ? amInsertBefore : amInsertAfter, data.Caption,
        data.ImageIndex, data.IsStructureNode, data.CanAcceptNode, data.Tag, false);
    // The item is pointed at its new node before the old one goes.
    if (TSourceNode* item = ItemOf(copy))
        item->TreeNode = copy;
    list.DeleteNode(ANode);
    FocusTreeNode(list, copy);
    EndTreeUpdate(list);
    ContentChanged();
    FocusIfPossible(&list);
}

void TCreateATreeAnswerFrame::SwapWithNeighbour(TTreeViewEx& AList, PVirtualNode ANode, bool AUp)
{
    if (!ANode)
        return;
    const PVirtualNode neighbour = AUp ? ANode->PrevSibling() : ANode->NextSibling();
    if (!neighbour)
        return;
    BeginTreeUpdate(AList);
    // The two rows stay where they are, and their tags and captions are swapped. With A B C and B
    // focused, Up gives B A C, with the focus on the first row, which now shows B.
    std::swap(ANode->Data.Tag, neighbour->Data.Tag);
    std::swap(ANode->Data.Caption, neighbour->Data.Caption);
    // Both items are pointed at the rows that now show them.
    for (PVirtualNode node : { ANode, neighbour })
        if (TSourceNode* item = ItemOf(node))
            item->TreeNode = node;
    FocusTreeNode(AList, neighbour);
    EndTreeUpdate(AList);
    FocusIfPossible(&AList);
    ContentChanged();
}

void TCreateATreeAnswerFrame::TargetTreeDragDrop(const TTreeDropInfo& ADrop)
{
    const bool fromTarget = ADrop.Source == TargetTree;
    // Drops that come from outside the two trees are ignored.
    if (!fromTarget && ADrop.Source != SourceTree)
        return;
    // Create tree: a drag within the target tree moves a placed item, and a drag from the source
    // tree places one. List: a drag within the list reorders, and a drag from the source adds.
    if (FQuestionType == qtCreateTree) {
        if (fromTarget)
            MoveItem(ADrop.SourceNode, ADrop.TargetNode);
        else
            PlaceItem(ADrop.SourceNode, ADrop.TargetNode, true);
    } else if (fromTarget) {
        ReorderItem(ADrop.SourceNode, ADrop.TargetNode);
    } else {
        AddListItem(ADrop.SourceNode, ADrop.TargetNode, true);
    }
    UpdateActions();
}

void TCreateATreeAnswerFrame::SourceTreeDragDrop(const TTreeDropInfo& ADrop)
{
    // The source tree takes drops only as returns from the target tree. In reorder-only mode it is
    // the ordered list itself, so drops within it reorder.
    if (FQuestionType == qtCreateTree) {
        if (ADrop.Source == TargetTree)
            RemoveItem(ADrop.SourceNode, true);
    } else if (FReorderOnly) {
        if (ADrop.Source == SourceTree)
            ReorderItem(ADrop.SourceNode, ADrop.TargetNode);
    } else if (ADrop.Source == TargetTree) {
        RemoveListItem(ADrop.SourceNode, true);
    }
    UpdateActions();
}

void TCreateATreeAnswerFrame::SourceTreeDblClick()
{
    // A double click on a choice acts like the Move button, on the focused nodes of both trees.
    acMoveExecute();
}

void TCreateATreeAnswerFrame::acMoveExecute()
{
    // The focused nodes of both trees decide what moves and where; PlaceItem and AddListItem check
    // them again.
    if (FQuestionType == qtCreateTree)
        PlaceItem(SourceTree->FocusedNode(), TargetTree->FocusedNode(), true);
    else
        AddListItem(SourceTree->FocusedNode(), TargetTree->FocusedNode(), true);
    UpdateActions();
}

void TCreateATreeAnswerFrame::acRemoveExecute()
{
    if (FQuestionType == qtCreateTree)
        RemoveItem(TargetTree->FocusedNode(), true);
    else
        RemoveListItem(TargetTree->FocusedNode(), true);
    UpdateActions();
}

void TCreateATreeAnswerFrame::acMoveUpExecute()
{
    // Up and Down act on whichever tree OrderedList picks for the question.
    SwapWithNeighbour(OrderedList(), OrderedList().FocusedNode(), true);
    UpdateActions();
}

void TCreateATreeAnswerFrame::acMoveDownExecute()
{
    SwapWithNeighbour(OrderedList(), OrderedList().FocusedNode(), false);
    UpdateActions();
}

void TCreateATreeAnswerFrame::acCollapseExpandExecute()
{
    PVirtualNode node = TargetTree->FocusedNode();
    if (!node)
        return;
    // A focused leaf toggles its parent instead. A top-level leaf has no parent, so nothing
    // toggles.
    if (node->ChildCount() == 0)
        node = node->Parent();
    if (node)
        TargetTree->SetExpanded(node, !node->Expanded());
    FocusIfPossible(TargetTree);
    UpdateActions();
}

void TCreateATreeAnswerFrame::TargetTreeCollapsed(PVirtualNode /*ANode*/)
{
    // The tree itself moves the focus from what a collapse hides onto the
    // collapsed node; the button's caption follows.
    UpdateActions();
}

void TCreateATreeAnswerFrame::TargetTreeGetImageIndex(PVirtualNode ANode, int& AImageIndex) const
{
    // Placed items always get the placed-item image. Structure nodes with a folder image show it
    // open or closed to match their state, and any other image stays as loaded.
    if (!ANode->Data.IsStructureNode)
        AImageIndex = kPlacedItemImage;
    else if (AImageIndex == kFolderClosedImage || AImageIndex == kFolderOpenImage)
        AImageIndex = ANode->Expanded() ? kFolderOpenImage : kFolderClosedImage;
}

void TCreateATreeAnswerFrame::UpdateActions()
{
    const PVirtualNode source = SourceTree->FocusedNode();
    const PVirtualNode target = TargetTree->FocusedNode();
    if (FQuestionType == qtCreateTree)
        acMove->setEnabled(source && target && target->Data.CanAcceptNode);
    else
        acMove->setEnabled(source != nullptr);
    // Remove applies only to a focused item in the target tree, never to a structure node.
    acRemove->setEnabled(target && !target->Data.IsStructureNode);
    const PVirtualNode ordered = OrderedList().FocusedNode();
    acMoveUp->setEnabled(ordered && ordered->PrevSibling());
    acMoveDown->setEnabled(ordered && ordered->NextSibling());
    acCollapseExpand->setEnabled(target != nullptr);
    // The caption reads Expand only for a collapsed node with children. For a leaf or an open node
    // it reads Collapse.
    const bool expand = target && target->ChildCount() > 0 && !target->Expanded();
    acCollapseExpand->setText(
        LocalizedString(expand ? QStringLiteral("EXPAND_BUTTON_STATE") : QStringLiteral("COLLAPSE_BUTTON_STATE")));
}

TTreeAnswerLayout TCreateATreeAnswerFrame::AnswerLayout() const
{
    return TreeAnswerLayout(FQuestionType, FDragDropType, FReorderOnly);
}

TIntArray TCreateATreeAnswerFrame::ListItems(const TCustomTreeViewEx& AList)
{
    TIntArray items;
    // Reads only the top-level rows, in the order they are shown, as item indexes taken from their
    // tags.
    for (PVirtualNode node = AList.GetFirst(); node; node = node->NextSibling())
        items.push_back(node->Data.Tag);
    return items;
}

int32_t TCreateATreeAnswerFrame::GetUserScore(int32_t AComplexityLevel) const
{
    switch (AnswerLayout()) {
    case TTreeAnswerLayout::SingleInstance: {
        TIntArray placed;
        TIntArray right;
        for (const std::unique_ptr<TSourceNode>& item : FSourceNodeList) {
            // Each item contributes the index of its node, or -1 when it is unplaced, next to the
            // index of its correct node.
            placed.push_back(item->BelongToNode ? item->BelongToNode->Index : -1);
            right.push_back(item->CorrectBelongToNode ? item->CorrectBelongToNode->Index : -1);
        }
        return CreateTreeSingleScore(placed, right, AComplexityLevel);
    }
    case TTreeAnswerLayout::MultiplyInstance: {
        std::vector<TIntArray> placed;
        std::vector<TIntArray> right;
        for (const std::unique_ptr<TTargetNode>& node : FTargetNodeList) {
            placed.emplace_back();
            // Each node contributes the item indexes placed under it and those that belong there.
            for (int i = 0; i < node->HaveNodesCount(); ++i)
                placed.back().push_back(node->GetHaveNode(i)->Index);
            right.emplace_back();
            for (int i = 0; i < node->CorrectHaveNodesCount(); ++i)
                right.back().push_back(node->GetCorrectHaveNode(i)->Index);
        }
        return CreateTreeMultipleScore(placed, right, AComplexityLevel);
    }
    case TTreeAnswerLayout::BuildList:
    case TTreeAnswerLayout::ReorderOnly:
        break;
    }
    // Lists compare the shown order with FOrderItems. Order counts when the question is
    // reorder-only or says that order is important.
    return BuildListScore(
        ListItems(OrderedList()), FOrderItems, FReorderOnly || FOrderIsImportant, AComplexityLevel);
}

int TCreateATreeAnswerFrame::GetFocusedPosition(const TCustomTreeViewEx& ATree)
{
    // The position counts across the whole tree, so it can be restored with GetNodeAtIndex; -1
    // means no focus.
    return ATree.FocusedNode() ? ATree.AbsoluteIndex(ATree.FocusedNode()) : -1;
}

void TCreateATreeAnswerFrame::FocusPosition(TCustomTreeViewEx& ATree, int APosition)
{
    // A negative position, or one past the last node, leaves the focus as it is.
    if (APosition < 0)
        return;
    if (const PVirtualNode node = ATree.GetNodeAtIndex(APosition))
        ATree.SetFocusedNode(node);
}

TTreeAnswerState TCreateATreeAnswerFrame::CurrentState() const
{
    // Every Index is renumbered to its list position before being read, because the saved entries
    // are those positions.
    for (size_t i = 0; i < FSourceNodeList.size(); ++i)
        FSourceNodeList[i]->Index = int(i);
    for (size_t j = 0; j < FTargetNodeList.size(); ++j)
        FTargetNodeList[j]->Index = int(j);
    TTreeAnswerState state;
    const TTreeAnswerLayout layout = AnswerLayout();
    if (layout == TTreeAnswerLayout::SingleInstance) {
        for (const std::unique_ptr<TSourceNode>& item : FSourceNodeList)
            state.Entries.push_back(item->BelongToNode ? item->BelongToNode->Index : -1);
    } else if (layout == TTreeAnswerLayout::MultiplyInstance) {
        for (const std::unique_ptr<TTargetNode>& node : FTargetNodeList) {
            state.ItemsOfNode.emplace_back();
            for (int i = 0; i < node->HaveNodesCount(); ++i)
                state.ItemsOfNode.back().push_back(node->GetHaveNode(i)->Index);
        }
    } else {
        state.Entries = ListItems(OrderedList());
    }
    // The target tree is hidden in reorder-only mode, so its focus is not saved.
    if (layout != TTreeAnswerLayout::ReorderOnly)
        state.TargetFocus = GetFocusedPosition(*TargetTree);
    state.SourceFocus = GetFocusedPosition(*SourceTree);
    state.WasActivity = FRequireSave;
    return state;
}

void TCreateATreeAnswerFrame::SaveState(TStream& ADestStream)
{
    // Truncates and rewinds, so that the stream holds only this state.
    ADestStream.SetSize(0);
    ADestStream.SetPosition(0);
    WriteTreeAnswerState(AnswerLayout(), CurrentState(), ADestStream);
}

void TCreateATreeAnswerFrame::LoadState(TStream& ASourceStream)
{
    // An empty stream, or one ReadTreeAnswerState cannot read, leaves the answer as it is.
    if (ASourceStream.Size() == 0)
        return;
    const std::optional<TTreeAnswerState> state = ReadTreeAnswerState(AnswerLayout(), ASourceStream);
    if (!state)
        return;
    const size_t items = FSourceNodeList.size();
    const size_t nodes = FTargetNodeList.size();
    // Reset's own updates nest inside these two. Each counter goes 1, 2, 1, so node heights are
    // measured once, at the two ends below.
    BeginTreeUpdate(*TargetTree);
    BeginTreeUpdate(*SourceTree);
    Reset();
    // As placing each item in turn would, but the choices list is rebuilt
    // once without the placed items instead of losing them one by one, and
    // no copy is looked for under a node that Reset emptied.
    TIntArray listed;
    switch (AnswerLayout()) {
    case TTreeAnswerLayout::SingleInstance: {
        const TIntArray nodeOfItem = NodeOfItemWithin(items, nodes, state->Entries);
        for (size_t i = 0; i < items; ++i)
            if (nodeOfItem[i] < 0 || !PlaceLoadedItem(*FSourceNodeList[i], *FTargetNodeList[size_t(nodeOfItem[i])]))
                listed.push_back(int32_t(i));
        // The choices list is rebuilt only from the items that were not placed.
        RebuildSourceList(false, listed);
        break;
    }
    case TTreeAnswerLayout::MultiplyInstance: {
        // Multiple-instance items never leave the choices list, and Reset does not rebuild it
        // here, so only the nodes are filled.
        const std::vector<TIntArray> itemsOfNode = ItemsOfNodeWithin(nodes, items, state->ItemsOfNode);
        for (size_t j = 0; j < nodes; ++j)
            for (const int32_t item : itemsOfNode[j])
                PlaceLoadedItem(*FSourceNodeList[size_t(item)], *FTargetNodeList[j]);
        break;
    }
    case TTreeAnswerLayout::ReorderOnly:
        RebuildSourceList(true, ReorderListWithin(items, state->Entries));
        break;
    case TTreeAnswerLayout::BuildList: {
        std::vector<bool> inList(items, false);
        // Saved items go into the built list in saved order; the others make up the choices list.
        for (const int32_t item : ItemListWithin(items, state->Entries)) {
            TSourceNode& listItem = *FSourceNodeList[size_t(item)];
            listItem.TreeNode = TargetTree->AddNewNode(
                nullptr, amAddChildLast, listItem.NodeCaption, kListItemImage, false, true, item, false);
            inList[size_t(item)] = true;
        }
        for (size_t i = 0; i < items; ++i)
            if (!inList[i])
                listed.push_back(int32_t(i));
        RebuildSourceList(false, listed);
        break;
    }
    }
    if (AnswerLayout() != TTreeAnswerLayout::ReorderOnly)
        FocusPosition(*TargetTree, state->TargetFocus);
    FocusPosition(*SourceTree, state->SourceFocus);
    EndTreeUpdate(*SourceTree);
    EndTreeUpdate(*TargetTree);
    // Reset cleared the flag; the saved value is put back.
    FRequireSave = state->WasActivity;
    UpdateActions();
}

bool TCreateATreeAnswerFrame::PlaceLoadedItem(TSourceNode& AItem, TTargetNode& ATarget)
{
    // A node that refuses items gets none. The false result lets LoadState's single-instance case
    // keep the item in the choices list.
    if (!ATarget.TreeNode->Data.CanAcceptNode)
        return false;
    AddPlacedNode(AItem, ATarget);
    return true;
}

void TCreateATreeAnswerFrame::Reset()
{
    if (FQuestionType == qtCreateTree) {
        BeginTreeUpdate(*TargetTree);
        BeginTreeUpdate(*SourceTree);
        std::vector<PVirtualNode> placed;
        // Placed items are collected first, so the walk never passes over a deleted node.
        for (PVirtualNode node = TargetTree->GetFirst(); node; node = TargetTree->GetNext(node))
            if (!node->Data.IsStructureNode)
                placed.push_back(node);
        // Placed items are their parents' last children: taken from the end,
        // none of their siblings moves.
        for (auto node = placed.rbegin(); node != placed.rend(); ++node)
            TargetTree->DeleteNode(*node);
        for (const std::unique_ptr<TTargetNode>& node : FTargetNodeList)
            node->ClearHaveNodesList();
        // Single-instance items are in the placed tree or the choices list, never both, so the
        // list is rebuilt in full. Multiple-instance items never left it.
        if (FDragDropType == dtSingleInstance)
            RebuildSourceList(false, AllItems());
        FocusPosition(*TargetTree, 0);
        FocusPosition(*SourceTree, 0);
        EndTreeUpdate(*SourceTree);
        EndTreeUpdate(*TargetTree);
    } else {
        BeginTreeUpdate(*SourceTree);
        // Reorder-only questions never fill the target tree, so it is left alone.
        if (!FReorderOnly) {
            BeginTreeUpdate(*TargetTree);
            TargetTree->Clear();
            EndTreeUpdate(*TargetTree);
        }
        RebuildSourceList(FReorderOnly, AllItems());
        FocusPosition(*SourceTree, 0);
        EndTreeUpdate(*SourceTree);
    }
    // A reset answer counts as unchanged until the candidate acts again.
    FRequireSave = false;
    UpdateActions();
}

QImage TCreateATreeAnswerFrame::CreateAnswerPicture()
{
    // A hidden tree parented to this frame, used only to paint the correct answer; it is destroyed
    // on return.
    TTreeViewEx tree(this);
    tree.hide();
    tree.setFont(TargetTree->font());
    if (FQuestionType == qtCreateTree) {
        tree.SetImages(&TreeNodeImages());
        tree.SetOnGetImageIndex([this](TCustomTreeViewEx&, PVirtualNode node, int& imageIndex) {
            TargetTreeGetImageIndex(node, imageIndex);
        });
        SetTreeLinesVisible(tree, true);
    } else {
        tree.SetMargin(0);
        SetTreeLinesVisible(tree, false);
    }
    // The tree is fixed at 500 pixels wide; its height stays as constructed.
    tree.resize(kAnswerPictureWidth, tree.height());
    // Height updates are switched directly rather than through BeginTreeUpdate, which would count
    // this tree against the source tree's counter.
    tree.BeginUpdate();
    tree.SetAllowUpdateHeight(false);
    if (FQuestionType == qtCreateTree) {
        std::vector<PVirtualNode> copies;
        for (const std::unique_ptr<TTargetNode>& node : FTargetNodeList) {
            const PVirtualNode original = node->TreeNode;
            // Copies are made in FTargetNodeList order, and each parent is found among the copies
            // by its Index. LoadQuestionData only lets a node hang under an earlier one, so the
            // parent's copy already exists.
            const TTargetNode* parent = StructureOf(original->Parent());
            const PVirtualNode copy = tree.AddNewNode(parent ? copies[size_t(parent->Index)] : nullptr,
                amAddChildLast, original->Data.Caption, original->Data.ImageIndex, true, true, -1, false);
            copies.push_back(copy);
        }
        const auto addItem = [&tree](PVirtualNode parent, const TSourceNode& item) {
            tree.AddNewNode(parent, amAddChildLast, item.NodeCaption, kPlacedItemImage, false, true, -1, false);
        };
        // The correct answer is drawn, not the candidate's: each item goes under its correct node.
        // Multiple-instance items appear under every node that should hold them.
        if (FDragDropType == dtSingleInstance) {
            for (const std::unique_ptr<TSourceNode>& item : FSourceNodeList)
                if (item->CorrectBelongToNode)
                    addItem(copies[size_t(item->CorrectBelongToNode->Index)], *item);
        } else {
            for (const std::unique_ptr<TTargetNode>& node : FTargetNodeList)
                for (int i = 0; i < node->CorrectHaveNodesCount(); ++i)
                    addItem(copies[size_t(node->Index)], *node->GetCorrectHaveNode(i));
        }
        tree.FullExpand();
    } else {
        // Lists are drawn in the correct order, FOrderItems.
        for (const int32_t item : FOrderItems)
            tree.AddNewNode(nullptr, amAddChildLast, FSourceNodeList[size_t(item)]->NodeCaption, kListItemImage, false,
                true, -1, false);
    }
    tree.SetAllowUpdateHeight(true);
    tree.UpdateAllNodeHeight();
    tree.EndUpdate();
    const QSize content = tree.ContentSize();
    // The size follows the exam data; a tree too large gets no picture.
    if (!DrawnPictureFits(int64_t(content.width()) + 1, int64_t(content.height()) + 3))
        return {};
    // Content of 300 by 200 gives a 301 by 203 image. The tree is painted from (1, 1), and the
    // frame is then drawn over the whole image rectangle.
    QImage picture(content + QSize(1, 3), QImage::Format_ARGB32_Premultiplied);
    picture.fill(ColorToQColor(clWindow));
    QPainter painter(&picture);
    painter.translate(1, 1);
    tree.PaintContent(painter, QRect(QPoint(0, 0), content));
    painter.resetTransform();
    DrawTreeFrame(painter, picture.rect());
    painter.end();
    return picture;
}
