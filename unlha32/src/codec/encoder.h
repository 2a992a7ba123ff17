// The -lh5-/-lh6-/-lh7- compressor: LZ77 with a match finder, static Huffman
// blocks. One entry point; the archive writer calls it per member.
#pragma once

#include <cstdint>

#include "base/stream.h"

namespace lha {

struct EncodeResult {
  uint64_t originalSize = 0;
  uint64_t packedSize = 0;
  uint16_t crc = 0;    // CRC-16 of the original data
  bool shrank = true;  // false: encoding stopped once the output reached
                       // giveUpAt; the caller stores it as -lh0-, and
                       // originalSize and crc cover only what was read
};

// Compresses `in` into `out`. dictionaryBits: 12 (-lh4-), 13 (-lh5-),
// 15 (-lh6-), 16 (-lh7-). Stops early, with shrank = false, when the packed
// output would reach `giveUpAt` bytes (pass the file's size; UINT64_MAX for
// never); what was written to `out` by then is to be discarded.
//
// Memory stays bounded (a few MiB per thread) whatever the input's size.
// Inputs larger than one segment (256 KiB) are coded on worker threads;
// `in` and `out` are only used from the calling thread, and the output
// depends on neither the thread count nor the sizes `in` reads in.
// `threads` is a budget that all calls running at once share (0: one per
// core of the machine): a single call gets all of it, calls made from two
// threads at the same time half each, so a caller may pack members in
// parallel without multiplying the threads.
//
// best: the smallest output: the codes and the blocks are chosen together,
// in rounds of a near-optimal parse under each block's own costs and a new
// block plan (best_coder.h); many times slower.
EncodeResult encodeLh(int dictionaryBits, Source& in, Sink& out, uint64_t giveUpAt, unsigned threads = 0,
                      bool best = false);

// The number of threads the machine runs at once (at least 1).
unsigned machineThreads();

}  // namespace lha
