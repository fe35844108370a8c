#pragma once

#include <QByteArray>
#include <QString>

#include <ostream>

// Golden bytes in tests are written as hexadecimal pairs: "03 00 00 00 FF FF 41".
QByteArray HexBytes(const char* hex);
QString ToHex(const QByteArray& bytes);

// Lets gtest print QString and QByteArray values readably in failures.
void PrintTo(const QString& text, std::ostream* os);
void PrintTo(const QByteArray& bytes, std::ostream* os);
