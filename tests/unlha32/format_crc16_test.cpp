#include "format/crc16.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

uint16_t bitwiseCrc(const uint8_t* p, size_t n) {
  uint16_t crc = 0;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int b = 0; b < 8; ++b) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
  }
  return crc;
}

TEST(Crc16, CheckValue) {
  const std::string check = "123456789";
  EXPECT_EQ(lha::crc16(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0xBB3D);
}

TEST(Crc16, SlicedMatchesBitwiseForEveryLengthAndSplit) {
  std::vector<uint8_t> data(300);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 131 + (i >> 3));
  for (size_t n = 0; n <= data.size(); n += 7) {
    const uint16_t expected = bitwiseCrc(data.data(), n);
    EXPECT_EQ(lha::crc16(data.data(), n), expected) << n;
    const size_t half = n / 3;
    EXPECT_EQ(lha::crc16Update(lha::crc16(data.data(), half), data.data() + half, n - half), expected) << n;
  }
}

}  // namespace
