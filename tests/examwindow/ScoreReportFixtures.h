#pragma once

#include "examwindow/QorHistoryItem.h"
#include "examwindow/ScoreReportBrowser.h"
#include "platform/DateTime.h"

#include <QLocale>

// The default locale for a scope; the earlier one comes back at its end.
class TLocaleScope
{
public:
    explicit TLocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~TLocaleScope() { QLocale::setDefault(FSaved); }
    TLocaleScope(const TLocaleScope&) = delete;
    TLocaleScope& operator=(const TLocaleScope&) = delete;

private:
    QLocale FSaved;
};

// Report web views come from maker for a scope; the real way back at its end.
class TScoreReportBrowserMakerScope
{
public:
    explicit TScoreReportBrowserMakerScope(TScoreReportBrowserMaker maker)
    {
        SetScoreReportBrowserMaker(std::move(maker));
    }
    ~TScoreReportBrowserMakerScope() { SetScoreReportBrowserMaker({}); }
    TScoreReportBrowserMakerScope(const TScoreReportBrowserMakerScope&) = delete;
    TScoreReportBrowserMakerScope& operator=(const TScoreReportBrowserMakerScope&) = delete;
};

// A failed attempt: 625 against 700, 3725 seconds on 5 March 2024 at 14:07,
// a section "Net" of 4 items 75% correct and a section "OS" of none.
inline void FillReportRecord(TQorHistoryItem& record)
{
    record.SetExamName(QStringLiteral("Networking 101"));
    record.SetExamNumber(QStringLiteral("NET-101"));
    record.SetCandidateName(QStringLiteral("Ann Lee"));
    record.SetExamDate(EncodeDateTime(2024, 3, 5));
    record.SetExamTime(EncodeDateTime(1899, 12, 30, 14, 7));
    record.SetPassingScore(700);
    record.SetCandidateScore(625);
    record.SetGrade(false);
    record.SetElapsedSec(3725);
    TSectionHistoryItem& net = record.NewSectionHistoryItem();
    net.SetSectionTitle(QStringLiteral("Net"));
    net.SetQuestionCount(4);
    net.SetPercentCorrect(75);
    TSectionHistoryItem& os = record.NewSectionHistoryItem();
    os.SetSectionTitle(QStringLiteral("OS"));
}
