#pragma once

#include "foundation/QorUIStateForm.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TBottomLineBevel;

// Asks for the testing server's name and port. Create it with CreateQorForm,
// fill it, then run exec() as often as the caller's connection attempts
// need: each showing keeps what the user typed and offers the recent
// servers sorted. OK is accepted only with a server name and a port typed.
class TConnectionForm : public TQorUIStateForm {
    Q_OBJECT

public:
    explicit TConnectionForm(QWidget* parent = nullptr);

    // Where the buttons were designed; a caption that needs more widens its
    // row leftwards from the right edge.
    static constexpr QRect kOKButtonRect { 278, 112, 75, 23 };
    static constexpr QRect kCancelButtonRect { 358, 112, 75, 23 };

    // Trimmed and lower-cased, as servers are stored and listed.
    QString ServerName() const;
    void SetServerName(const QString& value);
    // 0 while the field is empty.
    int32_t Port() const;
    void SetPort(int32_t value);
    // Stored with the settings only; the field stays hidden.
    int32_t ConnectionTimeLimit() const;
    void SetConnectionTimeLimit(int32_t value);
    // Not owned; read each time the dialog is shown.
    void SetRecentServers(const QStringList* value) { FRecentServers = value; }

    QLabel* CaptionStaticText = nullptr;
    QLabel* ServerStaticText = nullptr;
    QComboBox* ServerComboBox = nullptr;
    QLabel* PortStaticText = nullptr;
    QLineEdit* PortEdit = nullptr;
    QLabel* NoteStaticText = nullptr;
    QLabel* stConnTimeLimit = nullptr;
    QLineEdit* ConnectionTimeLimitEdit = nullptr;
    TBottomLineBevel* BottomLineBevel = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void AfterLocalize() override;

private:
    void FitNote();
    void SizeForLanguage();
    void FormCreate();
    void FormShow();
    void FormActivate();
    void OKButtonClick();

    const QStringList* FRecentServers = nullptr;
    // How much taller the note is than the one line it was drawn with.
    int FNoteGrowth = 0;
    int FCaptionGrowth = 0;
};
