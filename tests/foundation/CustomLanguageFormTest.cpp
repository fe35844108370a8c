/*
 * Drives TCustomLanguageForm against a real SQLite database in a temporary folder, through a
 * TQorClientLocalizationStore that the fixture also installs as the global
 * ClientLocalizationStore. The form's open and save dialogs are replaced by lambdas that record
 * their owner and return a file name preset by the test, and message boxes go to a
 * TMessageBoxRecorder that replays preset answers. Tests feed language files with Offer, click the
 * form's buttons, and then compare the list view, the custom_language table and the recorded
 * boxes. Database failures are staged through a second connection, a trigger, query_only or a held
 * exclusive lock.
 */
#include "foundation/CustomLanguageFormUnit.h"
#include "foundation/LocalizationUtils.h"
#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorGlobal.h"
#include "foundation/QorListView.h"
#include "platform/SQLiteDatabase.h"
#include "tests/support/ButtonCaptions.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// Takes the place of the desktop for "file" addresses.
class TOpenedUrls : public QObject
{
    Q_OBJECT

public:
    // Registers this object's Open slot for the file scheme, so QDesktopServices::openUrl records
    // the address instead of launching anything; the destructor unregisters it.
    TOpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    ~TOpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    QList<QUrl> Urls;

public Q_SLOTS:
    void Open(const QUrl& url) { Urls.append(url); }
};

namespace {

// Matched word for word against the form's message, wording included.
const QString kTitleExists = QStringLiteral("This language is already exist.");

// Prefixes a byte order mark, then joins the lines with CRLF and ends with one more CRLF, so
// {"A","B"} gives the mark followed by "A\r\nB\r\n".
QByteArray Utf8File(const QStringList& lines)
{
    return "\xEF\xBB\xBF" + lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}

class CustomLanguageDialog : public testing::Test
{
protected:
    // Points the global store at this fixture's store for the test's lifetime and clears it again
    // afterwards, so no form reaches a store that has already been destroyed.
    CustomLanguageDialog() { ClientLocalizationStore = FStore.get(); }
    ~CustomLanguageDialog() override { ClientLocalizationStore = nullptr; }

    // The first lambda serves the open dialog and the second the save dialog. An empty preset name
    // stands for a cancelled dialog.
    std::unique_ptr<TCustomLanguageForm> CreateForm()
    {
        auto form = CreateQorForm<TCustomLanguageForm>(nullptr, *FStore);
        form->SetFileDialogs({ [this](QWidget* owner) { return Ask(owner, FOpenFileName); },
                               [this](QWidget* owner) { return Ask(owner, FSaveFileName); } });
        return form;
    }

    QString Ask(QWidget* owner, const QString& fileName)
    {
        FDialogOwners.push_back(owner);
        return fileName;
    }

    // A failed open is only reported, not fatal, so the test still goes on with the returned name.
    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        const QString fileName = FDir.filePath(name);
        QFile file(fileName);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return fileName;
    }

    // The next file the open dialog gives.
    void Offer(const QStringList& lines)
    {
        // The counter gives every offer a fresh file name, so an earlier offered file is never
        // overwritten and stays available for byte comparison.
        FOpenFileName = WriteFile(QStringLiteral("offered%1.txt").arg(++FOffered), Utf8File(lines));
    }

    int64_t RowCount()
    {
        TSQLiteStatement count = FDatabase.Prepare(QStringLiteral("SELECT COUNT(*) FROM custom_language"));
        // Gives -1 when the count query yields no row, which no test expects.
        return count.Step() ? count.ColumnInt64(0) : -1;
    }

    // Column 0 is the title, 1 the translator and 2 the version, in list order.
    static QStringList Rows(const TCustomLanguageForm& form, int column = 0)
    {
        QStringList texts;
        for (int row = 0; row < form.LanguageListView->topLevelItemCount(); ++row)
            texts.append(form.LanguageListView->topLevelItem(row)->text(column));
        return texts;
    }

    static void Select(TCustomLanguageForm& form, const QString& title)
    {
        const QList<QTreeWidgetItem*> items = form.LanguageListView->findItems(title, Qt::MatchExactly);
        // This assertion ends only the helper, not the calling test, so a failed lookup is
        // followed by clicks on whatever is currently selected.
        ASSERT_EQ(items.size(), 1) << title.toStdString();
        form.LanguageListView->setCurrentItem(items.front());
    }

    // Member order matters: the folder must exist before the database file inside it, and the
    // database before the store that takes its address. Destruction runs in reverse, so the store
    // goes first and the folder last.
    QTemporaryDir FDir;
    TSQLiteDatabase FDatabase { FDir.filePath(QStringLiteral("qorserver.db")) };
    // Read by the store's lambda each time it needs the system language, so a test can change it
    // before creating a form.
    QLocale::Language FSystemLanguage = QLocale::English;
    std::unique_ptr<TQorClientLocalizationStore> FStore = TLocalizationStore::Create<TQorClientLocalizationStore>(
        &FDatabase, TRegistryStore(FDir.filePath(QStringLiteral("registry.ini"))), [this] { return FSystemLanguage; });
    TMessageBoxRecorder FBoxes;
    QString FOpenFileName;
    QString FSaveFileName;
    int FOffered = 0;
    std::vector<QWidget*> FDialogOwners;
};

// The four built-in languages come first in a fixed order, and the stored custom one follows them.
TEST_F(CustomLanguageDialog, ListsTheStoresLanguagesAndEnablesBySelection)
{
    FStore->AddCustomLanguage({ { QStringLiteral("LANGUAGE_TITLE=Esperanto"), QStringLiteral("LANGUAGE_INFO=Ana"),
                                  QStringLiteral("LANGUAGE_VERSION=1.0") }, TTextEncoding::Utf8 });
    const auto form = CreateForm();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Custom Languages"));
    EXPECT_EQ(form->size(), QSize(436, 216));
    EXPECT_EQ(Rows(*form), (QStringList { QStringLiteral("English"), QStringLiteral("Deutsch"),
                                          QStringLiteral("Francais"), QStringLiteral("\u0420\u0443\u0441\u0441\u043A\u0438\u0439"),
                                          QStringLiteral("Esperanto") }));
    EXPECT_EQ(Rows(*form, 1).back(), QStringLiteral("Ana"));
    EXPECT_EQ(Rows(*form, 2).back(), QStringLiteral("1.0"));
    EXPECT_EQ(form->LanguageListView->headerItem()->text(1), QStringLiteral("Translated by"));

    struct Row { const char* name; QPushButton* button; QRect geometry; QString text; bool enabledUnselected; };
    // Change, Export and Remove need a selection. OK, Add and Help are enabled without one.
    const Row rows[] = {
        { "Ok", form->OkButton, { 351, 8, 75, 23 }, QStringLiteral("&OK"), true },
        { "Add", form->AddButton1, { 351, 37, 75, 23 }, QStringLiteral("&Add..."), true },
        { "Change", form->ChangeButton1, { 351, 66, 75, 23 }, QStringLiteral("&Change..."), false },
        { "Export", form->ExportButton1, { 351, 95, 75, 23 }, QStringLiteral("&Export..."), false },
        { "Remove", form->DeleteButton, { 351, 124, 75, 23 }, QStringLiteral("&Remove"), false },
        { "Help", form->HelpButton, { 351, 185, 75, 23 }, QStringLiteral("&Help"), true },
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.button->geometry(), row.geometry) << row.name;
        EXPECT_EQ(row.button->text(), row.text) << row.name;
        EXPECT_EQ(row.button->isEnabled(), row.enabledUnselected) << row.name;
    }
    Select(*form, QStringLiteral("Deutsch"));
    for (const Row& row : rows)
        EXPECT_TRUE(row.button->isEnabled()) << row.name;
    // Clearing the selection must disable the selection-bound buttons again.
    form->LanguageListView->clearSelection();
    EXPECT_FALSE(form->ExportButton1->isEnabled());
}

TEST_F(CustomLanguageDialog, AddChangeExportAndRemoveThroughTheFileDialogs)
{
    const auto form = CreateForm();
    // The form must be shown and active for the focus check after Add to mean anything.
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

    Offer({ QStringLiteral("LANGUAGE_TITLE=Esperanto"), QStringLiteral("LANGUAGE_INFO=Ana") });
    form->AddButton1->click();
    EXPECT_EQ(Rows(*form).back(), QStringLiteral("Esperanto"));
    EXPECT_EQ(RowCount(), 1);
    EXPECT_TRUE(form->LanguageListView->hasFocus());

    Select(*form, QStringLiteral("Esperanto"));
    // The changed file adds DELETE_LANGUAGE_PROMPT, which later becomes the text of the Remove
    // confirmation box.
    Offer({ QStringLiteral("LANGUAGE_TITLE=Esperanto"), QStringLiteral("LANGUAGE_INFO=Ana kaj Ben"),
            QStringLiteral("LANGUAGE_VERSION=2"), QStringLiteral("DELETE_LANGUAGE_PROMPT=\u0108u forigi?") });
    form->ChangeButton1->click();
    EXPECT_EQ(Rows(*form, 1).back(), QStringLiteral("Ana kaj Ben"));
    EXPECT_EQ(Rows(*form, 2).back(), QStringLiteral("2"));

    FSaveFileName = FDir.filePath(QStringLiteral("exported.txt"));
    form->ExportButton1->click();
    QFile exported(FSaveFileName);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    QFile offered(FOpenFileName);
    ASSERT_TRUE(offered.open(QIODevice::ReadOnly));
    // FOpenFileName still names the file used by Change, so the export must reproduce those stored
    // bytes exactly.
    EXPECT_EQ(exported.readAll(), offered.readAll());

    FStore->SetCurrentLanguage(QStringLiteral("Esperanto"));
    // No answers are queued, so the recorder's default answer is not IDYES and the first Remove
    // keeps the row.
    form->DeleteButton->click();
    EXPECT_EQ(Rows(*form).size(), 5);
    FBoxes.Answers = { IDYES };
    form->DeleteButton->click();
    EXPECT_EQ(Rows(*form).size(), 4);
    EXPECT_EQ(RowCount(), 0);
    // Removing the current language falls back to English, and leaves no selection, so Change is
    // disabled.
    EXPECT_EQ(FStore->CurrentLanguage()->Title(), QStringLiteral("English"));
    EXPECT_FALSE(form->ChangeButton1->isEnabled());

    ASSERT_EQ(FBoxes.Requests.size(), 2u);
    for (const TMessageBoxRequest& request : FBoxes.Requests) {
        EXPECT_EQ(request.Text, QStringLiteral("\u0108u forigi?"));
        EXPECT_EQ(request.Flags, MB_YESNO | MB_ICONWARNING);
        EXPECT_EQ(request.Owner, form.get());
    }
    // Three file dialogs were opened, for Add, Change and Export, and each was owned by the form.
    EXPECT_EQ(FDialogOwners, std::vector<QWidget*>(3, form.get()));
}

TEST_F(CustomLanguageDialog, BuiltInLanguagesAreNeitherChangedNorRemovedButExported)
{
    const auto form = CreateForm();
    Select(*form, QStringLiteral("English"));
    struct Row { const char* name; QPushButton* button; QString warning; };
    const Row rows[] = {
        { "Change", form->ChangeButton1,
          QStringLiteral("You can not change this language. It is the language that the program supports formally.") },
        { "Remove", form->DeleteButton,
          QStringLiteral("You can not delete this language. It is the language that the program supports formally.") },
    };
    for (const Row& row : rows) {
        // Cleared per button, so each click must raise exactly one warning box, with no Yes/No
        // buttons.
        FBoxes.Requests.clear();
        row.button->click();
        ASSERT_EQ(FBoxes.Requests.size(), 1u) << row.name;
        EXPECT_EQ(FBoxes.Requests[0].Text, row.warning) << row.name;
        EXPECT_EQ(FBoxes.Requests[0].Flags, MB_ICONWARNING) << row.name;
    }
    // Neither refusal reached a file dialog, and no language was removed.
    EXPECT_TRUE(FDialogOwners.empty());
    EXPECT_EQ(Rows(*form).size(), 4);

    FSaveFileName = FDir.filePath(QStringLiteral("english.txt"));
    form->ExportButton1->click();
    // The exported built-in table must read back line for line as the store's own strings.
    const QStringList lines = LoadTextFile(FSaveFileName, TUtf8Detection::ByteOrderMarkOnly).Lines;
    EXPECT_EQ(lines, FStore->GetLanguage(0)->GetLanguageStrings().Lines);
    EXPECT_TRUE(lines.contains(QStringLiteral("LANGUAGE_TITLE=English")));
}

TEST_F(CustomLanguageDialog, RefusedImportsShowAnErrorBoxAndAddNoRow)
{
    // With "Two" stored, every refused import must leave 5 list rows and 1 database row.
    FStore->AddCustomLanguage({ { QStringLiteral("LANGUAGE_TITLE=Two") }, TTextEncoding::Utf8 });
    struct Row { const char* name; QStringList lines; QString text; };
    const Row rows[] = {
        { "TakenBuiltInTitle", { QStringLiteral("LANGUAGE_TITLE=English") }, kTitleExists },
        { "TakenCustomTitle", { QStringLiteral("LANGUAGE_TITLE=Two") }, kTitleExists },
        { "NoTitle", { QStringLiteral("KEY=value") }, QStringLiteral("Language title not found.") },
        { "EmptyKey", { QStringLiteral("LANGUAGE_TITLE=X"), QStringLiteral("=v") },
          QStringLiteral("Key cannot be an empty string") },
    };
    for (const Row& row : rows) {
        // A fresh form per case, so one case's failure cannot leave state for the next.
        const auto form = CreateForm();
        FBoxes.Requests.clear();
        Offer(row.lines);
        form->AddButton1->click();
        ASSERT_EQ(FBoxes.Requests.size(), 1u) << row.name;
        EXPECT_EQ(FBoxes.Requests[0].Text, row.text) << row.name;
        EXPECT_EQ(FBoxes.Requests[0].Flags, MB_ICONERROR) << row.name;
        EXPECT_EQ(FBoxes.Requests[0].Caption, QStringLiteral("Qor Client")) << row.name;
        EXPECT_EQ(FBoxes.Requests[0].Owner, form.get()) << row.name;
        EXPECT_EQ(Rows(*form).size(), 5) << row.name;
        EXPECT_EQ(RowCount(), 1) << row.name;
    }

    const auto form = CreateForm();
    FBoxes.Requests.clear();
    // An empty name means the open dialog was cancelled: no box is shown and nothing is added.
    FOpenFileName.clear();
    form->AddButton1->click();
    EXPECT_TRUE(FBoxes.Requests.empty());
    EXPECT_EQ(Rows(*form).size(), 5);
}

TEST_F(CustomLanguageDialog, FailedChangesShowAnErrorBoxAndKeepTheRow)
{
    // meanwhile runs after the form has listed "Mine" but before Change, to stage a change made
    // behind the form's back.
    struct Row { const char* name; std::function<void()> meanwhile; QStringList lines; QString text; };
    const Row rows[] = {
        { "TakenTitle", [] {}, { QStringLiteral("LANGUAGE_TITLE=English") }, kTitleExists },
        { "RowRemovedByAnotherUser",
          [this] { TSQLiteDatabase(FDatabase.FileName()).ExecSQL(QStringLiteral("DELETE FROM custom_language")); },
          { QStringLiteral("LANGUAGE_TITLE=Mine") },
          QStringLiteral("This language is no longer stored. Another user of this computer may have removed it.") },
        // Only the table name and the row id are formatted into the statement.
        { "RefusedByTheDatabase",
          [this] {
              // The trigger stays on the table, which is harmless only because this is the last
              // case.
              FDatabase.ExecSQL(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON custom_language "
                                               "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
          },
          { QStringLiteral("LANGUAGE_TITLE=Mine'; DROP TABLE custom_language; --") },
          QStringLiteral("Error executing SQL \"UPDATE custom_language SET data = ? WHERE id = 3\": refused") },
    };
    for (const Row& row : rows) {
        TCustomLanguage* language
            = FStore->AddCustomLanguage({ { QStringLiteral("LANGUAGE_TITLE=Mine") }, TTextEncoding::Utf8 });
        const auto form = CreateForm();
        FBoxes.Requests.clear();
        row.meanwhile();
        Select(*form, QStringLiteral("Mine"));
        Offer(row.lines);
        form->ChangeButton1->click();
        ASSERT_EQ(FBoxes.Requests.size(), 1u) << row.name;
        EXPECT_EQ(FBoxes.Requests[0].Text, row.text) << row.name;
        EXPECT_EQ(FBoxes.Requests[0].Flags, MB_ICONERROR) << row.name;
        EXPECT_EQ(FBoxes.Requests[0].Owner, form.get()) << row.name;
        // After any failure, both the list and the in-memory language must keep the old title.
        EXPECT_EQ(Rows(*form).back(), QStringLiteral("Mine")) << row.name;
        EXPECT_EQ(language->Title(), QStringLiteral("Mine")) << row.name;
        // Removed so the next case starts again from one freshly added "Mine".
        FStore->DeleteCustomLanguage(language);
    }
}

// A user who may read the shared database but not write it learns which
// file he may not change, whatever he tries; nothing changes.
TEST_F(CustomLanguageDialog, DatabaseTheUserMayNotWriteNamesTheFile)
{
    FStore->AddCustomLanguage({ { QStringLiteral("LANGUAGE_TITLE=Mine") }, TTextEncoding::Utf8 });
    // Root writes any file; the connection refuses writes as SQLite does
    // for a user whose connection it had to open read-only.
    FDatabase.ExecSQL(QStringLiteral("PRAGMA query_only = 1"));
    const QString error = QStringLiteral("Failed to write database \"%1\" : attempt to write a readonly database")
                              .arg(FDatabase.FileName());
    const auto form = CreateForm();
    struct Row { const char* name; QPushButton* button; };
    const Row rows[] = { { "Add", form->AddButton1 }, { "Change", form->ChangeButton1 }, { "Remove", form->DeleteButton } };
    for (const Row& row : rows) {
        FBoxes.Requests.clear();
        // IDYES is queued for every case so that Remove gets past its confirmation and reaches the
        // write.
        FBoxes.Answers = { IDYES };
        Select(*form, QStringLiteral("Mine"));
        Offer({ QStringLiteral("LANGUAGE_TITLE=Theirs") });
        row.button->click();
        ASSERT_FALSE(FBoxes.Requests.empty()) << row.name;
        // The last box is checked because Remove shows its confirmation first.
        EXPECT_EQ(FBoxes.Requests.back().Text, error) << row.name;
        EXPECT_EQ(FBoxes.Requests.back().Flags, MB_ICONERROR) << row.name;
        EXPECT_EQ(FBoxes.Requests.back().Owner, form.get()) << row.name;
        EXPECT_EQ(Rows(*form).size(), 5) << row.name;
        EXPECT_EQ(Rows(*form).back(), QStringLiteral("Mine")) << row.name;
    }
    // Nothing was written: the one stored row, and the store's fifth language, are still "Mine".
    EXPECT_EQ(RowCount(), 1);
    ASSERT_EQ(FStore->SupportedLanguageCount(), 5);
    EXPECT_EQ(FStore->GetLanguage(4)->Title(), QStringLiteral("Mine"));
}

TEST_F(CustomLanguageDialog, HostileLinesAreStoredAsABlobAndExportedByteForByte)
{
    // Quotes, SQL fragments and non-ASCII text, all of which must pass through unchanged.
    const QByteArray bytes = Utf8File({
        QStringLiteral("LANGUAGE_TITLE=Robert'); DROP TABLE custom_language; --"),
        QStringLiteral("LANGUAGE_INFO=\"quoted\" and 'single'; \u00E9l\u00E8ve"),
        QStringLiteral("DROP TABLE custom_language;"),
        QStringLiteral("KEY=\"; DELETE FROM custom_language WHERE 1; SELECT '"),
    });
    FOpenFileName = WriteFile(QStringLiteral("hostile.txt"), bytes);
    const auto form = CreateForm();
    form->AddButton1->click();
    EXPECT_TRUE(FBoxes.Requests.empty());
    EXPECT_EQ(RowCount(), 1);
    EXPECT_EQ(Rows(*form).back(), QStringLiteral("Robert'); DROP TABLE custom_language; --"));

    TSQLiteStatement stored = FDatabase.Prepare(QStringLiteral("SELECT typeof(data), data FROM custom_language"));
    ASSERT_TRUE(stored.Step());
    // The file is stored as a blob of its exact bytes, byte order mark included, not as text.
    EXPECT_EQ(stored.ColumnText(0), QStringLiteral("blob"));
    EXPECT_EQ(stored.ColumnBlob(1), bytes);

    Select(*form, Rows(*form).back());
    FSaveFileName = FDir.filePath(QStringLiteral("exported.txt"));
    form->ExportButton1->click();
    QFile exported(FSaveFileName);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    // Exporting returns the stored bytes unaltered.
    EXPECT_EQ(exported.readAll(), bytes);
}

TEST_F(CustomLanguageDialog, DatabaseLockedByAnotherConnectionShowsAnErrorAfterTheBusyTimeOut)
{
    // A 20 ms busy time-out makes the blocked write fail quickly instead of stalling the test.
    FDatabase.ExecSQL(QStringLiteral("PRAGMA busy_timeout = 20"));
    const auto form = CreateForm();
    {
        TSQLiteDatabase otherUser(FDatabase.FileName());
        // The exclusive lock is held across the click and released only after it, before the other
        // connection closes.
        otherUser.ExecSQL(QStringLiteral("BEGIN EXCLUSIVE"));
        Offer({ QStringLiteral("LANGUAGE_TITLE=Locked out") });
        form->AddButton1->click();
        otherUser.ExecSQL(QStringLiteral("ROLLBACK"));
    }
    ASSERT_EQ(FBoxes.Requests.size(), 1u);
    EXPECT_TRUE(FBoxes.Requests[0].Text.endsWith(QStringLiteral("database is locked")))
        << FBoxes.Requests[0].Text.toStdString();
    EXPECT_EQ(FBoxes.Requests[0].Flags, MB_ICONERROR);
    EXPECT_EQ(FBoxes.Requests[0].Owner, form.get());
    // The failed add leaves neither a list row, nor a store entry, nor a database row.
    EXPECT_EQ(Rows(*form).size(), 4);
    EXPECT_EQ(FStore->SupportedLanguageCount(), 4);
    EXPECT_EQ(RowCount(), 0);
}

TEST_F(CustomLanguageDialog, ButtonsWidenTogetherToTheWidestPlusFiveWhereCaptionsNeedIt)
{
    struct Row { const char* name; QLocale::Language system; QString choice; bool widened; };
    const Row rows[] = {
        { "GermanChosen", QLocale::English, QStringLiteral("Deutsch"), true },
        { "AutomaticOnAGermanSystem", QLocale::German, QStringLiteral("Auto"), true },
        // The style asks more of a captioned button than the 75 pixels designed.
        { "EnglishChosen", QLocale::German, QStringLiteral("English"),
            StyleHintWidth(QPushButton(QStringLiteral("OK")), QStringLiteral("OK")) > 75 },
        { "FrenchChosen", QLocale::English, QStringLiteral("Francais"), true },
        { "RussianChosen", QLocale::English, QStringLiteral("\u0420\u0443\u0441\u0441\u043A\u0438\u0439"), true },
    };
    for (const Row& row : rows) {
        // Both the system language and the choice are set before the form is created, since they
        // decide the captions it lays out.
        FSystemLanguage = row.system;
        FStore->SetCurrentLanguage(row.choice);
        const auto form = CreateForm();
        const QList<QPushButton*> buttons = form->findChildren<QPushButton*>();
        ASSERT_EQ(buttons.size(), 6) << row.name;
        int widest = 0;
        // The widest of all six buttons' current widths and size hints, measured before the form
        // is shown.
        for (const QPushButton* button : buttons)
            widest = std::max({ widest, button->width(), button->sizeHint().width() });
        // Widening is checked only after the form is exposed.
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get())) << row.name;
        const int width = buttons.front()->width();
        if (row.widened) {
            EXPECT_GE(width, widest + 5) << row.name;
        } else {
            EXPECT_EQ(width, 75) << row.name;
        }
        // Whatever the language, every button shares one width and stays at x 351, and its caption
        // must fit inside it.
        for (const QPushButton* button : buttons) {
            const std::string caption = std::string(row.name) + " " + button->objectName().toStdString();
            EXPECT_EQ(button->width(), width) << caption;
            EXPECT_EQ(button->x(), 351) << caption;
            EXPECT_GE(button->width(), CaptionWidthWithMargins(*button)) << caption;
            EXPECT_GE(CaptionAreaWidth(*button), CaptionWidth(*button)) << caption;
        }
        // A widened form grows with the button column. Otherwise it keeps its designed width of
        // 436.
        EXPECT_EQ(form->width(), row.widened ? width + 351 + 13 : 436) << row.name;
    }
}

TEST_F(CustomLanguageDialog, HelpOpensThePageOfTheHelpFolderWhenItIsThere)
{
    TOpenedUrls opened;
    const auto form = CreateForm();
    // The folder is given with a trailing slash and does not exist yet, so the first click must
    // open nothing.
    form->SetHelpFolder(FDir.filePath(QStringLiteral("help")) + u'/');
    form->HelpButton->click();
    EXPECT_TRUE(opened.Urls.empty());

    QDir().mkpath(FDir.filePath(QStringLiteral("help/html/client/main_window")));
    const QString page = WriteFile(QStringLiteral("help/html/client/main_window/toolbar.html"), "<html></html>");
    form->HelpButton->click();
    ASSERT_EQ(opened.Urls.size(), 1);
    EXPECT_EQ(opened.Urls[0].toLocalFile(), page);
    // The page opens at its "language" anchor, and neither click showed a message box.
    EXPECT_EQ(opened.Urls[0].fragment(), QStringLiteral("language"));
    EXPECT_TRUE(FBoxes.Requests.empty());
}

TEST_F(CustomLanguageDialog, EscapeClosesAsOk)
{
    const auto form = CreateForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Escape is sent to the list view, yet the dialog must close with Accepted rather than
    // Rejected.
    QTest::keyClick(form->LanguageListView, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Accepted);
}

void SaveShot(QWidget& window, const QString& fileName)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The short wait gives the window time to paint before it is grabbed.
    QTest::qWait(50);
    EXPECT_TRUE(window.grab().save(QDir(qEnvironmentVariable("QOR_SCREENSHOT_DIR")).filePath(fileName)));
}

TEST_F(CustomLanguageDialog, Screenshot)
{
    // Runs only when a screenshot folder is named. Otherwise it is skipped.
    if (qEnvironmentVariableIsEmpty("QOR_SCREENSHOT_DIR"))
        GTEST_SKIP() << "QOR_SCREENSHOT_DIR is not set";
    QDir().mkpath(qEnvironmentVariable("QOR_SCREENSHOT_DIR"));
    FStore->AddCustomLanguage({ { QStringLiteral("LANGUAGE_TITLE=Esperanto"),
                                  QStringLiteral("LANGUAGE_INFO=Ana Lingvisto"), QStringLiteral("LANGUAGE_VERSION=1.2") },
                                TTextEncoding::Utf8 });
    // One image per interface language, named custom-languages-english.png and
    // custom-languages-deutsch.png.
    for (const QString& choice : { QStringLiteral("English"), QStringLiteral("Deutsch") }) {
        FStore->SetCurrentLanguage(choice);
        const auto form = CreateForm();
        Select(*form, QStringLiteral("Esperanto"));
        SaveShot(*form, QStringLiteral("custom-languages-%1.png").arg(choice.toLower()));
    }
}

} // namespace

#include "CustomLanguageFormTest.moc"
