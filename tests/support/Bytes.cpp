/*
 * Turns golden hex text into bytes and back, prints Qt values readably for gtest, and makes fixed
 * GUIDs for tests.
 */
#include "Bytes.h"

#include <algorithm>
#include <iterator>

QByteArray HexBytes(const char* hex)
{
    // Spaces are removed before decoding, so "03 00 FF" and "0300FF" give the same bytes.
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

QString ToHex(const QByteArray& bytes)
{
    // Upper-case pairs split by spaces, the same form HexBytes reads.
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << '[' << ToHex(bytes).toStdString() << ']';
}

TGUID SampleGuid()
{
    TGUID guid;
    guid.D1 = 0x00112233;
    guid.D2 = 0x4455;
    guid.D3 = 0x6677;
    guid.D4 = { 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF };
    return guid;
}

TGUID FilledGuid(uint8_t fill)
{
    // Every one of the kByteSize bytes is fill before the GUID is built from them.
    uint8_t bytes[TGUID::kByteSize];
    std::fill(std::begin(bytes), std::end(bytes), fill);
    return TGUID::FromBytes(bytes);
}
