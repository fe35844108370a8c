#pragma once

#include "platform/Stream.h"

#include <cstdint>

// CRC-32 of IEEE 802.3 (and of zlib): "123456789" gives 0xCBF43926.

void InitCRC32Tables();
uint32_t UpdateCRC32(uint32_t crcRegister, const uint8_t* buffer, int64_t length);
uint32_t CompleteCRC32(uint32_t crcRegister);

// CRC of size bytes from the position; size 0 covers the whole stream from
// its first byte. The stream is left just after the range.
uint32_t StreamCRC32(TStream& stream, int64_t size);
