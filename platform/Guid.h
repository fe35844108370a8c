#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// A GUID in the Windows memory layout: D1, D2 and D3 little-endian, then the
// eight bytes of D4 in order. This is the layout on the wire and in files;
// QUuid's RFC 4122 bytes differ in the first three fields.
struct TGUID
{
    uint32_t D1 = 0;
    uint16_t D2 = 0;
    uint16_t D3 = 0;
    std::array<uint8_t, 8> D4 {};

    static constexpr int kByteSize = 16;

    static TGUID NewGuid();
    static TGUID FromBytes(const uint8_t* bytes);
    // Accepts the braced form "{00112233-4455-6677-8899-AABBCCDDEEFF}",
    // any letter case.
    static std::optional<TGUID> FromString(const QString& text);

    void ToBytes(uint8_t* bytes) const;
    // Braced, upper-case hexadecimal digits.
    QString ToString() const;
    bool IsNull() const { return *this == TGUID {}; }

    friend bool operator==(const TGUID&, const TGUID&) = default;
    friend size_t qHash(const TGUID& key, size_t seed = 0) noexcept
    {
        return qHashMulti(seed, key.D1, key.D2, key.D3, qHashBits(key.D4.data(), key.D4.size()));
    }
};
