/*
 * Turns a 128-bit sum into decimal text, dividing by ten only beyond 64 bits.
 */
#include "command/byte_total.h"

#include <algorithm>

namespace unlha {

std::string decimalText(ByteSum value) {
  if (value <= UINT64_MAX) return std::to_string(static_cast<uint64_t>(value));
  std::string digits;
  while (value != 0) {
    digits += static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  }
  // Remainders came out lowest digit first.
  std::reverse(digits.begin(), digits.end());
  return digits;
}

}  // namespace unlha
