#pragma once

#include "platform/SingleInstanceChannel.h"

#include <QString>
#include <QStringList>

class QWidget;

// Lets one instance of the program run per user. When another instance
// owns windowClassName, hands it the parameters (it ignores them) and
// returns true: the caller then ends. Otherwise this process becomes the
// owner for as long as the application object lives, and false comes back.
// A running instance that does not answer delays the caller by at most
// kPreviousInstanceTimeoutMs. When the check itself cannot be made (its
// folder or lock refused), false comes back too, so that the program runs
// without it, and channelFault, when given, says why.
bool CheckPreviousInstance(const QString& windowClassName, const QStringList& parameters,
                           const QString& channelDirectory = {}, TChannelFault* channelFault = nullptr);

constexpr int kPreviousInstanceTimeoutMs = 3000;

// Tells the user, in the program's language, that it runs without the
// single-instance check and why; the same line goes to the log.
void ShowChannelFault(QWidget* owner, const TChannelFault& fault);
