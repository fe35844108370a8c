/*
 * Fills score-report HTML templates. It repeats the sections block once per section row of the
 * history item, keeps the pass or the fail blocks according to the grade, then replaces
 * placeholders with values. Plain values are HTML-escaped as they are added, while markup values
 * go in as given. TTemplatePreprocessor::ProcessText runs these stages in that order on the lines
 * joined into one text, so blocks may span lines. Placeholders inside the sections block are
 * filled for each section before the template-wide ones are filled across all lines.
 */
#include "HypertextPreprocessor.h"

#include "examwindow/CustomLogo.h"
#include "examwindow/QorHistoryItem.h"
#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorRoutine.h"
#include "platform/TextLines.h"

#include <QLocale>

namespace {

const QString kSectionsStart = QStringLiteral("<%SECTIONS_START%>");
const QString kSectionsEnd = QStringLiteral("<%SECTIONS_END%>");
const QString kIfPass = QStringLiteral("<%IF_PASS%>");
const QString kEndIfPass = QStringLiteral("<%END_IF_PASS%>");
const QString kIfFail = QStringLiteral("<%IF_FAIL%>");
const QString kEndIfFail = QStringLiteral("<%END_IF_FAIL%>");

// The lines joined as one text, each ended by CR LF.
QString JoinLines(const QStringList& lines)
{
    QString text;
    // Every line, the last included, ends in CR LF.
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

// Deletes every start marker with everything through the first end marker
// behind it; an unmatched start marker and what follows it stay.
void RemoveBlocks(QString& text, const QString& start, const QString& end)
{
    for (;;) {
        const qsizetype first = text.indexOf(start);
        if (first < 0)
            return;
        // The end marker is searched only after the start marker, so an end marker standing before
        // it is ignored.
        const qsizetype last = text.indexOf(end, first + start.size());
        if (last < 0)
            return;
        // For example, "a<%IF_FAIL%>x<%END_IF_FAIL%>b" becomes "ab". The loop repeats until no
        // complete pair is left.
        text.remove(first, last + end.size() - first);
    }
}

// Deletes start markers with the first end marker left in the text.
void UnwrapBlocks(QString& text, const QString& start, const QString& end)
{
    for (;;) {
        const qsizetype first = text.indexOf(start);
        if (first < 0)
            return;
        // For example, "<%IF_PASS%>ok<%END_IF_PASS%>" becomes "ok".
        text.remove(first, start.size());
        const qsizetype last = text.indexOf(end);
        if (last < 0)
            return;
        text.remove(last, end.size());
    }
}

} // namespace

// Escapes both quote characters as well, so a value can stand in element text and inside quoted
// attributes. For example, "Tom & Jerry" becomes "Tom &amp; Jerry".
QString HtmlEscaped(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': escaped += QStringLiteral("&amp;"); break;
        case u'<': escaped += QStringLiteral("&lt;"); break;
        case u'>': escaped += QStringLiteral("&gt;"); break;
        case u'"': escaped += QStringLiteral("&quot;"); break;
        case u'\'': escaped += QStringLiteral("&#39;"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

void THypertextPreprocessor::ProcessText(QStringList& AStringList)
{
    for (QString& line : AStringList)
        line = ProcessString(line);
}

QString THypertextPreprocessor::ProcessString(const QString& AString) const
{
    QString result = AString;
    // Placeholders are replaced in the order they were added. A value that contains a placeholder
    // added later is itself replaced.
    for (const auto& [placeholder, value] : FPreprocessorVars)
        result.replace(placeholder, value, Qt::CaseSensitive);
    return result;
}

void THypertextPreprocessor::AddVar(const QString& placeholder, const QString& value)
{
    // AddVar escapes the value; AddMarkupVar below takes it as given.
    FPreprocessorVars.emplace_back(placeholder, HtmlEscaped(value));
}

void THypertextPreprocessor::AddMarkupVar(const QString& placeholder, const QString& markup)
{
    FPreprocessorVars.emplace_back(placeholder, markup);
}

void TSectionsHypertextPreprocessor::FillPreprocessorVars()
{
    // Only the name is escaped; the added number and dot are plain text. It goes through
    // AddMarkupVar so the name is not escaped twice. For example, index 2 and "A&B" give "2.
    // A&amp;B".
    AddMarkupVar(QStringLiteral("<%SECTION_NAME%>"),
                 QStringLiteral("%1. %2").arg(SectionIndex).arg(HtmlEscaped(SectionName)));
    AddVar(QStringLiteral("<%SECTION_ITEMS%>"), SectionItems);
    AddVar(QStringLiteral("<%SECTION_NAME_PERCENT_CORRECT%>"), SectionNamePercentCorrect);
}

void TTemplatePreprocessor::FillPreprocessorVars()
{
    const TQorHistoryItem& record = Record();
    const QLocale locale = LocalizedLocale();
    AddVar(QStringLiteral("<%EXAM_NAME%>"), record.ExamName());
    AddVar(QStringLiteral("<%CANDIDATE_NAME%>"), record.CandidateName());
    AddVar(QStringLiteral("<%EXAM_DATE%>"),
           locale.toString(QDateTimeFromDateTime(record.ExamDate()).date(), QLocale::ShortFormat));
    AddVar(QStringLiteral("<%EXAM_TIME%>"),
           locale.toString(QDateTimeFromDateTime(record.ExamTime()).time(), QLocale::ShortFormat));
    AddVar(QStringLiteral("<%EXAM_NUMBER%>"), record.ExamNumber());
    AddVar(QStringLiteral("<%ELAPSED_TIME%>"), FormatDuration(record.ElapsedSec(), true));
    AddVar(QStringLiteral("<%PASSING_SCORE%>"), FormatTenthsPercent(record.PassingScore()));
    AddVar(QStringLiteral("<%GROUP%>"), GroupName);
    AddVar(QStringLiteral("<%YOU_SCORE%>"), FormatTenthsPercent(record.CandidateScore()));
    // The logo markup goes in only when a logo link is set and enabled. Otherwise the placeholder
    // is replaced with nothing.
    AddMarkupVar(QStringLiteral("<%CUSTOM_LOGO%>"), CustomLogoLink && CustomLogoLink->Enabled()
                                                         ? CustomLogoLink->GetGustomLogoForHtml(LogoDirectory)
                                                         : QString());
}

void TTemplatePreprocessor::ProcessText(QStringList& AStringList)
{
    // Sections are expanded before conditions, so a condition block inside the sections block is
    // repeated for each section and then resolved in every copy.
    AStringList = SplitTextLines(ProcessSections(JoinLines(AStringList)));
    AStringList = SplitTextLines(ProcessConditions(JoinLines(AStringList)));
    // The base pass fills the template-wide placeholders line by line, after both block passes.
    THypertextPreprocessor::ProcessText(AStringList);
}

QString TTemplatePreprocessor::ProcessSections(const QString& AText) const
{
    // Only the first sections block is expanded. A text without a complete start and end pair
    // comes back unchanged.
    const qsizetype start = AText.indexOf(kSectionsStart);
    if (start < 0)
        return AText;
    const qsizetype blockStart = start + kSectionsStart.size();
    const qsizetype end = AText.indexOf(kSectionsEnd, blockStart);
    if (end < 0)
        return AText;
    const QString block = AText.mid(blockStart, end - blockStart);
    QString result = AText.left(start);
    const TQorHistoryItem& record = Record();
    const QLocale locale = LocalizedLocale();
    for (int i = 0; i < record.SectionHistoryItemCount(); ++i) {
        const TSectionHistoryItem& row = record.GetSectionHistoryItem(i);
        TSectionsHypertextPreprocessor section;
        section.SectionIndex = i + 1;
        section.SectionName = row.SectionTitle();
        section.SectionItems = locale.toString(row.QuestionCount());
        section.SectionNamePercentCorrect = FormatPercent(row.PercentCorrect());
        section.FillPreprocessorVars();
        // Each section has its own preprocessor, so one section's values never leak into another.
        // Template-wide placeholders in the block are filled later.
        result += section.ProcessString(block);
    }
    return result + AText.mid(end + kSectionsEnd.size());
}

QString TTemplatePreprocessor::ProcessConditions(const QString& AText) const
{
    const bool passed = Record().Grade();
    QString text = AText;
    // A passed attempt drops the fail blocks and unwraps the pass blocks; a failed one does the
    // reverse.
    RemoveBlocks(text, passed ? kIfFail : kIfPass, passed ? kEndIfFail : kEndIfPass);
    UnwrapBlocks(text, passed ? kIfPass : kIfFail, passed ? kEndIfPass : kEndIfFail);
    return text;
}

const TQorHistoryItem& TTemplatePreprocessor::Record() const
{
    // Without a history item, every lookup reads one shared, default-constructed record.
    static const TQorHistoryItem kEmptyRecord;
    return HistoryItemLink ? *HistoryItemLink : kEmptyRecord;
}
