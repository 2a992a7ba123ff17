// Chooses where the static-Huffman blocks of a run of codes end.
//
// One code table fits a stretch of data only as long as its statistics stay
// alike: machine code, its string tables and its relocations each want
// their own, while plain text wants as few tables as the count field
// allows. The planner cuts the codes into chunks, counts each chunk's
// symbols, and merges neighbouring pieces for as long as one table over both
// is estimated to cost fewer bits than two (entropy of the symbols plus an
// estimate of the table itself), the most profitable merge first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/block_writer.h"

namespace lha {

class BlockPlanner {
 public:
  // chunkCodes: the finest grain of a block end (a block holds at most
  // lh::kMaxBlockCodes codes whatever the chunk).
  BlockPlanner(const lh::PositionTable& table, unsigned chunkCodes);

  // The ends (exclusive code indices, increasing, the last = count) of the
  // blocks codes[0, count) is to be written in; empty when count is 0.
  const std::vector<uint32_t>& plan(const LzCode* codes, size_t count);

  // The ends of the last plan.
  const std::vector<uint32_t>& ends() const { return ends_; }

  // The symbol counts of the k-th block of the last plan: the lh::kNC
  // literal/length symbols, then the position symbols (what writeBlock
  // takes, so that the codes are not counted twice).
  const uint32_t* blockCounts(size_t k) const { return histograms_.data() + size_t{blockPieces_[k]} * kSymbols; }

 private:
  struct Piece {
    uint32_t begin, end;  // code range
    uint32_t prev, next;  // neighbouring pieces (kNone at the ends)
    double cost;          // estimated bits of the piece as one block
    double gain;          // bits saved by merging it with `next` (< 0: none)
  };
  static constexpr unsigned kSymbols = lh::kNC + lh::kMaxNP;

  uint32_t* histogram(uint32_t piece) { return histograms_.data() + size_t{piece} * kSymbols; }
  double cost(const uint32_t* h) const;
  double mergedCost(const uint32_t* a, const uint32_t* b);
  void updateGain(uint32_t piece);

  const lh::PositionTable table_;
  const unsigned chunkCodes_;
  std::vector<Piece> pieces_;
  std::vector<uint32_t> histograms_;
  std::vector<uint32_t> merged_;
  std::vector<uint32_t> ends_;
  std::vector<uint32_t> blockPieces_;  // the piece of each block of ends_
};

}  // namespace lha
