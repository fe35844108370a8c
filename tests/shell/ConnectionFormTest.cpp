/*
 * Drives the connection dialog through its public widgets and setters under a client-store
 * fixture. It checks what OK accepts, how values read back, how recent servers fill the combo box,
 * how the dialog sizes and words itself per language, and how it behaves when run modally again.
 * Each test builds its own form with CreateQorForm, and warning boxes are captured in a
 * TMessageBoxRecorder so their texts and flags can be compared. Table-driven tests tag every
 * expectation with the row's name, so a failure shows which case broke.
 */
#include "shell/ConnectionFormUnit.h"
#include "shell/DialogHeader.h"
#include "tests/shell/DialogTestSupport.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

#include <gtest/gtest.h>

namespace {

const QString kRussian = QStringLiteral("\u0420\u0443\u0441\u0441\u043A\u0438\u0439");

// True when the form's focus widget is the field itself or lies inside it, so focus on the combo
// box's child line edit counts as focus on ServerComboBox; a null focus widget gives false.
bool HasFocus(const TConnectionForm& form, const QWidget* field)
{
    const QWidget* focus = form.focusWidget();
    return focus && (focus == field || field->isAncestorOf(focus));
}

// Collects item texts in index order so a whole combo list can be compared with one QStringList
// equality; an empty combo gives an empty list.
QStringList Items(const QComboBox* combo)
{
    QStringList items;
    for (int index = 0; index < combo->count(); ++index)
        items << combo->itemText(index);
    return items;
}

} // namespace

// Each row fills both fields, moves focus to Cancel and presses OK. The server name is checked
// before the port: NameBeforePort leaves both empty, yet only the name warning appears. A refused
// row leaves the form shown, records exactly one warning box and focuses the faulty field; an
// accepted row hides the form with no box.
TEST(ConnectionDialog, OkNeedsAServerNameAndAPort)
{
    TClientStoreFixture store;
    // Which field, if any, must own focus after OK is pressed.
    enum class Focus { None, Server, Port };
    // comboText is what the combo shows afterwards and serverName what ServerName() returns: "
    // MyServer " stays untrimmed in the combo but reads back as "myserver". Port() gives 80 for
    // "00080", takes 99999 as it is and gives 0 for an empty port.
    const struct {
        const char* name;
        const char* server;
        const char* port;
        bool accepted;
        const char* warning;
        Focus focus;
        const char* comboText;
        const char* serverName;
        int32_t portValue;
    } rows[] = {
        { "EmptyName", "", "2424", false, "You must enter a server name.", Focus::Server, "", "", 2424 },
        { "BlanksOnlyName", "  \t ", "2424", false, "You must enter a server name.", Focus::Server, "", "", 2424 },
        { "NameBeforePort", " ", "", false, "You must enter a server name.", Focus::Server, "", "", 0 },
        { "EmptyPort", "MyServer", "", false, "You must enter a port number.", Focus::Port, "MyServer", "myserver", 0 },
        { "TrimmedAndLowerCased", "  MyServer ", "2424", true, nullptr, Focus::None, "MyServer", "myserver", 2424 },
        { "NoRangeCheck", "host", "99999", true, nullptr, Focus::None, "host", "host", 99999 },
        { "LeadingZeros", "host", "00080", true, nullptr, Focus::None, "host", "host", 80 },
    };
    for (const auto& row : rows) {
        // A fresh recorder per row, so Requests holds only this row's boxes.
        TMessageBoxRecorder boxes;
        const auto form = CreateQorForm<TConnectionForm>();
        form->show();
        form->ServerComboBox->setEditText(QString::fromUtf8(row.server));
        form->PortEdit->setText(QString::fromUtf8(row.port));
        // Starting from Cancel means any focus on a field afterwards can only come from the OK
        // handler.
        form->CancelButton->setFocus();

        form->OKButton->click();

        EXPECT_EQ(form->isVisible(), !row.accepted) << row.name;
        EXPECT_EQ(form->result(), row.accepted ? QDialog::Accepted : QDialog::Rejected) << row.name;
        // ASSERT rather than EXPECT, so Requests[0] is never read when no box was recorded.
        ASSERT_EQ(boxes.Requests.size(), row.warning ? 1u : 0u) << row.name;
        if (row.warning) {
            EXPECT_EQ(boxes.Requests[0].Text, QString::fromUtf8(row.warning)) << row.name;
            EXPECT_EQ(boxes.Requests[0].Flags, MB_ICONWARNING) << row.name;
        }
        EXPECT_EQ(HasFocus(*form, form->ServerComboBox), row.focus == Focus::Server) << row.name;
        EXPECT_EQ(HasFocus(*form, form->PortEdit), row.focus == Focus::Port) << row.name;
        EXPECT_EQ(form->ServerComboBox->currentText(), QString::fromUtf8(row.comboText)) << row.name;
        EXPECT_EQ(form->ServerName(), QString::fromUtf8(row.serverName)) << row.name;
        EXPECT_EQ(form->Port(), row.portValue) << row.name;
    }
}

// Setters fill the widgets without the form being shown: the combo keeps " Stored " exactly, while
// ServerName() trims and lower-cases it to "stored". The time limit reads back as 25 but its edit
// and label stay hidden once the form is shown.
TEST(ConnectionDialog, FieldsTakeWhatTheSettingsHold)
{
    TClientStoreFixture store;
    const auto form = CreateQorForm<TConnectionForm>();
    form->SetServerName(QStringLiteral(" Stored "));
    form->SetPort(2424);
    form->SetConnectionTimeLimit(25);

    EXPECT_EQ(form->ServerComboBox->currentText(), QStringLiteral(" Stored "));
    EXPECT_EQ(form->ServerName(), QStringLiteral("stored"));
    EXPECT_EQ(form->PortEdit->text(), QStringLiteral("2424"));
    EXPECT_EQ(form->Port(), 2424);
    EXPECT_EQ(form->ConnectionTimeLimit(), 25);
    form->show();
    EXPECT_FALSE(form->ConnectionTimeLimitEdit->isVisible());
    EXPECT_FALSE(form->stConnTimeLimit->isVisible());
    // Invalid, not Intermediate, means a letter can never be typed into either edit; validate()
    // needs a cursor position, but its value plays no part here.
    for (QLineEdit* edit : { form->PortEdit, form->ConnectionTimeLimitEdit }) {
        QString letters = QStringLiteral("12a");
        int position = 0;
        EXPECT_EQ(edit->validator()->validate(letters, position), QValidator::Invalid)
            << edit->objectName().toStdString();
    }
    // Five characters cap the port text, so 99999 is the largest all-digit value the edit can
    // hold.
    EXPECT_EQ(form->PortEdit->maxLength(), 5);
}

// The combo lists the recent servers sorted without regard to case (Alpha before beta), while the
// text given to SetServerName survives two show and hide cycles instead of being replaced by a
// list entry. The last check shows the caller's list keeps its own order.
TEST(ConnectionDialog, OffersRecentServersSortedAndKeepsTheTypedServerAcrossShowings)
{
    TClientStoreFixture store;
    const QStringList recent
        = { QStringLiteral("zeta"), QStringLiteral("Alpha"), QStringLiteral("gamma"), QStringLiteral("beta") };
    const auto form = CreateQorForm<TConnectionForm>();
    form->SetRecentServers(&recent);
    form->SetServerName(QStringLiteral("typed.host"));

    for (int showing = 1; showing <= 2; ++showing) {
        form->show();
        EXPECT_EQ(Items(form->ServerComboBox),
            QStringList(
                { QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("gamma"), QStringLiteral("zeta") }))
            << showing;
        EXPECT_EQ(form->ServerComboBox->currentText(), QStringLiteral("typed.host")) << showing;
        form->hide();
    }
    EXPECT_EQ(recent.first(), QStringLiteral("zeta"));
}

// Per language, the title and the size after show() are compared with fixed numbers: 444 wide, 145
// tall in English and 155 in the others, with a 31-pixel caption in French. The server combo must
// fill exactly the gap between its label and the port label, 10 pixels from each.
TEST(ConnectionDialog, ShowSizesForTheLanguage)
{
    const struct {
        const char* name;
        QString language;
        int height;
        int captionHeight;
        QString title;
    } rows[] = {
        { "English", QStringLiteral("English"), 145, 28, QStringLiteral("Connect") },
        { "German", QStringLiteral("Deutsch"), 155, 28, QStringLiteral("Verbinden") },
        { "French", QStringLiteral("Francais"), 155, 31, QStringLiteral("Connexion") },
        { "Russian", kRussian, 155, 28,
            QStringLiteral("\u041F\u043E\u0434\u043A\u043B\u044E\u0447\u0435\u043D\u0438\u0435") },
    };
    for (const auto& row : rows) {
        // A fixture per row, so each language is set on a store of its own.
        TClientStoreFixture store;
        store.Store().SetCurrentLanguage(row.language);
        const auto form = CreateQorForm<TConnectionForm>();
        EXPECT_EQ(form->windowTitle(), row.title) << row.name;

        // A second showing, as after a failed attempt, must not grow it again.
        for (int showing = 1; showing <= 2; ++showing) {
            form->show();
            // A note that wraps pushes the divider, and the dialog's foot, down.
            const int noteGrowth = form->BottomLineBevel->y() - 98;
            EXPECT_EQ(form->size(), QSize(444, row.height + noteGrowth)) << row.name << showing;
            EXPECT_EQ(form->CaptionStaticText->geometry(), QRect(11, 9, 431, row.captionHeight)) << row.name << showing;
            const QRect label = form->ServerStaticText->geometry();
            const QRect combo = form->ServerComboBox->geometry();
            // Label's right edge plus a 10-pixel gap, so a longer translated label shifts the
            // combo right and narrows it.
            EXPECT_EQ(combo.left(), label.left() + label.width() + 10) << row.name << showing;
            EXPECT_EQ(combo.left() + combo.width(), form->PortStaticText->x() - 10) << row.name << showing;
            form->hide();
        }
    }
}

// With German chosen, each caption is found by its object name and must carry the translated text,
// and the buddies tie the & shortcuts to the right fields. The controls without checked text need
// only exist under their names. A final OK with an empty port shows that the warning text is
// translated too.
TEST(ConnectionDialog, IsLocalisedByComponentName)
{
    TClientStoreFixture store;
    store.Store().SetCurrentLanguage(QStringLiteral("Deutsch"));
    const auto form = CreateQorForm<TConnectionForm>();
    const struct {
        const char* name;
        QString text;
    } labels[] = {
        { "CaptionStaticText",
            QStringLiteral("Um eine Verbindung mit einem Pr\u00FCfungsserver herzustellen, m\u00FCssen Sie dessen "
                           "Netzwerknamen und Portnummer angeben.") },
        { "ServerStaticText", QStringLiteral("&Servername:") },
        { "PortStaticText", QStringLiteral("&Port:") },
        { "NoteStaticText",
            QStringLiteral("Hinweis: Es wird empfohlen, den Standardwert f\u00FCr die Portnummer zu verwenden.") },
    };
    for (const auto& label : labels) {
        const auto* widget = form->findChild<QLabel*>(QLatin1String(label.name));
        ASSERT_TRUE(widget) << label.name;
        EXPECT_EQ(widget->text(), label.text) << label.name;
    }
    EXPECT_EQ(form->ServerStaticText->buddy(), form->ServerComboBox);
    EXPECT_EQ(form->PortStaticText->buddy(), form->PortEdit);
    // OK stays the same and has no accelerator in German, while Cancel is translated with one.
    EXPECT_EQ(form->OKButton->text(), QStringLiteral("OK"));
    EXPECT_EQ(form->CancelButton->text(), QStringLiteral("&Abbrechen"));
    // Only looked up by name, so a renamed widget fails here.
    for (const char* name : { "ServerComboBox", "PortEdit", "stConnTimeLimit", "ConnectionTimeLimitEdit",
             "BottomLineBevel", "OKButton", "CancelButton" })
        EXPECT_TRUE(form->findChild<QWidget*>(QLatin1String(name))) << name;

    TMessageBoxRecorder boxes;
    form->show();
    // A server name is given so validation passes the name check and reaches the port check.
    form->ServerComboBox->setEditText(QStringLiteral("host"));
    form->PortEdit->clear();
    form->OKButton->click();
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Text, QStringLiteral("Sie m\u00FCssen eine Portnummer eingeben."));
}

// Another window is activated first so the form really becomes inactive; then the port field takes
// focus and the server text is deselected. Reactivating the form must move focus back to the
// server field and select its whole text.
TEST(ConnectionDialog, ActivationSelectsTheServerField)
{
    TClientStoreFixture store;
    const auto form = CreateQorForm<TConnectionForm>();
    form->SetServerName(QStringLiteral("stored"));
    QWidget other;
    form->show();
    other.show();
    other.activateWindow();
    // Activation changes arrive as events, so pending events are processed before isActiveWindow()
    // is checked.
    QApplication::processEvents();
    // Stops here if the window system kept the form active, so the test does not go on to report a
    // misleading focus failure.
    ASSERT_FALSE(form->isActiveWindow());
    form->PortEdit->setFocus();
    form->ServerComboBox->lineEdit()->deselect();

    form->activateWindow();
    QApplication::processEvents();

    ASSERT_TRUE(form->isActiveWindow());
    EXPECT_TRUE(HasFocus(*form, form->ServerComboBox));
    EXPECT_EQ(form->ServerComboBox->lineEdit()->selectedText(), QStringLiteral("stored"));
}

// The lambda given to WhenModal receives the dialog while exec() runs it. The first run records
// the selection made on activation, types a new host and port, and presses Return. After
// acceptance ServerName() is trimmed and lower-cased, and the untouched time limit still reads 25.
TEST(ConnectionDialog, RunsModallyAgainAfterAnAttemptAsTheUserLeftIt)
{
    TClientStoreFixture store;
    const QStringList recent = { QStringLiteral("other") };
    const auto form = CreateQorForm<TConnectionForm>();
    form->SetServerName(QStringLiteral("Stored"));
    form->SetRecentServers(&recent);
    form->SetPort(2424);
    form->SetConnectionTimeLimit(25);

    QString selectedOnActivation;
    WhenModal<TConnectionForm>([&selectedOnActivation](TConnectionForm& dialog) {
        selectedOnActivation = dialog.ServerComboBox->lineEdit()->selectedText();
        dialog.ServerComboBox->setEditText(QStringLiteral(" New.Host "));
        dialog.PortEdit->setText(QStringLiteral("2500"));
        // Enter in the server field presses the default button.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(dialog.ServerComboBox->lineEdit(), &enter);
    });
    ASSERT_EQ(form->exec(), QDialog::Accepted);
    EXPECT_EQ(selectedOnActivation, QStringLiteral("Stored"));
    EXPECT_EQ(form->ServerName(), QStringLiteral("new.host"));
    EXPECT_EQ(form->Port(), 2500);
    EXPECT_EQ(form->ConnectionTimeLimit(), 25);
    // The typed host is not added as an item; the list still equals the one passed in.
    EXPECT_EQ(Items(form->ServerComboBox), recent);

    QString shownAgain;
    WhenModal<TConnectionForm>([&shownAgain](TConnectionForm& dialog) {
        // Joined into one string so a single comparison covers both fields.
        shownAgain = dialog.ServerComboBox->currentText() + QLatin1Char(':') + dialog.PortEdit->text();
        dialog.CancelButton->click();
    });
    EXPECT_EQ(form->exec(), QDialog::Rejected);
    // The combo shows "New.Host", trimmed but keeping its case, while ServerName() gave
    // "new.host".
    EXPECT_EQ(shownAgain, QStringLiteral("New.Host:2500"));
}

// Runs only when ScreenshotFolder() names a folder. It fills the form with sample servers and a
// port, lets pending events settle and saves a grab of the dialog as connection-dialog.png.
TEST(ConnectionDialog, Screenshot)
{
    const QString folder = ScreenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "QOR_SCREENSHOT_DIR is not set";
    TClientStoreFixture store;
    const QStringList recent { QStringLiteral("testing-room-2"), QStringLiteral("exams.school.example") };
    const auto form = CreateQorForm<TConnectionForm>();
    form->SetRecentServers(&recent);
    form->SetServerName(QStringLiteral("exams.school.example"));
    form->SetPort(2424);
    form->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->grab().save(QDir(folder).filePath(QStringLiteral("connection-dialog.png"))));
}
