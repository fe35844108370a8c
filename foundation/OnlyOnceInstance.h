#pragma once

#include <QString>
#include <QStringList>

// Lets one instance of the program run per user. When another instance
// owns windowClassName, hands it the parameters (it ignores them) and
// returns true: the caller then ends. Otherwise this process becomes the
// owner for as long as the application object lives, and false comes back.
// A running instance that does not answer delays the caller by at most
// kPreviousInstanceTimeoutMs.
bool CheckPreviousInstance(const QString& windowClassName, const QStringList& parameters,
                           const QString& channelDirectory = {});

constexpr int kPreviousInstanceTimeoutMs = 3000;
