/*
 * Builds the score report frame. LoadScoreInfo copies a history item's figures into text fields,
 * and CreateScoreReport then either shows a processed template in a web view from the plugin or
 * lays out a built-in report of five tables in the rich view. The built-in report picks its text,
 * paragraph and list styles by the indices in the enums here, so they must stay in step with the
 * order of the styles in CreateScoreReportStyle. The score chart is painted off screen into an
 * image that the report embeds. The frame keeps a pointer to the history item that the template
 * path hands on.
 */
#include "ScoreReportFrameUnit.h"

#include "examwindow/CustomLogo.h"
#include "examwindow/CustomScoreReport.h"
#include "examwindow/QorHistoryItem.h"
#include "examwindow/ScoreChart.h"
#include "examwindow/ScoreReportBrowser.h"
#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorGlobal.h"
#include "foundation/QorRoutine.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "platform/richtext/RichView.h"

#include <QLocale>
#include <QPainter>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <exception>

namespace {

// Indices into TextStyles: each must match the position of its style in CreateScoreReportStyle.
enum TReportTextStyle { tsNormal, tsHeader, tsExamName, tsTableBold, tsFail, tsPass, tsFooterLink };
// Indices into ParaStyles, in the same order as that vector.
enum TReportParaStyle { psLeft, psCentered, psHeader, psRightAlign, psRequiredScore };
// The one list style, at index 0, used to number the sections.
constexpr int kSectionsListNo = 0;
constexpr TColor kHotLight = TColor(0xFF00001A);
// With TextOffset 0 this width gives the chart x0 2 and a plot width of 466.
constexpr QSize kChartSize(483, 100);
// 96 pixels per inch: the chart's label font comes out 13 pixels high.
constexpr int kChartDotsPerMeter = 3780;

TRVStyle CreateScoreReportStyle()
{
    TRVStyle style;
    const auto text = [](const char* name, int size, bool bold, TColor color, bool underline) {
        TFontInfo font;
        font.StyleName = QLatin1String(name);
        font.FontName = QStringLiteral("Arial");
        // A size of 0 keeps the font's default size.
        if (size > 0)
            font.Size = size;
        font.Bold = bold;
        font.Color = color;
        font.Underline = underline;
        font.Unicode = true;
        return font;
    };
    // The order of these entries is TReportTextStyle; moving one shifts every style after it.
    style.TextStyles = {
        text("Normal Text", 0, false, clWindowText, false),
        text("Header", 16, true, clWindowText, false),
        text("Exam Name", 12, true, clWindowText, false),
        text("Table Bold", 0, true, clWindowText, false),
        text("Fail Text", 0, false, clRed, false),
        text("Pass Text", 0, false, clGreen, false),
        text("FootterLink", 0, false, kHotLight, true),
    };
    const auto para = [](const char* name, TRVAlignment alignment, int before, int after) {
        TParaInfo info;
        info.StyleName = QLatin1String(name);
        info.Alignment = alignment;
        info.SpaceBefore = before;
        info.SpaceAfter = after;
        return info;
    };
    // The order of these entries is TReportParaStyle.
    style.ParaStyles = {
        para("Paragraph Style", TRVAlignment::rvaLeft, 0, 0),
        para("Centered", TRVAlignment::rvaCenter, 0, 0),
        para("Header", TRVAlignment::rvaCenter, 0, 20),
        para("Right Align", TRVAlignment::rvaRight, 0, 0),
        para("Required Score", TRVAlignment::rvaRight, 13, 0),
    };
    // Numbers each section "1.", "2." and so on, indented 15 pixels.
    TRVListLevel decimal;
    decimal.ListType = TRVListType::rvlstDecimal;
    decimal.FormatString = QStringLiteral("%s.");
    decimal.LeftIndent = 15;
    decimal.MarkerIndent = 0;
    style.ListStyles = { TRVListInfo { QStringLiteral("List Style"), { decimal } } };
    return style;
}

QString Text(const char* key)
{
    return LocalizedString(QLatin1String(key));
}

// The key's text and ": " in bold, then the value on the same line.
void AddLabel(TRVDocument& cell, const char* key, const QString& value, int paraNo)
{
    cell.AddNL(Text(key) + QStringLiteral(": "), tsTableBold, paraNo);
    cell.AddNL(value, tsNormal, -1);
}

} // namespace

QString ScoreReportScoreText(int32_t score, TScoreReportMode mode)
{
    // Example: 625 in the other mode gives "625/1000".
    return mode == srmPercent ? FormatTenthsPercent(score) : QStringLiteral("%1/1000").arg(score);
}

TScoreReportFrame::TScoreReportFrame(QWidget* parent)
    : TFrame(parent)
    , FScoreReportRichView(new TRichView(this))
    , FScoreReportStyle(CreateScoreReportStyle())
{
    setObjectName(QStringLiteral("ScoreReportFrame"));
    FScoreReportRichView->setObjectName(QStringLiteral("ScoreReportRichView"));
    // The style is a member of the frame, so the address given here stays valid as long as the
    // frame exists.
    FScoreReportRichView->SetStyle(&FScoreReportStyle);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FScoreReportRichView);
}

TScoreReportFrame::~TScoreReportFrame() = default;

const TSectionScoreItem& TScoreReportFrame::GetSection(int AIndex) const
{
    if (AIndex < 0 || AIndex >= SectionCount())
        throw ERangeError();
    return FSections[size_t(AIndex)];
}

void TScoreReportFrame::Clear()
{
    // The header fields from LoadScoreInfo are kept; only the sections, the view's content and the
    // chart image are reset.
    FSections.clear();
    FScoreReportRichView->Clear();
    FScoreDiagramImage = QImage();
}

void TScoreReportFrame::LoadScoreInfo(const TQorHistoryItem& AHistoryItem)
{
    // Kept as a pointer, not copied: the history item must outlive any later template report that
    // hands it on.
    FHistoryItemLink = &AHistoryItem;
    FExamTitle = AHistoryItem.ExamName();
    FExamNumber = AHistoryItem.ExamNumber();
    FCandidateName = AHistoryItem.CandidateName();
    const QLocale locale = LocalizedLocale();
    // Date and time come from separate fields of the item, each shown in the short format of the
    // localization's locale.
    FDateString = locale.toString(QDateTimeFromDateTime(AHistoryItem.ExamDate()).date(), QLocale::ShortFormat);
    FTimeString = locale.toString(QDateTimeFromDateTime(AHistoryItem.ExamTime()).time(), QLocale::ShortFormat);
    FRequiredScore = AHistoryItem.PassingScore();
    FYourScore = AHistoryItem.CandidateScore();
    FElapsedTimeString = FormatDuration(AHistoryItem.ElapsedSec(), true);
    FSections.clear();
    for (int i = 0; i < AHistoryItem.SectionHistoryItemCount(); ++i) {
        const TSectionHistoryItem& section = AHistoryItem.GetSectionHistoryItem(i);
        // A section with no questions gets an empty percent instead of a percent of zero items;
        // the count is formatted in the locale.
        FSections.push_back({ section.SectionTitle(), locale.toString(section.QuestionCount()),
                              section.QuestionCount() > 0 ? FormatPercent(section.PercentCorrect()) : QString() });
    }
}

void TScoreReportFrame::CreateScoreReport(bool AForRTF)
{
    // The template is used only when a custom report link is set and enabled.
    if (FCustomScoreReportLink && FCustomScoreReportLink->Enabled())
        CreateTemplateReport();
    else
        CreateBuiltInReport(AForRTF);
}

void TScoreReportFrame::CreateTemplateReport()
{
    // Any earlier web view goes before a new one is made, so at most one is in the layout.
    RemoveWebBrowser();
    FCustomScoreReportLink->SetGroupName(FGroupName);
    FCustomScoreReportLink->SetHistoryItemLink(FHistoryItemLink);
    // The error is held so the built-in report is still shown before it is rethrown.
    std::exception_ptr failure;
    try {
        FCustomScoreReportLink->ProcessTemplateSaveToDisk();
        FCurrentWebBrowser = CreateScoreReportBrowser(this);
        // No view (no maker, plugin not loaded, or running as root) falls through to the built-in
        // report without an error.
        if (FCurrentWebBrowser) {
            FScoreReportRichView->hide();
            FCurrentWebBrowser->setObjectName(QStringLiteral("CurrentWebBrowser"));
            layout()->addWidget(FCurrentWebBrowser);
            FCurrentWebBrowser->Navigate(FCustomScoreReportLink->IndexFile(),
                                         FCustomScoreReportLink->ProcessedTemplateDirectory());
            // Returning here skips the built-in fallback below.
            return;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Whatever part of the template made it to disk is not shown: the
    // candidate gets the built-in report, and the caller the error if any.
    CreateBuiltInReport(false);
    if (failure)
        std::rethrow_exception(failure);
}

void TScoreReportFrame::RemoveWebBrowser()
{
    // Deleting the widget also takes it out of the layout; deleting a null pointer does nothing.
    delete FCurrentWebBrowser;
    FCurrentWebBrowser = nullptr;
}

void TScoreReportFrame::CreateBuiltInReport(bool AForRTF)
{
    RemoveWebBrowser();
    FScoreReportRichView->show();
    FScoreReportRichView->Clear();
    FScoreReportRichView->SetVScrollPos(0);
    // The guard formats the view even when one of the table steps throws, so whatever was added so
    // far is laid out.
    const auto format = qScopeGuard([this] { FScoreReportRichView->Format(); });
    AddTitleTable();
    AddCandidateInfoTable();
    AddScoreChartTable(AForRTF);
    AddScoreTable();
    AddSectionsTable();
}

void TScoreReportFrame::SetReportTableStyle(TRVTable& table)
{
    table.Color = clWhite;
    // The component's tables have no border unless one is asked for.
    table.BorderWidth = 0;
    table.CellPadding = 0;
    table.CellHSpacing = 0;
    // Rows 10 pixels apart, and every report table asks for 650 pixels of width.
    table.CellVSpacing = 10;
    table.BestWidth = 650;
    for (TRVTableCell& cell : table.Cells)
        cell.Clear();
}

void TScoreReportFrame::AddTitleTable()
{
    auto table = std::make_unique<TRVTable>(1, 1);
    SetReportTableStyle(*table);
    TRVDocument& cell = table->Cell(0, 0).Document;
    // The logo goes in only when it is enabled, loaded and has data; when CopyLogoGraphic yields
    // nothing, the title shows without it.
    if (FCustomLogoLink && FCustomLogoLink->Enabled() && FCustomLogoLink->ImageLoaded()
        && FCustomLogoLink->ImageData()) {
        if (const auto logo = CopyLogoGraphic(FCustomLogoLink->ImageType(), FCustomLogoLink->ImageData()))
            cell.AddPicture(QStringLiteral("CustomLogo"), logo->Image, psCentered, TRVVAlign::rvvaBaseline,
                            LogoDisplaySize(logo->Image.size()));
    }
    cell.AddNL(Text("EXAMINATION_SCORE_REPORT"), tsHeader, psHeader);
    cell.AddNL(FExamTitle, tsExamName, psCentered);
    TRVDocument& document = FScoreReportRichView->Document();
    // An empty paragraph above the title table.
    document.AddNL(QString(), tsNormal, psLeft);
    document.AddTable(QStringLiteral("TitleTable"), std::move(table), psHeader);
}

void TScoreReportFrame::AddCandidateInfoTable()
{
    auto table = std::make_unique<TRVTable>(3, 2);
    SetReportTableStyle(*table);
    AddLabel(table->Cell(0, 0).Document, "STUDENT_FIELD", FCandidateName, psLeft);
    // Without a group name the cell beside the student is left unfilled and merged with it.
    if (FGroupName.isEmpty())
        table->MergeCells(0, 0, 2, 1);
    else
        AddLabel(table->Cell(0, 1).Document, "GROUP_FIELD", FGroupName, psLeft);
    AddLabel(table->Cell(1, 0).Document, "DATE_FIELD", FDateString, psLeft);
    AddLabel(table->Cell(1, 1).Document, "TIME_FIELD", FTimeString, psLeft);
    AddLabel(table->Cell(2, 0).Document, "EXAM_NUMBER_FIELD", FExamNumber, psLeft);
    AddLabel(table->Cell(2, 1).Document, "ELAPSED_TIME_FIELD", FElapsedTimeString, psLeft);
    FScoreReportRichView->Document().AddTable(QStringLiteral("CandidateInfoTable"), std::move(table), psHeader);
}

void TScoreReportFrame::AddScoreChartTable(bool AForRTF)
{
    {
        // The chart exists only inside this block: hidden, sized to kChartSize so that width() and
        // height() give the layout, and destroyed once it has painted.
        TScoreChart chart(this);
        chart.setVisible(false);
        // srmPercent maps to the chart's percent mode 0; every other mode maps to 1.
        chart.SetScoreMode(FScoreMode == srmPercent ? 0 : 1);
        chart.setFont(QFont(QStringLiteral("Arial"), 10));
        chart.setGeometry(QRect(QPoint(0, 0), kChartSize));
        // Offset 0 puts the plot at x 2; the row labels sit in their own table cell instead.
        chart.SetTextOffset(0);
        chart.SetRequiredScore(FRequiredScore);
        chart.SetCandidateScore(FYourScore);
        // PaintTo fills the whole image white first, so no pixel is left unset.
        FScoreDiagramImage = QImage(kChartSize, QImage::Format_RGB32);
        FScoreDiagramImage.setDotsPerMeterX(kChartDotsPerMeter);
        FScoreDiagramImage.setDotsPerMeterY(kChartDotsPerMeter);
        // The painter ends with the block, before the image is put into the table.
        QPainter painter(&FScoreDiagramImage);
        chart.PaintTo(painter);
    }

    auto table = std::make_unique<TRVTable>(1, 2);
    SetReportTableStyle(*table);
    TRVTableCell& labels = table->Cell(0, 0);
    // A 110-pixel column for the two right-aligned labels beside the bars.
    labels.BestWidth = 110;
    labels.Document.AddNL(Text("REQUIRED_SCORE"), tsNormal, psRequiredScore);
    labels.Document.AddNL(Text("YOUR_SCORE"), tsNormal, psRequiredScore);
    table->Cell(0, 1).Document.AddPicture(QString(), FScoreDiagramImage, psCentered, TRVVAlign::rvvaBaseline);

    TRVDocument& document = FScoreReportRichView->Document();
    // For RTF, two empty paragraphs go before and after the chart table.
    if (AForRTF)
        for (int i = 0; i < 2; ++i)
            document.AddNL(QString(), tsNormal, psLeft);
    document.AddTable(QStringLiteral("ScoreChart"), std::move(table), psHeader);
    if (AForRTF)
        for (int i = 0; i < 2; ++i)
            document.AddNL(QString(), tsNormal, psLeft);
}

void TScoreReportFrame::AddScoreTable()
{
    auto table = std::make_unique<TRVTable>(1, 3);
    SetReportTableStyle(*table);
    AddLabel(table->Cell(0, 0).Document, "PASSING_SCORE", ScoreReportScoreText(FRequiredScore, FScoreMode), psLeft);
    AddLabel(table->Cell(0, 1).Document, "YOUR_SCORE_2", ScoreReportScoreText(FYourScore, FScoreMode), psCentered);
    TRVDocument& grade = table->Cell(0, 2).Document;
    grade.AddNL(Text("GRADE") + QStringLiteral(": "), tsTableBold, psRightAlign);
    // As on the chart, only a score strictly below the passing score fails; an equal score passes.
    if (FYourScore < FRequiredScore)
        grade.AddNL(Text("GRADE_FAIL"), tsFail, -1);
    else
        grade.AddNL(Text("GRADE_PASS"), tsPass, -1);
    FScoreReportRichView->Document().AddTable(QStringLiteral("ScoreTable"), std::move(table), psHeader);
}

void TScoreReportFrame::AddSectionsTable()
{
    // With no sections no table is added.
    if (FSections.empty())
        return;
    // One header row plus one row per section.
    auto table = std::make_unique<TRVTable>(SectionCount() + 1, 3);
    SetReportTableStyle(*table);
    // Language index 0, or no localization store at all, counts as English and gets narrower
    // number columns.
    const bool english = !ClientLocalizationStore || ClientLocalizationStore->GetCurrentLanguageIndexWithOutAuto() == 0;
    for (int row = 0; row < table->RowCount(); ++row) {
        table->Cell(row, 1).BestWidth = english ? 50 : 150;
        table->Cell(row, 2).BestWidth = english ? 50 : 100;
    }
    table->Cell(0, 0).Document.AddNL(Text("SECTION"), tsTableBold, psLeft);
    table->Cell(0, 1).Document.AddNL(Text("ITEMS"), tsTableBold, psCentered);
    table->Cell(0, 2).Document.AddNL(Text("PERCENT_CORRECT"), tsTableBold, psRightAlign);
    for (int i = 0; i < SectionCount(); ++i) {
        const TSectionScoreItem& section = FSections[size_t(i)];
        TRVDocument& title = table->Cell(i + 1, 0).Document;
        // Each title begins with a marker of the decimal list style, so the sections come out
        // numbered.
        title.AddListMarker(kSectionsListNo, 0, 1, false, psLeft);
        title.AddNL(section.SectionTitle, tsNormal, -1);
        table->Cell(i + 1, 1).Document.AddNL(section.QuestionCount, tsNormal, psCentered);
        table->Cell(i + 1, 2).Document.AddNL(section.PercentCorrect, tsNormal, psRightAlign);
    }
    FScoreReportRichView->Document().AddTable(QStringLiteral("SectionsTable"), std::move(table), psCentered);
}
