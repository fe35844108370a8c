/*
 * The Begin Exam dialog, with its decisions split off as free functions. CheckBeginExam and
 * StudentsOfGroupEntry decide without widgets. The form returns warning keys, not texts, and
 * localizes them only when it shows them. On a show the form fills the group list, then the
 * student list, then sets the password mode. After that it localizes captions, fits buttons and
 * the field column, and lets LayOutHeader set the final height. Picking a group refills the
 * students, and picking a student sets the password mode. Begin runs CheckBeginExam. A failure
 * warns and focuses a field, and a success writes the selection record to the result stream and
 * accepts. ShowCandidateSelectForm wires every link from the network interaction.
 */
#include "CandidateSelectFormUnit.h"

#include "examdoc/ExamListContainer.h"
#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorMessageDialog.h"
#include "foundation/QorRoutine.h"
#include "examdoc/QorCandidateContainer.h"
#include "netclient/QorNetworkInteraction.h"
#include "netclient/QorServerRecords.h"
#include "shell/ChangePasswordFormUnit.h"
#include "shell/DialogFields.h"
#include "shell/DialogHeader.h"

#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QShowEvent>

#include <algorithm>

namespace {

constexpr QSize kClientSize(394, 292);
constexpr QRect kBuiltInHeader(0, 0, 393, 57);
constexpr QRect kBuiltInDivider(0, 49, 393, 10);
constexpr QPoint kBuiltInHintAt(8, 65);
constexpr QSize kCustomImageSize(394, 100);
// resizeEvent keeps the panel of this height pinned to the bottom whenever LayOutHeader changes
// the form's height.
constexpr int kPanelHeight = 188;
constexpr int kFieldHeight = 21;
constexpr int kFieldMargin = 15;
// Below the divider's bottom line the header's white ends.
constexpr int kHeaderWhiteBelowDividerTop = 8;
// Free pixels between the hint's last line and the panel below it.
constexpr int kHintGap = 4;

QString Text(const char* key)
{
    return LocalizedString(QLatin1String(key));
}

// Returns the key itself, not its text; callers pass it through LocalizedString when they show it.
QString WarningKey(const char* key)
{
    return QLatin1String(key);
}

} // namespace

bool CandidateNeedsPassword(const TCandidate& ACandidate)
{
    // A student needs a password when the empty text fails his check.
    return !ACandidate.CheckPassword(QString());
}

TBeginCheck CheckBeginExam(const TGroupsModeManager* AGroupsMode, const TGroup* AGroupEntry,
    const TCandidate* AStudent, const QString& ATypedPassword)
{
    // The first failing check decides the warning. A disabled student who also typed a wrong
    // password gets the disabled warning, with the focus on the student list.
    if (!AStudent)
        return { WarningKey("CLIENT_MUST_SELECT_STUDENT"), TCandidateField::cfStudent };
    if (AStudent->Disabled())
        return { WarningKey("CLIENT_STUDENT_ACCOUNT_DISABLED"), TCandidateField::cfStudent };
    if (AGroupsMode) {
        // A groups mode this client does not know blocks everyone and moves the focus nowhere.
        if (!AGroupsMode->IsKnownMode())
            return { WarningKey("CLIENT_ER_EXAM_CANNOT_START"), TCandidateField::cfNone };
        switch (AGroupsMode->Mode()) {
        case gmFromAnyGroup:
            if (!AGroupEntry)
                return { WarningKey("CLIENT_MUST_HAVE_MEMBERSHIP_IN_SOME_GROUP"), TCandidateField::cfGroup };
            break;
        case gmFromSpecificGroup:
            // In the specific-group mode the student must come from a group entry whose GUID the
            // mode lists. Neither failure moves the focus.
            if (!AGroupEntry)
                return { WarningKey("CLIENT_MUST_HAVE_MEMBERSHIP_IN_SPECIFIC_GROUP"), TCandidateField::cfNone };
            if (!AGroupsMode->GroupExists(AGroupEntry->GUID()))
                return { WarningKey("CLIENT_GROUP_CANNOT_TAKE_PART_IN_EXAM"), TCandidateField::cfNone };
            break;
        case gmAnyCandidate:
            break;
        }
    }
    // The typed text counts only for a student who has a password. cmdBeginClick passes empty text
    // when the field is disabled.
    if (CandidateNeedsPassword(*AStudent) && !AStudent->CheckPassword(ATypedPassword))
        return { WarningKey("INCORRECT_PASSWORD_MESSAGE"), TCandidateField::cfPassword };
    return {};
}

TStudentEntries StudentsOfGroupEntry(
    const TGroup* AGroupEntry, const TCandidateContainer& ACandidates, const TCGRelationsContainer& ARelations)
{
    // Looked up by hash: the lists may hold tens of thousands of people.
    TStudentEntries entries;
    if (AGroupEntry) {
        // With a group entry the students follow the order of that group's relations. A relation
        // whose GUID no candidate has is dropped. The empty text is set only when the group has no
        // relations at all.
        const std::vector<TCGRelation*> relations = ARelations.EnumRelationsByGroupGuid(AGroupEntry->GUID());
        if (relations.empty())
            entries.EmptyTextKey = WarningKey("CLIENT_SELECTED_GROUP_HAS_NO_STUDENTS");
        QHash<TGUID, TCandidate*> members;
        members.reserve(qsizetype(relations.size()));
        for (const TCGRelation* relation : relations)
            members.insert(relation->CandGUID(), nullptr);
        // Each candidate costs one hash lookup. With 20000 candidates and 50 relations that is
        // 20000 lookups, not a million comparisons.
        for (int index = 0; index < ACandidates.Count(); ++index) {
            TCandidate* candidate = ACandidates.GetCandidateItem(index);
            const auto member = members.find(candidate->GUID());
            // The first student of a GUID stands for it.
            if (member != members.end() && !member.value())
                member.value() = candidate;
        }
        for (const TCGRelation* relation : relations)
            if (TCandidate* candidate = members.value(relation->CandGUID()))
                entries.Students.push_back(candidate);
        return entries;
    }
    // Without a group entry every GUID in any relation is collected. The candidates not among them
    // are listed in container order, and the empty text is set when none is left.
    QSet<TGUID> inSomeGroup;
    inSomeGroup.reserve(ARelations.Count());
    for (int index = 0; index < ARelations.Count(); ++index)
        inSomeGroup.insert(ARelations.Item(index)->CandGUID());
    for (int index = 0; index < ACandidates.Count(); ++index) {
        TCandidate* candidate = ACandidates.GetCandidateItem(index);
        if (!inSomeGroup.contains(candidate->GUID()))
            entries.Students.push_back(candidate);
    }
    if (entries.Students.empty())
        entries.EmptyTextKey = WarningKey("CLIENT_NO_STUDENTS_WHO_NOT_IN_GROUP");
    return entries;
}

TCandidateSelectForm::TCandidateSelectForm(QWidget* parent)
    : TUIStateForm(parent)
{
    setObjectName(QStringLiteral("CandidateSelectForm"));
    setWindowTitle(QStringLiteral("Begin Exam"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint);
    setFixedSize(kClientSize);

    // The built-in header picture is drawn at the header's size. The custom image stays hidden
    // until LayOutHeader finds a logo.
    imCaption = new THeaderImage(this);
    imCaption->setObjectName(QStringLiteral("imCaption"));
    imCaption->setGeometry(kBuiltInHeader);
    imCaption->SetPicture(BuiltInHeaderPicture(kBuiltInHeader.size()), true);
    bvlDivider2 = new TBottomLineBevel(this);
    bvlDivider2->setObjectName(QStringLiteral("bvlDivider2"));
    bvlDivider2->setGeometry(kBuiltInDivider);
    stHint = new QLabel(this);
    stHint->setObjectName(QStringLiteral("stHint"));
    stHint->move(kBuiltInHintAt);
    stHint->setWordWrap(true);
    CustomImage = new THeaderImage(this);
    CustomImage->setObjectName(QStringLiteral("CustomImage"));
    CustomImage->setGeometry(QRect(QPoint(0, 0), kCustomImageSize));
    CustomImage->hide();

    Panel = new QWidget(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    // The panel holds every field and button, and its own coordinates do not depend on the header
    // above it.
    Panel->setGeometry(0, height() - kPanelHeight, width(), kPanelHeight);
    // Captions get their texts in FormShow and their widths from adjustSize there.
    const auto label = [this](const char* name, int top) {
        auto* result = new QLabel(Panel);
        result->setObjectName(QLatin1String(name));
        result->move(9, top);
        return result;
    };
    lbGroup = label("lbGroup", 25);
    stCandidateName = label("stCandidateName", 57);
    stPassword = label("stPassword", 89);
    GroupComboBox = new QComboBox(Panel);
    GroupComboBox->setObjectName(QStringLiteral("GroupComboBox"));
    GroupComboBox->setGeometry(81, 22, 300, kFieldHeight);
    CandidateNameComboBox = new QComboBox(Panel);
    CandidateNameComboBox->setObjectName(QStringLiteral("CandidateNameComboBox"));
    CandidateNameComboBox->setGeometry(81, 54, 300, kFieldHeight);
    PasswordEdit = new QLineEdit(Panel);
    PasswordEdit->setObjectName(QStringLiteral("PasswordEdit"));
    PasswordEdit->setGeometry(81, 86, 300, kFieldHeight);
    PasswordEdit->setEchoMode(QLineEdit::Password);
    lbGroup->setBuddy(GroupComboBox);
    stCandidateName->setBuddy(CandidateNameComboBox);
    stPassword->setBuddy(PasswordEdit);
    ChangePasswordButton = new QPushButton(Panel);
    ChangePasswordButton->setObjectName(QStringLiteral("ChangePasswordButton"));
    ChangePasswordButton->setGeometry(kChangePasswordButtonRect);
    ChangePasswordButton->setAutoDefault(false);
    bvlDivider1 = new TBottomLineBevel(Panel);
    bvlDivider1->setObjectName(QStringLiteral("bvlDivider1"));
    bvlDivider1->setGeometry(9, 148, 372, 2);
    cmdBegin = new QPushButton(Panel);
    cmdBegin->setObjectName(QStringLiteral("cmdBegin"));
    cmdBegin->setGeometry(kBeginButtonRect);
    cmdBegin->setDefault(true);
    cmdCancel = new QPushButton(Panel);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(kCancelButtonRect);
    cmdCancel->setAutoDefault(false);
    setTabOrder(GroupComboBox, CandidateNameComboBox);
    setTabOrder(CandidateNameComboBox, PasswordEdit);
    setTabOrder(PasswordEdit, ChangePasswordButton);
    setTabOrder(ChangePasswordButton, cmdBegin);
    setTabOrder(cmdBegin, cmdCancel);

    // activated fires only on a user's choice, not on setCurrentIndex from code, so the fill
    // routines do not trigger these handlers.
    connect(GroupComboBox, &QComboBox::activated, this, [this] { CatchAndShowError(this, [this] { GroupComboBoxSelect(); }); });
    connect(CandidateNameComboBox, &QComboBox::activated, this,
        [this] { CatchAndShowError(this, [this] { CandidateNameComboBoxSelect(); }); });
    connect(cmdBegin, &QPushButton::clicked, this, [this] { CatchAndShowError(this, [this] { cmdBeginClick(); }); });
    connect(ChangePasswordButton, &QPushButton::clicked, this,
        [this] { CatchAndShowError(this, [this] { ChangePasswordButtonClick(); }); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TCandidateSelectForm::showEvent(QShowEvent* event)
{
    // Only shows requested by the program refill the lists and relayout; a restore from the window
    // system keeps the user's choices.
    if (!event->spontaneous())
        CatchAndShowError(this, [this] { FormShow(); });
    TUIStateForm::showEvent(event);
}

void TCandidateSelectForm::resizeEvent(QResizeEvent* event)
{
    // Panel is created after the constructor's first setFixedSize, so it may still be null here.
    if (Panel)
        Panel->setGeometry(0, height() - kPanelHeight, width(), kPanelHeight);
    TUIStateForm::resizeEvent(event);
}

void TCandidateSelectForm::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The white runs 8 pixels past the divider's top. With the built-in divider at 49 it ends at
    // 57, the built-in header's height. With a custom logo it follows the moved divider.
    painter.fillRect(QRect(0, 0, width(), bvlDivider2->y() + kHeaderWhiteBelowDividerTop), Qt::white);
}

void TCandidateSelectForm::FormShow()
{
    // Groups first, because FillStudentList reads the chosen group. CandidateNameComboBoxSelect
    // then sets Begin and the password field for whatever is selected.
    FillGroupList();
    FillStudentList();
    CandidateNameComboBoxSelect();

    setWindowTitle(Text("BEGIN_EXAM"));
    stHint->setText(Text("BEGIN_EXAM_COMMENT"));
    cmdCancel->setText(Text("CancelButton"));
    cmdBegin->setText(Text("BEGIN_EXAM_BUTTON_CAPTION"));
    lbGroup->setText(Text("GROUP") + u':');
    stPassword->setText(Text("PASSWORD_CAPTION"));
    stCandidateName->setText(Text("CANDIDATE_NAME_CAPTION"));
    ChangePasswordButton->setText(Text("ChangePasswordButton"));
    FitRightAlignedButtonRow(
        { { ChangePasswordButton, kChangePasswordButtonRect.x(), kChangePasswordButtonRect.width() } });
    FitRightAlignedButtonRow({ { cmdBegin, kBeginButtonRect.x(), kBeginButtonRect.width() },
        { cmdCancel, kCancelButtonRect.x(), kCancelButtonRect.width() } });

    // A 394-wide form gives a 379-wide hint, and its height comes from wrapping at that width.
    const int hintWidth = width() - kFieldMargin;
    stHint->resize(hintWidth, stHint->heightForWidth(hintWidth));

    for (QLabel* caption : { lbGroup, stCandidateName, stPassword })
        caption->adjustSize();
    // The field column starts 15 pixels past the widest caption and ends 15 pixels before the
    // right edge. Captions 60, 95 and 70 wide give fields at x 110, each 269 wide.
    const int x = std::max({ lbGroup->width(), stCandidateName->width(), stPassword->width() }) + kFieldMargin;
    for (QWidget* field : std::initializer_list<QWidget*> { GroupComboBox, CandidateNameComboBox, PasswordEdit })
        field->setGeometry(x, field->y(), width() - x - kFieldMargin, kFieldHeight);

    // This runs last because the height depends on the hint's final height.
    LayOutHeader();
}

void TCandidateSelectForm::LayOutHeader()
{
    // The height is max(292, 65 + hint + 4 + 188). It stays 292 while the hint is at most 35 high,
    // and a 50-high hint gives 307.
    if (FCustomLogoPicture.isNull()) {
        CustomImage->SetPicture(QPixmap(), false);
        CustomImage->hide();
        imCaption->show();
        // A hint longer than the drawn two lines pushes the panel down.
        setFixedSize(width(),
            std::max(kClientSize.height(), kBuiltInHintAt.y() + stHint->height() + kHintGap + kPanelHeight));
        return;
    }
    // The layout supplies the image rectangle, the stretch flag, and the tops of the divider and
    // the hint. The panel follows the hint directly, with no kHintGap.
    const TLogoHeaderLayout layout = CustomLogoHeaderLayout(FCustomLogoPicture.size(), width());
    CustomImage->SetPicture(QPixmap::fromImage(FCustomLogoPicture), layout.Stretched);
    CustomImage->setGeometry(layout.ImageRect);
    bvlDivider2->move(bvlDivider2->x(), layout.DividerTop);
    stHint->move(stHint->x(), layout.HintTop);
    // The form's height on Windows counts its caption and borders, some 30
    // pixels; the client area ends with the panel.
    setFixedSize(width(), layout.HintTop + stHint->height() + kPanelHeight);
    imCaption->hide();
    CustomImage->show();
    // CustomImage was created after the divider and so stacks above it; raising puts the divider
    // back on top.
    bvlDivider2->raise();
}

TGroup* TCandidateSelectForm::SelectedGroupEntry() const
{
    // The no-students-in-any-group entry carries nullptr, so it reads as no group entry.
    return ComboObject<TGroup>(GroupComboBox, GroupComboBox->currentIndex());
}

TCandidate* TCandidateSelectForm::SelectedStudent() const
{
    return ComboObject<TCandidate>(CandidateNameComboBox, CandidateNameComboBox->currentIndex());
}

void TCandidateSelectForm::FillGroupList()
{
    // The first entry is for students in no group, with a null object; index 0 is chosen after the
    // entries are set.
    std::vector<TComboEntry> entries { { Text("CLIENT_STUDENTS_WHO_NOT_IN_GROUP"), nullptr } };
    if (FGroupsContainer)
        for (int index = 0; index < FGroupsContainer->Count(); ++index) {
            TGroup* group = FGroupsContainer->GetGroupItem(index);
            entries.push_back({ group->Name(), group });
        }
    SetSortedEntries(GroupComboBox, entries);
    GroupComboBox->setCurrentIndex(0);
}

void TCandidateSelectForm::FillStudentList()
{
    // Undoes what the empty-text branch below sets: the editable list and the grey fields.
    CandidateNameComboBox->clear();
    CandidateNameComboBox->setEditable(false);
    SetFieldGrey(CandidateNameComboBox, false);
    SetFieldGrey(PasswordEdit, false);
    // Without people lists or a chosen group the student list stays empty.
    if (!FCandidatesContainer || !FCGRelationsContainer || GroupComboBox->currentIndex() < 0)
        return;
    TGroup* group = SelectedGroupEntry();
    const TStudentEntries entries = StudentsOfGroupEntry(group, *FCandidatesContainer, *FCGRelationsContainer);
    if (!entries.EmptyTextKey.isEmpty()) {
        // The list becomes editable only so that its edit field can show the localized empty text;
        // it is then disabled and greyed.
        CandidateNameComboBox->setEditable(true);
        CandidateNameComboBox->setEditText(LocalizedString(entries.EmptyTextKey));
        CandidateNameComboBox->setEnabled(false);
        SetFieldGrey(CandidateNameComboBox, true);
        SetPasswordFieldMode(TPasswordFieldMode::pfNoStudent);
        return;
    }
    std::vector<TComboEntry> students;
    students.reserve(entries.Students.size());
    for (TCandidate* candidate : entries.Students)
        students.push_back({ candidate->Name(), candidate });
    SetSortedEntries(CandidateNameComboBox, students);
    // A group's list waits for a choice; the list of students in no group
    // starts at its first.
    if (!group) {
        CandidateNameComboBox->setCurrentIndex(0);
        CandidateNameComboBox->setEnabled(true);
    } else {
        CandidateNameComboBox->setCurrentIndex(-1);
    }
}

void TCandidateSelectForm::GroupComboBoxSelect()
{
    // After a user's pick the list is refilled and its first student chosen. If the empty-text
    // branch disabled the list, the password field is disabled too and no student is chosen.
    CandidateNameComboBox->setEnabled(GroupComboBox->currentIndex() >= 0);
    if (CandidateNameComboBox->isEnabled())
        FillStudentList();
    PasswordEdit->setEnabled(CandidateNameComboBox->isEnabled());
    PasswordEdit->clear();
    PasswordEdit->setEchoMode(QLineEdit::Password);
    if (CandidateNameComboBox->isEnabled())
        CandidateNameComboBox->setCurrentIndex(CandidateNameComboBox->count() > 0 ? 0 : -1);
    CandidateNameComboBoxSelect();
}

void TCandidateSelectForm::CandidateNameComboBoxSelect()
{
    const TCandidate* student = SelectedStudent();
    // Begin is enabled only while a student is chosen.
    cmdBegin->setEnabled(student != nullptr);
    if (!student) {
        SetPasswordFieldMode(TPasswordFieldMode::pfNoStudent);
        return;
    }
    SetPasswordFieldMode(
        CandidateNeedsPassword(*student) ? TPasswordFieldMode::pfRequired : TPasswordFieldMode::pfNotRequired);
}

void TCandidateSelectForm::SetPasswordFieldMode(TPasswordFieldMode AMode)
{
    // The mode is recorded for PasswordFieldMode. Only pfRequired clears the field, and
    // pfNoStudent leaves its text as it is.
    FPasswordFieldMode = AMode;
    switch (AMode) {
    case TPasswordFieldMode::pfRequired:
        PasswordEdit->setEnabled(true);
        PasswordEdit->clear();
        SetFieldGrey(PasswordEdit, false);
        PasswordEdit->setEchoMode(QLineEdit::Password);
        break;
    case TPasswordFieldMode::pfNotRequired:
        PasswordEdit->setEnabled(false);
        SetFieldGrey(PasswordEdit, true);
        PasswordEdit->setEchoMode(QLineEdit::Normal);
        PasswordEdit->setText(Text("PASSWORD_NOT_REQUIRED"));
        break;
    case TPasswordFieldMode::pfNoStudent:
        PasswordEdit->setEnabled(false);
        SetFieldGrey(PasswordEdit, true);
        break;
    }
}

void TCandidateSelectForm::cmdBeginClick()
{
    TCandidate* student = SelectedStudent();
    // FCandidate changes only when a student is chosen. ShowCandidateSelectForm hands out the last
    // student Begin saw, even after a failed check.
    if (student)
        FCandidate = student;
    const TBeginCheck check = CheckBeginExam(FGroupsModeManagerLink, SelectedGroupEntry(), student,
        PasswordEdit->isEnabled() ? PasswordEdit->text() : QString());
    if (!check.Begins()) {
        ShowWarning(this, LocalizedString(check.WarningKey));
        switch (check.Focus) {
        case TCandidateField::cfGroup:
            SelectAndFocus(GroupComboBox);
            break;
        case TCandidateField::cfStudent:
            SelectAndFocus(CandidateNameComboBox);
            break;
        case TCandidateField::cfPassword:
            SelectAndFocus(PasswordEdit);
            break;
        case TCandidateField::cfNone:
            break;
        }
        return;
    }
    // The record is written before the dialog closes; FStartExamAllow is what
    // ShowCandidateSelectForm returns.
    WriteSelection();
    FStartExamAllow = true;
    accept();
}

void TCandidateSelectForm::WriteSelection()
{
    // Without a stream nothing is written, but Begin still accepts.
    if (!FResultStream)
        return;
    const TGroup* group = SelectedGroupEntry();
    TCandidateSelection selection;
    selection.InGroup = group != nullptr;
    if (group)
        selection.GroupGUID = group->GUID();
    // FCandidate is set here, because CheckBeginExam passes only with a chosen student.
    selection.CandidateGUID = FCandidate->GUID();
    // The password goes into the record only in pfRequired mode, the one mode that enables the
    // field.
    if (PasswordEdit->isEnabled())
        selection.Password = PasswordEdit->text();
    // The stream is emptied so that it holds this record alone.
    FResultStream->Clear();
    WriteCandidateSelection(selection, *FResultStream);
}

void TCandidateSelectForm::ChangePasswordButtonClick()
{
    TCandidate* student = SelectedStudent();
    if (!student)
        return;
    TChangePasswordForm form;
    form.SetCandidate(student);
    // The local password changes only after the server has taken the new one. A refused dialog, a
    // missing link or a failed server call leave the student as he was.
    if (form.exec() != QDialog::Accepted || !FQorNetworkInteractionLink)
        return;
    const QString newPassword = form.NewPassword();
    if (!FQorNetworkInteractionLink->SetCandidateNewPassword(*student, newPassword))
        return;
    student->SetPassword(newPassword);
    // Recomputes the password mode, so a newly set password switches the field to pfRequired and
    // empties it.
    CandidateNameComboBoxSelect();
}

bool ShowCandidateSelectForm(TQorNetworkInteraction& ANetworkInteraction, TMemoryStream& ASelectionStream,
    TCandidate*& ACandidate, const QImage& ACustomLogoPicture)
{
    TCandidateSelectForm form;
    form.SetGroupsModeManagerLink(&ANetworkInteraction.ClientExamList().GetCurrentGroupsModeManager());
    form.SetGroupsContainer(&ANetworkInteraction.GroupsContainer());
    form.SetCandidatesContainer(&ANetworkInteraction.CandidatesContainer());
    form.SetCGRelationsContainer(&ANetworkInteraction.RelationsContainer());
    form.SetQorNetworkInteractionLink(&ANetworkInteraction);
    form.SetResultStream(&ASelectionStream);
    form.SetCustomLogoPicture(ACustomLogoPicture);
    // The exec result is not used: Cancel or closing the window leaves StartExamAllow false, while
    // ACandidate is still filled.
    form.exec();
    ACandidate = form.SelectedCandidate();
    return form.StartExamAllow();
}
