/*
 * Checks three shell dialogs in every built-in language. Each visible control the dialog owns
 * directly must lie inside the dialog, each label must show all of its non-empty text, and no two
 * controls may overlap. In English alone, the dialog size and the designed place of each listed
 * control are compared as well. Dialogs are rebuilt for each language after the shared store's
 * language is switched.
 */
#include "shell/AdministratorPasswordFormUnit.h"
#include "shell/ChangePasswordFormUnit.h"
#include "shell/ConnectionFormUnit.h"
#include "tests/shell/MakeDialog.h"
#include "tests/support/ButtonCaptions.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QLabel>
#include <QRect>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Failure tag made of the language, the dialog and the control's object name.
std::string Describe(const QString& language, const char* dialog, const QWidget* control)
{
    return language.toStdString() + " " + dialog + " " + control->objectName().toStdString();
}

// What a control covers; a wrapped caption, drawn from its top, only as far
// down as its lines reach.
QRect Footprint(const QWidget* control)
{
    // Any control other than a top-aligned, word-wrapping label counts with its whole geometry.
    const auto* label = qobject_cast<const QLabel*>(control);
    if (!label || !label->wordWrap() || !(label->alignment() & Qt::AlignTop))
        return control->geometry();
    // Height is the lesser of the label's height and what its text needs at its width: a 60-pixel
    // label whose lines need 32 counts as 32 tall, so a control placed in its unused lower part is
    // not an overlap.
    return QRect(label->pos(), QSize(label->width(), std::min(label->height(), label->heightForWidth(label->width()))));
}

// One dialog to check: DesignSize is its English size, and Design lists the controls whose English
// places are compared.
struct TDialogLayoutCase
{
    const char* Dialog;
    std::function<std::unique_ptr<QWidget>()> Make;
    QSize DesignSize;
    // Where each shown control was drawn; an empty size marks a caption that
    // takes the size of its text, so only its place is given. The button
    // rows take the style's measure and are checked on their own.
    std::vector<std::pair<const char*, QRect>> Design;
};

TEST(ShellDialogs, LabelsShowTheirWholeTextInEveryLanguage)
{
    const TDialogLayoutCase cases[] = {
        { "Connection", MakeDialog<TConnectionForm>, QSize(444, 145),
            { { "CaptionStaticText", QRect(11, 9, 431, 28) }, { "ServerStaticText", QRect(11, 41, 0, 0) },
                { "PortStaticText", QRect(334, 41, 0, 0) }, { "PortEdit", QRect(369, 38, 64, 21) },
                { "NoteStaticText", QRect(11, 73, 0, 0) }, { "BottomLineBevel", QRect(11, 98, 422, 2) } } },
        { "Teacher", MakeDialog<TAdministratorPasswordForm>, QSize(396, 163),
            { { "TopTextStaticText", QRect(11, 9, 371, 33) }, { "TeacherStaticText", QRect(11, 50, 66, 16) },
                { "AdminComboBox", QRect(80, 47, 305, 21) }, { "PasswordStaticText", QRect(11, 82, 66, 16) },
                { "PasswordEdit", QRect(80, 79, 305, 21) }, { "BottomLineBevel", QRect(11, 114, 374, 2) } } },
        { "ChangePassword", MakeDialog<TChangePasswordForm>, QSize(365, 155),
            { { "OldPasswordLabel", QRect(12, 17, 114, 16) }, { "OldPasswordEdit", QRect(130, 14, 222, 21) },
                { "NewPasswordLabel", QRect(12, 47, 114, 16) }, { "PasswordEdit", QRect(130, 44, 222, 21) },
                { "ConfirmPasswordLabel", QRect(12, 77, 114, 16) },
                { "ConfirmPasswordEdit", QRect(130, 74, 222, 21) } } },
    };
    TClientStoreFixture store;
    TMessageBoxRecorder boxes;
    for (const QString& language : BuiltInLanguageTitles()) {
        store.Store().SetCurrentLanguage(language);
        // The first built-in title is taken as English; only that language is held to the design
        // numbers.
        const bool english = language == BuiltInLanguageTitles().first();
        for (const TDialogLayoutCase& row : cases) {
            const std::unique_ptr<QWidget> dialog = row.Make();
            dialog->show();
            const QRect client(QPoint(0, 0), dialog->size());
            std::vector<const QWidget*> shown;
            // Only direct children are taken, so inner widgets such as a combo's line edit are not
            // checked on their own; visibility is judged relative to the dialog.
            for (const QWidget* control : dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (control->isVisibleTo(dialog.get()))
                    shown.push_back(control);
            for (const QWidget* control : shown) {
                const std::string caption = Describe(language, row.Dialog, control);
                // The whole control must lie within the dialog's client area, which starts at the
                // origin.
                EXPECT_TRUE(client.contains(control->geometry())) << caption;
                if (const auto* label = qobject_cast<const QLabel*>(control)) {
                    EXPECT_NE(label->text(), QString()) << caption;
                    // A wrapping label needs enough height for its lines at its current width; a
                    // single-line label needs its full preferred width.
                    if (label->wordWrap())
                        EXPECT_LE(label->heightForWidth(label->width()), label->height()) << caption;
                    else
                        EXPECT_GE(label->width(), label->sizeHint().width()) << caption;
                }
            }
            // Each unordered pair is compared once, using Footprint so a wrapped caption counts
            // only as far down as its text.
            for (std::size_t first = 0; first < shown.size(); ++first)
                for (std::size_t second = first + 1; second < shown.size(); ++second)
                    EXPECT_FALSE(Footprint(shown[first]).intersects(Footprint(shown[second])))
                        << Describe(language, row.Dialog, shown[first]) << " overlaps "
                        << shown[second]->objectName().toStdString();
            if (!english)
                continue;
            EXPECT_EQ(dialog->size(), row.DesignSize) << row.Dialog;
            for (const auto& [name, design] : row.Design) {
                const auto* control = dialog->findChild<QWidget*>(QLatin1String(name));
                ASSERT_NE(control, nullptr) << row.Dialog << " " << name;
                // An empty design size checks only the position, leaving a caption free to size
                // itself to its text.
                if (design.size().isEmpty())
                    EXPECT_EQ(control->pos(), design.topLeft()) << row.Dialog << " " << name;
                else
                    EXPECT_EQ(control->geometry(), design) << row.Dialog << " " << name;
            }
        }
    }
}

} // namespace
