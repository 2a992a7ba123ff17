// The -lh5-/-lh6-/-lh7- compressor: LZ77 with a match finder, static Huffman
// blocks. One entry point; the archive writer calls it per member.
#pragma once

#include <cstdint>

#include "archive/stream.h"

namespace lha {

struct EncodeResult {
  uint64_t originalSize = 0;
  uint64_t packedSize = 0;
  uint16_t crc = 0;          // CRC-16 of the original data
  bool shrank = true;        // false: encoding stopped once the output reached
                             // the input's size; the caller stores it as -lh0-
};

// Compresses `in` into `out`. dictionaryBits: 13 (-lh5-), 15 (-lh6-),
// 16 (-lh7-). Stops early, with shrank = false, when the packed output would
// reach `giveUpAt` bytes (pass the file's size; UINT64_MAX for never).
EncodeResult encodeLh(int dictionaryBits, Source& in, Sink& out, uint64_t giveUpAt);

}  // namespace lha
