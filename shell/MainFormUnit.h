#pragma once

#include "foundation/LocalizationStore.h"
#include "foundation/QorUIStateForm.h"
#include "platform/RegistryStore.h"
#include "shell/QorNavigator.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class QPushButton;
class TClientSettings;
class TCustomLogo;
class TCustomScoreReport;
class TMemoryStream;
class TCandidate;
class TQorClientLocalizationStore;
class TQorListView;
class TQorNetworkInteraction;
class TSQLiteDatabase;

// The version the program tells the desktop and shows after an update.
inline QString ProgramVersion()
{
    return QStringLiteral("3.2.1");
}

// Where the main window's exam page puts its controls for a client width,
// the width its three buttons share and the page's height.
struct TMainFormLayout
{
    int BarWidth = 0; // toolbar and navigation panel
    QRect List;
    int ButtonWidth = 0;
    int ButtonLeft = 0;
};
TMainFormLayout LayOutMainForm(int clientWidth, int buttonWidth, const QPoint& listPos, int examsPanelHeight);

// The main window's title: the server's own title when its logo is
// enabled, or the not-connected text after a failed refresh.
QString MainFormTitle(bool logoEnabled, const QString& customTitle);
QString NotConnectedTitle();

// A radio item of the language menu: its Tag (-1 the automatic choice, else
// the store's language index) and the language it stands for.
struct TLanguageMenuEntry
{
    int Tag = -1;
    QString Title;
};
// The entries of the language menu, automatic choice first.
std::vector<TLanguageMenuEntry> LanguageMenuEntries(const TLocalizationStore& store);
// The position among entries of the one to check: the automatic one in
// automatic mode, else the first whose language is the current one; -1 when none.
int CheckedLanguageEntry(const std::vector<TLanguageMenuEntry>& entries, bool automatic, const QString& currentTitle);

// What the connection dialog gives back when it closes with OK.
struct TConnectionChoice
{
    QString ServerName; // trimmed and lower-cased
    int32_t Port = 0;
    int32_t ConnectionTimeLimit = 0;
};

// What the connection dialog is filled with.
struct TConnectionDialogSetup
{
    QWidget* Owner = nullptr;
    QString ServerName;
    QStringList RecentServers;
    int32_t Port = 0;
    int32_t ConnectionTimeLimit = 0;
};

// One connection dialog, shown again after every failed attempt as the user
// left it; nothing when the user cancels.
class TConnectionDialog
{
public:
    virtual ~TConnectionDialog() = default;
    virtual std::optional<TConnectionChoice> Execute() = 0;
};
using TConnectionDialogFactory = std::function<std::unique_ptr<TConnectionDialog>(const TConnectionDialogSetup&)>;

// The program's connection dialog, owned by the setup's owner.
std::unique_ptr<TConnectionDialog> CreateConnectionFormDialog(const TConnectionDialogSetup& setup);

// What the main window takes from the process; tests give their own.
struct TClientMainFormSetup
{
    // The command line without the program's own name.
    QStringList Arguments;
    QString SettingsFileName;
    // The language choice and the start-up bounds.
    TRegistryStore Registry;
    TSQLiteDatabase* Database = nullptr;
    TLocalizationStore::TSystemLanguageSource SystemLanguage;
    // Holds the help folder and the restart helper.
    QString ProgramFolder;
    // Starts the program again once this process has ended; raises when it cannot.
    std::function<void()> RestartProgram;
    TConnectionDialogFactory ConnectionDialog = CreateConnectionFormDialog;
};

// The process's own: its arguments, client.ini, registry, shared database,
// folder, restart helper and connection dialog.
TClientMainFormSetup ProcessMainFormSetup();

// The program's main window: the server's exams with Begin Exam, New Student
// and Refresh List, the link toolbar above them, the connection to the
// testing server, and the run from start to exit. It owns the settings, the
// network interaction, the logo, the score report, the selection stream and
// the localisation store, which it frees last so that the language choice
// is saved. Create it with CreateQorForm; the run ends when it closes.
class TQorClientMainForm : public TQorUIStateMainForm
{
    Q_OBJECT

public:
    // Raises what creating the localisation store raises, and then leaves
    // nothing connected to the half-built window.
    explicit TQorClientMainForm(TClientMainFormSetup setup = ProcessMainFormSetup(), QWidget* parent = nullptr);
    ~TQorClientMainForm() override;

    TClientSettings& ClientSettings() const { return *FClientSettings; }
    TQorNetworkInteraction& NetworkInteraction() const { return *FQorNetworkInteraction; }
    TQorClientLocalizationStore& LocalizationStore() const { return *FLocalizationStore; }
    TMemoryStream& ResultStream() const { return *FResultStream; }
    // Whether a restart was asked for when the window closed.
    bool RestartApplication() const { return FRestartApplication; }

    // The connection steps: connect to the stored server or ask for one;
    // ask until a connection works or the user cancels; connect to a server
    // (empty: the stored one; port -1: the stored one).
    void RefreshOrConnect();
    bool ShowConnectionDialog();
    bool ConnectAndRefresh(const QString& AServerName, int APort);
    void BeginExam();
    void NewStudent();

    TQorToolBar* qortbMain = nullptr;
    TQorNavPanel* navpnlMain = nullptr;
    TQorTranspPanel* ExamsPanel = nullptr;
    TQorListView* ExamListView = nullptr;
    QPushButton* BeginExamButton = nullptr;
    QPushButton* cmdAddCandidate = nullptr;
    QPushButton* bRefresh = nullptr;
    QAction* acBeginExam = nullptr;
    QAction* acNewStudent = nullptr;
    QAction* acRefreshExamList = nullptr;
    QMenu* LanguagePopupMenu = nullptr;
    QActionGroup* LanguageActionGroup = nullptr;
    // About, Help, Connect, exam rows, the exams caption, Language.
    TImageList ilExamList;

Q_SIGNALS:
    // The window agreed to close: the run is over.
    void Closed();

protected:
    void AfterLocalize() override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void DisconnectExamList();
    // The work of the first activation, run once: start-up bounds, why the
    // custom languages are missing, the message after an update, then the
    // connection.
    void FormActivate();
    void FormShow();
    void FormResize();
    void FormHelp();
    void CreateLocalizationStore();
    void CreateClientObjects();
    void FreeClientObjects();
    void InitializeWindow();
    void UpdateTitle();
    void InitializeControls();
    void CreateToolBarLinks();
    QString ToolBarLinkCaption(int link) const;
    void BuildLanguageMenu();
    void LoadSettings();
    void SaveSettings();
    void ParseCommandLine();
    void LoadWhatsThisTexts();
    void AboutLinkClick();
    void HelpLinkClick();
    void ConnectLinkClick();
    void LanguageLinkClick();
    void LanguageMenuItemClick(QAction* item);
    void CustomLanguageMenuItemClick();
    void acBeginExamUpdate();
    void ExamRowsInserted(int first, int last);
    // After every refresh: link 2 and the title follow the connection.
    void ShowConnected(bool connected);
    void ShowConnectionState();
    QString HelpFolder() const;

    TClientMainFormSetup FSetup;
    std::unique_ptr<TQorClientLocalizationStore> FLocalizationStore;
    std::unique_ptr<TCustomLogo> FCustomLogo;
    std::unique_ptr<TClientSettings> FClientSettings;
    std::unique_ptr<TCustomScoreReport> FCustomScoreReport;
    std::unique_ptr<TQorNetworkInteraction> FQorNetworkInteraction;
    std::unique_ptr<TMemoryStream> FResultStream;
    TCandidate* FCandidate = nullptr;
    // Until the first activation's work has been queued.
    bool FFirstActivateEventFlag = true;
    bool FRestartApplication = false;
    // Nothing until the first refresh; then whether it worked.
    std::optional<bool> FConnected;
};
