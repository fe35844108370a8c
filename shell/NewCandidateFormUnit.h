#pragma once

#include "foundation/QorType.h"
#include "foundation/UIStateForm.h"

#include <QRect>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TBottomLineBevel;
class TCandidateContainer;
class TGroupContainer;
class TStream;
class THeaderImage;

// What the new-student dialog holds when Add is pressed.
struct TNewCandidateEntry
{
    QString Name; // as typed
    QString Password;
    QString Confirmation;
    TAddToGroup AddToGroup = DontAddToGroup;
    QString NewGroupName; // as typed
    bool GroupSelected = false;
};

enum class TNewCandidateField : uint8_t { ncfNone, ncfName, ncfConfirmation, ncfNewGroupName, ncfGroupList };

// What Add does: a warning, the field that takes the focus and whether the
// group part opens, or the record is kept.
struct TNewCandidateCheck
{
    // Empty when the student may be added.
    QString WarningKey;
    TNewCandidateField Focus = TNewCandidateField::ncfNone;
    bool ShowGroupPart = false;
    bool Accepted() const { return WarningKey.isEmpty(); }
};

// The checks of Add in their order: a name other than blanks and the
// placeholder, not a student's already (case aside), the confirmation, then
// the group the mode names: a new one needs a name other than blanks that
// no group has, an existing one needs choosing. Unset containers check nothing.
TNewCandidateCheck CheckNewCandidate(const TNewCandidateEntry& AEntry, const TCandidateContainer* ACandidates,
    const TGroupContainer* AGroups, const QString& ANamePlaceholder);

// Takes a new student's name, password and group. OK (Add) keeps what
// SaveToStream writes; the main window sends it. Set both containers before
// showing it.
class TNewCandidateForm : public TUIStateForm
{
    Q_OBJECT

public:
    explicit TNewCandidateForm(QWidget* parent = nullptr);

    // Where the buttons were designed; a caption that needs more widens its
    // row leftwards from the right edge.
    static constexpr QRect kAddButtonRect { 224, 364, 75, 23 };
    static constexpr QRect kCancelButtonRect { 304, 364, 75, 23 };

    void SetCandidatesContainer(TCandidateContainer* value) { FCandidatesContainer = value; }
    void SetGroupsContainerLink(TGroupContainer* value) { FGroupsContainerLink = value; }

    bool AdvancedMode() const { return FAdvancedMode; }
    void SetAdvancedMode(bool Value);
    TAddToGroup AddToGroup() const { return FAddToGroup; }
    // The new-student record of what Add kept.
    void SaveToStream(TStream& AStream) const;

    THeaderImage* imCaption = nullptr;
    TBottomLineBevel* bvlDivider3 = nullptr;
    QLabel* stHint = nullptr;
    QLabel* stNewCandidateName = nullptr;
    QLineEdit* edNewCandidateName = nullptr;
    QLabel* stPassword = nullptr;
    QLineEdit* edPassword = nullptr;
    QLabel* stConfirmPassword = nullptr;
    QLineEdit* edConfirmPassword = nullptr;
    QPushButton* bAdvanced = nullptr;
    TBottomLineBevel* bvlDivider1 = nullptr;
    QRadioButton* rbJustAdd = nullptr;
    QRadioButton* rbAddToNew = nullptr;
    QLineEdit* edGroup = nullptr;
    QRadioButton* rbAddToExisting = nullptr;
    QComboBox* cbGroup = nullptr;
    TBottomLineBevel* bvlDivider2 = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void cmdAddClick();
    void bAdvancedClick();
    void rbJustAddClick(const QRadioButton* ASender);

    QString FPassword;
    QString FCandidateName;
    QString FNewGroupName;
    TAddToGroup FAddToGroup = DontAddToGroup;
    bool FAdvancedMode = false;
    TCandidateContainer* FCandidatesContainer = nullptr;
    TGroupContainer* FGroupsContainerLink = nullptr;
};
