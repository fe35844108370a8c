/*
 * Tests the create-a-tree view frame, which serves both create-tree and build-list-and-reorder
 * questions through one answer frame with a source tree of choices and a target tree. A pure
 * layout function is checked for its three presentations. The fixture then loads questions from
 * TQuestionBuilder into one frame, created on first use and reused, and drives the trees with real
 * mouse drags, buttons and actions. Tests read back captions, scores, review strings and saved
 * state, and restore that state into a freshly loaded question to check it round-trips byte for
 * byte. Localized button widths, the answer picture and oversized answers are covered too.
 */
#include "ViewFrameFixtures.h"

#include "examdoc/TreeQuestionState.h"
#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorComponents.h"
#include "tests/support/ButtonCaptions.h"
#include "tests/support/Bytes.h"
#include "tests/support/ExamDataBuilder.h"
#include "views/CreateATreeAnswerFrameUnit.h"
#include "views/CreateATreeViewFrameUnit.h"
#include "views/QorManagerFrameCollection.h"

#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(CreateATreeLayout, ThreePresentations)
{
    // Each row gives the two panes, the two titles and the Move and Remove buttons, in that order;
    // reorder-only has just the second pane and title.
    const QSize client(545, 328);
    const struct {
        const char* name;
        TTreePresentation presentation;
        TTreeFrameLayout expected;
    } rows[] = {
        { "tree: panes either side of the buttons below the Collapse button", TTreePresentation::CreateTree,
            { QRect(6, 63, 220, 259), QRect(318, 63, 221, 259), QRect(8, 3, 218, 32), QRect(320, 3, 219, 32),
                QRect(232, 141, 81, 23), QRect(232, 170, 81, 23) } },
        { "build list: centred right of the arrows, from the top of the arrows", TTreePresentation::BuildList,
            { QRect(26, 36, 212, 286), QRect(330, 36, 209, 286), QRect(28, 3, 210, 32), QRect(332, 3, 207, 32),
                QRect(244, 141, 81, 23), QRect(244, 170, 81, 23) } },
        { "reorder only: one list right of the arrows", TTreePresentation::ReorderOnly,
            { QRect(), QRect(26, 36, 513, 286), QRect(), QRect(28, 3, 511, 32), QRect(), QRect() } },
    };
    // The buttons are centred in the gap between the panes. In the tree case the left pane ends at
    // 6 + 220 = 226 and the right starts at 318, so the midpoint is 272, and 272 - 81 / 2 rounds
    // to x 232. The build-list case ends at 238, starts at 330 and gives 244.
    for (const auto& row : rows)
        EXPECT_EQ(ArrangeTreeFrame(row.presentation, client, 81), row.expected) << row.name;
    // A low panel keeps the Move button 30 pixels below the lists' top.
    EXPECT_EQ(ArrangeTreeFrame(TTreePresentation::CreateTree, QSize(545, 100), 106).MoveButton,
        QRect(219, 93, 106, 23));
}

// Lists the captions of a parent's direct children, or of the top-level nodes when no parent is
// given, so placed items below other nodes are not included.
QStringList Captions(const TCustomTreeViewEx& tree, PVirtualNode parent = nullptr)
{
    QStringList captions;
    for (PVirtualNode node = parent ? parent->FirstChild() : tree.GetFirst(); node; node = node->NextSibling())
        captions << node->Data.Caption;
    return captions;
}

// Looks a node up by caption; tests rely on captions being distinct within a tree.
PVirtualNode Captioned(const TCustomTreeViewEx& tree, const QString& caption)
{
    return tree.FindNode([&caption](PVirtualNode node) { return node->Data.Caption == caption; });
}

// Fruit (takes items) with Citrus under it, Sealed (takes none); the items
// Apple, Lemon, Carrot belong under Fruit, Citrus and nowhere.
TQuestionBuilder Pantry(bool multiple = false)
{
    // Node arguments are caption, parent index (-1 for a root), whether it takes items, and one
    // more value. An item given a node index belongs under that node; one without belongs nowhere.
    TQuestionBuilder builder(qtCreateTree);
    builder.Complexity(6)
        .Titles(QStringLiteral("Food"), QStringLiteral("Shelves"))
        .Node(QStringLiteral("Fruit"), -1, true, 6)
        .Node(QStringLiteral("Citrus"), 0, true, 99)
        .Node(QStringLiteral("Sealed"), -1, false, 1);
    // In the multiple-instance form, an item may belong under several nodes: Apple under Fruit and
    // Citrus, Lemon under Citrus, Carrot under none.
    if (multiple)
        builder.MultipleInstances()
            .Item(QStringLiteral("Apple"))
            .Item(QStringLiteral("Lemon"))
            .Item(QStringLiteral("Carrot"))
            .ItemsUnderNodes({ { 0, 1 }, { 1 }, {} });
    else
        builder.Item(QStringLiteral("Apple"), 0).Item(QStringLiteral("Lemon"), 1).Item(QStringLiteral("Carrot"));
    return builder;
}

TQuestionBuilder Numbers(bool reorderOnly)
{
    // Order lists the item indexes of the correct sequence, here One, Two, Three.
    TQuestionBuilder builder(qtBuildListAndReorder);
    builder.Complexity(6)
        .Titles(QStringLiteral("Numbers"), QStringLiteral("Ordered"))
        .Item(QStringLiteral("One"))
        .Item(QStringLiteral("Two"))
        .Item(QStringLiteral("Three"))
        .Order({ 0, 1, 2 });
    // In reorder-only form the items start in the single list and the user only rearranges them.
    if (reorderOnly)
        builder.ReorderOnly();
    return builder;
}

class CreateATreeView : public ViewFrameTest
{
protected:
    // The frame is created once, so references to its trees taken by a test stay valid across
    // later loads.
    void Load(const TQuestionBuilder& builder, TStream* state = nullptr)
    {
        std::unique_ptr<TQuestion> question = builder.Build();
        if (!FFrame)
            FFrame = MakeFrame<TCreateATreeViewFrame>();
        FFrame->LoadObject(question.get(), QStringLiteral("1"), QString(), state, true, false);
        // The previous question is released only after the frame has loaded the new one, so the
        // frame never holds a question that is already gone.
        FQuestion = std::move(question);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&FHost));
        // Node heights are recomputed once the window is shown, so the text rectangles that At and
        // the drags use match what is drawn.
        Tree().TargetTree->UpdateAllNodeHeight();
        Tree().SourceTree->UpdateAllNodeHeight();
    }

    TCreateATreeAnswerFrame& Tree() const { return *FFrame->TreeFrame(); }
    // Maps the centre of a node's text from the tree's viewport into host coordinates, where the
    // drag helpers send their mouse events.
    QPoint At(TCustomTreeViewEx& tree, PVirtualNode node) const
    {
        return tree.viewport()->mapTo(&FHost, tree.TextRect(node).center());
    }

    // Drags a node by the trees' own mouse handling to a host point.
    void Drag(TCustomTreeViewEx& from, PVirtualNode node, const QPoint& to)
    {
        QWindow* window = FHost.windowHandle();
        const QPoint start = At(from, node);
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        // The intermediate move 20 pixels down starts the drag before the pointer heads for the
        // target.
        QTest::mouseMove(window, start + QPoint(0, 20));
        QTest::mouseMove(window, to);
        QTest::mouseRelease(window, Qt::LeftButton, {}, to);
    }
    void DragOnto(TCustomTreeViewEx& from, const QString& dragged, TCustomTreeViewEx& to, const QString& onto)
    {
        Drag(from, Captioned(from, dragged), At(to, Captioned(to, onto)));
    }

    // Serializes the frame's current answer state so tests can compare it or feed it back into
    // Load.
    QByteArray Saved()
    {
        TMemoryStream stream;
        FFrame->SaveState(&stream);
        return stream.Bytes();
    }

    std::unique_ptr<TQuestion> FQuestion;
    std::unique_ptr<TCreateATreeViewFrame> FFrame;
};

TEST_F(CreateATreeView, SingleInstancePlacesMovesAndRemoves)
{
    Load(Pantry());
    TCreateATreeAnswerFrame& tree = Tree();
    TTreeViewEx& target = *tree.TargetTree;
    TTreeViewEx& source = *tree.SourceTree;
    EXPECT_FALSE(tree.WasActivity());
    // Before any activity the answer reads as none for review.
    EXPECT_EQ(FFrame->UserResponseForReview(), QStringLiteral("[None]"));

    // Dropping a choice onto a structure node places it there and removes it from the source list
    // in single-instance mode.
    DragOnto(source, QStringLiteral("Apple"), target, QStringLiteral("Citrus"));
    EXPECT_EQ(Captions(source), (QStringList { QStringLiteral("Lemon"), QStringLiteral("Carrot") }));
    EXPECT_EQ(Captions(target, Captioned(target, QStringLiteral("Citrus"))), QStringList { QStringLiteral("Apple") });
    EXPECT_EQ(FFrame->ReviewString(), QStringLiteral("Create a Tree"));

    // Onto a placed item: under its structure node.
    DragOnto(source, QStringLiteral("Lemon"), target, QStringLiteral("Apple"));
    EXPECT_EQ(Captions(target, Captioned(target, QStringLiteral("Citrus"))),
        (QStringList { QStringLiteral("Apple"), QStringLiteral("Lemon") }));
    // Apple moved within the tree under Fruit, after Citrus.
    DragOnto(target, QStringLiteral("Apple"), target, QStringLiteral("Fruit"));
    EXPECT_EQ(Captions(target, Captioned(target, QStringLiteral("Fruit"))),
        (QStringList { QStringLiteral("Citrus"), QStringLiteral("Apple") }));
    // Apple under Fruit and Lemon under Citrus match the correct answer, so the score equals the
    // full complexity of 6.
    EXPECT_EQ(FFrame->UserScore(), 6);

    // A node that takes nothing refuses a drop, a double click and Move.
    DragOnto(source, QStringLiteral("Carrot"), target, QStringLiteral("Sealed"));
    target.SetFocusedNode(Captioned(target, QStringLiteral("Sealed")));
    // With Sealed focused, Move and Remove are both disabled.
    EXPECT_FALSE(tree.acMove->isEnabled());
    EXPECT_FALSE(tree.acRemove->isEnabled());
    // A double click on a choice would place it under the focused target node; with Sealed focused
    // it does nothing.
    QTest::mouseDClick(source.viewport(), Qt::LeftButton, {}, source.TextRect(Captioned(source, QStringLiteral("Carrot"))).center());
    EXPECT_EQ(Captions(source), QStringList { QStringLiteral("Carrot") });
    EXPECT_EQ(Captioned(target, QStringLiteral("Sealed"))->ChildCount(), 0);

    // Remove puts Apple at the end of the choices; placing Carrot (which
    // belongs nowhere) raises what a full answer is worth.
    target.SetFocusedNode(Captioned(target, QStringLiteral("Apple")));
    tree.CreateATreeRemoveButton->click();
    // A removed item is appended after the remaining choices rather than returned to its original
    // slot.
    EXPECT_EQ(Captions(source), (QStringList { QStringLiteral("Carrot"), QStringLiteral("Apple") }));
    target.SetFocusedNode(Captioned(target, QStringLiteral("Fruit")));
    source.SetFocusedNode(Captioned(source, QStringLiteral("Carrot")));
    tree.CreateATreeMoveButton->click();
    // a 3 (Apple, Lemon, placed Carrot), n 1 (Lemon).
    EXPECT_EQ(FFrame->UserScore(), 2);
}

TEST_F(CreateATreeView, MultipleInstancePlacesOneChoiceUnderTwoNodes)
{
    Load(Pantry(true));
    TCreateATreeAnswerFrame& tree = Tree();
    TTreeViewEx& target = *tree.TargetTree;
    TTreeViewEx& source = *tree.SourceTree;
    // Lemon is item 1 as Citrus is node 1: the structure child is no placed Lemon.
    for (const char* node : { "Fruit", "Fruit", "Citrus" })
        DragOnto(source, QStringLiteral("Lemon"), target, QString::fromLatin1(node));
    EXPECT_EQ(Captions(source).size(), 3);
    EXPECT_EQ(Captions(target, Captioned(target, QStringLiteral("Fruit"))),
        (QStringList { QStringLiteral("Citrus"), QStringLiteral("Lemon") }));
    // Each of Fruit and Citrus reports one placed instance of Lemon.
    EXPECT_EQ(tree.GetTargetNode(0)->HaveNodesCount(), 1);
    EXPECT_EQ(tree.GetTargetNode(1)->HaveNodesCount(), 1);
    // Fruit {Apple, Lemon} holds {Lemon}: a 2, n 1; Citrus {Lemon} holds it: a 1, n 1.
    EXPECT_EQ(FFrame->UserScore(), 4);
}

TEST_F(CreateATreeView, BuildListInsertsAfterTheDropNodeOrAtTheEnd)
{
    Load(Numbers(false));
    TCreateATreeAnswerFrame& tree = Tree();
    TTreeViewEx& target = *tree.TargetTree;
    TTreeViewEx& source = *tree.SourceTree;
    // A drop on empty space below the rows appends at the end, so Three then One give Three, One;
    // a drop onto Three inserts Two right after it.
    Drag(source, Captioned(source, QStringLiteral("Three")), target.viewport()->mapTo(&FHost, QPoint(20, 200)));
    Drag(source, Captioned(source, QStringLiteral("One")), target.viewport()->mapTo(&FHost, QPoint(20, 200)));
    DragOnto(source, QStringLiteral("Two"), target, QStringLiteral("Three"));
    EXPECT_EQ(Captions(target), (QStringList { QStringLiteral("Three"), QStringLiteral("Two"), QStringLiteral("One") }));
    EXPECT_TRUE(Captions(source).isEmpty());
    // Pairs One-Two and Two-Three of the right order: neither kept.
    EXPECT_EQ(FFrame->UserScore(), 0);

    target.SetFocusedNode(target.GetFirst());
    // Move Up is disabled on the first entry and Move Down on the last.
    EXPECT_FALSE(tree.acMoveUp->isEnabled());
    tree.DownButton->click();
    tree.DownButton->click();
    EXPECT_EQ(Captions(target), (QStringList { QStringLiteral("Two"), QStringLiteral("One"), QStringLiteral("Three") }));
    EXPECT_FALSE(tree.acMoveDown->isEnabled());
    tree.UpButton->click();
    EXPECT_EQ(Captions(target), (QStringList { QStringLiteral("Two"), QStringLiteral("Three"), QStringLiteral("One") }));
    // Two, Three, One keeps the pair Two-Three of the two pairs in the correct order, giving half
    // of 6.
    EXPECT_EQ(FFrame->UserScore(), 3);
}

TEST_F(CreateATreeView, ARepeatedEntryOfTheCorrectOrderIsScoredAsStored)
{
    // Right order Two, Two, One: of the pairs Two-Two and Two-One a list can
    // keep only the second.
    TQuestionBuilder repeated = Numbers(false);
    // Complexity 5 with order Two, Two, One; the pairs are Two-Two and Two-One.
    repeated.Complexity(5).Order({ 1, 1, 0 });
    Load(repeated);
    TCreateATreeAnswerFrame& tree = Tree();
    for (const QString& choice : { QStringLiteral("Two"), QStringLiteral("One") }) {
        tree.SourceTree->SetFocusedNode(Captioned(*tree.SourceTree, choice));
        // Clearing the target focus makes Move append to the end of the list.
        tree.TargetTree->SetFocusedNode(nullptr);
        tree.acMove->trigger();
    }
    EXPECT_EQ(Captions(*tree.TargetTree), (QStringList { QStringLiteral("Two"), QStringLiteral("One") }));
    // One of the two pairs is kept, and the stored score is 2 for complexity 5.
    EXPECT_EQ(FFrame->UserScore(), 2);
}

TEST_F(CreateATreeView, ReorderOnlyDragsAboveAndBelow)
{
    // Items start in the correct order, so the untouched list already scores the full 6.
    Load(Numbers(true));
    TTreeViewEx& list = *Tree().SourceTree;
    EXPECT_FALSE(Tree().TargetTree->isVisible());
    EXPECT_EQ(FFrame->UserScore(), 6);
    // Dropping Three onto One puts it above One; dropping it onto Two then puts it below Two,
    // restoring the original order.
    DragOnto(list, QStringLiteral("Three"), list, QStringLiteral("One"));
    EXPECT_EQ(Captions(list), (QStringList { QStringLiteral("Three"), QStringLiteral("One"), QStringLiteral("Two") }));
    DragOnto(list, QStringLiteral("Three"), list, QStringLiteral("Two"));
    EXPECT_EQ(Captions(list), (QStringList { QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three") }));
    EXPECT_TRUE(Tree().WasActivity());
}

TEST_F(CreateATreeView, StateKeepsFocusAndResetClearsActivity)
{
    Load(Pantry());
    TCreateATreeAnswerFrame& tree = Tree();
    tree.SourceTree->SetFocusedNode(Captioned(*tree.SourceTree, QStringLiteral("Lemon")));
    tree.TargetTree->SetFocusedNode(Captioned(*tree.TargetTree, QStringLiteral("Fruit")));
    tree.CreateATreeMoveButton->click();
    // Fruit, Citrus, Lemon, Sealed: the third structure node is at position 3.
    tree.TargetTree->SetFocusedNode(Captioned(*tree.TargetTree, QStringLiteral("Sealed")));
    // The state is compared against a fixed byte sequence, and reloading it must reproduce the
    // same bytes.
    const QByteArray saved = Saved();
    EXPECT_EQ(saved, HexBytes("03 00 00 00 FF FF FF FF 00 00 00 00 FF FF FF FF 03 00 00 00 01 00 00 00 01"));

    TMemoryStream state(saved);
    // Reloading into the same frame keeps the tree references valid; the restored focus, remaining
    // choices and activity flag all come back from the state.
    Load(Pantry(), &state);
    EXPECT_EQ(tree.TargetTree->FocusedNode(), Captioned(*tree.TargetTree, QStringLiteral("Sealed")));
    EXPECT_EQ(Captions(*tree.SourceTree), (QStringList { QStringLiteral("Apple"), QStringLiteral("Carrot") }));
    EXPECT_TRUE(tree.WasActivity());
    EXPECT_EQ(Saved(), saved);

    // Reset returns every choice to the source list and clears the review string; the final byte
    // of the saved state is zero afterwards.
    FFrame->Reset();
    EXPECT_EQ(Captions(*tree.SourceTree).size(), 3);
    EXPECT_EQ(FFrame->ReviewString(), QString());
    EXPECT_EQ(Saved().back(), '\0');
}

// Every caption in traversal order, placed items included.
QStringList AllCaptions(const TCustomTreeViewEx& tree)
{
    QStringList captions;
    for (PVirtualNode node = tree.GetFirst(); node; node = tree.GetNext(node))
        captions << node->Data.Caption;
    return captions;
}

TEST_F(CreateATreeView, EveryLayoutComesBackFromItsState)
{
    // Places a choice under the named target node, or appends it when no node is named, through
    // the Move action rather than the mouse.
    const auto move = [this](const char* choice, const char* onto) {
        TCreateATreeAnswerFrame& tree = Tree();
        tree.SourceTree->SetFocusedNode(Captioned(*tree.SourceTree, QString::fromLatin1(choice)));
        tree.TargetTree->SetFocusedNode(onto ? Captioned(*tree.TargetTree, QString::fromLatin1(onto)) : nullptr);
        tree.acMove->trigger();
    };
    const struct {
        const char* name;
        TQuestionBuilder question;
        std::function<void()> answer;
    } rows[] = {
        { "single instance", Pantry(),
            [&] {
                move("Lemon", "Fruit");
                move("Apple", "Citrus");
            } },
        { "multiple instance", Pantry(true),
            [&] {
                move("Lemon", "Fruit");
                move("Lemon", "Citrus");
                move("Apple", "Fruit");
            } },
        { "build list", Numbers(false),
            [&] {
                move("Three", nullptr);
                move("One", nullptr);
            } },
        { "reorder only", Numbers(true),
            [&] {
                Tree().SourceTree->SetFocusedNode(Captioned(*Tree().SourceTree, QStringLiteral("Two")));
                Tree().acMoveUp->trigger();
            } },
    };
    // For each question type, the answer is recorded as captions, score and state bytes, then
    // checked after a restore.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Load(row.question);
        row.answer();
        const QStringList target = AllCaptions(*Tree().TargetTree);
        const QStringList source = AllCaptions(*Tree().SourceTree);
        const int score = FFrame->UserScore();
        const QByteArray saved = Saved();

        // A plain load first puts the frame back to an unanswered question, so the restore cannot
        // build on what is still shown.
        Load(row.question);
        TMemoryStream state(saved);
        Load(row.question, &state);
        EXPECT_EQ(AllCaptions(*Tree().TargetTree), target);
        EXPECT_EQ(AllCaptions(*Tree().SourceTree), source);
        EXPECT_EQ(FFrame->UserScore(), score);
        EXPECT_EQ(Saved(), saved);
    }
    // A placement under a node that takes no items stays in the choices.
    TMemoryStream sealed;
    // The hand-written state is rejected only for the placement under Sealed; Apple still goes
    // under Fruit after Citrus, and Lemon and Carrot remain choices.
    WriteTreeAnswerState(TTreeAnswerLayout::SingleInstance, { { 0, -1, 2 }, {}, -1, 0, true }, sealed);
    Load(Pantry(), &sealed);
    EXPECT_EQ(Captions(*Tree().SourceTree), (QStringList { QStringLiteral("Lemon"), QStringLiteral("Carrot") }));
    EXPECT_EQ(Captions(*Tree().TargetTree, Captioned(*Tree().TargetTree, QStringLiteral("Fruit"))),
        (QStringList { QStringLiteral("Citrus"), QStringLiteral("Apple") }));
}

TEST_F(CreateATreeView, DamagedDataIsShownSafely)
{
    TQuestionBuilder orphan(qtCreateTree);
    // A parent after its child, a picture beyond the list; no correct answer.
    orphan.Node(QStringLiteral("Early"), 1).Node(QStringLiteral("Late"), -1, true, 99).Item(QStringLiteral("Bolt"));
    Load(orphan);
    TTreeViewEx& target = *Tree().TargetTree;
    // Both nodes stay at the top level in load order; Early's text starts 18 pixels right of
    // Late's.
    EXPECT_EQ(Captions(target), (QStringList { QStringLiteral("Early"), QStringLiteral("Late") }));
    EXPECT_EQ(target.TextRect(Captioned(target, QStringLiteral("Late"))).left() + 18,
        target.TextRect(Captioned(target, QStringLiteral("Early"))).left());
    // No correct-answer block: untouched stays unanswered.
    EXPECT_FALSE(Tree().WasActivity());

    // A reorder blob missing an item and naming one beyond the list.
    TMemoryStream blob;
    // The valid entry 2 (Three) comes first, the out-of-range 7 is dropped, and the missing One
    // and Two follow in their own order.
    WriteTreeAnswerState(TTreeAnswerLayout::ReorderOnly, { { 2, 7 }, {}, -1, 0, true }, blob);
    Load(Numbers(true), &blob);
    EXPECT_EQ(Captions(*Tree().SourceTree),
        (QStringList { QStringLiteral("Three"), QStringLiteral("One"), QStringLiteral("Two") }));
}

// Move and Remove are designed 81 pixels wide in English and 106 in any
// other language, Collapse 75; each grows where its caption needs more, and
// Collapse holds the captions of both its states.
TEST_F(CreateATreeView, ButtonsFitTheirCaptionsInEveryLanguage)
{
    // Each language is set before a new answer frame is built, so the button widths are computed
    // for that language's captions.
    for (const QString& language : BuiltInLanguageTitles()) {
        SCOPED_TRACE(language.toStdString());
        FStore.Store().SetCurrentLanguage(language);
        ASSERT_EQ(FStore.Store().GetCurrentLanguageTitle(), language);
        TCreateATreeAnswerFrame frame;
        const int moveDesign = language == QLatin1String("English") ? 81 : 106;
        EXPECT_EQ(frame.CreateATreeMoveButton->width(), frame.CreateATreeRemoveButton->width());
        for (QPushButton* button : { frame.CreateATreeMoveButton, frame.CreateATreeRemoveButton }) {
            EXPECT_GE(button->width(), moveDesign) << button->text().toStdString();
            EXPECT_GE(button->width(), CaptionWidthWithMargins(*button)) << button->text().toStdString();
        }
        QPushButton& collapse = *frame.CollapseExpandButton;
        EXPECT_GE(collapse.width(), 75);
        // The Collapse button must fit every caption it can show, not just the one it was built
        // with.
        for (const char* key : { "COLLAPSE_BUTTON_STATE", "EXPAND_BUTTON_STATE", "CollapseExpandButton" }) {
            collapse.setText(LocalizedString(QLatin1String(key)));
            EXPECT_GE(collapse.width(), CaptionWidthWithMargins(collapse)) << key;
            EXPECT_GE(CaptionAreaWidth(collapse), CaptionWidth(collapse)) << key;
        }
    }
}

TEST_F(CreateATreeView, AnswerPictureUnderTheTitleAndTheFrameManagerServesBothTypes)
{
    // A built list is titled by the answer list, a reordered one by the only list there is.
    for (const auto& [reorderOnly, title] :
        { std::pair { false, QStringLiteral("Ordered:") }, { true, QStringLiteral("Numbers:") } }) {
        Load(Numbers(reorderOnly));
        // The answer sits in the first cell of the table that opens the explanation: a caption
        // line, then the picture as its last item.
        const TRVDocument& cell = FFrame->ExplanationRichView()->Document().Items.at(0).Table->Cell(0, 0).Document;
        ASSERT_GE(cell.ItemCount(), 2);
        const TRVItem& caption = cell.Items[cell.Items.size() - 2];
        EXPECT_EQ(caption.Text, title);
        EXPECT_EQ(caption.StyleNo, 1);
        EXPECT_EQ(caption.ParaNo, 10);
        EXPECT_EQ(caption.Tag, QStringLiteral("0"));
        const TRVItem& shown = cell.Items.back();
        ASSERT_EQ(shown.Type, TRVItemType::Picture);
        EXPECT_TRUE(shown.StartsParagraph);
        EXPECT_EQ(shown.ParaNo, 10);
        const QImage& picture = shown.Picture.Image;
        EXPECT_GT(picture.width(), 1);
        EXPECT_GE(picture.height(), 3 * 16 + 3);
        // The picture's top-left pixel is drawn in the button-shadow colour.
        EXPECT_EQ(picture.pixel(0, 0), ColorToQColor(clBtnShadow).rgb());
    }

    // The frame collection returns the same create-a-tree frame for both question types.
    QWidget panel(&FHost);
    TManagerFrameCollection frames(&panel, StandInCalculator());
    frames.InitializeFrames();
    EXPECT_EQ(frames.GetFrameObjectByQuestionType(qtCreateTree), frames.CreateATreeViewFrame());
    EXPECT_EQ(frames.GetFrameObjectByQuestionType(qtBuildListAndReorder), frames.CreateATreeViewFrame());
}

// Each structure node under the one before, one item at the bottom.
TQuestionBuilder Chain(int depth)
{
    // Each node's parent is the one before it, the first a root, so depth sets how deep the tree
    // goes; the one item belongs under the deepest node.
    TQuestionBuilder builder(qtCreateTree);
    builder.Titles(QStringLiteral("Parts"), QStringLiteral("Assembly"));
    for (int node = 0; node < depth; ++node)
        builder.Node(QStringLiteral("Stage %1").arg(node), node - 1);
    builder.Item(QStringLiteral("Bolt"), depth - 1);
    return builder;
}

TEST_F(CreateATreeView, AnAnswerTooLargeForAPictureIsToldInWords)
{
    // Drawn, each would take hundreds of megabytes: the chain is over 8,192
    // pixels tall and wide, the list over 8,192 pixels tall.
    TQuestionBuilder list(qtBuildListAndReorder);
    list.Titles(QStringLiteral("Steps"), QStringLiteral("Ordered"));
    TIntArray order;
    for (int item = 0; item < 500; ++item) {
        list.Item(QStringLiteral("Step %1").arg(item));
        order.push_back(item);
    }
    list.Order(order);
    // Both the 450-deep chain and the 500-item list make CreateAnswerPicture return a null image.
    // The explanation then ends with a sentence in the same paragraph style instead of a picture.
    for (const auto& [name, builder] : { std::pair { "chain", Chain(450) }, { "list", list } }) {
        Load(builder);
        EXPECT_TRUE(Tree().CreateAnswerPicture().isNull()) << name;
        const TRVDocument& cell = FFrame->ExplanationRichView()->Document().Items.at(0).Table->Cell(0, 0).Document;
        ASSERT_FALSE(cell.Items.empty()) << name;
        const TRVItem& told = cell.Items.back();
        EXPECT_NE(told.Type, TRVItemType::Picture) << name;
        EXPECT_TRUE(told.StartsParagraph) << name;
        EXPECT_EQ(told.ParaNo, 10) << name;
        EXPECT_EQ(told.Text, QStringLiteral("The correct answer is too large to be shown as a picture.")) << name;
    }
    // A short chain is drawn.
    Load(Chain(10));
    EXPECT_FALSE(Tree().CreateAnswerPicture().isNull());
}

TEST_F(CreateATreeView, Screenshot)
{
    // Skipped unless a screenshot folder is named, so normal runs write no files.
    if (qEnvironmentVariableIsEmpty("QOR_SCREENSHOT_DIR"))
        GTEST_SKIP() << "QOR_SCREENSHOT_DIR is not set";
    const QDir folder(qEnvironmentVariable("QOR_SCREENSHOT_DIR"));
    QDir().mkpath(folder.path());
    // Saves the question as answered, then clicks Show Answer and saves again; each grab waits
    // briefly so the switch can repaint.
    const auto shoot = [&](const QString& name) {
        QTest::qWait(50);
        EXPECT_TRUE(FFrame->grab().save(folder.filePath(name + QStringLiteral(".png"))));
        FFrame->ShowAnswerButton()->click();
        QTest::qWait(50);
        EXPECT_TRUE(FFrame->grab().save(folder.filePath(name + QStringLiteral("-answer.png"))));
    };

    TQuestionBuilder network(qtCreateTree);
    network.Complexity(4)
        .Text(Doc(QStringLiteral("Place each device where it belongs in the branch office network.")))
        .Titles(QStringLiteral("Devices and services of the branch office"), QStringLiteral("Branch office network"))
        .Node(QStringLiteral("Head office"), -1, true, 6)
        .Node(QStringLiteral("Server room on the ground floor, behind the reception"), 0, true, 6)
        .Node(QStringLiteral("Wiring closet"), 0, true, 2)
        .Node(QStringLiteral("Branch office"), -1, true, 6)
        .Node(QStringLiteral("Cabling (takes no devices)"), 3, false, 3)
        .Item(QStringLiteral("Domain controller that also serves names for the whole branch"), 1)
        .Item(QStringLiteral("Core switch"), 2)
        .Item(QStringLiteral("Mail server"), 1)
        .Item(QStringLiteral("Wireless access point for the visitors' lounge"), 3)
        .Item(QStringLiteral("Label printer"));
    Load(network);
    // These references stay valid for the later loads because the frame and its trees are reused.
    TTreeViewEx& target = *Tree().TargetTree;
    TTreeViewEx& source = *Tree().SourceTree;
    DragOnto(source, QStringLiteral("Core switch"), target, QStringLiteral("Wiring closet"));
    DragOnto(source, QStringLiteral("Mail server"), target, QStringLiteral("Branch office"));
    shoot(QStringLiteral("create-a-tree"));

    TQuestionBuilder steps(qtBuildListAndReorder);
    steps.Complexity(4)
        .Text(Doc(QStringLiteral("Build the list of steps that restore a server from its backup, in order.")))
        .Titles(QStringLiteral("Steps to choose from"), QStringLiteral("Your steps, first at the top"))
        .Item(QStringLiteral("Boot from the recovery medium"))
        .Item(QStringLiteral("Check that the backup set is complete and that its catalogue can be read"))
        .Item(QStringLiteral("Restore the system volume"))
        .Item(QStringLiteral("Format every disk"))
        .Item(QStringLiteral("Restart and check the services"))
        .Order({ 1, 0, 2, 4 });
    Load(steps);
    Drag(source, Captioned(source, QStringLiteral("Boot from the recovery medium")),
        target.viewport()->mapTo(&FHost, QPoint(20, 200)));
    Drag(source, Captioned(source, QStringLiteral("Restore the system volume")),
        target.viewport()->mapTo(&FHost, QPoint(20, 200)));
    target.SetFocusedNode(target.GetFirst());
    shoot(QStringLiteral("build-list"));

    // ReorderOnly switches the same builder to reorder-only, so the single list is the source
    // tree.
    Load(steps.ReorderOnly());
    DragOnto(source, QStringLiteral("Check that the backup set is complete and that its catalogue can be read"), source,
        QStringLiteral("Boot from the recovery medium"));
    shoot(QStringLiteral("reorder-only"));
}

} // namespace
