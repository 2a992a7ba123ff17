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
//      The planner merges pieces by estimated cost; its ends are then moved
//      while that shrinks the two blocks beside them by their exact size
//      (tables included), and blocks are merged where one costs less.
//   3. That repeats while the exact size of the blocks (tables included)
//      keeps shrinking by more than a little, and a last round prices the
//      symbols by their code lengths alone; the smallest is written.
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
// The planner's block ends are then moved by these many codes, and by every
// half of that down to the second figure, while the two blocks get smaller.
constexpr unsigned kRefineSteps[2] = {4096, 16};
constexpr unsigned kMaxRounds = 8;
// A round that saves less than 1/kStopShare of the size is the last.
constexpr uint64_t kStopShare = 8000;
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
// that code's length, or all the way.
void towardsCodeLengths(const uint8_t* lengths, unsigned n, bool allTheWay, uint32_t* cost) {
  for (unsigned s = 0; s < n; ++s) {
    if (lengths[s] == 0) continue;
    const uint32_t length = lengths[s] * NearOptimalParser::kCostScale;
    cost[s] = allTheWay ? length : (cost[s] + length) / 2;
  }
}

}  // namespace

BestCoder::BestCoder(unsigned dictionaryBits, const lh::PositionTable& table)
    : table_(table),
      parser_(dictionaryBits, NearOptimalTuning{kDepth, kNiceLength}),
      firstParser_(makeParser(dictionaryBits)),
      planner_(table, kPlannerChunk) {}

uint64_t BestCoder::plan(const LzCode* codes, size_t count) {
  const std::vector<uint32_t>& ends = planner_.plan(codes, count);
  ends_ = ends;
  counts_.resize(ends.size() * kSymbols);
  bits_.resize(ends.size());
  for (size_t k = 0; k < ends.size(); ++k) {
    std::copy(planner_.blockCounts(k), planner_.blockCounts(k) + kSymbols, blockCounts(k));
    bits_[k] = BlockCode(table_, blockCounts(k), blockCounts(k) + lh::kNC, true).bits();
  }
  refinePlan(codes);
  uint64_t bits = 0;
  for (const uint64_t b : bits_) bits += b;
  return bits;
}

void BestCoder::refinePlan(const LzCode* codes) {
  uint32_t left[kSymbols], right[kSymbols];
  // Moves codes [from, to) into `left` from `right`, or back (sign -1).
  const auto shift = [&](uint32_t from, uint32_t to, int sign) {
    for (uint32_t c = from; c < to; ++c) {
      const unsigned symbol = codeSymbol(codes[c]);
      left[symbol] += sign;
      right[symbol] -= sign;
      if (symbol >= lh::kNumLiterals) {
        const unsigned p = lh::kNC + lh::positionSymbol(codeDistanceValue(codes[c]));
        left[p] += sign;
        right[p] -= sign;
      }
    }
  };
  const auto bitsOf = [&](const uint32_t* counts) { return BlockCode(table_, counts, counts + lh::kNC, true).bits(); };
  for (size_t k = 0; k + 1 < ends_.size(); ++k) {
    // The end between blocks k and k + 1, which together cover [begin, end).
    const uint32_t begin = k == 0 ? 0 : ends_[k - 1];
    const uint32_t end = ends_[k + 1];
    if (end - begin <= lh::kMaxBlockCodes) {
      for (unsigned s = 0; s < kSymbols; ++s) left[s] = blockCounts(k)[s] + blockCounts(k + 1)[s];
      const uint64_t merged = bitsOf(left);
      if (merged < bits_[k] + bits_[k + 1]) {
        std::copy(left, left + kSymbols, blockCounts(k));
        bits_[k] = merged;
        ends_.erase(ends_.begin() + static_cast<ptrdiff_t>(k));
        counts_.erase(counts_.begin() + static_cast<ptrdiff_t>((k + 1) * kSymbols),
                      counts_.begin() + static_cast<ptrdiff_t>((k + 2) * kSymbols));
        bits_.erase(bits_.begin() + static_cast<ptrdiff_t>(k + 1));
        // The end before the merged block is worth another look.
        k = k == 0 ? SIZE_MAX : k - 2;
        continue;
      }
    }
    for (unsigned step = kRefineSteps[0]; step >= kRefineSteps[1]; step /= 2) {
      for (bool moved = true; moved;) {
        moved = false;
        for (const int direction : {-1, 1}) {
          const uint32_t at = ends_[k];
          const int64_t next = int64_t{at} + direction * int64_t{step};
          if (next <= begin || next >= end || next - begin > lh::kMaxBlockCodes || end - next > lh::kMaxBlockCodes)
            continue;
          std::copy(blockCounts(k), blockCounts(k) + kSymbols, left);
          std::copy(blockCounts(k + 1), blockCounts(k + 1) + kSymbols, right);
          if (direction > 0)
            shift(at, static_cast<uint32_t>(next), 1);
          else
            shift(static_cast<uint32_t>(next), at, -1);
          const uint64_t leftBits = bitsOf(left), rightBits = bitsOf(right);
          if (leftBits + rightBits >= bits_[k] + bits_[k + 1]) continue;
          std::copy(left, left + kSymbols, blockCounts(k));
          std::copy(right, right + kSymbols, blockCounts(k + 1));
          bits_[k] = leftBits;
          bits_[k + 1] = rightBits;
          ends_[k] = static_cast<uint32_t>(next);
          moved = true;
          break;
        }
      }
    }
  }
}

void BestCoder::learnCosts(const LzCode* codes, bool codeLengths) {
  regionEnds_.clear();
  costs_.resize(ends_.size());
  uint32_t begin = 0, position = 0;
  for (size_t k = 0; k < ends_.size(); ++k) {
    for (uint32_t c = begin; c < ends_[k]; ++c) position += codeLength(codes[c]);
    regionEnds_.push_back(position);
    const uint32_t* counts = blockCounts(k);
    NearOptimalParser::CostModel& model = costs_[k];
    fillCosts(counts, lh::kNC, model.symbol);
    std::fill(model.symbol + lh::kNC, std::end(model.symbol), 0);
    fillCosts(counts + lh::kNC, table_.np, model.position);
    const BlockCode block(table_, counts, counts + lh::kNC, true);
    towardsCodeLengths(block.symbolLengths(), lh::kNC, codeLengths, model.symbol);
    towardsCodeLengths(block.positionLengths(), table_.np, codeLengths, model.position);
    for (unsigned p = 0; p < table_.np; ++p)
      model.position[p] += lh::positionExtraBits(p) * NearOptimalParser::kCostScale;
    begin = ends_[k];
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
  uint64_t bestBits = plan(codes_.data(), count);
  size_t bestCount = count;
  std::copy(codes_.begin(), codes_.begin() + count, bestCodes_.begin());
  // The rounds, then one more priced by the best plan's code lengths alone:
  // what the codes will really cost, once the blocks have settled.
  for (unsigned round = 0; round <= kMaxRounds; ++round) {
    const bool polish = round == kMaxRounds;
    if (polish) {
      plan(bestCodes_.data(), bestCount);
      learnCosts(bestCodes_.data(), true);
    } else {
      learnCosts(codes_.data(), false);
    }
    count = parser_.parse(regionEnds_.data(), costs_.data(), costs_.size(), codes_.data());
    const uint64_t bits = plan(codes_.data(), count);
    const bool settled = bits + bestBits / kStopShare >= bestBits;
    if (bits < bestBits) {
      bestBits = bits;
      bestCount = count;
      std::copy(codes_.begin(), codes_.begin() + count, bestCodes_.begin());
    }
    if (settled && !polish) round = kMaxRounds - 1;
  }
  plan(bestCodes_.data(), bestCount);
  uint32_t begin = 0;
  for (size_t k = 0; k < ends_.size(); ++k) {
    const uint32_t* counts = blockCounts(k);
    BlockCode(table_, counts, counts + lh::kNC, true).write(bestCodes_.data() + begin, ends_[k] - begin, out);
    begin = ends_[k];
  }
}

}  // namespace lha
