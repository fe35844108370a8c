/*
 * Checks the shell's windows for screen-reader and keyboard use. A parameterised suite builds each
 * window from a kDialogRows entry. It walks the window's accessible tree, requiring every operable
 * object to have a name and the row's listed names to appear. It also presses each label's
 * mnemonic and checks that focus lands on the buddy field. Two standalone tests drive the custom
 * tool bar by keys and through its accessible interface, and check that a navigation panel exposes
 * its caption as a heading.
 */
#include "foundation/QorUIStateForm.h"
#include "platform/SQLiteDatabase.h"
#include "shell/AdministratorPasswordFormUnit.h"
#include "shell/CandidateSelectFormUnit.h"
#include "shell/ChangePasswordFormUnit.h"
#include "shell/ConnectionFormUnit.h"
#include "shell/MainFormUnit.h"
#include "shell/NewCandidateFormUnit.h"
#include "shell/QorNavigator.h"
#include "tests/shell/MakeDialog.h"
#include "tests/support/AccessibleTree.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// One window under test. Make builds it from the temporary folder path and the fixture's database.
struct TDialogRow {
    const char* Name;
    std::function<std::unique_ptr<QWidget>(const QString& folder, TSQLiteDatabase& database)> Make;
    // Names a screen reader must find.
    QStringList Names;
};

// Members are built in declaration order, so Dir exists before Database places its file inside it.
// Every test gets a fresh folder, database and message-box recorder.
class ShellAccessibility : public ::testing::TestWithParam<TDialogRow> {
protected:
    TClientStoreFixture Store;
    TMessageBoxRecorder Boxes;
    QTemporaryDir Dir;
    TSQLiteDatabase Database { Dir.filePath(QStringLiteral("qorserver.db")) };
};

TEST_P(ShellAccessibility, NamesEveryField)
{
    const TDialogRow& row = GetParam();
    const std::unique_ptr<QWidget> window = row.Make(Dir.path(), Database);
    window->show();
    const std::vector<TAccessibleNode> tree = AccessibleTree(window.get());
    // An empty list means no operable object lacks a name. On failure the whole tree is printed.
    EXPECT_EQ(NamelessOperableObjects(tree), QStringList()) << DumpAccessibleTree(tree).toStdString();
    QStringList names;
    for (const TAccessibleNode& node : tree)
        names.append(node.Name);
    for (const QString& name : row.Names)
        EXPECT_TRUE(names.contains(name)) << name.toStdString() << "\n" << DumpAccessibleTree(tree).toStdString();
}

// Adapts dialogs that need neither the folder nor the database to the TDialogRow::Make signature.
template <typename T> std::unique_ptr<QWidget> Make(const QString&, TSQLiteDatabase&)
{
    return MakeDialog<T>();
}

// Rows with an empty Names list are still held to the no-nameless-objects rule.
const TDialogRow kDialogRows[] = {
    { "MainWindow",
        [](const QString& folder, TSQLiteDatabase& database) -> std::unique_ptr<QWidget> {
            // The main window gets settings and registry files inside the temporary folder, the
            // fixture's database, a fixed English system language and a restart that does nothing.
            TClientMainFormSetup setup;
            setup.SettingsFileName = folder + QStringLiteral("/client.ini");
            setup.Registry = TRegistryStore(folder + QStringLiteral("/registry.ini"));
            setup.Database = &database;
            setup.SystemLanguage = [] { return QLocale::English; };
            setup.ProgramFolder = folder;
            setup.RestartProgram = [] {};
            return CreateQorForm<TQorClientMainForm>(std::move(setup));
        },
        { QStringLiteral("About"), QStringLiteral("Help") } },
    { "ConnectionDialog", Make<TConnectionForm>, { QStringLiteral("Server name:"), QStringLiteral("Port:") } },
    { "CandidateDialog", Make<TCandidateSelectForm>, {} },
    { "TeacherDialog", Make<TAdministratorPasswordForm>, { QStringLiteral("Teacher:"), QStringLiteral("Password:") } },
    { "ChangePassword", Make<TChangePasswordForm>,
        { QStringLiteral("Old password:"), QStringLiteral("New password:"), QStringLiteral("Confirm password:") } },
    { "NewStudent", Make<TNewCandidateForm>, {} },
};

// Test names end in each row's Name, for example
// Windows/ShellAccessibility.NamesEveryField/MainWindow.
INSTANTIATE_TEST_SUITE_P(Windows, ShellAccessibility, ::testing::ValuesIn(kDialogRows),
    [](const ::testing::TestParamInfo<TDialogRow>& info) { return std::string(info.param.Name); });

// A line edit in front of the tool bar lets one Tab show that the bar takes focus as a single
// stop.
TEST(ShellKeyboard, ToolBarLinksAreReachedAndClickedWithTheKeyboard)
{
    QWidget window;
    window.resize(400, 40);
    auto* before = new QLineEdit(&window);
    auto* toolBar = new TQorToolBar(&window);
    toolBar->setGeometry(0, 10, 400, 30);
    QStringList clicked;
    const auto click = [&](TQorToolButton* button) { clicked.append(button->Caption()); };
    toolBar->AddButton(QStringLiteral("About"), true, -1, nullptr, click);
    toolBar->AddButton(QStringLiteral("Connect"), false, -1, nullptr, click);
    toolBar->AddButton(QStringLiteral("Language"), true, -1, nullptr, click);
    window.show();
    // Key events go to the focus widget of the active window, so the test waits for activation
    // before typing.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), toolBar);
    // Left to right as they stand: Connect, Language, About.
    QTest::keyClick(toolBar, Qt::Key_Space);
    // Space presses the leftmost button (Connect). Right then Return presses the next one
    // (Language). End, Right and Enter still end on About, the rightmost. Both Return and Enter
    // must press.
    QTest::keyClick(toolBar, Qt::Key_Right);
    QTest::keyClick(toolBar, Qt::Key_Return);
    QTest::keyClick(toolBar, Qt::Key_End);
    QTest::keyClick(toolBar, Qt::Key_Right);
    QTest::keyClick(toolBar, Qt::Key_Enter);
    EXPECT_EQ(clicked, (QStringList { QStringLiteral("Connect"), QStringLiteral("Language"), QStringLiteral("About") }));

    // Accessible children follow the order the buttons were added, not screen order. Child 0 is
    // About, which also has keyboard focus after the keys above. Child 1 is Connect.
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(toolBar);
    ASSERT_EQ(bar->role(), QAccessible::ToolBar);
    ASSERT_EQ(bar->childCount(), 3);
    EXPECT_EQ(bar->child(0)->role(), QAccessible::Button);
    EXPECT_EQ(bar->child(0)->text(QAccessible::Name), QStringLiteral("About"));
    EXPECT_TRUE(bar->child(0)->state().focused);
    EXPECT_EQ(bar->indexOfChild(bar->child(2)), 2);
    // The accessible press action must run the same callback as a click.
    bar->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicked.last(), QStringLiteral("Connect"));
}

// The panel's accessible group takes the caption as its name. It repeats the caption as a Heading
// child at index 0, ahead of at least one more child.
TEST(ShellKeyboard, NavigationPanelCaptionIsItsHeading)
{
    TQorNavPanel panel;
    panel.SetCaption(QStringLiteral("Available Exams"));
    // The panel owns this child through its parent, so it gives the group content after the
    // heading.
    new TQorTranspPanel(&panel);
    panel.show();
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(&panel);
    EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("Available Exams"));
    ASSERT_GE(group->childCount(), 2);
    EXPECT_EQ(group->child(0)->role(), QAccessible::Heading);
    EXPECT_EQ(group->child(0)->text(QAccessible::Name), QStringLiteral("Available Exams"));
    EXPECT_EQ(group->indexOfChild(group->child(1)), 1);
}

// In the active window, each visible label with a mnemonic must move focus to its enabled buddy
// when the mnemonic is pressed.
TEST_P(ShellAccessibility, LabelAcceleratorsMoveTheFocusToTheirFields)
{
    const std::unique_ptr<QWidget> window = GetParam().Make(Dir.path(), Database);
    // The main window's activation starts the connection: its fields are the dialogs'.
    if (!qobject_cast<QDialog*>(window.get()))
        return;
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    for (QLabel* label : window->findChildren<QLabel*>()) {
        // QKeySequence::mnemonic takes the key after an & in the label text. Labels without one,
        // and hidden labels, are skipped.
        const QKeySequence accelerator = QKeySequence::mnemonic(label->text());
        if (accelerator.isEmpty() || !label->isVisible())
            continue;
        // ASSERT stops before the buddy is dereferenced, so a missing buddy fails cleanly.
        ASSERT_NE(label->buddy(), nullptr) << label->text().toStdString();
        if (!label->buddy()->isEnabled())
            continue;
        // The sequence is sent to the window, not the label, so it reaches the label as a
        // shortcut.
        QTest::keySequence(window.get(), accelerator);
        EXPECT_EQ(QApplication::focusWidget(), label->buddy()) << label->text().toStdString();
    }
}

} // namespace
