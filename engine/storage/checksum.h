// CRC-32 (the common reflected polynomial 0xEDB88320), used to seal journal headers and records.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tabrook {

uint32_t crc32(const void* data, size_t length, uint32_t seed = 0);

}  // namespace tabrook
