/*
 * Builds the client's main window and runs it from start to exit. The constructor creates the
 * toolbar, the navigation panel, the exam list and three buttons bound to actions, then FormCreate
 * makes the localisation store, the client objects and the settings. The first show queues
 * FormActivate, which connects to the server and fills the exam list. Every refresh goes through
 * ConnectAndRefresh, which updates the connect link and the title. The destructor saves the
 * settings and frees the network object before the logo it links to, and the localisation store
 * after everything else.
 */
#include "MainFormUnit.h"

#include "examwindow/CustomLogo.h"
#include "examwindow/CustomScoreReport.h"
#include "examwindow/ExamFormUnit.h"
#include "foundation/CustomLanguageFormUnit.h"
#include "foundation/LocalizationUtils.h"
#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorGlobal.h"
#include "foundation/QorListView.h"
#include "foundation/QorMessageDialog.h"
#include "foundation/QorRoutine.h"
#include "foundation/Routines.h"
#include "netclient/QorNetworkInteraction.h"
#include "platform/MessageBoxSink.h"
#include "shell/AboutFormUnit.h"
#include "shell/AdministratorPasswordFormUnit.h"
#include "shell/CandidateSelectFormUnit.h"
#include "shell/ConnectionFormUnit.h"
#include "shell/NewCandidateFormUnit.h"
#include "shell/QorClientSettings.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTextStream>
#include <QUrl>

namespace {

const QString kProgramTitle = QStringLiteral("Qor Client");
// FormActivate shows the update message only when this is the first command-line argument.
const QString kUpdateSuccessArgument = QStringLiteral("update_success");
// The title handed to SetCurrentLanguage when the entry with Tag -1 is chosen.
const QString kAutoLanguageChoice = QStringLiteral("Auto");
const QString kHelpContents = QStringLiteral("index.html");
const QString kWhatsThisTopics = QStringLiteral("CSHelp.txt");

// The toolbar and panel bounds keep their left, top and height on resize; only their width follows
// the client, as 740 - 10 = 730.
constexpr QSize kDesignClientSize(740, 372);
constexpr QSize kMinimumSize(600, 300);
constexpr QRect kToolBarBounds(5, 4, 730, 30);
constexpr QRect kNavPanelBounds(5, 39, 730, 328);
// Keeps the panel 5 pixels above the client's bottom: at a client height of 372 the panel is 372 -
// 39 - 5 = 328 high.
constexpr int kNavPanelBottomMargin = 5;
constexpr QPoint kListPos(4, 3);
// The exam page's three buttons share this width or the wider one a caption needs.
constexpr int kExamButtonWidth = 100;

// The link values are the toolbar button indices, because CreateToolBarLinks adds the buttons in
// this order.
enum TLinkIndex { liAbout, liHelp, liConnect, liLanguage };
// Each value indexes ilExamList, so it must follow the order of the pictures in
// CreateMainFormImages.
enum TImageIndex { iiAbout, iiHelp, iiConnect, iiExamRow, iiExamsCaption, iiLanguage };

// Makes one 16x16 pixmap per TImageIndex value from the current style, in enum order; reordering
// the array changes which picture every index shows.
TImageList CreateMainFormImages()
{
    const QStyle* style = QApplication::style();
    const QStyle::StandardPixmap pictures[] = { QStyle::SP_MessageBoxInformation, QStyle::SP_DialogHelpButton,
        QStyle::SP_DriveNetIcon, QStyle::SP_FileIcon, QStyle::SP_DirIcon, QStyle::SP_ComputerIcon };
    TImageList images;
    for (const QStyle::StandardPixmap picture : pictures)
        images.append(style->standardIcon(picture).pixmap(16, 16));
    return images;
}

// The button shows the action's text and state and runs it when clicked.
void BindButtonToAction(QPushButton* button, QAction* action)
{
    // Copies the action's caption and enabled state to the button; it runs once now so the button
    // starts in step, and again on every change.
    const auto follow = [button, action] {
        button->setText(action->text());
        button->setEnabled(action->isEnabled());
    };
    // The button is the context object, so the connection ends when the button is destroyed.
    QObject::connect(action, &QAction::changed, button, follow);
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    follow();
}

// A menu draws "&" as a hot-key marker unless it is doubled.
QString LiteralMenuText(QString text)
{
    // For example "R&D" becomes "R&&D", which the menu shows as R&D with no hot key.
    return text.replace(u'&', QStringLiteral("&&"));
}

// The visible exam window while the given main window is hidden for it.
QWidget* RunningExamWindow(const QWidget* mainForm)
{
    // While the main window is visible no exam runs in its place, so there is nothing to look for.
    if (mainForm->isVisible())
        return nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<TExamForm*>(window) && window->isVisible())
            return window;
    return nullptr;
}

// Builds the form once, so every Execute shows the same form with what the user last entered.
// FRecentServers is declared before FForm: the form holds a pointer to it, and members are
// destroyed in reverse order, so the list outlives the form.
class TConnectionFormDialog : public TConnectionDialog
{
public:
    explicit TConnectionFormDialog(const TConnectionDialogSetup& setup)
        : FRecentServers(setup.RecentServers)
        , FForm(CreateQorForm<TConnectionForm>(setup.Owner))
    {
        FForm->SetServerName(setup.ServerName);
        FForm->SetRecentServers(&FRecentServers);
        FForm->SetPort(setup.Port);
        FForm->SetConnectionTimeLimit(setup.ConnectionTimeLimit);
    }

    std::optional<TConnectionChoice> Execute() override
    {
        // Cancel or any other result than Accepted gives no choice.
        if (FForm->exec() != QDialog::Accepted)
            return std::nullopt;
        const int32_t port = FForm->Port();
        return TConnectionChoice { FForm->ServerName(), port, FForm->ConnectionTimeLimit() };
    }

private:
    QStringList FRecentServers;
    std::unique_ptr<TConnectionForm> FForm;
};

} // namespace

// The default TClientMainFormSetup::ConnectionDialog, which tests can replace.
std::unique_ptr<TConnectionDialog> CreateConnectionFormDialog(const TConnectionDialogSetup& setup)
{
    return std::make_unique<TConnectionFormDialog>(setup);
}

// Leaves 5 pixels on each side of the bars, and 16 pixels plus the button column to the right of
// the list. For example, width 740, buttons 100, list at (4,3) and a page 280 high give bars 730
// wide, a list 610 by 274, and buttons at x = 4 + 610 + 5 = 619.
TMainFormLayout LayOutMainForm(int clientWidth, int buttonWidth, const QPoint& listPos, int examsPanelHeight)
{
    TMainFormLayout layout;
    layout.BarWidth = clientWidth - 10;
    layout.ButtonWidth = buttonWidth;
    layout.List = QRect(listPos,
        QSize(layout.BarWidth - listPos.x() - layout.ButtonWidth - 16, examsPanelHeight - listPos.y() - 3));
    layout.ButtonLeft = layout.List.left() + layout.List.width() + 5;
    return layout;
}

QString MainFormTitle(bool logoEnabled, const QString& customTitle)
{
    // With the logo enabled and a custom title "X" the result is "Qor Client for X"; otherwise it
    // is the bare program title.
    return logoEnabled ? kProgramTitle + QStringLiteral(" for ") + customTitle : kProgramTitle;
}

QString NotConnectedTitle()
{
    return kProgramTitle + QStringLiteral(" - ") + LocalizedString(QStringLiteral("NOT_CONNECTED"));
}

// Each entry's Tag is its index minus one. The store's first item, the automatic choice, gets -1,
// and item 3 gets Tag 2, the index later passed to GetLanguage.
std::vector<TLanguageMenuEntry> LanguageMenuEntries(const TLocalizationStore& store)
{
    std::vector<TLanguageMenuEntry> entries;
    const std::vector<TLanguageListItem> list = store.GetLanguageList();
    for (size_t i = 0; i < list.size(); ++i)
        entries.push_back({ int(i) - 1, list[i].Text });
    return entries;
}

int CheckedLanguageEntry(const std::vector<TLanguageMenuEntry>& entries, bool automatic, const QString& currentTitle)
{
    for (size_t i = 0; i < entries.size(); ++i) {
        const bool autoEntry = entries[i].Tag < 0;
        // Reads as automatic ? autoEntry : (!autoEntry && same title). In manual mode the
        // automatic entry never matches, even if its title equals the current one.
        if (automatic ? autoEntry : !autoEntry && entries[i].Title == currentTitle)
            return int(i);
    }
    return -1;
}

TClientMainFormSetup ProcessMainFormSetup()
{
    TClientMainFormSetup setup;
    // Drops the program's own path, so Arguments starts with the first real argument.
    setup.Arguments = QCoreApplication::arguments().mid(1);
    setup.SettingsFileName = GetSettingsFileName();
    setup.Database = SharedDatabase.get();
    setup.ProgramFolder = QCoreApplication::applicationDirPath();
    // Starts the launcher on this program's file; closeEvent calls it only after the user agreed
    // to a restart.
    setup.RestartProgram = [] { RunAppLauncher(QCoreApplication::applicationFilePath()); };
    return setup;
}

TQorClientMainForm::TQorClientMainForm(TClientMainFormSetup setup, QWidget* parent)
    : TQorUIStateMainForm(parent)
    , FSetup(std::move(setup))
    , FResultStream(std::make_unique<TMemoryStream>())
{
    setObjectName(QStringLiteral("TQorClientMainForm"));
    // Registered before any other step, so code run during construction can already reach this
    // window.
    SetMainForm(this);
    // Filled before the toolbar and the panel are given pointers to it; the member lives as long
    // as the window.
    ilExamList = CreateMainFormImages();

    auto* client = new QWidget(this);
    setCentralWidget(client);
    // The design size the constant bounds below were laid out for; FormResize later recomputes the
    // widths from the real size.
    resize(kDesignClientSize);

    qortbMain = new TQorToolBar(client);
    qortbMain->setObjectName(QStringLiteral("qortbMain"));
    qortbMain->setGeometry(kToolBarBounds);
    qortbMain->SetImageList(&ilExamList);

    navpnlMain = new TQorNavPanel(client);
    navpnlMain->setObjectName(QStringLiteral("navpnlMain"));
    navpnlMain->setGeometry(kNavPanelBounds);
    navpnlMain->setBackgroundRole(QPalette::Base);
    navpnlMain->SetCaptionHeight(25);
    navpnlMain->SetCaptionImageList(&ilExamList);
    navpnlMain->SetCaptionImageIndex(iiExamsCaption);

    ExamsPanel = new TQorTranspPanel(navpnlMain);
    ExamsPanel->setObjectName(QStringLiteral("ExamsPanel"));
    ExamsPanel->setBackgroundRole(QPalette::Base);
    ExamsPanel->SetTransparent(true);
    navpnlMain->SetCurrentIndex(0);

    ExamListView = new TQorListView(ExamsPanel);
    ExamListView->setObjectName(QStringLiteral("ExamListView"));
    // A starting size only; FormResize sets the list's real bounds, keeping only its position.
    ExamListView->setGeometry(QRect(kListPos, QSize(574, 274)));
    ExamListView->setColumnCount(1);
    ExamListView->setRootIsDecorated(false);
    ExamListView->header()->setStretchLastSection(true);
    ExamListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ExamListView->setSelectionMode(QAbstractItemView::SingleSelection);
    ExamListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ExamListView->SetStriped(false);

    acBeginExam = new QAction(this);
    acBeginExam->setObjectName(QStringLiteral("acBeginExam"));
    acNewStudent = new QAction(this);
    acNewStudent->setObjectName(QStringLiteral("acNewStudent"));
    acRefreshExamList = new QAction(this);
    acRefreshExamList->setObjectName(QStringLiteral("acRefreshExamList"));

    const auto createButton = [this](const QString& name, const QRect& bounds, QAction* action) {
        auto* button = new QPushButton(ExamsPanel);
        button->setObjectName(name);
        button->setGeometry(bounds);
        BindButtonToAction(button, action);
        return button;
    };
    // Their x and width are replaced on every FormResize, while y and height stay as given. As the
    // default button, Begin Exam answers the Enter key.
    BeginExamButton = createButton(QStringLiteral("BeginExamButton"), QRect(584, 3, kExamButtonWidth, 23), acBeginExam);
    BeginExamButton->setDefault(true);
    cmdAddCandidate
        = createButton(QStringLiteral("cmdAddCandidate"), QRect(583, 32, kExamButtonWidth, 23), acNewStudent);
    bRefresh = createButton(QStringLiteral("bRefresh"), QRect(583, 69, kExamButtonWidth, 23), acRefreshExamList);

    LanguagePopupMenu = new QMenu(this);
    LanguagePopupMenu->setObjectName(QStringLiteral("LanguagePopupMenu"));

    // Added to the window itself, so the platform's help key works wherever the focus is in it.
    auto* helpAction = new QAction(this);
    helpAction->setShortcut(QKeySequence::HelpContents);
    addAction(helpAction);

    // Every user-started action runs inside CatchAndShowError with this window as the owner, so an
    // exception from it does not leave the slot.
    connect(acBeginExam, &QAction::triggered, this, [this] { CatchAndShowError(this, [this] { BeginExam(); }); });
    connect(acNewStudent, &QAction::triggered, this, [this] { CatchAndShowError(this, [this] { NewStudent(); }); });
    connect(acRefreshExamList, &QAction::triggered, this,
        [this] { CatchAndShowError(this, [this] { RefreshOrConnect(); }); });
    connect(helpAction, &QAction::triggered, this, [this] { CatchAndShowError(this, [this] { FormHelp(); }); });
    // Only a row starts the exam; empty space of the list does nothing.
    connect(ExamListView, &QTreeWidget::itemDoubleClicked, this,
        [this] { CatchAndShowError(this, [this] { BeginExam(); }); });
    // Begin Exam is enabled exactly while a row is selected; these connections re-check that after
    // every selection or row change.
    connect(ExamListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &TQorClientMainForm::acBeginExamUpdate);
    QAbstractItemModel* rows = ExamListView->model();
    // New rows also get the exam icon; removals and resets only re-check the action.
    connect(rows, &QAbstractItemModel::rowsInserted, this,
        [this](const QModelIndex&, int first, int last) { ExamRowsInserted(first, last); });
    connect(rows, &QAbstractItemModel::rowsRemoved, this, &TQorClientMainForm::acBeginExamUpdate);
    connect(rows, &QAbstractItemModel::modelReset, this, &TQorClientMainForm::acBeginExamUpdate);

    try {
        FormCreate();
    } catch (...) {
        // No destructor runs for a window whose construction failed, yet
        // QWidget still destroys the list, and the store goes with its member.
        DisconnectExamList();
        // Clears the global set in CreateLocalizationStore, so it no longer points into a store
        // that is being destroyed.
        ClientLocalizationStore = nullptr;
        throw;
    }
    // Matches Begin Exam to the list, which is still empty after construction.
    acBeginExamUpdate();
}

TQorClientMainForm::~TQorClientMainForm()
{
    // Done first, so destroying the list in QWidget's destructor reaches none of this class's
    // slots. SaveSettings needs the settings object and the window's geometry, so it runs before
    // FreeClientObjects.
    DisconnectExamList();
    SaveSettings();
    FreeClientObjects();
    ClientLocalizationStore = nullptr;
    FLocalizationStore.reset();
}

void TQorClientMainForm::DisconnectExamList()
{
    // The list's model and selection still signal while QWidget destroys the
    // list, when nothing of this class is left to answer them.
    ExamListView->model()->disconnect(this);
    ExamListView->selectionModel()->disconnect(this);
}

void TQorClientMainForm::FormCreate()
{
    // Later steps need objects earlier steps made: the title reads the logo, and LoadSettings
    // fills settings that CreateClientObjects has just made. The network object gets its server
    // and port before the file is loaded, but ConnectAndRefresh sets both again before each
    // refresh. Command-line arguments are applied after the file.
    FRestartApplication = false;
    CreateLocalizationStore();
    CreateClientObjects();
    InitializeWindow();
    LoadSettings();
    if (!FSetup.Arguments.isEmpty())
        ParseCommandLine();
}

void TQorClientMainForm::CreateLocalizationStore()
{
    // Stored in a global before the store is made, so that the store and later forms can read the
    // screen's resolution.
    ScreenPixelsPerInch = logicalDpiX();
    FLocalizationStore = TLocalizationStore::Create<TQorClientLocalizationStore>(
        FSetup.Database, FSetup.Registry, FSetup.SystemLanguage);
    // The global gives other code this window's store; it is cleared in the destructor and on a
    // failed construction.
    ClientLocalizationStore = FLocalizationStore.get();
}

void TQorClientMainForm::CreateClientObjects()
{
    FCustomLogo = std::make_unique<TCustomLogo>();
    FClientSettings = std::make_unique<TClientSettings>();
    FCustomScoreReport = std::make_unique<TCustomScoreReport>();
    FQorNetworkInteraction = std::make_unique<TQorNetworkInteraction>(
        FClientSettings->ServerHostName(), FClientSettings->ServerPort(), ExamListView);
    FQorNetworkInteraction->SetCustomLogoLink(FCustomLogo.get());
    // The reader keeps a raw pointer to the logo; FreeClientObjects resets the network object
    // first, so the reader is gone before the logo.
    FQorNetworkInteraction->SetCustomLogoReader([logo = FCustomLogo.get()](TStream& block) { logo->LoadFromStream(block); });
    FQorNetworkInteraction->SetCustomScoreReportLink(FCustomScoreReport.get());
    FCustomScoreReport->SetCustomLogoLink(FCustomLogo.get());
}

void TQorClientMainForm::FreeClientObjects()
{
    // Freed in reverse order of links: the network object holds pointers to the score report and
    // the logo, and the report holds one to the logo.
    FQorNetworkInteraction.reset();
    FCustomScoreReport.reset();
    FClientSettings.reset();
    FCustomLogo.reset();
}

void TQorClientMainForm::InitializeWindow()
{
    setMinimumSize(kMinimumSize);
    UpdateTitle();
}

void TQorClientMainForm::UpdateTitle()
{
    // Used whenever the connection is not known to have failed; ShowConnectionState shows the
    // not-connected title instead.
    setWindowTitle(MainFormTitle(FCustomLogo->Enabled(), FCustomLogo->CustomTitle()));
}

void TQorClientMainForm::LoadSettings()
{
    FClientSettings->LoadFromFile(FSetup.SettingsFileName);
    FClientSettings->RestoreMainFormPosition(this);
}

void TQorClientMainForm::SaveSettings()
{
    FClientSettings->StoreMainFormPosition(this);
    FClientSettings->SaveToFile(FSetup.SettingsFileName);
}

void TQorClientMainForm::ParseCommandLine()
{
    FClientSettings->ParseCommandLine(FSetup.Arguments);
}

void TQorClientMainForm::AfterLocalize()
{
    // Runs after each change of language. The connect link's caption can only be set once the
    // toolbar buttons exist, and the resize comes last because new captions can change the
    // buttons' shared width.
    InitializeControls();
    BuildLanguageMenu();
    ShowConnectionState();
    FormResize();
}

void TQorClientMainForm::InitializeControls()
{
    LoadWhatsThisTexts();
    CreateToolBarLinks();
}

void TQorClientMainForm::CreateToolBarLinks()
{
    // After a change of language the links stay and take the new texts.
    if (qortbMain->ButtonCount() > 0) {
        for (const int link : { liAbout, liHelp, liConnect, liLanguage })
            qortbMain->SetButtonCaption(link, ToolBarLinkCaption(link));
        return;
    }
    // Turns a member function into a toolbar click handler that runs it inside CatchAndShowError.
    const auto handler = [this](void (TQorClientMainForm::*click)()) {
        return [this, click](TQorToolButton*) { CatchAndShowError(this, [this, click] { (this->*click)(); }); };
    };
    // Added in TLinkIndex order, so each button's index equals its link value.
    qortbMain->AddButton(ToolBarLinkCaption(liAbout), true, iiAbout, nullptr, handler(&TQorClientMainForm::AboutLinkClick));
    qortbMain->AddButton(ToolBarLinkCaption(liHelp), true, iiHelp, nullptr, handler(&TQorClientMainForm::HelpLinkClick));
    qortbMain->AddButton(
        ToolBarLinkCaption(liConnect), false, iiConnect, nullptr, handler(&TQorClientMainForm::ConnectLinkClick));
    qortbMain->AddButton(
        ToolBarLinkCaption(liLanguage), true, iiLanguage, nullptr, handler(&TQorClientMainForm::LanguageLinkClick));
}

QString TQorClientMainForm::ToolBarLinkCaption(int link) const
{
    switch (link) {
    case liAbout: return LocalizedString(QStringLiteral("ABOUT_TOOLBAR_LINK"));
    case liHelp: return LocalizedString(QStringLiteral("HELP_TOOLBAR_LINK"));
    case liConnect:
        // Before the first refresh FConnected is empty and the link offers Connect; after a
        // successful one it offers Reconnect.
        return LocalizedString(
            FConnected.value_or(false) ? QStringLiteral("RECONNECT_TOOLBAR_LINK") : QStringLiteral("CONNECT_TOOLBAR_LINK"));
    default:
        // The Language link (and any other value) shows the label and the current language's
        // title.
        return LocalizedString(QStringLiteral("LanguageLabel")) + QStringLiteral(": ")
            + FLocalizationStore->GetCurrentLanguageTitle();
    }
}

void TQorClientMainForm::BuildLanguageMenu()
{
    // The menu is rebuilt from the handler of one of its own items.
    for (QAction* item : LanguagePopupMenu->actions()) {
        LanguagePopupMenu->removeAction(item);
        item->deleteLater();
    }
    if (LanguageActionGroup)
        LanguageActionGroup->deleteLater();
    // The old group is deleted later, like the items; the new one belongs to the menu and makes
    // the radio items exclusive.
    LanguageActionGroup = new QActionGroup(LanguagePopupMenu);
    LanguageActionGroup->setExclusive(true);
    const std::vector<TLanguageMenuEntry> entries = LanguageMenuEntries(*FLocalizationStore);
    for (const TLanguageMenuEntry& entry : entries) {
        QAction* item = LanguagePopupMenu->addAction(LiteralMenuText(entry.Title));
        item->setCheckable(true);
        item->setData(entry.Tag);
        LanguageActionGroup->addAction(item);
        connect(item, &QAction::triggered, this,
            [this, item] { CatchAndShowError(this, [this, item] { LanguageMenuItemClick(item); }); });
    }
    const int checked = CheckedLanguageEntry(
        entries, FLocalizationStore->Auto(), FLocalizationStore->GetCurrentLanguageTitle());
    if (checked >= 0)
        LanguageActionGroup->actions().at(checked)->setChecked(true);
    // The custom-language item is outside the group, so it is never checked.
    QAction* custom = LanguagePopupMenu->addAction(LocalizedString(QStringLiteral("CUSTOM_LANGUAGE_CAPTION")));
    connect(custom, &QAction::triggered, this,
        [this] { CatchAndShowError(this, [this] { CustomLanguageMenuItemClick(); }); });
}

void TQorClientMainForm::LanguageMenuItemClick(QAction* item)
{
    // The current entry is worked out again from the store, not from the menu. The triggered item
    // is already checked by the exclusive group, so the menu could not show it.
    const std::vector<TLanguageMenuEntry> entries = LanguageMenuEntries(*FLocalizationStore);
    const int current = CheckedLanguageEntry(
        entries, FLocalizationStore->Auto(), FLocalizationStore->GetCurrentLanguageTitle());
    const int chosen = int(LanguageActionGroup->actions().indexOf(item));
    // An item not in the group, or the language already in use, changes nothing.
    if (chosen < 0 || chosen == current)
        return;
    item->setChecked(true);
    const int tag = item->data().toInt();
    FLocalizationStore->SetCurrentLanguage(
        tag < 0 ? kAutoLanguageChoice : FLocalizationStore->GetLanguage(tag)->Title());
    LocalizeOpenForms();
    // Answering yes closes the window, and closeEvent then starts the program again; answering no
    // keeps the change in the store with no restart.
    FRestartApplication = ShowQuestion(this, LocalizedString(QStringLiteral("APPLY_LANGUAGE_MESSAGE"))) == IDYES;
    if (FRestartApplication)
        close();
}

void TQorClientMainForm::CustomLanguageMenuItemClick()
{
    const std::unique_ptr<TCustomLanguageForm> form = CreateQorForm<TCustomLanguageForm>(this, *FLocalizationStore);
    form->SetHelpFolder(HelpFolder());
    form->exec();
    // Rebuilt afterwards, as the dialog works on the same store whose language list the menu
    // shows.
    BuildLanguageMenu();
}

void TQorClientMainForm::AboutLinkClick()
{
    const std::unique_ptr<TAboutForm> form = CreateQorForm<TAboutForm>(this);
    form->exec();
}

void TQorClientMainForm::HelpLinkClick()
{
    const QString contents = HelpFolder() + kHelpContents;
    // When the contents file is missing nothing happens and no message is shown.
    if (QFileInfo(contents).isFile())
        QDesktopServices::openUrl(QUrl::fromLocalFile(contents));
}

void TQorClientMainForm::FormHelp()
{
    HelpLinkClick();
}

void TQorClientMainForm::ConnectLinkClick()
{
    (void)ShowConnectionDialog();
}

void TQorClientMainForm::LanguageLinkClick()
{
    const QRect link = qortbMain->GetButton(liLanguage)->Rect();
    // The point is 50 pixels right of and 10 below the link's top-left corner, mapped to the
    // screen through the central widget.
    LanguagePopupMenu->popup(centralWidget()->mapToGlobal(QPoint(link.left() + 50, link.top() + 10)));
}

QString TQorClientMainForm::HelpFolder() const
{
    // Always ends with a slash, so callers append a file name directly, as in <program
    // folder>/help/index.html.
    return QDir(FSetup.ProgramFolder).filePath(QStringLiteral("help")) + u'/';
}

// Reads lines of the form "objectName = text". Lines with no '=' or starting with one are skipped,
// as are names no child widget has; a missing file changes nothing.
void TQorClientMainForm::LoadWhatsThisTexts()
{
    QFile topics(HelpFolder() + kWhatsThisTopics);
    if (!topics.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream lines(&topics);
    while (!lines.atEnd()) {
        const QString line = lines.readLine();
        const qsizetype separator = line.indexOf(u'=');
        if (separator <= 0)
            continue;
        // Searches children at any depth, so controls inside the panels are found by object name
        // too.
        if (auto* control = findChild<QWidget*>(line.left(separator).trimmed()))
            control->setWhatsThis(line.mid(separator + 1).trimmed());
    }
}

void TQorClientMainForm::showEvent(QShowEvent* event)
{
    TQorUIStateMainForm::showEvent(event);
    // Runs on every show, so the controls fit the size the window is shown at.
    FormShow();
    // Offscreen and bare X servers may never activate a window, so the
    // first activation's work starts from the first show. The flag is
    // cleared before that work runs: the connection's dialogs give the
    // focus back when they close, which must not start it again.
    if (FFirstActivateEventFlag) {
        FFirstActivateEventFlag = false;
        QMetaObject::invokeMethod(
            this, [this] { CatchAndShowError(this, [this] { FormActivate(); }); }, Qt::QueuedConnection);
    }
}

void TQorClientMainForm::FormShow()
{
    FormResize();
}

void TQorClientMainForm::FormActivate()
{
    // The order matters: bounds first, then any error about custom languages and the update
    // message, and the connection (with its dialog) last.
    LoadMainFormBounds(this, FSetup.Registry);
    if (const QString& error = FLocalizationStore->CustomLanguagesError(); !error.isEmpty())
        ShowError(this, error);
    if (!FSetup.Arguments.isEmpty() && FSetup.Arguments.front() == kUpdateSuccessArgument) {
        ForceForegroundWindow(this);
        // ForceForegroundWindow runs first, and the message names the version from ProgramVersion.
        ShowInformation(this, Format(LocalizedString(QStringLiteral("UPDATE_SUCCESSFULLY_MESSAGE")), { ProgramVersion() }));
    }
    RefreshOrConnect();
}

void TQorClientMainForm::resizeEvent(QResizeEvent* event)
{
    TQorUIStateMainForm::resizeEvent(event);
    FormResize();
}

void TQorClientMainForm::FormResize()
{
    // The three buttons share the width their widest caption needs, or kExamButtonWidth if that is
    // wider.
    const int buttonWidth
        = SharedButtonWidth({ { BeginExamButton, {} }, { cmdAddCandidate, {} }, { bRefresh, {} } }, kExamButtonWidth);
    const QSize client = centralWidget()->size();
    const TMainFormLayout layout = LayOutMainForm(client.width(), buttonWidth, ExamListView->pos(),
        NavPageBounds(QSize(client.width() - 10, client.height() - kNavPanelBounds.top() - kNavPanelBottomMargin),
            navpnlMain->CaptionHeight())
            .height());
    qortbMain->setGeometry(kToolBarBounds.left(), kToolBarBounds.top(), layout.BarWidth, kToolBarBounds.height());
    navpnlMain->setGeometry(kNavPanelBounds.left(), kNavPanelBounds.top(), layout.BarWidth,
        client.height() - kNavPanelBounds.top() - kNavPanelBottomMargin);
    ExamsPanel->setGeometry(NavPageBounds(navpnlMain->size(), navpnlMain->CaptionHeight()));
    ExamListView->setGeometry(layout.List);
    for (QPushButton* button : { BeginExamButton, cmdAddCandidate, bRefresh })
        button->setGeometry(layout.ButtonLeft, button->y(), layout.ButtonWidth, button->height());
}

void TQorClientMainForm::closeEvent(QCloseEvent* event)
{
    // While an exam runs the exam window decides, as if its own close box
    // had been pressed.
    if (QWidget* examWindow = RunningExamWindow(this)) {
        event->ignore();
        // The main window stays open; the exam window is closed later from the event loop, as if
        // its own close box had been pressed.
        QMetaObject::invokeMethod(examWindow, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    // The restart is started before the window accepts the close. A failure is caught and shown,
    // and the window still closes.
    if (FRestartApplication && FSetup.RestartProgram)
        CatchAndShowError(this, FSetup.RestartProgram);
    event->accept();
    // Emitted only when the close is accepted, never when it is passed to an exam window.
    Q_EMIT Closed();
}

void TQorClientMainForm::acBeginExamUpdate()
{
    // Begin Exam is enabled exactly while a row is selected.
    acBeginExam->setEnabled(!ExamListView->selectedItems().isEmpty());
}

void TQorClientMainForm::ExamRowsInserted(int first, int last)
{
    for (int row = first; row <= last; ++row)
        if (QTreeWidgetItem* item = ExamListView->topLevelItem(row))
            item->setIcon(0, ilExamList.at(iiExamRow));
    acBeginExamUpdate();
}

void TQorClientMainForm::ShowConnected(bool connected)
{
    // After this FConnected always has a value, so ToolBarLinkCaption and ShowConnectionState can
    // tell a failed refresh from none yet.
    FConnected = connected;
    ShowConnectionState();
}

void TQorClientMainForm::ShowConnectionState()
{
    qortbMain->SetButtonCaption(liConnect, ToolBarLinkCaption(liConnect));
    // True only for a value that is false: before any refresh, the empty optional keeps the normal
    // title.
    if (FConnected == false)
        setWindowTitle(NotConnectedTitle());
    else
        UpdateTitle();
}

void TQorClientMainForm::RefreshOrConnect()
{
    // A blank stored host skips the attempt and opens the dialog at once; so does a failed
    // connection to the stored server. The dialog's result is not used here.
    if (FClientSettings->ServerHostName().trimmed().isEmpty() || !ConnectAndRefresh(QString(), -1))
        (void)ShowConnectionDialog();
}

bool TQorClientMainForm::ShowConnectionDialog()
{
    // The dialog is made once and filled from the stored settings; each failed attempt shows it
    // again with what the user entered.
    const std::unique_ptr<TConnectionDialog> dialog = FSetup.ConnectionDialog({ this, FClientSettings->ServerHostName().trimmed(),
        FClientSettings->RecentServers(), FClientSettings->ServerPort(), FClientSettings->ConnectingTimeLimit() });
    for (;;) {
        const std::optional<TConnectionChoice> choice = dialog->Execute();
        if (!choice)
            return false;
        if (!ConnectAndRefresh(choice->ServerName, choice->Port))
            continue;
        // The stored server, port and time limit change only after a successful connection. The
        // server is added to the recent list unless it is already there in any letter case, and
        // the file is saved at once.
        FClientSettings->SetServerHostName(choice->ServerName);
        FClientSettings->SetServerPort(choice->Port);
        FClientSettings->SetConnectingTimeLimit(choice->ConnectionTimeLimit);
        if (!FClientSettings->RecentServers().contains(choice->ServerName, Qt::CaseInsensitive))
            FClientSettings->RecentServers().append(choice->ServerName);
        FClientSettings->SaveToFile(FSetup.SettingsFileName);
        return true;
    }
}

bool TQorClientMainForm::ConnectAndRefresh(const QString& AServerName, int APort)
{
    TQorNetworkInteraction& network = *FQorNetworkInteraction;
    // An empty name or port -1 mean the stored ones, which are set again on each call.
    network.SetServerName(AServerName.isEmpty() ? FClientSettings->ServerHostName().trimmed() : AServerName);
    network.SetPort(APort == -1 ? FClientSettings->ServerPort() : APort);
    // The row number selected before the refresh is selected again afterwards, whatever exam now
    // sits in that row.
    const int selectedRow = network.ClientExamList().SelectedRow();
    if (network.RefreshExamList(true)) {
        network.ClientExamList().ReselectRow(selectedRow);
        ShowConnected(true);
        return true;
    }
    // On failure the list and every container are emptied, so nothing from the last server stays
    // on screen or in memory.
    network.ClientExamList().Clear();
    network.CandidatesContainer().Clear();
    network.GroupsContainer().Clear();
    network.RelationsContainer().Clear();
    network.TeacherContainer().Clear();
    ShowConnected(false);
    ExamListView->viewport()->update();
    return false;
}

void TQorClientMainForm::BeginExam()
{
    TClientExamList& exams = FQorNetworkInteraction->ClientExamList();
    const TClientExamListItem* chosen = exams.CurrentExam();
    // With no current exam the click does nothing.
    if (!chosen)
        return;
    const TGUID chosenGUID = chosen->GUID();
    (void)ConnectAndRefresh(QString(), -1);
    // The refresh may reorder or drop exams: the candidate starts the one he chose or none.
    exams.SelectListItemByGUID(chosenGUID);
    const TClientExamListItem* exam = exams.CurrentExam();
    if (!exam || exam->GUID() != chosenGUID)
        return;
    // The teacher's password is asked for only when the exam requests it; a wrong or cancelled
    // password stops the start.
    if (exam->RequestAdminPassword() && !CheckTeacherPassword(FQorNetworkInteraction->TeacherContainer()))
        return;
    // The candidate form shows the logo's image only when the logo is enabled; otherwise it gets
    // an empty image.
    const TLogoGraphic* logoPicture = FCustomLogo->Enabled() ? FCustomLogo->ImageData() : nullptr;
    if (!ShowCandidateSelectForm(*FQorNetworkInteraction, *FResultStream, FCandidate,
            logoPicture ? logoPicture->Image : QImage()))
        return;
    // FCandidate, as the candidate form left it, goes to the network object, together with this
    // window as the client form, before the launch. The result of LaunchExam is not used.
    FQorNetworkInteraction->SetClientForm(this);
    FQorNetworkInteraction->SetSelectedCandidate(FCandidate);
    (void)FQorNetworkInteraction->LaunchExam(FResultStream.get());
}

void TQorClientMainForm::NewStudent()
{
    TQorNetworkInteraction& network = *FQorNetworkInteraction;
    // The password check runs only when AllowAddCandidatesWithoutPassword returns true; a failed
    // check stops the action.
    if (network.AllowAddCandidatesWithoutPassword() && !CheckTeacherPassword(network.TeacherContainer()))
        return;
    TNewCandidateForm form(this);
    form.SetCandidatesContainer(&network.CandidatesContainer());
    form.SetGroupsContainerLink(&network.GroupsContainer());
    if (form.exec() != QDialog::Accepted)
        return;
    // The new candidate's record goes to the network object as a stream.
    TMemoryStream record;
    form.SaveToStream(record);
    if (!network.AddCandidate(record))
        return;
    // After a successful add, the list is refreshed, or the connection dialog opens if the refresh
    // fails, before the confirmation message is shown.
    RefreshOrConnect();
    ShowWarning(this, LocalizedString(QStringLiteral("STUDENT_WAS_ADDED")));
}
