#pragma once

#include "platform/Guid.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <ostream>

// Golden bytes in tests are written as hexadecimal pairs: "03 00 00 00 FF FF 41".
QByteArray HexBytes(const char* hex);
QString ToHex(const QByteArray& bytes);

// The GUID whose golden bytes are 33 22 11 00 55 44 77 66 88 99 AA BB CC DD EE FF.
TGUID SampleGuid();
// A GUID whose every byte is fill, to tell objects apart in a test.
TGUID FilledGuid(uint8_t fill);

// Lets gtest print QString and QByteArray values readably in failures.
void PrintTo(const QString& text, std::ostream* os);
void PrintTo(const QByteArray& bytes, std::ostream* os);
