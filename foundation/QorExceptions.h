/*
 * Exception types that add no state and take the base constructors unchanged. File problems derive
 * from EQorFileException, so one handler can catch all four.
 */
#pragma once

#include "platform/Exceptions.h"

// The program's own failures; the message is the localised text the user reads.
class EQorException : public Exception
{
public:
    using Exception::Exception;
};

class EQorFileException : public EQorException
{
public:
    using EQorException::EQorException;
};

class EQorIncorrectFileFormat : public EQorFileException
{
public:
    using EQorFileException::EQorFileException;
};

class EQorFileFormatNextVersion : public EQorFileException
{
public:
    using EQorFileException::EQorFileException;
};

class EQorUnknownExamType : public EQorFileException
{
public:
    using EQorFileException::EQorFileException;
};

class EQorUnknownQuestionType : public EQorFileException
{
public:
    using EQorFileException::EQorFileException;
};

// Derives straight from EQorException, so catching EQorFileException does not catch it.
class EQorSelectedSetOfQuestionsIsEmpty : public EQorException
{
public:
    using EQorException::EQorException;
};
