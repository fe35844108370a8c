/*
 * Builds a fixed-size password-change dialog with three masked rows and OK/Cancel, then widens it
 * by whatever FitCaptionColumn reports, shifting both buttons right by the same amount. OK runs
 * OKButtonClick through CatchAndShowError. It first checks the new text against its confirmation,
 * then checks the old text against the candidate given by SetCandidate, and accepts only when both
 * pass. After exec returns, NewPassword reads the new text. Without a candidate set, every OK with
 * matching texts is refused as a wrong password.
 */
#include "ChangePasswordFormUnit.h"

#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorMessageDialog.h"
#include "foundation/QorRoutine.h"
#include "foundation/QorUIStateForm.h"
#include "examdoc/QorCandidateContainer.h"
#include "shell/DialogFields.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr QSize kClientSize(365, 155);
constexpr int kCaptionWidth = 114;
constexpr int kEditLeft = 130;
constexpr int kEditWidth = 222;
constexpr int kFieldHeight = 21;

} // namespace

TChangePasswordForm::TChangePasswordForm(QWidget* parent)
    : TUIStateForm(parent)
{
    setObjectName(QStringLiteral("ChangePasswordForm"));
    setWindowTitle(QStringLiteral("Change Password"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint);
    setFixedSize(kClientSize);

    // Each row puts a 16-high caption 3 pixels below its 21-high edit's top, roughly centring the
    // text: (21 - 16) / 2 = 2.5. Rows start 30 apart (14, 44, 74), leaving 9 free pixels between
    // edits.
    const auto row = [this](const char* labelName, const QString& caption, const char* editName, int top,
                         QLabel*& label, QLineEdit*& edit) {
        label = new QLabel(caption, this);
        label->setObjectName(QLatin1String(labelName));
        label->setGeometry(12, top + 3, kCaptionWidth, 16);
        edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(editName));
        edit->setGeometry(kEditLeft, top, kEditWidth, kFieldHeight);
        edit->setEchoMode(QLineEdit::Password);
        label->setBuddy(edit);
    };
    row("OldPasswordLabel", QStringLiteral("Old password:"), "OldPasswordEdit", 14, OldPasswordLabel, OldPasswordEdit);
    row("NewPasswordLabel", QStringLiteral("New password:"), "PasswordEdit", 44, NewPasswordLabel, PasswordEdit);
    row("ConfirmPasswordLabel", QStringLiteral("Confirm password:"), "ConfirmPasswordEdit", 74, ConfirmPasswordLabel,
        ConfirmPasswordEdit);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(kOKButtonRect);
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(kCancelButtonRect);
    CancelButton->setAutoDefault(false);
    connect(OKButton, &QPushButton::clicked, this, [this] { CatchAndShowError(this, [this] { OKButtonClick(); }); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // Localizing first means the caption column is fitted to the captions' final texts. With a
    // growth of 20, the dialog becomes 385 wide, OK moves from x 196 to 216 and Cancel from 277 to
    // 297.
    LocalizeQorForm(this);
    const int growth = FitCaptionColumn({ { OldPasswordLabel, OldPasswordEdit }, { NewPasswordLabel, PasswordEdit },
                                            { ConfirmPasswordLabel, ConfirmPasswordEdit } },
        kCaptionWidth, kEditLeft, kEditWidth);
    setFixedSize(kClientSize.width() + growth, kClientSize.height());
    FitRightAlignedButtonRow({ { OKButton, kOKButtonRect.x() + growth, kOKButtonRect.width() },
        { CancelButton, kCancelButtonRect.x() + growth, kCancelButtonRect.width() } });
}

QString TChangePasswordForm::NewPassword() const
{
    return PasswordEdit->text();
}

void TChangePasswordForm::OKButtonClick()
{
    // The mismatch is checked before the old password, so a typo in the confirmation is reported
    // without consulting the candidate. The confirmation field gets its text selected for
    // retyping.
    if (PasswordEdit->text() != ConfirmPasswordEdit->text()) {
        ShowWarning(this, LocalizedString(QStringLiteral("PASSWORD_AND_CONFIRMATION_ARE_DIFFERENT")));
        SelectAndFocus(ConfirmPasswordEdit);
        return;
    }
    // A missing candidate counts the same as a wrong old password.
    if (!FCandidate || !FCandidate->CheckPassword(OldPasswordEdit->text())) {
        ShowWarning(this, LocalizedString(QStringLiteral("INCORRECT_PASSWORD_MESSAGE")));
        SelectAndFocus(OldPasswordEdit);
        return;
    }
    accept();
}
