// Compresses one stretch of input into whole static-Huffman blocks.
//
// The stretch lies in a flat buffer behind up to one dictionary of the bytes
// that precede it in the stream; matches may reach into that history, so the
// stretch's blocks continue the stream seamlessly and stretches can be coded
// independently (in parallel) and their bits joined.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/bit_writer.h"
#include "codec/block_writer.h"
#include "codec/match_finder.h"

namespace lha {

// How hard the parser looks for matches.
struct ParseTuning {
  unsigned depth;        // hash-chain candidates per search
  unsigned goodLength;   // a match this long is searched past with depth / 4 only
  unsigned niceLength;   // a match this long is taken at once
  uint32_t tooFar3;      // a 3-byte match farther back than this is coded as literals
  unsigned blockCodes;   // codes per block
};

// The tuning of a method (dictionaryBits 12, 13, 15 or 16).
ParseTuning defaultTuning(unsigned dictionaryBits);

class SegmentEncoder {
 public:
  SegmentEncoder(unsigned dictionaryBits, const ParseTuning& tuning);

  // Codes data[start, end) as blocks appended to `out`. data[0, start) is
  // the history (at most one dictionary); MatchFinder::kPadding readable
  // bytes must follow data[end - 1].
  void encode(const uint8_t* data, uint32_t start, uint32_t end, BitWriter& out);

 private:
  void literal(uint8_t byte) {
    codes_[count_++] = literalCode(byte);
    ++symbolFreq_[byte];
  }
  void match(unsigned length, uint32_t distance) {
    codes_[count_++] = matchCode(length, distance);
    ++symbolFreq_[lh::lengthSymbol(length)];
    ++positionFreq_[lh::positionSymbol(distance - 1)];
  }
  void flushBlock(BitWriter& out);

  lh::PositionTable table_;
  ParseTuning tuning_;
  MatchFinder finder_;
  std::vector<LzCode> codes_;
  unsigned count_ = 0;
  uint32_t symbolFreq_[lh::kNC];
  uint32_t positionFreq_[lh::kMaxNP];
};

}  // namespace lha
