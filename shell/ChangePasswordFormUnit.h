#pragma once

#include "foundation/UIStateForm.h"

#include <QRect>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class TCandidate;

// Asks a student for his old password and a new one, typed twice. OK closes
// it only when the two new texts agree and the old one is his.
class TChangePasswordForm : public TUIStateForm
{
    Q_OBJECT

public:
    explicit TChangePasswordForm(QWidget* parent = nullptr);

    // Where the buttons were designed; a caption that needs more widens its
    // row leftwards from the right edge.
    static constexpr QRect kOKButtonRect { 196, 118, 75, 23 };
    static constexpr QRect kCancelButtonRect { 277, 118, 75, 23 };

    void SetCandidate(const TCandidate* value) { FCandidate = value; }
    QString NewPassword() const;

    QLabel* OldPasswordLabel = nullptr;
    QLabel* NewPasswordLabel = nullptr;
    QLabel* ConfirmPasswordLabel = nullptr;
    QLineEdit* OldPasswordEdit = nullptr;
    QLineEdit* PasswordEdit = nullptr;
    QLineEdit* ConfirmPasswordEdit = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

private:
    void OKButtonClick();

    const TCandidate* FCandidate = nullptr;
};
