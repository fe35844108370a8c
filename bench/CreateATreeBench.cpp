#include "bench/BenchSupport.h"
#include "examdoc/TreeQuestionState.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/ExamDataBuilder.h"
#include "views/CreateATreeAnswerFrameUnit.h"
#include "views/CreateATreeViewFrameUnit.h"
#include "views/ExamStyleSheet.h"

#include <QAction>
#include <QApplication>
#include <QScrollBar>
#include <QStringList>
#include <QTest>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kTopLevelNodes = 20;
constexpr int kChildrenEach = 9;
constexpr int kStructureNodes = kTopLevelNodes * (kChildrenEach + 1);
constexpr int kItems = 300;
constexpr int kListItems = 500;

const QStringList kWords { QStringLiteral("the"), QStringLiteral("router"), QStringLiteral("forwards"),
    QStringLiteral("packets"), QStringLiteral("between"), QStringLiteral("a"), QStringLiteral("branch"),
    QStringLiteral("office"), QStringLiteral("and"), QStringLiteral("its"), QStringLiteral("regional"),
    QStringLiteral("hub"), QStringLiteral("over"), QStringLiteral("leased"), QStringLiteral("lines") };

// 2 to 24 words, so that some captions wrap over several lines.
QString Caption(int number)
{
    const int count = 2 + number * 7 % 23;
    QStringList words;
    for (int i = 0; i < count; ++i)
        words.append(kWords[(number * 5 + i * 3) % kWords.size()]);
    return words.join(QLatin1Char(' '));
}

// 20 branches of a structure node and 9 children; 300 items, each
// belonging under one node, so that the right answer has 500 rows.
std::unique_ptr<TQuestion> LargeTree()
{
    TQuestionBuilder builder(qtCreateTree);
    builder.Complexity(5).Titles(QStringLiteral("Devices"), QStringLiteral("Network"));
    for (int branch = 0; branch < kTopLevelNodes; ++branch) {
        const int parent = branch * (kChildrenEach + 1);
        builder.Node(Caption(parent), -1, true, 6);
        for (int child = 1; child <= kChildrenEach; ++child)
            builder.Node(Caption(parent + child), parent, true, child % 6);
    }
    for (int item = 0; item < kItems; ++item)
        builder.Item(Caption(kStructureNodes + item), item * 7 % kStructureNodes);
    return builder.Build();
}

// 500 items, to be put in reverse order.
std::unique_ptr<TQuestion> LongList()
{
    TQuestionBuilder builder(qtBuildListAndReorder);
    builder.Complexity(5).Titles(QStringLiteral("Steps"), QStringLiteral("Steps"));
    TIntArray order;
    for (int item = 0; item < kListItems; ++item) {
        builder.Item(Caption(item));
        order.insert(order.begin(), item);
    }
    return builder.Order(order).ReorderOnly().Build();
}

// The sizes the scaling benchmarks compare, and the chain whose picture
// once took gigabytes.
constexpr int kFewer = 1000;
constexpr int kMore = 10000;
constexpr int kReportedChain = 2000;

// A list of that many items to build; the right order is the given one.
std::unique_ptr<TQuestion> ListOf(int items)
{
    TQuestionBuilder builder(qtBuildListAndReorder);
    builder.Complexity(5).Titles(QStringLiteral("Steps"), QStringLiteral("Your steps"));
    TIntArray order;
    for (int item = 0; item < items; ++item) {
        builder.Item(Caption(item));
        order.push_back(item);
    }
    return builder.Order(order).Build();
}

// One item for every hundred nodes of a chain, each belonging a hundred
// nodes further down.
int ChainItems(int depth)
{
    return depth / 100;
}

int ChainNodeOf(int item)
{
    return item * 100 + 99;
}

// Structure nodes each under the one before, and items along the chain.
std::unique_ptr<TQuestion> ChainOf(int depth)
{
    TQuestionBuilder builder(qtCreateTree);
    builder.Complexity(5).Titles(QStringLiteral("Parts"), QStringLiteral("Assembly"));
    for (int node = 0; node < depth; ++node)
        builder.Node(Caption(node), node - 1, true, node % 8);
    for (int item = 0; item < ChainItems(depth); ++item)
        builder.Item(Caption(depth + item), ChainNodeOf(item));
    return builder.Build();
}

// Branches of ten structure nodes, as many nodes as items.
std::unique_ptr<TQuestion> WideTreeOf(int size)
{
    TQuestionBuilder builder(qtCreateTree);
    builder.Complexity(5).Titles(QStringLiteral("Devices"), QStringLiteral("Network"));
    for (int node = 0; node < size; ++node)
        builder.Node(Caption(node), node % 10 == 0 ? -1 : node - node % 10, true, node % 8);
    for (int item = 0; item < size; ++item)
        builder.Item(Caption(size + item), item * 7 % size);
    return builder.Build();
}

// A saved state that names every entry given.
TMemoryStream SavedState(TTreeAnswerLayout layout, const TIntArray& entries, int32_t targetFocus)
{
    TMemoryStream blob;
    WriteTreeAnswerState(layout, { entries, {}, targetFocus, 0, true }, blob);
    return blob;
}

// The store, the exam's sheet and the view in a host of a common size.
struct TBenchHost
{
    TClientStoreFixture Store;
    TRVStyle Sheet = ExamStyleSheet();
    QWidget Host;
    std::unique_ptr<TCreateATreeViewFrame> Frame;

    TBenchHost()
    {
        Frame = CreateViewFrame<TCreateATreeViewFrame>(&Host);
        Frame->SetStyle(&Sheet);
        Host.resize(1024, 768);
        Host.show();
        Frame->setGeometry(Host.rect());
        Frame->show();
        QCoreApplication::processEvents();
    }

    void Load(TQuestion& question)
    {
        Frame->LoadObject(&question, QStringLiteral("1"), QString(), nullptr, true, false);
        QCoreApplication::processEvents();
    }

    TCreateATreeAnswerFrame& Tree() const { return *Frame->TreeFrame(); }
};

// The centre of a node's caption in the host, the tree scrolled to its top.
QPoint HostPoint(TBenchHost& host, TCustomTreeViewEx& tree, PVirtualNode node)
{
    return tree.viewport()->mapTo(&host.Host, tree.TextRect(node).center());
}

// A drag with the trees' own mouse handling, from one node onto another.
void Drag(TBenchHost& host, TCustomTreeViewEx& from, PVirtualNode node, TCustomTreeViewEx& to, PVirtualNode onto)
{
    QWindow* window = host.Host.windowHandle();
    const QPoint start = HostPoint(host, from, node);
    const QPoint end = HostPoint(host, to, onto);
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    QTest::mouseMove(window, start + QPoint(0, 20));
    QTest::mouseMove(window, end);
    QTest::mouseRelease(window, Qt::LeftButton, {}, end);
}

// The question into the view: both trees and the right answer's picture in
// the review box, and the paint that follows.
void BM_LoadCreateTree(benchmark::State& state)
{
    TBenchHost host;
    const std::unique_ptr<TQuestion> question = LargeTree();
    MeasureSteps(state, host.Host, [&](int) { host.Load(*question); });
    state.counters["rows"] = host.Tree().TargetTree->TotalCount() + host.Tree().SourceTree->TotalCount();
}

// Move and Remove clicked in turn, each click one step: Move places the
// first choice under the node targetOf gives for the step, Remove takes it
// back to the end of the choices.
void ClickMoveAndRemove(benchmark::State& state, TBenchHost& host, int choices,
    const std::function<PVirtualNode(TCreateATreeAnswerFrame&, int)>& targetOf)
{
    TCreateATreeAnswerFrame& tree = host.Tree();
    int missed = 0;
    MeasureSteps(
        state, host.Host,
        [&](int step) {
            if (step % 2 == 0)
                tree.acMove->trigger();
            else
                tree.acRemove->trigger();
            missed += tree.SourceTree->RootNodeCount() != (step % 2 == 0 ? choices - 1 : choices);
        },
        [&](int step) {
            if (step % 2 != 0)
                return;
            tree.SourceTree->SetFocusedNode(tree.SourceTree->GetFirst());
            tree.TargetTree->SetFocusedNode(targetOf(tree, step));
        });
    if (missed > 0)
        state.SkipWithError("the buttons did not move the choice");
}

void BM_MoveAndRemove(benchmark::State& state)
{
    TBenchHost host;
    const std::unique_ptr<TQuestion> question = LargeTree();
    host.Load(*question);
    ClickMoveAndRemove(state, host, kItems, [](TCreateATreeAnswerFrame& tree, int step) {
        return tree.TargetTree->GetNodeAtIndex(step / 2 % kStructureNodes);
    });
}

void BM_DropOntoTree(benchmark::State& state)
{
    TBenchHost host;
    const std::unique_ptr<TQuestion> question = LargeTree();
    host.Load(*question);
    TCreateATreeAnswerFrame& tree = host.Tree();
    TTreeViewEx& target = *tree.TargetTree;
    TTreeViewEx& source = *tree.SourceTree;
    int missed = 0;
    MeasureSteps(
        state, host.Host,
        [&](int) {
            Drag(host, source, source.GetFirst(), target, target.GetFirst());
            missed += source.TotalCount() != kItems - 1;
        },
        [&](int step) {
            if (step > 0)
                tree.acRemove->trigger();
            target.verticalScrollBar()->setValue(0);
            source.verticalScrollBar()->setValue(0);
        });
    if (missed > 0)
        state.SkipWithError("the drop did not place the choice");
}

// In a reorder-only list of 500, the second item dragged onto the first.
void BM_ReorderDrag(benchmark::State& state)
{
    TBenchHost host;
    const std::unique_ptr<TQuestion> question = LongList();
    host.Load(*question);
    TTreeViewEx& list = *host.Tree().SourceTree;
    int missed = 0;
    MeasureSteps(
        state, host.Host,
        [&](int) {
            const PVirtualNode second = list.GetFirst()->NextSibling();
            const QString moved = second->Data.Caption;
            Drag(host, list, second, list, list.GetFirst());
            missed += list.GetFirst()->Data.Caption != moved;
        },
        [&](int) { list.verticalScrollBar()->setValue(0); });
    if (missed > 0)
        state.SkipWithError("the drag did not reorder the list");
}

// The right answer of 500 rows drawn for the review box.
void BM_AnswerPicture(benchmark::State& state)
{
    TBenchHost host;
    const std::unique_ptr<TQuestion> question = LargeTree();
    host.Load(*question);
    int height = 0;
    MeasureSteps(state, host.Host, [&](int) { height = host.Tree().CreateAnswerPicture().height(); });
    state.counters["height"] = height;
}

// A list question of 1,000 or 10,000 items into the view, with the review
// box and its answer picture.
void BM_LoadListOf(benchmark::State& state)
{
    TBenchHost host;
    const std::unique_ptr<TQuestion> question = ListOf(int(state.range(0)));
    MeasureSteps(state, host.Host, [&](int) { host.Load(*question); });
    ReportGrowth(state, "list", kFewer, kMore);
}

// A chain of structure nodes 1,000, 2,000 or 10,000 deep into the view.
void BM_LoadChainOf(benchmark::State& state)
{
    TBenchHost host;
    const std::unique_ptr<TQuestion> question = ChainOf(int(state.range(0)));
    MeasureSteps(state, host.Host, [&](int) { host.Load(*question); });
    state.counters["picture_rows"] = host.Tree().TargetTree->TotalCount();
    ReportGrowth(state, "chain", kFewer, kMore);
}

// Coming back to the question, each step: the state saved when it was left,
// then the question loaded again with it; cameBack tells whether the load
// brought the answer back.
void ComeBackTo(benchmark::State& state, TBenchHost& host, TQuestion& question, TMemoryStream& blob,
    const std::function<bool()>& cameBack)
{
    host.Frame->LoadObject(&question, QStringLiteral("1"), QString(), &blob, true, false);
    int missed = 0;
    MeasureSteps(state, host.Host, [&](int) {
        TMemoryStream saved;
        host.Frame->SaveState(&saved);
        host.Frame->LoadObject(&question, QStringLiteral("1"), QString(), &saved, true, false);
        missed += !cameBack();
    });
    if (missed > 0)
        state.SkipWithError("the state did not bring the answer back");
}

// Coming back to a built list with every item placed.
void BM_PreviousInList(benchmark::State& state)
{
    TBenchHost host;
    const int items = int(state.range(0));
    const std::unique_ptr<TQuestion> question = ListOf(items);
    TIntArray reversed;
    for (int item = items - 1; item >= 0; --item)
        reversed.push_back(item);
    TMemoryStream blob = SavedState(TTreeAnswerLayout::BuildList, reversed, items - 1);
    ComeBackTo(state, host, *question, blob, [&] { return host.Tree().TargetTree->RootNodeCount() == items; });
    ReportGrowth(state, "previous list", kFewer, kMore);
}

// Coming back to a chain with its items placed along it.
void BM_PreviousInChain(benchmark::State& state)
{
    TBenchHost host;
    const int depth = int(state.range(0));
    const std::unique_ptr<TQuestion> question = ChainOf(depth);
    TIntArray placed;
    for (int item = 0; item < ChainItems(depth); ++item)
        placed.push_back(ChainNodeOf(item));
    // The focus on the last node of the traversal order.
    TMemoryStream blob = SavedState(TTreeAnswerLayout::SingleInstance, placed, depth + ChainItems(depth) - 1);
    ComeBackTo(state, host, *question, blob, [&] { return host.Tree().SourceTree->TotalCount() == 0; });
    ReportGrowth(state, "previous chain", kFewer, kMore);
}

// Move and Remove clicked in turn in a tree of 1,000 or 10,000 structure
// nodes and as many choices.
void BM_MoveAndRemoveAmong(benchmark::State& state)
{
    TBenchHost host;
    const int size = int(state.range(0));
    const std::unique_ptr<TQuestion> question = WideTreeOf(size);
    host.Load(*question);
    ClickMoveAndRemove(
        state, host, size, [](TCreateATreeAnswerFrame& tree, int) { return tree.TargetTree->GetFirst(); });
    ReportGrowth(state, "move and remove", kFewer, kMore);
}

// The right answer of a tree of 1,000 or 10,000 nodes and items: too tall
// for a picture, which is found out without drawing it.
void BM_AnswerPictureOf(benchmark::State& state)
{
    TBenchHost host;
    const std::unique_ptr<TQuestion> question = WideTreeOf(int(state.range(0)));
    host.Load(*question);
    int height = 0;
    MeasureSteps(state, host.Host, [&](int) { height = host.Tree().CreateAnswerPicture().height(); });
    state.counters["height"] = height;
    ReportGrowth(state, "answer picture", kFewer, kMore);
}

BENCHMARK(BM_LoadCreateTree)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MoveAndRemove)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_DropOntoTree)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReorderDrag)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_AnswerPicture)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LoadListOf)->Arg(kFewer)->Arg(kMore)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadChainOf)->Arg(kFewer)->Arg(kReportedChain)->Arg(kMore)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviousInList)->Arg(kFewer)->Arg(kMore)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviousInChain)->Arg(kFewer)->Arg(kMore)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveAndRemoveAmong)->Arg(kFewer)->Arg(kMore)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnswerPictureOf)->Arg(kFewer)->Arg(kMore)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
