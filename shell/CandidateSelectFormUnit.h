#pragma once

#include "foundation/UIStateForm.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TBottomLineBevel;
class TCandidate;
class TCandidateContainer;
class TCGRelationsContainer;
class TGroup;
class TGroupContainer;
class TGroupsModeManager;
class THeaderImage;
class TMemoryStream;
class TQorNetworkInteraction;

// The candidate dialog's decisions, apart from its widgets. A group entry is
// the group an entry of the group list carries, nullptr for the entry of
// students who are in no group.

enum class TCandidateField : uint8_t { cfNone, cfGroup, cfStudent, cfPassword };

// What Begin does: a warning, and the field that takes the focus, or the start.
struct TBeginCheck
{
    // Empty when the exam may begin.
    QString WarningKey;
    TCandidateField Focus = TCandidateField::cfNone;
    bool Begins() const { return WarningKey.isEmpty(); }
};

// A student whose hash is that of the empty text has no password.
bool CandidateNeedsPassword(const TCandidate& ACandidate);

// The checks of Begin in their order: a student chosen, his account
// enabled, the exam's groups rule (AGroupsMode nullptr has none; a mode the
// client does not know lets no one begin), then the password when he has one.
TBeginCheck CheckBeginExam(const TGroupsModeManager* AGroupsMode, const TGroup* AGroupEntry,
    const TCandidate* AStudent, const QString& ATypedPassword);

// The students a group entry lists, in container order before sorting; when
// the entry has none to list, the key of the text shown instead. A group
// whose relations name only missing students lists none and shows no text.
struct TStudentEntries
{
    std::vector<TCandidate*> Students;
    QString EmptyTextKey;
};
TStudentEntries StudentsOfGroupEntry(
    const TGroup* AGroupEntry, const TCandidateContainer& ACandidates, const TCGRelationsContainer& ARelations);

// How the password field stands.
enum class TPasswordFieldMode : uint8_t {
    pfRequired, // enabled, white, masked, empty
    pfNotRequired, // disabled, grey, showing "not required"
    pfNoStudent, // no student chosen, or none to choose: disabled, grey
};

// Asks who begins the exam: the group, the student and his password, all
// checked against the people lists of the last exam-list reply. Begin
// writes the selection record into ResultStream and closes with Accepted;
// the server is asked only to change a password. Set every link before
// showing it.
class TCandidateSelectForm : public TUIStateForm
{
    Q_OBJECT

public:
    explicit TCandidateSelectForm(QWidget* parent = nullptr);

    // Where the buttons were designed; a caption that needs more widens its
    // row leftwards from the right edge.
    static constexpr QRect kChangePasswordButtonRect { 225, 119, 156, 23 };
    static constexpr QRect kBeginButtonRect { 225, 156, 75, 23 };
    static constexpr QRect kCancelButtonRect { 306, 156, 75, 23 };

    TCandidate* SelectedCandidate() const { return FCandidate; }
    bool StartExamAllow() const { return FStartExamAllow; }
    // The selection stream; emptied before the record is written.
    void SetResultStream(TMemoryStream* value) { FResultStream = value; }
    void SetCandidatesContainer(TCandidateContainer* value) { FCandidatesContainer = value; }
    void SetGroupsContainer(TGroupContainer* value) { FGroupsContainer = value; }
    void SetCGRelationsContainer(TCGRelationsContainer* value) { FCGRelationsContainer = value; }
    // The exam's groups rule.
    void SetGroupsModeManagerLink(const TGroupsModeManager* value) { FGroupsModeManagerLink = value; }
    void SetQorNetworkInteractionLink(TQorNetworkInteraction* value) { FQorNetworkInteractionLink = value; }
    // The server's logo picture when its logo is enabled and loaded; a null
    // image shows the built-in header.
    void SetCustomLogoPicture(const QImage& value) { FCustomLogoPicture = value; }

    TPasswordFieldMode PasswordFieldMode() const { return FPasswordFieldMode; }

    THeaderImage* imCaption = nullptr;
    TBottomLineBevel* bvlDivider2 = nullptr;
    QLabel* stHint = nullptr;
    THeaderImage* CustomImage = nullptr;
    QWidget* Panel = nullptr;
    QLabel* lbGroup = nullptr;
    QLabel* stCandidateName = nullptr;
    QLabel* stPassword = nullptr;
    QComboBox* GroupComboBox = nullptr;
    QComboBox* CandidateNameComboBox = nullptr;
    QLineEdit* PasswordEdit = nullptr;
    QPushButton* ChangePasswordButton = nullptr;
    TBottomLineBevel* bvlDivider1 = nullptr;
    QPushButton* cmdBegin = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormShow();
    void LayOutHeader();
    void FillGroupList();
    void FillStudentList();
    void GroupComboBoxSelect();
    void CandidateNameComboBoxSelect();
    void cmdBeginClick();
    void ChangePasswordButtonClick();
    void WriteSelection();
    void SetPasswordFieldMode(TPasswordFieldMode AMode);
    TGroup* SelectedGroupEntry() const;
    TCandidate* SelectedStudent() const;

    TCandidate* FCandidate = nullptr;
    bool FStartExamAllow = false;
    TMemoryStream* FResultStream = nullptr;
    TCandidateContainer* FCandidatesContainer = nullptr;
    TGroupContainer* FGroupsContainer = nullptr;
    TCGRelationsContainer* FCGRelationsContainer = nullptr;
    const TGroupsModeManager* FGroupsModeManagerLink = nullptr;
    TQorNetworkInteraction* FQorNetworkInteractionLink = nullptr;
    QImage FCustomLogoPicture;
    TPasswordFieldMode FPasswordFieldMode = TPasswordFieldMode::pfRequired;
};

// The main window's Begin Exam step after the exam list has been refreshed:
// the candidate dialog for the selected exam (the caller makes sure one is
// selected), over the network interaction's people lists. True when the
// student may begin, ASelectionStream then holding the selection record.
// ACandidate is the student Begin last looked at, nullptr when none.
bool ShowCandidateSelectForm(TQorNetworkInteraction& ANetworkInteraction, TMemoryStream& ASelectionStream,
    TCandidate*& ACandidate, const QImage& ACustomLogoPicture = QImage());
