// A drop-and-connect saved state as the view and the printouts take it from
// the candidate's answers: the first two bytes are the question's box count
// (little-endian, so that it reaches past the boxes a canvas shows), the
// next two its box width and height (signed, as exam data may give them),
// the rest the blob. A blob that reads writes bytes that read back the same;
// its relationships, indexes as stored, score within the complexity level,
// all of it against themselves once every one names a connector; and its
// diagrams, positions and indexes as stored (the correct one with only some
// labels placed), come out within the picture limits or not at all.

#include "examdoc/DropAndConnectState.h"
#include "examdoc/QorDragObject.h"
#include "foundation/QorStream.h"
#include "fuzz/FuzzGuiApplication.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace {

constexpr int32_t kLevel = 1000;

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void CheckPicture(const QImage& picture)
{
    Check(picture.isNull()
        || (picture.width() <= 8192 && picture.height() <= 8192
            && int64_t(picture.width()) * picture.height() <= 16 * 1024 * 1024));
}

// One connector of each direction kind and one named by its type.
TConnectorList Connectors()
{
    TConnectorList connectors;
    for (const auto& [caption, type] : { std::pair(QStringLiteral("drives"), ctDirectional),
             std::pair(QStringLiteral("touches"), ctNotDirectional), std::pair(QString(), ctOneToMany) }) {
        auto connector = std::make_unique<TConnector>();
        connector->Index = int32_t(connectors.size());
        connector->SetCaption(caption);
        connector->SetConnectorType(type);
        connectors.push_back(std::move(connector));
    }
    return connectors;
}

QByteArray Written(const TDropAndConnectState& state)
{
    TMemoryStream stream;
    WriteDropAndConnectState(state, stream);
    return stream.Bytes();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kHeader = 4;
    if (size < kHeader)
        return 0;
    const size_t boxCount = data[0] | size_t(data[1]) << 8;
    const int32_t boxWidth = int8_t(data[2]) * 8;
    const int32_t boxHeight = int8_t(data[3]) * 4;
    TMemoryStream stream(QByteArray(reinterpret_cast<const char*>(data) + kHeader, qsizetype(size - kHeader)));
    const std::optional<TDropAndConnectState> state = ReadDropAndConnectState(stream, boxCount);
    if (!state)
        return 0;
    Check(state->Boxes.size() == boxCount);
    const QByteArray written = Written(*state);
    Check(written.size() == qsizetype(8 * boxCount + 21 * state->Relationships.size() + 17));
    TMemoryStream again(written);
    Check(ReadDropAndConnectState(again, boxCount) == state);

    static const TConnectorList connectors = Connectors();
    std::vector<bool> directions;
    for (const std::unique_ptr<TConnector>& connector : connectors)
        directions.push_back(connector->HasDirection());
    std::vector<TRelationshipRecord> records;
    std::vector<TRelationshipRecord> named;
    std::vector<TRelationshipInfo> relationships;
    TDiagramPositions positions { state->Boxes, {} };
    for (const TDiagramRelationship& relationship : state->Relationships) {
        const TRelationshipRecord& record = relationship.Record;
        records.push_back(record);
        if (record.Connector >= 0 && size_t(record.Connector) < connectors.size())
            named.push_back(record);
        // The layout of a correct answer may place only some labels.
        if (positions.Labels.size() < state->Relationships.size() / 2)
            positions.Labels.push_back(relationship.Label);
        relationships.push_back({ record.Box1, record.Box2, record.Connector, record.Direct, false,
            relationship.Label.x(), relationship.Label.y(), {}, 0 });
    }
    const int32_t score = DropAndConnectScore(records, records, directions, kLevel);
    Check(score >= 0 && score <= kLevel);
    Check(DropAndConnectScore(named, named, directions, kLevel) == kLevel);

    QStringList captions;
    std::vector<TBoxInfo> boxes;
    for (size_t i = 0; i < boxCount; ++i) {
        captions.append(QStringLiteral("Box %1").arg(i));
        boxes.push_back({ captions.back(), state->Boxes[i].x(), state->Boxes[i].y(), BoxSideInRange(boxWidth),
            BoxSideInRange(boxHeight), 0 });
    }
    CheckPicture(DrawDiagramBitmap(connectors, boxes, relationships));
    CheckPicture(CorrectDiagramPicture(connectors, captions, boxWidth, boxHeight, records, positions));
    return 0;
}
