#pragma once

#include "foundation/QorUIStateForm.h"
#include "views/ExhibitRecords.h"

class QImage;
class QLabel;
class QPushButton;
class TFlatScrollBox;

// The window of a question's only exhibit: its picture centred in a
// scrolling area, the window sized to the picture within the work area of
// the owner's screen. Create it with CreateQorForm for one showing.
class TExhibitForm : public TQorUIStateForm {
    Q_OBJECT

public:
    explicit TExhibitForm(QWidget* owner);

    // Sizes the window for the picture (ExhibitFormSize) and shows it; the
    // window keeps a copy.
    void SetPicture(const QImage& APicture);

    // The screen the window sizes and centres itself by; the owner's unless set.
    const TScreenMetrics& ScreenMetrics() const { return FScreenMetrics; }
    void SetScreenMetrics(const TScreenMetrics& metrics) { FScreenMetrics = metrics; }

    QPushButton* CloseButton = nullptr;
    TFlatScrollBox* HostScrollBox = nullptr;
    QLabel* ExhibitImage = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CloseButtonClick();
    void PlaceControls();

    TScreenMetrics FScreenMetrics;
};
