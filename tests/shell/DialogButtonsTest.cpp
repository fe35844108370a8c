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
            { { "OKButton", QRect(278, 112, 75, 23) }, { "CancelButton", QRect(358, 112, 75, 23) } } },
        { "Teacher", MakeDialog<TAdministratorPasswordForm>,
            { { "OKButton", QRect(229, 127, 75, 23) }, { "CancelButton", QRect(310, 127, 75, 23) } } },
        { "ChangePassword", MakeDialog<TChangePasswordForm>,
            { { "OKButton", QRect(196, 118, 75, 23) }, { "CancelButton", QRect(277, 118, 75, 23) } } },
        { "Candidate", MakeDialog<TCandidateSelectForm>, { { "ChangePasswordButton", QRect(225, 119, 156, 23) } } },
        { "Candidate", MakeDialog<TCandidateSelectForm>,
            { { "cmdBegin", QRect(225, 156, 75, 23) }, { "cmdCancel", QRect(306, 156, 75, 23) } } },
        { "NewStudent", MakeDialog<TNewCandidateForm>,
            { { "cmdAdd", QRect(224, 364, 75, 23) }, { "cmdCancel", QRect(304, 364, 75, 23) } } },
    };
    TClientStoreFixture store;
    TMessageBoxRecorder boxes;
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
                EXPECT_GE(button->width(), CaptionWidthWithMargins(*button)) << caption;
                EXPECT_GE(CaptionAreaWidth(*button), CaptionWidth(*button)) << caption;
                EXPECT_GE(button->width(), design.width()) << caption;
                EXPECT_EQ(button->height(), design.height()) << caption;
                if (left) {
                    EXPECT_EQ(button->x() - (left->x() + left->width()), design.x() - (leftDesign.x() + leftDesign.width()))
                        << caption;
                }
                left = button;
                leftDesign = design;
            }
            EXPECT_EQ(left->x() + left->width(), leftDesign.x() + leftDesign.width()) << language.toStdString() << " "
                                                                                     << row.Dialog;
        }
    }
}

} // namespace
