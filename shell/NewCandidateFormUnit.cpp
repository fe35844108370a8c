/*
 * Builds the dialog that takes a new student's name, password and optional group, and checks the
 * entry before keeping it. CheckNewCandidate holds all the checks in order as a free function, so
 * cmdAddClick only gathers the fields into a TNewCandidateEntry, acts on the warning key, focus
 * field and group-part flag it gets back, and stores the accepted values. The constructor places
 * the widgets at fixed design coordinates and then calls FormCreate. Each non-spontaneous show
 * runs FormShow, which rebuilds the group list from the linked container and re-measures the
 * captions to size the fields. The radio buttons carry a Tag property that rbJustAddClick reads to
 * set FAddToGroup, and SaveToStream later writes the kept values.
 */
#include "NewCandidateFormUnit.h"

#include "foundation/LocalizationUtils.h"
#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorMessageDialog.h"
#include "foundation/QorRoutine.h"
#include "examdoc/QorCandidateContainer.h"
#include "netclient/QorServerRecords.h"
#include "shell/DialogFields.h"
#include "shell/DialogHeader.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

#include <algorithm>

namespace {

// The width the dialog was laid out for; the constructor fixes the form to it with a height of 395
// until SetAdvancedMode resizes it.
constexpr int kDesignClientWidth = 387;
constexpr int kHeaderHeight = 57;
constexpr int kFieldHeight = 21;
// The gap after the widest caption and before the form's right edge, used by FormShow for both
// field columns.
constexpr int kFieldMargin = 15;
// Room around a caption: the button's edges, the radio button's circle.
constexpr int kButtonTextExtra = 5;
// Example: a radio caption 80 pixels wide gives a button 105 pixels wide.
constexpr int kRadioTextExtra = 25;
// The gap that resizeEvent keeps between Add/Cancel and the form's bottom edge.
constexpr int kBottomMargin = 8;
// The radio buttons' tags, which say what each one chooses.
constexpr char kTagProperty[] = "Tag";
// These are distinct values that rbJustAddClick switches on; a button whose Tag is unset reads 0
// and falls to the default case, which changes nothing.
constexpr int kJustAddTag = 1;
constexpr int kAddToExistingTag = 2;
constexpr int kAddToNewTag = 4;

QString Text(const char* key)
{
    return LocalizedString(QLatin1String(key));
}

// Returns the key itself, unlocalised, so that a TNewCandidateCheck is only localised when it is
// shown.
QString Key(const char* key)
{
    return QLatin1String(key);
}

} // namespace

// Returns at the first failing check, so at most one warning comes back; the default-constructed
// result has an empty WarningKey and counts as accepted.
TNewCandidateCheck CheckNewCandidate(const TNewCandidateEntry& AEntry, const TCandidateContainer* ACandidates,
    const TGroupContainer* AGroups, const QString& ANamePlaceholder)
{
    // The name is trimmed before both comparisons, so "  Ann " is checked as "Ann" and a name of
    // blanks only counts as no name.
    const QString name = TrimBlanks(AEntry.Name);
    if (name.isEmpty() || name == ANamePlaceholder)
        return { Key("MUST_ENTER_THE_NEW_STUDENT_NAME"), TNewCandidateField::ncfName };
    // A null candidate container skips the duplicate-name check.
    if (ACandidates && ACandidates->CandidateNameExists(name))
        return { Key("NAME_USED_BY_ANOTHER_STUDENT"), TNewCandidateField::ncfName };
    // The two are compared exactly and untrimmed; an empty password with an empty confirmation
    // passes.
    if (AEntry.Password != AEntry.Confirmation)
        return { Key("PASSWORD_AND_CONFIRMATION_ARE_DIFFERENT"), TNewCandidateField::ncfConfirmation };
    // The group failures set ShowGroupPart so that the caller reveals the hidden radio buttons and
    // fields they concern.
    switch (AEntry.AddToGroup) {
    case AddToNewGroup:
        // A name of blanks only would make a group nobody can tell apart.
        if (TrimBlanks(AEntry.NewGroupName).isEmpty())
            return { Key("MUST_ENTER_THE_GROUP_NAME"), TNewCandidateField::ncfNewGroupName, true };
        // The name is looked up as typed, not trimmed; a null group container skips this check.
        if (AGroups && AGroups->GroupNameExists(AEntry.NewGroupName))
            return { Key("NAME_USED_BY_ANOTHER_GROUP"), TNewCandidateField::ncfNewGroupName, true };
        break;
    case AddToExistingGroup:
        // GroupSelected comes from the combo box's current index, so an empty list fails here.
        if (!AEntry.GroupSelected)
            return { Key("MUST_SELECT_GROUP"), TNewCandidateField::ncfGroupList, true };
        break;
    case DontAddToGroup:
        break;
    }
    return {};
}

TNewCandidateForm::TNewCandidateForm(QWidget* parent)
    : TUIStateForm(parent)
{
    setObjectName(QStringLiteral("NewCandidateForm"));
    // The title bar, system menu and close button are kept; no minimise or maximise hint is given.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint);
    setFixedSize(kDesignClientWidth, 395);

    imCaption = new THeaderImage(this);
    imCaption->setObjectName(QStringLiteral("imCaption"));
    imCaption->setGeometry(0, 0, 393, kHeaderHeight);
    bvlDivider3 = new TBottomLineBevel(this);
    bvlDivider3->setObjectName(QStringLiteral("bvlDivider3"));
    bvlDivider3->setGeometry(0, 49, 393, 10);
    stHint = new QLabel(this);
    stHint->setObjectName(QStringLiteral("stHint"));
    stHint->setGeometry(11, 68, 363, 63);
    stHint->setWordWrap(true);
    stHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Builds a caption with its edit in one row; the caption sits 3 pixels below the edit's top
    // and becomes its buddy, so its accelerator focuses the edit.
    const auto row = [this](const char* labelName, const char* editName, int top, QLabel*& label, QLineEdit*& edit) {
        label = new QLabel(this);
        label->setObjectName(QLatin1String(labelName));
        label->move(9, top + 3);
        edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(editName));
        edit->setGeometry(117, top, 262, kFieldHeight);
        label->setBuddy(edit);
    };
    row("stNewCandidateName", "edNewCandidateName", 134, stNewCandidateName, edNewCandidateName);
    row("stPassword", "edPassword", 164, stPassword, edPassword);
    row("stConfirmPassword", "edConfirmPassword", 194, stConfirmPassword, edConfirmPassword);
    edPassword->setEchoMode(QLineEdit::Password);
    edConfirmPassword->setEchoMode(QLineEdit::Password);

    bAdvanced = new QPushButton(this);
    bAdvanced->setObjectName(QStringLiteral("bAdvanced"));
    bAdvanced->setGeometry(279, 224, 100, 23);
    bAdvanced->setAutoDefault(false);
    bvlDivider1 = new TBottomLineBevel(this);
    bvlDivider1->setObjectName(QStringLiteral("bvlDivider1"));
    bvlDivider1->setGeometry(11, 253, 365, 2);
    // Each radio button routes its clicks, inside CatchAndShowError, to rbJustAddClick with itself
    // as sender, so one handler decides the mode by the button's Tag.
    const auto radio = [this](const char* name, int top) {
        auto* button = new QRadioButton(this);
        button->setObjectName(QLatin1String(name));
        button->move(11, top);
        connect(button, &QRadioButton::clicked, this,
            [this, button] { CatchAndShowError(this, [this, button] { rbJustAddClick(button); }); });
        return button;
    };
    rbJustAdd = radio("rbJustAdd", 265);
    // This matches the DontAddToGroup mode that FormCreate sets and the disabled group fields
    // below.
    rbJustAdd->setChecked(true);
    rbAddToNew = radio("rbAddToNew", 295);
    edGroup = new QLineEdit(this);
    edGroup->setObjectName(QStringLiteral("edGroup"));
    edGroup->setGeometry(150, 293, 229, kFieldHeight);
    edGroup->setEnabled(false);
    rbAddToExisting = radio("rbAddToExisting", 325);
    cbGroup = new QComboBox(this);
    cbGroup->setObjectName(QStringLiteral("cbGroup"));
    cbGroup->setGeometry(150, 322, 229, kFieldHeight);
    cbGroup->setEnabled(false);
    bvlDivider2 = new TBottomLineBevel(this);
    bvlDivider2->setObjectName(QStringLiteral("bvlDivider2"));
    bvlDivider2->setGeometry(11, 355, 365, 2);
    cmdAdd = new QPushButton(this);
    cmdAdd->setObjectName(QStringLiteral("cmdAdd"));
    cmdAdd->setGeometry(kAddButtonRect);
    // Enter presses Add; the other buttons turn autoDefault off so that focusing them does not
    // take over the default.
    cmdAdd->setDefault(true);
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(kCancelButtonRect);
    cmdCancel->setAutoDefault(false);
    setTabOrder(edNewCandidateName, edPassword);
    setTabOrder(edPassword, edConfirmPassword);
    setTabOrder(edConfirmPassword, bAdvanced);
    setTabOrder(bAdvanced, rbJustAdd);
    setTabOrder(rbJustAdd, rbAddToNew);
    setTabOrder(rbAddToNew, edGroup);
    setTabOrder(edGroup, rbAddToExisting);
    setTabOrder(rbAddToExisting, cbGroup);
    setTabOrder(cbGroup, cmdAdd);
    setTabOrder(cmdAdd, cmdCancel);

    connect(bAdvanced, &QPushButton::clicked, this, [this] { CatchAndShowError(this, [this] { bAdvancedClick(); }); });
    connect(cmdAdd, &QPushButton::clicked, this, [this] { CatchAndShowError(this, [this] { cmdAddClick(); }); });
    // Cancel rejects directly, with no check and nothing kept.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Runs last because it uses widgets made above; SetAdvancedMode reads bvlDivider1, cmdAdd and
    // edGroup, and hides cbGroup.
    FormCreate();
}

void TNewCandidateForm::FormCreate()
{
    FPassword.clear();
    FCandidateName.clear();
    FAddToGroup = DontAddToGroup;
    setWindowTitle(Text("CLIENT_ADD_STUDENT_CAPTION"));
    edNewCandidateName->setPlaceholderText(Text("NEW_STUDENT_NAME"));
    // Clears any link, so the group container must be set with SetGroupsContainerLink after
    // construction for FormShow to fill the list.
    FGroupsContainerLink = nullptr;
    // Starts compact, with the group part hidden and the button showing its unpressed caption.
    SetAdvancedMode(false);
    SetFieldGrey(edGroup, true);
    SetFieldGrey(cbGroup, true);
    edNewCandidateName->setFocus();
}

void TNewCandidateForm::showEvent(QShowEvent* event)
{
    // Only shows requested by the program run FormShow, not ones the window system makes, so
    // captions and the group list are rebuilt on each show or exec.
    if (!event->spontaneous())
        CatchAndShowError(this, [this] { FormShow(); });
    TUIStateForm::showEvent(event);
}

// The null check covers the resizes made by setFixedSize in the constructor before the buttons
// exist.
void TNewCandidateForm::resizeEvent(QResizeEvent* event)
{
    // Add and Cancel keep to the bottom edge.
    if (cmdAdd) {
        // Example: the design height of 395, less the margin of 8 and a 23-pixel button, puts the
        // top at 364, as kAddButtonRect has.
        const int top = height() - kBottomMargin - cmdAdd->height();
        cmdAdd->move(cmdAdd->x(), top);
        cmdCancel->move(cmdCancel->x(), top);
    }
    TUIStateForm::resizeEvent(event);
}

void TNewCandidateForm::FormShow()
{
    // The header spans the current width, and its picture is drawn for that size.
    imCaption->setGeometry(0, 0, width(), kHeaderHeight);
    imCaption->SetPicture(BuiltInHeaderPicture(imCaption->size()), true);

    // The Tag values that rbJustAddClick reads are set on each show.
    rbJustAdd->setProperty(kTagProperty, kJustAddTag);
    rbAddToExisting->setProperty(kTagProperty, kAddToExistingTag);
    rbAddToNew->setProperty(kTagProperty, kAddToNewTag);

    // Without a link the list keeps what it held; with one it is rebuilt, and each item carries
    // the group pointer so that SaveToStream can find the group by index.
    if (FGroupsContainerLink) {
        cbGroup->clear();
        for (int index = 0; index < FGroupsContainerLink->Count(); ++index) {
            TGroup* group = FGroupsContainerLink->GetGroupItem(index);
            cbGroup->addItem(group->Name(), QVariant::fromValue(static_cast<void*>(group)));
        }
        // The first group is selected, so GroupSelected holds whenever any group exists; an empty
        // list gives index -1.
        cbGroup->setCurrentIndex(cbGroup->count() > 0 ? 0 : -1);
    }

    stHint->setText(Text("NEW_STUDENT_COMMENT"));
    stNewCandidateName->setText(Text("CANDIDATE_NAME_CAPTION"));
    stPassword->setText(Text("PASSWORD_CAPTION"));
    stConfirmPassword->setText(Text("CONFIRM_PASSWORD_CAPTION"));
    // The caption follows the current mode, since a show can come after the group part was opened.
    bAdvanced->setText(Text(FAdvancedMode ? "PRESSED_ADVANCED_BUTTON_CAPTION" : "ADVANCED_BUTTON_CAPTION"));
    rbJustAdd->setText(Text("DONT_ADD_TO_GROUP_CAPTION"));
    rbAddToNew->setText(Text("ADD_TO_NEW_GROUP_CAPTION"));
    rbAddToExisting->setText(Text("ADD_TO_EXISTING_GROUP_CAPTION"));
    // The radio buttons are the captions of the group fields beside them.
    edGroup->setAccessibleName(QString(rbAddToNew->text()).remove(u'&'));
    cbGroup->setAccessibleName(QString(rbAddToExisting->text()).remove(u'&'));
    cmdAdd->setText(Text("AddButton"));
    cmdCancel->setText(Text("CancelButton"));
    FitRightAlignedButtonRow({ { cmdAdd, kAddButtonRect.x(), kAddButtonRect.width() },
        { cmdCancel, kCancelButtonRect.x(), kCancelButtonRect.width() } });

    // Example: captions 80, 95 and 102 wide place the edits at x=117, each 387-117-15=255 wide on
    // the design width.
    int widestCaption = 0;
    for (QLabel* caption : { stNewCandidateName, stPassword, stConfirmPassword }) {
        caption->adjustSize();
        widestCaption = std::max(widestCaption, caption->width());
    }
    const int x = widestCaption + kFieldMargin;
    for (QLineEdit* edit : { edNewCandidateName, edPassword, edConfirmPassword })
        edit->setGeometry(x, edit->y(), width() - x - kFieldMargin, kFieldHeight);
    // Measured as the caption stands, accelerator marker included, and at
    // least what the style draws around either of its two captions.
    const QFontMetrics metrics = fontMetrics();
    const int advancedWidth = SharedButtonWidth(
        { { bAdvanced, { Text("ADVANCED_BUTTON_CAPTION"), Text("PRESSED_ADVANCED_BUTTON_CAPTION") } } },
        metrics.horizontalAdvance(bAdvanced->text()) + kButtonTextExtra);
    // Right-aligned against the margin at the form's current width.
    bAdvanced->setGeometry(width() - advancedWidth - kFieldMargin, bAdvanced->y(), advancedWidth, bAdvanced->height());
    int widestRadio = 0;
    for (QRadioButton* button : { rbJustAdd, rbAddToNew, rbAddToExisting }) {
        button->resize(metrics.horizontalAdvance(button->text()) + kRadioTextExtra, button->sizeHint().height());
        widestRadio = std::max(widestRadio, button->width());
    }
    // The group fields start after the widest radio button plus the margin, in the same way as the
    // edits above.
    const int y = widestRadio + kFieldMargin;
    for (QWidget* field : std::initializer_list<QWidget*> { edGroup, cbGroup })
        field->setGeometry(y, field->y(), width() - y - kFieldMargin, kFieldHeight);
}

// Heights derive from the first divider's bottom. At design sizes (divider bottom 255, button 23,
// field 21), expanded gives 255+23+63+60=401 and compact gives 255+23+20=298, after which
// resizeEvent moves Add/Cancel to 370 or 267.
void TNewCandidateForm::SetAdvancedMode(bool Value)
{
    const int dividerBottom = bvlDivider1->y() + bvlDivider1->height();
    if (Value) {
        bAdvanced->setText(Text("PRESSED_ADVANCED_BUTTON_CAPTION"));
        setFixedSize(width(), dividerBottom + cmdAdd->height() + 3 * edGroup->height() + 60);
        // The second divider goes 10 pixels below the combo box: 322+21+10=353 at design
        // positions.
        bvlDivider2->move(bvlDivider2->x(), cbGroup->y() + cbGroup->height() + 10);
    } else {
        bAdvanced->setText(Text("ADVANCED_BUTTON_CAPTION"));
        setFixedSize(width(), dividerBottom + cmdAdd->height() + 20);
    }
    for (QWidget* part : std::initializer_list<QWidget*> {
             rbJustAdd, rbAddToNew, rbAddToExisting, edGroup, cbGroup, bvlDivider2 })
        part->setVisible(Value);
    // Stored last; bAdvancedClick reads it to toggle, and FormShow to pick the caption.
    FAdvancedMode = Value;
}

void TNewCandidateForm::bAdvancedClick()
{
    SetAdvancedMode(!FAdvancedMode);
}

// Each mode enables only the field it needs and greys the other, and records the mode that
// cmdAddClick later passes to the checks.
void TNewCandidateForm::rbJustAddClick(const QRadioButton* ASender)
{
    switch (ASender->property(kTagProperty).toInt()) {
    case kJustAddTag:
        cbGroup->setEnabled(false);
        edGroup->setEnabled(false);
        SetFieldGrey(cbGroup, true);
        SetFieldGrey(edGroup, true);
        FAddToGroup = DontAddToGroup;
        break;
    case kAddToExistingTag:
        cbGroup->setEnabled(true);
        SetFieldGrey(cbGroup, false);
        edGroup->setEnabled(false);
        SetFieldGrey(edGroup, true);
        FAddToGroup = AddToExistingGroup;
        break;
    case kAddToNewTag:
        cbGroup->setEnabled(false);
        SetFieldGrey(cbGroup, true);
        edGroup->setEnabled(true);
        SetFieldGrey(edGroup, false);
        FAddToGroup = AddToNewGroup;
        break;
    default:
        break;
    }
}

// On failure it warns, opens the group part if the check asks for it, focuses the offending field
// and returns with the dialog still open; on success it keeps the values and accepts.
void TNewCandidateForm::cmdAddClick()
{
    TNewCandidateEntry entry;
    entry.Name = edNewCandidateName->text();
    entry.Password = edPassword->text();
    entry.Confirmation = edConfirmPassword->text();
    entry.AddToGroup = FAddToGroup;
    entry.NewGroupName = edGroup->text();
    // True whenever the list has any item, because FormShow selects the first one.
    entry.GroupSelected = cbGroup->currentIndex() >= 0;
    const TNewCandidateCheck check
        = CheckNewCandidate(entry, FCandidatesContainer, FGroupsContainerLink, Text("NEW_STUDENT_NAME"));
    if (!check.Accepted()) {
        ShowWarning(this, LocalizedString(check.WarningKey));
        if (check.ShowGroupPart)
            SetAdvancedMode(true);
        switch (check.Focus) {
        case TNewCandidateField::ncfName:
            SelectAndFocus(edNewCandidateName);
            break;
        case TNewCandidateField::ncfConfirmation:
            SelectAndFocus(edConfirmPassword);
            break;
        case TNewCandidateField::ncfNewGroupName:
            SelectAndFocus(edGroup);
            break;
        case TNewCandidateField::ncfGroupList:
            SelectAndFocus(cbGroup);
            break;
        case TNewCandidateField::ncfNone:
            break;
        }
        return;
    }
    // The name is kept trimmed, as it was checked, while the password is kept as typed.
    FCandidateName = TrimBlanks(entry.Name);
    FPassword = entry.Password;
    if (entry.AddToGroup == AddToNewGroup)
        FNewGroupName = entry.NewGroupName;
    accept();
}

// Writes the values kept by cmdAddClick rather than the live fields, except the group GUID, which
// comes from the combo box's current item whatever the mode.
void TNewCandidateForm::SaveToStream(TStream& AStream) const
{
    TNewCandidate record;
    record.Password = FPassword;
    record.Name = FCandidateName;
    record.AddToGroup = FAddToGroup;
    record.NewGroupName = FNewGroupName;
    // With no current item, GroupGUID stays as the record was constructed.
    if (const TGroup* group = ComboObject<TGroup>(cbGroup, cbGroup->currentIndex()))
        record.GroupGUID = group->GUID();
    WriteNewCandidate(record, AStream);
}
