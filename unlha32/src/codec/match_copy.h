// Copying an LZ77 match inside the output window, for the decoders.
//
// Why it is fast: a match is copied in 16- or 8-byte steps whenever its
// distance is at least the step (each step then reads only bytes already
// written), and a distance of 1, a run of one byte, is a broadcast store. The
// steps may write up to 15 bytes past the match's end; the output window has
// slack for that, and those bytes are overwritten by the next step anyway.
#pragma once

#include <cstdint>
#include <cstring>

namespace lha {

inline void copyMatch(uint8_t* dst, size_t distance, size_t length) {
  const uint8_t* src = dst - distance;
  uint8_t* const end = dst + length;
  if (distance >= 16) {
    // Most matches are short: one step, with the loop's test out of the way.
    std::memcpy(dst, src, 16);
    while (length > 16) [[unlikely]] {
        dst += 16;
        src += 16;
        length -= 16;
        std::memcpy(dst, src, 16);
      }
  } else if (distance >= 8) {
    do {
      std::memcpy(dst, src, 8);
      dst += 8;
      src += 8;
    } while (dst < end);
  } else if (distance == 1) {
    const uint64_t v = 0x0101010101010101ull * *src;
    do {
      std::memcpy(dst, &v, 8);
      dst += 8;
    } while (dst < end);
  } else {
    do *dst++ = *src++;
    while (dst < end);
  }
}

}  // namespace lha
