// One question record as the exam window reads it: type byte, class, object,
// type, record. A record that reads must also decode, its correct answer
// (drop and connect, the tree questions) score within the complexity level,
// all of it where it names what the question holds, skip to where it was
// read, and write bytes that read back to the same bytes again (the first
// write may differ from the input: Booleans, ANSI strings and negative
// lengths come out in the writer's form).

#include "examdoc/DropAndConnectState.h"
#include "examdoc/QorDragObject.h"
#include "examdoc/QorQuestion.h"
#include "examdoc/TreeQuestionState.h"
#include "foundation/QorStream.h"
#include "platform/Exceptions.h"

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

constexpr int32_t kLevel = 1000;

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Every typed view of the blocks; a question that was read decodes whole.
void DecodeAll(TQuestion& question)
{
    question.GetExhibits();
    question.GetTextBlocks();
    switch (question.QuestionType()) {
    case qtMultipleChoiceSingle:
    case qtMultipleChoiceMultiple: {
        auto& choice = static_cast<TMultipleChoiceQuestion&>(question);
        choice.CorrectAnswerString();
        const std::vector<TChoice> choices = choice.GetChoices();
        // The stored count may be anything; the order names the choices
        // there are and one beyond them.
        TIntArray order;
        for (int32_t i = int32_t(choices.size()) + 1; i > 0; --i)
            order.push_back(i);
        const QString display = choice.CorrectAnswerInDisplayLetters(order);
        Check(display.size() <= qsizetype(std::min<size_t>(order.size(), TMultipleChoiceQuestion::kChoiceLetterCount)));
        Check(!choice.IsChoiceCorrect(choice.ChoiceCount()));
        break;
    }
    case qtFillInTheBlank:
        static_cast<TFillInTheBlankQuestion&>(question).GetCorrectAnswers();
        break;
    case qtDropAndConnect: {
        auto& diagram = static_cast<TDropAndConnectQuestion&>(question);
        const TDropAndConnectObjects objects = ShownDiagramObjects(diagram.GetObjects());
        const std::vector<TRelationshipRecord> right = diagram.GetCorrectRelationships();
        diagram.GetAnswerState();
        // Scored as the view scores it: a candidate can only join boxes
        // and connectors the canvas shows, and an answer holding every
        // right relationship it can draw scores full.
        std::vector<bool> directions;
        for (const TDropConnectorRecord& record : objects.Connectors) {
            TConnector connector;
            connector.SetConnectorType(TConnectorType(record.ConnectorType));
            directions.push_back(connector.HasDirection());
        }
        const auto names = [](int32_t index, size_t count) { return index >= 0 && size_t(index) < count; };
        std::vector<TRelationshipRecord> drawable;
        for (const TRelationshipRecord& record : right)
            if (names(record.Box1, size_t(objects.Boxes.size())) && names(record.Box2, size_t(objects.Boxes.size()))
                && names(record.Connector, directions.size()))
                drawable.push_back(record);
        const int32_t score = DropAndConnectScore(drawable, right, directions, kLevel);
        Check(score >= 0 && score <= kLevel);
        const auto shownRight = std::count_if(right.begin(), right.end(),
            [](const TRelationshipRecord& record) { return !NamesUnshownDiagramObject(record); });
        Check(drawable.size() < size_t(shownRight) || score == kLevel);
        break;
    }
    case qtSelectAndPlace:
        static_cast<TImageQuestion&>(question).GetObjectPlaces();
        static_cast<TImageQuestion&>(question).GetPlacementAnswer();
        break;
    case qtPointAndShoot:
        static_cast<TImageQuestion&>(question).GetAnswerRect();
        break;
    case qtHotArea:
        static_cast<TImageQuestion&>(question).GetHotAreas();
        static_cast<TImageQuestion&>(question).GetHotAreaAnswer();
        break;
    case qtCreateTree: {
        // The correct answer held against the question, as the view holds
        // it, earns the whole complexity level.
        auto& tree = static_cast<TTreeQuestion&>(question);
        const size_t nodes = tree.GetStructureNodes().size();
        const size_t items = size_t(tree.GetAnswerItems().size());
        if (tree.DragDropType() == dtSingleInstance) {
            const TIntArray right = NodeOfItemWithin(items, nodes, tree.GetItemNodeAnswer());
            Check(CreateTreeSingleScore(right, right, kLevel) == kLevel);
        } else {
            // Placed as a candidate can place them: each item once per node.
            const std::vector<TIntArray> placed = ItemsOfNodeWithin(nodes, items, tree.GetNodeItemsAnswer());
            const std::vector<TIntArray> right = CorrectItemsOfNodeWithin(nodes, items, tree.GetNodeItemsAnswer());
            Check(CreateTreeMultipleScore(placed, right, kLevel) == kLevel);
        }
        break;
    }
    case qtBuildListAndReorder: {
        auto& tree = static_cast<TTreeQuestion&>(question);
        const TIntArray right = CorrectOrderWithin(size_t(tree.GetAnswerItems().size()), tree.GetOrderAnswer(),
            tree.CorrectAnswerData().Size() == 0, tree.ReorderOnly());
        Check(BuildListScore(right, right, tree.ReorderOnly() || tree.OrderIsImportant(), kLevel) == kLevel);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    TMemoryStream stream(input);
    std::unique_ptr<TQuestion> question;
    uint8_t type = 0;
    try {
        type = ReadByte(stream);
        question = TQuestion::GetQuestionClass(type)->Create();
        question->SetQuestionType(type);
        question->ReadFromStream(stream);
    } catch (const Exception&) {
        return 0;
    }
    const int64_t end = stream.Position();

    try {
        DecodeAll(*question);
    } catch (const Exception&) {
        Check(false);
    }

    TMemoryStream skipped(input);
    SkipByte(skipped);
    Check(TQuestion::PassQuestionRecord(type, skipped) == question->SectionID());
    Check(skipped.Position() == end);

    question->SetDontWriteQuestionSize(true);
    TMemoryStream written;
    question->WriteToStream(written);
    TMemoryStream again(written.Bytes());
    SkipByte(again);
    std::unique_ptr<TQuestion> copy = TQuestion::GetQuestionClass(type)->Create();
    copy->SetQuestionType(type);
    copy->ReadFromStream(again);
    Check(again.Position() == written.Size());
    copy->SetDontWriteQuestionSize(true);
    TMemoryStream rewritten;
    copy->WriteToStream(rewritten);
    Check(rewritten.Bytes() == written.Bytes());
    Check(question->GetQuestionSize() == written.Size());
    return 0;
}
