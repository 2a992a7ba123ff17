// Lazy matching: at each position the longest match is looked up; before it
// is taken, the next position is probed for a strictly longer one, and
// while that wins, a literal is coded instead and the probe moves on.
// A 3-byte match is taken only when it is near (LazyTuning::threeByteReach):
// machine code is full of short near repeats worth a match each, while a
// far 3-byte match costs about as much as the literals it replaces and
// stands in the way of a longer match a byte later.
#include "codec/lazy_parser.h"

#include <algorithm>

namespace lha {

LazyParser::LazyParser(unsigned dictionaryBits, const LazyTuning& tuning)
    : tuning_(tuning), finder_(dictionaryBits, tuning.threeByteReach) {}

size_t LazyParser::parse(const uint8_t* data, uint32_t start, uint32_t end, LzCode* out) {
  const unsigned depth = tuning_.depth;
  const unsigned nice = tuning_.niceLength;

  finder_.reset(data, end);
  finder_.insert(0, start);

  LzCode* code = out;

  uint32_t pos = start;
  uint32_t inserted = start;  // positions below this are in the finder
  while (pos < end) {
    const uint32_t remaining = end - pos;
    if (remaining < lh::kMinMatch) {
      *code++ = literalCode(data[pos++]);
      continue;
    }
    uint32_t distance = 0;
    unsigned length = finder_.find(pos, std::min(remaining, lh::kMaxMatch), 0, depth, nice, &distance);
    inserted = pos + 1;
    if (length == 0) {
      *code++ = literalCode(data[pos++]);
      continue;
    }
    // One byte later, a longer match may start.
    while (length < tuning_.maxLazy && end - pos - 1 > length) {
      uint32_t nextDistance = 0;
      const unsigned probeDepth = length >= tuning_.goodLength ? depth / 4 : depth;
      const unsigned nextLength = finder_.find(pos + 1, std::min(end - pos - 1, lh::kMaxMatch), length,
                                               probeDepth, nice, &nextDistance);
      inserted = pos + 2;
      if (nextLength == 0) break;
      *code++ = literalCode(data[pos++]);
      length = nextLength;
      distance = nextDistance;
    }
    *code++ = matchCode(length, distance);
    finder_.insert(inserted, pos + length);
    pos += length;
    inserted = pos;
  }
  return static_cast<size_t>(code - out);
}

}  // namespace lha
