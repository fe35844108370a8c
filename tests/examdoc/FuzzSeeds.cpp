// Writes the seed corpora of the exam-record fuzz targets from the test
// builders and the state writers: qor_examdoc_fuzz_seeds CORPUS_DIR (the
// folders question_record, exam_entry, question_print,
// drop_and_connect_state and tree_question_state below it). A print seed is
// a question record and the saved state after it; a drop-and-connect state
// seed the box count in two bytes, little-endian, box width / 8 and
// height / 4, one byte each, and the blob; a tree state seed the layout, the item and node counts, one byte
// each, and the blob.

#include "examdoc/DropAndConnectState.h"
#include "examdoc/MultipleChoiceState.h"
#include "examdoc/TreeQuestionState.h"
#include "foundation/QorStream.h"
#include "tests/support/ExamDataBuilder.h"
#include "tests/support/SeedFiles.h"

#include <vector>

namespace {

// Builds one question record per question type through TQuestionBuilder's chained setters, with
// Record() producing the bytes, and pairs each record with a seed name. The first entry sets
// nothing but the type, so the fuzzer also starts from a record that holds only defaults. The last
// five entries hold indexes and letters that point past the content the same record declares.
TSeeds QuestionSeeds()
{
    // Picture and exhibit bytes shared by several seeds; kept short so each seed stays small.
    const QByteArray gif = QByteArrayLiteral("GIF89a\x01\x00\x01\x00");
    return {
        { "fill_in_the_blank_empty", TQuestionBuilder(qtFillInTheBlank).Record() },
        { "fill_in_the_blank", TQuestionBuilder(qtFillInTheBlank).Section(2).Text("Q", "E").Answers({ "4", "four" })
                                   .Exhibit("Table", 0, gif).Record() },
        { "single_answer", TQuestionBuilder(qtMultipleChoiceSingle).Text("Q", "E").Choices({ "a", "b", "c" }, "B")
                               .Record() },
        { "several_answers_case_study", TQuestionBuilder(qtMultipleChoiceMultiple).CaseStudy("Case", "C")
                                            .Choices({ "a", "b", "c", "d" }, "AD").LimitRightChoiceCount()
                                            .Exhibit("One", 0, gif).Exhibit("Two", 1, "\xFF\xD8").Record() },
        { "select_and_place", TQuestionBuilder(qtSelectAndPlace).Picture(1, gif).Text("Q", "E")
                                  .Object(0, { 0, 0, 10, 10 }).Object(1, { 20, 0, 30, 10 })
                                  .Place(0, { 0, 50, 10, 60 }, 0).Place(1, { 20, 50, 30, 60 }, 1).Record() },
        { "point_and_shoot", TQuestionBuilder(qtPointAndShoot).Picture(2, "\xFF\xD8").AnswerRect({ 1, 2, 3, 4 })
                                 .Record() },
        { "hot_area", TQuestionBuilder(qtHotArea).Picture(1, gif).HotArea({ 0, 0, 5, 5 }, true)
                          .HotArea({ 6, 6, 9, 9 }, false).Record() },
        { "create_a_tree", TQuestionBuilder(qtCreateTree).Titles("Parts", "Car").Node("Root").Node("Child", 0)
                               .Item("wheel", 1).Item("spare").Record() },
        { "create_a_tree_several", TQuestionBuilder(qtCreateTree).Node("A").Node("B").Item("x").Item("y")
                                       .ItemsUnderNodes({ { 0, 1 }, { 1 } }).Record() },
        { "build_list", TQuestionBuilder(qtBuildListAndReorder).Item("one").Item("two").Item("three")
                            .Order({ 2, 0, 1 }).ReorderOnly().Record() },
        { "drop_and_connect", TQuestionBuilder(qtDropAndConnect).Text("Q", "E").Connector("drives", 1)
                                  .Connector("", 3).Box("Engine", { 5, 5 }).Box("Wheel", { 100, 5 })
                                  .Relationship(0, 1, 0, true, { 50, 10 }).Relationship(1, 0, 1, false, { 50, 40 })
                                  .Record() },
        // Content that contradicts itself but reads.
        { "letter_beyond_the_choices", TQuestionBuilder(qtMultipleChoiceSingle).Text("Q", "E")
                                           .Choices({ "a", "b", "c" }, "Dd").Record() },
        { "twenty_seven_choices", TQuestionBuilder(qtMultipleChoiceMultiple)
                                      .Choices(std::vector<QByteArray>(27, "c"), "A[").Record() },
        { "placement_beyond_the_items", TQuestionBuilder(qtSelectAndPlace).Object(0, { 0, 0, 10, 10 })
                                            .Place(0, { 0, 50, 10, 60 }, 5).Record() },
        { "order_beyond_the_items", TQuestionBuilder(qtBuildListAndReorder).Item("one").Order({ 3, -1 }).Record() },
        { "relationship_to_a_missing_box", TQuestionBuilder(qtDropAndConnect).Connector("to").Box("A", { 1, 1 })
                                               .Relationship(0, 4, 2, true, { 5, 5 }).Record() },
    };
}

// Builds exam-entry records through TExamEntryBuilder and file-properties records through
// TFilePropertiesBuilder. Record takes 11 and 21 for the properties seeds, and only the 21 seed
// sets its created and modified times through the Unix-time setters.
TSeeds EntrySeeds()
{
    // Only D1 is set, and the same GUID serves as the entry's own Guid and as the one group listed
    // under gmFromSpecificGroup.
    TGUID group;
    group.D1 = 0x11223344;
    // Value-initialized, then the first byte is set, so the digest written is not left at its zero
    // state.
    TMD5Digest md5 {};
    md5[0] = 0xD4;
    return {
        { "entry_new", TExamEntryBuilder().Record() },
        { "entry_full", TExamEntryBuilder().CaseStudy().FileFacts(0xCBF43926, 45000.5, md5).Guid(group)
                            .Title("Exam", "Comment").Settings(925 | 1 << 10).Mode(emSelectedSection, 1)
                            .SelectedSections({ 3, 4 }).Questions(10, 40).TimeLimit(60).ExamCount(2)
                            .Section(3, "Basics", 20).Section(4, "Advanced", 20).CaseStudyTimeLimits({ 30, 45 })
                            .Groups(gmFromSpecificGroup, { group }).QuestionRange(1, 20).AttemptLimit(3).Record() },
        { "entry_unknown_values", [] {
             // A lambda runs at once here because SetQorFileType is reached through Entry() and
             // cannot be chained after Mode and Groups.
             TExamEntryBuilder entry;
             // The integers are cast straight to the enum types, so the record carries values that
             // no named enumerator is shown to give.
             entry.Mode(TExamMode(9)).Groups(TGroupsMode(7));
             entry.Entry().SetQorFileType(TQorFileType(4));
             return entry.Record();
         }() },
        { "properties_11", TFilePropertiesBuilder().Exam("70-210", "Exam").PassingScore(700).TimeLimit(90)
                               .FileVersion("1.0").Created(45000, 0.5).Modified(45001, 0.25).ShowDescription()
                               .Password("secret").Reserved("R").Record(11) },
        { "properties_21", TFilePropertiesBuilder().CaseStudy().Exam("1", "Case").CreatedUnix(1673773200, 36000)
                               .ModifiedUnix(1689408000, 0).Record(21) },
    };
}

// Serializes a diagram answer state into a fresh memory stream and returns its bytes, which the
// print seeds and the state seeds append to their own prefixes.
QByteArray DiagramState(const TDropAndConnectState& state)
{
    TMemoryStream stream;
    WriteDropAndConnectState(state, stream);
    return stream.Bytes();
}

// The layout goes to the writer along with the state, which is why TreeStateSeeds stores the
// layout byte ahead of the blob it writes.
QByteArray TreeState(TTreeAnswerLayout layout, const TTreeAnswerState& state)
{
    TMemoryStream stream;
    WriteTreeAnswerState(layout, state, stream);
    return stream.Bytes();
}

// Returns the builder rather than its record so that a caller can still add settings before
// Record(), as the unanswered print seed does with BoxSize. It has three boxes, which match the
// three positions PrintSeeds saves for the answered state.
TQuestionBuilder DiagramQuestion()
{
    TQuestionBuilder builder(qtDropAndConnect);
    builder.Text("Q", "E").ConnectorWindowCaption("Connectors").Connector("drives", 1).Connector("", 3)
        .Box("Engine", { 5, 5 }).Box("Wheel", { 100, 5 }).Box("Axle", { 5, 80 })
        .Relationship(0, 1, 0, true, { 50, 10 }).Relationship(2, 1, 1, false, { 50, 40 });
    return builder;
}

// Each print seed is a question record followed by the saved state of that question, as the fuzz
// target reads it. The hot_area and drop_and_connect_unanswered seeds carry no state, so a record
// with nothing after it is covered too.
TSeeds PrintSeeds()
{
    const QByteArray gif = QByteArrayLiteral("GIF89a\x01\x00\x01\x00");
    // One position per box of DiagramQuestion, in the order the boxes were added.
    const std::vector<QPoint> boxes { { 5, 5 }, { 200, 5 }, { 5, 150 } };
    QByteArray choiceState;
    {
        TMemoryStream stream;
        // The state holds three integers and the letter "A". The question it follows offers three
        // choices.
        WriteMultipleChoiceState({ { 3, 1, 2 }, QStringLiteral("A") }, stream);
        choiceState = stream.Bytes();
    }
    QByteArray blankState;
    {
        TMemoryStream stream;
        // The fill-in-the-blank state is just the typed answer. "four" is one of the two answers
        // the question accepts.
        WriteString(QStringLiteral("four"), stream);
        blankState = stream.Bytes();
    }
    return {
        { "single_answer", TQuestionBuilder(qtMultipleChoiceSingle).Text("Q", "E").Choices({ "a", "b", "c" }, "B")
                               .CaseStudy("Case", "C").Record() + choiceState },
        { "fill_in_the_blank", TQuestionBuilder(qtFillInTheBlank).Text("Q", "E").Answers({ "4", "four" })
                                   .Exhibit("Table", 0, gif).Record() + blankState },
        { "hot_area", TQuestionBuilder(qtHotArea).Picture(1, gif).HotArea({ 0, 0, 5, 5 }, true).Record() },
        { "create_a_tree", TQuestionBuilder(qtCreateTree).Titles("Parts", "Car").Node("Root").Node("Child", 0, true, 3)
                               .Item("wheel", 1).Item("spare").Record()
                + TreeState(TTreeAnswerLayout::SingleInstance, { { 1, -1 }, {}, 0, -1, true }) },
        { "create_a_tree_several", TQuestionBuilder(qtCreateTree).Node("A").Node("B", 0).Item("x").Item("y")
                                       .ItemsUnderNodes({ { 0, 1 }, { 1 } }).MultipleInstances().Record()
                + TreeState(TTreeAnswerLayout::MultiplyInstance, { {}, { { 0 }, { 1, 0 } }, 1, 0, true }) },
        { "build_list", TQuestionBuilder(qtBuildListAndReorder).Item("one").Item("two").Item("three")
                            .Order({ 2, 0, 1 }).Record()
                + TreeState(TTreeAnswerLayout::BuildList, { { 2, 0 }, {}, -1, -1, true }) },
        { "reorder_only", TQuestionBuilder(qtBuildListAndReorder).Item("one").Item("two").Order({ 1, 0 })
                              .ReorderOnly().Record()
                + TreeState(TTreeAnswerLayout::ReorderOnly, { { 1 }, {}, -1, 0, true }) },
        { "drop_and_connect", DiagramQuestion().Record()
                + DiagramState({ boxes, { { { 0, 1, 0, true }, { 100, 40 } }, { { 2, 7, 1, false }, { 1, 1 } } },
                    0, -1, 1, true }) },
        { "drop_and_connect_unanswered", DiagramQuestion().BoxSize(40, 20).Record() },
    };
}

// Each seed starts with a four-byte prefix and then the blob. With seed(3, 10, 15, ...) the prefix
// is 03 00 0A 0F, which means three boxes, a width of 10 * 8 = 80 and a height of 15 * 4 = 60.
TSeeds DiagramStateSeeds()
{
    // The count goes low byte first, so 300 boxes are written as 2C then 01. Width and height are
    // cast through char, so -128 becomes the byte 80 and 127 becomes 7F.
    const auto seed = [](uint16_t boxes, int8_t width, int8_t height, const TDropAndConnectState& state) {
        return QByteArray(1, char(boxes & 0xFF)) + char(boxes >> 8) + char(width) + char(height)
            + DiagramState(state);
    };
    // One box past those a canvas shows, joined to the last shown one and
    // to the first.
    TDropAndConnectState pastTheLimit;
    // Using <= gives kMaxDiagramBoxes + 1 boxes, each placed at its default position for a 10 by
    // 10 size.
    for (size_t i = 0; i <= kMaxDiagramBoxes; ++i)
        pastTheLimit.Boxes.push_back(DefaultBoxPosition(int(i), 10, 10));
    // The third relationship joins the first two shown boxes, so one link stays entirely inside
    // the limit. The casts let the unsigned limit go into the signed index fields.
    pastTheLimit.Relationships = { { { int32_t(kMaxDiagramBoxes), int32_t(kMaxDiagramBoxes) - 1, 0, true }, { 9, 9 } },
        { { 0, int32_t(kMaxDiagramBoxes), 1, false }, { 40, 9 } }, { { 0, 1, 2, true }, { 70, 9 } } };
    // The selection points at the extra box as well, so selection handling meets an index past the
    // shown boxes.
    pastTheLimit.SelectedBox1 = int32_t(kMaxDiagramBoxes);
    // The first prefix passes width 1 and height 2, that is 8 by 8 pixels. The far_apart seed
    // pairs the int8 extremes with box positions 100000 away from the origin and a label at
    // INT32_MAX, INT32_MIN.
    return {
        { "past_the_box_limit", seed(uint16_t(kMaxDiagramBoxes + 1), 1, 2, pastTheLimit) },
        { "no_boxes", seed(0, 10, 10, { {}, {}, -1, -1, -1, false }) },
        { "three_boxes", seed(3, 10, 15, { { { 5, 5 }, { 100, 5 }, { 5, 80 } },
                                              { { { 0, 1, 0, true }, { 40, 20 } }, { { 2, 1, 1, false }, { 50, 60 } } },
                                              -1, -1, 1, true }) },
        { "indexes_naming_nothing", seed(2, 10, 10, { { { 5, 5 }, { 100, 5 } },
                                                        { { { 0, 9, 0, true }, { 1, 1 } },
                                                            { { -1, 1, 2, false }, { 1, 1 } },
                                                            { { 0, 1, 7, false }, { 1, 1 } } },
                                                        5, -3, 9, true }) },
        { "far_apart", seed(2, -128, 127, { { { -100000, -100000 }, { 100000, 100000 } },
                                              { { { 0, 1, 1, true }, { INT32_MAX, INT32_MIN } } }, 0, 1, 0, true }) },
    };
}

// Each seed is the layout byte, the item count and the node count, one byte each, followed by the
// blob written for that layout. The strays seed lists more entries than its three items and
// includes negative values, and the build_list seed includes 99.
TSeeds TreeStateSeeds()
{
    const auto seed = [](TTreeAnswerLayout layout, uint8_t items, uint8_t nodes, const TTreeAnswerState& state) {
        return QByteArray(1, char(layout)) + char(items) + char(nodes) + TreeState(layout, state);
    };
    return {
        { "single_instance", seed(TTreeAnswerLayout::SingleInstance, 3, 2, { { 1, -1, 0 }, {}, 2, -1, true }) },
        { "single_instance_strays", seed(TTreeAnswerLayout::SingleInstance, 3, 2, { { 5, -7, 1, 0 }, {}, -1, 4, true }) },
        { "multiply_instance", seed(TTreeAnswerLayout::MultiplyInstance, 3, 3,
                                   { {}, { { 0, 0, 9 }, { 2, -1 }, { 1 } }, -1, -1, true }) },
        { "build_list", seed(TTreeAnswerLayout::BuildList, 3, 0, { { 2, 99, 0, 2 }, {}, -1, -1, true }) },
        { "reorder_only", seed(TTreeAnswerLayout::ReorderOnly, 3, 0, { { 1 }, {}, -1, 0, false }) },
    };
}

} // namespace

// Hands the seed-corpora helper a lambda that builds every corpus. Each folder name is paired with
// the function that fills it, and the corpora are built only inside that lambda.
int main(int argc, char** argv)
{
    return WriteSeedCorporaMain(argc, argv, [] {
        return TSeedCorpora { { QStringLiteral("question_record"), QuestionSeeds() },
            { QStringLiteral("exam_entry"), EntrySeeds() }, { QStringLiteral("question_print"), PrintSeeds() },
            { QStringLiteral("drop_and_connect_state"), DiagramStateSeeds() },
            { QStringLiteral("tree_question_state"), TreeStateSeeds() } };
    });
}
