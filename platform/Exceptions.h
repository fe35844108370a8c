#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The root of every error the program raises. The message is the text a user
// reads in the error box, so it is kept as a QString; what() serves logs.
class Exception : public std::exception
{
public:
    explicit Exception(QString message);

    const QString& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

class EStreamError : public Exception
{
public:
    using Exception::Exception;
};

// A payload or value that the stream cannot deliver in full.
class EReadError : public EStreamError
{
public:
    EReadError();
    using EStreamError::EStreamError;
};

class EWriteError : public EStreamError
{
public:
    EWriteError();
    using EStreamError::EStreamError;
};

class EFOpenError : public EStreamError
{
public:
    using EStreamError::EStreamError;
};

class EFCreateError : public EStreamError
{
public:
    using EStreamError::EStreamError;
    // The error of a file that cannot be made, with the system's reason.
    static EFCreateError ForFile(const QString& fileName, const QString& reason);
};

class ERangeError : public Exception
{
public:
    ERangeError();
    using Exception::Exception;
};

// An object that is not of the class an operation needs.
class EInvalidCast : public Exception
{
public:
    EInvalidCast();
    using Exception::Exception;
};

// A resource that the program was built with is missing.
class EResNotFound : public Exception
{
public:
    using Exception::Exception;
};

// A string map refused a key.
class EHashError : public Exception
{
public:
    using Exception::Exception;
};
