/*
 * Tests TTreeViewEx's row measurement, drag rules, shading and node insertion by building small
 * trees and comparing them with expected values. Row heights come from captions wrapped to a width
 * found by subtracting Chrome from a known client width, which TreeWithClientWidth fixes by
 * turning off both scroll bars. The toggle test applies a sequence of expands, collapses, font
 * changes and resizes, and after each step compares RowLayout against MeasuredAfresh, a copy of
 * the tree measured once from scratch. The drag tests use QTest mouse events, either on one tree's
 * viewport or on a window holding two linked trees.
 */
#include "foundation/TreeViewEx.h"

#include <QDir>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace {

// What the client width has beside the width captions wrap to: the margin
// and the root indent at the left, the margin and a pixel at the right, and
// the 1-pixel inset at each side.
int Chrome(const TTreeViewEx& tree)
{
    // Adding this to a text width gives a client width whose wrap width equals that text width,
    // which is how the tests pick widths that hold exactly one word.
    return 2 * tree.Margin() + tree.Indent() + 1 + 2;
}

// A tree whose client area has the given width, without scroll bars that
// would change it.
std::unique_ptr<TTreeViewEx> TreeWithClientWidth(int clientWidth)
{
    auto tree = std::make_unique<TTreeViewEx>();
    // With no scroll bars, the client width is the widget width minus the frame on both sides,
    // which is what the resize below relies on.
    tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree->resize(clientWidth + 2 * tree->frameWidth(), 300);
    return tree;
}

// The height of lines of text one above the other, as the font sets them.
int LinesHeight(const QFontMetrics& metrics, int lines)
{
    QStringList text;
    for (int i = 0; i < lines; ++i)
        text.append(QStringLiteral("x"));
    // The lines are measured as one joined text rather than as a multiple of one line's height, so
    // the expected heights use the same spacing the font gives text laid out over several lines.
    return metrics.boundingRect(QRect(0, 0, 1000, 1000), 0, text.join(QLatin1Char('\n'))).height();
}

PVirtualNode AddTop(TCustomTreeViewEx& tree, const QString& caption, bool structure = false, bool accepts = false)
{
    // Top-level nodes are appended under the invisible root, with no image (-1), tag 0 and no
    // parent expansion.
    return tree.AddNewNode(nullptr, amAddChildLast, caption, -1, structure, accepts, 0, false);
}

QStringList Captions(const std::vector<PVirtualNode>& nodes)
{
    QStringList captions;
    for (PVirtualNode node : nodes)
        captions.append(node->Data.Caption);
    return captions;
}

QStringList TreeOrder(const TCustomTreeViewEx& tree)
{
    std::vector<PVirtualNode> nodes;
    // GetNext also visits collapsed children, as the AddNewNodeModes order with a collapsed A
    // shows, so this is the full tree order and not the visible rows.
    for (PVirtualNode node = tree.GetFirst(); node; node = tree.GetNext(node))
        nodes.push_back(node);
    return Captions(nodes);
}

QRgb Opaque(QRgb pixel)
{
    // Drops the alpha so a rendered pixel can be compared with a colour whatever alpha either one
    // carries.
    return qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel));
}

// The tree's first row in the given width, after a resize.
int FirstRowHeight(int clientWidth, const QString& caption)
{
    auto tree = TreeWithClientWidth(clientWidth);
    AddTop(*tree, caption);
    // Heights are read only after an explicit measurement; a node added without it has not been
    // measured yet.
    tree->UpdateAllNodeHeight();
    return tree->GetFirst()->NodeHeight();
}

TEST(TreeViewEx, RowHeightsFollowTheWrappedCaption)
{
    const QFontMetrics metrics(TTreeViewEx().font());
    const QString word = QStringLiteral("Wwwwwwww");
    const int wordWidth = metrics.horizontalAdvance(word);
    // A client width whose wrap width holds one word but not two.
    TTreeViewEx probe;
    // The 5 pixels of slack let one word fit; two words plus a space cannot fit, so "word word
    // word" needs three lines.
    const int clientWidth = wordWidth + 5 + Chrome(probe);
    const QString shortWords = QStringLiteral("abc def ghi");
    // These guard the third row: the three short words fit on one line only if the wrap width is
    // about 78 or wider, while even "abc" alone is wider than the 50-pixel tree's own wrap width,
    // so a one-line result shows the wrap width does not shrink below that floor.
    ASSERT_LT(metrics.horizontalAdvance(shortWords), 78);
    ASSERT_GT(metrics.horizontalAdvance(QStringLiteral("abc")), 50 - Chrome(probe));

    struct Row
    {
        const char* Name;
        int ClientWidth;
        QString Caption;
        int Expected;
    };
    // Wrapped captions get 4 pixels beyond their text height; an empty caption expects just the
    // font's line height, without those 4 pixels.
    const std::vector<Row> rows {
        { "three words one per line", clientWidth, QStringList { word, word, word }.join(QLatin1Char(' ')),
            LinesHeight(metrics, 3) + 4 },
        { "empty caption: one line of the font", clientWidth, QString(), metrics.height() },
        { "a 50-pixel tree still wraps at 80", 50, shortWords, LinesHeight(metrics, 1) + 4 },
    };
    for (const Row& row : rows)
        EXPECT_EQ(FirstRowHeight(row.ClientWidth, row.Caption), row.Expected) << row.Name;
}

TEST(TreeViewEx, AmpersandsAreMeasuredAsDrawn)
{
    const QFontMetrics metrics(TTreeViewEx().font());
    // Drawn, every "&" shows, so each of these words needs a line of its own;
    // read as mnemonics they would be half as wide and pair up.
    const QString word = QStringLiteral("&&&&&&&&&&");
    TTreeViewEx probe;
    // The wrap width is 1.3 word widths: one drawn word (W) fits, two need 2W plus a space, and
    // the trailing "&" (about 0.1W) fits after the third word, giving three lines. Read as
    // mnemonics, each word would be about 0.5W, so two words would share a line.
    const int clientWidth = metrics.horizontalAdvance(word) * 13 / 10 + Chrome(probe);
    const QString caption = QStringList { word, word, word, QStringLiteral("&") }.join(QLatin1Char(' '));
    EXPECT_EQ(FirstRowHeight(clientWidth, caption), LinesHeight(metrics, 3) + 4);
}

TEST(TreeViewEx, RowsFollowResizeExpandAndCollapse)
{
    const QFontMetrics metrics(TTreeViewEx().font());
    const QString caption = QStringLiteral("Wwwwwwww Wwwwwwww");
    auto tree = TreeWithClientWidth(600);
    PVirtualNode parent = AddTop(*tree, QStringLiteral("Parent"));
    PVirtualNode child = tree->AddNewNode(parent, amAddChildLast, caption, -1, false, false, 0, false);
    tree->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
    tree->UpdateAllNodeHeight();
    // At 600 pixels the two-word caption fits on one line, even under the parent's extra indent.
    EXPECT_EQ(child->NodeHeight(), LinesHeight(metrics, 1) + 4);
    // Collapsed rows are measured too.
    tree->resize(metrics.horizontalAdvance(QStringLiteral("Wwwwwwww")) + 5 + Chrome(*tree) + tree->Indent()
            + 2 * tree->frameWidth(),
        300);
    EXPECT_EQ(child->NodeHeight(), LinesHeight(metrics, 2) + 4);
    tree->SetExpanded(parent, true);
    // After expanding, the content height is the sum of both rows, so expansion uses the child's
    // already updated height.
    EXPECT_EQ(tree->ContentSize().height(), parent->NodeHeight() + child->NodeHeight());
}

// A step of a toggle sequence; it names a node by its caption's last word.
struct TreeStep
{
    enum Kind { Expand, Collapse, AddChild, SetFontSize, Resize };
    Kind What;
    // Matched by NodeCalled against the whole caption or the caption's last space-separated word.
    const char* Node = nullptr;
    // The new child's caption, the font's point size or the client width.
    QString Text = {};
    int Value = 0;
};

const QString kLongCaption = QStringLiteral("The river carries sediment towards a broad estuary where tides sort it");
const QString kMiddleCaption = QStringLiteral("Banks of sand and mud along the shore");

// Two folder pictures of different widths, as the create-a-tree answer
// shows a structure node's state.
const QList<QPixmap>& FolderImages()
{
    // Static, so the list whose address SetImages keeps outlives every tree that shows it.
    static const QList<QPixmap> images = [] {
        QList<QPixmap> created { QPixmap(16, 16), QPixmap(40, 16) };
        for (QPixmap& image : created)
            image.fill(Qt::darkYellow);
        return created;
    }();
    return images;
}

// A branch shows the wide picture while expanded.
void ShowFolderImages(TCustomTreeViewEx& tree)
{
    tree.SetImages(&FolderImages());
    tree.SetOnGetImageIndex([](TCustomTreeViewEx&, PVirtualNode node, int& imageIndex) {
        // Index 1, the 40-pixel picture, applies only to an expanded node that has children, so an
        // expand or collapse changes the picture's width and with it the room left for that node's
        // caption.
        imageIndex = node->ChildCount() > 0 && node->Expanded() ? 1 : 0;
    });
}

// A: { A1: { A1a, A1b }, A2 }, B: { B1, an empty caption }, C, all
// collapsed and measured.
void FillToggleTree(TCustomTreeViewEx& tree)
{
    // The long captions wrap over several lines at the test widths; A1b and B stay single-line,
    // and B's empty child takes the empty-caption height.
    const PVirtualNode a = AddTop(tree, kLongCaption + QStringLiteral(" A"));
    const PVirtualNode a1
        = tree.AddNewNode(a, amAddChildLast, kLongCaption + QStringLiteral(" A1"), -1, false, false, 0, false);
    tree.AddNewNode(a1, amAddChildLast, kLongCaption + QStringLiteral(" A1a"), -1, false, false, 0, false);
    tree.AddNewNode(a1, amAddChildLast, QStringLiteral("A1b"), -1, false, false, 0, false);
    tree.AddNewNode(a, amAddChildLast, kMiddleCaption + QStringLiteral(" A2"), -1, false, false, 0, false);
    const PVirtualNode b = AddTop(tree, QStringLiteral("B"));
    tree.AddNewNode(b, amAddChildLast, kLongCaption + QStringLiteral(" B1"), -1, false, false, 0, false);
    tree.AddNewNode(b, amAddChildLast, QString(), -1, false, false, 0, false);
    AddTop(tree, kMiddleCaption + QStringLiteral(" C"));
    tree.UpdateAllNodeHeight();
}

PVirtualNode NodeCalled(const TCustomTreeViewEx& tree, const QString& caption)
{
    return tree.FindNode([&caption](PVirtualNode node) {
        // Requiring a space before the suffix keeps "A1" from matching "A1a"; FindNode's first
        // match wins.
        return node->Data.Caption == caption || node->Data.Caption.endsWith(QLatin1Char(' ') + caption);
    });
}

// The same nodes, expansion, font, width and images, measured from scratch.
std::unique_ptr<TTreeViewEx> MeasuredAfresh(const TTreeViewEx& tree, int clientWidth, bool folderImages)
{
    auto fresh = TreeWithClientWidth(clientWidth);
    fresh->setFont(tree.font());
    if (folderImages)
        ShowFolderImages(*fresh);
    // Height updates stay off while nodes are copied and expanded, so the single
    // UpdateAllNodeHeight below is the only measurement of the copy.
    fresh->SetAllowUpdateHeight(false);
    std::unordered_map<PVirtualNode, PVirtualNode> copies;
    // A parent comes before its children in GetNext order, so its copy is already in the map when
    // at() looks it up; the copies are plain nodes with no tag, structure or accept flags.
    for (PVirtualNode node = tree.GetFirst(); node; node = tree.GetNext(node))
        copies[node] = fresh->AddNewNode(node->Parent() ? copies.at(node->Parent()) : nullptr, amAddChildLast,
            node->Data.Caption, -1, false, false, 0, false);
    // The map's order does not matter because no heights are measured until updates are turned
    // back on.
    for (const auto& [node, copy] : copies)
        fresh->SetExpanded(copy, node->Expanded());
    fresh->SetAllowUpdateHeight(true);
    fresh->UpdateAllNodeHeight();
    return fresh;
}

// Each visible row as caption, top and height, with the content's size.
QStringList RowLayout(const TCustomTreeViewEx& tree)
{
    // One string per row, so a failed comparison prints the rows that differ.
    QStringList rows;
    for (PVirtualNode node : tree.VisibleNodes()) {
        const QRect rect = tree.NodeRect(node);
        rows.append(QStringLiteral("%1 top %2 height %3").arg(node->Data.Caption).arg(rect.top()).arg(rect.height()));
    }
    const QSize content = tree.ContentSize();
    rows.append(QStringLiteral("content %1 x %2").arg(content.width()).arg(content.height()));
    return rows;
}

TEST(TreeViewEx, TogglesLeaveTheRowsOfAFullMeasurement)
{
    using Step = TreeStep;
    struct Row
    {
        const char* Name;
        std::vector<Step> Steps;
        bool FolderImages = false;
    };
    const std::vector<Row> rows {
        { "nested branches expanded and collapsed innermost first",
            { { Step::Expand, "A" }, { Step::Expand, "A1" }, { Step::Expand, "B" }, { Step::Collapse, "A1" },
                { Step::Collapse, "A" } } },
        { "a parent of an expanded branch collapsed and expanded again",
            { { Step::Expand, "A" }, { Step::Expand, "A1" }, { Step::Collapse, "A" }, { Step::Expand, "B" },
                { Step::Expand, "A" } } },
        { "a parent whose children were never measured",
            { { Step::AddChild, "C", kLongCaption + QStringLiteral(" C1") },
                { Step::AddChild, "C1", kMiddleCaption + QStringLiteral(" C1a") }, { Step::Expand, "C" },
                { Step::Expand, "C1" } } },
        { "a child added under an expanded branch, then another branch toggled",
            { { Step::Expand, "A" }, { Step::AddChild, "A", kLongCaption + QStringLiteral(" A3") },
                { Step::Expand, "B" } } },
        { "the font changed while branches are collapsed",
            { { Step::Expand, "A" }, { Step::SetFontSize, nullptr, {}, 15 }, { Step::Expand, "A1" },
                { Step::Expand, "B" }, { Step::Collapse, "A" }, { Step::SetFontSize, nullptr, {}, 8 },
                { Step::Expand, "A" } } },
        { "the tree resized while branches are collapsed",
            { { Step::Expand, "A" }, { Step::Resize, nullptr, {}, 180 }, { Step::Expand, "A1" },
                { Step::Expand, "B" }, { Step::Collapse, "A" }, { Step::Resize, nullptr, {}, 420 },
                { Step::Expand, "A" } } },
        { "the toggled branch's picture changes its wrap width",
            { { Step::Expand, "A" }, { Step::Expand, "A1" }, { Step::Collapse, "A1" }, { Step::Collapse, "A" } },
            true },
    };
    for (const Row& row : rows) {
        int clientWidth = 260;
        auto tree = TreeWithClientWidth(clientWidth);
        if (row.FolderImages)
            ShowFolderImages(*tree);
        FillToggleTree(*tree);
        tree->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
        // Each step is followed by a full comparison, so a failure names the first step after
        // which the incremental heights drift from a fresh measurement.
        for (size_t number = 0; number < row.Steps.size(); ++number) {
            const Step& step = row.Steps[number];
            // Font and resize steps name no node and pass nullptr here.
            const PVirtualNode node = step.Node ? NodeCalled(*tree, QString::fromLatin1(step.Node)) : nullptr;
            ASSERT_TRUE(node || !step.Node) << row.Name << ": " << step.Node;
            switch (step.What) {
            case Step::Expand:
            case Step::Collapse:
                tree->SetExpanded(node, step.What == Step::Expand);
                break;
            case Step::AddChild:
                tree->AddNewNode(node, amAddChildLast, step.Text, -1, false, false, 0, false);
                break;
            case Step::SetFontSize: {
                QFont font = tree->font();
                font.setPointSize(step.Value);
                tree->setFont(font);
                break;
            }
            case Step::Resize:
                clientWidth = step.Value;
                // The client width is tracked so MeasuredAfresh builds its copy at the same width
                // as this tree.
                tree->resize(clientWidth + 2 * tree->frameWidth(), tree->height());
                break;
            }
            // Callers measure what they add.
            if (step.What == Step::AddChild)
                continue;
            EXPECT_EQ(RowLayout(*tree), RowLayout(*MeasuredAfresh(*tree, clientWidth, row.FolderImages)))
                << row.Name << ", step " << number;
        }
    }
}

TEST(TreeViewEx, DragOverRules)
{
    // EmptySpace is below the only row; AcceptingNode and RefusingNode are that row added with or
    // without CanAcceptNode.
    enum Where { EmptySpace, AcceptingNode, RefusingNode };
    struct Row
    {
        const char* Name;
        TPanelType Panel;
        bool IsCreateTree;
        Where Point;
        bool Accepted;
    };
    // The table's cases: a source accepts a drag anywhere; a target refuses a node that does not
    // accept items, and refuses empty space only in create-a-tree mode.
    const std::vector<Row> rows {
        { "empty space of a create-a-tree target", ptTarget, true, EmptySpace, false },
        { "empty space of a build-list target", ptTarget, false, EmptySpace, true },
        { "empty space of a source", ptSource, true, EmptySpace, true },
        { "a refusing node of a source", ptSource, true, RefusingNode, true },
        { "an accepting node of a target", ptTarget, true, AcceptingNode, true },
        { "a refusing node of a target", ptTarget, false, RefusingNode, false },
    };
    for (const Row& row : rows) {
        TTreeViewEx tree;
        tree.resize(200, 200);
        tree.SetPanelType(row.Panel);
        tree.SetIsCreateTree(row.IsCreateTree);
        PVirtualNode node = AddTop(tree, QStringLiteral("Node"), false, row.Point == AcceptingNode);
        tree.UpdateAllNodeHeight();
        // Twenty pixels below the row lands on no node; half the row height lands on the node.
        const QPoint point(50, row.Point == EmptySpace ? node->NodeHeight() + 20 : node->NodeHeight() / 2);
        EXPECT_EQ(tree.DragOver(&tree, point), row.Accepted) << row.Name;
        // A drop target node is recorded only when the drag is accepted over a node, never over
        // empty space.
        EXPECT_EQ(tree.DropTargetNode(), row.Accepted && row.Point != EmptySpace ? node : nullptr) << row.Name;
    }
}

TEST(TreeViewEx, StructureNodesNeverDrag)
{
    for (const bool structure : { false, true }) {
        TTreeViewEx tree;
        tree.resize(200, 200);
        bool asked = false;
        // The callback always allows the drag, so a structure node that still does not drag is
        // refused by the tree itself.
        tree.SetOnDragAllowed([&asked](TCustomTreeViewEx&, PVirtualNode, bool& allowed) {
            asked = true;
            allowed = true;
        });
        PVirtualNode node = AddTop(tree, QStringLiteral("Node"), structure);
        tree.UpdateAllNodeHeight();
        const QPoint start(60, node->NodeHeight() / 2);
        QTest::mousePress(tree.viewport(), Qt::LeftButton, {}, start);
        // A 40-pixel move goes far enough to start a drag if one is allowed.
        QTest::mouseMove(tree.viewport(), start + QPoint(0, 40));
        // The callback is still consulted for structure nodes, yet Dragging stays false for them.
        EXPECT_TRUE(asked) << structure;
        EXPECT_EQ(tree.Dragging(), !structure) << structure;
        QTest::mouseRelease(tree.viewport(), Qt::LeftButton, {}, start + QPoint(0, 40));
    }
}

TEST(TreeViewEx, ShadingAlternatesAnewAfterACollapse)
{
    TTreeViewEx tree;
    tree.resize(300, 300);
    PVirtualNode a = AddTop(tree, QStringLiteral("A"));
    // Adding A1 with expandParent set leaves A expanded, so the visible rows are A, A1, B, C, with
    // A1 and C shaded.
    tree.AddNewNode(a, amAddChildLast, QStringLiteral("A1"), -1, false, false, 0, true);
    PVirtualNode b = AddTop(tree, QStringLiteral("B"));
    PVirtualNode c = AddTop(tree, QStringLiteral("C"));
    tree.UpdateAllNodeHeight();

    const auto shadedPixels = [&tree](std::vector<PVirtualNode> nodes) {
        const QImage image = tree.RenderContent();
        std::vector<bool> shaded;
        for (PVirtualNode node : nodes) {
            const QRect text = tree.TextRect(node);
            const QRgb pixel = Opaque(image.pixel(text.topLeft()));
            // The shading is checked both on the rendered pixel at the text's top-left and against
            // the node's shaded flag, which must agree.
            shaded.push_back(pixel == Opaque(ColorToQColor(kShadeColor).rgb()));
            EXPECT_EQ(shaded.back(), node->Data.shaded);
        }
        return shaded;
    };
    EXPECT_EQ(shadedPixels({ a, b, c }), (std::vector<bool> { false, false, true }));
    tree.SetExpanded(a, false);
    // With A1 hidden, the alternation restarts over A, B, C, so B now takes the shade instead of
    // C.
    EXPECT_EQ(shadedPixels({ a, b, c }), (std::vector<bool> { false, true, false }));
}

TEST(TreeViewEx, AddNewNodeModes)
{
    struct Row
    {
        TVTNodeAttachMode Mode;
        bool ExpandParent;
        QStringList Order;
        QStringList Visible;
        const char* Parent;
        int Index;
    };
    // The insert modes place N beside A at the top level; the child modes place it under A. With
    // ExpandParent false, N is in the tree order but A stays collapsed and hides it.
    const std::vector<Row> rows {
        { amInsertBefore, true, { "N", "A", "A1", "B" }, { "N", "A", "B" }, nullptr, 0 },
        { amInsertAfter, true, { "A", "A1", "N", "B" }, { "A", "N", "B" }, nullptr, 1 },
        { amAddChildFirst, true, { "A", "N", "A1", "B" }, { "A", "N", "A1", "B" }, "A", 0 },
        { amAddChildLast, true, { "A", "A1", "N", "B" }, { "A", "A1", "N", "B" }, "A", 1 },
        { amAddChildLast, false, { "A", "A1", "N", "B" }, { "A", "B" }, "A", 1 },
    };
    for (const Row& row : rows) {
        TTreeViewEx tree;
        PVirtualNode a = AddTop(tree, QStringLiteral("A"));
        tree.AddNewNode(a, amAddChildLast, QStringLiteral("A1"), -1, false, false, 0, false);
        AddTop(tree, QStringLiteral("B"));
        // The image index 3, structure flag, accept flag and tag 7 are set so the checks below can
        // see each of them carried onto the new node.
        PVirtualNode added = tree.AddNewNode(a, row.Mode, QStringLiteral("N"), 3, true, true, 7, row.ExpandParent);
        const QString name = QStringLiteral("mode %1, expand %2").arg(row.Mode).arg(row.ExpandParent);
        EXPECT_EQ(TreeOrder(tree), row.Order) << name.toStdString();
        EXPECT_EQ(Captions(tree.VisibleNodes()), row.Visible) << name.toStdString();
        EXPECT_EQ(added->Parent() ? added->Parent()->Data.Caption : QString(), QString::fromLatin1(row.Parent))
            << name.toStdString();
        EXPECT_EQ(added->Index(), row.Index) << name.toStdString();
        EXPECT_EQ(added->Data.ImageIndex, 3);
        // A new node starts unshaded, whatever its position.
        EXPECT_TRUE(added->Data.IsStructureNode && added->Data.CanAcceptNode && !added->Data.shaded);
        EXPECT_EQ(added->Data.Tag, 7);
    }
}

// A question's two trees side by side: the answer tree at the left with a
// structure node that takes items, the choices at the right.
struct TwoTrees
{
    QWidget Window;
    // Members are built in declaration order, so Window exists before the trees that take it as
    // parent; the window owns them and deletes them.
    TTreeViewEx* Target = new TTreeViewEx(&Window);
    TTreeViewEx* Source = new TTreeViewEx(&Window);
    PVirtualNode Root = nullptr;
    PVirtualNode Refusing = nullptr;
    PVirtualNode Item = nullptr;

    TwoTrees()
    {
        auto* layout = new QHBoxLayout(&Window);
        layout->addWidget(Target);
        layout->addWidget(Source);
        Window.resize(500, 260);
        Source->SetPanelType(ptSource);
        // Linked, so a drag started in one tree is handled by the other.
        TCustomTreeViewEx::LinkDragPartners(*Target, *Source);
        // Root is a structure node that accepts items; Refusing is a structure node that does not.
        Root = Target->AddNewNode(nullptr, amAddChildLast, QStringLiteral("Mammals"), -1, true, true, 0, false);
        Refusing = Target->AddNewNode(nullptr, amAddChildLast, QStringLiteral("Fixed"), -1, true, false, 1, false);
        Item = AddTop(*Source, QStringLiteral("Otter"));
        AddTop(*Source, QStringLiteral("Heron"));
        Target->UpdateAllNodeHeight();
        Source->UpdateAllNodeHeight();
    }

    // A node's middle in window coordinates.
    QPoint At(TCustomTreeViewEx& tree, PVirtualNode node) const
    {
        // QTest events go to the QWindow, so viewport points are mapped into the top-level
        // widget's coordinates.
        return tree.viewport()->mapTo(&Window, tree.TextRect(node).center());
    }
};

TEST(TreeViewEx, DragFromOneTreeToTheOther)
{
    TwoTrees trees;
    trees.Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&trees.Window));
    QWindow* window = trees.Window.windowHandle();
    QSignalSpy targetDrops(trees.Target, &TCustomTreeViewEx::DragDrop);
    QSignalSpy sourceDrops(trees.Source, &TCustomTreeViewEx::DragDrop);
    std::optional<TTreeDropInfo> drop;
    // Keeps the last drop's details for the field checks below.
    QObject::connect(trees.Target, &TCustomTreeViewEx::DragDrop, [&drop](const TTreeDropInfo& info) { drop = info; });

    // Onto a node that refuses items: nothing happens.
    QTest::mousePress(window, Qt::LeftButton, {}, trees.At(*trees.Source, trees.Item));
    // The first move inside the source starts the drag before the pointer crosses to the target.
    QTest::mouseMove(window, trees.At(*trees.Source, trees.Item) + QPoint(0, 20));
    QTest::mouseMove(window, trees.At(*trees.Target, trees.Refusing));
    EXPECT_TRUE(trees.Source->Dragging());
    EXPECT_EQ(trees.Target->DropTargetNode(), nullptr);
    QTest::mouseRelease(window, Qt::LeftButton, {}, trees.At(*trees.Target, trees.Refusing));
    // Releasing over a refusing node ends the drag without a drop signal.
    EXPECT_FALSE(trees.Source->Dragging());
    EXPECT_EQ(targetDrops.count(), 0);

    // Onto the node that takes items: highlighted while over it, then dropped.
    QTest::mousePress(window, Qt::LeftButton, {}, trees.At(*trees.Source, trees.Item));
    QTest::mouseMove(window, trees.At(*trees.Source, trees.Item) + QPoint(0, 20));
    QTest::mouseMove(window, trees.At(*trees.Target, trees.Root));
    EXPECT_EQ(trees.Target->DropTargetNode(), trees.Root);
    QTest::mouseRelease(window, Qt::LeftButton, {}, trees.At(*trees.Target, trees.Root));
    ASSERT_EQ(targetDrops.count(), 1);
    // Only the target emits DragDrop for a drop onto it.
    EXPECT_EQ(sourceDrops.count(), 0);
    ASSERT_TRUE(drop.has_value());
    EXPECT_EQ(drop->Source, trees.Source);
    EXPECT_EQ(drop->SourceNode, trees.Item);
    EXPECT_EQ(drop->Target, trees.Target);
    EXPECT_EQ(drop->TargetNode, trees.Root);
    EXPECT_EQ(drop->Mode, dmOnNode);
    // The highlighted drop target is cleared once the drop is done.
    EXPECT_EQ(trees.Target->DropTargetNode(), nullptr);
}

// Saves the two trees mid-drag in both colour schemes when
// QOR_SCREENSHOT_DIR names a folder.
TEST(TreeViewEx, Screenshot)
{
    // The test runs only when the variable is set, so normal runs skip it.
    if (qEnvironmentVariableIsEmpty("QOR_SCREENSHOT_DIR"))
        GTEST_SKIP() << "QOR_SCREENSHOT_DIR is not set";
    const QDir folder(qEnvironmentVariable("QOR_SCREENSHOT_DIR"));
    QDir().mkpath(folder.path());
    // Scheme 0 is drawn on clWindow and scheme 1 on black.
    for (const int scheme : { 0, 1 }) {
        TwoTrees trees;
        for (TTreeViewEx* tree : { trees.Target, trees.Source }) {
            tree->SetColorSchemeMode(scheme);
            tree->SetColor(scheme == 0 ? clWindow : clBlack);
        }
        // As the answer frame sets it, so the unfocused tree's focus shows.
        trees.Target->SetUnfocusedSelectionColor(clHighlight);
        PVirtualNode birds
            = trees.Target->AddNewNode(nullptr, amAddChildLast, QStringLiteral("Birds"), -1, true, true, 2, false);
        trees.Target->AddNewNode(birds, amAddChildLast,
            QStringLiteral("Kingfisher, which dives from a branch above the water"), -1, false, false, 3, true);
        trees.Target->AddNewNode(birds, amAddChildLast, QStringLiteral("Swift"), -1, false, false, 4, true);
        for (const char* caption : { "Badger, a night-time digger of setts under hedgerows", "Salamander", "Newt",
                 "Sparrowhawk, hunting small birds along the garden fence", "Vole" })
            AddTop(*trees.Source, QString::fromLatin1(caption));
        trees.Target->UpdateAllNodeHeight();
        trees.Source->UpdateAllNodeHeight();
        trees.Window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&trees.Window));
        // An active window is needed so the focused and unfocused trees draw their different
        // selection colours.
        trees.Window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&trees.Window));
        trees.Source->setFocus();
        trees.Target->SetFocusedNode(birds);
        QWindow* window = trees.Window.windowHandle();
        // The fourth visible row, the sparrowhawk caption, which wraps.
        const PVirtualNode dragged = trees.Source->VisibleNodes()[3];
        QTest::mousePress(window, Qt::LeftButton, {}, trees.At(*trees.Source, dragged));
        QTest::mouseMove(window, trees.At(*trees.Source, dragged) + QPoint(0, 20));
        QTest::mouseMove(window, trees.At(*trees.Target, trees.Root));
        // Gives the drag highlight time to paint before the window is grabbed.
        QTest::qWait(50);
        const QString name = scheme == 0 ? QStringLiteral("tree-view.png") : QStringLiteral("tree-view-dark.png");
        EXPECT_TRUE(trees.Window.grab().save(folder.filePath(name)));
        // The release ends the drag before the trees are destroyed.
        QTest::mouseRelease(window, Qt::LeftButton, {}, trees.At(*trees.Target, trees.Root));
    }
}

} // namespace
