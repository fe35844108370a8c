#include "bench/BenchSupport.h"
#include "foundation/TreeViewEx.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int kTopLevelNodes = 100;
constexpr int kChildrenEach = 9;
// The toggle benchmarks' trees: 10,000 nodes.
constexpr int kLargeTopLevelNodes = 1000;
constexpr QSize kTreeSize(420, 800);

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

// Branches of 10 nodes, every other branch collapsed: 1,000 nodes unless
// told otherwise.
std::unique_ptr<TTreeViewEx> BenchTree(int topLevelNodes = kTopLevelNodes)
{
    auto tree = std::make_unique<TTreeViewEx>();
    tree->resize(kTreeSize);
    tree->SetAllowUpdateHeight(false);
    tree->BeginUpdate();
    int number = 0;
    for (int branch = 0; branch < topLevelNodes; ++branch) {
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

// The stock delegate wrapping its text to the width the tree view gives the
// item; the stock view asks for sizes without a width.
class TWrappingDelegate : public QStyledItemDelegate
{
public:
    explicit TWrappingDelegate(QTreeView* view)
        : QStyledItemDelegate(view)
        , FView(view)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        int depth = FView->rootIsDecorated() ? 1 : 0;
        for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
            ++depth;
        QStyleOptionViewItem wrapped(option);
        wrapped.rect = QRect(0, 0, std::max(FView->columnWidth(0) - depth * FView->indentation(), 1), 1);
        return QStyledItemDelegate::sizeHint(wrapped, index);
    }

private:
    QTreeView* FView;
};

// The same branches in a stock tree view whose delegate wraps the captions,
// in the same font and width.
std::unique_ptr<QTreeView> StockTree(QStandardItemModel& model, const QFont& font)
{
    int number = 0;
    for (int branch = 0; branch < kLargeTopLevelNodes; ++branch) {
        auto* parent = new QStandardItem(Caption(number++));
        for (int child = 0; child < kChildrenEach; ++child)
            parent->appendRow(new QStandardItem(Caption(number++)));
        model.appendRow(parent);
    }
    auto tree = std::make_unique<QTreeView>();
    tree->setFont(font);
    tree->setItemDelegate(new TWrappingDelegate(tree.get()));
    tree->setWordWrap(true);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree->header()->hide();
    tree->header()->setStretchLastSection(true);
    tree->setModel(&model);
    for (int branch = 0; branch < kLargeTopLevelNodes; branch += 2)
        tree->setExpanded(model.index(branch, 0), true);
    tree->resize(kTreeSize);
    return tree;
}

// The branch halfway down, collapsed and expanded in turn, with the
// repainting the toggle causes, in a shown tree of 10,000 nodes.
void BM_ToggleBranch(benchmark::State& state)
{
    auto tree = BenchTree(kLargeTopLevelNodes);
    tree->show();
    tree->UpdateAllNodeHeight();
    QCoreApplication::processEvents();
    PVirtualNode branch = tree->GetFirst();
    for (int i = 0; i < kLargeTopLevelNodes / 2; ++i)
        branch = branch->NextSibling();
    tree->ScrollIntoView(branch);
    QCoreApplication::processEvents();
    state.counters["rows"] = double(tree->VisibleNodes().size());
    MeasureSteps(state, *tree, [&](int) { tree->SetExpanded(branch, !branch->Expanded()); });
}

// The same toggle in the stock tree view, for comparison.
void BM_ToggleBranchStock(benchmark::State& state)
{
    QStandardItemModel model;
    auto tree = StockTree(model, TTreeViewEx().font());
    tree->show();
    QCoreApplication::processEvents();
    const QModelIndex branch = model.index(kLargeTopLevelNodes / 2, 0);
    tree->scrollTo(branch, QAbstractItemView::PositionAtTop);
    QCoreApplication::processEvents();
    MeasureSteps(state, *tree, [&](int) { tree->setExpanded(branch, !tree->isExpanded(branch)); });
}

BENCHMARK(BM_UpdateAllNodeHeight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateAllNodeHeightAgain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintViewport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToggleBranch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToggleBranchStock)->Unit(benchmark::kMillisecond);

} // namespace
