#include "OnlyOnceInstance.h"

#include "platform/SingleInstanceChannel.h"

#include <QCoreApplication>

bool CheckPreviousInstance(const QString& windowClassName, const QStringList& parameters,
                           const QString& channelDirectory)
{
    // Parented to the application so that it listens exactly as long as the program runs.
    auto* channel = new TSingleInstanceChannel(windowClassName, channelDirectory, QCoreApplication::instance());
    if (channel->TryListen())
        return false;
    // Whether the running instance took the message or not, this one ends.
    (void)channel->Send(parameters, kPreviousInstanceTimeoutMs);
    delete channel;
    return true;
}
