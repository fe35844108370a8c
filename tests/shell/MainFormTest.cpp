/*
 * Tests the exam client's main window with Google Test, against a loopback test server filled with
 * demo data. The MainForm fixture builds each window from a TClientMainFormSetup whose settings
 * file, registry file and SQLite database all sit in one temporary folder. It replaces restarting
 * with a counter and the connection dialog with a scripted one that draws answers from the
 * fixture's own deque. Most tests show the window and then deliver its posted meta-call events,
 * which runs the first activation (update message, connection) before any assertion. Message boxes
 * go to a recorder whose WhileOpen hook samples state while a box is up, and TDialogScript answers
 * real modal dialogs. LanguageMenu adds a custom language titled "R&D" and chooses it in the
 * registry before each test builds its window.
 */
#include "examdoc/QorCandidateContainer.h"
#include "examwindow/ExamFormUnit.h"
#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorGlobal.h"
#include "foundation/QorListView.h"
#include "foundation/QorRoutine.h"
#include "netclient/ConnectionStatusFormUnit.h"
#include "netclient/QorNetworkInteraction.h"
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/SQLiteDatabase.h"
#include "shell/AdministratorPasswordFormUnit.h"
#include "shell/CandidateSelectFormUnit.h"
#include "shell/ConnectionFormUnit.h"
#include "shell/MainFormUnit.h"
#include "shell/NewCandidateFormUnit.h"
#include "shell/QorClientSettings.h"
#include "tests/netclient/InteractionFixture.h"
#include "tests/shell/DialogTestSupport.h"
#include "tests/support/ButtonCaptions.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/QtTexts.h"
#include "tools/testserver/TestServer.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>

namespace {

// A connection dialog that answers from a script: each showing takes the
// next choice, and Cancel once they have run out.
class TScriptedConnectionDialog : public TConnectionDialog
{
public:
    // Holds references only, so the deque and the counter belong to the fixture and outlive every
    // dialog. Each showing gets a fresh dialog from Setup, yet the script carries on where the
    // previous dialog left it.
    TScriptedConnectionDialog(std::deque<std::optional<TConnectionChoice>>& choices, int& showings)
        : FChoices(choices)
        , FShowings(showings)
    {
    }

    // Counts every call, also once the script is empty, so tests can tell how often the connection
    // dialog came up. An empty optional means Cancel, whether the deque has run out or the front
    // element is itself empty; an empty element still uses up its slot.
    std::optional<TConnectionChoice> Execute() override
    {
        ++FShowings;
        if (FChoices.empty())
            return std::nullopt;
        std::optional<TConnectionChoice> choice;
        // The swap moves the choice out before pop_front destroys its slot; afterwards the slot
        // holds an empty optional.
        choice.swap(FChoices.front());
        FChoices.pop_front();
        return choice;
    }

private:
    // A reference, so every choice used up here is gone from the fixture's deque as well.
    std::deque<std::optional<TConnectionChoice>>& FChoices;
    int& FShowings;
};

// A loopback port that nothing listens on.
std::function<void(QDialog&)> StudentAddsHimself(const QString& name)
{
    // Returns a step for TDialogScript that types the name into the new-student form and clicks
    // Add. The static_cast takes the showing to be a TNewCandidateForm, so the step has to sit in
    // the queue at exactly the place where that form shows.
    return [name](QDialog& dialog) {
        auto& form = static_cast<TNewCandidateForm&>(dialog);
        form.edNewCandidateName->setText(name);
        form.cmdAdd->click();
    };
}

// The main window of a program whose folders, registry and settings lie in a
// temporary folder, talking with a loopback test server that holds the demo
// data; boxes go to the recorder.
class MainForm : public testing::Test
{
protected:
    void SetUp() override
    {
        // An ASSERT here ends the test before any window is made over a folder that does not
        // exist.
        ASSERT_TRUE(FDir.isValid());
        FillDemoData(server);
        // Port 0 has the system choose a free port; the tests read it back through server.Port().
        ASSERT_TRUE(server.Listen(0));
    }

    // Every window, store and settings object in a test reads and writes this one file.
    QString SettingsFile() const { return FDir.filePath(QStringLiteral("client.ini")); }
    // Each call makes a new store over the same file, so a store that a test creates and the
    // window's own store see the same choices.
    TRegistryStore Registry() const { return TRegistryStore(FDir.filePath(QStringLiteral("registry.ini"))); }

    // Writes a fresh TClientSettings holding this host and port, with every other setting at its
    // default.
    void StoreServer(const QString& name, int port)
    {
        TClientSettings settings;
        settings.SetServerHostName(name);
        settings.SetServerPort(port);
        settings.SaveToFile(SettingsFile());
    }

    // Fields left out here keep the defaults of TClientMainFormSetup; tests change a field on the
    // returned value before creating the window.
    TClientMainFormSetup Setup(const QStringList& arguments = {})
    {
        TClientMainFormSetup setup;
        setup.Arguments = arguments;
        setup.SettingsFileName = SettingsFile();
        setup.Registry = Registry();
        setup.Database = &FDatabase;
        setup.SystemLanguage = TestSystemLanguage;
        setup.ProgramFolder = FDir.path();
        // Counts requested restarts instead of starting a process; ChoosingALanguage compares the
        // count.
        setup.RestartProgram = [this] { ++restarts; };
        // Records each setup handed to the dialog factory and returns a scripted dialog over the
        // fixture's shared choices and counter.
        setup.ConnectionDialog = [this](const TConnectionDialogSetup& dialogSetup) {
            dialogSetups.push_back(dialogSetup);
            return std::make_unique<TScriptedConnectionDialog>(choices, showings);
        };
        return setup;
    }

    std::unique_ptr<TQorClientMainForm> Create(const QStringList& arguments = {})
    {
        return CreateQorForm<TQorClientMainForm>(Setup(arguments));
    }

    // Shows the window and runs its first activation to the end.
    static void ShowAndActivate(TQorClientMainForm& form)
    {
        // Showing posts the activation as a meta-call; delivering just the form's MetaCall events
        // runs it to the end here, so no event loop is needed before the checks.
        form.show();
        QCoreApplication::sendPostedEvents(&form, QEvent::MetaCall);
    }

    // Connected to the test server with its two exams listed.
    std::unique_ptr<TQorClientMainForm> Connected()
    {
        // A stored, reachable server means the start connects without showing the connection
        // dialog, as ConnectLoop's second row shows.
        StoreServer(QStringLiteral("127.0.0.1"), server.Port());
        std::unique_ptr<TQorClientMainForm> form = Create();
        ShowAndActivate(*form);
        EXPECT_EQ(form->ExamListView->topLevelItemCount(), 2);
        // Clears the start's own requests, so RequestTypes in a test lists only what the test
        // itself caused.
        server.ClearRequests();
        return form;
    }

    // Packet types of the requests the server has received since the last ClearRequests, in the
    // order they arrived.
    std::vector<TPacketType> RequestTypes() const
    {
        std::vector<TPacketType> types;
        for (const TReceivedRequest& request : server.Requests())
            types.push_back(request.Header.PacketType);
        return types;
    }

    // Declared before FDatabase, which takes a path from it during construction; members are built
    // in declaration order and destroyed in reverse, so the folder also outlives the database.
    QTemporaryDir FDir;
    // The window's shared database, opened over a file in the temporary folder.
    TSQLiteDatabase FDatabase { FDir.filePath(QStringLiteral("qorserver.db")) };
    // Records every message box shown while the fixture lives, answers from its Answers list, and
    // calls WhileOpen while a box is up.
    TMessageBoxRecorder boxes;
    TTestServer server;
    // The connection dialog's script: one optional choice per showing, used up from the front.
    std::deque<std::optional<TConnectionChoice>> choices;
    // Every TConnectionDialogSetup the window has passed to the dialog factory.
    std::vector<TConnectionDialogSetup> dialogSetups;
    // How many times Execute ran; rows reset it by hand.
    int showings = 0;
    int restarts = 0;
};

TEST(MainFormLayout, ExamPageFollowsTheClientWidthAndTheButtonWidth)
{
    struct Row
    {
        const char* name;
        int clientWidth;
        int sharedWidth;
        int pageHeight;
        int barWidth;
        QRect list;
        int buttonWidth;
        int buttonLeft;
    };
    // In every row a 5-pixel gap, the button and a 3-pixel margin follow the list, and together
    // they fill a page 18 pixels narrower than the client width. For the design size: bar 740 - 10
    // = 730, page 722, list 4 + 610, button at 614 + 5 = 619, 619 + 100 + 3 = 722; the list height
    // is the page height less 6 (295 - 6 = 289).
    const Row rows[] = {
        { "design size", 740, 100, 295, 730, QRect(4, 3, 610, 289), 100, 619 },
        { "smallest window", 600, 100, 223, 590, QRect(4, 3, 470, 217), 100, 479 },
        { "wide captions", 740, 140, 295, 730, QRect(4, 3, 570, 289), 140, 579 },
    };
    for (const Row& row : rows) {
        // The QPoint is the list's top-left corner inside the page; the shared width is the button
        // width the captions need.
        const TMainFormLayout layout = LayOutMainForm(row.clientWidth, row.sharedWidth, QPoint(4, 3), row.pageHeight);
        EXPECT_EQ(layout.BarWidth, row.barWidth) << row.name;
        EXPECT_EQ(layout.List, row.list) << row.name;
        EXPECT_EQ(layout.ButtonWidth, row.buttonWidth) << row.name;
        EXPECT_EQ(layout.ButtonLeft, row.buttonLeft) << row.name;
    }
}

// The exam page's three buttons share one width, at least the designed 100
// pixels, that shows each caption whole, and stand right of the list.
void ExpectExamButtonsFit(const TQorClientMainForm& form, const std::string& where)
{
    // Compares each button with BeginExamButton, so all three have to share one width.
    for (const QPushButton* button : { form.BeginExamButton, form.cmdAddCandidate, form.bRefresh }) {
        const std::string name = where + " " + button->objectName().toStdString();
        EXPECT_EQ(button->width(), form.BeginExamButton->width()) << name;
        EXPECT_GE(button->width(), 100) << name;
        ExpectButtonFitsCaptions(*button, { button->text() }, name);
        EXPECT_TRUE(form.ExamsPanel->rect().contains(button->geometry())) << name;
        // Each button must start right of the list's last pixel column.
        EXPECT_GT(button->x(), form.ExamListView->geometry().right()) << name;
    }
}

TEST_F(MainForm, ExamPageButtonsFitTheirCaptionsInEveryLanguage)
{
    // For each built-in language, a short-lived store writes the choice to the registry; the
    // window made next reads it, which the ASSERT below confirms.
    for (const QString& language : BuiltInLanguageTitles()) {
        TLocalizationStore::Create<TQorClientLocalizationStore>(&FDatabase, Registry())->SetCurrentLanguage(language);
        const std::unique_ptr<TQorClientMainForm> form = Create();
        form->show();
        form->resize(740, 372);
        // Runs the resize and the layout it triggers before the sizes are measured.
        QCoreApplication::processEvents();
        ASSERT_EQ(form->LocalizationStore().GetCurrentLanguageTitle(), language);
        // LocalizedString reads the current language, so the caption must be that language's own
        // text for the action.
        EXPECT_EQ(form->BeginExamButton->text(), LocalizedString(QStringLiteral("acBeginExam")))
            << language.toStdString();
        ExpectExamButtonsFit(*form, language.toStdString());
    }
}

TEST_F(MainForm, LaysOutItsControlsByTheMeasuredCaptionsAndKeepsItsMinimumSize)
{
    const std::unique_ptr<TQorClientMainForm> form = Create();
    form->show();
    form->resize(740, 372);
    QCoreApplication::processEvents();

    // The expected layout is worked out with the button width the window measured itself, since
    // that width depends on the captions; 295 is the ExamsPanel height checked below.
    const TMainFormLayout layout = LayOutMainForm(740, form->BeginExamButton->width(), QPoint(4, 3), 295);
    // Toolbar: 5 pixels in, 740 - 10 = 730 wide; the navigation panel starts at 4 + 30 + 5 = 39
    // and is 372 - 39 - 5 = 328 high.
    EXPECT_EQ(form->qortbMain->geometry(), QRect(5, 4, 730, 30));
    EXPECT_EQ(form->navpnlMain->geometry(), QRect(5, 39, 730, 328));
    // The page sits at (4, 29) inside the navigation panel, 730 - 8 = 722 wide.
    EXPECT_EQ(form->ExamsPanel->geometry(), QRect(4, 29, 722, 295));
    EXPECT_EQ(form->ExamListView->geometry(), layout.List);
    for (const QPushButton* button : { form->BeginExamButton, form->cmdAddCandidate, form->bRefresh }) {
        EXPECT_EQ(button->x(), layout.ButtonLeft) << button->objectName().toStdString();
        EXPECT_EQ(button->width(), layout.ButtonWidth) << button->objectName().toStdString();
        EXPECT_EQ(button->text(), button == form->BeginExamButton ? QStringLiteral("&Begin Exam...")
                : button == form->cmdAddCandidate                 ? QStringLiteral("&New Student...")
                                                                  : QStringLiteral("&Refresh List"));
    }

    // A size below the minimum is held at 600 x 300, the size behind the "smallest window" layout
    // row.
    form->resize(400, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->size(), QSize(600, 300));
}

TEST_F(MainForm, ComponentsCarryTheirNamesAndTexts)
{
    const std::unique_ptr<TQorClientMainForm> form = Create();
    // findChild finds these only if every component has its object name set.
    for (const char* name : { "qortbMain", "navpnlMain", "ExamsPanel", "ExamListView", "BeginExamButton",
             "cmdAddCandidate", "bRefresh", "acBeginExam", "acNewStudent", "acRefreshExamList", "LanguagePopupMenu" })
        EXPECT_NE(form->findChild<QObject*>(QString::fromLatin1(name)), nullptr) << name;
    // ilExamList has to hold six entries.
    EXPECT_EQ(form->ilExamList.size(), 6);
    EXPECT_EQ(form->navpnlMain->Caption(), QStringLiteral("Exams"));
    EXPECT_EQ(form->ExamListView->headerItem()->text(0), QStringLiteral("Title"));
    ASSERT_EQ(form->qortbMain->ButtonCount(), 4);
    const char* links[] = { "About", "Help", "Connect", "Language: Auto" };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(form->qortbMain->GetButton(i)->Caption(), QString::fromLatin1(links[i])) << i;
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Qor Client"));
    // The title has to come from the window itself, since the application-wide display name is not
    // "Qor Client".
    EXPECT_NE(QGuiApplication::applicationDisplayName(), QStringLiteral("Qor Client"));
}

TEST_F(MainForm, UpdateMessageShowsOnceBeforeTheConnection)
{
    StoreServer(QStringLiteral("127.0.0.1"), server.Port());
    std::vector<size_t> requestsWhileOpen;
    // Records how many requests the server had received each time a box opened; a 0 means the box
    // came before any connection.
    boxes.WhileOpen = [&](const TMessageBoxRequest&) { requestsWhileOpen.push_back(server.Requests().size()); };
    // The update_success argument asks for the update message on start.
    const std::unique_ptr<TQorClientMainForm> form = Create({ QStringLiteral("update_success") });
    ShowAndActivate(*form);
    // A second show posts another activation; the checks below show that neither the message nor
    // the connection repeats.
    form->hide();
    form->show();
    QCoreApplication::sendPostedEvents(form.get(), QEvent::MetaCall);

    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Text, QStringLiteral("The program has been successfully updated to version 3.2.1."));
    // The 0xF0 mask keeps the icon part of the box flags.
    EXPECT_EQ(boxes.Requests[0].Flags & 0xF0, MB_ICONINFORMATION);
    EXPECT_EQ(requestsWhileOpen, std::vector<size_t> { 0 });
    // Exactly one exam-list request, so the window connected once.
    EXPECT_EQ(RequestTypes(), std::vector<TPacketType> { TestServerRequest::RefreshExamList });
    EXPECT_EQ(form->NetworkInteraction().ServerName(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Qor Client"));
    // Once connected, the third toolbar link reads Reconnect instead of Connect.
    EXPECT_EQ(form->qortbMain->GetButton(2)->Caption(), QStringLiteral("Reconnect"));
    EXPECT_TRUE(form->acBeginExam->isEnabled());
    // The connection leaves an exam selected; with no selection the action and its button turn off
    // together.
    form->ExamListView->clearSelection();
    EXPECT_FALSE(form->acBeginExam->isEnabled());
    EXPECT_FALSE(form->BeginExamButton->isEnabled());
}

// A shared database that is no database: the window starts on the built-in
// languages, says which file it could not read and leaves the file alone.
TEST_F(MainForm, DamagedSharedDatabaseIsReportedAndLeftAlone)
{
    const QString fileName = FDir.filePath(QStringLiteral("damaged.db"));
    // 4096 bytes: readable text padded with spaces, which SQLite does not accept as a database
    // file.
    const QByteArray bytes = QByteArray("this is not a database").leftJustified(4096, ' ');
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    {
        // Scoped, so the database and the window are gone before the file is read back below.
        TSQLiteDatabase damaged(fileName);
        TClientMainFormSetup setup = Setup();
        setup.Database = &damaged;
        // Goes through CreateQorForm with the damaged database in place of the fixture's own.
        const std::unique_ptr<TQorClientMainForm> form = CreateQorForm<TQorClientMainForm>(std::move(setup));
        ShowAndActivate(*form);

        EXPECT_TRUE(form->isVisible());
        ASSERT_EQ(boxes.Requests.size(), 1u);
        EXPECT_EQ(boxes.Requests[0].Text,
            QStringLiteral("Failed to read database \"%1\" : file is not a database").arg(fileName));
        EXPECT_EQ(boxes.Requests[0].Flags, MB_ICONERROR);
        // The error box belongs to the window, so it cannot appear before the window is there.
        EXPECT_EQ(boxes.Requests[0].Owner, form.get());
        // Only the four built-in languages; the menu adds its Auto item, giving five radio items.
        EXPECT_EQ(form->LocalizationStore().SupportedLanguageCount(), 4);
        EXPECT_EQ(form->LanguageActionGroup->actions().size(), 5);
        EXPECT_EQ(showings, 1) << "the start goes on to the connection";
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Byte for byte unchanged: neither opening nor the start wrote to the damaged file.
    EXPECT_EQ(file.readAll(), bytes);
}

// Construction that fails leaves nothing of the window connected: none of
// its handlers runs while Qt takes the half-built window apart.
TEST_F(MainForm, FailedConstructionLeavesNothingConnected)
{
    bool handled = false;
    TClientMainFormSetup setup = Setup();
    // Runs during construction: finds the half-built window among the top-level widgets, connects
    // a handler to acBeginExam's changed signal, then throws so construction fails and the window
    // is taken apart.
    setup.SystemLanguage = [&handled]() -> QLocale::Language {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* form = qobject_cast<TQorClientMainForm*>(window))
                QObject::connect(form->acBeginExam, &QAction::changed, [&handled] { handled = true; });
        throw Exception(QStringLiteral("no system language"));
    };
    EXPECT_THROW((void)CreateQorForm<TQorClientMainForm>(std::move(setup)), Exception);
    // The handler never ran, so nothing of the window touched acBeginExam while it was being
    // destroyed.
    EXPECT_FALSE(handled);
    // The global store pointer is back to null after the failed construction.
    EXPECT_EQ(ClientLocalizationStore, nullptr);
}

TEST_F(MainForm, ConnectLoop)
{
    const int closedPort = ClosedPort();
    struct Row
    {
        const char* name;
        // The storedServer text picks which server, if any, is written to the settings before the
        // window is made.
        const char* storedServer; // "" none; "open" the test server; "closed" a port nobody listens on
        std::vector<std::optional<TConnectionChoice>> choices;
        int showings;
        int exams;
        QString storedAfter;
        bool fileWritten;
        int warnings;
        QString title;
    };
    const QString connected = QStringLiteral("Qor Client");
    const QString notConnected = QStringLiteral("Qor Client - not connected");
    // The 40 is the connecting time limit that a successful choice stores.
    const TConnectionChoice good { QStringLiteral("127.0.0.1"), int32_t(server.Port()), 40 };
    const TConnectionChoice bad { QStringLiteral("127.0.0.1"), int32_t(closedPort), 40 };
    // Trace of the last row: the first showing returns bad, the attempt fails with one warning
    // box, the second showing returns good, the window connects and lists two exams, and the
    // server, port and limit 40 are written to the settings file.
    const std::vector<Row> rows = {
        { "no stored server: the dialog at once, Cancel changes nothing", "", {}, 1, 0, QString(), false, 0, connected },
        { "stored and reachable: no dialog", "open", {}, 0, 2, QStringLiteral("127.0.0.1"), false, 0, connected },
        { "stored but unreachable: the warning, then the dialog", "closed", {}, 1, 0, QStringLiteral("127.0.0.1"),
            false, 1, notConnected },
        { "a failed attempt shows the dialog again; Cancel leaves empty lists", "", { bad }, 2, 0, QString(), false,
            1, notConnected },
        { "success stores the server", "", { bad, good }, 2, 2, QStringLiteral("127.0.0.1"), true, 1, connected },
    };
    for (const Row& row : rows) {
        // Each row starts from no settings file, so fileBefore reflects only what the row stored.
        QFile::remove(SettingsFile());
        if (QString::fromLatin1(row.storedServer) == QLatin1String("open"))
            StoreServer(QStringLiteral("127.0.0.1"), server.Port());
        if (QString::fromLatin1(row.storedServer) == QLatin1String("closed"))
            StoreServer(QStringLiteral("127.0.0.1"), closedPort);
        const bool fileBefore = QFile::exists(SettingsFile());
        // A fresh script and counter for each row; the deque is the one the scripted dialogs draw
        // from.
        choices.assign(row.choices.begin(), row.choices.end());
        showings = 0;
        boxes.Requests.clear();
        {
            const std::unique_ptr<TQorClientMainForm> form = Create();
            // Placement as loaded at start, before the resize below changes the window's bounds.
            const TMainFormPlacement placement = form->ClientSettings().MainFormPlacement();
            form->show();
            // Smaller than the stored placement, so a save of the current bounds on connecting
            // would show up as a mismatch.
            form->resize(placement.Width - 100, placement.Height - 50);
            QCoreApplication::sendPostedEvents(form.get(), QEvent::MetaCall);
            EXPECT_EQ(showings, row.showings) << row.name;
            EXPECT_EQ(form->ExamListView->topLevelItemCount(), row.exams) << row.name;
            if (row.exams == 0) {
                // A window that never connected must hold no students either.
                EXPECT_EQ(form->NetworkInteraction().CandidatesContainer().Count(), 0) << row.name;
            }
            EXPECT_EQ(form->windowTitle(), row.title) << row.name;
            EXPECT_EQ(int(boxes.Requests.size()), row.warnings) << row.name;
            // A failed attempt or Cancel writes nothing: the file exists afterwards only if it did
            // before or the connection succeeded.
            EXPECT_EQ(QFile::exists(SettingsFile()), fileBefore || row.fileWritten) << row.name;
            if (row.fileWritten) {
                TClientSettings written;
                written.LoadFromFile(SettingsFile());
                EXPECT_EQ(written.ServerHostName(), row.storedAfter) << row.name;
                EXPECT_EQ(written.ServerPort(), int32_t(server.Port())) << row.name;
                EXPECT_EQ(written.ConnectingTimeLimit(), 40) << row.name;
                EXPECT_EQ(written.RecentServers(), QStringList { QStringLiteral("127.0.0.1") }) << row.name;
                // Checked before the window is destroyed: the connection's save keeps the
                // placement loaded at start, not the resized bounds.
                EXPECT_EQ(written.MainFormPlacement(), placement) << row.name << ": the window's bounds are kept for the exit";
            }
        }
    }
}

// Both settings files too large to read: the run goes on from the defaults,
// the log names each file once though several objects read and save it, and
// neither the connection nor the exit saves over them.
TEST_F(MainForm, UnreadableSettingsFilesAreReportedOnceAndLeftAsTheyAre)
{
    // Header lines followed by kMaxSettingsFileSize semicolons, so the file is larger than the
    // limit whatever the header's length.
    const QByteArray unreadable
        = "[Application]\nServerName=stored.exams.test\n" + QByteArray(kMaxSettingsFileSize, ';');
    const QString files[] = { SettingsFile(), Registry().FileName() };
    for (const QString& fileName : files) {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(unreadable);
    }
    // With the settings unread there is no stored server, so the one scripted choice answers the
    // dialog that the start shows.
    choices.push_back(TConnectionChoice { QStringLiteral("127.0.0.1"), int32_t(server.Port()), 40 });
    TLogRecorder log;
    {
        const std::unique_ptr<TQorClientMainForm> form = Create();
        // Scoped, so the window's exit save has also run before the files are compared.
        ShowAndActivate(*form);
        EXPECT_EQ(showings, 1);
        EXPECT_EQ(form->ExamListView->topLevelItemCount(), 2);
    }
    for (const QString& fileName : files) {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll() == unreadable) << fileName.toStdString();
        // filter counts the log lines that contain the path; each file has to be named exactly
        // once.
        EXPECT_EQ(log.Lines.filter(fileName).size(), 1) << fileName.toStdString();
    }
}

TEST_F(MainForm, ConnectLoopThroughTheConnectionDialog)
{
    const QString port = QString::number(server.Port());
    const QString unreachable = QStringLiteral("Unable to connect to 127.0.0.1. Make sure that Qor Server is launched "
                                               "on the specified computer.");
    struct Typing
    {
        QString server;
        QString port;
    };
    struct Row
    {
        const char* name;
        bool storedUnreachable;
        // Each typing is entered and followed by OK; once they have run out, TDialogScript cancels
        // each further showing.
        std::vector<Typing> typings; // each then OK; Cancel once they have run out
        QStringList boxes;
        int showings;
        int exams;
        QString storedServer;
        QString title;
    };
    const QString connected = QStringLiteral("Qor Client");
    const QString notConnected = QStringLiteral("Qor Client - not connected");
    // In the last row "  LocalHost " is trimmed and lower-cased to "localhost", and the recent
    // list, which already holds "LOCALHOST", stays as it was.
    const std::vector<Row> rows = {
        { "no stored server: the dialog at once; Cancel changes nothing", false, {}, {}, 1, 0, QString(), connected },
        { "stored but unreachable: the warning, then the dialog", true, {}, { unreachable }, 1, 0,
            QStringLiteral("127.0.0.1"), notConnected },
        { "empty name: its warning, and the dialog stays", false, { { QString(), port } },
            { QStringLiteral("You must enter a server name.") }, 1, 0, QString(), connected },
        { "empty port: its warning, and no request", false, { { QStringLiteral("127.0.0.1"), QString() } },
            { QStringLiteral("You must enter a port number.") }, 1, 0, QString(), connected },
        { "port 99999: the connection warning, then the dialog again", false,
            { { QStringLiteral("127.0.0.1"), QStringLiteral("99999") } }, { unreachable }, 2, 0, QString(),
            notConnected },
        { "success: stored lower-cased, not added again to the recent servers", false,
            { { QStringLiteral("  LocalHost "), port } }, {}, 1, 2, QStringLiteral("localhost"), connected },
    };
    for (const Row& row : rows) {
        TClientSettings stored;
        if (row.storedUnreachable) {
            stored.SetServerHostName(QStringLiteral("127.0.0.1"));
            stored.SetServerPort(ClosedPort());
        }
        // RecentServers() returns a reference here, so the list is assigned in place before the
        // save.
        stored.RecentServers() = { QStringLiteral("LOCALHOST"), QStringLiteral("beta"), QStringLiteral("alpha") };
        stored.SaveToFile(SettingsFile());
        const TMainFormPlacement placement = stored.MainFormPlacement();
        server.ClearRequests();
        boxes.Requests.clear();
        TDialogScript dialogs;
        QStringList offered;
        for (const Typing& typing : row.typings)
            dialogs.Steps.push_back([&offered, typing](QDialog& dialog) {
                auto& form = static_cast<TConnectionForm&>(dialog);
                for (int i = 0; i < form.ServerComboBox->count(); ++i)
                    offered.append(form.ServerComboBox->itemText(i));
                form.ServerComboBox->setEditText(typing.server);
                form.PortEdit->setText(typing.port);
                form.OKButton->click();
                // A rejected entry leaves the form open; cancelling it at once ends this showing
                // instead of waiting for TDialogScript's three-second fallback.
                if (form.isVisible())
                    form.reject();
            });
        std::vector<int> showingsAtBox;
        // How many connection forms had shown when each box opened; for a stored, unreachable
        // server this has to be 0, the warning before the dialog.
        boxes.WhileOpen = [&](const TMessageBoxRequest&) { showingsAtBox.push_back(int(dialogs.Seen.size())); };
        TClientMainFormSetup setup = Setup();
        // The real connection form replaces the fixture's scripted dialog for this test.
        setup.ConnectionDialog = CreateConnectionFormDialog;
        const std::unique_ptr<TQorClientMainForm> form = CreateQorForm<TQorClientMainForm>(std::move(setup));
        form->show();
        form->resize(placement.Width - 100, placement.Height - 50);
        QCoreApplication::sendPostedEvents(form.get(), QEvent::MetaCall);
        // Unhooked before showingsAtBox and dialogs go out of scope at the end of the row.
        boxes.WhileOpen = nullptr;

        EXPECT_EQ(dialogs.Seen, QStringList(row.showings, QStringLiteral("TConnectionForm"))) << row.name;
        QStringList texts;
        for (const TMessageBoxRequest& box : boxes.Requests)
            texts.append(box.Text);
        EXPECT_EQ(texts, row.boxes) << row.name;
        if (row.storedUnreachable) {
            EXPECT_EQ(showingsAtBox, std::vector<int> { 0 }) << row.name;
        }
        // Only a successful connection sends a request, the exam-list refresh; failed attempts and
        // Cancel send none.
        EXPECT_EQ(int(server.Requests().size()), row.exams > 0 ? 1 : 0) << row.name;
        EXPECT_EQ(form->ExamListView->topLevelItemCount(), row.exams) << row.name;
        EXPECT_EQ(form->windowTitle(), row.title) << row.name;
        EXPECT_EQ(form->ClientSettings().ServerHostName(), row.storedServer) << row.name;
        const QStringList recent { QStringLiteral("LOCALHOST"), QStringLiteral("beta"), QStringLiteral("alpha") };
        EXPECT_EQ(form->ClientSettings().RecentServers(), recent) << row.name;
        TClientSettings written;
        written.LoadFromFile(SettingsFile());
        // The file gets the typed server only on success; otherwise it keeps what the row stored.
        EXPECT_EQ(written.ServerHostName(), row.exams > 0 ? row.storedServer : stored.ServerHostName()) << row.name;
        EXPECT_EQ(written.MainFormPlacement(), placement) << row.name;
        if (!row.typings.empty()) {
            // The combo's items come out as alpha, beta, LOCALHOST, not in the order they were
            // stored.
            EXPECT_EQ(offered, (QStringList { QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("LOCALHOST") }))
                << row.name;
        }
    }
}

TEST_F(MainForm, DoubleClickStartsBeginExamOnlyOnARow)
{
    const std::unique_ptr<TQorClientMainForm> form = Connected();
    TDialogScript dialogs;
    QWidget* viewport = form->ExamListView->viewport();
    const auto doubleClick = [viewport](const QPoint& at) {
        // A single click comes first, as in a real double-click with the mouse.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    };
    // Five pixels above the viewport's bottom, below the two exam rows: no request and no dialog.
    doubleClick(QPoint(20, viewport->height() - 5));
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(dialogs.Seen.isEmpty());

    const QRect firstRow = form->ExamListView->visualItemRect(form->ExamListView->topLevelItem(0));
    doubleClick(firstRow.center());
    // On a row, the double-click runs Begin Exam, which refreshes the list and opens the student
    // selection; TDialogScript cancels it.
    EXPECT_EQ(dialogs.Seen, QStringList { QStringLiteral("TCandidateSelectForm") });
    EXPECT_EQ(RequestTypes(), std::vector<TPacketType> { TestServerRequest::RefreshExamList });
}

TEST_F(MainForm, BeginExamStartsTheChosenExamWhereverTheRefreshPutsIt)
{
    struct Row
    {
        const char* name;
        std::function<void(TTestServer&)> change;
        QStringList dialogs;
        int rows;
    };
    const std::vector<Row> rows = {
        { "unchanged list: the teacher is asked first", [](TTestServer&) {},
            { QStringLiteral("TAdministratorPasswordForm") }, 2 },
        { "reordered list: still the chosen exam",
            [](TTestServer& s) { s.Exams()[1].Title = QStringLiteral("A guarded exam"); },
            { QStringLiteral("TAdministratorPasswordForm") }, 2 },
        { "the chosen exam is gone: nothing", [](TTestServer& s) { s.Exams().pop_back(); }, {}, 1 },
    };
    // The second demo exam is the one chosen in every row; its GUID identifies it after the
    // refresh.
    const TGUID guardedGUID = server.Exams()[1].GUID;
    const std::vector<TTestServerExam> demoExams = server.Exams();
    for (const Row& row : rows) {
        // Every row starts from the demo exams, since the rows change the server's list.
        server.Exams() = demoExams;
        const std::unique_ptr<TQorClientMainForm> form = Connected();
        TClientExamList& exams = form->NetworkInteraction().ClientExamList();
        // Selected by GUID so the check below confirms it sits in row 1 before the server's list
        // changes.
        exams.SelectListItemByGUID(guardedGUID);
        ASSERT_EQ(exams.SelectedRow(), 1) << row.name;
        // Changed after the window has its list, so only the refresh that Begin Exam makes sees
        // the change.
        row.change(server);
        TDialogScript dialogs;
        // Triggered with no TDialogScript steps, so the teacher dialog is cancelled right after it
        // shows.
        form->acBeginExam->trigger();
        QCoreApplication::processEvents();

        EXPECT_EQ(dialogs.Seen, row.dialogs) << row.name;
        EXPECT_EQ(exams.RowCount(), row.rows) << row.name;
        EXPECT_EQ(RequestTypes(), std::vector<TPacketType> { TestServerRequest::RefreshExamList }) << row.name;
        EXPECT_TRUE(boxes.Requests.empty()) << row.name;
        if (row.rows == 2) {
            // After the refresh the selection still points at the chosen exam, wherever it now
            // sits.
            EXPECT_EQ(exams.GetCurrentExamGUID(), guardedGUID) << row.name;
        }
    }
}

TEST_F(MainForm, NewStudentAskesTheTeacherFirstWhenTheServerSaysSo)
{
    for (const bool teacherFirst : { true, false }) {
        // With SetAllowAddCandidates(true) the teacher's dialog comes before the new-student form.
        server.SetAllowAddCandidates(teacherFirst);
        const std::unique_ptr<TQorClientMainForm> form = Connected();
        const int studentsBefore = form->NetworkInteraction().CandidatesContainer().Count();
        TDialogScript dialogs;
        if (teacherFirst)
            dialogs.Steps.push_back(TeacherSignsIn);
        const QString newStudent = teacherFirst ? QStringLiteral("Eve Green") : QStringLiteral("Fay Gold");
        dialogs.Steps.push_back(StudentAddsHimself(newStudent));
        std::vector<int> studentsWhenTold;
        bool newStudentListedWhenTold = false;
        // Samples the student list as the success box opens, so the checks below prove the refresh
        // ran before the box.
        boxes.WhileOpen = [&](const TMessageBoxRequest&) {
            const TCandidateContainer& students = form->NetworkInteraction().CandidatesContainer();
            studentsWhenTold.push_back(students.Count());
            newStudentListedWhenTold = students.CandidateNameExists(newStudent);
        };
        boxes.Requests.clear();
        form->acNewStudent->trigger();
        boxes.WhileOpen = nullptr;

        const QStringList expectedDialogs = teacherFirst
            ? QStringList { QStringLiteral("TAdministratorPasswordForm"), QStringLiteral("TNewCandidateForm") }
            : QStringList { QStringLiteral("TNewCandidateForm") };
        EXPECT_EQ(dialogs.Seen, expectedDialogs) << teacherFirst;
        // The add is followed by an exam-list refresh, whether or not the teacher was asked.
        EXPECT_EQ(RequestTypes(),
            (std::vector<TPacketType> { TestServerRequest::AddCandidate, TestServerRequest::RefreshExamList }))
            << teacherFirst;
        ASSERT_EQ(boxes.Requests.size(), 1u) << teacherFirst;
        EXPECT_EQ(boxes.Requests[0].Text, QStringLiteral("The new student was added successfully.")) << teacherFirst;
        // The success box carries the warning icon.
        EXPECT_EQ(boxes.Requests[0].Flags & 0xF0, MB_ICONWARNING) << teacherFirst;
        EXPECT_EQ(studentsWhenTold, std::vector<int> { studentsBefore + 1 }) << teacherFirst;
        EXPECT_TRUE(newStudentListedWhenTold) << teacherFirst;
    }
}

TEST_F(MainForm, CloseDuringAnExamGoesToTheExamWindow)
{
    const std::unique_ptr<TQorClientMainForm> form = Connected();
    bool closed = false;
    QObject::connect(form.get(), &TQorClientMainForm::Closed, [&] { closed = true; });
    // Hidden, so the close during the exam is handed to the exam window.
    form->hide();
    TExamForm examWindow;
    examWindow.show();
    // A box in front of the exam window must not take the close instead.
    QDialog box(&examWindow);
    box.show();

    boxes.Requests.clear();
    // close() is refused; the exam window asks for confirmation and the recorder answers No.
    EXPECT_FALSE(form->close());
    QCoreApplication::processEvents();
    // End's confirmation, answered No: the exam goes on.
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Flags & 0x0F, MB_YESNO);
    // The confirmation belongs to the exam window, not to the dialog in front of it.
    EXPECT_EQ(boxes.Requests[0].Owner, &examWindow);
    EXPECT_TRUE(box.isVisible());
    EXPECT_TRUE(examWindow.isVisible());
    EXPECT_FALSE(closed);

    form->show();
    // Shown again, the window closes and emits Closed.
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(closed);
}

TEST_F(MainForm, Screenshot)
{
    const QString folder = ScreenshotFolder();
    // Without QOR_SCREENSHOT_DIR the test is skipped and writes nothing.
    if (folder.isEmpty())
        GTEST_SKIP() << "QOR_SCREENSHOT_DIR is not set";
    const std::unique_ptr<TQorClientMainForm> form = Connected();
    form->resize(740, 372);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->grab().save(QDir(folder).filePath(QStringLiteral("main-window.png"))));
}

// The store's languages with a custom one whose title holds "&", which is
// the last of the list and the one the registry chose.
class LanguageMenu : public MainForm
{
protected:
    void SetUp() override
    {
        // The base SetUp comes first: the temporary folder and database have to exist before the
        // store opens them.
        MainForm::SetUp();
        const std::unique_ptr<TQorClientLocalizationStore> store = TLocalizationStore::Create<TQorClientLocalizationStore>(
            &FDatabase, Registry(), [] { return QLocale::English; });
        // LANGUAGE_TITLE holds a literal "&", and STUDENT_WAS_ADDED gets its own text, which
        // ChoosingALanguage uses to tell which language is current.
        store->AddCustomLanguage({ { QStringLiteral("LANGUAGE_TITLE=R&D"), QStringLiteral("DEFAULT_LANGUAGE=Auto"),
                                       QStringLiteral("CUSTOM_LANGUAGE_CAPTION=Custom Language..."),
                                       QStringLiteral("STUDENT_WAS_ADDED=Welcome aboard.") },
            TTextEncoding::Utf8 });
        // Saved through the registry, so every window the tests create starts in "R&D".
        store->SetCurrentLanguage(QStringLiteral("R&D"));
    }

    // Only the group's radio items; the menu's last entry, Custom Language..., is not among them.
    static QList<QAction*> RadioItems(const TQorClientMainForm& form) { return form.LanguageActionGroup->actions(); }
};

TEST_F(LanguageMenu, ChecksTheCurrentLanguageAmongAllAndShowsAmpersandsLiterally)
{
    const std::unique_ptr<TQorClientMainForm> form = Create();
    const QList<QAction*> items = RadioItems(*form);
    // Auto, the four built-in languages and the custom one.
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items.front()->text(), QStringLiteral("Auto"));
    // The "&" is doubled so the menu shows it literally instead of taking it as a mnemonic.
    EXPECT_EQ(items.back()->text(), QStringLiteral("R&&D"));
    EXPECT_TRUE(items.back()->isChecked());
    // Its data is 4 while it sits at position 5, one less than its place among the radio items.
    EXPECT_EQ(items.back()->data().toInt(), 4);
    const QList<QAction*> all = form->LanguagePopupMenu->actions();
    EXPECT_EQ(all.back()->text(), QStringLiteral("Custom Language..."));
    EXPECT_FALSE(all.back()->isCheckable());
    EXPECT_EQ(all.back()->actionGroup(), nullptr);
}

TEST_F(LanguageMenu, ChoosingALanguage)
{
    struct Row
    {
        const char* name;
        int item; // among the radio items
        int answer;
        bool missingHelper;
        QString languageAfter;
        QStringList boxes;
        int restarts;
        bool stillOpen;
    };
    const QString question = QStringLiteral("You need to restart the application to apply language settings. "
                                            "Would you like to restart it now?");
    // Trace of the last row: Auto is chosen, Yes asks for a restart, the launcher fails with the
    // error box, and the window closes with no restart counted.
    const std::vector<Row> rows = {
        { "the checked one: nothing", 5, IDYES, false, QStringLiteral("R&D"), {}, 0, true },
        { "another, No: runs on in it", 1, IDNO, false, QStringLiteral("English"), { question }, 0, true },
        { "another, Yes: restarts", 1, IDYES, false, QStringLiteral("English"), { question }, 1, false },
        { "Yes without the helper: the error, closes anyway", 0, IDYES, true, QStringLiteral("Auto"),
            { question, QStringLiteral("UNABLE_TO_RESTART") }, 0, false },
    };
    for (const Row& row : rows) {
        {
            // Puts "R&D" back in the registry before each row, since rows change the language.
            const std::unique_ptr<TQorClientLocalizationStore> store
                = TLocalizationStore::Create<TQorClientLocalizationStore>(&FDatabase, Registry());
            store->SetCurrentLanguage(QStringLiteral("R&D"));
        }
        restarts = 0;
        boxes.Requests.clear();
        // The recorder answers the restart question with this row's answer.
        boxes.Answers = { row.answer };
        TClientMainFormSetup setup = Setup();
        if (row.missingHelper)
            setup.RestartProgram = [folder = FDir.path()] { RunAppLauncher(QStringLiteral("/opt/qor client"), folder); };
        const std::unique_ptr<TQorClientMainForm> form = CreateQorForm<TQorClientMainForm>(std::move(setup));
        form->show();
        bool closed = false;
        QObject::connect(form.get(), &TQorClientMainForm::Closed, [&] { closed = true; });
        RadioItems(*form).at(row.item)->trigger();

        EXPECT_EQ(form->LocalizationStore().GetCurrentLanguageTitle(), row.languageAfter) << row.name;
        ASSERT_EQ(boxes.Requests.size(), size_t(row.boxes.size())) << row.name;
        if (!row.boxes.isEmpty()) {
            EXPECT_EQ(boxes.Requests[0].Text, row.boxes[0]) << row.name;
        }
        if (row.boxes.size() > 1) {
            // Only the start of the error text is compared.
            EXPECT_TRUE(boxes.Requests[1].Text.startsWith(QStringLiteral("Qor Client cannot restart itself")))
                << row.name;
        }
        EXPECT_EQ(restarts, row.restarts) << row.name;
        EXPECT_EQ(closed, !row.stillOpen) << row.name;
        EXPECT_EQ(form->isVisible(), row.stillOpen) << row.name;
        const QList<QAction*> items = RadioItems(*form);
        // Exactly the chosen item is checked, also after No or a failed restart.
        for (int i = 0; i < items.size(); ++i)
            EXPECT_EQ(items[i]->isChecked(), i == row.item) << row.name << " item " << i;
        // The custom text shows only while "R&D" is current; every other row falls back to the
        // built-in text.
        EXPECT_EQ(LocalizedString(QStringLiteral("STUDENT_WAS_ADDED")),
            row.languageAfter == QLatin1String("R&D") ? QStringLiteral("Welcome aboard.")
                                                     : QStringLiteral("The new student was added successfully."))
            << row.name;
    }
}

TEST_F(LanguageMenu, QtsOwnTextsFollowTheChosenLanguage)
{
    // The rows below can only pass with Qt's own translation files installed.
    ASSERT_TRUE(QtTranslationsInstalled());
    const std::unique_ptr<TQorClientMainForm> form = Create();
    form->show();
    const QString english = QStringLiteral("Print | &Print | Cancel | &Options >>");
    // At start the custom language is current and Qt's own texts are English.
    EXPECT_EQ(PrintDialogTexts(), english) << "the imported language at start";
    EXPECT_EQ(LineEditMenuTexts().value(0), QStringLiteral("&Undo")) << "the imported language at start";
    struct Row
    {
        const char* name;
        int item; // among the radio items
        QString undo;
        QString cut;
        QString printDialog;
    };
    const Row rows[] = {
        { "German", 2, QStringLiteral("&R\u00FCckg\u00E4ngig"), QStringLiteral("&Ausschneiden"),
            QStringLiteral("Drucken | &Drucken | Abbrechen | &Einstellungen >>") },
        { "Russian after German", 4,
            QStringLiteral("&\u041E\u0442\u043C\u0435\u043D\u0438\u0442\u044C \u0434\u0435\u0439\u0441\u0442\u0432\u0438\u0435"),
            QStringLiteral("&\u0412\u044B\u0440\u0435\u0437\u0430\u0442\u044C"),
            QStringLiteral("\u041F\u0435\u0447\u0430\u0442\u044C | &\u041F\u0435\u0447\u0430\u0442\u044C | "
                           "\u041E\u0442\u043C\u0435\u043D\u0430 | &\u041F\u0430\u0440\u0430\u043C\u0435\u0442\u0440\u044B >>") },
        { "back to English", 1, QStringLiteral("&Undo"), QStringLiteral("Cu&t"), english },
    };
    for (const Row& row : rows) {
        // Answering No keeps the window, yet the chosen language applies at once.
        boxes.Answers = { IDNO };
        RadioItems(*form).at(row.item)->trigger();
        ASSERT_TRUE(form->isVisible()) << row.name;
        const QStringList menu = LineEditMenuTexts();
        EXPECT_EQ(menu.value(0), row.undo) << row.name;
        // Item 2 of the line-edit menu is Cut.
        EXPECT_EQ(menu.value(2), row.cut) << row.name;
        EXPECT_EQ(PrintDialogTexts(), row.printDialog) << row.name;
    }
}

TEST_F(LanguageMenu, AnotherLanguageAnsweredNoTurnsTheWindowAndItsBoxesToIt)
{
    const struct
    {
        const char* name;
        bool reachable;
        QString connectLink;
        QString title;
    } rows[] = {
        { "not connected", false, QStringLiteral("Verbinden"), QStringLiteral("Qor Client - nicht verbunden") },
        { "connected", true, QStringLiteral("Erneut verbinden"), QStringLiteral("Qor Client") },
    };
    for (const auto& row : rows) {
        {
            const std::unique_ptr<TQorClientLocalizationStore> store
                = TLocalizationStore::Create<TQorClientLocalizationStore>(&FDatabase, Registry());
            store->SetCurrentLanguage(QStringLiteral("R&D"));
        }
        StoreServer(QStringLiteral("127.0.0.1"), row.reachable ? server.Port() : ClosedPort());
        const std::unique_ptr<TQorClientMainForm> form = Create();
        // Activated, so the connection has succeeded or failed before the language changes.
        ShowAndActivate(*form);
        boxes.Requests.clear();
        boxes.Answers = { IDNO };

        RadioItems(*form).at(2)->trigger();

        ASSERT_EQ(boxes.Requests.size(), 1u) << row.name;
        EXPECT_TRUE(boxes.Requests[0].Text.startsWith(QStringLiteral("Die Spracheinstellungen"))) << row.name;
        // The restart question already uses the new language for its own buttons.
        EXPECT_EQ(boxes.Requests[0].YesText, QStringLiteral("&Ja")) << row.name;
        EXPECT_EQ(boxes.Requests[0].NoText, QStringLiteral("&Nein")) << row.name;
        EXPECT_TRUE(form->isVisible()) << row.name;
        // The action and its button both take the new caption.
        EXPECT_EQ(form->acBeginExam->text(), QStringLiteral("Prüfung &beginnen...")) << row.name;
        EXPECT_EQ(form->BeginExamButton->text(), form->acBeginExam->text()) << row.name;
        EXPECT_EQ(form->navpnlMain->Caption(), QStringLiteral("Prüfungen")) << row.name;
        EXPECT_EQ(form->ExamListView->headerItem()->text(0), QStringLiteral("Titel")) << row.name;
        ASSERT_EQ(form->qortbMain->ButtonCount(), 4) << row.name;
        const QString links[] = { QStringLiteral("Info"), QStringLiteral("Hilfe"), row.connectLink,
            QStringLiteral("Sprache: Deutsch") };
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(form->qortbMain->GetButton(i)->Caption(), links[i]) << row.name << " link " << i;
        // Only the disconnected title changes with the language; the connected one stays "Qor
        // Client".
        EXPECT_EQ(form->windowTitle(), row.title) << row.name;
        EXPECT_EQ(form->LanguagePopupMenu->actions().back()->text(), QStringLiteral("Benutzerdefinierte Sprache..."))
            << row.name;
        EXPECT_TRUE(RadioItems(*form).at(2)->isChecked()) << row.name;
        // After the switch the buttons are measured again, so the German captions fit.
        ExpectExamButtonsFit(*form, std::string(row.name) + ": the buttons fit the new captions");
    }
}

TEST_F(LanguageMenu, ShutDownWritesTheSettingsAndThenTheLanguageChoice)
{
    {
        // The examhost:2500 argument supplies the server, which the exit writes to the settings
        // file.
        const std::unique_ptr<TQorClientMainForm> form = Create({ QStringLiteral("examhost:2500") });
        form->show();
        form->resize(700, 350);
        QCoreApplication::processEvents();
        // English, answered No by the recorder's default, so the window stays open until the scope
        // ends.
        RadioItems(*form).at(1)->trigger();
        EXPECT_TRUE(form->isVisible());
    }
    // Read after the window is destroyed, so this is what the exit wrote.
    TClientSettings written;
    written.LoadFromFile(SettingsFile());
    EXPECT_EQ(written.ServerHostName(), QStringLiteral("examhost"));
    EXPECT_EQ(written.ServerPort(), 2500);
    EXPECT_EQ(written.MainFormPlacement().Width, 700);
    const std::unique_ptr<TQorClientLocalizationStore> store
        = TLocalizationStore::Create<TQorClientLocalizationStore>(&FDatabase, Registry());
    // A new store reads back the registry's choice, English from the menu.
    EXPECT_EQ(store->GetCurrentLanguageTitle(), QStringLiteral("English"));
    // The global store pointer is null again once the window is gone.
    EXPECT_EQ(ClientLocalizationStore, nullptr);
}

} // namespace
