// The best mode: parse and block ends in turns.
//
//   1. The segment gets a first parse (lazy matching) and its blocks.
//   2. Each block's symbol counts give costs for its stretch of the input:
//      -log2 of a symbol's share within the block, plus a share of what the
//      symbol's entry in the block's tables costs (a symbol used once pays
//      all of it, so rare symbols are avoided when something close is
//      cheap), taken halfway to the length of the symbol's code in the
//      block, which is what it really costs. The near-optimal parser finds
//      the cheapest codes under those costs, and the planner chooses new
//      blocks for them.
//   3. That repeats while the exact size of the blocks (tables included)
//      keeps shrinking by more than a little; the smallest is written.
// Costs per block, rather than one set for the whole segment, let machine
// code, its string tables and its relocations each pay what their own
// statistics say.
#include "codec/best_coder.h"

#include <algorithm>
#include <cmath>

namespace lha {

namespace {

constexpr unsigned kDepth = 64;        // match-finder tree nodes looked at per position
constexpr unsigned kNiceLength = 256;  // a match this long is taken without a search inside it
constexpr unsigned kPlannerChunk = 512;
constexpr unsigned kMaxRounds = 6;
// A round that saves less than 1/kStopShare of the size is the last.
constexpr uint64_t kStopShare = 4000;
// A symbol that a block does not use is priced as half an occurrence: dear,
// but not out of reach of the next round.
constexpr double kUnusedCount = 0.5;
// Bits a used symbol adds to the tables (its length in the temporary code,
// and the zero run it breaks), spread over its uses.
constexpr double kTableEntryBits = 3;

void fillCosts(const uint32_t* freq, unsigned n, uint32_t* cost) {
  double total = 0;
  for (unsigned s = 0; s < n; ++s) total += freq[s];
  if (total == 0) total = 1;
  for (unsigned s = 0; s < n; ++s) {
    const double f = freq[s] != 0 ? freq[s] : kUnusedCount;
    const double bits = std::log2(total / f) + kTableEntryBits / std::max(f, 1.0);
    cost[s] = static_cast<uint32_t>(std::lround(bits * NearOptimalParser::kCostScale));
  }
}

// Moves the cost of each symbol that the block has a code for halfway to
// that code's length.
void towardsCodeLengths(const uint8_t* lengths, unsigned n, uint32_t* cost) {
  for (unsigned s = 0; s < n; ++s)
    if (lengths[s] != 0) cost[s] = (cost[s] + lengths[s] * NearOptimalParser::kCostScale) / 2;
}

}  // namespace

BestCoder::BestCoder(unsigned dictionaryBits, const lh::PositionTable& table)
    : table_(table),
      parser_(dictionaryBits, NearOptimalTuning{kDepth, kNiceLength}),
      firstParser_(makeParser(dictionaryBits)),
      planner_(table, kPlannerChunk) {}

uint64_t BestCoder::plan(size_t count) {
  const std::vector<uint32_t>& ends = planner_.plan(codes_.data(), count);
  uint64_t bits = 0;
  for (size_t k = 0; k < ends.size(); ++k) {
    const uint32_t* counts = planner_.blockCounts(k);
    bits += BlockCode(table_, counts, counts + lh::kNC, true).bits();
  }
  return bits;
}

void BestCoder::learnCosts() {
  const std::vector<uint32_t>& ends = planner_.ends();
  regionEnds_.clear();
  costs_.resize(ends.size());
  uint32_t begin = 0, position = 0;
  for (size_t k = 0; k < ends.size(); ++k) {
    for (uint32_t c = begin; c < ends[k]; ++c) position += codeLength(codes_[c]);
    regionEnds_.push_back(position);
    const uint32_t* counts = planner_.blockCounts(k);
    NearOptimalParser::CostModel& model = costs_[k];
    fillCosts(counts, lh::kNC, model.symbol);
    fillCosts(counts + lh::kNC, table_.np, model.position);
    const BlockCode block(table_, counts, counts + lh::kNC, true);
    towardsCodeLengths(block.symbolLengths(), lh::kNC, model.symbol);
    towardsCodeLengths(block.positionLengths(), table_.np, model.position);
    for (unsigned p = 0; p < table_.np; ++p)
      model.position[p] += lh::positionExtraBits(p) * NearOptimalParser::kCostScale;
    begin = ends[k];
  }
}

void BestCoder::code(const uint8_t* data, uint32_t start, uint32_t end, BitWriter& out) {
  const uint32_t n = end - start;
  if (n == 0) return;
  if (codes_.size() < n) {
    codes_.resize(n);
    bestCodes_.resize(n);
  }
  parser_.findMatches(data, start, end);
  size_t count = firstParser_->parse(data, start, end, codes_.data());
  uint64_t bestBits = plan(count);
  size_t bestCount = count;
  std::copy(codes_.begin(), codes_.begin() + count, bestCodes_.begin());
  for (unsigned round = 0; round < kMaxRounds; ++round) {
    learnCosts();
    count = parser_.parse(regionEnds_.data(), costs_.data(), costs_.size(), codes_.data());
    const uint64_t bits = plan(count);
    const bool last = bits + bestBits / kStopShare >= bestBits;
    if (bits < bestBits) {
      bestBits = bits;
      bestCount = count;
      std::copy(codes_.begin(), codes_.begin() + count, bestCodes_.begin());
    }
    if (last) break;
  }
  const std::vector<uint32_t>& ends = planner_.plan(bestCodes_.data(), bestCount);
  uint32_t begin = 0;
  for (size_t k = 0; k < ends.size(); ++k) {
    const uint32_t* counts = planner_.blockCounts(k);
    BlockCode(table_, counts, counts + lh::kNC, true).write(bestCodes_.data() + begin, ends[k] - begin, out);
    begin = ends[k];
  }
}

}  // namespace lha
