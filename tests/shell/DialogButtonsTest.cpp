/*
 * Checks, for every built-in language, six button rows across five shell dialogs: each button must
 * fit its translated caption and keep its designed height, its gap to its left neighbour and the
 * row's right-hand end. Each case builds a fresh dialog through Make, finds the buttons by object
 * name and walks the row left to right, carrying the previous button and its design rectangle
 * forward for the spacing checks. One fixture and one recorder serve every language and dialog.
 */
#include "shell/AdministratorPasswordFormUnit.h"
#include "shell/CandidateSelectFormUnit.h"
#include "shell/ChangePasswordFormUnit.h"
#include "shell/ConnectionFormUnit.h"
#include "shell/NewCandidateFormUnit.h"
#include "tests/shell/MakeDialog.h"
#include "tests/support/ButtonCaptions.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QPushButton>
#include <QRect>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// One row of buttons to check; Dialog only labels failure messages, and Make builds a new dialog
// for each language.
struct TButtonRowCase
{
    const char* Dialog;
    std::function<std::unique_ptr<QWidget>()> Make;
    // A row that ends at its last button's right edge, left to right, with
    // the places the buttons were designed in.
    std::vector<std::pair<const char*, QRect>> Row;
};

TEST(ShellDialogs, ButtonsFitTheirCaptionsInEveryLanguage)
{
    const TButtonRowCase cases[] = {
        { "Connection", MakeDialog<TConnectionForm>,
            { { "OKButton", TConnectionForm::kOKButtonRect },
                { "CancelButton", TConnectionForm::kCancelButtonRect } } },
        { "Teacher", MakeDialog<TAdministratorPasswordForm>,
            { { "OKButton", TAdministratorPasswordForm::kOKButtonRect },
                { "CancelButton", TAdministratorPasswordForm::kCancelButtonRect } } },
        { "ChangePassword", MakeDialog<TChangePasswordForm>,
            { { "OKButton", TChangePasswordForm::kOKButtonRect },
                { "CancelButton", TChangePasswordForm::kCancelButtonRect } } },
        { "Candidate", MakeDialog<TCandidateSelectForm>,
            { { "ChangePasswordButton", TCandidateSelectForm::kChangePasswordButtonRect } } },
        { "Candidate", MakeDialog<TCandidateSelectForm>,
            { { "cmdBegin", TCandidateSelectForm::kBeginButtonRect },
                { "cmdCancel", TCandidateSelectForm::kCancelButtonRect } } },
        { "NewStudent", MakeDialog<TNewCandidateForm>,
            { { "cmdAdd", TNewCandidateForm::kAddButtonRect },
                { "cmdCancel", TNewCandidateForm::kCancelButtonRect } } },
    };
    TClientStoreFixture store;
    TMessageBoxRecorder boxes;
    // The language is switched on the shared store before the dialogs are built, so each dialog is
    // made in that language.
    for (const QString& language : BuiltInLanguageTitles()) {
        store.Store().SetCurrentLanguage(language);
        for (const TButtonRowCase& row : cases) {
            const std::unique_ptr<QWidget> dialog = row.Make();
            dialog->show();
            const QPushButton* left = nullptr;
            QRect leftDesign;
            for (const auto& [name, design] : row.Row) {
                const auto* button = dialog->findChild<QPushButton*>(QLatin1String(name));
                const std::string caption = language.toStdString() + " " + row.Dialog + " " + name;
                ASSERT_NE(button, nullptr) << caption;
                EXPECT_NE(button->text(), QString()) << caption;
                // The whole width must cover the caption plus the style's margins, and the area
                // inside the margins must hold the caption itself.
                EXPECT_GE(button->width(), CaptionWidthWithMargins(*button)) << caption;
                EXPECT_GE(CaptionAreaWidth(*button), CaptionWidth(*button)) << caption;
                ExpectButtonFitsCaptions(*button, { button->text() }, caption);
                // A button may grow past its design width for a long caption but never shrink
                // below it, and its height is fixed.
                EXPECT_GE(button->width(), design.width()) << caption;
                EXPECT_EQ(button->height(), design.height()) << caption;
                if (left) {
                    // Gaps must match the design: if the design ends OK at 300 and starts Cancel
                    // at 306, the shown buttons must also be 6 apart, however wide they became.
                    EXPECT_EQ(button->x() - (left->x() + left->width()), design.x() - (leftDesign.x() + leftDesign.width()))
                        << caption;
                }
                left = button;
                leftDesign = design;
            }
            // The last button's right edge is pinned to its designed place, so wider buttons
            // extend the row leftwards. left is set here because every row lists at least one
            // button.
            EXPECT_EQ(left->x() + left->width(), leftDesign.x() + leftDesign.width()) << language.toStdString() << " "
                                                                                     << row.Dialog;
        }
    }
}

} // namespace
