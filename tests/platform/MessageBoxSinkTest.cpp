/*
 * Tests MessageBoxSink::Show against a real QMessageBox that a timer-driven probe answers. The
 * flags choose the buttons, and the answer comes back as the matching ID code. Markup in the text
 * must be shown literally, as plain text. Custom words, when given, replace the toolkit's labels
 * on the buttons shown.
 */
#include "platform/MessageBoxSink.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Answers the screen's box once it is up, after noting how it shows its text.
struct ScreenBoxProbe
{
    // The zero-delay timer runs once Show's modal loop is spinning. It captures this, so the probe
    // must outlive the Show call.
    void AnswerWhenShown(QMessageBox::StandardButton button, int passesLeft = 100)
    {
        QTimer::singleShot(0, [this, button, passesLeft] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(window);
                if (!box || !box->isVisible())
                    continue;
                textFormat = box->textFormat();
                // Both the box's setting and its inner label's format are checked, since either
                // one alone could still render markup.
                if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
                    labelFormat = label->textFormat();
                for (const QAbstractButton* shown : box->buttons())
                    buttonTexts << shown->text();
                // Clicking the standard button ends Show with that answer.
                box->button(button)->click();
                return;
            }
            // No box yet: the next pass of the loop tries again, and the
            // last one closes whatever is modal so that the test ends.
            if (passesLeft > 0)
                AnswerWhenShown(button, passesLeft - 1);
            else if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
    }

    Qt::TextFormat textFormat = Qt::AutoText;
    Qt::TextFormat labelFormat = Qt::AutoText;
    QStringList buttonTexts;
};

TEST(ScreenMessageBoxSink, ShowsTheTextAsPlainTextAndTheButtonsAsWorded)
{
    const struct
    {
        const char* name;
        uint32_t flags;
        QMessageBox::StandardButton button;
        int answer;
        QString okText;
        QString yesText;
        QString noText;
        // A warning shows only its OK button, so the yes and no words given to it never appear.
        QStringList shown; // sorted; empty: the toolkit's own words, not looked at
    } rows[] = {
        { "Warning", MB_ICONWARNING, QMessageBox::Ok, IDOK, {}, {}, {}, {} },
        { "Question", MB_YESNO | MB_ICONWARNING, QMessageBox::No, IDNO, {}, {}, {}, {} },
        { "WordedWarning", MB_ICONWARNING, QMessageBox::Ok, IDOK, QStringLiteral("&Fine"), QStringLiteral("&Ja"),
            QStringLiteral("&Nein"), { QStringLiteral("&Fine") } },
        { "WordedQuestion", MB_YESNO | MB_ICONWARNING, QMessageBox::Yes, IDYES, QStringLiteral("&Fine"),
            QStringLiteral("&Ja"), QStringLiteral("&Nein"), { QStringLiteral("&Ja"), QStringLiteral("&Nein") } },
    };
    for (const auto& row : rows) {
        ScreenBoxProbe probe;
        probe.AnswerWhenShown(row.button);
        // The text holds a tag and an entity; plain text means both must appear as written.
        const int answer = MessageBoxSink().Show({ nullptr, QStringLiteral("Qor Client"),
            QStringLiteral("Unable to connect to <b>lab</b>&amp;1."), row.flags, row.okText, row.yesText, row.noText });
        EXPECT_EQ(answer, row.answer) << row.name;
        EXPECT_EQ(probe.textFormat, Qt::PlainText) << row.name;
        EXPECT_EQ(probe.labelFormat, Qt::PlainText) << row.name;
        if (!row.shown.isEmpty()) {
            probe.buttonTexts.sort();
            EXPECT_EQ(probe.buttonTexts, row.shown) << row.name;
        }
    }
}

} // namespace
