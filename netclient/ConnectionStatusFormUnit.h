#pragma once

#include "foundation/QorUIStateForm.h"

#include <QPointer>

#include <functional>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

using TOnKeyPress = std::function<void(QChar AKey)>;

// The borderless window shown while one exchange with the testing server
// runs; its modal loop is the one the socket's events arrive in. Only its
// owner ends it, through CloseWithResult: Esc, the Cancel button and every
// other character go to OnKeyPress, and the window ignores the system's
// close command. Create it with CreateQorForm.
class TConnectionStatusForm : public TQorUIStateForm
{
    Q_OBJECT

public:
    TConnectionStatusForm();

    // Shows AText and runs the window modally over GetOwnerWindow(), whose
    // transient it is; QDialog::Accepted when closed with success.
    int ShowMyModal(const QString& AText);
    void CloseWithResult(bool AIsSuccessFull);

    // Reading also copies the text into the window caption.
    QString ProgressMessage();
    void SetProgressMessage(const QString& value);

    // Left and top over the owner: halves rounded toward zero; centred on the
    // primary screen without an owner.
    void PlaceOver(const QWidget* AOwnerWindow);

    TOnKeyPress OnKeyPress;

    QFrame* shpBorder = nullptr;
    QLabel* lbText = nullptr;
    QProgressBar* pbDownload = nullptr;
    QPushButton* CancelButton = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CancelButtonClick();
    void RaiseKeyPress(QChar AKey);
    // As wide as the message needs, never narrower than designed.
    void FitToText();
    void PlaceCancelButton();

    bool FAllowClose = false;
    QPointer<QWidget> FOwnerWindow;
};
