// CRC-16/ARC by slicing-by-8 (see crc16.h).
#include "format/crc16.h"

#include <array>
#include <cstring>

namespace lha {
namespace {

// kTables[0] is the ordinary byte-at-a-time table; kTables[k][b] is the CRC
// of byte b followed by k zero bytes, so that the byte k places before the end
// of an 8-byte group can be looked up independently of the others.
struct Tables {
  std::array<std::array<uint16_t, 256>, 8> t{};
  constexpr Tables() {
    for (unsigned b = 0; b < 256; ++b) {
      uint16_t c = static_cast<uint16_t>(b);
      for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : static_cast<uint16_t>(c >> 1);
      t[0][b] = c;
    }
    for (unsigned k = 1; k < 8; ++k)
      for (unsigned b = 0; b < 256; ++b)
        t[k][b] = static_cast<uint16_t>((t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF]);
  }
};

constexpr Tables kTables;

}  // namespace

uint16_t crc16Update(uint16_t crc, const uint8_t* p, size_t size) {
  const auto& t = kTables.t;
  while (size >= 8) {
    // The 16-bit CRC overlaps the group's first two bytes only; the other six
    // bytes enter the sum unchanged.
    const unsigned x = crc ^ (p[0] | (p[1] << 8));
    crc = static_cast<uint16_t>(t[7][x & 0xFF] ^ t[6][x >> 8] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^
                                t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
    p += 8;
    size -= 8;
  }
  while (size--) crc = static_cast<uint16_t>((crc >> 8) ^ t[0][(crc ^ *p++) & 0xFF]);
  return crc;
}

}  // namespace lha
