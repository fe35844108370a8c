#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorGlobal.h"
#include "foundation/QorMessageDialog.h"
#include "foundation/QorUIStateForm.h"
#include "platform/Exceptions.h"
#include "platform/SQLiteDatabase.h"
#include "platform/WindowPlacement.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(MessageBoxes, CaptionFlagsAndOwner)
{
    TMessageBoxRecorder recorder;
    QWidget form;
    auto* control = new QWidget(&form);
    struct Row { const char* name; std::function<int()> show; QString caption; uint32_t flags; QWidget* owner; int answer; };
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
        ASSERT_FALSE(recorder.Requests.empty());
        const TMessageBoxRequest& request = recorder.Requests.back();
        EXPECT_EQ(request.Caption, row.caption) << row.name;
        EXPECT_EQ(request.Flags, row.flags) << row.name;
        EXPECT_EQ(request.Owner, row.owner) << row.name;
        EXPECT_EQ(request.Text, QStringLiteral("t")) << row.name;
    }
    recorder.Answers = { IDYES };
    EXPECT_EQ(ShowQuestion(&form, QStringLiteral("Sure?")), IDYES);
}

TEST(MessageBoxes, WithoutOwnerTheMainWindowOwnsTheBox)
{
    TMessageBoxRecorder recorder;
    ShowErrorWnd(nullptr, QStringLiteral("nobody"));
    EXPECT_EQ(recorder.Requests.back().Owner, nullptr);
    QMainWindow mainWindow;
    ShowErrorWnd(nullptr, QStringLiteral("main"));
    EXPECT_EQ(recorder.Requests.back().Owner, &mainWindow);
}

TEST(MessageBoxes, ErrorsAtTheHandlerBoundaryBecomeErrorBoxes)
{
    TMessageBoxRecorder recorder;
    QWidget form;
    CatchAndShowError(&form, [] { throw EReadError(); });
    CatchAndShowError(&form, [] { throw std::runtime_error("plain"); });
    CatchAndShowError(&form, [] {});
    ASSERT_EQ(recorder.Requests.size(), 2u);
    EXPECT_EQ(recorder.Requests[0].Text, QStringLiteral("Stream read error"));
    EXPECT_EQ(recorder.Requests[0].Flags, MB_ICONERROR);
    EXPECT_EQ(recorder.Requests[1].Text, QStringLiteral("plain"));
}

TEST(MessageBoxes, RealBoxIsCentredOnItsOwner)
{
    QWidget owner;
    owner.setGeometry(40, 60, 500, 400);
    owner.show();
    QTimer::singleShot(0, [&owner] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->frameGeometry().topLeft(),
                  CenteredDialogPosition(owner.frameGeometry(), box->frameGeometry().size()));
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Qor Client"));
        box->done(QMessageBox::Yes);
    });
    EXPECT_EQ(ShowQuestion(&owner, QStringLiteral("Centred?")), IDYES);
}

TEST(KeyboardCues, TransitionsByWindowKind)
{
    const TKeyboardCues none {};
    const TKeyboardCues focus { true, false };
    const TKeyboardCues both { true, true };
    struct Row { TFormKind kind; TKeyboardCues from; TCueTrigger trigger; TKeyboardCues to; };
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
    EXPECT_EQ(KeyboardCuesOf(&dialog), TKeyboardCues {});
    QTest::keyClick(&dialog, Qt::Key_Down);
    EXPECT_EQ(KeyboardCuesOf(&dialog), (TKeyboardCues { true, false }));
    EXPECT_TRUE(dialog.testAttribute(Qt::WA_KeyboardFocusChange));

    const TKeyboardCueStyle style;
    EXPECT_FALSE(style.styleHint(QStyle::SH_UnderlineShortcut, nullptr, dialogLabel));
    QTest::keyClick(&dialog, Qt::Key_Alt);
    EXPECT_TRUE(style.styleHint(QStyle::SH_UnderlineShortcut, nullptr, dialogLabel));

    TUIStateMainForm mainForm;
    mainForm.show();
    QTest::keyClick(&mainForm, Qt::Key_Right);
    EXPECT_EQ(KeyboardCuesOf(&mainForm), TKeyboardCues {});
    QTest::keyClick(&mainForm, Qt::Key_Tab);
    EXPECT_EQ(KeyboardCuesOf(&mainForm), (TKeyboardCues { true, false }));
    // A key pressed in another window leaves this one alone.
    EXPECT_EQ(KeyboardCuesOf(&dialog), (TKeyboardCues { true, true }));
}

TEST(BaseForms, TakeTheSystemMessageFont)
{
    TUIStateForm dialog;
    TUIStateMainForm mainForm;
    EXPECT_EQ(dialog.font(), QApplication::font("QMessageBox"));
    EXPECT_EQ(mainForm.font(), QApplication::font("QMessageBox"));
}

class TSampleQorForm : public TQorUIStateForm
{
public:
    TSampleQorForm()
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

    const std::unique_ptr<TSampleQorForm> form = CreateQorForm<TSampleQorForm>();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Sample caption"));
    EXPECT_EQ(form->FLabel->text(), QStringLiteral("from the table"));
    EXPECT_EQ(form->FOther->text(), QStringLiteral("after: from the table"));
}

} // namespace
