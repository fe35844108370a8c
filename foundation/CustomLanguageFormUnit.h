#pragma once

#include "foundation/QorUIStateForm.h"

#include <QString>

#include <functional>
#include <utility>

class QAction;
class QPushButton;
class QTreeWidgetItem;
class TLanguage;
class TListView;
class TLocalizationStore;

// The file dialogs of the custom languages dialog. Each returns the chosen
// file's name, or the empty text when the user cancels.
struct TLanguageFileDialogs
{
    std::function<QString(QWidget* owner)> GetOpenFileName;
    std::function<QString(QWidget* owner)> GetSaveFileName;
};

// The system's dialogs, for text documents.
TLanguageFileDialogs SystemLanguageFileDialogs();

// Lists the store's languages and adds, changes, removes and exports custom
// ones. Every change reaches the store at once; OK only closes the dialog.
// Create it with CreateQorForm for one showing.
class TCustomLanguageForm : public TQorUIStateForm
{
    Q_OBJECT

public:
    TCustomLanguageForm(QWidget* owner, TLocalizationStore& store);

    void SetFileDialogs(TLanguageFileDialogs dialogs) { FFileDialogs = std::move(dialogs); }
    // The program's help folder, with a trailing separator; the program's
    // own "help" folder unless set.
    void SetHelpFolder(const QString& folder) { FHelpFolder = folder; }

    TListView* LanguageListView = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* AddButton1 = nullptr;
    QPushButton* ChangeButton1 = nullptr;
    QPushButton* ExportButton1 = nullptr;
    QPushButton* DeleteButton = nullptr;
    QPushButton* HelpButton = nullptr;
    QAction* acAddLanguage = nullptr;
    QAction* acChangeLanguage = nullptr;
    QAction* acExportLanguage = nullptr;
    QAction* acDeleteLanguage = nullptr;
    QAction* acHelp = nullptr;

protected:
    void AfterLocalize() override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void acAddLanguageExecute();
    void acAddLanguageUpdate();
    void acChangeLanguageExecute();
    void acChangeLanguageUpdate();
    void acDeleteLanguageExecute();
    void acDeleteLanguageUpdate();
    void acExportLanguageExecute();
    void acExportLanguageUpdate();
    void acHelpExecute();
    void acHelpUpdate();

    QPushButton* CreateButton(const QString& name, const QPoint& at);
    QAction* CreateAction(const QString& name, const QString& text, QPushButton* button, void (TCustomLanguageForm::*execute)());
    void UpdateActions();
    void AddRow(TLanguage* language);
    QTreeWidgetItem* SelectedItem() const;
    TLanguage* SelectedLanguage() const;
    QString Text(const char* key) const;

    TLocalizationStore& FStore;
    TLanguageFileDialogs FFileDialogs;
    QString FHelpFolder;
};
