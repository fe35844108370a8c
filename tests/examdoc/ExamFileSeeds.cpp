// Writes the seed corpus of the exam-file fuzz target from the test
// builders: qor_examdoc_exam_file_seeds DIR

#include "tests/support/ExamDataBuilder.h"
#include "tests/support/RVFFixtures.h"
#include "tests/support/SeedFiles.h"
#include "tests/support/StyleBlockBuilder.h"


#include <cstdio>

namespace {

// Pairs each seed's name with its bytes: an empty, a standard and a case-study exam file, each at
// versions 11 and 21, plus two irregular files.
TSeeds Seeds()
{
    // Only a GIF signature and size, enough to fill picture fields without a whole image.
    const QByteArray gif = QByteArrayLiteral("GIF89a\x01\x00\x01\x00");
    const QByteArray text = TextRVF({ "-8 1 3", "0 1 0 0 0 0", "Text" });
    TFontInfo font;
    font.Size = 12;
    const QByteArray styles = StyleBlock({ font }, { TParaInfo() });
    // Builds one standard exam with questions of four types across two sections, for the file
    // version given, so both versions carry the same content.
    const auto standard = [&](int version) {
        return TExamFileBuilder(version)
            .Properties(TFilePropertiesBuilder().Exam("70-1", "Standard").PassingScore(700).Password("pw"))
            .Styles(styles)
            .Description(text)
            .Section(1, "Basics")
            .Section(2, "Advanced")
            .StandardExam("Exam")
            .Question(TQuestionBuilder(qtFillInTheBlank).Section(1).Answers({ "4" }))
            .Question(TQuestionBuilder(qtMultipleChoiceMultiple).Section(2).Choices({ "a", "b", "c" }, "AC"))
            .Question(TQuestionBuilder(qtSelectAndPlace).Picture(1, gif).Object(0, { 0, 0, 5, 5 })
                          .Place(0, { 0, 9, 5, 14 }, 0))
            .Question(TQuestionBuilder(qtCreateTree).Node("Root").Node("Child", 0).Item("leaf", 1))
            .Bytes();
    };
    // A case-study exam with a testlet of nested pages, followed by a question set and a second
    // standard exam, so one file holds more than one kind of exam.
    const auto caseStudy = [&](int version) {
        return TExamFileBuilder(version)
            .Properties(TFilePropertiesBuilder().CaseStudy().Exam("70-2", "Case"))
            .Section(5, "Design")
            .CaseStudyExam("Case")
            .Testlet(TTestletBuilder()
                         .Title("Harrowfield")
                         .TimeLimit(30)
                         .Exhibit("Map", 0, gif)
                         .Overview(text)
                         .Page({ "Background", text, {} })
                         .Page({ "Requirements",
                                 {},
                                 { { "Now", text, {} }, { "Later", {}, { { "Deep", "d", {} } } } } }))
            .Question(TQuestionBuilder(qtDropAndConnect).Section(5).Connector("to").Box("A", { 1, 1 })
                          .Box("B", { 50, 1 }).Relationship(0, 1, 0, true, { 20, 5 }))
            .Question(TQuestionBuilder(qtHotArea).HotArea({ 0, 0, 5, 5 }, true))
            .QuestionSet(10)
            .Question(TQuestionBuilder(qtBuildListAndReorder).Item("x").Item("y").Order({ 1, 0 }))
            .StandardExam("Second")
            .Question(TQuestionBuilder(qtPointAndShoot).AnswerRect({ 1, 2, 3, 4 }))
            .Bytes();
    };
    return {
        { "seed-empty-11", TExamFileBuilder(11).Bytes() },
        { "seed-empty-21", TExamFileBuilder(21).Bytes() },
        { "seed-standard-11", standard(11) },
        { "seed-standard-21", standard(21) },
        { "seed-case-study-11", caseStudy(11) },
        { "seed-case-study-21", caseStudy(21) },
        // Version 11 spelled as major 0, minor 11; the trailer holds only the size.
        { "seed-empty-0-11", TExamFileBuilder(11).Bytes().replace(2, 2, QByteArray("\x00\x0B", 2)) },
        { "seed-inconsistent-question-21",
          TExamFileBuilder(21).StandardExam("Exam")
              .Question(TQuestionBuilder(qtMultipleChoiceSingle).Choices({ "a", "b" }, "D")).Bytes() },
    };
}

} // namespace

int main(int argc, char** argv)
{
    // Exactly one argument, the output directory, is accepted; anything else prints the usage and
    // exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    // The path is converted from the local 8-bit encoding; the exit status is 1 when
    // WriteSeedFiles reports failure.
    return WriteSeedFiles(QString::fromLocal8Bit(argv[1]), Seeds()) ? 0 : 1;
}
