// The best mode's coder of one segment: the parse and the block ends are
// chosen in turns, each from what the other produced.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "codec/bit_writer.h"
#include "codec/block_planner.h"
#include "codec/lz_parser.h"
#include "codec/near_optimal_parser.h"

namespace lha {

class BestCoder {
 public:
  BestCoder(unsigned dictionaryBits, const lh::PositionTable& table);

  // Appends the blocks of data[start, end) to `out`; the data is laid out
  // as LzParser::parse takes it.
  void code(const uint8_t* data, uint32_t start, uint32_t end, BitWriter& out);

 private:
  // Plans the blocks of codes[0, count) and returns their exact size.
  uint64_t plan(const LzCode* codes, size_t count);
  // Moves each block end of the plan while that makes the two blocks
  // beside it smaller, by their exact size.
  void refinePlan(const LzCode* codes);
  uint32_t* blockCounts(size_t k) { return counts_.data() + k * kSymbols; }
  // Costs per block of the plan, for the next parse of its codes;
  // codeLengths: a symbol the block codes costs its code's length.
  void learnCosts(const LzCode* codes, bool codeLengths);

  const lh::PositionTable table_;
  NearOptimalParser parser_;
  std::unique_ptr<LzParser> firstParser_;
  BlockPlanner planner_;
  std::vector<LzCode> codes_, bestCodes_;
  static constexpr unsigned kSymbols = lh::kNC + lh::kMaxNP;
  // The plan: each block's end, symbol counts and exact size.
  std::vector<uint32_t> ends_;
  std::vector<uint32_t> counts_;
  std::vector<uint64_t> bits_;
  std::vector<uint32_t> regionEnds_;
  std::vector<NearOptimalParser::CostModel> costs_;
};

}  // namespace lha
