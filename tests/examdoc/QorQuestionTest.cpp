/*
 * Tests the question records of an exam document: which class serves each type code, the defaults,
 * golden byte layouts, round trips, skipping, and the handling of corrupt and inconsistent
 * records. ReadQuestion follows the exam window's order: it reads the type byte, picks the class
 * with GetQuestionClass, creates the object, calls SetQuestionType, then calls ReadFromStream.
 * WriteWithoutSize writes a question back without the four-byte size prefix, so its output
 * compares directly with TQuestionBuilder::Record(). Hand-made records from the TRecordBytes
 * helpers feed two parameterised suites. Corrupt rows must raise the named exception, while
 * inconsistent rows must read, write back unchanged and report their stored values as they are.
 */
#include "examdoc/QorQuestion.h"
#include "foundation/QorExceptions.h"
#include "foundation/QorStream.h"
#include "platform/Exceptions.h"
#include "tests/support/Bytes.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/ExamDataBuilder.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace {

// As the exam window reads a question: type byte, class, object, type, record.
std::unique_ptr<TQuestion> ReadQuestion(TStream& stream)
{
    // Reading the type byte first leaves the stream at the record body, which is where
    // ReadFromStream and PassQuestionRecord begin.
    const uint8_t type = ReadByte(stream);
    std::unique_ptr<TQuestion> question = TQuestion::GetQuestionClass(type)->Create();
    // SetQuestionType comes before ReadFromStream because the type sets defaults, such as the
    // tree's target title, that the record then overwrites.
    question->SetQuestionType(type);
    question->ReadFromStream(stream);
    return question;
}

std::unique_ptr<TQuestion> ReadQuestion(const QByteArray& record)
{
    TMemoryStream stream(record);
    return ReadQuestion(stream);
}

QByteArray WriteWithoutSize(TQuestion& question)
{
    // With this flag set, the output starts at the type byte, the form Record() produces;
    // SizedRecord() gives the same bytes after a four-byte size.
    question.SetDontWriteQuestionSize(true);
    TMemoryStream stream;
    question.WriteToStream(stream);
    return stream.Bytes();
}

template <typename T>
T& As(const std::unique_ptr<TQuestion>& question)
{
    auto* typed = dynamic_cast<T*>(question.get());
    // Throwing rather than returning null turns a wrong class into a test failure instead of a
    // null dereference.
    if (!typed)
        throw std::logic_error("unexpected question class");
    return *typed;
}

class QuestionRecords : public testing::Test
{
protected:
    TClientStoreFixture FStore;
};

} // namespace

TEST_F(QuestionRecords, ClassesByTypeCode)
{
    // Several codes share a class: 0 and 1 are multiple choice, 2, 3 and 9 are image questions,
    // and 4 and 5 are tree questions. Code 6 has no class.
    const std::pair<uint8_t, TQuestionClass> known[] = {
        { 0, &TMultipleChoiceQuestion::ClassInfo }, { 1, &TMultipleChoiceQuestion::ClassInfo },
        { 2, &TImageQuestion::ClassInfo },          { 3, &TImageQuestion::ClassInfo },
        { 4, &TTreeQuestion::ClassInfo },           { 5, &TTreeQuestion::ClassInfo },
        { 7, &TDropAndConnectQuestion::ClassInfo }, { 8, &TFillInTheBlankQuestion::ClassInfo },
        { 9, &TImageQuestion::ClassInfo },
    };
    for (const auto& [code, questionClass] : known)
        EXPECT_EQ(TQuestion::GetQuestionClass(code), questionClass) << int(code);
}

TEST_F(QuestionRecords, UnassignedCodesAndBitSevenAreUnknown)
{
    // 136 is 8 with bit seven set, and it is refused, so the high bit is not masked off before the
    // lookup.
    for (const int code : { 6, 10, 127, 128, 128 + 8, 255 }) {
        try {
            TQuestion::GetQuestionClass(uint8_t(code));
            ADD_FAILURE() << code << " accepted";
        } catch (const EQorUnknownQuestionType& error) {
            EXPECT_EQ(error.Message(), QStringLiteral("Unknown question type.")) << code;
        }
    }
}

// A code that another class serves is refused as well, so an object never
// carries a type its record layout does not fit.
TEST_F(QuestionRecords, SetQuestionTypeRefusesCodesOfOtherClasses)
{
    // Each class accepts only the codes GetQuestionClass maps to it: the image class refuses a
    // multiple-choice code, and the tree class refuses a tree code with bit seven set.
    EXPECT_THROW(TImageQuestion().SetQuestionType(qtMultipleChoiceSingle), EQorUnknownQuestionType);
    EXPECT_THROW(TTreeQuestion().SetQuestionType(128 + qtCreateTree), EQorUnknownQuestionType);
    EXPECT_THROW(TMultipleChoiceQuestion().SetQuestionType(6), EQorUnknownQuestionType);
    TFillInTheBlankQuestion blank;
    blank.SetQuestionType(qtFillInTheBlank);
    EXPECT_EQ(blank.QuestionType(), qtFillInTheBlank);
}

TEST_F(QuestionRecords, DefaultsAfterCreate)
{
    TMultipleChoiceQuestion choice;
    EXPECT_EQ(choice.SectionID(), -1);
    EXPECT_EQ(choice.ComplexityLevel(), 5);
    EXPECT_EQ(choice.ExhibitCount(), 0);
    EXPECT_TRUE(choice.AnswerDataExists());
    EXPECT_EQ(choice.ChoiceCount(), 4);
    EXPECT_TRUE(choice.AllowReorderChoice());
    EXPECT_EQ(choice.CaseStudyTitle(), QStringLiteral("Case Study Title"));
    // Six is ChoiceCount plus two, for the blocks before and after the choices; the five-block,
    // three-choice rows below read with the same arithmetic.
    EXPECT_EQ(choice.GetTextBlockCount(), 6);

    TDropAndConnectQuestion diagram;
    EXPECT_EQ(diagram.ConnectorWindowCaption(), QStringLiteral("Connectors"));
    EXPECT_EQ(diagram.BoxWidth(), 90);
    EXPECT_EQ(diagram.BoxHeight(), 70);
    // StreamWithQuestionText is a separate QuestionTextStream here but QuestionData itself for
    // fill-in-the-blank, so code that edits question text must go through it rather than through a
    // fixed stream.
    EXPECT_EQ(&diagram.StreamWithQuestionText(), &diagram.QuestionTextStream());

    TTreeQuestion tree;
    EXPECT_EQ(tree.SourceTitle(), QStringLiteral("Answer Choices Title"));
    // TargetTitle stays empty until a type is set, because its default differs between the
    // create-tree and build-list types.
    EXPECT_TRUE(tree.TargetTitle().isEmpty());
    tree.SetQuestionType(qtCreateTree);
    EXPECT_EQ(tree.TargetTitle(), QStringLiteral("Tree Structure Title"));

    TFillInTheBlankQuestion blank;
    EXPECT_EQ(&blank.StreamWithQuestionText(), &blank.QuestionData());
}

TEST_F(QuestionRecords, OrderedListTitleUntilTheRecordReplacesIt)
{
    TTreeQuestion tree;
    tree.SetQuestionType(qtBuildListAndReorder);
    EXPECT_EQ(tree.TargetTitle(), QStringLiteral("Ordered List Title"));

    const QByteArray record = TQuestionBuilder(qtBuildListAndReorder).Titles("Words", "Sentence").Record();
    TMemoryStream stream(record);
    // ReadFromStream starts after the type byte, so the byte is skipped by hand here.
    SkipByte(stream);
    tree.ReadFromStream(stream);
    EXPECT_EQ(tree.TargetTitle(), QStringLiteral("Sentence"));
}

// Golden records, worked out field by field. Scrambled payload byte k is
// XORed with k; lengths and the FF FF marker stay plain.

TEST_F(QuestionRecords, EmptyFillInTheBlankRecord)
{
    const QByteArray record = TQuestionBuilder(qtFillInTheBlank).SizedRecord();
    // size 28 = 13 (type, three integers) + 4 + 4 (two empty blocks) + 7 (tail)
    EXPECT_EQ(record, HexBytes("1C 00 00 00"     // size
                               "08"              // type
                               "FF FF FF FF"     // SectionID -1
                               "05 00 00 00"     // ComplexityLevel 5
                               "00 00 00 00"     // ExhibitCount 0, so no exhibit block
                               "00 00 00 00"     // QuestionData
                               "00 00 00 00"     // CorrectAnswerData
                               "01 00 00 00"     // CorrectAnswerCount 1
                               "00 01 01"));     // CaseSensitive, IgnoreMultipleSpaces, TrimUserResponse
    // The size field does not count itself: 28 bytes follow it, making 32 in all, and
    // GetQuestionSize reports the same 28.
    EXPECT_EQ(record.size(), 32);
    EXPECT_EQ(TQuestionBuilder(qtFillInTheBlank).Build()->GetQuestionSize(), 28);
}

TEST_F(QuestionRecords, DropAndConnectStoresHeightBeforeWidth)
{
    const QByteArray record = TQuestionBuilder(qtDropAndConnect).ConnectorWindowCaption("AB").Record();
    EXPECT_EQ(record, HexBytes("07 FF FF FF FF 05 00 00 00 00 00 00 00"
                               "00 00 00 00 00 00 00 00"   // QuestionData, CorrectAnswerData
                               "00 00 00 00 00 00 00 00"   // QuestionTextStream, AnswerStateDataStream
                               "04 00 00 00 FF FF 41 43"   // "AB": 42 XOR 1 = 43
                               "46 00 00 00 5A 00 00 00")); // BoxHeight 70, BoxWidth 90
    // Reading back confirms that the reader also takes height first; swapped reads would give 90
    // and 70.
    const auto question = ReadQuestion(record);
    EXPECT_EQ(As<TDropAndConnectQuestion>(question).BoxHeight(), 70);
    EXPECT_EQ(As<TDropAndConnectQuestion>(question).BoxWidth(), 90);
}

TEST_F(QuestionRecords, MultipleChoiceRecordWithScrambledBlocks)
{
    const QByteArray record = TQuestionBuilder(qtMultipleChoiceMultiple)
                                  .Section(3)
                                  .Complexity(2)
                                  .Text("Q", "E")
                                  .CaseStudy("T", "C")
                                  .Choices({ "a", "b", "c" }, "AC")
                                  .SizedRecord();
    // QuestionData, plain: six one-byte blocks Q C a b c E (01 00 00 00 xx
    // each, 30 bytes); scrambled, byte k XOR k:
    //   01 01 02 03 51^04   01^05 06 07 08 43^09   01^0A 0B 0C 0D 61^0E
    //   01^0F 10 11 12 62^13   01^14 15 16 17 63^18   01^19 1A 1B 1C 45^1D
    // size 67 = 13 + (4 + 30) + (4 + 2) + 7 + 7 ("T" as a string record)
    EXPECT_EQ(record, HexBytes("43 00 00 00 01 03 00 00 00 02 00 00 00 00 00 00 00"
                               "1E 00 00 00"
                               "01 01 02 03 55 04 06 07 08 4A 0B 0B 0C 0D 6F"
                               "0E 10 11 12 71 15 15 16 17 7B 18 1A 1B 1C 58"
                               "02 00 00 00 41 42"         // "AC": 43 XOR 1 = 42
                               "03 00 00 00 01 00 01"      // ChoiceCount 3, reorder, no limit, case study
                               "03 00 00 00 FF FF 54"));   // "T" at scramble offset 0
    // mid(4) drops the size field, since ReadQuestion expects the type byte first.
    const auto question = ReadQuestion(record.mid(4));
    auto& choice = As<TMultipleChoiceQuestion>(question);
    EXPECT_EQ(choice.CorrectAnswerString(), QStringLiteral("AC"));
    // GetTextBlocks returns the blocks in stored order and unscrambled, with the case study block
    // C in second place.
    EXPECT_EQ(choice.GetTextBlocks(), (std::vector<QByteArray> { "Q", "C", "a", "b", "c", "E" }));
}

TEST_F(QuestionRecords, ExhibitBlockFollowsTheCorrectAnswer)
{
    const QByteArray record = TQuestionBuilder(qtFillInTheBlank).Exhibit("X", 1, HexBytes("FF D8")).Record();
    // Exhibit record, plain: 03 00 00 00 FF FF 58 | 01 | 02 00 00 00 FF D8
    // (14 bytes); scrambled: 03 01 02 03 FB FA 5E 06 0A 09 0A 0B F3 D5.
    EXPECT_EQ(record, HexBytes("08 FF FF FF FF 05 00 00 00 01 00 00 00"
                               "00 00 00 00 00 00 00 00"
                               "0E 00 00 00 03 01 02 03 FB FA 5E 06 0A 09 0A 0B F3 D5"
                               "01 00 00 00 00 01 01"));
    const auto question = ReadQuestion(record);
    EXPECT_EQ(question->GetExhibits(), (std::vector<TExhibitRecord> { { "X", 1, HexBytes("FF D8") } }));
}

TEST_F(QuestionRecords, ImageAndTreeTails)
{
    EXPECT_EQ(TQuestionBuilder(qtHotArea).Picture(2, "J").Record(),
              HexBytes("09 FF FF FF FF 05 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                       "00 00 00 00"       // QuestionTextStream
                       "02 00"             // ImageType JPEG, dtSingleInstance
                       "01 00 00 00 4A")); // BackgroundImage "J"
    EXPECT_EQ(TQuestionBuilder(qtBuildListAndReorder).Titles("S", "T").ReorderOnly().Record(),
              HexBytes("05 FF FF FF FF 05 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                       "00"                   // DragDropType
                       "03 00 00 00 FF FF 53" // SourceTitle
                       "03 00 00 00 FF FF 54" // TargetTitle
                       "00 00 00 00"          // QuestionTextStream
                       "01 01"));             // OrderIsImportant, ReorderOnly
}

// The forms of the plain blocks, as the views read them.
TEST_F(QuestionRecords, BlockContentForms)
{
    auto diagram = TQuestionBuilder(qtDropAndConnect)
                       .Connector("c", 1)
                       .Box("x", { 5, 6 })
                       .Box("y", { 7, 8 })
                       .Relationship(1, 0, 0, true, { 9, 10 })
                       .Build();
    auto& dc = As<TDropAndConnectQuestion>(diagram);
    // Bytes() here are the plain block contents the views read, not the scrambled forms of a
    // written record.
    EXPECT_EQ(dc.QuestionData().Bytes(), HexBytes("01 00 00 00 03 00 00 00 FF FF 63 01"
                                                   "02 00 00 00 03 00 00 00 FF FF 78 03 00 00 00 FF FF 79"));
    EXPECT_EQ(dc.CorrectAnswerData().Bytes(), HexBytes("01 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 01"));
    // The answer state is a flat run of coordinate pairs: the two boxes' positions first, then the
    // relationship label's, with no counts between them.
    EXPECT_EQ(dc.AnswerStateDataStream().Bytes(),
              HexBytes("05 00 00 00 06 00 00 00 07 00 00 00 08 00 00 00 09 00 00 00 0A 00 00 00"));

    auto places = TQuestionBuilder(qtSelectAndPlace).Object(3, { 1, 2, 3, 4 }).Place(3, { 5, 6, 7, 8 }, 0).Build();
    // A single count comes first, then each object or place record carries its kind byte, its
    // index argument and its rectangle.
    EXPECT_EQ(places->QuestionData().Bytes(), HexBytes("02 00 00 00"
                                                       "01 03 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00"
                                                       "02 03 00 00 00 05 00 00 00 06 00 00 00 07 00 00 00 08 00 00 00"));
    EXPECT_EQ(places->CorrectAnswerData().Bytes(), HexBytes("02 00 00 00 00 00 00 00 00 00 00 00"));

    auto areas = TQuestionBuilder(qtHotArea).HotArea({ 1, 2, 3, 4 }, false).HotArea({ 5, 6, 7, 8 }, true).Build();
    // Hot-area answers are a count followed by one boolean byte per area, in the order the areas
    // were added.
    EXPECT_EQ(areas->CorrectAnswerData().Bytes(), HexBytes("02 00 00 00 00 01"));

    auto tree = TQuestionBuilder(qtCreateTree).Node("n").Item("i", 0).Build();
    EXPECT_EQ(tree->QuestionData().Bytes(), HexBytes("01 00 00 00 03 00 00 00 FF FF 6E 00 00 00 00 01 FF FF FF FF"
                                                     "01 00 00 00 03 00 00 00 FF FF 69"));
    EXPECT_EQ(tree->CorrectAnswerData().Bytes(), HexBytes("01 00 00 00 00 00 00 00"));

    auto blank = TQuestionBuilder(qtFillInTheBlank).Answers({ "4", "" }).Build();
    // The empty second answer is written as a bare zero length, without the marker that the
    // non-empty string carries.
    EXPECT_EQ(blank->CorrectAnswerData().Bytes(), HexBytes("03 00 00 00 FF FF 34 00 00 00 00"));
}

// One record of every type with content in every block it has.
struct TypeCase
{
    const char* name;
    // Each call returns a fresh builder, so every test builds its own copy of the same record.
    std::function<TQuestionBuilder()> builder;
};

class EveryType : public testing::TestWithParam<TypeCase>
{
protected:
    TClientStoreFixture FStore;
};

TEST_P(EveryType, SizeFieldCountsTheBytesWritten)
{
    const QByteArray sized = GetParam().builder().SizedRecord();
    TMemoryStream stream(sized);
    // ReadInteger reads the four-byte size prefix, which must equal the number of bytes after it.
    EXPECT_EQ(ReadInteger(stream), sized.size() - 4);
    EXPECT_EQ(GetParam().builder().Build()->GetQuestionSize(), sized.size() - 4);
    EXPECT_EQ(sized.mid(4), GetParam().builder().Record());
}

TEST_P(EveryType, ReadsBackWhatWasWritten)
{
    const QByteArray record = GetParam().builder().Record();
    TMemoryStream stream(record);
    const auto question = ReadQuestion(stream);
    EXPECT_EQ(stream.Position(), record.size());
    // Writing back without the size must reproduce the record exactly, so any field the reader
    // drops or reorders shows up here.
    EXPECT_EQ(WriteWithoutSize(*question), record);
}

TEST_P(EveryType, SkipsToWhereItReads)
{
    const QByteArray record = GetParam().builder().Record();
    TMemoryStream stream(record + HexBytes("EE"));
    const uint8_t type = ReadByte(stream);
    // PassQuestionRecord returns the section id, which is 7 in every case below, and must leave
    // the extra EE byte unread.
    EXPECT_EQ(TQuestion::PassQuestionRecord(type, stream), 7);
    EXPECT_EQ(stream.Position(), record.size());
}

TEST_P(EveryType, EveryShortenedRecordIsAnError)
{
    const QByteArray record = GetParam().builder().Record();
    // Length 1 leaves only the type byte; no prefix may pass as a whole record, whether it is
    // parsed or skipped.
    for (qsizetype length = 1; length < record.size(); ++length) {
        EXPECT_THROW(ReadQuestion(record.left(length)), Exception) << length;
        TMemoryStream stream(record.left(length));
        const uint8_t type = ReadByte(stream);
        EXPECT_THROW(TQuestion::PassQuestionRecord(type, stream), Exception) << length;
    }
}

// The name callback turns each case name into the test name, and every case uses Section(7) for
// SkipsToWhereItReads.
INSTANTIATE_TEST_SUITE_P(Types, EveryType, testing::Values(
    TypeCase { "SingleAnswer", [] {
        // Two exhibits with different image kinds make the exhibit block hold more than one
        // record.
        return TQuestionBuilder(qtMultipleChoiceSingle).Section(7).Text("Q", "E")
            .Choices({ "a", "b", "c", "d" }, "B").Exhibit("Figure", 0, "GIF89a").Exhibit("Photo", 1, HexBytes("FF D8"));
    } },
    TypeCase { "SeveralAnswers", [] {
        return TQuestionBuilder(qtMultipleChoiceMultiple).Section(7).CaseStudy("Case", "C")
            .Choices({ "a", "b", "c" }, "AC").LimitRightChoiceCount().NoChoiceReorder();
    } },
    TypeCase { "SelectAndPlace", [] {
        return TQuestionBuilder(qtSelectAndPlace).Section(7).Text("Q", "E").Picture(1, "GIF89a")
            .Object(0, { 0, 0, 10, 10 }).Object(1, { 20, 0, 30, 10 })
            .Place(0, { 0, 50, 10, 60 }, 0).Place(1, { 20, 50, 30, 60 }, 1).MultipleInstances();
    } },
    TypeCase { "PointAndShoot", [] {
        return TQuestionBuilder(qtPointAndShoot).Section(7).Text("Q", "E").Picture(2, HexBytes("FF D8"))
            .AnswerRect({ 1, 2, 3, 4 });
    } },
    TypeCase { "CreateATree", [] {
        return TQuestionBuilder(qtCreateTree).Section(7).Text("Q", "E").Titles("Parts", "Car")
            .Node("Root").Node("Child", 0, true, 2).Item("wheel", 1).Item("spare", -1);
    } },
    TypeCase { "CreateATreeSeveralInstances", [] {
        return TQuestionBuilder(qtCreateTree).Section(7).Node("A").Node("B").Item("x").Item("y")
            .ItemsUnderNodes({ { 0, 1 }, { 1 } });
    } },
    TypeCase { "BuildListAndReorder", [] {
        return TQuestionBuilder(qtBuildListAndReorder).Section(7).Text("Q", "E")
            .Item("one").Item("two").Item("three").Order({ 2, 0, 1 }).ReorderOnly().OrderNotImportant();
    } },
    TypeCase { "DropAndConnect", [] {
        // A connector with an empty caption checks that empty strings survive inside the plain
        // blocks.
        return TQuestionBuilder(qtDropAndConnect).Section(7).Text("Q", "E").Connector("drives", 1).Connector("", 4)
            .Box("Engine", { 5, 5 }).Box("Wheel", { 100, 5 }).Relationship(0, 1, 0, true, { 50, 10 })
            .BoxSize(120, 40).ConnectorWindowCaption("Links");
    } },
    TypeCase { "FillInTheBlank", [] {
        return TQuestionBuilder(qtFillInTheBlank).Section(7).Text("Q", "E").Answers({ "4", "four" })
            .CaseSensitive().KeepBlanks().Exhibit("Table", 0, "GIF");
    } },
    TypeCase { "HotArea", [] {
        return TQuestionBuilder(qtHotArea).Section(7).Text("Q", "E").Picture(1, "GIF")
            .HotArea({ 0, 0, 5, 5 }, true).HotArea({ 10, 10, 20, 20 }, false);
    } }),
    [](const testing::TestParamInfo<TypeCase>& info) { return info.param.name; });

TEST_F(QuestionRecords, TypedContentReadsBack)
{
    // The Place given no third argument reads back as -1 in the placement answer, next to the 0s
    // of the other two records.
    auto places = ReadQuestion(TQuestionBuilder(qtSelectAndPlace)
                                   .Object(0, { 0, 0, 10, 10 })
                                   .Place(0, { 0, 50, 10, 60 }, 0)
                                   .Place(1, { 20, 50, 30, 60 })
                                   .Record());
    auto& image = As<TImageQuestion>(places);
    EXPECT_EQ(image.GetObjectPlaces().size(), 3u);
    // GetObjectPlaces keeps objects and places in one list in record order, so index 1 is the
    // first place.
    EXPECT_EQ(image.GetObjectPlaces()[1].Kind, TObjectPlaceRecord::kPlace);
    EXPECT_EQ(image.GetPlacementAnswer(), (TIntArray { 0, 0, -1 }));

    auto shoot = ReadQuestion(TQuestionBuilder(qtPointAndShoot).AnswerRect({ 1, 2, 3, 4 }).Record());
    EXPECT_EQ(As<TImageQuestion>(shoot).GetAnswerRect(), (TQuestionRect { 1, 2, 3, 4 }));
    // With no answer rectangle stored, GetAnswerRect is empty rather than a zero rectangle.
    auto noShot = ReadQuestion(TQuestionBuilder(qtPointAndShoot).Record());
    EXPECT_FALSE(As<TImageQuestion>(noShot).GetAnswerRect());

    // An empty rectangle still counts as an area, so two areas and two answers come back.
    auto areas = ReadQuestion(TQuestionBuilder(qtHotArea).HotArea({ 0, 0, 5, 5 }, true).HotArea({}, false).Record());
    EXPECT_EQ(As<TImageQuestion>(areas).GetHotAreas().size(), 2u);
    EXPECT_EQ(As<TImageQuestion>(areas).GetHotAreaAnswer(), (TBoolArray { true, false }));

    auto tree = ReadQuestion(
        TQuestionBuilder(qtCreateTree).Node("Root").Node("Child", 0).Item("a", 1).Item("b", -1).Record());
    auto& treeQuestion = As<TTreeQuestion>(tree);
    EXPECT_EQ(treeQuestion.GetStructureNodes()[1], (TTreeNodeRecord { "Child", 0, true, 0 }));
    EXPECT_EQ(treeQuestion.GetAnswerItems(), (QStringList { "a", "b" }));
    // Item "b", built with -1, keeps -1 in the item-to-node answer.
    EXPECT_EQ(treeQuestion.GetItemNodeAnswer(), (TIntArray { 1, -1 }));

    auto several = ReadQuestion(
        TQuestionBuilder(qtCreateTree).Node("A").Node("B").Item("x").ItemsUnderNodes({ { 0 }, {} }).Record());
    // The empty list for node B survives, and ItemsUnderNodes yields the per-node answer instead
    // of the per-item one.
    EXPECT_EQ(As<TTreeQuestion>(several).GetNodeItemsAnswer(), (std::vector<TIntArray> { { 0 }, {} }));

    auto list = ReadQuestion(TQuestionBuilder(qtBuildListAndReorder).Item("x").Item("y").Order({ 1, 0 }).Record());
    // A build-list question has no structure nodes; its items and order answer come back as
    // written.
    EXPECT_TRUE(As<TTreeQuestion>(list).GetStructureNodes().empty());
    EXPECT_EQ(As<TTreeQuestion>(list).GetAnswerItems(), (QStringList { "x", "y" }));
    EXPECT_EQ(As<TTreeQuestion>(list).GetOrderAnswer(), (TIntArray { 1, 0 }));

    auto diagram = ReadQuestion(TQuestionBuilder(qtDropAndConnect)
                                    .Connector("c", 3)
                                    .Box("x", { 5, 5 })
                                    .Box("y", { 100, 5 })
                                    .Relationship(0, 1, 0, false, { 50, 10 })
                                    .Record());
    auto& dc = As<TDropAndConnectQuestion>(diagram);
    EXPECT_EQ(dc.GetObjects().Connectors, (std::vector<TDropConnectorRecord> { { "c", 3 } }));
    EXPECT_EQ(dc.GetObjects().Boxes, (QStringList { "x", "y" }));
    EXPECT_EQ(dc.GetCorrectRelationships(), (std::vector<TRelationshipRecord> { { 0, 1, 0, false } }));
    EXPECT_EQ(dc.GetAnswerState(), (TDiagramPositions { { { 5, 5 }, { 100, 5 } }, { { 50, 10 } } }));
    // Told the counts, the positions come out the same; told others, it
    // reads that many of each in turn.
    EXPECT_EQ(dc.GetAnswerState(2, 1), dc.GetAnswerState());
    // With counts 1 and 1, the same flat positions split into one box at (5,5) and one label at
    // (100,5), and the last pair is left unread.
    EXPECT_EQ(dc.GetAnswerState(1, 1), (TDiagramPositions { { { 5, 5 } }, { { 100, 5 } } }));

    auto blank = ReadQuestion(TQuestionBuilder(qtFillInTheBlank).Answers({ "New York", "NY" }).Record());
    EXPECT_EQ(As<TFillInTheBlankQuestion>(blank).GetCorrectAnswers(), (QStringList { "New York", "NY" }));
}

// An empty block is a question not yet filled in, whatever its counts say.
TEST_F(QuestionRecords, EmptyBlocksDecodeAsNothing)
{
    auto blank = ReadQuestion(TQuestionBuilder(qtFillInTheBlank).Record());
    // CorrectAnswerCount keeps its default 1 although the answer block is empty; GetCorrectAnswers
    // follows the block, not the count.
    EXPECT_EQ(As<TFillInTheBlankQuestion>(blank).CorrectAnswerCount(), 1);
    EXPECT_TRUE(As<TFillInTheBlankQuestion>(blank).GetCorrectAnswers().isEmpty());
    EXPECT_TRUE(blank->GetTextBlocks().empty());

    auto choice = ReadQuestion(TQuestionBuilder(qtMultipleChoiceSingle).Record());
    EXPECT_EQ(As<TMultipleChoiceQuestion>(choice).ChoiceCount(), 4);
    EXPECT_TRUE(As<TMultipleChoiceQuestion>(choice).GetChoices().empty());
    EXPECT_TRUE(As<TMultipleChoiceQuestion>(choice).CorrectAnswerString().isEmpty());

    // ExhibitCount 2 is followed by an empty exhibit block after the answer block. An empty block
    // decodes to no exhibits rather than failing, unlike MoreExhibitsThanRecords below, whose
    // block is not empty.
    TMemoryStream stream(TRecordBytes().Byte(qtFillInTheBlank).Int(-1).Int(5).Int(2).Int(0).Int(0).Int(0)
                             .Int(1).Bool(false).Bool(true).Bool(true));
    auto exhibits = ReadQuestion(stream);
    EXPECT_EQ(exhibits->ExhibitCount(), 2);
    EXPECT_TRUE(exhibits->GetExhibits().empty());
}

TEST_F(QuestionRecords, CorrectAnswerStringIsTheStoredLetters)
{
    TMultipleChoiceQuestion choice;
    const char letters[] = { 0x41, 0x43 };
    choice.CorrectAnswerData().WriteBuffer(letters, 2);
    // CorrectAnswerString returns the stored bytes as letters. A stands for choice 0 and C for
    // choice 2, which IsChoiceCorrect checks by position.
    EXPECT_EQ(choice.CorrectAnswerString(), QStringLiteral("AC"));
    EXPECT_TRUE(choice.IsChoiceCorrect(0));
    EXPECT_FALSE(choice.IsChoiceCorrect(1));
    EXPECT_TRUE(choice.IsChoiceCorrect(2));
}

TEST_F(QuestionRecords, CorrectAnswerInDisplayLetters)
{
    auto question = TQuestionBuilder(qtMultipleChoiceMultiple).Choices({ "a", "b", "c" }, "AC").Build();
    auto& choice = As<TMultipleChoiceQuestion>(question);
    // For each display position from A, the list gives the 1-based stored choice shown there; the
    // result names the positions whose choice is correct.
    EXPECT_EQ(choice.CorrectAnswerInDisplayLetters({ 1, 2, 3 }), QStringLiteral("AC"));
    // C is shown first and A second: the right ones are now A and B.
    EXPECT_EQ(choice.CorrectAnswerInDisplayLetters({ 3, 1, 2 }), QStringLiteral("AB"));
    EXPECT_EQ(choice.CorrectAnswerInDisplayLetters({ 2, 3, 1 }), QStringLiteral("BC"));
    // An order that names no choice at a position leaves that position wrong.
    EXPECT_EQ(choice.CorrectAnswerInDisplayLetters({ 0, 1, 2 }), QStringLiteral("B"));
    // 4 is past the three choices and choice 2 is wrong, so only position C, which shows choice 1,
    // is correct.
    EXPECT_EQ(choice.CorrectAnswerInDisplayLetters({ 4, 2, 1 }), QStringLiteral("C"));
    // A one-element order has only position A, which shows the correct choice 3.
    EXPECT_EQ(choice.CorrectAnswerInDisplayLetters({ 3 }), QStringLiteral("A"));
    EXPECT_TRUE(choice.CorrectAnswerInDisplayLetters({}).isEmpty());
}

TEST_F(QuestionRecords, ChoicesCarryTheirCorrectFlags)
{
    auto question = ReadQuestion(TQuestionBuilder(qtMultipleChoiceMultiple)
                                     .Text("Q", "E")
                                     .CaseStudy("Case", "C")
                                     .Choices({ "first", "second", "third" }, "BC")
                                     .Record());
    const std::vector<TChoice> choices = As<TMultipleChoiceQuestion>(question).GetChoices();
    ASSERT_EQ(choices.size(), 3u);
    // The case study block C is not a choice, so choices[0] is the first block after it.
    EXPECT_EQ(choices[0].FChoiceData.Bytes(), QByteArray("first"));
    EXPECT_EQ(choices[2].FChoiceData.Bytes(), QByteArray("third"));
    EXPECT_FALSE(choices[0].FCorrect);
    EXPECT_TRUE(choices[1].FCorrect);
    EXPECT_TRUE(choices[2].FCorrect);
}

TEST_F(QuestionRecords, PassDataReadingReturnsTheSectionOfAnyRecord)
{
    // The records are joined without size fields, so each PassDataReading must stop exactly at the
    // next type byte. That includes skipping the exhibit in the middle record, and the section -1
    // comes back as stored.
    const QByteArray records = TQuestionBuilder(qtHotArea).Section(11).Record()
        + TQuestionBuilder(qtMultipleChoiceSingle).Section(-1).Exhibit("x", 0, "GIF").Record()
        + TQuestionBuilder(qtCreateTree).Section(12).Record();
    TMemoryStream stream(records);
    TIntArray sections;
    while (stream.Remaining() > 0) {
        const uint8_t type = ReadByte(stream);
        sections.push_back(TQuestion::GetQuestionClass(type)->PassDataReading(stream));
    }
    EXPECT_EQ(sections, (TIntArray { 11, -1, 12 }));
}

TEST_F(QuestionRecords, ExhibitsReadBack)
{
    // The second title is not ASCII, which checks that exhibit titles round-trip beyond
    // single-byte characters.
    auto question = ReadQuestion(TQuestionBuilder(qtMultipleChoiceSingle)
                                     .Exhibit("Figure 1", 0, "GIF89a")
                                     .Exhibit(QStringLiteral("Фото"), 1, HexBytes("FF D8 FF"))
                                     .Record());
    EXPECT_EQ(question->ExhibitCount(), 2);
    const std::vector<TExhibitRecord> exhibits = question->GetExhibits();
    ASSERT_EQ(exhibits.size(), 2u);
    EXPECT_EQ(exhibits[0], (TExhibitRecord { "Figure 1", 0, "GIF89a" }));
    EXPECT_EQ(exhibits[1], (TExhibitRecord { QStringLiteral("Фото"), 1, HexBytes("FF D8 FF") }));
}

// Hand-made records: the corrupt ones hold a count or length that the bytes
// left cannot hold and are refused; the inconsistent ones only contradict
// themselves and are read as stored.

namespace {

// Type byte and the fields before the exhibit block.
TRecordBytes Head(uint8_t type, int32_t exhibitCount, const QByteArray& questionData, const QByteArray& correctAnswer)
{
    TRecordBytes bytes;
    // Section -1 and complexity 5 match the defaults that DefaultsAfterCreate checks.
    bytes.Byte(type).Int(-1).Int(5).Int(exhibitCount).EncodedBlock(questionData).EncodedBlock(correctAnswer);
    return bytes;
}

QByteArray Blank(int32_t exhibitCount, const QByteArray& exhibits, int32_t answerCount, const QByteArray& answers)
{
    TRecordBytes bytes = Head(qtFillInTheBlank, exhibitCount, {}, answers);
    // The exhibit block is present only when the count is positive, as in the golden empty record,
    // so a negative count has no block after it.
    if (exhibitCount > 0)
        bytes.EncodedBlock(exhibits);
    return bytes.Int(answerCount).Bool(false).Bool(true).Bool(true);
}

QByteArray Choice(int32_t choiceCount, const QByteArray& text, const QByteArray& letters, bool caseStudy = false)
{
    // After the blocks come the choice count, reorder allowed, no limit, the case study flag and
    // an empty case study title, in the order of the golden multiple-choice tail.
    return Head(qtMultipleChoiceSingle, 0, text, letters).Int(choiceCount).Bool(true).Bool(false).Bool(caseStudy)
        .EncodedStr("");
}

QByteArray TextBlocks(int count)
{
    TRecordBytes bytes;
    for (int i = 0; i < count; ++i)
        bytes.Block("x");
    return bytes;
}

QByteArray Image(uint8_t type, const QByteArray& questionData, const QByteArray& answer, uint8_t dragDropType = 0)
{
    // After the common head come an empty QuestionTextStream, image type 1, the drag-drop byte and
    // an empty background image, in the order of the golden hot-area tail.
    return Head(type, 0, questionData, answer).EncodedBlock({}).Byte(1).Byte(dragDropType).EncodedBlock({});
}

QByteArray Places(int32_t count)
{
    TRecordBytes bytes;
    bytes.Int(count);
    // The count is written as asked, but at most two records follow it, so a huge count claims far
    // more records than the bytes hold.
    for (int32_t i = 0; i < std::min(count, 2); ++i)
        bytes.Byte(1).Int(0).Int(0).Int(0).Int(1).Int(1);
    return bytes;
}

QByteArray OneArea()
{
    return TRecordBytes().Int(1).Int(0).Int(0).Int(1).Int(1);
}

QByteArray Tree(uint8_t type, const QByteArray& questionData, const QByteArray& answer, uint8_t dragDropType = 0)
{
    // After the head come the drag-drop byte, two empty titles and an empty text stream, then
    // order-is-important true and reorder-only false, as in the golden tree tail.
    return Head(type, 0, questionData, answer).Byte(dragDropType).EncodedStr("").EncodedStr("").EncodedBlock({})
        .Bool(true).Bool(false);
}

// Two nodes (the second below the first) and two items.
QByteArray TreeData(int32_t secondParent = 0)
{
    // Each node is a name, an integer 0, a flag and a parent index; the first node's parent is -1
    // and the second's is secondParent.
    return TRecordBytes().Int(2).Str("a").Int(0).Bool(true).Int(-1).Str("b").Int(0).Bool(true).Int(secondParent)
        .Int(2).Str("x").Str("y");
}

QByteArray OneListItem()
{
    return TRecordBytes().Int(1).Str("x");
}

QByteArray Diagram(const QByteArray& answer, const QByteArray& state)
{
    // One connector c comes first, then the two boxes x and y, which the relationship and state
    // rows below index into.
    const QByteArray objects = TRecordBytes().Int(1).Str("c").Byte(0).Int(2).Str("x").Str("y");
    // Then come an empty text stream, the given answer state, an empty caption, and height 70
    // before width 90.
    return Head(qtDropAndConnect, 0, objects, answer).EncodedBlock({}).EncodedBlock(state).EncodedStr("")
        .Int(70).Int(90);
}

QByteArray Relationship(int32_t box1, int32_t box2, int32_t connector)
{
    return TRecordBytes().Int(1).Int(box1).Int(box2).Int(connector).Bool(true);
}

// The exception a corrupt row must raise: EQorIncorrectFileFormat, EReadError or
// EQorUnknownQuestionType.
enum class TFailure { Format, Read, UnknownType };

struct CorruptCase
{
    const char* name;
    QByteArray record;
    TFailure failure;
};

class CorruptRecords : public testing::TestWithParam<CorruptCase>
{
protected:
    TClientStoreFixture FStore;
};

} // namespace

TEST_P(CorruptRecords, AreRefused)
{
    const CorruptCase& row = GetParam();
    try {
        ReadQuestion(row.record);
        // An exception of a type not caught here escapes and also fails the test, so each row pins
        // exactly one kind.
        FAIL() << "accepted";
    } catch (const EQorIncorrectFileFormat& error) {
        EXPECT_EQ(row.failure, TFailure::Format);
        // The format error also carries a fixed message, checked for every format row.
        EXPECT_EQ(error.Message(), QStringLiteral("Invalid file format or corrupted file."));
    } catch (const EQorUnknownQuestionType&) {
        EXPECT_EQ(row.failure, TFailure::UnknownType);
    } catch (const EReadError&) {
        EXPECT_EQ(row.failure, TFailure::Read);
    }
}

// Counts the block bytes cannot hold, such as 0x10000000 items behind two records, give
// EQorIncorrectFileFormat. A block length past the end of the whole record already fails in the
// stream, as EReadError. Unknown drag-drop bytes are refused for select-and-place and
// create-a-tree.
INSTANTIATE_TEST_SUITE_P(Rows, CorruptRecords, testing::Values(
    CorruptCase { "TypeSix", HexBytes("06"), TFailure::UnknownType },
    CorruptCase { "TypeWithBitSeven", Blank(0, {}, 1, {}).replace(0, 1, HexBytes("88")), TFailure::UnknownType },
    CorruptCase { "BlockLongerThanTheRecord", HexBytes("08 FF FF FF FF 05 00 00 00 00 00 00 00 FF FF FF 7F"),
                  TFailure::Read },
    CorruptCase { "NegativeExhibitCount", Blank(-1, {}, 1, {}), TFailure::Format },
    CorruptCase { "MoreExhibitsThanRecords",
                  Blank(3, TRecordBytes().Str("x").Byte(0).Block("GIF"), 1, {}), TFailure::Format },
    CorruptCase { "ExhibitTitleBeyondTheBlock", Blank(1, TRecordBytes().Int(50).Byte(0).Int(0), 1, {}),
                  TFailure::Format },
    CorruptCase { "ExhibitPictureBeyondTheBlock", Blank(1, TRecordBytes().Str("x").Byte(0).Int(99), 1, {}),
                  TFailure::Format },
    CorruptCase { "AnswerBeyondTheBlock", Blank(0, {}, 1, TRecordBytes().Int(40)), TFailure::Format },
    CorruptCase { "TextStreamEndsInsideABlock", Choice(2, TextBlocks(4) + HexBytes("05 00"), "A"),
                  TFailure::Format },
    CorruptCase { "TextBlockBeyondTheStream", Choice(2, TextBlocks(3) + HexBytes("09 00 00 00 41"), "A"),
                  TFailure::Format },
    CorruptCase { "HugeItemCount", Image(qtSelectAndPlace, Places(0x10000000), {}), TFailure::Format },
    CorruptCase { "HugePlacementCount", Image(qtSelectAndPlace, Places(2), TRecordBytes().Int(0x10000000)),
                  TFailure::Format },
    CorruptCase { "ShortAnswerRectangle", Image(qtPointAndShoot, {}, TRecordBytes().Int(1).Int(2)),
                  TFailure::Format },
    CorruptCase { "AreasBeyondTheBlock", Image(qtHotArea, TRecordBytes().Int(2).Int(0).Int(0).Int(1).Int(1), {}),
                  TFailure::Format },
    CorruptCase { "HotAnswersBeyondTheBlock", Image(qtHotArea, OneArea(), TRecordBytes().Int(2).Bool(true)),
                  TFailure::Format },
    CorruptCase { "UnknownDragDropType", Image(qtSelectAndPlace, {}, {}, 2), TFailure::Format },
    CorruptCase { "HugeItemListUnderANode",
                  Tree(qtCreateTree, TreeData(), TRecordBytes().Int(1).Int(0x40000000), 1), TFailure::Format },
    CorruptCase { "HugeOrderCount", Tree(qtBuildListAndReorder, OneListItem(), TRecordBytes().Int(0x40000000)),
                  TFailure::Format },
    CorruptCase { "UnknownTreeDragDropType", Tree(qtCreateTree, {}, {}, 7), TFailure::Format },
    CorruptCase { "HugeConnectorCount",
                  Head(qtDropAndConnect, 0, TRecordBytes().Int(0x7FFFFFFF), {}).EncodedBlock({}).EncodedBlock({})
                      .EncodedStr("").Int(70).Int(90), TFailure::Format },
    CorruptCase { "RelationshipsBeyondTheBlock", Diagram(TRecordBytes().Int(2).Int(0).Int(1).Int(0).Bool(true), {}),
                  TFailure::Format }),
    [](const testing::TestParamInfo<CorruptCase>& info) { return info.param.name; });

// The rows above differ from these only in what they corrupt.
TEST_F(QuestionRecords, TheCorruptionRowsUncorruptedAreRead)
{
    // In the tree record, drag-drop byte 1 carries the per-node item-list answer, and the Diagram
    // state holds both box positions and the label's.
    const QByteArray records[] = {
        Blank(1, TRecordBytes().Str("x").Byte(0).Block("GIF"), 2, TRecordBytes().Str("4").Str("four")),
        Choice(3, TextBlocks(5), "AC"),
        Image(qtSelectAndPlace, Places(2), TRecordBytes().Int(2).Int(0).Int(-1)),
        Image(qtPointAndShoot, {}, TRecordBytes().Int(1).Int(2).Int(3).Int(4)),
        Image(qtHotArea, OneArea(), TRecordBytes().Int(1).Bool(true)),
        Image(qtSelectAndPlace, {}, {}, 1),
        Tree(qtCreateTree, TreeData(), TRecordBytes().Int(1).Int(1).Int(0), 1),
        Tree(qtBuildListAndReorder, OneListItem(), TRecordBytes().Int(1).Int(0)),
        Diagram(Relationship(0, 1, 0), TRecordBytes().Int(5).Int(5).Int(100).Int(5).Int(50).Int(10)),
    };
    for (const QByteArray& record : records) {
        TMemoryStream stream(record);
        // ToHex prints the record in the failure message so that the failing record can be
        // identified.
        EXPECT_NO_THROW(ReadQuestion(stream)) << ToHex(record).toStdString();
        EXPECT_EQ(stream.Position(), record.size());
    }
}

namespace {

template <typename T>
T& As(TQuestion& question)
{
    // Unlike the pointer overload above, a failed dynamic_cast to a reference throws
    // std::bad_cast.
    return dynamic_cast<T&>(question);
}

// Per choice in stored order, whether GetChoices marks it correct.
TBoolArray CorrectFlags(TQuestion& question)
{
    TBoolArray flags;
    for (const TChoice& choice : As<TMultipleChoiceQuestion>(question).GetChoices())
        flags.push_back(choice.FCorrect);
    return flags;
}

TIntArray Descending(int32_t from)
{
    // Descending(3) gives 3, 2, 1, so position A shows the last choice and the last position shows
    // choice 1.
    TIntArray order;
    for (int32_t number = from; number > 0; --number)
        order.push_back(number);
    return order;
}

struct InconsistentCase
{
    const char* name;
    QByteArray record;
    std::function<void(TQuestion&)> check;
};

class InconsistentRecords : public testing::TestWithParam<InconsistentCase>
{
protected:
    TClientStoreFixture FStore;
};

} // namespace

// Such a record must not stop an exam from loading: it reads, writes back
// unchanged, and whatever points outside its lists counts as not correct.
TEST_P(InconsistentRecords, AreReadAsStored)
{
    const InconsistentCase& row = GetParam();
    TMemoryStream stream(row.record);
    std::unique_ptr<TQuestion> question;
    // ASSERT stops the row when reading fails, since the checks below need the object.
    ASSERT_NO_THROW(question = ReadQuestion(stream));
    EXPECT_EQ(stream.Position(), row.record.size());
    // Writing back must reproduce even contradictory values, so nothing may be adjusted while
    // reading.
    EXPECT_EQ(WriteWithoutSize(*question), row.record);
    row.check(*question);
}

INSTANTIATE_TEST_SUITE_P(Rows, InconsistentRecords, testing::Values(
    InconsistentCase { "LetterBeyondTheChoices", Choice(3, TextBlocks(5), "AD"), [](TQuestion& question) {
        auto& choice = As<TMultipleChoiceQuestion>(question);
        // D names a fourth choice that does not exist; it stays in the string but sets no flag.
        EXPECT_EQ(choice.CorrectAnswerString(), QStringLiteral("AD"));
        EXPECT_EQ(CorrectFlags(question), (TBoolArray { true, false, false }));
        EXPECT_FALSE(choice.IsChoiceCorrect(3));
        // Order 3, 2, 1 shows choice 1, the only correct one, at position C.
        EXPECT_EQ(choice.CorrectAnswerInDisplayLetters({ 3, 2, 1 }), QStringLiteral("C"));
    } },
    InconsistentCase { "LowerCaseLetters", Choice(3, TextBlocks(5), "ab"), [](TQuestion& question) {
        auto& choice = As<TMultipleChoiceQuestion>(question);
        // Letters match only in upper case, so lower-case a and b mark nothing correct.
        EXPECT_EQ(CorrectFlags(question), (TBoolArray { false, false, false }));
        EXPECT_FALSE(choice.IsChoiceCorrect(0));
        EXPECT_TRUE(choice.CorrectAnswerInDisplayLetters({ 1, 2, 3 }).isEmpty());
    } },
    // "[" follows "Z": the 27th choice has no letter of its own.
    InconsistentCase { "TwentySevenChoices", Choice(27, TextBlocks(29), "A["), [](TQuestion& question) {
        auto& choice = As<TMultipleChoiceQuestion>(question);
        const TBoolArray flags = CorrectFlags(question);
        ASSERT_EQ(flags.size(), 27u);
        EXPECT_TRUE(flags[0]);
        EXPECT_FALSE(flags[26]);
        EXPECT_FALSE(choice.IsChoiceCorrect(26));
        // The first choice is shown at position 26, which has no letter.
        EXPECT_TRUE(choice.CorrectAnswerInDisplayLetters(Descending(27)).isEmpty());
    } },
    InconsistentCase { "HugeChoiceCount", Choice(0x7FFFFFFF, TextBlocks(4), "B"), [](TQuestion& question) {
        // Only four blocks follow, the first block and three choices, so three flags come back.
        // The block count is INT_MAX rather than INT_MAX + 2, which would overflow a 32-bit int.
        EXPECT_EQ(CorrectFlags(question), (TBoolArray { false, true, false }));
        EXPECT_EQ(question.GetTextBlockCount(), INT_MAX);
    } },
    InconsistentCase { "NegativeChoiceCount", Choice(-1, TextBlocks(3), "A"), [](TQuestion& question) {
        // A negative count yields no choices, so even the stored A marks nothing.
        EXPECT_TRUE(CorrectFlags(question).empty());
        EXPECT_FALSE(As<TMultipleChoiceQuestion>(question).IsChoiceCorrect(0));
    } },
    InconsistentCase { "MissingExplanationBlock", Choice(3, TextBlocks(4), "C"), [](TQuestion& question) {
        // Four blocks for three choices lack only the block after the choices, and all three
        // choices are still read.
        EXPECT_EQ(CorrectFlags(question), (TBoolArray { false, false, true }));
    } },
    InconsistentCase { "MissingChoiceBlockAfterACaseStudy", Choice(2, TextBlocks(3), "A", true),
        [](TQuestion& question) { EXPECT_EQ(CorrectFlags(question), (TBoolArray { true })); } },
    InconsistentCase { "AnswerCountAboveTheStrings", Blank(0, {}, 1000, TRecordBytes().Str("4")),
        [](TQuestion& question) {
            // GetCorrectAnswers reads strings up to the count or to the end of the block,
            // whichever comes first, as this row and the next show.
            EXPECT_EQ(As<TFillInTheBlankQuestion>(question).GetCorrectAnswers(), QStringList { "4" });
        } },
    InconsistentCase { "AnswerCountBelowTheStrings", Blank(0, {}, 1, TRecordBytes().Str("4").Str("four")),
        [](TQuestion& question) {
            EXPECT_EQ(As<TFillInTheBlankQuestion>(question).GetCorrectAnswers(), QStringList { "4" });
        } },
    InconsistentCase { "NegativeAnswerCount", Blank(0, {}, -1, TRecordBytes().Str("4")), [](TQuestion& question) {
        // A negative count reads no strings.
        EXPECT_TRUE(As<TFillInTheBlankQuestion>(question).GetCorrectAnswers().isEmpty());
    } },
    InconsistentCase { "PlacementBeyondTheItems",
        Image(qtSelectAndPlace, Places(2), TRecordBytes().Int(2).Int(0).Int(2)), [](TQuestion& question) {
            EXPECT_EQ(As<TImageQuestion>(question).GetObjectPlaces().size(), 2u);
            // Placement values are kept as stored, even when 2 names no record.
            EXPECT_EQ(As<TImageQuestion>(question).GetPlacementAnswer(), (TIntArray { 0, 2 }));
        } },
    InconsistentCase { "PlacementBelowNone",
        Image(qtSelectAndPlace, Places(2), TRecordBytes().Int(2).Int(0).Int(-2)), [](TQuestion& question) {
            EXPECT_EQ(As<TImageQuestion>(question).GetPlacementAnswer(), (TIntArray { 0, -2 }));
        } },
    InconsistentCase { "MorePlacementsThanItems",
        Image(qtSelectAndPlace, Places(2), TRecordBytes().Int(3).Int(0).Int(1).Int(-1)), [](TQuestion& question) {
            EXPECT_EQ(As<TImageQuestion>(question).GetPlacementAnswer(), (TIntArray { 0, 1, -1 }));
        } },
    InconsistentCase { "PlacementWithoutItems", Image(qtSelectAndPlace, {}, TRecordBytes().Int(1).Int(0)),
        [](TQuestion& question) {
            EXPECT_TRUE(As<TImageQuestion>(question).GetObjectPlaces().empty());
            // Placements are read even when there are no object or place records at all.
            EXPECT_EQ(As<TImageQuestion>(question).GetPlacementAnswer(), (TIntArray { 0 }));
        } },
    InconsistentCase { "PointAndShootCarriesAnyDragDropByte",
        Image(qtPointAndShoot, {}, TRecordBytes().Int(1).Int(2).Int(3).Int(4), 2), [](TQuestion& question) {
            // Unlike select-and-place, which the corrupt rows refuse with byte 2, point-and-shoot
            // keeps that byte.
            EXPECT_EQ(As<TImageQuestion>(question).DragDropType(), TDragDropType(2));
            EXPECT_EQ(As<TImageQuestion>(question).GetAnswerRect(), (TQuestionRect { 1, 2, 3, 4 }));
        } },
    InconsistentCase { "HotAreaCarriesAnyDragDropByte", Image(qtHotArea, OneArea(), TRecordBytes().Int(1).Bool(true), 255),
        [](TQuestion& question) { EXPECT_EQ(As<TImageQuestion>(question).DragDropType(), TDragDropType(255)); } },
    InconsistentCase { "MoreHotAnswersThanAreas",
        Image(qtHotArea, OneArea(), TRecordBytes().Int(2).Bool(true).Bool(false)), [](TQuestion& question) {
            EXPECT_EQ(As<TImageQuestion>(question).GetHotAreas().size(), 1u);
            // The answers are not cut to the number of areas.
            EXPECT_EQ(As<TImageQuestion>(question).GetHotAreaAnswer(), (TBoolArray { true, false }));
        } },
    InconsistentCase { "ParentAfterItsChild", Tree(qtCreateTree, TreeData(1), {}), [](TQuestion& question) {
        // A node that names itself as its parent is kept as stored.
        EXPECT_EQ(As<TTreeQuestion>(question).GetStructureNodes()[1].ParentIndex, 1);
    } },
    InconsistentCase { "ParentBeyondTheNodes", Tree(qtCreateTree, TreeData(5), {}), [](TQuestion& question) {
        // A parent index past the two nodes is kept as stored.
        EXPECT_EQ(As<TTreeQuestion>(question).GetStructureNodes()[1].ParentIndex, 5);
    } },
    InconsistentCase { "ItemUnderAMissingNode", Tree(qtCreateTree, TreeData(), TRecordBytes().Int(2).Int(0).Int(2)),
        [](TQuestion& question) {
            EXPECT_EQ(As<TTreeQuestion>(question).GetItemNodeAnswer(), (TIntArray { 0, 2 }));
        } },
    InconsistentCase { "MoreItemAnswersThanItems",
        Tree(qtCreateTree, TreeData(), TRecordBytes().Int(3).Int(0).Int(0).Int(0)), [](TQuestion& question) {
            // Answers beyond the two items are kept.
            EXPECT_EQ(As<TTreeQuestion>(question).GetItemNodeAnswer(), (TIntArray { 0, 0, 0 }));
        } },
    InconsistentCase { "MoreNodeAnswersThanNodes",
        Tree(qtCreateTree, TreeData(), TRecordBytes().Int(3).Int(0).Int(0).Int(0), 1), [](TQuestion& question) {
            // With drag-drop byte 1 the answer is one item list per node: three zero counts give
            // three empty lists, more than the two nodes.
            EXPECT_EQ(As<TTreeQuestion>(question).GetNodeItemsAnswer(), (std::vector<TIntArray> { {}, {}, {} }));
        } },
    InconsistentCase { "MissingItemUnderANode",
        Tree(qtCreateTree, TreeData(), TRecordBytes().Int(1).Int(1).Int(2), 1), [](TQuestion& question) {
            // Item index 2 names no item, yet it stays in the node's list.
            EXPECT_EQ(As<TTreeQuestion>(question).GetNodeItemsAnswer(), (std::vector<TIntArray> { { 2 } }));
        } },
    InconsistentCase { "OrderBeyondTheItems", Tree(qtBuildListAndReorder, OneListItem(), TRecordBytes().Int(1).Int(1)),
        [](TQuestion& question) { EXPECT_EQ(As<TTreeQuestion>(question).GetOrderAnswer(), (TIntArray { 1 })); } },
    InconsistentCase { "NegativeInOrder", Tree(qtBuildListAndReorder, OneListItem(), TRecordBytes().Int(1).Int(-1)),
        [](TQuestion& question) { EXPECT_EQ(As<TTreeQuestion>(question).GetOrderAnswer(), (TIntArray { -1 })); } },
    InconsistentCase { "BuildListCarriesAnyDragDropByte",
        Tree(qtBuildListAndReorder, OneListItem(), TRecordBytes().Int(1).Int(0), 9), [](TQuestion& question) {
            // Build-list keeps any drag-drop byte, here 9, while create-a-tree refuses 7.
            EXPECT_EQ(As<TTreeQuestion>(question).DragDropType(), TDragDropType(9));
        } },
    InconsistentCase { "RelationshipToAMissingBox", Diagram(Relationship(0, 2, 0), {}), [](TQuestion& question) {
        // Box index 2 is past the two boxes, and the relationship is kept as stored.
        EXPECT_EQ(As<TDropAndConnectQuestion>(question).GetCorrectRelationships(),
                  (std::vector<TRelationshipRecord> { { 0, 2, 0, true } }));
    } },
    InconsistentCase { "RelationshipWithAMissingConnector", Diagram(Relationship(0, 1, 1), {}),
        [](TQuestion& question) {
            EXPECT_EQ(As<TDropAndConnectQuestion>(question).GetCorrectRelationships(),
                      (std::vector<TRelationshipRecord> { { 0, 1, 1, true } }));
        } },
    InconsistentCase { "NegativeBoxIndex", Diagram(Relationship(-1, 1, 0), {}), [](TQuestion& question) {
        EXPECT_EQ(As<TDropAndConnectQuestion>(question).GetCorrectRelationships(),
                  (std::vector<TRelationshipRecord> { { -1, 1, 0, true } }));
    } },
    InconsistentCase { "StateWithoutTheLabel",
        Diagram(Relationship(0, 1, 0), TRecordBytes().Int(5).Int(5).Int(100).Int(5)), [](TQuestion& question) {
            // A state with only the box positions leaves the label list empty.
            EXPECT_EQ(As<TDropAndConnectQuestion>(question).GetAnswerState(),
                      (TDiagramPositions { { { 5, 5 }, { 100, 5 } }, {} }));
        } },
    InconsistentCase { "StateEndingInsideABox",
        Diagram(Relationship(0, 1, 0), TRecordBytes().Int(5).Int(5).Int(100)), [](TQuestion& question) {
            // Three integers hold one full box position and half of another; the partial pair is
            // dropped without an error.
            EXPECT_EQ(As<TDropAndConnectQuestion>(question).GetAnswerState(), (TDiagramPositions { { { 5, 5 } }, {} }));
        } }),
    [](const testing::TestParamInfo<InconsistentCase>& info) { return info.param.name; });
