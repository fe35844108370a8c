/*
 * Drives ApplyViewState through a table of exam states and compares the resulting layout with
 * expected strings. Each TRow fills a TViewStateInput, and Shown flattens the returned
 * TViewStateLayout into a space-separated list of visible controls, with @left for moved ones and
 * (off) for disabled ones. The captions, comment text, question-view rule and review button width
 * are checked beside it. Every case runs with a TClientStoreFixture alive, and a separate test
 * covers the End caption on the last case-study set.
 */
#include "examwindow/ExamViewState.h"

#include "tests/support/ClientStoreFixture.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <map>

namespace {

// Builds a Settings mask with only bit n set; n from 0 to 30 keeps the value a positive int32_t.
constexpr int32_t Bit(int n)
{
    return int32_t(1) << n;
}

// The shown controls in a fixed order, each with its new left when the
// pass moves it.
QString Shown(const TViewStateLayout& layout)
{
    QStringList names;
    const auto flag = [&](bool shown, const char* name) {
        if (shown)
            names << QString::fromLatin1(name);
    };
    // A control the layout hides is left out entirely, whatever its Left or Enabled values say.
    const auto control = [&](const TControlPlacement& placement, const char* name) {
        if (!placement.Visible)
            return;
        QString text = QString::fromLatin1(name);
        if (placement.Left)
            text += u'@' + QString::number(*placement.Left);
        if (!placement.Enabled)
            text += QStringLiteral("(off)");
        names << text;
    };
    flag(layout.FontSizeControls, "FontSize");
    control(layout.Previous, "Previous");
    control(layout.Next, "Next");
    control(layout.Mark, "Mark");
    flag(layout.ItemNumber, "ItemNumber");
    flag(layout.Timer, "Timer");
    flag(layout.Description, "Description");
    flag(layout.Overview, "Overview");
    // The case study frame prints as CasePages in cvmCase mode and as ExhibitTabs in any other
    // mode, as the TestletCaseStudy and TestletExhibits rows expect.
    if (layout.CaseStudyFrame)
        names << (layout.CaseViewMode == cvmCase ? QStringLiteral("CasePages") : QStringLiteral("ExhibitTabs"));
    flag(layout.ReviewGrid, "ReviewGrid");
    flag(layout.ScoreReport, "ScoreReport");
    flag(layout.ResultsSentPage, "ResultsSentPage");
    control(layout.ReviewButton, "Review");
    control(layout.PrintItem, "PrintItem");
    control(layout.PrintReport, "PrintReport");
    control(layout.ScoreReportButton, "ScoreReportButton");
    control(layout.Pause, "Pause");
    control(layout.End, "End");
    flag(layout.CommentPanel, "CommentPanel");
    // These panels print only inside a shown comment panel, so flags left set on a hidden panel
    // never appear; the Review row gives CommentPanel Legend.
    flag(layout.CommentPanel && layout.UserResponse, "UserResponse");
    flag(layout.CommentPanel && layout.Comment, "Comment");
    flag(layout.CommentPanel && layout.ReviewLegend, "Legend");
    flag(layout.CaseStudyButtonsPanel, "ButtonsPanel");
    // Case study buttons are listed only while their panel shows.
    if (layout.CaseStudyButtonsPanel) {
        control(layout.Instructions, "Instructions");
        control(layout.CaseStudy, "CaseStudy");
        control(layout.Question, "Question");
        control(layout.Exhibits, "Exhibits");
        control(layout.Reset, "Reset");
    }
    // This fixed order must match the order of names in every expected string.
    return names.join(u' ');
}

// Fields after Expected have defaults, so a row may stop early; the Description row stops at
// Comment and gets qtFillInTheBlank, no case study, NoneVisible views and the Review &All caption.
struct TRow {
    const char* Name;
    TViewState State;
    bool Finished;
    int32_t Settings;
    QString Expected;
    QString PreviousCaption = {};
    QString EndCaption = QStringLiteral("&End Exam");
    std::optional<QString> Comment = {};
    TQuestionType Type = qtFillInTheBlank;
    bool CaseStudyExam = false;
    TCaseStudyQuestionViewState Part = cvsQuestion;
    bool Exhibits = false;
    TQuestionViewsRule Views = TQuestionViewsRule::NoneVisible;
    QString ReviewCaption = QStringLiteral("Review &All");
};

const QString kPrevious = QStringLiteral("&Previous");

// Lefts step by 90 from 5 among the buttons shown, with no gap for a hidden one: dropping Previous
// moves Next from 95 to 5 and Review from 185 to 95. Case-study buttons pack the same way after
// Instructions, which is never moved. PrintItem sits at 300 whether Review shows or not.
const TRow kRows[] = {
    { "Description", vsDescription, false, Bit(3) | Bit(9), "FontSize Previous@5 Description CommentPanel Comment",
        QStringLiteral("&Begin"), QStringLiteral("&End Exam"),
        QStringLiteral("Click the Begin button to start the exam.") },
    { "QuestionWithPrevious", vsQuestion, false, Bit(2) | Bit(3) | Bit(9),
        "FontSize Previous@5 Next@95 Mark Timer Review@185 End CommentPanel Comment", kPrevious,
        QStringLiteral("&End Exam"), {}, qtFillInTheBlank, false, cvsQuestion, false, TQuestionViewsRule::Keep },
    { "QuestionWithoutPrevious", vsQuestion, false, Bit(3), "FontSize Next@5 Mark Review@95 End CommentPanel Comment",
        kPrevious, QStringLiteral("&End Exam"), {}, qtFillInTheBlank, false, cvsQuestion, false,
        TQuestionViewsRule::Keep },
    { "QuestionFinished", vsQuestion, true, Bit(3),
        "FontSize Previous@5 Next@95 Mark(off) Review@185 PrintItem@300 ScoreReportButton End CommentPanel "
        "UserResponse",
        kPrevious, QStringLiteral("E&xit"), {}, qtFillInTheBlank, false, cvsQuestion, false, TQuestionViewsRule::Keep },
    { "QuestionFinishedPrintingDisabled", vsQuestion, true, Bit(12),
        "FontSize Previous@5 Next@95 Mark(off) ScoreReportButton End CommentPanel UserResponse", kPrevious,
        QStringLiteral("E&xit"), {}, qtFillInTheBlank, false, cvsQuestion, false, TQuestionViewsRule::Keep },
    { "SpecialType", vsQuestion, false, 0, "FontSize Next@5 Mark End ButtonsPanel Instructions Reset@95", kPrevious,
        QStringLiteral("&End Exam"), {}, qtCreateTree, false, cvsQuestion, false, TQuestionViewsRule::Keep },
    { "SpecialTypeFinished", vsQuestion, true, 0,
        "FontSize Previous@5 Next@95 Mark(off) PrintItem@300 ScoreReportButton End CommentPanel UserResponse",
        kPrevious, QStringLiteral("E&xit"), {}, qtHotArea, false, cvsQuestion, false, TQuestionViewsRule::Keep },
    { "TestletOverview", vsCaseStudyOverview, false, 0,
        "FontSize Previous@5 Next@95 Mark(off) ItemNumber Overview End ButtonsPanel Instructions", kPrevious,
        QStringLiteral("&End"), {}, qtFillInTheBlank, true },
    { "TestletCaseStudy", vsCaseStudy, false, 0,
        "FontSize Previous@5 Next@95 Mark(off) ItemNumber CasePages End ButtonsPanel CaseStudy@5 Exhibits@95",
        kPrevious, QStringLiteral("&End"), {}, qtFillInTheBlank, true, cvsQuestion, true },
    { "TestletQuestion", vsCaseStudyQuestion, false, 0,
        "FontSize Previous@5 Next@95 Mark ItemNumber End ButtonsPanel Instructions CaseStudy@95 Question@185 "
        "Exhibits@275 Reset@365",
        kPrevious, QStringLiteral("&End"), {}, qtFillInTheBlank, true, cvsQuestion, true,
        TQuestionViewsRule::ShowVisible },
    { "TestletQuestionWithoutExhibits", vsCaseStudyQuestion, false, 0,
        "FontSize Previous@5 Next@95 Mark ItemNumber End ButtonsPanel Instructions CaseStudy@95 Question@185 Reset@275",
        kPrevious, QStringLiteral("&End"), {}, qtFillInTheBlank, true, cvsQuestion, false,
        TQuestionViewsRule::ShowVisible },
    { "TestletInstructions", vsCaseStudyQuestion, false, 0,
        "FontSize Previous@5 Next@95 Mark ItemNumber Description End ButtonsPanel Instructions CaseStudy@95 "
        "Question@185 Reset@275",
        kPrevious, QStringLiteral("&End"), {}, qtFillInTheBlank, true, cvsInstruction, false,
        TQuestionViewsRule::HideVisible },
    { "TestletExhibits", vsCaseStudyQuestion, true, 0,
        "FontSize Previous@5 Next@95 Mark(off) ItemNumber ExhibitTabs PrintItem@300 ScoreReportButton End "
        "CommentPanel UserResponse ButtonsPanel Instructions CaseStudy@95 Question@185 Exhibits@275",
        kPrevious, QStringLiteral("E&xit"), {}, qtFillInTheBlank, true, cvsExhibit, true,
        TQuestionViewsRule::HideVisible },
    { "Review", vsReview, false, Bit(3), "ReviewGrid Review@5 End CommentPanel Legend", {}, QStringLiteral("&End Exam"),
        {}, qtFillInTheBlank, false, cvsQuestion, false, TQuestionViewsRule::NoneVisible, QStringLiteral("Re&view") },
    { "CaseStudyReviewFinished", vsCaseStudyReview, true, 0, "ReviewGrid ScoreReportButton End CommentPanel Legend", {},
        QStringLiteral("E&xit"), {}, qtFillInTheBlank, true, cvsQuestion, false, TQuestionViewsRule::NoneVisible,
        QStringLiteral("Re&view") },
    { "ScoreReportAllBits", vsScoreReport, true, Bit(3) | Bit(6) | Bit(8),
        "ScoreReport Review@5 PrintReport@120 End CommentPanel Comment", {}, QStringLiteral("E&xit"),
        QStringLiteral("To view the correct answers, click the View Answers button."), qtFillInTheBlank, false,
        cvsQuestion, false, TQuestionViewsRule::NoneVisible, QStringLiteral("Re&view") },
    { "ScoreReportNoBits", vsScoreReport, true, Bit(12), "ResultsSentPage End CommentPanel", {},
        QStringLiteral("E&xit") },
};

class ExamViewStateTable : public ::testing::TestWithParam<TRow> {
protected:
    // Gtest builds a new fixture for each case, so every row runs with its own store fixture
    // alive.
    TClientStoreFixture Store;
};

TEST_P(ExamViewStateTable, ShowsPlacesAndCaptionsTheControls)
{
    const TRow& row = GetParam();
    TViewStateInput input;
    input.ViewState = row.State;
    input.Finished = row.Finished;
    input.Settings = row.Settings;
    input.CurrentQuestionType = row.Type;
    input.CaseStudyExam = row.CaseStudyExam;
    input.CaseStudyQuestionViewState = row.Part;
    input.CaseStudyFrameHasExhibits = row.Exhibits;
    input.ReviewButtonCaption = QStringLiteral("Review &All");
    // Every caption measures 60, so no left or width depends on the text; the review button width
    // comes out as 110 in every row.
    input.TextWidth = [](const QString&) { return 60; };

    const TViewStateLayout layout = ApplyViewState(input);
    EXPECT_EQ(Shown(layout), row.Expected);
    // Previous reads &Begin on the description page and is empty in the review and score report
    // rows.
    EXPECT_EQ(layout.PreviousCaption, row.PreviousCaption);
    // End reads E&xit once finished, &End in an unfinished case-study exam and &End Exam
    // otherwise.
    EXPECT_EQ(layout.EndCaption, row.EndCaption);
    EXPECT_EQ(layout.CommentText, row.Comment);
    // Rows expect Keep for ordinary questions, ShowVisible for a case-study question part,
    // HideVisible for its instruction and exhibit parts, and NoneVisible elsewhere.
    EXPECT_EQ(layout.QuestionViews, row.Views);
    // Re&view is expected in the two review rows and ScoreReportAllBits; every other row expects
    // the input caption unchanged.
    EXPECT_EQ(layout.ReviewButtonCaption, row.ReviewCaption);
    EXPECT_EQ(layout.ReviewButtonWidth, 110);
}

// Row names become case names, so each must be unique and made only of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, ExamViewStateTable, ::testing::ValuesIn(kRows),
    [](const ::testing::TestParamInfo<TRow>& info) { return std::string(info.param.Name); });

TEST(ExamViewState, LastCaseStudySetEndsTheExam)
{
    TClientStoreFixture store;
    TViewStateInput input;
    input.ViewState = vsCaseStudyQuestion;
    input.CaseStudyExam = true;
    // With the last set current, an unfinished case-study exam reads &End Exam instead of the &End
    // that the table rows expect.
    input.LastSetCurrent = true;
    EXPECT_EQ(ApplyViewState(input).EndCaption, QStringLiteral("&End Exam"));
}

} // namespace
