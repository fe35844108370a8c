/*
 * The teacher password dialog: a fixed-size box with a teacher list, a masked password field and
 * OK/Cancel. AfterLocalize widens the caption column and moves everything to its right by the same
 * amount. Each show requested by the program refills the list from the linked teacher container,
 * storing each teacher pointer in its item. OK reads that pointer back and accepts only on a
 * matching password. CheckTeacherPassword links the container, runs the dialog modally and reports
 * whether it was accepted.
 */
#include "AdministratorPasswordFormUnit.h"

#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorMessageDialog.h"
#include "foundation/QorRoutine.h"
#include "examdoc/QorCandidateContainer.h"
#include "shell/DialogFields.h"
#include "shell/DialogHeader.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace {

constexpr QSize kClientSize(396, 163);
constexpr int kFieldHeight = 21;
constexpr int kCaptionWidth = 66;
constexpr int kFieldLeft = 80;
constexpr int kFieldWidth = 305;
constexpr int kBevelWidth = 374;

} // namespace

TAdministratorPasswordForm::TAdministratorPasswordForm(QWidget* parent)
    : TQorUIStateForm(parent)
{
    setObjectName(QStringLiteral("AdministratorPasswordForm"));
    setWindowTitle(QStringLiteral("Teacher Password"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint);
    setFixedSize(kClientSize);

    TopTextStaticText = new QLabel(
        QStringLiteral("Only teachers can start this exam. Please choose the teacher and enter the password."), this);
    TopTextStaticText->setObjectName(QStringLiteral("TopTextStaticText"));
    TopTextStaticText->setGeometry(11, 9, 371, 33);
    TopTextStaticText->setWordWrap(true);
    TopTextStaticText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    TeacherStaticText = new QLabel(QStringLiteral("Teacher:"), this);
    TeacherStaticText->setObjectName(QStringLiteral("TeacherStaticText"));
    TeacherStaticText->setGeometry(11, 50, kCaptionWidth, 16);
    AdminComboBox = new QComboBox(this);
    AdminComboBox->setObjectName(QStringLiteral("AdminComboBox"));
    AdminComboBox->setGeometry(kFieldLeft, 47, kFieldWidth, kFieldHeight);
    PasswordStaticText = new QLabel(QStringLiteral("&Password:"), this);
    PasswordStaticText->setObjectName(QStringLiteral("PasswordStaticText"));
    PasswordStaticText->setGeometry(11, 82, kCaptionWidth, 16);
    PasswordEdit = new QLineEdit(this);
    PasswordEdit->setObjectName(QStringLiteral("PasswordEdit"));
    PasswordEdit->setGeometry(kFieldLeft, 79, kFieldWidth, kFieldHeight);
    PasswordEdit->setEchoMode(QLineEdit::Password);
    PasswordStaticText->setBuddy(PasswordEdit);
    TeacherStaticText->setBuddy(AdminComboBox);
    BottomLineBevel = new TBottomLineBevel(this);
    BottomLineBevel->setObjectName(QStringLiteral("BottomLineBevel"));
    BottomLineBevel->setGeometry(11, 114, kBevelWidth, 2);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(kOKButtonRect);
    // OK is the default button, so Enter in the password field presses it; Cancel never becomes
    // default when it has the focus.
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(kCancelButtonRect);
    CancelButton->setAutoDefault(false);
    setTabOrder(AdminComboBox, PasswordEdit);
    setTabOrder(PasswordEdit, OKButton);
    setTabOrder(OKButton, CancelButton);
    connect(OKButton, &QPushButton::clicked, this, [this] { CatchAndShowError(this, [this] { OKButtonClick(); }); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TAdministratorPasswordForm::AfterLocalize()
{
    // The growth widens the form and the bevel and shifts both buttons right, so the right margin
    // stays as designed. With a growth of 20 the client is 416 wide, OK starts at 249 and Cancel
    // at 330.
    const int growth = FitCaptionColumn({ { TeacherStaticText, AdminComboBox }, { PasswordStaticText, PasswordEdit } },
        kCaptionWidth, kFieldLeft, kFieldWidth);
    setFixedSize(kClientSize.width() + growth, kClientSize.height());
    BottomLineBevel->resize(kBevelWidth + growth, BottomLineBevel->height());
    FitRightAlignedButtonRow({ { OKButton, kOKButtonRect.x() + growth, kOKButtonRect.width() },
        { CancelButton, kCancelButtonRect.x() + growth, kCancelButtonRect.width() } });
}

void TAdministratorPasswordForm::showEvent(QShowEvent* event)
{
    // Only shows that the program asks for refill the list; a show from the window system, such as
    // a restore, keeps the chosen teacher.
    if (!event->spontaneous())
        CatchAndShowError(this, [this] { FormShow(); });
    TQorUIStateForm::showEvent(event);
    // The first teacher is already selected, so the focus goes straight to the password.
    PasswordEdit->setFocus();
}

void TAdministratorPasswordForm::FormShow()
{
    // Without a link the list stays empty, and OK then refuses.
    if (!FTeacherContainerLink)
        return;
    AdminComboBox->clear();
    for (int index = 0; index < FTeacherContainerLink->Count(); ++index) {
        TTeacher* teacher = FTeacherContainerLink->GetTeacherItem(index);
        // The item's data holds the teacher pointer, which OKButtonClick reads back with
        // ComboObject, so the container must outlive the dialog.
        AdminComboBox->addItem(teacher->TeacherName(), QVariant::fromValue(static_cast<void*>(teacher)));
    }
    AdminComboBox->setCurrentIndex(AdminComboBox->count() > 0 ? 0 : -1);
}

void TAdministratorPasswordForm::OKButtonClick()
{
    const TTeacher* teacher = ComboObject<TTeacher>(AdminComboBox, AdminComboBox->currentIndex());
    // No link, an empty list or no chosen item rejects the dialog, and CheckTeacherPassword then
    // returns false.
    if (!FTeacherContainerLink || AdminComboBox->count() == 0 || !teacher) {
        reject();
        return;
    }
    if (teacher->CheckPassword(PasswordEdit->text())) {
        accept();
        return;
    }
    // A wrong password only warns: the dialog stays open for another try.
    ShowWarning(this, LocalizedString(QStringLiteral("WRONG_PASSWORD")));
}

bool CheckTeacherPassword(TTeacherContainer& ATeacherContainer)
{
    // The form is destroyed when the function returns, after exec has ended.
    const std::unique_ptr<TAdministratorPasswordForm> form = CreateQorForm<TAdministratorPasswordForm>();
    form->SetTeacherContainerLink(&ATeacherContainer);
    return form->exec() == QDialog::Accepted;
}
