// Block ends by estimated cost: bottom-up merging of chunk-sized pieces.
//
// A piece's cost is the entropy of its symbols (sum of f * log2(T / f) over
// the literal/length and the position alphabet) plus a table estimate: a
// fixed part and a few bits per symbol used. Entropy alone would favour
// ever smaller blocks (a small sample always looks predictable); the table
// estimate is what a small block really pays for that. Extra distance bits
// are the same however the codes are grouped and are left out.
//
// f * log2(f) comes from a table for the small counts that dominate, so an
// estimate costs a pass over the alphabets and no logarithms.
#include "codec/block_planner.h"

#include <array>
#include <cmath>

namespace lha {

namespace {

constexpr uint32_t kNone = UINT32_MAX;
constexpr double kBlockBits = 110;          // count, temporary table, the two table counts
constexpr double kBitsPerUsedSymbol = 3.6;  // one code length in the table

constexpr unsigned kSmallCounts = 4096;

const std::array<float, kSmallCounts>& smallFLogF() {
  static const std::array<float, kSmallCounts> table = [] {
    std::array<float, kSmallCounts> t{};
    for (unsigned f = 1; f < kSmallCounts; ++f) t[f] = static_cast<float>(f * std::log2(double(f)));
    return t;
  }();
  return table;
}

inline double fLogF(uint32_t f, const std::array<float, kSmallCounts>& small) {
  return f < kSmallCounts ? small[f] : f * std::log2(double(f));
}

}  // namespace

BlockPlanner::BlockPlanner(const lh::PositionTable& table, unsigned chunkCodes)
    : table_(table), chunkCodes_(chunkCodes), merged_(kSymbols) {}

double BlockPlanner::cost(const uint32_t* h) const {
  const auto& small = smallFLogF();
  double bits = kBlockBits;
  auto group = [&](const uint32_t* f, unsigned n) {
    uint32_t total = 0;
    unsigned used = 0;
    double sum = 0;
    for (unsigned s = 0; s < n; ++s) {
      if (f[s] == 0) continue;
      total += f[s];
      ++used;
      sum += fLogF(f[s], small);
    }
    bits += fLogF(total, small) - sum + used * kBitsPerUsedSymbol;
  };
  group(h, lh::kNC);
  group(h + lh::kNC, table_.np);
  return bits;
}

double BlockPlanner::mergedCost(const uint32_t* a, const uint32_t* b) {
  uint32_t* m = merged_.data();
  for (unsigned s = 0; s < kSymbols; ++s) m[s] = a[s] + b[s];
  return cost(m);
}

void BlockPlanner::updateGain(uint32_t piece) {
  Piece& p = pieces_[piece];
  p.gain = -1;
  if (p.next == kNone) return;
  const Piece& q = pieces_[p.next];
  if (q.end - p.begin > lh::kMaxBlockCodes) return;
  p.gain = p.cost + q.cost - mergedCost(histogram(piece), histogram(p.next));
}

const std::vector<uint32_t>& BlockPlanner::plan(const LzCode* codes, size_t count) {
  ends_.clear();
  blockPieces_.clear();
  if (count == 0) return ends_;
  const uint32_t n = static_cast<uint32_t>((count + chunkCodes_ - 1) / chunkCodes_);
  pieces_.resize(n);
  histograms_.assign(size_t{n} * kSymbols, 0);
  for (uint32_t i = 0; i < n; ++i) {
    Piece& p = pieces_[i];
    p.begin = i * chunkCodes_;
    p.end = static_cast<uint32_t>(std::min<size_t>(count, size_t{p.begin} + chunkCodes_));
    p.prev = i == 0 ? kNone : i - 1;
    p.next = i + 1 == n ? kNone : i + 1;
    uint32_t* h = histogram(i);
    for (uint32_t k = p.begin; k < p.end; ++k) {
      const unsigned symbol = codeSymbol(codes[k]);
      ++h[symbol];
      if (symbol >= lh::kNumLiterals) ++h[lh::kNC + lh::positionSymbol(codeDistanceValue(codes[k]))];
    }
    p.cost = cost(h);
  }
  for (uint32_t i = 0; i < n; ++i) updateGain(i);

  // Merge the best pair until no merge saves anything. The pieces are few
  // (a segment's codes over the chunk size), so a linear scan for the best
  // is cheaper than keeping a heap.
  for (;;) {
    uint32_t best = kNone;
    double bestGain = 0;
    for (uint32_t i = 0; i != kNone; i = pieces_[i].next)
      if (pieces_[i].gain > bestGain) {
        bestGain = pieces_[i].gain;
        best = i;
      }
    if (best == kNone) break;
    Piece& p = pieces_[best];
    const uint32_t absorbed = p.next;
    Piece& q = pieces_[absorbed];
    uint32_t* h = histogram(best);
    const uint32_t* g = histogram(absorbed);
    for (unsigned s = 0; s < kSymbols; ++s) h[s] += g[s];
    p.cost -= p.gain - q.cost;  // = merged cost
    p.end = q.end;
    p.next = q.next;
    if (q.next != kNone) pieces_[q.next].prev = best;
    updateGain(best);
    if (p.prev != kNone) updateGain(p.prev);
  }
  blockPieces_.clear();
  for (uint32_t i = 0; i != kNone; i = pieces_[i].next) {
    ends_.push_back(pieces_[i].end);
    blockPieces_.push_back(i);
  }
  return ends_;
}

}  // namespace lha
