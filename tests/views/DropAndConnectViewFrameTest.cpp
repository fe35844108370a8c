/*
 * Drives the drop-and-connect question view through its frame and engine with simulated mouse
 * input, then checks what results: selection, relationships, captions, the popup menu, dragging,
 * scoring, saved state and painting. Most tests build the five-box Plant question, load it with
 * Loaded and act through the fixture's click, connect and drag helpers. Saved answers are made
 * with WriteDropAndConnectState and checked with ReadDropAndConnectState, so tests can hand the
 * frame blobs with unknown indexes, extra bytes or the wrong box count. Some tests reuse one frame
 * across several loads to show that nothing carries over from one item to the next. A recording
 * paint device captures the lines a render draws, so painting an area can be compared with line
 * geometry.
 */
#include "ViewFrameFixtures.h"

#include "examdoc/DropAndConnectState.h"
#include "examdoc/QuestionPrint.h"
#include "foundation/TreeViewEx.h"
#include "platform/richtext/RichView.h"
#include "tests/support/ExamDataBuilder.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/PaintCounter.h"
#include "views/DropAndConnectViewFrameUnit.h"

#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QPaintEngine>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <tuple>

namespace {

// Connectors by index.
constexpr int kFeeds = 0;
// These indexes follow the order of the Connector calls in Plant, and ChooseConnector clicks the
// tree node at the same index, so the tree is expected to list connectors in index order.
constexpr int kDrives = 1;
constexpr int kOneToMany = 2;

// Five boxes of 60 x 40: four down the first column, the fifth at the top
// of the second.
TQuestionBuilder Plant(int32_t complexity = 3)
{
    // Complexity is also the full score: with the default 3, the score test expects 3 once every
    // right relationship is made and no wrong one remains.
    TQuestionBuilder builder(qtDropAndConnect);
    builder.Complexity(complexity)
        .Text(Doc(QStringLiteral("Connect the plant.")), Doc(QStringLiteral("The pump feeds the valve.")))
        .ConnectorWindowCaption(QStringLiteral("Links"))
        .BoxSize(60, 40)
        .Connector(QStringLiteral("feeds"), ctNotDirectional)
        .Connector(QStringLiteral("drives"), ctDirectional)
        .Connector(QStringLiteral("One To Many"), ctOneToMany)
        .Box(QStringLiteral("Pump"), { 5, 5 })
        .Box(QStringLiteral("Valve"), { 200, 5 })
        .Box(QStringLiteral("Tank"), { 5, 120 })
        .Box(QStringLiteral("Pipe"), { 200, 120 })
        .Box(QStringLiteral("Motor"), { 400, 60 });
    // The answer is pump to valve by feeds, and motor to pump by drives. Since drives is
    // directional, a relationship from pump to motor does not match the second one until it is
    // reversed.
    return builder.Relationship(0, 1, kFeeds, true, { 115, 18 }).Relationship(4, 0, kDrives, true, { 230, 70 });
}

// Reduces a live relationship to plain indexes so engine state can be compared by value with the
// expected records in the tables.
TRelationshipRecord Record(const TRelationship& relationship)
{
    return { relationship.Box1->Index, relationship.Box2->Index, relationship.Connector->Index, relationship.Direct };
}

// Builds frames through the base fixture's MakeFrame. The helpers below turn box and connector
// indexes into the mouse input a candidate would give.
class DropAndConnectView : public ViewFrameTest {
protected:
    // Loads question number "1" with an optional saved-answer stream. Passing false as the last
    // argument gives the load that, in the picture test, leaves the answer picture undrawn.
    std::unique_ptr<TDropAndConnectViewFrame> Loaded(TQuestion& question, TStream* state = nullptr)
    {
        auto frame = MakeFrame<TDropAndConnectViewFrame>();
        frame->LoadObject(&question, QStringLiteral("1"), QString(), state, true, false);
        return frame;
    }

    static TDropAndConnectEngine& Engine(const TDropAndConnectViewFrame& frame) { return *frame.Engine(); }

    // Clicks at (10, 10) inside the box widget. A plain click selects the box; with Shift it adds
    // the second box of a pair.
    static void ClickBox(const TDropAndConnectViewFrame& frame, int box, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(&Engine(frame).BoxWidget(box), Qt::LeftButton, modifiers, QPoint(10, 10));
    }

    static void ChooseConnector(const TDropAndConnectViewFrame& frame, int connector)
    {
        TTreeViewEx& tree = *Engine(frame).ConnectForm()->ConnectionsTree;
        // Clicks the centre of the tree node at the connector's index, as a candidate picking a
        // connector would.
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.NodeRect(tree.GetNodeAtIndex(connector)).center());
    }

    // Click, Shift-click, then a connector: the first table row shows that this sequence makes one
    // relationship from box1 to box2 and clears the selection.
    static void Connect(const TDropAndConnectViewFrame& frame, int box1, int box2, int connector)
    {
        ClickBox(frame, box1);
        ClickBox(frame, box2, Qt::ShiftModifier);
        ChooseConnector(frame, connector);
    }

    // Collects the records in engine order, so comparisons check both the content and the order of
    // relationships.
    static std::vector<TRelationshipRecord> Relationships(const TDropAndConnectEngine& engine)
    {
        std::vector<TRelationshipRecord> records;
        for (int i = 0; i < engine.RelationshipCount(); ++i)
            records.push_back(Record(engine.GetRelationship(i)));
        return records;
    }

    // -1 stands for no box, matching the -1 entries of the selection table.
    static int IndexOf(const TBoxControl* box) { return box ? box->Index : -1; }

    // A press on control at grab, moves through the canvas points, and a
    // release on releaseOn (the control itself when null).
    static void Drag(TDropAndConnectEngine& engine, QWidget* control, const QPoint& grab,
        const std::vector<QPoint>& canvasPoints, QWidget* releaseOn = nullptr)
    {
        // The press, followed by a move to the same point, starts the drag: the drag test sees
        // IsDragging true right after these two events.
        QTest::mousePress(control, Qt::LeftButton, {}, grab);
        QTest::mouseMove(control, grab);
        for (const QPoint& point : canvasPoints)
            QTest::mouseMove(control, control->mapFrom(engine.Canvas(), point));
        QWidget* target = releaseOn ? releaseOn : control;
        // The release point is mapped into the receiving widget, so a release on the canvas lands
        // on the same canvas point as the last move.
        const QPoint last = canvasPoints.empty() ? grab : target->mapFrom(engine.Canvas(), canvasPoints.back());
        QTest::mouseRelease(target, Qt::LeftButton, {}, last);
    }

    // Collects the message box requests the frame makes. The selection table counts them and
    // checks their text, caption and owner.
    TMessageBoxRecorder FBoxes;
};

// Canvas ignores Index; the other kinds use it as a box or connector index.
enum TStepKind { Click, ShiftClick, Choose, Canvas };

struct TStep {
    TStepKind Kind;
    int Index = 0;
};

// One table row: the steps to replay, the expected first and second selected boxes (-1 for none),
// the boxes that show as selected, the relationships made, and the number of message boxes raised.
struct TSelectionRow {
    const char* Name;
    std::vector<TStep> Steps;
    int Selected1;
    int Selected2;
    std::vector<int> Marked;
    std::vector<TRelationshipRecord> Made;
    size_t Messages;
};

class DropAndConnectSelection : public DropAndConnectView, public testing::WithParamInterface<TSelectionRow> { };

TEST_P(DropAndConnectSelection, ClicksSelectAndConnectorsJoin)
{
    const TSelectionRow& row = GetParam();
    const std::unique_ptr<TQuestion> question = Plant().Build();
    auto frame = Loaded(*question);
    for (const TStep& step : row.Steps) {
        switch (step.Kind) {
        case Click:
            ClickBox(*frame, step.Index);
            break;
        case ShiftClick:
            ClickBox(*frame, step.Index, Qt::ShiftModifier);
            break;
        case Choose:
            ChooseConnector(*frame, step.Index);
            break;
        case Canvas:
            // (400, 200) on the canvas is away from every box of Plant, so this click hits empty
            // canvas.
            QTest::mouseClick(Engine(*frame).Canvas(), Qt::LeftButton, {}, QPoint(400, 200));
            break;
        }
    }
    RunQueuedCalls();
    const TDropAndConnectEngine& engine = Engine(*frame);
    EXPECT_EQ(IndexOf(engine.SelectedBox1()), row.Selected1);
    EXPECT_EQ(IndexOf(engine.SelectedBox2()), row.Selected2);
    std::vector<int> marked;
    for (int i = 0; i < engine.BoxCount(); ++i)
        if (engine.GetBox(i).Selected())
            marked.push_back(i);
    EXPECT_EQ(marked, row.Marked);
    EXPECT_EQ(Relationships(engine), row.Made);
    // ASSERT stops the test when the count differs, so the loop below only checks requests the row
    // expects.
    ASSERT_EQ(FBoxes.Requests.size(), row.Messages);
    for (const TMessageBoxRequest& request : FBoxes.Requests) {
        EXPECT_EQ(request.Text, QStringLiteral("Please select two objects to connect."));
        EXPECT_EQ(request.Caption, QStringLiteral("Drop and Connect"));
        EXPECT_EQ(request.Owner, frame->window());
    }
}

// Some row traces: after a successful connect both selections clear (-1, -1, nothing marked). A
// refused pair keeps both boxes selected and raises no message. An undirected pair given in either
// order counts as the same relationship, while a directional one may exist once in each direction.
const TSelectionRow kSelectionRows[] = {
    { "ClickAShiftClickBThenAConnector", { { Click, 0 }, { ShiftClick, 1 }, { Choose, kDrives } }, -1, -1, {},
        { { 0, 1, kDrives, true } }, 0 },
    { "ClickAAgainKeepsItAlone", { { Click, 0 }, { Click, 0 } }, 0, -1, { 0 }, {}, 0 },
    { "ClickBAfterThePairLeavesOnlyB", { { Click, 0 }, { ShiftClick, 1 }, { Click, 1 } }, 1, -1, { 1 }, {}, 0 },
    { "ClickAAfterThePairLeavesOnlyA", { { Click, 0 }, { ShiftClick, 1 }, { Click, 0 } }, 0, -1, { 0 }, {}, 0 },
    { "ShiftClickWithTwoSelectedChangesNothing", { { Click, 0 }, { ShiftClick, 1 }, { ShiftClick, 2 } }, 0, 1, { 0, 1 },
        {}, 0 },
    { "ShiftClickFromNothingSelectsTheFirst", { { ShiftClick, 2 } }, 2, -1, { 2 }, {}, 0 },
    { "ShiftClickOnTheFirstNeverJoinsItToItself", { { Click, 0 }, { ShiftClick, 0 }, { Choose, kFeeds } }, 0, -1, { 0 },
        {}, 1 },
    { "ConnectorWithOneBoxAsksForTwo", { { Click, 3 }, { Choose, kFeeds } }, 3, -1, { 3 }, {}, 1 },
    { "ConnectorWithNoBoxAsksForTwo", { { Choose, kOneToMany } }, -1, -1, {}, {}, 1 },
    { "ClickOnTheCanvasKeepsTheBoxes", { { Click, 0 }, { ShiftClick, 4 }, { Canvas } }, 0, 4, { 0, 4 }, {}, 0 },
    { "TheSamePairAgainIsRefused",
        { { Click, 0 }, { ShiftClick, 1 }, { Choose, kFeeds }, { Click, 1 }, { ShiftClick, 0 }, { Choose, kFeeds } }, 1,
        0, { 0, 1 }, { { 0, 1, kFeeds, true } }, 0 },
    { "ADirectedPairBothWays",
        { { Click, 0 }, { ShiftClick, 1 }, { Choose, kDrives }, { Click, 1 }, { ShiftClick, 0 }, { Choose, kDrives } },
        -1, -1, {}, { { 0, 1, kDrives, true }, { 1, 0, kDrives, true } }, 0 },
    { "ADirectedPairTheSameWayAgainIsRefused",
        { { Click, 0 }, { ShiftClick, 1 }, { Choose, kDrives }, { Click, 0 }, { ShiftClick, 1 }, { Choose, kDrives } },
        0, 1, { 0, 1 }, { { 0, 1, kDrives, true } }, 0 },
};

// Each instance is named after its row's Name, so failures report the scenario.
INSTANTIATE_TEST_SUITE_P(Table, DropAndConnectSelection, ::testing::ValuesIn(kSelectionRows),
    [](const ::testing::TestParamInfo<TSelectionRow>& info) { return std::string(info.param.Name); });

// Caption is the label as made from left to right; Reversed is the label after Reverse.
// ReverseShown also says whether Reverse flips Direct.
struct TMenuRow {
    const char* Name;
    int Connector;
    bool ReverseShown;
    QString Caption;
    QString Reversed;
};

class DropAndConnectLabelMenu : public DropAndConnectView, public testing::WithParamInterface<TMenuRow> { };

TEST_P(DropAndConnectLabelMenu, RightClickSelectsBoldAndOffersReverseForDirections)
{
    const TMenuRow& row = GetParam();
    const std::unique_ptr<TQuestion> question = Plant().Build();
    auto frame = Loaded(*question);
    TDropAndConnectEngine& engine = Engine(*frame);
    // The pump on the left, the motor on its right.
    Connect(*frame, 0, 4, row.Connector);
    // The relationship is box 0 to box 4, so its caption shows the left-to-right form of the
    // connector.
    ASSERT_EQ(engine.RelationshipCount(), 1);
    TRelationship& relationship = engine.GetRelationship(0);
    EXPECT_EQ(relationship.CaptionLabel.Caption(), row.Caption);
    // The bounds are taken before selection so the bold label can be compared with the regular
    // one.
    const QRect regular = relationship.CaptionLabel.BoundsRect();

    // A right-button press and release on the label selects the relationship, turns its caption
    // bold and opens the popup menu.
    QTest::mousePress(&engine.LabelWidget(0), Qt::RightButton, {}, QPoint(2, 2));
    QTest::mouseRelease(&engine.LabelWidget(0), Qt::RightButton, {}, QPoint(2, 2));
    EXPECT_EQ(engine.SelectedRelationship(), &relationship);
    EXPECT_TRUE(relationship.CaptionLabel.Font().bold());
    const QRect bold = relationship.CaptionLabel.BoundsRect();
    // Bold text is wider, so the label grows.
    EXPECT_GT(bold.width(), regular.width());
    // Sums of left and right are compared instead of centres, so no integer halving hides a shift;
    // a difference of at most 1 keeps the centre within half a pixel.
    EXPECT_LE(std::abs((bold.left() + bold.right()) - (regular.left() + regular.right())), 1);
    EXPECT_TRUE(frame->RelationshipPopupMenu->isVisible());
    EXPECT_EQ(frame->mnuRelationshipReverse->isVisible(), row.ReverseShown);
    EXPECT_TRUE(frame->mnuRelationshipDelete->isVisible());
    // The menu is closed first, then its action is triggered directly.
    frame->RelationshipPopupMenu->close();

    // For the undirected row Reverse is hidden, and triggering it leaves Direct true and the
    // caption unchanged. For the other rows Direct becomes false and the caption, together with
    // the label's accessible name, takes its reversed form.
    frame->mnuRelationshipReverse->trigger();
    EXPECT_EQ(relationship.Direct, !row.ReverseShown);
    EXPECT_EQ(relationship.CaptionLabel.Caption(), row.Reversed);
    EXPECT_EQ(engine.LabelWidget(0).accessibleName(), row.Reversed);

    // A click on empty canvas drops the relationship selection and the bold font.
    QTest::mouseClick(engine.Canvas(), Qt::LeftButton, {}, QPoint(400, 300));
    EXPECT_EQ(engine.SelectedRelationship(), nullptr);
    EXPECT_FALSE(relationship.CaptionLabel.Font().bold());
}

const TMenuRow kMenuRows[] = {
    { "Undirected", kFeeds, false, QStringLiteral("feeds"), QStringLiteral("feeds") },
    { "Directional", kDrives, true, QStringLiteral(">> drives >>"), QStringLiteral("<< drives <<") },
    { "OneToMany", kOneToMany, true, QStringLiteral("One To Many"), QStringLiteral("Many To One") },
};

INSTANTIATE_TEST_SUITE_P(Table, DropAndConnectLabelMenu, ::testing::ValuesIn(kMenuRows),
    [](const ::testing::TestParamInfo<TMenuRow>& info) { return std::string(info.param.Name); });

// Box widgets report the Graphic role and label widgets StaticText, both named by their captions;
// the selected state follows clicks.
TEST_F(DropAndConnectView, BoxesAndLabelsReachAccessibilityByTheirCaptions)
{
    const std::unique_ptr<TQuestion> question = Plant().Build();
    auto frame = Loaded(*question);
    TDropAndConnectEngine& engine = Engine(*frame);
    Connect(*frame, 0, 4, kDrives);
    // Only the valve is selected now, since the connect above cleared its own pair.
    ClickBox(*frame, 1);
    QAccessibleInterface* valve = QAccessible::queryAccessibleInterface(&engine.BoxWidget(1));
    ASSERT_NE(valve, nullptr);
    EXPECT_EQ(valve->role(), QAccessible::Graphic);
    EXPECT_EQ(valve->text(QAccessible::Name), QStringLiteral("Valve"));
    EXPECT_TRUE(valve->state().selected);
    QAccessibleInterface* label = QAccessible::queryAccessibleInterface(&engine.LabelWidget(0));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->role(), QAccessible::StaticText);
    EXPECT_EQ(label->text(QAccessible::Name), QStringLiteral(">> drives >>"));
    EXPECT_FALSE(label->state().selected);
    // A left click on a label selects its relationship, which shows in the label's accessible
    // state.
    QTest::mouseClick(&engine.LabelWidget(0), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(label->state().selected);
}

// Deleting the middle of three relationships leaves the other two in order, with Index() and the
// label Tag both equal to the new position.
TEST_F(DropAndConnectView, DeleteRenumbersTheRest)
{
    const std::unique_ptr<TQuestion> question = Plant().Build();
    auto frame = Loaded(*question);
    TDropAndConnectEngine& engine = Engine(*frame);
    Connect(*frame, 0, 1, kFeeds);
    Connect(*frame, 1, 2, kFeeds);
    Connect(*frame, 2, 3, kDrives);
    // The popup menu sets the relationship the Delete action acts on, so it is opened on label 1
    // first.
    QTest::mousePress(&engine.LabelWidget(1), Qt::RightButton, {}, QPoint(2, 2));
    QTest::mouseRelease(&engine.LabelWidget(1), Qt::RightButton, {}, QPoint(2, 2));
    frame->RelationshipPopupMenu->close();
    frame->mnuRelationshipDelete->trigger();
    EXPECT_EQ(engine.SelectedRelationship(), nullptr);
    EXPECT_EQ(
        Relationships(engine), (std::vector<TRelationshipRecord> { { 0, 1, kFeeds, true }, { 2, 3, kDrives, true } }));
    for (int i = 0; i < engine.RelationshipCount(); ++i) {
        EXPECT_EQ(engine.GetRelationship(i).Index(), i);
        EXPECT_EQ(engine.GetRelationship(i).CaptionLabel.Tag, i);
    }
}

TEST_F(DropAndConnectView, DraggingMovesBoxesAndLabelsOnlyWhereTheyMayDrop)
{
    const std::unique_ptr<TQuestion> question = Plant().Build();
    auto frame = Loaded(*question);
    TDropAndConnectEngine& engine = Engine(*frame);
    Connect(*frame, 0, 4, kDrives);
    TBoxControl& pump = engine.GetBox(0);
    QWidget* pumpWidget = &engine.BoxWidget(0);

    // Onto the Connectors window and outside the canvas: the prohibition
    // cursor, no outline, and the box stays.
    const QPoint connectors = engine.ConnectForm()->geometry().center();
    QTest::mousePress(pumpWidget, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(pumpWidget, QPoint(10, 10));
    EXPECT_TRUE(engine.IsDragging());
    QTest::mouseMove(pumpWidget, pumpWidget->mapFrom(engine.Canvas(), QPoint(300, 100)));
    EXPECT_TRUE(engine.DragOutline()->isVisible());
    // The outline keeps the grab offset: canvas point (300, 100) less the (10, 10) grab puts the
    // outline's top left at (290, 90), with the box's size.
    EXPECT_EQ(engine.DragOutline()->geometry(), QRect(QPoint(290, 90), pump.BoundsRect().size()));
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    // Over a place where the box may drop, the override cursor is the arrow; over the Connectors
    // window it turns to the forbidden cursor and the outline hides.
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);
    QTest::mouseMove(pumpWidget, pumpWidget->mapFrom(engine.Canvas(), connectors));
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ForbiddenCursor);
    EXPECT_FALSE(engine.DragOutline()->isVisible());
    QTest::mouseRelease(pumpWidget, Qt::LeftButton, {}, pumpWidget->mapFrom(engine.Canvas(), connectors));
    // A release where dropping is forbidden leaves the box at (5, 5) and removes the override
    // cursor.
    EXPECT_EQ(pump.Position(), QPoint(5, 5));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // (-40, 20) lies left of the canvas, so this drop is refused as well.
    Drag(engine, pumpWidget, QPoint(10, 10), { QPoint(-40, 20) });
    EXPECT_EQ(pump.Position(), QPoint(5, 5));

    // Across to the right of the motor, released over the canvas itself:
    // the relationship turns round.
    Drag(engine, pumpWidget, QPoint(10, 10), { QPoint(200, 60), QPoint(310, 20) }, engine.Canvas());
    EXPECT_FALSE(engine.IsDragging());
    // (310, 20) less the (10, 10) grab gives (300, 10).
    EXPECT_EQ(pump.Position(), QPoint(300, 10));
    // With the pump now right of the motor, the relationship from pump to motor reads right to
    // left, so its caption shows the reversed arrows.
    EXPECT_EQ(engine.GetRelationship(0).CaptionLabel.Caption(), QStringLiteral("<< drives <<"));

    const QPoint label = engine.GetRelationship(0).CaptionLabel.Position();
    // The label is grabbed at (3, 3) and moved to its position plus (3, 103), which moves it 100
    // pixels down.
    Drag(engine, &engine.LabelWidget(0), QPoint(3, 3), { label + QPoint(3, 103) });
    EXPECT_EQ(engine.GetRelationship(0).CaptionLabel.Position(), label + QPoint(0, 100));
    const TRelationship& moved = engine.GetRelationship(0);
    // After the label moves, the first line is rerouted: it matches RouteRelationship's RightLine
    // for the current bounds of both boxes and the label.
    EXPECT_EQ(moved.Line1.MyBoundsRect(),
        RouteRelationship(moved.Box1->BoundsRect(), moved.Box2->BoundsRect(), moved.CaptionLabel.BoundsRect())
            .RightLine);
}

TEST_F(DropAndConnectView, ClearingDuringADragLeavesNothingBehind)
{
    const std::unique_ptr<TQuestion> question = Plant().Build();
    auto frame = Loaded(*question);
    TDropAndConnectEngine& engine = Engine(*frame);
    QTest::mousePress(&engine.BoxWidget(0), Qt::LeftButton, {}, QPoint(10, 10));
    // Two moves, the second well away from the press, put the box into a real drag before Clear
    // runs.
    QTest::mouseMove(&engine.BoxWidget(0), QPoint(11, 11));
    QTest::mouseMove(&engine.BoxWidget(0), QPoint(100, 100));
    frame->Clear();
    RunQueuedCalls();
    // The release after Clear must not revive the drag, leave the override cursor set or bring
    // back a box.
    QTest::mouseRelease(engine.Canvas(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_FALSE(engine.IsDragging());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(engine.BoxCount(), 0);
}

// The exam may end, and the view be cleared, while the candidate has the menu
// of a relationship open.
TEST_F(DropAndConnectView, ClearingClosesTheRelationshipMenu)
{
    const std::unique_ptr<TQuestion> question = Plant().Build();
    auto frame = Loaded(*question);
    TDropAndConnectEngine& engine = Engine(*frame);
    Connect(*frame, 0, 1, kFeeds);
    QTest::mousePress(&engine.LabelWidget(0), Qt::RightButton, {}, QPoint(2, 2));
    QTest::mouseRelease(&engine.LabelWidget(0), Qt::RightButton, {}, QPoint(2, 2));
    ASSERT_TRUE(frame->RelationshipPopupMenu->isVisible());
    // Clear itself closes the open menu, with no event processing needed.
    frame->Clear();
    EXPECT_FALSE(frame->RelationshipPopupMenu->isVisible());
}

TEST_F(DropAndConnectView, ResetSendsBoxesToTheGridAndRemovesRelationships)
{
    const std::unique_ptr<TQuestion> question = Plant().Build();
    auto frame = Loaded(*question);
    TDropAndConnectEngine& engine = Engine(*frame);
    Connect(*frame, 0, 1, kFeeds);
    Drag(engine, &engine.BoxWidget(2), QPoint(10, 10), { QPoint(300, 200) });
    ClickBox(*frame, 3);
    // The drag must have moved box 2 away from (5, 95), so the grid check below is not met before
    // Reset runs.
    ASSERT_NE(engine.GetBox(2).Position(), QPoint(5, 95));
    frame->Reset();
    EXPECT_EQ(engine.RelationshipCount(), 0);
    // Reset removes relationships and selection but keeps the question's connectors.
    EXPECT_EQ(engine.ConnectorCount(), 3);
    EXPECT_EQ(engine.SelectedBox1(), nullptr);
    EXPECT_FALSE(engine.GetBox(3).Selected());
    for (int i = 0; i < engine.BoxCount(); ++i)
        EXPECT_EQ(engine.GetBox(i).Position(), DefaultBoxPosition(i, 60, 40)) << i;
    // An empty review string is also what an untouched frame reports, as the score test shows.
    EXPECT_EQ(frame->ReviewString(), QString());
}

// A question with no boxes or connectors still loads with one box and one connector under default
// captions, and the default Connectors window caption.
TEST_F(DropAndConnectView, EmptyDataGivesOneObjectAndOneConnector)
{
    const std::unique_ptr<TQuestion> question = TQuestionBuilder(qtDropAndConnect).Build();
    auto frame = Loaded(*question);
    const TDropAndConnectEngine& engine = Engine(*frame);
    ASSERT_EQ(engine.BoxCount(), 1);
    ASSERT_EQ(engine.ConnectorCount(), 1);
    EXPECT_EQ(engine.GetBox(0).BoxCaption(), QStringLiteral("Object 1"));
    EXPECT_EQ(engine.BoxWidget(0).accessibleName(), QStringLiteral("Object 1"));
    EXPECT_EQ(engine.GetConnector(0).Caption(), QStringLiteral("Connector 1"));
    EXPECT_EQ(engine.ConnectForm()->ConnectionsTree->GetFirst()->Data.Caption, QStringLiteral("Connector 1"));
    EXPECT_EQ(engine.ConnectorWindowCaption(), QStringLiteral("Connectors"));
    // Indexes past the last box throw ERangeError instead of returning a box.
    EXPECT_THROW(engine.GetBox(1), ERangeError);
}

TEST_F(DropAndConnectView, ALabelThatWouldStandLeftOfTheCanvasTakesTheAbsoluteValue)
{
    const std::unique_ptr<TQuestion> question = TQuestionBuilder(qtDropAndConnect)
                                                    .BoxSize(10, 10)
                                                    .Connector(QStringLiteral("is connected by a long pipe to"))
                                                    .Box(QStringLiteral("A"), {})
                                                    .Box(QStringLiteral("B"), {})
                                                    .Build();
    auto frame = Loaded(*question);
    TDropAndConnectEngine& engine = Engine(*frame);
    Connect(*frame, 0, 1, 0);
    ASSERT_EQ(engine.RelationshipCount(), 1);
    const TCaptionLabel& label = engine.GetRelationship(0).CaptionLabel;
    // The boxes' middles are at 10: the label would start half its width left of it.
    EXPECT_GT(label.Size().width(), 40);
    // Take width 120: 10 - 60 = -50, so the label is placed at x = 50 instead of left of the
    // canvas.
    EXPECT_EQ(label.Position().x(), std::abs(std::lrint(10 - label.Size().width() / 2.0)));
}

TEST_F(DropAndConnectView, ScoreReviewTextsAndAnswerPicture)
{
    const std::unique_ptr<TQuestion> question = Plant().Build();
    auto frame = Loaded(*question);
    EXPECT_EQ(frame->ReviewString(), QString());
    EXPECT_EQ(frame->UserResponseForReview(), QStringLiteral("[None]"));
    // Right: pump feeds valve. Wrong at first: the pump drives the motor.
    Connect(*frame, 1, 0, kFeeds);
    // Box 1 to box 0 by the undirected feeds matches the answer's 0 to 1. Pump to motor by drives
    // runs against the answer's motor to pump, so it is wrong.
    Connect(*frame, 0, 4, kDrives);
    // One wrong relationship brings the score to 0 even though a right one is present.
    EXPECT_EQ(frame->UserScore(), 0);
    EXPECT_EQ(frame->ReviewString(), QStringLiteral("Drop and Connect"));
    EXPECT_EQ(frame->UserResponseForReview(), QStringLiteral("[Drop and Connect]"));
    // Reversing makes the relationship motor to pump, so every answer relationship matches and the
    // score reaches the complexity, 3.
    Engine(*frame).ReverseRelationship(&Engine(*frame).GetRelationship(1));
    EXPECT_EQ(frame->UserScore(), 3);

    frame->SetAnswerIsVisible(true);
    // The explanation view's first item is a table. The answer picture is expected as the last
    // item of its first cell once the answer is shown.
    const TRVTableCell& cell = frame->ExplanationRichView()->Document().Items[0].Table->Cell(0, 0);
    const TRVItem& item = cell.Document.Items.back();
    ASSERT_EQ(item.Type, TRVItemType::Picture);
    EXPECT_EQ(item.ParaNo, 8);
    EXPECT_FALSE(item.Picture.Image.isNull());
}

// The picture of the correct diagram in the review box; null while none
// has been drawn.
const TRVItem* AnswerPicture(const TDropAndConnectViewFrame& frame)
{
    const TRVDocument& document = frame.ExplanationRichView()->Document();
    // An empty document, or one whose first item is not a table, means no picture has been drawn
    // yet.
    if (document.Items.empty() || !document.Items[0].Table)
        return nullptr;
    for (const TRVItem& item : document.Items[0].Table->Cell(0, 0).Document.Items)
        if (item.Type == TRVItemType::Picture)
            return &item;
    return nullptr;
}

// The picture of the correct diagram is drawn when the candidate first
// sees it, and once: neither a load with the answer hidden nor a load into
// a hidden view, as the exam window loads its items, draws it.
TEST_F(DropAndConnectView, TheCorrectDiagramIsDrawnWhenItFirstShows)
{
    const std::unique_ptr<TQuestion> question = Plant().Build();
    auto frame = Loaded(*question);
    EXPECT_EQ(AnswerPicture(*frame), nullptr);

    frame->SetAnswerIsVisible(true);
    ASSERT_NE(AnswerPicture(*frame), nullptr);
    // cacheKey identifies this image, so an equal key after hiding and showing the answer means it
    // was not drawn again.
    const qint64 shown = AnswerPicture(*frame)->Picture.Image.cacheKey();
    frame->SetAnswerIsVisible(false);
    frame->SetAnswerIsVisible(true);
    ASSERT_NE(AnswerPicture(*frame), nullptr);
    EXPECT_EQ(AnswerPicture(*frame)->Picture.Image.cacheKey(), shown);

    frame->hide();
    // A load into the hidden frame with the answer visible draws nothing yet; showing the frame
    // draws the picture, and the document then holds two items.
    frame->LoadObject(question.get(), QStringLiteral("2"), QString(), nullptr, true, true);
    EXPECT_EQ(AnswerPicture(*frame), nullptr);
    frame->show();
    ASSERT_NE(AnswerPicture(*frame), nullptr);
    EXPECT_FALSE(AnswerPicture(*frame)->Picture.Image.isNull());
    EXPECT_EQ(frame->ExplanationRichView()->Document().Items.size(), 2u);

    // Each of the two loads replaces the picture state: a load with the answer hidden leaves none,
    // and a load with it visible into the shown frame draws it after events run.
    frame->LoadObject(question.get(), QStringLiteral("3"), QString(), nullptr, true, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(AnswerPicture(*frame), nullptr);
    frame->LoadObject(question.get(), QStringLiteral("4"), QString(), nullptr, true, true);
    QCoreApplication::processEvents();
    EXPECT_NE(AnswerPicture(*frame), nullptr);
}

TEST_F(DropAndConnectView, WithoutAPositionsStreamTheAnswerStillScoresAndShows)
{
    std::unique_ptr<TQuestion> question = Plant(4).Build();
    // Clearing the question's answer state stream leaves no stored answer positions.
    static_cast<TDropAndConnectQuestion&>(*question).AnswerStateDataStream().Clear();
    auto frame = Loaded(*question);
    Connect(*frame, 0, 1, kFeeds);
    // With complexity 4, one of the two right relationships and no wrong one gives 2; adding a
    // wrong one brings it to 0.
    EXPECT_EQ(frame->UserScore(), 2);
    Connect(*frame, 0, 2, kFeeds);
    EXPECT_EQ(frame->UserScore(), 0);
    frame->SetAnswerIsVisible(true);
    const TRVTableCell& cell = frame->ExplanationRichView()->Document().Items[0].Table->Cell(0, 0);
    EXPECT_EQ(cell.Document.Items.back().Type, TRVItemType::Picture);
}

TEST_F(DropAndConnectView, SavedStateRestoresPositionsRelationshipsAndTheBoldSelection)
{
    const std::unique_ptr<TQuestion> question = TQuestionBuilder(qtDropAndConnect)
                                                    .Connector(QStringLiteral("feeds"))
                                                    .Connector(QStringLiteral("drives"), ctDirectional)
                                                    .Box(QStringLiteral("Pump"), {})
                                                    .Box(QStringLiteral("Valve"), {})
                                                    .Box(QStringLiteral("Tank"), {})
                                                    .Build();
    auto frame = Loaded(*question);
    TDropAndConnectEngine& engine = Engine(*frame);
    // Box 2 is dragged off its place before it is connected, so the saved state holds a position
    // that differs from the default.
    Connect(*frame, 0, 1, 0);
    Drag(engine, &engine.BoxWidget(2), QPoint(10, 10), { QPoint(320, 40) });
    Connect(*frame, 2, 1, 1);
    // The label position is read before and after the click: selection turns the label bold, which
    // re-centres it and moves its position.
    const QPoint regular = engine.GetRelationship(1).CaptionLabel.Position();
    QTest::mouseClick(&engine.LabelWidget(1), Qt::LeftButton, {}, QPoint(2, 2));
    const QPoint bold = engine.GetRelationship(1).CaptionLabel.Position();
    // Clicking box 0 leaves the relationship selected and also makes box 0 the first selected box,
    // so both selections are saved.
    ClickBox(*frame, 0);

    // The stream starts with bytes of its own; the size check below shows SaveState leaves only
    // the state it writes.
    TMemoryStream blob(QByteArray("stale"));
    frame->SaveState(&blob);
    // The saved size is 8 per box, 21 per relationship and 17 more, as the box-limit test states:
    // 8 × 3 + 21 × 2 + 17 = 83.
    ASSERT_EQ(blob.Size(), 83);
    const std::optional<TDropAndConnectState> saved = ReadDropAndConnectState(blob, 3);
    ASSERT_TRUE(saved);
    // The saved label position is the regular one, not the shifted bold one.
    EXPECT_EQ(saved->Relationships[1].Label, regular);
    EXPECT_EQ(saved->SelectedBox1, 0);
    EXPECT_EQ(saved->SelectedRelationship, 1);
    EXPECT_TRUE(engine.GetRelationship(1).CaptionLabel.Font().bold());

    auto restored = Loaded(*question, &blob);
    const TDropAndConnectEngine& again = Engine(*restored);
    EXPECT_EQ(Relationships(again), Relationships(engine));
    EXPECT_EQ(again.GetBox(2).Position(), engine.GetBox(2).Position());
    ASSERT_NE(again.SelectedRelationship(), nullptr);
    EXPECT_EQ(again.SelectedRelationship()->Index(), 1);
    EXPECT_TRUE(again.SelectedRelationship()->CaptionLabel.Font().bold());
    // On restore the relationship is selected again and its label takes the bold position.
    EXPECT_EQ(again.SelectedRelationship()->CaptionLabel.Position(), bold);
    EXPECT_EQ(IndexOf(again.SelectedBox1()), 0);
    EXPECT_TRUE(again.GetBox(0).Selected());
}

// Reloading builds the widgets in one pass; the answer shows as it stood:
// lines under the boxes, labels over them, the Connectors window over all,
// every widget painted, and the focus where it was.
TEST_F(DropAndConnectView, AReloadedAnswerLooksAsItWasLeft)
{
    const std::unique_ptr<TQuestion> question = Plant().Build();
    auto frame = Loaded(*question);
    TDropAndConnectEngine& engine = Engine(*frame);
    // Pump to Pipe crosses the Valve; the label of Tank to Motor lies on
    // the Tank, that of Valve to Tank under the Connectors window.
    const QPoint underConnectors = engine.ConnectForm()->geometry().topLeft() + QPoint(10, 10);
    // Pump to pipe runs across the valve, the tank to motor label sits on the tank, and the valve
    // to tank label sits under the Connectors window.
    engine.AddRelationship(
        &engine.GetBox(0), &engine.GetBox(3), false, { 300, 30 }, true, &engine.GetConnector(kFeeds));
    engine.AddRelationship(
        &engine.GetBox(2), &engine.GetBox(4), false, { 10, 130 }, true, &engine.GetConnector(kDrives));
    engine.AddRelationship(
        &engine.GetBox(1), &engine.GetBox(2), false, underConnectors, false, &engine.GetConnector(kDrives));
    engine.SetSelectedRelationship(&engine.GetRelationship(2));
    // The canvas image of the answer built piece by piece, which the reloaded canvas must match
    // pixel for pixel.
    const QImage built = engine.Canvas()->grab().toImage();
    TMemoryStream blob;
    frame->SaveState(&blob);
    QWidget* tree = engine.ConnectForm()->ConnectionsTree;
    // The host window is activated and focus placed in the connector tree, so the reload can be
    // checked to leave focus where it was.
    FHost.activateWindow();
    tree->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&FHost));
    QCoreApplication::processEvents();

    // The paint counter is installed after the load, so it counts only the paints that follow
    // reloading.
    TPaintCounter paints;
    frame->LoadObject(question.get(), QStringLiteral("1"), QString(), &blob, true, false);
    ASSERT_EQ(engine.RelationshipCount(), 3);
    for (int i = 0; i < engine.RelationshipCount(); ++i)
        engine.LabelWidget(i).installEventFilter(&paints);
    for (int i = 0; i < engine.BoxCount(); ++i)
        engine.BoxWidget(i).installEventFilter(&paints);
    QCoreApplication::processEvents();
    // All but the label under the Connectors window.
    EXPECT_EQ(paints.Paints, engine.BoxCount() + engine.RelationshipCount() - 1);
    EXPECT_EQ(engine.Canvas()->grab().toImage(), built);
    EXPECT_TRUE(tree->hasFocus());
}

TEST_F(DropAndConnectView, BlobIndexesNamingNothingAreLeftOut)
{
    const std::unique_ptr<TQuestion> question = Plant().Build();
    TDropAndConnectState state;
    state.Boxes.assign(5, QPoint(5, 5));
    // Plant has five boxes and three connectors, so box 9 and connector 7 name nothing. Only the
    // third relationship stays.
    state.Relationships
        = { { { 0, 9, 0, true }, { 1, 1 } }, { { 0, 1, 7, true }, { 1, 1 } }, { { 0, 1, kFeeds, true }, { 1, 1 } } };
    // Box 12 names nothing, so no first box is selected.
    state.SelectedBox1 = 12;
    // The selection names the third relationship written. It is the only one kept, so it becomes
    // relationship 0 in the engine.
    state.SelectedRelationship = 2;
    TMemoryStream blob;
    WriteDropAndConnectState(state, blob);
    auto frame = Loaded(*question, &blob);
    const TDropAndConnectEngine& engine = Engine(*frame);
    EXPECT_EQ(Relationships(engine), (std::vector<TRelationshipRecord> { { 0, 1, kFeeds, true } }));
    EXPECT_EQ(engine.SelectedBox1(), nullptr);
    EXPECT_EQ(engine.SelectedRelationship(), &engine.GetRelationship(0));
}

// One view serves every drop-and-connect item: the activity an item's saved
// answer brought is kept for that item and never handed to the next.
TEST_F(DropAndConnectView, AnItemWithoutASavedAnswerTakesNoActivityFromTheOneBefore)
{
    const std::unique_ptr<TQuestion> first = Plant().Build();
    const std::unique_ptr<TQuestion> second = Plant().Build();
    TDropAndConnectState active;
    active.Boxes.assign(5, QPoint(5, 5));
    active.WasActivity = true;
    TMemoryStream activeBlob;
    WriteDropAndConnectState(active, activeBlob);
    TDropAndConnectState quiet = active;
    quiet.WasActivity = false;
    TMemoryStream quietBlob;
    WriteDropAndConnectState(quiet, quietBlob);
    TMemoryStream emptyBlob;
    // Each row gives the second item a different kind of absence: no stream, an empty stream, or a
    // stream with activity cleared.
    const struct {
        const char* name;
        TStream* state;
    } rows[] = {
        { "no saved answer", nullptr },
        { "an empty saved answer", &emptyBlob },
        { "a saved answer without activity", &quietBlob },
    };
    const auto frame = MakeFrame<TDropAndConnectViewFrame>();
    // Reads the activity flag back from the frame's saved state. Five is Plant's box count.
    const auto savedActivity = [&] {
        TMemoryStream blob;
        frame->SaveState(&blob);
        const std::optional<TDropAndConnectState> saved = ReadDropAndConnectState(blob, 5);
        EXPECT_TRUE(saved);
        return saved && saved->WasActivity;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The first item always starts from the active blob and gets a connection, so it has
        // activity before the second loads.
        frame->LoadObject(first.get(), QStringLiteral("1"), QString(), &activeBlob, true, false);
        Connect(*frame, 0, 1, kFeeds);
        ASSERT_TRUE(savedActivity());

        // The second item is loaded into the same frame right after the first.
        frame->LoadObject(second.get(), QStringLiteral("2"), QString(), row.state, true, false);
        EXPECT_FALSE(Engine(*frame).WasActivity());
        EXPECT_FALSE(savedActivity());
        Connect(*frame, 0, 1, kFeeds);
        // Even after a connection on the second item, its saved state still reports no activity.
        EXPECT_FALSE(savedActivity());
    }
}

// The saved state holds a position for every box of the question, and the
// view, its score and the printout take the first 1,000 boxes alike: a
// relationship naming a box beyond them is left out everywhere, and a state
// written for another box count is read, out of step, or refused alike
// everywhere.
TEST_F(DropAndConnectView, ViewScoreAndPrintoutAgreeAroundTheBoxLimit)
{
    const struct {
        const char* name;
        int boxes;
        int positions;
    } rows[] = {
        { "999 boxes, 999 positions", 999, 999 },
        { "999 boxes, 1,000 positions", 999, 1000 },
        { "999 boxes, 998 positions", 999, 998 },
        { "1,000 boxes, 1,000 positions", 1000, 1000 },
        { "1,000 boxes, 1,001 positions", 1000, 1001 },
        { "1,000 boxes, 999 positions", 1000, 999 },
        { "1,001 boxes, 1,001 positions", 1001, 1001 },
        { "1,001 boxes, only the 1,000 shown", 1001, 1000 },
        { "1,001 boxes, 1,002 positions", 1001, 1002 },
        { "1,200 boxes, 1,200 positions", 1200, 1200 },
        { "1,200 boxes, only the 1,000 shown", 1200, 1000 },
    };
    const auto frame = MakeFrame<TDropAndConnectViewFrame>();
    TRichView printView;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TQuestionBuilder builder(qtDropAndConnect);
        builder.Complexity(4).BoxSize(10, 10).Connector(QStringLiteral("feeds"));
        for (int i = 0; i < row.boxes; ++i)
            builder.Box(QStringLiteral("B%1").arg(i), DefaultBoxPosition(i, 10, 10));
        const std::unique_ptr<TQuestion> question
            = builder.Relationship(0, 1, kFeeds, true, { 20, 100 }).Relationship(2, 3, kFeeds, true, { 60, 100 }).Build();
        // Both right relationships, and a wrong one to the question's last box.
        TDropAndConnectState state;
        // Positions fill a grid of 40 per row at a 15 pixel pitch: box 1 is at (5 + 15, 5) = (20,
        // 5), and box 41 at (20, 20).
        for (int i = 0; i < row.positions; ++i)
            state.Boxes.emplace_back(5 + i % 40 * 15, 5 + i / 40 * 15);
        state.Relationships = { { { 0, 1, kFeeds, true }, { 20, 100 } }, { { 2, 3, kFeeds, true }, { 60, 100 } },
            { { 0, row.boxes - 1, kFeeds, true }, { 100, 100 } } };
        TMemoryStream blob;
        WriteDropAndConnectState(state, blob);

        frame->LoadObject(question.get(), QStringLiteral("1"), QString(), &blob, true, false);
        const TDropAndConnectEngine& engine = Engine(*frame);
        // A state counts as read only when it holds exactly one position per question box.
        const bool read = row.positions == row.boxes;
        // When the question has more boxes than the limit, its last box, which the wrong
        // relationship names, is not shown.
        const bool lastBoxShown = row.boxes <= int(kMaxDiagramBoxes);
        EXPECT_EQ(engine.BoxCount(), std::min(row.boxes, int(kMaxDiagramBoxes)));
        // With fewer positions than boxes, the relationships read out of
        // step give what they give; with more, the count read from a
        // position lies beyond the bytes.
        if (row.positions >= row.boxes) {
            // With positions matching boxes, box 1 takes (20, 5) from the state. With more
            // positions it stays at its default place.
            EXPECT_EQ(engine.GetBox(1).Position(), read ? QPoint(20, 5) : DefaultBoxPosition(1, 10, 10));
            // The score is taken at complexity 4. With the wrong relationship present the expected
            // score is 2; with it left out, the two right ones give the full 4.
            EXPECT_EQ(engine.RelationshipCount(), read ? (lastBoxShown ? 3 : 2) : 0);
            EXPECT_EQ(frame->UserScore(), read ? (lastBoxShown ? 2 : 4) : 0);
        }

        TMemoryStream saved;
        frame->SaveState(&saved);
        // The size counts every question box, not just the shown ones. For example, 1,200 boxes
        // and 2 relationships give 9,600 + 42 + 17 = 9,659 bytes.
        EXPECT_EQ(saved.Size(), 8 * row.boxes + 21 * engine.RelationshipCount() + 17);
        // The saved state is read back with the question's full box count.
        const std::optional<TDropAndConnectState> again = ReadDropAndConnectState(saved, size_t(row.boxes));
        ASSERT_TRUE(again);
        if (read) {
            // When the state was read, every position comes back, including those of boxes beyond
            // the limit.
            EXPECT_EQ(again->Boxes, state.Boxes);
        }

        // The printout must draw the same picture from the original blob as from the state the
        // view saved, so view and printout agree for every row.
        TDropAndConnectPrinter printer(dynamic_cast<TDropAndConnectQuestion&>(*question), printView);
        const QImage printed = printer.AnswerPicture(&blob);
        ASSERT_FALSE(printed.isNull());
        EXPECT_EQ(printed, printer.AnswerPicture(&saved));
    }
}

// The lines of the relationships, lowest first (the newest lowest, each
// relationship's second line under its first), whose bounds meet the area:
// what a paint of the area draws.
std::vector<const TSimpleLine*> LinesCrossing(const TDropAndConnectEngine& engine, const QRect& area)
{
    std::vector<const TSimpleLine*> lines;
    // Walks from the newest relationship down, and takes Line2 before Line1 for each, which gives
    // the painting order from lowest to highest.
    for (int i = engine.RelationshipCount() - 1; i >= 0; --i)
        for (const TSimpleLine* line : { &engine.GetRelationship(i).Line2, &engine.GetRelationship(i).Line1 })
            if (line->Visible() && line->BoundsRect().intersects(area))
                lines.push_back(line);
    return lines;
}

// Whether the canvas shows black within a pixel of the point.
bool BlackAround(QWidget& canvas, const QPoint& point)
{
    // Grabs the 3 × 3 pixels centred on the point.
    const QImage image = canvas.grab(QRect(point - QPoint(1, 1), QSize(3, 3))).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & RGB_MASK) == 0)
                return true;
    return false;
}

// One layer paints every line, so their number is bound by memory alone:
// 20,000 relationships load and the whole canvas paints; a paint of an area
// draws the lines that cross it and no others, in their order, also after a
// box with many of them has moved.
TEST_F(DropAndConnectView, TwentyThousandRelationshipsLoadAndPaint)
{
    constexpr int kBoxes = 100;
    constexpr int kRelationships = 20000;
    TQuestionBuilder builder(qtDropAndConnect);
    builder.BoxSize(60, 30).Connector(QStringLiteral("feeds")).Connector(QStringLiteral("drives"), ctDirectional);
    for (int i = 0; i < kBoxes; ++i)
        builder.Box(QStringLiteral("B%1").arg(i), {});
    const std::unique_ptr<TQuestion> question = builder.Build();
    TDropAndConnectState state;
    for (int i = 0; i < kBoxes; ++i)
        state.Boxes.push_back(DefaultBoxPosition(i, 60, 30));
    // The first box is i % 100 and the second (7i + 1) % 100. These are never equal, since 6i + 1
    // is odd and cannot be a multiple of 100. For i = 123: boxes 23 and 62, connector 1, direct
    // (123 is a multiple of 3), label at (920, 40).
    for (int i = 0; i < kRelationships; ++i)
        state.Relationships.push_back(
            { { i % kBoxes, (i * 7 + 1) % kBoxes, i % 2, i % 3 == 0 }, QPoint(40 * (i % 50), 20 * (i / 50 % 200)) });
    TMemoryStream blob;
    WriteDropAndConnectState(state, blob);

    auto frame = Loaded(*question, &blob);
    TDropAndConnectEngine& engine = Engine(*frame);
    ASSERT_EQ(engine.RelationshipCount(), kRelationships);
    // Every relationship loads, and each adds two lines to the one layer.
    EXPECT_EQ(engine.LineLayer()->LineCount(), 2 * kRelationships);
    QCoreApplication::processEvents();
    const QImage canvas = engine.Canvas()->grab().toImage();
    ASSERT_FALSE(canvas.isNull());
    EXPECT_EQ(canvas.size(), engine.Canvas()->size());

    // The areas include one wholly above and left of the canvas and the whole canvas itself.
    const QRect areas[] = { QRect(0, 0, 300, 200), QRect(700, 1500, 40, 40), QRect(1900, 3900, 500, 500),
        QRect(-50, -50, 10, 10), engine.Canvas()->rect() };
    for (const QRect& area : areas) {
        SCOPED_TRACE(QStringLiteral("%1,%2 %3x%4")
                         .arg(area.x())
                         .arg(area.y())
                         .arg(area.width())
                         .arg(area.height())
                         .toStdString());
        EXPECT_EQ(engine.LineLayer()->LinesIn(area), LinesCrossing(engine, area));
    }
    // The 400 lines of a box move with it, back and forth across the canvas.
    TBoxControl& box = engine.GetBox(0);
    // Box 0 is the first box where i % 100 == 0 and the second where i % 100 == 57, that is 400
    // relationships. After each move only those are updated, and the layer must then report the
    // same lines as their new bounds give.
    for (const QPoint& to : { QPoint(2600, 200), QPoint(300, 3000), QPoint(1000, 1000) }) {
        box.SetPosition(to);
        for (int i = 0; i < kRelationships; ++i)
            if (engine.GetRelationship(i).Box1 == &box || engine.GetRelationship(i).Box2 == &box)
                engine.GetRelationship(i).Update();
        for (const QRect& area :
            { QRect(0, 0, 300, 200), QRect(2500, 100, 300, 300), QRect(900, 900, 300, 300), engine.Canvas()->rect() }) {
            SCOPED_TRACE(QStringLiteral("box at %1,%2, area at %3,%4")
                             .arg(to.x())
                             .arg(to.y())
                             .arg(area.x())
                             .arg(area.y())
                             .toStdString());
            EXPECT_EQ(engine.LineLayer()->LinesIn(area), LinesCrossing(engine, area));
        }
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(engine.Canvas()->grab().toImage().isNull());
}

// Takes the lines painted on it down, in widget coordinates, and nothing
// else.
class TLineRecorder : public QPaintDevice {
public:
    // FSize is declared before FEngine, so it is set before the engine is made. The engine keeps a
    // reference back to this device.
    explicit TLineRecorder(const QSize& size)
        : FSize(size)
        , FEngine(std::make_unique<TEngine>(*this))
    {
    }

    // QPainter draws through this engine, so line calls reach the recorder and all other drawing
    // is dropped.
    QPaintEngine* paintEngine() const override { return FEngine.get(); }

    std::vector<QLine> Lines;

protected:
    // Reports a device of the given pixel size at 96 dots per inch, which QPainter and
    // QWidget::render read.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return FSize.width();
        case PdmHeight:
            return FSize.height();
        case PdmWidthMM:
            // 254 / 960 is 25.4 mm per inch over 96 dots per inch: 960 pixels give 254 mm.
            return FSize.width() * 254 / 960;
        case PdmHeightMM:
            return FSize.height() * 254 / 960;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // With a ratio of 1, this returns the scale factor itself.
            return int(devicePixelRatioFScale());
        default:
            return 96;
        }
    }

private:
    class TEngine : public QPaintEngine {
    public:
        // With all features claimed, QPainter passes calls to the engine instead of emulating them
        // in simpler primitives.
        explicit TEngine(TLineRecorder& device)
            : QPaintEngine(AllFeatures)
            , FDevice(device)
        {
        }
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override { }
        // Pixmaps, such as cached content, are ignored, so only lines are recorded.
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { }
        void drawLines(const QLine* lines, int count) override
        {
            FDevice.Lines.insert(FDevice.Lines.end(), lines, lines + count);
        }
        // Float lines are rounded to whole points, so they can be compared with the integer lines
        // of the relationships.
        void drawLines(const QLineF* lines, int count) override
        {
            for (int i = 0; i < count; ++i)
                FDevice.Lines.push_back(lines[i].toLine());
        }
        Type type() const override { return User; }

    private:
        TLineRecorder& FDevice;
    };

    QSize FSize;
    std::unique_ptr<TEngine> FEngine;
};

// Whether the segment has a point in the rectangle, edges included.
bool RunsThrough(const QLine& line, const QRect& area)
{
    // The float rectangle runs from left to left + width, one pixel past QRect::right().
    const QRectF rect(area.left(), area.top(), area.width(), area.height());
    // An end inside the rectangle is enough. A segment with both ends outside runs through it only
    // if it crosses an edge.
    if (rect.contains(line.p1()) || rect.contains(line.p2()))
        return true;
    const QLineF segment(line);
    const QLineF edges[] = { { rect.topLeft(), rect.topRight() }, { rect.topRight(), rect.bottomRight() },
        { rect.bottomRight(), rect.bottomLeft() }, { rect.bottomLeft(), rect.topLeft() } };
    // Only a crossing within both segments counts; an intersection of the extended lines does not.
    return std::any_of(std::begin(edges), std::end(edges),
        [&](const QLineF& edge) { return segment.intersects(edge, nullptr) == QLineF::BoundedIntersection; });
}

// A paint of part of the canvas draws every line that runs through it and
// none that passes farther than a pen's width away, however far the line
// reaches and whatever its bounds cover: boxes and labels strewn at random,
// areas at random.
TEST_F(DropAndConnectView, PaintingAnAreaDrawsOnlyTheLinesRunningThroughIt)
{
    constexpr int kBoxes = 40;
    constexpr int kRelationships = 600;
    constexpr int kSpread = 3000;
    TQuestionBuilder builder(qtDropAndConnect);
    builder.BoxSize(60, 30).Connector(QStringLiteral("feeds")).Connector(QStringLiteral("drives"), ctDirectional);
    for (int i = 0; i < kBoxes; ++i)
        builder.Box(QStringLiteral("B%1").arg(i), {});
    const std::unique_ptr<TQuestion> question = builder.Build();
    // Four fixed seeds keep the random layouts reproducible between runs.
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        // Returns a value from 0 to limit - 1 taken from the shared generator, so the call order
        // fixes every layout.
        const auto at = [&](int limit) { return int(random() % uint32_t(limit)); };
        TDropAndConnectState state;
        for (int i = 0; i < kBoxes; ++i)
            state.Boxes.push_back({ at(kSpread), at(kSpread) });
        for (int i = 0; i < kRelationships; ++i)
            state.Relationships.push_back(
                { { at(kBoxes), at(kBoxes), at(2), at(2) == 0 }, QPoint(at(kSpread), at(kSpread)) });
        TMemoryStream blob;
        WriteDropAndConnectState(state, blob);
        auto frame = Loaded(*question, &blob);
        TDropAndConnectEngine& engine = Engine(*frame);
        TDiagramLineLayer& layer = *engine.LineLayer();
        // The expected lines are the visible lines' end points, as MyBoundsRect gives them.
        std::vector<QLine> lines;
        for (int i = 0; i < engine.RelationshipCount(); ++i)
            for (const TSimpleLine* line : { &engine.GetRelationship(i).Line1, &engine.GetRelationship(i).Line2 })
                if (line->Visible())
                    lines.push_back(line->MyBoundsRect());
        for (int n = 0; n < 8; ++n) {
            // Areas start anywhere in the 3,000 pixel spread and are 20 to 719 wide and 20 to 519
            // high.
            const QRect area(at(kSpread), at(kSpread), 20 + at(700), 20 + at(500));
            SCOPED_TRACE(QStringLiteral("area %1,%2 %3x%4")
                             .arg(area.x())
                             .arg(area.y())
                             .arg(area.width())
                             .arg(area.height())
                             .toStdString());
            TLineRecorder recorder(layer.size());
            // Rendering the area at its own top left keeps layer coordinates unchanged on the
            // recorder, so recorded lines compare directly with the relationship lines.
            layer.render(&recorder, area.topLeft(), QRegion(area));
            QSet<std::pair<QPoint, QPoint>> drawn;
            for (const QLine& line : recorder.Lines)
                drawn.insert({ line.p1(), line.p2() });
            int through = 0;
            int drawnLines = 0;
            for (const QLine& line : lines) {
                const bool isDrawn = drawn.contains({ line.p1(), line.p2() });
                drawnLines += isDrawn;
                // Every line running through the area must be drawn. A drawn line that does not
                // run through it must at least pass within 5 pixels, a pen's width.
                if (RunsThrough(line, area)) {
                    ++through;
                    EXPECT_TRUE(isDrawn) << "a line through the area is missing";
                } else if (isDrawn) {
                    EXPECT_TRUE(RunsThrough(line, area.adjusted(-5, -5, 5, 5))) << "a line far from the area is drawn";
                }
            }
            // At least one line must run through the area, or the checks above would prove
            // nothing.
            EXPECT_GT(through, 0);
            // Each line once.
            EXPECT_EQ(recorder.Lines.size(), size_t(drawnLines));
        }
    }
}

// A relationship's lines are painted where they run, follow their box and
// go with their relationship; a press on a line acts as one on the canvas.
TEST_F(DropAndConnectView, LinesArePaintedWhereTheyRunAndLetClicksThrough)
{
    const std::unique_ptr<TQuestion> question = Plant().Build();
    auto frame = Loaded(*question);
    TDropAndConnectEngine& engine = Engine(*frame);
    // The label goes to the middle of the visible area so both lines run where the canvas is
    // shown.
    const QSize view = engine.Canvas()->parentWidget()->size();
    engine.AddRelationship(&engine.GetBox(0), &engine.GetBox(2), false, { view.width() / 2, view.height() / 3 }, true,
        &engine.GetConnector(kFeeds));
    const TRelationship& relationship = engine.GetRelationship(0);
    // The midpoint of a line's end points; the painted check looks for black around it.
    const auto middle = [](const TSimpleLine& line) {
        return line.MyBoundsRect().p1() + (line.MyBoundsRect().p2() - line.MyBoundsRect().p1()) / 2;
    };
    const auto painted = [&](const QPoint& point) {
        QCoreApplication::processEvents();
        return BlackAround(*engine.Canvas(), point);
    };
    const QPoint before1 = middle(relationship.Line1);
    const QPoint before2 = middle(relationship.Line2);
    EXPECT_TRUE(painted(before1));
    EXPECT_TRUE(painted(before2));

    // No widget stands on the line: the canvas takes the press.
    EXPECT_EQ(engine.Canvas()->childAt(before1), nullptr);
    engine.SetSelectedRelationship(&engine.GetRelationship(0));
    QTest::mouseClick(engine.Canvas(), Qt::LeftButton, {}, before1);
    EXPECT_EQ(engine.SelectedRelationship(), nullptr);

    // Moving box 2 must move at least one of the two lines. The old midpoint of a moved line must
    // be blank afterwards.
    Drag(engine, &engine.BoxWidget(2), QPoint(10, 10), { QPoint(view.width() / 4, view.height() * 3 / 4) });
    const bool firstMoved = middle(relationship.Line1) != before1;
    ASSERT_TRUE(firstMoved || middle(relationship.Line2) != before2);
    EXPECT_FALSE(painted(firstMoved ? before1 : before2));
    EXPECT_TRUE(painted(middle(relationship.Line1)));
    EXPECT_TRUE(painted(middle(relationship.Line2)));

    const QPoint after1 = middle(relationship.Line1);
    engine.DeleteRelationship(&engine.GetRelationship(0));
    // Deleting the relationship removes both its lines from the layer, and its old place paints
    // blank.
    EXPECT_EQ(engine.LineLayer()->LineCount(), 0);
    EXPECT_FALSE(painted(after1));
}

// Labels lie over the boxes in layers that let the mouse through: a press
// reaching the canvas or a box where a label stands is the label's, and
// drags it.
TEST_F(DropAndConnectView, APressWhereALabelStandsIsTheLabels)
{
    const std::unique_ptr<TQuestion> question = Plant().Build();
    auto frame = Loaded(*question);
    TDropAndConnectEngine& engine = Engine(*frame);
    // The label is placed five pixels inside the valve box.
    const QPoint onValve = engine.GetBox(1).Position() + QPoint(5, 5);
    engine.AddRelationship(&engine.GetBox(0), &engine.GetBox(2), false, onValve, true, &engine.GetConnector(kFeeds));
    engine.AddRelationship(
        &engine.GetBox(3), &engine.GetBox(4), false, { 300, 300 }, true, &engine.GetConnector(kFeeds));
    const QPoint labelPoint = onValve + QPoint(2, 2);
    // childAt finds the valve box at the label point, since label layers let the mouse through to
    // the widgets under them.
    EXPECT_EQ(engine.Canvas()->childAt(labelPoint), &engine.BoxWidget(1));

    // A click on the box where the label lies selects the relationship, not the box.
    QTest::mouseClick(
        &engine.BoxWidget(1), Qt::LeftButton, {}, engine.BoxWidget(1).mapFrom(engine.Canvas(), labelPoint));
    EXPECT_EQ(engine.SelectedRelationship(), &engine.GetRelationship(0));
    EXPECT_EQ(engine.SelectedBox1(), nullptr);
    // (50, 30) is inside the 60 × 40 valve, away from the label, so this click selects the box.
    QTest::mouseClick(&engine.BoxWidget(1), Qt::LeftButton, {}, QPoint(50, 30));
    EXPECT_EQ(engine.SelectedBox1(), &engine.GetBox(1));

    // (302, 302) is on the second label at (300, 300), so a click on the canvas there selects that
    // relationship.
    QTest::mouseClick(engine.Canvas(), Qt::LeftButton, {}, QPoint(302, 302));
    EXPECT_EQ(engine.SelectedRelationship(), &engine.GetRelationship(1));
    const QPoint bold = engine.GetRelationship(1).CaptionLabel.Position();
    // A drag started on the canvas over the label moves the label, here by (100, 50).
    Drag(engine, engine.Canvas(), QPoint(302, 302), { QPoint(402, 352) });
    EXPECT_EQ(engine.GetRelationship(1).CaptionLabel.Position(), bold + QPoint(100, 50));
    // The label has moved away, so the same point is now empty canvas and the selection clears.
    QTest::mouseClick(engine.Canvas(), Qt::LeftButton, {}, QPoint(302, 302));
    EXPECT_EQ(engine.SelectedRelationship(), nullptr);
}

// A right relationship naming a box or connector beyond the first 1,000
// cannot be drawn on the canvas, so the score leaves it out as the view and
// the printout do: an answer holding every other right one scores full.
TEST_F(DropAndConnectView, RightRelationshipsBeyondTheBoxLimitAreLeftOutOfTheScore)
{
    constexpr int kObjects = 1200;
    const struct {
        const char* name;
        // The answer relationship that names a box or connector past the limit of shown ones.
        TRelationshipRecord beyond;
    } rows[] = {
        { "to box 1,001", { 0, 1000, kFeeds, true } },
        { "from box 1,200", { kObjects - 1, 1, kFeeds, false } },
        { "by connector 1,001", { 0, 2, 1000, true } },
    };
    const auto frame = MakeFrame<TDropAndConnectViewFrame>();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TQuestionBuilder builder(qtDropAndConnect);
        builder.Complexity(5).BoxSize(10, 10);
        // 1,200 connectors and 1,200 boxes, so both kinds of index can fall past the limit.
        for (int i = 0; i < kObjects; ++i)
            builder.Connector(QStringLiteral("C%1").arg(i));
        for (int i = 0; i < kObjects; ++i)
            builder.Box(QStringLiteral("B%1").arg(i), DefaultBoxPosition(i, 10, 10));
        // Arguments are the first box, second box, connector, direction and label position. The
        // middle relationship is the one past the limit.
        const std::unique_ptr<TQuestion> question
            = builder.Relationship(0, 1, kFeeds, true, { 20, 100 })
                  .Relationship(row.beyond.Box1, row.beyond.Box2, row.beyond.Connector, row.beyond.Direct, { 60, 100 })
                  .Relationship(2, 3, kFeeds, true, { 100, 100 })
                  .Build();
        frame->LoadObject(question.get(), QStringLiteral("1"), QString(), nullptr, true, false);
        TDropAndConnectEngine& engine = Engine(*frame);
        // Only the boxes up to the limit are created.
        ASSERT_EQ(engine.BoxCount(), int(kMaxDiagramBoxes));
        engine.AddRelationship(&engine.GetBox(0), &engine.GetBox(1), false, { 20, 100 }, true, &engine.GetConnector(0));
        // At complexity 5, one of the two countable right relationships gives 2, and both give the
        // full 5: the one past the limit is not required.
        EXPECT_EQ(frame->UserScore(), 2);
        engine.AddRelationship(
            &engine.GetBox(2), &engine.GetBox(3), false, { 100, 100 }, true, &engine.GetConnector(0));
        EXPECT_EQ(frame->UserScore(), 5);
    }
}

// A saved answer is read as far as the fields its layout names, whatever
// follows them: it loads, scores and shows in the review as without them.
TEST_F(DropAndConnectView, ASavedAnswerWithBytesAfterItsLastFieldIsRead)
{
    const std::unique_ptr<TQuestion> question = Plant().Build();
    TDropAndConnectState state;
    for (int i = 0; i < 5; ++i)
        state.Boxes.push_back(DefaultBoxPosition(i, 60, 40) + QPoint(0, 20));
    state.Relationships = { { { 1, 0, kFeeds, true }, { 115, 18 } }, { { 4, 0, kDrives, true }, { 230, 70 } } };
    state.SelectedRelationship = 0;
    state.WasActivity = true;
    TMemoryStream exact;
    WriteDropAndConnectState(state, exact);
    // Nine extra bytes follow the exactly written state.
    TMemoryStream trailing(exact.Bytes() + QByteArray("\x05\0\0\0\x50\0\0\0\x01", 9));

    // Gathers everything a reader of the blob produces: relationships, a box position, activity,
    // the selected relationship's first box, score, review text and the printed answer picture.
    const auto answer = [&](TStream& blob) {
        auto frame = Loaded(*question, &blob);
        const TDropAndConnectEngine& engine = Engine(*frame);
        TRichView printView;
        TDropAndConnectPrinter printer(dynamic_cast<TDropAndConnectQuestion&>(*question), printView);
        return std::tuple(Relationships(engine), engine.GetBox(4).Position(), engine.WasActivity(),
            IndexOf(engine.SelectedRelationship() ? engine.SelectedRelationship()->Box1 : nullptr), frame->UserScore(),
            frame->ReviewString(), printer.AnswerPicture(&blob));
    };
    const auto read = answer(trailing);
    EXPECT_EQ(
        std::get<0>(read), (std::vector<TRelationshipRecord> { { 1, 0, kFeeds, true }, { 4, 0, kDrives, true } }));
    EXPECT_EQ(std::get<1>(read), DefaultBoxPosition(4, 60, 40) + QPoint(0, 20));
    EXPECT_TRUE(std::get<2>(read));
    // Selected relationship 0 runs from box 1, so its first box index is 1.
    EXPECT_EQ(std::get<3>(read), 1);
    // Box 1 to box 0 by feeds matches the undirected answer relationship, and motor to pump by
    // drives matches the other, so the score is the full 3.
    EXPECT_EQ(std::get<4>(read), 3);
    EXPECT_EQ(std::get<5>(read), QStringLiteral("Drop and Connect"));
    // The stream with extra bytes must give exactly what the exact stream gives, down to the
    // printed picture.
    EXPECT_EQ(read, answer(exact));
}

TEST_F(DropAndConnectView, Screenshot)
{
    // Without the folder variable there is nowhere to save, so the test is skipped.
    if (qEnvironmentVariableIsEmpty("QOR_SCREENSHOT_DIR"))
        GTEST_SKIP() << "QOR_SCREENSHOT_DIR is not set";
    const QDir folder(qEnvironmentVariable("QOR_SCREENSHOT_DIR"));
    QDir().mkpath(folder.path());
    const std::unique_ptr<TQuestion> question = Plant().Build();
    auto frame = Loaded(*question);
    TDropAndConnectEngine& engine = Engine(*frame);
    Drag(engine, &engine.BoxWidget(1), QPoint(10, 10), { QPoint(260, 15) });
    Drag(engine, &engine.BoxWidget(4), QPoint(10, 10), { QPoint(330, 200) });
    Connect(*frame, 0, 1, kFeeds);
    Connect(*frame, 4, 0, kDrives);
    Connect(*frame, 2, 4, kOneToMany);
    QWidget* label = &engine.LabelWidget(1);
    const QPoint end(label->width() - 2, label->height() - 2);
    // Right-clicking near the label's far corner opens the relationship menu there.
    QTest::mousePress(label, Qt::RightButton, {}, end);
    QTest::mouseRelease(label, Qt::RightButton, {}, end);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame->window()));
    QImage shot = frame->window()->grab().toImage();
    QPainter painter(&shot);
    QMenu* menu = frame->RelationshipPopupMenu;
    // The popup is a separate window and is not part of the window grab, so its own grab is
    // painted at its position.
    painter.drawPixmap(frame->window()->mapFromGlobal(menu->pos()), menu->grab());
    painter.end();
    EXPECT_TRUE(shot.save(folder.filePath(QStringLiteral("drop-and-connect-canvas.png"))));
    menu->close();
    // The second shot shows the review with the answer picture.
    frame->SetAnswerIsVisible(true);
    EXPECT_TRUE(frame->window()->grab().save(folder.filePath(QStringLiteral("drop-and-connect-review.png"))));
}

} // namespace
