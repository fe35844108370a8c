/*
 * Decides at start-up whether this process may run, through a single-instance channel, and reports
 * when the check cannot be made. CheckPreviousInstance keeps the channel only when it now owns it;
 * in the two other outcomes it deletes it before returning. ShowChannelFault turns the fault the
 * check filled in into localised text for both the log and a warning box.
 */
#include "OnlyOnceInstance.h"

#include "foundation/LocalizationUtils.h"
#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorMessageDialog.h"

#include <QCoreApplication>

#include <cstring>

bool CheckPreviousInstance(const QString& windowClassName, const QStringList& parameters,
                           const QString& channelDirectory, TChannelFault* channelFault)
{
    // Parented to the application so that it listens exactly as long as the program runs.
    auto* channel = new TSingleInstanceChannel(windowClassName, channelDirectory, QCoreApplication::instance());
    switch (channel->TryListen()) {
    case TChannelOwnership::Owned:
        // The channel stays alive under the application object and keeps listening.
        return false;
    case TChannelOwnership::Unavailable:
        // The fault is copied out before the channel that holds it is deleted.
        if (channelFault)
            *channelFault = channel->Fault();
        delete channel;
        return false;
    case TChannelOwnership::HeldByAnother:
        break;
    }
    // Whether the running instance took the message or not, this one ends.
    (void)channel->Send(parameters, kPreviousInstanceTimeoutMs);
    delete channel;
    return true;
}

void ShowChannelFault(QWidget* owner, const TChannelFault& fault)
{
    QString text;
    switch (fault.Kind) {
    case TChannelFault::None:
        // No fault means nothing is logged or shown.
        return;
    case TChannelFault::FolderUnsafe:
        text = Format(LocalizedString(QStringLiteral("SINGLE_INSTANCE_FOLDER_UNSAFE")), { fault.Path });
        break;
    case TChannelFault::LockNotOwn:
        text = Format(LocalizedString(QStringLiteral("SINGLE_INSTANCE_LOCK_NOT_OWN")), { fault.Path });
        break;
    case TChannelFault::Unusable:
        text = Format(LocalizedString(QStringLiteral("SINGLE_INSTANCE_UNUSABLE")),
            { fault.Path, QString::fromLocal8Bit(std::strerror(fault.Error)) });
        break;
    }
    qWarning("%s", qUtf8Printable(text));
    ShowWarning(owner, text);
}
