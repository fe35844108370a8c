#include "CRC32Fast.h"

#include "platform/Exceptions.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

// zlib keeps the register pre- and post-inverted; the register here is the
// raw one, so the conversions below undo that at the edges.

void InitCRC32Tables()
{
    // zlib builds its tables on first use when it was compiled to do so;
    // asking for them here keeps that out of the first real checksum.
    get_crc_table();
}

uint32_t UpdateCRC32(uint32_t crcRegister, const uint8_t* buffer, int64_t length)
{
    uLong crc = crcRegister ^ 0xFFFFFFFFu;
    while (length > 0) {
        const auto chunk = static_cast<uInt>(std::min<int64_t>(length, 1 << 30));
        crc = crc32(crc, buffer, chunk);
        buffer += chunk;
        length -= chunk;
    }
    return static_cast<uint32_t>(crc) ^ 0xFFFFFFFFu;
}

uint32_t CompleteCRC32(uint32_t crcRegister)
{
    return crcRegister ^ 0xFFFFFFFFu;
}

uint32_t StreamCRC32(TStream& stream, int64_t size)
{
    if (size < 0)
        throw ERangeError();
    if (size == 0) {
        stream.SetPosition(0);
        size = stream.Size();
    }
    if (size > stream.Remaining())
        throw EReadError();

    if (const std::span<const uint8_t> memory = stream.MemoryAtPosition(); int64_t(memory.size()) >= size) {
        const uint32_t crc = CompleteCRC32(UpdateCRC32(0xFFFFFFFFu, memory.data(), size));
        stream.Seek(size, TSeekOrigin::soCurrent);
        return crc;
    }

    constexpr int64_t kChunk = 16384;
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min(size, kChunk)));
    uint32_t crcRegister = 0xFFFFFFFFu;
    while (size > 0) {
        const int64_t n = std::min(size, kChunk);
        stream.ReadBuffer(buffer.data(), n);
        crcRegister = UpdateCRC32(crcRegister, buffer.data(), n);
        size -= n;
    }
    return CompleteCRC32(crcRegister);
}
