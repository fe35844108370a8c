/*
 * Supplies the default messages of the exception classes. The base keeps each message twice, once
 * as a QString and once as UTF-8 bytes that what() can point into.
 */
#include "Exceptions.h"

#include <utility>

// FUtf8 is built from FMessage, which works because FMessage is declared first and so is
// initialized first.
Exception::Exception(QString message)
    : FMessage(std::move(message))
    , FUtf8(FMessage.toUtf8())
{
}

EReadError::EReadError()
    : EStreamError(QStringLiteral("Stream read error"))
{
}

EWriteError::EWriteError()
    : EStreamError(QStringLiteral("Stream write error"))
{
}

ERangeError::ERangeError()
    : Exception(QStringLiteral("Range check error"))
{
}

EInvalidCast::EInvalidCast()
    : Exception(QStringLiteral("Invalid class typecast"))
{
}

EFCreateError EFCreateError::ForFile(const QString& fileName, const QString& reason)
{
    return EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, reason));
}
