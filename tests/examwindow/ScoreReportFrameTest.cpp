/*
 * Tests TScoreReportFrame's built-in rich-text report and its free helpers: score texts, logo
 * size, default styles, loading a history record, the tables and their cells, and grade and bar
 * colour by result. Further tests cover dates and numbers by the chosen language, group and
 * section columns, the logo, padding for RTF and Clear. The last ones check the fallback to the
 * built-in report when a template cannot be written or the report view plugin cannot be loaded.
 * The fixture sets a German default locale, fills a record with FillReportRecord and loads it into
 * the frame. Each test then calls CreateScoreReport and reads cells through Paragraphs, which
 * flattens a TRVDocument into comparable strings.
 */
#include "examwindow/CustomLogo.h"
#include "examwindow/CustomScoreReport.h"
#include "examwindow/HypertextPreprocessor.h"
#include "examwindow/QorHistoryItem.h"
#include "examwindow/ScoreReportBrowser.h"
#include "examwindow/ScoreReportFrameUnit.h"
#include "foundation/QorExceptions.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "platform/richtext/RichView.h"
#include "tests/examwindow/ScoreReportFixtures.h"
#include "tests/support/Bytes.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/ReportTemplateBuilder.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// One entry per paragraph of a cell: "p<paragraph style>:" then its list
// marker as "list<n>:<level>", its texts as "<style>'<text>'" and its
// pictures as "picture'<name>' <w>x<h>".
QStringList Paragraphs(const TRVDocument& document)
{
    // For example, "p0: list0:0 0'Net'" is paragraph style 0, list 0 at level 0, then the text
    // "Net" in text style 0. Items of other types add nothing.
    QStringList paragraphs;
    for (const TRVItem& item : document.Items) {
        // The first item always opens an entry, even when it is not flagged as starting a
        // paragraph, so back() below always has one.
        if (item.StartsParagraph || paragraphs.isEmpty())
            paragraphs << QStringLiteral("p%1:").arg(item.ParaNo);
        QString& paragraph = paragraphs.back();
        if (item.Type == TRVItemType::ListMarker)
            paragraph += QStringLiteral(" list%1:%2").arg(item.ListNo).arg(item.ListLevel);
        else if (item.Type == TRVItemType::Text)
            paragraph += QStringLiteral(" %1'%2'").arg(item.StyleNo).arg(item.Text);
        else if (item.Type == TRVItemType::Picture)
            paragraph += QStringLiteral(" picture'%1' %2x%3")
                             .arg(item.Text)
                             .arg(item.Picture.Size.width())
                             .arg(item.Picture.Size.height());
    }
    return paragraphs;
}

// Top-level tables as "name@p<paragraph style>", in document order.
QStringList TableNames(const TRVDocument& document)
{
    QStringList names;
    for (const TRVItem& item : document.Items)
        if (item.Type == TRVItemType::Table)
            names << QStringLiteral("%1@p%2").arg(item.Text).arg(item.ParaNo);
    return names;
}

// Searches top-level items only, returning the first table with that name, or null.
const TRVTable* FindTable(const TRVDocument& document, const QString& name)
{
    for (const TRVItem& item : document.Items)
        if (item.Type == TRVItemType::Table && item.Text == name)
            return item.Table.get();
    return nullptr;
}

class ScoreReportFrameTest : public testing::Test
{
protected:
    ScoreReportFrameTest()
    {
        FillReportRecord(FRecord);
        FFrame.LoadScoreInfo(FRecord);
    }

    const TRVDocument& Document() { return FFrame.ScoreReportRichView()->Document(); }

    QStringList Cell(const char* table, int row, int col)
    {
        const TRVTable* found = FindTable(Document(), QLatin1String(table));
        // A missing table gives one marker line, so the comparison fails and names the table
        // instead of dereferencing null.
        if (!found)
            return { QStringLiteral("<no table %1>").arg(QLatin1String(table)) };
        return Paragraphs(found->Cell(row, col).Document);
    }

    TClientStoreFixture FStore;
    // The German default locale stands as the system's. It is restored when the fixture ends,
    // after the frame is destroyed, since members go in reverse order.
    TLocaleScope FLocale { QLocale(QLocale::German, QLocale::Germany) };
    TQorHistoryItem FRecord;
    TScoreReportFrame FFrame;
};

} // namespace

// Percent mode divides by 10 and shows a decimal only when there is one: 755 gives 75.5% and 700
// gives 70%. Score mode writes the score out of 1000.
TEST(ScoreReportScoreText, ShowsPercentsWithOneDecimalOrScoresOutOf1000)
{
    struct Row
    {
        int score;
        TScoreReportMode mode;
        const char* text;
    };
    const Row rows[] = { { 700, srmPercent, "70%" }, { 755, srmPercent, "75.5%" }, { 625, srmPercent, "62.5%" },
                         { 0, srmPercent, "0%" }, { 700, srmScore, "700/1000" }, { 0, srmScore, "0/1000" } };
    for (const Row& row : rows)
        EXPECT_EQ(ScoreReportScoreText(row.score, row.mode), QLatin1String(row.text)) << row.score << " " << row.mode;
}

// Logos up to 100 high keep their size, however wide. Higher ones get height 100 and width w × 100
// / h. 200x400 gives 50. 333x200 gives 166.5, shown as 166, and 335x200 gives 167.5, shown as 168,
// so halves go to the even neighbour. 1x300 gives 0.33, shown as 0.
TEST(LogoDisplaySize, KeepsLowLogosAndScalesHighOnesTo100)
{
    struct Row
    {
        QSize picture;
        QSize shown;
    };
    const Row rows[] = { { { 80, 60 }, { 80, 60 } }, { { 500, 100 }, { 500, 100 } }, { { 200, 400 }, { 50, 100 } },
                         { { 333, 200 }, { 166, 100 } }, { { 335, 200 }, { 168, 100 } }, { { 1, 300 }, { 0, 100 } } };
    for (const Row& row : rows)
        EXPECT_EQ(LogoDisplaySize(row.picture), row.shown) << row.picture.width() << "x" << row.picture.height();
}

TEST_F(ScoreReportFrameTest, StartsInScoreModeWithoutGroupOrBrowser)
{
    // A frame of its own, untouched by the fixture's LoadScoreInfo.
    TScoreReportFrame frame;
    EXPECT_EQ(frame.ScoreMode(), srmScore);
    EXPECT_EQ(frame.GroupName(), QString());
    EXPECT_EQ(frame.SectionCount(), 0);
    EXPECT_EQ(frame.CurrentWebBrowser(), nullptr);
    const TRVStyle& style = frame.ScoreReportStyle();
    // The style counts are asserted first, so the indexed reads below stay in range.
    ASSERT_EQ(style.TextStyles.size(), 7u);
    ASSERT_EQ(style.ParaStyles.size(), 5u);
    ASSERT_EQ(style.ListStyles.size(), 1u);
    EXPECT_EQ(style.TextStyles[1].Size, 16);
    EXPECT_TRUE(style.TextStyles[1].Bold);
    EXPECT_EQ(style.TextStyles[4].Color, clRed);
    EXPECT_EQ(style.TextStyles[5].Color, clGreen);
    EXPECT_EQ(style.TextStyles[6].StyleName, QStringLiteral("FootterLink"));
    EXPECT_EQ(style.ParaStyles[2].SpaceAfter, 20);
    EXPECT_EQ(style.ParaStyles[4].SpaceBefore, 13);
    EXPECT_EQ(style.ParaStyles[4].Alignment, TRVAlignment::rvaRight);
    EXPECT_EQ(style.ListStyles[0].Levels[0].FormatString, QStringLiteral("%s."));
    EXPECT_EQ(style.ListStyles[0].Levels[0].LeftIndent, 15);
}

TEST_F(ScoreReportFrameTest, LoadsTheRecord)
{
    struct Row
    {
        const char* name;
        std::function<QString(const TScoreReportFrame&)> field;
        QString expected;
    };
    const Row rows[] = {
        { "title", [](const auto& f) { return f.ExamTitle(); }, QStringLiteral("Networking 101") },
        { "number", [](const auto& f) { return f.ExamNumber(); }, QStringLiteral("NET-101") },
        { "candidate", [](const auto& f) { return f.CandidateName(); }, QStringLiteral("Ann Lee") },
        { "date in the chosen language's short format", [](const auto& f) { return f.DateString(); },
          QStringLiteral("3/5/24") },
        { "time in the chosen language's short format", [](const auto& f) { return f.TimeString(); },
          QStringLiteral("2:07 PM") },
        { "elapsed as a clock", [](const auto& f) { return f.ElapsedTimeString(); }, QStringLiteral(" 1:02:05") },
        { "required", [](const auto& f) { return QString::number(f.RequiredScore()); }, QStringLiteral("700") },
        { "yours", [](const auto& f) { return QString::number(f.YourScore()); }, QStringLiteral("625") },
        { "sections", [](const auto& f) { return QString::number(f.SectionCount()); }, QStringLiteral("2") },
        { "section title", [](const auto& f) { return f.GetSection(0).SectionTitle; }, QStringLiteral("Net") },
        { "item count", [](const auto& f) { return f.GetSection(0).QuestionCount; }, QStringLiteral("4") },
        { "percent", [](const auto& f) { return f.GetSection(0).PercentCorrect; }, QStringLiteral("75%") },
        { "0 items", [](const auto& f) { return f.GetSection(1).QuestionCount; }, QStringLiteral("0") },
        { "0 items: no percent", [](const auto& f) { return f.GetSection(1).PercentCorrect; }, QString() },
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.field(FFrame), row.expected) << row.name;
    EXPECT_EQ(FFrame.HistoryItemLink(), &FRecord);
    // Only two sections exist, so index 2 is out of range.
    EXPECT_THROW(FFrame.GetSection(2), ERangeError);
}

TEST_F(ScoreReportFrameTest, BuildsTheFiveTables)
{
    FFrame.SetScoreMode(srmPercent);
    FFrame.CreateScoreReport(false);

    // The first four tables use paragraph style 2, with 20 after; the sections table uses style 1.
    EXPECT_EQ(TableNames(Document()),
              QStringList({ "TitleTable@p2", "CandidateInfoTable@p2", "ScoreChart@p2", "ScoreTable@p2",
                            "SectionsTable@p1" }));
    // The document opens with an empty text in paragraph style 0 before the first table.
    EXPECT_EQ(Paragraphs(Document()).first(), QStringLiteral("p0: 0''"));
    for (const TRVItem& item : Document().Items) {
        if (item.Type != TRVItemType::Table)
            continue;
        EXPECT_EQ(item.Table->Color, clWhite) << item.Text.toStdString();
        EXPECT_EQ(item.Table->CellPadding, 0) << item.Text.toStdString();
        EXPECT_EQ(item.Table->CellHSpacing, 0) << item.Text.toStdString();
        EXPECT_EQ(item.Table->CellVSpacing, 10) << item.Text.toStdString();
        EXPECT_EQ(item.Table->BestWidth, 650) << item.Text.toStdString();
    }

    EXPECT_EQ(Cell("TitleTable", 0, 0),
              QStringList({ "p2: 1'Examination Score Report'", "p1: 2'Networking 101'" }));

    const TRVTable* candidate = FindTable(Document(), QStringLiteral("CandidateInfoTable"));
    ASSERT_NE(candidate, nullptr);
    // With no group, the student cell spans both columns. It covers cell (0, 1), which then holds
    // no paragraphs.
    EXPECT_EQ(candidate->Cell(0, 0).ColSpan, 2);
    EXPECT_TRUE(candidate->Cell(0, 1).Covered);
    EXPECT_EQ(Cell("CandidateInfoTable", 0, 0), QStringList({ "p0: 3'STUDENT: ' 0'Ann Lee'" }));
    EXPECT_EQ(Cell("CandidateInfoTable", 0, 1), QStringList());
    EXPECT_EQ(Cell("CandidateInfoTable", 1, 0), QStringList({ "p0: 3'DATE: ' 0'3/5/24'" }));
    EXPECT_EQ(Cell("CandidateInfoTable", 1, 1), QStringList({ "p0: 3'TIME: ' 0'2:07 PM'" }));
    EXPECT_EQ(Cell("CandidateInfoTable", 2, 0), QStringList({ "p0: 3'EXAM NUMBER: ' 0'NET-101'" }));
    EXPECT_EQ(Cell("CandidateInfoTable", 2, 1), QStringList({ "p0: 3'ELAPSED TIME: ' 0' 1:02:05'" }));

    const TRVTable* chart = FindTable(Document(), QStringLiteral("ScoreChart"));
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->Cell(0, 0).BestWidth, 110);
    // The chart's first column, 110 wide, holds the two labels right-aligned in paragraph style 4.
    EXPECT_EQ(Cell("ScoreChart", 0, 0), QStringList({ "p4: 0'Required Score'", "p4: 0'Your Score'" }));
    // The second column holds an unnamed 483x100 picture, the same image the frame keeps as its
    // score diagram.
    EXPECT_EQ(Cell("ScoreChart", 0, 1), QStringList({ "p1: picture'' 483x100" }));
    EXPECT_EQ(chart->Cell(0, 1).Document.Items[0].Picture.Image, FFrame.ScoreDiagramImage());
    // The lower bar of a failed attempt is red.
    EXPECT_EQ(FFrame.ScoreDiagramImage().pixel(100, 49), qRgb(255, 0, 0));

    EXPECT_EQ(Cell("SectionsTable", 0, 0), QStringList({ "p0: 3'Section'" }));
    EXPECT_EQ(Cell("SectionsTable", 0, 1), QStringList({ "p1: 3'Items'" }));
    EXPECT_EQ(Cell("SectionsTable", 0, 2), QStringList({ "p3: 3'Percent Correct'" }));
    EXPECT_EQ(Cell("SectionsTable", 1, 0), QStringList({ "p0: list0:0 0'Net'" }));
    EXPECT_EQ(Cell("SectionsTable", 1, 1), QStringList({ "p1: 0'4'" }));
    EXPECT_EQ(Cell("SectionsTable", 1, 2), QStringList({ "p3: 0'75%'" }));
    EXPECT_EQ(Cell("SectionsTable", 2, 0), QStringList({ "p0: list0:0 0'OS'" }));
    // The empty percent of the section with no items still gives an empty text.
    EXPECT_EQ(Cell("SectionsTable", 2, 2), QStringList({ "p3: 0''" }));

    // Formatted: the titles read "1." and "2." down the table.
    const QString laidOut = FFrame.ScoreReportRichView()->TextDocument().toPlainText();
    EXPECT_TRUE(laidOut.contains(QStringLiteral("1.\tNet"))) << laidOut.toStdString();
    EXPECT_TRUE(laidOut.contains(QStringLiteral("2.\tOS"))) << laidOut.toStdString();
}

TEST_F(ScoreReportFrameTest, ShowsScoresAndGradeByModeAndResult)
{
    struct Row
    {
        const char* name;
        TScoreReportMode mode;
        int required;
        int yours;
        QStringList passing;
        QStringList score;
        QStringList grade;
        QRgb lowerBar;
    };
    // Labels use text style 3. "Fail" uses style 4 and "Pass" style 5, the red and green styles. A
    // score equal to the passing score counts as a pass.
    const Row rows[] = {
        { "percent, failed", srmPercent, 700, 625, { "p0: 3'Passing Score: ' 0'70%'" },
          { "p1: 3'Your score: ' 0'62.5%'" }, { "p3: 3'Grade: ' 4'Fail'" }, qRgb(255, 0, 0) },
        { "score, failed", srmScore, 700, 625, { "p0: 3'Passing Score: ' 0'700/1000'" },
          { "p1: 3'Your score: ' 0'625/1000'" }, { "p3: 3'Grade: ' 4'Fail'" }, qRgb(255, 0, 0) },
        { "equal to passing", srmScore, 700, 700, { "p0: 3'Passing Score: ' 0'700/1000'" },
          { "p1: 3'Your score: ' 0'700/1000'" }, { "p3: 3'Grade: ' 5'Pass'" }, qRgb(0, 0x80, 0) },
    };
    for (const Row& row : rows) {
        FRecord.SetPassingScore(row.required);
        FRecord.SetCandidateScore(row.yours);
        // The record is loaded again after each change, before the report is rebuilt.
        FFrame.LoadScoreInfo(FRecord);
        FFrame.SetScoreMode(row.mode);
        FFrame.CreateScoreReport(false);
        EXPECT_EQ(Cell("ScoreTable", 0, 0), row.passing) << row.name;
        EXPECT_EQ(Cell("ScoreTable", 0, 1), row.score) << row.name;
        EXPECT_EQ(Cell("ScoreTable", 0, 2), row.grade) << row.name;
        EXPECT_EQ(FFrame.ScoreDiagramImage().pixel(100, 49), row.lowerBar) << row.name;
    }
}

// The fixture's system is German. Whatever it is, the report shows dates
// and numbers as the chosen built-in language writes them; an imported
// language, whose conventions are unknown, keeps the system's. The
// template report fills its placeholders alike.
TEST_F(ScoreReportFrameTest, DatesAndNumbersFollowTheChosenLanguage)
{
    // An imported language whose file only gives its title, so it brings no date or number
    // conventions.
    FStore.Store().AddCustomLanguage({ { QStringLiteral("LANGUAGE_TITLE=Plain Words") }, TTextEncoding::Utf8 });
    struct Row
    {
        const char* name;
        QString language;
        QString date;
        QString time;
        QString score;
    };
    const Row rows[] = {
        { "English", QStringLiteral("English"), QStringLiteral("3/5/24"), QStringLiteral("2:07 PM"),
          QStringLiteral("62.5%") },
        { "German", QStringLiteral("Deutsch"), QStringLiteral("05.03.24"), QStringLiteral("14:07"),
          QStringLiteral("62,5%") },
        { "French", QStringLiteral("Francais"), QStringLiteral("05/03/2024"), QStringLiteral("14:07"),
          QStringLiteral("62,5%") },
        { "Russian", QStringLiteral("\u0420\u0443\u0441\u0441\u043A\u0438\u0439"), QStringLiteral("05.03.2024"),
          QStringLiteral("14:07"), QStringLiteral("62,5%") },
        { "ImportedKeepsTheSystems", QStringLiteral("Plain Words"), QStringLiteral("05.03.24"), QStringLiteral("14:07"),
          QStringLiteral("62,5%") },
    };
    // The last text of a cell, where the value stands after its label.
    const auto value = [this](const char* table, int row, int col) {
        const QStringList paragraphs = Cell(table, row, col);
        const QString last = paragraphs.isEmpty() ? QString() : paragraphs.back();
        const qsizetype end = last.lastIndexOf(u'\'');
        const qsizetype start = last.lastIndexOf(u'\'', end - 1);
        return start >= 0 ? last.mid(start + 1, end - start - 1) : last;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FStore.Store().SetCurrentLanguage(row.language);
        FFrame.LoadScoreInfo(FRecord);
        FFrame.SetScoreMode(srmPercent);
        FFrame.CreateScoreReport(false);
        EXPECT_EQ(value("CandidateInfoTable", 1, 0), row.date);
        EXPECT_EQ(value("CandidateInfoTable", 1, 1), row.time);
        EXPECT_EQ(value("ScoreTable", 0, 1), row.score);

        // The template preprocessor fills the same fields from the record. Its values must agree
        // with the built-in report's cells.
        TTemplatePreprocessor report;
        report.HistoryItemLink = &FRecord;
        report.FillPreprocessorVars();
        const QStringList filled
            = report.ProcessString(QStringLiteral("<%EXAM_DATE%>|<%EXAM_TIME%>|<%YOU_SCORE%>")).split(u'|');
        EXPECT_EQ(filled, QStringList({ row.date, row.time, row.score }));
    }
}

TEST_F(ScoreReportFrameTest, ShowsTheGroupBesideTheStudent)
{
    FFrame.SetGroupName(QStringLiteral("Evening class"));
    FFrame.CreateScoreReport(false);
    const TRVTable* candidate = FindTable(Document(), QStringLiteral("CandidateInfoTable"));
    ASSERT_NE(candidate, nullptr);
    // With a group, the student cell spans one column and the group takes the second.
    EXPECT_EQ(candidate->Cell(0, 0).ColSpan, 1);
    EXPECT_EQ(Cell("CandidateInfoTable", 0, 1), QStringList({ "p0: 3'GROUP: ' 0'Evening class'" }));
}

TEST_F(ScoreReportFrameTest, LeavesOutTheSectionsTableWithoutSections)
{
    // A fresh record with a name but no sections.
    TQorHistoryItem record;
    record.SetExamName(QStringLiteral("Case study"));
    FFrame.LoadScoreInfo(record);
    FFrame.CreateScoreReport(false);
    EXPECT_EQ(TableNames(Document()),
              QStringList({ "TitleTable@p2", "CandidateInfoTable@p2", "ScoreChart@p2", "ScoreTable@p2" }));
}

// Every row of the sections table, header included, gets the same column widths: 50 and 50 for
// English, 150 and 100 for German.
TEST_F(ScoreReportFrameTest, WidensTheSectionColumnsForLongerLanguages)
{
    struct Row
    {
        const char* language;
        int items;
        int percent;
    };
    const Row rows[] = { { "English", 50, 50 }, { "Deutsch", 150, 100 } };
    for (const Row& row : rows) {
        FStore.Store().SetCurrentLanguage(QLatin1String(row.language));
        FFrame.CreateScoreReport(false);
        const TRVTable* sections = FindTable(Document(), QStringLiteral("SectionsTable"));
        ASSERT_NE(sections, nullptr) << row.language;
        for (int r = 0; r < sections->RowCount(); ++r) {
            EXPECT_EQ(sections->Cell(r, 1).BestWidth, row.items) << row.language << " row " << r;
            EXPECT_EQ(sections->Cell(r, 2).BestWidth, row.percent) << row.language << " row " << r;
        }
    }
}

TEST_F(ScoreReportFrameTest, PutsAnEnabledLoadedLogoAboveTheTitle)
{
    struct Row
    {
        const char* name;
        QByteArray block;
        QStringList title;
    };
    const QString header = QStringLiteral("p2: 1'Examination Score Report'");
    const QString exam = QStringLiteral("p1: 2'Networking 101'");
    const Row rows[] = {
        { "natural size", TLogoBlockBuilder().Picture(QStringLiteral("TPngImage"), PictureFile("png", 80, 60)).Record(),
          { "p1: picture'CustomLogo' 80x60", header, exam } },
        { "higher than 100",
          TLogoBlockBuilder().Picture(QStringLiteral("TBitmap"), PictureFile("bmp", 333, 200)).Record(),
          { "p1: picture'CustomLogo' 166x100", header, exam } },
        { "not enabled", TLogoBlockBuilder().Disabled().Record(), { header, exam } },
        { "no picture", TLogoBlockBuilder().NoPicture(QStringLiteral("TPngImage")).Record(), { header, exam } },
    };
    for (const Row& row : rows) {
        TCustomLogo logo;
        TMemoryStream stream(row.block);
        logo.LoadFromStream(stream);
        FFrame.SetCustomLogoLink(&logo);
        FFrame.CreateScoreReport(false);
        EXPECT_EQ(Cell("TitleTable", 0, 0), row.title) << row.name;
        // The link is cleared before the logo, local to the loop, is destroyed at the end of the
        // iteration.
        FFrame.SetCustomLogoLink(nullptr);
    }
}

TEST_F(ScoreReportFrameTest, PadsTheChartForRtf)
{
    // With true, empty paragraphs come before the title table and two each around the chart.
    FFrame.CreateScoreReport(true);
    QStringList kinds;
    for (const TRVItem& item : Document().Items)
        kinds << (item.Type == TRVItemType::Table ? item.Text : QStringLiteral("empty"));
    EXPECT_EQ(kinds, QStringList({ "empty", "TitleTable", "CandidateInfoTable", "empty", "empty", "ScoreChart",
                                   "empty", "empty", "ScoreTable", "SectionsTable" }));
}

TEST_F(ScoreReportFrameTest, ClearEmptiesSectionsDocumentAndChart)
{
    FFrame.CreateScoreReport(false);
    FFrame.Clear();
    EXPECT_EQ(FFrame.SectionCount(), 0);
    EXPECT_EQ(Document().ItemCount(), 0);
    // Clear also drops the score diagram, leaving a null image.
    EXPECT_TRUE(FFrame.ScoreDiagramImage().isNull());
}

TEST_F(ScoreReportFrameTest, ShowsTheBuiltInReportWhenTheTemplateCannotBeWritten)
{
    const struct
    {
        const char* name;
        QByteArray record;
    } rows[] = {
        { "UnsafeName",
          TFolderRecordBuilder(QStringLiteral("rep"))
              .File(QStringLiteral("index.htm"), "<%EXAM_NAME%>")
              .File(QStringLiteral("../escape.htm"), "x")
              .Record() },
        { "NestedTooDeep",
          TFolderRecordBuilder(QStringLiteral("rep"))
              .File(QStringLiteral("index.htm"), "<%EXAM_NAME%>")
              .Folder(NestedFolderRecord(TFolder::kMaxDepth + 1))
              .Record() },
    };
    for (const auto& row : rows) {
        TCustomScoreReport report;
        TMemoryStream stream(row.record);
        report.LoadFromStream(stream);
        report.SetEnabled(true);
        FFrame.SetCustomScoreReportLink(&report);
        // The exception still reaches the caller, but the built-in report is already in place.
        // There is no browser, and the rich-text view shows all five tables with some height.
        EXPECT_THROW(FFrame.CreateScoreReport(false), EQorIncorrectFileFormat) << row.name;
        EXPECT_EQ(FFrame.CurrentWebBrowser(), nullptr) << row.name;
        EXPECT_TRUE(FFrame.ScoreReportRichView()->isVisibleTo(&FFrame)) << row.name;
        EXPECT_EQ(TableNames(Document()).size(), 5) << row.name;
        EXPECT_GT(FFrame.ScoreReportRichView()->ContentHeight(), 0) << row.name;
        // Cleared before the report, local to the loop, is destroyed.
        FFrame.SetCustomScoreReportLink(nullptr);
    }
}

TEST_F(ScoreReportFrameTest, ShowsTheBuiltInReportWhenTheReportViewPluginCannotBeLoaded)
{
    QTemporaryDir folder;
    const QString notALibrary = folder.filePath(QStringLiteral("libqor_reportview.so"));
    QFile file(notALibrary);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a library");
    file.close();
    // The tests run offscreen, so that platform's plugin is there.
    const QString otherPlugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms/libqoffscreen.so";
    ASSERT_TRUE(QFile::exists(otherPlugin));
    struct Row
    {
        const char* name;
        QString pluginFile;
    };
    // The cases: a missing file, a file that is no library, and a library of the wrong kind. Each
    // must leave the frame on the built-in report without throwing.
    const Row rows[] = {
        { "no file there", folder.filePath(QStringLiteral("missing/libqor_reportview.so")) },
        { "not a library", notALibrary },
        { "a plugin of another kind", otherPlugin },
    };
    TCustomScoreReport report;
    TMemoryStream stream(
        TFolderRecordBuilder(QStringLiteral("rep")).File(QStringLiteral("index.htm"), "<%EXAM_NAME%>").Record());
    report.LoadFromStream(stream);
    report.SetEnabled(true);
    FFrame.SetCustomScoreReportLink(&report);
    for (const Row& row : rows) {
        // The maker scope lasts for one row. The lambda captures the row by reference, which is
        // valid for that row's iteration.
        const TScoreReportBrowserMakerScope maker(
            [&](QWidget* parent) { return LoadScoreReportBrowser(row.pluginFile, parent); });
        FFrame.CreateScoreReport(false);
        EXPECT_EQ(FFrame.CurrentWebBrowser(), nullptr) << row.name;
        EXPECT_TRUE(FFrame.ScoreReportRichView()->isVisibleTo(&FFrame)) << row.name;
        EXPECT_EQ(TableNames(Document()).size(), 5) << row.name;
    }
}

TEST(ScoreReportBuiltIn, Screenshot)
{
    if (qEnvironmentVariableIsEmpty("QOR_SCREENSHOT_DIR"))
        GTEST_SKIP() << "QOR_SCREENSHOT_DIR is not set";
    const QDir shots(qEnvironmentVariable("QOR_SCREENSHOT_DIR"));
    QDir().mkpath(shots.path());
    TClientStoreFixture store;
    TQorHistoryItem record;
    FillReportRecord(record);
    TCustomLogo logo;
    QImage picture(240, 120, QImage::Format_RGB32);
    picture.fill(QColor(0x1d, 0x4f, 0x91));
    // The temporary painter ends with the statement, so the orange rectangle is drawn before the
    // picture is saved.
    QPainter(&picture).fillRect(20, 20, 200, 80, QColor(0xf2, 0xb1, 0x34));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "png");
    // The 240x120 logo is higher than 100, so it is shown at 240 × 100 / 120 = 200 by 100.
    TMemoryStream block(TLogoBlockBuilder().Picture(QStringLiteral("TPngImage"), png).Record());
    logo.LoadFromStream(block);
    struct Shot
    {
        TScoreReportMode mode;
        int yours;
        const char* group;
        const char* fileName;
    };
    // One failed attempt in percent mode without a group, and one passing score of 815 in score
    // mode with a group.
    const Shot shotList[] = { { srmPercent, 625, "", "score-report-percent.png" },
                              { srmScore, 815, "Evening class", "score-report-score.png" } };
    for (const Shot& shot : shotList) {
        record.SetCandidateScore(shot.yours);
        TScoreReportFrame frame;
        frame.setWindowTitle(QStringLiteral("Score report"));
        frame.resize(820, 720);
        frame.LoadScoreInfo(record);
        frame.SetScoreMode(shot.mode);
        frame.SetGroupName(QLatin1String(shot.group));
        frame.SetCustomLogoLink(&logo);
        frame.CreateScoreReport(false);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        EXPECT_TRUE(frame.grab().save(shots.filePath(QLatin1String(shot.fileName))));
    }
}
