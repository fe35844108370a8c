/*
 * Builds the exhibit and case-study windows from their data streams and shows them. Each Show
 * function creates the window inside CatchAndShowError, so a read or decode error is reported
 * instead of propagating. ExecAndFree then runs the window modally and disposes of it. The Create
 * functions rewind the exhibit stream first, so they read from its start whatever was read before.
 */
#include "ExhibitWindows.h"

#include "foundation/QorMessageDialog.h"
#include "foundation/RichViewSetup.h"
#include "views/ExhibitFormUnit.h"
#include "views/MultipleExhibitFormUnit.h"

namespace {

// Shows the window modally and frees it, unless its owner took it along
// while it was open.
void ExecAndFree(std::unique_ptr<TQorUIStateForm> window, TOpenedWindow* opened)
{
    // The QPointer empties if the dialog is deleted while exec runs. The unique_ptr must then let
    // go of it instead of deleting it a second time.
    const QPointer<QDialog> alive = window.get();
    // Stored before exec, so the view can reach and end the window while the modal loop runs.
    if (opened)
        *opened = window.get();
    window->exec();
    if (!alive)
        static_cast<void>(window.release());
}

} // namespace

std::unique_ptr<TQorUIStateForm> CreateExhibitWindow(
    QWidget* owner, TStream& exhibitData, int32_t exhibitCount, const TScreenMetrics& screen)
{
    exhibitData.SetPosition(0);
    // Only a count of exactly 1 gives the single window. Zero, or any larger count, gives the
    // tabbed one, and a negative count raises a format error in ReadExhibitRecords.
    if (exhibitCount == 1) {
        const TExhibitRecord record = ReadExhibitRecord(exhibitData);
        std::unique_ptr<TExhibitForm> window = CreateQorForm<TExhibitForm>(owner);
        window->SetScreenMetrics(screen);
        if (ExhibitHasPicture(record))
            window->SetPicture(DecodeExhibitPicture(record));
        return window;
    }
    std::unique_ptr<TMultipleExhibitForm> window = CreateQorForm<TMultipleExhibitForm>(owner);
    window->SetScreenMetrics(screen);
    // Records without a picture get no tab, so the tab count can be lower than exhibitCount.
    for (const TExhibitRecord& record : ReadExhibitRecords(exhibitData, exhibitCount))
        if (ExhibitHasPicture(record))
            window->AddExhibit(DecodeExhibitPicture(record), record.Title);
    // Called once all tabs exist, since the size depends on every picture.
    window->AdjustFormSize();
    return window;
}

void ShowExhibits(QWidget* owner, TStream& exhibitData, int32_t exhibitCount, TOpenedWindow* opened)
{
    // The screen is taken from the owner at call time.
    CatchAndShowError(owner,
        [&] { ExecAndFree(CreateExhibitWindow(owner, exhibitData, exhibitCount, ScreenMetricsOf(owner)), opened); });
}

std::unique_ptr<TCaseStudyForm> CreateCaseStudyWindow(QWidget* owner, TRVStyle* style, const QString& title,
    TStream& exhibitData, int32_t exhibitCount, TStream& caseStudyText, int colourMode)
{
    exhibitData.SetPosition(0);
    std::unique_ptr<TCaseStudyForm> window = CreateQorForm<TCaseStudyForm>(owner);
    window->SetStyle(style);
    window->SetCaseStudyTitle(title);
    SetViewColors(*window->CaseStudyRichView, colourMode);
    // With no exhibits, the exhibit stream is not read at all.
    if (exhibitCount > 0)
        window->ParseExhibitData(exhibitData, exhibitCount);
    window->LoadCaseStudyText(caseStudyText);
    return window;
}

void ShowCaseStudy(QWidget* owner, TRVStyle* style, const QString& title, TStream& exhibitData, int32_t exhibitCount,
    TStream& caseStudyText, int colourMode, TOpenedWindow* opened)
{
    CatchAndShowError(owner, [&] {
        ExecAndFree(
            CreateCaseStudyWindow(owner, style, title, exhibitData, exhibitCount, caseStudyText, colourMode), opened);
    });
}
