/*
 * Tests the teacher password dialog against a list with one old-format and one new-format teacher.
 * It also tests CheckTeacherPassword, which runs that dialog modally. Each row picks a teacher and
 * a typed password, clicks OK, and checks visibility, result code and any warning box.
 */
#include "examdoc/QorCandidateContainer.h"
#include "shell/AdministratorPasswordFormUnit.h"
#include "tests/shell/DialogTestSupport.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Every teacher made here has the old-format hash set. Only a new-format teacher also gets the
// flag and the second hash; the other gets zero and the flag off.
std::unique_ptr<TTeacher> Teacher(const char* name, bool newFormat)
{
    auto teacher = std::make_unique<TTeacher>(true);
    teacher->SetTeacherName(QString::fromUtf8(name));
    // The hashes of "abc" in either format, worked out apart from the code.
    teacher->SetTeacherPassword(581500925);
    teacher->SetIsNewFormatPassword(newFormat);
    teacher->SetTeacherNewFormatPassword(newFormat ? 891568578u : 0u);
    return teacher;
}

} // namespace

// Without teachers the combo is empty with index -1, and OK rejects at once with no box. A wrong
// password, including a case change or an empty one, keeps the dialog open with one warning.
TEST(TeacherPasswordDialog, PassesOnlyWithTheChosenTeachersPassword)
{
    TClientStoreFixture store;
    const struct
    {
        const char* name;
        bool teachers;
        int teacher;
        const char* typed;
        bool accepted;
        bool warned;
    } rows[] = {
        { "NoTeachersRefusesAtOnce", false, 0, "abc", false, false },
        { "OldFormatRight", true, 0, "abc", true, false },
        { "NewFormatRight", true, 1, "abc", true, false },
        { "OldFormatWrong", true, 0, "ABC", false, true },
        { "NewFormatWrong", true, 1, "", false, true },
    };
    for (const auto& row : rows) {
        TMessageBoxRecorder boxes;
        TTeacherContainer teachers;
        if (row.teachers) {
            teachers.Add(Teacher("Old Format", false));
            teachers.Add(Teacher("New Format", true));
        }
        const auto form = CreateQorForm<TAdministratorPasswordForm>();
        form->SetTeacherContainerLink(&teachers);
        form->show();
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Teacher Password")) << row.name;
        EXPECT_EQ(form->AdminComboBox->count(), row.teachers ? 2 : 0) << row.name;
        EXPECT_EQ(form->AdminComboBox->currentIndex(), row.teachers ? 0 : -1) << row.name;
        EXPECT_EQ(form->PasswordEdit->echoMode(), QLineEdit::Password) << row.name;
        form->AdminComboBox->setCurrentIndex(row.teacher);
        form->PasswordEdit->setText(QString::fromUtf8(row.typed));

        form->OKButton->click();

        // Afterwards the dialog is visible only in warned rows. Both an accepted password and the
        // no-teacher refusal close it.
        EXPECT_EQ(form->isVisible(), row.warned) << row.name;
        EXPECT_EQ(form->result(), row.accepted ? QDialog::Accepted : QDialog::Rejected) << row.name;
        ASSERT_EQ(boxes.Requests.size(), row.warned ? 1u : 0u) << row.name;
        if (row.warned) {
            EXPECT_EQ(boxes.Requests[0].Text,
                QStringLiteral("The password is incorrect. Please retype your password. Letters in passwords must be "
                               "typed using the correct case."))
                << row.name;
            EXPECT_EQ(boxes.Requests[0].Flags, MB_ICONWARNING) << row.name;
        }
    }
}

// Runs CheckTeacherPassword twice with a single teacher. WhenModal types the right password the
// first time, so true comes back. It cancels the second time, so false comes back.
TEST(TeacherPasswordDialog, MainWindowCheck)
{
    TClientStoreFixture store;
    TMessageBoxRecorder boxes;
    TTeacherContainer teachers;
    teachers.Add(Teacher("Old Format", false));
    WhenModal<TAdministratorPasswordForm>([](TAdministratorPasswordForm& form) {
        form.PasswordEdit->setText(QStringLiteral("abc"));
        form.OKButton->click();
    });
    EXPECT_TRUE(CheckTeacherPassword(teachers));
    WhenModal<TAdministratorPasswordForm>([](TAdministratorPasswordForm& form) { form.CancelButton->click(); });
    EXPECT_FALSE(CheckTeacherPassword(teachers));
}
