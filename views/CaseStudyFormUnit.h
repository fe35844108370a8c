#pragma once

#include "foundation/QorUIStateForm.h"
#include "platform/Stream.h"

#include <QString>

#include <cstdint>

class QPushButton;
class QTabWidget;
class TRVStyle;
class TRichView;

// The case study of a multiple-choice question: its document, and, when
// the question has exhibits, a tab per exhibit beside the document's tab.
// Create it with CreateQorForm for one showing; set Style and
// CaseStudyTitle, then ParseExhibitData (with exhibits) and
// LoadCaseStudyText.
class TCaseStudyForm : public TQorUIStateForm {
    Q_OBJECT

public:
    explicit TCaseStudyForm(QWidget* AOwner);

    // Moves the document onto the first tab of a new page control, captioned
    // CaseStudyTitle, and adds a tab for each record with a picture. Reads
    // AExhibitCount records from the stream's position; raises a format
    // error for data that cannot hold them and EInvalidGraphic for a
    // picture that does not decode.
    void ParseExhibitData(TStream& AExhibitData, int32_t AExhibitCount);
    // Loads the document from the whole stream and formats it. Without
    // exhibits the title comes first, in text style 1, then an empty
    // paragraph. A document that does not parse shows what was read of it.
    void LoadCaseStudyText(TStream& ACaseStudyText);

    // The document's style sheet, shared with the view that opens the window.
    TRVStyle* Style() const;
    void SetStyle(TRVStyle* style);
    const QString& CaseStudyTitle() const { return FCaseStudyTitle; }
    void SetCaseStudyTitle(const QString& title) { FCaseStudyTitle = title; }
    bool ExhibitPresent() const { return FExhibitPresent; }
    // nullptr until ParseExhibitData.
    QTabWidget* PageControl() const { return FPageControl; }

    QPushButton* CloseButton = nullptr;
    TRichView* CaseStudyRichView = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceControls();

    QTabWidget* FPageControl = nullptr;
    QString FCaseStudyTitle;
    bool FExhibitPresent = false;
};
