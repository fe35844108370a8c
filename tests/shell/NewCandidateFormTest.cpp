/*
 * Tests the new-student dialog: CheckNewCandidate is checked alone on a table of entries, then
 * TNewCandidateForm is driven through its widgets. The fixture builds, in member order, a client
 * store fixture, a recorder of message box requests, one existing student and group, and the form
 * itself, so the others exist before the form and outlive it. The tests click bAdvanced to open or
 * close the group part, pick a mode with the radio buttons and press cmdAdd. They then check
 * either the refusal box and focus or, on acceptance, the bytes SaveToStream writes.
 */
#include "foundation/QorStream.h"
#include "examdoc/QorCandidateContainer.h"
#include "shell/DialogFields.h"
#include "shell/DialogHeader.h"
#include "shell/NewCandidateFormUnit.h"
#include "tests/shell/DialogTestSupport.h"
#include "tests/support/Bytes.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

// This is the name field's placeholder, and CheckNewCandidate treats a name equal to it as no name
// at all.
const QString kPlaceholder = QStringLiteral("<student name>");

// The defaults describe a name-only entry: no password or confirmation, no group, and no existing
// group selected.
TNewCandidateEntry Entry(const QString& name, const QString& password = QString(),
    const QString& confirmation = QString(), TAddToGroup mode = DontAddToGroup, const QString& groupName = QString(),
    bool groupSelected = false)
{
    return { name, password, confirmation, mode, groupName, groupSelected };
}

class NewStudentPeople
{
public:
    // One student with a name in capitals and one group, "Evening", give the case-blind name
    // checks something to clash with.
    NewStudentPeople()
    {
        auto student = std::make_unique<TCandidate>(true);
        student->SetName(QStringLiteral("STUDENT"));
        Candidates.Add(std::move(student));
        auto group = std::make_unique<TGroup>();
        group->SetGUID(SampleGuid());
        group->SetName(QStringLiteral("Evening"));
        Groups.Add(std::move(group));
    }

    TCandidateContainer Candidates;
    TGroupContainer Groups;
};

class NewStudentDialog : public testing::Test
{
protected:
    // Leaving out the groups container gives the dialog no existing groups to choose from.
    void Show(bool withGroups = true)
    {
        form.SetCandidatesContainer(&people.Candidates);
        if (withGroups)
            form.SetGroupsContainerLink(&people.Groups);
        form.show();
    }

    QByteArray Record() const
    {
        TMemoryStream stream;
        form.SaveToStream(stream);
        return stream.Bytes();
    }

    TClientStoreFixture store;
    TMessageBoxRecorder boxes;
    NewStudentPeople people;
    TNewCandidateForm form;
};

} // namespace

TEST(NewStudentChecks, AddTable)
{
    const NewStudentPeople people;
    TGroupContainer noGroups;
    using F = TNewCandidateField;
    const struct
    {
        const char* name;
        TNewCandidateEntry entry;
        const TGroupContainer* groups;
        const char* key; // "" adds
        F focus;
        bool showGroupPart;
    } rows[] = {
        { "Placeholder", Entry(kPlaceholder), &people.Groups, "MUST_ENTER_THE_NEW_STUDENT_NAME", F::ncfName, false },
        { "EmptyName", Entry(QString()), &people.Groups, "MUST_ENTER_THE_NEW_STUDENT_NAME", F::ncfName, false },
        { "BlanksOnly", Entry(QStringLiteral("  \t ")), &people.Groups, "MUST_ENTER_THE_NEW_STUDENT_NAME", F::ncfName,
          false },
        { "NameOfAnotherStudentButForCase", Entry(QStringLiteral(" student ")), &people.Groups,
          "NAME_USED_BY_ANOTHER_STUDENT", F::ncfName, false },
        { "ConfirmationDiffers", Entry(QStringLiteral("Ann"), QStringLiteral("a"), QStringLiteral("A")), &people.Groups,
          "PASSWORD_AND_CONFIRMATION_ARE_DIFFERENT", F::ncfConfirmation, false },
        { "EmptyPasswordAndConfirmation", Entry(QStringLiteral("Ann")), &people.Groups, "", F::ncfNone, false },
        { "ExistingGroupWithoutGroups", Entry(QStringLiteral("Ann"), {}, {}, AddToExistingGroup), &noGroups,
          "MUST_SELECT_GROUP", F::ncfGroupList, true },
        { "ExistingGroupChosen", Entry(QStringLiteral("Ann"), {}, {}, AddToExistingGroup, {}, true), &people.Groups, "",
          F::ncfNone, false },
        { "NewGroupWithoutName", Entry(QStringLiteral("Ann"), {}, {}, AddToNewGroup, QString()), &people.Groups,
          "MUST_ENTER_THE_GROUP_NAME", F::ncfNewGroupName, true },
        { "NewGroupOfBlanksOnly", Entry(QStringLiteral("Ann"), {}, {}, AddToNewGroup, QStringLiteral("   ")),
          &people.Groups, "MUST_ENTER_THE_GROUP_NAME", F::ncfNewGroupName, true },
        { "NewGroupNamedLikeAnotherButForCase", Entry(QStringLiteral("Ann"), {}, {}, AddToNewGroup, QStringLiteral("EVENING")),
          &people.Groups, "NAME_USED_BY_ANOTHER_GROUP", F::ncfNewGroupName, true },
        { "NewGroupWithSurroundingBlanks", Entry(QStringLiteral("Ann"), {}, {}, AddToNewGroup, QStringLiteral(" G ")),
          &people.Groups, "", F::ncfNone, false },
    };
    // Read across the rows: names are trimmed and compared with other students' names without
    // case, while password and confirmation must match exactly, and both being empty is accepted.
    // Refusals about a group ask for the group part to be opened, and a new group name is checked
    // against existing groups in the same trimmed, case-blind way.
    for (const auto& row : rows) {
        const TNewCandidateCheck check = CheckNewCandidate(row.entry, &people.Candidates, row.groups, kPlaceholder);
        EXPECT_EQ(check.WarningKey, QString::fromUtf8(row.key)) << row.name;
        EXPECT_EQ(check.Focus, row.focus) << row.name;
        EXPECT_EQ(check.ShowGroupPart, row.showGroupPart) << row.name;
        // Accepted() must be true exactly when no warning key is set, tested here as the row's key
        // string being empty.
        EXPECT_EQ(check.Accepted(), *row.key == '\0') << row.name;
    }
}

// Closed, the dialog is 298 high and opened it is 401; Add stays 31 pixels above the bottom in
// both states (267, then 370), with Cancel on the same row.
TEST_F(NewStudentDialog, GroupPartHeights)
{
    Show();
    EXPECT_FALSE(form.AdvancedMode());
    EXPECT_EQ(form.height(), 298);
    EXPECT_FALSE(form.rbJustAdd->isVisible());
    EXPECT_EQ(form.bAdvanced->text(), QStringLiteral("&Advanced >>"));
    EXPECT_EQ(form.cmdAdd->y(), 298 - 8 - 23);

    form.bAdvanced->click();
    EXPECT_TRUE(form.AdvancedMode());
    EXPECT_EQ(form.height(), 401);
    EXPECT_TRUE(form.rbJustAdd->isVisible());
    EXPECT_TRUE(form.cbGroup->isVisible());
    EXPECT_EQ(form.bAdvanced->text(), QStringLiteral("<< &Advanced"));
    EXPECT_EQ(form.bvlDivider2->y(), 353);
    EXPECT_EQ(form.cmdAdd->y(), 401 - 8 - 23);
    EXPECT_EQ(form.cmdCancel->y(), form.cmdAdd->y());
}

TEST_F(NewStudentDialog, RadioButtonsEnableTheirField)
{
    Show();
    form.bAdvanced->click();
    // As first opened, both group fields are disabled and drawn grey; each radio then enables only
    // its own field, and AddToGroup reports the chosen mode.
    EXPECT_FALSE(form.edGroup->isEnabled());
    EXPECT_FALSE(form.cbGroup->isEnabled());
    EXPECT_TRUE(FieldIsGrey(form.edGroup));
    EXPECT_TRUE(FieldIsGrey(form.cbGroup));
    form.rbAddToExisting->click();
    EXPECT_TRUE(form.cbGroup->isEnabled());
    EXPECT_FALSE(FieldIsGrey(form.cbGroup));
    EXPECT_FALSE(form.edGroup->isEnabled());
    EXPECT_EQ(form.AddToGroup(), AddToExistingGroup);
    form.rbAddToNew->click();
    EXPECT_TRUE(form.edGroup->isEnabled());
    EXPECT_FALSE(FieldIsGrey(form.edGroup));
    EXPECT_FALSE(form.cbGroup->isEnabled());
    EXPECT_TRUE(FieldIsGrey(form.cbGroup));
    EXPECT_EQ(form.AddToGroup(), AddToNewGroup);
    form.rbJustAdd->click();
    EXPECT_EQ(form.AddToGroup(), DontAddToGroup);
    EXPECT_FALSE(form.edGroup->isEnabled());
}

TEST_F(NewStudentDialog, RecordsOfTheThreeModes)
{
    const struct
    {
        const char* name;
        // A pointer to member lets one loop click a different radio button in each row.
        QRadioButton* TNewCandidateForm::*mode;
        const char* groupName;
        bool closeGroupPart;
        const char* hex;
    } rows[] = {
        { "NoGroupNoPassword", &TNewCandidateForm::rbJustAdd, "", false,
          "00 00 00 00 05 00 00 00 FF FF 41 6E 6E 00 00 00 00" },
        // Closing the group part keeps the mode.
        { "NewGroupAsTyped", &TNewCandidateForm::rbAddToNew, " G ", true,
          "00 00 00 00 05 00 00 00 FF FF 41 6E 6E 01 00 00 00 05 00 00 00 FF FF 20 47 20" },
        { "ExistingGroup", &TNewCandidateForm::rbAddToExisting, "", false,
          "00 00 00 00 05 00 00 00 FF FF 41 6E 6E 02 00 00 00 33 22 11 00 55 44 77 66 88 99 AA BB CC DD EE FF" },
    };
    for (const auto& row : rows) {
        // Each row gets a fresh dialog, so no mode or text carries over. The recorder is shared,
        // so its empty list after each row means no row so far raised a box.
        TNewCandidateForm dialog;
        dialog.SetCandidatesContainer(&people.Candidates);
        dialog.SetGroupsContainerLink(&people.Groups);
        dialog.show();
        dialog.bAdvanced->click();
        (dialog.*row.mode)->click();
        dialog.edGroup->setText(QString::fromUtf8(row.groupName));
        if (row.closeGroupPart)
            dialog.bAdvanced->click();
        // The blanks around the name do not stop the check from accepting it, so every row reaches
        // SaveToStream.
        dialog.edNewCandidateName->setText(QStringLiteral(" Ann "));

        dialog.cmdAdd->click();

        EXPECT_TRUE(boxes.Requests.empty()) << row.name;
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << row.name;
        TMemoryStream stream;
        dialog.SaveToStream(stream);
        // Each row's record is compared byte for byte with its hex string.
        EXPECT_EQ(stream.Bytes(), HexBytes(row.hex)) << row.name;
    }
}

TEST_F(NewStudentDialog, RefusalOpensTheGroupPartAndFocusesItsField)
{
    // Without a groups container AddToExistingGroup cannot be met; the group part is closed again
    // before Add so the test can see the refusal reopen it.
    Show(false);
    form.bAdvanced->click();
    form.rbAddToExisting->click();
    form.bAdvanced->click();
    form.edNewCandidateName->setText(QStringLiteral("Ann"));

    form.cmdAdd->click();

    // There is exactly one box, owned by the dialog, asking for a group. The dialog stays open,
    // the part is open again at its 401 height, and the group list has focus.
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Text, QStringLiteral("You must select a group."));
    EXPECT_EQ(boxes.Requests[0].Owner, &form);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.AdvancedMode());
    EXPECT_EQ(form.height(), 401);
    EXPECT_EQ(form.focusWidget(), form.cbGroup);
}

// The title, placeholder and password echo are checked first; "student" differs from the existing
// STUDENT only in case and is refused, with the whole name selected so typing replaces it.
TEST_F(NewStudentDialog, TakenNameIsSelectedAndFocused)
{
    Show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("New Student"));
    EXPECT_EQ(form.edNewCandidateName->placeholderText(), kPlaceholder);
    EXPECT_EQ(form.edPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form.edConfirmPassword->echoMode(), QLineEdit::Password);
    form.edNewCandidateName->setText(QStringLiteral("student"));
    form.cmdAdd->click();
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Text, QStringLiteral("The student with the specified name already exists."));
    EXPECT_EQ(form.focusWidget(), form.edNewCandidateName);
    EXPECT_EQ(form.edNewCandidateName->selectedText(), QStringLiteral("student"));
}

TEST_F(NewStudentDialog, Screenshot)
{
    // ScreenshotFolder gives an empty string when QOR_SCREENSHOT_DIR is unset, and the test is
    // skipped then.
    const QString folder = ScreenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "QOR_SCREENSHOT_DIR is not set";
    Show();
    form.bAdvanced->click();
    form.rbAddToNew->click();
    form.edNewCandidateName->setText(QStringLiteral("Ann Lee"));
    form.edGroup->setText(QStringLiteral("Evening class"));
    EXPECT_TRUE(form.grab().save(QDir(folder).filePath(QStringLiteral("new-student-dialog.png"))));
}
