#pragma once

#include "foundation/QorUIStateForm.h"
#include "views/ExhibitRecords.h"

#include <vector>

class QImage;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;
class TFlatScrollBox;

// The window of a question's exhibits, one tab each: add them with
// AddExhibit, then AdjustFormSize sizes the window for the largest picture
// within the owner's screen. Create it with CreateQorForm for one showing.
class TMultipleExhibitForm : public TQorUIStateForm {
    Q_OBJECT

public:
    explicit TMultipleExhibitForm(QWidget* owner);

    // A tab captioned NameCaption with a copy of the picture centred in it.
    void AddExhibit(const QImage& APicture, const QString& NameCaption);
    // Sizes the window (MultipleExhibitFormSize) and gives the areas of the
    // pictures that do not fit a border; nothing without exhibits.
    void AdjustFormSize();

    // The screen the window sizes and centres itself by; the owner's unless set.
    const TScreenMetrics& ScreenMetrics() const { return FScreenMetrics; }
    void SetScreenMetrics(const TScreenMetrics& metrics) { FScreenMetrics = metrics; }

    QPushButton* CloseButton = nullptr;
    QTabWidget* pcExhibit = nullptr;
    // One entry per exhibit added, in tab order.
    std::vector<QWidget*> TabSheets;
    std::vector<TFlatScrollBox*> ScrollBoxes;
    std::vector<QLabel*> Images;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void PlaceControls();

    TScreenMetrics FScreenMetrics;
    std::vector<QSize> FPictureSizes;
};
