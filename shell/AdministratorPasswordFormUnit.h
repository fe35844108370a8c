#pragma once

#include "foundation/QorUIStateForm.h"

#include <QRect>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TBottomLineBevel;
class TTeacherContainer;

// A teacher authorises what follows by choosing his name and typing his
// password, checked against the hashes of the last exam-list reply. Without
// teachers OK closes it as refused. Create it with CreateQorForm.
class TAdministratorPasswordForm : public TQorUIStateForm
{
    Q_OBJECT

public:
    explicit TAdministratorPasswordForm(QWidget* parent = nullptr);

    // Where the buttons were designed; a caption that needs more widens its
    // row leftwards from the right edge.
    static constexpr QRect kOKButtonRect { 229, 127, 75, 23 };
    static constexpr QRect kCancelButtonRect { 310, 127, 75, 23 };

    void SetTeacherContainerLink(TTeacherContainer* value) { FTeacherContainerLink = value; }

    QLabel* TopTextStaticText = nullptr;
    QLabel* TeacherStaticText = nullptr;
    QComboBox* AdminComboBox = nullptr;
    QLabel* PasswordStaticText = nullptr;
    QLineEdit* PasswordEdit = nullptr;
    TBottomLineBevel* BottomLineBevel = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void AfterLocalize() override;

private:
    void FormShow();
    void OKButtonClick();

    TTeacherContainer* FTeacherContainerLink = nullptr;
};

// The teacher check before an exam that asks for one, and before a student
// adds himself when the server says so: true when a teacher's password was typed.
bool CheckTeacherPassword(TTeacherContainer& ATeacherContainer);
