// CRC-16/ARC, the checksum of LHA members and level 2/3 headers: polynomial
// 0x8005 processed bit-reversed (0xA001), initial value 0, no final xor.
// Check value: "123456789" gives 0xBB3D.
//
// Computed by slicing-by-16 (sixteen tables let one step fold sixteen input
// bytes with independent lookups instead of a chain of dependent ones) and,
// for long inputs on x86-64 CPUs with PCLMULQDQ, by folding 64 bytes at a
// time with carry-less multiplications.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lha {

// Continues `crc` over `size` bytes; start with 0.
uint16_t crc16Update(uint16_t crc, const uint8_t* data, size_t size);

inline uint16_t crc16(const uint8_t* data, size_t size) { return crc16Update(0, data, size); }

}  // namespace lha
