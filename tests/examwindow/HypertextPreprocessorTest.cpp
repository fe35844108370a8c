/*
 * Checks TTemplatePreprocessor, which fills a table of placeholder values from a TQorHistoryItem
 * and a group name and then rewrites template lines in place. Tests set HistoryItemLink and
 * GroupName and call FillPreprocessorVars. They then either compare the table or run ProcessText
 * through Processed. They cover the value formats, HTML escaping of values with no second
 * expansion, case-sensitive names, the repeated section block and the pass and fail blocks,
 * unmatched markers included.
 */
#include "examwindow/HypertextPreprocessor.h"
#include "examwindow/QorHistoryItem.h"
#include "platform/DateTime.h"
#include "tests/support/Bytes.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

// Two sections, the second without items.
void AddSections(TQorHistoryItem& record)
{
    TSectionHistoryItem& net = record.NewSectionHistoryItem();
    net.SetSectionTitle(QStringLiteral("Net"));
    net.SetQuestionCount(2);
    // Net with 2 questions at 50% and OS with none at 0% are the rows the block tests expect,
    // numbered 1. and 2. in this order.
    net.SetPercentCorrect(50);
    TSectionHistoryItem& os = record.NewSectionHistoryItem();
    os.SetSectionTitle(QStringLiteral("OS"));
    os.SetQuestionCount(0);
    os.SetPercentCorrect(0);
}

QStringList Processed(const TQorHistoryItem& record, const QStringList& lines, const QString& groupName = {})
{
    TTemplatePreprocessor preprocessor;
    preprocessor.HistoryItemLink = &record;
    preprocessor.GroupName = groupName;
    // Both fields are set before FillPreprocessorVars, the order every test here keeps;
    // ProcessText then rewrites the copied lines in place.
    preprocessor.FillPreprocessorVars();
    QStringList text = lines;
    preprocessor.ProcessText(text);
    return text;
}

} // namespace

TEST(HypertextPreprocessor, TheTenPlaceholdersInTheirOrder)
{
    TQorHistoryItem record;
    record.SetExamName(QStringLiteral("Networks"));
    record.SetCandidateName(QStringLiteral("Ann"));
    record.SetExamDate(EncodeDateTime(2024, 3, 9));
    // Only the time part of this value is expected under EXAM_TIME.
    record.SetExamTime(EncodeDateTime(1899, 12, 30, 14, 5));
    record.SetExamNumber(QStringLiteral("70-290"));
    // 3725 seconds are 1 h 2 min 5 s, shown as 1:02:05 after a leading blank.
    record.SetElapsedSec(3725);
    // Scores are kept in tenths of a percent: 700 shows as 70%, and 755 below shows as 75.5%.
    record.SetPassingScore(700);
    record.SetCandidateScore(755);
    TTemplatePreprocessor preprocessor;
    preprocessor.HistoryItemLink = &record;
    preprocessor.GroupName = QStringLiteral("G1");
    preprocessor.FillPreprocessorVars();

    // Without a store the conventions are English ones.
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    // CUSTOM_LOGO is empty for a record with no logo, so its placeholder just drops out of the
    // text.
    const TPreprocessorVars expected = {
        { QStringLiteral("<%EXAM_NAME%>"), QStringLiteral("Networks") },
        { QStringLiteral("<%CANDIDATE_NAME%>"), QStringLiteral("Ann") },
        { QStringLiteral("<%EXAM_DATE%>"), locale.toString(QDate(2024, 3, 9), QLocale::ShortFormat) },
        { QStringLiteral("<%EXAM_TIME%>"), locale.toString(QTime(14, 5), QLocale::ShortFormat) },
        { QStringLiteral("<%EXAM_NUMBER%>"), QStringLiteral("70-290") },
        { QStringLiteral("<%ELAPSED_TIME%>"), QStringLiteral(" 1:02:05") },
        { QStringLiteral("<%PASSING_SCORE%>"), QStringLiteral("70%") },
        { QStringLiteral("<%GROUP%>"), QStringLiteral("G1") },
        { QStringLiteral("<%YOU_SCORE%>"), QStringLiteral("75.5%") },
        { QStringLiteral("<%CUSTOM_LOGO%>"), QString() },
    };
    // Comparing the whole table checks the order of the ten entries as well as their values.
    EXPECT_EQ(preprocessor.PreprocessorVars(), expected);
}

TEST(HypertextPreprocessor, ValuesAreEscapedAndNeverExpanded)
{
    TQorHistoryItem record;
    record.SetExamName(QStringLiteral("Q&A <%GROUP%>"));
    record.SetCandidateName(QStringLiteral("<script>alert('x')</script>"));
    TSectionHistoryItem& section = record.NewSectionHistoryItem();
    section.SetSectionTitle(QStringLiteral("<b>\"<%EXAM_NAME%>\"</b>"));
    // The group name and the record's texts hold placeholders of their own; they come out as
    // escaped literal text, so no value is expanded a second time.
    const QStringList text = Processed(record,
                                       { QStringLiteral("<%EXAM_NAME%>|<%CANDIDATE_NAME%>|<%GROUP%>"),
                                         QStringLiteral("<%SECTIONS_START%><%SECTION_NAME%><%SECTIONS_END%>") },
                                       QStringLiteral("<%YOU_SCORE%><%IF_PASS%>"));
    // The ampersand, both angle brackets, the double quote and the apostrophe are all escaped, the
    // last as &#39;, and the section name follows its number, 1.
    EXPECT_EQ(text, QStringList({
                        QStringLiteral("Q&amp;A &lt;%GROUP%&gt;|&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;|"
                                       "&lt;%YOU_SCORE%&gt;&lt;%IF_PASS%&gt;"),
                        QStringLiteral("1. &lt;b&gt;&quot;&lt;%EXAM_NAME%&gt;&quot;&lt;/b&gt;"),
                    }));
}

TEST(HypertextPreprocessor, PlaceholdersAreCaseSensitive)
{
    TQorHistoryItem record;
    record.SetExamName(QStringLiteral("Networks"));
    // Only the upper-case spelling is replaced; the other two stay as written.
    EXPECT_EQ(Processed(record, { QStringLiteral("<%exam_name%> <%Exam_Name%> <%EXAM_NAME%>") }),
              QStringList({ QStringLiteral("<%exam_name%> <%Exam_Name%> Networks") }));
}

TEST(HypertextPreprocessor, SectionBlocks)
{
    struct Row
    {
        const char* name;
        bool withSections;
        QStringList lines;
        QStringList expected;
    };
    const QString block = QStringLiteral("<%SECTIONS_START%>[<%SECTION_NAME%>:<%SECTION_ITEMS%>:"
                                         "<%SECTION_NAME_PERCENT_CORRECT%>]<%SECTIONS_END%>");
    // Only the first start and end pair is repeated, once per section. A block spanning lines
    // repeats those lines. With no sections, the block goes, and so do the lines it covered. A
    // start without an end, or an end before the start, leaves the text as it was.
    const Row rows[] = {
        { "OneCopyPerRow", true, { u'a' + block + u'b' }, { QStringLiteral("a[1. Net:2:50%][2. OS:0:0%]b") } },
        { "BlockOverLines", true,
          { QStringLiteral("<ul>"), QStringLiteral("<%SECTIONS_START%><li><%SECTION_NAME%></li>"),
            QStringLiteral("<%SECTIONS_END%></ul>") },
          { QStringLiteral("<ul>"), QStringLiteral("<li>1. Net</li>"), QStringLiteral("<li>2. OS</li>"),
            QStringLiteral("</ul>") } },
        { "OnlyTheFirstBlock", true, { block + block }, { QStringLiteral("[1. Net:2:50%][2. OS:0:0%]") + block } },
        { "NoRows", false, { u'a' + block + u'b' }, { QStringLiteral("ab") } },
        { "NoRowsOverLines", false, { QStringLiteral("x"), QStringLiteral("<%SECTIONS_START%>"), QStringLiteral("row"),
                                      QStringLiteral("<%SECTIONS_END%>y") },
          { QStringLiteral("x"), QStringLiteral("y") } },
        { "StartWithoutEnd", true, { QStringLiteral("a<%SECTIONS_START%>b") },
          { QStringLiteral("a<%SECTIONS_START%>b") } },
        { "StrayEndBeforeStart", true, { QStringLiteral("<%SECTIONS_END%>a<%SECTIONS_START%>b") },
          { QStringLiteral("<%SECTIONS_END%>a<%SECTIONS_START%>b") } },
    };
    for (const Row& row : rows) {
        TQorHistoryItem record;
        if (row.withSections)
            AddSections(record);
        EXPECT_EQ(Processed(record, row.lines), row.expected) << row.name;
    }
}

TEST(HypertextPreprocessor, PassAndFailBlocks)
{
    struct Row
    {
        const char* name;
        bool passed;
        QString text;
        QString expected;
    };
    const QString plain = QStringLiteral("a<%IF_PASS%>P<%END_IF_PASS%>b<%IF_FAIL%>F<%END_IF_FAIL%>c");
    const QString noEnds = QStringLiteral("a<%IF_PASS%>P b<%IF_FAIL%>F c");
    const QString inSections = QStringLiteral(
        "<%SECTIONS_START%>[<%SECTION_NAME%><%IF_PASS%>+<%END_IF_PASS%><%IF_FAIL%>-<%END_IF_FAIL%>]<%SECTIONS_END%>");
    // The block that matches the grade keeps its content and the other goes, at each occurrence.
    // An unmatched start loses only its marker when it matches the grade, and stays otherwise. An
    // end before any start stays as text. Inside the section block, each copy is resolved.
    const Row rows[] = {
        { "PassPlain", true, plain, QStringLiteral("aPbc") },
        { "FailPlain", false, plain, QStringLiteral("abFc") },
        { "PassRepeated", true, plain + plain, QStringLiteral("aPbcaPbc") },
        { "FailRepeated", false, plain + plain, QStringLiteral("abFcabFc") },
        { "PassStartWithoutEnd", true, noEnds, QStringLiteral("aP b<%IF_FAIL%>F c") },
        { "FailStartWithoutEnd", false, noEnds, QStringLiteral("a<%IF_PASS%>P bF c") },
        { "PassStrayEndBeforeStart", true,
          QStringLiteral("<%END_IF_FAIL%>a<%IF_FAIL%>F<%END_IF_FAIL%>b<%IF_PASS%>P<%END_IF_PASS%>c"),
          QStringLiteral("<%END_IF_FAIL%>abPc") },
        { "FailStrayEndBeforeStart", false,
          QStringLiteral("<%END_IF_PASS%>a<%IF_PASS%>P<%END_IF_PASS%>b<%IF_FAIL%>F<%END_IF_FAIL%>c"),
          QStringLiteral("<%END_IF_PASS%>abFc") },
        { "PassInsideTheSectionBlock", true, inSections, QStringLiteral("[1. Net+][2. OS+]") },
        { "FailInsideTheSectionBlock", false, inSections, QStringLiteral("[1. Net-][2. OS-]") },
    };
    for (const Row& row : rows) {
        TQorHistoryItem record;
        // The grade alone chooses which block is kept.
        record.SetGrade(row.passed);
        AddSections(record);
        EXPECT_EQ(Processed(record, { row.text }), QStringList({ row.expected })) << row.name;
    }
}
