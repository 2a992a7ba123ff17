// Near-optimal parsing:
//   1. the match finder lists, at every position, the matches that are
//      longer than every nearer one (so any length up to the longest has its
//      nearest distance at hand);
//   2. a shortest-path pass runs backwards over the stretch: the cheapest
//      way to code from position i to the end is a literal, or a match of
//      any length 3..L from the list at i, plus the cheapest way on from
//      where that step lands.
// The costs come from the caller, who runs the pass again with costs taken
// from the blocks the last one produced.
//
// Inside a match of niceLength or more no position is searched: in long
// repeats nearly all paths take the long match, and searching each of its
// positions would cost the most time for the least gain.
#include "codec/near_optimal_parser.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lha {

namespace {

// The smallest a[l] + b[l] for l in [from, to], four at a time: a and b
// must be readable 3 entries past `to`. The sums stay below 2^31 (bits of a
// segment in 1/16 bit), so they compare as signed numbers. This is most of
// the parse's time: long matches have hundreds of lengths.
inline uint32_t smallestSum(const uint32_t* a, const uint32_t* b, unsigned from, unsigned to) {
#if defined(__SSE2__)
  __m128i m = _mm_set1_epi32(INT32_MAX);
  const __m128i last = _mm_set1_epi32(static_cast<int32_t>(to));
  __m128i index = _mm_setr_epi32(static_cast<int32_t>(from), static_cast<int32_t>(from + 1),
                                 static_cast<int32_t>(from + 2), static_cast<int32_t>(from + 3));
  const __m128i four = _mm_set1_epi32(4);
  for (unsigned l = from; l <= to; l += 4) {
    const __m128i sum = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + l)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + l)));
    // Lanes beyond `to` (read from the arrays' padding) are not candidates.
    const __m128i past = _mm_cmpgt_epi32(index, last);
    const __m128i candidate = _mm_or_si128(_mm_andnot_si128(past, sum), _mm_and_si128(past, _mm_set1_epi32(INT32_MAX)));
    const __m128i less = _mm_cmplt_epi32(candidate, m);
    m = _mm_or_si128(_mm_and_si128(less, candidate), _mm_andnot_si128(less, m));
    index = _mm_add_epi32(index, four);
  }
  alignas(16) uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), m);
  return std::min(std::min(lanes[0], lanes[1]), std::min(lanes[2], lanes[3]));
#else
  uint32_t smallest = UINT32_MAX;
  for (unsigned l = from; l <= to; ++l) smallest = std::min(smallest, a[l] + b[l]);
  return smallest;
#endif
}

// The first l in [from, to] with a[l] + b[l] == sum (there is one).
inline unsigned firstWithSum(const uint32_t* a, const uint32_t* b, unsigned from, unsigned to, uint32_t sum) {
  unsigned l = from;
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi32(static_cast<int32_t>(sum));
  for (; l + 3 <= to; l += 4) {
    const __m128i s = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + l)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + l)));
    const int hits = _mm_movemask_epi8(_mm_cmpeq_epi32(s, wanted));
    if (hits != 0) return l + static_cast<unsigned>(std::countr_zero(static_cast<unsigned>(hits))) / 4;
  }
#else
  (void)to;
#endif
  while (a[l] + b[l] != sum) ++l;
  return l;
}

}  // namespace

NearOptimalParser::NearOptimalParser(unsigned dictionaryBits, const NearOptimalTuning& tuning)
    : tuning_(tuning), finder_(dictionaryBits, tuning.depth) {}

void NearOptimalParser::findMatches(const uint8_t* data, uint32_t start, uint32_t end) {
  data_ = data;
  start_ = start;
  end_ = end;
  const uint32_t n = end - start;
  matchIndex_.resize(size_t{n} + 1);
  if (matches_.empty()) matches_.resize(size_t{1} << 16);
  finder_.reset(data, end);
  finder_.insert(0, start);
  const unsigned room = TreeMatchFinder::maxMatches(tuning_.depth);
  size_t used = 0;
  uint32_t searchFrom = start;  // positions below this lie inside a long match
  for (uint32_t pos = start; pos < end; ++pos) {
    matchIndex_[pos - start] = static_cast<uint32_t>(used);
    const uint32_t remaining = end - pos;
    if (remaining < lh::kMinMatch) continue;  // no match can start here or later
    if (pos < searchFrom) {
      finder_.insert(pos, pos + 1);
      continue;
    }
    if (matches_.size() < used + room) matches_.resize(2 * matches_.size() + room);
    const unsigned found = finder_.find(pos, std::min(remaining, lh::kMaxMatch), matches_.data() + used);
    used += found;
    if (found != 0 && matches_[used - 1].length >= tuning_.niceLength) searchFrom = pos + matches_[used - 1].length;
  }
  matchIndex_[n] = static_cast<uint32_t>(used);
}

size_t NearOptimalParser::parse(const uint32_t* regionEnds, const CostModel* costs, size_t regions, LzCode* out) {
  const uint32_t n = end_ - start_;
  const uint8_t* data = data_ + start_;
  pathCost_.resize(size_t{n} + 4);  // 3 more for smallestSum()
  stepLength_.resize(n);
  stepDistance_.resize(n);
  pathCost_[n] = 0;
  size_t region = regions - 1;
  for (uint32_t i = n; i-- > 0;) {
    while (region > 0 && i < regionEnds[region - 1]) --region;
    const uint32_t* symbolCost = costs[region].symbol;
    const uint32_t* positionCost = costs[region].position;
    const uint32_t* lengthCost = symbolCost + lh::lengthSymbol(0);  // indexed by the length itself
    uint32_t best = pathCost_[i + 1] + symbolCost[data[i]];
    unsigned bestLength = 1;
    uint32_t bestDistance = 0;
    const unsigned maxLength = std::min<uint32_t>(n - i, lh::kMaxMatch);
    unsigned length = lh::kMinMatch;
    const uint32_t* onward = pathCost_.data() + i;  // indexed by the length
    for (uint32_t k = matchIndex_[i]; k < matchIndex_[i + 1] && length <= maxLength; ++k) {
      const TreeMatchFinder::Match m = matches_[k];
      const unsigned top = std::min<unsigned>(m.length, maxLength);
      if (length > top) continue;
      // Every length up to this match's takes its (nearest) distance.
      const uint32_t distanceCost = positionCost[lh::positionSymbol(m.distanceValue)];
      const uint32_t cheapest = smallestSum(lengthCost, onward, length, top) + distanceCost;
      if (cheapest < best) {
        best = cheapest;
        bestLength = firstWithSum(lengthCost, onward, length, top, cheapest - distanceCost);
        bestDistance = m.distanceValue;
      }
      length = top + 1;
    }
    pathCost_[i] = best;
    stepLength_[i] = static_cast<uint16_t>(bestLength);
    stepDistance_[i] = static_cast<uint16_t>(bestDistance);
  }
  LzCode* code = out;
  for (uint32_t i = 0; i < n; i += stepLength_[i]) {
    if (stepLength_[i] == 1)
      *code++ = literalCode(data[i]);
    else
      *code++ = matchCode(stepLength_[i], stepDistance_[i] + 1u);
  }
  return static_cast<size_t>(code - out);
}

}  // namespace lha
