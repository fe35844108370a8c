#pragma once

#include "foundation/Frame.h"
#include "foundation/QorType.h"
#include "platform/richtext/RVStyle.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TCustomLogo;
class TCustomScoreReport;
class TQorHistoryItem;
class TRichView;
class TScoreReportBrowser;
struct TRVTable;

// One row of the report's sections table, as shown.
class TSectionScoreItem
{
public:
    QString SectionTitle;
    QString QuestionCount;
    QString PercentCorrect;
};

// The report's text of a score of 0 to 1000: a percent with at most one
// decimal ("62.5%"), or "625/1000".
QString ScoreReportScoreText(int32_t score, TScoreReportMode mode);

// The score report at the end of an attempt: the server's HTML template in
// a web view when the attempt came with one, else the built-in report of
// five tables, its chart among them, in a rich-text view.
class TScoreReportFrame : public TFrame
{
    Q_OBJECT

public:
    explicit TScoreReportFrame(QWidget* parent = nullptr);
    ~TScoreReportFrame() override;

    TRichView* ScoreReportRichView() const { return FScoreReportRichView; }
    // Text styles 0 "Normal Text", 1 "Header", 2 "Exam Name", 3 "Table
    // Bold", 4 "Fail Text", 5 "Pass Text", 6 "FootterLink"; paragraph styles
    // 0 left, 1 "Centered", 2 "Header", 3 "Right Align", 4 "Required Score";
    // list style 0 numbered "1.".
    TRVStyle& ScoreReportStyle() { return FScoreReportStyle; }

    // The candidate's group; '' when he has none.
    const QString& GroupName() const { return FGroupName; }
    void SetGroupName(const QString& value) { FGroupName = value; }
    TScoreReportMode ScoreMode() const { return FScoreMode; }
    void SetScoreMode(TScoreReportMode value) { FScoreMode = value; }
    const TCustomLogo* CustomLogoLink() const { return FCustomLogoLink; }
    void SetCustomLogoLink(const TCustomLogo* value) { FCustomLogoLink = value; }
    TCustomScoreReport* CustomScoreReportLink() const { return FCustomScoreReportLink; }
    void SetCustomScoreReportLink(TCustomScoreReport* value) { FCustomScoreReportLink = value; }
    // The web view of a template report; none for the built-in one.
    TScoreReportBrowser* CurrentWebBrowser() const { return FCurrentWebBrowser; }

    // The record last loaded; its owner frees it once the report is built.
    const TQorHistoryItem* HistoryItemLink() const { return FHistoryItemLink; }
    const QString& ExamNumber() const { return FExamNumber; }
    const QString& ExamTitle() const { return FExamTitle; }
    const QString& DateString() const { return FDateString; }
    const QString& TimeString() const { return FTimeString; }
    int32_t RequiredScore() const { return FRequiredScore; }
    int32_t YourScore() const { return FYourScore; }
    const QString& CandidateName() const { return FCandidateName; }
    const QString& ElapsedTimeString() const { return FElapsedTimeString; }
    // The chart of the last built-in report, 483 by 100; null after Clear.
    const QImage& ScoreDiagramImage() const { return FScoreDiagramImage; }

    int SectionCount() const { return int(FSections.size()); }
    // ERangeError outside the rows.
    const TSectionScoreItem& GetSection(int AIndex) const;

    // Empties the sections and the document.
    void Clear();
    // Copies the report's data out of the record; date and time in the
    // default locale's short formats.
    void LoadScoreInfo(const TQorHistoryItem& AHistoryItem);
    // Builds and shows the report. When the template cannot be filled in or
    // written, the built-in report shows in its place and the error passes
    // on; when no web view can be made for it, the built-in report shows.
    void CreateScoreReport(bool AForRTF);

private:
    void CreateTemplateReport();
    void CreateBuiltInReport(bool AForRTF);
    void RemoveWebBrowser();

    static void SetReportTableStyle(TRVTable& table);
    void AddTitleTable();
    void AddCandidateInfoTable();
    void AddScoreChartTable(bool AForRTF);
    void AddScoreTable();
    void AddSectionsTable();

    TRichView* FScoreReportRichView;
    TRVStyle FScoreReportStyle;
    TScoreReportBrowser* FCurrentWebBrowser = nullptr;
    QString FGroupName;
    std::vector<TSectionScoreItem> FSections;
    QImage FScoreDiagramImage;
    TScoreReportMode FScoreMode = srmScore;
    QString FExamNumber;
    QString FExamTitle;
    QString FDateString;
    QString FTimeString;
    int32_t FRequiredScore = 0;
    int32_t FYourScore = 0;
    QString FCandidateName;
    QString FElapsedTimeString;
    const TQorHistoryItem* FHistoryItemLink = nullptr;
    const TCustomLogo* FCustomLogoLink = nullptr;
    TCustomScoreReport* FCustomScoreReportLink = nullptr;
};
