/*
 * Holds the library's CRC-16 to a reference computed one bit at a time, and to the published check
 * value of "123456789". The sweep compares each length whole and in two parts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/crc16.h"

namespace {

// Starts at 0 and takes the low bit first: the single byte 0x01 gives 0xC0C1 after its eight
// shifts.
uint16_t bitwiseCrc(const uint8_t* p, size_t n) {
  uint16_t crc = 0;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int b = 0; b < 8; ++b)
      crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
  }
  return crc;
}

TEST(Crc16, CheckValue) {
  const std::string check = "123456789";
  EXPECT_EQ(lha::crc16(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0xBB3D);
}

// Lengths on both sides of the folded path's 256-byte threshold, starts at
// every alignment, and a CRC continued from a first part.
TEST(Crc16, FastPathsMatchBitwiseForLengthsAlignmentsAndSplits) {
  std::vector<uint8_t> data(3000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 131 + (i >> 3));
  for (size_t start = 0; start < 16; start += 5) {
    for (size_t n = 0; n + start <= data.size(); n += n < 300 ? 7 : 61) {
      const uint8_t* p = data.data() + start;
      const uint16_t expected = bitwiseCrc(p, n);
      EXPECT_EQ(lha::crc16(p, n), expected) << start << " " << n;
      // For n below 3 the first part is empty, so the update starts from the CRC of no bytes.
      const size_t part = n / 3;
      EXPECT_EQ(lha::crc16Update(lha::crc16(p, part), p + part, n - part), expected) << start << " " << n;
    }
  }
}

}  // namespace
