#include "foundation/OnlyOnceInstance.h"
#include "foundation/QorMessageDialog.h"
#include "foundation/QorStartup.h"
#include "foundation/UIStateForm.h"
#include "platform/Exceptions.h"
#include "shell/MainFormUnit.h"

#include <QApplication>

#include <memory>
#include <optional>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Qor Client"));
    QApplication::setApplicationVersion(ProgramVersion());
    QApplication::setOrganizationName(QStringLiteral("Qor Testing System"));
    QApplication::setStyle(new TKeyboardCueStyle);
    // While an exam runs the main window is hidden and the exchange's status
    // window may be the only one shown; the run ends with the main window.
    QApplication::setQuitOnLastWindowClosed(false);

    const auto fail = [](const Exception& error) {
        ShowErrorWnd(nullptr, error.Message());
        return 1;
    };

    std::optional<TFoundationUnits> units;
    try {
        units.emplace();
    } catch (const Exception& error) {
        return fail(error);
    }

    // A check that cannot be made is no other instance: the program runs
    // without it and says so once its language is loaded with its window.
    TChannelFault channelFault;
    if (CheckPreviousInstance(QStringLiteral("TQorClientMainForm"), QApplication::arguments().mid(1), {}, &channelFault))
        return 0;

    std::unique_ptr<TQorClientMainForm> mainForm;
    try {
        mainForm = CreateQorForm<TQorClientMainForm>();
    } catch (const Exception& error) {
        return fail(error);
    }
    QObject::connect(mainForm.get(), &TQorClientMainForm::Closed, &application, &QCoreApplication::quit,
        Qt::QueuedConnection);
    // Told before the window opens, so that its first connection waits for the answer.
    ShowChannelFault(nullptr, channelFault);
    mainForm->show();
    return QApplication::exec();
}
