/*
 * Times DrawDiagramBitmap on a fixed diagram. TDiagram builds its connectors, 40 boxes and 80
 * relationships once, and each iteration draws the whole picture again from them.
 */
#include "examdoc/QorDragObject.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kBoxes = 40;
constexpr int kRelationships = 80;
constexpr int kBoxWidth = 90;
constexpr int kBoxHeight = 70;

// 40 boxes on the default grid, spread apart for their labels, and 80
// relationships between neighbours and across the diagram, of every kind.
struct TDiagram {
    TConnectorList Connectors;
    std::vector<TBoxInfo> Boxes;
    std::vector<TRelationshipInfo> Relationships;

    TDiagram()
    {
        const QString captions[] = { QStringLiteral("feeds"), QStringLiteral("is part of"), QString(),
            QStringLiteral("shares a wall with"), QString() };
        // Connectors are pushed in type order, and each takes its caption from the captions array
        // indexed by the type's value.
        for (int type = ctNotDirectional; type <= ctManyToMany; ++type) {
            auto connector = std::make_unique<TConnector>();
            connector->SetCaption(captions[type]);
            connector->SetConnectorType(TConnectorType(type));
            Connectors.push_back(std::move(connector));
        }
        for (int i = 0; i < kBoxes; ++i) {
            const QPoint position = DefaultBoxPosition(i, kBoxWidth, kBoxHeight);
            // The default grid positions are doubled, which pushes the boxes apart to make room
            // for labels.
            Boxes.push_back({ QStringLiteral("Station %1 of the eastern line").arg(i), position.x() * 2,
                position.y() * 2, kBoxWidth, kBoxHeight, 0 });
        }
        for (int i = 0; i < kRelationships; ++i) {
            TRelationshipInfo info;
            info.Box1Index = i % kBoxes;
            // The multiplier 7 joins boxes across the grid as well as near it; for example, i=3
            // joins box 3 to box 22, and i=39 joins box 39 to box 34.
            info.Box2Index = (i * 7 + 1) % kBoxes;
            info.ConnectorIndex = i % int(Connectors.size());
            info.Direct = i % 2 == 0;
            const TBoxInfo& box1 = Boxes[size_t(info.Box1Index)];
            const TBoxInfo& box2 = Boxes[size_t(info.Box2Index)];
            // The label sits right of the midpoint of the two box origins and below the box row;
            // for boxes at x 0 and 200, X is 120.
            info.X = (box1.X + box2.X) / 2 + 20;
            info.Y = (box1.Y + box2.Y) / 2 + kBoxHeight + 10;
            Relationships.push_back(info);
        }
    }
};

void BM_DrawDiagramBitmap(benchmark::State& state)
{
    const TDiagram diagram;
    for (auto _ : state) {
        const QImage picture = DrawDiagramBitmap(diagram.Connectors, diagram.Boxes, diagram.Relationships);
        // Passing the pixels to DoNotOptimize keeps the drawing from being discarded.
        benchmark::DoNotOptimize(picture.constBits());
    }
}

} // namespace

BENCHMARK(BM_DrawDiagramBitmap)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
