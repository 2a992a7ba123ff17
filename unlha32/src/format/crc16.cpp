// CRC-16/ARC: slicing-by-16 tables, and carry-less multiplication where the
// CPU has it (see crc16.h).
#include "format/crc16.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace lha {
namespace {

// kTables[0] is the ordinary byte-at-a-time table; kTables[k][b] is the CRC
// of byte b followed by k zero bytes, so that the byte k places before the end
// of a 16-byte group can be looked up independently of the others.
struct Tables {
  std::array<std::array<uint16_t, 256>, 16> t{};
  constexpr Tables() {
    for (unsigned b = 0; b < 256; ++b) {
      uint16_t c = static_cast<uint16_t>(b);
      for (int bit = 0; bit < 8; ++bit)
        c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : static_cast<uint16_t>(c >> 1);
      t[0][b] = c;
    }
    for (unsigned k = 1; k < 16; ++k)
      for (unsigned b = 0; b < 256; ++b) t[k][b] = static_cast<uint16_t>((t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF]);
  }
};

constexpr Tables kTables;

uint16_t crc16Table(uint16_t crc, const uint8_t* p, size_t size) {
  const auto& t = kTables.t;
  while (size >= 16) {
    // The 16-bit CRC overlaps the group's first two bytes only; the other
    // fourteen bytes enter the sum unchanged.
    const unsigned x = crc ^ (p[0] | (p[1] << 8));
    crc = static_cast<uint16_t>(t[15][x & 0xFF] ^ t[14][x >> 8] ^ t[13][p[2]] ^ t[12][p[3]] ^ t[11][p[4]] ^
                                t[10][p[5]] ^ t[9][p[6]] ^ t[8][p[7]] ^ t[7][p[8]] ^ t[6][p[9]] ^ t[5][p[10]] ^
                                t[4][p[11]] ^ t[3][p[12]] ^ t[2][p[13]] ^ t[1][p[14]] ^ t[0][p[15]]);
    p += 16;
    size -= 16;
  }
  while (size--) crc = static_cast<uint16_t>((crc >> 8) ^ t[0][(crc ^ *p++) & 0xFF]);
  return crc;
}

// ---- Folding with carry-less multiplication (x86 PCLMULQDQ) ----
//
// With initial value 0 the CRC is linear: it depends on the message only
// through the message polynomial modulo P. So 16-byte blocks can be folded
// into a 128-bit accumulator that stays congruent to everything read so far,
// with two carry-less multiplications per block, and the table code finishes
// the accumulator's 16 bytes and the tail. Four accumulators run side by side
// to hide the multiplier's latency.
//
// Bit order: the CRC is reflected, so in a 128-bit little-endian load bit i
// stands for x^(127-i). The low 64 bits H carry x^127..x^64, the high 64 bits
// L carry x^63..x^0. Moving the accumulator N bits on multiplies it by x^N:
// H*x^(N+64) + L*x^N. A carry-less product of two reflected 64-bit values
// lands one place short of the 128-bit reflected position, so the constants
// are x^(N+63) and x^(N-1) modulo P, reflected into 64 bits.
#if defined(__x86_64__)
constexpr uint64_t reflectedXPowerModP(unsigned n) {
  uint32_t r = 1;
  for (unsigned i = 0; i < n; ++i) {
    r <<= 1;
    if (r & 0x10000) r ^= 0x18005;  // P = x^16 + x^15 + x^2 + 1
  }
  uint64_t out = 0;
  for (unsigned j = 0; j < 16; ++j)
    if ((r >> j) & 1) out |= uint64_t{1} << (63 - j);
  return out;
}

struct FoldConstants {
  uint64_t forH, forL;
};
constexpr FoldConstants foldBy(unsigned bits) {
  return {reflectedXPowerModP(bits + 63), reflectedXPowerModP(bits - 1)};
}

__attribute__((target("pclmul,sse2"))) inline __m128i fold(__m128i x, FoldConstants k) {
  const __m128i c = _mm_set_epi64x(static_cast<long long>(k.forL), static_cast<long long>(k.forH));
  return _mm_xor_si128(_mm_clmulepi64_si128(x, c, 0x00), _mm_clmulepi64_si128(x, c, 0x11));
}

__attribute__((target("pclmul,sse2"))) uint16_t crc16Folded(uint16_t crc, const uint8_t* p, size_t size) {
  constexpr FoldConstants k128 = foldBy(128), k256 = foldBy(256), k384 = foldBy(384), k512 = foldBy(512);
  auto load = [](const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
  // A starting CRC c is the same as c xored into the first two bytes.
  __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(crc));
  __m128i x1 = load(p + 16), x2 = load(p + 32), x3 = load(p + 48);
  p += 64;
  size -= 64;
  while (size >= 64) {
    x0 = _mm_xor_si128(fold(x0, k512), load(p));
    x1 = _mm_xor_si128(fold(x1, k512), load(p + 16));
    x2 = _mm_xor_si128(fold(x2, k512), load(p + 32));
    x3 = _mm_xor_si128(fold(x3, k512), load(p + 48));
    p += 64;
    size -= 64;
  }
  x0 = _mm_xor_si128(_mm_xor_si128(fold(x0, k384), fold(x1, k256)), _mm_xor_si128(fold(x2, k128), x3));
  while (size >= 16) {
    x0 = _mm_xor_si128(fold(x0, k128), load(p));
    p += 16;
    size -= 16;
  }
  uint8_t block[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(block), x0);
  return crc16Table(crc16Table(0, block, 16), p, size);
}

bool hasClmul() {
  unsigned a, b, c, d;
  return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_PCLMUL) && (d & bit_SSE2);
}
const bool kHasClmul = hasClmul();
#endif

}  // namespace

uint16_t crc16Update(uint16_t crc, const uint8_t* p, size_t size) {
#if defined(__x86_64__)
  if (size >= 256 && kHasClmul) return crc16Folded(crc, p, size);
#endif
  return crc16Table(crc, p, size);
}

}  // namespace lha
