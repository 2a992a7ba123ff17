// Near-optimal parsing: the input is cut into chunks, and for each chunk
//   1. the match finder lists, at every position, the matches that are
//      longer than every nearer one (so any length up to the longest has its
//      nearest distance at hand);
//   2. a shortest-path pass runs backwards over the chunk: the cheapest way
//      to code from position i to the chunk's end is a literal, or a match of
//      any length 3..L from the list at i, plus the cheapest way on from
//      where that step lands; costs are estimated bits of each symbol;
//   3. the symbols that path uses give new cost estimates (-log2 of their
//      share), and the pass runs again with those.
// The last estimates carry over to the next chunk; the first chunk of a
// segment starts from the statistics of a greedy path over its matches.
//
// The path is optimal for the estimated costs, not for the Huffman codes the
// blocks finally get; in practice the two are close ("near-optimal").
// Inside a match of niceLength or more no position is searched: in long
// repeats nearly all paths take the long match, and searching each of its
// positions would cost the most time for the least gain.
#include "codec/near_optimal_parser.h"

#include <algorithm>
#include <cmath>

#include "format/methods.h"

namespace lha {

namespace {

constexpr uint32_t kChunk = 32768;  // positions per shortest-path problem
constexpr unsigned kCostScale = 16;   // costs are in 1/16 bit

}  // namespace

NearOptimalParser::NearOptimalParser(unsigned dictionaryBits, const NearOptimalTuning& tuning)
    : tuning_(tuning),
      positionSymbols_(staticHuffmanMethod(dictionaryBits)->positionSymbols),
      finder_(dictionaryBits, UINT32_MAX),
      matchIndex_(kChunk + 1),
      matches_(kChunk * 4),
      pathCost_(kChunk + 1),
      stepLength_(kChunk),
      stepDistance_(kChunk) {}

size_t NearOptimalParser::parse(const uint8_t* data, uint32_t start, uint32_t end, LzCode* out) {
  LzCode* code = out;
  finder_.reset(data, end);
  finder_.insert(0, start);
  // Every segment starts from its own statistics, so that the output does
  // not depend on which thread parsed which segment before.
  haveCosts_ = false;
  for (uint32_t from = start; from < end;) {
    const uint32_t to = std::min(end, from + kChunk);
    collectMatches(from, to, end);
    if (!haveCosts_) {
      greedyPath(from, to);
      learnCosts(data, from, to);
      haveCosts_ = true;
    }
    for (unsigned pass = 0; pass < tuning_.passes; ++pass) {
      shortestPath(data, from, to);
      learnCosts(data, from, to);
    }
    code = emit(data, from, to, code);
    from = to;
  }
  return static_cast<size_t>(code - out);
}

void NearOptimalParser::collectMatches(uint32_t from, uint32_t to, uint32_t end) {
  const unsigned room = MatchFinder::maxMatches(tuning_.depth);
  size_t used = 0;
  uint32_t searchFrom = from;  // positions below this lie inside a long match
  for (uint32_t pos = from; pos < to; ++pos) {
    matchIndex_[pos - from] = static_cast<uint32_t>(used);
    const uint32_t remaining = end - pos;
    if (remaining < lh::kMinMatch) continue;  // no match can start here or later
    if (pos < searchFrom) {
      finder_.insert(pos, pos + 1);
      continue;
    }
    if (matches_.size() < used + room) matches_.resize(2 * matches_.size() + room);
    const unsigned n = finder_.findAll(pos, std::min(remaining, lh::kMaxMatch), tuning_.depth, tuning_.niceLength,
                                       matches_.data() + used);
    used += n;
    if (n != 0 && matches_[used - 1].length >= tuning_.niceLength) searchFrom = pos + matches_[used - 1].length;
  }
  matchIndex_[to - from] = static_cast<uint32_t>(used);
}

void NearOptimalParser::shortestPath(const uint8_t* data, uint32_t from, uint32_t to) {
  const uint32_t n = to - from;
  const uint32_t* symbolCost = costs_.symbol;
  const uint32_t* lengthCost = costs_.symbol + lh::lengthSymbol(0);  // indexed by the length itself
  pathCost_[n] = 0;
  for (uint32_t i = n; i-- > 0;) {
    uint32_t best = pathCost_[i + 1] + symbolCost[data[from + i]];
    unsigned bestLength = 1;
    uint32_t bestDistance = 0;
    const unsigned maxLength = std::min<uint32_t>(n - i, lh::kMaxMatch);
    unsigned length = lh::kMinMatch;
    for (uint32_t k = matchIndex_[i]; k < matchIndex_[i + 1] && length <= maxLength; ++k) {
      const MatchFinder::Match m = matches_[k];
      const unsigned top = std::min<unsigned>(m.length, maxLength);
      const uint32_t distanceCost = costs_.position[lh::positionSymbol(m.distanceValue)];
      // Every length up to this match's takes its (nearest) distance.
      for (; length <= top; ++length) {
        const uint32_t cost = lengthCost[length] + distanceCost + pathCost_[i + length];
        if (cost < best) {
          best = cost;
          bestLength = length;
          bestDistance = m.distanceValue;
        }
      }
    }
    pathCost_[i] = best;
    stepLength_[i] = static_cast<uint16_t>(bestLength);
    stepDistance_[i] = static_cast<uint16_t>(bestDistance);
  }
}

void NearOptimalParser::greedyPath(uint32_t from, uint32_t to) {
  const uint32_t n = to - from;
  for (uint32_t i = 0; i < n; ++i) {
    stepLength_[i] = 1;
    if (matchIndex_[i] == matchIndex_[i + 1]) continue;
    const MatchFinder::Match m = matches_[matchIndex_[i + 1] - 1];
    const unsigned length = std::min<uint32_t>(m.length, n - i);
    if (length >= lh::kMinMatch) {
      stepLength_[i] = static_cast<uint16_t>(length);
      stepDistance_[i] = m.distanceValue;
    }
  }
}

void NearOptimalParser::learnCosts(const uint8_t* data, uint32_t from, uint32_t to) {
  uint32_t symbolFreq[lh::kNC] = {};
  uint32_t positionFreq[lh::kMaxNP] = {};
  const uint32_t n = to - from;
  for (uint32_t i = 0; i < n; i += stepLength_[i]) {
    if (stepLength_[i] == 1) {
      ++symbolFreq[data[from + i]];
    } else {
      ++symbolFreq[lh::lengthSymbol(stepLength_[i])];
      ++positionFreq[lh::positionSymbol(stepDistance_[i])];
    }
  }
  // -log2 of a symbol's share; one never seen counts as half an occurrence,
  // dear but not out of reach of the next pass.
  auto fill = [](const uint32_t* freq, unsigned count, uint32_t* cost) {
    double total = 0;
    for (unsigned s = 0; s < count; ++s) total += freq[s];
    if (total == 0) total = 1;
    for (unsigned s = 0; s < count; ++s) {
      const double f = freq[s] != 0 ? freq[s] : 0.5;
      cost[s] = static_cast<uint32_t>(std::lround(std::log2(total / f) * kCostScale));
    }
  };
  fill(symbolFreq, lh::kNC, costs_.symbol);
  fill(positionFreq, positionSymbols_, costs_.position);
  for (unsigned p = 0; p < positionSymbols_; ++p) costs_.position[p] += lh::positionExtraBits(p) * kCostScale;
}

LzCode* NearOptimalParser::emit(const uint8_t* data, uint32_t from, uint32_t to, LzCode* out) const {
  const uint32_t n = to - from;
  for (uint32_t i = 0; i < n; i += stepLength_[i]) {
    if (stepLength_[i] == 1) *out++ = literalCode(data[from + i]);
    else *out++ = matchCode(stepLength_[i], stepDistance_[i] + 1u);
  }
  return out;
}

}  // namespace lha
