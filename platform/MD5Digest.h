#pragma once

#include <array>
#include <cstdint>

// The 16 bytes of an MD5 digest, as records and packet headers carry them.
using TMD5Digest = std::array<uint8_t, 16>;
