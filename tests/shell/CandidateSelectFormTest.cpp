/*
 * Tests the student selection dialog shown before an exam, and the widget-free helpers behind it.
 * CheckBeginExam decides whether Begin may go ahead, CustomLogoHeaderLayout places a custom logo,
 * and ComboSortOrder orders combo texts. PeopleLists supplies fixed groups, students and
 * relations. The CandidateDialog fixture links them, an optional group mode and a result stream to
 * one form, and picks entries by setting the index and emitting activated. The server-backed
 * fixture links the form to a TQorNetworkInteraction talking to a local TTestServer with demo
 * data, to check password changes and the main window's selection step.
 */
#include "examdoc/ExamListContainer.h"
#include "foundation/QorStream.h"
#include "examdoc/QorCandidateContainer.h"
#include "netclient/QorNetworkInteraction.h"
#include "netclient/QorServerRecords.h"
#include "shell/CandidateSelectFormUnit.h"
#include "shell/ChangePasswordFormUnit.h"
#include "shell/DialogFields.h"
#include "shell/DialogHeader.h"
#include "tests/shell/DialogTestSupport.h"
#include "tests/support/Bytes.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tools/testserver/TestServer.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace {

// Only D1 is set, so different small numbers give different GUIDs for these tests.
TGUID Guid(uint32_t first)
{
    TGUID guid;
    guid.D1 = first;
    return guid;
}

// Builds a mode manager, with the GUIDs of the allowed groups for gmFromSpecificGroup.
TGroupsModeManager Mode(TGroupsMode mode, std::vector<TGUID> groups = {})
{
    TGroupsModeManager manager;
    manager.SetMode(mode);
    manager.SetGroupsGUIDList(std::move(groups));
    return manager;
}

// Returns the combo's items in display order, for comparing with expected sorted lists.
QStringList Entries(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Two groups, one of them empty, students in and out of them.
class PeopleLists
{
public:
    // Group A holds zed, Alice and the disabled bob. Eve and Dan have no relation, so they fall
    // under the not-in-group entry. Empty group has no members. Only Alice and Eve have passwords.
    PeopleLists()
    {
        AddGroup(kGroupA, "Group A");
        AddGroup(kEmptyGroup, "Empty group");
        AddStudent(0x10, "zed", "", kGroupA);
        AddStudent(0x11, "Alice", "abc", kGroupA);
        AddStudent(0x12, "bob", "", kGroupA)->SetDisabled(true);
        AddStudent(0x13, "Eve", "abc", 0);
        AddStudent(0x14, "Dan", "", 0);
    }

    static constexpr uint32_t kGroupA = 0xA0;
    static constexpr uint32_t kEmptyGroup = 0xA1;

    TCandidateContainer Candidates;
    TGroupContainer Groups;
    TCGRelationsContainer Relations;

    void AddGroup(uint32_t guid, const char* name)
    {
        auto group = std::make_unique<TGroup>();
        group->SetGUID(Guid(guid));
        group->SetName(QString::fromUtf8(name));
        Groups.Add(std::move(group));
    }

    // A zero group adds no relation. The raw pointer is returned so callers can adjust the student
    // after the container owns it.
    TCandidate* AddStudent(uint32_t guid, const char* name, const char* password, uint32_t group)
    {
        auto candidate = std::make_unique<TCandidate>();
        candidate->SetGUID(Guid(guid));
        candidate->SetName(QString::fromUtf8(name));
        candidate->SetPassword(QString::fromUtf8(password));
        if (group)
            AddRelation(guid, group);
        // The pointer is taken before the move, because candidate is empty afterwards.
        TCandidate* raw = candidate.get();
        Candidates.Add(std::move(candidate));
        return raw;
    }

    // A relation holds only GUIDs, so it can name a student that was never added.
    void AddRelation(uint32_t student, uint32_t group)
    {
        auto relation = std::make_unique<TCGRelation>(true);
        relation->SetCandGUID(Guid(student));
        relation->SetGroupGUID(Guid(group));
        Relations.Add(std::move(relation));
    }
};

// Members are destroyed in reverse order, so the form goes first, before the containers, stream
// and recorder it uses.
class CandidateDialog : public testing::Test
{
protected:
    // Every link is set before show, which fills the combos from the containers. A null mode means
    // no mode is linked.
    void Show(const TGroupsModeManager* mode = nullptr)
    {
        form.SetCandidatesContainer(&people.Candidates);
        form.SetGroupsContainer(&people.Groups);
        form.SetCGRelationsContainer(&people.Relations);
        form.SetGroupsModeManagerLink(mode);
        form.SetResultStream(&selection);
        form.show();
    }

    // setCurrentIndex does not emit activated, which the form reacts to, so the signal is emitted
    // by hand as a user's pick would.
    void ChooseGroup(const QString& text)
    {
        const int index = form.GroupComboBox->findText(text);
        // A failing ASSERT here returns only from this helper; the calling test carries on.
        ASSERT_GE(index, 0) << text.toStdString();
        form.GroupComboBox->setCurrentIndex(index);
        Q_EMIT form.GroupComboBox->activated(index);
    }

    void ChooseStudent(const QString& text)
    {
        const int index = form.CandidateNameComboBox->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        form.CandidateNameComboBox->setCurrentIndex(index);
        Q_EMIT form.CandidateNameComboBox->activated(index);
    }

    TClientStoreFixture store;
    TMessageBoxRecorder boxes;
    PeopleLists people;
    TMemoryStream selection;
    TCandidateSelectForm form;
};

} // namespace

// Covers each group mode with a group entry or the not-in-group entry (nullptr), and with no
// student, a disabled student, a passworded student or a passwordless one. The modes are any
// student, any group, specific groups listing the entry's GUID 7, specific groups without it, a
// value cast from 3, and no mode at all.
TEST(CandidateDialogChecks, BeginTable)
{
    TCandidate disabled;
    disabled.SetDisabled(true);
    TCandidate withPassword;
    withPassword.SetPassword(QStringLiteral("abc"));
    TCandidate withoutPassword;
    withoutPassword.SetPassword(QString());
    TGroup group;
    group.SetGUID(Guid(7));
    const TGroupsModeManager any = Mode(gmAnyCandidate);
    const TGroupsModeManager anyGroup = Mode(gmFromAnyGroup);
    const TGroupsModeManager listed = Mode(gmFromSpecificGroup, { Guid(3), Guid(7) });
    const TGroupsModeManager unlisted = Mode(gmFromSpecificGroup, { Guid(3) });
    TGroupsModeManager unknown;
    // A mode value cast from 3; the table expects it to refuse even a passwordless student in a
    // group.
    unknown.SetMode(TGroupsMode(3));
    using F = TCandidateField;
    const char* const kSelect = "CLIENT_MUST_SELECT_STUDENT";
    const char* const kDisabled = "CLIENT_STUDENT_ACCOUNT_DISABLED";
    const char* const kSome = "CLIENT_MUST_HAVE_MEMBERSHIP_IN_SOME_GROUP";
    const char* const kSpecific = "CLIENT_MUST_HAVE_MEMBERSHIP_IN_SPECIFIC_GROUP";
    const char* const kCannot = "CLIENT_GROUP_CANNOT_TAKE_PART_IN_EXAM";
    const char* const kPassword = "INCORRECT_PASSWORD_MESSAGE";
    const struct
    {
        const char* name;
        const TGroupsModeManager* mode;
        const TGroup* entry;
        const TCandidate* student;
        const char* typed;
        const char* key; // "" begins
        F focus;
    } rows[] = {
        { "AnyGroupEntryNoStudent", &any, &group, nullptr, "", kSelect, F::cfStudent },
        { "AnyGroupEntryDisabled", &any, &group, &disabled, "", kDisabled, F::cfStudent },
        { "AnyGroupEntryPasswordRight", &any, &group, &withPassword, "abc", "", F::cfNone },
        { "AnyGroupEntryPasswordWrong", &any, &group, &withPassword, "ABC", kPassword, F::cfPassword },
        { "AnyGroupEntryNoPassword", &any, &group, &withoutPassword, "", "", F::cfNone },
        { "AnyNoGroupNoStudent", &any, nullptr, nullptr, "", kSelect, F::cfStudent },
        { "AnyNoGroupDisabled", &any, nullptr, &disabled, "", kDisabled, F::cfStudent },
        { "AnyNoGroupPasswordRight", &any, nullptr, &withPassword, "abc", "", F::cfNone },
        { "AnyNoGroupPasswordWrong", &any, nullptr, &withPassword, "", kPassword, F::cfPassword },
        { "AnyNoGroupNoPassword", &any, nullptr, &withoutPassword, "", "", F::cfNone },
        { "AnyGroupGroupEntryNoStudent", &anyGroup, &group, nullptr, "", kSelect, F::cfStudent },
        { "AnyGroupGroupEntryDisabled", &anyGroup, &group, &disabled, "", kDisabled, F::cfStudent },
        { "AnyGroupGroupEntryPasswordRight", &anyGroup, &group, &withPassword, "abc", "", F::cfNone },
        { "AnyGroupGroupEntryPasswordWrong", &anyGroup, &group, &withPassword, "x", kPassword, F::cfPassword },
        { "AnyGroupGroupEntryNoPassword", &anyGroup, &group, &withoutPassword, "", "", F::cfNone },
        { "AnyGroupNoGroupNoStudent", &anyGroup, nullptr, nullptr, "", kSelect, F::cfStudent },
        { "AnyGroupNoGroupDisabled", &anyGroup, nullptr, &disabled, "", kDisabled, F::cfStudent },
        { "AnyGroupNoGroupPasswordRight", &anyGroup, nullptr, &withPassword, "abc", kSome, F::cfGroup },
        { "AnyGroupNoGroupPasswordWrong", &anyGroup, nullptr, &withPassword, "x", kSome, F::cfGroup },
        { "AnyGroupNoGroupNoPassword", &anyGroup, nullptr, &withoutPassword, "", kSome, F::cfGroup },
        { "ListedGroupEntryNoStudent", &listed, &group, nullptr, "", kSelect, F::cfStudent },
        { "ListedGroupEntryDisabled", &listed, &group, &disabled, "", kDisabled, F::cfStudent },
        { "ListedGroupEntryPasswordRight", &listed, &group, &withPassword, "abc", "", F::cfNone },
        { "ListedGroupEntryPasswordWrong", &listed, &group, &withPassword, "x", kPassword, F::cfPassword },
        { "ListedGroupEntryNoPassword", &listed, &group, &withoutPassword, "", "", F::cfNone },
        { "ListedNoGroupNoStudent", &listed, nullptr, nullptr, "", kSelect, F::cfStudent },
        { "ListedNoGroupDisabled", &listed, nullptr, &disabled, "", kDisabled, F::cfStudent },
        { "ListedNoGroupPasswordRight", &listed, nullptr, &withPassword, "abc", kSpecific, F::cfNone },
        { "ListedNoGroupPasswordWrong", &listed, nullptr, &withPassword, "x", kSpecific, F::cfNone },
        { "ListedNoGroupNoPassword", &listed, nullptr, &withoutPassword, "", kSpecific, F::cfNone },
        { "UnlistedGroupEntryNoStudent", &unlisted, &group, nullptr, "", kSelect, F::cfStudent },
        { "UnlistedGroupEntryDisabled", &unlisted, &group, &disabled, "", kDisabled, F::cfStudent },
        { "UnlistedGroupEntryPasswordRight", &unlisted, &group, &withPassword, "abc", kCannot, F::cfNone },
        { "UnlistedGroupEntryPasswordWrong", &unlisted, &group, &withPassword, "x", kCannot, F::cfNone },
        { "UnlistedGroupEntryNoPassword", &unlisted, &group, &withoutPassword, "", kCannot, F::cfNone },
        { "UnlistedNoGroupNoStudent", &unlisted, nullptr, nullptr, "", kSelect, F::cfStudent },
        { "UnlistedNoGroupDisabled", &unlisted, nullptr, &disabled, "", kDisabled, F::cfStudent },
        { "UnlistedNoGroupPasswordRight", &unlisted, nullptr, &withPassword, "abc", kSpecific, F::cfNone },
        { "UnlistedNoGroupPasswordWrong", &unlisted, nullptr, &withPassword, "x", kSpecific, F::cfNone },
        { "UnlistedNoGroupNoPassword", &unlisted, nullptr, &withoutPassword, "", kSpecific, F::cfNone },
        { "UnknownModeRefusesEveryone", &unknown, &group, &withoutPassword, "", "CLIENT_ER_EXAM_CANNOT_START",
          F::cfNone },
        { "NoModeLinkedHasNoGroupRule", nullptr, nullptr, &withoutPassword, "", "", F::cfNone },
    };
    // The rows show the order of checks. No student, then a disabled student, is refused first
    // wherever those rows appear. Under gmFromAnyGroup the not-in-group entry is refused before
    // the password is looked at. Under gmFromSpecificGroup the not-in-group entry and an unlisted
    // group are refused before the password, with no field to focus. Otherwise only a wrong
    // password refuses, and passwords compare case-sensitively.
    for (const auto& row : rows) {
        const TBeginCheck check = CheckBeginExam(row.mode, row.entry, row.student, QString::fromUtf8(row.typed));
        EXPECT_EQ(check.WarningKey, QString::fromUtf8(row.key)) << row.name;
        EXPECT_EQ(check.Focus, row.focus) << row.name;
        // Begins() must agree with an empty warning key.
        EXPECT_EQ(check.Begins(), *row.key == '\0') << row.name;
    }
}

TEST(CandidateDialogHeader, LogoLayoutOnTheDialogsClientWidth)
{
    const struct
    {
        const char* name;
        QSize picture;
        QRect image;
        bool stretched;
    } rows[] = {
        { "SmallIsUnscaledAndCentred", { 300, 50 }, { 47, 0, 300, 100 }, false },
        { "TallIsMadeAHundredHigh", { 300, 200 }, { 122, 0, 150, 100 }, true },
        { "HalfPixelRoundsToEven", { 333, 200 }, { 114, 0, 166, 100 }, true },
        { "WideIsSqueezedToTheClient", { 1000, 80 }, { 0, 0, 394, 100 }, true },
        { "JustNarrowerThanTheClient", { 393, 100 }, { 0, 0, 393, 100 }, false },
        { "AsWideAsTheClient", { 394, 100 }, { 0, 0, 394, 100 }, false },
    };
    for (const auto& row : rows) {
        // The client is 394 wide and the image rect is always 100 high. A 300x50 picture is
        // centred unscaled at (394 - 300) / 2 = 47. A 300x200 picture scales to 150 wide at 122. A
        // 333x200 picture gives 166.5, taken as 166, at 114. A 1000-wide picture is squeezed to
        // 394. Widths up to 394 stay unstretched.
        const TLogoHeaderLayout layout = CustomLogoHeaderLayout(row.picture, 394);
        EXPECT_EQ(layout.ImageRect, row.image) << row.name;
        EXPECT_EQ(layout.Stretched, row.stretched) << row.name;
        EXPECT_EQ(layout.DividerTop, 92) << row.name;
        EXPECT_EQ(layout.HintTop, 107) << row.name;
    }
}

TEST(CandidateDialogOrder, SortsAsEntryByEntryComparisonWithTiesInTheirOrder)
{
    // Case and accent twins, a repeated name, an empty one and one of an
    // ignorable character only, which the collation keys tie with it.
    const QStringList names { QStringLiteral("Zed"), QStringLiteral("émile"), QStringLiteral("Bob"),
        QStringLiteral("alice"), QStringLiteral("\u200B"), QStringLiteral("bob"), QString(), QStringLiteral("Emile"),
        QStringLiteral("Ålund"), QStringLiteral("alund"), QStringLiteral("Bob"), QStringLiteral("zed") };
    // The current default locale is saved first so it can be restored after the loop changes it.
    const QLocale saved;
    for (const QLocale& locale : { QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
             QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::Swedish, QLocale::Sweden) }) {
        QLocale::setDefault(locale);
        // The expected order is a stable sort of indices using CompareComboTexts, so
        // ComboSortOrder must match it exactly in every default locale, ties included.
        std::vector<int> expected(names.size());
        std::iota(expected.begin(), expected.end(), 0);
        std::stable_sort(expected.begin(), expected.end(),
            [&](int left, int right) { return CompareComboTexts(names[left], names[right]) < 0; });
        EXPECT_EQ(ComboSortOrder(names), expected) << locale.name().toStdString();
    }
    // Pins the exact US English order. Bob, bob, Bob keep their input positions 2, 5 and 10, so
    // those three tie. alund sorts before Ålund and Emile before émile against input order, so
    // those pairs do not tie.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QStringList sorted;
    for (const int index : ComboSortOrder(names))
        sorted << names[index];
    EXPECT_EQ(sorted,
        (QStringList { QString(), QStringLiteral("\u200B"), QStringLiteral("alice"), QStringLiteral("alund"),
            QStringLiteral("Ålund"), QStringLiteral("Bob"), QStringLiteral("bob"), QStringLiteral("Bob"),
            QStringLiteral("Emile"), QStringLiteral("émile"), QStringLiteral("Zed"), QStringLiteral("zed") }));
    // Restores the saved default locale so later tests do not inherit German or Swedish.
    QLocale::setDefault(saved);
}

// The dialog opens on the not-in-group entry with Dan and Eve. Dan has no password, so the field
// is disabled, greyed and shows a hint in Normal echo. Choosing Eve turns it into an empty masked
// field. Switching to Group A clears the typed text and lists its three students, the disabled bob
// included.
TEST_F(CandidateDialog, ListsSortedWithTheNotInGroupEntryFirst)
{
    Show();
    EXPECT_EQ(Entries(form.GroupComboBox),
        (QStringList { QStringLiteral("<students who are not in group>"), QStringLiteral("Empty group"),
            QStringLiteral("Group A") }));
    EXPECT_EQ(form.GroupComboBox->currentIndex(), 0);
    EXPECT_EQ(Entries(form.CandidateNameComboBox), (QStringList { QStringLiteral("Dan"), QStringLiteral("Eve") }));
    EXPECT_EQ(form.CandidateNameComboBox->currentText(), QStringLiteral("Dan"));
    EXPECT_EQ(form.PasswordFieldMode(), TPasswordFieldMode::pfNotRequired);
    EXPECT_FALSE(form.PasswordEdit->isEnabled());
    EXPECT_TRUE(FieldIsGrey(form.PasswordEdit));
    EXPECT_EQ(form.PasswordEdit->text(), QStringLiteral("not required"));
    EXPECT_EQ(form.PasswordEdit->echoMode(), QLineEdit::Normal);

    ChooseStudent(QStringLiteral("Eve"));
    EXPECT_EQ(form.PasswordFieldMode(), TPasswordFieldMode::pfRequired);
    EXPECT_TRUE(form.PasswordEdit->isEnabled());
    EXPECT_FALSE(FieldIsGrey(form.PasswordEdit));
    EXPECT_TRUE(form.PasswordEdit->text().isEmpty());
    EXPECT_EQ(form.PasswordEdit->echoMode(), QLineEdit::Password);

    form.PasswordEdit->setText(QStringLiteral("typed"));
    ChooseGroup(QStringLiteral("Group A"));
    EXPECT_EQ(Entries(form.CandidateNameComboBox),
        (QStringList { QStringLiteral("Alice"), QStringLiteral("bob"), QStringLiteral("zed") }));
    EXPECT_EQ(form.CandidateNameComboBox->currentText(), QStringLiteral("Alice"));
    EXPECT_TRUE(form.PasswordEdit->text().isEmpty());
    EXPECT_EQ(form.PasswordFieldMode(), TPasswordFieldMode::pfRequired);
}

// With the group list cleared only the not-in-group entry remains. Under gmFromAnyGroup, Begin
// then warns and the dialog stays open without allowing the exam.
TEST_F(CandidateDialog, WithoutGroupsOnlyTheNotInGroupEntryShows)
{
    people.Groups.Clear();
    const TGroupsModeManager anyGroup = Mode(gmFromAnyGroup);
    Show(&anyGroup);
    EXPECT_EQ(Entries(form.GroupComboBox), QStringList { QStringLiteral("<students who are not in group>") });
    form.cmdBegin->click();
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Text, QStringLiteral("You must be a member of some group to take the exam."));
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.StartExamAllow());
}

// An empty group makes the student combo editable, disabled and greyed, with a notice as its text,
// and disables Begin. Choosing a group with students restores it.
TEST_F(CandidateDialog, GroupWithoutStudentsShowsItsMessageAndBeginWaits)
{
    Show();
    ChooseGroup(QStringLiteral("Empty group"));
    EXPECT_EQ(form.CandidateNameComboBox->count(), 0);
    EXPECT_TRUE(form.CandidateNameComboBox->isEditable());
    EXPECT_FALSE(form.CandidateNameComboBox->isEnabled());
    EXPECT_EQ(form.CandidateNameComboBox->currentText(), QStringLiteral("selected group doesn't contain students"));
    EXPECT_TRUE(FieldIsGrey(form.CandidateNameComboBox));
    EXPECT_FALSE(form.PasswordEdit->isEnabled());
    EXPECT_EQ(form.PasswordFieldMode(), TPasswordFieldMode::pfNoStudent);
    EXPECT_FALSE(form.cmdBegin->isEnabled());

    ChooseGroup(QStringLiteral("Group A"));
    EXPECT_FALSE(form.CandidateNameComboBox->isEditable());
    EXPECT_TRUE(form.CandidateNameComboBox->isEnabled());
    EXPECT_FALSE(FieldIsGrey(form.CandidateNameComboBox));
    EXPECT_TRUE(form.cmdBegin->isEnabled());
}

// A group that sorts first becomes the opening choice. Its combo holds the known student, or
// nothing when the relation names an absent student, and has no current pick. Password and Begin
// wait until a student is activated.
TEST(CandidateDialogOpening, OnAGroupWithNoStudentChosenThePasswordAndBeginWait)
{
    const struct
    {
        const char* name;
        bool studentKnown;
    } rows[] = {
        { "GroupWaitingForAChoice", true },
        { "GroupWhoseStudentsAreGone", false },
    };
    TClientStoreFixture store;
    TMessageBoxRecorder boxes;
    for (const auto& row : rows) {
        // Fresh lists for each row, because the rows add different content to the same group.
        PeopleLists people;
        // Sorts before the entry of students in no group, so the dialog opens on it.
        people.AddGroup(0xB0, "(evening class)");
        if (row.studentKnown)
            people.AddStudent(0x20, "Fay", "", 0xB0);
        else
            people.AddRelation(0x20, 0xB0);
        TCandidateSelectForm form;
        form.SetCandidatesContainer(&people.Candidates);
        form.SetGroupsContainer(&people.Groups);
        form.SetCGRelationsContainer(&people.Relations);
        form.show();

        ASSERT_EQ(form.GroupComboBox->currentText(), QStringLiteral("(evening class)")) << row.name;
        EXPECT_EQ(form.CandidateNameComboBox->count(), row.studentKnown ? 1 : 0) << row.name;
        EXPECT_EQ(form.CandidateNameComboBox->currentIndex(), -1) << row.name;
        EXPECT_FALSE(form.PasswordEdit->isEnabled()) << row.name;
        EXPECT_EQ(form.PasswordFieldMode(), TPasswordFieldMode::pfNoStudent) << row.name;
        EXPECT_FALSE(form.cmdBegin->isEnabled()) << row.name;
        if (row.studentKnown) {
            form.CandidateNameComboBox->setCurrentIndex(0);
            Q_EMIT form.CandidateNameComboBox->activated(0);
            EXPECT_TRUE(form.cmdBegin->isEnabled()) << row.name;
            EXPECT_EQ(form.PasswordFieldMode(), TPasswordFieldMode::pfNotRequired) << row.name;
        }
    }
    // The recorder spans both rows, and neither row raised a box.
    EXPECT_TRUE(boxes.Requests.empty());
}

// A wrong password raises one warning and leaves the password focused with its text selected for
// retyping. The result stays Rejected.
TEST_F(CandidateDialog, WrongPasswordKeepsTheDialogWithThePasswordFocused)
{
    Show();
    ChooseStudent(QStringLiteral("Eve"));
    form.PasswordEdit->setText(QStringLiteral("wrong"));
    form.cmdBegin->click();
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Text, QStringLiteral("The password is incorrect. Please retype the password. "
                                                     "Letters in passwords must be typed using correct case."));
    EXPECT_EQ(boxes.Requests[0].Flags, MB_ICONWARNING);
    EXPECT_EQ(form.focusWidget(), form.PasswordEdit);
    EXPECT_EQ(form.PasswordEdit->selectedText(), QStringLiteral("wrong"));
    // Nothing is written to the result stream when Begin is refused.
    EXPECT_EQ(selection.Size(), 0);
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

// The shared stream is primed with 3 bytes before each row. Only the new record is expected
// afterwards, so Begin's record replaces whatever the stream held, including the previous row's.
TEST_F(CandidateDialog, BeginWritesTheSelectionRecord)
{
    const struct
    {
        const char* name;
        const char* group; // nullptr: the not-in-group entry
        const char* student;
        uint32_t studentGuid;
        const char* typed;
        const char* hex;
    } rows[] = {
        { "GroupEntryWithPassword", "Group A", "Alice", 0x11, "abc",
          "01 A0 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
          " 11 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 05 00 00 00 FF FF 61 62 63 00 00 00 00" },
        { "NotInGroupWithoutPassword", nullptr, "Dan", 0x14, nullptr,
          "00 14 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" },
    };
    for (const auto& row : rows) {
        // Each row uses a new dialog bound to the fixture's shared stream.
        TCandidateSelectForm dialog;
        dialog.SetCandidatesContainer(&people.Candidates);
        dialog.SetGroupsContainer(&people.Groups);
        dialog.SetCGRelationsContainer(&people.Relations);
        selection.WriteBuffer("old", 3);
        dialog.SetResultStream(&selection);
        dialog.show();
        if (row.group) {
            const int index = dialog.GroupComboBox->findText(QString::fromUtf8(row.group));
            dialog.GroupComboBox->setCurrentIndex(index);
            Q_EMIT dialog.GroupComboBox->activated(index);
        }
        const int student = dialog.CandidateNameComboBox->findText(QString::fromUtf8(row.student));
        dialog.CandidateNameComboBox->setCurrentIndex(student);
        Q_EMIT dialog.CandidateNameComboBox->activated(student);
        // A null typed value means the password field is left untouched.
        if (row.typed)
            dialog.PasswordEdit->setText(QString::fromUtf8(row.typed));

        dialog.cmdBegin->click();

        EXPECT_TRUE(boxes.Requests.empty()) << row.name;
        EXPECT_TRUE(dialog.StartExamAllow()) << row.name;
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << row.name;
        // SelectedCandidate must return the student picked, compared by GUID.
        EXPECT_EQ(dialog.SelectedCandidate()->GUID(), Guid(row.studentGuid)) << row.name;
        EXPECT_EQ(selection.Bytes(), HexBytes(row.hex)) << row.name;
        EXPECT_EQ(selection.Size(), row.group ? 46 : 25) << row.name;
    }
}

// A 300x200 logo replaces imCaption, shown stretched at 150x100 and centred at x 122. The divider
// and hint move to 92 and 107. The dialog height is the hint's bottom plus 188, and Panel fills
// those last 188.
TEST_F(CandidateDialog, LogoHeaderMovesTheDividerAndTheHint)
{
    QImage logo(300, 200, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    form.SetCustomLogoPicture(logo);
    Show();
    EXPECT_TRUE(form.CustomImage->isVisible());
    EXPECT_FALSE(form.imCaption->isVisible());
    EXPECT_EQ(form.CustomImage->geometry(), QRect(122, 0, 150, 100));
    EXPECT_TRUE(form.CustomImage->Stretched());
    EXPECT_EQ(form.bvlDivider2->y(), 92);
    EXPECT_EQ(form.stHint->y(), 107);
    EXPECT_EQ(form.height(), 107 + form.stHint->height() + 188);
    EXPECT_EQ(form.Panel->y(), form.height() - 188);
}

// Without a logo the built-in caption shows, the divider sits at 49 and the dialog keeps a 394x292
// size.
TEST_F(CandidateDialog, BuiltInHeaderWithoutALogo)
{
    Show();
    EXPECT_FALSE(form.CustomImage->isVisible());
    EXPECT_TRUE(form.CustomImage->Picture().isNull());
    EXPECT_TRUE(form.imCaption->isVisible());
    EXPECT_EQ(form.bvlDivider2->y(), 49);
    EXPECT_EQ(form.size(), QSize(394, 292));
}

namespace {

class CandidateDialogOnTheServer : public testing::Test
{
protected:
    // Listen(0) has the server choose a port, which is read back for the interaction. Loading the
    // exam list fills the containers. The form then opens on Group A with Alice Smith, the first
    // candidate, chosen.
    void SetUp() override
    {
        FillDemoData(server);
        ASSERT_TRUE(server.Listen(0));
        interaction.SetPort(server.Port());
        ASSERT_TRUE(interaction.RefreshExamList(false));
        // The interaction's container owns alice; the password tests change her password in place.
        alice = interaction.CandidatesContainer().GetCandidateItem(0);
        ASSERT_EQ(alice->Name(), QStringLiteral("Alice Smith"));
        form.SetCandidatesContainer(&interaction.CandidatesContainer());
        form.SetGroupsContainer(&interaction.GroupsContainer());
        form.SetCGRelationsContainer(&interaction.RelationsContainer());
        form.SetQorNetworkInteractionLink(&interaction);
        form.show();
        const int index = form.GroupComboBox->findText(QStringLiteral("Group A"));
        form.GroupComboBox->setCurrentIndex(index);
        Q_EMIT form.GroupComboBox->activated(index);
        ASSERT_EQ(form.CandidateNameComboBox->currentText(), QStringLiteral("Alice Smith"));
    }

    // Answers the change-password dialog that the button opens modally, typing the new password
    // into both fields. The lambda copies its values because it runs later.
    void ChangePassword(const QString& oldPassword, const QString& newPassword)
    {
        WhenModal<TChangePasswordForm>([=](TChangePasswordForm& dialog) {
            dialog.OldPasswordEdit->setText(oldPassword);
            dialog.PasswordEdit->setText(newPassword);
            dialog.ConfirmPasswordEdit->setText(newPassword);
            dialog.OKButton->click();
        });
        form.ChangePasswordButton->click();
    }

    TClientStoreFixture store;
    TMessageBoxRecorder boxes;
    TTestServer server;
    TQorNetworkInteraction interaction { QStringLiteral("127.0.0.1"), 0 };
    TCandidate* alice = nullptr;
    TCandidateSelectForm form;
};

} // namespace

TEST_F(CandidateDialogOnTheServer, PasswordChangeHoldsLocallyOnlyWhenTheServerTookIt)
{
    enum class TAnswer : uint8_t { Accepts, Refuses, NoReply };
    const struct
    {
        const char* name;
        TAnswer answer;
        uint32_t box; // 0: none
        bool changed;
    } rows[] = {
        { "Accepted", TAnswer::Accepts, MB_ICONWARNING, true },
        { "Refused", TAnswer::Refuses, MB_ICONERROR, false },
        { "ExchangeFailed", TAnswer::NoReply, 0, false },
    };
    // Each row resets alice to "alice" and re-activates her entry, so the form reads the password
    // field as required again.
    for (const auto& row : rows) {
        alice->SetPassword(QStringLiteral("alice"));
        Q_EMIT form.CandidateNameComboBox->activated(form.CandidateNameComboBox->currentIndex());
        ASSERT_EQ(form.PasswordFieldMode(), TPasswordFieldMode::pfRequired) << row.name;
        // Rows share one server, so its reply and fault settings are set again for every row.
        server.SetPasswordReply(row.answer == TAnswer::Refuses ? 1 : 0, QStringLiteral("From the server"));
        server.SetFaultFor(TServerFault::sfWrongReplyType, row.answer == TAnswer::NoReply ? 1 : 0);
        // Boxes from earlier rows are cleared so the count is per row.
        boxes.Requests.clear();

        // Changes to an empty password, so a success shows as the field no longer being required.
        ChangePassword(QStringLiteral("alice"), QString());

        // Acceptance shows the server's text in a warning box, refusal shows it in an error box,
        // and a failed exchange shows no box. Only acceptance changes the local password.
        ASSERT_EQ(boxes.Requests.size(), row.box ? 1u : 0u) << row.name;
        if (row.box) {
            EXPECT_EQ(boxes.Requests[0].Flags, row.box) << row.name;
            EXPECT_EQ(boxes.Requests[0].Text, QStringLiteral("From the server")) << row.name;
        }
        EXPECT_EQ(alice->CheckPassword(QString()), row.changed) << row.name;
        EXPECT_EQ(alice->CheckPassword(QStringLiteral("alice")), !row.changed) << row.name;
        // The password field follows: the new password is empty.
        EXPECT_EQ(form.PasswordFieldMode(),
            row.changed ? TPasswordFieldMode::pfNotRequired : TPasswordFieldMode::pfRequired)
            << row.name;
        // Every row must have sent a SetCandidateNewPassword request, and it must be the last one
        // the server received.
        EXPECT_EQ(server.Requests().back().Header.PacketType, TestServerRequest::SetCandidateNewPassword) << row.name;
    }
}

// A mismatch between the new password and its confirmation is reported before a wrong old
// password, and focuses the confirmation. A wrong old password, here differing only in case,
// focuses the old field. The right old password with two matching empty fields is accepted and
// gives an empty NewPassword.
TEST(ChangePasswordDialog, RefusesAMismatchAndAWrongOldPassword)
{
    TClientStoreFixture store;
    TCandidate student;
    student.SetPassword(QStringLiteral("old"));
    const struct
    {
        const char* name;
        const char* old;
        const char* password;
        const char* confirmation;
        const char* warning; // nullptr: OK closes it
        const char* focus;
    } rows[] = {
        { "Mismatch", "old", "new", "New", "The passwords you typed do not match.", "ConfirmPasswordEdit" },
        { "WrongOldPassword", "OLD", "new", "new",
          "The password is incorrect. Please retype the password. Letters in passwords must be typed using correct "
          "case.",
          "OldPasswordEdit" },
        { "MismatchComesFirst", "OLD", "new", "", "The passwords you typed do not match.", "ConfirmPasswordEdit" },
        { "EmptyNewPassword", "old", "", "", nullptr, nullptr },
    };
    for (const auto& row : rows) {
        TMessageBoxRecorder boxes;
        TChangePasswordForm dialog;
        dialog.SetCandidate(&student);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Change Password")) << row.name;
        EXPECT_EQ(dialog.PasswordEdit->echoMode(), QLineEdit::Password) << row.name;
        dialog.OldPasswordEdit->setText(QString::fromUtf8(row.old));
        dialog.PasswordEdit->setText(QString::fromUtf8(row.password));
        dialog.ConfirmPasswordEdit->setText(QString::fromUtf8(row.confirmation));
        dialog.OKButton->click();
        if (!row.warning) {
            EXPECT_TRUE(boxes.Requests.empty()) << row.name;
            EXPECT_EQ(dialog.result(), QDialog::Accepted) << row.name;
            EXPECT_EQ(dialog.NewPassword(), QString()) << row.name;
            continue;
        }
        ASSERT_EQ(boxes.Requests.size(), 1u) << row.name;
        EXPECT_EQ(boxes.Requests[0].Text, QString::fromUtf8(row.warning)) << row.name;
        EXPECT_EQ(boxes.Requests[0].Flags, MB_ICONWARNING) << row.name;
        EXPECT_TRUE(dialog.isVisible()) << row.name;
        // The focus check compares objectName, so the form's fields must carry those names.
        EXPECT_EQ(dialog.focusWidget()->objectName(), QString::fromUtf8(row.focus)) << row.name;
    }
}

// ShowCandidateSelectForm runs its own dialog modally for the selected exam row. Choosing Group B
// and pressing Begin returns true and hands back Carol White. The written record, read back by
// ReadCandidateSelection, holds her GUID.
TEST_F(CandidateDialogOnTheServer, MainWindowStepReturnsTheChoice)
{
    form.hide();
    interaction.ClientExamList().SelectRow(0);
    TMemoryStream selectionStream;
    TCandidate* candidate = nullptr;
    WhenModal<TCandidateSelectForm>([](TCandidateSelectForm& dialog) {
        const int index = dialog.GroupComboBox->findText(QStringLiteral("Group B"));
        dialog.GroupComboBox->setCurrentIndex(index);
        Q_EMIT dialog.GroupComboBox->activated(index);
        dialog.cmdBegin->click();
    });
    EXPECT_TRUE(ShowCandidateSelectForm(interaction, selectionStream, candidate));
    ASSERT_NE(candidate, nullptr);
    EXPECT_EQ(candidate->Name(), QStringLiteral("Carol White"));
    // A second stream over the written bytes, so the record is read from its start.
    TMemoryStream read(selectionStream.Bytes());
    EXPECT_EQ(ReadCandidateSelection(read).CandidateGUID, candidate->GUID());
}

// With a folder set, saves two pictures: the plain dialog with Eve chosen, and a second dialog
// with a solid-colour logo header.
TEST_F(CandidateDialog, Screenshot)
{
    const QString folder = ScreenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "QOR_SCREENSHOT_DIR is not set";
    Show();
    ChooseStudent(QStringLiteral("Eve"));
    EXPECT_TRUE(form.grab().save(QDir(folder).filePath(QStringLiteral("candidate-dialog.png"))));

    QImage logo(300, 200, QImage::Format_RGB32);
    logo.fill(QColor(30, 60, 120));
    TCandidateSelectForm withLogo;
    withLogo.SetCandidatesContainer(&people.Candidates);
    withLogo.SetGroupsContainer(&people.Groups);
    withLogo.SetCGRelationsContainer(&people.Relations);
    withLogo.SetCustomLogoPicture(logo);
    withLogo.show();
    EXPECT_TRUE(withLogo.grab().save(QDir(folder).filePath(QStringLiteral("candidate-dialog-logo.png"))));
}
