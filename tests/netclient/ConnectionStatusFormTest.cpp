/*
 * Tests TConnectionStatusForm, built by CreateQorForm over a TClientStoreFixture: its fixed layout
 * and texts, a Cancel button that fits its caption in each built-in language, placement centred
 * over an owner, a modal run, and key handling. The key test shows that keys, including Escape and
 * a click on Cancel, are handed to OnKeyPress, and only CloseWithResult hides the form.
 */
#include "foundation/Routines.h"
#include "netclient/ConnectionStatusFormUnit.h"
#include "tests/support/ButtonCaptions.h"
#include "tests/support/ClientStoreFixture.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

class ConnectionStatusForm : public testing::Test
{
protected:
    // Declared before form, so the store exists when the form is created.
    TClientStoreFixture store;
    std::unique_ptr<TConnectionStatusForm> form = CreateQorForm<TConnectionStatusForm>();
};

TEST_F(ConnectionStatusForm, LayoutAndTexts)
{
    EXPECT_EQ(form->size(), QSize(375, 79));
    EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(form->testAttribute(Qt::WA_QuitOnClose));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Perform Exchange"));
    EXPECT_EQ(form->shpBorder->geometry(), QRect(0, 0, 375, 79));
    EXPECT_EQ(form->shpBorder->palette().color(QPalette::WindowText), QColor(128, 128, 128));
    // The label's 22 + 23 ends at 45, the top of both the bar and the button.
    EXPECT_EQ(form->lbText->geometry(), QRect(0, 22, 375, 23)) << "ends where the bar and the button begin";
    EXPECT_EQ(form->lbText->text(), QStringLiteral("Connecting..."));
    EXPECT_EQ(form->lbText->alignment(), Qt::AlignHCenter | Qt::AlignTop);
    EXPECT_EQ(form->pbDownload->geometry(), QRect(10, 45, 353, 9));
    EXPECT_TRUE(form->pbDownload->isHidden());
    EXPECT_EQ(form->CancelButton->geometry(), QRect(150, 45, 75, 23));
    EXPECT_EQ(form->CancelButton->text(), QStringLiteral("&Cancel"));
    EXPECT_FALSE(form->CancelButton->autoDefault());
}

TEST(ConnectionStatusFormCancel, FitsItsCaptionInEveryLanguageStayingCentred)
{
    TClientStoreFixture store;
    for (const QString& language : BuiltInLanguageTitles()) {
        // The form is created after the language changes, so its captions come from that language.
        store.Store().SetCurrentLanguage(language);
        const auto form = CreateQorForm<TConnectionStatusForm>();
        form->show();
        const QPushButton& button = *form->CancelButton;
        const std::string caption = language.toStdString() + " " + button.text().toStdString();
        EXPECT_NE(button.text(), QString()) << caption;
        EXPECT_GE(button.width(), CaptionWidthWithMargins(button)) << caption;
        EXPECT_GE(CaptionAreaWidth(button), CaptionWidth(button)) << caption;
        EXPECT_GE(button.width(), 75) << caption;
        // Centred with integer division of the spare width.
        EXPECT_EQ(button.x(), (form->width() - button.width()) / 2) << caption;
        EXPECT_EQ(button.geometry().top(), 45) << caption;
        EXPECT_EQ(button.height(), 23) << caption;
    }
}

TEST_F(ConnectionStatusForm, SitsOverItsOwnerWithHalvesRoundedTowardZero)
{
    const struct
    {
        const char* name;
        QRect owner;
        QPoint expected;
    } rows[] = {
        { "WideOwner", { 100, 80, 600, 400 }, { 212, 240 } },
        { "OddDifference", { 0, 0, 376, 80 }, { 0, 0 } },
        // (300 - 375) / 2 is -37, not -38.
        { "NarrowOwner", { 100, 100, 300, 40 }, { 63, 81 } },
    };
    for (const auto& row : rows) {
        QWidget owner;
        owner.setWindowFlags(Qt::FramelessWindowHint);
        owner.setGeometry(row.owner);
        form->PlaceOver(&owner);
        EXPECT_EQ(form->pos(), row.expected) << row.name;
    }
}

TEST_F(ConnectionStatusForm, RunsModallyOverTheOwnerWindowAsItsTransient)
{
    QWidget owner;
    owner.setWindowFlags(Qt::FramelessWindowHint);
    owner.setGeometry(100, 80, 600, 400);
    owner.show();
    QApplication::setActiveWindow(&owner);
    ASSERT_EQ(GetOwnerWindow(), &owner);
    QPoint shownAt;
    QWindow* transientParent = nullptr;
    QRect cancel;
    bool modal = false;
    // The zero timer fires inside ShowMyModal's event loop, records the shown state, then closes
    // with an accepted result so the call returns.
    QTimer::singleShot(0, form.get(), [&] {
        shownAt = form->pos();
        transientParent = form->windowHandle()->transientParent();
        cancel = form->CancelButton->geometry();
        modal = QApplication::activeModalWidget() == form.get();
        form->CloseWithResult(true);
    });
    EXPECT_EQ(form->ShowMyModal(QStringLiteral("Connecting to lab...")), QDialog::Accepted);
    EXPECT_EQ(form->lbText->text(), QStringLiteral("Connecting to lab..."));
    EXPECT_EQ(shownAt, QPoint(212, 240));
    EXPECT_EQ(transientParent, owner.windowHandle());
    EXPECT_GE(cancel.width(), StyleHintWidth(*form->CancelButton, form->CancelButton->text()));
    EXPECT_EQ(cancel.left(), (form->width() - cancel.width()) / 2);
    EXPECT_TRUE(modal);
    EXPECT_FALSE(form->isVisible());
    // Clears the active window so later tests do not find this owner.
    QApplication::setActiveWindow(nullptr);
}

TEST_F(ConnectionStatusForm, KeysGoToTheOwnerAndOnlyItCloses)
{
    std::vector<QChar> keys;
    // Collects every key the form passes on, with Escape as 27 and Return or Enter as 13.
    form->OnKeyPress = [&keys](QChar key) { keys.push_back(key); };
    form->show();
    form->CancelButton->setFocus();
    QTest::keyClick(form->CancelButton, Qt::Key_Escape);
    QTest::keyClick(form->CancelButton, Qt::Key_Return);
    QTest::keyClick(form.get(), Qt::Key_Enter);
    QTest::keyClick(form.get(), Qt::Key_X);
    // A click on Cancel is reported as Escape, the fifth key below, and does not close the form.
    QTest::mouseClick(form->CancelButton, Qt::LeftButton);
    form->windowHandle()->close();
    // Neither the window system's close nor close() hides the form.
    EXPECT_FALSE(form->close());
    EXPECT_EQ(keys, (std::vector<QChar> { QChar(27), QChar(13), QChar(13), QChar(u'x'), QChar(27) }));
    EXPECT_TRUE(form->isVisible());

    form->SetProgressMessage(QStringLiteral("Receiving data..."));
    EXPECT_EQ(form->lbText->text(), QStringLiteral("Receiving data..."));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Receiving data..."));
    // Setting the label directly also changes ProgressMessage and the title, so both follow the
    // label.
    form->lbText->setText(QStringLiteral("Sending request..."));
    EXPECT_EQ(form->ProgressMessage(), QStringLiteral("Sending request..."));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Sending request..."));

    form->CloseWithResult(false);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Rejected);
}

} // namespace
