// The LZ77 parser: lazy matching over the hash-chain match finder.
//
// At each position the longest match is looked up; before it is taken, the
// next position is probed for a strictly longer one, and while that wins a
// literal is coded instead and the probe moves on ("lazy" evaluation). The
// codes go into a block buffer with their symbol counts, and a full buffer
// becomes one static-Huffman block.
#include "codec/segment_encoder.h"

#include <algorithm>
#include <cstring>

namespace lha {

ParseTuning defaultTuning(unsigned dictionaryBits) {
  if (dictionaryBits <= 13) return ParseTuning{32, 32, 128, 4096, 16384};
  if (dictionaryBits <= 15) return ParseTuning{64, 64, 192, 4096, 16384};
  return ParseTuning{128, 96, 256, 4096, 16384};
}

SegmentEncoder::SegmentEncoder(unsigned dictionaryBits, const ParseTuning& tuning)
    : table_(lh::positionTable(dictionaryBits)),
      tuning_(tuning),
      finder_(dictionaryBits),
      codes_(std::clamp(tuning.blockCodes, 2u, lh::kMaxBlockCodes)) {
  std::memset(symbolFreq_, 0, sizeof symbolFreq_);
  std::memset(positionFreq_, 0, sizeof positionFreq_);
}

void SegmentEncoder::flushBlock(BitWriter& out) {
  if (count_ == 0) return;
  writeBlock(table_, BlockCodes{codes_.data(), count_, symbolFreq_, positionFreq_}, out);
  count_ = 0;
  std::memset(symbolFreq_, 0, sizeof symbolFreq_);
  std::memset(positionFreq_, 0, sizeof positionFreq_);
}

void SegmentEncoder::encode(const uint8_t* data, uint32_t start, uint32_t end, BitWriter& out) {
  const unsigned blockCodes = static_cast<unsigned>(codes_.size());
  const unsigned depth = tuning_.depth;
  const unsigned nice = tuning_.niceLength;

  finder_.reset(data);
  finder_.insert(0, start);

  uint32_t pos = start;
  uint32_t inserted = start;  // positions below this are in the finder
  while (pos < end) {
    if (count_ >= blockCodes - 1) flushBlock(out);  // room for a literal and a match
    const uint32_t remaining = end - pos;
    if (remaining < lh::kMinMatch) {
      literal(data[pos++]);
      continue;
    }
    uint32_t distance = 0;
    unsigned length =
        finder_.find(pos, std::min(remaining, lh::kMaxMatch), 0, depth, nice, &distance);
    inserted = pos + 1;
    if (length == lh::kMinMatch && distance > tuning_.tooFar3) length = 0;
    if (length == 0) {
      literal(data[pos++]);
      continue;
    }
    // Lazy evaluation: one byte later, a longer match may start.
    while (length < nice && end - pos - 1 > length) {
      if (count_ >= blockCodes - 1) flushBlock(out);
      uint32_t nextDistance = 0;
      const unsigned probeDepth = length >= tuning_.goodLength ? depth / 4 : depth;
      const unsigned nextLength = finder_.find(pos + 1, std::min(end - pos - 1, lh::kMaxMatch), length,
                                               probeDepth, nice, &nextDistance);
      inserted = pos + 2;
      if (nextLength == 0) break;
      literal(data[pos++]);
      length = nextLength;
      distance = nextDistance;
    }
    match(length, distance);
    finder_.insert(inserted, pos + length);
    pos += length;
    inserted = pos;
  }
  flushBlock(out);
}

}  // namespace lha
