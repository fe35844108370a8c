/*
 * Converts a TGUID to and from a fresh QUuid, its 16 bytes and its braced text. The byte form is
 * packed and unpacked by hand, field by field. Generation and text go through QUuid, whose data1
 * to data4 fields take D1 to D4 value for value.
 */
#include "Guid.h"

#include <QUuid>

namespace {

TGUID FromQUuid(const QUuid& uuid)
{
    TGUID guid;
    guid.D1 = uuid.data1;
    guid.D2 = uuid.data2;
    guid.D3 = uuid.data3;
    for (int i = 0; i < 8; ++i)
        guid.D4[i] = uuid.data4[i];
    return guid;
}

} // namespace

TGUID TGUID::NewGuid()
{
    return FromQUuid(QUuid::createUuid());
}

TGUID TGUID::FromBytes(const uint8_t* bytes)
{
    TGUID guid;
    // Byte 0 is the lowest of D1: bytes 01 02 03 04 give D1 0x04030201, and D2 and D3 are read the
    // same way.
    guid.D1 = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    guid.D2 = uint16_t(bytes[4] | bytes[5] << 8);
    guid.D3 = uint16_t(bytes[6] | bytes[7] << 8);
    for (int i = 0; i < 8; ++i)
        guid.D4[i] = bytes[8 + i];
    return guid;
}

void TGUID::ToBytes(uint8_t* bytes) const
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(D1 >> (8 * i));
    bytes[4] = uint8_t(D2);
    bytes[5] = uint8_t(D2 >> 8);
    bytes[6] = uint8_t(D3);
    bytes[7] = uint8_t(D3 >> 8);
    for (int i = 0; i < 8; ++i)
        bytes[8 + i] = D4[i];
}

QString TGUID::ToString() const
{
    const QUuid uuid(D1, D2, D3, D4[0], D4[1], D4[2], D4[3], D4[4], D4[5], D4[6], D4[7]);
    return uuid.toString(QUuid::WithBraces).toUpper();
}

std::optional<TGUID> TGUID::FromString(const QString& text)
{
    // QUuid::fromString takes more forms than this, so only the 38-character braced form gets that
    // far.
    if (text.size() != 38 || !text.startsWith(u'{') || !text.endsWith(u'}'))
        return std::nullopt;
    const QUuid uuid = QUuid::fromString(text);
    // A null QUuid means the text did not parse, unless the text is the null value's own braced
    // text in any letter case.
    if (uuid.isNull() && text.compare(QUuid().toString(QUuid::WithBraces), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return FromQUuid(uuid);
}
