#include "examdoc/MultipleChoiceState.h"
#include "examdoc/QuestionPrint.h"
#include "foundation/QorStream.h"
#include "platform/richtext/RichView.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/ExamDataBuilder.h"
#include "tests/support/RVFFixtures.h"

#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>

namespace {

QByteArray Doc(const QString& text)
{
    TRVDocument document;
    if (!text.isEmpty())
        document.AddNL(text, 0, 0);
    return WriteRVF(document);
}

std::unique_ptr<TQuestion> ChoiceQuestion(const QString& correct, bool caseStudy = false)
{
    TQuestionBuilder builder(qtMultipleChoiceSingle);
    builder.Text(Doc(QStringLiteral("Pick one.")), Doc(QStringLiteral("Because.")))
        .Choices({ Doc(QStringLiteral("Choice 1")), Doc(QStringLiteral("Choice 2")), Doc(QStringLiteral("Choice 3")),
                     Doc(QStringLiteral("Choice 4")) },
            correct);
    if (caseStudy)
        builder.CaseStudy(QStringLiteral("Harbour"), Doc(QStringLiteral("The harbour story.")));
    return builder.Build();
}

QByteArray ChoiceState(const TIntArray& order, const QString& response)
{
    TMemoryStream stream;
    WriteMultipleChoiceState({ order, response }, stream);
    return stream.Bytes();
}

QByteArray BlankState(const QString& response)
{
    TMemoryStream stream;
    WriteString(response, stream);
    return stream.Bytes();
}

struct TPrintRow
{
    const char* Name;
    std::function<std::unique_ptr<TQuestion>()> Question;
    QByteArray State;
    bool Correct;
    TQorPrintOptions Options;
    // The printout as plain text, one line per paragraph or cell; a table
    // ends in an empty line.
    QString Expected;
};

class QuestionPrint : public ::testing::TestWithParam<TPrintRow> {
protected:
    TClientStoreFixture Store;
};

TEST_P(QuestionPrint, ReadsBackAsPlainText)
{
    const TPrintRow& row = GetParam();
    const std::unique_ptr<TQuestion> question = row.Question();
    TRichView view;
    TMemoryStream state(row.State);
    GetPrintPreview(*question, view, row.Options, 3, row.Correct, row.State.isNull() ? nullptr : &state,
        QStringLiteral("Networks"));
    view.Format();
    QStringList lines = view.TextDocument().toPlainText().split(u'\n');
    for (QString& line : lines)
        line = line.trimmed();
    EXPECT_EQ(lines.join(u'|'), row.Expected);
}

const TQorPrintOptions kAll = kItemPrintOptions;

INSTANTIATE_TEST_SUITE_P(Types, QuestionPrint,
    ::testing::Values(
        TPrintRow { "ChoicesInTheOrderSeenReLettered", [] { return ChoiceQuestion(QStringLiteral("A")); },
            ChoiceState({ 3, 1, 4, 2 }, QStringLiteral("B")), true, kAll,
            "QUESTION 3|Pick one.||A.|Choice 3||B.|Choice 1||C.|Choice 4||D.|Choice 2|||Correct Answer: B|"
            "Candidate Response: B (Correct)|Section: Networks|Explanation||Explanation/Reference:|Because." },
        TPrintRow { "ChoicesWithoutAStateInStoredOrder", [] { return ChoiceQuestion(QStringLiteral("C")); }, {},
            false, kAll,
            "QUESTION 3|Pick one.||A.|Choice 1||B.|Choice 2||C.|Choice 3||D.|Choice 4|||Correct Answer: C|"
            "Candidate Response: [None] (Incorrect)|Section: Networks|Explanation||Explanation/Reference:|Because." },
        TPrintRow { "AnOrderThatIsNoPermutationIsIgnoredWhole", [] { return ChoiceQuestion(QStringLiteral("C")); },
            ChoiceState({ 4, 4, 1, 2 }, QStringLiteral("A")), false, kAll,
            "QUESTION 3|Pick one.||A.|Choice 1||B.|Choice 2||C.|Choice 3||D.|Choice 4|||Correct Answer: C|"
            "Candidate Response: [None] (Incorrect)|Section: Networks|Explanation||Explanation/Reference:|Because." },
        TPrintRow { "CaseStudyAfterTheText", [] { return ChoiceQuestion(QStringLiteral("A"), true); }, {}, false,
            TQorPrintOptions { qpoItemCaseStudy, qpoQuestion },
            "QUESTION 3|Pick one.||Harbour (Case Study):|The harbour story.||A.|Choice 1||B.|Choice 2||C.|Choice 3||"
            "D.|Choice 4||" },
        TPrintRow { "ExplanationAloneTakesItsOwnBlock", [] { return ChoiceQuestion(QStringLiteral("A"), true); }, {},
            false, TQorPrintOptions { qpoExplanation }, "Explanation||Explanation/Reference:|Because." },
        TPrintRow { "CaseStudyAloneTakesItsOwnBlock", [] { return ChoiceQuestion(QStringLiteral("A"), true); }, {},
            false, TQorPrintOptions { qpoItemCaseStudy }, "Harbour (Case Study):|The harbour story.|" },
        TPrintRow { "AcceptedAnswersJoinedByOr",
            [] {
                return TQuestionBuilder(qtFillInTheBlank)
                    .Text(Doc(QStringLiteral("How many?")), {})
                    .Answers({ QStringLiteral("10"), QStringLiteral("ten") })
                    .Build();
            },
            BlankState(QStringLiteral("Ten")), true, kAll,
            "QUESTION 3|How many?||Correct Answer: 10 -or- ten|Candidate Response: Ten (Correct)|Section: Networks|"
            "Explanation|" },
        TPrintRow { "AnEmptyResponseIsNone",
            [] {
                return TQuestionBuilder(qtFillInTheBlank)
                    .Text(Doc(QStringLiteral("How many?")), {})
                    .Answers({ QStringLiteral("10") })
                    .Build();
            },
            BlankState(QString()), false, TQorPrintOptions { qpoUserResponse },
            "Candidate Response: [None] (Incorrect)" },
        TPrintRow { "OneExhibitUnderItsHeading",
            [] {
                return TQuestionBuilder(qtFillInTheBlank)
                    .Text(Doc(QStringLiteral("Look.")), Doc(QString()))
                    .Exhibit(QStringLiteral("Map"), 0, PictureBytes(TPictureFormat::Gif, QSize(30, 20)))
                    .Build();
            },
            {}, false, TQorPrintOptions { qpoExhibits }, QStringLiteral("Exhibit:|\uFFFC|") },
        TPrintRow { "TwoExhibitsUnderTheirTitles",
            [] {
                return TQuestionBuilder(qtFillInTheBlank)
                    .Text(Doc(QStringLiteral("Look.")), Doc(QString()))
                    .Exhibit(QStringLiteral("Map"), 0, PictureBytes(TPictureFormat::Gif, QSize(30, 20)))
                    .Exhibit(QStringLiteral("Plan"), 1, PictureBytes(TPictureFormat::Jpeg, QSize(17, 9)))
                    .Build();
            },
            {}, false, TQorPrintOptions { qpoExhibits },
            QStringLiteral("Map (exhibit):|\uFFFC||Plan (exhibit):|\uFFFC|") },
        TPrintRow { "PictureQuestionsPrintHeadingsOnly",
            [] {
                return TQuestionBuilder(qtHotArea)
                    .Text(Doc(QStringLiteral("Mark the ports.")), Doc(QStringLiteral("Both.")))
                    .Picture(1, PictureBytes(TPictureFormat::Gif, QSize(30, 20)))
                    .HotArea({ 1, 1, 5, 5 }, true)
                    .Build();
            },
            QByteArray("\x01\x00\x00\x00\x01\x01", 6), true, kAll,
            "QUESTION 3|Mark the ports.||Correct Answer:|Candidate Response:|Section: Networks|Explanation||"
            "Explanation/Reference:|Both." }),
    [](const ::testing::TestParamInfo<TPrintRow>& info) { return info.param.Name; });

TEST(QuestionPrintStyles, HeadingsValuesAndPicturesInTheirStyles)
{
    TClientStoreFixture store;
    const std::unique_ptr<TQuestion> question
        = TQuestionBuilder(qtSelectAndPlace)
              .Text(Doc(QStringLiteral("Place them.")), Doc(QString()))
              .Exhibit(QStringLiteral("Map"), 0, PictureBytes(TPictureFormat::Gif, QSize(30, 20)))
              .Build();
    TRichView view;
    GetPrintPreview(*question, view, kItemPrintOptions, 1, false, nullptr, QStringLiteral("Net"));
    const std::vector<TRVItem>& items = view.Document().Items;
    const auto find = [&](const QString& text) {
        return std::find_if(items.begin(), items.end(), [&](const TRVItem& item) { return item.Text == text; });
    };
    const auto section = find(QStringLiteral("Section: "));
    ASSERT_NE(section, items.end());
    EXPECT_EQ(section->StyleNo, 1);
    EXPECT_EQ(section->Tag, QStringLiteral("0"));
    EXPECT_TRUE(section->StartsParagraph);
    ASSERT_NE(section + 1, items.end());
    EXPECT_EQ((section + 1)->Text, QStringLiteral("Net"));
    EXPECT_EQ((section + 1)->StyleNo, 0);
    EXPECT_FALSE((section + 1)->StartsParagraph);
    const auto picture = std::find_if(
        items.begin(), items.end(), [](const TRVItem& item) { return item.Type == TRVItemType::Picture; });
    ASSERT_NE(picture, items.end());
    EXPECT_EQ(picture->ParaNo, 0);
    EXPECT_EQ(picture->Picture.Image.size(), QSize(30, 20));
}

} // namespace
