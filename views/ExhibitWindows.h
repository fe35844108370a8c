#pragma once

#include "foundation/QorUIStateForm.h"
#include "platform/Stream.h"
#include "views/CaseStudyFormUnit.h"
#include "views/ExhibitRecords.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>

class TRVStyle;

// What a view calls to open its exhibits or its case study. Each window is
// made for one showing, owned by the view, shown modally and freed.

// Where a view keeps the window it has open, so that it can end it while it
// is open; it empties itself when the window is freed.
using TOpenedWindow = QPointer<QDialog>;

// The window for exhibitCount records from the start of the data: a
// TExhibitForm for one record (with its picture, when it has one), else a
// TMultipleExhibitForm with a tab for each record with a picture, sized.
// Raises what reading the records and decoding their pictures raise; the
// window is freed first.
std::unique_ptr<TQorUIStateForm> CreateExhibitWindow(
    QWidget* owner, TStream& exhibitData, int32_t exhibitCount, const TScreenMetrics& screen);
// Opens the window sized by the owner's screen. An error is shown in an
// error box owned by owner once the window is gone.
void ShowExhibits(QWidget* owner, TStream& exhibitData, int32_t exhibitCount, TOpenedWindow* opened = nullptr);

// The case-study window: the view's style sheet in its colour mode
// (SetViewColors), the title, the exhibits when exhibitCount > 0, and the
// document from the text block. Raises as CreateExhibitWindow.
std::unique_ptr<TCaseStudyForm> CreateCaseStudyWindow(QWidget* owner, TRVStyle* style, const QString& title,
    TStream& exhibitData, int32_t exhibitCount, TStream& caseStudyText, int colourMode);
// Opens it; an error is shown as by ShowExhibits.
void ShowCaseStudy(QWidget* owner, TRVStyle* style, const QString& title, TStream& exhibitData, int32_t exhibitCount,
    TStream& caseStudyText, int colourMode, TOpenedWindow* opened = nullptr);
