#include "foundation/TreeViewEx.h"

#include <QApplication>
#include <QScrollBar>
#include <QStringList>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kTopLevelNodes = 100;
constexpr int kChildrenEach = 9;

const QStringList kWords { QStringLiteral("the"), QStringLiteral("river"), QStringLiteral("carries"),
    QStringLiteral("sediment"), QStringLiteral("towards"), QStringLiteral("a"), QStringLiteral("broad"),
    QStringLiteral("estuary"), QStringLiteral("where"), QStringLiteral("tides"), QStringLiteral("sort"),
    QStringLiteral("it"), QStringLiteral("into"), QStringLiteral("banks"), QStringLiteral("of"),
    QStringLiteral("sand"), QStringLiteral("and"), QStringLiteral("mud") };

// 5 to 40 words, varying from node to node.
QString Caption(int node)
{
    const int count = 5 + node * 7 % 36;
    QStringList words;
    for (int i = 0; i < count; ++i)
        words.append(kWords[(node * 5 + i * 3) % kWords.size()]);
    return words.join(QLatin1Char(' '));
}

// 1,000 nodes: 100 branches of 10, every other branch collapsed.
std::unique_ptr<TTreeViewEx> BenchTree()
{
    auto tree = std::make_unique<TTreeViewEx>();
    tree->resize(420, 800);
    tree->SetAllowUpdateHeight(false);
    tree->BeginUpdate();
    int number = 0;
    for (int branch = 0; branch < kTopLevelNodes; ++branch) {
        PVirtualNode parent = tree->AddNewNode(nullptr, amAddChildLast, Caption(number++), -1, true, true, 0, false);
        for (int child = 0; child < kChildrenEach; ++child)
            tree->AddNewNode(parent, amAddChildLast, Caption(number++), -1, false, false, 0, branch % 2 == 0);
    }
    tree->EndUpdate();
    tree->SetAllowUpdateHeight(true);
    return tree;
}

// Every caption measured for the first time.
void BM_UpdateAllNodeHeight(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = BenchTree();
        state.ResumeTiming();
        tree->UpdateAllNodeHeight();
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
}

// Again with nothing changed, as after an expand or a collapse.
void BM_UpdateAllNodeHeightAgain(benchmark::State& state)
{
    auto tree = BenchTree();
    tree->UpdateAllNodeHeight();
    for (auto _ : state)
        tree->UpdateAllNodeHeight();
}

// The whole viewport of a shown tree painted, with a focused row, halfway
// down the content.
void BM_PaintViewport(benchmark::State& state)
{
    auto tree = BenchTree();
    tree->show();
    tree->UpdateAllNodeHeight();
    QCoreApplication::processEvents();
    if (!tree->windowHandle() || !tree->windowHandle()->isExposed()) {
        state.SkipWithError("the tree was not exposed");
        return;
    }
    tree->setFocus();
    tree->verticalScrollBar()->setValue(tree->verticalScrollBar()->maximum() / 2);
    tree->SetFocusedNode(tree->GetNodeAt(QPoint(10, 100)));
    QCoreApplication::processEvents();
    for (auto _ : state)
        tree->viewport()->repaint();
    state.counters["rows"] = double(tree->VisibleNodes().size());
}

BENCHMARK(BM_UpdateAllNodeHeight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateAllNodeHeightAgain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintViewport)->Unit(benchmark::kMillisecond);

} // namespace
