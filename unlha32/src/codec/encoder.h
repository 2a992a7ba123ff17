// The -lh5-/-lh6-/-lh7- compressor: LZ77 with a match finder, static Huffman
// blocks. One entry point; the archive writer calls it per member.
#pragma once

#include <cstdint>

#include "base/stream.h"

namespace lha {

struct EncodeResult {
  uint64_t originalSize = 0;
  uint64_t packedSize = 0;
  uint16_t crc = 0;          // CRC-16 of the original data
  bool shrank = true;        // false: encoding stopped once the output reached
                             // giveUpAt; the caller stores it as -lh0-, and
                             // originalSize and crc cover only what was read
};

// Compresses `in` into `out`. dictionaryBits: 12 (-lh4-), 13 (-lh5-),
// 15 (-lh6-), 16 (-lh7-). Stops early, with shrank = false, when the packed
// output would reach `giveUpAt` bytes (pass the file's size; UINT64_MAX for
// never); what was written to `out` by then is to be discarded.
//
// Memory stays bounded (a few MiB) whatever the input's size. Inputs larger
// than one segment (32 KiB for -lh5-, 64 KiB otherwise) are parsed on
// `threads` worker threads; `in` and `out` are only used from the calling
// thread, and the output does not depend on the thread count. The default
// (0) shares two threads among all calls running at once: a single call
// gets both, calls made from two threads at the same time one each, so a
// caller may pack members in parallel without multiplying the threads.
// Calls on different threads are otherwise independent.
EncodeResult encodeLh(int dictionaryBits, Source& in, Sink& out, uint64_t giveUpAt, unsigned threads = 0);

}  // namespace lha
