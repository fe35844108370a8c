// Writes the seed corpora of the exam-record fuzz targets from the test
// builders: qor_examdoc_fuzz_seeds QUESTION_DIR ENTRY_DIR

#include "tests/support/ExamDataBuilder.h"
#include "tests/support/SeedFiles.h"


#include <cstdio>
#include <vector>

namespace {

TSeeds QuestionSeeds()
{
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

TSeeds EntrySeeds()
{
    TGUID group;
    group.D1 = 0x11223344;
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
             TExamEntryBuilder entry;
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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s QUESTION_DIR ENTRY_DIR\n", argv[0]);
        return 2;
    }
    return WriteSeedFiles(QString::fromLocal8Bit(argv[1]), QuestionSeeds())
            && WriteSeedFiles(QString::fromLocal8Bit(argv[2]), EntrySeeds())
        ? 0
        : 1;
}
