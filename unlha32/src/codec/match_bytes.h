// Byte reads and comparisons shared by the match finders.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace lha {

// Little-endian loads: byte i of the data is bits 8i..8i+7 of the value.
inline uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

inline uint64_t load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// Multiplicative hashing: the top bits of the product depend on all input bits.
constexpr uint32_t kHashMultiplier = 0x9E3779B1u;

// The hash of the first 3 bytes of a little-endian load, `bits` wide.
inline uint32_t hash3(uint32_t seq, unsigned bits) { return ((seq & 0xFFFFFF) * kHashMultiplier) >> (32 - bits); }

// Length of the common prefix of a and b, from `len` up to `maxLength`.
// Eight bytes at a time: the lowest set bit of the XOR of two little-endian
// words is in the first byte that differs.
inline unsigned commonLength(const uint8_t* a, const uint8_t* b, unsigned len, unsigned maxLength) {
  while (len + 8 <= maxLength) {
    const uint64_t x = load64(a + len) ^ load64(b + len);
    if (x != 0) return len + static_cast<unsigned>(std::countr_zero(x)) / 8;
    len += 8;
  }
  while (len < maxLength && a[len] == b[len]) ++len;
  return len;
}

}  // namespace lha
