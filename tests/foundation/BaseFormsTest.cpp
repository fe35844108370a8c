/*
 * Tests the shared message-box helpers and base forms. For message boxes they check how caption,
 * flags, owner and localized button texts are chosen, and how exceptions at a handler boundary
 * become error boxes. They also cover the keyboard-cue transitions and how key presses drive them
 * in dialogs and main windows, the message font of base forms, and the localization of Qor forms
 * both when built and after a change of language. Most box tests install a TMessageBoxRecorder,
 * which records each request and answers from its Answers queue; only the centring test shows a
 * real QMessageBox. Language tests take their store from TClientStoreFixture and add custom tables
 * made of key=text lines.
 */
#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorGlobal.h"
#include "foundation/QorMessageDialog.h"
#include "foundation/QorUIStateForm.h"
#include "foundation/Routines.h"
#include "platform/Exceptions.h"
#include "platform/SQLiteDatabase.h"
#include "platform/WindowPlacement.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(MessageBoxes, CaptionFlagsAndOwner)
{
    TMessageBoxRecorder recorder;
    QWidget form;
    // The child control lets the rows check that a box requested for a control is owned by that
    // control's form, not by the control itself.
    auto* control = new QWidget(&form);
    struct Row { const char* name; std::function<int()> show; QString caption; uint32_t flags; QWidget* owner; int answer; };
    // With no queued answer, questions come back as IDNO and every other kind as IDOK. Rows
    // without a caption argument expect the default caption, and flags are compared as raw
    // numbers.
    const Row rows[] = {
        { "Question", [&] { return ShowQuestion(&form, QStringLiteral("t")); }, QStringLiteral("Qor Client"), 0x34, &form, IDNO },
        { "QuestionCaption", [&] { return ShowQuestionCaption(control, QStringLiteral("C"), QStringLiteral("t")); }, QStringLiteral("C"), 0x34, &form, IDNO },
        { "Error", [&] { return ShowError(&form, QStringLiteral("t")); }, QStringLiteral("Qor Client"), 0x10, &form, IDOK },
        { "ErrorControl", [&] { return ShowErrorControl(control, QStringLiteral("t")); }, QStringLiteral("Qor Client"), 0x10, &form, IDOK },
        { "Warning", [&] { return ShowWarning(&form, QStringLiteral("t")); }, QStringLiteral("Qor Client"), 0x30, &form, IDOK },
        { "WarningCaption", [&] { return ShowWarningCaption(control, QStringLiteral("W"), QStringLiteral("t")); }, QStringLiteral("W"), 0x30, &form, IDOK },
        { "Information", [&] { return ShowInformation(&form, QStringLiteral("t")); }, QStringLiteral("Qor Client"), 0x40, &form, IDOK },
        { "InformationCaption", [&] { return ShowInformationCaption(&form, QStringLiteral("I"), QStringLiteral("t")); }, QStringLiteral("I"), 0x40, &form, IDOK },
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.show(), row.answer) << row.name;
        // ASSERT ends the test here, so back() is never called on an empty request list.
        ASSERT_FALSE(recorder.Requests.empty());
        const TMessageBoxRequest& request = recorder.Requests.back();
        EXPECT_EQ(request.Caption, row.caption) << row.name;
        EXPECT_EQ(request.Flags, row.flags) << row.name;
        EXPECT_EQ(request.Owner, row.owner) << row.name;
        EXPECT_EQ(request.Text, QStringLiteral("t")) << row.name;
    }
    // A queued answer replaces the default reply for the next box.
    recorder.Answers = { IDYES };
    EXPECT_EQ(ShowQuestion(&form, QStringLiteral("Sure?")), IDYES);
}

TEST(MessageBoxes, WithoutOwnerTheActiveWindowThenTheActiveFormThenTheMainFormOwnsTheBox)
{
    // The enumerator order must match the owners array below, which is indexed by int(row.owner).
    enum class TOwner { Nobody, MainForm, Form, Dialog };
    struct Row { const char* name; bool registerMainForm; bool showForm; bool formStaysActive; bool hideForm;
        bool modalDialog; TOwner owner; };
    const Row rows[] = {
        { "NothingKnown", false, false, false, false, false, TOwner::Nobody },
        { "AnUnregisteredMainWindowIsNoOwner", false, true, false, true, false, TOwner::Nobody },
        { "RegisteredMainForm", true, false, false, false, false, TOwner::MainForm },
        { "ActiveWindow", true, true, true, false, false, TOwner::Form },
        { "LastActiveFormWhileInTheBackground", true, true, false, false, false, TOwner::Form },
        { "HiddenFormGivesWayToTheMainForm", true, true, false, true, false, TOwner::MainForm },
        { "ModalDialogInFront", true, true, false, false, true, TOwner::Dialog },
    };
    for (const Row& row : rows) {
        TMessageBoxRecorder recorder;
        TUIStateMainForm mainForm;
        if (row.registerMainForm)
            SetMainForm(&mainForm);
        TUIStateMainForm form;
        if (row.showForm) {
            form.show();
            QApplication::setActiveWindow(&form);
        }
        TUIStateForm dialog;
        if (row.modalDialog) {
            dialog.setModal(true);
            dialog.show();
        }
        if (!row.formStaysActive)
            QApplication::setActiveWindow(nullptr);
        // Hiding after deactivation checks that a hidden last-active form is passed over in favour
        // of the main form.
        if (row.hideForm)
            form.hide();

        // With no owner given, the helper picks one itself. Per the rows, a shown but unregistered
        // main window is not chosen, and a shown modal dialog wins over the last active form.
        ShowErrorWnd(nullptr, QStringLiteral("t"));
        QWidget* const owners[] = { nullptr, &mainForm, &form, &dialog };
        EXPECT_EQ(recorder.Requests.back().Owner, owners[int(row.owner)]) << row.name;
        // Unregistering before mainForm goes out of scope keeps later rows and tests from finding
        // a destroyed form registered.
        SetMainForm(nullptr);
    }
}

TEST(MessageBoxes, ErrorsAtTheHandlerBoundaryBecomeErrorBoxes)
{
    TMessageBoxRecorder recorder;
    QWidget form;
    // A library exception and a standard one are both shown with their message text; the callable
    // that returns normally shows nothing, hence exactly two requests.
    CatchAndShowError(&form, [] { throw EReadError(); });
    CatchAndShowError(&form, [] { throw std::runtime_error("plain"); });
    CatchAndShowError(&form, [] {});
    ASSERT_EQ(recorder.Requests.size(), 2u);
    EXPECT_EQ(recorder.Requests[0].Text, QStringLiteral("Stream read error"));
    EXPECT_EQ(recorder.Requests[0].Flags, MB_ICONERROR);
    EXPECT_EQ(recorder.Requests[1].Text, QStringLiteral("plain"));
}

TEST(MessageBoxes, ButtonsAreWordedInTheCurrentLanguage)
{
    TClientStoreFixture fixture;
    fixture.Store().AddCustomLanguage(
        { { QStringLiteral("LANGUAGE_TITLE=Sample"), QStringLiteral("NoButton=&Nope") }, TTextEncoding::Utf8 });
    TMessageBoxRecorder recorder;
    const struct
    {
        const char* language;
        QString ok, yes, no; // empty: the key is not in the table
    } rows[] = {
        { "English", QStringLiteral("&OK"), QStringLiteral("&Yes"), QStringLiteral("&No") },
        { "Deutsch", QStringLiteral("&OK"), QStringLiteral("&Ja"), QStringLiteral("&Nein") },
        { "Sample", {}, {}, QStringLiteral("&Nope") },
    };
    for (const auto& row : rows) {
        // The language change affects boxes shown afterwards. A key missing from the custom table
        // leaves that button text empty, as the Sample row expects for OK and Yes.
        fixture.Store().SetCurrentLanguage(QString::fromLatin1(row.language));
        ShowQuestion(nullptr, QStringLiteral("t"));
        ShowWarning(nullptr, QStringLiteral("t"));
        for (const TMessageBoxRequest& request : recorder.Requests) {
            EXPECT_EQ(request.OkText, row.ok) << row.language;
            EXPECT_EQ(request.YesText, row.yes) << row.language;
            EXPECT_EQ(request.NoText, row.no) << row.language;
        }
        // Clearing per row limits each language's checks to its own two boxes.
        recorder.Requests.clear();
    }
}

TEST(MessageBoxes, RealBoxIsCentredOnItsOwner)
{
    QWidget owner;
    owner.setGeometry(40, 60, 500, 400);
    owner.show();
    // The zero-delay timer fires inside the event loop the modal box runs, so it can inspect the
    // box while ShowQuestion is still blocked in it.
    QTimer::singleShot(0, [&owner] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->frameGeometry().topLeft(),
                  CenteredDialogPosition(owner.frameGeometry(), box->frameGeometry().size()));
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Qor Client"));
        // Closing with Yes lets ShowQuestion return, and the check below expects that reply as
        // IDYES.
        box->done(QMessageBox::Yes);
    });
    EXPECT_EQ(ShowQuestion(&owner, QStringLiteral("Centred?")), IDYES);
}

TEST(KeyboardCues, TransitionsByWindowKind)
{
    // The first flag is FocusVisible; Alt also sets the second flag, which the next test links to
    // the style's shortcut underlines.
    const TKeyboardCues none {};
    const TKeyboardCues focus { true, false };
    const TKeyboardCues both { true, true };
    struct Row { TFormKind kind; TKeyboardCues from; TCueTrigger trigger; TKeyboardCues to; };
    // Showing a window clears both cues in either kind, Tab shows the focus, and Alt shows both.
    // Arrows differ by kind: a dialog shows the focus, while a main window keeps whatever cues it
    // had.
    const Row rows[] = {
        { TFormKind::Dialog, both, TCueTrigger::Shown, none },
        { TFormKind::Dialog, none, TCueTrigger::Tab, focus },
        { TFormKind::Dialog, none, TCueTrigger::Arrow, focus },
        { TFormKind::Dialog, none, TCueTrigger::Alt, both },
        { TFormKind::MainWindow, both, TCueTrigger::Shown, none },
        { TFormKind::MainWindow, none, TCueTrigger::Tab, focus },
        { TFormKind::MainWindow, none, TCueTrigger::Arrow, none },
        { TFormKind::MainWindow, focus, TCueTrigger::Arrow, focus },
        { TFormKind::MainWindow, focus, TCueTrigger::Alt, both },
    };
    for (const Row& row : rows)
        EXPECT_EQ(NextKeyboardCues(row.kind, row.from, row.trigger), row.to)
            << int(row.kind) << ' ' << int(row.trigger);
}

TEST(KeyboardCues, KeysReachingAWindowShowItsCues)
{
    TUIStateForm dialog;
    auto* dialogLabel = new QLabel(QStringLiteral("&Name"), &dialog);
    dialog.show();
    // A freshly shown dialog starts with no cues.
    EXPECT_EQ(KeyboardCuesOf(&dialog), TKeyboardCues {});
    QTest::keyClick(&dialog, Qt::Key_Down);
    EXPECT_EQ(KeyboardCuesOf(&dialog), (TKeyboardCues { true, false }));
    // The focus cue is also mirrored into Qt's WA_KeyboardFocusChange attribute on the dialog.
    EXPECT_TRUE(dialog.testAttribute(Qt::WA_KeyboardFocusChange));

    const TKeyboardCueStyle style;
    // The style is asked about the label, so its answer follows the cues of the dialog that holds
    // the label: no underlines until Alt.
    EXPECT_FALSE(style.styleHint(QStyle::SH_UnderlineShortcut, nullptr, dialogLabel));
    QTest::keyClick(&dialog, Qt::Key_Alt);
    EXPECT_TRUE(style.styleHint(QStyle::SH_UnderlineShortcut, nullptr, dialogLabel));

    TUIStateMainForm mainForm;
    mainForm.show();
    // Unlike in the dialog, an arrow in a main window with no cues changes nothing.
    QTest::keyClick(&mainForm, Qt::Key_Right);
    EXPECT_EQ(KeyboardCuesOf(&mainForm), TKeyboardCues {});
    QTest::keyClick(&mainForm, Qt::Key_Tab);
    EXPECT_EQ(KeyboardCuesOf(&mainForm), (TKeyboardCues { true, false }));
    // A key pressed in another window leaves this one alone.
    EXPECT_EQ(KeyboardCuesOf(&dialog), (TKeyboardCues { true, true }));
}

TEST(KeyboardCues, ArrowsShowTheFocusOnlyWhenTheDialogMovesIt)
{
    struct Row { const char* name; std::function<QWidget*(QWidget*)> create; bool focusShown; };
    const Row rows[] = {
        { "NothingFocused", [](QWidget* parent) { return new QLabel(QStringLiteral("&Name"), parent); }, true },
        { "Button", [](QWidget* parent) { return new QPushButton(QStringLiteral("OK"), parent); }, true },
        { "CheckBox", [](QWidget* parent) { return new QCheckBox(QStringLiteral("Keep"), parent); }, true },
        { "Edit", [](QWidget* parent) { return new QLineEdit(parent); }, false },
        { "List", [](QWidget* parent) {
              auto* list = new QListWidget(parent);
              list->addItems({ QStringLiteral("a"), QStringLiteral("b") });
              return list;
          }, false },
        { "ComboBox", [](QWidget* parent) {
              auto* combo = new QComboBox(parent);
              combo->addItems({ QStringLiteral("a"), QStringLiteral("b") });
              return combo;
          }, false },
        { "SpinBox", [](QWidget* parent) { return new QSpinBox(parent); }, false },
    };
    for (const Row& row : rows) {
        TUIStateForm dialog;
        QWidget* target = row.create(&dialog);
        // A second button gives the dialog somewhere to move the focus to.
        new QPushButton(QStringLiteral("Next"), &dialog);
        dialog.show();
        // A label takes no focus, so its keys go straight to the dialog.
        if (target->focusPolicy() == Qt::NoFocus)
            target = &dialog;
        else
            target->setFocus();
        // Down is expected to show the focus only for buttons, check boxes and the dialog itself.
        // Edits, lists, combo boxes and spin boxes keep the cue off, while Tab shows it in every
        // row.
        QTest::keyClick(target, Qt::Key_Down);
        EXPECT_EQ(KeyboardCuesOf(&dialog).FocusVisible, row.focusShown) << row.name;
        QTest::keyClick(target, Qt::Key_Tab);
        EXPECT_TRUE(KeyboardCuesOf(&dialog).FocusVisible) << row.name;
    }
}

TEST(BaseForms, TakeTheSystemMessageFont)
{
    TUIStateForm dialog;
    TUIStateMainForm mainForm;
    // Both base form kinds take the font Qt registers for QMessageBox.
    EXPECT_EQ(dialog.font(), QApplication::font("QMessageBox"));
    EXPECT_EQ(mainForm.font(), QApplication::font("QMessageBox"));
}

// Object names act as localization keys: the form's name keys its caption and each label's name
// keys its text. AfterLocalize runs once a table has been applied, so it reads the label's already
// localized text.
class TSampleQorForm : public TQorUIStateForm
{
public:
    explicit TSampleQorForm(QWidget* parent = nullptr)
        : TQorUIStateForm(parent)
    {
        setObjectName(QStringLiteral("SampleForm"));
        FLabel = new QLabel(QStringLiteral("from the constructor"), this);
        FLabel->setObjectName(QStringLiteral("SampleLabel"));
        FOther = new QLabel(QStringLiteral("kept"), this);
        FOther->setObjectName(QStringLiteral("OtherLabel"));
    }

    QLabel* FLabel;
    QLabel* FOther;

protected:
    // Overwrites whatever the table gave OtherLabel, which is why the expected text is built from
    // FLabel and the table's "overwritten" never shows.
    void AfterLocalize() override { FOther->setText(QStringLiteral("after: ") + FLabel->text()); }
};

TEST(BaseForms, QorFormsAreLocalisedOnceBuiltAndThenFinishTheirTexts)
{
    TClientStoreFixture fixture;
    TQorClientLocalizationStore* store = &fixture.Store();
    store->AddCustomLanguage({ { QStringLiteral("LANGUAGE_TITLE=Sample"), QStringLiteral("SampleForm=Sample caption"),
                                 QStringLiteral("SampleLabel=from the table"), QStringLiteral("OtherLabel=overwritten") },
                               TTextEncoding::Utf8 });
    store->SetCurrentLanguage(QStringLiteral("Sample"));

    // CreateQorForm localizes after the constructor has run, so table texts replace the
    // constructor's texts and AfterLocalize sees the new ones.
    const std::unique_ptr<TSampleQorForm> form = CreateQorForm<TSampleQorForm>();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Sample caption"));
    EXPECT_EQ(form->FLabel->text(), QStringLiteral("from the table"));
    EXPECT_EQ(form->FOther->text(), QStringLiteral("after: from the table"));
}

TEST(BaseForms, OpenQorFormsFollowAChangeOfLanguage)
{
    TClientStoreFixture fixture;
    TQorClientLocalizationStore& store = fixture.Store();
    store.AddCustomLanguage({ { QStringLiteral("LANGUAGE_TITLE=Sample"), QStringLiteral("SampleForm=Sample caption"),
                                QStringLiteral("SampleLabel=from the table") },
        TTextEncoding::Utf8 });
    store.AddCustomLanguage({ { QStringLiteral("LANGUAGE_TITLE=Muster"), QStringLiteral("SampleForm=Musterfenster"),
                                QStringLiteral("SampleLabel=aus der Tabelle") },
        TTextEncoding::Utf8 });
    store.SetCurrentLanguage(QStringLiteral("Sample"));
    const std::unique_ptr<TSampleQorForm> form = CreateQorForm<TSampleQorForm>();
    form->show();
    // A window of the window hears of the change through it.
    const std::unique_ptr<TSampleQorForm> owned = CreateQorForm<TSampleQorForm>(form.get());
    // Guards the premise: the owned form must be a separate window, not a child widget.
    ASSERT_TRUE(owned->isWindow());

    store.SetCurrentLanguage(QStringLiteral("Muster"));
    // LocalizeOpenForms reapplies the now current table to the shown form and to the window it
    // owns, each again finishing with AfterLocalize.
    LocalizeOpenForms();

    for (const TSampleQorForm* window : { form.get(), owned.get() }) {
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Musterfenster"));
        EXPECT_EQ(window->FLabel->text(), QStringLiteral("aus der Tabelle"));
        EXPECT_EQ(window->FOther->text(), QStringLiteral("after: aus der Tabelle"));
    }
}

} // namespace
